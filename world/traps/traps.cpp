/*
 * Runs the mechanical and fire traps: balls, spikes, trapdoors, blades, falling blocks and swords,
 * darts, flames, embers and a moving lava wall. Control functions step an item or effect by one
 * frame, often by setting a goal state and letting AnimateItem carry it there, while collision
 * functions test the player against an item. Contact reaches the control functions through the
 * item's touch_bits, and harm goes into the player's hit_points, where a negative number marks a
 * player already killed. Floor and ceiling functions let trapdoors and blocks alter a height
 * looked up for a point.
 */
#include "world/traps/traps.h"

#include <cstdint>

#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "world/camera.h"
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
#include "world/spheres.h"
#include "world/triggers.h"

namespace {

constexpr int32_t kSwordLandSound = 103;
constexpr int32_t kDartSound = 151;
constexpr int32_t kFlameSound = 150;
constexpr int32_t kEmberSound = 149;

// Quarter turns of a 65536-step circle read as signed 16 bits, so three quarters, 49152, is
// -16384. North is toward larger z and east toward larger x.
constexpr int16_t kHeadingNorth = 0;
constexpr int16_t kHeadingEast = 16384;
constexpr int16_t kHeadingSouth = -32768;
constexpr int16_t kHeadingWest = -16384;

// How far the top of a falling block stands above its position.
constexpr int32_t kBlockHeight = 512;
constexpr int kPlayerJoints = 15;

int32_t R() {
  return NextControlRandom();
}

int16_t Heading(const Item& item) {
  return static_cast<int16_t>(item.pos.y_rot);
}

// The item's floor, from its own room, looking at the point.
int16_t FloorAt(const Item& item, int32_t x, int32_t y, int32_t z) {
  // FindSector may change the room it is handed, so a copy keeps the item's own room as it was.
  int16_t room = item.room_number;
  return GetHeight(FindSector(x, y, z, &room), x, y, z);
}

// Uses the floor height stored in the item and makes no new lookup.
void Land(Item& item) {
  item.pos.y = item.floor;
  item.fall_speed = 0;
  item.status &= static_cast<uint16_t>(~kStatusGravity);
}

// The player's blood, a random spray about it, `count` times.
void BloodAbout(const Item& player, int count, int32_t y_divisor, int16_t speed, int16_t room,
                int32_t heading_base, int32_t heading_divisor) {
  for (int i = 0; i < count; ++i) {
    // The spray spreads -64 to 63 units in x and z and rises by up to 32767 / y_divisor, 511 for a
    // divisor of 64. Drawing the numbers ahead of the call fixes their order.
    const int32_t r1 = R(), r2 = R(), r3 = R(), r4 = R();
    // A divisor of 8 keeps the heading within 2048, about 11 degrees, of the base; a divisor of 0
    // drops the base and takes the draw itself.
    const int32_t heading =
        heading_divisor ? heading_base + (r4 - 16384) / heading_divisor : r4;
    SpawnBlood(player.pos.x + (r1 - 16384) / 256, player.pos.y - r3 / y_divisor,
               player.pos.z + (r2 - 16384) / 256, speed, static_cast<int16_t>(heading), room);
  }
}

void Spatter(const Item& player) {
  BloodAbout(player, 1, 44, player.speed, player.room_number, player.pos.y_rot, 8);
}

// From rest (state 0) into `working` when triggered, and back once the trigger is off.
void FollowTrigger(Item& item, int16_t working) {
  if (IsTriggerActive(&item)) {
    // The goal changes from rest or from `working` alone, so a move already under way between them
    // is left to finish.
    if (item.current_anim_state == 0) item.goal_anim_state = working;
  } else if (item.current_anim_state == working) {
    item.goal_anim_state = 0;
  }
}

// The square of a world coordinate.
int32_t SquareOf(int32_t v) {
  // The shift rounds down, so -1 and 0 fall in different squares; a division would put both in
  // square 0.
  return v >> kSectorShift;
}

// The flame number + 1 a flame emitter keeps in its data word, 0 for none.
int32_t FlameOf(const Item& item) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(item.data));
}
// The added one lets effect 0 be told from an empty data word. The result is a number in pointer
// form and must not be followed.
void SetFlame(Item& item, int32_t flame) {
  item.data = reinterpret_cast<void*>(static_cast<intptr_t>(flame));
}

// A flame effect standing at the point, or burning on the player's joint (`counter` < 0).
int16_t NewFlame(int16_t room, const Position3D& at, int16_t frame, int16_t counter) {
  const int16_t number = AllocEffect(room);
  if (number == kNoItem) return kNoItem;
  Effect& fx = Effects[number];
  fx.object_number = kFlameObject;
  fx.pos = at;
  fx.frame_number = frame;
  fx.counter = counter;
  return number;
}

}  // namespace

void HurtPlayer(int32_t damage) {
  // There is no stop at zero and no death animation here: 3 points less 50 leaves -47.
  PlayerItem->hit_points = static_cast<int16_t>(PlayerItem->hit_points - damage);
  PlayerItem->status |= kStatusHit;
}

void CrushPlayer(Item* player) {
  // It has to be below 0, because tests such as the hammer's `hit_points >= 0` still count 0 as
  // alive.
  player->hit_points = -1;
  SetPlayerAnim(player, kAnimCrushed, kCrushedFrame);
  player->current_anim_state = player->goal_anim_state = kStateSpecialDeath;
}

void RunTriggersUnder(const Item& item) {
  int16_t room = item.room_number;
  const Sector* sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
  // Called for its side effect: the height is dropped, but the lookup leaves this sector's
  // triggers in LastTriggerEntry for the next line.
  GetHeight(sector, item.pos.x, item.pos.y, item.pos.z);
  ProcessTriggers(LastTriggerEntry, 1);
}

bool StatesAreData(int16_t object_number) {
  // The sword keeps its drift and spin in the state fields, so they must not be read as animation
  // states.
  return object_number == kFallingSwordObject;
}

// Rolling ball.

void InitRollingBall(int16_t item_number) {
  Item& item = Items[item_number];
  auto* start =
      static_cast<RollingBallStart*>(game_malloc(sizeof(RollingBallStart), kArenaRollingBallStuff));
  *start = {item.pos.x, item.pos.y, item.pos.z, item.room_number};
  item.data = start;
}

// The ball is active while it rolls, deactivated where it stopped and inactive once back at its
// start. A stopped ball stays on the active list, so this function goes on running and can watch
// for the trigger to go off.
void RollingBallControl(int16_t item_number) {
  Item& item = Items[item_number];
  const uint16_t status = ItemStatusField(item);
  if (status == kItemActive) {
    if (item.pos.y < item.floor) {
      if (!(item.status & kStatusGravity)) {
        // A slight upward speed, given once as the ball leaves the ground; the gravity bit keeps
        // later frames from giving it again.
        item.fall_speed = -10;
        item.status |= kStatusGravity;
      }
    } else if (item.current_anim_state == 0) {
      item.goal_anim_state = 1;
    }
    const int32_t old_x = item.pos.x, old_z = item.pos.z;
    AnimateItem(&item);
    FollowFloor(item_number);
    // Uses the triggers found by the last floor lookup, so no other lookup may come between
    // FollowFloor and this call.
    ProcessTriggers(LastTriggerEntry, 1);
    // Within 256 of the floor the ball is set down on it, so small drops do not make it fly: with
    // the floor at 5120, a y of 4864 or more lands.
    if (item.floor - 256 <= item.pos.y) Land(item);
    // A point 512 ahead along the heading, where the next step up would be met.
    const int32_t px = item.pos.x + ((FixedSin(item.pos.y_rot) << 9) >> kFracShift);
    const int32_t pz = item.pos.z + ((FixedCos(item.pos.y_rot) << 9) >> kFracShift);
    if (FloorAt(item, px, item.pos.y, pz) < item.pos.y) {
      // A step up ahead stops the ball where it was.
      item.fall_speed = 0;
      item.touch_bits = 0;
      item.pos.y = item.floor;
      SetItemStatusField(item, kItemDeactivated);
      item.pos.x = old_x;
      item.pos.z = old_z;
      item.speed = 0;
    }
    return;
  }
  if (status != kItemDeactivated || IsTriggerActive(&item)) return;
  // Back to the start, to roll again at the next trigger.
  SetItemStatusField(item, kItemInactive);
  const auto* start = static_cast<const RollingBallStart*>(item.data);
  item.pos.x = start->x;
  item.pos.y = start->y;
  item.pos.z = start->z;
  if (item.room_number != start->room) MoveItemToRoom(item_number, start->room);
  const ObjectType& object = ObjectTypeTable[item.object_number];
  item.anim_number = object.anim_index;
  item.frame_number = Anims[item.anim_number].first_frame;
  item.current_anim_state = item.goal_anim_state = Anims[item.anim_number].state;
  item.required_anim_state = 0;
  DeactivateItem(item_number);
}

void RollingBallCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* ball = &Items[item_number];
  const uint16_t status = ItemStatusField(*ball);
  if (status != kItemActive) {
    // A ball that is not rolling is a plain obstacle; the harm below belongs to a rolling one.
    if (status != kItemInvisible) SolidObjectCollision(item_number, player, coll);
    return;
  }
  // The box test comes first because the sphere test poses both skeletons. The sphere test also
  // writes the ball's touch_bits, so after a box miss they keep their old value.
  if (!BoundsOverlap(ball, player, coll->radius) || !TestItemSpheres(ball, player)) return;
  if (player->status & kStatusGravity) {
    if (coll->flags & kEnableBaddiePush) {
      ItemPushPlayer(ball, player, coll, (coll->flags & kEnableSpaz) ? 1 : 0, 1);
    }
    player->hit_points = static_cast<int16_t>(player->hit_points - 100);
    const int32_t dx = player->pos.x - ball->pos.x;
    // Measured from the ball's middle, 512 above its position, to a point 350 above the player's.
    const int32_t dy = (player->pos.y - 350) - (ball->pos.y - 512);
    const int32_t dz = player->pos.z - ball->pos.z;
    int32_t length = static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(dx * dx + dy * dy + dz * dz)));
    // Keeps the division off zero and the blood no further out than the player: a player 1024 away
    // bleeds 512 from the middle, one 300 away at 300.
    if (length < 512) length = 512;
    SpawnBlood(ball->pos.x + dx * 512 / length, ball->pos.y - 512 + dy * 512 / length,
               ball->pos.z + dz * 512 / length, ball->speed, static_cast<int16_t>(ball->pos.y_rot),
               ball->room_number);
    return;
  }
  player->status |= kStatusHit;
  if (player->hit_points <= 0) return;
  if (player->room_number != ball->room_number) {
    // The subtraction gives the player's item number, so `player` must point into Items.
    MoveItemToRoom(static_cast<int16_t>(player - Items), ball->room_number);
  }
  // Lays the player level and facing the way the ball rolls before the crushed pose is set.
  player->pos.x_rot = player->pos.z_rot = 0;
  player->pos.y_rot = ball->pos.y_rot;
  CrushPlayer(player);
  Camera.flags = kCameraFlagLookAtBounds;
  Camera.target_angle = 30940;
  Camera.target_elevation = -4550;
  BloodAbout(*player, 15, 64, static_cast<int16_t>(ball->speed * 2), ball->room_number,
             ball->pos.y_rot, 8);
}

// Spikes.

void SpikesCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* spikes = &Items[item_number];
  // A body already on the spikes is neither hurt nor posed again.
  if (player->hit_points < 0) return;
  if (!BoundsOverlap(spikes, player, coll->radius) || !TestItemSpheres(spikes, player)) return;
  // Gives 1 for draws from 24576 up, about one in four, and otherwise 0, which spills no blood.
  int count = R() / 24576;
  if (player->status & kStatusGravity) {
    // Landing on them kills at once.
    if (player->fall_speed > 0) {
      count = 20;
      // The 15 points taken below make this -16, which still counts as killed.
      player->hit_points = -1;
    }
  } else if (player->speed < 30) {
    // On foot, a speed below 30 passes through unharmed.
    return;
  }
  player->hit_points = static_cast<int16_t>(player->hit_points - 15);
  BloodAbout(*player, count, 64, 20, spikes->room_number, 0, 0);
  if (player->hit_points > 0) return;
  SetPlayerAnim(player, kAnimSpiked, kSpikedFrame);
  player->current_anim_state = player->goal_anim_state = kStateDeath;
  player->pos.y = spikes->pos.y;
  player->status &= static_cast<uint16_t>(~kStatusGravity);
}

// Trapdoors.

void TrapdoorControl(int16_t item_number) {
  Item& item = Items[item_number];
  FollowTrigger(item, 1);
  AnimateItem(&item);
}

// The door covers its own square and the next one along its heading: facing east from square (5,
// 3) it covers (5, 3) and (6, 3). A heading off the quarter turns covers none.
int IsOnTrapdoor(const Item* item, int32_t x, int32_t z) {
  const int32_t px = SquareOf(x), pz = SquareOf(z);
  const int32_t ix = SquareOf(item->pos.x), iz = SquareOf(item->pos.z);
  switch (Heading(*item)) {
    case kHeadingNorth:
      return px == ix && (pz == iz || pz == iz + 1);
    case kHeadingSouth:
      return px == ix && (pz == iz || pz == iz - 1);
    case kHeadingEast:
      return pz == iz && (px == ix || px == ix + 1);
    case kHeadingWest:
      return pz == iz && (px == ix || px == ix - 1);
    default:
      return 0;
  }
}

void TrapdoorFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  if (!IsOnTrapdoor(item, x, z)) return;
  // The door is solid in state 0, for points level with it or above. It replaces a floor that lies
  // lower, which is a larger y, and leaves a higher one alone.
  if (y <= item->pos.y && item->current_anim_state == 0 && *height > item->pos.y) {
    *height = static_cast<int16_t>(item->pos.y);
  }
}

void TrapdoorCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  if (!IsOnTrapdoor(item, x, z)) return;
  // The other side of the same door: for points below it, the ceiling lies 256 under its top,
  // which gives the door its thickness.
  if (y > item->pos.y && item->current_anim_state == 0 && *height < item->pos.y) {
    *height = static_cast<int16_t>(item->pos.y + 256);
  }
}

// Swinging blade.

void SwingingBladeControl(int16_t item_number) {
  Item& item = Items[item_number];
  FollowTrigger(item, 2);
  // The damage falls on each frame of contact, not once for each swing.
  if (item.current_anim_state == 2 && item.touch_bits) {
    HurtPlayer(100);
    Spatter(*PlayerItem);
  }
  item.floor = FloorAt(item, item.pos.x, item.pos.y, item.pos.z);
  AnimateItem(&item);
}

// Collapsing floor block.

void FallingBlockControl(int16_t item_number) {
  Item& item = Items[item_number];
  switch (item.current_anim_state) {
    case 0:
      // It only shakes with the player's feet on its top.
      if (item.pos.y - kBlockHeight != PlayerItem->pos.y) {
        SetItemStatusField(item, kItemInactive);
        DeactivateItem(item_number);
        return;
      }
      item.goal_anim_state = 1;
      break;
    case 1:
      item.goal_anim_state = 2;
      break;
    case 2:
      // After Land has asked for state 3, gravity must stay off while state 2 plays out, or the
      // block would start to sink again.
      if (item.goal_anim_state != 3) item.status |= kStatusGravity;
      break;
    default:
      break;
  }
  AnimateItem(&item);
  // Tested straight after AnimateItem, so a finished block leaves the active list without another
  // floor lookup.
  if (ItemStatusField(item) == kItemDeactivated) {
    DeactivateItem(item_number);
    return;
  }
  FollowFloor(item_number);
  if (item.current_anim_state == 2 && item.pos.y >= item.floor) {
    item.goal_anim_state = 3;
    Land(item);
  }
}

void FallingBlockFloor(Item* item, int32_t, int32_t y, int32_t, int16_t* height) {
  // The block bears weight while at rest or shaking and no longer once it falls. For a block at y
  // 0 the top is -512 and the underside, from FallingBlockCeiling, -256.
  if ((item->current_anim_state == 0 || item->current_anim_state == 1) &&
      y <= item->pos.y - kBlockHeight) {
    *height = static_cast<int16_t>(item->pos.y - kBlockHeight);
  }
}

void FallingBlockCeiling(Item* item, int32_t, int32_t y, int32_t, int16_t* height) {
  if ((item->current_anim_state == 0 || item->current_anim_state == 1) &&
      y > item->pos.y - kBlockHeight) {
    *height = static_cast<int16_t>(item->pos.y - 256);
  }
}

// Twin blade.

void TwinBladeControl(int16_t item_number) {
  // Three points on each of meshes 0 and 1, 10 units apart in the mesh's own y, so that both bleed
  // wherever the pose has carried them.
  static constexpr JointOffset kBloodPoints[] = {
      {-23, 0, -1718, 0},  {71, 0, -1718, 1},  {-23, 10, -1718, 0},
      {71, 10, -1718, 1},  {-23, -10, -1718, 0}, {71, -10, -1718, 1},
  };
  Item& item = Items[item_number];
  if (IsTriggerActive(&item)) {
    item.goal_anim_state = 1;
    // Contact hurts in state 1 with the trigger still on; once the trigger is off the blade does
    // no harm, even before it has moved back.
    if (item.touch_bits && item.current_anim_state == 1) {
      HurtPlayer(400);
      for (const JointOffset& point : kBloodPoints) SpawnBloodAtJoint(&item, &point);
    }
  } else {
    item.goal_anim_state = 0;
  }
  AnimateItem(&item);
}

// Falling ceiling.

void FallingCeilingControl(int16_t item_number) {
  Item& item = Items[item_number];
  if (item.current_anim_state == 0) {
    // There is no trigger test: the first control call in state 0 starts the fall.
    item.goal_anim_state = 1;
    item.status |= kStatusGravity;
  } else if (item.current_anim_state == 1 && item.touch_bits) {
    HurtPlayer(300);
  }
  AnimateItem(&item);
  if (ItemStatusField(item) == kItemDeactivated) {
    DeactivateItem(item_number);
    return;
  }
  if (item.current_anim_state == 1 && item.pos.y >= item.floor) {
    item.goal_anim_state = 2;
    Land(item);
  }
}

// Falling sword: its spin in the required state, its drift in the current and goal states.

void InitFallingSword(int16_t item_number) {
  Item& item = Items[item_number];
  item.pos.y_rot = static_cast<uint16_t>(R());
  // The spin is -1024 to 1023 angle units a frame, so the sign of the draw's offset decides which
  // way the sword turns.
  item.required_anim_state = static_cast<int16_t>((R() - 16384) / 16);
  // Has no effect while the sword hangs; it becomes the starting speed once the gravity bit is
  // set.
  item.fall_speed = 50;
}

void FallingSwordControl(int16_t item_number) {
  Item& item = Items[item_number];
  if (item.status & kStatusGravity) {
    item.pos.y_rot = static_cast<uint16_t>(item.pos.y_rot + item.required_anim_state);
    // From 50 the speed takes 13 frames to reach 128 and then grows by 1 a frame.
    item.fall_speed = static_cast<int16_t>(item.fall_speed + (item.fall_speed < 128 ? 6 : 1));
    item.pos.y += item.fall_speed;
    item.pos.x += item.current_anim_state;
    item.pos.z += item.goal_anim_state;
    if (item.pos.y > item.floor) {
      PlaySoundEffect(kSwordLandSound, &item.pos, 0);
      item.pos.y = item.floor + 10;
      item.status &= static_cast<uint16_t>(~kStatusGravity);
      SetItemStatusField(item, kItemDeactivated);
      DeactivateItem(item_number);
    }
    return;
  }
  if (item.pos.y == item.floor) return;
  item.pos.y_rot = static_cast<uint16_t>(item.pos.y_rot + item.required_anim_state);
  const int32_t dx = PlayerItem->pos.x - item.pos.x;
  const int32_t dy = PlayerItem->pos.y - item.pos.y;
  const int32_t dz = PlayerItem->pos.z - item.pos.z;
  // The sword lets go when the player is within 1536 to each side and 1 to 3071 below it.
  if (dx >= -1536 && dx <= 1536 && dz >= -1536 && dz <= 1536 && dy > 0 && dy < 3072) {
    // The drift would close the gap in 32 frames: 960 gives 30 a frame. It is fixed as the sword
    // lets go, so a player who moves on is not followed.
    item.current_anim_state = static_cast<int16_t>(dx / 32);
    item.goal_anim_state = static_cast<int16_t>(dz / 32);
    item.status |= kStatusGravity;
  }
}

void FallingSwordCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* sword = &Items[item_number];
  if (!BoundsOverlap(sword, player, coll->radius)) return;
  // The push applies to a hanging or fallen sword too, while the damage below needs it to be
  // falling.
  if (coll->flags & kEnableBaddiePush) ItemPushPlayer(sword, player, coll, 0, 1);
  if (!(sword->status & kStatusGravity)) return;
  player->hit_points = static_cast<int16_t>(player->hit_points - 100);
  Spatter(*player);
}

// Dart emitter, darts and their puffs.

void DartEmitterControl(int16_t item_number) {
  Item& item = Items[item_number];
  // The first-frame test below lets one dart go for each run of the working animation. AnimateItem
  // comes last, so the frame it reaches is tested on the next call.
  FollowTrigger(item, 1);
  // A level without darts fires nothing.
  if (item.current_anim_state == 1 && item.frame_number == Anims[item.anim_number].first_frame &&
      (ObjectTypeTable[kDartObject].flags & kObjectLoaded)) {
    const int16_t dart_number = AllocItem();
    if (dart_number != kNoItem) {
      Item& dart = Items[dart_number];
      dart.object_number = kDartObject;
      dart.room_number = item.room_number;
      dart.shade = -1;
      dart.pos.y_rot = item.pos.y_rot;
      dart.pos.y = item.pos.y - 512;
      dart.pos.x = item.pos.x;
      dart.pos.z = item.pos.z;
      // The dart starts 412 back from the emitter, against its heading; a heading off the quarter
      // turns starts it at the emitter's own x and z.
      switch (Heading(item)) {
        case kHeadingNorth:
          dart.pos.z -= 412;
          break;
        case kHeadingEast:
          dart.pos.x -= 412;
          break;
        case kHeadingSouth:
          dart.pos.z += 412;
          break;
        case kHeadingWest:
          dart.pos.x += 412;
          break;
        default:
          break;
      }
      SetupItem(dart_number);
      ActivateItem(dart_number);
      SetItemStatusField(dart, kItemActive);
      // The puff and its sound are extras: with no effect to be had, the dart still flies, but
      // silently.
      const int16_t fx_number = AllocEffect(dart.room_number);
      if (fx_number != kNoItem) {
        Effect& fx = Effects[fx_number];
        fx.pos = dart.pos;
        fx.speed = 0;
        fx.frame_number = 0;
        fx.counter = 0;
        fx.object_number = kDartPuffObject;
        PlaySoundEffect(kDartSound, &fx.pos, 0);
      }
    }
  }
  AnimateItem(&item);
}

void DartControl(int16_t item_number) {
  Item& item = Items[item_number];
  // A hit does not use the dart up: it flies on, and longer contact costs 50 points a frame.
  if (item.touch_bits) {
    HurtPlayer(50);
    SpawnBlood(item.pos.x, item.pos.y, item.pos.z, PlayerItem->speed,
               static_cast<int16_t>(PlayerItem->pos.y_rot), PlayerItem->room_number);
  }
  AnimateItem(&item);
  FollowFloor(item_number);
  if (item.pos.y < item.floor) return;
  // The floor or a wall: the dart breaks.
  KillItem(item_number);
  const int16_t fx_number = AllocEffect(item.room_number);
  if (fx_number == kNoItem) return;
  Effect& fx = Effects[fx_number];
  fx.pos = item.pos;
  fx.speed = 0;
  fx.counter = 6;
  fx.object_number = kRicochetObject;
  // Sprite frames count downward from 0, so this picks 0, -1 or -2.
  fx.frame_number = static_cast<int16_t>(-((3 * R()) >> 15));
}

void DartPuffControl(int16_t fx_number) {
  StepSpriteEvery(fx_number, 3);
}

// Flames and embers.

void FlameEmitterControl(int16_t item_number) {
  Item& item = Items[item_number];
  if (IsTriggerActive(&item)) {
    if (FlameOf(item) == 0) {
      // With kNoItem at -1, a failed allocation stores 0, which reads as no flame and is tried
      // again on the next call.
      SetFlame(item, NewFlame(item.room_number, item.pos, 0, 0) + 1);
    }
  } else if (FlameOf(item) != 0) {
    // Without a position this silences the sound for all flames at once; those still burning ask
    // for it again on their next step.
    StopSoundEffect(kFlameSound, nullptr);
    // The number is still good here: a standing flame's counter does not go below 0, and
    // FlameControl frees only flames on the player.
    FreeEffect(static_cast<int16_t>(FlameOf(item) - 1));
    SetFlame(item, 0);
  }
}

void FlameControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  // mesh_count serves as a negative sprite count: at -5 the frames run 0, -1, -2, -3, -4 and back
  // to 0.
  if (--fx.frame_number <= ObjectTypeTable[kFlameObject].mesh_count) fx.frame_number = 0;
  Item* player = PlayerItem;
  if (fx.counter < 0) {
    // A negative counter holds -1 - joint: -4 is joint 3, and -1 is joint 0, whose flame is
    // shifted by -100 in z.
    JointPoint point{0, 0, fx.counter == -1 ? -100 : 0};
    GetJointPosition(player, &point, -fx.counter - 1);
    fx.pos.x = point.x;
    fx.pos.y = point.y;
    fx.pos.z = point.z;
    const int16_t surface = GetWaterSurface(point.x, point.y, point.z, fx.room_number);
    // A smaller y is higher, so this means the surface lies above the flame.
    if (surface != kNoHeight && surface < fx.pos.y) {
      // Water puts it out.
      fx.counter = 0;
      StopSoundEffect(kFlameSound, nullptr);
      FreeEffect(fx_number);
      return;
    }
    PlaySoundEffect(kFlameSound, &fx.pos, 0);
    HurtPlayer(5);
    return;
  }
  PlaySoundEffect(kFlameSound, &fx.pos, 0);
  if (fx.counter > 0) {
    --fx.counter;
    return;
  }
  if (!IsPlayerNearPoint(fx.pos.x, fx.pos.y, fx.pos.z, 600)) return;
  HurtPlayer(3);
  const int32_t dx = player->pos.x - fx.pos.x, dz = player->pos.z - fx.pos.z;
  // 90000 is 300 squared: within 600 the heat costs 3 points a frame, and within 300 in x and z
  // the player also catches fire.
  if (dx * dx + dz * dz >= 90000) return;
  // Close enough to catch fire; this one rests before it may do so again.
  fx.counter = 100;
  // Counter -1 ties the new flame to joint 0. Without the rest of 100 frames, the standing flame
  // would add another on each frame the player stayed close.
  NewFlame(player->room_number, player->pos, 0, -1);
}

void EmberEmitterControl(int16_t item_number) {
  Item& item = Items[item_number];
  const int16_t fx_number = AllocEffect(item.room_number);
  if (fx_number == kNoItem) return;
  Effect& fx = Effects[fx_number];
  fx.object_number = kEmberObject;
  fx.pos = item.pos;
  // The draws give any heading, a speed of 0 to 31, an upward throw of up to 163 a frame and a
  // sprite from 0 to -4.
  const int32_t r1 = R(), r2 = R(), r3 = R(), r4 = R();
  fx.pos.y_rot = static_cast<uint16_t>((r1 - 16384) * 2);
  fx.speed = static_cast<int16_t>(r2 >> 10);
  fx.fall_speed = static_cast<int16_t>(-r3 / 200);
  fx.frame_number = static_cast<int16_t>(-(4 * r4) / 32767);
  // Tied to the emitter's position and not to the ember's, as the ember may soon be freed.
  PlaySoundEffect(kEmberSound, &item.pos, 0);
}

void EmberControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  fx.pos.z += (FixedCos(fx.pos.y_rot) * fx.speed) >> kFracShift;
  fx.pos.x += (FixedSin(fx.pos.y_rot) * fx.speed) >> kFracShift;
  // An ember thrown at -160 slows by 6 a frame and starts to come down on the 27th, at +2.
  fx.fall_speed = static_cast<int16_t>(fx.fall_speed + 6);
  fx.pos.y += fx.fall_speed;
  int16_t room = fx.room_number;
  const Sector* sector = FindSector(fx.pos.x, fx.pos.y, fx.pos.z, &room);
  if (GetHeight(sector, fx.pos.x, fx.pos.y, fx.pos.z) <= fx.pos.y ||
      GetCeiling(sector, fx.pos.x, fx.pos.y, fx.pos.z) > fx.pos.y) {
    FreeEffect(fx_number);
    return;
  }
  if (IsPlayerNearPoint(fx.pos.x, fx.pos.y, fx.pos.z, 200)) {
    HurtPlayer(10);
    FreeEffect(fx_number);
    return;
  }
  // Left to the end so that a freed ember is not moved; `room` is where FindSector placed the new
  // position.
  if (room != fx.room_number) MoveEffectToRoom(fx_number, room);
}

void LavaWallControl(int16_t item_number) {
  Item& item = Items[item_number];
  {
    int16_t room = item.room_number;
    FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
    if (room != item.room_number) MoveItemToRoom(item_number, room);
  }
  if (ItemStatusField(item) != kItemDeactivated) {
    // Taken before the step, so the look ahead is 2048 from the wall's old place. A heading off
    // the quarter turns is handled as west.
    int32_t px = item.pos.x, pz = item.pos.z;
    switch (Heading(item)) {
      case kHeadingNorth:
        item.pos.z += 25;
        pz += 2048;
        break;
      case kHeadingSouth:
        item.pos.z -= 25;
        pz -= 2048;
        break;
      case kHeadingEast:
        item.pos.x += 25;
        px += 2048;
        break;
      default:
        item.pos.x -= 25;
        px -= 2048;
        break;
    }
    // It stops for good at the first change of floor ahead.
    if (FloorAt(item, px, item.pos.y, pz) != item.pos.y) {
      // Just the status changes and the item stays on the active list, so a stopped wall still
      // burns on contact.
      SetItemStatusField(item, kItemDeactivated);
    }
  }
  if (!item.touch_bits) return;
  if (PlayerItem->hit_points > 0) LavaBurnPlayer(PlayerItem);
  // The camera is turned to the wall on each frame of contact, even once the player is dead.
  Camera.item = &item;
  Camera.flags = kCameraFlagChase;
  Camera.type = kCameraFixed;
  Camera.target_angle = -32768;
  Camera.target_distance = 3072;
}

void LavaBurnPlayer(Item* item) {
  if (item->hit_points < 0) return;
  // A y of 32000 lies below trapdoors and blocks, whose floor functions answer for points at or
  // above them, so this finds the bare floor. A player standing on such a cover has a different
  // floor and is spared.
  if (FloorAt(*item, item->pos.x, 32000, item->pos.z) != item->floor) return;
  item->hit_points = -1;
  item->status |= kStatusHit;
  const int32_t sprites = ObjectTypeTable[kFlameObject].mesh_count;
  for (int i = 0; i < 10; ++i) {
    const int16_t fx_number = AllocEffect(item->room_number);
    // When effects run short, fewer flames appear, but the death stands.
    if (fx_number == kNoItem) continue;
    const int32_t r1 = R(), r2 = R();
    // Any of the player's joints, evenly.
    const auto joint = static_cast<int16_t>((r2 * kPlayerJoints) >> 15);
    Effect& fx = Effects[fx_number];
    fx.object_number = kFlameObject;
    fx.pos = item->pos;
    fx.frame_number = static_cast<int16_t>(r1 * sprites / 32767);
    // Joint 14 is stored as -15; FlameControl turns it back and keeps the flame on that joint.
    fx.counter = static_cast<int16_t>(-1 - joint);
  }
}
