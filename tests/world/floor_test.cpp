// Finding sectors and reading floor, ceiling and water heights over rooms joined by portals
// and stacked above and below one another.
#include "world/floor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "world/items.h"
#include "world/level_encoding.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;

constexpr int16_t kBridge = 68;
// Triggers name an item by its position in level.items, so the bridge has to be the second item
// added to the level.
constexpr int16_t kBridgeItem = 1;

// Stands in for an object's floor routine, which overrides the height by writing through the
// pointer. With the item at 300 the floor becomes 44, and BridgeCeiling makes the ceiling 812.
void BridgeFloor(Item* item, int32_t, int32_t, int32_t, int16_t* height) {
  *height = static_cast<int16_t>(item->pos.y - 256);
}
void BridgeCeiling(Item* item, int32_t, int32_t, int32_t, int16_t* height) {
  *height = static_cast<int16_t>(item->pos.y + 512);
}

// Room 0 (8 x 4 squares) opens east into room 1 through portals (the two rooms overlap by
// two columns, each portal column lying over the other room's open squares); at square (3, 1) it
// sits on water rooms 2 and 4 and under room 3. Room 0's squares carry slopes, room 1's triggers.
struct FloorLevel {
  tools::LevelDescription level;
  // These keep where the three trigger lists begin in the floor data, so that a test can work out
  // which word LastTriggerEntry should point to.
  uint16_t trigger_then_deadly = 0;
  uint16_t deadly_then_trigger = 0;
  uint16_t slope_then_trigger = 0;

  FloorLevel() {
    // The last two numbers are floor and ceiling in steps of 256, positive downward. The rooms of
    // the column share them: room 3 has its floor and room 0 its ceiling at -16, rooms 0 and 2
    // meet at 0, and rooms 2 and 4 at 16.
    level = testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 8, 4, 0, -16),
                                       testsupport::WalledRoom(6144, 0, 6, 4, 2, -12),
                                       testsupport::WalledRoom(0, 0, 8, 4, 16, 0),
                                       testsupport::WalledRoom(0, 0, 8, 4, -16, -24),
                                       testsupport::WalledRoom(0, 0, 8, 4, 32, 16)});
    level.rooms[2].flags = kRoomUnderWater;
    level.rooms[4].flags = kRoomUnderWater;
    for (int zi = 1; zi <= 2; ++zi) {
      // Room 1 begins at 6144, column 6 of room 0. Its column 0 therefore lies over room 0's
      // column 6, and room 0's column 7 over room 1's column 1, so a point passed through either
      // portal lands on an open square. Rows 0 and 3 get no portal.
      testsupport::AddPortal(level, 0, 7, zi, 1);
      testsupport::AddPortal(level, 1, 0, zi, 0);
    }
    testsupport::Stack(level, 3, 0, 3, 1);
    testsupport::Stack(level, 0, 2, 3, 1);
    testsupport::Stack(level, 2, 4, 3, 1);

    auto& floor_data = level.floor_data;
    tools::LevelRoom& room = level.rooms[0];
    // FloorSlope and CeilingSlope take the z slope first and the x slope second. Append returns
    // where the list starts, which is the value the square keeps.
    room.At(1, 2).floor_data_index = FloorList().FloorSlope(2, 0).Append(floor_data);
    room.At(2, 1).floor_data_index = FloorList().FloorSlope(0, -2).Append(floor_data);
    room.At(2, 2).floor_data_index = FloorList().FloorSlope(-3, 0).Append(floor_data);
    room.At(4, 1).floor_data_index =
        FloorList().FloorSlope(1, 2).CeilingSlope(2, -2).Append(floor_data);
    room.At(4, 2).floor_data_index = FloorList().CeilingSlope(0, 2).Append(floor_data);
    // A list ending in a floor slope, followed at once by a list opening with a ceiling slope.
    room.At(5, 1).floor_data_index = FloorList().FloorSlope(0, 1).Append(floor_data);
    room.At(5, 2).floor_data_index = FloorList().CeilingSlope(2, 0).Append(floor_data);
    room.At(3, 2).floor_data_index = FloorList().CeilingSlope(3, 0).Append(floor_data);

    const uint16_t setup = TriggerSetupWord(0, false, 0x1f);
    const std::vector<FloorList::Action> bridge = {{kActionObject, kBridgeItem}};
    tools::LevelRoom& east = level.rooms[1];
    trigger_then_deadly = east.At(1, 1).floor_data_index =
        FloorList().Trigger(kTriggerPlain, setup, bridge).Deadly().Append(floor_data);
    deadly_then_trigger = east.At(1, 2).floor_data_index =
        FloorList().Deadly().Trigger(kTriggerPlain, setup, bridge).Append(floor_data);
    slope_then_trigger = east.At(2, 1).floor_data_index =
        FloorList().FloorSlope(1, 0).Trigger(kTriggerPlain, setup, bridge).Append(floor_data);

    level.objects.push_back(ObjectRecord{kBridge, 1, 0, 0, 0, 0});
    // The bridge stands on square (2, 2) of room 1, which has no floor data, while the triggers
    // naming it are on other squares. It is the trigger, not the item's place, that makes a square
    // ask the item for its height.
    level.items.push_back(
        ItemRecord{kBridge, 1, SquareMiddle(6144, 2), 300, SquareMiddle(0, 2), 0, 0, 0});
  }
};

class Floor : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixture_.Load(built_.level), 1) << MessageBuffer;
    // The flag is a global that one of the tests sets to 1, so it is cleared here to keep that
    // from reaching the next test.
    IgnoreSteepSlopes = 0;
  }

  static const Sector* SectorOf(int room, int xi, int zi) {
    return &RoomSector(Rooms[room], xi, zi);
  }

  testsupport::LevelFixture fixture_;
  FloorLevel built_;
};

struct FindCase {
  const char* name;
  int16_t start_room;
  int32_t x, y, z;
  int16_t room;
  int xi, zi;
};

// A point outside the room is clamped to an edge square, and a portal there continues the search
// in the next room. From room 0, x = 11192 clamps to column 7, leads to room 1, and gives (11192 -
// 6144) / 1024 = column 4. Vertically the floor height itself already belongs to the room below,
// but the ceiling height still belongs to this room.
TEST_F(Floor, FindSectorFollowsClampsPortalsAndStacks) {
  const FindCase cases[] = {
      {"inside", 0, 2560, -100, 1536, 0, 2, 1},
      {"west of the room in its z range", 0, -3000, -100, 1536, 0, 0, 1},
      {"east of the room through the portal", 0, 8192 + 3000, -100, 1536, 1, 4, 1},
      {"before the first row keeps off the corner", 0, 100, -100, -500, 0, 1, 0},
      {"beyond the last row keeps off the corner", 0, 100, -100, 10000, 0, 1, 3},
      {"beyond the last column in the first row", 0, 8000, -100, -500, 0, 6, 0},
      {"back west through room 1's portal", 1, 6144 - 2000, -100, 1536, 0, 4, 1},
      {"onto room 0's portal column", 0, 7500, -100, 2500, 1, 1, 2},
      {"at the floor goes down", 0, 3584, 0, 1536, 2, 3, 1},
      {"under two floors goes down twice", 0, 3584, 5000, 1536, 4, 3, 1},
      {"at the lower room's floor goes down again", 0, 3584, 16 * 256, 1536, 4, 3, 1},
      {"just above the floor stays", 0, 3584, -1, 1536, 0, 3, 1},
      {"above the ceiling goes up", 0, 3584, -4097, 1536, 3, 3, 1},
      {"at the ceiling stays", 0, 3584, -4096, 1536, 0, 3, 1},
      {"water room up into the dry room", 4, 3584, -100, 1536, 0, 3, 1},
  };
  for (const FindCase& c : cases) {
    int16_t room = c.start_room;
    const Sector* sector = FindSector(c.x, c.y, c.z, &room);
    EXPECT_EQ(room, c.room) << c.name;
    EXPECT_EQ(sector, SectorOf(c.room, c.xi, c.zi)) << c.name;
  }
}

struct HeightCase {
  const char* name;
  int xi, zi;
  int32_t x, z;  // inside the square
  int16_t floor, ceiling;
  int tilt;
};

// A slope unit is a quarter of the distance across the square, which runs 0..1023. Slope 2 gives
// 1023 * 2 >> 2 = 511, but slope -2 gives 512, because shifting -2046 right rounds down to -512.
// On square (4, 1) the floor adds 255 for z and 511 for x, making 766, and the ceiling rises by
// 511 + 512 = 1023.
TEST_F(Floor, HeightsAndCeilingsFollowSlopes) {
  // Room 0's floor is at 0 and its ceiling at -4096; squares are 1024 wide.
  const HeightCase cases[] = {
      {"flat", 1, 1, 1100, 1100, 0, -4096, 0},
      {"z slope 2 at the square's low z edge", 1, 2, 1500, 2048, 511, -4096, 1},
      {"z slope 2 at the square's high z edge", 1, 2, 1500, 3071, 0, -4096, 1},
      {"x slope -2 at the high x edge", 2, 1, 3071, 1500, 512, -4096, 1},
      {"x slope -2 at the low x edge", 2, 1, 2048, 1500, 0, -4096, 1},
      {"steep z slope -3 at the high z edge", 2, 2, 2500, 3071, 768, -4096, 2},
      {"both slopes, floor and ceiling", 4, 1, 4096, 1024, 766, -5119, 1},
      {"both slopes at the far corner", 4, 1, 5119, 2047, 0, -4096, 1},
      {"ceiling x slope 2 at the high x edge", 4, 2, 5119, 2500, 0, -4607, 0},
      {"ceiling x slope 2 at the low x edge", 4, 2, 4096, 2500, 0, -4096, 0},
      {"a floor slope ending its list leaves the ceiling flat", 5, 1, 5120, 1024, 255, -4096, 1},
      {"the next square's own ceiling slope", 5, 2, 5500, 2048, 0, -4607, 0},
      {"steep ceiling z slope 3 at the low z edge", 3, 2, 3500, 2048, 0, -4096 - 767, 0},
  };
  for (const HeightCase& c : cases) {
    const Sector* sector = SectorOf(0, c.xi, c.zi);
    EXPECT_EQ(GetHeight(sector, c.x, -100, c.z), c.floor) << c.name;
    // GetHeight leaves the tilt in a global, so it is read before another height is asked for. It
    // is 0 for a flat floor, 1 for slopes up to 2 and 2 for the slope of 3.
    EXPECT_EQ(HeightTiltType, c.tilt) << c.name;
    EXPECT_EQ(GetCeiling(sector, c.x, -100, c.z), c.ceiling) << c.name;
  }
}

// With the flag set a slope of 3 counts as flat for floor and ceiling alike, and the floor also
// reports tilt 0. Slopes of 2 still apply, so the heights 511 and -4607 are the same as with the
// flag clear.
TEST_F(Floor, IgnoredSteepSlopesReadFlatButGentleOnesStay) {
  IgnoreSteepSlopes = 1;
  EXPECT_EQ(GetHeight(SectorOf(0, 2, 2), 2500, -100, 3071), 0);
  EXPECT_EQ(HeightTiltType, 0);
  EXPECT_EQ(GetHeight(SectorOf(0, 1, 2), 1500, -100, 2048), 511);
  EXPECT_EQ(HeightTiltType, 1);
  EXPECT_EQ(GetCeiling(SectorOf(0, 3, 2), 3500, -100, 2048), -4096);
  EXPECT_EQ(GetCeiling(SectorOf(0, 4, 2), 5119, -100, 2500), -4607);
}

// The room the search starts in must not matter: from any of the four the floor is that of room 4,
// 32 * 256 = 8192, and the ceiling that of room 3, -24 * 256 = -6144.
TEST_F(Floor, StackedColumnsReadTheBottomFloorAndTheTopCeiling) {
  for (int room : {0, 2, 3, 4}) {
    const Sector* sector = SectorOf(room, 3, 1);
    EXPECT_EQ(GetHeight(sector, 3584, 0, 1536), 32 * 256) << "from room " << room;
    EXPECT_EQ(GetCeiling(sector, 3584, 0, 1536), -24 * 256) << "from room " << room;
  }
}

TEST_F(Floor, WaterSurfaceOfAColumn) {
  const struct {
    const char* name;
    int16_t room;
    int xi;
    int16_t surface;
  } cases[] = {
      {"dry room over water: its own floor", 0, 3, 0},
      {"dry room over dry room over water", 3, 3, 0},
      {"dry room with nothing below", 0, 1, kNoHeight},
      {"water room under a dry room: its ceiling", 2, 3, 0},
      {"water under water: the topmost water ceiling", 4, 3, 0},
      {"water room with nothing above: its ceiling", 4, 2, 16 * 256},
  };
  for (const auto& c : cases) {
    // The height 12345 lies far below the column, yet the expected surfaces are the ordinary ones:
    // the answer depends on the room and the square, not on y. From a dry room the search goes
    // down to the first water, from a water room up to the last.
    EXPECT_EQ(GetWaterSurface(SquareMiddle(0, c.xi), 12345, 1536, c.room), c.surface) << c.name;
  }
}

// The first trigger of a list is kept, but a deadly floor replaces it. A trigger with one action
// takes three words, so the deadly entry behind it is at +3; a floor slope takes two, so the
// trigger behind it is at +2. The last row follows rows that set the pointer, which shows that
// GetHeight clears it at the start.
TEST_F(Floor, TriggerEntryKeepsTheFirstTriggerUnlessADeadlyFloorFollows) {
  const struct {
    const char* name;
    int xi, zi;
    int32_t entry;  // -1: none
  } cases[] = {
      {"trigger then deadly floor", 1, 1, built_.trigger_then_deadly + 3},
      {"deadly floor then trigger", 1, 2, built_.deadly_then_trigger},
      {"slope then trigger", 2, 1, built_.slope_then_trigger + 2},
      {"no floor data", 2, 2, -1},
  };
  for (const auto& c : cases) {
    GetHeight(SectorOf(1, c.xi, c.zi), SquareMiddle(6144, c.xi), 0, SquareMiddle(0, c.zi));
    EXPECT_EQ(LastTriggerEntry, c.entry < 0 ? nullptr : &FloorData[c.entry]) << c.name;
  }
}

// The trigger on this square names the bridge, so its routines are asked after the square's own
// floor of 512 is known. An object without routines must be passed over and leave that height as
// it is.
TEST_F(Floor, TriggeredItemsChangeTheHeights) {
  const Sector* sector = SectorOf(1, 1, 1);
  // Without routines the item leaves the square's own heights.
  ObjectTypeTable[kBridge].floor = nullptr;
  ObjectTypeTable[kBridge].ceiling = nullptr;
  EXPECT_EQ(GetHeight(sector, 7500, 0, 1500), 2 * 256);
  ObjectTypeTable[kBridge].floor = BridgeFloor;
  ObjectTypeTable[kBridge].ceiling = BridgeCeiling;
  EXPECT_EQ(GetHeight(sector, 7500, 0, 1500), 300 - 256);
  EXPECT_EQ(GetCeiling(sector, 7500, 0, 1500), 300 + 512);
}

TEST_F(Floor, PortalRoomOfASquare) {
  EXPECT_EQ(GetSectorDoorRoom(SectorOf(0, 7, 1)), 1);
  EXPECT_EQ(GetSectorDoorRoom(SectorOf(1, 0, 2)), 0);
  EXPECT_EQ(GetSectorDoorRoom(SectorOf(0, 1, 1)), kNoRoom);
  EXPECT_EQ(GetSectorDoorRoom(SectorOf(0, 4, 1)), kNoRoom);  // slopes only
  EXPECT_EQ(GetSectorDoorRoom(SectorOf(1, 1, 1)), kNoRoom);  // a trigger
}

// Slopes before the portal, in the order levels keep them.
TEST(FloorPortal, SlopesBeforeThePortalArePassedOver) {
  tools::LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 4, 4, 0, -8), testsupport::WalledRoom(4096, 0, 4, 4, 0, -8)});
  level.rooms[0].At(3, 1).floor_data_index =
      FloorList().FloorSlope(1, 1).CeilingSlope(1, 1).Portal(1).Append(level.floor_data);
  // A list that is a floor slope alone, straight before another square's ceiling slope and
  // portal: its end is where its own list ends.
  level.rooms[0].At(2, 1).floor_data_index = FloorList().FloorSlope(1, 1).Append(level.floor_data);
  level.rooms[0].At(3, 2).floor_data_index =
      FloorList().CeilingSlope(0, 1).Portal(1).Append(level.floor_data);
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  EXPECT_EQ(GetSectorDoorRoom(&RoomSector(Rooms[0], 3, 1)), 1);
  EXPECT_EQ(GetSectorDoorRoom(&RoomSector(Rooms[0], 3, 2)), 1);
  EXPECT_EQ(GetSectorDoorRoom(&RoomSector(Rooms[0], 2, 1)), kNoRoom);
}

struct UnknownCase {
  uint16_t kind;
  bool ceiling;
  const char* message;
};

class FloorUnknownEntry : public testing::TestWithParam<UnknownCase> {};

// The level must load even with the unknown kind in it, so the error can only come from reading
// the list. The call runs in a child process, because the routine ends the program with code 1,
// and the message is a regular expression, hence the escaped parentheses.
TEST_P(FloorUnknownEntry, StopsTheGame) {
  tools::LevelDescription level =
      testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 4, 4, 0, -8)});
  level.rooms[0].At(2, 2).floor_data_index = static_cast<uint16_t>(level.floor_data.size());
  level.floor_data.push_back(FloorFunction(GetParam().kind, 0, true));
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  const Sector* sector = &RoomSector(Rooms[0], 2, 2);
  EXPECT_EXIT(
      GetParam().ceiling ? GetCeiling(sector, 2500, 0, 2500) : GetHeight(sector, 2500, 0, 2500),
      testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FloorUnknownEntry,
                         testing::Values(UnknownCase{0, false, "GetHeight\\(\\): Unknown type"},
                                         UnknownCase{6, false, "GetHeight\\(\\): Unknown type"},
                                         UnknownCase{0, true, "GetCeiling\\(\\): Unknown type"},
                                         UnknownCase{6, true, "GetCeiling\\(\\): Unknown type"}));

// Running code can leave the rooms joined in a circle; the searches end all the same.
TEST(FloorLoops, CircularRoomLinksEnd) {
  tools::LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 3, 3, 0, -8), testsupport::WalledRoom(0, 0, 3, 3, 0, -8)});
  // Every edge square of each room leads into the other, so a point outside both never
  // finds a square of its own.
  for (int room = 0; room < 2; ++room) {
    for (int xi = 0; xi < 3; ++xi) {
      for (int zi = 0; zi < 3; ++zi) {
        if (xi != 1 || zi != 1) testsupport::AddPortal(level, room, xi, zi, 1 - room);
      }
    }
  }
  // Each centre square has the other room both below and above it, so following either link leads
  // back to the start and a plain walk would not end.
  level.rooms[0].At(1, 1).room_below = 1;
  level.rooms[1].At(1, 1).room_below = 0;
  level.rooms[0].At(1, 1).room_above = 1;
  level.rooms[1].At(1, 1).room_above = 0;
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;

  int16_t room = 0;
  const Sector* sector = FindSector(10000, -100, 1536, &room);
  // Which of the two rooms the search gives up in is left open. What must hold is that the sector
  // belongs to the room reported, within its 3 * 3 = 9 squares.
  ASSERT_TRUE(room == 0 || room == 1);
  EXPECT_GE(sector, Rooms[room].floor);
  EXPECT_LT(sector, Rooms[room].floor + 9);

  // One height is below the floor and the other above the ceiling in both rooms, so the search is
  // sent round the circle first downward, then upward.
  for (int32_t y : {100, -10000}) {
    room = 0;
    sector = FindSector(1536, y, 1536, &room);
    EXPECT_EQ(sector, &RoomSector(Rooms[room], 1, 1));
  }
  // These calls have no expected value: the test passes if they return at all.
  GetHeight(&RoomSector(Rooms[0], 1, 1), 1536, 0, 1536);
  GetCeiling(&RoomSector(Rooms[0], 1, 1), 1536, 0, 1536);
  room = 0;
  GetWaterSurface(1536, 0, 1536, room);
}

// A room link that names no room is treated as none.
TEST(FloorLoops, LinksToMissingRoomsAreNone) {
  tools::LevelDescription level =
      testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 4, 4, 0, -8)});
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  Sector& square = RoomSector(Rooms[0], 2, 2);
  // The level has one room, so 40 and 41 name nothing. The links are written after loading,
  // straight into the sector, as running code could do.
  square.room_below = 40;
  square.room_above = 41;
  int16_t room = 0;
  // A height of 100 is under the floor at 0, so a usable link would have been followed. The search
  // has to stay on the square and leave the room number unchanged.
  EXPECT_EQ(FindSector(2500, 100, 2500, &room), &square);
  EXPECT_EQ(room, 0);
  EXPECT_EQ(GetHeight(&square, 2500, 0, 2500), 0);
  EXPECT_EQ(GetCeiling(&square, 2500, 0, 2500), -8 * 256);
  EXPECT_EQ(GetWaterSurface(2500, 0, 2500, 0), kNoHeight);
}

}  // namespace
