// Least versions of the carried-object routines, so the program links until the player
// code brings its own. Remove this file when it does.
#include "frontend/inventory.h"

// The rings do not hold anything yet.
void ClearInventoryRings() {}
int AddInventoryItem(int16_t) {
  return 0;
}
int RemoveInventoryItem(int16_t) {
  return 0;
}
