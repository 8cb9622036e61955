#include "world/objects/blocks.h"

#include "platform/input.h"
#include "render/item_draw.h"
#include "world/collision.h"
#include "world/control.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

constexpr int8_t kSolidFloor = kNoHeight / kHeightStep;
constexpr int32_t kSquare = 1024;
constexpr int32_t kSquareMask = ~(kSquare - 1);

constexpr InteractionBounds kBlockBounds{-300,  300,  0,     0,    -692,  -512,
                                         -1820, 1820, -5460, 5460, -1820, 1820};
// Where the player stands against each face, from the start of the square's own grid line.
constexpr int32_t kNearFace = 924;
constexpr int32_t kFarFace = 100;

// What a block and the player stepping back with it must keep clear of.
constexpr int32_t kBlockStaticRadius = 500;
constexpr int32_t kBlockStaticHeight = 1000;
constexpr int32_t kPlayerStaticRadius = 100;

constexpr int32_t kLandingSound = 70;

// One square along the quadrant: 0 +z, 1 +x, 2 -z, 3 -x.
struct Step {
  int32_t x, z;
};
Step QuadrantStep(uint16_t quadrant) {
  switch (quadrant & 3) {
    case 0:
      return {0, kSquare};
    case 1:
      return {kSquare, 0};
    case 2:
      return {0, -kSquare};
    default:
      return {-kSquare, 0};
  }
}

uint16_t QuadrantOf(int16_t heading) {
  return static_cast<uint16_t>(static_cast<uint16_t>(heading + 0x2000) >> 14);
}

// 1 when a static mesh touches a body of the radius and height standing at the point.
int StaticAt(int32_t x, int32_t y, int32_t z, int16_t room, int32_t radius, int32_t height,
             uint16_t quadrant) {
  CollisionRecord coll{};
  coll.radius = radius;
  coll.quadrant = static_cast<int16_t>(quadrant);
  coll.facing = static_cast<uint16_t>(quadrant << 14);
  coll.old_x = x;
  coll.old_y = y;
  coll.old_z = z;
  return CollideStaticMeshes(&coll, x, y, z, room, height);
}

// The square at (x, z) has its floor level with y and room for a body `height` tall above
// it; the room number follows the floor search.
bool LevelAndClear(int32_t x, int32_t y, int32_t z, int32_t height, int16_t* room) {
  const Sector* floor = FindSector(x, y, z, room);
  if (floor->floor * kHeightStep != y) return false;
  int16_t above = *room;
  const Sector* ceiling = FindSector(x, y - height, z, &above);
  return ceiling->ceiling * kHeightStep <= y - height;
}

// The square one step from the block is free for it: no static mesh, floor level with the
// block and room for its height.
bool BlockFitsAt(const Item* item, int32_t height, Step step, uint16_t quadrant, int16_t* room) {
  const int32_t x = item->pos.x + step.x;
  const int32_t y = item->pos.y;
  const int32_t z = item->pos.z + step.z;
  FindSector(x, y, z, room);
  if (StaticAt(x, y, z, *room, kBlockStaticRadius, kBlockStaticHeight, quadrant)) return false;
  return LevelAndClear(x, y, z, height, room);
}

// Puts the player against the block's face on its side of the grid line.
void PlaceAgainstFace(Item* player, uint16_t quadrant) {
  switch (quadrant) {
    case 0:
      player->pos.z = (player->pos.z & kSquareMask) + kNearFace;
      break;
    case 1:
      player->pos.x = (player->pos.x & kSquareMask) + kNearFace;
      break;
    case 2:
      player->pos.z = (player->pos.z & kSquareMask) + kFarFace;
      break;
    default:
      player->pos.x = (player->pos.x & kSquareMask) + kFarFace;
      break;
  }
}

bool Held(int32_t input) {
  return (InputFlags & input) != 0;
}

// The floor under the item from its own room; the search's room comes back in `room`.
int16_t FloorUnder(const Item* item, int16_t* room) {
  *room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, room);
  return GetHeight(sector, item->pos.x, item->pos.y, item->pos.z);
}

void FollowRoom(int16_t item_number, int16_t room) {
  if (room != Items[item_number].room_number) MoveItemToRoom(item_number, room);
}

}  // namespace

void ChangeSectorFloor(Item* item, int32_t height) {
  int16_t room = item->room_number;
  Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  const Sector* above = FindSector(item->pos.x, item->pos.y + height - 1024, item->pos.z, &room);
  const auto steps = static_cast<int8_t>(height / kHeightStep);
  if (sector->floor == kSolidFloor) {
    sector->floor = static_cast<int8_t>(above->ceiling + steps);
  } else {
    sector->floor = static_cast<int8_t>(sector->floor + steps);
    // A block that reaches the ceiling fills its square.
    if (sector->floor == above->ceiling) sector->floor = kSolidFloor;
  }
  if (sector->box < 0 || sector->box >= BoxCount) return;
  Box& box = Boxes[sector->box];
  if (!(box.overlap_index & kBoxBlockable)) return;
  if (height < 0) {
    box.overlap_index |= kBoxBlocked;
  } else {
    box.overlap_index &= static_cast<uint16_t>(~kBoxBlocked);
  }
}

void InitialiseMovableBlock(int16_t item_number) {
  Item* item = &Items[item_number];
  if (ItemStatusField(*item) != kItemInvisible) ChangeSectorFloor(item, -kMovableBlockHeight);
}

int TestBlockMovable(Item* item, int32_t height) {
  int16_t room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  if (sector->floor == kSolidFloor) return 1;
  return sector->floor * kHeightStep == item->pos.y - height;
}

int TestBlockPush(Item* item, int32_t height, uint16_t quadrant) {
  if (!TestBlockMovable(item, height)) return 0;
  int16_t room = item->room_number;
  return BlockFitsAt(item, height, QuadrantStep(quadrant), quadrant, &room);
}

int TestBlockPull(Item* item, int32_t height, uint16_t quadrant) {
  if (!TestBlockMovable(item, height)) return 0;
  // Toward the player is against the quadrant the player faces.
  const uint16_t back = static_cast<uint16_t>((quadrant + 2) & 3);
  const Step step = QuadrantStep(back);
  int16_t room = item->room_number;
  if (!BlockFitsAt(item, height, step, quadrant, &room)) return 0;
  // The player ends a square further back and needs a level floor and headroom there.
  const int32_t y = item->pos.y;
  if (!LevelAndClear(item->pos.x + 2 * step.x, y, item->pos.z + 2 * step.z, kPlayerHeight, &room)) {
    return 0;
  }
  const Item* player = PlayerItem;
  return !StaticAt(player->pos.x + step.x, player->pos.y, player->pos.z + step.z,
                   player->room_number, kPlayerStaticRadius, kPlayerHeight, back);
}

void MovableBlockCollision(int16_t item_number, Item* player, CollisionRecord*) {
  Item* item = &Items[item_number];
  if (!Held(kInputAction) || ItemStatusField(*item) == kItemActive ||
      (player->status & kStatusGravity) || player->pos.y != item->pos.y) {
    return;
  }
  const uint16_t quadrant = QuadrantOf(player->pos.y_rot);
  if (player->current_anim_state == kStateStop) {
    if (Held(kInputForward | kInputBack) || Player.gun_status != kHandsFree) return;
    item->pos.y_rot = static_cast<int16_t>(quadrant << 14);
    if (!TestPlayerPosition(&kBlockBounds, item, player)) return;
    PlaceAgainstFace(player, quadrant);
    player->pos.y_rot = item->pos.y_rot;
    player->goal_anim_state = kStatePushPullReady;
    AnimatePlayer(player);
    if (player->current_anim_state == kStatePushPullReady) Player.gun_status = kHandsBusy;
    return;
  }
  if (player->current_anim_state != kStatePushPullReady ||
      player->frame_number != kPushPullReadyFrame ||
      !TestPlayerPosition(&kBlockBounds, item, player)) {
    return;
  }
  // A push that cannot go does not fall back to a pull.
  if (Held(kInputForward)) {
    if (!TestBlockPush(item, kMovableBlockHeight, quadrant)) return;
    item->goal_anim_state = kBlockPushed;
    player->goal_anim_state = kStatePushBlock;
  } else if (Held(kInputBack)) {
    if (!TestBlockPull(item, kMovableBlockHeight, quadrant)) return;
    item->goal_anim_state = kBlockPulled;
    player->goal_anim_state = kStatePullBlock;
  } else {
    return;
  }
  ActivateItem(item_number);
  // The square is free while the block is on its way.
  ChangeSectorFloor(item, kMovableBlockHeight);
  SetItemStatusField(*item, kItemActive);
  AnimateItem(item);
  AnimatePlayer(player);
  // The player's goal outlives the move's animation, and the ready animation would take it
  // up again and push or pull at nothing: once under way, the player is asked to wait.
  if (player->current_anim_state != kStatePushPullReady) {
    player->goal_anim_state = kStatePushPullReady;
  }
}

void MovableBlockControl(int16_t item_number) {
  Item* item = &Items[item_number];
  if (item->flags & kItemOneShot) {
    ChangeSectorFloor(item, kMovableBlockHeight);
    KillItem(item_number);
    return;
  }
  AnimateItem(item);
  int16_t room;
  const int16_t floor = FloorUnder(item, &room);
  if (floor > item->pos.y) {
    item->status |= kStatusGravity;
  } else if (item->status & kStatusGravity) {
    item->pos.y = floor;
    item->status &= static_cast<uint16_t>(~kStatusGravity);
    SetItemStatusField(*item, kItemDeactivated);
    FxFloorShake(item);
    PlaySoundEffect(kLandingSound, &item->pos, 0);
  }
  FollowRoom(item_number, room);
  // A move that ends in mid-air waits for the landing, so the block settles where it lands.
  if (ItemStatusField(*item) != kItemDeactivated || (item->status & kStatusGravity)) return;
  SetItemStatusField(*item, kItemInactive);
  DeactivateItem(item_number);
  ChangeSectorFloor(item, -kMovableBlockHeight);
  FloorUnder(item, &room);
  ProcessTriggers(LastTriggerEntry, 1);
}

void DrawMovableBlock(Item* item) {
  if (ItemStatusField(*item) == kItemActive) {
    DrawInWholeWindow(item);
  } else {
    DrawAnimatedItem(item);
  }
}

void InitialiseRaisingBlock(int16_t item_number) {
  ChangeSectorFloor(&Items[item_number], -kRaisingBlockHeight);
}

void RaisingBlockControl(int16_t item_number) {
  Item* item = &Items[item_number];
  if (IsTriggerActive(item)) {
    if (item->current_anim_state == kRaisingBlockDown) {
      item->goal_anim_state = kRaisingBlockUp;
      ChangeSectorFloor(item, kRaisingBlockHeight);
    }
  } else if (item->current_anim_state == kRaisingBlockUp) {
    item->goal_anim_state = kRaisingBlockDown;
    ChangeSectorFloor(item, kRaisingBlockHeight);
  }
  AnimateItem(item);
  int16_t room = item->room_number;
  FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  FollowRoom(item_number, room);
  if (ItemStatusField(*item) != kItemDeactivated) return;
  SetItemStatusField(*item, kItemActive);
  ChangeSectorFloor(item, -kRaisingBlockHeight);
  item->pos.x = (item->pos.x & kSquareMask) + kSquare / 2;
  item->pos.z = (item->pos.z & kSquareMask) + kSquare / 2;
}
