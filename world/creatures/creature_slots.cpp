#include "world/creatures/creature_slots.h"

namespace {

constexpr int kCreatureSlots = 8;
int16_t slot_item[kCreatureSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

int16_t EvasiveGunmanItem = -1;

void SetupCreatureSlots() {
  for (int16_t& holder : slot_item) holder = -1;
}

// Until the AI records are in, a slot is only the item number holding it, and a full table
// takes nobody's slot away.
int UnpauseBaddie(int16_t item_number, int) {
  for (int16_t holder : slot_item) {
    if (holder == item_number) return 1;
  }
  for (int16_t& holder : slot_item) {
    if (holder == -1) {
      holder = item_number;
      return 1;
    }
  }
  return 0;
}
