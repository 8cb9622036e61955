#include "world/objects/double.h"

#include <algorithm>
#include <iterator>

#include "render/item_draw.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/spheres.h"
#include "world/triggers.h"

namespace {

constexpr int16_t kFullHealth = 1000;
constexpr int32_t kDamageFactor = 10;  // what the double takes, the player loses tenfold
constexpr int32_t kDropHeight = 1024;  // the player this far above the double's floor drops it
constexpr int32_t kFallStart = 50;
constexpr uint16_t kHalfTurn = 0x8000;
constexpr uint32_t kAllSlots = (1u << kPlayerMeshSlots) - 1;

// While the double falls its data field points here. The collision spheres read that field
// as the list of extra joint turns, so it holds a turn of 0 for every joint they can reach.
int16_t FallingFlag[3 * kMaxItemSpheres] = {};

// The floor under a point, searched from `room`, which follows the search. The trigger entry
// found there is left in LastTriggerEntry.
int16_t FloorUnder(int32_t x, int32_t y, int32_t z, int16_t* room) {
  const Sector* sector = FindSector(x, y, z, room);
  return GetHeight(sector, x, y, z);
}

// The floor under the double, with its heavy-object triggers run; the room is not changed.
int16_t FloorWithTriggers(const Item* item) {
  int16_t room = item->room_number;
  const int16_t height = FloorUnder(item->pos.x, item->pos.y, item->pos.z, &room);
  ProcessTriggers(LastTriggerEntry, 1);
  return height;
}

void CopyPlayer(int16_t item_number, const Item* player) {
  Item* item = &Items[item_number];
  const int32_t x = kDoubleMirrorX - player->pos.x;
  const int32_t y = player->pos.y;
  const int32_t z = kDoubleMirrorZ - player->pos.z;
  int16_t room = item->room_number;
  const int16_t floor = FloorUnder(x, y, z, &room);
  item->floor = floor;
  int16_t player_room = player->room_number;
  const int16_t player_floor =
      FloorUnder(player->pos.x, player->pos.y, player->pos.z, &player_room);

  item->anim_number = player->anim_number;
  item->frame_number = player->frame_number;
  item->pos.x = x;
  item->pos.y = y;
  item->pos.z = z;
  item->pos.x_rot = player->pos.x_rot;
  item->pos.y_rot = static_cast<uint16_t>(player->pos.y_rot + kHalfTurn);
  item->pos.z_rot = player->pos.z_rot;
  if (room != item->room_number) MoveItemToRoom(item_number, room);

  // A jump over the pit must not drop it: only a player on the ground does.
  if (player_floor + kDropHeight > floor || (player->status & kStatusGravity)) return;
  item->current_anim_state = item->goal_anim_state = kStateFastFall;
  SetPlayerAnim(item, kAnimFastFall);
  item->speed = 0;
  item->fall_speed = 0;
  item->data = FallingFlag;
  item->status |= kStatusGravity;
  item->pos.y += kFallStart;
}

void Fall(Item* item) {
  AnimateItem(item);
  const int16_t floor = FloorWithTriggers(item);
  item->floor = floor;
  if (floor > item->pos.y) return;
  item->pos.y = floor;
  item->floor = floor;
  FloorWithTriggers(item);
  item->fall_speed = 0;
  item->goal_anim_state = item->required_anim_state = kStateDeath;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
}

}  // namespace

int16_t DoubleFlag(const Item& item) {
  return item.data == nullptr ? 0 : -1;
}

void InitialiseDouble(int16_t item_number) {
  // The player's animation and frame numbers must be valid for the double.
  ObjectTypeTable[kDoubleObject].frame_base = ObjectTypeTable[kPlayerObject].frame_base;
  Items[item_number].data = nullptr;
}

void DoubleControl(int16_t item_number) {
  Item* item = &Items[item_number];
  Item* player = PlayerItem;
  // A level without the player's object gives the double nobody to copy.
  if (player == nullptr) return;
  if (item->hit_points < kFullHealth) {
    player->hit_points =
        static_cast<int16_t>(player->hit_points - (kFullHealth - item->hit_points) * kDamageFactor);
    item->hit_points = kFullHealth;
  }
  if (DoubleFlag(*item) == 0) {
    CopyPlayer(item_number, player);
  } else {
    Fall(item);
  }
}

void DrawPlayerDouble(Item* item) {
  int32_t saved[kPlayerMeshSlots];
  std::copy(std::begin(Player.meshes), std::end(Player.meshes), saved);
  TakePlayerMeshes(kDoubleObject, kAllSlots);
  DrawPlayer(item);
  std::copy(std::begin(saved), std::end(saved), Player.meshes);
}
