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

// The giant boss (object 34): turns in place, crushes and seizes the player, and bursts when
// its death is over, setting off what lies under it. Its switch reads the frame's angle as
// the bearing of its walk-to point.
extern const CreatureKind kGiantBoss;
void GiantBossControl(int16_t item_number);

// The flying boss (object 33): shoots bolts on foot and fireballs in flight; hurt to 0 it
// falls, lies out of reach and rises again.
void FlyingBossControl(int16_t item_number);
// How far the flying boss's body has turned away from its path heading while flying: one for
// the game, set back at each level start.
extern int16_t FlyingBossTurnOffset;
