#include "world/objects/switches.h"

#include "world/items.h"
#include "world/player/player.h"

int TriggerSwitchState(int16_t item_number, int16_t timer) {
  Item& item = Items[item_number];
  if (ItemStatusField(item) != kItemDeactivated) return 0;
  if (item.current_anim_state == 0 && timer > 0) {
    // A timed switch runs until its timer sends it back.
    item.timer = timer == 1 ? timer : static_cast<int16_t>(timer * 30);
    SetItemStatusField(item, kItemActive);
  } else {
    DeactivateItem(item_number);
    SetItemStatusField(item, kItemInactive);
  }
  return 1;
}

int TriggerKeyState(int16_t item_number) {
  Item& item = Items[item_number];
  if (ItemStatusField(item) != kItemActive || Player.gun_status != kHandsFree) return 0;
  SetItemStatusField(item, kItemDeactivated);
  return 1;
}

int TriggerPickupState(int16_t item_number) {
  Item& item = Items[item_number];
  if (ItemStatusField(item) != kItemInvisible) return 0;
  SetItemStatusField(item, kItemDeactivated);
  return 1;
}
