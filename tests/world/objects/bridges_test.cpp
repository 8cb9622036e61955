// Bridges and the drawbridge as floors and ceilings: walked across through the floor queries
// of a written level, at a table of points along each kind and each heading.
#include "world/objects/bridges.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/world/room_levels.h"
#include "tools/object_figures.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/objects/doors.h"
#include "world/player/player.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;

constexpr int16_t kDrawbridge = 41;
constexpr int16_t kFlat = 68;
constexpr int16_t kTilt1 = 69;
constexpr int16_t kTilt2 = 70;
constexpr int32_t kDeck = -512;  // every bridge's y
constexpr int16_t kPitFloor = 1024;
constexpr int16_t kRoomCeiling = -2048;

// A 7 x 3 room over a pit (floor 1024, ceiling -2048). Squares (1, 1) to (5, 1) name one
// item each in their floor data; the item stands on its own square, except the drawbridge,
// which is hinged on (1, 1) and lies over (2, 1) and (3, 1) when down.
class Bridges : public testing::Test {
 protected:
  void Load(int16_t object, int16_t heading) {
    level_ = testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 7, 3, 4, -8)});
    level_.items[0].y = 0;
    if (object == kDrawbridge) {
      tools::AddTwoStateFigure(level_, tools::DoorFigure(kDrawbridge));
    } else {
      level_.objects.push_back(ObjectRecord{object, 1, 0, 0, 0, 0});
    }
    const int xi = object == kDrawbridge ? 1 : 3;
    level_.items.push_back(
        ItemRecord{object, 0, SquareMiddle(0, xi), kDeck, SquareMiddle(0, 1), heading, 0, 0});
    item_ = static_cast<int16_t>(level_.items.size() - 1);
    for (int x = 1; x <= 5; ++x) {
      level_.rooms[0].At(x, 1).floor_data_index =
          FloorList()
              .Trigger(0, TriggerSetupWord(0, false, 0x1f), {{kActionObject, item_}})
              .Append(level_.floor_data);
    }
    ASSERT_EQ(fixture_.Load(level_), 1) << MessageBuffer;
  }

  static int16_t Floor(int32_t x, int32_t y) {
    int16_t room = 0;
    const int32_t z = SquareMiddle(0, 1);
    return GetHeight(FindSector(x, y, z, &room), x, y, z);
  }

  static int16_t Ceiling(int32_t x, int32_t y) {
    int16_t room = 0;
    const int32_t z = SquareMiddle(0, 1);
    return GetCeiling(FindSector(x, y, z, &room), x, y, z);
  }

  testsupport::LevelFixture fixture_;
  tools::LevelDescription level_;
  int16_t item_ = 0;
};

struct WalkCase {
  const char* name;
  int16_t object;
  uint16_t heading;
  int32_t x;  // along the bridge's square, (3, 1) spans x 3072 to 4095
  int16_t surface;
};

class BridgeWalk : public Bridges, public testing::WithParamInterface<WalkCase> {};

TEST_P(BridgeWalk, StandsOnTheSurfaceAndSeesItsUndersideFromBelow) {
  const WalkCase& c = GetParam();
  Load(c.object, static_cast<int16_t>(c.heading));
  // From above, and exactly at the surface, the bridge is the floor; the room's ceiling stays.
  EXPECT_EQ(Floor(c.x, c.surface - 300), c.surface);
  EXPECT_EQ(Floor(c.x, c.surface), c.surface);
  EXPECT_EQ(Ceiling(c.x, c.surface - 300), kRoomCeiling);
  // From below, the floor is the pit's and the ceiling the bridge's underside.
  EXPECT_EQ(Floor(c.x, c.surface + 1), kPitFloor);
  EXPECT_EQ(Ceiling(c.x, c.surface + 1), c.surface + 256);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BridgeWalk,
    testing::Values(WalkCase{"flat west edge", kFlat, 0, 3072, kDeck},
                    WalkCase{"flat east edge", kFlat, 0x4000, 4095, kDeck},
                    // Heading 0 slopes along x: the offset is (1024 - x) mod 1024.
                    WalkCase{"tilt1 heading 0 at the edge", kTilt1, 0, 3072, kDeck},
                    WalkCase{"tilt1 heading 0 one unit in", kTilt1, 0, 3073, kDeck + 255},
                    WalkCase{"tilt1 heading 0 middle", kTilt1, 0, 3584, kDeck + 128},
                    WalkCase{"tilt1 heading 0 far side", kTilt1, 0, 4095, kDeck},
                    WalkCase{"tilt1 heading 0x8000 middle", kTilt1, 0x8000, 3584, kDeck + 128},
                    WalkCase{"tilt1 heading 0x8000 far side", kTilt1, 0x8000, 4095, kDeck + 255},
                    WalkCase{"tilt2 heading 0x8000 a quarter in", kTilt2, 0x8000, 3328,
                             kDeck + 128},
                    WalkCase{"tilt2 heading 0x8000 far side", kTilt2, 0x8000, 4095, kDeck + 511},
                    WalkCase{"tilt2 heading 0 a quarter in", kTilt2, 0, 3328, kDeck + 384},
                    // Along z the point sits at z 1536 (the middle of row 1).
                    WalkCase{"tilt1 heading 0x4000", kTilt1, 0x4000, 3300, kDeck + 128},
                    WalkCase{"tilt2 heading 0xC000", kTilt2, 0xC000, 3300, kDeck + 256}),
    [](const testing::TestParamInfo<WalkCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(BridgeOffset, RunsFromTheLowEdgeForEachHeading) {
  const struct {
    uint16_t heading;
    int32_t x, z, offset;
  } cases[] = {
      {0, 1024 + 100, 0, 924},  {0x8000, 1024 + 100, 0, 100},
      {0x4000, 0, 2048 + 7, 7}, {0xC000, 0, 2048 + 7, 1017},
      {0, 2048, 0, 0},          {0x2000, 1500, 1500, 0},  // off the grid: flat
  };
  for (const auto& c : cases) {
    Item item{};
    item.pos.y_rot = c.heading;
    EXPECT_EQ(GetBridgeOffset(&item, c.x, c.z), c.offset) << c.heading << " " << c.x;
  }
}

TEST_F(Bridges, DrawbridgeIsAFloorOverItsTwoSquaresOnlyWhileDown) {
  // Hinged on (1, 1) facing -x (0xC000 lies over x + 1 and x + 2).
  Load(kDrawbridge, static_cast<int16_t>(0xC000));
  Item& bridge = Items[item_];
  const struct {
    int xi;
    bool on;
  } squares[] = {{1, false}, {2, true}, {3, true}, {4, false}, {5, false}};
  for (int16_t state : {0, 1}) {
    bridge.current_anim_state = state;
    for (const auto& s : squares) {
      const bool deck = state == 1 && s.on;
      const int32_t x = SquareMiddle(0, s.xi);
      EXPECT_EQ(IsOnDrawbridge(&bridge, SquareMiddle(0, 1), x), s.on) << s.xi;
      EXPECT_EQ(Floor(x, kDeck - 10), deck ? kDeck : kPitFloor) << state << " " << s.xi;
      EXPECT_EQ(Ceiling(x, kDeck + 10), deck ? kDeck + 256 : kRoomCeiling) << state << " " << s.xi;
    }
    // Off its row the drawbridge is never underfoot.
    EXPECT_FALSE(IsOnDrawbridge(&bridge, SquareMiddle(0, 0), SquareMiddle(0, 2)));
  }
}

TEST(DrawbridgeSquares, LieAgainstEachHeading) {
  const struct {
    uint16_t heading;
    int dx, dz;
  } cases[] = {{0, 0, -1}, {0x8000, 0, 1}, {0x4000, -1, 0}, {0xC000, 1, 0}};
  for (const auto& c : cases) {
    Item item{};
    item.pos = {5 * 1024 + 512, 0, 5 * 1024 + 512, 0, c.heading, 0};
    for (int step = -3; step <= 3; ++step) {
      const int32_t x = item.pos.x + step * c.dx * 1024;
      const int32_t z = item.pos.z + step * c.dz * 1024;
      EXPECT_EQ(IsOnDrawbridge(&item, z, x), step == 1 || step == 2) << c.heading << " " << step;
    }
  }
}

TEST_F(Bridges, DrawbridgePushesThePlayerOnlyWhileUp) {
  Load(kDrawbridge, 0);
  // A player 200 across and a raised bridge 600 across, each one mesh with its sphere.
  const auto box = [](BoundingBox bounds, int16_t sphere) {
    testsupport::SkeletonObject object;
    object.meshes = {testsupport::TriangleMesh(1, sphere)};
    object.keyframes = {{bounds, {}, {0}}, {bounds, {}, {0}}};
    return object;
  };
  testsupport::InstallSkeletons({{0, box({-100, 100, -762, 0, -100, 100}, 100)},
                                 {kDrawbridge, box({-300, 300, -500, 0, -200, 200}, 400)}});
  Item& bridge = Items[item_];
  Item& player = Items[0];
  for (Item* item : {&bridge, &player}) {
    item->anim_number = ObjectTypeTable[item->object_number].anim_index;
    item->frame_number = 0;
  }
  PlayerItem = &player;
  for (int16_t state : {0, 1}) {
    Player = PlayerData{};
    bridge.current_anim_state = bridge.goal_anim_state = state;
    player.pos = {bridge.pos.x + 250, kDeck, bridge.pos.z, 0, 0, 0};
    CollisionRecord coll{};
    coll.radius = 100;
    coll.old_x = player.pos.x;
    coll.old_y = player.pos.y;
    coll.old_z = player.pos.z;
    coll.flags = kEnableBaddiePush;
    DrawbridgeCollision(item_, &player, &coll);
    EXPECT_EQ(player.pos.x, bridge.pos.x + (state == 0 ? 400 : 250)) << state;
  }
}

}  // namespace
