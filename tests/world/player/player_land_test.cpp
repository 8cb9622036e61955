// The player on land, frame by frame with scripted input on small written levels and the
// generated animation set: standing, walking, running into walls, turning, jumping gaps,
// landing from falls, vaults, ledge grabs and climbs, and slides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/input.h"
#include "render/fixed_math.h"
#include "tests/world/player/player_level.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

using testsupport::PlayerLevel;
using testsupport::SquareMiddle;
using tools::LevelDescription;

constexpr int32_t kStartX = 1536, kStartZ = 1536;
constexpr int32_t kRadius = 100;

// A corridor three squares wide (one open column) running north from the player, `length`
// open squares long, ceiling `ceiling` clicks up.
LevelDescription Corridor(int length, int ceiling = -8) {
  return testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 3, length + 2, 0, ceiling)});
}

TEST(PlayerLand, StandingStillKeepsThePlayerWhereItIs) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(5)));
  level.Frames(45, 0);
  const Item& p = level.player();
  EXPECT_EQ(p.current_anim_state, kStateStop);
  EXPECT_EQ(level.anim(), kAnimStandStill.anim);
  EXPECT_EQ(p.pos.x, kStartX);
  EXPECT_EQ(p.pos.y, 0);
  EXPECT_EQ(p.pos.z, kStartZ);
  EXPECT_EQ(Player.air, kFullAir);
}

// Walking and running move the player by the animation's speed from the first frame on,
// along the heading, and stopping brings it back to the standing animation.
TEST(PlayerLand, WalkAndRunMoveAtTheirSpeedsAndStop) {
  struct Case {
    int32_t input;
    int16_t state;
    int32_t speed;
  };
  const Case cases[] = {
      {kInputForward | kInputWalk, kStateWalk, tools::kPlayerWalkSpeed},
      {kInputForward, kStateRun, tools::kPlayerRunSpeed},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(8)));
    level.Frames(20, c.input);
    const Item& p = level.player();
    EXPECT_EQ(p.current_anim_state, c.state) << c.input;
    EXPECT_EQ(p.pos.z, kStartZ + 20 * c.speed) << c.input;
    EXPECT_EQ(p.pos.x, kStartX);
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 10)) << c.input;
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 40));
    const int32_t stopped_at = p.pos.z;
    level.Frames(40, 0);
    EXPECT_EQ(p.pos.z, stopped_at) << "standing after the stop";
    EXPECT_EQ(level.anim(), kAnimStandStill.anim);
  }
}

// Running or walking into the end wall stops the player a radius short of it; the run ends
// against a wall that high with the wall bump.
TEST(PlayerLand, RunningAndWalkingStopAtAWall) {
  const int32_t wall = 6 * 1024;  // the corridor's north wall with 5 open squares
  struct Case {
    int32_t input;
    int16_t contact_state;
  };
  const Case cases[] = {
      {kInputForward, kStateWallBump},
      {kInputForward | kInputWalk, kStateStop},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(5)));
    const Item& p = level.player();
    int32_t furthest = 0;
    bool contact = false;
    for (int i = 0; i < 400 && !contact; ++i) {
      level.Frame(c.input);
      furthest = std::max(furthest, p.pos.z);
      contact = p.current_anim_state == c.contact_state && p.pos.z > wall - 600;
    }
    EXPECT_TRUE(contact) << c.input;
    EXPECT_LE(furthest, wall - kRadius - 1) << c.input;
    level.Frames(60, 0);
    EXPECT_EQ(p.current_anim_state, kStateStop) << c.input;
    EXPECT_LE(p.pos.z, wall - kRadius - 1);
    EXPECT_GT(p.pos.z, wall - kRadius - 200);
    EXPECT_EQ(p.pos.y, 0);
  }
}

// Turning on the spot: the turn speeds up by 409 a frame and the land frame takes 364 off;
// walk holds the turn at 728 (364 a frame after easing), without it the turn becomes the
// fast turn at 1456 (1092 a frame).
TEST(PlayerLand, TurningSettlesAtTheStateSpeeds) {
  struct Case {
    int32_t input;
    int16_t state;
    int32_t step;
  };
  const Case cases[] = {
      {kInputRight | kInputWalk, kStateTurnRight, 364},
      {kInputLeft | kInputWalk, kStateTurnLeft, -364},
      {kInputRight, kStateFastTurn, 1092},
      {kInputLeft, kStateFastTurn, -1092},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(3)));
    Item& p = level.player();
    level.Frame(c.input);
    EXPECT_EQ(p.pos.y_rot, 0) << "the first frame only asks for the turn";
    level.Frame(c.input);
    EXPECT_EQ(static_cast<int16_t>(p.pos.y_rot), c.step > 0 ? 45 : -45) << c.input;
    level.Frames(20, c.input);
    EXPECT_EQ(p.current_anim_state, c.state) << c.input;
    const uint16_t before = p.pos.y_rot;
    level.Frame(c.input);
    EXPECT_EQ(static_cast<int16_t>(p.pos.y_rot - before), c.step) << c.input;
    EXPECT_EQ(p.pos.x, kStartX);
    EXPECT_EQ(p.pos.z, kStartZ);
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 30)) << c.input;
  }
}

TEST(PlayerLand, RunningJumpClearsAOneSquareGap) {
  LevelDescription description = Corridor(8);
  description.rooms[0].At(1, 5).floor = 16;  // a pit four squares deep
  PlayerLevel level;
  ASSERT_TRUE(level.Load(description));
  Item& p = level.player();
  for (int i = 0; i < 100 && p.pos.z < 4800; ++i) level.Frame(kInputForward);
  ASSERT_LT(p.pos.z, 5120 - 2 * tools::kPlayerRunSpeed) << "ran into the pit";
  level.Frame(kInputForward | kInputJump);
  bool flew = false;
  for (int i = 0; i < 60 && p.current_anim_state != kStateStop; ++i) {
    level.Frame(0);
    flew |= (p.status & kStatusGravity) != 0;
    EXPECT_LT(p.pos.y, 256) << "fell into the pit at frame " << i;
  }
  EXPECT_TRUE(flew);
  EXPECT_EQ(p.current_anim_state, kStateStop);
  EXPECT_EQ(p.pos.y, 0);
  EXPECT_GE(p.pos.z, 6144) << "landed beyond the gap";
  EXPECT_EQ(p.hit_points, 1000);
}

// Landing from a fall: nothing up to fall speed 140, then 1000 x s x s / 196 for s over 140,
// death from 154 on.
TEST(PlayerLand, LandingDamageFollowsTheFallSpeed) {
  struct Case {
    int16_t fall_speed;
    int16_t hit_points;
    int16_t goal;
  };
  const Case cases[] = {
      {130, 1000, kStateStop}, {140, 1000, kStateStop}, {141, 995, kStateStop},
      {147, 750, kStateStop},  {153, 138, kStateStop},  {154, 0, kStateDeath},
      {155, -1, kStateDeath},  {200, -1, kStateDeath},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(3)));
    Item& p = level.player();
    SetPlayerAnim(&p, kAnimFastFall);
    p.current_anim_state = p.goal_anim_state = kStateFastFall;
    p.status |= kStatusGravity;
    // One frame of gravity brings the fall speed to the case's value and the feet through
    // the floor.
    p.fall_speed = static_cast<int16_t>(c.fall_speed - (c.fall_speed - 1 < 128 ? 6 : 1));
    p.pos.y = -1;
    level.Frame(0);
    EXPECT_EQ(p.hit_points, c.hit_points) << c.fall_speed;
    EXPECT_EQ(p.goal_anim_state, c.goal) << c.fall_speed;
    EXPECT_EQ(p.pos.y, 0) << c.fall_speed;
    EXPECT_EQ(p.fall_speed, 0);
    EXPECT_FALSE(p.status & kStatusGravity);
    if (c.goal == kStateStop) {
      EXPECT_EQ(level.anim(), kAnimFastFallLand.anim);
      EXPECT_EQ(p.current_anim_state, kStateStop);
    }
  }
}

// Running off a high ledge (walking stops at the edge), or letting go of a ledge over the
// drop: the fall speeds up, the fast fall takes over once it passes 131 and the landing
// costs what its speed says.
TEST(PlayerLand, WalkingOffAHighLedgeFallsAndLands) {
  struct Case {
    int drop_clicks;
    bool survives;
    bool fast_fall;
    bool let_go = false;  // drops from an up jump over the drop instead of running off
  };
  const Case cases[] = {
      {4, true, false}, {12, true, true}, {40, false, true}, {12, true, true, true}};
  for (const Case& c : cases) {
    LevelDescription description = Corridor(6, -8);
    for (int zi = 3; zi <= 6; ++zi) description.rooms[0].At(1, zi).floor = c.drop_clicks;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    if (c.let_go) {
      p.pos.z = SquareMiddle(0, 4);
      SetPlayerAnim(&p, kAnimLetGo);
      p.current_anim_state = p.goal_anim_state = kStateUpJump;
      p.status |= kStatusGravity;
    }
    for (int i = 0; i < 200 && !(p.status & kStatusGravity); ++i) level.Frame(kInputForward);
    ASSERT_TRUE(p.status & kStatusGravity) << "never left the ledge";
    bool fell_fast = false;
    for (int i = 0; i < 200 && p.status & kStatusGravity; ++i) {
      level.Frame(0);
      fell_fast = fell_fast || p.current_anim_state == kStateFastFall;
    }
    EXPECT_EQ(fell_fast, c.fast_fall) << c.drop_clicks;
    EXPECT_EQ(p.pos.y, c.drop_clicks * 256) << c.drop_clicks;
    EXPECT_EQ(p.hit_points > 0, c.survives) << c.drop_clicks << " " << p.hit_points;
    if (c.survives) {
      EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60)) << c.drop_clicks;
    } else {
      EXPECT_TRUE(level.RunUntilState(kStateDeath, 0, 60)) << c.drop_clicks;
      EXPECT_GT(Player.death_count, 0);
    }
  }
}

// Running at a step with action held: one click is stepped up, two and three clicks are
// vaulted, four to seven clicks are jumped at from below, higher walls stop the player.
TEST(PlayerLand, VaultHeightsFollowTheStepSize) {
  struct Case {
    int clicks;
    int anim;         // the animation the vault starts, -1 none
    int16_t pending;  // the upward jump's fall speed, 0 none
    int32_t final_y;  // where the feet end up
  };
  const Case cases[] = {
      {1, -1, 0, -256},
      {2, kAnimVaultTwoClicks.anim, 0, -512},
      {3, kAnimVaultThreeClicks.anim, 0, -768},
      {4, -1, -54, 0},
      {7, -1, -112, 0},
      {8, -1, 0, 0},
  };
  for (const Case& c : cases) {
    LevelDescription description = Corridor(5, -12);
    for (int zi = 3; zi <= 5; ++zi) {
      description.rooms[0].At(1, zi).floor = static_cast<int8_t>(-c.clicks);
    }
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    int vault_anim = -1;
    int16_t pending = 0;
    for (int i = 0; i < 80; ++i) {
      level.Frame(kInputForward | kInputAction);
      if (p.current_anim_state == kStateClimbUp && vault_anim < 0) vault_anim = level.anim();
      if (Player.pending_fall_speed != 0) pending = Player.pending_fall_speed;
      if (p.current_anim_state == kStateUpJump) break;
    }
    EXPECT_EQ(vault_anim, c.anim) << c.clicks;
    EXPECT_EQ(pending, c.pending) << c.clicks;
    if (c.pending != 0) {
      EXPECT_EQ(p.current_anim_state, kStateUpJump) << c.clicks;
      continue;
    }
    level.Frames(60, 0);
    EXPECT_EQ(p.pos.y, c.final_y) << c.clicks;
    EXPECT_EQ(p.current_anim_state, kStateStop) << c.clicks;
    if (c.final_y < 0) {
      EXPECT_GT(p.pos.z, 3 * 1024) << c.clicks;
    }
  }
}

// A vault needs the heading within 30 degrees of the wall's axis; the vault turns the player
// square to the wall.
TEST(PlayerLand, VaultSnapsTheHeadingWithinItsBand) {
  struct Case {
    uint16_t heading;
    bool vaults;
  };
  const Case cases[] = {{0, true},
                        {5460, true},
                        {static_cast<uint16_t>(-5460), true},
                        {5461, false},
                        {static_cast<uint16_t>(-5461), false}};
  for (const Case& c : cases) {
    LevelDescription description = Corridor(3, -12);
    description.rooms[0].x_sectors = 5;
    description.rooms[0] = testsupport::WalledRoom(0, 0, 7, 6, 0, -12);
    for (int xi = 1; xi <= 5; ++xi) description.rooms[0].At(xi, 3).floor = -2;
    for (int xi = 1; xi <= 5; ++xi) description.rooms[0].At(xi, 4).floor = -2;
    description.items[0].x = SquareMiddle(0, 3);
    description.items[0].z = SquareMiddle(0, 2) - 200;
    description.items[0].heading = static_cast<int16_t>(c.heading);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    bool vaulted = false;
    for (int i = 0; i < 80 && !vaulted; ++i) {
      level.Frame(kInputForward | kInputWalk | kInputAction);
      vaulted = p.current_anim_state == kStateClimbUp;
    }
    EXPECT_EQ(vaulted, c.vaults) << c.heading;
    if (vaulted) {
      EXPECT_EQ(p.pos.y_rot, 0) << c.heading;
    }
  }
}

// A ledge four clicks up: run at it with action, the upward jump catches the ledge, the
// player hangs with the hands at the ledge and forward climbs up onto it.
TEST(PlayerLand, GrabsALedgeAndClimbsUp) {
  LevelDescription description = Corridor(5, -12);
  for (int zi = 3; zi <= 5; ++zi) description.rooms[0].At(1, zi).floor = -4;
  PlayerLevel level;
  ASSERT_TRUE(level.Load(description));
  Item& p = level.player();
  ASSERT_TRUE(level.RunUntilState(kStateHang, kInputForward | kInputAction, 120));
  level.Frames(10, kInputAction);
  EXPECT_EQ(p.current_anim_state, kStateHang);
  EXPECT_EQ(p.pos.y, -1024 - tools::kPlayerHangTop);
  EXPECT_EQ(p.pos.z, 3 * 1024 - kRadius - 1) << "against the wall";
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_TRUE(level.RunUntilState(kStateClimbUp, kInputForward | kInputAction, 5));
  EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60));
  EXPECT_EQ(p.pos.y, -1024);
  EXPECT_GT(p.pos.z, 3 * 1024);
  EXPECT_FALSE(p.status & kStatusGravity);
}

// Hanging from a ledge three squares long over ground 264 below: the shimmy moves along the
// wall and stops (back to hanging still) on the right where one hand's probe leaves the
// ledge (the side floors differ), and on the left where the side wall comes near.
TEST(PlayerLand, ShimmiesAlongALedgeAndStopsAtItsEnds) {
  struct Case {
    int32_t input;
    int32_t low, high;  // where the shimmy ends
  };
  const Case cases[] = {
      {kInputRight | kInputAction, 4096 - kRadius - 16, 4096 - kRadius},
      {kInputStepLeft | kInputAction, 1024 + 100, 1024 + 200 + 16},
  };
  for (const Case& c : cases) {
    LevelDescription description =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 7, 6, 0, -12)});
    for (int xi = 1; xi <= 3; ++xi) {
      for (int zi = 3; zi <= 4; ++zi) description.rooms[0].At(xi, zi).floor = -4;
    }
    description.items[0].x = SquareMiddle(0, 2);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    ASSERT_TRUE(level.RunUntilState(kStateHang, kInputForward | kInputAction, 120));
    level.Frames(5, kInputAction);
    const int32_t y = p.pos.y, z = p.pos.z;
    bool shimmied = false;
    for (int i = 0; i < 400; ++i) {
      level.Frame(c.input);
      shimmied |= p.current_anim_state == kStateHangLeft || p.current_anim_state == kStateHangRight;
      ASSERT_NE(p.current_anim_state, kStateUpJump) << "let go at x " << p.pos.x;
    }
    EXPECT_TRUE(shimmied);
    EXPECT_GE(p.pos.x, c.low) << c.input;
    EXPECT_LE(p.pos.x, c.high) << c.input;
    EXPECT_EQ(p.pos.y, y);
    EXPECT_EQ(p.pos.z, z);
    level.Frames(3, kInputAction);
    EXPECT_EQ(p.current_anim_state, kStateHang);
  }
}

// Walking a little off the corridor's axis: the side probe meets the wall and the player is
// turned 5 degrees away from it each time, never closer to it than its radius.
TEST(PlayerLand, GlancingAWallTurnsTheHeadingAway) {
  struct Case {
    int16_t heading;
    int sign;  // the way each glance turns the heading
  };
  const Case cases[] = {{0x0C00, -1}, {-0x0C00, +1}};
  for (const Case& c : cases) {
    PlayerLevel level;
    LevelDescription description = Corridor(8);
    description.items[0].heading = c.heading;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    int glances = 0;
    for (int i = 0; i < 120; ++i) {
      const int16_t before = static_cast<int16_t>(p.pos.y_rot);
      level.Frame(kInputForward | kInputWalk);
      const int16_t turned = static_cast<int16_t>(p.pos.y_rot - before);
      if (turned != 0) {
        EXPECT_EQ(turned, c.sign * 910) << c.heading;
        ++glances;
      }
      EXPECT_GE(p.pos.x, 1024 + kRadius) << c.heading;
      EXPECT_LE(p.pos.x, 2047 - kRadius) << c.heading;
    }
    EXPECT_GE(glances, 2) << c.heading;
  }
}

// A running jump across a pit with action held: the player reaches, catches the far ledge
// when the hands fall past it (against the wall, so the wall-hang animation), hangs over the
// pit and climbs up.
TEST(PlayerLand, JumpsAPitAndCatchesTheFarLedge) {
  LevelDescription description = Corridor(8, -12);
  description.rooms[0].At(1, 4).floor = 8;
  for (int zi = 5; zi <= 8; ++zi) description.rooms[0].At(1, zi).floor = -3;
  PlayerLevel level;
  ASSERT_TRUE(level.Load(description));
  Item& p = level.player();
  // Taking off here, the jump meets the far wall with the front probe, not the body's middle.
  for (int i = 0; i < 100 && p.pos.z < 3850; ++i) level.Frame(kInputForward);
  level.Frame(kInputForward | kInputJump);
  bool reached = false;
  for (int i = 0; i < 60 && p.current_anim_state != kStateHang; ++i) {
    level.Frame(kInputForward | kInputAction);
    reached |= p.current_anim_state == kStateReach;
  }
  ASSERT_EQ(p.current_anim_state, kStateHang);
  EXPECT_TRUE(reached);
  EXPECT_EQ(level.anim(), kAnimGrabWall.anim);
  EXPECT_EQ(p.frame_number, kAnimGrabWall.frame);
  EXPECT_EQ(p.pos.y, -768 - tools::kPlayerHangTop);
  EXPECT_EQ(p.pos.z, 5 * 1024 - kRadius - 1);
  EXPECT_TRUE(level.RunUntilState(kStateClimbUp, kInputForward | kInputAction, 30));
  EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60));
  EXPECT_EQ(p.pos.y, -768);
  EXPECT_GT(p.pos.z, 5 * 1024);
}

// Letting go of the ledge drops the player back to the floor below.
TEST(PlayerLand, LettingGoOfALedgeDrops) {
  LevelDescription description = Corridor(5, -12);
  for (int zi = 3; zi <= 5; ++zi) description.rooms[0].At(1, zi).floor = -4;
  PlayerLevel level;
  ASSERT_TRUE(level.Load(description));
  Item& p = level.player();
  ASSERT_TRUE(level.RunUntilState(kStateHang, kInputForward | kInputAction, 120));
  level.Frame(0);
  EXPECT_EQ(p.current_anim_state, kStateUpJump);
  EXPECT_EQ(p.fall_speed, 1);
  EXPECT_EQ(p.speed, 2);
  EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 80));
  EXPECT_EQ(p.pos.y, 0);
  EXPECT_EQ(p.hit_points, 1000);
}

// A steep slope under a standing player starts a slide down the slope: facing down it the
// forward slide with the heading turned down the slope, facing up it the slide backward.
TEST(PlayerLand, SteepSlopesSlideInBothDirections) {
  struct Case {
    int z_tilt, x_tilt;
    uint16_t heading;
    int16_t state;
    uint16_t move_angle, final_heading;
  };
  const Case cases[] = {
      {0, 3, 0xC000, kStateSlide, 0xC000, 0xC000},
      {0, 3, 0x4000, kStateSlideBack, 0xC000, 0x4000},
      {0, -3, 0x4000, kStateSlide, 0x4000, 0x4000},
      {3, 0, 0x9000, kStateSlide, 0x8000, 0x8000},
      {-3, 0, 0x9000, kStateSlideBack, 0x0000, 0x8000},
      {-3, 1, 0x1000, kStateSlide, 0x0000, 0x0000},
  };
  for (const Case& c : cases) {
    LevelDescription description =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 5, 5, 0, -12)});
    description.rooms[0].At(2, 2).floor_data_index =
        tools::FloorList().FloorSlope(c.z_tilt, c.x_tilt).Append(description.floor_data);
    // The square the slope leads down to lies at the foot of the slope.
    const int down_x = c.move_angle == 0x4000 ? 3 : c.move_angle == 0xC000 ? 1 : 2;
    const int down_z = c.move_angle == 0 ? 3 : c.move_angle == 0x8000 ? 1 : 2;
    description.rooms[0].At(down_x, down_z).floor = 3;
    description.items[0].x = SquareMiddle(0, 2);
    description.items[0].z = SquareMiddle(0, 2);
    description.items[0].heading = static_cast<int16_t>(c.heading);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    int16_t room = p.room_number;
    p.pos.y = GetHeight(FindSector(p.pos.x, p.pos.y - 256, p.pos.z, &room), p.pos.x, p.pos.y - 256,
                        p.pos.z);
    level.Frame(0);
    EXPECT_EQ(p.current_anim_state, c.state) << c.z_tilt << " " << c.x_tilt << " " << c.heading;
    EXPECT_EQ(Player.move_angle, c.move_angle) << c.z_tilt << " " << c.x_tilt;
    EXPECT_EQ(p.pos.y_rot, c.final_heading) << c.z_tilt << " " << c.x_tilt;
    // The slide carries the player down the slope and off it.
    const int32_t x = p.pos.x, z = p.pos.z;
    level.Frames(10, 0);
    const int32_t moved = (p.pos.x - x) * FixedSin(c.move_angle) / 16384 +
                          (p.pos.z - z) * FixedCos(c.move_angle) / 16384;
    EXPECT_GT(moved, 200) << c.z_tilt << " " << c.x_tilt;
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 60));
  }
}

// A side step toward a drop deeper than 128 stops at the edge; a shallower one is taken.
TEST(PlayerLand, SideStepsStopAboveADrop) {
  struct Case {
    int drop_clicks;
    bool crosses;
  };
  const Case cases[] = {{1, false}, {0, true}};
  for (const Case& c : cases) {
    LevelDescription description =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 5, 3, 0, -8)});
    for (int xi = 2; xi <= 3; ++xi) description.rooms[0].At(xi, 1).floor = c.drop_clicks;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    level.Frames(60, kInputStepRight);
    EXPECT_EQ(p.pos.x > 2048, c.crosses) << c.drop_clicks << " x " << p.pos.x;
    if (!c.crosses) {
      EXPECT_EQ(p.pos.x, 2048 - kRadius - 1);
    }
    EXPECT_EQ(p.pos.y, 0);
    // The first step frame still moves along the stand's movement angle: the step's own angle
    // is set by its collision routine, after the animation step.
    EXPECT_EQ(p.pos.z, kStartZ + 12);
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 30));
  }
}

// Down a staircase of one-click steps: running descends at most 50 a frame, walking follows
// each step at once.
TEST(PlayerLand, RunningDownStairsDescendsFiftyAFrame) {
  struct Case {
    int32_t input;
    int32_t most_per_frame;
  };
  const Case cases[] = {{kInputForward, 50}, {kInputForward | kInputWalk, 256}};
  for (const Case& c : cases) {
    LevelDescription description = Corridor(6, -12);
    for (int zi = 2; zi <= 6; ++zi)
      description.rooms[0].At(1, zi).floor = static_cast<int8_t>(zi - 1);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    int32_t largest = 0;
    for (int i = 0; i < 300 && p.pos.z < 5 * 1024 + 512; ++i) {
      const int32_t y = p.pos.y;
      level.Frame(c.input);
      largest = std::max(largest, p.pos.y - y);
      ASSERT_FALSE(p.status & kStatusGravity) << "fell off a step";
    }
    EXPECT_EQ(largest, c.most_per_frame) << c.input;
    level.Frames(20, 0);
    EXPECT_EQ(p.pos.y, 4 * 256) << c.input;
  }
}

// A jump asked for under a ceiling less than 100 above the head never leaves the ground.
TEST(PlayerLand, AJumpUnderALowCeilingIsCancelled) {
  struct Case {
    int ceiling_clicks;
    bool leaves_ground;
  };
  const Case cases[] = {{-3, false}, {-4, true}};
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(3, c.ceiling_clicks)));
    Item& p = level.player();
    bool left = false;
    for (int i = 0; i < 20; ++i) {
      level.Frame(kInputJump);
      left |= (p.status & kStatusGravity) != 0;
    }
    EXPECT_EQ(left, c.leaves_ground) << c.ceiling_clicks;
    EXPECT_EQ(p.pos.x, kStartX);
    if (!c.leaves_ground) {
      // Every frame the crouch starts and its collision puts the player back.
      EXPECT_EQ(p.current_anim_state, kStateStop);
      EXPECT_EQ(level.anim(), kAnimStandStill.anim);
      EXPECT_EQ(p.pos.y, 0);
      EXPECT_EQ(p.pos.z, kStartZ);
    }
  }
}

// Landings from the air: a swan dive lands without a damage test (faster than 131 it has
// become a fast dive), a fast dive above fall speed 133 kills, and a forward jump's landing
// animation starts in the landing frame (the run when forward is held).
TEST(PlayerLand, LandingsFromDivesAndJumps) {
  struct Case {
    int16_t state;
    PlayerAnimEntry anim;
    int16_t fall_speed;  // at touchdown
    int32_t input;
    int16_t goal;
    int landing_anim;  // -1 not checked
  };
  const Case cases[] = {
      {kStateSwanDive, {26, 390}, 131, 0, kStateStop, -1},
      {kStateSwanDive, {26, 390}, 150, 0, kStateDeath, -1},
      {kStateFastDive, {27, 400}, 133, 0, kStateStop, -1},
      {kStateFastDive, {27, 400}, 134, 0, kStateDeath, -1},
      {kStateForwardJump, kAnimFallForward, 60, 0, kStateStop, 22},
      {kStateForwardJump, kAnimFallForward, 60, kInputForward, kStateRun, 0},
      {kStateForwardJump, kAnimFallForward, 60, kInputBack, kStateStop, 22},
  };
  for (const Case& c : cases) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(3)));
    Item& p = level.player();
    SetPlayerAnim(&p, c.anim);
    p.current_anim_state = p.goal_anim_state = c.state;
    p.status |= kStatusGravity;
    p.fall_speed = static_cast<int16_t>(c.fall_speed - (c.fall_speed - 1 < 128 ? 6 : 1));
    p.pos.y = -1;
    level.Frame(c.input);
    EXPECT_EQ(p.goal_anim_state, c.goal) << c.state << " " << c.fall_speed;
    EXPECT_EQ(p.hit_points, 1000) << c.state;
    EXPECT_EQ(p.pos.y, 0);
    if (c.landing_anim >= 0) {
      EXPECT_EQ(level.anim(), c.landing_anim) << c.input;
    }
  }
}

// Steps of one click: walking and running up take a step-up animation and the feet follow
// the floor at once; walking forward or back down takes a step-down animation.
TEST(PlayerLand, OneClickStepsTakeTheStepAnimations) {
  struct Case {
    int step_clicks;  // the floor from row 3 on
    uint16_t heading;
    int32_t input;
    int anims[2];  // either of the two, by the frame the step came at
  };
  const Case cases[] = {
      {-1, 0, kInputForward | kInputWalk, {kAnimWalkStepUpEarly.anim, kAnimWalkStepUpLate.anim}},
      {-1, 0, kInputForward, {kAnimRunStepUpEarly.anim, kAnimRunStepUpLate.anim}},
      {1, 0, kInputForward | kInputWalk, {kAnimWalkStepDownEarly.anim, kAnimWalkStepDownLate.anim}},
      {1,
       0x8000,
       kInputBack | kInputWalk,
       {kAnimBackStepDownEarly.anim, kAnimBackStepDownLate.anim}},
  };
  for (const Case& c : cases) {
    LevelDescription description = Corridor(5);
    for (int zi = 3; zi <= 5; ++zi)
      description.rooms[0].At(1, zi).floor = static_cast<int8_t>(c.step_clicks);
    description.items[0].z = SquareMiddle(0, 2);
    description.items[0].heading = static_cast<int16_t>(c.heading);
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    int stepped = -1;
    for (int i = 0; i < 80 && stepped < 0; ++i) {
      level.Frame(c.input);
      if (p.pos.y != 0) stepped = level.anim();
    }
    EXPECT_TRUE(stepped == c.anims[0] || stepped == c.anims[1])
        << c.step_clicks << " " << c.input << ": animation " << stepped;
    EXPECT_EQ(p.pos.y, c.step_clicks * 256) << c.input;
  }
}

// Looking: the head turns by 364 a frame up to its limits, nothing else moves, and letting
// go of look returns the look camera to the follow camera.
TEST(PlayerLand, LookingTurnsTheHeadWithinItsLimits) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  Item& p = level.player();
  level.Frame(kInputLook | kInputLeft | kInputForward);
  EXPECT_EQ(Camera.type, kCameraLook);
  EXPECT_EQ(Player.head_rot_y, -364);
  EXPECT_EQ(Player.head_rot_x, -364);
  level.Frames(40, kInputLook | kInputLeft | kInputForward);
  EXPECT_EQ(Player.head_rot_y, -364 * 22);
  EXPECT_EQ(Player.head_rot_x, -364 * 21);
  EXPECT_EQ(Player.torso_rot_y, Player.head_rot_y);
  EXPECT_EQ(p.pos.y_rot, 0);
  EXPECT_EQ(p.pos.z, kStartZ);
  EXPECT_EQ(p.current_anim_state, kStateStop);
  level.Frame(0);
  EXPECT_EQ(Camera.type, kCameraFollow);
  // Out of the look the head eases back by an eighth a frame.
  EXPECT_EQ(Player.head_rot_y, -364 * 22 - (-364 * 22) / 8);
}

// Roll from standing or running: straight into the roll animation, which ends standing.
TEST(PlayerLand, RollStartsAtOnce) {
  for (int32_t first : {0, kInputForward}) {
    PlayerLevel level;
    ASSERT_TRUE(level.Load(Corridor(8)));
    Item& p = level.player();
    level.Frames(5, first);
    level.Frame(kInputRoll);
    EXPECT_EQ(p.current_anim_state, kStateRoll) << first;
    EXPECT_EQ(level.anim(), kAnimRoll.anim);
    EXPECT_EQ(p.goal_anim_state, kStateStop);
    EXPECT_TRUE(level.RunUntilState(kStateStop, 0, 40)) << first;
  }
}

// The crouch before a standing jump picks the first held direction with no floor more than
// 384 above, 256 away: a wall ahead passes the jump on to the side or back.
TEST(PlayerLand, CrouchJumpTakesTheFirstOpenDirection) {
  struct Case {
    int32_t input;
    int16_t goal;
    uint16_t move_angle;
  };
  // The player stands with the north wall 256 ahead and open floor left, right and back.
  const Case cases[] = {
      {kInputForward, kStateJumpCrouch, 0},
      {kInputForward | kInputLeft, kStateLeftJump, 0xC000},
      {kInputForward | kInputRight, kStateRightJump, 0x4000},
      {kInputForward | kInputBack, kStateBackJump, 0x8000},
      {kInputBack, kStateBackJump, 0x8000},
  };
  for (const Case& c : cases) {
    LevelDescription description =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 5, 5, 0, -12)});
    description.items[0].x = SquareMiddle(0, 2);
    description.items[0].z = 4 * 1024 - 200;
    PlayerLevel level;
    ASSERT_TRUE(level.Load(description));
    Item& p = level.player();
    level.Frame(kInputJump);
    ASSERT_EQ(p.current_anim_state, kStateJumpCrouch);
    level.Frame(c.input);
    EXPECT_EQ(p.goal_anim_state, c.goal) << c.input;
    if (c.goal != kStateJumpCrouch) {
      EXPECT_EQ(Player.move_angle, c.move_angle) << c.input;
    }
  }
}

// One control routine step from a known turn rate: left takes a step off, right adds one,
// each within its state's cap.
TEST(PlayerLand, StateRoutinesSteerTheTurnRateEachWay) {
  struct Case {
    int16_t state;
    int32_t input;
    int16_t from, to;
  };
  const Case cases[] = {
      {kStateWalk, kInputForward | kInputRight, 0, 409},
      {kStateWalk, kInputForward | kInputLeft, 0, -409},
      {kStateWalk, kInputForward | kInputRight, 600, 728},
      {kStateWalk, kInputForward | kInputLeft, -600, -728},
      {kStateRun, kInputForward | kInputRight, 0, 409},
      {kStateRun, kInputForward | kInputLeft, 0, -409},
      {kStateRun, kInputForward | kInputRight, 1300, 1456},
      {kStateRun, kInputForward | kInputLeft, -1300, -1456},
      {kStateForwardJump, kInputRight, 0, 409},
      {kStateForwardJump, kInputLeft, 0, -409},
      {kStateForwardJump, kInputRight, 400, 546},
      {kStateForwardJump, kInputLeft, -400, -546},
  };
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  Item& p = level.player();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " input " << c.input << " from " << c.from);
    p.current_anim_state = p.goal_anim_state = c.state;
    p.pos.z_rot = 0;
    Player.turn_rate = c.from;
    InputFlags = c.input;
    CollisionRecord coll{};
    PlayerControlTable[c.state](&p, &coll);
    EXPECT_EQ(Player.turn_rate, c.to);
  }
}

// The fast turn spins the way the rate already points, a rate of 0 (a restored save can hold
// one) to the right; letting go of that side's key stops it.
TEST(PlayerLand, FastTurnKeepsTheSideItsRatePointsTo) {
  struct Case {
    int16_t rate;
    int32_t input;
    int16_t to;
    bool stops;
  };
  const Case cases[] = {
      {-1, kInputLeft, -1456, false}, {-1, kInputRight, -1456, true}, {0, kInputRight, 1456, false},
      {0, kInputLeft, 1456, true},    {1, kInputRight, 1456, false},  {1, kInputLeft, 1456, true},
  };
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  Item& p = level.player();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " input " << c.input);
    p.current_anim_state = p.goal_anim_state = kStateFastTurn;
    Player.turn_rate = c.rate;
    InputFlags = c.input;
    CollisionRecord coll{};
    PlayerControlTable[kStateFastTurn](&p, &coll);
    EXPECT_EQ(Player.turn_rate, c.to);
    EXPECT_EQ(p.goal_anim_state, c.stops ? kStateStop : kStateFastTurn);
  }
}

// A slide starting or going on against a wall still takes the shift out of the wall first.
TEST(PlayerLand, ASlideTakesTheCollisionShift) {
  struct Case {
    int8_t slope_x, slope_z;
    uint16_t heading;
    int16_t state;
  };
  const Case cases[] = {
      {0, -3, 0, kStateSlide},     {0, -3, 0x8000, kStateSlideBack},
      {3, 0, 0xC000, kStateSlide}, {-3, 0, 0xC000, kStateSlideBack},
      {0, 0, 0, kStateStop},
  };
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  Item& p = level.player();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.slope_x} << " " << int{c.slope_z} << " " << c.heading);
    p.current_anim_state = p.goal_anim_state = kStateStop;
    p.pos = Position3D{kStartX, 0, kStartZ, 0, c.heading, 0};
    CollisionRecord coll{};
    coll.slope_x = c.slope_x;
    coll.slope_z = c.slope_z;
    coll.shift_x = 40;
    coll.shift_z = -25;
    EXPECT_EQ(TestSlide(&p, &coll), c.state != kStateStop);
    EXPECT_EQ(p.current_anim_state, c.state);
    const bool shifted = c.state != kStateStop;
    EXPECT_EQ(p.pos.x, kStartX + (shifted ? 40 : 0));
    EXPECT_EQ(p.pos.z, kStartZ + (shifted ? -25 : 0));
    // Going on down the same slope: shifted again, no new start.
    if (shifted) {
      coll.shift_x = 40;
      coll.shift_z = -25;
      EXPECT_EQ(TestSlide(&p, &coll), 1);
      EXPECT_EQ(p.pos.x, kStartX + 80);
      EXPECT_EQ(p.pos.z, kStartZ - 50);
    }
  }
}

TEST(PlayerLand, AStateOutsideTheTablesStopsTheGame) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  level.player().current_anim_state = kPlayerStates;
  EXPECT_EXIT(level.Frame(0), testing::ExitedWithCode(1), "Player: state 56 has no routine");
  level.player().current_anim_state = -1;
  EXPECT_EXIT(level.Frame(0), testing::ExitedWithCode(1), "Player: state -1 has no routine");
}

TEST(PlayerLand, AnAnimationTheSetLacksStopsTheGame) {
  PlayerLevel level;
  ASSERT_TRUE(level.Load(Corridor(3)));
  EXPECT_EXIT(SetPlayerAnim(&level.player(), 151, 0), testing::ExitedWithCode(1),
              "Player: animation 151 missing");
}

}  // namespace
