// Sound effects on a running sound driver: whether a request is heard, the volume and pan
// that reach the voice, the draws from the drawing generator, the slots and the ambient
// loops that follow their nearest source.
#include "world/sound_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "tests/support/audio_capture.h"
#include "tests/world/sound_world.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/triggers.h"

namespace {

using testsupport::SoundWorld;

constexpr int kEffect = 5;
constexpr int kLoud = 6;                                 // volume 0x7FFF
constexpr int kRestart = 7;                              // play mode 1
constexpr int kAmbient = 9;                              // play mode 2
constexpr int kNever = 11;                               // play mode 3
constexpr uint16_t kOne = 1 << kSampleAlternativeShift;  // one sample, no draw for it

// The chance comes last here, unlike in SampleInfo, so that most tables can leave it at 0, which
// means the effect is heard without a draw.
SampleInfo Info(int16_t first, int16_t volume, uint16_t flags, int16_t chance = 0) {
  return SampleInfo{first, volume, chance, flags};
}

// Packs one volume into the low and the high 16 bits, as the voice holds it for its two sides:
// 0x3000 becomes 0x30003000. The value must lie between 0 and 0xFFFF, or the halves would run into
// each other.
uint32_t BothSides(int32_t v) {
  return static_cast<uint32_t>(v) | static_cast<uint32_t>(v) << 16;
}

// Finds a slot by the address of the position given to the request, not by its coordinates. A test
// therefore has to keep that same object alive and pass it again; nullptr finds a sound started
// without a position. Returns -1 if no slot in use matches.
int SlotOf(int effect, const void* key) {
  for (int s = 0; s < kSoundSlotCount; ++s) {
    const SoundEffectSlot& slot = SoundEffectSlots[s];
    if ((slot.flags & kSlotInUse) && slot.effect == effect && slot.position.key == key) return s;
  }
  return -1;
}

class SoundEffects : public SoundWorld {
 protected:
  // The second list maps an effect number to an index in the first, so kAmbient uses entry 3 and
  // sample 3. With its one looped effect, slot 0 belongs to the ambient loop and one-shots share
  // the rest.
  void StartStandard(std::vector<SoundSource> sources = {}) {
    Start({Info(0, 0x6000, kPlayOneShot | kOne), Info(1, 0x7FFF, kPlayOneShot | kOne),
           Info(2, 0x7FFF, kPlayOneShotRestart | kOne), Info(3, 0x7FFF, kPlayLoopedAmbient | kOne),
           Info(4, 0x7FFF, kPlayNever | kOne)},
          {{kEffect, 0}, {kLoud, 1}, {kRestart, 2}, {kAmbient, 3}, {kNever, 4}},
          std::move(sources));
  }
  // The three angles add up to the direction faced, with 0x4000 as a quarter turn to the right.
  static void Listener(uint16_t heading, int16_t head, int16_t torso) {
    PlayerItem->pos.y_rot = heading;
    Player.head_rot_y = head;
    Player.torso_rot_y = torso;
  }
  // Camera target and player move together, so that distance and bearing are both taken from the
  // new place while the sound sources stay where they are.
  static void MoveListener(int32_t dx, int32_t dz) {
    Camera.target.x += dx;
    Camera.target.z += dz;
    PlayerItem->pos.x += dx;
    PlayerItem->pos.z += dz;
  }
  // Bytes a voice has played so far.
  static int64_t Played(int32_t voice) {
    // A voice that is no longer playing gives -1, which differs from 0, a voice at the very start
    // of its sample.
    const pc::SampleRecord* r = Voice(voice);
    return r ? r->playPointer - r->data : -1;
  }
  // Silences the voices and empties the slots but keeps the loaded sample tables, so a test can
  // run many cases on one Start.
  static void Reset() {
    StopAllSamples();
    mn_reset_sound_effects();
  }
};

TEST_F(SoundEffects, WaterStateOfTheCameraDecidesWhatIsHeard) {
  StartStandard();
  struct Case {
    const char* name;
    int16_t camera_room;
    int32_t mode;
    int result;
  };
  // Without kSoundAnywhere, the lowest bit of the mode must agree with the camera being in water.
  // A whole room flags word can be passed because its other bits don't matter here: 0x41 has the
  // low bit set and counts as water, 0x40 does not.
  const Case cases[] = {
      {"dry sound, dry camera", kDryRoom, 0, 1},
      {"dry sound, camera in water", kWaterRoom, 0, 0},
      {"water sound, dry camera", kDryRoom, 1, 0},
      {"water sound, camera in water", kWaterRoom, 1, 1},
      {"heard anywhere, dry camera", kDryRoom, kSoundAnywhere, 1},
      {"heard anywhere, camera in water", kWaterRoom, kSoundAnywhere, 1},
      {"a water room's flags word, camera in water", kWaterRoom, 0x41, 1},
      {"a dry room's flags word, camera in water", kWaterRoom, 0x40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Camera.pos.room_number = c.camera_room;
    EXPECT_EQ(PlaySoundEffect(kEffect, nullptr, c.mode), c.result);
    EXPECT_EQ(PlayingVoices(), c.result);
  }
}

TEST_F(SoundEffects, EffectsWithoutASoundAreNotHeard) {
  StartStandard();
  // StartStandard maps none of these numbers to a sample. The list includes -1 and 0x7FFF so that
  // numbers far from the mapped ones are also turned down with 0.
  for (const int effect : {-1, 0, 12, 255, 256, 0x7FFF}) {
    EXPECT_EQ(PlaySoundEffect(effect, nullptr, 0), 0) << effect;
  }
  // The result is 1 although no voice starts: it tells that the request passed the checks, not
  // that something is playing.
  EXPECT_EQ(PlaySoundEffect(kNever, nullptr, 0), 1);
  EXPECT_EQ(PlayingVoices(), 0);
  SoundEnabled = 0;
  EXPECT_EQ(PlaySoundEffect(kEffect, nullptr, 0), 0);
  // SoundEnabled is a global, so it is put back for whatever runs next. The check before it is an
  // EXPECT, which lets the test reach this line even when it fails.
  SoundEnabled = 1;
  EXPECT_EQ(PlayingVoices(), 0);
}

TEST_F(SoundEffects, VolumeFallsWithDistanceAndTheMasterVolume) {
  StartStandard();
  struct Case {
    const char* name;
    int effect;
    int32_t dx, dy, dz;
    int32_t master;
    int result;
    int32_t sent;  // volume reaching the voice
  };
  // The volume loses 4 for each unit of distance and is then scaled by master / 64. At 500 away,
  // 24576 - 2000 = 22576, and 22576 * 32 >> 6 = 11288. At 6144 the loss is 24576, which leaves
  // kEffect nothing; at 8192 even kLoud ends at 32767 - 32768 = -1. One unit more on any axis is
  // outside the box.
  const Case cases[] = {
      {"at the listener", kEffect, 0, 0, 0, 32, 1, 0x3000},
      {"500 away", kEffect, 300, 400, 0, 32, 1, (0x6000 - 2000) * 32 >> 6},
      {"1000 behind", kEffect, 0, 0, -1000, 32, 1, (0x6000 - 4000) * 32 >> 6},
      {"full master volume", kEffect, 6000, 0, 0, 63, 1, (0x6000 - 24000) * 63 >> 6},
      {"master volume taken modulo 64", kEffect, 0, 0, 0, 64 + 16, 1, 0x6000 * 16 >> 6},
      {"loudest at master 32", kLoud, 0, 0, 0, 32, 1, 0x3FFF},
      {"just inside the box, too quiet", kEffect, 0, 0, 6144, 32, 0, 0},
      {"8192 away is silent at any volume", kLoud, 8192, 0, 0, 32, 0, 0},
      {"outside the box on x", kLoud, 8193, 0, 0, 32, 0, 0},
      {"outside the box on y", kLoud, 0, -8193, 0, 32, 0, 0},
      {"outside the box on z", kLoud, 0, 0, 8193, 32, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slots keep the address of a position that lives for one turn of the loop. Without the
    // reset, a slot left by the last case could match the next one's position at the same address.
    Reset();
    SetSoundMasterVolume(c.master);
    const Position3D at = Near(c.dx, c.dy, c.dz);
    EXPECT_EQ(PlaySoundEffect(c.effect, &at, 0), c.result);
    const int s = SlotOf(c.effect, &at);
    EXPECT_EQ(s >= 0, c.result == 1);
    // A request that was turned down must leave no slot behind, so there is no voice to look at.
    if (s < 0) continue;
    const pc::SampleRecord* voice = Voice(SoundEffectSlots[s].voice);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->volume, BothSides(c.sent));
  }
}

TEST_F(SoundEffects, BearingFromTheHeadBecomesTheKitsPan) {
  // Both effects play the same sample at the same volume; they differ in kSampleNoPan, so the pan
  // alone shows what the flag does.
  Start({Info(1, 0x7FFF, kPlayOneShot | kOne), Info(1, 0x7FFF, kPlayOneShot | kOne | kSampleNoPan)},
        {{kLoud, 0}, {kEffect, 1}});
  struct Case {
    const char* name;
    uint16_t heading;
    int16_t head, torso;
    int effect;
    int32_t dx, dz;
    bool positioned;
    uint32_t pan;
  };
  // The pan is 0x8000 plus twice the bearing, once a bearing behind the listener is folded to the
  // front. Ahead and right is 0x2000, giving 0xC000; fully right would give 0x10000 and is held at
  // 0xFFFF. Ahead and left arrives as 0xDFFF, or -0x2001, and 0x8000 - 0x4002 = 0x3FFE.
  const Case cases[] = {
      {"ahead", 0, 0, 0, kLoud, 0, 1000, true, 0x8000},
      {"right", 0, 0, 0, kLoud, 1000, 0, true, 0xFFFF},
      {"left", 0, 0, 0, kLoud, -1000, 0, true, 0},
      {"behind", 0, 0, 0, kLoud, 0, -1000, true, 0x8000},
      {"ahead and right", 0, 0, 0, kLoud, 1000, 1000, true, 0xC000},
      // The arctangent of this diagonal comes out one unit past 0xE000.
      {"ahead and left", 0, 0, 0, kLoud, -1000, 1000, true, 0x3FFE},
      {"behind and left folds to the front", 0, 0, 0, kLoud, -1000, -1000, true, 0x4000},
      {"behind and right folds to the front", 0, 0, 0, kLoud, 1000, -1000, true, 0xC000},
      {"facing +x, source on +x", 0x4000, 0, 0, kLoud, 1000, 0, true, 0x8000},
      {"facing +x, source on +z is left", 0x4000, 0, 0, kLoud, 0, 1000, true, 0},
      {"head turned right", 0, 0x4000, 0, kLoud, 1000, 0, true, 0x8000},
      {"torso turned left", 0, 0, -0x4000, kLoud, 0, 1000, true, 0xFFFF},
      {"at the listener", 0, 0, 0, kLoud, 0, 0, true, 0x8000},
      {"no stereo flag", 0, 0, 0, kEffect, 1000, 0, true, 0x8000},
      {"no position", 0, 0, 0, kLoud, 1000, 0, false, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Listener(c.heading, c.head, c.torso);
    const Position3D at = Near(c.dx, 0, c.dz);
    // Without a position the offset of the case is ignored and the sound stays in the middle,
    // although 1000 to the right would give 0xFFFF.
    const Position3D* where = c.positioned ? &at : nullptr;
    ASSERT_EQ(PlaySoundEffect(c.effect, where, 0), 1);
    const int s = SlotOf(c.effect, where);
    ASSERT_GE(s, 0);
    const pc::SampleRecord* voice = Voice(SoundEffectSlots[s].voice);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->pan, c.pan);
  }
}

TEST(PanToDriver, BearingsMapOntoTheKitsRange) {
  struct Case {
    int32_t bearing, pan;
  };
  // Bearings wrap at 0x10000, so -0x4000 and 0xC000 are the same direction. Behind the listener
  // they are mirrored: 0x6000 becomes 0x8000 - 0x6000 = 0x2000 and pans to 0xC000, just as 0x2000
  // does.
  for (const Case c : {Case{0, 0x8000}, Case{0x4000, 0xFFFF}, Case{-0x4000, 0}, Case{0xC000, 0},
                       Case{0x8000, 0x8000}, Case{0x2000, 0xC000}, Case{-0x2000, 0x4000},
                       Case{0x6000, 0xC000}, Case{0xA000, 0x4000}, Case{0x10000, 0x8000}}) {
    EXPECT_EQ(PanToDriver(c.bearing), c.pan) << std::hex << c.bearing;
  }
}

TEST_F(SoundEffects, ChanceDrawsOnceAndOnlyWhenSet) {
  struct Case {
    int16_t chance;
  };
  for (const int16_t chance : {int16_t{0}, int16_t{1}, int16_t{16384}, int16_t{32767}}) {
    SCOPED_TRACE(chance);
    Start({Info(0, 0x7FFF, kPlayOneShotRestart | kOne, chance)}, {{kEffect, 0}});
    constexpr int kCalls = 40;
    SeedDrawRandom(99);
    // One more than the number of calls, because after 40 draws the last check still reads the
    // number that follows them.
    std::array<int32_t, kCalls + 1> draws{};
    for (int32_t& r : draws) r = NextDrawRandom();
    SeedDrawRandom(99);
    int drawn = 0;
    for (int i = 0; i < kCalls; ++i) {
      // A request is heard when its draw is at most the chance. Chance 0 is the exception: it
      // means always heard and takes no number, so the position in the recorded draws must not
      // move.
      const int expected = chance == 0 || draws[drawn] <= chance ? 1 : 0;
      if (chance != 0) ++drawn;
      EXPECT_EQ(PlaySoundEffect(kEffect, nullptr, 0), expected) << i;
    }
    // The generator's next number shows how many were taken: a draw too many or too few would put
    // it at another place in the recorded row.
    EXPECT_EQ(NextDrawRandom(), draws[drawn]);
  }
}

TEST_F(SoundEffects, RandomVolumePitchAndAlternativesDrawInThisOrder) {
  struct Case {
    const char* name;
    uint16_t flags;
    int16_t first;
  };
  const Case cases[] = {
      {"volume, pitch and three samples",
       kSampleRandomVolume | kSampleRandomPitch | 3 << kSampleAlternativeShift, 1},
      {"pitch and five samples", kSampleRandomPitch | 5 << kSampleAlternativeShift, 0},
      {"volume and one sample", kSampleRandomVolume | kOne, 2},
      {"no alternatives field still draws", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({Info(c.first, 0x7FFF, static_cast<uint16_t>(kPlayOneShotRestart | c.flags))},
          {{kEffect, 0}});
    for (int32_t seed : {1, 77, 4242, 31337}) {
      SeedDrawRandom(seed);
      // The expected values are worked out first from the same seed, taking numbers in the order
      // the game must take them: volume, pitch, then sample. Swapping two of these steps would
      // give each a different number and break the comparison.
      int32_t volume = 0x7FFF, pitch = 100, sample = c.first;
      if (c.flags & kSampleRandomVolume) volume -= NextDrawRandom() / 4;
      // Gives a percentage around 100: a draw of 0 makes 90, 16384 makes 100 and 32767 makes 109.
      // At 90 the voice's rate is 90 * 22050 / 100 = 19845.
      if (c.flags & kSampleRandomPitch) pitch = 90 + NextDrawRandom() * 10 / 16384;
      const int k = (c.flags >> kSampleAlternativeShift) & 15;
      // Scales the draw to 0 up to k - 1: with three samples a draw of 20000 gives 60000 >> 15 =
      // 1, the second one. A count of 0 adds nothing but still uses up a number, while a count of
      // 1 does not draw.
      if (k != 1) sample += (NextDrawRandom() * k) >> 15;
      const int32_t after = NextDrawRandom();
      SeedDrawRandom(seed);
      ASSERT_EQ(PlaySoundEffect(kEffect, nullptr, 0), 1);
      const int s = SlotOf(kEffect, nullptr);
      ASSERT_GE(s, 0);
      const int32_t voice = SoundEffectSlots[s].voice;
      EXPECT_EQ(SampleOf(voice), sample);
      EXPECT_EQ(Voice(voice)->volume, BothSides(volume * 32 >> 6));
      EXPECT_EQ(Voice(voice)->rate, static_cast<uint32_t>(pitch * 22050 / 100));
      EXPECT_EQ(NextDrawRandom(), after);
    }
  }
}

TEST_F(SoundEffects, WithSoundOffNothingIsDrawn) {
  // Chance, pitch and the empty alternatives field can each take a number, so a draw made ahead of
  // the check for sound being on would show up.
  Start({Info(0, 0x7FFF, kPlayOneShot | kSampleRandomPitch, 100)}, {{kEffect, 0}});
  SeedDrawRandom(5);
  const int32_t first = NextDrawRandom();
  SeedDrawRandom(5);
  SoundEnabled = 0;
  const Position3D at = Near(10, 0, 10);
  EXPECT_EQ(PlaySoundEffect(kEffect, &at, 0), 0);
  SoundEnabled = 1;
  EXPECT_EQ(NextDrawRandom(), first);
}

TEST_F(SoundEffects, OneShotSlotsAreTakenFromTheEndAndFoundAgainByPosition) {
  StartStandard();
  ASSERT_EQ(AmbientCount, 1);
  const Position3D a = Near(100, 0, 0), b = Near(-100, 0, 0);

  ASSERT_EQ(PlaySoundEffect(kEffect, &a, 0), 1);
  const int first = SlotOf(kEffect, &a);
  // One-shots fill the table from its last slot downwards, away from the ambient slots at its
  // start.
  EXPECT_EQ(first, kSoundSlotCount - 1);
  EXPECT_EQ(SoundEffectSlots[first].flags, kSlotInUse);
  const int32_t voice = SoundEffectSlots[first].voice;
  // The voice must have moved on from its start; otherwise playing on and starting again would
  // both read 0 bytes and look the same.
  testsupport::RunAndCollectAudio(50);
  const int64_t played = Played(voice);
  ASSERT_GT(played, 0);

  // Mode 0 again at the same point: it plays on, not restarted.
  EXPECT_EQ(PlaySoundEffect(kEffect, &a, 0), 1);
  EXPECT_EQ(SlotOf(kEffect, &a), first);
  EXPECT_EQ(SoundEffectSlots[first].voice, voice);
  EXPECT_EQ(SoundEffectSlots[first].flags, kSlotInUse);
  // No audio ran since the last reading, so an untouched voice stands at exactly the same byte.
  EXPECT_EQ(Played(voice), played);
  EXPECT_EQ(PlayingVoices(), 1);

  // At another point: a second slot.
  EXPECT_EQ(PlaySoundEffect(kEffect, &b, 0), 1);
  EXPECT_EQ(SlotOf(kEffect, &b), kSoundSlotCount - 2);
  EXPECT_EQ(PlayingVoices(), 2);

  // Mode 1 at the same point restarts in the same slot.
  ASSERT_EQ(PlaySoundEffect(kRestart, &a, 0), 1);
  const int restart = SlotOf(kRestart, &a);
  EXPECT_EQ(restart, kSoundSlotCount - 3);
  testsupport::RunAndCollectAudio(50);
  ASSERT_GT(Played(SoundEffectSlots[restart].voice), 0);
  EXPECT_EQ(PlaySoundEffect(kRestart, &a, 0), 1);
  EXPECT_EQ(SlotOf(kRestart, &a), restart);
  EXPECT_EQ(Played(SoundEffectSlots[restart].voice), 0);
  EXPECT_EQ(PlayingVoices(), 3);

  // Without a position the slot is marked so.
  EXPECT_EQ(PlaySoundEffect(kEffect, nullptr, 0), 1);
  EXPECT_EQ(SoundEffectSlots[SlotOf(kEffect, nullptr)].flags, kSlotInUse | kSlotNoPosition);
}

TEST_F(SoundEffects, NoFreeSlotMeansNotStarted) {
  StartStandard();
  std::vector<Position3D> points;
  // The list is completed before any address is taken from it: growing the vector later could move
  // the points and leave the slots with stale keys. One unit between them is enough, since slots
  // tell them apart by address.
  for (int i = 0; i < kSoundSlotCount; ++i) points.push_back(Near(i, 0, 0));
  for (int i = 0; i < kSoundSlotCount - AmbientCount; ++i) {
    ASSERT_EQ(PlaySoundEffect(kLoud, &points[i], 0), 1) << i;
  }
  // A copy, not a reference, so that the comparison below is with the slot as it was before the
  // refused request. Slot 0 is empty here, yet it is kept for the ambient loop and a one-shot may
  // not take it.
  const SoundEffectSlot ambient = SoundEffectSlots[0];
  EXPECT_EQ(PlaySoundEffect(kLoud, &points.back(), 0), 0);
  EXPECT_EQ(SoundEffectSlots[0], ambient);
  EXPECT_EQ(PlayingVoices(), kSoundSlotCount - AmbientCount);
}

TEST_F(SoundEffects, AHandleGivenOutAgainIsTakenFromTheSlotThatHadIt) {
  StartStandard();
  const Position3D a = Near(0, 0, 100), b = Near(0, 0, 200);
  ASSERT_EQ(PlaySoundEffect(kLoud, &a, 0), 1);
  const int first = SlotOf(kLoud, &a);
  const int32_t voice = SoundEffectSlots[first].voice;
  testsupport::RunAndCollectAudio(1100);  // the sample ends; the slot is not ticked
  ASSERT_EQ(PlaySoundEffect(kLoud, &b, 0), 1);
  const int second = SlotOf(kLoud, &b);
  // The test depends on the driver handing the ended voice's handle to the new sound; otherwise
  // there would be no clash to look at.
  ASSERT_EQ(SoundEffectSlots[second].voice, voice);
  // If both slots held the handle, updating the old slot would change or stop the sound that now
  // belongs to the new one. With -1 the next tick just frees the old slot.
  EXPECT_EQ(SoundEffectSlots[first].voice, -1);
  TickSoundEffects();
  EXPECT_EQ(SoundEffectSlots[first], SoundEffectSlot{});
  EXPECT_EQ(SoundEffectSlots[second].voice, voice);
}

TEST_F(SoundEffects, OneShotFollowsItsPointUntilOutOfRangeOrEnded) {
  StartStandard();
  Position3D at = Near(0, 0, 1000);
  ASSERT_EQ(PlaySoundEffect(kLoud, &at, 0), 1);
  const int s = SlotOf(kLoud, &at);
  const int32_t voice = SoundEffectSlots[s].voice;
  EXPECT_EQ(Voice(voice)->pan, 0x8000u);

  // The slot refers to this variable, so changing it moves the sound at the next tick. At 2000 to
  // the left the volume is 32767 - 8000 = 24767, kept in the slot before the master volume is
  // applied.
  at = Near(-2000, 0, 0);
  TickSoundEffects();
  EXPECT_EQ(Voice(voice)->pan, 0u);
  EXPECT_EQ(Voice(voice)->volume, BothSides((0x7FFF - 8000) * 32 >> 6));
  EXPECT_EQ(SoundEffectSlots[s].volume, 0x7FFF - 8000);

  // At 9000 the point is beyond the 8192 limit: the tick stops the voice and frees the slot, and
  // coming back into range would need a new request.
  at = Near(0, 0, 9000);
  TickSoundEffects();
  EXPECT_EQ(Voice(voice), nullptr);
  EXPECT_EQ(SoundEffectSlots[s], SoundEffectSlot{});

  // Without a position a one-shot is left alone until its voice ends.
  ASSERT_EQ(PlaySoundEffect(kLoud, nullptr, 0), 1);
  const int free_slot = SlotOf(kLoud, nullptr);
  TickSoundEffects();
  EXPECT_NE(SoundEffectSlots[free_slot].flags, 0);
  testsupport::RunAndCollectAudio(1100);
  TickSoundEffects();
  EXPECT_EQ(SoundEffectSlots[free_slot], SoundEffectSlot{});
}

TEST_F(SoundEffects, AHeldPointIsKeptInTheSlotAndMovesWithEachRequest) {
  StartStandard();
  ASSERT_EQ(PlaySoundEffectAt(kLoud, HeldSoundPoint(kX + 1000, kY, kZ), 0), 1);
  // The point is made inside the call, so the test has no address to give SlotOf. It relies on the
  // first one-shot taking the last slot.
  const int s = kSoundSlotCount - 1;
  ASSERT_EQ(SoundEffectSlots[s].effect, kLoud);
  const int32_t voice = SoundEffectSlots[s].voice;
  TickSoundEffects();
  EXPECT_EQ(Voice(voice)->pan, 0xFFFFu);
  // The same sound at a new held point plays on from there.
  ASSERT_EQ(PlaySoundEffectAt(kLoud, HeldSoundPoint(kX - 1000, kY, kZ), 0), 1);
  EXPECT_EQ(SoundEffectSlots[s].voice, voice);
  EXPECT_EQ(PlayingVoices(), 1);
  TickSoundEffects();
  EXPECT_EQ(Voice(voice)->pan, 0u);
}

TEST_F(SoundEffects, AmbientLoopFollowsTheNearestSourceAndStopsWhenNoneIsHeard) {
  // Farther to the right, nearer behind.
  StartStandard({SoundSource{kX + 2000, kY, kZ, kAmbient, kSoundSourceNormalMap},
                 SoundSource{kX, kY, kZ - 1000, kAmbient, kSoundSourceNormalMap}});
  ASSERT_EQ(AmbientCount, 1);
  ASSERT_EQ(AmbientEffects[0], kAmbient);
  UpdateSoundSources();
  // A reference, so the later checks see the slot as each update leaves it.
  const SoundEffectSlot& slot = SoundEffectSlots[0];
  EXPECT_EQ(slot.flags, kSlotInUse | kSlotLooped);
  // Distances are kept squared: the source 1000 behind beats the one 2000 to the right although it
  // comes second in the list.
  EXPECT_EQ(slot.distance, 1000u * 1000u);
  EXPECT_EQ(slot.volume, 0x7FFF - 4000);
  const int32_t voice = slot.voice;
  ASSERT_NE(Voice(voice), nullptr);
  EXPECT_EQ(SampleOf(voice), 3);
  EXPECT_EQ(Voice(voice)->pan, 0x8000u);
  EXPECT_EQ(Voice(voice)->volume, BothSides((0x7FFF - 4000) * 32 >> 6));

  // Walk towards the right-hand source: it becomes the nearer one.
  MoveListener(1800, 0);
  UpdateSoundSources();
  EXPECT_EQ(slot.voice, voice);
  EXPECT_EQ(slot.distance, 200u * 200u);
  EXPECT_EQ(Voice(voice)->pan, 0xFFFFu);
  EXPECT_EQ(Voice(voice)->volume, BothSides((0x7FFF - 800) * 32 >> 6));

  // Out of range of both: the loop ends with the frame.
  MoveListener(9000, 0);
  UpdateSoundSources();
  EXPECT_EQ(Voice(voice), nullptr);
  EXPECT_EQ(slot, SoundEffectSlot{});
}

TEST_F(SoundEffects, AmbientSlotTakesOnlyANearerSource) {
  StartStandard();
  const Position3D near = Near(0, 0, 300), far = Near(0, 0, 3000);
  struct Case {
    const char* name;
    const Position3D* first;
    const Position3D* second;
    int second_result;
    uint32_t distance;
  };
  const Case cases[] = {
      {"farther first, then nearer", &far, &near, 1, 300u * 300u},
      {"nearer first, then farther", &near, &far, 0, 300u * 300u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Forgets the distances of the round before, so the first request of a case is taken however
    // far away it is. The second then has to be nearer: 3000 after 300 is refused with 0.
    ClearAmbientDistances();
    EXPECT_EQ(PlaySoundEffect(kAmbient, c.first, 0), 1);
    EXPECT_EQ(PlaySoundEffect(kAmbient, c.second, 0), c.second_result);
    EXPECT_EQ(SoundEffectSlots[0].distance, c.distance);
    EXPECT_EQ(SoundEffectSlots[0].position.key, &near);
    TickSoundEffects();
    EXPECT_EQ(PlayingVoices(), 1);
  }
}

TEST_F(SoundEffects, AmbientLoopStopsWhenItsOnlySourceIsTooQuiet) {
  Start({Info(3, 0x1000, kPlayLoopedAmbient | kOne)}, {{kAmbient, 0}});
  Position3D at = Near(0, 0, 100);
  ClearAmbientDistances();
  ASSERT_EQ(PlaySoundEffect(kAmbient, &at, 0), 1);
  TickSoundEffects();
  const int32_t voice = SoundEffectSlots[0].voice;
  ASSERT_NE(Voice(voice), nullptr);

  at = Near(0, 0, 2000);  // 0x1000 - 8000 < 0
  // Without this the slot would still hold the distance of 100, and the same source at 2000 would
  // be refused as farther away.
  ClearAmbientDistances();
  // Unlike a one-shot, which gives 0 when too quiet, a loop that is already running takes the
  // request with volume 0. The next tick then stops its voice and frees the slot.
  EXPECT_EQ(PlaySoundEffect(kAmbient, &at, 0), 1);
  EXPECT_EQ(SoundEffectSlots[0].volume, 0);
  TickSoundEffects();
  EXPECT_EQ(Voice(voice), nullptr);
  EXPECT_EQ(SoundEffectSlots[0], SoundEffectSlot{});

  // A loop that would start too quiet does not start.
  ClearAmbientDistances();
  EXPECT_EQ(PlaySoundEffect(kAmbient, &at, 0), 1);
  EXPECT_EQ(PlayingVoices(), 0);
  EXPECT_EQ(SoundEffectSlots[0].flags, 0);
}

TEST_F(SoundEffects, SoundSourcesPlayInTheMapStateTheirFlagsName) {
  struct Case {
    uint16_t flags;
    int flip;
    int plays;
  };
  // Bit 0x80 lets a source play while the map is unflipped and bit 0x40 while it is flipped. With
  // both it plays in either state, with neither it stays silent.
  const Case cases[] = {{0x80, 0, 1}, {0x80, 1, 0}, {0x40, 0, 0}, {0x40, 1, 1},
                        {0xC0, 0, 1}, {0xC0, 1, 1}, {0x00, 0, 0}, {0x00, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " flip " << c.flip);
    StartStandard({SoundSource{kX + 500, kY, kZ, kLoud, c.flags}});
    FlipStatus = c.flip;
    UpdateSoundSources();
    EXPECT_EQ(PlayingVoices(), c.plays);
    // The key of a map source's sound is the address of its entry in SoundSources.
    EXPECT_EQ(SlotOf(kLoud, &SoundSources[0]) >= 0, c.plays == 1);
    FlipStatus = 0;
  }
}

TEST_F(SoundEffects, StopSoundEffectByEffectAndPosition) {
  StartStandard();
  const Position3D a = Near(100, 0, 0), b = Near(200, 0, 0);
  struct Case {
    const char* name;
    int effect;
    const Position3D* where;
    std::array<bool, 4> left;  // kEffect at a, kLoud at a, kLoud at b, kLoud without position
  };
  // Effect -1 matches any effect and a null position matches any place, including sounds started
  // without one. The last case names an effect that is not playing and must leave all four alone.
  const Case cases[] = {
      {"one effect at a point", kLoud, &a, {true, false, true, true}},
      {"every effect at a point", -1, &a, {false, false, true, true}},
      {"an effect everywhere", kLoud, nullptr, {true, false, false, false}},
      {"an effect that is not playing", kRestart, &a, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ASSERT_EQ(PlaySoundEffect(kEffect, &a, 0), 1);
    ASSERT_EQ(PlaySoundEffect(kLoud, &a, 0), 1);
    ASSERT_EQ(PlaySoundEffect(kLoud, &b, 0), 1);
    ASSERT_EQ(PlaySoundEffect(kLoud, nullptr, 0), 1);
    StopSoundEffect(c.effect, c.where);
    EXPECT_EQ(SlotOf(kEffect, &a) >= 0, c.left[0]);
    EXPECT_EQ(SlotOf(kLoud, &a) >= 0, c.left[1]);
    EXPECT_EQ(SlotOf(kLoud, &b) >= 0, c.left[2]);
    EXPECT_EQ(SlotOf(kLoud, nullptr) >= 0, c.left[3]);
    EXPECT_EQ(PlayingVoices(), static_cast<int>(std::count(c.left.begin(), c.left.end(), true)));
  }
}

TEST_F(SoundEffects, StoppingTheAmbientLoopsLeavesOneShotsPlaying) {
  StartStandard();
  const Position3D at = Near(0, 0, 500);
  ClearAmbientDistances();
  ASSERT_EQ(PlaySoundEffect(kAmbient, &at, 0), 1);
  ASSERT_EQ(PlaySoundEffect(kLoud, &at, 0), 1);
  const int one_shot = SlotOf(kLoud, &at);
  StopAmbientSoundEffects();
  // The slot is emptied by the call itself; no tick is needed.
  EXPECT_EQ(SoundEffectSlots[0], SoundEffectSlot{});
  EXPECT_NE(SoundEffectSlots[one_shot].flags, 0);
  EXPECT_EQ(PlayingVoices(), 1);
  StopAllSamples();
  EXPECT_EQ(PlayingVoices(), 0);
}

TEST_F(SoundEffects, ResetListsTheLoopedEffectsInNumberOrder) {
  // Effects 200 and 50 share one looped entry and are still listed separately, 3 has its own and 7
  // is a one-shot. The mapping is out of order on purpose: the list must come out as 3, 50, 200.
  Start({Info(0, 100, kPlayLoopedAmbient), Info(1, 100, kPlayOneShot),
         Info(2, 100, kPlayLoopedAmbient)},
        {{200, 0}, {3, 2}, {50, 0}, {7, 1}});
  EXPECT_EQ(AmbientCount, 3);
  EXPECT_EQ((std::vector<int16_t>(AmbientEffects, AmbientEffects + 3)),
            (std::vector<int16_t>{3, 50, 200}));
  for (const SoundEffectSlot& slot : SoundEffectSlots) EXPECT_EQ(slot, SoundEffectSlot{});
}

TEST_F(SoundEffects, BadSampleTablesStopTheProgramAtLevelStart) {
  std::vector<std::pair<int, int16_t>> nine;
  for (int e = 0; e < 9; ++e) nine.push_back({e * 10, 0});
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. The
  // nine effects share one looped entry, and each needs an ambient slot of its own, one more than
  // there are.
  EXPECT_EXIT(Start({Info(0, 100, kPlayLoopedAmbient)}, nine), testing::ExitedWithCode(1),
              "Ran out of ambient fx slots in mn_reset_sound_effects\\(\\)");
  // The message names the effect number, 7, and not the index 1 of the bad entry.
  EXPECT_EXIT(Start({Info(0, 100, 0), Info(0, -5, 0)}, {{3, 0}, {7, 1}}),
              testing::ExitedWithCode(1), "sample info for effect 7 has incorrect volume\\(-5\\)");
  // Eight loops fill the ambient slots exactly, which must still be accepted.
  std::vector<std::pair<int, int16_t>> eight(nine.begin(), nine.end() - 1);
  Start({Info(0, 100, kPlayLoopedAmbient)}, eight);
  EXPECT_EQ(AmbientCount, kMaxAmbientEffects);
}

}  // namespace
