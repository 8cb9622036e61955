/*
 * Runs the centaur as a state machine that shoots fireballs from a distance and rears at a player
 * close by, and runs the statue that holds one until the player comes near. CentaurControl passes
 * the kCentaur table, with CentaurStates in it, to CreatureControl and bursts the body once its
 * status is deactivated. InitStatue creates the centaur in advance and freezes it in a pose;
 * StatueControl later breaks the statue and releases it. The two are linked by the item number
 * kept behind the statue's data pointer.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/game_system.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"

namespace {

// --- The centaur ------------------------------------------------------------------------

constexpr int16_t kCentaurStand = 1;
constexpr int16_t kCentaurShoot = 2;
constexpr int16_t kCentaurRun = 3;
constexpr int16_t kCentaurAim = 4;
constexpr int16_t kCentaurDeath = 5;
constexpr int16_t kCentaurRear = 6;
constexpr int16_t kCentaurObject = 23;
constexpr uint32_t kCentaurTouch = (1u << 0) | (1u << 3) | (1u << 4) | (1u << 7) | (1u << 8) |
                                   (1u << 16) | (1u << 17);
constexpr JointOffset kCentaurBitePoint{50, 30, 0, 5};
constexpr JointOffset kCentaurGun{11, 415, 41, 13};
constexpr int32_t kCentaurRearRange = 2359296;  // 1536 squared
constexpr int kSoundBurst = 171;
constexpr int kSoundCrumble = 104;

// Running never leads straight to aiming or rearing: it stores the wanted state in
// required_anim_state and asks for standing, and standing passes the stored state on. A close
// player met while standing therefore gives run, stand, rear.
void CentaurStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  // The distance is a square, hence the squared range; bite adds that the player is ahead and less
  // than 256 above or below.
  const bool close = info.bite && info.distance < kCentaurRearRange;
  switch (item->current_anim_state) {
    case kCentaurStand:
      creature->neck_rotation = 0;
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (close) {
        item->goal_anim_state = kCentaurRun;
      } else if (CanShootPlayer(item, &info)) {
        item->goal_anim_state = kCentaurAim;
      } else {
        item->goal_anim_state = kCentaurRun;
      }
      break;
    case kCentaurRun:
      if (close) {
        item->required_anim_state = kCentaurRear;
        item->goal_anim_state = kCentaurStand;
      } else if (CanShootPlayer(item, &info)) {
        item->required_anim_state = kCentaurAim;
        item->goal_anim_state = kCentaurStand;
      } else if (NextControlRandom() < 96) {
        // The random number runs from 0 to 32767, so this comes up about once in 341 updates, and
        // only while the player is neither close nor open to a shot.
        item->required_anim_state = kCentaurRear;
        item->goal_anim_state = kCentaurStand;
      }
      break;
    case kCentaurAim:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else {
        item->goal_anim_state = CanShootPlayer(item, &info) ? kCentaurShoot : kCentaurStand;
      }
      break;
    case kCentaurShoot:
      if (TakeAttackLatch(item, kCentaurAim)) {
        const int16_t fx = SpawnAtCreatureJoint(item, &kCentaurGun, SpawnFireball);
        // No effect to spare: no fireball, and the neck keeps its pitch.
        if (fx != -1) creature->neck_rotation = static_cast<int16_t>(Effects[fx].pos.x_rot);
      }
      break;
    case kCentaurRear:
      // Touch is tested first, so a rear that has not yet met the player does not ask for the
      // latch.
      if ((item->touch_bits & kCentaurTouch) && TakeAttackLatch(item, kCentaurStand))
        BitePlayer(item, &kCentaurBitePoint, 200);
      break;
    default:
      break;
  }
}

// --- The statue -------------------------------------------------------------------------

constexpr int kStatueCentaurAnim = 7;
constexpr int16_t kStatueCentaurFrame = 36;
constexpr int32_t kStatueReachUp = 1024;
constexpr int64_t kStatueReachSquared = 3584 * 3584;

// The centaur stands in the statue in its pose of stone until it is let out.
void PoseInStone(Item* centaur) {
  // The animation has to be set first, since the row read next is found through anim_number.
  SetCreatureAnim(centaur, kStatueCentaurAnim, kCentaur.name);
  const Anim& anim = Anims[centaur->anim_number];
  // A shorter animation would put the offset among frames that belong to another one, so this
  // stops with a message instead.
  if (anim.first_frame + kStatueCentaurFrame > anim.last_frame) {
    static char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, "%s: animation %d has no frame %d", kCentaur.name,
                  kStatueCentaurAnim, kStatueCentaurFrame);
    FatalExit(message);
  }
  centaur->frame_number = static_cast<int16_t>(anim.first_frame + kStatueCentaurFrame);
  centaur->current_anim_state = centaur->goal_anim_state = anim.state;
}

}  // namespace

const CreatureKind kCentaur{.name = "Centaur",
                            .violent = 1,
                            .fixed_turn = 728,
                            .death_state = kCentaurDeath,
                            .death_anim = 8,
                            .states = CentaurStates};

void CentaurControl(int16_t item_number) {
  CreatureControl(item_number, kCentaur);
  Item& item = Items[item_number];
  // Its death played out, it bursts into parts that hurt.
  if (ItemStatusField(item) != kItemDeactivated) return;
  PlaySoundEffect(kSoundBurst, &item.pos, 0);
  ExplodeItemMeshes(item_number, ~0u, 100);
  KillItem(item_number);
  // Set after KillItem, so that deactivated is the status that remains.
  SetItemStatusField(item, kItemDeactivated);
}

void InitStatue(int16_t item_number) {
  Item& statue = Items[item_number];
  // Tells a level without centaurs, where an empty statue is accepted, from one that has them but
  // could not supply an item, which is fatal.
  const bool centaurs = (ObjectTypeTable[kCentaurObject].flags & kObjectLoaded) != 0;
  const int16_t number = HoldCreature(&statue, kCentaurObject);
  // A level without centaurs has an empty statue.
  if (number == kNoItem) {
    if (centaurs) FatalExit("FATAL: Cannot create CENTAUR in STATUE");
    return;
  }
  Item& centaur = Items[number];
  PoseInStone(&centaur);
  // HoldCreature copied the heading before SetupItem ran; setting it again makes the centaur face
  // as the statue does whatever the set-up did to it.
  centaur.pos.y_rot = statue.pos.y_rot;
}

// The reach is an upright cylinder: less than 1024 up or down and less than 3584 across, both
// limits excluded.
void StatueControl(int16_t item_number) {
  Item& statue = Items[item_number];
  const int64_t dx = PlayerItem->pos.x - statue.pos.x;
  const int64_t dz = PlayerItem->pos.z - statue.pos.z;
  // Squared in 64 bits: a player far off must not wrap round into reach.
  if (std::abs(PlayerItem->pos.y - statue.pos.y) >= kStatueReachUp ||
      dx * dx + dz * dz >= kStatueReachSquared) {
    return;
  }
  ExplodeItemMeshes(item_number, ~0u, 0);
  KillItem(item_number);
  SetItemStatusField(statue, kItemDeactivated);
  // This and the lookup below still read the statue's data pointer, so they rely on KillItem
  // leaving it in place.
  ReleaseCreature(&statue, 1);
  const int16_t inside = ContainedCreature(&statue);
  if (inside != kNoItem) PlaySoundEffect(kSoundCrumble, &Items[inside].pos, 0);
}
