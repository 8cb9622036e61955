// Blocks as raised floor: the floor change on a square (raised, filled up to the ceiling,
// the blocked bit of a blockable box), movable blocks pushed and pulled by the player a
// square at a time and what refuses them, falling and landing, one-shot removal, triggers
// under a block at rest, raising blocks moved by their trigger, and the flip map.
#include "world/objects/blocks.h"

#include <gtest/gtest.h>

#include <functional>

#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/world/player/player_level.h"
#include "tests/world/room_levels.h"
#include "tools/object_figures.h"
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

using testsupport::SquareMiddle;

constexpr uint16_t kBlocked = 0x4000;
constexpr int8_t kSolid = kNoHeight / kHeightStep;
constexpr int16_t kMovableBlockObject = 48;
constexpr int16_t kRaisingBlockObject = 52;
constexpr int16_t kDoorObject = 57;

TEST(ChangeSectorFloor, RaisesFillsAndLowersTheSquare) {
  // Square (2, 2) is 1024 high (floor 0, ceiling -4) and lies in a blockable box.
  tools::LevelDescription level =
      testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 4, 4, 0, -4)});
  level.rooms[0].At(2, 2).box = 0;
  level.boxes[0].overlap_index = BoxOverlapField(0, 2);
  level.rooms[0].At(1, 2).box = 1;  // not blockable
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;

  Item block{};
  block.room_number = 0;
  block.pos = {2560, 0, 2560, 0, 0, 0};
  Sector& square = RoomSector(Rooms[0], 2, 2);
  const struct {
    int32_t change;
    int8_t floor;
    bool blocked;
  } steps[] = {
      {-512, -2, true},       // half a block: the floor rises by two steps
      {512, 0, false},        // and comes back
      {-1024, kSolid, true},  // a whole block reaches the ceiling and fills the square
      {1024, 0, false},       // taken away, the floor is the ceiling plus the block again
  };
  for (const auto& step : steps) {
    ChangeSectorFloor(&block, step.change);
    EXPECT_EQ(square.floor, step.floor) << step.change;
    EXPECT_EQ((Boxes[0].overlap_index & kBlocked) != 0, step.blocked) << step.change;
  }

  block.pos.x = 1536;
  ChangeSectorFloor(&block, -1024);
  EXPECT_EQ(RoomSector(Rooms[0], 1, 2).floor, kSolid);
  EXPECT_EQ(Boxes[1].overlap_index & kBlocked, 0);
}

// Room 0, 8 x 8 (open squares 1 to 6), floor 0, ceiling -12; boxes 2, 3 and 4 lie under
// (3, 3), (3, 4) and (3, 2) and can be blocked.
tools::LevelDescription BlockRoom() {
  tools::LevelDescription level =
      testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 8, 8, 0, -12)});
  const Box spare = level.boxes[0];
  for (int b = 0; b < 3; ++b) {
    level.boxes.push_back(spare);
    level.boxes.back().overlap_index = BoxOverlapField(0, 2);
  }
  level.rooms[0].At(3, 3).box = 2;
  level.rooms[0].At(3, 4).box = 3;
  level.rooms[0].At(3, 2).box = 4;
  return level;
}

// The block room with a movable block in column 3 on row `block_row`, heading 0; the player
// stands on the row before it, facing the block (+z) within reach.
class MovableBlocks : public testing::Test {
 protected:
  using Edit = std::function<void(tools::LevelDescription&)>;

  void Load(int block_row = 3, const Edit& edit = {}) {
    tools::LevelDescription level = BlockRoom();
    tools::AddMovableBlockFigure(level, kMovableBlockObject);
    tools::AddTwoStateFigure(level, tools::DoorFigure(kDoorObject));
    level.items[0].x = SquareMiddle(0, 3);
    level.items[0].z = SquareMiddle(0, block_row) - 600;
    block_ = AddBlock(level, block_row, 0);
    if (edit) edit(level);
    ASSERT_TRUE(level_.Load(level));
  }

  static int16_t AddBlock(tools::LevelDescription& level, int row, int32_t y,
                          int16_t object = kMovableBlockObject) {
    level.items.push_back(
        ItemRecord{object, 0, SquareMiddle(0, 3), y, SquareMiddle(0, row), 0, 0, 0});
    return static_cast<int16_t>(level.items.size() - 1);
  }

  // The floor GetHeight gives in the middle of square (3, row).
  static int16_t Floor(int row) {
    int16_t room = 0;
    const int32_t x = SquareMiddle(0, 3);
    const int32_t z = SquareMiddle(0, row);
    return GetHeight(FindSector(x, -100, z, &room), x, -100, z);
  }

  static bool Blocked(int box) { return (Boxes[box].overlap_index & kBlocked) != 0; }

  // One game frame: the player with this input, then every active item.
  void Frame(int32_t input) {
    level_.Frame(input);
    RunActiveControls();
  }

  // The player takes hold of the block and holds `input` with action; true once the block
  // has started to move.
  bool Start(int32_t input) {
    Frame(kInputAction);
    if (level_.player().current_anim_state != kStatePushPullReady) return false;
    for (int frame = 0; frame < 20; ++frame) {
      Frame(kInputAction | input);
      if (ItemStatusField(Items[block_]) == kItemActive) return true;
    }
    return false;
  }

  // Frames with action held until the block is at rest again; the frames taken.
  int RunToRest() {
    int frames = 0;
    while (ItemStatusField(Items[block_]) != kItemInactive && frames < 200) {
      Frame(kInputAction);
      ++frames;
    }
    return frames;
  }

  testsupport::PlayerLevel level_;
  int16_t block_ = 0;
};

TEST_F(MovableBlocks, APushMovesTheBlockAndItsFloorOneSquareAway) {
  Load();
  ASSERT_EQ(Floor(3), -1024);
  ASSERT_EQ(Floor(4), 0);
  ASSERT_TRUE(Blocked(2));
  ASSERT_TRUE(Start(kInputForward));
  EXPECT_EQ(level_.player().current_anim_state, kStatePushBlock);
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_EQ(Items[block_].current_anim_state, kBlockPushed);
  // On its way the block's square is free floor.
  EXPECT_EQ(Floor(3), 0);
  EXPECT_FALSE(Blocked(2));

  // The frame that started the push also ran the block's control: 59 more to go.
  EXPECT_EQ(RunToRest(), 59);
  const Item& block = Items[block_];
  EXPECT_EQ(block.pos.x, SquareMiddle(0, 3));
  EXPECT_EQ(block.pos.z, SquareMiddle(0, 4));
  EXPECT_EQ(block.pos.y, 0);
  EXPECT_EQ(Floor(3), 0);
  EXPECT_EQ(Floor(4), -1024);
  EXPECT_FALSE(Blocked(2));
  EXPECT_TRUE(Blocked(3));
  // The player followed into the block's old square and waits at the block again.
  EXPECT_TRUE(level_.RunUntilState(kStatePushPullReady, kInputAction, 3));
  EXPECT_EQ(level_.player().pos.z >> 10, 3);

  // A second push takes it on; the third meets the wall and the player waits.
  ASSERT_TRUE(Start(kInputForward));
  RunToRest();
  EXPECT_EQ(block.pos.z, SquareMiddle(0, 5));
  EXPECT_EQ(Floor(4), 0);
  EXPECT_EQ(Floor(5), -1024);
  ASSERT_TRUE(Start(kInputForward));
  RunToRest();
  ASSERT_EQ(block.pos.z, SquareMiddle(0, 6));
  const int32_t player_z = level_.player().pos.z;
  for (int i = 0; i < 30; ++i) Frame(kInputAction | kInputForward);
  EXPECT_EQ(level_.player().current_anim_state, kStatePushPullReady);
  EXPECT_EQ(ItemStatusField(block), kItemInactive);
  EXPECT_EQ(level_.player().pos.z >> 10, player_z >> 10);
  // Letting go of action lets go of the block; the hands are free once the player stands.
  EXPECT_TRUE(level_.RunUntilState(kStateStop, 0, 20));
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  level_.Frames(15, 0);
  EXPECT_EQ(Player.gun_status, kHandsFree);
}

TEST_F(MovableBlocks, APullBringsTheBlockOneSquareAndThePlayerStepsBack) {
  Load();
  ASSERT_TRUE(Start(kInputBack));
  EXPECT_EQ(level_.player().current_anim_state, kStatePullBlock);
  EXPECT_EQ(Items[block_].current_anim_state, kBlockPulled);
  EXPECT_EQ(RunToRest(), 59);
  EXPECT_EQ(Items[block_].pos.z, SquareMiddle(0, 2));
  EXPECT_EQ(Floor(3), 0);
  EXPECT_EQ(Floor(2), -1024);
  EXPECT_FALSE(Blocked(2));
  EXPECT_TRUE(Blocked(4));
  EXPECT_EQ(level_.player().pos.z >> 10, 1);
}

TEST_F(MovableBlocks, WallsBlocksCeilingsAndStaticMeshesRefuseTheMove) {
  const auto static_at = [](int32_t x, int32_t z, int16_t half) {
    return [=](tools::LevelDescription& level) {
      const auto low = static_cast<int16_t>(-half);
      const BoundingBox box{low, half, -800, 0, low, half};
      level.statics = {StaticRecord{0, 0, box, box, 0}};
      level.rooms[0].statics.push_back(RoomStaticMesh{x, 0, z, 0, 4096, 0});
    };
  };
  const auto square = [](int row, int8_t floor, int8_t ceiling) {
    return [=](tools::LevelDescription& level) {
      level.rooms[0].At(3, row).floor = floor;
      level.rooms[0].At(3, row).ceiling = ceiling;
    };
  };
  struct Case {
    const char* name;
    int block_row;
    int32_t input;
    MovableBlocks::Edit edit;
    bool moves;
  };
  const int32_t kPlayerZ = SquareMiddle(0, 3) - 600;
  const Case cases[] = {
      {"push in the open", 3, kInputForward, {}, true},
      {"pull in the open", 3, kInputBack, {}, true},
      {"push into the wall", 6, kInputForward, {}, false},
      {"push onto another block", 3, kInputForward,
       [](tools::LevelDescription& l) { AddBlock(l, 4, 0); }, false},
      {"push with a block on top", 3, kInputForward,
       [](tools::LevelDescription& l) { AddBlock(l, 3, -1024); }, false},
      {"pull with a block on top", 3, kInputBack,
       [](tools::LevelDescription& l) { AddBlock(l, 3, -1024); }, false},
      {"push under a low ceiling", 3, kInputForward, square(4, 0, -3), false},
      {"push onto a step", 3, kInputForward, square(4, -1, -12), false},
      {"push into a static mesh", 3, kInputForward,
       static_at(SquareMiddle(0, 3), SquareMiddle(0, 4), 40), false},
      {"pull with a wall behind the player", 2, kInputBack, {}, false},
      {"pull with a step behind the player", 3, kInputBack, square(1, -1, -12), false},
      {"pull with a drop behind the player", 3, kInputBack, square(1, 1, -12), false},
      {"pull with no headroom behind the player", 3, kInputBack, square(1, 0, -2), false},
      {"pull with a static mesh behind the player", 3, kInputBack,
       static_at(SquareMiddle(0, 3), kPlayerZ - 1024, 40), false},
      {"push with a static mesh behind the player", 3, kInputForward,
       static_at(SquareMiddle(0, 3), kPlayerZ - 1024, 40), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.block_row, c.edit);
    const Position3D start = Items[block_].pos;
    const int32_t floor = Floor(c.block_row);
    EXPECT_EQ(Start(c.input), c.moves);
    if (c.moves) continue;
    // The player waits, ready, and the block keeps its square and its floor.
    EXPECT_EQ(level_.player().current_anim_state, kStatePushPullReady);
    EXPECT_EQ(Items[block_].pos, start);
    EXPECT_EQ(Floor(c.block_row), floor);
  }
}

TEST_F(MovableBlocks, NothingHappensUnlessThePlayerStandsReadyAtTheBlock) {
  struct Case {
    const char* name;
    int32_t dx, dz;
    uint16_t heading;
    int32_t input;
    int16_t gun_status;
    bool grabs;
  };
  const Case cases[] = {
      {"in reach", 0, 0, 0, kInputAction, kHandsFree, true},
      {"at the far end of reach", 0, -90, 0, kInputAction, kHandsFree, true},
      {"without action", 0, 0, 0, 0, kHandsFree, false},
      {"walking on", 0, 0, 0, kInputAction | kInputForward, kHandsFree, false},
      {"hands busy", 0, 0, 0, kInputAction, kHandsBusy, false},
      {"too far to the side", 320, 0, 0, kInputAction, kHandsFree, false},
      {"too far back", 0, -100, 0, kInputAction, kHandsFree, false},
      {"turned away", 0, 0, 0x4000, kInputAction, kHandsFree, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    Item& player = level_.player();
    player.pos.x += c.dx;
    player.pos.z += c.dz;
    player.pos.y_rot = static_cast<int16_t>(c.heading);
    Player.gun_status = c.gun_status;
    InputFlags = c.input;
    CollisionRecord coll{};
    MovableBlockCollision(block_, &player, &coll);
    EXPECT_EQ(player.current_anim_state == kStatePushPullReady, c.grabs);
    if (!c.grabs) continue;
    // Put against the block's face, turned as it is, hands taken.
    EXPECT_EQ(player.pos.z, SquareMiddle(0, 2) - 512 + 924);
    EXPECT_EQ(Player.gun_status, kHandsBusy);
  }
}

TEST_F(MovableBlocks, ABlockPushedOverADropFallsLandsAndRaisesTheFloorWhereItLands) {
  // The square ahead drops 2048 once the push has begun: the block falls and lands before
  // its push ends. A drop of 5120 outlasts the push: the block finishes the fall first.
  for (const int8_t drop : {8, 20}) {
    SCOPED_TRACE(drop);
    Load();
    ASSERT_TRUE(Start(kInputForward));
    RoomSector(Rooms[0], 3, 4).floor = drop;
    Camera.pos = GameVector{SquareMiddle(0, 3), drop * 256, SquareMiddle(0, 4), 0};
    Camera.bounce = 0;
    RunToRest();
    const Item& block = Items[block_];
    EXPECT_EQ(block.pos.y, drop * 256);
    EXPECT_EQ(block.status & kStatusGravity, 0);
    EXPECT_EQ(block.pos.z >> 10, 4);
    EXPECT_EQ(RoomSector(Rooms[0], 3, 4).floor, drop - 4);
    EXPECT_GT(Camera.bounce, 0);  // the floor shook where it landed
  }
}

TEST_F(MovableBlocks, AOneShotBlockDisappearsAndFreesItsSquare) {
  Load();
  Items[block_].flags |= kItemOneShot;
  ActivateItem(block_);
  MovableBlockControl(block_);
  EXPECT_EQ(Floor(3), 0);
  EXPECT_FALSE(Blocked(2));
  EXPECT_TRUE(Items[block_].flags & kItemKilled);
  for (int16_t n = NextActiveItem; n >= 0; n = Items[n].next_active) EXPECT_NE(n, block_);
}

TEST_F(MovableBlocks, ABlockComingToRestSetsOffTheHeavyTriggerUnderIt) {
  int16_t door = 0;
  Load(3, [&door](tools::LevelDescription& level) {
    level.items.push_back(
        ItemRecord{kDoorObject, 0, SquareMiddle(0, 5), 0, SquareMiddle(0, 5), 0, 0, 0});
    door = static_cast<int16_t>(level.items.size() - 1);
    level.rooms[0].At(3, 4).floor_data_index =
        tools::FloorList()
            .Trigger(kTriggerMoved, TriggerSetupWord(0, false, 0x1f), {{kActionObject, door}})
            .Append(level.floor_data);
  });
  ASSERT_TRUE(Start(kInputForward));
  // Passing over the trigger does nothing; coming to rest on it fires it.
  for (int i = 0; i < 58; ++i) Frame(kInputAction);
  EXPECT_NE(ItemStatusField(Items[door]), kItemActive);
  RunToRest();
  EXPECT_EQ(ItemStatusField(Items[door]), kItemActive);
  EXPECT_EQ(Items[door].flags & kItemCodeBits, kItemCodeBits);
}

TEST_F(MovableBlocks, ASavedGameHasTheBlocksWhereTheyWereAndTheirOldSquaresFree) {
  // A second block, never moved, and a third left invisible by the level.
  int16_t still = 0, hidden = 0;
  const auto extra = [&](tools::LevelDescription& level) {
    still = AddBlock(level, 5, 0);
    hidden = AddBlock(level, 1, 0);
    level.items.back().flags = kItemOneShot;  // in the level file: invisible at start
  };
  Load(3, extra);
  ASSERT_EQ(Floor(1), 0);
  ASSERT_TRUE(Start(kInputForward));
  RunToRest();
  ASSERT_EQ(Floor(4), -1024);
  ClearInventoryRings();
  CreateSaveGame();
  const SaveGameBlock saved = SaveGame;

  Load(3, extra);
  ClearInventoryRings();
  SaveGame = saved;
  ASSERT_EQ(RestoreSaveGame(), 1);
  EXPECT_EQ(Items[block_].pos.z, SquareMiddle(0, 4));
  EXPECT_EQ(Floor(3), 0);
  EXPECT_EQ(Floor(4), -1024);
  EXPECT_FALSE(Blocked(2));
  EXPECT_TRUE(Blocked(3));
  EXPECT_EQ(Items[still].pos.z, SquareMiddle(0, 5));
  EXPECT_EQ(Floor(5), -1024);
  EXPECT_EQ(ItemStatusField(Items[hidden]), kItemInvisible);
  EXPECT_EQ(Floor(1), 0);
}

// The block room with a raising block on (3, 3), heading 0.
class RaisingBlocks : public testing::Test {
 protected:
  void SetUp() override {
    tools::LevelDescription level = BlockRoom();
    tools::AddRaisingBlockFigure(level, kRaisingBlockObject);
    level.items.push_back(
        ItemRecord{kRaisingBlockObject, 0, SquareMiddle(0, 3), 0, SquareMiddle(0, 3), 0, 0, 0});
    block_ = static_cast<int16_t>(level.items.size() - 1);
    ASSERT_TRUE(level_.Load(level));
  }

  static int8_t Floor(int row) { return RoomSector(Rooms[0], 3, row).floor; }

  // Control frames with the trigger on or off until the block rests in `state`; the frames.
  int RunUntilRest(bool triggered, int16_t state) {
    Item& block = Items[block_];
    block.flags = triggered ? kItemCodeBits : 0;
    int frames = 0;
    do {
      RaisingBlockControl(block_);
      ++frames;
    } while (block.current_anim_state != state && frames < 200);
    return frames;
  }

  testsupport::PlayerLevel level_;
  int16_t block_ = 0;
};

TEST_F(RaisingBlocks, TriggeredItMovesWithItsFloorAndGoesBackWhenTheTriggerEnds) {
  Item& block = Items[block_];
  EXPECT_EQ(Floor(3), -8);
  EXPECT_TRUE(Boxes[2].overlap_index & kBlocked);
  // Untriggered in its first rest, nothing changes.
  RaisingBlockControl(block_);
  EXPECT_EQ(Floor(3), -8);
  EXPECT_EQ(block.current_anim_state, kRaisingBlockDown);

  block.flags = kItemCodeBits;
  RaisingBlockControl(block_);
  EXPECT_EQ(block.goal_anim_state, kRaisingBlockUp);
  EXPECT_EQ(Floor(3), 0);  // free while it moves
  EXPECT_FALSE(Boxes[2].overlap_index & kBlocked);
  // Still triggered while it moves: no second change.
  RaisingBlockControl(block_);
  EXPECT_EQ(Floor(3), 0);
  EXPECT_EQ(Floor(4), 0);

  EXPECT_EQ(RunUntilRest(true, kRaisingBlockUp), 59);
  EXPECT_EQ(ItemStatusField(block), kItemActive);
  EXPECT_EQ(block.pos.x, SquareMiddle(0, 3));
  EXPECT_EQ(block.pos.z, SquareMiddle(0, 4));
  EXPECT_EQ(Floor(3), 0);
  EXPECT_EQ(Floor(4), -8);
  EXPECT_TRUE(Boxes[3].overlap_index & kBlocked);
  // Resting while triggered changes nothing.
  RaisingBlockControl(block_);
  EXPECT_EQ(Floor(4), -8);

  RunUntilRest(false, kRaisingBlockDown);
  EXPECT_EQ(block.pos.z, SquareMiddle(0, 3));
  EXPECT_EQ(Floor(3), -8);
  EXPECT_EQ(Floor(4), 0);
  EXPECT_FALSE(Boxes[3].overlap_index & kBlocked);
  EXPECT_TRUE(Boxes[2].overlap_index & kBlocked);
}

TEST_F(RaisingBlocks, ASavedGameHasTheBlockAndItsFloorWhereTheyWere) {
  const struct {
    const char* name;
    int frames;  // further frames triggered before the save
    int8_t floor3, floor4;
  } cases[] = {
      {"at rest", 0, 0, -8},
      {"on the way back", 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Items[block_].flags = kItemCodeBits;
    RunUntilRest(true, kRaisingBlockUp);
    Items[block_].flags = 0;
    for (int i = 0; i < c.frames; ++i) RaisingBlockControl(block_);
    ClearInventoryRings();
    CreateSaveGame();
    const SaveGameBlock saved = SaveGame;
    SetUp();
    ClearInventoryRings();
    SaveGame = saved;
    ASSERT_EQ(RestoreSaveGame(), 1);
    EXPECT_EQ(Floor(3), c.floor3);
    EXPECT_EQ(Floor(4), c.floor4);
  }
}

TEST_F(RaisingBlocks, AnOffGridBlockIsCentredOnItsSquareWhenItsMoveEnds) {
  Item& block = Items[block_];
  block.pos.x += 100;
  block.pos.z -= 30;
  RunUntilRest(true, kRaisingBlockUp);
  EXPECT_EQ(block.pos.x, SquareMiddle(0, 3));
  EXPECT_EQ(block.pos.z, SquareMiddle(0, 4));
}

// Room 0 (8 x 8, floor 0) with its flipped twin room 1 (floor 2, that is 512 lower); a
// movable block on room 0's (2, 2) and a raising block on its (4, 4).
TEST(BlocksAndTheFlipMap, EachSwapMovesTheBlocksFloorsToTheGeometryInPlace) {
  tools::LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 8, 8, 0, -16), testsupport::WalledRoom(0, 0, 8, 8, 2, -16)});
  level.rooms[0].flipped_room = 1;
  tools::AddMovableBlockFigure(level, kMovableBlockObject);
  tools::AddRaisingBlockFigure(level, kRaisingBlockObject);
  level.items.push_back(
      ItemRecord{kMovableBlockObject, 0, SquareMiddle(0, 2), 0, SquareMiddle(0, 2), 0, 0, 0});
  level.items.push_back(
      ItemRecord{kRaisingBlockObject, 0, SquareMiddle(0, 4), 0, SquareMiddle(0, 4), 0, 0, 0});
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  FlipStatus = 0;
  const Room normal = Rooms[0];
  const Room flipped = Rooms[1];
  const auto floors = [](const Room& room) {
    return std::pair<int, int>{RoomSector(room, 2, 2).floor, RoomSector(room, 4, 4).floor};
  };
  ASSERT_EQ(floors(normal), (std::pair<int, int>{-4, -8}));
  ASSERT_EQ(floors(flipped), (std::pair<int, int>{2, 2}));
  SwapFlipRooms();
  EXPECT_EQ(floors(normal), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(floors(flipped), (std::pair<int, int>{2 - 4, 2 - 8}));
  // Heights asked of room 0 now see the flipped geometry with the blocks on it.
  int16_t room = 0;
  const int32_t x = SquareMiddle(0, 2);
  EXPECT_EQ(GetHeight(FindSector(x, -100, x, &room), x, -100, x), -512);
  SwapFlipRooms();
  EXPECT_EQ(floors(normal), (std::pair<int, int>{-4, -8}));
  EXPECT_EQ(floors(flipped), (std::pair<int, int>{2, 2}));
}

}  // namespace
