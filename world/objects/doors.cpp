#include "world/objects/doors.h"

#include "platform/game_system.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/bridges.h"
#include "world/triggers.h"

namespace {

constexpr int8_t kSolid = kNoHeight / kHeightStep;
// Solid from floor to ceiling, with no portals and no floor data.
constexpr Sector kClosedSquare{0, -1, kNoRoom, kSolid, kNoRoom, kSolid};

constexpr int16_t kDoorShut = 0;
constexpr int16_t kDoorOpen = 1;
constexpr int16_t kDrawbridgeUp = 0;
constexpr int16_t kDrawbridgeDown = 1;

// One square along the grid against the heading, where a door's front square and a
// drawbridge's deck lie; false for a heading off the grid.
bool SquareAgainstHeading(uint16_t heading, int* dx, int* dz) {
  *dx = 0;
  *dz = 0;
  switch (heading) {
    case 0:
      *dz = -1;
      return true;
    case 0x8000:
      *dz = 1;
      return true;
    case 0x4000:
      *dx = -1;
      return true;
    case 0xC000:
      *dx = 1;
      return true;
    default:
      return false;
  }
}

bool IsRoom(int room) {
  return room != kNoRoom && room >= 0 && room < RoomCount;
}

// The room's square under the point; null when there is no such room or the point lies
// outside its grid, so a door never writes outside a room's squares.
Sector* SquareIn(int room, int32_t x, int32_t z) {
  if (!IsRoom(room)) return nullptr;
  const Room& r = Rooms[room];
  const int xi = (x - r.x) >> kSectorShift;
  const int zi = (z - r.z) >> kSectorShift;
  if (xi < 0 || xi >= r.x_sectors || zi < 0 || zi >= r.z_sectors) return nullptr;
  return &RoomSector(r, xi, zi);
}

// A portal square has no box of its own: the creatures walk the box of the room behind.
int16_t BlockableBox(const Sector* sector, int32_t x, int32_t z) {
  const Sector* owner = sector;
  if (const Sector* behind = SquareIn(GetSectorDoorRoom(sector), x, z)) owner = behind;
  const int box = owner->box;
  if (box < 0 || box >= BoxCount || !(Boxes[box].overlap_index & kBoxBlockable)) return -1;
  return static_cast<int16_t>(box);
}

DoorPosition TakeSquare(int room, int32_t x, int32_t z) {
  DoorPosition position{SquareIn(room, x, z), {}, -1};
  if (position.sector) {
    position.saved = *position.sector;
    position.box = BlockableBox(position.sector, x, z);
  }
  return position;
}

int FlipAlternate(int room) {
  return IsRoom(room) ? Rooms[room].flipped_room : -1;
}

void SetBoxBlocked(int16_t box, bool blocked) {
  if (box == -1) return;
  if (blocked) {
    Boxes[box].overlap_index |= kBoxBlocked;
  } else {
    Boxes[box].overlap_index &= static_cast<uint16_t>(~kBoxBlocked);
  }
}

void CloseAll(DoorData* data) {
  for (DoorPosition& position : data->position) CloseDoorSector(&position);
}

void OpenAll(DoorData* data) {
  for (DoorPosition& position : data->position) OpenDoorSector(&position);
}

bool IsDown(const Item* item) {
  return item->current_anim_state == kDrawbridgeDown;
}

}  // namespace

void CloseDoorSector(DoorPosition* position) {
  if (!position->sector) return;
  *position->sector = kClosedSquare;
  SetBoxBlocked(position->box, true);
}

void OpenDoorSector(DoorPosition* position) {
  if (!position->sector) return;
  *position->sector = position->saved;
  SetBoxBlocked(position->box, false);
}

void InitialiseDoor(int16_t item_number) {
  Item& door = Items[item_number];
  auto* data = static_cast<DoorData*>(game_malloc(sizeof(DoorData), kArenaExtraDoorStuff));
  door.data = data;

  int dx;
  int dz;
  SquareAgainstHeading(door.pos.y_rot, &dx, &dz);
  const int32_t front_x = door.pos.x + dx * kSectorSize;
  const int32_t front_z = door.pos.z + dz * kSectorSize;
  data->position[0] = TakeSquare(door.room_number, front_x, front_z);
  data->position[1] = TakeSquare(FlipAlternate(door.room_number), front_x, front_z);
  // The room behind is read before the front square loses its portal.
  const int behind = data->position[0].sector ? GetSectorDoorRoom(data->position[0].sector)
                                              : static_cast<int>(kNoRoom);
  CloseDoorSector(&data->position[0]);
  CloseDoorSector(&data->position[1]);

  data->position[2] = TakeSquare(behind, door.pos.x, door.pos.z);
  data->position[3] = TakeSquare(FlipAlternate(behind), door.pos.x, door.pos.z);
  CloseDoorSector(&data->position[2]);
  CloseDoorSector(&data->position[3]);
}

void DoorControl(int16_t item_number) {
  Item* door = &Items[item_number];
  auto* data = static_cast<DoorData*>(door->data);
  // The squares change only at the shut state: they stay closed for the frame the door
  // starts to open, and open for the frame it starts to close.
  if (IsTriggerActive(door)) {
    if (door->current_anim_state == kDoorShut) {
      door->goal_anim_state = kDoorOpen;
    } else {
      OpenAll(data);
    }
  } else if (door->current_anim_state == kDoorOpen) {
    door->goal_anim_state = kDoorShut;
  } else {
    CloseAll(data);
  }
  AnimateItem(door);
}

int IsOnDrawbridge(const Item* item, int32_t z, int32_t x) {
  int dx;
  int dz;
  if (!SquareAgainstHeading(item->pos.y_rot, &dx, &dz)) return 0;
  const int32_t ox = (x >> kSectorShift) - (item->pos.x >> kSectorShift);
  const int32_t oz = (z >> kSectorShift) - (item->pos.z >> kSectorShift);
  return (ox == dx && oz == dz) || (ox == 2 * dx && oz == 2 * dz);
}

// Down, the deck is a flat bridge over its two squares.
void DrawbridgeFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  if (IsDown(item) && IsOnDrawbridge(item, z, x)) BridgeFlatFloor(item, x, y, z, height);
}

void DrawbridgeCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  if (IsDown(item) && IsOnDrawbridge(item, z, x)) BridgeFlatCeiling(item, x, y, z, height);
}

// Up, it stands in the way like a door.
void DrawbridgeCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  if (Items[item_number].current_anim_state == kDrawbridgeUp) {
    MovingObjectCollision(item_number, player, coll);
  }
}
