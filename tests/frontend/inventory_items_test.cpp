// Carried objects: which ring object a pick-up gives, the order of the two rings, stacked
// counts, guns taking their ammunition, removal and the per-level names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

// The reset rings already hold the compass, so 72 leads the item rings expected below. Player is
// cleared too, because a carried gun's rounds are kept there and not in the ring.
class CarriedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInventoryItems();
    Player = PlayerData{};
    CurrentLevel = 1;
  }
};

// Reads just the first `count` entries in ring order, so comparing the result checks order and
// length as well as contents.
std::vector<int> Objects(const RingList& list) {
  std::vector<int> objects;
  for (int i = 0; i < list.count; ++i) objects.push_back(list.items[i]->object_number);
  return objects;
}

// Entry i is the count of the object that Objects gives at i.
std::vector<int> Quantities(const RingList& list) {
  return std::vector<int>(list.quantities, list.quantities + list.count);
}

// A ring object's own number is accepted as well as its pick-up's (84 and 99 both give 99), two
// pick-ups may share a ring object (143 and 144 give 150), and -1 means there is none.
TEST_F(CarriedObjects, EachPickupGivesItsRingObject) {
  const struct {
    int16_t object;
    int ring;
  } cases[] = {
      {84, 99},
      {99, 99},
      {85, 100},
      {87, 102},
      {89, 104},
      {91, 106},
      {92, 107},
      {93, 108},
      {94, 109},
      {126, 127},
      {129, 133},
      {132, 136},
      {113, 117},
      {110, 114},
      {143, 150},
      {144, 150},
      {142, 149},
      {141, 148},
      // Pistol clips, the compass and the option objects come from no pick-up.
      {103, -1},
      {72, -1},
      {71, -1},
      {81, -1},
      {96, -1},
      {0, -1},
      {-1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RingObjectOfPickup(c.object), c.ring) << c.object;
  }
}

// A repeated pick-up raises a count instead of adding an entry: 93, 84, 94, 93 gives 99, 109, 108
// behind the compass, with 108 counted twice. A result of 0 need not mean refused, as the shells
// give 0 and are carried.
TEST_F(CarriedObjects, RingsKeepTheirOrderWhateverTheOrderOfPickingUp) {
  const struct {
    std::vector<int16_t> pickups;
    std::vector<int> results;
    std::vector<int> item_ring, item_counts;
    std::vector<int> key_ring, key_counts;
  } cases[] = {
      // Key 2 before key 1, the lead bar last: the lead bar still leads, key 1 before key 2.
      {{130, 113, 129, 126}, {1, 1, 1, 1}, {72}, {1}, {127, 133, 134, 117}, {1, 1, 1, 1}},
      {{93, 84, 94, 93}, {1, 1, 1, 1}, {72, 99, 109, 108}, {1, 1, 1, 2}, {}, {}},
      // Shells without the shotgun: the first box is inserted (0), the second counted (1).
      {{89, 89}, {0, 1}, {72, 104}, {1, 2}, {}, {}},
      // The grenade is never carried.
      {{92, 107}, {0, 0}, {72}, {1}, {}, {}},
      {{142, 141, 143, 144}, {1, 1, 1, 1}, {72}, {1}, {150, 149, 148}, {2, 1, 1}},
  };
  for (const auto& c : cases) {
    ResetInventoryItems();
    std::vector<int> results;
    for (const int16_t p : c.pickups) results.push_back(AddInventoryItem(p));
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(Objects(ItemRing), c.item_ring);
    EXPECT_EQ(Quantities(ItemRing), c.item_counts);
    EXPECT_EQ(Objects(KeyRing), c.key_ring);
    EXPECT_EQ(Quantities(KeyRing), c.key_counts);
  }
}

// The gun's own load and the rounds of the boxes carried add up: magnums alone give 50 and with
// two boxes 150, so a box is worth 50. The last row adds the gun by its ring number, 101, to the
// same effect.
TEST_F(CarriedObjects, AGunTakesTheAmmunitionCarriedForIt) {
  const struct {
    int16_t clips, gun;
    int boxes;
    int expected;
    int ring;
  } cases[] = {
      {89, 85, 2, 36, 100},
      {90, 86, 2, 150, 101},
      {91, 87, 3, 400, 102},
      {90, 101, 0, 50, 101},
  };
  const auto ammo = [](int ring) -> int32_t {
    return ring == 100   ? Player.shotgun_ammo.ammo
           : ring == 101 ? Player.magnum_ammo.ammo
                         : Player.uzi_ammo.ammo;
  };
  for (const auto& c : cases) {
    // Both resets matter: the last row expects 50 rounds, which magnums left over from the second
    // row would spoil.
    ResetInventoryItems();
    Player = PlayerData{};
    for (int i = 0; i < c.boxes; ++i) AddInventoryItem(c.clips);
    EXPECT_EQ(AddInventoryItem(c.gun), 0);
    EXPECT_EQ(ammo(c.ring), c.expected) << c.gun;
    // The boxes have left the ring now that their rounds are in the gun.
    EXPECT_EQ(Objects(ItemRing), (std::vector<int>{72, c.ring}));
    // With the gun carried, more ammunition goes straight to the gun.
    EXPECT_EQ(AddInventoryItem(c.clips), 0);
    EXPECT_EQ(CountInventoryItem(c.clips), 0);
    EXPECT_GT(ammo(c.ring), c.expected);
  }
}

// The items are changed in place and keep their slots: both 86s become 90s. The 85 is there to
// show that another kind of gun is left alone.
TEST_F(CarriedObjects, PickingUpMagnumsTurnsTheOthersLyingInTheLevelIntoClips) {
  tools::LevelDescription level = tools::MinimalLevel();
  for (const int32_t kind : {85, 86}) level.objects.push_back(ObjectRecord{kind, 1, 0, 0, 0, 0});
  level.items.push_back(ItemRecord{86, 0, 1536, 0, 1536, 0, 4096, 0});
  level.items.push_back(ItemRecord{86, 0, 2560, 0, 2560, 0, 4096, 0});
  level.items.push_back(ItemRecord{85, 0, 2560, 0, 1536, 0, 4096, 0});
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  // Two boxes come first, so picking up the gun has to take their rounds as well as change the
  // level's items.
  AddInventoryItem(90);
  AddInventoryItem(90);
  AddInventoryItem(86);
  EXPECT_EQ(Player.magnum_ammo.ammo, 150);
  EXPECT_EQ(CountInventoryItem(90), 0);
  std::vector<int> kinds;
  for (int i = 0; i < LevelItemCount; ++i) kinds.push_back(Items[i].object_number);
  EXPECT_EQ(kinds, (std::vector<int>{0, 90, 90, 85}));
}

// The steps run on from one another with no reset. 108 starts at two, so the first removal lowers
// its count, the second takes out the entry and the third finds nothing and returns 0. Taking 133
// from the front moves 134 up.
TEST_F(CarriedObjects, RemovingTakesOneAndClosesTheGapAtNone) {
  for (const int16_t p : {84, 93, 93, 94, 129, 130}) AddInventoryItem(p);
  const struct {
    int16_t object;
    int result;
    std::vector<int> item_ring, item_counts, key_ring;
  } steps[] = {
      {108, 1, {72, 99, 109, 108}, {1, 1, 1, 1}, {133, 134}},
      {93, 1, {72, 99, 109}, {1, 1, 1}, {133, 134}},
      {93, 0, {72, 99, 109}, {1, 1, 1}, {133, 134}},
      {129, 1, {72, 99, 109}, {1, 1, 1}, {134}},
      {103, 0, {72, 99, 109}, {1, 1, 1}, {134}},
      {94, 1, {72, 99}, {1, 1}, {134}},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(RemoveInventoryItem(s.object), s.result) << s.object;
    EXPECT_EQ(Objects(ItemRing), s.item_ring) << s.object;
    EXPECT_EQ(Quantities(ItemRing), s.item_counts) << s.object;
    EXPECT_EQ(Objects(KeyRing), s.key_ring) << s.object;
  }
}

// The three 93s count as 3 whether asked for by pick-up number or as 108, and an object not
// carried counts 0.
TEST_F(CarriedObjects, APickupAndItsRingObjectCountAlike) {
  for (const int16_t p : {93, 93, 93, 131, 126}) AddInventoryItem(p);
  const struct {
    int16_t pickup, ring;
    int count;
  } cases[] = {{93, 108, 3}, {131, 135, 1}, {126, 127, 1}, {94, 109, 0}, {84, 99, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CountInventoryItem(c.pickup), c.count) << c.pickup;
    EXPECT_EQ(CountInventoryItem(c.ring), c.count) << c.ring;
  }
}

TEST_F(CarriedObjects, ClearingLeavesTheCompassAlone) {
  for (const int16_t p : {84, 93, 129, 126}) AddInventoryItem(p);
  // Moved off the start so that the reset shows; an index left at 2 would lie beyond the one
  // object that remains.
  ItemRing.current = 2;
  KeyRing.current = 1;
  ClearInventoryRings();
  EXPECT_EQ(Objects(ItemRing), std::vector<int>{72});
  EXPECT_EQ(Quantities(ItemRing), std::vector<int>{1});
  EXPECT_EQ(KeyRing.count, 0);
  EXPECT_EQ(ItemRing.current, 0);
  EXPECT_EQ(KeyRing.current, 0);
}

// Only the object is passed, so the level comes from CurrentLevel at the time of the call: 133 is
// "Iron Key" in level 1 and has an empty name in level 5. The pistols and medi pack rows cover
// ordinary objects.
TEST_F(CarriedObjects, KeysPuzzlesAndPickupsAreNamedByTheLevel) {
  const struct {
    int level;
    int16_t ring;
    std::string name;
  } cases[] = {
      {1, 133, "Iron Key"},
      {2, 134, "Gate Key"},
      {1, 134, ""},
      {3, 149, "Prayer Wheel"},
      {5, 133, ""},
      {1, 99, "Pistols"},
      {5, 108, "Small Medi Pack"},
      {0, 73, "Training Hall"},
  };
  for (const auto& c : cases) {
    CurrentLevel = c.level;
    EXPECT_EQ(InventoryItemName(InventoryItemOf(c.ring)), c.name) << c.level << " " << c.ring;
  }
}

}  // namespace
