// The numbers and save bits bound to each object kind.
#include "world/object_types.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/item_draw.h"
#include "render/scene.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/cutscene.h"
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

// Checks what SetupObjectTypes writes into the global ObjectTypeTable. Each test first fills the
// table with stale values through DirtyTable, marks some kinds as loaded, runs the setup and then
// reads rows back, so a field that setup forgets shows up as a leftover. One parameterised test
// walks a table of expected rows. The others cover rows copied from another kind, bone words
// changed through the global Bones array, a kind that setup itself marks as loaded, and draw
// routines. The table and Bones are shared by the tests, so each one has to dirty the table before
// it calls setup.
constexpr uint16_t I = kObjectIntelligent;
constexpr uint16_t P = kObjectSavePosition;
constexpr uint16_t H = kObjectSaveHitPoints;
constexpr uint16_t F = kObjectSaveFlags;
constexpr uint16_t A = kObjectSaveAnim;
// Serves both as the full set expected of the loaded creatures below and as the mask for comparing
// flags. Because of the mask, a letter left out of a row means that bit must be clear after setup,
// not that it is ignored.
constexpr uint16_t kSetupBits = I | P | H | F | A;
// A smartness that setup gives to no kind tested here. A row expecting 777 therefore says that
// setup leaves the field alone, unlike hit points or radius, which are reset. Keep it different
// from 1024, 8192 and 32767.
constexpr int16_t kStaleSmartness = 777;

// One kind, whether the level has it loaded, and the row expected after setup. The rows are filled
// by position, so the order of the fields matters. Routines left off the end of a row default to
// nullptr and are still compared, so a short row claims that the kind has none.
struct KindCase {
  int object;
  bool loaded;
  int16_t hit_points, pivot, radius, smartness, shadow;
  uint16_t flags;  // bits 1 to 5
  CollisionRoutine collision = nullptr;
  ControlRoutine control = nullptr;
  InitialiseRoutine initialise = nullptr;
  HeightRoutine floor = nullptr;
  HeightRoutine ceiling = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. The loaded state is printed too because kinds 7 and 41 appear once loaded and once
// not.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << "object " << c.object << (c.loaded ? " loaded" : " not loaded");
}

// Hit points of -16384, pivot 0, radius 10 and shadow 0 are what a row holds after the reset
// alone. Kind 7 shows the effect of loading: loaded it gets 6 hit points, radius 341 and its
// routines, otherwise it keeps the reset numbers and has no routines. Other kinds, such as 0 and
// 35, get their routines and save bits without being loaded.
const KindCase kKinds[] = {
    {0, false, 1000, 0, 10, kStaleSmartness, 160, P | H | F | A, nullptr, nullptr,
     InitialisePlayerItem},
    {5, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, ExtraObjectControl},
    {6, false, 1000, 0, 10, kStaleSmartness, 160, P | H, CreatureBodyCollision, DoubleControl,
     InitialiseDouble},
    {7, true, 6, 375, 341, 8192, 128, kSetupBits, CreatureBodyCollision, StalkingBeastControl,
     InitStalkingBeast},
    {7, false, -16384, 0, 10, kStaleSmartness, 0, 0},
    {9, true, 1, 0, 102, 1024, 128, kSetupBits, CreatureBodyCollision, SmallFlierControl, InitCreature},
    {12, true, 30, 400, 341, 32767, 128, kSetupBits, CreatureBodyCollision, HuntingBeastControl,
     InitCreature},
    {18, true, 100, 2000, 341, 32767, 64, kSetupBits, CreatureBodyCollision, GiantControl,
     InitCreature},
    {20, true, 50, 150, 341, 32767, 85, kSetupBits, CreatureBodyCollision, WingedShooterControl,
     InitCreature},
    {23, true, 120, 400, 341, 32767, 85, kSetupBits, CreatureBodyCollision, CentaurControl,
     InitCreature},
    {24, true, 18, 0, 10, kStaleSmartness, 0, H | F | A, SolidObjectCollision, MummyControl,
     InitMummy},
    {27, true, 50, 0, 102, 32767, 128, kSetupBits, CreatureBodyCollision, GunmanControl, InitCreature},
    {33, true, 400, 0, 204, 32767, 128, kSetupBits, CreatureBodyCollision, FlyingBossControl,
     InitCreature},
    {34, true, 500, 0, 341, 32767, 85, kSetupBits, CreatureBodyCollision, GiantBossControl,
     InitCreature},
    {35, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, nullptr, FallingBlockControl,
     nullptr, FallingBlockFloor, FallingBlockCeiling},
    {36, false, -16384, 0, 10, kStaleSmartness, 128, F | A, TrapObjectCollision,
     SwingingBladeControl},
    {37, false, -16384, 0, 10, kStaleSmartness, 0, 0, SpikesCollision},
    {38, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, RollingBallCollision,
     RollingBallControl, InitRollingBall},
    {39, false, -16384, 0, 10, kStaleSmartness, 128, F, SolidObjectCollision, DartControl},
    {40, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, DartEmitterControl},
    {41, false, -16384, 0, 10, kStaleSmartness, 0, 0},
    {41, true, -16384, 0, 10, kStaleSmartness, 0, F | A, DrawbridgeCollision,
     TriggeredAnimationControl, nullptr, DrawbridgeFloor, DrawbridgeCeiling},
    {42, false, -16384, 0, 10, kStaleSmartness, 0, F | A, TrapObjectCollision, TwinBladeControl},
    {43, false, -16384, 0, 10, kStaleSmartness, 256, P | F | A, FallingSwordCollision,
     FallingSwordControl, InitFallingSword},
    {44, false, -16384, 0, 10, kStaleSmartness, 0, F | A, HammerCollision, HammerControl,
     InitHammer},
    {45, false, -16384, 0, 10, kStaleSmartness, 0, F | A, HammerHeadCollision},
    {46, false, -16384, 0, 10, kStaleSmartness, 0, F, LightningEmitterCollision,
     LightningEmitterControl, InitLightningEmitter},
    {47, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, SolidObjectCollision,
     TriggeredAnimationControl},
    {48, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, MovableBlockCollision,
     MovableBlockControl, InitialiseMovableBlock},
    {50, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, MovableBlockCollision,
     MovableBlockControl, InitialiseMovableBlock},
    {52, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, nullptr, RaisingBlockControl,
     InitialiseRaisingBlock},
    {54, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, TrapObjectCollision,
     FallingCeilingControl},
    {55, false, -16384, 0, 10, kStaleSmartness, 0, F | A, SwitchCollision, SwitchControl},
    {56, false, -16384, 0, 10, kStaleSmartness, 0, F | A, UnderwaterSwitchCollision, SwitchControl},
    {57, false, -16384, 0, 10, kStaleSmartness, 0, F | A, MovingObjectCollision, DoorControl,
     InitialiseDoor},
    {64, false, -16384, 0, 10, kStaleSmartness, 0, F | A, MovingObjectCollision, DoorControl,
     InitialiseDoor},
    {66, false, -16384, 0, 10, kStaleSmartness, 0, F | A, nullptr, TrapdoorControl, nullptr,
     TrapdoorFloor, TrapdoorCeiling},
    {68, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, nullptr, nullptr, BridgeFlatFloor,
     BridgeFlatCeiling},
    {69, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, nullptr, nullptr, BridgeTilt1Floor,
     BridgeTilt1Ceiling},
    {70, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, nullptr, nullptr, BridgeTilt2Floor,
     BridgeTilt2Ceiling},
    {75, false, -16384, 0, 10, kStaleSmartness, 0, F, nullptr, TriggeredAnimationControl},
    {77, false, 1, 0, 10, kStaleSmartness, 0, 0, nullptr, CutsceneActorControl, InitCutscenePlayer},
    {79, false, 1, 0, 10, kStaleSmartness, 0, 0, nullptr, CutsceneActorControl, InitCutsceneActor},
    {80, false, 1, 0, 10, kStaleSmartness, 0, 0, nullptr, CutsceneObjectControl, InitCutsceneActor},
    {83, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, nullptr, InitialiseHidden},
    {90, false, -16384, 0, 10, kStaleSmartness, 0, F, PickupCollision},
    {119, false, -16384, 0, 10, kStaleSmartness, 0, F, PuzzleHoleCollision},
    {123, false, -16384, 0, 10, kStaleSmartness, 0, F},
    {128, false, -16384, 0, 10, kStaleSmartness, 0, 0, TransmuterCollision},
    {130, false, -16384, 0, 10, kStaleSmartness, 0, F, PickupCollision},
    {139, false, -16384, 0, 10, kStaleSmartness, 0, F, KeyholeCollision},
    {143, false, -16384, 0, 10, kStaleSmartness, 0, 0, SpecialPickupCollision},
    {144, false, -16384, 0, 10, kStaleSmartness, 0, F, PickupCollision},
    {146, false, -16384, 0, 10, kStaleSmartness, 0, F, CutscenePickupCollision,
     AnimationOnlyControl},
    {145, false, 5, 0, 10, kStaleSmartness, 0, F, nullptr, BreakableObjectControl},
    {147, false, -16384, 0, 10, kStaleSmartness, 0, F | A, SolidObjectCollision,
     AnimationOnlyControl},
    {150, true, -16384, 0, 10, kStaleSmartness, 0, 0},
    {161, true, -16384, 0, 10, kStaleSmartness, 0, F | A, SolidObjectCollision, StatueControl,
     InitStatue},
    {160, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, DartPuffControl},
    {162, false, -16384, 0, 10, kStaleSmartness, 0, F | A, SolidObjectCollision,
     StagedObjectControl},
    {163, false, -16384, 0, 10, kStaleSmartness, 0, 0},
    {176, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, EmberControl},
    {177, false, -16384, 0, 10, kStaleSmartness, 0, 0, SolidObjectCollision, EmberEmitterControl},
    {178, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, FlameControl},
    {179, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, FlameEmitterControl},
    {180, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, CreatureBodyCollision,
     LavaWallControl},
    {182, false, -16384, 0, 10, kStaleSmartness, 0, P | F | A, nullptr, OnePassControl},
    {183, false, -16384, 0, 10, kStaleSmartness, 0, F, nullptr, RumbleControl},
    {166, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, GunFlashControl},
    {168, true, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, BodyPartControl},
    {172, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, ProjectileControl},
    {173, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, ProjectileControl},
    {171, false, -16384, 0, 10, kStaleSmartness, 0, 0, nullptr, ShotTrailControl},
};

// Every row dirty and stale, as a level before may have left it.
void DirtyTable(const std::vector<int>& loaded) {
  // Starting from a fresh ObjectType drops whatever an earlier test left in the fields not set
  // below.
  for (ObjectType& row : ObjectTypeTable) {
    row = ObjectType{};
    // No expected row contains 99, so a number that setup fails to reset cannot pass by chance.
    row.hit_points = 99;
    row.radius = 99;
    row.pivot_length = 99;
    row.shadow_size = 99;
    row.smartness = kStaleSmartness;
    // All five setup bits start set, so setup has to clear those a kind should not have. The
    // loaded bit starts clear.
    row.flags = 0xc0 | kSetupBits;  // bits 6 and 7 belong to others
  }
  // Must follow the loop, which overwrites the flags of every row. The numbers index the table
  // directly and have to lie within it.
  for (int object : loaded) ObjectTypeTable[object].flags |= kObjectLoaded;
}

class ObjectKinds : public testing::TestWithParam<KindCase> {};

// Only the kind under test is marked as loaded, so its expected row must not depend on another
// kind being present.
TEST_P(ObjectKinds, RowGetsItsNumbersAndSaveBits) {
  const KindCase& c = GetParam();
  DirtyTable(c.loaded ? std::vector<int>{c.object} : std::vector<int>{});
  SetupObjectTypes();
  const ObjectType& row = ObjectTypeTable[c.object];
  EXPECT_EQ(row.hit_points, c.hit_points);
  EXPECT_EQ(row.pivot_length, c.pivot);
  EXPECT_EQ(row.radius, c.radius);
  EXPECT_EQ(row.smartness, c.smartness);
  EXPECT_EQ(row.shadow_size, c.shadow);
  // Checks in both directions. Kind 39 expects F alone, so the other four bits set by DirtyTable
  // must be gone.
  EXPECT_EQ(row.flags & kSetupBits, c.flags);
  // Setup has to change single bits rather than assign the whole word, or these two would be lost.
  EXPECT_EQ(row.flags & 0xc0, 0xc0);
  EXPECT_EQ((row.flags & kObjectLoaded) != 0, c.loaded);
  EXPECT_EQ(row.control, c.control);
  EXPECT_EQ(row.collision, c.collision);
  EXPECT_EQ(row.initialise, c.initialise);
  EXPECT_EQ(row.floor, c.floor);
  EXPECT_EQ(row.ceiling, c.ceiling);
}

// Each row becomes a test of its own, numbered by its position in kKinds, so inserting a row in
// the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Kinds, ObjectKinds, testing::ValuesIn(kKinds));

// Kind 22 receives a copy of row 20, after which setup writes its own smartness and initialise
// routine. The order matters: written before the copy, those two would be replaced by the values
// of kind 20.
TEST(WinglessShooters, TakeTheWholeWingedRowWhenItIsLoaded) {
  DirtyTable({20, 22});
  ObjectTypeTable[20].mesh_count = 17;
  ObjectTypeTable[20].anim_index = 44;
  // Differs from the 17 of kind 20, so finding 17 afterwards proves that the mesh count was
  // copied.
  ObjectTypeTable[22].mesh_count = 3;
  // Setup can change bone words of loaded creatures, so Bones needs real storage here: 16 bones of
  // four words, one bone fewer than the 17 meshes.
  int32_t bones[4 * 16] = {};
  Bones = bones;
  BoneWordCount = 4 * 16;
  SetupObjectTypes();
  const ObjectType& row = ObjectTypeTable[22];
  EXPECT_EQ(row.mesh_count, 17);
  EXPECT_EQ(row.anim_index, 44);
  EXPECT_EQ(row.hit_points, 50);
  // Kind 20 itself has 32767, so 8192 is written after the copy.
  EXPECT_EQ(row.smartness, 8192);
  EXPECT_EQ(row.flags & kSetupBits, kSetupBits);
  EXPECT_EQ(row.control, WingedShooterControl);
  EXPECT_EQ(row.initialise, InitWinglessShooter);
}

// The copy is made even when kind 20 is not loaded, so kind 21 ends up with reset numbers and no
// control routine, while its own smartness and initialise routine are still written.
TEST(WinglessShooters, TakeTheResetRowWhenTheWingedKindIsMissing) {
  DirtyTable({21});
  SetupObjectTypes();
  const ObjectType& row = ObjectTypeTable[21];
  EXPECT_EQ(row.hit_points, -16384);
  EXPECT_EQ(row.smartness, 8192);
  // DirtyTable marked 21 as loaded, but the copied flags come from the unloaded row 20, so the
  // loaded bit goes too.
  EXPECT_EQ(row.flags & (kSetupBits | kObjectLoaded), 0);
  EXPECT_EQ(row.control, nullptr);
  EXPECT_EQ(row.initialise, InitWinglessShooter);
}

TEST(CreatureSkeletons, LoadedCreaturesGetTheirExtraRotations) {
  DirtyTable({18, 33});
  int32_t bones[4 * 40] = {};
  // With the same value in every word, any word that setup alters stands out in the scan below. A
  // nonzero start also shows whether the rotation bits are added to the existing ones or replace
  // them.
  for (int32_t& b : bones) b = kBonePush;
  Bones = bones;
  BoneWordCount = 4 * 40;
  // An offset in words, not in bones. With four words to a bone, the 12 bones of this 13-mesh
  // skeleton fill words 8 to 55.
  ObjectTypeTable[18].bone_index = 8;
  ObjectTypeTable[18].mesh_count = 13;
  ObjectTypeTable[33].bone_index = 100;
  ObjectTypeTable[33].mesh_count = 4;
  // A change made through this row would land among the first words and add an entry to the
  // changed list.
  ObjectTypeTable[7].bone_index = 0;  // not loaded: untouched
  ObjectTypeTable[7].mesh_count = 5;
  SetupObjectTypes();
  std::vector<int> changed;
  for (int w = 0; w < 4 * 40; ++w) {
    if (bones[w] != kBonePush) changed.push_back(w);
  }
  // Word 8 + 40 is the first word of bone 10 of kind 18, counting from 0, and 8 + 44 that of bone
  // 11. Word 100 + 8 begins bone 2 of kind 33. The exact list also proves that no other word
  // changed.
  EXPECT_EQ(changed, (std::vector<int>{8 + 40, 8 + 44, 100 + 8}));
  EXPECT_EQ(bones[8 + 40], kBonePush | kBoneRotateY);
  EXPECT_EQ(bones[100 + 8], kBonePush | kBoneRotateX | kBoneRotateZ);
  // The bones go with this test; so do the loaded rows that point into them.
  DirtyTable({});
  // The array is local to this test, so the global pointer must not outlive it.
  Bones = nullptr;
  BoneWordCount = 0;
}

// Nothing is marked as loaded here, so the loaded bit on kind 168 can only come from setup. Its
// row in kKinds starts out loaded and could not show this.
TEST(BodyParts, AreLoadedWithoutMeshesInEveryLevel) {
  DirtyTable({});
  // A stale count that setup has to bring down to zero.
  ObjectTypeTable[168].mesh_count = 6;
  SetupObjectTypes();
  EXPECT_EQ(ObjectTypeTable[168].mesh_count, 0);
  EXPECT_TRUE(ObjectTypeTable[168].flags & kObjectLoaded);
}

}  // namespace

namespace {

// Kinds 7, 52, 182 and 190 stand for the default routine. Some cases sit next to each other to pin
// where a group ends: 51 still draws as a movable block, while 52 is back to the default.
TEST(ObjectDrawRoutines, KindsDrawAsAnimatedItemsUnlessTheirRowSaysOtherwise) {
  const struct {
    int object;
    DrawRoutine draw;
  } cases[] = {
      {0, DrawNothing},         {7, DrawAnimatedItem},   {84, DrawSpriteItem},
      {113, DrawSpriteItem},    {126, DrawSpriteItem},   {128, DrawNothing},
      {130, DrawSpriteItem},    {143, DrawSpriteItem},   {144, DrawSpriteItem},
      {160, DrawSpriteItem},    {169, DrawNothing},      {170, DrawNothing},
      {177, DrawNothing},       {179, DrawNothing},      {182, DrawAnimatedItem},
      {183, DrawNothing},       {190, DrawAnimatedItem}, {44, DrawInWholeWindow},
      {45, DrawInWholeWindow},  {48, DrawMovableBlock},  {51, DrawMovableBlock},
      {52, DrawAnimatedItem},   {57, DrawInWholeWindow}, {64, DrawInWholeWindow},
      {162, DrawInWholeWindow}, {46, DrawLightning},
  };
  // With no kind loaded, this also shows that draw routines are assigned whether or not the level
  // has the kind.
  DirtyTable({});
  // Whatever a fresh row holds, the null makes sure that even the default routine was written by
  // setup.
  for (ObjectType& row : ObjectTypeTable) row.draw = nullptr;
  SetupObjectTypes();
  // The kind is added to the message because one loop checks them all, and EXPECT lets the
  // remaining cases run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(ObjectTypeTable[c.object].draw, c.draw) << c.object;
}

}  // namespace
