// Rooms, sectors and floor data: which sector holds a point, the floor and ceiling heights
// there (slopes and objects such as bridges included), the water surface of a column and
// the room behind a sector's portal.
#pragma once

#include <cstdint>

#include "world/level_data.h"
#include "world/level_types.h"

// Results of the last GetHeight call.
extern int HeightTiltType;          // 0 flat, 1 gentle slope, 2 steep slope
extern uint16_t* LastTriggerEntry;  // the sector's trigger or deadly-floor entry, null none
extern int IgnoreSteepSlopes;       // while set, steep slopes count as flat

// Reads a floor-data list word by word and never past the level's floor data, so a list
// that runs off the end simply ends.
struct FloorCursor {
  int32_t at;
  bool Next(uint16_t& word) {
    if (at <= 0 || at >= FloorDataCount) return false;
    word = FloorData[at++];
    return true;
  }
};

// The square of the room's grid under (x, z), the nearest one for a point outside it.
Sector* ColumnSector(const Room& room, int32_t x, int32_t z);
// The sector that holds the point, following portals and rooms below and above; the room
// number follows the search.
Sector* FindSector(int32_t x, int32_t y, int32_t z, int16_t* room_number);
int16_t GetHeight(const Sector* sector, int32_t x, int32_t y, int32_t z);
int16_t GetCeiling(const Sector* sector, int32_t x, int32_t y, int32_t z);
// The water surface of the point's column, kNoHeight when there is none.
int16_t GetWaterSurface(int32_t x, int32_t y, int32_t z, int16_t room_number);
// The room behind the sector's portal, kNoRoom when it has none.
int GetSectorDoorRoom(const Sector* sector);
