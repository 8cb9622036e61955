// Traps on a written hall: spikes, the rolling ball, trapdoors, the swinging and twin
// blades, collapsing blocks and falling ceilings, the falling sword, darts, flames, embers
// and the lava wall, each by the damage it does, its kills and how it starts and ends.
#include "world/traps/traps.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/traps/trap_level.h"
#include "tools/object_figures.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/level_encoding.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/spheres.h"

namespace {

using testsupport::SquareMiddle;
using testsupport::TrapLevel;
constexpr auto Draws = TrapLevel::Draws;


// Asks for the floor through the sector, as the game does, so an item tied to the square by its
// floor data, such as a trapdoor, has its say in the height. FindSector may change `room` to the
// one that holds the point.
int16_t FloorUnder(int32_t x, int32_t y, int32_t z) {
  int16_t room = 0;
  return GetHeight(FindSector(x, y, z, &room), x, y, z);
}

// Spikes.

class Spikes : public testing::Test {
 protected:
  // The spikes stand within reach of the place where the player starts, so the tests call the
  // collision without moving the player there.
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::SpikesFigure(kSpikesObject));
      spikes_ = TrapLevel::AddItem(level, kSpikesObject, 1, 1);
    }));
  }
  TrapLevel level_;
  int16_t spikes_ = 0;
};

TEST_F(Spikes, HurtByHowThePlayerMeetsThem) {
  // A seed whose first draw is below 24576, so a walk over them gives no blood.
  int32_t seed = 1;
  while (Draws(seed, 1)[0] >= 24576) ++seed;
  // The pairs lie close to the limits: a speed of 29 does nothing while 30 costs 15 points, from
  // 1000 to 985. In the air, moving up costs the same 15, but a fall speed of just 1 is death.
  const struct {
    const char* how;
    bool in_air;
    int16_t fall_speed, speed;
    int16_t hit_points;  // after, from 1000
    int bloods;
    bool dead;
  } cases[] = {
      {"walking slowly", false, 0, 29, 1000, 0, false},
      {"running", false, 0, 30, 985, 0, false},
      {"jumping up through them", true, -20, 0, 985, 0, false},
      {"landing on them", true, 1, 0, -16, 20, true},
  };
  for (const auto& c : cases) {
    Item& player = level_.player();
    player.hit_points = 1000;
    // Ten above the floor, so the death case can show that the player is put down to 0.
    player.pos.y = -10;
    player.speed = c.speed;
    player.fall_speed = c.fall_speed;
    player.status = static_cast<uint16_t>(c.in_air ? player.status | kStatusGravity
                                                   : player.status & ~kStatusGravity);
    // The count of blood effects must start from nothing in each case. The room's list head is
    // cleared along with the pool, or it would still name a slot that is now free.
    ResetEffectPool();
    Rooms[0].fx_number = kNoItem;
    // Seeded for each case, so the first draw is the one chosen above.
    SeedControlRandom(seed);
    CollisionRecord coll = TrapLevel::PlayerRecord();
    SpikesCollision(spikes_, &player, &coll);
    EXPECT_EQ(player.hit_points, c.hit_points) << c.how;
    EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), c.bloods) << c.how;
    // Compares two truth values, so the cases the player survives must also leave the spiked
    // animation alone.
    EXPECT_EQ(level_.anim() == kAnimSpiked, c.dead) << c.how;
    if (c.dead) {
      EXPECT_EQ(player.frame_number, kSpikedFrame);
      EXPECT_EQ(player.current_anim_state, kStateDeath);
      EXPECT_EQ(player.pos.y, 0);
      EXPECT_FALSE(player.status & kStatusGravity);
    }
  }
}

TEST_F(Spikes, TheSpikedDeathPlaysToItsLastFrameAndStays) {
  Item& player = level_.player();
  player.status |= kStatusGravity;
  player.fall_speed = 40;
  CollisionRecord coll = TrapLevel::PlayerRecord();
  SpikesCollision(spikes_, &player, &coll);
  ASSERT_EQ(level_.anim(), kAnimSpiked);
  // Sixty frames outlast the animation; it has to hold its last frame and neither loop nor hand
  // over to another one.
  level_.Frames(60, 0);
  EXPECT_EQ(level_.anim(), kAnimSpiked);
  EXPECT_EQ(player.frame_number, Anims[player.anim_number].last_frame);
  EXPECT_EQ(player.current_anim_state, kStateDeath);
  EXPECT_LE(player.hit_points, 0);
}

TEST_F(Spikes, LeaveTheDeadAndThePlayerOutOfReachAlone) {
  Item& player = level_.player();
  // Running at 60 over the spikes would hurt, so what spares the player below is first being dead
  // and then being out of reach.
  player.speed = 60;
  CollisionRecord coll = TrapLevel::PlayerRecord();
  player.hit_points = -1;
  SpikesCollision(spikes_, &player, &coll);
  EXPECT_EQ(player.hit_points, -1);
  player.hit_points = 1000;
  // Two squares away, with the speed still at 60.
  player.pos.x += 2048;
  SpikesCollision(spikes_, &player, &coll);
  EXPECT_EQ(player.hit_points, 1000);
}

// The rolling ball runs along +z from square (4, 2) toward a step at row 7.

class RollingBall : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      // A floor of -2 is 2 * 256 = 512 units higher than the hall's, all along row 7.
      for (int x = 1; x <= 8; ++x) level.rooms[0].At(x, 7).floor = -2;
      tools::AddStateFigure(level, tools::RollingBallFigure(kRollingBallObject));
      ball_ = TrapLevel::AddItem(level, kRollingBallObject, 4, 2);
    }));
  }
  Item& ball() const { return Items[ball_]; }
  TrapLevel level_;
  int16_t ball_ = 0;
};

TEST_F(RollingBall, StopsShortOfAStepAndGoesBackOnlyOnceItsTriggerIsOff) {
  // The place to go back to is noted while the level loads, before the ball has moved; it holds
  // the room as well as the position.
  const auto* start = static_cast<const RollingBallStart*>(ball().data);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->z, SquareMiddle(0, 2));
  EXPECT_EQ(start->room, 0);
  TrapLevel::Trigger(ball_, true);
  TrapLevel::Start(ball_);
  int frames = 0;
  // The bound of 400 ends the loop if the ball never stops, and the check of its status then
  // fails.
  while (ItemStatusField(ball()) == kItemActive && frames < 400) {
    TrapLevel::Control(ball_);
    ++frames;
  }
  ASSERT_EQ(ItemStatusField(ball()), kItemDeactivated);
  // It stops where a probe 512 ahead first meets the higher floor.
  EXPECT_LT(ball().pos.z, 7 * 1024 - 512 + 1);
  // Since 7 * 1024 - 512 = 6656, the ball must stop from 6609 to 6656. The window is there because
  // it moves in steps of a whole frame.
  EXPECT_GT(ball().pos.z, 7 * 1024 - 512 - 48);
  EXPECT_EQ(ball().speed, 0);
  const int32_t stopped = ball().pos.z;
  // The status field says deactivated, but the active bit stays set and the control goes on
  // running. That is how the ball notices later that its trigger has gone off.
  TrapLevel::Control(ball_, 10);
  EXPECT_EQ(ball().pos.z, stopped);
  EXPECT_TRUE(ball().status & kStatusActive);
  TrapLevel::Trigger(ball_, false);
  // One call takes it back: position, animation and state are those of the start, and it is off
  // the active list until it is started again.
  TrapLevel::Control(ball_);
  EXPECT_EQ(ItemStatusField(ball()), kItemInactive);
  EXPECT_FALSE(ball().status & kStatusActive);
  EXPECT_EQ(ball().pos.z, SquareMiddle(0, 2));
  EXPECT_EQ(ball().anim_number, ObjectTypeTable[kRollingBallObject].anim_index);
  EXPECT_EQ(ball().current_anim_state, 0);
}

TEST_F(RollingBall, PushesAndHurtsThePlayerInTheAirAndCrushesItOnTheGround) {
  TrapLevel::Start(ball_);
  Item& player = level_.player();
  CollisionRecord coll = TrapLevel::PlayerRecord();

  // Beside the ball's middle and 300 up, with the gravity bit set: in the air the touch costs 100
  // points and a push, but no death.
  player.pos.x = ball().pos.x + 200;
  player.pos.z = ball().pos.z;
  player.pos.y = -300;
  player.status |= kStatusGravity;
  const int32_t x_before = player.pos.x;
  RollingBallCollision(ball_, &player, &coll);
  EXPECT_EQ(player.hit_points, 900);
  EXPECT_FALSE(player.status & kStatusHit);
  EXPECT_NE(player.pos.x, x_before) << "pushed out of the ball";
  ASSERT_EQ(TrapLevel::CountEffects(kBloodObject), 1);
  // The blood lies 512 from the ball's middle toward the player's.
  const Effect& blood = Effects[TrapLevel::EffectsOf(kBloodObject)[0]];
  EXPECT_GT(blood.pos.x, ball().pos.x);
  EXPECT_LT(blood.pos.y, ball().pos.y);

  // Clears the blood of the first touch, so the 15 counted below come from the crushing alone.
  ResetEffectPool();
  Rooms[0].fx_number = kNoItem;
  player.pos.x = ball().pos.x + 200;
  player.pos.y = 0;
  player.status &= static_cast<uint16_t>(~kStatusGravity);
  // The ball is given a new heading so that the player's turn to the same heading can be seen.
  ball().pos.y_rot = 0x4000;
  RollingBallCollision(ball_, &player, &coll);
  EXPECT_EQ(player.hit_points, -1);
  EXPECT_TRUE(player.status & kStatusHit);
  EXPECT_EQ(level_.anim(), kAnimCrushed);
  EXPECT_EQ(player.frame_number, kCrushedFrame);
  EXPECT_EQ(player.current_anim_state, kStateSpecialDeath);
  EXPECT_EQ(player.pos.y_rot, 0x4000);
  EXPECT_EQ(Camera.target_angle, 30940);
  EXPECT_EQ(Camera.target_elevation, -4550);
  EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), 15);
  // Dead, it is not crushed again.
  RollingBallCollision(ball_, &player, &coll);
  EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), 15);
  // The crushed death plays to its end and stays there.
  level_.Frames(60, 0);
  EXPECT_EQ(level_.anim(), kAnimCrushed);
  EXPECT_EQ(player.frame_number, Anims[player.anim_number].last_frame);
  EXPECT_EQ(player.current_anim_state, kStateSpecialDeath);
}

// Trapdoors.

TEST(Trapdoor, CoversItsOwnSquareAndTheOneItOpensTowards) {
  // A bare item is enough, with no level loaded: the answer depends on the door's position and
  // heading.
  Item door{};
  door.pos = {SquareMiddle(0, 4), 0, SquareMiddle(0, 4), 0, 0, 0};
  const struct {
    int16_t heading;
    int second_x, second_z;
  } cases[] = {{0, 4, 5}, {-32768, 4, 3}, {16384, 5, 4}, {-16384, 3, 4}};
  // The door is in square 4, so 8 - n is the mirror of square n about it: for heading 0 the second
  // square is 5 along z and the uncovered one 8 - 5 = 3.
  for (const auto& c : cases) {
    door.pos.y_rot = static_cast<uint16_t>(c.heading);
    EXPECT_TRUE(IsOnTrapdoor(&door, SquareMiddle(0, 4), SquareMiddle(0, 4))) << c.heading;
    EXPECT_TRUE(IsOnTrapdoor(&door, SquareMiddle(0, c.second_x), SquareMiddle(0, c.second_z)))
        << c.heading;
    // The square on the other side is not covered.
    EXPECT_FALSE(IsOnTrapdoor(&door, SquareMiddle(0, 8 - c.second_x),
                              SquareMiddle(0, 8 - c.second_z)))
        << c.heading;
  }
  // Halfway between two quarter turns the door covers nothing, not even its own square.
  door.pos.y_rot = 0x2000;
  EXPECT_FALSE(IsOnTrapdoor(&door, SquareMiddle(0, 4), SquareMiddle(0, 4)));
}

TEST(Trapdoor, IsAFloorWhileShutAndOpensWithItsTrigger) {
  TrapLevel level;
  int16_t door = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddTwoStateFigure(l, tools::TwoStateFigure{.object = kTrapdoorObject,
                                                     .mesh = tools::SlabMesh(
                                                         {-512, -20, -512}, {512, 0, 512}, 9)});
    l.rooms[0].At(4, 4).floor = 8;  // a pit under the door
    door = TrapLevel::AddItem(l, kTrapdoorObject, 4, 4, 0);
    // The trigger on the pit's square names the door. This ties it to the square, so that a
    // question about the floor there also reaches the door.
    l.rooms[0].At(4, 4).floor_data_index =
        tools::FloorList()
            .Trigger(0, TriggerSetupWord(0, false, 0x1f), {{kActionObject, door}})
            .Append(l.floor_data);
  }));
  const int32_t x = SquareMiddle(0, 4), z = SquareMiddle(0, 4);
  EXPECT_EQ(FloorUnder(x, -100, z), 0);
  // `height` goes in as the floor found so far and is replaced only by a nearer one. Heights grow
  // downward: from y = 100 the door at 0 is overhead, so the pit's 2048 stays.
  int16_t height = 2048;
  TrapdoorFloor(&Items[door], x, 100, z, &height);
  EXPECT_EQ(height, 2048) << "below the door it is no floor";
  height = -100;
  TrapdoorFloor(&Items[door], x, -200, z, &height);
  EXPECT_EQ(height, -100) << "a higher floor found before it stays";
  // For a point beneath, the door is a ceiling whose underside is one step of 256 below its own
  // height.
  height = -1000;
  TrapdoorCeiling(&Items[door], x, 100, z, &height);
  EXPECT_EQ(height, 256);

  TrapLevel::Trigger(door, true);
  TrapLevel::Start(door);
  // Forty calls see the door through its movement; the floor is then asked for again through the
  // sector.
  TrapLevel::Control(door, 40);
  EXPECT_EQ(Items[door].current_anim_state, 1);
  EXPECT_EQ(FloorUnder(x, -100, z), 2048) << "open: the pit";
  TrapLevel::Trigger(door, false);
  TrapLevel::Control(door, 40);
  EXPECT_EQ(Items[door].current_anim_state, 0);
  EXPECT_EQ(FloorUnder(x, -100, z), 0);
}

// Blades.

TEST(Blades, SwingWhileTriggeredAndHurtOnTouch) {
  TrapLevel level;
  int16_t blade = 0, twin = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::SwingingBladeFigure(kSwingingBladeObject));
    tools::AddStateFigure(l, tools::TwinBladeFigure(kTwinBladeObject));
    blade = TrapLevel::AddItem(l, kSwingingBladeObject, 4, 4);
    twin = TrapLevel::AddItem(l, kTwinBladeObject, 6, 6);
  }));
  Item& player = level.player();
  // The state in which the blade does harm, the points a touch costs and how many blood effects it
  // makes.
  const struct {
    int16_t item, working_state, damage;
    int bloods;
  } cases[] = {{blade, 2, 100, 1}, {twin, 1, 400, 6}};
  for (const auto& c : cases) {
    player.hit_points = 1000;
    ResetEffectPool();
    Rooms[0].fx_number = kNoItem;
    Item& item = Items[c.item];
    TrapLevel::Start(c.item);
    // No collision pass runs here, so the touch is set by hand. The animation step clears it,
    // which is why it is set again before the call that should hurt.
    item.touch_bits = 1;
    // The blade is on the active list but not triggered, so the touch does no harm in its resting
    // state.
    TrapLevel::Control(c.item);
    EXPECT_EQ(player.hit_points, 1000) << "still: no harm";
    TrapLevel::Trigger(c.item, true);
    // Three calls are enough to bring both blades from rest into the state that hurts.
    TrapLevel::Control(c.item, 3);
    ASSERT_EQ(item.current_anim_state, c.working_state) << c.item;
    item.touch_bits = 1;
    TrapLevel::Control(c.item);
    EXPECT_EQ(player.hit_points, 1000 - c.damage) << c.item;
    EXPECT_TRUE(player.status & kStatusHit);
    EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), c.bloods) << c.item;
    EXPECT_EQ(item.touch_bits, 0u) << "the animation step clears the touch";
    TrapLevel::Trigger(c.item, false);
    // With the trigger off the blade first finishes its movement, so it gets 45 calls to come back
    // to state 0.
    TrapLevel::Control(c.item, 45);
    EXPECT_EQ(item.current_anim_state, 0) << c.item;
  }
  EXPECT_EQ(Items[blade].floor, 0);
}

// Collapsing floor blocks and falling ceilings.

class Falling : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::FallingBlockFigure(kFallingBlockObject));
      tools::AddStateFigure(level, tools::FallingCeilingFigure(kFallingCeilingObject));
      // A pit of 8 * 256 = 2048 under the block, so landing there can be told from resting at 0.
      level.rooms[0].At(4, 4).floor = 8;
      block_ = TrapLevel::AddItem(level, kFallingBlockObject, 4, 4, 0);
      ceiling_ = TrapLevel::AddItem(level, kFallingCeilingObject, 6, 6, -2048);
    }));
  }
  TrapLevel level_;
  int16_t block_ = 0, ceiling_ = 0;
};

TEST_F(Falling, ABlockRestsUnlessThePlayerStandsOnItThenFallsAndLands) {
  Item& block = Items[block_];
  // The block at 0 is a slab from -512 to -256: seen from above its top is the floor, and seen
  // from beneath its underside is the ceiling. The x and z passed are not over the block, and the
  // answers don't depend on them.
  int16_t height = 2048;
  FallingBlockFloor(&block, 0, -600, 0, &height);
  EXPECT_EQ(height, -512);
  FallingBlockCeiling(&block, 0, -100, 0, &height);
  EXPECT_EQ(height, -256);

  TrapLevel::Start(block_);
  // One call with nobody on the block sends it back to inactive and off the active list, so it has
  // to be started again below.
  TrapLevel::Control(block_);
  EXPECT_EQ(ItemStatusField(block), kItemInactive) << "nobody on it";
  EXPECT_FALSE(block.status & kStatusActive);

  // -512 is the height of the block's top, and standing at that height is what lets it fall.
  level_.player().pos.y = -512;
  TrapLevel::Start(block_);
  // Up to 200 calls; the block leaves the list on landing, which ends the run early.
  TrapLevel::Control(block_, 200);
  EXPECT_FALSE(block.status & kStatusActive) << "landed, it leaves the active list";
  EXPECT_EQ(block.current_anim_state, 3);
  EXPECT_EQ(block.pos.y, 2048);
  EXPECT_FALSE(block.status & kStatusGravity);
  height = -5000;
  FallingBlockFloor(&block, 0, -10000, 0, &height);
  EXPECT_EQ(height, -5000) << "a landed block is no floor";
}

TEST_F(Falling, ACeilingDropsHurtsWhileFallingAndLands) {
  Item& ceiling = Items[ceiling_];
  TrapLevel::Start(ceiling_);
  // The first call only sets the ceiling falling; the touch comes after it and costs 1000 - 700 =
  // 300 points.
  TrapLevel::Control(ceiling_);
  EXPECT_TRUE(ceiling.status & kStatusGravity);
  ceiling.touch_bits = 1;
  TrapLevel::Control(ceiling_);
  EXPECT_EQ(level_.player().hit_points, 700);
  // The touch was cleared by the call before, so the rest of the fall hurts no one.
  TrapLevel::Control(ceiling_, 200);
  EXPECT_FALSE(ceiling.status & kStatusActive);
  EXPECT_EQ(ceiling.current_anim_state, 2);
  EXPECT_EQ(ceiling.pos.y, 0);
}

// The falling sword hangs at -2048 over square (4, 4).

class FallingSword : public testing::Test {
 protected:
  void Load(int32_t seed) {
    // The seed has to be set before the load, since the sword takes its numbers while the level's
    // items are being set up.
    SeedControlRandom(seed);
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::FallingSwordFigure(kFallingSwordObject));
      sword_ = TrapLevel::AddItem(level, kFallingSwordObject, 4, 4, -2048);
    }));
  }
  Item& sword() const { return Items[sword_]; }
  TrapLevel level_;
  int16_t sword_ = 0;
};

TEST_F(FallingSword, SpinsFromItsFirstDrawsAndDropsOnlyOverThePlayer) {
  Load(77);
  // Draws seeds the generator again and so repeats the two numbers that the load has already used.
  const std::vector<int32_t> draws = Draws(77, 2);
  // The level's items are set up in order; the sword is the only one that draws.
  EXPECT_EQ(sword().pos.y_rot, static_cast<uint16_t>(draws[0]));
  // The sword uses its state fields for its motion: the required state is the turn added in each
  // frame, here from -1024 to 1023. Once it falls, the current and goal states are its drift along
  // x and z.
  EXPECT_EQ(sword().required_anim_state, (draws[1] - 16384) / 16);
  EXPECT_EQ(sword().fall_speed, 50);
  TrapLevel::Start(sword_);
  const int16_t spin = sword().required_anim_state;
  // The reach is 1536 to either side, edges included, and a height strictly between 0 and 3072
  // below the sword: 1537 misses and 1536 counts, while 0 and 3072 miss and 1 and 3071 count.
  const struct {
    int32_t dx, dy, dz;
    bool falls;
  } cases[] = {
      {0, 0, 0, false},          {0, 3072, 0, false},     {1537, 1000, 0, false},
      {0, 1000, -1537, false},   {-1536, 1, 1536, true}, {1536, 3071, -1536, true},
  };
  Item& player = level_.player();
  for (const auto& c : cases) {
    // The sword is hung up again for each case, as a falling one no longer looks for the player.
    sword().status &= static_cast<uint16_t>(~kStatusGravity);
    const uint16_t heading = sword().pos.y_rot;
    player.pos.x = sword().pos.x + c.dx;
    player.pos.y = sword().pos.y + c.dy;
    player.pos.z = sword().pos.z + c.dz;
    FallingSwordControl(sword_);
    EXPECT_EQ((sword().status & kStatusGravity) != 0, c.falls) << c.dx << " " << c.dy;
    // It turns in the hanging cases too. The sum is cut to 16 bits, so the heading wraps round a
    // full circle.
    EXPECT_EQ(sword().pos.y_rot, static_cast<uint16_t>(heading + spin));
    if (c.falls) {
      // The drift is fixed when the fall starts, at a 32nd of the distance: 1536 / 32 = 48 a
      // frame.
      EXPECT_EQ(sword().current_anim_state, c.dx / 32);
      EXPECT_EQ(sword().goal_anim_state, c.dz / 32);
    }
  }
}

TEST_F(FallingSword, DriftsTowardThePlayerHurtsWhileFallingAndLandsForGood) {
  Load(5);
  TrapLevel::Start(sword_);
  Item& player = level_.player();
  player.pos.x = sword().pos.x + 640;
  player.pos.z = sword().pos.z - 320;
  player.pos.y = 0;
  // This call just starts the fall and fixes the drift; the movement begins with the next one.
  FallingSwordControl(sword_);
  ASSERT_TRUE(sword().status & kStatusGravity);
  const int32_t x0 = sword().pos.x, z0 = sword().pos.z;
  FallingSwordControl(sword_);
  // 640 / 32 = 20 and -320 / 32 = -10, while the fall speed goes from 50 to 56.
  EXPECT_EQ(sword().pos.x, x0 + 20);
  EXPECT_EQ(sword().pos.z, z0 - 10);
  EXPECT_EQ(sword().fall_speed, 56);

  CollisionRecord coll = TrapLevel::PlayerRecord();
  player.pos.x = sword().pos.x;
  player.pos.z = sword().pos.z;
  // The player is set right below the sword, so the collision meets the body while it still falls,
  // and 100 points go.
  player.pos.y = sword().pos.y + 400;
  FallingSwordCollision(sword_, &player, &coll);
  EXPECT_EQ(player.hit_points, 900);
  EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), 1);

  // The sword lands well before 100 calls are up and leaves the active list, which ends the run.
  TrapLevel::Control(sword_, 100);
  EXPECT_FALSE(sword().status & kStatusActive);
  EXPECT_EQ(ItemStatusField(sword()), kItemDeactivated);
  // It comes to rest 10 units into the floor at 0.
  EXPECT_EQ(sword().pos.y, 10);
  // Lying there it only stands in the way.
  player.hit_points = 1000;
  FallingSwordCollision(sword_, &player, &coll);
  EXPECT_EQ(player.hit_points, 1000);
}

// Darts.

class Darts : public testing::Test {
 protected:
  void Load(bool with_darts) {
    ASSERT_TRUE(level_.Load([&](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::DartEmitterFigure(kDartEmitterObject));
      if (with_darts) tools::AddStateFigure(level, tools::DartFigure(kDartObject));
      tools::AddSpriteRun(level, kDartPuffObject, std::vector<SpriteTexture>(3, level.sprite_textures[0]));
      // The four quarter turns and one heading between them. The table of offsets in the first
      // test follows this order.
      for (const int16_t heading : {0, 16384, -32768, -16384, 0x2000}) {
        emitters_.push_back(TrapLevel::AddItem(level, kDartEmitterObject, 4, 4, 0, heading));
      }
    }));
  }
  // The emitter's first dart: its number, or -1.
  int16_t Fire(int16_t emitter) {
    // A dart takes the next spare item record, so its number is known before the emitter fires.
    const int16_t spare = NextSpareItem;
    TrapLevel::Trigger(emitter, true);
    TrapLevel::Start(emitter);
    TrapLevel::Control(emitter, 2);
    // Both the object number and the active bit are checked, because a spare record that was not
    // taken may hold old values.
    return Items[spare].object_number == kDartObject && (Items[spare].status & kStatusActive)
               ? spare
               : int16_t{-1};
  }
  TrapLevel level_;
  std::vector<int16_t> emitters_;
};

TEST_F(Darts, StartBehindTheEmitterByItsHeadingWithAPuffAndASound) {
  Load(true);
  // A dart starts 412 behind the emitter, against its heading: heading 0 faces +z, so it starts at
  // -412 along z. A heading that is no quarter turn gives no offset at all.
  const struct {
    int dx, dz;
  } offsets[] = {{0, -412}, {-412, 0}, {0, 412}, {412, 0}, {0, 0}};
  for (size_t e = 0; e < emitters_.size(); ++e) {
    const Item& emitter = Items[emitters_[e]];
    const int16_t dart = Fire(emitters_[e]);
    ASSERT_GE(dart, 0) << e;
    EXPECT_EQ(Items[dart].pos.x, emitter.pos.x + offsets[e].dx) << e;
    EXPECT_EQ(Items[dart].pos.z, emitter.pos.z + offsets[e].dz) << e;
    // The emitters stand at 0, so the dart starts 512 above its emitter.
    EXPECT_EQ(Items[dart].pos.y, -512);
    EXPECT_EQ(Items[dart].pos.y_rot, emitter.pos.y_rot);
    EXPECT_EQ(Items[dart].shade, -1);
    EXPECT_EQ(ItemStatusField(Items[dart]), kItemActive);
    EXPECT_TRUE(TrapLevel::OnActiveList(dart));
  }
  EXPECT_EQ(TrapLevel::CountEffects(kDartPuffObject), 5);
  // A puff shows each of its three sprites for three frames.
  for (int f = 0; f < 8; ++f) TrapLevel::EffectControls();
  EXPECT_EQ(TrapLevel::CountEffects(kDartPuffObject), 5);
  TrapLevel::EffectControls();
  EXPECT_EQ(TrapLevel::CountEffects(kDartPuffObject), 0);
}

TEST_F(Darts, HurtOnTouchAndBreakOnTheWall) {
  Load(true);
  const int16_t dart = Fire(emitters_[0]);
  ASSERT_GE(dart, 0);
  // The touch is set by hand, and the dart's next control call turns it into 50 points of damage.
  Items[dart].touch_bits = 1;
  TrapLevel::Control(dart);
  EXPECT_EQ(level_.player().hit_points, 950);
  EXPECT_TRUE(level_.player().status & kStatusHit);
  EXPECT_EQ(TrapLevel::CountEffects(kBloodObject), 1);
  // Flying away from the emitter's heading, it meets the south wall.
  TrapLevel::Control(dart, 40);
  EXPECT_FALSE(TrapLevel::OnActiveList(dart));
  EXPECT_EQ(NextSpareItem, dart) << "its record goes back to the spares";
  EXPECT_EQ(TrapLevel::CountEffects(kRicochetObject), 1);
}

TEST_F(Darts, ALevelWithoutDartsFiresNone) {
  Load(false);
  const int16_t spare = NextSpareItem;
  EXPECT_EQ(Fire(emitters_[0]), -1);
  // With no dart figure in the level, the emitter must not use up an item record either.
  EXPECT_EQ(NextSpareItem, spare);
  EXPECT_EQ(TrapLevel::CountEffects(kDartPuffObject), 0);
}

// An emitter on the room's outer squares whose dart starts past the grid: the dart takes the
// floor of the nearest square of the grid. Each edge square has a floor of its own.
TEST(DartsAtTheEdge, TakeTheFloorOfTheNearestSquare) {
  constexpr int32_t kSide = 10 * 1024;
  const struct {
    const char* what;
    int16_t heading;
    int32_t x, z;
    int xi, zi;
    int8_t floor;
  } cases[] = {
      {"facing +x, on the x = 0 edge", 16384, 200, SquareMiddle(0, 4), 0, 4, -3},
      {"facing -x, on the far x edge", -16384, kSide - 200, SquareMiddle(0, 4), 9, 4, -5},
      {"facing +z, on the z = 0 edge", 0, SquareMiddle(0, 4), 200, 4, 0, -7},
      {"facing -z, on the far z edge", -32768, SquareMiddle(0, 4), kSide - 200, 4, 9, -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrapLevel level;
    int16_t emitter = 0;
    ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
      tools::AddStateFigure(l, tools::DartEmitterFigure(kDartEmitterObject));
      tools::AddStateFigure(l, tools::DartFigure(kDartObject));
      emitter = TrapLevel::AddItem(l, kDartEmitterObject, 4, 4, 0, c.heading);
      // AddItem puts the emitter in the middle of a square, so its place is overwritten. At 200
      // from the edge the dart starts 412 behind it, at 200 - 412 = -212; at the far side it is
      // 10240 - 200 + 412 = 10452. Both are off the grid.
      l.items[emitter].x = c.x;
      l.items[emitter].z = c.z;
      // The edge square gets a height that sets it apart from the hall's floor of 0, so the dart's
      // floor tells which square was read: -3 gives -3 * 256 = -768.
      l.rooms[0].At(c.xi, c.zi).floor = c.floor;
    }));
    const int16_t spare = NextSpareItem;
    TrapLevel::Trigger(emitter, true);
    TrapLevel::Start(emitter);
    TrapLevel::Control(emitter, 2);
    const Item& dart = Items[spare];
    ASSERT_EQ(dart.object_number, kDartObject);
    const Room& room = Rooms[0];
    // Makes sure the case is the one meant; a dart inside the grid would read its floor in the
    // ordinary way.
    const bool outside = dart.pos.x < room.x || dart.pos.x >= room.x + kSide ||
                         dart.pos.z < room.z || dart.pos.z >= room.z + kSide;
    ASSERT_TRUE(outside) << dart.pos.x << " " << dart.pos.z;
    EXPECT_EQ(dart.floor, c.floor * kHeightStep);
  }
}

// Flames and embers.

class Flames : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::StillFigure(kFlameEmitterObject,
                                                      tools::SlabMesh({0, 0, 0}, {1, 1, 1}, 0)));
      tools::AddStateFigure(level, tools::StillFigure(kEmberEmitterObject,
                                                      tools::SlabMesh({0, 0, 0}, {1, 1, 1}, 0)));
      tools::AddSpriteRun(level, kFlameObject, std::vector<SpriteTexture>(4, level.sprite_textures[0]));
      tools::AddSpriteRun(level, kEmberObject, std::vector<SpriteTexture>(5, level.sprite_textures[0]));
      emitter_ = TrapLevel::AddItem(level, kFlameEmitterObject, 5, 5);
      embers_ = TrapLevel::AddItem(level, kEmberEmitterObject, 2, 6, -1024);
    }));
  }
  Item& player() const { return level_.player(); }
  TrapLevel level_;
  int16_t emitter_ = 0, embers_ = 0;
};

TEST_F(Flames, AnEmitterKeepsOneFlameWhileTriggered) {
  TrapLevel::Trigger(emitter_, true);
  TrapLevel::Start(emitter_);
  // Three calls and still one flame: the emitter keeps track of it in `data` and makes no second
  // one while it burns.
  TrapLevel::Control(emitter_, 3);
  const std::vector<int16_t> flames = TrapLevel::EffectsOf(kFlameObject);
  ASSERT_EQ(flames.size(), 1u);
  EXPECT_EQ(Effects[flames[0]].pos.x, Items[emitter_].pos.x);
  TrapLevel::Trigger(emitter_, false);
  TrapLevel::Control(emitter_);
  EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), 0);
  // Cleared along with the flame, so the emitter doesn't go on pointing at a slot that has been
  // freed.
  EXPECT_EQ(Items[emitter_].data, nullptr);
}

TEST_F(Flames, AStandingFlameSetsThePlayerAlightWithin300ThenRests) {
  TrapLevel::Trigger(emitter_, true);
  TrapLevel::Start(emitter_);
  TrapLevel::Control(emitter_);
  const int16_t flame = TrapLevel::EffectsOf(kFlameObject)[0];
  // At 400 the player is close enough to be scorched for 3 points but too far to catch fire.
  player().pos.x = Items[emitter_].pos.x + 400;
  player().pos.z = Items[emitter_].pos.z;
  FlameControl(flame);
  EXPECT_EQ(player().hit_points, 997) << "near: scorched";
  EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), 1);
  // At 299 the player catches fire: a second flame appears, and the standing one rests for 100
  // frames, counted down in `counter`.
  player().pos.x = Items[emitter_].pos.x + 299;
  FlameControl(flame);
  EXPECT_EQ(player().hit_points, 994);
  EXPECT_EQ(Effects[flame].counter, 100);
  ASSERT_EQ(TrapLevel::CountEffects(kFlameObject), 2);
  // Only the standing flame's control is called, so the burning of the second flame doesn't enter
  // into the hit points.
  for (int f = 0; f < 100; ++f) FlameControl(flame);
  EXPECT_EQ(player().hit_points, 994) << "resting";
  EXPECT_EQ(Effects[flame].counter, 0);
  // Its sprites loop.
  EXPECT_GT(Effects[flame].frame_number, -4);
  // Frame numbers count down from 0, so the four sprites are 0 to -3.
  EXPECT_LE(Effects[flame].frame_number, 0);
}

TEST_F(Flames, AFlameOnThePlayerBurnsUntilWaterLiesAboveIt) {
  const int16_t flame = AllocEffect(0);
  Effects[flame].object_number = kFlameObject;
  // A negative counter marks a flame on the player and names its joint: -1 is joint 0, -2 joint 1.
  Effects[flame].counter = -1;
  Effects[flame].frame_number = 0;
  FlameControl(flame);
  EXPECT_EQ(player().hit_points, 995);
  EXPECT_EQ(Effects[flame].pos.x, player().pos.x) << "at the player's hips";
  // A water room over the whole hall: the flame is under its surface.
  Rooms[0].flags |= kRoomUnderWater;
  FlameControl(flame);
  // The water is taken away before the checks, so the room is as it was for whatever follows.
  Rooms[0].flags &= static_cast<uint16_t>(~kRoomUnderWater);
  EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), 0);
  // The call that puts the flame out does no more damage, so the 995 from before stays.
  EXPECT_EQ(player().hit_points, 995);
}

TEST_F(Flames, EmbersFlyFromTheirEmitterAndVanishOnTheFloorUnlessTheyHitThePlayer) {
  TrapLevel::Start(embers_);
  // Draws leaves the generator at this seed again, so the ember's heading, speed, fall speed and
  // first sprite come from these four numbers in that order.
  const std::vector<int32_t> draws = Draws(321, 4);
  TrapLevel::Control(embers_);
  const std::vector<int16_t> embers = TrapLevel::EffectsOf(kEmberObject);
  ASSERT_EQ(embers.size(), 1u);
  const Effect& ember = Effects[embers[0]];
  // Numbers from 0 to 32767 give a heading anywhere in the full circle, a speed of 0 to 31 and a
  // start upward of up to 163.
  EXPECT_EQ(ember.pos.y_rot, static_cast<uint16_t>((draws[0] - 16384) * 2));
  EXPECT_EQ(ember.speed, draws[1] >> 10);
  EXPECT_EQ(ember.fall_speed, -draws[2] / 200);
  EXPECT_EQ(ember.frame_number, -(4 * draws[3]) / 32767);
  // Stops when the ember has gone, with 200 frames as the limit.
  for (int f = 0; f < 200 && TrapLevel::CountEffects(kEmberObject); ++f) {
    TrapLevel::EffectControls();
  }
  EXPECT_EQ(TrapLevel::CountEffects(kEmberObject), 0);
  EXPECT_EQ(player().hit_points, 1000) << "the player stood far off";

  const int16_t hot = AllocEffect(0);
  // Clearing the record also wipes the links that AllocEffect set, so the lines below end its list
  // and make it the first and only active effect by hand.
  Effects[hot] = Effect{};
  Effects[hot].object_number = kEmberObject;
  // 300 above the player's feet puts the ember within the body, and the hit costs 10 points and
  // the ember itself.
  Effects[hot].pos = {player().pos.x, player().pos.y - 300, player().pos.z, 0, 0, 0};
  Effects[hot].next_active = kNoItem;
  NextActiveEffect = hot;
  EmberControl(hot);
  EXPECT_EQ(player().hit_points, 990);
  EXPECT_EQ(TrapLevel::CountEffects(kEmberObject), 0);
}

TEST(LavaBurnPlayer, TenFlamesOnThePlayersJointsWhenItStandsOnTheFloor) {
  TrapLevel level;
  ASSERT_TRUE(level.Load([](tools::LevelDescription& l) {
    tools::AddSpriteRun(l, kFlameObject, std::vector<SpriteTexture>(4, l.sprite_textures[0]));
  }));
  Item& player = level.player();
  // Its floor field says it stands higher than this floor (on a block, or in the air).
  player.floor = -512;
  LavaBurnPlayer(&player);
  EXPECT_EQ(player.hit_points, 1000) << "not on this floor it is not burnt";
  player.floor = 0;
  // Two numbers for each of the ten flames: first the sprite to start with, then the joint.
  const std::vector<int32_t> draws = Draws(99, 20);
  LavaBurnPlayer(&player);
  EXPECT_EQ(player.hit_points, -1);
  EXPECT_TRUE(player.status & kStatusHit);
  std::vector<int16_t> flames = TrapLevel::EffectsOf(kFlameObject);
  ASSERT_EQ(flames.size(), 10u);
  // Allocation puts the newest first.
  for (int i = 0; i < 10; ++i) {
    // The draws run in the order the flames were made and the list runs the other way, so flame i
    // is entry 9 - i.
    const Effect& flame = Effects[flames[9 - i]];
    EXPECT_EQ(flame.frame_number, draws[2 * i] * -4 / 32767);
    // Scales a number below 32768 to one of 15 joints: 0 gives joint 0 and 32767 gives 14.
    const int joint = (draws[2 * i + 1] * 15) >> 15;
    // The joint is stored as -1 - joint, so 0 becomes -1 and 14 becomes -15. The value is negative
    // even for joint 0, which keeps these flames apart from standing ones.
    EXPECT_EQ(flame.counter, -1 - joint);
    EXPECT_GE(joint, 0);
    EXPECT_LE(joint, 14);
  }
  LavaBurnPlayer(&player);
  EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), 10) << "the dead burn no more";
}

TEST(LavaWall, AdvancesStopsAtTheFirstChangeOfFloorAndStillBurns) {
  TrapLevel level;
  int16_t wall = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::LavaWallFigure(kLavaWallObject));
    tools::AddSpriteRun(l, kFlameObject, std::vector<SpriteTexture>(4, l.sprite_textures[0]));
    // A single step of 256 is enough to stop the wall.
    l.rooms[0].At(4, 6).floor = -1;
    wall = TrapLevel::AddItem(l, kLavaWallObject, 4, 2);
  }));
  Item& item = Items[wall];
  TrapLevel::Start(wall);
  const int32_t z0 = item.pos.z;
  int frames = 0;
  while (ItemStatusField(item) == kItemActive && frames < 500) {
    TrapLevel::Control(wall);
    ++frames;
  }
  ASSERT_EQ(ItemStatusField(item), kItemDeactivated);
  // The probe 2048 ahead first reaches row 6 when the wall has passed z = 6 * 1024 - 2048.
  EXPECT_EQ(item.pos.z, z0 + 25 * frames);
  // The wall looks ahead before it moves, so its place one step earlier is the first from which
  // the probe reaches row 6, and two steps earlier it falls short. From 2560 that takes 62 steps:
  // 4110 + 2048 = 6158 is past 6144, and 4085 + 2048 = 6133 is not.
  EXPECT_GE(item.pos.z - 25 + 2048, 6 * 1024);
  EXPECT_LT(item.pos.z - 50 + 2048, 6 * 1024);
  const int32_t stopped = item.pos.z;
  TrapLevel::Control(wall, 5);
  EXPECT_EQ(item.pos.z, stopped);
  // A stopped wall keeps its control running, so a touch still kills, brings the ten flames and
  // takes the camera.
  item.touch_bits = 1;
  TrapLevel::Control(wall);
  EXPECT_EQ(level.player().hit_points, -1);
  EXPECT_EQ(Camera.item, &item);
  EXPECT_EQ(Camera.target_distance, 3072);
  EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), 10);
}


// --- Values at their edges ----------------------------------------------------------------

// After its move the ball settles on its floor from up to 256 above it, not from 257.
TEST_F(RollingBall, SettlesFromWithin256AboveItsFloor) {
  TrapLevel::Start(ball_);
  // Copied after the start, so restoring it in the loop brings back an item that is active and
  // still linked as it was.
  const Item start = ball();
  // One frame from rest 1000 up: how far the first frame of its fall takes it.
  ball().pos.y = -1000;
  TrapLevel::Control(ball_);
  ASSERT_TRUE(ball().status & kStatusGravity);
  // The fall of one frame is measured, not assumed, so the cases below hold whatever the ball's
  // gravity is.
  const int32_t drop = ball().pos.y + 1000;
  for (const int32_t above : {256, 257}) {
    ball() = start;
    // Starting higher by that same fall, the ball is exactly 256 or 257 above the floor once it
    // has moved. At 256 it is set down with its fall speed cleared; at 257 it falls on.
    ball().pos.y = -above - drop;
    TrapLevel::Control(ball_);
    const bool settled = above <= 256;
    EXPECT_EQ(ball().pos.y, settled ? 0 : -above) << above;
    EXPECT_EQ((ball().status & kStatusGravity) == 0, settled) << above;
    EXPECT_EQ(ball().fall_speed == 0, settled) << above;
  }
}

// Falling, the sword gains 6 a frame while slower than 128, then 1.
TEST_F(FallingSword, GainsSixAFrameBelow128AndOneFrom128) {
  Load(5);
  TrapLevel::Start(sword_);
  // The speed before the step decides the gain: 127 is still below 128 and jumps to 133, while 128
  // gains 1.
  const struct {
    int16_t before, after;
  } cases[] = {{50, 56}, {121, 127}, {122, 128}, {127, 133}, {128, 129}, {129, 130}};
  for (const auto& c : cases) {
    sword().status |= kStatusGravity;
    // Far enough above the floor that no case lands, which would change both the speed and the
    // height.
    sword().pos.y = -3000;
    sword().fall_speed = c.before;
    FallingSwordControl(sword_);
    EXPECT_EQ(sword().fall_speed, c.after) << c.before;
    // The sword moves by the new speed: from 50 it goes down 56 in that frame.
    EXPECT_EQ(sword().pos.y, -3000 + c.after) << c.before;
  }
}

// Hanging or falling, the sword stands in the player's way.
TEST_F(FallingSword, PushesThePlayerOutOfItsWay) {
  Load(5);
  Item& player = level_.player();
  CollisionRecord coll = TrapLevel::PlayerRecord();
  for (const bool falling : {false, true}) {
    sword().status = static_cast<uint16_t>(falling ? sword().status | kStatusGravity
                                                   : sword().status & ~kStatusGravity);
    player.pos = sword().pos;
    // Slightly off the middle, so that any push shows as a change in x.
    player.pos.x += 30;
    player.pos.y = sword().pos.y + 400;
    FallingSwordCollision(sword_, &player, &coll);
    EXPECT_NE(player.pos.x, sword().pos.x + 30) << falling;
  }
}

// A ball at rest is a solid thing to walk into; an invisible one is nothing.
TEST_F(RollingBall, AtRestItIsSolid) {
  Item& player = level_.player();
  CollisionRecord coll = TrapLevel::PlayerRecord();
  for (const ItemStatus status : {kItemInactive, kItemDeactivated, kItemInvisible}) {
    SetItemStatusField(ball(), status);
    player.pos = ball().pos;
    player.pos.x += 200;
    player.hit_points = 1000;
    RollingBallCollision(ball_, &player, &coll);
    // Compares two truth values: the player is moved for the two visible states at rest and stays
    // put for the invisible one.
    EXPECT_EQ(player.pos.x != ball().pos.x + 200, status != kItemInvisible) << status;
    EXPECT_EQ(player.hit_points, 1000);
  }
}

// The twin blade bleeds at six points of its two meshes, in order.
TEST(Blades, TheTwinBladeBleedsAtItsSixPoints) {
  TrapLevel level;
  int16_t twin = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::TwinBladeFigure(kTwinBladeObject));
    twin = TrapLevel::AddItem(l, kTwinBladeObject, 6, 6);
  }));
  Item& item = Items[twin];
  TrapLevel::Start(twin);
  TrapLevel::Trigger(twin, true);
  // Seven calls bring the blades into the state that hurts, partway through their movement, so the
  // points are not those of the resting pose.
  TrapLevel::Control(twin, 7);
  ASSERT_EQ(item.current_anim_state, 1);
  const JointOffset points[] = {{-23, 0, -1718, 0},  {71, 0, -1718, 1},  {-23, 10, -1718, 0},
                                {71, 10, -1718, 1},  {-23, -10, -1718, 0}, {71, -10, -1718, 1}};
  // Worked out before the control call, because that call also moves the animation on and the
  // blood belongs to the pose before it.
  std::vector<JointPoint> expected;
  for (const JointOffset& o : points) {
    JointPoint p{o.x, o.y, o.z};
    // The offset goes in through `p` and is replaced by the point in the world.
    GetJointPosition(&item, &p, o.joint);
    expected.push_back(p);
  }
  ResetEffectPool();
  Rooms[0].fx_number = kNoItem;
  item.touch_bits = 1;
  TrapLevel::Control(twin);
  std::vector<int16_t> bloods = TrapLevel::EffectsOf(kBloodObject);
  ASSERT_EQ(bloods.size(), 6u);
  for (size_t n = 0; n < 6; ++n) {
    const Effect& blood = Effects[bloods[5 - n]];  // newest first
    EXPECT_EQ(blood.pos.x, expected[n].x) << n;
    EXPECT_EQ(blood.pos.y, expected[n].y) << n;
    EXPECT_EQ(blood.pos.z, expected[n].z) << n;
  }
}

// The swinging blade's spatter: about the player by four numbers, up to 744 above its feet.
TEST(Blades, TheSwingingBladeSpattersAboutThePlayer) {
  TrapLevel level;
  int16_t blade = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::SwingingBladeFigure(kSwingingBladeObject));
    blade = TrapLevel::AddItem(l, kSwingingBladeObject, 4, 4);
  }));
  Item& player = level.player();
  Item& item = Items[blade];
  TrapLevel::Start(blade);
  TrapLevel::Trigger(blade, true);
  TrapLevel::Control(blade, 3);
  ASSERT_EQ(item.current_anim_state, 2);
  // A heading and a speed other than zero, so it can be seen that the spatter takes both from the
  // player.
  player.pos.y_rot = 0x1000;
  player.speed = 17;
  for (const int32_t seed : {3, 9001}) {
    ResetEffectPool();
    Rooms[0].fx_number = kNoItem;
    const std::vector<int32_t> r = Draws(seed, 4);
    // Set again for each seed, as the call before has cleared it.
    item.touch_bits = 1;
    TrapLevel::Control(blade);
    const std::vector<int16_t> bloods = TrapLevel::EffectsOf(kBloodObject);
    ASSERT_EQ(bloods.size(), 1u);
    const Effect& blood = Effects[bloods[0]];
    // The numbers are used in the order x, z, height, heading. Along x and z the blood lies within
    // -64 to 63 of the player, and 32767 / 44 gives the highest point, 744.
    EXPECT_EQ(blood.pos.x, player.pos.x + (r[0] - 16384) / 256);
    EXPECT_EQ(blood.pos.y, player.pos.y - r[2] / 44);
    EXPECT_EQ(blood.pos.z, player.pos.z + (r[1] - 16384) / 256);
    // The heading spreads by -2048 to 2047 about the player's own.
    EXPECT_EQ(blood.pos.y_rot, static_cast<uint16_t>(0x1000 + (r[3] - 16384) / 8));
    EXPECT_EQ(blood.speed, 17);
  }
}

// The ceiling hurts only while it falls: not before it drops, not once it lies.
TEST_F(Falling, ACeilingHurtsOnlyWhileFalling) {
  Item& ceiling = Items[ceiling_];
  Item& player = level_.player();
  TrapLevel::Start(ceiling_);
  ceiling.touch_bits = 1;
  // The touch is already there when the first call sets the ceiling falling, but the harm waits
  // for the state of falling.
  TrapLevel::Control(ceiling_);
  EXPECT_EQ(player.hit_points, 1000) << "waiting";
  ASSERT_EQ(ceiling.current_anim_state, 1);
  ceiling.touch_bits = 1;
  TrapLevel::Control(ceiling_);
  EXPECT_EQ(player.hit_points, 700) << "falling";
  // Landed while still on the list.
  ceiling.current_anim_state = 2;
  player.hit_points = 1000;
  ceiling.touch_bits = 1;
  // Without this check the last step could pass for the wrong reason: Control does nothing for an
  // item that is off the list.
  ASSERT_TRUE(TrapLevel::OnActiveList(ceiling_));
  TrapLevel::Control(ceiling_);
  EXPECT_EQ(player.hit_points, 1000) << "landed";
}

// An ember gains 6 of fall speed a frame; it goes when it reaches its floor or passes above
// its ceiling, and lives on at the ceiling itself and just above the floor.
TEST_F(Flames, AnEmberFallsBy6AFrameAndMeetsFloorAndCeilingAtTheirEdges) {
  // The 6 is added before the move: from -4076 a speed of -26 becomes -20 and takes the ember to
  // -4096, the ceiling itself, where it lives. One unit higher it ends at -4097 and goes. From -7
  // it reaches -1 and lives, and from -6 it reaches 0, the floor, and goes.
  const struct {
    int32_t y;
    int16_t fall_speed;
    bool lives;
  } cases[] = {
      {-2000, -20, true},  // to -2014
      {-4076, -26, true},  // to the ceiling, -4096
      {-4077, -26, false},
      {-7, 0, true},       // to -1
      {-6, 0, false},      // to the floor
  };
  for (const auto& c : cases) {
    ResetEffectPool();
    Rooms[0].fx_number = kNoItem;
    const int16_t fx = AllocEffect(0);
    Effect& ember = Effects[fx];
    ember.object_number = kEmberObject;
    ember.pos = {SquareMiddle(0, 6), c.y, SquareMiddle(0, 6), 0, 0, 0};
    // With no speed along the ground just the height changes, so floor and ceiling decide alone.
    ember.speed = 0;
    ember.fall_speed = c.fall_speed;
    EmberControl(fx);
    EXPECT_EQ(TrapLevel::CountEffects(kEmberObject), c.lives ? 1 : 0) << c.y;
    if (c.lives) {
      EXPECT_EQ(ember.fall_speed, c.fall_speed + 6) << c.y;
      EXPECT_EQ(ember.pos.y, c.y + c.fall_speed + 6) << c.y;
    }
  }
  EXPECT_EQ(player().hit_points, 1000);
}

// A standing flame scorches within 600 and sets alight closer than 300 across the floor.
TEST_F(Flames, AStandingFlameScorchesWithin600AndCatchesCloserThan300) {
  TrapLevel::Trigger(emitter_, true);
  TrapLevel::Start(emitter_);
  TrapLevel::Control(emitter_);
  const int16_t flame = TrapLevel::EffectsOf(kFlameObject)[0];
  // The distance is measured across the floor, not along one axis: 180 and 240 make exactly 300
  // and don't catch, while 179 and 240 make a little less and do.
  const struct {
    int32_t dx, dz;
    int16_t hurt;
    bool catches;
  } cases[] = {{601, 0, 0, false},   {600, 0, 3, false}, {0, -600, 3, false},
               {300, 0, 3, false},   {0, 300, 3, false}, {180, 240, 3, false},
               {299, 0, 3, true},    {179, 240, 3, true}};
  for (const auto& c : cases) {
    // A flame that caught the player in the case before would still be resting, so its counter is
    // cleared.
    Effects[flame].counter = 0;
    // Removes the flame left burning on the player. EffectsOf gives a copy of the numbers, so
    // freeing effects while going through them is possible.
    for (const int16_t f : TrapLevel::EffectsOf(kFlameObject)) {
      if (f != flame) FreeEffect(f);
    }
    player().hit_points = 1000;
    player().pos.x = Items[emitter_].pos.x + c.dx;
    player().pos.z = Items[emitter_].pos.z + c.dz;
    FlameControl(flame);
    EXPECT_EQ(1000 - player().hit_points, c.hurt) << c.dx << " " << c.dz;
    EXPECT_EQ(Effects[flame].counter, c.catches ? 100 : 0) << c.dx << " " << c.dz;
    EXPECT_EQ(TrapLevel::CountEffects(kFlameObject), c.catches ? 2 : 1) << c.dx << " " << c.dz;
  }
}

// A flame on the player burns 100 behind its first joint, and on any other joint at the joint.
TEST_F(Flames, AFlameOnThePlayerSitsOnItsJoint) {
  // The counter gives the joint as -1 - counter: -2 is joint 1 and -9 is joint 8. The offset of
  // 100 goes with joint 0 alone, and the several headings show that it turns with the player.
  const struct {
    uint16_t heading;
    int16_t counter;
    JointPoint offset;
    int joint;
  } cases[] = {{0x2000, -1, {0, 0, -100}, 0}, {0, -1, {0, 0, -100}, 0},
               {0x4000, -1, {0, 0, -100}, 0}, {0x8000, -1, {0, 0, -100}, 0},
               {0x2000, -2, {0, 0, 0}, 1},    {0x2000, -9, {0, 0, 0}, 8}};
  for (const auto& c : cases) {
    player().pos.y_rot = c.heading;
    ResetEffectPool();
    Rooms[0].fx_number = kNoItem;
    const int16_t flame = AllocEffect(0);
    Effects[flame].object_number = kFlameObject;
    Effects[flame].counter = c.counter;
    Effects[flame].frame_number = 0;
    JointPoint expected = c.offset;
    // Turns the offset into a point in the world before the flame's control runs, using the pose
    // the player has at that moment.
    GetJointPosition(&player(), &expected, c.joint);
    FlameControl(flame);
    EXPECT_EQ(Effects[flame].pos.x, expected.x) << c.counter;
    EXPECT_EQ(Effects[flame].pos.y, expected.y) << c.counter;
    EXPECT_EQ(Effects[flame].pos.z, expected.z) << c.counter;
  }
}


// Touched, the lava wall takes the eye: a level camera that still chases, looking back at the
// wall from 3072, every frame of the touch.
TEST(LavaWall, ATouchTakesTheEyeToTheWall) {
  TrapLevel level;
  int16_t wall = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::AddStateFigure(l, tools::LavaWallFigure(kLavaWallObject));
    tools::AddSpriteRun(l, kFlameObject, std::vector<SpriteTexture>(4, l.sprite_textures[0]));
    wall = TrapLevel::AddItem(l, kLavaWallObject, 4, 2);
  }));
  Item& item = Items[wall];
  TrapLevel::Start(wall);
  // Once for a living player and once for a dead one, as the wall must take the camera in both
  // cases.
  for (const int16_t hit_points : {1000, -1}) {
    level.player().hit_points = hit_points;
    // Starts from an empty record, so the values checked below were written by this one call.
    Camera = CameraRecord{};
    item.touch_bits = 1;
    TrapLevel::Control(wall);
    EXPECT_EQ(Camera.item, &item) << hit_points;
    EXPECT_EQ(Camera.flags, kCameraFlagChase) << hit_points;
    EXPECT_EQ(Camera.type, kCameraFixed) << hit_points;
    EXPECT_EQ(Camera.target_angle, -32768) << hit_points;
    EXPECT_EQ(Camera.target_distance, 3072) << hit_points;
  }
  item.touch_bits = 0;
  Camera = CameraRecord{};
  // The wall is still on the list and moving, so the empty camera shows that the touch matters and
  // not the wall's control as such.
  TrapLevel::Control(wall);
  EXPECT_EQ(Camera.item, nullptr) << "untouched, the eye is left alone";
}


// Rolling along x, the ball probes 512 ahead along x too, and stops short of the step there.
TEST(RollingBallAlongX, StopsShortOfAStepAhead) {
  TrapLevel level;
  int16_t ball = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    // The step is now a column at x = 7, across the path of a ball with heading 16384, which rolls
    // along +x.
    for (int z = 1; z <= 8; ++z) l.rooms[0].At(7, z).floor = -2;
    tools::AddStateFigure(l, tools::RollingBallFigure(kRollingBallObject));
    ball = TrapLevel::AddItem(l, kRollingBallObject, 2, 4, 0, 16384);
  }));
  TrapLevel::Trigger(ball, true);
  TrapLevel::Start(ball);
  for (int frames = 0; ItemStatusField(Items[ball]) == kItemActive && frames < 400; ++frames) {
    TrapLevel::Control(ball);
  }
  ASSERT_EQ(ItemStatusField(Items[ball]), kItemDeactivated);
  // The same window as for the ball along z: from 6609 to 6656.
  EXPECT_LT(Items[ball].pos.x, 7 * 1024 - 512 + 1);
  EXPECT_GT(Items[ball].pos.x, 7 * 1024 - 512 - 48);
  // The ball has kept to its line, with no drift sideways.
  EXPECT_EQ(Items[ball].pos.z, SquareMiddle(0, 4));
}

}  // namespace
