// Creature containers: the creature each activation code puts inside, the empty container
// (no such kind in the level, no spare item), when it bursts and what that does, and a saved
// game that keeps a burst container and its released creature.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/save_state.h"
#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::PlanMiddle;

constexpr int16_t kClosed = 0, kBurst = 1;
constexpr int kMeshes = 24;
constexpr uint32_t kShell = 0x00fffe00;  // meshes 9-23

// The released creature's own frames are not under test here.
void StandStill(int16_t) {}

tools::CreatureFigure ContainerFigure(int object) {
  return tools::KindFigure(object, kMeshes, {{kClosed}, {kBurst, 0, 8, -1, true}});
}

// A long corridor: the player at one end, a container at the other (beyond its reach)
// holding a creature by `code`, with figures for the creatures named.
struct ContainerLevel {
  BoxPlan plan{{".", ".", ".", ".", ".", ".", "."}};
  testsupport::CreatureLevel level;
  int16_t container = -1;

  bool Load(int object, int code, const std::vector<int>& creatures) {
    auto description = testsupport::PlannedLevel(plan, creatures);
    tools::AddCreatureFigure(description, ContainerFigure(object));
    container = testsupport::PlaceCreature(description, plan, object, 0, 6, 0x1234);
    description.items.back().flags = static_cast<uint16_t>(code << 9);
    if (!level.Load(description)) return false;
    ObjectTypeTable[20].control = StandStill;
    return true;
  }
  Item& item() { return Items[container]; }
};

TEST(CreatureContainer, TheActivationCodeChoosesTheCreature) {
  struct {
    int code;
    int object;
  } const cases[] = {{1, 21}, {2, 23}, {4, 34}, {8, 22}, {0, 20}, {3, 20}, {16, 20}, {31, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ContainerLevel level;
    ASSERT_TRUE(level.Load(163, c.code, {20, 21, 22, 23, 34}));
    EXPECT_EQ(ObjectTypeTable[163].control, CreatureContainerControl);
    const int16_t inside = ContainedCreature(&level.item());
    ASSERT_EQ(inside, level.container + 1) << "the next item made";
    EXPECT_EQ(LevelItemCount, inside + 1) << "kept by saves";
    const Item& creature = Items[inside];
    EXPECT_EQ(creature.object_number, c.object);
    // Its own set-up turns it at random; it stands where the container stands.
    EXPECT_EQ(creature.pos.x, level.item().pos.x);
    EXPECT_EQ(creature.pos.y, level.item().pos.y);
    EXPECT_EQ(creature.pos.z, level.item().pos.z);
    EXPECT_EQ(creature.room_number, level.item().room_number);
    EXPECT_EQ(ItemStatusField(creature), kItemInvisible);
    EXPECT_EQ(creature.status & kStatusActive, 0);
    EXPECT_EQ(creature.shade, -1);
    EXPECT_EQ(level.item().flags, 0);
    EXPECT_EQ(level.item().mesh_bits, ~kShell);
  }
}

// A creature the level has no kind for is never made; the container still bursts.
TEST(CreatureContainer, AnUnloadedKindLeavesItEmpty) {
  ContainerLevel level;
  ASSERT_TRUE(level.Load(163, 4, {20}));
  EXPECT_EQ(ContainedCreature(&level.item()), -1);
  EXPECT_EQ(LevelItemCount, level.container + 1);
  level.item().flags |= kItemOneShot;
  ActivateItem(level.container);
  CreatureContainerControl(level.container);
  EXPECT_EQ(level.item().goal_anim_state, kBurst);
  EXPECT_EQ(level.item().mesh_bits, kBurstContainerMeshes);
}

// With no spare item the container holds nothing, keeps -1, and still bursts.
TEST(CreatureContainer, NoSpareItemLeavesItEmpty) {
  ContainerLevel level;
  ASSERT_TRUE(level.Load(163, 0, {20}));
  while (AllocItem() != kNoItem) {
  }
  const int items = LevelItemCount;
  level.item().flags = 0;
  InitCreatureContainer(level.container);
  EXPECT_EQ(ContainedCreature(&level.item()), -1);
  EXPECT_EQ(LevelItemCount, items);
  level.item().flags |= kItemOneShot;
  CreatureContainerControl(level.container);
  EXPECT_EQ(level.item().goal_anim_state, kBurst);
}

// It bursts on its one-shot flag, at once as object 181, or with the player within 4096 on
// every axis; bursting throws off meshes 9-23 as harmless debris and wakes the creature.
TEST(CreatureContainer, BurstsAndReleases) {
  struct {
    const char* what;
    int object;
    bool one_shot;
    int32_t dx, dy, dz;
    bool bursts;
  } const cases[] = {
      {"far and quiet", 163, false, 0, 0, 6 * 1024, false},
      {"one-shot flag", 163, true, 0, 0, 6 * 1024, true},
      {"object 181", 181, false, 0, 0, 6 * 1024, true},
      {"near on every axis", 163, false, 4095, -4095, 4095, true},
      {"just out of reach across", 163, false, 4096, 0, 0, false},
      {"just out of reach above", 163, false, 0, -4096, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ContainerLevel level;
    ASSERT_TRUE(level.Load(c.object, 0, {20}));
    Item& box = level.item();
    PlayerItem->pos.x = box.pos.x - c.dx;
    PlayerItem->pos.y = box.pos.y + c.dy;
    PlayerItem->pos.z = box.pos.z - c.dz;
    if (c.one_shot) box.flags |= kItemOneShot;
    ActivateItem(level.container);
    const int16_t inside = ContainedCreature(&box);
    Items[inside].touch_bits = 5;
    CreatureContainerControl(level.container);
    if (!c.bursts) {
      EXPECT_EQ(box.goal_anim_state, kClosed);
      EXPECT_EQ(ItemStatusField(Items[inside]), kItemInvisible);
      continue;
    }
    EXPECT_EQ(box.goal_anim_state, kBurst);
    EXPECT_EQ(box.status & kStatusCollidable, 0);
    EXPECT_EQ(box.mesh_bits, kBurstContainerMeshes);
    int debris = 0;
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number != kBodyPartEffect) continue;
      ++debris;
      EXPECT_EQ(Effects[fx].counter, 0) << "harmless";
    }
    EXPECT_EQ(debris, 15);
    const Item& creature = Items[inside];
    EXPECT_EQ(creature.touch_bits, 0u);
    EXPECT_NE(creature.status & kStatusActive, 0);
    EXPECT_EQ(ItemStatusField(creature), kItemActive);
    EXPECT_NE(CreatureSlotOf(&creature), nullptr);
    // Burst, it never bursts again.
    const int before = CreatureSlotsInUse;
    CreatureContainerControl(level.container);
    EXPECT_EQ(CreatureSlotsInUse, before);
  }
}

// Every slot held: the released creature waits paused for one.
TEST(CreatureContainer, ReleasedWithoutASlotWaitsPaused) {
  ContainerLevel level;
  ASSERT_TRUE(level.Load(181, 0, {20}));
  Camera.pos = {PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z, 0};
  for (int k = 0; k < kCreatureSlotCount; ++k) AssignCreatureSlot(0, k);
  Items[0].data = nullptr;
  ActivateItem(level.container);
  CreatureContainerControl(level.container);
  const Item& creature = Items[ContainedCreature(&level.item())];
  EXPECT_NE(creature.status & kStatusActive, 0);
  EXPECT_EQ(ItemStatusField(creature), kItemInvisible);
}

// A saved game with the container burst (its burst played out) and its creature loose: the
// restored level shows only the container's base, not collidable, and the creature runs.
TEST(CreatureContainer, ASavedGameKeepsTheBurstContainer) {
  std::vector<uint8_t> buffer(kSaveStateBytes);
  int16_t inside = -1;
  Position3D creature_at{};
  {
    ContainerLevel level;
    ASSERT_TRUE(level.Load(181, 0, {20}));
    ActivateItem(level.container);
    for (int frame = 0; frame < 30 && ItemStatusField(level.item()) != kItemDeactivated; ++frame)
      CreatureContainerControl(level.container);
    ASSERT_EQ(ItemStatusField(level.item()), kItemDeactivated);
    inside = ContainedCreature(&level.item());
    Items[inside].pos.x += 100;
    creature_at = Items[inside].pos;
    WriteSavedState(buffer.data());
  }
  ContainerLevel level;
  ASSERT_TRUE(level.Load(181, 0, {20}));
  ASSERT_EQ(ContainedCreature(&level.item()), inside);
  ASSERT_EQ(level.item().mesh_bits, ~kShell);
  SavedState state;
  ASSERT_TRUE(ReadSavedState(buffer.data(), &state));
  ApplySavedState(state);
  EXPECT_EQ(level.item().mesh_bits, kBurstContainerMeshes);
  EXPECT_EQ(level.item().status & kStatusCollidable, 0);
  const Item& creature = Items[inside];
  EXPECT_EQ(creature.pos, creature_at);
  EXPECT_NE(creature.status & kStatusActive, 0);
  EXPECT_NE(CreatureSlotOf(&creature), nullptr);
}

}  // namespace
