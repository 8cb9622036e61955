/*
 * Moves scenery items by asking their animations for a next state and stepping them with
 * AnimateItem. What picks that state differs: the trigger's answer, its completed code bits, or
 * the state just reached. The breakable object leaves animation behind once its hit points are
 * gone and counts out a run of blasts, while the rumble source only shakes the camera and plays
 * sounds.
 */
#include "world/objects/scenery.h"

#include "platform/game_system.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/sound_effects.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace {

constexpr int32_t kBurstSound = 104;
constexpr int32_t kRumbleSound = 147;
constexpr int32_t kJoltSound = 70;
constexpr int kStagedFlipGroup = 3;
// Weapons aim only at items with hit points above 0; a broken object is never aimed at again.
constexpr int16_t kNeverTargetedHitPoints = -16384;

int32_t R() {
  return NextControlRandom();
}

}  // namespace

void TriggeredAnimationControl(int16_t item_number) {
  Item& item = Items[item_number];
  item.goal_anim_state = IsTriggerActive(&item) ? 1 : 0;
  AnimateItem(&item);
  // The animation may have carried the item over a room border; FindSector updates this copy, and
  // the item is relinked only if it differs.
  int16_t room = item.room_number;
  FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
  if (room != item.room_number) MoveItemToRoom(item_number, room);
}

void AnimationOnlyControl(int16_t item_number) {
  AnimateItem(&Items[item_number]);
}

void StagedObjectControl(int16_t item_number) {
  Item& item = Items[item_number];
  if ((item.flags & kItemCodeBits) == kItemCodeBits) {
    // States 0 to 2 ask for the one after them; state 3 is not advanced here, so reaching 4 is
    // left to the animation.
    if (item.current_anim_state >= 0 && item.current_anim_state <= 2) {
      item.goal_anim_state = static_cast<int16_t>(item.current_anim_state + 1);
    }
    // Each further step needs the trigger to complete again.
    item.flags = 0;
  }
  if (item.current_anim_state == 4) {
    FlipGroupFlags[kStagedFlipGroup] = kItemCodeBits;
    SwapFlipRooms();
    KillItem(item_number);
  }
  AnimateItem(&item);
}

void OnePassControl(int16_t item_number) {
  Item& item = Items[item_number];
  switch (item.current_anim_state) {
    case 1:
      item.goal_anim_state = 2;
      break;
    case 2:
      item.goal_anim_state = 3;
      break;
    case 3:
      KillItem(item_number);
      break;
    default:
      break;
  }
  AnimateItem(&item);
}

// Each breakable object counts its own burst in its speed field, which nothing else moves
// once it is broken: two bursting together each last their full 90 frames.
void BreakableObjectControl(int16_t item_number) {
  Item& item = Items[item_number];
  if (item.hit_points > 0) {
    item.speed = 0;
    AnimateItem(&item);
    return;
  }
  // The marker value set here makes the hiding, the triggers and the unlinking happen once; later
  // frames go straight to the counter.
  if (item.hit_points != kNeverTargetedHitPoints) {
    item.hit_points = kNeverTargetedHitPoints;
    item.speed = 0;
    SetItemStatusField(item, kItemInvisible);
    RunTriggersUnder(item);
    UnlinkItemFromRoom(item_number);
  }
  // The counter runs from 0 to 89, so blasts go off at 0, 10 and so on up to 80, nine in all,
  // before the item is deactivated at 90.
  if (item.speed % kBurstEvery == 0) {
    const int16_t fx_number = AllocEffect(item.room_number);
    if (fx_number != kNoItem) {
      Effect& fx = Effects[fx_number];
      const int32_t r1 = R(), r2 = R(), r3 = R();
      // A draw of 16384 leaves the blast level with the item and a draw of 0 moves it by -512; the
      // height varies less, by -64 for a draw of 0, around a point 500 above.
      fx.pos.x = item.pos.x + (r1 - 16384) / 32;
      fx.pos.y = item.pos.y + (r2 - 16384) / 256 - 500;
      fx.pos.z = item.pos.z + (r3 - 16384) / 32;
      fx.speed = 0;
      fx.frame_number = 0;
      fx.counter = 0;
      fx.object_number = kExplosionObject;
      PlaySoundEffect(kBurstSound, &fx.pos, 0);
      Camera.bounce = -200;
    }
  }
  if (++item.speed == kBurstFrames) DeactivateItem(item_number);
}

void RumbleControl(int16_t item_number) {
  if (!IsTriggerActive(&Items[item_number])) return;
  // The jolt is tried only when the rumble's draw has failed, so one call never gives both.
  if (NextDrawRandom() < 256) {
    Camera.bounce = -150;
    PlaySoundEffect(kRumbleSound, nullptr, 0);
  } else if (R() < 1024) {
    Camera.bounce = 50;
    PlaySoundEffect(kJoltSound, nullptr, 0);
  }
}
