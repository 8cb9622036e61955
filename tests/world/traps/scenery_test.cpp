// Scenery objects: animations that follow their trigger (the drawbridge among them), the
// staged object stepped by completed triggers into a flip of the map, the one-pass object,
// breakable objects bursting on their own counts, and the rumble that is silent while off.
#include "world/objects/scenery.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "tests/world/traps/trap_level.h"
#include "tools/object_figures.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/triggers.h"

namespace {

using testsupport::TrapLevel;

// Two object numbers that share one control routine; the test below checks this in ObjectTypeTable
// before it relies on it.
constexpr int16_t kDrawbridgeObject = 41;
constexpr int16_t kObstacleObject = 47;

TEST(TriggeredAnimation, FollowsItsTriggerBothWays) {
  for (const int16_t object : {kDrawbridgeObject, kObstacleObject}) {
    TrapLevel level;
    int16_t item = 0;
    // The edit runs before the level is loaded, and the number AddItem gives there is the index
    // used for Items afterwards, so it is kept by reference for the rest of the test.
    ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
      tools::AddTwoStateFigure(
          l, {.object = object, .mesh = tools::SlabMesh({-512, -40, -512}, {512, 0, 512}, 9)});
      item = TrapLevel::AddItem(l, object, 4, 4);
    }));
    // TrapLevel::Control calls whatever routine the table holds, so without this check the rest
    // could pass on some other routine.
    ASSERT_EQ(ObjectTypeTable[object].control, TriggeredAnimationControl);
    TrapLevel::Start(item);
    // The third turn shows that going back to state 0 is not an end: the same item can be
    // triggered again.
    for (const bool on : {true, false, true}) {
      TrapLevel::Trigger(item, on);
      // Forty calls give the animation time to finish its change of state. Control stops early
      // once the item is off the active list, so finding it there afterwards also shows that all
      // forty ran.
      TrapLevel::Control(item, 40);
      EXPECT_EQ(Items[item].current_anim_state, on ? 1 : 0) << object;
      EXPECT_TRUE(TrapLevel::OnActiveList(item)) << "it never leaves the list by itself";
    }
  }
}

// Puts a staged and a one-pass object in the same level; a test starts just the one it needs, and
// the other stays off the active list.
class Staged : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::StagedFigure(kStagedObject));
      tools::AddStateFigure(level, tools::OnePassFigure(kOnePassObject));
      staged_ = TrapLevel::AddItem(level, kStagedObject, 4, 4);
      one_pass_ = TrapLevel::AddItem(level, kOnePassObject, 6, 6);
    }));
    // The flip state is global and not part of the level object, so it is cleared here to let a
    // test see just what the staged object sets.
    FlipStatus = 0;
    for (int32_t& flags : FlipGroupFlags) flags = 0;
  }
  TrapLevel level_;
  int16_t staged_ = 0, one_pass_ = 0;
};

TEST_F(Staged, StepsOnEachCompletedTriggerThenFlipsGroupThreeAndGoes) {
  Item& item = Items[staged_];
  TrapLevel::Start(staged_);
  TrapLevel::Control(staged_, 5);
  EXPECT_EQ(item.current_anim_state, 0) << "waits for its trigger";
  for (const int16_t state : {1, 2, 3}) {
    // Sets the code bits by hand instead of through TrapLevel::Trigger, leaving the other flags
    // and the timer as they are.
    item.flags |= kItemCodeBits;
    // One call takes up the trigger and clears the flags; the change of state then shows after the
    // next three calls. With the flags at 0, the five idle calls further down must not step again.
    TrapLevel::Control(staged_);
    EXPECT_EQ(item.flags, 0) << "the whole flags word is cleared";
    TrapLevel::Control(staged_, 3);
    EXPECT_EQ(item.current_anim_state, state);
    // State 3 runs on by itself, so the idle calls that follow states 1 and 2 would spoil the
    // check here.
    if (state == 3) break;
    TrapLevel::Control(staged_, 5);
    EXPECT_EQ(item.current_anim_state, state) << "one step per trigger";
  }
  // In state 3 a completed trigger only clears the flags; the animation runs on into 4.
  item.flags |= kItemCodeBits;
  TrapLevel::Control(staged_);
  EXPECT_EQ(item.flags, 0);
  // Twenty is an upper bound, as Control stops once the item has left the list.
  TrapLevel::Control(staged_, 20);
  EXPECT_FALSE(TrapLevel::OnActiveList(staged_));
  // The flags were 0 just before these last calls, so the killed bit was set by the object's own
  // end.
  EXPECT_TRUE(item.flags & kItemKilled);
  // Group 3 holds the full set of code bits, and FlipStatus has gone from the 0 of SetUp to 1, so
  // the map itself was flipped and not just marked.
  EXPECT_EQ(FlipGroupFlags[3], kItemCodeBits);
  EXPECT_EQ(FlipStatus, 1);
}

TEST_F(Staged, AOnePassObjectRunsItsStatesOnceAndGoes) {
  Item& item = Items[one_pass_];
  TrapLevel::Start(one_pass_);
  std::vector<int16_t> states;
  // The bound of 60 keeps the loop finite if the object stays on the list; the check after the
  // loop tells the two endings apart.
  for (int f = 0; f < 60 && TrapLevel::OnActiveList(one_pass_); ++f) {
    // Notes a state when it differs from the last one noted. The first reading comes before any
    // control call, so the leading 1 in the expected list is the state the object starts in.
    if (states.empty() || states.back() != item.current_anim_state) {
      states.push_back(item.current_anim_state);
    }
    TrapLevel::Control(one_pass_);
  }
  EXPECT_EQ(states, (std::vector<int16_t>{1, 2, 3}));
  EXPECT_FALSE(TrapLevel::OnActiveList(one_pass_));
  EXPECT_TRUE(item.flags & kItemKilled);
}

// Two breakables over squares with a trigger for moved objects that ends the level.
class Breakable : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::StillFigure(kBreakableObject,
                                                      tools::SlabMesh({-200, -400, -200},
                                                                      {200, 0, 200}, 5)));
      for (int n = 0; n < 2; ++n) {
        pots_[n] = TrapLevel::AddItem(level, kBreakableObject, 3 + 2 * n, 4);
        // The square is given the index of its own trigger list. Finishing the level serves as the
        // action because LevelComplete is a plain flag that a test can clear and read frame by
        // frame.
        level.rooms[0].At(3 + 2 * n, 4).floor_data_index =
            tools::FloorList()
                .Trigger(kTriggerMoved, TriggerSetupWord(0, false, 0x1f), {{kActionFinish, 0}})
                .Append(level.floor_data);
      }
    }));
    for (const int16_t pot : pots_) TrapLevel::Start(pot);
    LevelComplete = 0;
  }
  // Follows the room's linked list instead of reading the item's room number, so it tells whether
  // the item is really linked in.
  bool InRoomList(int16_t item) const {
    for (int16_t i = Rooms[0].item_number; i != kNoItem; i = Items[i].next_item) {
      if (i == item) return true;
    }
    return false;
  }
  TrapLevel level_;
  int16_t pots_[2] = {};
};

TEST_F(Breakable, TwoBurstOnTheirOwnCountsFiringTheirTriggersOnce) {
  constexpr int kSecondShotAt = 5;
  // One list holds both kinds of event in the order they happen. A trigger in frame f is noted as
  // -f - 1, so frame 0 gives -1 and can't be mistaken for a blast in frame 0; the second object's
  // trigger in frame 5 gives -6.
  std::vector<int> blasts_at;
  Items[pots_[0]].hit_points = 0;
  int ended = -1;
  for (int f = 0; f < 120; ++f) {
    // The second object is broken with -3 where the first had 0, so both zero and negative hit
    // points count as broken.
    if (f == kSecondShotAt) Items[pots_[1]].hit_points = -3;
    // The effects' own controls are not run in this loop, so old blasts stay and the difference in
    // the count is what this frame added.
    const int before = TrapLevel::CountEffects(kExplosionObject);
    // Cleared before the controls in each frame; a trigger that fired again later would therefore
    // leave another negative entry in the list.
    LevelComplete = 0;
    for (const int16_t pot : pots_) TrapLevel::Control(pot);
    if (LevelComplete) blasts_at.push_back(-f - 1);  // a trigger fired
    const int blasts = TrapLevel::CountEffects(kExplosionObject) - before;
    for (int b = 0; b < blasts; ++b) blasts_at.push_back(f);
    if (ended < 0 && !TrapLevel::OnActiveList(pots_[0])) ended = f;
    // After one frame the broken object is invisible and out of the room's list, yet it stays on
    // the active list, because its control still has the later blasts to make.
    if (f == 0) {
      const Item& pot = Items[pots_[0]];
      EXPECT_EQ(pot.hit_points, -16384) << "never a target again";
      EXPECT_EQ(ItemStatusField(pot), kItemInvisible);
      EXPECT_FALSE(InRoomList(pots_[0]));
      EXPECT_TRUE(InRoomList(pots_[1]));
      EXPECT_EQ(Camera.bounce, -200);
    }
  }
  // Triggers on each one's first frame (marked -frame - 1), blasts every 10 frames, 9 each.
  std::vector<int> expected = {-1};
  // Rebuilds the same order frame by frame: the first object's blasts fall in frames 0, 10 to 80,
  // the second's in 5, 15 to 85, and the second's trigger entry comes before its blast in frame 5.
  for (int f = 0; f <= 80 + kSecondShotAt; ++f) {
    if (f == kSecondShotAt) expected.push_back(-kSecondShotAt - 1);
    if (f <= 80 && f % 10 == 0) expected.push_back(f);
    if (f >= kSecondShotAt && (f - kSecondShotAt) % 10 == 0) expected.push_back(f);
  }
  EXPECT_EQ(blasts_at, expected);
  // Nine blasts at ten frames apiece fill frames 0 to 89, so the object goes ten frames after its
  // last blast, not with it.
  EXPECT_EQ(ended, 89) << "the first leaves the list on its 90th frame";
  EXPECT_FALSE(TrapLevel::OnActiveList(pots_[1]));
}

TEST_F(Breakable, WhileIntactItDrawsNothingAndStaysPut) {
  // The first number after the seed is noted and the seed set again; if the next number after 30
  // calls is still that one, the control has drawn none.
  SeedControlRandom(8);
  const int32_t first = NextControlRandom();
  SeedControlRandom(8);
  TrapLevel::Control(pots_[0], 30);
  EXPECT_EQ(NextControlRandom(), first);
  EXPECT_EQ(TrapLevel::CountEffects(kExplosionObject), 0);
  EXPECT_TRUE(TrapLevel::OnActiveList(pots_[0]));
  EXPECT_EQ(Items[pots_[0]].hit_points, 5);
}

TEST(Rumble, SilentWhileOffAndShakingByBothGeneratorsWhileOn) {
  TrapLevel level;
  int16_t rumble = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::StillFigure(kRumbleObject,
                                               tools::SlabMesh({0, 0, 0}, {1, 1, 1}, 0)));
    rumble = TrapLevel::AddItem(l, kRumbleObject, 4, 4);
  }));
  TrapLevel::Start(rumble);
  SeedControlRandom(11);
  SeedDrawRandom(12);
  Camera.bounce = 0;
  TrapLevel::Control(rumble, 500);
  EXPECT_EQ(Camera.bounce, 0);
  // Takes the next number of both generators, then seeds them afresh and compares: they agree only
  // if the 500 calls drew nothing.
  const int32_t control_next = NextControlRandom(), draw_next = NextDrawRandom();
  SeedControlRandom(11);
  SeedDrawRandom(12);
  EXPECT_EQ(NextControlRandom(), control_next) << "no draws while off";
  EXPECT_EQ(NextDrawRandom(), draw_next);

  // On: one drawing draw a frame, a game draw only when it gave no big shake.
  SeedDrawRandom(5);
  // Both number streams are recorded ahead and the generators seeded again, so the loop can work
  // out the bounce of each frame by itself.
  std::vector<int32_t> d;
  for (int i = 0; i < 4000; ++i) d.push_back(NextDrawRandom());
  SeedControlRandom(6);
  std::vector<int32_t> r;
  for (int i = 0; i < 4000; ++i) r.push_back(NextControlRandom());
  SeedDrawRandom(5);
  SeedControlRandom(6);
  TrapLevel::Trigger(rumble, true);
  // The control generator has an index of its own, because it moves on only in frames without a
  // big shake.
  size_t next_r = 0;
  int shakes = 0, jolts = 0;
  for (int f = 0; f < 4000; ++f) {
    // A frame without a shake leaves the bounce alone, so the value of the frame before must be
    // cleared to read 0.
    Camera.bounce = 0;
    TrapLevel::Control(rumble);
    int32_t expected = 0;
    // A drawing number of 255 gives -150 and skips the game draw. At 256 a game number is used up,
    // whether or not it is below 1024 and gives the jolt of 50.
    if (d[static_cast<size_t>(f)] < 256) {
      expected = -150;
      ++shakes;
    } else if (r[next_r++] < 1024) {
      expected = 50;
      ++jolts;
    }
    ASSERT_EQ(Camera.bounce, expected) << f;
  }
  // Both kinds of shake must have turned up, or the comparison above would have covered little.
  EXPECT_GT(shakes, 0);
  EXPECT_GT(jolts, shakes);
  // The next number matches the recorded one at next_r, so the control drew exactly as many game
  // numbers as the loop counted.
  EXPECT_EQ(NextControlRandom(), r[next_r]);
}


// Moved by its animation into another room, a triggered animation goes into that room's list.
TEST(TriggeredAnimation, FollowsItsPositionIntoAnotherRoom) {
  TrapLevel level;
  int16_t item = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    // Room 1 joins room 0 along its east wall (room 0's square 9 is room 1's square 1).
    l.rooms.push_back(testsupport::WalledRoom(8 * 1024, 0, 6, 10, 0, -16));
    // The portals lead both ways. Room 1 starts at x = 8 * 1024, so its square 0 lies over room
    // 0's square 8.
    testsupport::AddPortal(l, 0, 9, 4, 1);
    testsupport::AddPortal(l, 1, 0, 4, 0);
    tools::AddTwoStateFigure(
        l, {.object = kObstacleObject, .mesh = tools::SlabMesh({-512, -40, -512}, {512, 0, 512}, 9)});
    item = TrapLevel::AddItem(l, kObstacleObject, 8, 4);
  }));
  TrapLevel::Start(item);
  TrapLevel::Control(item);
  EXPECT_EQ(Items[item].room_number, 0) << "still in its own room";
  // Moves the item by hand where an animation would; the room number is left as it was, so the
  // next control call has to find the new room.
  Items[item].pos.x = testsupport::SquareMiddle(0, 9);
  TrapLevel::Control(item);
  EXPECT_EQ(Items[item].room_number, 1);
  bool listed = false;
  // The room number alone is not enough: the item must also be linked into the new room's list.
  for (int16_t i = Rooms[1].item_number; i != kNoItem; i = Items[i].next_item) listed |= i == item;
  EXPECT_TRUE(listed);
}

// Each blast of a breakable object: about its middle by three numbers, 500 up.
TEST_F(Breakable, BlastsAboutItsMiddle500Up) {
  const Item& pot = Items[pots_[0]];
  for (const int32_t seed : {12, 777}) {
    // An object bursts once, so the level is built again to give the second seed an unbroken one.
    SetUp();
    // Draws sets the seed again, so the blast gets these same three numbers.
    const std::vector<int32_t> r = TrapLevel::Draws(seed, 3);
    // The slot the blast takes last held an explosion half way through.
    const int16_t used = AllocEffect(0);
    Effects[used].frame_number = -7;
    Effects[used].counter = 1;
    // Once freed, the slot is handed out again for the blast, and the stale -7 and 1 would show if
    // the blast did not set both fields.
    FreeEffect(used);
    Items[pots_[0]].hit_points = 0;
    TrapLevel::Control(pots_[0]);
    const std::vector<int16_t> blasts = TrapLevel::EffectsOf(kExplosionObject);
    ASSERT_EQ(blasts.size(), 1u);
    const Effect& blast = Effects[blasts[0]];
    EXPECT_EQ(blast.frame_number, 0) << "the explosion's first frame";
    EXPECT_EQ(blast.counter, 0);
    // With numbers from 0 to 32767 the blast lies -512 to 511 from the object along x and z, and
    // -64 to 63 about the point 500 above it.
    EXPECT_EQ(blast.pos.x, pot.pos.x + (r[0] - 16384) / 32);
    EXPECT_EQ(blast.pos.y, pot.pos.y + (r[1] - 16384) / 256 - 500);
    EXPECT_EQ(blast.pos.z, pot.pos.z + (r[2] - 16384) / 32);
  }
}

}  // namespace
