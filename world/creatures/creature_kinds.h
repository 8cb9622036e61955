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

// The stalking beast (object 7): starts asleep, creeps up on a player who looks away and
// leaps or bites; not violent.
extern const CreatureKind kStalkingBeast;
void InitStalkingBeast(int16_t item_number);
void StalkingBeastControl(int16_t item_number);

// The heavy beast (object 8): charges on all fours, rears up to swipe, and dead falls on
// whoever stands under it; violent.
extern const CreatureKind kHeavyBeast;
void HeavyBeastControl(int16_t item_number);

// The climbing beast (object 15): shows off to the player before it is roused, steps aside,
// and climbs a rise of 384 or more; not violent.
extern const CreatureKind kClimbingBeast;
void ClimbingBeastControl(int16_t item_number);
// Its move outside the climb itself: MoveCreature, then the start of a climb up a step.
int ClimbingBeastMove(int16_t item_number, int16_t angle);

// The giant (object 18): tramples, and seizes a player within reach of its hands for the
// kill; violent.
extern const CreatureKind kGiant;
void GiantControl(int16_t item_number);
// The player into the giant's kill.
void GiantSeizePlayer(int16_t item_number);

// The amphibious beast: a land form (object 10) and a water form (object 11) that turn into
// each other in place, keeping the slot, as water comes and goes under them; violent.
extern const CreatureKind kAmphibiousBeastLand;
extern const CreatureKind kAmphibiousBeastWater;
void AmphibiousBeastLandControl(int16_t item_number);
void AmphibiousBeastWaterControl(int16_t item_number);

// The small amphibian: a land form (object 16, not violent) and a water form (object 17,
// violent), turning into each other as the amphibious beast does.
extern const CreatureKind kSmallAmphibianLand;
extern const CreatureKind kSmallAmphibianWater;
void SmallAmphibianLandControl(int16_t item_number);
void SmallAmphibianWaterControl(int16_t item_number);
// The object of the amphibian kind's other form; any other object is its own.
int16_t OtherAmphibianForm(int16_t object_number);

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
// The item number of the creature a container or statue holds, -1 none.
int16_t ContainedCreature(const Item* container);
// Makes the creature a container or statue holds, waiting where the holder stands, and keeps
// its number in the holder's record (-1 when the level lacks the kind or no item is spare);
// the number, or -1.
int16_t HoldCreature(Item* holder, int16_t object);
// Wakes the held creature: active with a slot, or waiting for one (`always` as UnpauseBaddie).
void ReleaseCreature(const Item* holder, int always);

// The winged shooter (object 20) and its wingless kin (21, 22): bites, a bolt from the right
// hand and a fireball from the left (never object 22); only object 20 flies. Shot, it bursts.
void WingedShooterControl(int16_t item_number);
void InitWinglessShooter(int16_t item_number);
// The shooter's state switch, told which hand may shoot at the player this frame; it may
// bring the wanted head angle back to the front.
void WingedShooterStates(Item* item, CreatureSlot* creature, const CreatureAiInfo& info,
                         bool right, bool left, int16_t* head);

// The centaur (object 23): violent, fireballs and a rearing blow; its death ends in a burst.
extern const CreatureKind kCentaur;
void CentaurControl(int16_t item_number);

// The mummy (object 24): holds no slot, only turns its head toward the player and falls.
void InitMummy(int16_t item_number);
void MummyControl(int16_t item_number);

// The statue (object 161): holds a centaur, made at level start, until the player comes near.
void InitStatue(int16_t item_number);
void StatueControl(int16_t item_number);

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
