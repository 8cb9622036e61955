/*
 * Runs two boss creatures, one item per call: GiantBossControl and FlyingBossControl return at
 * once if the creature holds no slot. Normally a control works out aim and mood, lets a switch on
 * the current animation state choose the next goal state and any turn or attack, then moves the
 * item. What must outlast a call sits in the slot's flags: for the giant a turn's start frame or a
 * blow latch, for the flier a frame counter plus one bit for wanting to fly. The flier's body
 * offset is a global, taken off the heading before the move and put back after it.
 */
#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/pickups.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"
#include "world/spheres.h"
#include "world/traps/traps.h"

// How far the flier's body is turned away from its path heading, in the units of y_rot. It lasts
// between calls: flight changes it by at most 910 a call, and the states outside flight set it
// back to 0.
int16_t FlyingBossTurnOffset = 0;

namespace {

// Wraps a difference of two headings into the signed 16-bit range, which gives the short way
// round: 2000 - 60000 is -58000, and wraps to 7536.
int16_t Angle(int32_t a) {
  return static_cast<int16_t>(a);
}

// Holds v within limit on either side of zero, so limit must not be negative. With 546, a bearing
// of 3000 gives 546 and -3000 gives -546, while 200 passes unchanged, so a turn can end exactly on
// its mark.
int16_t Clamp(int32_t v, int16_t limit) {
  return static_cast<int16_t>(v > limit ? limit : v < -limit ? -limit : v);
}

// The sum is cut to 16 bits, so a heading carries on past a full turn in either direction without
// a range check.
void Turn(Item* item, int32_t by) {
  item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + by);
}

int16_t HeadAngle(const CreatureAiInfo& info) {
  return info.ahead ? info.angle : int16_t{0};
}

// --- The giant boss ---------------------------------------------------------------------

constexpr int16_t kGiantStand = 1;
constexpr int16_t kGiantTurnLeft = 2;
constexpr int16_t kGiantTurnRight = 3;
constexpr int16_t kGiantCrush = 4;
constexpr int16_t kGiantSweep = 5;
constexpr int16_t kGiantSeize = 6;
constexpr int16_t kGiantWalk = 7;
constexpr int16_t kGiantTopple = 8;
constexpr int16_t kGiantFall = 9;
constexpr int16_t kGiantDeath = 10;
constexpr int16_t kGiantHold = 11;
constexpr int kGiantDeathAnim = 13;
constexpr int16_t kGiantAside = 8190;  // off its walk-to point by more: it turns in place
constexpr int16_t kGiantWalkTurn = 546;
constexpr int16_t kGiantLeftTurn = 1638;
constexpr int16_t kGiantRightTurn = 2548;
constexpr int32_t kGiantWalkRange = 6760000;   // 2600 squared
constexpr int32_t kGiantSeizeRange = 5062500;  // 2250 squared
constexpr int16_t kGiantStrongPlayer = 500;
constexpr uint32_t kGiantArms = 0x03ff8000;   // meshes 15-25
constexpr uint32_t kGiantReach = 0x03fffff0;  // meshes 4-25
constexpr int32_t kGiantContact = 5;
constexpr int32_t kGiantBlow = 500;
constexpr int16_t kGiantDebris = 250;
constexpr int32_t kGiantHoldDistance = 2048;
constexpr int32_t kGiantLanding = 500;
constexpr int kGiantDeathSound = 171;
constexpr int16_t kPlayerHeldState = kStateSpecialDeath;

// A turn in place runs in a window of frames counted from its start; the slot keeps the start
// as frame + 1, so that 0 still reads as "not begun" for a turn starting on frame 0.
void TurnInPlace(Item* item, CreatureSlot* creature, int16_t bearing, int16_t low, int16_t step) {
  // Relies on the standing state having zeroed flags; a value left from an earlier turn would be
  // taken for this one's start.
  if (creature->flags == 0) {
    creature->flags = static_cast<uint16_t>(item->frame_number + 1);
  } else {
    // Started on frame 300, flags holds 301 and frame 317 gives k = 17. The right turn (low 16)
    // moves on k 17 to 22, the left (low 13) on k 14 to 22.
    const int k = item->frame_number - (creature->flags - 1);
    if (k > low && k < 23) Turn(item, step);
  }
  // Tested on every call, inside the window or not, and only on the side being turned to: a right
  // turn ends once the bearing is under 8190, even if it has swung past zero.
  if (step > 0 ? bearing < kGiantAside : bearing > -kGiantAside) {
    item->goal_anim_state = kGiantStand;
  }
}

// The giant seizes the player: the player is moved into its hands and plays the held death.
void GiantSeizesPlayer(Item* item) {
  item->goal_anim_state = kGiantHold;
  Item* player = PlayerItem;
  const auto player_number = static_cast<int16_t>(player - Items);
  if (player->room_number != item->room_number) MoveItemToRoom(player_number, item->room_number);
  player->pos.x = item->pos.x;
  player->pos.y = item->pos.y;
  player->pos.z = item->pos.z;
  player->pos.y_rot = item->pos.y_rot;
  player->pos.x_rot = 0;
  player->pos.z_rot = 0;
  SetAlternateBodyAnim(player, 0);
  player->current_anim_state = kPlayerHeldState;
  player->goal_anim_state = kPlayerHeldState;
  // With gravity off, the player stays at the giant's position instead of falling during the held
  // animation.
  player->status &= static_cast<uint16_t>(~kStatusGravity);
  // Negative health also steers the giant: its standing state picks no new action once the
  // player's hit points are 0 or less.
  player->hit_points = -1;
  Player.gun_type = 0;
  Player.gun_status = kHandsBusy;
  Player.air = -1;
  Camera.flags = kCameraFlagLookAtBounds;
  Camera.target_distance = kGiantHoldDistance;
}

// The frame's angle carries the bearing of the walk-to point: the giant makes its own turns.
void GiantStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  // The distance is compared with squared ranges, so no root is needed; a new range constant must
  // be squared too.
  const int32_t d = frame->info.distance;
  const int16_t bearing = frame->angle;
  switch (item->current_anim_state) {
    case kGiantTopple:
      item->goal_anim_state = kGiantFall;
      item->status |= kStatusGravity;
      break;
    case kGiantStand:
      if (PlayerItem->hit_points <= 0) break;
      creature->flags = 0;
      // Facing comes first, then range, then the player's health. At 500 or less the giant seizes
      // instead of striking, but only within 2250; at 2500 it is inside walking range yet too far
      // to seize, so it walks closer.
      if (bearing > kGiantAside) {
        item->goal_anim_state = kGiantTurnRight;
      } else if (bearing < -kGiantAside) {
        item->goal_anim_state = kGiantTurnLeft;
      } else if (d >= kGiantWalkRange) {
        item->goal_anim_state = kGiantWalk;
      } else if (PlayerItem->hit_points > kGiantStrongPlayer) {
        item->goal_anim_state = NextControlRandom() < 16384 ? kGiantCrush : kGiantSweep;
      } else if (d < kGiantSeizeRange) {
        item->goal_anim_state = kGiantSeize;
      } else {
        item->goal_anim_state = kGiantWalk;
      }
      break;
    case kGiantWalk:
      Turn(item, Clamp(bearing, kGiantWalkTurn));
      // Walking only ever leads back to standing, where the next action is chosen and flags is
      // cleared for it.
      if (bearing > kGiantAside || bearing < -kGiantAside || d < kGiantWalkRange) {
        item->goal_anim_state = kGiantStand;
      }
      break;
    case kGiantTurnRight:
      TurnInPlace(item, creature, bearing, 16, kGiantRightTurn);
      break;
    case kGiantTurnLeft:
      TurnInPlace(item, creature, bearing, 13, -kGiantLeftTurn);
      break;
    case kGiantCrush:
    case kGiantSweep: {
      const uint32_t meshes = item->current_anim_state == kGiantCrush ? kGiantArms : kGiantReach;
      // Flags latches the blow: contact lasting several frames costs the player 500 once per
      // attack, until standing clears it.
      if (creature->flags == 0 && (item->touch_bits & meshes)) {
        DamagePlayer(kGiantBlow);
        creature->flags = 1;
      }
      break;
    }
    case kGiantSeize:
      // A player who is already dead is seized without contact. Seizing sets the hit points to -1,
      // so this test keeps passing until the hold state takes over.
      if ((item->touch_bits & kGiantArms) || PlayerItem->hit_points <= 0) GiantSeizesPlayer(item);
      break;
    case kGiantHold:
      Camera.target_distance = kGiantHoldDistance;
      Camera.flags = kCameraFlagLookAtBounds;
      break;
    default:
      break;
  }
}

// Its death animation over, the giant bursts; its parts hurt, and its weight sets off what
// lies under it.
void GiantBursts(int16_t item_number) {
  Item& item = Items[item_number];
  PlaySoundEffect(kGiantDeathSound, &item.pos, 0);
  ExplodeItemMeshes(item_number, ~0u, kGiantDebris);
  // The triggers run while the item is still in play, before KillItem takes it out.
  RunTriggersUnder(item);
  // Also gives the slot back, still held when the fall's animation, not the move, ended it.
  KillItem(item_number);
  // Written last, so the deactivated status stands whatever KillItem leaves in that field.
  SetItemStatusField(item, kItemDeactivated);
}

// --- The flying boss --------------------------------------------------------------------

constexpr int16_t kFlierStand = 1;
constexpr int16_t kFlierFly = 2;
constexpr int16_t kFlierRun = 3;
constexpr int16_t kFlierAim = 4;
constexpr int16_t kFlierLie = 5;
constexpr int16_t kFlierVolley = 6;
constexpr int16_t kFlierLand = 7;
constexpr int16_t kFlierShoot = 8;
constexpr int16_t kFlierFall = 9;
// Shares the slot's flags with the frame counter: the top bit is the wish to fly, the lower 15
// bits count.
constexpr uint16_t kWantsToFly = 0x8000;
constexpr uint16_t kCounterBits = 0x7fff;
// Marks a flier that is lying down. It is far below zero, and the control leaves it out when
// deciding whether to start a fall.
constexpr int16_t kLyingHitPoints = -16384;
constexpr int16_t kRisenHitPoints = 200;
constexpr int kLyingFrames = 480;
constexpr int kBoltFrames = 20;
constexpr int kFireballFrames = 30;
constexpr int16_t kFlierAimCone = 5460;
constexpr int16_t kFlierWalkTurn = 1092;
constexpr int16_t kFlierFlyTurn = 910;
constexpr int16_t kFlierRiseMusic = 54;
constexpr int kFlierShotSound = 123;
constexpr JointOffset kFlierGun{5, 220, 7, 4};

void SetPath(CreaturePath& path, int16_t step, int16_t drop, int16_t fly) {
  path.step = step;
  path.drop = drop;
  path.fly = fly;
}

// One shot from the gun; the pitch follows it and it sounds, when there was room for it.
void FlierShoots(const Item* item, Spawner spawner, int16_t* pitch) {
  // A result of -1 means no shot was made; pitch then keeps the value the caller gave it.
  const int16_t fx = SpawnAtCreatureJoint(item, &kFlierGun, spawner);
  if (fx == -1) return;
  *pitch = static_cast<int16_t>(Effects[fx].pos.x_rot);
  PlaySoundEffect(kFlierShotSound, &Effects[fx].pos, 0);
}

// Working values for one call. The control loads counter from the slot and stores it back plus
// one; tilt, angle and head start from zero each time.
struct FlierFrame {
  int counter = 0;
  int16_t pitch = 0;
  int16_t tilt = 0;
  int16_t angle = 0;
  int16_t head = 0;
};

// Hurt to 200 or less it fights on foot, and lies out of the guns' reach between falls.
void FlierOnFoot(Item* item, CreatureSlot* creature, FlierFrame* f) {
  SetPath(creature->path, 256, -256, 0);
  CreatureAiInfo info;
  GetCreatureInfo(item, &info);
  f->head = HeadAngle(info);
  UpdateCreatureMood(item, &info, 1);
  f->angle = TurnCreatureToTarget(item, kFlierWalkTurn);
  const bool shoot =
      info.angle > -kFlierAimCone && info.angle < kFlierAimCone && CanShootPlayer(item, &info);
  if (FlyingBossTurnOffset != 0) {
    Turn(item, FlyingBossTurnOffset);
    FlyingBossTurnOffset = 0;
  }
  switch (item->current_anim_state) {
    // Arriving from the ground states, it lies down first. The counter is zeroed on each call
    // here, so the lying time starts only once the lying state is reached.
    case kFlierStand:
    case kFlierAim:
    case kFlierVolley:
      item->goal_anim_state = kFlierLie;
      item->flags = 0;
      f->counter = 0;
      break;
    case kFlierFly:
      item->goal_anim_state = kFlierLand;
      f->counter = 0;
      break;
    case kFlierLand:
      // Height grows downward, so a y smaller than the floor is still in the air. Gravity brings
      // it down, then it is set exactly on the floor and gravity goes off.
      if (item->pos.y < item->floor) {
        item->speed = 0;
        item->status |= kStatusGravity;
      } else {
        item->goal_anim_state = kFlierLie;
        item->pos.y = item->floor;
        item->status &= static_cast<uint16_t>(~kStatusGravity);
        f->counter = 0;
      }
      break;
    case kFlierLie:
      // The counter grows by one a call, so an exact match is enough. Until then the hit points
      // are rewritten each call, which wipes out damage taken while lying. It rises with 200,
      // still within the on-foot limit, so it does not go back to flying.
      if (f->counter == kLyingFrames) {
        item->goal_anim_state = kFlierShoot;
        creature->flags = 0;
        f->counter = 0;
        item->hit_points = kRisenHitPoints;
        PlayMusicTrack(kFlierRiseMusic);
      } else {
        item->hit_points = kLyingHitPoints;
      }
      break;
    case kFlierShoot:
      if (!shoot) item->goal_anim_state = kFlierRun;
      // The counter restarts even if there was no room for the bolt, so a failed shot waits
      // another 20 frames.
      if (f->counter >= kBoltFrames) {
        FlierShoots(item, SpawnBolt, &f->pitch);
        f->counter = 0;
      }
      break;
    case kFlierRun:
      f->tilt = f->angle;
      if (f->counter >= kBoltFrames) {
        FlierShoots(item, SpawnBolt, &f->pitch);
        f->counter = 0;
      }
      if (shoot) item->goal_anim_state = kFlierShoot;
      break;
    default:
      break;
  }
}

// Above 200 it flies while it cannot shoot, and lands to shoot when it can.
void FlierInFlight(Item* item, CreatureSlot* creature, FlierFrame* f) {
  CreaturePath& path = creature->path;
  SetPath(path, 256, -256, 0);
  CreatureAiInfo info;
  GetCreatureInfo(item, &info);
  const bool shoot =
      info.angle > -kFlierAimCone && info.angle < kFlierAimCone && CanShootPlayer(item, &info);
  const bool flying = item->current_anim_state == kFlierFly;
  bool wants = (creature->flags & kWantsToFly) != 0;
  // The choice to land is made under the walking limits set above. Only a flier that entered the
  // call wanting to fly gets the flying limits, and its info is then worked out again under them.
  if (flying && wants) {
    // While it has a shot, a draw below 256 ends the flight, so it stays up for a varying time.
    // The mood is updated before the limits widen, so its target is chosen for walking.
    if (shoot && NextControlRandom() < 256) wants = false;
    if (!wants) UpdateCreatureMood(item, &info, 1);
    SetPath(path, 20480, -20480, 32);
    GetCreatureInfo(item, &info);
  } else if (!shoot) {
    wants = true;
  }
  creature->flags = static_cast<uint16_t>(wants ? creature->flags | kWantsToFly
                                                : creature->flags & ~kWantsToFly);
  f->head = HeadAngle(info);
  // Skipped while it is coming down, which leaves the target chosen for landing in place.
  if (!flying || wants) UpdateCreatureMood(item, &info, 0);

  // The body turns away from its path while flying; the path's heading is kept underneath.
  Turn(item, -FlyingBossTurnOffset);
  f->angle = TurnCreatureToTarget(item, kFlierFlyTurn);
  if (flying) {
    // The offset builds up by at most 910 a call: with the player at 2000 it grows by 910, and the
    // body swings round gradually while the path heading stays as it was.
    FlyingBossTurnOffset =
        static_cast<int16_t>(FlyingBossTurnOffset + Clamp(info.angle, kFlierFlyTurn));
    Turn(item, FlyingBossTurnOffset);
  } else {
    // Out of flight the offset becomes part of the heading, and this call's path turn is taken
    // back off, so the body does not jump as it lands.
    Turn(item, FlyingBossTurnOffset - f->angle);
    FlyingBossTurnOffset = 0;
  }

  switch (item->current_anim_state) {
    case kFlierStand:
      f->counter = 0;
      item->goal_anim_state = wants ? kFlierFly : kFlierAim;
      break;
    case kFlierFly:
      // Landing needs an exact match with the floor; until then it stays in the flying state and
      // goes on firing.
      if (!wants && item->pos.y == item->floor) item->goal_anim_state = kFlierStand;
      if (f->counter >= kFireballFrames) {
        FlierShoots(item, SpawnFireball, &f->pitch);
        f->counter = 0;
      }
      break;
    case kFlierAim:
      // A state already required of it goes ahead of the choice between volley and standing.
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (shoot) {
        item->goal_anim_state = kFlierVolley;
      } else {
        item->goal_anim_state = kFlierStand;
      }
      break;
    case kFlierVolley:
      if (TakeAttackLatch(item, kFlierStand)) {
        // The second and third spread out either side; each takes its number whether or not
        // there was room for it, so later draws stay where they were.
        const int16_t first = SpawnAtCreatureJoint(item, &kFlierGun, SpawnFireball);
        if (first != -1) f->pitch = static_cast<int16_t>(Effects[first].pos.x_rot);
        for (int n = 0; n < 2; ++n) {
          const int16_t fx = SpawnAtCreatureJoint(item, &kFlierGun, SpawnFireball);
          // A draw of 16384 flies straight, 0 turns the shot by -4096 and 24576 by 2048.
          const int32_t spread = (NextControlRandom() - 16384) / 4;
          if (fx != -1) Effects[fx].pos.y_rot = static_cast<uint16_t>(Effects[fx].pos.y_rot + spread);
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

// Its frame is its own: no common turn, its fall and its burst; the switch is shared.
const CreatureKind kGiantBoss{.name = "Giant boss",
                              .violent = 1,
                              .death_state = kGiantDeath,
                              .death_anim = kGiantDeathAnim,
                              .states = GiantStates};

void GiantBossControl(int16_t item_number) {
  if (!CreatureHoldsSlot(item_number, false)) return;
  Item& item = Items[item_number];
  CreatureSlot* creature = CreatureSlotOf(&item);
  if (item.hit_points <= 0) {
    // Starts the death animation once; later calls find the state already set and let it play on.
    // The states and contact damage are skipped from here on.
    if (item.current_anim_state != kGiantBoss.death_state) {
      SetCreatureAnim(&item, kGiantBoss.death_anim, kGiantBoss.name);
      item.current_anim_state = kGiantBoss.death_state;
    }
  } else {
    CreatureFrame frame;
    GetCreatureInfo(&item, &frame.info);
    frame.head = HeadAngle(frame.info);
    UpdateCreatureMood(&item, &frame.info, kGiantBoss.violent);
    // It heads for its walk-to point by its own turns, never the common one.
    frame.angle = Angle(
        FixedAtan2(creature->target.z - item.pos.z, creature->target.x - item.pos.x) -
        item.pos.y_rot);
    // Contact is charged on every call and adds to a blow: the call on which a crush lands asks
    // for 5 and then 500.
    if (item.touch_bits != 0) DamagePlayer(kGiantContact);
    kGiantBoss.states(&item, creature, &frame);
    TurnCreatureHead(&item, frame.head);
  }
  // The fall is animated without MoveCreature, so the floor is checked here. Passing it sets the
  // giant on the floor, ends gravity and shakes the camera.
  if (item.current_anim_state == kGiantFall) {
    AnimateItem(&item);
    if (item.pos.y > item.floor) {
      item.goal_anim_state = kGiantStand;
      item.pos.y = item.floor;
      item.status &= static_cast<uint16_t>(~kStatusGravity);
      Camera.bounce = kGiantLanding;
    }
  } else {
    // The turn passed is 0 because the states have already turned the item themselves.
    MoveCreature(item_number, 0, 0);
  }
  if (ItemStatusField(item) == kItemDeactivated) GiantBursts(item_number);
}

void FlyingBossControl(int16_t item_number) {
  if (!CreatureHoldsSlot(item_number, true)) return;
  Item& item = Items[item_number];
  CreatureSlot* creature = CreatureSlotOf(&item);
  FlierFrame f;
  f.counter = creature->flags & kCounterBits;
  // Between shots the head eases back to level, losing an eighth a call: 800 becomes 700, then
  // 612. A new shot replaces the value with its own pitch.
  f.pitch = static_cast<int16_t>((creature->head_rotation * 7) / 8);
  if (item.hit_points > kLyingHitPoints && item.hit_points <= 0 &&
      item.current_anim_state != kFlierLie) {
    // Down at last: it falls, and lies its full time from where it lands.
    item.goal_anim_state = kFlierFall;
    f.counter = 0;
  } else if (item.hit_points <= kRisenHitPoints) {
    FlierOnFoot(&item, creature, &f);
  } else {
    FlierInFlight(&item, creature, &f);
  }
  TiltCreature(&item, f.tilt);
  creature->neck_rotation = static_cast<int16_t>(-f.head);
  if (f.pitch != 0) creature->head_rotation = f.pitch;
  // The mask keeps the counter out of the wish bit: after 32767 it returns to 0.
  creature->flags =
      static_cast<uint16_t>((creature->flags & kWantsToFly) | ((f.counter + 1) & kCounterBits));
  // The move must follow the path heading, not the way the body faces, so the offset comes off for
  // the move and goes back on straight after.
  Turn(&item, -FlyingBossTurnOffset);
  MoveCreature(item_number, f.angle, 0);
  Turn(&item, FlyingBossTurnOffset);
}
