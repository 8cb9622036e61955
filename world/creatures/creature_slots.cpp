/*
 * Shares a fixed table of AI records among the creatures that want to be active. Setup must run
 * after the level's boxes are loaded, because each record gets a buffer of one path node per box.
 * UnpauseBaddie then finds a free record or evicts a distant holder, and AssignCreatureSlot links
 * record and item both ways, sets the path values for the kind and lists the reachable zone. An
 * item_number of -1 marks a free record, and CreatureSlotsInUse has to change along with it.
 */
#include "world/creatures/creature_slots.h"

#include <cstdint>
#include <new>

#include "platform/game_system.h"
#include "world/camera.h"
#include "world/creatures/creature_ai.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/triggers.h"

CreatureSlot* CreatureSlots = nullptr;
int32_t CreatureSlotsInUse = 0;
int16_t EvasiveGunmanItem = -1;

namespace {

// Path values of a kind of mover.
struct PathValues {
  int16_t step, drop, fly;
  uint16_t block_mask;
};

constexpr PathValues kFlier{20480, -20480, 16, kBoxBlocked};
constexpr PathValues kClimber{512, -1024, 0, kBoxBlocked};
constexpr PathValues kDropper{256, -1024, 0, kBoxBlocked};
// The large creatures keep out of every box a block can stand in.
constexpr PathValues kLarge{256, -256, 0, kBoxBlockable};
constexpr PathValues kWalker{256, -256, 0, kBoxBlocked};

PathValues PathValuesOf(int16_t object_number) {
  switch (object_number) {
    case 9:
    case 11:
    case 26:
      return kFlier;
    case 15:
      return kClimber;
    case 7:
    case 12:
    case 13:
    case 14:
      return kDropper;
    case 18:
    case 20:
    case 23:
      return kLarge;
    default:
      return kWalker;
  }
}

// The shift rounds down, so a difference of 100 gives 0 but -100 gives -1.
int64_t Shifted(int32_t a, int32_t b) {
  return (a - b) >> 8;
}

// How far the item is from the camera, each axis shifted down by 8 first.
int64_t CameraDistance(const Item& item) {
  const int64_t dx = Shifted(item.pos.x, Camera.pos.x);
  const int64_t dy = Shifted(item.pos.y, Camera.pos.y);
  const int64_t dz = Shifted(item.pos.z, Camera.pos.z);
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void SetupCreatureSlots() {
  // The records hold a pointer, so the table starts on the record's alignment, which the
  // arena's 4-byte steps may miss.
  constexpr int32_t kAlign = alignof(CreatureSlot);
  constexpr int32_t kBytes = kCreatureSlotCount * static_cast<int32_t>(sizeof(CreatureSlot));
  const auto block =
      reinterpret_cast<uintptr_t>(game_malloc(kBytes + kAlign - 4, kArenaCreatureData));
  // With an alignment of 8 the request carries 4 spare bytes: a block at 1004 moves up to 1008,
  // one at 1000 stays.
  CreatureSlots = reinterpret_cast<CreatureSlot*>((block + kAlign - 1) & ~uintptr_t{kAlign - 1});
  for (int k = 0; k < kCreatureSlotCount; ++k) {
    CreatureSlot* slot = new (&CreatureSlots[k]) CreatureSlot;
    slot->item_number = -1;
    CreatePathRecord(&slot->path);
  }
  CreatureSlotsInUse = 0;
}

int UnpauseBaddie(int16_t item_number, int always) {
  Item& item = Items[item_number];
  if (CreatureSlotOf(&item) != nullptr) return 1;
  if (CreatureSlotsInUse < kCreatureSlotCount) {
    for (int k = 0; k < kCreatureSlotCount; ++k) {
      if (CreatureSlots[k].item_number == -1) {
        AssignCreatureSlot(item_number, k);
        return 1;
      }
    }
    // Reached only when the count claims a free slot and the table has none. The eviction below
    // indexes Items by each slot's item_number, so it needs a full table.
    FatalExit("UnpauseBaddie() grimmer!");
  }
  // A holder must be strictly farther than this to lose its slot. For an asker at 400, a holder at
  // 900 is evicted, while holders at 400 or less all stay and the result is 0.
  int64_t farthest = always ? 0 : CameraDistance(item);
  int taken = -1;
  for (int k = 0; k < kCreatureSlotCount; ++k) {
    const int64_t d = CameraDistance(Items[CreatureSlots[k].item_number]);
    if (d > farthest) {
      farthest = d;
      taken = k;
    }
  }
  if (taken == -1) return 0;
  // The one put off waits on the active list and asks again every frame.
  Item& evicted = Items[CreatureSlots[taken].item_number];
  SetItemStatusField(evicted, kItemInvisible);
  evicted.data = nullptr;
  CreatureSlots[taken].item_number = -1;
  // AssignCreatureSlot counts the slot again, so the total stays level over an eviction.
  --CreatureSlotsInUse;
  AssignCreatureSlot(item_number, taken);
  return 1;
}

void DisableCreatureAI(int16_t item_number) {
  Item& item = Items[item_number];
  CreatureSlot* slot = CreatureSlotOf(&item);
  // Cleared after the lookup, since data is the item's link to its slot. A second call finds no
  // slot and leaves the count alone.
  item.data = nullptr;
  if (slot == nullptr) return;
  slot->item_number = -1;
  --CreatureSlotsInUse;
}

void AssignCreatureSlot(int16_t item_number, int k) {
  Item& item = Items[item_number];
  CreatureSlot& slot = CreatureSlots[k];
  item.data = &slot;
  slot.mood = kMoodBored;
  slot.neck_rotation = 0;
  slot.maximum_turn = 182;
  slot.flags = 0;
  slot.item_number = item_number;
  slot.head_rotation = 0;
  const PathValues values = PathValuesOf(item.object_number);
  slot.path.step = values.step;
  slot.path.drop = values.drop;
  slot.path.fly = values.fly;
  slot.path.block_mask = values.block_mask;
  // Wipes the previous holder's search but leaves the zone list, which BuildZoneList rewrites.
  // That call comes last because it reaches the path through item.data and picks the zone set from
  // the path.
  ClearPathRecord(&slot.path);
  BuildZoneList(&item);
  ++CreatureSlotsInUse;
}

void BuildZoneList(Item* item) {
  CreaturePath& path = CreatureSlotOf(item)->path;
  int16_t* const* zones = ZoneSetOf(path);
  item->box_number = ItemBox(item);
  path.zone_count = 0;
  // A creature off the boxes has no zone to list.
  if (item->box_number == -1) return;
  const int16_t zone = zones[0][item->box_number];
  const int16_t flipped_zone = zones[1][item->box_number];
  for (int32_t b = 0; b < BoxCount; ++b) {
    // One match is enough: with zones 3 and 5, a box that is 3 in the first set or 5 in the second
    // is listed, once. The list therefore fits the one-node-per-box buffer whose front entries it
    // borrows.
    if (zones[0][b] == zone || zones[1][b] == flipped_zone) {
      path.node[path.zone_count++].zone_box = static_cast<int16_t>(b);
    }
  }
}

int CreatePathRecord(CreaturePath* path) {
  const int32_t bytes = static_cast<int32_t>(BoxCount * sizeof(PathNode));
  path->node = static_cast<PathNode*>(game_malloc(bytes, kArenaCreatureLot));
  for (int32_t b = 0; b < BoxCount; ++b) path->node[b].zone_box = 0;
  path->zone_count = 0;
  ClearPathRecord(path);
  return 1;
}

void ClearPathRecord(CreaturePath* path) {
  path->tail = path->head = -1;
  path->search_number = 0;
  path->target_box = path->required_box = -1;
  for (int32_t b = 0; b < BoxCount; ++b) {
    PathNode& node = path->node[b];
    node.exit_box = -1;
    node.search_number = 0;
    node.next_expansion = -1;
  }
}
