// The creature kinds: their control and initialise routines, bound to their object rows, and
// the description each hands the common frame.
#pragma once

#include <cstdint>

#include "world/creatures/creature_frame.h"

// Hunting beasts (objects 12, 13, 14): bite and claw, violent.
extern const CreatureKind kHuntingBeast;
void HuntingBeastControl(int16_t item_number);

// The small flier (object 9): flits at the player and nibbles while it clings on; shot, it
// drops to the floor.
extern const CreatureKind kSmallFlier;
void SmallFlierControl(int16_t item_number);

// The tilting beast (object 19): leans into its turns, bites, lunges; violent.
extern const CreatureKind kTiltingBeast;
void TiltingBeastControl(int16_t item_number);

// The single gunman (object 27): one gun, shoots from the stand and keeps its distance.
extern const CreatureKind kGunman;
void GunmanControl(int16_t item_number);

// The evasive gunman (object 28): two guns; one at a time in a level (EvasiveGunmanItem).
// Unless a one-shot trigger brought him in he cannot be killed: hurt to 40 he flees and
// vanishes once out of the camera's sight. Leaves objects 86, 144 and 129.
extern const CreatureKind kEvasiveGunman;
void EvasiveGunmanControl(int16_t item_number);

// The paired-body gunman (object 30): rides a second body (object 29, drawn with him by
// DrawWithSecondBody) and fires both guns at once; his music plays once he is hurt. Starts
// gliding; leaves object 87.
extern const CreatureKind kPairedBodyGunman;
void InitPairedBodyGunman(int16_t item_number);
void PairedBodyGunmanControl(int16_t item_number);

// The alternating gunman (object 31): two guns, the second firing on the seventh frame of
// the firing state; leaves object 86.
extern const CreatureKind kAlternatingGunman;
void AlternatingGunmanControl(int16_t item_number);

// The heavy gunman (object 32): violent, one heavy gun; starts running; leaves object 85.
extern const CreatureKind kHeavyGunman;
void InitHeavyGunman(int16_t item_number);
void HeavyGunmanControl(int16_t item_number);

// Creature containers (objects 163, 181): hold a creature, made at level start, until they
// burst. The creature's object comes from the container's activation bits.
void InitCreatureContainer(int16_t item_number);
void CreatureContainerControl(int16_t item_number);
// What is left standing of a container once it has burst: meshes 0-8.
inline constexpr uint32_t kBurstContainerMeshes = 0x1ff;
// The item number of the creature a container holds, -1 none.
int16_t ContainedCreature(const Item* container);
