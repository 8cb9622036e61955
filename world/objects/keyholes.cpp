#include "world/objects/keyholes.h"

#include "frontend/inventory.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/switches.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"

RefusalSpot RefusalSoundPosition{};

namespace {

constexpr int32_t kRefusalSound = 2;

constexpr InteractionBounds kHoleBounds{-200,  200,  0,     0,    312,   512,
                                        -1820, 1820, -5460, 5460, -1820, 1820};
constexpr ItemOffset kKeyholePlace{0, 0, 362};
constexpr ItemOffset kPuzzleHolePlace{0, 0, 327};

// Keyholes 137-140 take keys 133-136, puzzle holes 118-121 puzzle pieces 114-117; a used
// hole turns into the filled kind 122-125.
constexpr int16_t kFirstKeyhole = 137;
constexpr int16_t kFirstKey = 133;
constexpr int16_t kFirstPuzzleHole = 118;
constexpr int16_t kFirstPuzzlePiece = 114;
constexpr int16_t kHoleKinds = 4;
constexpr int16_t kFilledHoleStep = 4;

struct HoleKind {
  int16_t first_hole;
  int16_t first_object;
  const ItemOffset* place;
  int16_t use_state;
};
constexpr HoleKind kKeyhole{kFirstKeyhole, kFirstKey, &kKeyholePlace, kStateUseKey};
constexpr HoleKind kPuzzleHole{kFirstPuzzleHole, kFirstPuzzlePiece, &kPuzzleHolePlace,
                               kStateUsePuzzle};

void RememberPlayerSpot(const Item* player) {
  RefusalSoundPosition = {player->pos.x, player->pos.y, player->pos.z};
}

// Once per place: standing still and pressing on gives one sound, not one a frame.
void Refuse(Item* player) {
  const RefusalSpot& at = RefusalSoundPosition;
  if (at.x != player->pos.x || at.y != player->pos.y || at.z != player->pos.z) {
    PlaySoundEffect(kRefusalSound, &player->pos, 0);
  }
  RememberPlayerSpot(player);
}

// The object that fits the item, or -1 when its kind is none of this hole's.
int16_t NeededObject(const HoleKind& hole, int16_t object_number) {
  const int index = object_number - hole.first_hole;
  if (index < 0 || index >= kHoleKinds) return -1;
  return static_cast<int16_t>(hole.first_object + index);
}

void UseHole(const HoleKind& hole, int16_t item_number, Item* player) {
  Item* item = &Items[item_number];
  if ((InventoryChoice.chosen_object == -1 && !ActionHeld()) || !PlayerReady(player) ||
      !TestPlayerPosition(&kHoleBounds, item, player)) {
    return;
  }
  if (ItemStatusField(*item) != kItemInactive) {
    Refuse(player);
    return;
  }
  if (InventoryChoice.chosen_object == -1) {
    // The ring opens from inside this game frame and comes back to it: nothing of the frame
    // runs twice, the collision pass simply goes on with what was chosen.
    RunInventory(kRingKeys);
    if (InventoryChoice.chosen_object == -1 && KeyRing.count > 0) return;
  }
  if (InventoryChoice.chosen_object != -1) RefusalSoundPosition.y = player->pos.y - 1;

  const int16_t needed = NeededObject(hole, item->object_number);
  const bool fits = needed != -1 && InventoryChoice.chosen_object == needed;
  if (fits) RemoveInventoryItem(needed);
  InventoryChoice.chosen_object = -1;
  if (!fits) {
    Refuse(player);
    return;
  }
  AlignPlayerToItem(hole.place, item, player);
  DrivePlayerIntoState(player, hole.use_state, kStateStop);
  Player.gun_status = kHandsBusy;
  SetItemStatusField(*item, kItemActive);
  RememberPlayerSpot(player);
}

}  // namespace

void KeyholeCollision(int16_t item_number, Item* player, CollisionRecord*) {
  if (player->current_anim_state == kStateStop) UseHole(kKeyhole, item_number, player);
}

void PuzzleHoleCollision(int16_t item_number, Item* player, CollisionRecord*) {
  if (player->current_anim_state == kStateStop) {
    UseHole(kPuzzleHole, item_number, player);
    return;
  }
  Item* item = &Items[item_number];
  if (player->current_anim_state != kStateUsePuzzle || player->frame_number != kPuzzlePlacedFrame ||
      !TestPlayerPosition(&kHoleBounds, item, player)) {
    return;
  }
  item->object_number = FilledPuzzleHole(item->object_number);
}

int16_t FilledPuzzleHole(int16_t object_number) {
  // Only an empty hole turns into its filled kind; a filled one has no hole to fill.
  return NeededObject(kPuzzleHole, object_number) != -1
             ? static_cast<int16_t>(object_number + kFilledHoleStep)
             : object_number;
}
