/*
 * Lets the player work switches, and answers the triggers that wait on switches, keys and
 * pick-ups. The collision routines check the player and the item, drive the player into the
 * pulling state, choose the switch's goal and start it. From then on the item's status field
 * carries the progress: the trigger tests read it, answer 1 when the awaited status is there, and
 * change it so that the same event does not fire again.
 */
#include "world/objects/switches.h"

#include "platform/input.h"
#include "world/control.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/triggers.h"

namespace {

// Switch states: up at rest, down once pulled.
constexpr int16_t kSwitchDown = 0;
constexpr int16_t kSwitchUp = 1;

constexpr InteractionBounds kWallSwitchBounds{-200,  200,  0,     0,    312,   512,
                                              -1820, 1820, -5460, 5460, -1820, 1820};
constexpr InteractionBounds kUnderwaterSwitchBounds{-1024,  1024,  -1024,  1024,  -1024,  512,
                                                    -14560, 14560, -14560, 14560, -14560, 14560};
constexpr ItemOffset kUnderwaterSwitchPlace{0, 0, 108};

// An animation set that never reaches the asked state must not hang the frame; no real
// set takes anywhere near this many steps to change state.
constexpr int kMaxDriveSteps = 1000;

// The switch starts its own move and tells the trigger when it has ended.
void StartSwitch(int16_t item_number) {
  Item* item = &Items[item_number];
  Player.gun_status = kHandsBusy;
  SetItemStatusField(*item, kItemActive);
  ActivateItem(item_number);
  // The first step of the move is taken here, so callers must have set goal_anim_state before.
  AnimateItem(item);
}

}  // namespace

bool ActionHeld() {
  return (InputFlags & kInputAction) != 0;
}

bool PlayerReady(const Item* player) {
  return player->current_anim_state == kStateStop && !(player->status & kStatusGravity) &&
         Player.gun_status == kHandsFree;
}

void DrivePlayerIntoState(Item* player, int16_t state, int16_t then) {
  player->goal_anim_state = state;
  for (int step = 0; player->current_anim_state != state && step < kMaxDriveSteps; ++step) {
    AnimatePlayer(player);
  }
  // Asked for only after the loop, since an earlier change of goal could lead the animation away
  // from the wanted state.
  player->goal_anim_state = then;
}

int TriggerSwitchState(int16_t item_number, int16_t timer) {
  Item& item = Items[item_number];
  // StartSwitch leaves the status active, so the trigger gets 0 while the switch is still moving.
  if (ItemStatusField(item) != kItemDeactivated) return 0;
  // A timer of 5 is stored as 150, while 1 is kept as 1. Without a timer, or with the switch up,
  // the status returns to inactive, which lets the switch be pulled again.
  if (item.current_anim_state == kSwitchDown && timer > 0) {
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
  // The hole is marked active as soon as the key is used, but the trigger waits until the player's
  // hands are free again.
  if (ItemStatusField(item) != kItemActive || Player.gun_status != kHandsFree) return 0;
  SetItemStatusField(item, kItemDeactivated);
  return 1;
}

int TriggerPickupState(int16_t item_number) {
  Item& item = Items[item_number];
  // TakePickup leaves the item invisible; moving it on to deactivated makes the trigger fire once
  // per object.
  if (ItemStatusField(item) != kItemInvisible) return 0;
  SetItemStatusField(item, kItemDeactivated);
  return 1;
}

void SwitchCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  if (!ActionHeld() || ItemStatusField(*item) != kItemInactive || !PlayerReady(player) ||
      !TestPlayerPosition(&kWallSwitchBounds, item, player)) {
    return;
  }
  player->pos.y_rot = item->pos.y_rot;
  if (item->current_anim_state == kSwitchUp) {
    DrivePlayerIntoState(player, kStateSwitchOn, kStateStop);
    item->goal_anim_state = kSwitchDown;
  } else if (item->current_anim_state == kSwitchDown) {
    DrivePlayerIntoState(player, kStateSwitchOff, kStateStop);
    item->goal_anim_state = kSwitchUp;
  } else {
    return;
  }
  StartSwitch(item_number);
}

void UnderwaterSwitchCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  if (!ActionHeld() || ItemStatusField(*item) != kItemInactive ||
      Player.water_status != kUnderWater || player->current_anim_state != kStateUnderwaterStop ||
      !TestPlayerPosition(&kUnderwaterSwitchBounds, item, player)) {
    return;
  }
  // Tested before the player is moved, so a switch between its two states does not pull the player
  // towards it.
  if (item->current_anim_state != kSwitchDown && item->current_anim_state != kSwitchUp) return;
  // A zero result ends this frame's attempt, with the switch untouched and the player still in the
  // waiting state.
  if (!MovePlayerToItem(&kUnderwaterSwitchPlace, item, player)) return;
  player->fall_speed = 0;
  DrivePlayerIntoState(player, kStateSwitchOn, kStateUnderwaterStop);
  item->goal_anim_state = item->current_anim_state != kSwitchUp ? kSwitchUp : kSwitchDown;
  StartSwitch(item_number);
}

void SwitchControl(int16_t item_number) {
  Item* item = &Items[item_number];
  // All code bits are set before the test, so an incomplete code cannot be what sends the switch
  // back up.
  item->flags |= kItemCodeBits;
  if (!IsTriggerActive(item)) {
    item->goal_anim_state = kSwitchUp;
    item->timer = 0;
  }
  AnimateItem(item);
}
