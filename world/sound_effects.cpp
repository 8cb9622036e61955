/*
 * Plays sound effects through a fixed table of slots and sends music to the CD or to the effects.
 * Slots below AmbientCount belong to looped effects, one per entry of AmbientEffects; one-shots
 * share the rest. mn_reset_sound_effects builds that split from the level's sample data and must
 * run before looped effects can play. In each round ClearAmbientDistances comes first, then the
 * play calls, in which the nearest source claims a loop's slot, then TickSoundEffects, which
 * passes volume and pan to the voices and stops loops that were not claimed.
 */
#include "world/sound_effects.h"

#include <algorithm>
#include <cstdio>

#include "base/fixed_point.h"
#include "frontend/settings.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "world/camera.h"
#include "world/level_data.h"
#include "world/player/player.h"

SoundEffectSlot SoundEffectSlots[kSoundSlotCount];
int AmbientCount = 0;
int16_t AmbientEffects[kMaxAmbientEffects];
// In 64ths: 32 plays effects at half volume.
int32_t EffectMasterVolume = 32;
// Zero or less means there is no music to stop.
int16_t CurrentMusic = -1;

namespace {

constexpr int32_t kHearingRange = 8192;  // per axis, from the listener
// A full volume of 32767 falls to 3 at 8191 units and below zero at 8192, so it fades out just as
// the hearing range ends.
constexpr int32_t kVolumeFallPerUnit = 4;
constexpr int32_t kMaxVolume = 0x7FFF;
constexpr int32_t kNormalPitch = 100;
constexpr int32_t kNoVoice = -1;
// Larger than any real squared distance, so the next source to play claims the slot.
constexpr uint32_t kNoDistance = UINT32_MAX;

// Music numbers.
constexpr int16_t kSecretCue = 13;
// Added to a cue's number, the offset gives its effect: cues 26 to 56 are effects 174 to 204.
constexpr int16_t kSecretCueEffect = 173;
constexpr int16_t kFirstCue = 26;
constexpr int16_t kLastCue = 56;
constexpr int16_t kCueEffectOffset = 148;

// Every held point is this one point to the slot search.
constexpr char kHeldPointKey = 0;

bool IsCue(int track) {
  return track >= kFirstCue && track <= kLastCue;
}

// The sound's coordinates as they are now.
void PointCoordinates(const SoundPoint& point, int32_t& x, int32_t& y, int32_t& z) {
  if (point.held) {
    x = point.at[0];
    y = point.at[1];
    z = point.at[2];
  } else {
    // Read through the pointers at each call, so a playing sound follows its source. The
    // coordinates must therefore outlive the slot's use of them.
    x = *point.x;
    y = *point.y;
    z = *point.z;
  }
}

// Slots keep the unscaled volume and this is applied on the way to the driver, so a new master
// volume reaches adjusted voices at the next tick.
int32_t WithMasterVolume(int32_t volume) {
  return static_cast<int16_t>((volume * EffectMasterVolume) >> 6);
}

void ClearSlot(SoundEffectSlot& slot) {
  slot = SoundEffectSlot{};
}

int32_t StartEffectSample(int32_t sample, int32_t volume, int32_t pitch, int32_t pan) {
  if (!SoundEnabled) return kNoVoice;
  return S_DigitalStart(sample, WithMasterVolume(volume), pitch, PanToDriver(pan));
}

int32_t StartEffectSampleLooped(int32_t sample, int32_t volume, int32_t pitch, int32_t pan) {
  if (!SoundEnabled) return kNoVoice;
  return S_DigitalStartLooped(sample, WithMasterVolume(volume), pitch, PanToDriver(pan), -1, 0, -1);
}

bool IsSamplePlaying(int32_t voice) {
  return voice >= 0 && S_DigitalIsPlaying(voice);
}

void StopSample(int32_t voice) {
  if (SoundEnabled && voice >= 0) S_DigitalStop(voice);
}

void AdjustSample(int32_t voice, int32_t pan, int32_t volume) {
  if (voice < 0) return;
  S_DigitalSetVolume(voice, WithMasterVolume(volume));
  S_DigitalSetPan(voice, PanToDriver(pan));
}

// A voice handle belongs to one slot: the sound layer reuses the handles of ended voices.
void TakeVoiceFromOthers(const SoundEffectSlot& owner) {
  // Otherwise an old slot whose sample had ended would take the new sound for its own, and could
  // move or stop it.
  for (SoundEffectSlot& slot : SoundEffectSlots) {
    if (&slot != &owner && slot.voice == owner.voice) slot.voice = kNoVoice;
  }
}

// The effect must have a sample: a negative map entry has to be ruled out before this is called.
const SampleInfo& InfoOf(int32_t effect) {
  return SampleInfos[EffectSampleMap[effect]];
}

bool CameraInWater() {
  return (Rooms[Camera.pos.room_number].flags & kRoomUnderWater) != 0;
}

// Where the point lies from the listener. False when it is out of hearing range on any axis.
bool DistanceSquared(const SoundPoint& point, uint32_t& d2) {
  int32_t x, y, z;
  PointCoordinates(point, x, y, z);
  const int32_t dx = x - Camera.target.x;
  const int32_t dy = y - Camera.target.y;
  const int32_t dz = z - Camera.target.z;
  for (const int32_t d : {dx, dy, dz}) {
    // Also keeps the squares small: three axes of 8192 sum to 201326592, well within 32 bits. On
    // false d2 is left as it was.
    if (d < -kHearingRange || d > kHearingRange) return false;
  }
  d2 = static_cast<uint32_t>(dx * dx + dy * dy + dz * dz);
  return true;
}

// The point's bearing from where the player's head faces. Without a player (no one to hear
// from) every sound is straight ahead.
int16_t Bearing(const SoundPoint& point) {
  if (!PlayerItem) return 0;
  int32_t x, y, z;
  PointCoordinates(point, x, y, z);
  // Distance is measured from the camera's target, but direction from the player, with head and
  // torso turns added to the heading. The cast below wraps the difference to half a turn either
  // way.
  const int32_t facing = PlayerItem->pos.y_rot + Player.head_rot_y + Player.torso_rot_y;
  return static_cast<int16_t>(FixedAtan2(z - PlayerItem->pos.z, x - PlayerItem->pos.x) - facing);
}

void SetSlotPoint(SoundEffectSlot& slot, const SoundPoint& point) {
  slot.position = point;
}

// Volume and pan of a positioned one-shot slot from where its source is now.
void UpdateSlotVolumePan(SoundEffectSlot& slot) {
  const SampleInfo& info = InfoOf(slot.effect);
  uint32_t d2 = 0;
  if (!DistanceSquared(slot.position, d2)) {
    // Zero volume makes TickSoundEffects stop the voice and free the slot, so a one-shot that
    // leaves hearing range does not come back.
    slot.volume = 0;
    return;
  }
  // With a sample volume of 20000, a source 3000 units away gets 20000 - 12000 = 8000.
  const int32_t v = info.volume - kVolumeFallPerUnit * static_cast<int32_t>(IntSqrt(d2));
  if (v < 0) {
    slot.volume = 0;
    return;
  }
  slot.volume = static_cast<int16_t>(std::min(v, kMaxVolume));
  slot.pan = d2 == 0 || (info.flags & kSampleNoPan) ? 0 : Bearing(slot.position);
}

// For one-shots, returns the slot already playing this effect from this point, marked
// kSlotFoundAgain for the caller to deal with, or else a free slot. For looped effects, returns
// the effect's own slot if this source may claim it. Null means the sound is not to be played.
SoundEffectSlot* FindSoundSlot(int32_t effect, uint32_t d2, const SoundPoint& point,
                               int play_mode) {
  if (play_mode == kPlayOneShot || play_mode == kPlayOneShotRestart) {
    SoundEffectSlot* free_slot = nullptr;
    // Starts past the ambient slots, which are kept for their loops even while silent.
    for (int s = AmbientCount; s < kSoundSlotCount; ++s) {
      SoundEffectSlot& slot = SoundEffectSlots[s];
      if ((slot.flags & kSlotInUse) && slot.effect == effect && slot.position.key == point.key) {
        slot.flags |= kSlotFoundAgain;
        return &slot;
      }
      if (slot.flags == 0) free_slot = &slot;
    }
    return free_slot;
  }
  if (play_mode == kPlayLoopedAmbient) {
    for (int e = 0; e < AmbientCount; ++e) {
      if (AmbientEffects[e] != effect) continue;
      SoundEffectSlot& slot = SoundEffectSlots[e];
      // A source takes over a running loop just by being nearer than the one that holds it; an
      // equal distance is refused.
      return slot.flags == 0 || d2 < slot.distance ? &slot : nullptr;
    }
  }
  return nullptr;
}

int PlayLooped(SoundEffectSlot& slot, int32_t effect, uint32_t d2, const SoundPoint& point,
               int32_t sample, int32_t volume, int32_t pitch, int16_t pan) {
  SetSlotPoint(slot, point);
  // The loop already has a voice, so just the slot is updated; TickSoundEffects passes the values
  // on. An inaudible source gives up its claim, and the loop is stopped there unless another
  // source takes it first.
  if (slot.flags & kSlotLooped) {
    if (volume > 0) {
      slot.distance = d2;
      slot.pan = pan;
      slot.volume = static_cast<int16_t>(volume);
    } else {
      slot.distance = kNoDistance;
      slot.volume = 0;
    }
    return 1;
  }
  if (volume <= 0) {
    slot.distance = kNoDistance;
    return 1;
  }
  const int32_t voice = StartEffectSampleLooped(sample, volume, pitch, pan);
  if (voice < 0) {
    // Leaves the slot free, so a later call can try again.
    ClearSlot(slot);
    return 0;
  }
  slot.voice = voice;
  TakeVoiceFromOthers(slot);
  slot.distance = d2;
  slot.effect = static_cast<int16_t>(effect);
  slot.pan = pan;
  slot.volume = static_cast<int16_t>(volume);
  slot.flags |= kSlotInUse | kSlotLooped;
  return 1;
}

}  // namespace

SoundPoint SoundPointOf(const Position3D* position) {
  if (!position) return {};
  return {.key = position, .x = &position->x, .y = &position->y, .z = &position->z};
}

SoundPoint SoundPointOf(const SoundSource* source) {
  return {.key = source, .x = &source->x, .y = &source->y, .z = &source->z};
}

// Copies the coordinates, so the caller need not keep them. As the key is shared, the same
// one-shot effect at two held points uses one slot.
SoundPoint HeldSoundPoint(int32_t x, int32_t y, int32_t z) {
  return {.key = &kHeldPointKey, .held = true, .at = {x, y, z}};
}

int32_t PanToDriver(int32_t bearing) {
  // After the quarter turn and the fold, a bearing of -0x4000 gives 0, ahead gives 0x8000, and
  // 0x4000 gives 0x10000, cut to 0xFFFF. A sound straight behind also comes out at the centre.
  const int32_t p = static_cast<int16_t>(bearing + 0x4000);
  // The fold gives 0..0x8000 with ahead at 0x4000, but the kit centres a voice at 0x8000 and
  // pans over 0..0xFFFF: taken as it is, a sound straight ahead would come from half left
  // and nothing could sound right of centre. So it is doubled onto the kit's whole range,
  // ahead at the kit's centre.
  return std::min((p < 0 ? -p : p) * 2, 0xFFFF);
}

void mn_reset_sound_effects() {
  if (!SoundEnabled) return;
  for (SoundEffectSlot& slot : SoundEffectSlots) ClearSlot(slot);
  StopAllSamples();
  // The list is rebuilt from nothing in effect order; an effect's place in it is also its slot
  // number.
  AmbientCount = 0;
  for (int i = 0; i < kNumberSoundEffects; ++i) {
    if (EffectSampleMap[i] < 0) continue;
    const SampleInfo& info = InfoOf(i);
    if (info.volume < 0) {
      std::snprintf(MessageBuffer, kMessageBufferSize,
                    "sample info for effect %d has incorrect volume(%d)", i, info.volume);
      FatalExit(MessageBuffer);
    }
    if ((info.flags & kSamplePlayModeMask) != kPlayLoopedAmbient) continue;
    if (AmbientCount == kMaxAmbientEffects) {
      FatalExit("Ran out of ambient fx slots in mn_reset_sound_effects()");
    }
    AmbientEffects[AmbientCount++] = static_cast<int16_t>(i);
  }
}

int PlaySoundEffect(int32_t effect, const Position3D* position, int32_t mode) {
  return PlaySoundEffectAt(effect, SoundPointOf(position), mode);
}

int PlaySoundEffectAt(int32_t effect, const SoundPoint& point, int32_t mode) {
  if (!SoundEnabled) return 0;
  // Bit 0 of the mode is the side of the surface the sound belongs to: 0 is heard with the camera
  // out of water, 1 with it under.
  if (mode != kSoundAnywhere && (mode & 1) != (CameraInWater() ? 1 : 0)) return 0;
  // Numbers come from level data and animations: one outside the map is no sound.
  if (effect < 0 || effect >= kNumberSoundEffects || EffectSampleMap[effect] < 0) return 0;
  const SampleInfo& info = InfoOf(effect);
  // A chance of 0 means no draw is made and the effect goes ahead.
  if (info.chance != 0 && NextDrawRandom() > info.chance) return 0;

  uint32_t d2 = 0;
  bool stereo = point.key != nullptr;
  if (point.key && !DistanceSquared(point, d2)) return 0;
  // Without a position, or right at the listener, there is no direction to take, so the sound is
  // centred.
  if (d2 == 0) stereo = false;

  int32_t volume = info.volume - kVolumeFallPerUnit * static_cast<int32_t>(IntSqrt(d2));
  if (info.flags & kSampleRandomVolume) volume -= NextDrawRandom() / 4;
  if (info.flags & kSampleNoPan) stereo = false;
  const int play_mode = info.flags & kSamplePlayModeMask;
  // A silent loop goes on, so that PlayLooped can withdraw its claim to the slot.
  if (volume <= 0 && play_mode != kPlayLoopedAmbient) return 0;

  const int16_t pan = stereo ? Bearing(point) : int16_t{0};
  int32_t pitch = kNormalPitch;
  // A draw of 0 gives 90, 16384 gives the normal 100 and 32767 gives 109.
  if (info.flags & kSampleRandomPitch) pitch = 90 + NextDrawRandom() * 10 / 16384;
  const int alternatives = (info.flags >> kSampleAlternativeShift) & kSampleAlternativeMask;
  int32_t sample = info.first_sample;
  // Picks one of a run of consecutive samples: with 4 alternatives, a draw of 20000 gives 80000 >>
  // 15 = 2, the third.
  if (alternatives != 1) sample += (NextDrawRandom() * alternatives) >> 15;
  volume = std::min(volume, kMaxVolume);

  SoundEffectSlot* slot = FindSoundSlot(effect, d2, point, play_mode);
  switch (play_mode) {
    case kPlayOneShot:
      if (!slot) return 0;
      // The effect is still held by this slot: it plays on without a restart and just takes the
      // new position.
      if (slot->flags & kSlotFoundAgain) {
        slot->flags &= static_cast<uint16_t>(~kSlotFoundAgain);
        SetSlotPoint(*slot, point);
        return 1;
      }
      break;
    case kPlayOneShotRestart:
      if (!slot) return 0;
      if (slot->flags & kSlotFoundAgain) {
        StopSample(slot->voice);
        slot->voice = StartEffectSample(sample, volume, pitch, pan);
        SetSlotPoint(*slot, point);
        return 1;
      }
      break;
    case kPlayLoopedAmbient:
      if (!slot) return 0;
      return PlayLooped(*slot, effect, d2, point, sample, volume, pitch, pan);
    default:
      return 1;
  }

  slot->voice = StartEffectSample(sample, volume, pitch, pan);
  // The flags are still zero here, so a failed start leaves the slot free.
  if (slot->voice < 0) return 0;
  TakeVoiceFromOthers(*slot);
  SetSlotPoint(*slot, point);
  slot->flags = static_cast<uint16_t>(kSlotInUse | (point.key ? 0 : kSlotNoPosition));
  slot->effect = static_cast<int16_t>(effect);
  return 1;
}

void StopSoundEffect(int32_t effect, const Position3D* position) {
  StopSoundEffectAt(effect, SoundPointOf(position));
}

// With a position, stops the first slot matching effect and point, or everything from that point
// if the effect is negative. Without one, stops the effect in every slot where it is playing,
// wherever it comes from.
void StopSoundEffectAt(int32_t effect, const SoundPoint& point) {
  if (!SoundEnabled) return;
  for (SoundEffectSlot& slot : SoundEffectSlots) {
    if (!(slot.flags & kSlotInUse)) continue;
    if (point.key) {
      if (slot.position.key != point.key || (effect >= 0 && slot.effect != effect)) continue;
      StopSample(slot.voice);
      ClearSlot(slot);
      if (effect >= 0) return;
    } else if (slot.effect == effect && IsSamplePlaying(slot.voice)) {
      StopSample(slot.voice);
      ClearSlot(slot);
    }
  }
}

void StopAmbientSoundEffects() {
  if (!SoundEnabled) return;
  for (int s = 0; s < AmbientCount; ++s) {
    SoundEffectSlot& slot = SoundEffectSlots[s];
    if (!IsSamplePlaying(slot.voice)) continue;
    StopSample(slot.voice);
    ClearSlot(slot);
  }
}

void ClearAmbientDistances() {
  if (!SoundEnabled) return;
  for (int s = 0; s < AmbientCount; ++s) SoundEffectSlots[s].distance = kNoDistance;
}

void TickSoundEffects() {
  if (!SoundEnabled) return;
  for (SoundEffectSlot& slot : SoundEffectSlots) {
    if (!(slot.flags & kSlotInUse)) continue;
    if (slot.flags & kSlotLooped) {
      // No audible source has claimed the loop since ClearAmbientDistances, so it ends.
      if (slot.distance == kNoDistance || slot.voice < 0) {
        StopSample(slot.voice);
        ClearSlot(slot);
      } else {
        AdjustSample(slot.voice, slot.pan, slot.volume);
      }
      continue;
    }
    if (!IsSamplePlaying(slot.voice)) {
      ClearSlot(slot);
      continue;
    }
    // A sound without a position plays out with the volume and pan it started with.
    if (!slot.position.key) continue;
    UpdateSlotVolumePan(slot);
    if (slot.volume > 0 && slot.voice >= 0) {
      AdjustSample(slot.voice, slot.pan, slot.volume);
    } else {
      StopSample(slot.voice);
      ClearSlot(slot);
    }
  }
}

void SetSoundMasterVolume(int32_t volume) {
  // The range is 0 to 63; 64 would wrap round to 0.
  EffectMasterVolume = volume & 63;
}

void StopAllSamples() {
  if (SoundEnabled) S_DigitalStopAll();
}

void StopMusic() {
  if (CurrentMusic <= 0) return;
  if (IsCue(CurrentMusic)) {
    StopSoundEffect(CurrentMusic + kCueEffectOffset, nullptr);
  } else {
    S_CDAudioStop();
  }
  CurrentMusic = 0;
}

void PlayMusicTrack(int16_t track) {
  // With music turned off the request is dropped whole: CurrentMusic stays as it was.
  if (MusicVolumeStep == 0) return;
  // Must come before the range test below, which would drop 13. The secret cue plays over the
  // current music without replacing it.
  if (track == kSecretCue) {
    PlaySoundEffect(kSecretCueEffect, nullptr, kSoundAnywhere);
    return;
  }
  if (track >= 3 && track <= 21) return;
  StopMusic();
  if (IsCue(track)) {
    PlaySoundEffect(track + kCueEffectOffset, nullptr, kSoundAnywhere);
  } else if (track == 2) {
    S_CDAudioPlayTrack(2);
  } else if (track >= 22 && track <= 25) {
    // Tracks 22 to 25 are CD tracks 7 to 10; below, 57 becomes 3.
    S_CDAudioPlayTrack(track - 15);
  } else if (track > kLastCue) {
    S_CDAudioPlayTrack(track - 54);
  }
  // Set even for a number that starts nothing, such as 1, which therefore just stops the old
  // music.
  CurrentMusic = track;
}

void SetMusicVolume(int32_t volume) {
  S_CDAudioSetVolume(static_cast<uint8_t>(volume));
}
