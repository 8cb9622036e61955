/*
 * Shifts the floor of the square under an item and keeps the square's box in step: raising sets
 * the blocked bit, lowering clears it, and boxes without the blockable bit are left alone.
 */
#include "world/objects/movable_blocks.h"

#include "world/floor.h"
#include "world/level_data.h"

namespace {

constexpr int8_t kSolidFloor = kNoHeight / kHeightStep;
constexpr uint16_t kBoxBlocked = 0x4000;
constexpr uint16_t kBoxBlockable = 0x8000;

}  // namespace

void ChangeSectorFloor(Item* item, int32_t height) {
  int16_t room = item->room_number;
  Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  const Sector* above = FindSector(item->pos.x, item->pos.y + height - 1024, item->pos.z, &room);
  const auto steps = static_cast<int8_t>(height / kHeightStep);
  if (sector->floor == kSolidFloor) {
    // A solid square has no height of its own to add to, so its new floor is counted from the
    // ceiling above it.
    sector->floor = static_cast<int8_t>(above->ceiling + steps);
  } else {
    sector->floor = static_cast<int8_t>(sector->floor + steps);
    // A block that reaches the ceiling fills its square.
    if (sector->floor == above->ceiling) sector->floor = kSolidFloor;
  }
  if (sector->box < 0 || sector->box >= BoxCount) return;
  Box& box = Boxes[sector->box];
  if (!(box.overlap_index & kBoxBlockable)) return;
  if (height < 0) {
    box.overlap_index |= kBoxBlocked;
  } else {
    box.overlap_index &= static_cast<uint16_t>(~kBoxBlocked);
  }
}
