#include "world/objects/pickups.h"

#include <cstdio>

#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "render/overlay.h"
#include "world/camera.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/switches.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

constexpr InteractionBounds kLandPickupBounds{-256,  256,  -100, 100, -256, 100,
                                              -1820, 1820, 0,    0,   0,    0};
constexpr InteractionBounds kUnderwaterPickupBounds{-512,  512,  -512,  512,  -512,  512,
                                                    -8190, 8190, -8190, 8190, -8190, 8190};
constexpr InteractionBounds kSpecialPickupBounds{-256,  256,  540, 740, -350, -200,
                                                 -1820, 1820, 0,   0,   0,    0};
constexpr InteractionBounds kCutscenePickupBounds{-256,  256,  206, 306, -862, -200,
                                                  -1820, 1820, 0,   0,   0,    0};
constexpr InteractionBounds kTransmuterBounds{-700,  700,  284,   996,  -700,  700,
                                              -1820, 1820, -5460, 5460, -1820, 1820};
constexpr ItemOffset kLandPickupPlace{0, 0, -100};
constexpr ItemOffset kUnderwaterPickupPlace{0, -200, -350};
constexpr ItemOffset kSpecialPickupPlace{0, 640, -310};
constexpr ItemOffset kCutscenePickupPlace{0, 280, -407};

// Lying under water, a pick-up is tilted so the player reaches it head first.
constexpr uint16_t kUnderwaterPickupTilt = static_cast<uint16_t>(-4550);
// The shotgun goes onto the player's back the moment it is picked up.
constexpr int16_t kShotgunPickup = 85;
// The lead bar the transmuter takes and the object it gives back.
constexpr int16_t kLeadBar = 127;
constexpr int16_t kTransmutedObject = 110;
// The transmuter reaches this far round itself on both axes.
constexpr int32_t kTransmuterReach = 512;
// The scene of the object taken with a camera looks at it from the side.
constexpr uint16_t kCutscenePickupTurn = 0x4000;
constexpr uint16_t kQuadrant = 0xC000;
constexpr uint16_t kHalfQuadrant = 0x2000;

// The player's scene with the in-game camera path running round the player.
void StartPlayerScene(Item* player, int anim_offset, int16_t state) {
  SetAlternateBodyAnim(player, anim_offset);
  player->current_anim_state = player->goal_anim_state = state;
  Player.gun_status = kHandsBusy;
  Camera.type = kCameraCinematic;
  Camera.path_frame = 0;
  Camera.origin_x = player->pos.x;
  Camera.origin_y = player->pos.y;
  Camera.origin_z = player->pos.z;
  Camera.origin_angle = static_cast<int16_t>(player->pos.y_rot);
}

// Pick-ups with a scene lie flat and turn to face the player.
void FaceThePlayer(Item* item, const Item* player) {
  item->pos.x_rot = 0;
  item->pos.y_rot = player->pos.y_rot;
  item->pos.z_rot = 0;
}

void PickupOnLand(int16_t item_number, Item* item, Item* player) {
  item->pos.x_rot = 0;
  if (!TestPlayerPosition(&kLandPickupBounds, item, player)) return;
  if (player->current_anim_state == kStatePickUp) {
    if (player->frame_number != kLandPickupFrame) return;
    if (item->object_number == kShotgunPickup) TakePlayerMeshes(kShotgunObject, 1u << kTorsoSlot);
    TakePickup(item_number);
    return;
  }
  if (!ActionHeld() || !PlayerReady(player)) return;
  AlignPlayerToItem(&kLandPickupPlace, item, player);
  DrivePlayerIntoState(player, kStatePickUp, kStateStop);
  Player.gun_status = kHandsBusy;
}

void PickupUnderWater(int16_t item_number, Item* item, Item* player) {
  item->pos.x_rot = kUnderwaterPickupTilt;
  if (!TestPlayerPosition(&kUnderwaterPickupBounds, item, player)) return;
  if (player->current_anim_state == kStatePickUp) {
    if (player->frame_number == kUnderwaterPickupFrame) TakePickup(item_number);
    return;
  }
  if (!ActionHeld() || player->current_anim_state != kStateUnderwaterStop ||
      !MovePlayerToItem(&kUnderwaterPickupPlace, item, player)) {
    return;
  }
  DrivePlayerIntoState(player, kStatePickUp, kStateUnderwaterStop);
}

}  // namespace

// The alternate body's object carries the animations of the player's scenes (the artefact
// taken, the lead bar transmuted, the transformation). A level without them cannot play the
// scene: it stops the game with a message rather than run from another table's numbers.
void SetAlternateBodyAnim(Item* player, int offset) {
  const ObjectType& type = ObjectTypeTable[kAlternateBodyObject];
  const int32_t number = type.anim_index + offset;
  if (!(type.flags & kObjectLoaded) || number < 0 || number >= AnimCount) {
    static char message[64];
    std::snprintf(message, sizeof(message), "Player: scene animation %d missing", offset);
    FatalExit(message);
  }
  player->anim_number = static_cast<int16_t>(number);
  player->frame_number = Anims[number].first_frame;
}

void TakePickup(int16_t item_number) {
  Item* item = &Items[item_number];
  AddPickupDisplay(item->object_number);
  AddInventoryItem(item->object_number);
  SetItemStatusField(*item, kItemInvisible);
  UnlinkItemFromRoom(item_number);
  ++SaveGame.pickups;
}

void PickupCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  item->pos.y_rot = player->pos.y_rot;
  item->pos.z_rot = 0;
  if (Player.water_status == kOnLand) {
    PickupOnLand(item_number, item, player);
  } else if (Player.water_status == kUnderWater) {
    PickupUnderWater(item_number, item, player);
  }
}

void SpecialPickupCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  FaceThePlayer(item, player);
  if (!TestPlayerPosition(&kSpecialPickupBounds, item, player)) return;
  if (player->current_anim_state == kStatePickUp) {
    const int32_t into = player->frame_number - Anims[player->anim_number].first_frame;
    if (into == kSpecialPickupFrame) TakePickup(item_number);
    return;
  }
  if (!ActionHeld() || !PlayerReady(player)) return;
  AlignPlayerToItem(&kSpecialPickupPlace, item, player);
  StartPlayerScene(player, 0, kStatePickUp);
}

void CutscenePickupCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  FaceThePlayer(item, player);
  if (!ActionHeld() || !PlayerReady(player) ||
      !TestPlayerPosition(&kCutscenePickupBounds, item, player)) {
    return;
  }
  AlignPlayerToItem(&kCutscenePickupPlace, item, player);
  StartPlayerScene(player, 0, kStatePickUp);
  Camera.origin_angle = static_cast<int16_t>(Camera.origin_angle - kCutscenePickupTurn);
}

void TransmuterCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  const int32_t dx = player->pos.x - item->pos.x;
  const int32_t dz = player->pos.z - item->pos.z;
  if (player->current_anim_state == kStateStop && !(player->status & kStatusGravity) &&
      dx > -kTransmuterReach && dx < kTransmuterReach && dz > -kTransmuterReach &&
      dz < kTransmuterReach) {
    // Touching it turns the player into the alternate body, whatever is carried.
    StartPlayerScene(player, 1, kStateTransformDeath);
    player->status &= static_cast<uint16_t>(~kStatusGravity);
    Player.gun_type = 0;
    player->hit_points = -1;
    Player.air = -1;
    return;
  }
  if ((InventoryChoice.chosen_object == -1 && !ActionHeld()) || !PlayerReady(player)) return;
  item->pos.y_rot = static_cast<uint16_t>((player->pos.y_rot + kHalfQuadrant) & kQuadrant);
  if (!TestPlayerPosition(&kTransmuterBounds, item, player)) return;
  if (InventoryChoice.chosen_object == -1) RunInventory(kRingKeys);
  if (InventoryChoice.chosen_object != kLeadBar) return;
  RemoveInventoryItem(kLeadBar);
  AddInventoryItem(kTransmutedObject);
  SetAlternateBodyAnim(player, 0);
  player->current_anim_state = player->goal_anim_state = kStateTransmuteItem;
  Player.gun_status = kHandsBusy;
}

void InitialiseHidden(int16_t item_number) {
  SetItemStatusField(Items[item_number], kItemInvisible);
}
