// Creature AI: zones, paths over the level's boxes, moods, and the moves of a creature's
// frame. A creature runs it only while it holds one of the creature slots.
#pragma once

#include <cstdint>

struct Item;
struct JointOffset;

struct PathNode {
  int16_t exit_box;        // box to move into from here toward the goal, -1 none
  uint16_t search_number;  // bits 0-14 the search that reached it, bit 15 only through a barred box
  int16_t next_expansion;  // search queue link, -1 not queued
  int16_t zone_box;        // entry of the zone list
};

// Bit 15 of a search mark: the search reached the box only through a box it may not enter.
inline constexpr uint16_t kSearchBlocked = 0x8000;
inline constexpr uint16_t kSearchNumber = 0x7fff;

struct CreaturePath {
  PathNode* node = nullptr;  // one per box
  int16_t head = -1, tail = -1;
  uint16_t search_number = 0;
  uint16_t block_mask = 0;
  int16_t step = 0;
  int16_t drop = 0;
  int16_t fly = 0;
  int16_t zone_count = 0;
  int16_t target_box = -1;
  int16_t required_box = -1;
  int32_t goal_x = 0, goal_y = 0, goal_z = 0;  // a point inside the required box
};

// A point a mover heads for, in world units.
struct PathPoint {
  int32_t x = 0, y = 0, z = 0;
};

enum CreatureMood : uint8_t {
  kMoodBored = 0,   // wanders between random boxes of its zone
  kMoodAttack = 1,  // goes for the player
  kMoodEscape = 2,  // flees to a box away from the player
  kMoodStalk = 3,   // keeps to boxes behind the player
};

// The AI record of a creature that holds a slot. Drawing and the spheres read the extra
// joint rotations as 16-bit words from the item's data pointer, so the head and then the neck
// rotation must lead.
struct CreatureSlot {
  int16_t head_rotation = 0;
  int16_t neck_rotation = 0;
  int16_t maximum_turn = 0;  // angle units a frame
  uint16_t flags = 0;        // the kind's own: a latch, a counter or bits
  int16_t item_number = -1;  // -1: the slot is free
  uint8_t mood = kMoodBored;
  CreaturePath path;
  PathPoint target;  // where the creature heads this frame
};

// What a creature sees of the player this frame.
struct CreatureAiInfo {
  int16_t zone = 0;
  int16_t player_zone = 0;  // bit 14 set: the player is out of the creature's reach
  int32_t distance = 0;     // squared, horizontal, from the pivot point
  int32_t ahead = 0;
  int32_t bite = 0;
  int16_t angle = 0;          // bearing of the player from the creature's heading
  int16_t player_facing = 0;  // bearing of the creature from the player's heading
};

// Zone of the player's box when the creature may not reach it.
inline constexpr int16_t kZoneOutOfReach = 0x4000;

// Margin kept from the edges of a box when picking a point in it.
inline constexpr int32_t kBoxMargin = 512;
// A flier rests this far above a box floor.
inline constexpr int32_t kFlierRestHeight = 384;
// A flier passes this far above the floors of the boxes it crosses.
inline constexpr int32_t kFlierPassHeight = 1024;
inline constexpr int32_t kStalkRadius = 3072;
inline constexpr int32_t kEscapeRadius = 5120;
// Within this squared distance a creature that is not violent attacks.
inline constexpr int32_t kAttackRange = 3072 * 3072;
inline constexpr int16_t kTiltEase = 546;
inline constexpr int16_t kHeadTurnRate = 910;
inline constexpr int16_t kHeadTurnLimit = 16384;
// Boxes a path search spreads over in one frame.
inline constexpr int kPathExpansionsPerFrame = 5;

// Makes an effect or item at a point; its number, or -1.
using Spawner = int16_t (*)(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                            int16_t room);

// The creature's slot, or null when it has none.
CreatureSlot* CreatureSlotOf(const Item* item);
// The zone arrays of the path's class of mover: fliers, ground walkers (step 256) or the
// walkers that climb higher; [0] the normal map, [1] the flipped one.
int16_t* const* ZoneSetOf(const CreaturePath& path);
// Zone numbers of every box for the path's mover in the flip map's current state.
const int16_t* PathZones(const CreaturePath& path);
// The box of the floor square under the item in its own room, -1 none.
int16_t ItemBox(const Item* item);

void InitCreature(int16_t item_number);
void GetCreatureInfo(Item* item, CreatureAiInfo* info);
void UpdateCreatureMood(Item* item, const CreatureAiInfo* info, int violent);
int16_t TurnCreatureToTarget(Item* item, int16_t maximum_turn);
void TiltCreature(Item* item, int16_t angle);
void TurnCreatureHead(Item* item, int16_t wanted);
// The easing of TurnCreatureHead on a head rotation of its own, for a kind without a slot.
void EaseHeadRotation(int16_t* head, int16_t wanted);
// 0 when the creature ended (was deactivated) this frame, else 1.
int MoveCreature(int16_t item_number, int16_t angle, int16_t tilt);
// A point on a joint of the creature (x, y, z in the joint's space and the mesh) to the world,
// then the spawner there with the creature's speed, heading and room.
int16_t SpawnAtCreatureJoint(const Item* item, const JointOffset* point, Spawner spawner);

// The point to move to now along the path toward its goal: 0 no target yet, 1 the goal
// itself, 2 a point on the way.
int FindPathTarget(PathPoint* out, const Item* item, CreaturePath* path);
void AdvancePathSearch(CreaturePath* path, int expansions);
// 0 when the queue ran empty, else 1.
int ExpandPathSearch(CreaturePath* path, int expansions);
void PickPointInBox(CreaturePath* path, int16_t box);
int IsBoxUsable(const Item* item, int16_t zone, int16_t box);
int IsStalkingBox(const Item* item, int16_t box);
int IsEscapeBox(const Item* item, int16_t box);
int IsBadStep(int32_t x, int32_t y, int32_t z, int32_t box_height, int32_t next_height,
              int16_t room_number, const CreaturePath* path);
int IsBlockedByCreature(int16_t item_number);
