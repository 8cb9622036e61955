/*
 * Steers creatures over the level's boxes. GetCreatureInfo finds the boxes and zones of creature
 * and player and must run before UpdateCreatureMood, which picks a mood and a goal and ends in
 * FindPathTarget. That call advances a search spreading outward from the goal and walks its exit
 * boxes to a target point in the slot; TurnCreatureToTarget turns toward this point, and
 * MoveCreature animates the item and corrects where it ended up. The search is spread over many
 * calls, so its queue and marks persist in the slot's CreaturePath.
 */
#include "world/creatures/creature_ai.h"

#include <algorithm>
#include <cstdint>

#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "world/control.h"
#include "world/creatures/creature_slots.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/spheres.h"
#include "world/triggers.h"

namespace {

constexpr int16_t kQuarterTurn = 16384;
constexpr int32_t kFallStep = 64;
constexpr int16_t kPitchStep = 182;
// Object 11 swims: its top never keeps it under a ceiling.
constexpr int16_t kSwimmingFlier = 11;

// Wraps to 16 bits, so a difference of angles comes out as the short way round: 40000 becomes
// -25536.
int16_t Angle(int32_t a) {
  return static_cast<int16_t>(a);
}

int64_t Square(int64_t v) {
  return v * v;
}

template <typename T>
T Limit(T v, T limit) {
  // The limit must not be negative, or std::clamp would get its bounds reversed, which is
  // undefined.
  return std::clamp<T>(v, static_cast<T>(-limit), limit);
}

bool Masked(int16_t box, uint16_t mask) {
  return (Boxes[box].overlap_index & mask) != 0;
}

bool InsideStrictly(const Box& b, int32_t x, int32_t z) {
  return b.z_min < z && z < b.z_max && b.x_min < x && x < b.x_max;
}

bool InsideInclusive(const Box& b, int32_t x, int32_t z) {
  return b.z_min <= z && z <= b.z_max && b.x_min <= x && x <= b.x_max;
}

// A random position along a box's side, kBoxMargin clear of both ends.
int32_t RandomWithin(int32_t low, int32_t high) {
  // 64 bits because r reaches 32767, and its product with a side longer than about 65536 no longer
  // fits in 32.
  const int64_t r = NextControlRandom();
  return low + kBoxMargin + static_cast<int32_t>((r * (high - low - 2 * kBoxMargin)) >> 15);
}

int32_t ClampInto(int32_t v, int32_t low, int32_t high) {
  // In a box narrower than two margins the lower bound lies above the upper one. std::clamp does
  // not allow that; these two tests still give a definite result.
  if (v < low + kBoxMargin) return low + kBoxMargin;
  if (v > high - kBoxMargin) return high - kBoxMargin;
  return v;
}

int32_t RestHeight(const CreaturePath& path, const Box& b) {
  // Heights grow downward, so subtracting puts a flier's resting point above the box floor.
  return path.fly ? b.height - kFlierRestHeight : b.height;
}

// The zone box of a random entry of the creature's zone list; -1 when the list is empty
// (a creature that was off the boxes when it got its slot).
int16_t RandomZoneBox(const CreaturePath& path) {
  // Drawn before the empty check, so the random sequence advances equally either way. With 10
  // entries, 32767 gives 327670 / 32768 = 9, the last index.
  const int32_t r = NextControlRandom();
  if (path.zone_count <= 0) return -1;
  return path.node[(r * path.zone_count) / 32768].zone_box;
}

// Quadrant of a point around the player: 0 behind-left ... 3, as the heading's quadrants.
int Quadrant(int32_t dz, int32_t dx) {
  // Matches (heading >> 14) + 2, with heading 0 along +z and a quarter turn along +x: headings
  // from 0 up to a quarter turn give 2, the quadrant where dz and dx are both positive.
  if (dz > 0) return dx > 0 ? 2 : 1;
  return dx > 0 ? 3 : 0;
}

// Box of the sector under the point, with its floor height and that of the box the search
// leads to from it; a square with no box keeps `fallback` for both heights.
struct StepHeights {
  int16_t box = -1;
  int32_t height = 0;
  int32_t next = 0;
};

StepHeights HeightsAt(const Sector* sector, const CreaturePath& path, int32_t fallback) {
  StepHeights h{sector->box, fallback, fallback};
  if (h.box == -1) return h;
  h.height = h.next = Boxes[h.box].height;
  // The goal's own box has no exit, nor does one the search has not opened; next then stays equal
  // to height.
  const int16_t exit = path.node[h.box].exit_box;
  if (exit != -1) h.next = Boxes[exit].height;
  return h;
}

// Pushes the creature back against the edge of the square it came from.
int32_t BackToSquare(int32_t now, int32_t old) {
  // Masking yields the low edge of the old square, or-ing its last unit. With squares of 1024,
  // moving from 2100 to 2040 is put back to 2048. This needs kSectorSize to be 1 << kSectorShift.
  if ((now >> kSectorShift) < (old >> kSectorShift)) return old & ~(kSectorSize - 1);
  if ((now >> kSectorShift) > (old >> kSectorShift)) return old | (kSectorSize - 1);
  return now;
}

}  // namespace

CreatureSlot* CreatureSlotOf(const Item* item) {
  if (item->data == nullptr || CreatureSlots == nullptr) return nullptr;
  // Compared as integers because ordering pointers into unrelated objects has no specified result
  // in C++.
  const auto at = reinterpret_cast<uintptr_t>(item->data);
  const auto first = reinterpret_cast<uintptr_t>(CreatureSlots);
  const auto end = reinterpret_cast<uintptr_t>(CreatureSlots + kCreatureSlotCount);
  // Other kinds keep their own records behind the data pointer.
  if (at < first || at >= end) return nullptr;
  return static_cast<CreatureSlot*>(item->data);
}

int16_t* const* ZoneSetOf(const CreaturePath& path) {
  if (path.fly) return FlyZone;
  // Only a step of exactly 256 uses GroundZone; any other walking step uses Ground2Zone.
  return path.step == 256 ? GroundZone : Ground2Zone;
}

const int16_t* PathZones(const CreaturePath& path) {
  return ZoneSetOf(path)[FlipStatus ? 1 : 0];
}

int16_t ItemBox(const Item* item) {
  const Room& room = Rooms[item->room_number];
  // A position outside the room is clamped to its edge sector, so the lookup stays inside the
  // grid. The box found can still be -1, which callers must check before indexing.
  const int xi = std::clamp((item->pos.x - room.x) >> kSectorShift, 0, room.x_sectors - 1);
  const int zi = std::clamp((item->pos.z - room.z) >> kSectorShift, 0, room.z_sectors - 1);
  return RoomSector(room, xi, zi).box;
}

void InitCreature(int16_t item_number) {
  Item& item = Items[item_number];
  // Turns the item by -8192 to 8191, up to 45 degrees either way, so that creatures placed alike
  // do not all face alike.
  item.pos.y_rot = static_cast<uint16_t>(item.pos.y_rot + ((NextControlRandom() - 16384) >> 1));
  // With no data pointer CreatureSlotOf returns null, and the routines here leave the creature
  // alone until it is given a slot.
  item.data = nullptr;
  item.status |= kStatusCollidable;
}

void GetCreatureInfo(Item* item, CreatureAiInfo* info) {
  // Filled whatever happens, so a creature without a slot never reads stale values.
  *info = CreatureAiInfo{};
  const CreatureSlot* slot = CreatureSlotOf(item);
  if (slot == nullptr) return;
  const CreaturePath& path = slot->path;
  const int16_t* zone = PathZones(path);

  item->box_number = ItemBox(item);
  info->zone = item->box_number == -1 ? int16_t{-1} : zone[item->box_number];
  // Also stored on the player's item, where UpdateCreatureMood takes it as the box to attack.
  const int16_t player_box = PlayerItem->box_number = ItemBox(PlayerItem);
  if (player_box == -1) {
    // A player off the boxes is out of every creature's reach; -2 carries the mark and
    // differs from the -1 of a creature off the boxes.
    info->player_zone = -2;
  } else {
    info->player_zone = zone[player_box];
    const uint16_t mark = path.node[player_box].search_number;
    // The player is out of reach when the box is closed to this creature or when the current
    // search has marked it blocked. The added bit makes the zone differ from the creature's, and
    // the mood code then sees a player in another zone.
    if (Masked(player_box, path.block_mask) || mark == (path.search_number | kSearchBlocked)) {
      info->player_zone |= kZoneOutOfReach;
    }
  }

  const ObjectType& object = ObjectTypeTable[item->object_number];
  // Measured from a point pivot_length ahead of the item's origin along its heading; the shift by
  // 14 removes the scale of the sine, where 16384 is 1.
  const int32_t px = item->pos.x + ((FixedSin(item->pos.y_rot) * object.pivot_length) >> 14);
  const int32_t pz = item->pos.z + ((FixedCos(item->pos.y_rot) * object.pivot_length) >> 14);
  const int32_t dx = PlayerItem->pos.x - px;
  const int32_t dz = PlayerItem->pos.z - pz;
  const int32_t a = FixedAtan2(dz, dx);
  // Far apart, the square no longer fits: the greatest distance stands for it.
  info->distance = static_cast<int32_t>(std::min<int64_t>(Square(dx) + Square(dz), INT32_MAX));
  info->angle = Angle(a - item->pos.y_rot);
  // The bearing from the player back to the creature, relative to the player's heading: 0 means
  // the player is facing it directly.
  info->player_facing = Angle(a - 0x8000 - PlayerItem->pos.y_rot);
  info->ahead = info->angle > -kQuarterTurn && info->angle < kQuarterTurn;
  // Says nothing about distance; a caller must test that itself, as CentaurStates does.
  info->bite =
      info->ahead && item->pos.y - 256 < PlayerItem->pos.y && PlayerItem->pos.y < item->pos.y + 256;
}

// Works in a fixed order: drop a goal that no longer serves, choose the mood, choose a goal for
// that mood, then advance the path. A mood may change again while its goal is chosen, and that
// change takes effect at the next update.
void UpdateCreatureMood(Item* item, const CreatureAiInfo* info, int violent) {
  CreatureSlot* slot = CreatureSlotOf(item);
  if (slot == nullptr) return;
  CreaturePath& path = slot->path;
  // The current search has reached the creature's own box only as blocked, so no way leads to the
  // goal and another box may be chosen.
  if (item->box_number != -1 &&
      path.node[item->box_number].search_number == (path.search_number | kSearchBlocked)) {
    path.required_box = -1;
  }
  // An attack is exempt because its goal follows the player instead of a picked box.
  if (slot->mood != kMoodAttack && path.required_box != -1 &&
      !IsBoxUsable(item, info->zone, path.target_box)) {
    if (info->zone == info->player_zone) slot->mood = kMoodBored;
    path.required_box = -1;
  }

  const uint8_t old_mood = slot->mood;
  const bool same_zone = info->zone == info->player_zone;
  const bool hit = (item->status & kStatusHit) != 0;
  // Hit, a creature flees now and then, and always when the player is out of its zone.
  const auto flees = [&] { return hit && (NextControlRandom() < 2048 || !same_zone); };
  if (PlayerItem->hit_points <= 0) {
    slot->mood = kMoodBored;
  } else if (violent) {
    // A violent creature attacks as soon as the zones match and does not break off when hit; a hit
    // matters only while the player is out of its zone.
    switch (slot->mood) {
      case kMoodBored:
      case kMoodStalk:
        if (same_zone) {
          slot->mood = kMoodAttack;
        } else if (hit) {
          slot->mood = kMoodEscape;
        }
        break;
      case kMoodAttack:
        if (!same_zone) slot->mood = kMoodBored;
        break;
      case kMoodEscape:
        if (same_zone) slot->mood = kMoodAttack;
        break;
    }
  } else {
    switch (slot->mood) {
      case kMoodBored:
      case kMoodStalk:
        if (flees()) {
          slot->mood = kMoodEscape;
        } else if (same_zone) {
          // A stalker also attacks from farther off once it has no box left to head for.
          if (info->distance < kAttackRange ||
              (slot->mood == kMoodStalk && path.required_box == -1)) {
            slot->mood = kMoodAttack;
          } else {
            slot->mood = kMoodStalk;
          }
        }
        break;
      case kMoodAttack:
        if (flees()) {
          slot->mood = kMoodEscape;
        } else if (!same_zone) {
          slot->mood = kMoodBored;
        }
        break;
      case kMoodEscape:
        // One chance in 128 at each update, so a flight lasts a while even with the player in the
        // same zone.
        if (same_zone && NextControlRandom() < 256) slot->mood = kMoodStalk;
        break;
    }
  }

  if (old_mood != slot->mood) {
    // An attack leaves the goal on the player's position, so it is moved to a point in the target
    // box. PickPointInBox sets required_box, which is why that is cleared afterwards: the new mood
    // can then choose at once.
    if (old_mood == kMoodAttack) PickPointInBox(&path, path.target_box);
    path.required_box = -1;
  }

  switch (slot->mood) {
    case kMoodAttack:
      // Smartness out of 32768 is the chance of noticing where the player is now; otherwise the
      // creature keeps heading for the position it last took.
      if (NextControlRandom() < ObjectTypeTable[item->object_number].smartness) {
        path.goal_x = PlayerItem->pos.x;
        path.goal_y = PlayerItem->pos.y;
        path.goal_z = PlayerItem->pos.z;
        path.required_box = PlayerItem->box_number;
        if (path.fly && Player.water_status == kOnLand) {
          // Entry 2 of a frame is the top of its bounds, as MoveCreature uses it. Adding it raises
          // the goal from the player's origin toward the head.
          path.goal_y += GetNearestFrame(PlayerItem)[2];
        }
      }
      break;
    case kMoodBored: {
      const int16_t b = RandomZoneBox(path);
      // IsBoxUsable has to come first: it checks the index, which IsStalkingBox uses unchecked.
      if (b != -1 && IsBoxUsable(item, info->zone, b)) {
        if (IsStalkingBox(item, b)) {
          PickPointInBox(&path, b);
          slot->mood = kMoodStalk;
        } else if (path.required_box == -1) {
          PickPointInBox(&path, b);
        }
      }
      break;
    }
    case kMoodStalk: {
      // The box is kept while it still suits; the player's moving or turning can spoil it, and
      // then a new one is tried.
      if (path.required_box != -1 && IsStalkingBox(item, path.required_box)) break;
      const int16_t b = RandomZoneBox(path);
      if (b != -1 && IsBoxUsable(item, info->zone, b)) {
        if (IsStalkingBox(item, b)) {
          PickPointInBox(&path, b);
        } else if (path.required_box == -1) {
          PickPointInBox(&path, b);
          if (!same_zone) slot->mood = kMoodBored;
        }
      }
      break;
    }
    case kMoodEscape: {
      const int16_t b = RandomZoneBox(path);
      // An escape box is kept until required_box is cleared. If the random box suits neither
      // escape nor stalking, nothing changes and the next update draws again.
      if (b != -1 && IsBoxUsable(item, info->zone, b) && path.required_box == -1) {
        if (IsEscapeBox(item, b)) {
          PickPointInBox(&path, b);
        } else if (same_zone && IsStalkingBox(item, b)) {
          PickPointInBox(&path, b);
          slot->mood = kMoodStalk;
        }
      }
      break;
    }
  }

  // Before the first search there is no target, so the creature's own box becomes the goal. An
  // item off the boxes passes -1, which picks nothing.
  if (path.target_box == -1) PickPointInBox(&path, item->box_number);
  FindPathTarget(&slot->target, item, &path);
}

void PickPointInBox(CreaturePath* path, int16_t box) {
  box &= 0x7fff;
  // No box (-1) names nothing to pick from.
  if (box >= BoxCount) return;
  const Box& b = Boxes[box];
  path->goal_z = RandomWithin(b.z_min, b.z_max);
  path->goal_x = RandomWithin(b.x_min, b.x_max);
  path->required_box = box;
  path->goal_y = RestHeight(*path, b);
}

int IsBoxUsable(const Item* item, int16_t zone, int16_t box) {
  const CreatureSlot* slot = CreatureSlotOf(item);
  if (slot == nullptr || box < 0 || box >= BoxCount) return 0;
  if (PathZones(slot->path)[box] != zone) return 0;
  if (Masked(box, slot->path.block_mask)) return 0;
  // The box the creature already stands in is no destination; standing exactly on its edge does
  // not count as inside.
  if (InsideStrictly(Boxes[box], item->pos.x, item->pos.z)) return 0;
  return 1;
}

int IsStalkingBox(const Item* item, int16_t box) {
  const Box& b = Boxes[box];
  const int32_t x = (b.x_min + b.x_max) / 2 - PlayerItem->pos.x;
  const int32_t z = (b.z_min + b.z_max) / 2 - PlayerItem->pos.z;
  if (x > kStalkRadius || x < -kStalkRadius || z > kStalkRadius || z < -kStalkRadius) return 0;
  // The signed shift gives -2 to 1, so the sum is 0 to 3. A heading of 0 gives 2 and a heading of
  // -1 gives 1.
  const int looking = (static_cast<int16_t>(PlayerItem->pos.y_rot) >> 14) + 2;
  const int box_quadrant = Quadrant(z, x);
  // The box lies in the quadrant the player is looking into, where the creature would be seen.
  if (box_quadrant == looking) return 0;
  const int creature_quadrant =
      Quadrant(item->pos.z > PlayerItem->pos.z ? 1 : 0, item->pos.x > PlayerItem->pos.x ? 1 : 0);
  // Reaching the box would take the creature across the player's view.
  if (creature_quadrant == looking && std::abs(box_quadrant - looking) == 2) return 0;
  return 1;
}

int IsEscapeBox(const Item* item, int16_t box) {
  const Box& b = Boxes[box];
  const int32_t x = (b.x_min + b.x_max) / 2 - PlayerItem->pos.x;
  const int32_t z = (b.z_min + b.z_max) / 2 - PlayerItem->pos.z;
  // The box is too near only when its centre is within the radius on both axes, a square area
  // around the player.
  if (x > -kEscapeRadius && x < kEscapeRadius && z > -kEscapeRadius && z < kEscapeRadius) {
    return 0;
  }
  const bool across_z = (z > 0) != (item->pos.z > PlayerItem->pos.z);
  const bool across_x = (x > 0) != (item->pos.x > PlayerItem->pos.x);
  // Refuses a box on the opposite side along both axes, since the way there leads past the player.
  // With the creature at +x and +z of the player, a box at -x and -z is refused, but one at +x and
  // -z is allowed.
  return across_z && across_x ? 0 : 1;
}

void AdvancePathSearch(CreaturePath* path, int expansions) {
  const int16_t wanted = path->required_box;
  if (wanted != -1 && wanted != path->target_box) {
    path->target_box = wanted;
    PathNode& node = path->node[wanted];
    // An empty queue has no tail, whatever box it ended at.
    const bool queued = node.next_expansion != -1 || (path->head != -1 && path->tail == wanted);
    if (!queued) {
      // The new goal goes to the front and is expanded first; boxes left from the previous search
      // stay queued behind it.
      node.next_expansion = path->head;
      if (path->head == -1) path->tail = wanted;
      path->head = wanted;
    }
    // The next number would reach bit 15, the blocked mark: old marks are forgotten first.
    if (((path->search_number + 1) & kSearchBlocked) != 0) {
      for (int32_t b = 0; b < BoxCount; ++b) path->node[b].search_number = 0;
      path->search_number = 0;
    }
    // A higher number outranks the marks of earlier searches, so they need no clearing at each new
    // goal. The goal gets no exit box because the way ends there.
    ++path->search_number;
    node.exit_box = -1;
    node.search_number = path->search_number;
  }
  ExpandPathSearch(path, expansions);
}

// Spreads the search breadth first from the goal through at most the given number of queued boxes.
// Returns 0 when the queue is empty and 1 when the allowance ran out, even if the last expansion
// emptied it. Boxes are entered backwards: an exit box is the next one on the creature's way to
// the goal.
int ExpandPathSearch(CreaturePath* path, int expansions) {
  if (path->head == -1) return 0;
  const int16_t* zone = PathZones(*path);
  const int16_t search_zone = zone[path->head];
  for (int i = 0; i < expansions; ++i) {
    if (path->head == -1) return 0;
    const int16_t head = path->head;
    PathNode& from = path->node[head];
    const Box& here = Boxes[head];
    const uint16_t head_number = from.search_number & kSearchNumber;
    // The list has no count and ends at the entry carrying kOverlapLast, so it must hold at least
    // one entry.
    for (int32_t at = BoxFirstOverlap(here.overlap_index);; ++at) {
      const uint16_t entry = Overlaps[at];
      const auto b = static_cast<int16_t>(entry & 0x7fff);
      const bool last = (entry & kOverlapLast) != 0;
      PathNode& to = path->node[b];
      // The creature would walk from b to here, and heights grow downward, so a positive change is
      // a climb. With a step of 256, b lying 256 lower passes and 257 fails; a negative change is
      // a drop, limited by path->drop.
      const int32_t change = Boxes[b].height - here.height;
      const uint16_t number = to.search_number & kSearchNumber;
      bool reached = true;
      if (zone[b] != search_zone || change > path->step || change < path->drop ||
          head_number < number) {
        reached = false;
      } else if (from.search_number & kSearchBlocked) {
        // A blocked box passes its blocked mark on only to boxes this search has not numbered yet,
        // so it never overwrites an open route.
        if (head_number == number) {
          reached = false;
        } else {
          to.search_number = from.search_number;
        }
      } else if (head_number == number && !(to.search_number & kSearchBlocked)) {
        reached = false;
      } else if (Masked(b, path->block_mask)) {
        to.search_number = from.search_number | kSearchBlocked;
      } else {
        to.search_number = from.search_number;
        to.exit_box = head;
      }
      // Added only if not already queued. The tail also has -1 as its link, hence the second test;
      // appending it to itself would close the queue into a loop.
      if (reached && to.next_expansion == -1 && b != path->tail) {
        path->node[path->tail].next_expansion = b;
        path->tail = b;
      }
      if (last) break;
    }
    // Read after the neighbours are done, because when this box was also the tail the first one
    // appended is linked through it. Clearing the link lets the box be queued again later.
    path->head = from.next_expansion;
    from.next_expansion = -1;
  }
  return 1;
}

// Returns 1 when the walk reaches the target box, 2 when it stops at a corner, and 0 when the
// route breaks off or the mover has no box. The point is usable in all three cases, since it
// starts as the mover's position.
int FindPathTarget(PathPoint* out, const Item* item, CreaturePath* path) {
  AdvancePathSearch(path, kPathExpansionsPerFrame);
  *out = {item->pos.x, item->pos.y, item->pos.z};
  int16_t b = item->box_number;
  if (b == -1) return 0;

  const int32_t x = item->pos.x, z = item->pos.z;
  // The rectangle is the area open to a straight move: left and right bound z, top and bottom
  // bound x.
  int32_t left = Boxes[b].z_min, right = Boxes[b].z_max;
  int32_t top = Boxes[b].x_min, bottom = Boxes[b].x_max;
  enum : int { kPlusZ = 1, kMinusZ = 2, kPlusX = 4, kMinusX = 8, kCorner = 16, kAll = 15 };
  // All four bits set means no way chosen yet; after the first straight move a single bit remains.
  int directions = kAll;
  // The next box lies beyond one side of the mover along one axis. Where the way still runs
  // straight toward that side and the mover lies across from the box, the point moves on
  // toward `inner` and the rectangle narrows to the box across the way; otherwise the point
  // stops at the rectangle's edge `edge` and the way has turned a corner. True when the walk
  // ends there.
  const auto Side = [&directions](int way, bool across, int32_t& point, int32_t inner, int32_t edge,
                                  int32_t& low, int32_t& high, int32_t box_low, int32_t box_high) {
    // Suppose the mover is at z 1000 and the next box spans z 2048 to 4096, level with it in x.
    // The point moves to 2048 plus the margin and the way becomes kPlusZ. If a later box then lies
    // toward +x, the ways differ: x stops a margin short of the rectangle's edge and the walk ends
    // at that corner.
    if ((directions & way) && across) {
      point = (way == kPlusZ || way == kPlusX) ? std::max(point, inner) : std::min(point, inner);
      if (directions & kCorner) return true;
      low = std::max(low, box_low);
      high = std::min(high, box_high);
      directions = way;
    } else if (directions != way) {
      point = edge;
      if (directions != kAll) return true;
      directions |= kCorner;
    }
    return false;
  };

  // The exit boxes form a tree toward the goal; old marks could still close a loop, so
  // the walk never visits more boxes than the level has.
  for (int32_t visited = 0; visited < BoxCount; ++visited) {
    const Box& box = Boxes[b];
    // Keeps the smallest y, the highest floor on the way, so that the target clears the boxes in
    // between.
    out->y = std::min<int32_t>(out->y, path->fly ? box.height - kFlierPassHeight : box.height);
    // The mover still stands in this box too, so the whole of it is open and the rectangle starts
    // afresh from it.
    if (InsideInclusive(box, x, z)) {
      left = box.z_min;
      right = box.z_max;
      top = box.x_min;
      bottom = box.x_max;
    } else {
      const bool x_inside = box.x_min <= x && x <= box.x_max;
      const bool z_inside = box.z_min <= z && z <= box.z_max;
      bool corner = false;
      if (z < box.z_min) {
        corner = Side(kPlusZ, x_inside, out->z, box.z_min + kBoxMargin, right - kBoxMargin, top,
                      bottom, box.x_min, box.x_max);
      } else if (z > box.z_max) {
        corner = Side(kMinusZ, x_inside, out->z, box.z_max - kBoxMargin, left + kBoxMargin, top,
                      bottom, box.x_min, box.x_max);
      }
      if (corner) return 2;
      if (x < box.x_min) {
        corner = Side(kPlusX, z_inside, out->x, box.x_min + kBoxMargin, bottom - kBoxMargin, left,
                      right, box.z_min, box.z_max);
      } else if (x > box.x_max) {
        corner = Side(kMinusX, z_inside, out->x, box.x_max - kBoxMargin, top + kBoxMargin, left,
                      right, box.z_min, box.z_max);
      }
      if (corner) return 2;
    }

    // The exact goal is used along the axis of travel, while the other coordinate is only kept
    // within the box. With no way chosen all four bits are set, so both coordinates come from the
    // goal.
    if (b == path->target_box) {
      if (directions & (kPlusZ | kMinusZ)) {
        out->z = path->goal_z;
      } else if (!(directions & kCorner)) {
        out->z = ClampInto(out->z, box.z_min, box.z_max);
      }
      if (directions & (kPlusX | kMinusX)) {
        out->x = path->goal_x;
      } else if (!(directions & kCorner)) {
        out->x = ClampInto(out->x, box.x_min, box.x_max);
      }
      out->y = path->goal_y;
      return 1;
    }

    const int16_t next = path->node[b].exit_box;
    // The search has not linked this box to the goal, or the next one is closed to the creature;
    // the code below then settles for a point in the last box reached.
    if (next == -1 || Masked(next, path->block_mask)) break;
    b = next;
  }

  const Box& last = Boxes[b];
  // As at the target box, but with a random point along the axis of travel, since the goal lies
  // elsewhere.
  if (directions & (kPlusZ | kMinusZ)) {
    out->z = RandomWithin(last.z_min, last.z_max);
  } else if (!(directions & kCorner)) {
    out->z = ClampInto(out->z, last.z_min, last.z_max);
  }
  if (directions & (kPlusX | kMinusX)) {
    out->x = RandomWithin(last.x_min, last.x_max);
  } else if (!(directions & kCorner)) {
    out->x = ClampInto(out->x, last.x_min, last.x_max);
  }
  out->y = RestHeight(*path, last);
  return 0;
}

int IsBadStep(int32_t x, int32_t y, int32_t z, int32_t box_height, int32_t next_height,
              int16_t room_number, const CreaturePath* path) {
  // The room number is a copy, so a probe into a neighbouring room does not change the caller's.
  const Sector* sector = FindSector(x, y, z, &room_number);
  const int16_t box = sector->box;
  if (box == -1) return 1;
  if (Masked(box, path->block_mask)) return 1;
  const int32_t height = Boxes[box].height;
  const int32_t d = box_height - height;
  if (d > path->step || d < path->drop) return 1;
  // A drop deeper than a step is allowed only if the route goes down at least as far. With a step
  // of 256, going from 0 to 512 is refused when the next box is at 256 and allowed when it is at
  // 512.
  if (d < -path->step && height > next_height) return 1;
  if (path->fly && y > height + path->fly) return 1;
  return 0;
}

int IsBlockedByCreature(int16_t item_number) {
  const Item& item = Items[item_number];
  const int64_t radius = ObjectTypeTable[item.object_number].radius;
  // Only the creatures before this one in the room's list are looked at, so of two that
  // come too close the later one waits.
  for (int16_t link = Rooms[item.room_number].item_number; link != -1 && link != item_number;
       link = Items[link].next_item) {
    const Item& other = Items[link];
    // Creatures standing still do not hold others up, and neither does the player's item.
    if (&other == PlayerItem || ItemStatusField(other) != kItemActive || other.speed == 0) {
      continue;
    }
    const int64_t d2 = Square(int64_t{item.pos.x} - other.pos.x) +
                       Square(int64_t{item.pos.y} - other.pos.y) +
                       Square(int64_t{item.pos.z} - other.pos.z);
    if (d2 < Square(radius)) return 1;
  }
  return 0;
}

// Animates first and then corrects the result: back over a closed sector edge, away from bad
// ground within the radius, back to the old position if another creature is too close, and finally
// up or down. Returns 0 without a slot or once the item is deactivated, otherwise 1, even when the
// move was undone.
int MoveCreature(int16_t item_number, int16_t angle, int16_t tilt) {
  Item& item = Items[item_number];
  CreatureSlot* slot = CreatureSlotOf(&item);
  if (slot == nullptr) return 0;
  const CreaturePath& path = slot->path;
  const Position3D old = item.pos;
  // A creature off the boxes measures its steps from the floor it stands on.
  const int32_t box_height = item.box_number == -1 ? item.floor : Boxes[item.box_number].height;
  const int16_t* zone = PathZones(path);

  AnimateItem(&item);
  // The end of the death animation. The return must follow at once, since path refers into the
  // slot that has just been given up. CentaurControl reacts to the same status.
  if (ItemStatusField(item) == kItemDeactivated) {
    item.hit_points = -16384;
    item.status &= static_cast<uint16_t>(~kStatusCollidable);
    DisableCreatureAI(item_number);
    DeactivateItem(item_number);
    return 0;
  }

  const int16_t* bounds = GetFrameBounds(&item);
  const int32_t top = bounds[2];
  // The sector is looked up at the top of the bounds, not at the feet.
  const int32_t y = item.pos.y + top;
  int16_t room = item.room_number;
  const Sector* sector = FindSector(item.pos.x, y, item.pos.z, &room);
  StepHeights h = HeightsAt(sector, path, box_height);
  // The two tests for -1 come before the zone lookups, which would otherwise index the table with
  // -1.
  const bool unusable = h.box == -1 || item.box_number == -1 ||
                        zone[item.box_number] != zone[h.box] || box_height - h.height > path.step ||
                        box_height - h.height < path.drop;
  if (unusable) {
    item.pos.x = BackToSquare(item.pos.x, old.x);
    item.pos.z = BackToSquare(item.pos.z, old.z);
    // The first lookup may have moved room to a neighbour, so the second starts again from the
    // item's own room.
    room = item.room_number;
    sector = FindSector(item.pos.x, y, item.pos.z, &room);
    h = HeightsAt(sector, path, box_height);
  }

  const int32_t x = item.pos.x, z = item.pos.z;
  const int32_t px = x & (kSectorSize - 1), pz = z & (kSectorSize - 1);
  const int32_t r = ObjectTypeTable[item.object_number].radius;
  const auto bad = [&](int32_t at_x, int32_t at_z) {
    return IsBadStep(at_x, y, at_z, h.height, h.next, room, &path) != 0;
  };
  const int16_t heading = static_cast<int16_t>(item.pos.y_rot);
  // The half turn from -135 to 45 degrees, with 0 along +z; the next one runs from -45 to 135.
  // They only decide which axis gives way when both sides are open but the diagonal is bad.
  const bool toward_minus_z = -24576 < heading && heading < 8192;
  const bool toward_plus_z = -8192 < heading && heading < 24576;
  int32_t shift_x = 0, shift_z = 0;
  const int32_t near_low = r, near_high = kSectorSize - r;
  if (pz < near_low) {
    // The shift leaves the creature exactly one radius from the side: with r 100 and pz 30 it is
    // 70. Sides facing open ground cause no shift.
    if (bad(x, z - r)) shift_z = r - pz;
    if (px < near_low) {
      if (bad(x - r, z)) {
        shift_x = r - px;
      } else if (shift_z == 0 && bad(x - r, z - r)) {
        if (toward_minus_z) {
          shift_z = r - pz;
        } else {
          shift_x = r - px;
        }
      }
    } else if (px > near_high) {
      if (bad(x + r, z)) {
        shift_x = near_high - px;
      } else if (shift_z == 0 && bad(x + r, z - r)) {
        if (toward_plus_z) {
          shift_z = r - pz;
        } else {
          shift_x = near_high - px;
        }
      }
    }
  } else if (pz > near_high) {
    if (bad(x, z + r)) shift_z = near_high - pz;
    if (px < near_low) {
      if (bad(x - r, z)) {
        shift_x = r - px;
      } else if (shift_z == 0 && bad(x - r, z + r)) {
        if (toward_plus_z) {
          shift_x = r - px;
        } else {
          shift_z = near_high - pz;
        }
      }
    } else if (px > near_high) {
      if (bad(x + r, z)) {
        shift_x = near_high - px;
      } else if (shift_z == 0 && bad(x + r, z + r)) {
        if (toward_minus_z) {
          shift_x = near_high - px;
        } else {
          shift_z = near_high - pz;
        }
      }
    }
  } else if (px < near_low) {
    if (bad(x - r, z)) shift_x = r - px;
  } else if (px > near_high) {
    if (bad(x + r, z)) shift_x = near_high - px;
  }
  item.pos.x += shift_x;
  item.pos.z += shift_z;
  if (shift_x != 0 || shift_z != 0) {
    sector = FindSector(item.pos.x, y, item.pos.z, &room);
    // A creature pushed off an edge gets the turn once more and a doubled tilt, which helps it
    // swing clear.
    item.pos.y_rot = static_cast<uint16_t>(item.pos.y_rot + angle);
    TiltCreature(&item, static_cast<int16_t>(tilt * 2));
  }

  // Only the position is undone; heading and animation keep their progress. The return also skips
  // the room change, so room and position still agree.
  if (IsBlockedByCreature(item_number)) {
    item.pos.x = old.x;
    item.pos.y = old.y;
    item.pos.z = old.z;
    return 1;
  }

  if (path.fly) {
    int32_t dy = Limit<int32_t>(slot->target.y - item.pos.y, path.fly);
    const int32_t floor = GetHeight(sector, item.pos.x, y, item.pos.z);
    if (item.pos.y + dy > floor) {
      // Already below the floor: go back to the old square and rise at full rate. Otherwise the
      // move would only just pass the floor, and the flier settles on it.
      if (item.pos.y > floor) {
        item.pos.x = old.x;
        item.pos.z = old.z;
        dy = -path.fly;
      } else {
        dy = 0;
        item.pos.y = floor;
      }
    } else {
      const int32_t ceiling = GetCeiling(sector, item.pos.x, y, item.pos.z);
      const int32_t head = item.object_number == kSwimmingFlier ? 0 : top;
      // The same for the ceiling, but a flier still below it simply holds its height for this
      // update.
      if (item.pos.y + head + dy < ceiling) {
        if (item.pos.y + head < ceiling) {
          item.pos.x = old.x;
          item.pos.z = old.z;
          dy = path.fly;
        } else {
          dy = 0;
        }
      }
    }
    item.pos.y += dy;
    sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
    item.floor = GetHeight(sector, item.pos.x, item.pos.y, item.pos.z);
    // Rising makes dy negative and the pitch positive; without speed the creature levels out.
    const int16_t pitch = item.speed ? Angle(FixedAtan2(item.speed, -dy)) : int16_t{0};
    const int16_t turn = Angle(pitch - item.pos.x_rot);
    item.pos.x_rot = static_cast<uint16_t>(
        std::abs(turn) <= kPitchStep ? pitch
                                     : item.pos.x_rot + (turn > 0 ? kPitchStep : -kPitchStep));
  } else {
    // Uses the floor as it stood before the refresh below. Standing 100 above it, a walker falls
    // 64 and then the last 36; below it, it is lifted at once.
    if (item.pos.y > item.floor) {
      item.pos.y = item.floor;
    } else if (item.floor - item.pos.y > kFallStep) {
      item.pos.y += kFallStep;
    } else {
      item.pos.y = item.floor;
    }
    item.pos.x_rot = 0;
    sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
    item.floor = GetHeight(sector, item.pos.x, item.pos.y, item.pos.z);
  }

  if (room != item.room_number) MoveItemToRoom(item_number, room);
  return 1;
}

int16_t TurnCreatureToTarget(Item* item, int16_t maximum_turn) {
  const CreatureSlot* slot = CreatureSlotOf(item);
  // These tests also guard the division below against a zero turn.
  if (slot == nullptr || item->speed == 0 || maximum_turn == 0) return 0;
  const int32_t dx = slot->target.x - item->pos.x;
  const int32_t dz = slot->target.z - item->pos.z;
  int16_t a = Angle(FixedAtan2(dz, dx) - item->pos.y_rot);
  // The distance covered during a quarter turn: at speed 50 and turn 728 it is 819200 / 728 =
  // 1125.
  const int64_t radius = (int64_t{item->speed} << 14) / maximum_turn;
  // A point behind and inside the turning circle: turn slower so as to swing round to it.
  if ((a > kQuarterTurn || a < -kQuarterTurn) && Square(dx) + Square(dz) < Square(radius)) {
    maximum_turn = static_cast<int16_t>(maximum_turn / 2);
  }
  a = Limit(a, maximum_turn);
  item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + a);
  return a;
}

void TiltCreature(Item* item, int16_t angle) {
  // Eases toward a roll of four times the angle, so an angle of 182 leans to 728 and an angle of 0
  // brings the creature upright.
  const int16_t d = Limit(Angle(4 * angle - item->pos.z_rot), kTiltEase);
  item->pos.z_rot = static_cast<uint16_t>(item->pos.z_rot + d);
}

void TurnCreatureHead(Item* item, int16_t wanted) {
  CreatureSlot* slot = CreatureSlotOf(item);
  if (slot == nullptr) return;
  EaseHeadRotation(&slot->head_rotation, wanted);
}

void EaseHeadRotation(int16_t* head, int16_t wanted) {
  // Two limits apply in turn: how far the head moves in one call, then how far it may stand from
  // straight ahead.
  const int16_t d = Limit(Angle(wanted - *head), kHeadTurnRate);
  *head = Limit(Angle(*head + d), kHeadTurnLimit);
}

// GetJointPosition replaces the offset in at with the joint's position, which the spawner receives
// with the creature's speed, heading and room. Its result is passed back unchanged; CentaurStates
// reads -1 as no effect.
int16_t SpawnAtCreatureJoint(const Item* item, const JointOffset* point, Spawner spawner) {
  JointPoint at{point->x, point->y, point->z};
  GetJointPosition(item, &at, point->joint);
  return spawner(at.x, at.y, at.z, item->speed, static_cast<int16_t>(item->pos.y_rot),
                 item->room_number);
}
