#include "frontend/inventory.h"

int32_t IdleFlag;
InventoryChoiceRecord InventoryChoice = {-1, 0, 0, 0, 0};

// The ring is not drawn yet: it closes at once with nothing chosen.
int RunInventory(int32_t mode) {
  InventoryChoice.ring_mode = mode;
  return 0;
}

// The rings do not hold anything yet.
void ClearInventoryRings() {}
int AddInventoryItem(int16_t) {
  return 0;
}
int RemoveInventoryItem(int16_t) {
  return 0;
}
