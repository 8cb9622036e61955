/*
 * Fills in the behaviour of each object kind in ObjectTypeTable: its routines, sizes, hit points
 * and save flags. SetupObjectTypes is the way in: it puts the rows back to plain defaults, then
 * runs the creature, trap and general passes, which lay their settings on top through Apply. The
 * settings are data, and a number or routine left out of one means that the row's current value
 * stands. The loaded bits, mesh counts and bone words are read here, so they must be in place
 * before the call. The creature pass also writes to the shared Bones array.
 */
#include "world/object_types.h"

#include <cstring>
#include <initializer_list>

#include "render/item_draw.h"
#include "render/scene.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/cutscene.h"
#include "world/effects.h"
#include "world/item_collision.h"
#include "world/level_data.h"
#include "world/objects/blocks.h"
#include "world/objects/bridges.h"
#include "world/objects/doors.h"
#include "world/objects/double.h"
#include "world/objects/keyholes.h"
#include "world/objects/pickups.h"
#include "world/objects/scenery.h"
#include "world/objects/switches.h"
#include "world/player/player.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"

namespace {

// Distinct from 0 and from kNeverTargeted, so a setup can still write either of those as a real
// value.
constexpr int16_t kKeep = INT16_MIN;  // the row keeps its reset value
// The reset puts this in hit_points, far below the 1 to 1000 that the setups give, so a kind
// without hit points of its own stays distinct from one that has come down to 0.
constexpr int16_t kNeverTargeted = -16384;

// Each of these is a single bit, so they combine with |: P | F | A is 4 + 16 + 32 = 52.
constexpr uint16_t I = kObjectIntelligent;
constexpr uint16_t P = kObjectSavePosition;
constexpr uint16_t H = kObjectSaveHitPoints;
constexpr uint16_t F = kObjectSaveFlags;
constexpr uint16_t A = kObjectSaveAnim;
// Serves two ends: the full set for most creatures, and the mask of bits that SetupObjectTypes
// clears. kObjectLoaded is not in it and so survives the reset. A new flag that setups hand out
// belongs here too, or it would stay set from one run to the next.
constexpr uint16_t kSetupFlags = I | P | H | F | A;

// What one kind's row gets on top of the reset. Routines are bound here as their kinds
// are built; an empty one is a kind without that routine.
struct KindSetup {
  // The setups use designated initialisers, which must follow the order of declaration, so moving
  // a field here means reordering it in the setups that name it. The object number has no default
  // of its own; left out, it would be 0 and the setup would land on row 0.
  int object;
  bool guarded = false;  // set only when the level loaded the kind
  int16_t hit_points = kKeep;
  int16_t pivot_length = kKeep;
  int16_t radius = kKeep;
  int16_t smartness = kKeep;
  int16_t shadow_size = kKeep;
  uint16_t flags = 0;
  InitialiseRoutine initialise = nullptr;
  ControlRoutine control = nullptr;
  HeightRoutine floor = nullptr;
  HeightRoutine ceiling = nullptr;
  DrawRoutine draw = nullptr;
  CollisionRoutine collision = nullptr;
};

// Extra rotations in a creature's skeleton: link number (from the kind's first bone) and axes.
struct BoneTurn {
  int object;
  // Counted from 0. A skeleton of n meshes has n - 1 links, so the last one is n - 2.
  int link;
  // An OR of kBoneRotate bits, so one entry can turn a link about two axes.
  int32_t axes;
};

void Keep(int16_t& field, int16_t value) {
  if (value != kKeep) field = value;
}

// Lays one setup over a row that has already been reset. The object number is used as an index
// with no range check, so it must be below kNumberObjects. It only adds or replaces: nothing in a
// setup can clear a flag or take away a routine, which is why the reset has to come first.
void Apply(const KindSetup& setup) {
  ObjectType& row = ObjectTypeTable[setup.object];
  // A guarded kind that the level lacks keeps its whole reset row: null routines, the default draw
  // routine and kNeverTargeted hit points.
  if (setup.guarded && !(row.flags & kObjectLoaded)) return;
  Keep(row.hit_points, setup.hit_points);
  Keep(row.pivot_length, setup.pivot_length);
  Keep(row.radius, setup.radius);
  Keep(row.smartness, setup.smartness);
  Keep(row.shadow_size, setup.shadow_size);
  // ORed in, not assigned, because the loaded bit sits in the same word and later steps still test
  // it.
  row.flags |= setup.flags;
  // Null means leave alone, so a kind that must not use the default draw routine has to name
  // another, such as DrawNothing, and cannot just leave draw empty.
  if (setup.initialise) row.initialise = setup.initialise;
  if (setup.control) row.control = setup.control;
  if (setup.floor) row.floor = setup.floor;
  if (setup.ceiling) row.ceiling = setup.ceiling;
  if (setup.draw) row.draw = setup.draw;
  if (setup.collision) row.collision = setup.collision;
}

// The list lives only for the duration of the call. Apply copies values out of it and keeps no
// pointer into it.
void ApplyAll(std::initializer_list<KindSetup> setups) {
  for (const KindSetup& setup : setups) Apply(setup);
}

// Kinds that share one setting, written once.
void ApplyRange(int first, int last, KindSetup setup) {
  // Both ends are included: 48 to 51 sets four rows.
  for (int object = first; object <= last; ++object) {
    // The setup is this function's own copy, so the caller's stays unchanged and can be used for
    // several ranges. The number written by the caller is replaced before each Apply, so the 0 in
    // those calls does not touch row 0.
    setup.object = object;
    Apply(setup);
  }
}

// One entry per kind. Kinds 0, 5 and 6 are not guarded and are set up whether or not the level
// holds them. Numbers left out fall back to the reset, so kind 9 has a pivot_length of 0 and kind
// 24 a radius of 10. Kinds can share a control routine and differ only in figures: 12, 13 and 14
// all run HuntingBeastControl with 30, 25 and 45 hit points. Kinds 21 and 22 have no entry, as
// they are copied from 20 afterwards.
const KindSetup kCreatures[] = {
    // The draw phase draws the player itself, last.
    {.object = 0,
     .hit_points = 1000,
     .shadow_size = 160,
     .flags = P | H | F | A,
     .initialise = InitialisePlayerItem,
     .draw = DrawNothing},
    {.object = 5, .control = ExtraObjectControl},
    {.object = 6,
     .hit_points = 1000,
     .shadow_size = 160,
     .flags = P | H,
     .initialise = InitialiseDouble,
     .control = DoubleControl,
     .draw = DrawPlayerDouble,
     .collision = CreatureBodyCollision},
    {.object = 7,
     .guarded = true,
     .hit_points = 6,
     .pivot_length = 375,
     .radius = 341,
     .smartness = 8192,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitStalkingBeast,
     .control = StalkingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 8,
     .guarded = true,
     .hit_points = 20,
     .pivot_length = 500,
     .radius = 341,
     .smartness = 16384,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = HeavyBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 9,
     .guarded = true,
     .hit_points = 1,
     .radius = 102,
     .smartness = 1024,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = SmallFlierControl,
     .collision = CreatureBodyCollision},
    {.object = 10,
     .guarded = true,
     .hit_points = 20,
     .pivot_length = 600,
     .radius = 341,
     .smartness = 8192,
     .shadow_size = 85,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = AmphibiousBeastLandControl,
     .collision = CreatureBodyCollision},
    {.object = 11,
     .guarded = true,
     .hit_points = 20,
     .pivot_length = 600,
     .radius = 341,
     .smartness = 1024,
     .shadow_size = 85,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = AmphibiousBeastWaterControl,
     .collision = CreatureBodyCollision},
    {.object = 12,
     .guarded = true,
     .hit_points = 30,
     .pivot_length = 400,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = HuntingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 13,
     .guarded = true,
     .hit_points = 25,
     .pivot_length = 400,
     .radius = 341,
     .smartness = 8192,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = HuntingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 14,
     .guarded = true,
     .hit_points = 45,
     .pivot_length = 400,
     .radius = 341,
     .smartness = 8192,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = HuntingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 15,
     .guarded = true,
     .hit_points = 22,
     .pivot_length = 250,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = ClimbingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 16,
     .guarded = true,
     .hit_points = 5,
     .pivot_length = 200,
     .radius = 204,
     .smartness = 8192,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = SmallAmphibianLandControl,
     .collision = CreatureBodyCollision},
    {.object = 17,
     .guarded = true,
     .hit_points = 5,
     .pivot_length = 200,
     .radius = 204,
     .smartness = 8192,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = SmallAmphibianWaterControl,
     .collision = CreatureBodyCollision},
    {.object = 18,
     .guarded = true,
     .hit_points = 100,
     .pivot_length = 2000,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 64,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = GiantControl,
     .draw = DrawInWholeWindow,
     .collision = CreatureBodyCollision},
    {.object = 19,
     .guarded = true,
     .hit_points = 20,
     .pivot_length = 400,
     .radius = 341,
     .smartness = 16384,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = TiltingBeastControl,
     .collision = CreatureBodyCollision},
    {.object = 20,
     .guarded = true,
     .hit_points = 50,
     .pivot_length = 150,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 85,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = WingedShooterControl,
     .collision = CreatureBodyCollision},
    {.object = 23,
     .guarded = true,
     .hit_points = 120,
     .pivot_length = 400,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 85,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = CentaurControl,
     .collision = CreatureBodyCollision},
    {.object = 24,
     .guarded = true,
     .hit_points = 18,
     .flags = H | F | A,
     .initialise = InitMummy,
     .control = MummyControl,
     .collision = SolidObjectCollision},
    {.object = 27,
     .guarded = true,
     .hit_points = 50,
     .radius = 102,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = GunmanControl,
     .collision = CreatureBodyCollision},
    {.object = 28,
     .guarded = true,
     .hit_points = 70,
     .radius = 102,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = EvasiveGunmanControl,
     .collision = CreatureBodyCollision},
    {.object = 30,
     .guarded = true,
     .hit_points = 125,
     .radius = 204,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitPairedBodyGunman,
     .control = PairedBodyGunmanControl,
     .draw = DrawWithSecondBody,
     .collision = CreatureBodyCollision},
    {.object = 31,
     .guarded = true,
     .hit_points = 150,
     .radius = 102,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = AlternatingGunmanControl,
     .collision = CreatureBodyCollision},
    {.object = 32,
     .guarded = true,
     .hit_points = 200,
     .radius = 102,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitHeavyGunman,
     .control = HeavyGunmanControl,
     .collision = CreatureBodyCollision},
    {.object = 33,
     .guarded = true,
     .hit_points = 400,
     .radius = 204,
     .smartness = 32767,
     .shadow_size = 128,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = FlyingBossControl,
     .collision = CreatureBodyCollision},
    {.object = 34,
     .guarded = true,
     .hit_points = 500,
     .radius = 341,
     .smartness = 32767,
     .shadow_size = 85,
     .flags = kSetupFlags,
     .initialise = InitCreature,
     .control = GiantBossControl,
     .collision = CreatureBodyCollision},
    {.object = 161,
     .guarded = true,
     .flags = F | A,
     .initialise = InitStatue,
     .control = StatueControl,
     .collision = SolidObjectCollision},
    {.object = 163,
     .guarded = true,
     .flags = F | A,
     .initialise = InitCreatureContainer,
     .control = CreatureContainerControl,
     .collision = SolidObjectCollision},
    {.object = 181,
     .guarded = true,
     .flags = F | A,
     .initialise = InitCreatureContainer,
     .control = CreatureContainerControl,
     .collision = SolidObjectCollision},
};

// Each entry is kind, link and axes. A kind with two turning links has two entries, as 18 and 20
// do. Kinds 21 and 22 need none: their rows take over the bone_index of kind 20, so they use the
// links marked for it.
const BoneTurn kCreatureBones[] = {
    {7, 2, kBoneRotateY},
    {8, 13, kBoneRotateY},
    {10, 7, kBoneRotateY},
    {11, 7, kBoneRotateY},
    {12, 19, kBoneRotateY},
    {13, 19, kBoneRotateY},
    {14, 19, kBoneRotateY},
    {15, 13, kBoneRotateY},
    {16, 1, kBoneRotateY},
    {17, 1, kBoneRotateY},
    {18, 10, kBoneRotateY},
    {18, 11, kBoneRotateY},
    {19, 21, kBoneRotateY},
    {20, 0, kBoneRotateY},
    {20, 2, kBoneRotateY},
    {23, 10, kBoneRotateX | kBoneRotateY},
    {24, 2, kBoneRotateY},
    {27, 6, kBoneRotateY},
    {28, 6, kBoneRotateY},
    {30, 0, kBoneRotateY},
    {31, 0, kBoneRotateY},
    {32, 0, kBoneRotateY},
    {33, 2, kBoneRotateX | kBoneRotateZ},
    {34, 1, kBoneRotateY},
};

// Kinds 21 and 22 are kind 20 without wings: its whole row, their own start-up.
void CopyWinglessShooter(int object) {
  ObjectType& row = ObjectTypeTable[object];
  // Tested on the kind's own row, before the copy overwrites its flags with those of kind 20.
  if (!(row.flags & kObjectLoaded)) return;
  // Replaces the entire row, mesh, bone, frame and animation indices included, so the kind's own
  // changes must come after this line.
  row = ObjectTypeTable[20];
  row.initialise = InitWinglessShooter;
  // Kind 20 has 32767 here; the other figures, such as its 50 hit points, are shared.
  row.smartness = 8192;
}

}  // namespace

// Works in three steps whose order matters: the rows first, then the bone links, then the two
// copies, which need the finished row of kind 20. A kind added to kCreatures that also turns a
// link needs an entry in kCreatureBones as well.
void SetupCreatureObjects() {
  for (const KindSetup& setup : kCreatures) Apply(setup);
  for (const BoneTurn& turn : kCreatureBones) {
    const ObjectType& row = ObjectTypeTable[turn.object];
    // A skeleton too small for the turn has no such link to mark.
    if (!(row.flags & kObjectLoaded) || turn.link >= row.mesh_count - 1) continue;
    // A link takes four words and its flags are the first, so link 10 of kind 18 is at bone_index
    // + 40. The OR keeps the pop and push bits already there, and doing it again for the same
    // bones changes nothing. The check above lets link 10 through only when the kind has at least
    // 12 meshes.
    Bones[row.bone_index + turn.link * kBoneLinkWords] |= turn.axes;
  }
  CopyWinglessShooter(21);
  CopyWinglessShooter(22);
}

// No setup here is guarded, so these rows get their routines even when the level lacks the kind.
// The loaded bit alone still tells whether it is there.
void SetupTrapObjects() {
  // A setup without a draw routine keeps DrawAnimatedItem, and one without a collision routine
  // keeps null, as kinds 35, 40 and 52 do.
  ApplyAll({
      {.object = 35,
       .flags = P | F | A,
       .control = FallingBlockControl,
       .floor = FallingBlockFloor,
       .ceiling = FallingBlockCeiling},
      {.object = 36,
       .shadow_size = 128,
       .flags = F | A,
       .control = SwingingBladeControl,
       .collision = TrapObjectCollision},
      {.object = 37, .collision = SpikesCollision},
      {.object = 38,
       .flags = P | F | A,
       .initialise = InitRollingBall,
       .control = RollingBallControl,
       .collision = RollingBallCollision},
      {.object = 39,
       .shadow_size = 128,
       .flags = F,
       .control = DartControl,
       .collision = SolidObjectCollision},
      {.object = 40, .control = DartEmitterControl},
      {.object = 42, .flags = F | A, .control = TwinBladeControl, .collision = TrapObjectCollision},
      {.object = 43,
       .shadow_size = 256,
       .flags = P | F | A,
       .initialise = InitFallingSword,
       .control = FallingSwordControl,
       .collision = FallingSwordCollision},
      {.object = 44,
       .flags = F | A,
       .initialise = InitHammer,
       .control = HammerControl,
       .draw = DrawInWholeWindow,
       .collision = HammerCollision},
      {.object = 45, .flags = F | A, .draw = DrawInWholeWindow, .collision = HammerHeadCollision},
      {.object = 46,
       .flags = F,
       .initialise = InitLightningEmitter,
       .control = LightningEmitterControl,
       .draw = DrawLightning,
       .collision = LightningEmitterCollision},
      {.object = 52,
       .flags = P | F | A,
       .initialise = InitialiseRaisingBlock,
       .control = RaisingBlockControl},
      {.object = kDartPuffObject, .control = DartPuffControl, .draw = DrawSpriteItem},
      {.object = kEmberObject, .control = EmberControl},
      {.object = kEmberEmitterObject,
       .control = EmberEmitterControl,
       .draw = DrawNothing,
       .collision = SolidObjectCollision},
      {.object = kFlameObject, .control = FlameControl},
      {.object = kFlameEmitterObject, .control = FlameEmitterControl, .draw = DrawNothing},
      {.object = 180,
       .flags = P | F | A,
       .control = LavaWallControl,
       .collision = CreatureBodyCollision},
  });
  // The four rows get identical settings, draw routine included, so anything that tells these
  // kinds apart has to come from the level's own data or from the object number.
  ApplyRange(48, 51,
             {.object = 0,
              .flags = P | F | A,
              .initialise = InitialiseMovableBlock,
              .control = MovableBlockControl,
              .draw = DrawMovableBlock,
              .collision = MovableBlockCollision});
  // These have no initialise routine, so that pointer stays null from the reset.
  ApplyRange(53, 54,
             {.object = 0,
              .flags = P | F | A,
              .control = FallingCeilingControl,
              .collision = TrapObjectCollision});
}

// Covers the kinds that are neither creatures nor traps, in no numerical order: a list for single
// kinds, then ranges for runs that share a setting. Kind 41 is the only guarded one; without it in
// the level, its floor and ceiling routines stay null. Kinds 126, 141, 142 and 144 repeat the
// settings of kPickup below, so a change to one should be weighed for the other.
void SetupGeneralObjects() {
  ApplyAll({
      {.object = 41,
       .guarded = true,
       .flags = F | A,
       .control = TriggeredAnimationControl,
       .floor = DrawbridgeFloor,
       .ceiling = DrawbridgeCeiling,
       .collision = DrawbridgeCollision},
      {.object = 47,
       .flags = P | F | A,
       .control = TriggeredAnimationControl,
       .collision = SolidObjectCollision},
      {.object = 55, .flags = F | A, .control = SwitchControl, .collision = SwitchCollision},
      {.object = 56,
       .flags = F | A,
       .control = SwitchControl,
       .collision = UnderwaterSwitchCollision},
      {.object = 68, .floor = BridgeFlatFloor, .ceiling = BridgeFlatCeiling},
      {.object = 69, .floor = BridgeTilt1Floor, .ceiling = BridgeTilt1Ceiling},
      {.object = 70, .floor = BridgeTilt2Floor, .ceiling = BridgeTilt2Ceiling},
      {.object = 77,
       .hit_points = 1,
       .initialise = InitCutscenePlayer,
       .control = CutsceneActorControl},
      {.object = 80,
       .hit_points = 1,
       .initialise = InitCutsceneActor,
       .control = CutsceneObjectControl},
      {.object = 126, .flags = F, .draw = DrawSpriteItem, .collision = PickupCollision},
      {.object = 141, .flags = F, .draw = DrawSpriteItem, .collision = PickupCollision},
      {.object = 142, .flags = F, .draw = DrawSpriteItem, .collision = PickupCollision},
      {.object = 144, .flags = F, .draw = DrawSpriteItem, .collision = PickupCollision},
      {.object = 145, .hit_points = 5, .flags = F, .control = BreakableObjectControl},
      {.object = 146,
       .flags = F,
       .control = AnimationOnlyControl,
       .collision = CutscenePickupCollision},
      {.object = 147,
       .flags = F | A,
       .control = AnimationOnlyControl,
       .collision = SolidObjectCollision},
      {.object = 162,
       .flags = F | A,
       .control = StagedObjectControl,
       .draw = DrawInWholeWindow,
       .collision = SolidObjectCollision},
      {.object = 128, .draw = DrawNothing, .collision = TransmuterCollision},
      {.object = 143, .draw = DrawSpriteItem, .collision = SpecialPickupCollision},
      {.object = 83, .initialise = InitialiseHidden},
      {.object = 169, .draw = DrawNothing},
      {.object = 182, .flags = P | F | A, .control = OnePassControl},
      {.object = 183, .flags = F, .control = RumbleControl, .draw = DrawNothing},
      {.object = kSplashEmitterObject, .control = SplashEmitterControl, .draw = DrawNothing},
      {.object = kExplosionObject, .control = ExplosionControl},
      {.object = kSplashObject, .control = SplashControl},
      {.object = kBubbleObject, .control = BubbleControl},
      {.object = kBloodObject, .control = BloodControl},
      {.object = kRicochetObject, .control = RicochetControl},
      {.object = kSparkleObject, .control = SparkleControl},
      {.object = kGunFlashEffect, .control = GunFlashControl},
      {.object = kBodyPartEffect, .control = BodyPartControl},
      {.object = kBoltEffect, .control = ProjectileControl},
      {.object = kFireballEffect, .control = ProjectileControl},
      {.object = kShotTrailEffect, .control = ShotTrailControl},
  });
  ApplyRange(57, 64,
             {.object = 0,
              .flags = F | A,
              .initialise = InitialiseDoor,
              .control = DoorControl,
              .draw = DrawInWholeWindow,
              .collision = MovingObjectCollision});
  // Floor and ceiling routines are set as a pair here, as they are for kinds 35, 41 and 68 to 70.
  ApplyRange(65, 66,
             {.object = 0,
              .flags = F | A,
              .control = TrapdoorControl,
              .floor = TrapdoorFloor,
              .ceiling = TrapdoorCeiling});
  // Same control routine as kinds 41 and 47, but with no collision routine and only the F flag.
  ApplyRange(74, 76, {.object = 0, .flags = F, .control = TriggeredAnimationControl});
  // Differs from kind 77 only in the initialise routine. The single hit point replaces the
  // kNeverTargeted of the reset.
  ApplyRange(78, 79,
             {.object = 0,
              .hit_points = 1,
              .initialise = InitCutsceneActor,
              .control = CutsceneActorControl});
  // Shared by the three ranges that pass it; ApplyRange fills in the object number.
  constexpr KindSetup kPickup{
      .object = 0, .flags = F, .draw = DrawSpriteItem, .collision = PickupCollision};
  ApplyRange(84, 94, kPickup);
  ApplyRange(110, 113, kPickup);
  ApplyRange(118, 121, {.object = 0, .flags = F, .collision = PuzzleHoleCollision});
  // Only the save flag is added: these rows keep the default draw routine and have no control or
  // collision routine.
  ApplyRange(122, 125, {.object = 0, .flags = F});
  ApplyRange(129, 132, kPickup);
  ApplyRange(137, 140, {.object = 0, .flags = F, .collision = KeyholeCollision});
  // A body part draws one mesh chosen by its frame, whatever the level holds.
  ObjectTypeTable[168].mesh_count = 0;
  // Forced on, so code that tests the bit takes row 168 as present in any level. The reset does
  // not clear it.
  ObjectTypeTable[168].flags |= kObjectLoaded;
}

// Can be run again for each level, since the loop wipes what an earlier run set before the passes
// add to it. Mesh_count, first_mesh, bone_index, frame_base and anim_index are left as they stand,
// because they describe the level's data and not the kind's behaviour.
void SetupObjectTypes() {
  for (ObjectType& row : ObjectTypeTable) {
    row.initialise = nullptr;
    row.control = nullptr;
    row.floor = nullptr;
    row.ceiling = nullptr;
    row.collision = nullptr;
    // The one routine with a default that is not null, so a kind that no setup mentions can still
    // be drawn.
    row.draw = DrawAnimatedItem;
    row.radius = 10;
    row.hit_points = kNeverTargeted;
    row.pivot_length = 0;
    row.shadow_size = 0;
    // Clears the five setup bits and leaves the rest: a row at 63 goes to 1, still marked as
    // loaded. Clearing the whole word would make each guarded setup skip its row.
    row.flags &= ~kSetupFlags;
  }
  // The passes must follow the loop, which would otherwise wipe out their work.
  SetupCreatureObjects();
  SetupTrapObjects();
  SetupGeneralObjects();
}
