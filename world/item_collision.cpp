/*
 * Keeps the player from standing inside items, and lines the player up with an item to be used.
 * PlayerItemCollision gathers the rooms around the player and calls the collision routine of each
 * item near enough; the standard routines test box and spheres, then let ItemPushPlayer move the
 * player to the nearest side and check that spot with ProbeCollision. The CollisionRecord carries
 * radius, flags and the position to fall back to from one item to the next. Blows go through
 * Flinch, which keeps its direction and frame in Player. Tests and moves for using an item work
 * apart from this pass, in the item's own frame.
 */
#include "world/item_collision.h"

#include "base/fixed_point.h"
#include "frontend/inventory.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "world/collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"

namespace {

// The player's room and the rooms behind its portals; a room with more portals than this
// simply has its further neighbours left out.
constexpr int kCollisionRooms = 20;
// Items further than this on any axis are never offered to their routine.
constexpr int32_t kCollisionReach = 4096;
constexpr int32_t kPushProbeHeight = 762;
constexpr int32_t kPushStepDown = 32512;
constexpr int32_t kPushStepUp = -384;
constexpr int16_t kMoveStep = 16;
// Angles are 16 bits wide with 65536 to the full turn, so this is about two degrees.
constexpr int16_t kMoveTurn = 364;

// Bounding-box words of a keyframe.
enum { kXMin, kXMax, kYMin, kYMax, kZMin, kZMax };

// Both ends count as inside, so a player exactly on the edge of a box is still in it.
bool Within(int32_t v, int32_t low, int32_t high) {
  return v >= low && v <= high;
}

// The player, standing at (px, pz), flinches from a blow that came from (x, z): the quadrant
// of the blow relative to the heading (0 from behind, 2 from ahead), the cry on the first
// frame, one more frame of the reaction.
void Flinch(const Item* player, int32_t px, int32_t pz, int32_t x, int32_t z) {
  // The half turn makes this the direction the blow travels in, not the one it came from. Adding
  // 0x2000, half a quadrant, centres the quadrants on the heading: a source straight ahead gives
  // 0x8000 + 0x2000 = 0xA000, and the shift by 14 leaves 2.
  const int32_t angle = FixedAtan2(z - pz, x - px) + 0x8000;
  Player.hit_direction = static_cast<int16_t>(AngleBits(player->pos.y_rot - angle + 0x2000) >> 14);
  if (Player.hit_frame == 0) PlaySoundEffect(kHitSound, &player->pos, 0);
  if (++Player.hit_frame > kMaxHitFrame) Player.hit_frame = kMaxHitFrame;
}

// The standard tests of the collision routines: near in the box, touching in the spheres,
// and the record lets items push.
bool Touching(Item* item, Item* player, const CollisionRecord* coll) {
  // The push flag is tested last on purpose: TestItemSpheres also notes which meshes touch, and
  // that must happen even when the record forbids pushing.
  return BoundsOverlap(item, player, coll->radius) && TestItemSpheres(item, player) &&
         (coll->flags & kEnableBaddiePush);
}

int JoltWhen(const CollisionRecord* coll, bool condition) {
  return condition && (coll->flags & kEnableSpaz) ? 1 : 0;
}

// The place in front of the item the offset names, with the item's rotations.
Position3D ItemPlace(const ItemOffset* offset, const Item* item) {
  // Starting from a unit matrix keeps the view out of the result, and the pop below must match
  // this push. Only x, y and z get the rotated offset; the three rotations come over unchanged
  // with the copy of the item's position.
  PushUnitMatrix();
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const Matrix& m = CurrentMatrix();
  Position3D place = item->pos;
  place.x += (m.m00 * offset->x + m.m01 * offset->y + m.m02 * offset->z) >> kFracShift;
  place.y += (m.m10 * offset->x + m.m11 * offset->y + m.m12 * offset->z) >> kFracShift;
  place.z += (m.m20 * offset->x + m.m21 * offset->y + m.m22 * offset->z) >> kFracShift;
  PopMatrix();
  return place;
}

// One rotation toward its target by at most `turn`.
uint16_t TurnTowards(uint16_t angle, uint16_t target, int32_t turn) {
  // The cast to 16 bits picks the shorter way round. From 65000 to 200 the difference wraps to
  // 736, so a turn of 364 gives 65364, then 192 past the wrap, then 200 exactly.
  const int16_t diff = static_cast<int16_t>(target - angle);
  if (diff > turn) return static_cast<uint16_t>(angle + turn);
  if (diff < -turn) return static_cast<uint16_t>(angle - turn);
  return target;
}

}  // namespace

void PlayerItemCollision(Item* player, CollisionRecord* coll) {
  // -1 stands for no blow this frame. Flinch overwrites it, and the end of the pass reads it to
  // decide whether the reaction goes on.
  Player.hit_direction = -1;
  player->status &= static_cast<uint16_t>(~kStatusHit);
  if (player->hit_points <= 0) return;

  int16_t rooms[kCollisionRooms];
  int count = 0;
  rooms[count++] = player->room_number;
  const Room& home = Rooms[player->room_number];
  for (int d = 0; d < home.door_count && count < kCollisionRooms; ++d) {
    rooms[count++] = home.doors[d].room;
  }

  for (int r = 0; r < count; ++r) {
    for (int16_t n = Rooms[rooms[r]].item_number; n != kNoItem;) {
      Item& item = Items[n];
      // Read before the routine runs, because a routine that kills the item or moves it to another
      // room changes next_item, and the walk would go on in the wrong list.
      const int16_t next = item.next_item;
      const CollisionRoutine collide = ObjectTypeTable[item.object_number].collision;
      if ((item.status & kStatusCollidable) && ItemStatusField(item) != kItemInvisible && collide) {
        const int32_t dx = player->pos.x - item.pos.x;
        const int32_t dy = player->pos.y - item.pos.y;
        const int32_t dz = player->pos.z - item.pos.z;
        if (dx > -kCollisionReach && dx < kCollisionReach && dy > -kCollisionReach &&
            dy < kCollisionReach && dz > -kCollisionReach && dz < kCollisionReach) {
          collide(n, player, coll);
        }
      }
      n = next;
    }
  }

  // Comes after the items, so the direction of a pending hit effect replaces that of a jolt from
  // the same pass.
  if (Player.hit_effect_count != 0) PlayerHitReaction(player, coll);
  // Without a blow the reaction starts over, so the next one begins at frame 0 and plays its cry.
  if (Player.hit_direction == -1) Player.hit_frame = 0;
  // What the ring chose is offered to the routines for this one pass.
  InventoryChoice.chosen_object = -1;
}

// The caller checks that hit_effect_count is not 0; while it is not, hit_effect_source must point
// to a position. Each call uses up one count.
void PlayerHitReaction(Item* player, CollisionRecord*) {
  const Position3D* source = Player.hit_effect_source;
  Flinch(player, player->pos.x, player->pos.z, source->x, source->z);
  --Player.hit_effect_count;
}

// Pushes with the unwidened box although Touching allows for the radius, so a player beside the
// box can touch it without being moved. A creature without hit points still pushes but no longer
// jolts.
void CreatureBodyCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* item = &Items[item_number];
  if (Touching(item, player, coll)) {
    ItemPushPlayer(item, player, coll, JoltWhen(coll, item->hit_points > 0), 0);
  }
}

void SolidObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* item = &Items[item_number];
  if (Touching(item, player, coll)) ItemPushPlayer(item, player, coll, 0, 1);
}

// The push is a hit only while the item is on its way to another animation state; at rest it acts
// like a solid object.
void MovingObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* item = &Items[item_number];
  if (Touching(item, player, coll)) {
    const bool changing = item->current_anim_state != item->goal_anim_state;
    ItemPushPlayer(item, player, coll, JoltWhen(coll, changing), 1);
  }
}

void TrapObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* item = &Items[item_number];
  switch (ItemStatusField(*item)) {
    case kItemDeactivated:
      // Only to note which meshes touch the player.
      if (BoundsOverlap(item, player, coll->radius)) TestItemSpheres(item, player);
      break;
    case kItemInvisible:
      break;
    default:
      SolidObjectCollision(item_number, player, coll);
      break;
  }
}

// Works in the item's frame turned about the vertical axis only, so height never changes here. The
// caller has already tested for contact; a player outside the box, widened or not, leaves
// everything as it was.
void ItemPushPlayer(Item* item, Item* player, CollisionRecord* coll, int jolt, int big) {
  const int32_t c = FixedCos(item->pos.y_rot);
  const int32_t s = FixedSin(item->pos.y_rot);
  const int32_t dx = player->pos.x - item->pos.x;
  const int32_t dz = player->pos.z - item->pos.z;
  // Undoes the item's heading. For an item turned by 0x4000 (cosine 0, sine 1) a player 300 units
  // along world x comes out at rz = 300, straight in front.
  int32_t rx = (c * dx - s * dz) >> kFracShift;
  int32_t rz = (s * dx + c * dz) >> kFracShift;

  const int16_t* bounds = GetNearestFrame(item);
  int32_t x_min = bounds[kXMin], x_max = bounds[kXMax];
  int32_t z_min = bounds[kZMin], z_max = bounds[kZMax];
  if (big) {
    x_min -= coll->radius;
    x_max += coll->radius;
    z_min -= coll->radius;
    z_max += coll->radius;
  }
  if (!Within(rx, x_min, x_max) || !Within(rz, z_min, z_max)) return;

  // The smallest of the four distances picks the side, and ties go to the earlier test. With x
  // from -200 to 200, z from -100 to 100 and the player at (150, 20) they are 350, 50, 80 and 120,
  // so rx becomes 200 and rz stays 20.
  const int32_t left = rx - x_min;
  const int32_t right = x_max - rx;
  const int32_t front = z_max - rz;
  const int32_t back = rz - z_min;
  if (left <= right && left <= front && left <= back) {
    rx = x_min;
  } else if (right <= left && right <= front && right <= back) {
    rx = x_max;
  } else if (front <= left && front <= right && front <= back) {
    rz = z_max;
  } else {
    rz = z_min;
  }

  // Kept from before the push, so that Flinch measures the blow from where the player stood when
  // it landed.
  const int32_t old_x = player->pos.x;
  const int32_t old_z = player->pos.z;
  player->pos.x = item->pos.x + ((c * rx + s * rz) >> kFracShift);
  player->pos.z = item->pos.z + ((c * rz - s * rx) >> kFracShift);

  if (jolt) {
    // The blow comes from the middle of the item's own box.
    const int32_t mx = (bounds[kXMin] + bounds[kXMax]) / 2;
    const int32_t mz = (bounds[kZMin] + bounds[kZMax]) / 2;
    Flinch(player, old_x, old_z, item->pos.x + ((c * mx + s * mz) >> kFracShift),
           item->pos.z + ((c * mz - s * mx) >> kFracShift));
  }

  // These limits replace those already in the record and are not put back here; only facing is
  // restored after the probe.
  coll->step_down_limit = kPushStepDown;
  coll->step_up_limit = kPushStepUp;
  coll->ceiling_limit = 0;
  const uint16_t facing = coll->facing;
  coll->facing =
      static_cast<uint16_t>(FixedAtan2(player->pos.z - coll->old_z, player->pos.x - coll->old_x));
  ProbeCollision(coll, player->pos.x, player->pos.y, player->pos.z, player->room_number,
                 kPushProbeHeight);
  coll->facing = facing;

  // A blocked spot sends the player back to the record's old position. A free one becomes the new
  // old position, so a later item in the same pass falls back to here and does not undo this push.
  if (coll->coll_type != 0) {
    player->pos.x = coll->old_x;
    player->pos.z = coll->old_z;
  } else {
    coll->old_x = player->pos.x;
    coll->old_y = player->pos.y;
    coll->old_z = player->pos.z;
    UpdatePlayerRoom(player, -10);
  }
}

int BoundsOverlap(Item* item, Item* player, int32_t radius) {
  const int16_t* ib = GetNearestFrame(item);
  const int16_t* pb = GetNearestFrame(player);
  // Heights grow downward, and boxes that merely meet do not overlap: an item at 0 reaching up to
  // -500 gives 0 for a player whose box ends at -500, standing on top of it.
  if (player->pos.y + pb[kYMin] >= item->pos.y + ib[kYMax] ||
      item->pos.y + ib[kYMin] >= player->pos.y + pb[kYMax]) {
    return 0;
  }
  const int32_t c = FixedCos(item->pos.y_rot);
  const int32_t s = FixedSin(item->pos.y_rot);
  const int32_t dx = player->pos.x - item->pos.x;
  const int32_t dz = player->pos.z - item->pos.z;
  const int32_t rx = (c * dx - s * dz) >> kFracShift;
  const int32_t rz = (s * dx + c * dz) >> kFracShift;
  return Within(rx, ib[kXMin] - radius, ib[kXMax] + radius) &&
                 Within(rz, ib[kZMin] - radius, ib[kZMax] + radius)
             ? 1
             : 0;
}

int TestPlayerPosition(const InteractionBounds* bounds, const Item* item, const Item* player) {
  // The cast wraps the difference, so headings on either side of zero compare correctly: 100
  // against 65500 gives 136.
  const int16_t rx = static_cast<int16_t>(player->pos.x_rot - item->pos.x_rot);
  const int16_t ry = static_cast<int16_t>(player->pos.y_rot - item->pos.y_rot);
  const int16_t rz = static_cast<int16_t>(player->pos.z_rot - item->pos.z_rot);
  if (!Within(rx, bounds->rot_x_min, bounds->rot_x_max) ||
      !Within(ry, bounds->rot_y_min, bounds->rot_y_max) ||
      !Within(rz, bounds->rot_z_min, bounds->rot_z_max)) {
    return 0;
  }

  PushUnitMatrix();
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const Matrix& m = CurrentMatrix();
  const int32_t dx = player->pos.x - item->pos.x;
  const int32_t dy = player->pos.y - item->pos.y;
  const int32_t dz = player->pos.z - item->pos.z;
  // The rotation's transpose takes the world back into the item's frame.
  const int32_t x = (m.m00 * dx + m.m10 * dy + m.m20 * dz) >> kFracShift;
  const int32_t y = (m.m01 * dx + m.m11 * dy + m.m21 * dz) >> kFracShift;
  const int32_t z = (m.m02 * dx + m.m12 * dy + m.m22 * dz) >> kFracShift;
  PopMatrix();
  return Within(x, bounds->x_min, bounds->x_max) && Within(y, bounds->y_min, bounds->y_max) &&
                 Within(z, bounds->z_min, bounds->z_max)
             ? 1
             : 0;
}

// Sets the position at once, without a collision probe or a change of room number.
void AlignPlayerToItem(const ItemOffset* offset, const Item* item, Item* player) {
  player->pos = ItemPlace(offset, item);
}

// Meant to be called again until it returns 1; the target is worked out anew each time, so it
// follows an item that moves.
int MovePlayerToItem(const ItemOffset* offset, const Item* item, Item* player) {
  const Position3D target = ItemPlace(offset, item);
  return MoveTowardsPosition(&player->pos, &target, kMoveStep, kMoveTurn);
}

int MoveTowardsPosition(Position3D* position, const Position3D* target, int32_t step,
                        int32_t turn) {
  const int32_t dx = target->x - position->x;
  const int32_t dy = target->y - position->y;
  const int32_t dz = target->z - position->z;
  const int32_t distance =
      static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(dx * dx + dy * dy + dz * dz)));
  // Landing exactly here also covers a distance of 0, which the divisions below could not take.
  if (step >= distance) {
    position->x = target->x;
    position->y = target->y;
    position->z = target->z;
  } else {
    // Division drops the fraction, so a step never overshoots. With dx 30, dz 40 and step 16 the
    // distance is 50 and the move is 9 and 12.
    position->x += dx * step / distance;
    position->y += dy * step / distance;
    position->z += dz * step / distance;
  }
  position->x_rot = TurnTowards(position->x_rot, target->x_rot, turn);
  position->y_rot = TurnTowards(position->y_rot, target->y_rot, turn);
  position->z_rot = TurnTowards(position->z_rot, target->z_rot, turn);
  // Position and rotations finish separately, so a player already in place still gets 0 until the
  // turning is done.
  return *position == *target ? 1 : 0;
}
