/*
 * Runs two traps that share no data: a lightning emitter and a hammer with an optional head. The
 * emitter's control counts down to each switch of its bolt, picks the target and notes a hit in
 * the item's LightningData; the collision function turns that note into a flinch, and the drawing
 * function bends the bolt from the same record, so setup must have run first. The hammer's control
 * steps through rest, wait, strike and struck, crushing a player on the square ahead and later
 * blocking it. It also leads the head, a second item reached through the hammer's data word.
 */
#include "world/traps/lightning.h"

#include <algorithm>

#include "display/display_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/poly_output.h"
#include "render/view.h"
#include "world/collision.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/blocks.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace {

constexpr int32_t kLightningSound = 98;
constexpr int32_t kBoltFrames = 20;
constexpr int32_t kHammerReach = 3072;
// Half the side of the struck area, edges excluded: with the strike point at x 5632, a player from
// 5113 to 6151 is hit.
constexpr int32_t kHammerSquare = 520;
// Negative because y grows downward, so a smaller height is a higher floor.
constexpr int32_t kHammerRaise = -2048;
constexpr int32_t kStrikeDelay = 30;

int32_t R() {
  return NextControlRandom();
}

LightningData& DataOf(const Item& item) {
  return *static_cast<LightningData*>(item.data);
}

// Lets a new bolt start out straight: wanders add up from frame to frame, and leftovers would bend
// it at once.
void ClearWander(BoltPoint* wander) {
  std::fill(wander, wander + kBoltSegments, BoltPoint{});
}

BoltPoint Origin() {
  const Matrix& m = CurrentMatrix();
  return {m.tx, m.ty, m.tz};
}

// The view-space origin of a world point seen with the item's rotations.
BoltPoint ViewPoint(const Item& item, const BoltPoint& world) {
  // The matrix is left pushed, so the caller owes one PopMatrix per call. DrawLightning pays at
  // the top of each branch and once after the loop.
  PushMatrix();
  MatTranslateAbs(world.x, world.y, world.z);
  MatRotYXZ(item.pos.y_rot, item.pos.x_rot, item.pos.z_rot);
  return Origin();
}

// `segments` jagged segments from `from` toward `to`, each end wandering a little further
// every frame; the last end stays level with the straight line. Each end point is stored.
void DrawJagged(const BoltPoint& from, const BoltPoint& to, int segments, BoltPoint* wander,
                BoltPoint* points, int32_t width) {
  // `segments` must not be zero; the callers pass 1 to 8.
  const BoltPoint step{(to.x - from.x) / segments, (to.y - from.y) / segments,
                       (to.z - from.z) / segments};
  BoltPoint previous = from;
  for (int i = 0; i < segments; ++i) {
    BoltPoint& w = wander[i];
    // 524288 is 32 * 16384, so draws from 0 to 32767 give a change centred on zero. The wander is
    // kept between frames, which makes a bend drift instead of jumping about.
    w.x += NextDrawRandom() * 32 - 524288;
    w.y += NextDrawRandom() * 32 - 524288;
    w.z += NextDrawRandom() * 32 - 524288;
    if (i == segments - 1) w.y = 0;
    // x and z build on the previous end, so earlier wanders carry on down the bolt. y is measured
    // afresh from the start: with step.y 100 the third end lies at from.y + 300 + w.y.
    const BoltPoint next{previous.x + step.x + w.x, from.y + (i + 1) * step.y + w.y,
                         previous.z + step.z + w.z};
    DrawLightningStrip(previous.x, previous.y, previous.z, next.x, next.y, next.z, width);
    // The main bolt keeps its ends because branches start from them; a branch passes null.
    if (points) points[i] = next;
    previous = next;
  }
}

}  // namespace

// Lightning emitter.

void InitLightningEmitter(int16_t item_number) {
  Item& item = Items[item_number];
  // The arena's first kind, as the emitter's records have always been counted.
  auto* data =
      static_cast<LightningData*>(game_malloc(sizeof(LightningData), kArenaSpriteTextures));
  *data = {};
  item.data = data;
  // A model with joints can be struck itself; one without sends the bolt to the floor and gets the
  // shorter reach.
  if (ObjectTypeTable[item.object_number].mesh_count > 1) {
    item.mesh_bits = 1;
    data->no_model_target = 0;
  } else {
    data->no_model_target = 1;
  }
  data->on = 0;
  // The first triggered control call counts this down to 0 and so fires at once.
  data->count = 1;
  data->zapped = 0;
}

void LightningEmitterControl(int16_t item_number) {
  Item& item = Items[item_number];
  LightningData& data = DataOf(item);
  if (!IsTriggerActive(&item)) {
    data.count = 1;
    data.on = 0;
    data.zapped = 0;
    // The rooms are flipped while a bolt is lit, so an emitter switched off in mid-bolt has to put
    // them back before it goes inactive.
    if (FlipStatus == 1) SwapFlipRooms();
    DeactivateItem(item_number);
    SetItemStatusField(item, kItemInactive);
    return;
  }
  if (--data.count > 0) return;
  if (data.on) {
    data.on = 0;
    // The dark spell is 35 to 79 frames: a draw of 16384 adds 22 and gives 57.
    data.count = 35 + ((R() * 45) >> 15);
    data.zapped = 0;
    if (FlipStatus == 1) SwapFlipRooms();
  } else {
    data.on = 1;
    data.count = kBoltFrames;
    ClearWander(data.main_wander);
    const int32_t reach = data.no_model_target ? 1024 : 2560;
    // The target and the damage are settled once, as the bolt lights: the 400 points are not taken
    // again on its later frames, and a player who moves on is not followed.
    if (IsPlayerNearPoint(item.pos.x, item.pos.y, item.pos.z, reach)) {
      data.target = {PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z};
      HurtPlayer(400);
      data.zapped = 1;
    } else if (data.no_model_target) {
      int16_t room = item.room_number;
      // FindSector may change the room it is handed, so it gets a copy.
      const Sector* sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
      data.target = {item.pos.x, GetHeight(sector, item.pos.x, item.pos.y, item.pos.z),
                     item.pos.z};
      data.zapped = 0;
    } else {
      // A model with fewer joints gives its last one.
      JointPoint point{0, 0, 0};
      // The product gives 0 to 4, and 5 for the top draw of 32767 alone, so joints 1 to 6 are
      // asked for.
      GetJointPosition(&item, &point, 1 + R() * 5 / 32767);
      data.target = {point.x, point.y, point.z};
      data.zapped = 0;
    }
    for (int b = 0; b < kBoltBranches; ++b) {
      // Separate declarations fix the order of the three draws; calls within one expression would
      // leave it open.
      const int32_t r1 = R(), r2 = R(), r3 = R();
      // The main bolt's end that the branch leaves, 0 to 7; a draw of 16384 gives 3.
      data.branch_start[b] = r1 * 7 / 32767;
      data.branch_end[b] = {data.target.x + (r2 * 1024) / 32767, data.target.y,
                            data.target.z + (r3 * 1024) / 32767};
      ClearWander(data.branch_wander[b]);
    }
    if (FlipStatus == 0) SwapFlipRooms();
  }
  // Reached at both switches, on and off, since the countdown returns early on the frames between.
  PlaySoundEffect(kLightningSound, &item.pos, 0);
}

// Goes by the hit noted in the record, not by touch: until the bolt goes out, each call picks a
// new flinch direction and moves the flinch on by one frame up to its limit.
void LightningEmitterCollision(int16_t item_number, Item*, CollisionRecord*) {
  if (!DataOf(Items[item_number]).zapped) return;
  Player.hit_direction = static_cast<int16_t>(1 + R() * (kLastHitDirection - 1) / 32767);
  Player.hit_frame = static_cast<int16_t>(std::min<int>(Player.hit_frame + 1, kMaxHitFrame));
}

void DrawLightning(Item* item) {
  const int16_t *frame1, *frame2;
  int32_t interval;
  GetFramePair(item, &frame1, &frame2, &interval);
  PushMatrix();
  MatTranslateAbs(item->pos.x, item->pos.y, item->pos.z);
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const int32_t visible = TestBoundsVisible(frame1);
  if (visible == 0) {
    // Each way out has to leave the matrix stack as it was found. An emitter out of view draws no
    // bolt, and its wanders stand still.
    PopMatrix();
    return;
  }
  SetItemLighting(item, frame1);
  MatTranslateRel(frame1[6], frame1[7], frame1[8]);
  // Must be read before the pop, while the matrix still holds the mesh's place.
  const BoltPoint start = Origin();
  DrawObjectMesh(ObjectMeshOf(ObjectTypeTable[item->object_number], 0), visible);
  PopMatrix();

  LightningData& data = DataOf(*item);
  if (!data.on) return;
  const BoltPoint target = ViewPoint(*item, data.target);
  DrawJagged(start, target, kBoltSegments, data.main_wander, data.main_points,
             Viewport.width / 6);
  for (int b = 0; b < kBoltBranches; ++b) {
    PopMatrix();
    const BoltPoint end = ViewPoint(*item, data.branch_end[b]);
    // A branch leaving at end 5 gets 8 - 5 = 3 segments, and the clamp keeps both the index and
    // that count in range.
    const int k = std::clamp<int32_t>(data.branch_start[b], 0, kBoltSegments - 1);
    DrawJagged(data.main_points[k], end, kBoltSegments - k, data.branch_wander[b], nullptr,
               Viewport.width / 16);
  }
  PopMatrix();
}

// Hammer and head.

namespace {

// How many animations the object has.
int AnimationsOf(int16_t object_number) {
  return ObjectAnimEnd(object_number) - ObjectTypeTable[object_number].anim_index;
}

// The point 3072 ahead where the hammer strikes; a heading off the quarter turns strikes
// where the hammer stands.
void StrikePoint(const Item& item, int32_t* x, int32_t* z) {
  *x = item.pos.x;
  *z = item.pos.z;
  // The signed cast makes half a turn match -32768 and three quarters match -16384.
  switch (static_cast<int16_t>(item.pos.y_rot)) {
    case 0:
      *z += kHammerReach;
      break;
    case 16384:
      *x += kHammerReach;
      break;
    case -32768:
      *z -= kHammerReach;
      break;
    case -16384:
      *x -= kHammerReach;
      break;
    default:
      break;
  }
}

}  // namespace

void InitHammer(int16_t item_number) {
  Item& item = Items[item_number];
  item.data = nullptr;
  // Without a head to spare, or with a head that cannot follow every swing, the hammer
  // works alone.
  const ObjectType& head_object = ObjectTypeTable[kHammerHeadObject];
  if (!(head_object.flags & kObjectLoaded) ||
      AnimationsOf(kHammerHeadObject) < AnimationsOf(item.object_number)) {
    return;
  }
  const int16_t head_number = AllocItem();
  if (head_number == kNoItem) return;
  Item& head = Items[head_number];
  head.object_number = kHammerHeadObject;
  head.room_number = item.room_number;
  head.pos = item.pos;
  head.shade = item.shade;
  SetupItem(head_number);
  // HammerControl finds the head through this pointer; null means a hammer alone.
  item.data = &head;
  ++LevelItemCount;
}

void HammerControl(int16_t item_number) {
  Item& item = Items[item_number];
  Item* player = PlayerItem;
  int32_t strike_x, strike_z;
  StrikePoint(item, &strike_x, &strike_z);
  const bool triggered = IsTriggerActive(&item);
  switch (item.current_anim_state) {
    case 0:
      if (triggered) {
        item.goal_anim_state = 1;
      } else {
        DeactivateItem(item_number);
        SetItemStatusField(item, kItemInactive);
      }
      break;
    case 1:
      // State 1 decides between striking and going back to rest, so the trigger can still call the
      // blow off here.
      item.goal_anim_state = triggered ? 2 : 0;
      break;
    case 2:
      // The blow counts from the 31st frame of the swing on. CrushPlayer sets hit_points to -1,
      // which fails this test on the next frame and keeps the crush from repeating.
      if (item.frame_number - Anims[item.anim_number].first_frame > kStrikeDelay &&
          player->hit_points >= 0 && player->pos.x > strike_x - kHammerSquare &&
          player->pos.x < strike_x + kHammerSquare && player->pos.z > strike_z - kHammerSquare &&
          player->pos.z < strike_z + kHammerSquare) {
        CrushPlayer(player);
        player->pos.y = item.pos.y;
        player->status &= static_cast<uint16_t>(~kStatusGravity);
      }
      break;
    case 3: {
      RunTriggersUnder(item);
      // The square is blocked against a living player; after a crush its floor stays as it was.
      if (player->hit_points >= 0) {
        const int32_t x = item.pos.x, z = item.pos.z;
        // The hammer is lent the strike point for this call, so that the floor changes there and
        // not under the hammer, and is then put back.
        item.pos.x = strike_x;
        item.pos.z = strike_z;
        ChangeSectorFloor(&item, kHammerRaise);
        item.pos.x = x;
        item.pos.z = z;
      }
      // Struck for good: a trigger that fires again must not raise the square once more.
      item.flags |= kItemOneShot;
      DeactivateItem(item_number);
      SetItemStatusField(item, kItemDeactivated);
      break;
    }
    default:
      break;
  }
  AnimateItem(&item);
  auto* head = static_cast<Item*>(item.data);
  if (head == nullptr) return;
  const Anim& anim = Anims[item.anim_number];
  // Animations that lead the hammer out of its own run must not lead the head out of its.
  const int32_t offset =
      std::clamp<int32_t>(item.anim_number - ObjectTypeTable[item.object_number].anim_index, 0,
                          AnimationsOf(kHammerHeadObject) - 1);
  head->anim_number = static_cast<int16_t>(ObjectTypeTable[kHammerHeadObject].anim_index + offset);
  const Anim& head_anim = Anims[head->anim_number];
  // The head keeps the same step into its own animation: a hammer at frame 112 of a run from 100
  // puts a head whose run starts at 300 on frame 312, or on its last frame if the run is shorter.
  head->frame_number = static_cast<int16_t>(std::min<int32_t>(
      head_anim.first_frame + item.frame_number - anim.first_frame, head_anim.last_frame));
  // HammerHeadCollision reads this copy to know that a strike is under way.
  head->current_anim_state = item.current_anim_state;
}

void HammerCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  Item* item = &Items[item_number];
  if (BoundsOverlap(item, player, coll->radius) && (coll->flags & kEnableBaddiePush)) {
    ItemPushPlayer(item, player, coll, 0, 1);
  }
}

void HammerHeadCollision(int16_t item_number, Item* player, CollisionRecord* coll) {
  // The head passes through the player while it strikes.
  if (Items[item_number].current_anim_state == 2) return;
  HammerCollision(item_number, player, coll);
}
