#include "world/floor.h"

#include <cstdlib>

#include "platform/game_system.h"
#include "world/items.h"
#include "world/level_encoding.h"

int HeightTiltType;
uint16_t* LastTriggerEntry;
int IgnoreSteepSlopes;

namespace {

// A slope half beyond this many quarter steps makes a steep slope.
constexpr int kGentleSlope = 2;

// Room numbers from sectors and portals name a real room or none: anything else is treated
// as none rather than followed.
bool IsRoom(int room) {
  return room != kNoRoom && room >= 0 && room < RoomCount;
}

int16_t Height16(int32_t value) {
  return static_cast<int16_t>(value);
}

int ClampIndex(int i, int count) {
  return i < 0 ? 0 : i >= count ? count - 1 : i;
}

// Following rooms below or above can never take more steps than there are rooms, unless the
// level joins rooms in a circle; the walk stops there.
int HopLimit() {
  return RoomCount;
}

const Sector* FloorSector(const Sector* sector, int32_t x, int32_t z) {
  for (int hops = 0; IsRoom(sector->room_below) && hops < HopLimit(); ++hops) {
    sector = ColumnSector(Rooms[sector->room_below], x, z);
  }
  return sector;
}

const Sector* CeilingSector(const Sector* sector, int32_t x, int32_t z) {
  for (int hops = 0; IsRoom(sector->room_above) && hops < HopLimit(); ++hops) {
    sector = ColumnSector(Rooms[sector->room_above], x, z);
  }
  return sector;
}

bool IsSteep(int z_slope, int x_slope) {
  return std::abs(z_slope) > kGentleSlope || std::abs(x_slope) > kGentleSlope;
}

// Fractions of the point inside its square, from either side.
struct SquareFractions {
  int32_t xo, xi, zo, zi;
  SquareFractions(int32_t x, int32_t z)
      : xo(x & 1023), xi((1023 - x) & 1023), zo(z & 1023), zi((1023 - z) & 1023) {}
};

void ApplyFloorSlope(uint16_t slope, const SquareFractions& f, int16_t* height) {
  const int zs = SlopeZ(slope);
  const int xs = SlopeX(slope);
  if (IgnoreSteepSlopes && IsSteep(zs, xs)) return;
  HeightTiltType = IsSteep(zs, xs) ? 2 : 1;
  *height = Height16(zs < 0 ? *height - ((zs * f.zo) >> 2) : *height + ((zs * f.zi) >> 2));
  *height = Height16(xs < 0 ? *height - ((xs * f.xo) >> 2) : *height + ((xs * f.xi) >> 2));
}

void ApplyCeilingSlope(uint16_t slope, const SquareFractions& f, int16_t* height) {
  const int zs = SlopeZ(slope);
  const int xs = SlopeX(slope);
  if (IgnoreSteepSlopes && IsSteep(zs, xs)) return;
  *height = Height16(zs < 0 ? *height + ((zs * f.zo) >> 2) : *height - ((zs * f.zi) >> 2));
  *height = Height16(xs < 0 ? *height + ((xs * f.xi) >> 2) : *height - ((xs * f.xo) >> 2));
}

// The item an activate action names, null when the level holds no such item.
Item* TriggeredItem(uint16_t action) {
  const int number = TriggerOperandOf(action);
  if (!Items || number >= LevelItemCount) return nullptr;
  Item* item = &Items[number];
  return item->object_number >= 0 && item->object_number < kNumberObjects ? item : nullptr;
}

// Walks a floor sector's whole list. For the floor (GetHeight) it applies the floor slope,
// keeps the trigger entry and asks the floor routines of triggered items; for the ceiling
// only the ceiling routines of triggered items are asked.
void WalkFloorList(const Sector* sector, int32_t x, int32_t y, int32_t z, int16_t* height,
                   bool floor) {
  const SquareFractions fractions(x, z);
  FloorCursor cursor{sector->floor_data_index};
  uint16_t function;
  uint16_t word;
  do {
    const int32_t entry = cursor.at;
    if (!cursor.Next(function)) return;
    switch (FloorEntryKindOf(function)) {
      case kFloorPortal:
      case kCeilingSlope:
        if (!cursor.Next(word)) return;
        break;
      case kFloorSlope:
        if (!cursor.Next(word)) return;
        if (floor) ApplyFloorSlope(word, fractions, height);
        break;
      case kFloorTrigger:
        if (floor && !LastTriggerEntry) LastTriggerEntry = &FloorData[entry];
        if (!cursor.Next(word)) return;  // set-up word
        do {
          if (!cursor.Next(word)) return;
          const int action = TriggerActionOf(word);
          if (action == kActionCamera) {
            if (!cursor.Next(word)) return;  // its second word carries the end of the list
          } else if (action == kActionObject) {
            if (Item* item = TriggeredItem(word)) {
              const ObjectType& object = ObjectTypeTable[item->object_number];
              const HeightRoutine routine = floor ? object.floor : object.ceiling;
              if (routine) routine(item, x, y, z, height);
            }
          }
        } while (!IsLastFloorWord(word));
        break;
      case kFloorDeadly:
        if (floor) LastTriggerEntry = &FloorData[entry];
        break;
      default:
        FatalExit(floor ? "GetHeight(): Unknown type" : "GetCeiling(): Unknown type");
    }
  } while (!IsLastFloorWord(function));
}

}  // namespace

// A point outside the grid takes the nearest square, so a column that leaves a smaller room
// above or below never reads outside its grid.
Sector* ColumnSector(const Room& room, int32_t x, int32_t z) {
  const int xi = ClampIndex((x - room.x) >> kSectorShift, room.x_sectors);
  const int zi = ClampIndex((z - room.z) >> kSectorShift, room.z_sectors);
  return &RoomSector(room, xi, zi);
}

Sector* FindSector(int32_t x, int32_t y, int32_t z, int16_t* room_number) {
  Sector* sector;
  for (int hops = 0;; ++hops) {
    const Room& room = Rooms[*room_number];
    int dz = (z - room.z) >> kSectorShift;
    int dx = (x - room.x) >> kSectorShift;
    // In the first and last rows the search keeps away from the corners, which belong to no
    // portal.
    int lowest = 0;
    int highest = room.x_sectors - 1;
    if (dz <= 0 || dz >= room.z_sectors - 1) {
      dz = dz <= 0 ? 0 : room.z_sectors - 1;
      lowest = 1;
      highest = room.x_sectors - 2;
    }
    dx = dx < lowest ? lowest : dx > highest ? highest : dx;
    // Rooms narrower than three squares have no inner column to keep to.
    sector = &RoomSector(room, ClampIndex(dx, room.x_sectors), ClampIndex(dz, room.z_sectors));
    const int door = GetSectorDoorRoom(sector);
    if (door == kNoRoom || hops >= HopLimit()) break;
    *room_number = static_cast<int16_t>(door);
  }

  if (y >= sector->floor * kHeightStep) {
    for (int hops = 0; IsRoom(sector->room_below) && hops < HopLimit(); ++hops) {
      *room_number = sector->room_below;
      sector = ColumnSector(Rooms[*room_number], x, z);
      if (y < sector->floor * kHeightStep) break;
    }
  } else if (y < sector->ceiling * kHeightStep) {
    for (int hops = 0; IsRoom(sector->room_above) && hops < HopLimit(); ++hops) {
      *room_number = sector->room_above;
      sector = ColumnSector(Rooms[*room_number], x, z);
      if (y >= sector->ceiling * kHeightStep) break;
    }
  }
  return sector;
}

int16_t GetHeight(const Sector* sector, int32_t x, int32_t y, int32_t z) {
  HeightTiltType = 0;
  sector = FloorSector(sector, x, z);
  int16_t height = Height16(sector->floor * kHeightStep);
  LastTriggerEntry = nullptr;
  if (sector->floor_data_index) WalkFloorList(sector, x, y, z, &height, true);
  return height;
}

int16_t GetCeiling(const Sector* sector, int32_t x, int32_t y, int32_t z) {
  const Sector* top = CeilingSector(sector, x, z);
  int16_t height = Height16(top->ceiling * kHeightStep);
  FloorCursor cursor{top->floor_data_index};
  uint16_t function;
  uint16_t slope;
  if (cursor.Next(function)) {
    // The ceiling slope comes second when the list also holds a floor slope; a floor slope
    // that ends the list is not followed into the next square's words.
    bool more = true;
    if (FloorEntryKindOf(function) == kFloorSlope) {
      more = cursor.Next(slope) && !IsLastFloorWord(function) && cursor.Next(function);
    }
    if (more && FloorEntryKindOf(function) == kCeilingSlope && cursor.Next(slope)) {
      ApplyCeilingSlope(slope, SquareFractions(x, z), &height);
    }
  }
  const Sector* bottom = FloorSector(sector, x, z);
  if (bottom->floor_data_index) WalkFloorList(bottom, x, y, z, &height, false);
  return height;
}

int16_t GetWaterSurface(int32_t x, int32_t, int32_t z, int16_t room_number) {
  const Sector* sector = ColumnSector(Rooms[room_number], x, z);
  if (Rooms[room_number].flags & kRoomUnderWater) {
    for (int hops = 0; hops <= HopLimit(); ++hops) {
      if (!IsRoom(sector->room_above) || !(Rooms[sector->room_above].flags & kRoomUnderWater)) {
        return Height16(sector->ceiling * kHeightStep);
      }
      sector = ColumnSector(Rooms[sector->room_above], x, z);
    }
  } else {
    for (int hops = 0; hops <= HopLimit(); ++hops) {
      if (!IsRoom(sector->room_below)) return kNoHeight;
      if (Rooms[sector->room_below].flags & kRoomUnderWater) {
        return Height16(sector->floor * kHeightStep);
      }
      sector = ColumnSector(Rooms[sector->room_below], x, z);
    }
  }
  return kNoHeight;
}

int GetSectorDoorRoom(const Sector* sector) {
  FloorCursor cursor{sector->floor_data_index};
  uint16_t function;
  uint16_t word;
  if (!cursor.Next(function)) return kNoRoom;
  // Only a slope that is not the last entry can be followed by the portal.
  if (function == kFloorSlope && !(cursor.Next(word) && cursor.Next(function))) return kNoRoom;
  if (function == kCeilingSlope && !(cursor.Next(word) && cursor.Next(function))) return kNoRoom;
  if (FloorEntryKindOf(function) != kFloorPortal || !cursor.Next(word)) return kNoRoom;
  return IsRoom(word) ? word : kNoRoom;
}
