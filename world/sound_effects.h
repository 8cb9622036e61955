// Sound effects and music: effect numbers become the level's samples, heard or not by the
// camera's water state, distance and chance, placed left or right of the listener, and kept
// in slots so that a sound follows its source and a looped ambient sound its nearest source.
// Music numbers become CD tracks or cue samples.
#pragma once

#include <cstdint>

#include "world/level_types.h"

inline constexpr int kSoundSlotCount = 24;
inline constexpr int kMaxAmbientEffects = 8;

// SampleInfo flags.
inline constexpr uint16_t kSamplePlayModeMask = 3;
inline constexpr int kSampleAlternativeShift = 2;
inline constexpr uint16_t kSampleAlternativeMask = 15;
inline constexpr uint16_t kSampleNoPan = 1 << 12;
inline constexpr uint16_t kSampleRandomPitch = 1 << 13;
inline constexpr uint16_t kSampleRandomVolume = 1 << 14;

// Play modes (SampleInfo flags bits 0-1).
inline constexpr int kPlayOneShot = 0;         // not restarted while it plays at that point
inline constexpr int kPlayOneShotRestart = 1;  // restarted when asked for again there
inline constexpr int kPlayLoopedAmbient = 2;   // heard from the nearest source each frame
inline constexpr int kPlayNever = 3;

// The `mode` of PlaySoundEffect: bit 0 is the water state the sound is heard in (a room's
// flags word does), and this value is heard in and out of water.
inline constexpr int32_t kSoundAnywhere = 2;

// SoundEffectSlot flags.
inline constexpr uint16_t kSlotInUse = 1 << 0;
inline constexpr uint16_t kSlotLooped = 1 << 1;
inline constexpr uint16_t kSlotFoundAgain = 1 << 2;
inline constexpr uint16_t kSlotNoPosition = 1 << 3;

// The point a sound follows, read afresh every frame: an item's or effect's position, a
// level sound source, or a point that exists only for the call, whose coordinates are then
// held in the slot itself. `key` tells points apart; null is no position.
struct SoundPoint {
  const void* key = nullptr;
  const int32_t* x = nullptr;
  const int32_t* y = nullptr;
  const int32_t* z = nullptr;
  bool held = false;  // the coordinates are `at`, not behind x, y and z
  int32_t at[3] = {};
  friend bool operator==(const SoundPoint&, const SoundPoint&) = default;
};

SoundPoint SoundPointOf(const Position3D* position);  // null gives no position
SoundPoint SoundPointOf(const SoundSource* source);
// A point that may be gone after the call. Every held point is the same point to the slot
// search, so a sound asked for again at a new held point carries on and moves there.
SoundPoint HeldSoundPoint(int32_t x, int32_t y, int32_t z);

struct SoundEffectSlot {
  int32_t voice = -1;              // the sound layer's voice; -1 none (0 is a voice)
  SoundPoint position;             // no key: no position
  uint32_t distance = UINT32_MAX;  // looped: squared distance of the nearest source this frame
  int16_t volume = 0;              // 0..0x7FFF before the master volume
  int16_t pan = 0;                 // bearing of the source from the listener
  int16_t effect = -1;             // -1 free
  uint16_t flags = 0;
  friend bool operator==(const SoundEffectSlot&, const SoundEffectSlot&) = default;
};

extern SoundEffectSlot SoundEffectSlots[kSoundSlotCount];
// The first AmbientCount slots serve AmbientEffects one to one.
extern int AmbientCount;
extern int16_t AmbientEffects[kMaxAmbientEffects];
extern int32_t EffectMasterVolume;  // 0..63
// The game music number last started; -1 at program start, 0 after a stop.
extern int16_t CurrentMusic;

// At level start, after the level's samples are loaded: empty slots and the ambient list.
void mn_reset_sound_effects();

// 1 when the request was taken (playing, kept playing or updated), 0 when not heard or not
// started. Mode kSoundAnywhere is heard in and out of water; any other mode only when its
// bit 0 matches the water flag of the room holding the camera eye.
int PlaySoundEffect(int32_t effect, const Position3D* position, int32_t mode);
int PlaySoundEffectAt(int32_t effect, const SoundPoint& point, int32_t mode);
// With a position: effect n at that position (or every effect there when n < 0); without:
// every slot playing effect n.
void StopSoundEffect(int32_t effect, const Position3D* position);
void StopSoundEffectAt(int32_t effect, const SoundPoint& point);
// Stops the looped ambient effects; one-shot effects play on.
void StopAmbientSoundEffects();
void ClearAmbientDistances();
// Per game frame, after every sound of the frame was asked for.
void TickSoundEffects();
void SetSoundMasterVolume(int32_t volume);
void StopAllSamples();

// A bearing (0 ahead, 0x4000 right, -0x4000 left) as the sound kit's pan: 0 hard left,
// 0x8000 centre, 0xFFFF hard right; sounds behind fold onto the front.
int32_t PanToDriver(int32_t bearing);

void PlayMusicTrack(int16_t track);
void StopMusic();
// The CD volume, from the low 8 bits.
void SetMusicVolume(int32_t volume);
