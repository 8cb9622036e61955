// Collision of the player with items on a small level from our writer: the pass over the
// nearby rooms, pushes out of boxes on every side, hits from pushes and from points, the
// interaction bounds with their angle limits, and the moves into position in front of an item.
#include "world/item_collision.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/inventory.h"
#include "platform/game_system.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/world/room_levels.h"
#include "world/collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int16_t kBlockObject = 47;
constexpr int16_t kCreatureObject = 7;
constexpr int16_t kTrapObject = 36;
constexpr int16_t kProbeObject = 150;
constexpr int32_t kRadius = 100;
constexpr int32_t kItemX = 3584, kItemZ = 3584;

// Room 0: 7 x 7 squares from the origin, open squares 1..5, floor 0, ceiling -2048; its east
// wall column leads into room 1 on rows 2..4. Room 1 starts at x 5120.
tools::LevelDescription ItemLevel() {
  tools::LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 7, 7, 0, -8), testsupport::WalledRoom(5120, 0, 4, 7, 0, -8)});
  for (int zi = 2; zi <= 4; ++zi) {
    testsupport::AddPortal(level, 0, 6, zi, 1);
    testsupport::AddPortal(level, 1, 0, zi, 0);
  }
  // The doorway between the two, for the rooms the collision pass looks into.
  level.rooms[0].doors = {RoomDoor{
      1, {-1, 0, 0}, {{6144, -2048, 2048}, {6144, -2048, 5120}, {6144, 0, 5120}, {6144, 0, 2048}}}};
  level.rooms[1].doors = {RoomDoor{
      0, {1, 0, 0}, {{1024, -2048, 5120}, {1024, -2048, 2048}, {1024, 0, 2048}, {1024, 0, 5120}}}};
  // The player and one item of each kind the tests need, all in room 0 to start with; their
  // shapes are installed once the level is in.
  for (const int16_t object : {kBlockObject, kCreatureObject, kTrapObject, kProbeObject}) {
    level.objects.push_back(ObjectRecord{object, 1, 0, 0, 0, 0});
    level.items.push_back(ItemRecord{object, 0, kItemX, 0, kItemZ, 0, 0, 0});
  }
  return level;
}

// An object of one mesh whose sphere has the given radius, with a box of two keyframes.
testsupport::SkeletonObject BoxObject(BoundingBox bounds, int16_t sphere) {
  testsupport::SkeletonObject object;
  object.meshes = {testsupport::TriangleMesh(1, sphere)};
  object.keyframes = {{bounds, {}, {0}}, {bounds, {}, {0}}};
  return object;
}

int calls_offered = 0;
std::vector<int16_t> offered;
void RecordOffer(int16_t item_number, Item*, CollisionRecord*) {
  ++calls_offered;
  offered.push_back(item_number);
}

class ItemCollision : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixture_.Load(ItemLevel()), 1) << MessageBuffer;
    // The player: a body of 762 by 200; items: a block 600 wide and 400 deep.
    testsupport::InstallSkeletons({
        {0, BoxObject({-100, 100, -762, 0, -100, 100}, 100)},
        {kBlockObject, BoxObject({-300, 300, -500, 0, -200, 200}, 400)},
        {kCreatureObject, BoxObject({-300, 300, -500, 0, -200, 200}, 400)},
        {kTrapObject, BoxObject({-300, 300, -500, 0, -200, 200}, 400)},
        {kProbeObject, BoxObject({-300, 300, -500, 0, -200, 200}, 400)},
    });
    // A creature's start-up turns it a little at random: every item here stands square.
    for (int i = 0; i < LevelItemCount; ++i) {
      Items[i].anim_number = ObjectTypeTable[Items[i].object_number].anim_index;
      Items[i].frame_number = 0;
      Items[i].pos.y_rot = 0;
    }
    PlayerItem = &Items[0];
    player_ = PlayerItem;
    Player = PlayerData{};
    calls_offered = 0;
    offered.clear();
  }

  Item& ItemOf(int16_t object) {
    for (int i = 1; i < LevelItemCount; ++i) {
      if (Items[i].object_number == object) return Items[i];
    }
    return Items[0];
  }

  // Puts the player at (x, z) and a record whose old position is there.
  CollisionRecord PlayerAt(int32_t x, int32_t z, uint16_t heading = 0) {
    player_->pos = Position3D{x, 0, z, 0, heading, 0};
    CollisionRecord coll{};
    coll.radius = kRadius;
    coll.old_x = x;
    coll.old_z = z;
    coll.flags = kEnableBaddiePush | kEnableSpaz;
    return coll;
  }

  testsupport::LevelFixture fixture_;
  Item* player_ = nullptr;
};

TEST_F(ItemCollision, PushGoesOutThroughTheNearestSide) {
  struct Case {
    const char* name;
    uint16_t item_heading;
    int32_t dx, dz;  // player from the item, world
    int big;
    int32_t x, z;  // player after, from the item
  };
  const Case cases[] = {
      {"apart on the right", 0, 400, 0, 0, 400, 0},
      {"apart beyond the widened box", 0, 450, 0, 1, 450, 0},
      {"inside near the right side", 0, 250, 0, 0, 300, 0},
      {"inside near the left side", 0, -280, 30, 0, -300, 30},
      {"inside near the front", 0, 10, 180, 0, 10, 200},
      {"inside near the back", 0, -10, -190, 0, -10, -200},
      {"widened box pushes by the radius", 0, 350, 0, 1, 400, 0},
      {"widened box pushes out of the left by the radius", 0, -350, 10, 1, -400, 10},
      {"widened box pushes out of the front by the radius", 0, 10, 250, 1, 10, 300},
      {"widened box pushes out of the back by the radius", 0, -10, -250, 1, -10, -300},
      {"turned item pushes along its own front", 0x4000, 150, 0, 0, 200, 0},
      {"turned item, player beyond its depth", 0x4000, 250, 0, 0, 250, 0},
  };
  Item& block = ItemOf(kBlockObject);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block.pos.y_rot = c.item_heading;
    CollisionRecord coll = PlayerAt(kItemX + c.dx, kItemZ + c.dz);
    ItemPushPlayer(&block, player_, &coll, 0, c.big);
    EXPECT_EQ(player_->pos.x - kItemX, c.x);
    EXPECT_EQ(player_->pos.z - kItemZ, c.z);
    EXPECT_EQ(Player.hit_frame, 0);
  }
}

TEST_F(ItemCollision, EqualLeftAndRightGoesLeft) {
  Item& block = ItemOf(kBlockObject);
  // A box as deep as it is wide gives front and back no say.
  testsupport::InstallSkeletons({
      {0, BoxObject({-100, 100, -762, 0, -100, 100}, 100)},
      {kBlockObject, BoxObject({-300, 300, -500, 0, -500, 500}, 400)},
  });
  CollisionRecord coll = PlayerAt(kItemX, kItemZ);
  ItemPushPlayer(&block, player_, &coll, 0, 0);
  EXPECT_EQ(player_->pos.x, kItemX - 300);
  EXPECT_EQ(player_->pos.z, kItemZ);
}

TEST_F(ItemCollision, PushIntoAWallIsUndone) {
  Item& block = ItemOf(kBlockObject);
  block.pos.x = 1200;
  // The left side of the box lies in the wall column.
  CollisionRecord coll = PlayerAt(1100, kItemZ);
  ItemPushPlayer(&block, player_, &coll, 0, 0);
  EXPECT_EQ(player_->pos.x, 1100);
  EXPECT_EQ(player_->pos.z, kItemZ);

  // Pushed into open floor, the record's old position follows the player.
  block.pos.x = kItemX;
  coll = PlayerAt(kItemX + 250, kItemZ);
  ItemPushPlayer(&block, player_, &coll, 0, 0);
  EXPECT_EQ(player_->pos.x, kItemX + 300);
  EXPECT_EQ(coll.old_x, kItemX + 300);
}

TEST_F(ItemCollision, CreaturesPushAndJoltOnlyWhileAlive) {
  struct Case {
    const char* name;
    int16_t hit_points;
    uint16_t flags;
    bool pushed;
    int16_t hit_frame, direction;
  };
  const Case cases[] = {
      {"alive", 10, kEnableBaddiePush | kEnableSpaz, true, 1, 2},
      {"dead", 0, kEnableBaddiePush | kEnableSpaz, true, 0, -1},
      {"alive, no jolt asked", 10, kEnableBaddiePush, true, 0, -1},
      {"pushes not allowed", 10, kEnableSpaz, false, 0, -1},
  };
  Item& creature = ItemOf(kCreatureObject);
  const auto number = static_cast<int16_t>(&creature - Items);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player = PlayerData{};
    creature.hit_points = c.hit_points;
    // The player faces the creature from its back side.
    CollisionRecord coll = PlayerAt(kItemX, kItemZ - 150);
    coll.flags = c.flags;
    CreatureBodyCollision(number, player_, &coll);
    EXPECT_EQ(player_->pos.z, c.pushed ? kItemZ - 200 : kItemZ - 150);
    EXPECT_EQ(Player.hit_frame, c.hit_frame);
    EXPECT_EQ(Player.hit_direction, c.direction);
  }
}

TEST_F(ItemCollision, DoorsJoltOnlyWhileChangingState) {
  Item& door = ItemOf(kBlockObject);
  const auto number = static_cast<int16_t>(&door - Items);
  for (const bool moving : {false, true}) {
    Player = PlayerData{};
    door.current_anim_state = 0;
    door.goal_anim_state = moving ? 1 : 0;
    // Within the radius of the box: the big push takes the player out by it.
    CollisionRecord coll = PlayerAt(kItemX + 350, kItemZ);
    MovingObjectCollision(number, player_, &coll);
    EXPECT_EQ(player_->pos.x, kItemX + 400);
    EXPECT_EQ(Player.hit_frame, moving ? 1 : 0);
  }
}

TEST_F(ItemCollision, TrapsTouchWithoutPushingOnceDeactivated) {
  Item& trap = ItemOf(kTrapObject);
  const auto number = static_cast<int16_t>(&trap - Items);
  struct Case {
    const char* name;
    uint16_t status;
    bool touched, pushed;
  };
  const Case cases[] = {
      {"active", kItemActive, true, true},
      {"deactivated", kItemDeactivated, true, false},
      {"invisible", kItemInvisible, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetItemStatusField(trap, c.status);
    trap.touch_bits = 0;
    CollisionRecord coll = PlayerAt(kItemX + 250, kItemZ);
    TrapObjectCollision(number, player_, &coll);
    EXPECT_EQ(trap.touch_bits != 0, c.touched);
    EXPECT_EQ(player_->pos.x, c.pushed ? kItemX + 400 : kItemX + 250);
  }
}

TEST_F(ItemCollision, BoundsOverlapNeedsHeightAndTheWidenedBox) {
  struct Case {
    const char* name;
    int32_t dx, dy, dz, radius;
    int result;
  };
  const Case cases[] = {
      {"centre", 0, 0, 0, 0, 1},
      {"on the right edge", 300, 0, 0, 0, 1},
      {"just beyond it", 301, 0, 0, 0, 0},
      {"within the radius", 350, 0, 0, 100, 1},
      {"beyond the radius", 401, 0, 0, 100, 0},
      {"standing on top", 0, -500, 0, 0, 0},
      {"feet just inside the top", 0, -499, 0, 0, 1},
      {"head just under the bottom", 0, 762, 0, 0, 0},
  };
  Item& block = ItemOf(kBlockObject);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerAt(kItemX + c.dx, kItemZ + c.dz);
    player_->pos.y = c.dy;
    EXPECT_EQ(BoundsOverlap(&block, player_, c.radius), c.result);
  }
}

TEST_F(ItemCollision, OnlyNearCollidableItemsAreOffered) {
  struct Case {
    const char* name;
    int32_t dx, dy, dz;
    uint16_t status_field;
    bool collidable;
    bool offered;
  };
  const Case cases[] = {
      {"near", 1000, 0, 1000, kItemActive, true, true},
      {"4095 away", 4095, 0, 0, kItemActive, true, true},
      {"4096 away", 4096, 0, 0, kItemActive, true, false},
      {"4095 the other way", -4095, 0, 0, kItemActive, true, true},
      {"4096 the other way", -4096, 0, 0, kItemActive, true, false},
      {"4096 above", 0, -4096, 0, kItemActive, true, false},
      {"4096 ahead", 0, 0, 4096, kItemActive, true, false},
      {"4096 below", 0, 4096, 0, kItemActive, true, false},
      {"4096 behind", 0, 0, -4096, kItemActive, true, false},
      {"not collidable", 100, 0, 100, kItemActive, false, false},
      {"invisible", 100, 0, 100, kItemInvisible, true, false},
  };
  Item& probe = ItemOf(kProbeObject);
  ObjectTypeTable[kProbeObject].collision = RecordOffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_offered = 0;
    PlayerAt(1536, 1536);
    player_->hit_points = 1000;
    probe.pos = Position3D{1536 + c.dx, c.dy, 1536 + c.dz, 0, 0, 0};
    SetItemStatusField(probe, c.status_field);
    probe.status = static_cast<uint16_t>(c.collidable ? probe.status | kStatusCollidable
                                                      : probe.status & ~kStatusCollidable);
    CollisionRecord coll{};
    PlayerItemCollision(player_, &coll);
    EXPECT_EQ(calls_offered, c.offered ? 1 : 0);
  }
}

TEST_F(ItemCollision, RoomsBehindThePortalsAreSearchedToo) {
  Item& probe = ItemOf(kProbeObject);
  const auto number = static_cast<int16_t>(&probe - Items);
  ObjectTypeTable[kProbeObject].collision = RecordOffer;
  probe.pos = Position3D{5120 + 1536, 0, 3584, 0, 0, 0};
  MoveItemToRoom(number, 1);
  PlayerAt(4608, 3584);
  player_->hit_points = 1000;
  CollisionRecord coll{};
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ(calls_offered, 1);

  // A dead player meets nothing.
  calls_offered = 0;
  player_->hit_points = 0;
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ(calls_offered, 0);
}

TEST_F(ItemCollision, ARoomWithManyPortalsListsNoMoreThanItsPlaces) {
  Item& probe = ItemOf(kProbeObject);
  const auto number = static_cast<int16_t>(&probe - Items);
  ObjectTypeTable[kProbeObject].collision = RecordOffer;
  probe.pos = Position3D{5120 + 1536, 0, 3584, 0, 0, 0};
  MoveItemToRoom(number, 1);
  // 30 portals, every one into room 1: the list holds the player's room and 19 more.
  std::vector<RoomDoor> doors(30, Rooms[0].doors[0]);
  Rooms[0].doors = doors.data();
  Rooms[0].door_count = 30;
  PlayerAt(4608, 3584);
  player_->hit_points = 1000;
  CollisionRecord coll{};
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ(calls_offered, 19);
  for (const int16_t n : offered) EXPECT_EQ(n, number);
}

TEST_F(ItemCollision, HitsFromAPointHoldTheFlinchAtItsLongest) {
  // The blow comes from straight behind the player, who faces +z.
  const Position3D source{1536, 0, 1000, 0, 0, 0};
  Player.hit_effect_source = &source;
  PlayerAt(1536, 1536);
  player_->hit_points = 1000;
  CollisionRecord coll{};
  for (int frame = 1; frame <= 40; ++frame) {
    Player.hit_effect_count = 1;
    PlayerItemCollision(player_, &coll);
    EXPECT_EQ(Player.hit_frame, frame < 34 ? frame : 34);
    EXPECT_EQ(Player.hit_direction, 0);
    EXPECT_EQ(Player.hit_effect_count, 0);
  }
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ(Player.hit_frame, 0);
  EXPECT_EQ(Player.hit_direction, -1);

  // From the right of a player facing +z: quadrant 1 or 3 by the side.
  const Position3D right{2536, 0, 1536, 0, 0, 0};
  const Position3D left{536, 0, 1536, 0, 0, 0};
  Player.hit_effect_source = &right;
  Player.hit_effect_count = 1;
  PlayerItemCollision(player_, &coll);
  const int16_t from_right = Player.hit_direction;
  Player.hit_effect_source = &left;
  Player.hit_effect_count = 1;
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ((from_right + 2) % 4, Player.hit_direction);
  EXPECT_EQ(from_right % 2, 1);
}

TEST_F(ItemCollision, TheRingsChoiceLastsOnePass) {
  InventoryChoice.chosen_object = 84;
  PlayerAt(1536, 1536);
  player_->hit_points = 1000;
  CollisionRecord coll{};
  PlayerItemCollision(player_, &coll);
  EXPECT_EQ(InventoryChoice.chosen_object, -1);
  EXPECT_EQ(player_->status & kStatusHit, 0);
}

TEST_F(ItemCollision, InteractionBoundsTestPositionAndAngles) {
  // In front of a switch facing +x: the player stands 200 to 300 before it, within 100 to
  // either side, turned the same way within 10 degrees.
  const InteractionBounds bounds{-100, 100, -50, 50, -300, -200, -1820, 1820, -1820, 1820, 0, 0};
  struct Case {
    const char* name;
    int32_t dx, dy, dz;
    uint16_t heading;
    uint16_t x_rot;
    int result;
  };
  const Case cases[] = {
      {"in front", -250, 0, 0, 0x4000, 0, 1},
      {"at the near limit", -200, 0, 0, 0x4000, 0, 1},
      {"too near", -199, 0, 0, 0x4000, 0, 0},
      {"too far", -301, 0, 0, 0x4000, 0, 0},
      {"to the side on the limit", -250, 0, 100, 0x4000, 0, 1},
      {"too far to the side", -250, 0, 101, 0x4000, 0, 0},
      {"too high", -250, -51, 0, 0x4000, 0, 0},
      {"turned 10 degrees", -250, 0, 0, 0x4000 + 1820, 0, 1},
      {"turned 10 degrees the other way", -250, 0, 0, 0x4000 - 1820, 0, 1},
      {"turned too far", -250, 0, 0, 0x4000 + 1821, 0, 0},
      {"behind the switch", 250, 0, 0, 0x4000, 0, 0},
      {"tilted", -250, 0, 0, 0x4000, 2000, 0},
  };
  Item& item = ItemOf(kBlockObject);
  item.pos = Position3D{kItemX, -512, kItemZ, 0, 0x4000, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_->pos = Position3D{kItemX + c.dx, -512 + c.dy, kItemZ + c.dz, c.x_rot, c.heading, 0};
    EXPECT_EQ(TestPlayerPosition(&bounds, &item, player_), c.result);
  }
}

TEST_F(ItemCollision, AlignmentPutsThePlayerAtTheTurnedOffset) {
  Item& item = ItemOf(kBlockObject);
  item.pos = Position3D{kItemX, -256, kItemZ, 0, 0x4000, 0};
  const ItemOffset offset{0, 0, -300};
  player_->pos = Position3D{1000, 0, 1000, 100, 0x1234, 5};
  AlignPlayerToItem(&offset, &item, player_);
  EXPECT_EQ(player_->pos, (Position3D{kItemX - 300, -256, kItemZ, 0, 0x4000, 0}));

  item.pos.y_rot = 0x8000;
  AlignPlayerToItem(&offset, &item, player_);
  EXPECT_EQ(player_->pos, (Position3D{kItemX, -256, kItemZ + 300, 0, 0x8000, 0}));
}

TEST_F(ItemCollision, MovingToAnItemTakesFramesOfStepAndTurn) {
  Item& item = ItemOf(kBlockObject);
  item.pos = Position3D{kItemX, 0, kItemZ, 0, 0, 0};
  const ItemOffset offset{0, 0, -300};
  // 100 units away along x and 1000 of heading off: 16 a frame arrives on the 7th frame.
  player_->pos = Position3D{kItemX + 100, 0, kItemZ - 300, 0, 1000, 0};
  int frames = 0;
  int arrived = 0;
  while (!arrived && frames < 20) {
    arrived = MovePlayerToItem(&offset, &item, player_);
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(player_->pos.x, kItemX + 84);
      EXPECT_EQ(player_->pos.y_rot, 1000 - 364);
    }
  }
  EXPECT_EQ(frames, 7);
  EXPECT_EQ(player_->pos, (Position3D{kItemX, 0, kItemZ - 300, 0, 0, 0}));
}

TEST(MoveTowardsPosition, StepsAndTurnsToTheTarget) {
  struct Case {
    const char* name;
    Position3D from, to;
    int calls;  // until arrival
  };
  const Case cases[] = {
      {"10 away in one step", {0, 0, 0, 0, 0, 0}, {6, 0, 8, 0, 0, 0}, 1},
      {"exactly one step", {0, 0, 0, 0, 0, 0}, {0, 16, 0, 0, 0, 0}, 1},
      {"two steps", {0, 0, 0, 0, 0, 0}, {0, 0, 17, 0, 0, 0}, 2},
      {"heading 1000 off", {0, 0, 0, 0, 1000, 0}, {0, 0, 0, 0, 0, 0}, 3},
      {"turn across zero", {0, 0, 0, 0xFF00, 0, 0}, {0, 0, 0, 0x0100, 0, 0}, 2},
      {"roll 364 off", {0, 0, 0, 0, 0, 364}, {0, 0, 0, 0, 0, 0}, 1},
      {"already there", {5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position3D p = c.from;
    int calls = 0;
    int arrived = 0;
    while (!arrived && calls < 10) {
      arrived = MoveTowardsPosition(&p, &c.to, 16, 364);
      ++calls;
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(p, c.to);
  }
  // A partial step moves along the line by truncating division.
  Position3D p{0, 0, 0, 0, 0, 0};
  const Position3D far{30, 0, 40, 0, 0, 0};
  EXPECT_EQ(MoveTowardsPosition(&p, &far, 16, 364), 0);
  EXPECT_EQ(p.x, 30 * 16 / 50);
  EXPECT_EQ(p.z, 40 * 16 / 50);
}

}  // namespace
