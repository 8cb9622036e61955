// The mirrored double: where it stands and how it is posed against the player, the player's
// share of its damage, its fall into the pit that mirrors the player's square, the heavy
// triggers it sets off there, and its drawing with its own meshes.
#include "world/objects/double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "tools/player_figure.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/triggers.h"

namespace {

using tools::demo::RoomPlan;

constexpr int16_t kPlayerNumber = 0;
constexpr int16_t kDoubleNumber = 1;
constexpr int16_t kTargetNumber = 2;
constexpr int16_t kTargetObject = 150;  // a kind with no routines: only its code bits change
constexpr int kNoTrigger = -1;

// Two rooms side by side, both six squares deep (z squares 57 to 62): the near room holds x
// squares 32 to 35, the far room 36 to 39. The mirror axis runs between squares 35 and 36
// and between z squares 59 and 60, so every square of one room mirrors into the other:
// square (x, z) into (71 - x, 119 - z).
constexpr int kNearX = 32, kFarX = 36, kRoomZ = 57, kRoomWidth = 4, kRoomDepth = 6;
// The pit lies in the far room at square (38, 61); the player's square (33, 58) mirrors it.
constexpr int kPitXi = 2, kPitZi = 4;
constexpr int kPlayerSquareX = 33, kPlayerSquareZ = 58;

int32_t Middle(int square) {
  return square * 1024 + 512;
}

struct LevelPlan {
  int pit_floor = 8;  // in 256-unit steps below the rooms' floor 0
  int trigger_kind = kNoTrigger;
  int player_floor = 0;  // of the player's square
};

class Double : public testing::Test {
 protected:
  void Load(const LevelPlan& plan = {}) {
    tools::LevelDescription level = tools::MinimalLevel();
    tools::demo::TextureAtlas atlas;
    const tools::demo::DemoTextures textures = tools::demo::AddDemoTextures(atlas);
    RoomPlan near(kNearX, kRoomZ, kRoomWidth, kRoomDepth, 0, -12);
    RoomPlan far(kFarX, kRoomZ, kRoomWidth, kRoomDepth, 0, -12);
    for (RoomPlan* room : {&near, &far}) {
      room->wall_texture = textures.brick;
      room->floor_texture = textures.tiles;
      room->ceiling_texture = textures.planks;
      room->ambient = 6000;
    }
    near.At(kPlayerSquareX - kNearX, kPlayerSquareZ - kRoomZ).floor = plan.player_floor;
    tools::demo::SquarePlan& pit = far.At(kPitXi, kPitZi);
    pit.floor = plan.pit_floor;
    if (plan.trigger_kind != kNoTrigger) {
      pit.trigger_kind = plan.trigger_kind;
      pit.trigger_setup = TriggerSetupWord(0, false, 0x1f);
      pit.trigger_actions = {{kActionObject, kTargetNumber}};
    }
    level.texture_pages = atlas.pages();
    level.object_textures = atlas.textures();
    level.palette = tools::demo::DemoPalette();
    level.depth_cue = tools::demo::DemoDepthCue();
    const std::vector<std::string> problems = tools::demo::BuildRooms({near, far}, level);
    ASSERT_TRUE(problems.empty()) << problems.front();
    tools::AddPlayerFigure(level);
    tools::AddPlayerDoubleFigure(level);
    level.objects.push_back(ObjectRecord{kTargetObject, 1, 0, 0, 0, 0});
    level.items[kPlayerNumber] =
        ItemRecord{0, 0, Middle(kPlayerSquareX), 0, Middle(kPlayerSquareZ), 0, -1, 0};
    // The double starts active somewhere in the far room; its first frame puts it in place.
    level.items.push_back(ItemRecord{tools::kDoubleObject, 1, Middle(kFarX + 1), 0,
                                     Middle(kRoomZ + 1), 0, -1, kItemCodeBits});
    level.items.push_back(
        ItemRecord{kTargetObject, 0, Middle(kNearX + 3), 0, Middle(kRoomZ + 5), 0, -1, 0});
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    Player = PlayerData{};
    Camera = CameraRecord{};
    CurrentLevel = 1;
    SetupPlayer();
  }

  Item& player() const { return Items[kPlayerNumber]; }
  Item& twin() const { return Items[kDoubleNumber]; }

  void PlacePlayer(int square_x, int square_z, int16_t room) {
    player().pos.x = Middle(square_x);
    player().pos.z = Middle(square_z);
    if (player().room_number != room) MoveItemToRoom(kPlayerNumber, room);
  }

  // One game frame: the active items (the double among them), then the player.
  void Frame(int32_t input = 0) {
    RunActiveControls();
    InputFlags = input;
    PlayerControl();
  }

  static bool InRoomList(int16_t room, int16_t item_number) {
    for (int16_t i = Rooms[room].item_number; i != kNoItem; i = Items[i].next_item) {
      if (i == item_number) return true;
    }
    return false;
  }

  int16_t FloorAt(int32_t x, int32_t y, int32_t z, int16_t room) const {
    const Sector* sector = FindSector(x, y, z, &room);
    return GetHeight(sector, x, y, z);
  }

  testsupport::LevelFixture fixture_;
};

TEST_F(Double, StartsActiveWithThePlayersFramesAndCopiesThePoseAtTheMirrorPoint) {
  Load();
  EXPECT_EQ(ObjectTypeTable[tools::kDoubleObject].frame_base, ObjectTypeTable[0].frame_base);
  EXPECT_TRUE(twin().status & kStatusActive);
  EXPECT_EQ(DoubleFlag(twin()), 0);

  struct Case {
    const char* name;
    int square_x, square_z;
    int16_t player_room;
    int32_t dx, y, dz;  // off the square's middle
    uint16_t heading, x_rot, z_rot;
    PlayerAnimEntry anim;
    int16_t double_room;
  };
  const Case cases[] = {
      {"near room corner", kNearX, kRoomZ, 0, 0, 0, 0, 0, 0, 0, kAnimStandStill, 1},
      {"off the middle, turned", kNearX + 2, kRoomZ + 3, 0, 301, -20, -77, 0x1234, 0x0100, 0xff00,
       kAnimFastFall, 1},
      {"heading wraps", kFarX + 1, kRoomZ + 4, 1, -5, 0, 9, 0x9000, 0, 0, kAnimRoll, 0},
      {"beside the axis", kFarX, kRoomZ + 2, 1, 100, 0, 0, 0x8000, 0, 0, kAnimStandStill, 0},
      {"back across", kNearX + 3, kRoomZ + 1, 0, 0, 0, 0, 0x4000, 0, 0, kAnimSlide, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacePlayer(c.square_x, c.square_z, c.player_room);
    player().pos.x += c.dx;
    player().pos.y = c.y;
    player().pos.z += c.dz;
    player().pos.y_rot = c.heading;
    player().pos.x_rot = c.x_rot;
    player().pos.z_rot = c.z_rot;
    SetPlayerAnim(&player(), c.anim.anim, c.anim.frame + 1);
    const int16_t state_before = twin().current_anim_state;
    DoubleControl(kDoubleNumber);

    EXPECT_EQ(twin().pos.x, 73728 - player().pos.x);
    EXPECT_EQ(twin().pos.y, player().pos.y);
    EXPECT_EQ(twin().pos.z, 122880 - player().pos.z);
    EXPECT_EQ(twin().pos.y_rot, static_cast<uint16_t>(c.heading + 0x8000));
    EXPECT_EQ(twin().pos.x_rot, c.x_rot);
    EXPECT_EQ(twin().pos.z_rot, c.z_rot);
    EXPECT_EQ(twin().anim_number, player().anim_number);
    EXPECT_EQ(twin().frame_number, c.anim.frame + 1);
    EXPECT_EQ(twin().current_anim_state, state_before);  // states are not copied
    EXPECT_EQ(twin().room_number, c.double_room);
    EXPECT_TRUE(InRoomList(c.double_room, kDoubleNumber));
    EXPECT_FALSE(InRoomList(1 - c.double_room, kDoubleNumber));
    EXPECT_EQ(twin().floor, FloorAt(twin().pos.x, twin().pos.y, twin().pos.z, twin().room_number));
    EXPECT_EQ(DoubleFlag(twin()), 0);
    EXPECT_FALSE(twin().status & kStatusGravity);
  }
}

// The double runs before the player in a frame, so it stands where the player stood when
// the frame began.
TEST_F(Double, FollowsThePlayerFrameByFrame) {
  Load();
  PlacePlayer(kNearX + 2, kRoomZ + 2, 0);
  player().pos.y_rot = 0;
  for (int i = 0; i < 30; ++i) {
    const Position3D before = player().pos;
    const int16_t anim = player().anim_number, frame = player().frame_number;
    Frame(kInputForward);
    EXPECT_EQ(twin().pos.x, 73728 - before.x) << i;
    EXPECT_EQ(twin().pos.z, 122880 - before.z) << i;
    EXPECT_EQ(twin().pos.y_rot, static_cast<uint16_t>(before.y_rot + 0x8000)) << i;
    EXPECT_EQ(twin().anim_number, anim) << i;
    EXPECT_EQ(twin().frame_number, frame) << i;
  }
  EXPECT_GT(player().pos.z, Middle(kRoomZ + 2) + 200) << "the player never walked";
  EXPECT_LT(twin().pos.z, 122880 - Middle(kRoomZ + 2) - 200) << "the double never walked";
}

TEST_F(Double, DamageToTheDoubleCostsThePlayerTenfoldInItsNextFrame) {
  const struct {
    int16_t player_before, double_hit_points, player_after;
  } cases[] = {{1000, 997, 970}, {1000, 1000, 1000}, {500, 960, 100},
               {200, 970, -100}, {1000, 0, -9000},   {1000, -50, -9500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.double_hit_points);
    Load();
    PlacePlayer(kNearX, kRoomZ, 0);
    player().hit_points = c.player_before;
    twin().hit_points = c.double_hit_points;
    RunActiveControls();  // the items' half of the frame, before the player's own
    EXPECT_EQ(player().hit_points, c.player_after);
    EXPECT_EQ(twin().hit_points, 1000);
  }
  // Passed on once, in the next whole frame, and not again in the frames after.
  Load();
  PlacePlayer(kNearX, kRoomZ, 0);
  twin().hit_points = 997;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(player().hit_points, 970);
  EXPECT_EQ(twin().hit_points, 1000);
}

// The double's floor against the player's: it falls only when it lies a storey (1024) or
// more below, wherever the two floors are, and only while the player is on the ground.
TEST_F(Double, FallsOnlyWhenThePlayerStandsAStoreyAboveItsFloor) {
  const struct {
    const char* name;
    int player_floor, pit_floor;
    bool airborne;
    bool falls;
  } cases[] = {
      {"three steps down", 0, 3, false, false},
      {"one storey down", 0, 4, false, true},
      {"two storeys down", 0, 8, false, true},
      {"player in the air", 0, 8, true, false},
      {"player a storey up, level floor", -4, 0, false, true},
      {"player three steps up, level floor", -3, 0, false, false},
      {"both low, three steps apart", 2, 5, false, false},
      {"both low, a storey apart", 4, 8, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load({c.pit_floor, kNoTrigger, c.player_floor});
    PlacePlayer(kPlayerSquareX, kPlayerSquareZ, 0);
    player().pos.y = c.player_floor * 256;
    if (c.airborne) player().status |= kStatusGravity;
    twin().speed = 30;
    twin().fall_speed = 12;
    DoubleControl(kDoubleNumber);
    EXPECT_EQ(twin().floor, c.pit_floor * 256);
    EXPECT_EQ(twin().pos.x, 73728 - player().pos.x);
    if (!c.falls) {
      EXPECT_EQ(DoubleFlag(twin()), 0);
      EXPECT_EQ(twin().pos.y, player().pos.y);
      EXPECT_FALSE(twin().status & kStatusGravity);
      continue;
    }
    EXPECT_EQ(DoubleFlag(twin()), -1);
    EXPECT_EQ(twin().current_anim_state, kStateFastFall);
    EXPECT_EQ(twin().goal_anim_state, kStateFastFall);
    EXPECT_EQ(twin().anim_number, ObjectTypeTable[0].anim_index + 32);
    EXPECT_EQ(twin().frame_number, 481);
    EXPECT_EQ(twin().pos.y, player().pos.y + 50);
    EXPECT_EQ(twin().speed, 0);
    EXPECT_EQ(twin().fall_speed, 0);
    EXPECT_TRUE(twin().status & kStatusGravity);
  }
}

// The player drops onto the square that mirrors the pit: nothing happens while it is in the
// air, and the double falls in the first frame after it has landed.
TEST_F(Double, AJumpOverThePitDoesNotDropItButLandingThere) {
  Load();
  PlacePlayer(kPlayerSquareX, kPlayerSquareZ, 0);
  player().pos.y = -600;
  SetPlayerAnim(&player(), kAnimFallForward);
  player().current_anim_state = player().goal_anim_state = kStateForwardJump;
  player().status |= kStatusGravity;
  player().speed = 0;
  player().fall_speed = 0;
  int airborne = 0;
  while ((player().status & kStatusGravity) && airborne < 60) {
    Frame();
    EXPECT_EQ(DoubleFlag(twin()), 0) << airborne;
    ++airborne;
  }
  ASSERT_FALSE(player().status & kStatusGravity) << "the player never landed";
  EXPECT_EQ(player().pos.y, 0);
  EXPECT_GT(airborne, 3);
  Frame();
  EXPECT_EQ(DoubleFlag(twin()), -1);
  EXPECT_EQ(twin().current_anim_state, kStateFastFall);
}

TEST_F(Double, LandsDeadInThePitAndNoLongerFollows) {
  Load();
  PlacePlayer(kPlayerSquareX, kPlayerSquareZ, 0);
  Frame();
  ASSERT_EQ(DoubleFlag(twin()), -1);
  const int32_t x = twin().pos.x, z = twin().pos.z;
  const int16_t room = twin().room_number;
  const int32_t pit = 8 * 256;
  int frames = 0;
  int32_t last_y = twin().pos.y;
  while (twin().pos.y < pit && frames < 60) {
    Frame();
    ++frames;
    // Falling straight down, faster each frame, its floor the pit's.
    EXPECT_GT(twin().pos.y, last_y);
    EXPECT_EQ(twin().floor, pit);
    last_y = twin().pos.y;
  }
  ASSERT_EQ(twin().pos.y, pit) << "never landed";
  EXPECT_GT(frames, 3);
  EXPECT_EQ(twin().goal_anim_state, kStateDeath);
  EXPECT_EQ(twin().required_anim_state, kStateDeath);
  EXPECT_EQ(twin().fall_speed, 0);
  EXPECT_FALSE(twin().status & kStatusGravity);
  EXPECT_EQ(twin().pos.x, x);
  EXPECT_EQ(twin().pos.z, z);

  // The player walks away; the double stays in the pit and plays out its death.
  PlacePlayer(kNearX, kRoomZ + 5, 0);
  player().pos.y_rot = 0x4000;
  for (int i = 0; i < 40; ++i) Frame(i < 20 ? kInputForward : 0);
  EXPECT_EQ(twin().pos.x, x);
  EXPECT_EQ(twin().pos.y, pit);
  EXPECT_EQ(twin().pos.z, z);
  EXPECT_EQ(twin().room_number, room);
  EXPECT_EQ(twin().current_anim_state, kStateDeath);
  EXPECT_EQ(DoubleFlag(twin()), -1);

  // Its damage still reaches the player.
  player().hit_points = 1000;
  twin().hit_points = 990;
  Frame();
  EXPECT_EQ(player().hit_points, 900);
  EXPECT_EQ(twin().hit_points, 1000);
}

// The pit's trigger runs for the double as for a pushed block: a heavy trigger fires, one
// only the player can set off does not.
TEST_F(Double, SetsOffTheHeavyTriggersOfThePit) {
  const struct {
    const char* name;
    int kind;
    bool fires;
  } cases[] = {{"heavy", kTriggerMoved, true}, {"plain", kTriggerPlain, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load({8, c.kind});
    ASSERT_EQ(Items[kTargetNumber].flags & kItemCodeBits, 0);
    PlacePlayer(kPlayerSquareX, kPlayerSquareZ, 0);
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_EQ(twin().pos.y, 8 * 256);
    EXPECT_EQ((Items[kTargetNumber].flags & kItemCodeBits) == kItemCodeBits, c.fires);
  }
}

// The pit's triggers run in every frame of the fall, not only where it lands.
TEST_F(Double, HeavyTriggersRunFromTheFirstFrameOfTheFall) {
  Load({8, kTriggerMoved});
  PlacePlayer(kPlayerSquareX, kPlayerSquareZ, 0);
  Frame();
  ASSERT_EQ(DoubleFlag(twin()), -1);
  Item& target = Items[kTargetNumber];
  // A heavy trigger without the one-shot bit sets the code bits each time it runs: cleared,
  // they show whether it ran again.
  target.flags &= static_cast<uint16_t>(~kItemCodeBits);
  Frame();
  ASSERT_LT(twin().pos.y, 8 * 256) << "landed already";
  EXPECT_EQ(target.flags & kItemCodeBits, kItemCodeBits) << "no trigger in the first fall frame";
}

}  // namespace
