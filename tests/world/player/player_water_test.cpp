// The player in the water, frame by frame with scripted input on a written pool: swimming and
// gliding, steering and its limits, walls, drowning, surfacing, the surface strokes, diving
// from the surface, climbing out onto the bank, and a current's pull.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/input.h"
#include "tests/world/player/player_level.h"
#include "tools/demo/demo_levels.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

using testsupport::PlayerLevel;
using tools::LevelDescription;

constexpr int kPoolRoom = 0, kWaterRoom = 1;
constexpr int32_t kSurface = 0;
constexpr int32_t kPoolEndZ = 5120;  // the bank starts here
constexpr int32_t kMidX = 2560;

// Room 0 is the air over a pool four squares long (z 1024..5120) whose surface is at 0,
// with a bank `bank` clicks high beyond it (z 5120..7168); room 1 is the water, 2048 deep,
// one box across (box 0, which a current's path leads through).
LevelDescription Pool(int bank = -1) {
  tools::LevelRoom air = testsupport::WalledRoom(0, 0, 6, 8, 0, -12);
  tools::LevelRoom water = testsupport::WalledRoom(0, 0, 6, 6, 8, 0);
  water.flags |= kRoomUnderWater;
  for (int xi = 1; xi <= 4; ++xi) {
    for (int zi = 1; zi <= 4; ++zi) water.At(xi, zi).box = 0;
    for (int zi = 5; zi <= 6; ++zi) air.At(xi, zi).floor = static_cast<int8_t>(bank);
  }
  LevelDescription level = testsupport::LevelOfRooms({air, water});
  for (int xi = 1; xi <= 4; ++xi) {
    for (int zi = 1; zi <= 4; ++zi) testsupport::Stack(level, kPoolRoom, kWaterRoom, xi, zi);
  }
  level.boxes[0].z_min = level.boxes[0].x_min = 1024;
  level.boxes[0].z_max = level.boxes[0].x_max = 5119;
  level.boxes[0].height = 2048;
  level.items[0].room = kWaterRoom;
  level.items[0].x = kMidX;
  level.items[0].y = 1000;
  level.items[0].z = 1536;
  return level;
}

// The player under water at (x, y, z) in `state` with its heading and pitch.
void PlaceUnderWater(Item& p, int32_t y, int32_t z, int16_t state, uint16_t heading = 0,
                     int16_t pitch = 0) {
  p.pos.x = kMidX;
  p.pos.y = y;
  p.pos.z = z;
  p.pos.y_rot = heading;
  p.pos.x_rot = static_cast<uint16_t>(pitch);
  p.current_anim_state = p.goal_anim_state = state;
}

// The player treading water at the surface, as surfacing leaves it.
void PlaceAtSurface(Item& p, int32_t z, uint16_t heading = 0) {
  p.pos = {kMidX, kSurface + 1, z, 0, heading, 0};
  p.room_number = kWaterRoom;
  SetPlayerAnim(&p, kAnimSurfaceTread);
  p.current_anim_state = p.goal_anim_state = kStateSurfaceTread;
  p.fall_speed = 0;
  Player.water_status = kAtSurface;
  Player.dive_count = 0;
}

TEST(PlayerWater, StartsSwimmingInAWaterRoom) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  EXPECT_EQ(Player.water_status, kUnderWater);
  EXPECT_EQ(level.player().current_anim_state, kStateUnderwaterStop);
}

// Jump swims: 8 faster a frame up to 200, moving a quarter of the speed along the heading.
// Let go, the glide slows by 6 a frame and falls into the stop at 133 or less: 12 frames
// from full speed.
TEST(PlayerWater, SwimsUpToFullSpeedAndGlidesToAStop) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  ASSERT_TRUE(level.RunUntilState(kStateSwim, kInputJump, 3));
  for (int i = 0; i < 30; ++i) {
    const int32_t z = p.pos.z;
    const int16_t speed = p.fall_speed;
    level.Frame(kInputJump);
    EXPECT_EQ(p.fall_speed, std::min(speed + 8, 200)) << i;
    EXPECT_EQ(p.pos.z - z, p.fall_speed / 4) << i;
  }
  EXPECT_EQ(p.pos.x, kMidX);
  EXPECT_EQ(p.pos.y, 1000);

  level.Frame(0);  // the swim sets the glide as its goal
  ASSERT_EQ(p.current_anim_state, kStateGlide);
  ASSERT_EQ(p.fall_speed, 200);
  int frames = 0;
  while (p.goal_anim_state != kStateUnderwaterStop && frames < 40) {
    level.Frame(0);
    ++frames;
  }
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(p.fall_speed, 200 - 12 * 6);
  EXPECT_TRUE(level.RunUntilState(kStateUnderwaterStop, 0, 3));
  level.Frames(30, 0);
  EXPECT_EQ(p.fall_speed, 0);
}

// One frame of steering while swimming: pitch steps of 364, turns of 1092 with a lean of 546
// that the roll ease takes 364 back off in the same frame.
TEST(PlayerWater, SteeringTurnsPitchesAndLeans) {
  struct Case {
    int32_t input;
    int16_t pitch, heading, roll;
  };
  const Case cases[] = {
      {kInputForward, -364, 0, 0},
      {kInputBack, 364, 0, 0},
      {kInputLeft, 0, -1092, -182},
      {kInputRight, 0, 1092, 182},
      {kInputForward | kInputBack, -364, 0, 0},
      {kInputLeft | kInputRight | kInputBack, 364, -1092, -182},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceUnderWater(p, 1000, 2560, kStateSwim);
    level.Frame(c.input | kInputJump);
    EXPECT_EQ(static_cast<int16_t>(p.pos.x_rot), c.pitch) << c.input;
    EXPECT_EQ(static_cast<int16_t>(p.pos.y_rot), c.heading) << c.input;
    EXPECT_EQ(static_cast<int16_t>(p.pos.z_rot), c.roll) << c.input;
  }
}

// Pitch stops at 100 degrees either way and the lean at 22.
TEST(PlayerWater, PitchAndLeanHaveLimits) {
  struct Case {
    int32_t input;
    int16_t pitch, roll;
  };
  const Case cases[] = {
      {kInputForward | kInputLeft, -18200, -4004},
      {kInputBack | kInputRight, 18200, 4004},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceUnderWater(p, 1000, 2560, kStateUnderwaterStop);
    p.pos.z_rot = static_cast<uint16_t>(c.roll);
    for (int i = 0; i < 60; ++i) {
      p.pos.z_rot = static_cast<uint16_t>(c.roll * 2);  // held far past the limit
      level.Frame(c.input);
      EXPECT_GE(static_cast<int16_t>(p.pos.x_rot), -18200);
      EXPECT_LE(static_cast<int16_t>(p.pos.x_rot), 18200);
    }
    EXPECT_EQ(static_cast<int16_t>(p.pos.x_rot), c.pitch) << c.input;
    EXPECT_EQ(static_cast<int16_t>(p.pos.z_rot), c.roll) << c.input;
  }
}

// Beyond the vertical the player swims on its back: it moves along the reversed heading.
TEST(PlayerWater, PastTheVerticalTheHeadingReverses) {
  struct Case {
    int16_t pitch;
    int z_sign;  // of the movement along z
  };
  const Case cases[] = {{0, 1}, {0x3000, 1}, {0x4400, -1}, {-0x4400, -1}};
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceUnderWater(p, 1000, 3072, kStateGlide, 0, c.pitch);
    p.fall_speed = 190;
    level.Frame(0);
    EXPECT_EQ(Player.move_angle, c.z_sign > 0 ? 0 : 0x8000) << c.pitch;
    const int32_t moved = p.pos.z - 3072;
    EXPECT_TRUE(c.z_sign > 0 ? moved > 0 : moved < 0) << c.pitch << " moved " << moved;
  }
}

// Head-on into the end wall while nearly level stops the swim; steeper than 35 degrees the
// pitch keeps turning away from level and the speed is kept.
TEST(PlayerWater, WallsStopALevelSwimAndSteepenASteepOne) {
  struct Case {
    int16_t pitch;
    bool stopped;
    int16_t pitch_step;
  };
  const Case cases[] = {{0, true, 0}, {3000, true, 0}, {7000, false, 364}, {-7000, false, -364}};
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceUnderWater(p, 1000, kPoolEndZ - 320, kStateSwim, 0, c.pitch);
    p.fall_speed = 100;
    level.Frame(kInputJump);
    EXPECT_EQ(p.fall_speed == 0, c.stopped) << c.pitch;
    EXPECT_EQ(static_cast<int16_t>(p.pos.x_rot), c.pitch + c.pitch_step) << c.pitch;
    EXPECT_LE(p.pos.z, kPoolEndZ - 300) << c.pitch;
  }
}

// Out of air, 5 hit points a frame; dead, the body drowns and rises 5 a frame until it is
// within 100 of the surface, with no air and busy hands.
TEST(PlayerWater, DrownsAndTheBodyRisesToTheSurface) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  Player.air = 0;
  p.hit_points = 10;
  level.Frame(0);
  EXPECT_EQ(p.hit_points, 5);
  // The frame that takes the last hit points already drowns.
  level.Frame(0);
  EXPECT_EQ(p.current_anim_state, kStateUnderwaterDeath);
  EXPECT_EQ(p.hit_points, -1);
  EXPECT_EQ(Player.air, -1);
  // The death's collision makes the hands busy; the gun control after it frees the hands
  // of the dead in the same frame.
  EXPECT_EQ(Player.gun_status, kHandsFree);

  int32_t y = p.pos.y;
  int frames = 0;
  while (frames < 400) {
    level.Frame(kInputJump | kInputForward);
    if (p.pos.y == y) break;
    EXPECT_EQ(y - p.pos.y, 5) << frames;
    y = p.pos.y;
    ++frames;
  }
  EXPECT_EQ(p.pos.y, kSurface + 100);
  EXPECT_EQ(p.current_anim_state, kStateUnderwaterDeath);
  EXPECT_EQ(Player.water_status, kUnderWater);
}

// Swimming up out of the water room: the player treads at the surface, and the jump held
// through it does not dive until it has been let go and held for ten frames.
TEST(PlayerWater, SurfacesAndDivesOnlyOnAFreshJump) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceUnderWater(p, 400, 2560, kStateSwim, 0, 16000);
  p.fall_speed = 150;
  int frames = 0;
  while (Player.water_status == kUnderWater && frames < 60) {
    level.Frame(kInputJump);
    ++frames;
  }
  ASSERT_EQ(Player.water_status, kAtSurface);
  EXPECT_EQ(p.current_anim_state, kStateSurfaceTread);
  EXPECT_EQ(p.pos.y, kSurface + 1);
  EXPECT_EQ(p.pos.x_rot, 0);
  EXPECT_EQ(p.room_number, kWaterRoom);

  level.Frames(40, kInputJump);
  EXPECT_EQ(Player.water_status, kAtSurface) << "a held jump never dives";
  level.Frame(0);
  EXPECT_EQ(Player.dive_count, 0);
  level.Frames(9, kInputJump);
  EXPECT_EQ(Player.water_status, kAtSurface);
  EXPECT_EQ(Player.dive_count, 9);
  const int32_t z = p.pos.z;
  level.Frame(kInputJump);
  EXPECT_EQ(Player.water_status, kUnderWater);
  EXPECT_EQ(p.current_anim_state, kStateDive);
  EXPECT_EQ(p.goal_anim_state, kStateSwim);
  EXPECT_EQ(level.anim(), kAnimSurfaceDive.anim);
  EXPECT_EQ(static_cast<int16_t>(p.pos.x_rot), -8190);
  EXPECT_EQ(p.fall_speed, 80);
  EXPECT_EQ(p.pos.z, z + 80 / 4) << "the dive's frame still moves at the surface";
  // The dive goes on into the swim, head down.
  EXPECT_TRUE(level.RunUntilState(kStateSwim, kInputJump, 30));
  EXPECT_GT(p.pos.y, kSurface + 1);
}

// Jump while swimming at the surface only returns to treading, and the swim's frames keep
// the jump count from ever reaching a dive.
TEST(PlayerWater, JumpInTheSurfaceSwimTreads) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceAtSurface(p, 2048);
  ASSERT_TRUE(level.RunUntilState(kStateSurfaceSwim, kInputForward, 3));
  level.Frame(kInputForward | kInputJump);
  EXPECT_EQ(p.current_anim_state, kStateSurfaceTread);
  for (int i = 0; i < 40; ++i) {
    level.Frame(kInputForward | kInputJump);
    EXPECT_LE(Player.dive_count, 1) << i;
  }
  EXPECT_EQ(Player.water_status, kAtSurface);
}

// The four strokes: each moves the player along its own direction at up to 60 / 4 a frame.
TEST(PlayerWater, SurfaceStrokesMoveTheirOwnWay) {
  struct Case {
    int32_t input;
    int16_t state;
    int dx, dz;
  };
  const Case cases[] = {
      {kInputForward, kStateSurfaceSwim, 0, 1},
      {kInputBack, kStateSurfaceBack, 0, -1},
      {kInputStepLeft, kStateSurfaceLeft, -1, 0},
      {kInputStepRight, kStateSurfaceRight, 1, 0},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceAtSurface(p, 3072);
    ASSERT_TRUE(level.RunUntilState(c.state, c.input, 3)) << c.input;
    level.Frames(20, c.input);
    EXPECT_EQ(p.fall_speed, 60) << c.input;
    const int32_t x = p.pos.x, z = p.pos.z;
    level.Frame(c.input);
    EXPECT_EQ(p.pos.x - x, c.dx * 15) << c.input;
    EXPECT_EQ(p.pos.z - z, c.dz * 15) << c.input;
    EXPECT_EQ(p.pos.y, kSurface + 1) << c.input;
    level.Frame(0);
    EXPECT_EQ(p.goal_anim_state, kStateSurfaceTread) << c.input;
  }
}

// Into the bank at the surface: stopped and put back where the frame began.
TEST(PlayerWater, TheBankStopsASurfaceSwim) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceAtSurface(p, kPoolEndZ - 300);
  level.Frames(40, kInputForward);
  EXPECT_EQ(Player.water_status, kAtSurface);
  EXPECT_LE(p.pos.z, kPoolEndZ - 100);
  EXPECT_EQ(p.pos.y, kSurface + 1);
  const int32_t z = p.pos.z;
  level.Frame(kInputForward);
  EXPECT_EQ(p.pos.z, z);
  EXPECT_EQ(p.fall_speed, 0);
}

// Action while swimming or treading straight at the bank climbs out: 5 above the ledge, just
// over its edge, on land with the heading snapped to the axis.
TEST(PlayerWater, ClimbsOutOntoTheBank) {
  struct Case {
    uint16_t heading;
  };
  const Case cases[] = {{0}, {2000}, {static_cast<uint16_t>(-6000)}};
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceAtSurface(p, kPoolEndZ - 250, c.heading);
    int frames = 0;
    while (Player.water_status == kAtSurface && frames < 60) {
      level.Frame(kInputForward | kInputAction);
      ++frames;
    }
    ASSERT_EQ(Player.water_status, kOnLand) << c.heading;
    EXPECT_EQ(p.current_anim_state, kStateWaterOut);
    EXPECT_EQ(p.goal_anim_state, kStateStop);
    EXPECT_EQ(level.anim(), kAnimClimbOut.anim);
    EXPECT_EQ(p.pos.y, -256 - 5);
    EXPECT_EQ(p.pos.z, kPoolEndZ + 100);
    EXPECT_EQ(p.pos.y_rot, 0);
    EXPECT_EQ(p.room_number, kPoolRoom);
    EXPECT_EQ(Player.gun_status, kHandsBusy);
    EXPECT_FALSE(p.status & kStatusGravity);
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60));
    EXPECT_EQ(Player.water_status, kOnLand);
  }
}

// No climb out when the heading is between the axis bands, while stroking sideways or back,
// without action, or onto a bank 512 or more above the player.
TEST(PlayerWater, ClimbOutIsRefused) {
  struct Case {
    const char* name;
    uint16_t heading;
    int32_t input;
    int bank;
  };
  const Case cases[] = {
      {"between the bands", 8192, kInputForward | kInputAction, -1},
      {"sideways", 0x4000, kInputStepLeft | kInputAction, -1},
      {"backward", 0x8000, kInputBack | kInputAction, -1},
      {"no action", 0, kInputForward, -1},
      {"too high", 0, kInputForward | kInputAction, -2},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool(c.bank)));
    Item& p = level.player();
    PlaceAtSurface(p, kPoolEndZ - 250, c.heading);
    level.Frames(60, c.input);
    EXPECT_EQ(Player.water_status, kAtSurface) << c.name;
    EXPECT_LT(p.pos.z, kPoolEndZ) << c.name;
  }
}

// A surface at least 100 above the player makes it dive from any surface state.
TEST(PlayerWater, DivesWhenTheSurfaceIsFarAbove) {
  for (int16_t state : {kStateSurfaceTread, kStateSurfaceSwim, kStateSurfaceLeft}) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceAtSurface(p, 2048);
    p.current_anim_state = p.goal_anim_state = state;
    p.pos.y = kSurface + 100;
    level.Frame(0);
    EXPECT_EQ(Player.water_status, kUnderWater) << state;
    EXPECT_EQ(p.current_anim_state, kStateDive) << state;
  }
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceAtSurface(p, 2048);
  p.pos.y = kSurface + 99;
  level.Frame(0);
  EXPECT_EQ(Player.water_status, kAtSurface);
}

// A current pulls at most its strength per axis a frame toward the sink, only on frames the
// trigger renewed it; at the surface the same.
TEST(PlayerWater, CurrentPullsTowardTheSinkWhileRenewed) {
  struct Case {
    int16_t strength;
    int32_t goal_dx, goal_dy, goal_dz;
    int32_t dx, dy, dz;
  };
  const Case cases[] = {
      {12, 100, -5, -300, 12, -5, -12},
      {30, -20, 40, 10, -20, 30, 10},
      {6, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceUnderWater(p, 1000, 2560, kStateUnderwaterStop);
    Player.path.required_box = 0;
    Player.path.goal_x = p.pos.x + c.goal_dx;
    Player.path.goal_y = p.pos.y + c.goal_dy;
    Player.path.goal_z = p.pos.z + c.goal_dz;
    Player.current_strength = c.strength;
    level.Frame(0);
    EXPECT_EQ(p.pos.x - kMidX, c.dx) << c.strength;
    EXPECT_EQ(p.pos.y - 1000, c.dy) << c.strength;
    EXPECT_EQ(p.pos.z - 2560, c.dz) << c.strength;
    EXPECT_EQ(Player.current_strength, 0);
    const Position3D at = p.pos;
    level.Frame(0);
    EXPECT_EQ(p.pos.x, at.x) << "not renewed";
    EXPECT_EQ(p.pos.z, at.z) << "not renewed";
  }

  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceAtSurface(p, 2048);
  Player.path.required_box = 0;
  Player.path.goal_x = p.pos.x - 500;
  Player.path.goal_y = p.pos.y;
  Player.path.goal_z = p.pos.z;
  Player.current_strength = 18;
  level.Frame(0);
  EXPECT_EQ(p.pos.x, kMidX - 18);
  EXPECT_EQ(Player.water_status, kAtSurface);
}

}  // namespace

namespace {

// A current pulling a swimmer down and over the pool's end into the ground of a sunken bank
// keeps the body above that ground; where its pull ends inside a wall the swimmer is taken
// back out, never lifted by the wall's missing floor.
TEST(PlayerWater, ACurrentIntoRisingGroundKeepsTheSwimmerAboveIt) {
  constexpr int32_t kBodyBelowY = 200;  // the swimmer's body reaches this far below its y
  for (const int32_t dy : {0, 300}) {
    SCOPED_TRACE(dy);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool(1)));
    Item& p = level.player();
    PlaceAtSurface(p, kPoolEndZ - 150);
    Player.path.required_box = 0;
    Player.path.goal_x = p.pos.x;
    Player.path.goal_y = p.pos.y + dy;
    Player.path.goal_z = kPoolEndZ + 100;
    for (int frame = 0; frame < 3; ++frame) {
      Player.current_strength = 100;
      level.Frame(0);
      int16_t room = p.room_number;
      const int32_t floor =
          GetHeight(FindSector(p.pos.x, p.pos.y, p.pos.z, &room), p.pos.x, p.pos.y, p.pos.z);
      EXPECT_LE(p.pos.y + kBodyBelowY, floor) << frame;
      EXPECT_GT(p.pos.y, -1024) << frame;
    }
  }
}

// Without a sink box the current has no point to pull toward: nothing moves and its strength
// is left for the trigger to renew.
TEST(PlayerWater, CurrentWithoutASinkDoesNothing) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Pool()));
  Item& p = level.player();
  PlaceUnderWater(p, 1000, 2560, kStateUnderwaterStop);
  Player.path.required_box = -1;
  Player.path.goal_x = p.pos.x + 500;
  Player.current_strength = 12;
  level.Frame(0);
  EXPECT_EQ(p.pos.x, kMidX);
  EXPECT_EQ(p.pos.z, 2560);
  EXPECT_EQ(Player.current_strength, 12);
}

// Looking around while treading: the head turns in steps of 546 up to its limits, the torso
// follows half the yaw and none of the pitch; let go, the head eases back by an eighth a frame
// and snaps to 0 within 545.
TEST(PlayerWater, LookingAroundWhileTreading) {
  struct Case {
    int32_t input;
    int16_t yaw, pitch;
  };
  const Case cases[] = {
      {kInputLeft, -9282, 0},
      {kInputRight, 9282, 0},
      {kInputForward, 0, -7644},
      {kInputBack, 0, 7644},
      {kInputLeft | kInputBack, -9282, 7644},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Pool()));
    Item& p = level.player();
    PlaceAtSurface(p, 2048);
    level.Frames(30, kInputLook | c.input);
    EXPECT_EQ(Camera.type, kCameraLook);
    EXPECT_EQ(Player.head_rot_y, c.yaw) << c.input;
    EXPECT_EQ(Player.head_rot_x, c.pitch) << c.input;
    EXPECT_EQ(Player.torso_rot_y, c.yaw / 2) << c.input;
    EXPECT_EQ(Player.torso_rot_x, 0) << c.input;
    EXPECT_EQ(p.pos.y_rot, 0) << "looking does not turn";
    level.Frame(0);
    EXPECT_EQ(Camera.type, kCameraFollow);
    EXPECT_EQ(Player.head_rot_y, c.yaw - c.yaw / 8) << c.input;
    level.Frames(40, 0);
    EXPECT_EQ(Player.head_rot_y, 0);
    EXPECT_EQ(Player.head_rot_x, 0);
  }
}

}  // namespace

namespace {

// The whole round: run off the bank into the pool, swim up to the surface, turn back and
// climb out onto the bank again.
TEST(PlayerWater, RunsInSwimsUpAndClimbsBackOut) {
  PlayerLevel level;
  LevelDescription pool = Pool();
  pool.items[0].room = kPoolRoom;
  pool.items[0].y = -256;
  pool.items[0].z = kPoolEndZ + 512;
  pool.items[0].heading = static_cast<int16_t>(0x8000);
  ASSERT_TRUE(level.Load(pool));
  Item& p = level.player();
  ASSERT_EQ(Player.water_status, kOnLand);

  int frames = 0;
  while (Player.water_status == kOnLand && frames++ < 120) level.Frame(kInputForward);
  ASSERT_EQ(Player.water_status, kUnderWater);
  EXPECT_EQ(p.room_number, kWaterRoom);
  EXPECT_LT(p.pos.z, kPoolEndZ);

  frames = 0;
  while (Player.water_status == kUnderWater && frames++ < 300) {
    level.Frame(kInputBack | kInputJump);
  }
  ASSERT_EQ(Player.water_status, kAtSurface);
  EXPECT_EQ(p.pos.y, kSurface + 1);

  level.Frames(45, kInputLeft);
  EXPECT_LT(std::abs(static_cast<int16_t>(p.pos.y_rot)), 6370);
  frames = 0;
  while (Player.water_status == kAtSurface && frames++ < 400) {
    level.Frame(kInputForward | kInputAction);
  }
  ASSERT_EQ(Player.water_status, kOnLand);
  EXPECT_EQ(p.current_anim_state, kStateWaterOut);
  EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60));
  EXPECT_EQ(p.pos.z, kPoolEndZ + 100);
  EXPECT_EQ(p.room_number, kPoolRoom);
}

}  // namespace

namespace {

// The demo data's pools: from the middle of the water the player swims up, then forward out
// onto the floor around the pool, which lies level with the surface. Each pool is the room
// after the one its squares open from.
TEST(PlayerWater, DemoPoolsCanBeLeft) {
  struct Case {
    int level;
    int16_t room;
    int32_t x, z;  // the middle of the pool
    int32_t bank_z;
  };
  const Case cases[] = {
      {0, 1, 5120, 10240, 12288},
      {1, 3, 17408, 4096, 6144},
  };
  for (const Case& c : cases) {
    LevelDescription demo = tools::demo::MakeDemoLevel(c.level).level;
    demo.items[0].room = c.room;
    demo.items[0].x = c.x;
    demo.items[0].y = 1000;
    demo.items[0].z = c.z;
    demo.items[0].heading = 0;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(demo));
    Item& p = level.player();
    ASSERT_EQ(Player.water_status, kUnderWater) << c.level;
    p.pos.x_rot = 16000;
    int frames = 0;
    while (Player.water_status == kUnderWater && frames++ < 300) level.Frame(kInputJump);
    ASSERT_EQ(Player.water_status, kAtSurface) << c.level;
    frames = 0;
    while (Player.water_status == kAtSurface && frames++ < 300) {
      level.Frame(kInputForward | kInputAction);
    }
    ASSERT_EQ(Player.water_status, kOnLand) << c.level;
    EXPECT_EQ(p.pos.z, c.bank_z + 100) << c.level;
    EXPECT_EQ(p.pos.y, -5) << c.level;
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60)) << c.level;
  }
}

}  // namespace
