// Effect objects and flip effects: what each spawner makes, how each kind moves and when it
// is freed, what every flip effect changes, and the per-frame sound sources.
#include "world/effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/fixed_point.h"
#include "frontend/level_sequence.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/world/room_levels.h"
#include "tests/world/sound_world.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

using testsupport::SoundWorld;

// Rooms besides the listener's dry room 0 and the water room 1 (20480..24576 on x,
// 0..4096 on z, ceiling -4096): above room 1's square (1, 1) the dry room 2, above its
// square (1, 2) the water room 3; rooms 4 and 5 are a flip pair far away.
constexpr int16_t kDryAbove = 2;
constexpr int16_t kWaterAbove = 3;
constexpr int16_t kFlipRoom = 4;
constexpr int16_t kFlipRoomOther = 5;
constexpr int32_t kWaterX = 20480;
// Heights grow downward, so the surface is at once the ceiling of water room 1 and the floor of
// rooms 2 and 3 above it. Those are built with their floor at -16 steps of 256 units, and -16 *
// 256 = -4096.
constexpr int32_t kSurface = -4096;
// A sprite kind stores its sprite count as a negative mesh_count, so four sprites are kept as -4
// and the frame number runs 0, -1, -2, -3 before the sequence is used up.
constexpr int kSprites = 4;

// Every sound effect the spawners and flip effects play, each with a one-shot sample.
const int kSounds[] = {10, 33, 37, 70, 81, 99, 117, 118, 119, 147, 155, 161, 170, 173, 7};

int32_t Middle(int32_t origin, int i) {
  return testsupport::SquareMiddle(origin, i);
}

// Adds rooms 2 to 5 behind the two the level already has. The room constants are positions in
// level.rooms, so the order of these calls must match them, and the flags must be set right after
// the room they flood because they are written to the last room.
void EditRooms(tools::LevelDescription& level) {
  using testsupport::WalledRoom;
  level.rooms.push_back(WalledRoom(kWaterX, 0, 4, 4, -16, -24));
  level.rooms.push_back(WalledRoom(kWaterX, 0, 4, 4, -16, -24));
  level.rooms.back().flags = kRoomUnderWater;
  level.rooms.push_back(WalledRoom(40960, 0, 4, 4, 0, -16));
  level.rooms.push_back(WalledRoom(40960, 0, 4, 4, 0, -16));
  level.rooms[kFlipRoom].flipped_room = kFlipRoomOther;
  // The two ambient values differ so that a test can tell from them whether the pair has been
  // exchanged: room 4 reads 100 before a flip and 200 after it.
  level.rooms[kFlipRoom].ambient = 100;
  level.rooms[kFlipRoomOther].ambient = 200;
  // The arguments are the upper room, the lower room, then the column and row. Squares left
  // unstacked, such as (2, 2), keep a solid ceiling over the water, which the bubble test relies
  // on.
  testsupport::Stack(level, kDryAbove, SoundWorld::kWaterRoom, 1, 1);
  testsupport::Stack(level, kWaterAbove, SoundWorld::kWaterRoom, 1, 2);
  // The player's one-frame animation sounds effect 7 on its frame 0.
  level.anims[0].command_count = 1;
  // The index is taken before the words are inserted, while the list's size is still the position
  // where the new command will start.
  level.anims[0].first_command = static_cast<int16_t>(level.commands.size());
  level.commands.insert(level.commands.end(), {kCommandSound, 0, 7});
}

class EffectObjects : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    std::vector<SampleInfo> infos;
    std::vector<std::pair<int, int16_t>> map;
    for (const int sound : kSounds) {
      // An effect number is tied to the position of its sample entry, so the size is read before
      // the entry is pushed: effect 10 gets entry 0, effect 33 entry 1, and effect 7, last in the
      // list, entry 14.
      map.push_back({sound, static_cast<int16_t>(infos.size())});
      infos.push_back(SampleInfo{0, 0x7FFF, 0, 1 << kSampleAlternativeShift});
    }
    Start(infos, map, {}, EditRooms);
    for (const int16_t kind : {kExplosionObject, kSplashObject, kBubbleObject, kBloodObject,
                               kRicochetObject, kSparkleObject}) {
      // The fixture sets the sprite counts itself, so the calls on which an effect is freed follow
      // from kSprites and not from the level.
      ObjectTypeTable[kind].mesh_count = -kSprites;
    }
    // The flag is a global that flip effect 4 raises to 1. Starting from 0 is what gives the check
    // for that effect a meaning.
    LevelComplete = 0;
  }

  // An empty pool and no effect on any room's list.
  static void ClearEffects() {
    // The pool and the rooms' lists are separate, so both are cleared. A head left in a room would
    // name a slot that the pool may hand out again, and InRoom would then report effects of an
    // earlier case.
    ResetEffectPool();
    for (int r = 0; r < RoomCount; ++r) Rooms[r].fx_number = kNoItem;
  }
  // An effect carries two links: next_active chains the effects in use across the level, and
  // next_fx chains those in one room. This walks the first, InRoom the second, and both give slot
  // numbers from the head on, newest first for the active list.
  static std::vector<int16_t> Active() {
    std::vector<int16_t> list;
    for (int16_t i = NextActiveEffect; i != kNoItem; i = Effects[i].next_active) list.push_back(i);
    return list;
  }
  static std::vector<int16_t> InRoom(int16_t room) {
    std::vector<int16_t> list;
    for (int16_t i = Rooms[room].fx_number; i != kNoItem; i = Effects[i].next_fx) list.push_back(i);
    return list;
  }
  static bool IsActive(int16_t fx) {
    for (const int16_t i : Active()) {
      if (i == fx) return true;
    }
    return false;
  }
  // The sound effects that started during `call`.
  static std::set<int> SoundsOf(const std::function<void()>& call) {
    // Clearing the slots first means that whatever is in use afterwards was started by the call.
    // The slots are left as they are on return, so SlotOf can still look at the sound's position.
    // Two slots with the same effect count once in the set.
    mn_reset_sound_effects();
    call();
    std::set<int> sounds;
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if (slot.flags & kSlotInUse) sounds.insert(slot.effect);
    }
    return sounds;
  }
  static const SoundEffectSlot* SlotOf(int effect) {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == effect) return &slot;
    }
    return nullptr;
  }
  // Takes slots until the pool has none left. The effects are linked into the dry room, so a test
  // must call ClearEffects before it counts effects again.
  static void FillPool() {
    while (AllocEffect(kDryRoom) != kNoItem) {
    }
  }
  // Starts from a copy of the player's item so that the fields not set here hold usable values.
  // The result is a local object outside Items, which suits the routines that take a pointer but
  // not those that take an item number.
  Item ItemAt(int16_t room, int32_t x, int32_t y, int32_t z) {
    Item item = *PlayerItem;
    item.room_number = room;
    item.pos = Position3D{x, y, z, 0, 0, 0};
    return item;
  }
};

TEST_F(EffectObjects, KindsAreBoundToTheirControlRoutines) {
  struct Case {
    int16_t object;
    ControlRoutine control;
  };
  const Case cases[] = {{kExplosionObject, ExplosionControl},
                        {kSplashObject, SplashControl},
                        {kBubbleObject, BubbleControl},
                        {kBloodObject, BloodControl},
                        {kRicochetObject, RicochetControl},
                        {kSparkleObject, SparkleControl},
                        {kSplashEmitterObject, SplashEmitterControl}};
  for (const Case& c : cases) EXPECT_EQ(ObjectTypeTable[c.object].control, c.control) << c.object;
  EXPECT_EQ(ObjectTypeTable[kSplashEmitterObject].draw, DrawNothing);
}

// The frame number goes down as a sequence plays, and the effect is freed when it would reach the
// negative sprite count. Blood steps on every fourth call, so four sprites give frames -1, -2, -3
// on calls 4, 8, 12 and the end on call 16. The ricochet instead counts its counter down from 4
// and keeps its frame.
TEST_F(EffectObjects, SpriteKindsStepAndAreFreedWhenTheirSequenceIsUsedUp) {
  struct Case {
    const char* name;
    int16_t object;
    int16_t sprites;
    int16_t counter;         // at the start
    std::vector<int> steps;  // calls on which the frame goes back one
    int freed_on;
  };
  const Case cases[] = {
      {"blood, 4 sprites", kBloodObject, 4, 0, {4, 8, 12}, 16},
      {"blood, 1 sprite", kBloodObject, 1, 0, {}, 4},
      {"explosion, 4 sprites", kExplosionObject, 4, 0, {2, 4, 6}, 8},
      {"sparkle, 4 sprites", kSparkleObject, 4, 0, {1, 2, 3}, 4},
      {"splash, 4 sprites", kSplashObject, 4, 0, {1, 2, 3}, 4},
      {"ricochet lives 4 frames", kRicochetObject, 4, 4, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEffects();
    ObjectTypeTable[c.object].mesh_count = static_cast<int16_t>(-c.sprites);
    const int16_t fx = AllocEffect(kDryRoom);
    ASSERT_NE(fx, kNoItem);
    // The assignment replaces the whole struct, so the two links are copied back from the slot.
    // Without them the effect would be cut off from the lists behind it, and both IsActive and the
    // unlinking on release depend on those.
    Effects[fx] = Effect{{kX, kY, kZ, 0, 0, 0},
                         kDryRoom,
                         c.object,
                         Effects[fx].next_fx,
                         Effects[fx].next_active,
                         0,
                         0,
                         0,
                         c.counter,
                         0};
    std::vector<int> steps;
    int freed = 0;
    // The limit of 40 calls turns an effect that does not end into a failed comparison with freed
    // still 0, where an open loop would hang the test.
    for (int call = 1; call <= 40 && !freed; ++call) {
      const int16_t frame = Effects[fx].frame_number;
      ObjectTypeTable[c.object].control(fx);
      // Being freed is tested before the frame number, because the contents of a released slot say
      // nothing about a step. While the effect lives, the frame may stay or go down by exactly
      // one.
      if (!IsActive(fx)) {
        freed = call;
      } else if (Effects[fx].frame_number == frame - 1) {
        steps.push_back(call);
      } else {
        EXPECT_EQ(Effects[fx].frame_number, frame) << call;
      }
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(freed, c.freed_on);
    // Freeing must also take the effect off its room's list, not just off the active list.
    EXPECT_TRUE(InRoom(kDryRoom).empty());
    ObjectTypeTable[c.object].mesh_count = -kSprites;
  }
}

// Headings are 16-bit angles with 0 along +z and 0x4000, a quarter turn, along +x. At speed 100 an
// effect heading 0x8000 therefore moves z by -100 a call and leaves x alone.
TEST_F(EffectObjects, BloodAndSplashMoveAlongTheirHeadingInTheirRoom) {
  struct Case {
    const char* name;
    int16_t object;
    uint16_t heading;
    int32_t dx, dz;  // per call
  };
  const Case cases[] = {{"blood heading +x", kBloodObject, 0x4000, 100, 0},
                        {"blood heading -z", kBloodObject, 0x8000, 0, -100},
                        {"splash heading +z", kSplashObject, 0, 0, 100},
                        {"splash heading -x", kSplashObject, 0xC000, -100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEffects();
    const int16_t fx = AllocEffect(kDryRoom);
    Effect& e = Effects[fx];
    e.pos = Position3D{kX, kY, kZ, 0, c.heading, 0};
    e.object_number = c.object;
    e.speed = 100;
    e.frame_number = 0;
    e.counter = 0;
    // Three calls is the most that works here: a splash with four sprites steps on every call and
    // is freed on the fourth.
    for (int call = 1; call <= 3; ++call) {
      ObjectTypeTable[c.object].control(fx);
      EXPECT_EQ(e.pos.x, kX + call * c.dx);
      EXPECT_EQ(e.pos.z, kZ + call * c.dz);
      EXPECT_EQ(e.pos.y, kY);
      EXPECT_EQ(e.room_number, kDryRoom);
    }
  }
}

// The arguments after the position are speed, heading and room. The returned slot number lets the
// caller adjust the new effect, and it is kNoItem when the pool is full, so it must be checked
// before it is used as an index.
TEST_F(EffectObjects, SpawnBloodFillsTheEffectOrReportsAFullPool) {
  const int16_t fx = SpawnBlood(100, 200, 300, 40, 0x1234, kDryRoom);
  ASSERT_NE(fx, kNoItem);
  const Effect& e = Effects[fx];
  EXPECT_EQ(e.pos.x, 100);
  EXPECT_EQ(e.pos.y, 200);
  EXPECT_EQ(e.pos.z, 300);
  EXPECT_EQ(e.pos.y_rot, 0x1234);
  EXPECT_EQ(e.speed, 40);
  EXPECT_EQ(e.frame_number, 0);
  EXPECT_EQ(e.counter, 0);
  EXPECT_EQ(e.object_number, kBloodObject);
  EXPECT_EQ(InRoom(kDryRoom), std::vector<int16_t>{fx});
  FillPool();
  EXPECT_EQ(SpawnBlood(1, 2, 3, 4, 5, kDryRoom), kNoItem);
}

TEST_F(EffectObjects, SpawnRicochetTakesARandomFirstSpriteAndSounds) {
  for (const int32_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    ClearEffects();
    SeedDrawRandom(seed);
    // The expected frame comes from the same draw the spawner will make, after which the generator
    // is seeded again. A draw lies in 0..32767, so the result is 0, -1 or -2: a draw of 20000
    // gives 60000 >> 15 = 1 and frame -1.
    const int16_t frame = static_cast<int16_t>(-((NextDrawRandom() * 3) >> 15));
    SeedDrawRandom(seed);
    const GameVector at{kX + 100, kY, kZ + 200, kDryRoom};
    const std::set<int> sounds = SoundsOf([&] { SpawnRicochet(&at); });
    ASSERT_EQ(Active().size(), 1u);
    const Effect& e = Effects[Active()[0]];
    EXPECT_EQ(e.object_number, kRicochetObject);
    EXPECT_EQ(e.counter, 4);
    EXPECT_EQ(e.frame_number, frame);
    EXPECT_EQ(e.pos.x, kX + 100);
    EXPECT_EQ(e.pos.z, kZ + 200);
    EXPECT_EQ(sounds, std::set<int>{10});
    // The sound is tied to the address of the effect's own position, not to the GameVector passed
    // in, which is a local of the caller.
    EXPECT_EQ(SlotOf(10)->position.key, &e.pos);
  }
  FillPool();
  const GameVector at{kX, kY, kZ, kDryRoom};
  // With no effect to attach it to, the ricochet sound is left out. SpawnSplash differs here: it
  // sounds even when the pool is full.
  EXPECT_TRUE(SoundsOf([&] { SpawnRicochet(&at); }).empty());
}

// The body is a chain of three meshes with radii 100, 200 and 300, each 1000 units above the one
// before. A mask bit picks the mesh of the same number, so 0x5 gives sparkles at the first and
// third, and 0xFFFFFFF8, whose bits lie past the last mesh, gives none.
TEST_F(EffectObjects, SpawnSparklesPutsOneInsideEachChosenSphere) {
  testsupport::SkeletonObject body;
  for (int i = 0; i < 3; ++i) {
    tools::ObjectMesh mesh = testsupport::TriangleMesh(1);
    mesh.radius = static_cast<int16_t>(100 * (i + 1));
    body.meshes.push_back(mesh);
  }
  body.bones = {{0, 0, -1000, 0}, {0, 0, -1000, 0}};
  body.keyframes = {testsupport::KeyFrame{{}, {0, 0, 0}, {0, 0, 0}}};
  testsupport::InstallSkeletons({{1, body}});
  Item item = ItemAt(kDryRoom, kX, kY, kZ);
  item.object_number = 1;
  item.anim_number = 1;
  item.frame_number = 0;
  for (const uint32_t mask : {0x0u, 0x1u, 0x5u, 0x7u, 0xFFFFFFF8u}) {
    SCOPED_TRACE(mask);
    ClearEffects();
    SeedDrawRandom(static_cast<int32_t>(mask) + 17);
    std::vector<Position3D> expected;
    for (int i = 0; i < 3; ++i) {
      // A mesh that is not chosen uses up no draws. Drawing for it anyway would shift the numbers
      // of the meshes after it, which mask 0x5 would show.
      if (!(mask & (1u << i))) continue;
      const int32_t radius = 100 * (i + 1);
      // The offset runs from -radius to just under +radius on each axis, with the draws made in
      // the order x, y, z. For radius 200 a draw of 24576 gives 200 * 8192 / 16384 = 100.
      const int32_t x = kX + radius * (NextDrawRandom() - 16384) / 16384;
      const int32_t y = kY - 1000 * i + radius * (NextDrawRandom() - 16384) / 16384;
      const int32_t z = kZ + radius * (NextDrawRandom() - 16384) / 16384;
      expected.push_back(Position3D{x, y, z, 0, 0, 0});
    }
    SeedDrawRandom(static_cast<int32_t>(mask) + 17);
    SpawnSparkles(&item, mask);
    std::vector<int16_t> made = Active();
    ASSERT_EQ(made.size(), expected.size());
    // The newest effect heads the active list.
    for (size_t k = 0; k < made.size(); ++k) {
      const Effect& e = Effects[made[made.size() - 1 - k]];
      EXPECT_EQ(e.object_number, kSparkleObject);
      EXPECT_EQ(e.frame_number, 0);
      EXPECT_EQ(e.counter, 0);
      EXPECT_EQ(e.room_number, kDryRoom);
      EXPECT_EQ(e.pos.x, expected[k].x);
      EXPECT_EQ(e.pos.y, expected[k].y);
      EXPECT_EQ(e.pos.z, expected[k].z);
    }
  }
}

// The spawner draws the number of bubbles first, then a speed and a frame for each one. The test
// repeats that order from the same seed to know what to expect, so a draw added or moved in the
// spawner changes the results here.
TEST_F(EffectObjects, SpawnBubblesMakesNoneToTwoAtJointFourteen) {
  testsupport::SkeletonObject body;
  body.meshes.assign(16, testsupport::TriangleMesh(1));
  // Each bone lifts the next mesh by 100, so joint 14 is fourteen bones up the chain, at kY -
  // 1400. The bubbles appear 50 further along z from that joint.
  body.bones.assign(15, {0, 0, -100, 0});
  body.keyframes = {testsupport::KeyFrame{{}, {0, 0, 0}, std::vector<uint32_t>(16, 0)}};
  testsupport::InstallSkeletons({{1, body}});
  Item item = ItemAt(kDryRoom, kX, kY, kZ);
  item.object_number = 1;
  item.anim_number = 1;
  item.frame_number = 0;
  Camera.pos.room_number = kWaterRoom;  // bubbles are heard under water
  int seen[3] = {};
  for (int32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    ClearEffects();
    SeedDrawRandom(seed);
    // Scales a draw to 0, 1 or 2: 12000 * 3 = 36000, and 36000 >> 15 = 1. The speed below is
    // scaled the same way to 10..15 and the frame to 0..-2.
    const int32_t n = (NextDrawRandom() * 3) >> 15;
    std::vector<std::pair<int16_t, int16_t>> speed_frame;
    for (int i = 0; i < n; ++i) {
      const int16_t speed = static_cast<int16_t>(10 + ((NextDrawRandom() * 6) >> 15));
      const int16_t frame = static_cast<int16_t>(-((NextDrawRandom() * 3) >> 15));
      speed_frame.push_back({speed, frame});
    }
    SeedDrawRandom(seed);
    const std::set<int> sounds = SoundsOf([&] { FlipEffectTable[3](&item); });
    ++seen[n];
    // The sound belongs to a spawn that makes at least one bubble; a draw of zero bubbles is
    // silent.
    EXPECT_EQ(sounds, n ? std::set<int>{37} : std::set<int>{});
    const std::vector<int16_t> made = Active();
    ASSERT_EQ(made.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const Effect& e = Effects[made[n - 1 - i]];
      EXPECT_EQ(e.object_number, kBubbleObject);
      EXPECT_EQ(e.pos.x, kX);
      EXPECT_EQ(e.pos.y, kY - 1400);
      EXPECT_EQ(e.pos.z, kZ + 50);
      EXPECT_EQ(e.speed, speed_frame[i].first);
      EXPECT_EQ(e.frame_number, speed_frame[i].second);
    }
  }
  // Guards the test itself: the forty seeds must produce each of the three counts, or one of the
  // branches above would pass without having run.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  ClearEffects();
  EXPECT_TRUE(SoundsOf([] { SpawnBubbles(nullptr); }).empty());
  EXPECT_TRUE(Active().empty());
}

// The three rows near the surface start 6 units below it and rise 12, ending 6 units above. What
// lies over the square then decides: rock or a dry room frees the bubble, a water room takes it
// over.
TEST_F(EffectObjects, BubblesRiseInWaterAndEndAtACeilingOrOutOfWater) {
  struct Case {
    const char* name;
    int xi, zi;
    int32_t y;
    bool lives;
    int16_t room_after;
  };
  const Case cases[] = {
      {"open water", 2, 2, -1000, true, kWaterRoom},
      {"under a solid ceiling", 2, 2, kSurface + 6, false, 0},
      {"up into a dry room", 1, 1, kSurface + 6, false, 0},
      {"up into the water room above", 1, 2, kSurface + 6, true, kWaterAbove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEffects();
    const int16_t fx = AllocEffect(kWaterRoom);
    Effect& e = Effects[fx];
    const int32_t x = Middle(kWaterX, c.xi), z = Middle(0, c.zi);
    e.pos = Position3D{x, c.y, z, 100, 200, 0};
    e.object_number = kBubbleObject;
    e.speed = 12;
    BubbleControl(fx);
    EXPECT_EQ(IsActive(fx), c.lives);
    if (!c.lives) {
      EXPECT_TRUE(InRoom(kWaterRoom).empty());
      continue;
    }
    // Both angles are advanced before they are used, so the sway is computed from the new values.
    // Sine and cosine are scaled by 1 << 14, which limits the sway to 11 units on x and 8 on z per
    // call, while y falls by the speed.
    EXPECT_EQ(e.pos.y_rot, 200 + 1638);
    EXPECT_EQ(e.pos.x_rot, 100 + 2366);
    EXPECT_EQ(e.pos.x, x + ((FixedSin(200 + 1638) * 11) >> 14));
    EXPECT_EQ(e.pos.y, c.y - 12);
    EXPECT_EQ(e.pos.z, z + ((FixedCos(100 + 2366) * 8) >> 14));
    EXPECT_EQ(e.room_number, c.room_after);
    // A bubble that crosses into another room must be relinked as well as renumbered; with
    // room_number alone changed it would still hang on the old room's list.
    EXPECT_EQ(InRoom(c.room_after), std::vector<int16_t>{fx});
  }
}

TEST_F(EffectObjects, SpawnSplashSpreadsTenSpritesOnTheSurface) {
  // The item is 100 units under the surface but still carries the number of the dry room above.
  // The sprites nevertheless belong at kSurface and in the water room, so the spawner has to find
  // both from the position.
  const Item item = ItemAt(kDryAbove, Middle(kWaterX, 1), kSurface + 100, Middle(0, 1));
  // The target is kept 1000 units from the item so that the splash is heard; the timed effects
  // below fall silent beyond 8192 from it.
  Camera.target = GameVector{item.pos.x, item.pos.y, item.pos.z + 1000, kDryAbove};
  SeedDrawRandom(321);
  std::vector<std::pair<uint16_t, int16_t>> heading_speed;
  for (int i = 0; i < 10; ++i) {
    // Heading is drawn before speed for each sprite. The heading covers the full circle in steps
    // of 2, and the speed is 0..127: a draw of 24576 gives heading 16384, a quarter turn, and a
    // draw of 5120 gives speed 20.
    const uint16_t heading = static_cast<uint16_t>((NextDrawRandom() - 16384) * 2);
    const int16_t speed = static_cast<int16_t>(NextDrawRandom() / 256);
    heading_speed.push_back({heading, speed});
  }
  SeedDrawRandom(321);
  const std::set<int> sounds = SoundsOf([&] { SpawnSplash(const_cast<Item*>(&item)); });
  EXPECT_EQ(sounds, std::set<int>{33});
  EXPECT_EQ(SlotOf(33)->position.key, &item.pos);
  const std::vector<int16_t> made = Active();
  ASSERT_EQ(made.size(), 10u);
  EXPECT_EQ(InRoom(kWaterRoom).size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const Effect& e = Effects[made[9 - i]];
    EXPECT_EQ(e.object_number, kSplashObject);
    EXPECT_EQ(e.pos.x, item.pos.x);
    EXPECT_EQ(e.pos.y, kSurface);
    EXPECT_EQ(e.pos.z, item.pos.z);
    EXPECT_EQ(e.pos.y_rot, heading_speed[i].first);
    EXPECT_EQ(e.speed, heading_speed[i].second);
    EXPECT_EQ(e.frame_number, 0);
  }
  // With the pool full the sound still plays.
  FillPool();
  EXPECT_EQ(SoundsOf([&] { SpawnSplash(const_cast<Item*>(&item)); }), std::set<int>{33});
}

// The limit of 10240 holds for each axis by itself and includes the end value. The second row is
// 10240 away on both x and y, about 14480 in a straight line, and still splashes, while 10241 on
// one axis is enough to stop it. A fifth code bit missing stops it too.
TEST_F(EffectObjects, SplashEmitterSpritsWhenFullyTriggeredAndThePlayerIsNear) {
  constexpr int16_t kEmitter = 20;
  struct Case {
    const char* name;
    uint16_t flags;
    int32_t player_dx, player_dy;
    bool splashes;
  };
  const Case cases[] = {
      {"all five bits, player near", kItemCodeBits, 100, 0, true},
      {"player 10240 away", kItemCodeBits | kItemOneShot, 10240, -10240, true},
      {"player 10241 away", kItemCodeBits, 10241, 0, false},
      {"player 10241 above", kItemCodeBits, 0, -10241, false},
      {"four bits", 0x3C00, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEffects();
    // The control routine takes an item number, so the emitter has to be written into Items rather
    // than kept as a local.
    Item& emitter = Items[kEmitter];
    emitter = ItemAt(kDryRoom, kX, kY, kZ);
    emitter.object_number = kSplashEmitterObject;
    emitter.flags = c.flags;
    PlayerItem->pos.x = kX + c.player_dx;
    PlayerItem->pos.y = kY + c.player_dy;
    SeedDrawRandom(8);
    // Spreads the splash over one square around the emitter, -512..511 on each axis, with x drawn
    // before z. A draw of 24576 gives 8192 * 1024 / 32767 = 256.
    const int32_t dx = ((NextDrawRandom() - 16384) << 10) / 32767;
    const int32_t dz = ((NextDrawRandom() - 16384) << 10) / 32767;
    SeedDrawRandom(8);
    SplashEmitterControl(kEmitter);
    const std::vector<int16_t> made = Active();
    ASSERT_EQ(made.size(), c.splashes ? 1u : 0u);
    if (!c.splashes) continue;
    const Effect& e = Effects[made[0]];
    EXPECT_EQ(e.object_number, kSplashObject);
    EXPECT_EQ(e.room_number, kDryRoom);
    EXPECT_EQ(e.pos.x, kX + dx);
    EXPECT_EQ(e.pos.y, kY);
    EXPECT_EQ(e.pos.z, kZ + dz);
    EXPECT_EQ(e.speed, 0);
    EXPECT_EQ(e.frame_number, 0);
  }
}

// EditRooms put the sound command on frame 0 of animation 0. The command runs on the step that
// arrives at its frame, which is why the item starts one frame earlier.
TEST_F(EffectObjects, AnAnimationsSoundCommandSounds) {
  Item item = ItemAt(kDryRoom, kX + 300, kY, kZ);
  item.anim_number = 0;
  item.frame_number = -1;  // the step takes it to frame 0
  const std::set<int> sounds = SoundsOf([&] { AnimateItem(&item); });
  EXPECT_EQ(sounds, std::set<int>{7});
  EXPECT_EQ(SlotOf(7)->position.key, &item.pos);
}

TEST_F(EffectObjects, FlipEffectsOnAnItem) {
  struct Case {
    const char* name;
    int number;
    std::function<void(Item&)> arrange;
    std::function<void(const Item&)> check;
  };
  const Case cases[] = {
      {"0 turns the item around", 0, [](Item& i) { i.pos.y_rot = 0x1234; },
       [](const Item& i) { EXPECT_EQ(i.pos.y_rot, 0x9234); }},
      {"1 shakes fully at the eye", 1,
       [](Item& i) {
         i.pos.x = Camera.pos.x;
         i.pos.y = Camera.pos.y;
         i.pos.z = Camera.pos.z;
       },
       [](const Item&) { EXPECT_EQ(Camera.bounce, 100); }},
      {"1 shakes less 8192 away", 1,
       [](Item& i) {
         // This distance is half the reach of 16384 and costs a quarter of the full 100, leaving
         // 75, as a falloff with the square of the distance does: 100 - 100 / 4.
         i.pos.x = Camera.pos.x + 8192;
         i.pos.y = Camera.pos.y;
         i.pos.z = Camera.pos.z;
       },
       [](const Item&) { EXPECT_EQ(Camera.bounce, 75); }},
      {"1 shakes not at all 16384 away", 1, [](Item& i) { i.pos.z = Camera.pos.z - 16384; },
       [](const Item&) { EXPECT_EQ(Camera.bounce, 7); }},
      {"2 returns to standing", 2,
       [](Item& i) {
         i.current_anim_state = i.goal_anim_state = 9;
         Camera.type = kCameraLook;
       },
       [](const Item& i) {
         EXPECT_EQ(i.current_anim_state, 2);
         EXPECT_EQ(i.goal_anim_state, 2);
         EXPECT_EQ(i.anim_number, 11);
         EXPECT_EQ(i.frame_number, 185);
         EXPECT_EQ(Camera.type, kCameraFollow);
       }},
      {"4 finishes the level", 4, [](Item&) {}, [](const Item&) { EXPECT_EQ(LevelComplete, 1); }},
      {"12 empties the hands", 12, [](Item&) { Player.gun_status = kGunReady; },
       [](const Item&) { EXPECT_EQ(Player.gun_status, kHandsFree); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = ItemAt(kDryRoom, kX, kY, kZ + 500);
    // The 7 is a mark that no shake produces in these rows. Finding it again after the call at
    // 16384 shows that the camera was not touched, which a start value of 0 could not tell from a
    // shake of strength 0.
    Camera.bounce = 7;
    c.arrange(item);
    FlipEffectTable[c.number](&item);
    c.check(item);
    EXPECT_EQ(RunningFlipEffect, -1);
  }
}

// The focal length depends on the viewport width as well as the angle, so the width is fixed
// first. The angle 14560 is about 80 degrees in 65536ths of a circle, and the narrower 4000 has to
// give another focal length for the final comparison to prove anything.
TEST_F(EffectObjects, ReturnToStandingSetsTheNormalFieldOfView) {
  Viewport.width = 320;
  SetFieldOfView(14560);
  const int32_t normal = Viewport.focal;
  SetFieldOfView(4000);
  ASSERT_NE(Viewport.focal, normal);
  Item item = ItemAt(kDryRoom, kX, kY, kZ);
  FxReturnToStand(&item);
  EXPECT_EQ(Viewport.focal, normal);
}

TEST_F(EffectObjects, FlipMapAndGunMeshSwap) {
  const int16_t ambient = Rooms[kFlipRoom].ambient;
  FlipEffectTable[13](nullptr);
  EXPECT_EQ(FlipStatus, 1);
  EXPECT_EQ(Rooms[kFlipRoom].ambient, 200);
  EXPECT_EQ(Rooms[kFlipRoomOther].ambient, ambient);

  std::vector<int32_t> pointers(40);
  for (int i = 0; i < 40; ++i) pointers[i] = 1000 + i;
  // The level's table is put back at the end because the replacement lives in a local vector;
  // leaving MeshPointers on it would leave the global dangling. The checks in between use EXPECT
  // so that a failure does not return before that.
  int32_t* const level_pointers = MeshPointers;
  const int32_t level_count = MeshPointerCount;
  MeshPointers = pointers.data();
  MeshPointerCount = 40;
  ObjectTypeTable[1].first_mesh = 20;
  ObjectTypeTable[7].first_mesh = 0;
  Item item = ItemAt(kDryRoom, kX, kY, kZ);
  item.object_number = 7;
  FlipEffectTable[14](&item);
  std::vector<int32_t> expected(40);
  for (int i = 0; i < 40; ++i) expected[i] = 1000 + i;
  // Meshes 4 and 10 of the item's object trade places with the same meshes of object 1. With first
  // meshes 0 and 20 those are slots 4 and 24, and slots 10 and 30.
  std::swap(expected[4], expected[24]);
  std::swap(expected[10], expected[30]);
  EXPECT_EQ(pointers, expected);
  // A row whose slots lie past the table swaps only what lies inside it.
  ObjectTypeTable[7].first_mesh = 33;
  FlipEffectTable[14](&item);
  // From first mesh 33, mesh 4 is slot 37, inside the 40 entries, and mesh 10 would be slot 43,
  // outside. The first pair is swapped and the second skipped. Slot 24 still holds 1004 from the
  // first swap, so that value moves to slot 37.
  std::swap(expected[37], expected[24]);
  EXPECT_EQ(pointers, expected);
  MeshPointers = level_pointers;
  MeshPointerCount = level_count;
}

// UpdateSoundSources runs the current flip effect with no item to give it. These five must leave
// the camera, the pool and the sounds alone, and must not end themselves or advance the timer.
TEST_F(EffectObjects, EffectsThatNeedAnItemDoNothingWithout) {
  for (const int number : {0, 1, 2, 3, 14}) {
    SCOPED_TRACE(number);
    ClearEffects();
    RunningFlipEffect = number;
    FlipEffectTimer = 0;
    Camera.bounce = 7;
    Camera.type = kCameraLook;
    const std::set<int> sounds = SoundsOf([] { UpdateSoundSources(); });
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(Camera.bounce, 7);
    EXPECT_EQ(Camera.type, kCameraLook);
    EXPECT_EQ(RunningFlipEffect, number);
    EXPECT_EQ(FlipEffectTimer, 0);
  }
}

TEST_F(EffectObjects, TimedFlipEffectsPlayTheirSoundsAndEnd) {
  // Tells whether a sound this far above or below the camera target is heard. At 100 units a call
  // a falling sound is heard up to t = 81, at 8100, and is silent from t = 82, at 8200.
  const auto heard = [](int32_t drop) { return drop <= 8192; };
  struct Case {
    const char* name;
    int number;
    int ends_on;
    std::function<std::set<int>(int t)> sounds;
  };
  const Case cases[] = {
      {"5 quake sounds", 5, 105,
       [](int t) {
         const std::map<int, std::set<int>> at = {{0, {99}},  {3, {147}}, {20, {70}},
                                                  {35, {99}}, {50, {70}}, {70, {70}}};
         return at.count(t) ? at.at(t) : std::set<int>{};
       }},
      {"6 sound sweep", 6, 122,
       [&](int t) {
         // The sweep starts 3000 below the target, passes it at t = 30 and goes on upward. It is
         // heard while abs(t - 30) is at most 81, so through t = 111.
         return t <= 120 && heard(std::abs(t - 30) * 100) ? std::set<int>{81} : std::set<int>{};
       }},
      {"7 single sound", 7, 1, [](int t) { return t == 0 ? std::set<int>{117} : std::set<int>{}; }},
      {"8 delayed sound", 8, 6,
       [](int t) { return t == 5 ? std::set<int>{119} : std::set<int>{}; }},
      {"9 falling sound with a start", 9, 122,
       [&](int t) {
         std::set<int> s;
         if (t == 0) s.insert(161);
         if (t <= 120 && heard(t * 100)) s.insert(118);
         return s;
       }},
      {"10 falling sound", 10, 122,
       [&](int t) { return t <= 120 && heard(t * 100) ? std::set<int>{155} : std::set<int>{}; }},
      {"11 thud", 11, 1, [](int t) { return t == 0 ? std::set<int>{170} : std::set<int>{}; }},
      {"15 two-part sound", 15, 55,
       [](int t) {
         return t == 0 ? std::set<int>{173} : t == 54 ? std::set<int>{33} : std::set<int>{};
       }},
      {"16 flicker", 16, 127, [](int) { return std::set<int>{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningFlipEffect = c.number;
    FlipEffectTimer = 0;
    for (int call = 1; call <= c.ends_on; ++call) {
      SCOPED_TRACE(call);
      // Together with the check after the loop this fixes the end exactly: the effect must still
      // be running before call ends_on and be finished after it. The table's t is the timer before
      // the call, hence call - 1.
      ASSERT_EQ(RunningFlipEffect, c.number);
      EXPECT_EQ(SoundsOf([] { UpdateSoundSources(); }), c.sounds(call - 1));
    }
    EXPECT_EQ(RunningFlipEffect, -1);
  }
}

TEST_F(EffectObjects, TimedEffectsShakeAndPlaceTheirSounds) {
  RunningFlipEffect = 5;
  FlipEffectTimer = 0;
  UpdateSoundSources();
  EXPECT_EQ(Camera.bounce, -250);
  RunningFlipEffect = 11;
  UpdateSoundSources();
  EXPECT_EQ(Camera.bounce, -75);

  // The falling sound drops 100 units below the camera target each call.
  RunningFlipEffect = 10;
  FlipEffectTimer = 0;
  // The twelfth call runs with the timer at 11, which puts the sound 11 * 100 = 1100 below the
  // target. The slot holds coordinates of its own, and they must be those of the latest call, not
  // of the one that started the sound.
  for (int call = 1; call <= 12; ++call) UpdateSoundSources();
  const SoundEffectSlot* slot = SlotOf(155);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->position.held);
  EXPECT_EQ(slot->position.at[0], Camera.target.x);
  EXPECT_EQ(slot->position.at[1], Camera.target.y + 1100);
  EXPECT_EQ(slot->position.at[2], Camera.target.z);
  EXPECT_EQ(FlipEffectTimer, 12);

  // The sweep follows the player across and the target's height.
  RunningFlipEffect = 6;
  FlipEffectTimer = 0;
  // Moving the player 40 units makes his x differ from his starting place, so the check shows that
  // the sweep takes the current position.
  PlayerItem->pos.x = kX + 40;
  UpdateSoundSources();
  slot = SlotOf(81);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->position.at[0], kX + 40);
  EXPECT_EQ(slot->position.at[1], Camera.target.y + 3000);
}

// The effect switches the map twice in quick succession, twice again, and a last time on the call
// that ends it. Five is odd, so the map is left flipped, with room 4 holding the other room's
// ambient.
TEST_F(EffectObjects, FlickerFlipsTheMapFiveTimes) {
  RunningFlipEffect = 16;
  FlipEffectTimer = 0;
  std::vector<int> flips;
  for (int call = 1; call <= 127; ++call) {
    const int before = FlipStatus;
    UpdateSoundSources();
    if (FlipStatus != before) flips.push_back(call);
  }
  EXPECT_EQ(flips, (std::vector<int>{91, 93, 106, 108, 127}));
  EXPECT_EQ(FlipStatus, 1);
  EXPECT_EQ(Rooms[kFlipRoom].ambient, 200);
  EXPECT_EQ(RunningFlipEffect, -1);
}

}  // namespace
