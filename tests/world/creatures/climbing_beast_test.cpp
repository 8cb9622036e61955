// The climbing beast: its switch on a table of views of the player with the numbers drawn,
// the quarter turns of its side steps, its two deaths, and the climb that starts where a
// floor rises 384 or more ahead of it.
#include <gtest/gtest.h>

#include <utility>

#include "platform/game_system.h"
#include "tests/world/creatures/beast_cases.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::SeedNextDraw;
using testsupport::SwitchCase;

// These state numbers are used twice: ClimberFigure gives them to its animations, and the tables
// below expect them as goals. They must match the numbers the beast's own switch works on.
constexpr int16_t kStand = 1, kRun = 3, kAttack = 4, kDeath = 5, kWarn = 6, kBeat = 7,
                  kSideLeft = 8, kSideRight = 9, kJump = 10, kClimb = 11;
// Places in ClimberFigure's animation list, counted from the kind's anim_index. They are not state
// numbers.
constexpr int kRunAnim = 1, kClimbAnim = 19;
// One bit for each mesh the player touches. Bit 15 is the last of the figure's 16 meshes.
constexpr uint32_t kFist = 1u << 15;
constexpr uint32_t kLeg = 1u << 3;  // harmless
// Bits of the slot's flags. The alert bit lasts alongside either turned bit, so the tests combine
// them with OR.
constexpr uint16_t kAlerted = 1, kTurnedRight = 2, kTurnedLeft = 4;

// The position of an entry is its animation number, so the order matters: the run must stay at 1
// and the two deaths at 7 and 8, where the tests look for them.
tools::CreatureFigure ClimberFigure() {
  std::vector<tools::KindAnim> anims = {{kStand},           {kRun, 40},         {kAttack, 0, 6, 0},
                                        {kWarn, 0, 4, 0},   {kBeat, 0, 4, 0},   {kSideLeft, 20, 4, 0},
                                        {kSideRight, 20, 4, 0},
                                        {kDeath, 0, 8, -1, true}, {kDeath, 0, 8, -1, true},
                                        {kJump, 30, 6, 0}};
  while (anims.size() < kClimbAnim) anims.push_back({kStand});
  // Ten animations are listed and nine stands fill places 10 to 18, so the climb lands on 19,
  // which is kClimbAnim.
  anims.push_back({kClimb, 0, 6, 0});
  return tools::KindFigure(15, 16, anims);
}

class ClimbingBeast : public testsupport::BeastKindTest {
 protected:
  // Also called from inside a test to get a fresh, living beast, so it must build everything the
  // tests rely on.
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", ".", "."}}, ClimberFigure(), 0, 4, -32768);
    Wake();
  }
};

// Each case names only the fields that matter to it; the rest keep the defaults of SwitchCase.
TEST_F(ClimbingBeast, StateSwitch) {
  EXPECT_EQ(ObjectTypeTable[15].control, ClimbingBeastControl);
  // Distances are given squared, as the switch receives them, so 1500 away is passed as 2250000.
  constexpr int32_t kClose = 400 * 400, kAlertRange = 1500 * 1500, kFar = 3000 * 3000;
  // The idle stand picks from a single draw, cut into bands at 160, 320, 480 and 752, each shifted
  // up by 5: the warning case draws from 5120 to 10239. The run instead takes a new draw for each
  // choice and compares it unshifted, so its warning needs a first draw of at least 160 and then a
  // second below 320.
  const std::vector<SwitchCase> cases = {
      {.what = "stand: the required state leads", .state = kStand, .required = kWarn, .mood = kMoodAttack, .goal = kWarn, .required_after = kWarn, .flags_after = kAlerted},
      {.what = "stand: close in front attacks", .state = kStand, .mood = kMoodAttack, .ahead = true, .bite = true, .distance = kClose, .goal = kAttack, .flags_after = kAlerted},
      {.what = "stand: unroused, it jumps at the player it sees", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .draws = {{0, 160 << 5}}, .goal = kJump},
      {.what = "stand: or warns", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .draws = {{160 << 5, 320 << 5}}, .goal = kWarn},
      {.what = "stand: or beats its chest", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .draws = {{320 << 5, 480 << 5}}, .goal = kBeat},
      {.what = "stand: or steps left, not turning", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .draws = {{480 << 5, 752 << 5}}, .goal = kSideLeft, .turn = 0},
      {.what = "stand: or steps right, not turning", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .draws = {{752 << 5, 32768}}, .goal = kSideRight, .turn = 0},
      {.what = "stand: roused, it runs", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .flags = kAlerted, .goal = kRun},
      {.what = "stand: the player near rouses it", .state = kStand, .ahead = true, .distance = kAlertRange, .same_zone = true, .goal = kRun, .flags_after = kAlerted},
      {.what = "stand: a wound rouses it", .state = kStand, .ahead = true, .distance = kFar, .same_zone = true, .shot = true, .goal = kRun, .flags_after = kAlerted},
      {.what = "stand: the player out of its zone, runs", .state = kStand, .ahead = true, .distance = kFar, .goal = kRun},
      {.what = "run: unroused and aimed at the player, stands", .state = kRun, .distance = kFar, .angle = 8000, .goal = kStand, .turn = 910},
      {.what = "run: off its aim, runs on", .state = kRun, .mood = kMoodEscape, .distance = kFar, .angle = 8190, .turn = 910},
      {.what = "run: touching in front, attacks", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kClose, .touch = kFist, .goal = kStand, .required_after = kAttack, .turn = 910, .flags_after = kAlerted},
      {.what = "run: now and then jumps", .state = kRun, .mood = kMoodAttack, .distance = kFar, .flags = kAlerted, .draws = {{0, 160}}, .goal = kStand, .required_after = kJump, .turn = 910},
      {.what = "run: or warns", .state = kRun, .mood = kMoodAttack, .distance = kFar, .flags = kAlerted, .draws = {{160, 32768}, {0, 320}}, .goal = kStand, .required_after = kWarn, .turn = 910},
      {.what = "run: or beats its chest", .state = kRun, .mood = kMoodAttack, .distance = kFar, .flags = kAlerted, .draws = {{160, 32768}, {320, 32768}, {0, 480}}, .goal = kStand, .required_after = kBeat, .turn = 910},
      {.what = "run: or runs on", .state = kRun, .mood = kMoodBored, .distance = kFar, .flags = kAlerted, .draws = {{160, 32768}, {320, 32768}, {480, 32768}}, .turn = 910},
      {.what = "attack: a touch hurts", .state = kAttack, .mood = kMoodAttack, .distance = kFar, .touch = kFist, .required_after = kStand, .damage = 200, .blood = true},
      {.what = "attack: harmless meshes do not count", .state = kAttack, .mood = kMoodAttack, .distance = kFar, .touch = kLeg},
      {.what = "attack: once a playing", .state = kAttack, .required = kStand, .mood = kMoodAttack, .distance = kFar, .touch = kFist, .required_after = kStand},
  };
  RunSwitchCases(kClimbingBeast, cases);
}

// A side step turns the beast a quarter while it lasts; the stand turns it back.
TEST_F(ClimbingBeast, SideStepsTurnAQuarterTillItStands) {
  // Each side step appears twice, without and with its turned bit: the bit is what keeps a step
  // lasting many frames from turning the beast again. The stand undoes the turn in the opposite
  // direction and clears the bit.
  struct {
    int16_t state;
    uint16_t flags;
    int16_t turned;
    uint16_t flags_after;
  } const cases[] = {{kSideLeft, 0, -16384, kTurnedLeft},    {kSideLeft, kTurnedLeft, 0, kTurnedLeft},
                     {kSideRight, 0, 16384, kTurnedRight},   {kSideRight, kTurnedRight, 0, kTurnedRight},
                     {kStand, kTurnedRight, -16384, 0},       {kStand, kTurnedLeft, 16384, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " flags " << c.flags);
    Pose(c.state, 0, 0, kMoodAttack);
    // The alert bit is set in every case to show that turning and turning back leave it alone.
    slot().flags = static_cast<uint16_t>(c.flags | kAlerted);
    creature().pos.y_rot = 1000;
    CreatureFrame frame = View(false, 3000 * 3000);
    Switch(kClimbingBeast, &frame);
    // Headings wrap at 65536, so the difference is cut to a signed 16 bits. A left quarter from
    // 1000 ends at 50152, which is 49152 more and reads as -16384.
    EXPECT_EQ(static_cast<int16_t>(creature().pos.y_rot - 1000), c.turned);
    EXPECT_EQ(slot().flags, c.flags_after | kAlerted);
  }
}

TEST_F(ClimbingBeast, FallsIntoEitherDeath) {
  // The offsets are the places of the two death animations in ClimberFigure; both have the same
  // state, so only the animation number tells them apart.
  for (const int offset : {7, 8}) {
    // The pass before leaves the beast dying, so each pass loads the level anew.
    SetUp();
    creature().hit_points = 0;
    // The draw is split in half: 0 to 16383 gives the first death, 16384 to 32767 the second.
    const int32_t seed = offset == 7 ? SeedNextDraw(0, 16384) : SeedNextDraw(16384, 32768);
    ClimbingBeastControl(item_);
    EXPECT_EQ(DrawsSince(seed), 1);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[15].anim_index + offset);
  }
}

// Running at a floor 512 higher in each direction, it is put back on its own square 75 from
// the edge, at its old height, facing the step, and climbs; a floor 256 higher it runs up. A
// run a little off +z (too little to move it along x) climbs facing +z all the same.
TEST_F(ClimbingBeast, ClimbsFromTheFootOfAHighStep) {
  // The beast's square runs from 2048 to 3072 both ways with its middle at 2560, so heading +z it
  // climbs from 3072 - 75 = 2997. The heading of 256 rounds to the nearest quarter: 256 + 0x2000
  // is 8448, and masking with 0xC000 leaves 0. The last case never climbs, so its x and z are not
  // read.
  struct {
    char rise;
    uint16_t heading;
    int32_t x, z;  // where it climbs from
  } const cases[] = {{'2', 0, 2560, 3072 - 75},     {'2', 32768, 2560, 2048 + 75},
                     {'2', 16384, 3072 - 75, 2560}, {'2', 49152, 2048 + 75, 2560},
                     {'2', 256, 2560, 3072 - 75},   {'1', 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rise << " heading " << c.heading);
    // The same rise lies on all four sides of the open middle square, so one plan serves every
    // heading.
    const std::string edge{'#', c.rise, '#'}, middle{c.rise, '.', c.rise};
    Load(BoxPlan{{edge, middle, edge}}, ClimberFigure(), 1, 1);
    Wake();
    Item& beast = creature();
    PlayAnim(kRunAnim);
    beast.pos.y_rot = c.heading;
    bool climbed = false;
    // The loop stops on the very frame the climb begins, so the checks below see the place and
    // frame it starts from.
    for (int frame = 0; frame < 30 && !climbed; ++frame) {
      ClimbingBeastMove(item_, 0);
      climbed = beast.current_anim_state == kClimb;
    }
    // Up is negative y, so the low step puts the beast at -256.
    if (c.rise == '1') {
      EXPECT_FALSE(climbed);
      EXPECT_EQ(beast.pos.y, -256) << "it ran up the low step";
      continue;
    }
    ASSERT_TRUE(climbed);
    EXPECT_EQ(beast.pos.x, c.x);
    EXPECT_EQ(beast.pos.z, c.z);
    EXPECT_EQ(beast.pos.y, 0);
    EXPECT_EQ(beast.floor, 0);
    // Facing the step: the quarter turn its run was nearest.
    EXPECT_EQ(beast.pos.y_rot, (c.heading + 0x2000) & 0xC000);
    EXPECT_EQ(beast.anim_number, ObjectTypeTable[15].anim_index + kClimbAnim);
    EXPECT_EQ(beast.frame_number, Anims[beast.anim_number].first_frame);
  }
}

// A rise of 384 or more is climbed, one of 383 is walked: the beast, held 128 or 129 above its
// floor, meets a step 512 high.
TEST_F(ClimbingBeast, ARiseOf384IsClimbed) {
  // The step's floor is at -512. From -128 the rise is 384 and it climbs; from -129 it is 383 and
  // it does not.
  for (const auto& [above, climbs] : {std::pair{128, true}, std::pair{129, false}}) {
    SCOPED_TRACE(above);
    Load(BoxPlan{{"#2#", "2.2", "#2#"}}, ClimberFigure(), 1, 1);
    Wake();
    Item& beast = creature();
    PlayAnim(kRunAnim);
    beast.pos.y_rot = 0;
    bool climbed = false;
    for (int frame = 0; frame < 30 && !climbed; ++frame) {
      // Set again before every move, so that whatever the last move did to its height, the rise is
      // measured from the chosen one.
      beast.pos.y = -above;
      ClimbingBeastMove(item_, 0);
      climbed = beast.current_anim_state == kClimb;
    }
    EXPECT_EQ(climbed, climbs);
  }
}

}  // namespace
