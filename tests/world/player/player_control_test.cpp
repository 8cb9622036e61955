// The player's top level: the mode changes between land and water, air, the death counter,
// the player's own animation step, the start equipment and meshes, and carried items used
// from the ring.
#include <gtest/gtest.h>

#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "platform/input.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/world/player/player_level.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"

namespace {

using testsupport::PlayerLevel;
using tools::LevelDescription;

LevelDescription Room() {
  return testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 4, 4, 0, -8)});
}

void MakeWater(const Item& item) {
  Rooms[item.room_number].flags |= kRoomUnderWater;
}

// Into the water: a swan or fast dive keeps its dive (through the animation's state change)
// with twice its fall speed; anything else takes the dive-in animation with half as much
// again. Gravity is off in the water, so the step into the dive adds nothing. The player
// enters 100 below where it was and then swims one frame along the dive: a quarter of the
// speed along the pitch, (sin(pitch) x speed) >> 16 downward.
TEST(PlayerModes, EnteringWaterFromEachState) {
  struct Case {
    int16_t state;
    PlayerAnimEntry anim;
    int16_t fall_speed;
    int16_t expect_fall;
    uint16_t expect_pitch;
    int32_t expect_y;
  };
  const Case cases[] = {
      {kStateSwanDive, {26, 390}, 40, 80, static_cast<uint16_t>(-8190), -885},
      {kStateFastDive, {27, 400}, 60, 120, static_cast<uint16_t>(-15470), -870},
      {kStateForwardJump, kAnimFallForward, 41, 61, static_cast<uint16_t>(-8190), -889},
      {kStateForwardJump, kAnimFallForward, -41, -61, static_cast<uint16_t>(-8190), -910},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Room()));
    Item& p = level.player();
    SetPlayerAnim(&p, c.anim);
    p.current_anim_state = p.goal_anim_state = c.state;
    p.fall_speed = c.fall_speed;
    p.status |= kStatusGravity;
    p.pos.y = -1000;
    Player.head_rot_y = Player.torso_rot_x = 1000;
    Player.air = 3;
    MakeWater(p);
    level.Frame(0);
    EXPECT_EQ(Player.water_status, kUnderWater) << c.state;
    EXPECT_EQ(p.current_anim_state, kStateDive) << c.state;
    EXPECT_EQ(level.anim(), kAnimEnterWater.anim) << c.state;
    EXPECT_EQ(p.fall_speed, c.expect_fall) << c.state;
    EXPECT_EQ(p.pos.x_rot, c.expect_pitch) << c.state;
    EXPECT_EQ(p.pos.y, c.expect_y) << c.state;
    EXPECT_FALSE(p.status & kStatusGravity);
    EXPECT_EQ(Player.head_rot_y, 0);
    EXPECT_EQ(Player.torso_rot_x, 0);
    // A full breath on the way in, then one frame of it used.
    EXPECT_EQ(Player.air, kFullAir - 1);
  }
}

// Out of water with no surface near, from under water or from the surface: a forward jump
// carrying a quarter of the swimming speed (the player is well above the floor here).
TEST(PlayerModes, LeavingWaterWithoutASurfaceDropsOut) {
  for (int16_t status : {kUnderWater, kAtSurface}) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Room()));
    Item& p = level.player();
    Player.water_status = status;
    Player.gun_status = kHandsBusy;
    p.fall_speed = 83;
    p.pos.y = -1000;
    level.Frame(0);
    EXPECT_EQ(Player.water_status, kOnLand) << status;
    EXPECT_EQ(p.current_anim_state, kStateForwardJump) << status;
    EXPECT_EQ(p.speed, 20) << status;
    EXPECT_EQ(Player.gun_status, kHandsFree);
    EXPECT_TRUE(p.status & kStatusGravity);
  }
}

TEST(PlayerModes, AirRunsOutUnderWaterAndRefillsAtTheSurface) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Room()));
  Item& p = level.player();
  MakeWater(p);
  Player.water_status = kUnderWater;
  Player.air = 1;
  level.Frame(0);
  EXPECT_EQ(Player.air, 0);
  EXPECT_EQ(p.hit_points, 1000);
  level.Frame(0);
  EXPECT_EQ(Player.air, -1);
  EXPECT_EQ(p.hit_points, 995);
  level.Frame(0);
  EXPECT_EQ(Player.air, -1);
  EXPECT_EQ(p.hit_points, 990);

  Player.water_status = kAtSurface;
  int frames = 0;
  while (Player.air < kFullAir && frames < 400) {
    level.Frame(0);
    ++frames;
  }
  EXPECT_EQ(frames, 181);
  EXPECT_EQ(p.hit_points, 990);
}

TEST(PlayerModes, DeathCountsFramesAndStopsTheMusicOnce) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Room()));
  Item& p = level.player();
  MusicVolumeStep = 10;  // music on, whatever volume an earlier test chose
  PlayMusicTrack(2);
  level.Frames(3, 0);
  EXPECT_EQ(Player.death_count, 0);
  EXPECT_EQ(CurrentMusic, 2);
  p.hit_points = 0;
  level.Frame(0);
  EXPECT_EQ(p.hit_points, -1);
  EXPECT_EQ(Player.death_count, 1);
  EXPECT_EQ(CurrentMusic, 0);
  PlayMusicTrack(2);
  level.Frames(4, 0);
  EXPECT_EQ(Player.death_count, 5);
  EXPECT_EQ(CurrentMusic, 2) << "only the first frame of death stops the music";
  EXPECT_TRUE(level.RunUntilState(kStateDeath, 0, 5));
}

// The player's own animation step: the jump command takes the pending fall speed once, and
// speed moves the player along the movement angle rather than the heading.
TEST(PlayerAnimation, JumpTakesThePendingFallSpeedOnce) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Room()));
  Item& p = level.player();
  SetPlayerAnim(&p, 14, 236);  // the last frame of the upward jump's take-off
  Player.pending_fall_speed = -77;
  AnimatePlayer(&p);
  EXPECT_EQ(Player.pending_fall_speed, 0);
  EXPECT_EQ(p.fall_speed, -77 + 6);
  EXPECT_TRUE(p.status & kStatusGravity);
  EXPECT_EQ(level.anim(), kAnimLetGo.anim);
  EXPECT_EQ(p.current_anim_state, kStateUpJump);

  SetPlayerAnim(&p, 14, 236);
  AnimatePlayer(&p);
  EXPECT_EQ(p.fall_speed, tools::kPlayerUpJumpFall + 6);
}

TEST(PlayerAnimation, SpeedFollowsTheMovementAngle) {
  struct Case {
    uint16_t move_angle;
    int32_t dx, dz;
  };
  const Case cases[] = {{0, 0, 16}, {0x4000, 16, 0}, {0x8000, 0, -16}, {0xC000, -16, 0}};
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Room()));
    Item& p = level.player();
    SetPlayerAnim(&p, 1, 30);  // walking
    p.pos.y_rot = 0x2000;
    Player.move_angle = c.move_angle;
    const int32_t x = p.pos.x, z = p.pos.z;
    AnimatePlayer(&p);
    EXPECT_EQ(p.pos.x - x, c.dx) << c.move_angle;
    EXPECT_EQ(p.pos.z - z, c.dz) << c.move_angle;
    EXPECT_EQ(p.current_anim_state, kStateStop) << "a state change needs the goal";
  }
}

// At the end of an animation the current state follows the next one and the goal stays.
TEST(PlayerAnimation, AnAnimationsEndKeepsTheGoal) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Room()));
  Item& p = level.player();
  SetPlayerAnim(&p, kAnimVaultTwoClicks.anim, 788);
  p.current_anim_state = kStateClimbUp;
  p.goal_anim_state = kStateRun;
  const int32_t y = p.pos.y, z = p.pos.z;
  AnimatePlayer(&p);
  EXPECT_EQ(level.anim(), kAnimStandStill.anim);
  EXPECT_EQ(p.current_anim_state, kStateStop);
  EXPECT_EQ(p.goal_anim_state, kStateRun);
  EXPECT_EQ(p.pos.y, y - 512);
  EXPECT_EQ(p.pos.z, z + tools::kPlayerClimbReach);
}

TEST(PlayerItemUse, MedipacksAndGuns) {
  struct Case {
    int16_t object;
    int16_t hit_points;
    int16_t gun_status, gun_type;
    int16_t expect_hit_points, expect_request, expect_gun_type;
  };
  const Case cases[] = {
      {93, 400, 0, 0, 900, 0, 0},   {108, 700, 0, 0, 1000, 0, 0}, {94, 1, 0, 0, 1000, 0, 0},
      {93, 1000, 0, 0, 1000, 0, 0}, {93, 0, 0, 0, 0, 0, 0},       {84, 500, 0, 0, 500, 1, 0},
      {99, 500, 0, 2, 500, 1, 2},   {85, 500, 0, 4, 500, 4, 0},   {101, 500, 4, 2, 500, 2, 2},
      {102, 500, 0, 1, 500, 3, 1},  {120, 500, 0, 1, 500, 0, 1},  {191, 500, 0, 1, 500, 0, 1},
      {-1, 500, 0, 1, 500, 0, 1},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Room()));
    Item& p = level.player();
    p.hit_points = c.hit_points;
    Player.gun_status = c.gun_status;
    Player.gun_type = c.gun_type;
    Player.request_gun_type = 0;
    UseCarriedItem(c.object);
    EXPECT_EQ(p.hit_points, c.expect_hit_points) << c.object;
    EXPECT_EQ(Player.request_gun_type, c.expect_request) << c.object;
    EXPECT_EQ(Player.gun_type, c.expect_gun_type) << c.object;
  }
}

// Start equipment and meshes from the level's start record: guns carried or left as rounds,
// holstered guns on the thighs, the shotgun on the back, and the alternate body.
TEST(PlayerStart, MeshesAndAmmunitionFollowTheStartRecord) {
  struct Case {
    uint8_t flags;
    uint8_t gun_type;
    int16_t thighs, torso, head, others;  // object whose mesh each slot shows
    int32_t magnum_ammo, shotgun_ammo;
  };
  const Case cases[] = {
      {0x02, 1, 1, 0, 0, 0, 0, 0},  {0x04 | 0x02, 2, 3, 0, 0, 0, 300, 0},
      {0x08, 3, 4, 0, 0, 0, 0, 0},  {0x10 | 0x02, 4, 1, 2, 0, 0, 0, 24},
      {0x10, 4, 0, 2, 0, 0, 0, 24}, {0x00, 0, 0, 0, 0, 0, 0, 0},
      {0x20, 1, 5, 5, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    LevelDescription description = Room();
    // Objects 1 to 5, each with fifteen meshes of its own colour.
    for (int object = 1; object <= 5; ++object) {
      const int16_t first = static_cast<int16_t>(description.mesh_pointers.size());
      for (int m = 0; m < kPlayerMeshSlots; ++m) {
        description.AddMesh(testsupport::TriangleMesh(static_cast<int16_t>(object)));
      }
      description.objects.push_back(ObjectRecord{object, kPlayerMeshSlots, first, 0, 0, 0});
    }
    SaveGame.start[1] = LevelStartRecord{};
    SaveGame.start[1].flags = c.flags;
    SaveGame.start[1].gun_type = c.gun_type;
    SaveGame.start[1].magnum_ammo = 300;
    SaveGame.start[1].shotgun_ammo = 24;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    const auto mesh = [](int16_t object, int slot) {
      return MeshPointers[ObjectTypeTable[object].first_mesh + slot];
    };
    for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
      int16_t from = c.others;
      if (slot == kLeftThighSlot || slot == kRightThighSlot) from = c.thighs;
      if (slot == kTorsoSlot) from = c.torso;
      if (slot == kHeadSlot) from = c.head;
      EXPECT_EQ(Player.meshes[slot], mesh(from, slot)) << int(c.flags) << " slot " << slot;
    }
    EXPECT_EQ(Player.pistol_ammo.ammo, 1000);
    EXPECT_EQ(Player.magnum_ammo.ammo, c.magnum_ammo) << int(c.flags);
    EXPECT_EQ(Player.shotgun_ammo.ammo, c.shotgun_ammo) << int(c.flags);
    EXPECT_EQ(Player.gun_type, c.gun_type);
    EXPECT_EQ(Player.request_gun_type, c.gun_type);
  }
  SaveGame.start[1] = LevelStartRecord{};
}

TEST(PlayerStart, SetupStandsThePlayerOrStartsItSwimming) {
  for (bool water : {false, true}) {
    LevelDescription description = Room();
    if (water) description.rooms[0].flags |= kRoomUnderWater;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    const Item& p = level.player();
    EXPECT_EQ(p.data, &Player);
    EXPECT_FALSE(p.status & kStatusCollidable);
    EXPECT_EQ(p.hit_points, 1000);
    EXPECT_EQ(Player.air, kFullAir);
    EXPECT_EQ(Player.water_status, water ? kUnderWater : kOnLand);
    EXPECT_EQ(p.current_anim_state, water ? kStateUnderwaterStop : kStateStop);
    EXPECT_EQ(level.anim(), water ? kAnimUnderwaterStop.anim : kAnimStandStill.anim);
    EXPECT_EQ(Player.path.step, 20480);
    EXPECT_EQ(Player.path.drop, -20480);
    EXPECT_EQ(Player.path.fly, 256);
    EXPECT_NE(Player.path.node, nullptr);
  }
}

}  // namespace
