// The item and effect pools and their lists.
#include "world/items.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/level_data.h"

namespace {

// The activation death test matches "Obj5" in the exit message, so changing this number means
// changing that pattern too.
constexpr int16_t kWithControl = 5;
constexpr int16_t kWithoutControl = 6;

// Item numbers in the order set-up called their object's initialise routine. SetUp empties the
// list once per test, so repeated placements within one test add to it.
std::vector<int16_t> initialised;
void RecordInitialise(int16_t item) {
  initialised.push_back(item);
}
// Does nothing when called. Its presence in the object table is what matters, because an object
// with a null control routine does not enter the active list.
void Control(int16_t) {}

// Two rooms from our writer, two object kinds (one with a control routine), and the item
// pool in the test's hands so items can be placed one by one.
class ItemPools : public testing::Test {
 protected:
  void SetUp() override {
    tools::LevelDescription level = tools::MinimalLevel();
    level.rooms.push_back(level.rooms[0]);
    level.rooms[1].x = 8192;
    // Floor heights here count steps of 256, so -3 reads back as -768. Level items are placed at x
    // 2148, z 1124, and dividing by 1024 gives square (2, 1), the one raised here.
    level.rooms[0].At(2, 1).floor = -3;
    level.anims.push_back(Anim{0, 1, 7, 0, 0, 30, 40, 1, 30, 0, 0, 0, 0});
    // The added animation runs from frame 30 to frame 40 inclusive, which takes 11 frames of one
    // mesh each.
    level.frames.resize(11 * FrameWords(1));
    level.objects.push_back(ObjectRecord{kWithControl, 1, 0, 0, 0, 1});
    level.objects.push_back(ObjectRecord{kWithoutControl, 1, 0, 0, 0, 0});
    level.items.clear();
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    ObjectTypeTable[kWithControl].control = Control;
    ObjectTypeTable[kWithControl].initialise = RecordInitialise;
    ObjectTypeTable[kWithControl].hit_points = 12;
    ObjectTypeTable[kWithoutControl].control = nullptr;
    // From here the global pools point at the fixture's own storage, so tests can fill records by
    // index. The object table entries and these pointers are set after the load, on top of what it
    // put in place.
    Items = pool_;
    effects_.resize(kNumberEffects);
    Effects = effects_.data();
    initialised.clear();
  }

  // Places level items 0..count-1 of one kind in room 0 and chains the rest as spares.
  void PlaceLevelItems(int count, int16_t object, uint16_t flags = 0) {
    // The count has to be set before the spares are chained, because the chain starts right after
    // the level items: with 20 of them the first spare is 20. The loop below then rewrites just
    // the records under the count and leaves the chain intact.
    LevelItemCount = count;
    ChainSpareItems(kNumberItems);
    for (int i = 0; i < count; ++i) {
      Items[i] = Item{};
      Items[i].object_number = object;
      Items[i].room_number = 0;
      Items[i].pos = {2048 + 100, -768, 1024 + 100, 0, 0x1234, 0};
      Items[i].flags = flags;
      // Filled with set bits so that set-up has to write the whole status; anything it left alone
      // would show in the exact comparison of the status.
      Items[i].status = 0xff;
      // Set-up puts each item at the head of its room's list, so later items come first: placing
      // 0, 1, 2 gives 2, 1, 0.
      SetupItem(static_cast<int16_t>(i));
    }
  }

  // Walks the links from the head, so the result shows the list order as well as its members. The
  // walk ends at kNoItem, and a list that looped would never finish.
  static std::vector<int16_t> RoomList(int room) {
    std::vector<int16_t> out;
    for (int16_t i = Rooms[room].item_number; i != kNoItem; i = Items[i].next_item) {
      out.push_back(i);
    }
    return out;
  }
  // Active items are chained through their own link, so an item can be in its room's list and the
  // active list at once.
  static std::vector<int16_t> ActiveList() {
    std::vector<int16_t> out;
    for (int16_t i = NextActiveItem; i != kNoItem; i = Items[i].next_active) out.push_back(i);
    return out;
  }
  static std::vector<int16_t> RoomEffects(int room) {
    std::vector<int16_t> out;
    for (int16_t i = Rooms[room].fx_number; i != kNoItem; i = Effects[i].next_fx) {
      out.push_back(i);
    }
    return out;
  }
  static std::vector<int16_t> ActiveEffects() {
    std::vector<int16_t> out;
    for (int16_t i = NextActiveEffect; i != kNoItem; i = Effects[i].next_active) {
      out.push_back(i);
    }
    return out;
  }

  testsupport::LevelFixture fixture_;
  Item pool_[kNumberItems];
  std::vector<Effect> effects_;
};

TEST_F(ItemPools, SetupTakesTheObjectsAnimationAndTheFloorUnderTheItem) {
  PlaceLevelItems(1, kWithControl);
  const Item& item = Items[0];
  EXPECT_EQ(item.anim_number, 1);
  EXPECT_EQ(item.frame_number, 30);
  EXPECT_EQ(item.current_anim_state, 7);
  EXPECT_EQ(item.goal_anim_state, 7);
  EXPECT_EQ(item.required_anim_state, 0);
  EXPECT_EQ(item.hit_points, 12);
  EXPECT_EQ(item.mesh_bits, 0xffffffffu);
  EXPECT_EQ(item.floor, -3 * 256);
  EXPECT_EQ(item.pos.y_rot, 0x1234);
  EXPECT_EQ(item.status, kStatusSpare | kStatusCollidable);
  EXPECT_EQ(initialised, std::vector<int16_t>{0});
  EXPECT_EQ(RoomList(0), std::vector<int16_t>{0});
  EXPECT_EQ(ActiveList(), std::vector<int16_t>{});
}

TEST_F(ItemPools, AFinishedGameDoublesTheStartHitPoints) {
  struct Case {
    uint8_t completed;
    int16_t object_hit_points, item_hit_points;
  };
  // Doubling -16384 gives -32768, the lowest value an int16_t can hold, so the third case sits
  // exactly on the limit.
  const Case kCases[] = {{0, 12, 12}, {1, 12, 24}, {1, -16384, -32768}, {0, -16384, -16384}};
  for (const Case& c : kCases) {
    SaveGame.game_completed = c.completed;
    ObjectTypeTable[kWithControl].hit_points = c.object_hit_points;
    PlaceLevelItems(1, kWithControl);
    EXPECT_EQ(Items[0].hit_points, c.item_hit_points)
        << "completed " << int{c.completed} << ", object " << c.object_hit_points;
    // The next round wipes and links item 0 again. With the old head still in place, item 0 would
    // be put in front of itself and the room list would loop.
    Rooms[0].item_number = kNoItem;
  }
}

TEST_F(ItemPools, StartFlagsOfLevelItems) {
  struct Case {
    int16_t object;
    uint16_t flags;
    uint16_t status_field;
    uint16_t flags_after;
    bool active;
  };
  // In the last case the status field reads active although the item is not in the active list,
  // since its object has no control routine. The third case follows an active one and expects an
  // empty list, so placement has to start that list afresh.
  const Case kCases[] = {
      {kWithControl, 0x0600, kItemInactive, 0x0600, false},
      {kWithControl, kItemCodeBits, kItemActive, kItemReverse, true},
      {kWithControl, kItemOneShot, kItemInvisible, 0, false},
      {kWithoutControl, kItemCodeBits, kItemActive, kItemReverse, false},
  };
  for (const Case& c : kCases) {
    PlaceLevelItems(1, c.object, c.flags);
    EXPECT_EQ(ItemStatusField(Items[0]), c.status_field) << c.flags;
    EXPECT_EQ(Items[0].flags, c.flags_after) << c.flags;
    EXPECT_EQ(ActiveList().size(), c.active ? 1u : 0u) << c.flags;
    Rooms[0].item_number = kNoItem;
  }
}

TEST_F(ItemPools, SparesFollowTheLevelItemsAndRunOut) {
  PlaceLevelItems(20, kWithoutControl);
  EXPECT_EQ(NextSpareItem, 20);
  EXPECT_EQ(Items[255].next_item, kNoItem);
  for (int expected = 20; expected < kNumberItems; ++expected) {
    // Dirties the spare first, so that the zero checked below must come from AllocItem.
    Items[expected].flags = 0xffff;
    ASSERT_EQ(AllocItem(), expected);
    EXPECT_EQ(Items[expected].flags, 0);
  }
  EXPECT_EQ(AllocItem(), kNoItem);
}

TEST_F(ItemPools, KilledLevelItemsKeepTheirRecordsAndSparesComeBack) {
  PlaceLevelItems(10, kWithControl);
  ActivateItem(5);
  KillItem(5);
  EXPECT_TRUE(Items[5].flags & kItemKilled);
  EXPECT_EQ(ActiveList(), std::vector<int16_t>{});
  EXPECT_EQ(RoomList(0), (std::vector<int16_t>{9, 8, 7, 6, 4, 3, 2, 1, 0}));

  // Item 10 lies beyond the 10 level items, so killing it returns it to the head of the spares
  // instead of marking it killed. The next allocation therefore gives 10 again, not 11.
  const int16_t spare = SpawnItemAt(0, kWithoutControl);
  ASSERT_EQ(spare, 10);
  KillItem(spare);
  EXPECT_FALSE(Items[spare].flags & kItemKilled);
  EXPECT_EQ(AllocItem(), spare);
}

TEST_F(ItemPools, ActivationWithoutAControlRoutineLeavesTheItemInactive) {
  PlaceLevelItems(2, kWithoutControl);
  // Starts from active so that the inactive value expected below must have been written by
  // ActivateItem.
  SetItemStatusField(Items[1], kItemActive);
  ActivateItem(1);
  EXPECT_EQ(ItemStatusField(Items[1]), kItemInactive);
  EXPECT_EQ(ActiveList(), std::vector<int16_t>{});
}

TEST_F(ItemPools, ActiveListTakesItemsAtItsHead) {
  PlaceLevelItems(4, kWithControl);
  ActivateItem(1);
  ActivateItem(3);
  ActivateItem(0);
  EXPECT_EQ(ActiveList(), (std::vector<int16_t>{0, 3, 1}));
  // Item 3 stands between 0 and 1, so this checks that a removal from the middle joins its
  // neighbours.
  DeactivateItem(3);
  EXPECT_EQ(ActiveList(), (std::vector<int16_t>{0, 1}));
  EXPECT_FALSE(Items[3].status & kStatusActive);
}

TEST_F(ItemPools, ActivatingTwiceOrDeactivatingTwiceStopsTheGame) {
  PlaceLevelItems(4, kWithControl);
  ActivateItem(2);
  // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test and the
  // next check still starts from the state set up above. The brackets are escaped because the
  // message is matched as a regular expression.
  EXPECT_EXIT(ActivateItem(2), testing::ExitedWithCode(1), "Item\\(2\\)\\(Obj5\\) already Active");
  EXPECT_EXIT(DeactivateItem(1), testing::ExitedWithCode(1), "Item already deactive");
}

TEST_F(ItemPools, MovingBetweenRoomsKeepsBothListsWhole) {
  PlaceLevelItems(3, kWithControl);
  // The room list is 2, 1, 0, so this takes an item from the middle, while the later unlink of 2
  // takes the head.
  MoveItemToRoom(1, 1);
  EXPECT_EQ(Items[1].room_number, 1);
  EXPECT_EQ(RoomList(0), (std::vector<int16_t>{2, 0}));
  EXPECT_EQ(RoomList(1), std::vector<int16_t>{1});
  UnlinkItemFromRoom(2);
  EXPECT_EQ(RoomList(0), std::vector<int16_t>{0});
}

TEST_F(ItemPools, SpawnedItemsStandAtTheSourceUnlitAndInactive) {
  PlaceLevelItems(2, kWithControl);
  MoveItemToRoom(1, 1);
  Items[1].pos = {9000, -100, 2000, 0x100, 0x200, 0x300};
  const int16_t spawned = SpawnItemAt(1, kWithControl);
  ASSERT_EQ(spawned, 2);
  const Item& item = Items[spawned];
  EXPECT_EQ(item.room_number, 1);
  EXPECT_EQ(item.pos.x, 9000);
  EXPECT_EQ(item.pos.z, 2000);
  EXPECT_EQ(item.pos.y_rot, 0x200);
  EXPECT_EQ(item.pos.x_rot, 0);  // set-up clears the tilts
  EXPECT_EQ(item.shade, 4096);
  EXPECT_EQ(ItemStatusField(item), kItemInactive);
  EXPECT_EQ(RoomList(1), (std::vector<int16_t>{2, 1}));
}

TEST_F(ItemPools, SpawningIntoAFullPoolGivesNothing) {
  PlaceLevelItems(kNumberItems, kWithoutControl);
  EXPECT_EQ(SpawnItemAt(0, kWithControl), kNoItem);
}

TEST_F(ItemPools, ReplacingAKindChangesOnlyItemsInRooms) {
  PlaceLevelItems(4, kWithControl);
  Items[3].object_number = kWithoutControl;
  // Item 2 keeps its kind because the replacement reaches items through the room lists, not by
  // going through the pool. That leaves items 0 and 1, hence the count of 2.
  UnlinkItemFromRoom(2);
  EXPECT_EQ(ReplaceObjectKind(kWithControl, 40), 2);
  EXPECT_EQ(Items[0].object_number, 40);
  EXPECT_EQ(Items[1].object_number, 40);
  EXPECT_EQ(Items[2].object_number, kWithControl);
  EXPECT_EQ(Items[3].object_number, kWithoutControl);
}

TEST_F(ItemPools, EffectsComeFromThePoolUntilItIsUsedUp) {
  ResetEffectPool();
  for (int expected = 0; expected < kNumberEffects; ++expected) {
    // Even numbers go to room 0 and odd ones to room 1. With 100 effects, room 1 receives 1, 3, up
    // to 99, which makes 50 with the newest, 99, at its head.
    ASSERT_EQ(AllocEffect(static_cast<int16_t>(expected % 2)), expected);
  }
  EXPECT_EQ(AllocEffect(0), kNoItem);
  EXPECT_EQ(RoomEffects(1).size(), 50u);
  EXPECT_EQ(RoomEffects(1).front(), 99);
}

TEST_F(ItemPools, FreedEffectsLeaveBothListsAndComeBackFirst) {
  ResetEffectPool();
  AllocEffect(0);
  AllocEffect(1);
  AllocEffect(0);
  EXPECT_EQ(ActiveEffects(), (std::vector<int16_t>{2, 1, 0}));
  EXPECT_EQ(RoomEffects(0), (std::vector<int16_t>{2, 0}));
  FreeEffect(2);
  EXPECT_EQ(ActiveEffects(), (std::vector<int16_t>{1, 0}));
  EXPECT_EQ(RoomEffects(0), std::vector<int16_t>{0});
  MoveEffectToRoom(0, 1);
  EXPECT_EQ(Effects[0].room_number, 1);
  EXPECT_EQ(RoomEffects(0), std::vector<int16_t>{});
  EXPECT_EQ(RoomEffects(1), (std::vector<int16_t>{0, 1}));
  // The freed effect 2 went back to the head of the free list, so it is handed out before 3, which
  // has not been used yet.
  EXPECT_EQ(AllocEffect(0), 2);
  EXPECT_EQ(AllocEffect(0), 3);
}

}  // namespace
