/*
 * Builds level descriptions in memory for tests, without touching a level file. WalledRoom makes
 * single rooms, LevelOfRooms puts them in place of the minimal level's own, and AddPortal and
 * Stack then edit squares of that level by room index, so they come after it.
 */
#include "tests/world/room_levels.h"

#include <utility>

namespace testsupport {

namespace {

constexpr int8_t kWall = kNoHeight / kHeightStep;

}  // namespace

tools::LevelRoom WalledRoom(int32_t x, int32_t z, int x_sectors, int z_sectors, int floor,
                            int ceiling) {
  tools::LevelRoom room;
  room.x = x;
  room.z = z;
  room.x_sectors = static_cast<int16_t>(x_sectors);
  room.z_sectors = static_cast<int16_t>(z_sectors);
  room.geometry = tools::EncodeRoomGeometry({});
  // The whole grid starts as wall and the loop opens the inside, so a 3 by 3 room has one open
  // square.
  room.sectors.assign(x_sectors * z_sectors, Sector{0, -1, kNoRoom, kWall, kNoRoom, kWall});
  for (int xi = 1; xi < x_sectors - 1; ++xi) {
    for (int zi = 1; zi < z_sectors - 1; ++zi) {
      room.At(xi, zi) =
          Sector{0, -1, kNoRoom, static_cast<int8_t>(floor), kNoRoom, static_cast<int8_t>(ceiling)};
    }
  }
  return room;
}

tools::LevelDescription LevelOfRooms(std::vector<tools::LevelRoom> rooms) {
  tools::LevelDescription level = tools::MinimalLevel();
  level.rooms = std::move(rooms);
  const tools::LevelRoom& first = level.rooms[0];
  level.items[0].x = SquareMiddle(first.x, 1);
  level.items[0].z = SquareMiddle(first.z, 1);
  // Index 1 + z_sectors is square (1, 1): squares run along z first, and the floor is counted in
  // steps.
  level.items[0].y = first.sectors[1 + first.z_sectors].floor * kHeightStep;
  return level;
}

void AddPortal(tools::LevelDescription& level, int room, int xi, int zi, int to) {
  level.rooms[room].At(xi, zi).floor_data_index =
      tools::FloorList().Portal(to).Append(level.floor_data);
}

void Stack(tools::LevelDescription& level, int upper, int lower, int xi, int zi) {
  level.rooms[upper].At(xi, zi).room_below = static_cast<uint8_t>(lower);
  level.rooms[lower].At(xi, zi).room_above = static_cast<uint8_t>(upper);
}

}  // namespace testsupport
