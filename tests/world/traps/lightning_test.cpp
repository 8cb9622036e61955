// The lightning emitter (bolts while triggered, the flip map while a bolt shows, what a bolt
// strikes, the player's flinch, the jagged bolt as drawn) and the hammer with its head (the
// strike on the square ahead, the floor raised after it, the head following the hammer).
#include "world/traps/lightning.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/scene.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/fixtures/screen_target.h"
#include "tests/support/golden_image.h"
#include "tests/world/traps/trap_level.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/level_encoding.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using testsupport::TrapLevel;
// Gives the first numbers the control generator draws from a seed. The tests also count on it
// leaving the generator at that seed, so the code under test then draws the same numbers.
constexpr auto Draws = TrapLevel::Draws;


// Two emitters 2048 up over squares (2, 5) and (7, 5): one of a single mesh, one jointed.
class Lightning : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::LightningFigure(kLightningObject, 1));
      // The emitter hangs 2048 above the floor of square (2, 5), up being negative y.
      single_ = TrapLevel::AddItem(level, kLightningObject, 2, 5, -2048);
    }));
  }
  // Reads the item's untyped data pointer as an emitter's record, so it may only be given a
  // lightning emitter's number.
  LightningData& Data(int16_t item) const { return *static_cast<LightningData*>(Items[item].data); }
  // The player straight below the emitter at `distance` along x.
  void PlayerBeside(int16_t emitter, int32_t distance) {
    Item& player = level_.player();
    player.pos.x = Items[emitter].pos.x + distance;
    player.pos.z = Items[emitter].pos.z;
    player.pos.y = Items[emitter].pos.y + 500;
  }
  TrapLevel level_;
  int16_t single_ = 0;
};

// Follows the emitter through a whole round: the first bolt, its 20 frames, the pause, a second
// bolt, and a trigger that goes away while that bolt shows.
TEST_F(Lightning, StrikesOnTheFirstTriggeredFrameAndStopsMidBoltWhenTheTriggerGoes) {
  ASSERT_EQ(FlipStatus, 0);
  LightningData& data = Data(single_);
  EXPECT_EQ(data.no_model_target, 1);
  // A count of 1 is what makes the first triggered frame strike: that frame takes it to zero,
  // which ends the wait and starts a bolt.
  EXPECT_EQ(data.count, 1);
  TrapLevel::Trigger(single_, true);
  TrapLevel::Start(single_);
  TrapLevel::Control(single_);
  EXPECT_EQ(data.on, 1);
  EXPECT_EQ(data.count, 20);
  EXPECT_EQ(FlipStatus, 1) << "the map flips while a bolt shows";
  // The player is far off: the bolt goes to the floor below.
  EXPECT_EQ(data.target.x, Items[single_].pos.x);
  EXPECT_EQ(data.target.y, 0);
  // A branch leaves the main bolt at one of its points 0 to 7 and ends up to 1024 from the target
  // along x.
  for (int b = 0; b < kBoltBranches; ++b) {
    EXPECT_GE(data.branch_start[b], 0);
    EXPECT_LE(data.branch_start[b], 7);
    EXPECT_GE(data.branch_end[b].x, data.target.x);
    EXPECT_LE(data.branch_end[b].x, data.target.x + 1024);
  }
  // The count falls by one a frame from 20, so after 19 more frames it is 1 and the bolt still
  // shows. The next frame ends it and turns the map back.
  TrapLevel::Control(single_, 19);
  EXPECT_EQ(data.on, 1);
  TrapLevel::Control(single_);
  EXPECT_EQ(data.on, 0);
  EXPECT_EQ(FlipStatus, 0);
  EXPECT_GE(data.count, 35);
  EXPECT_LE(data.count, 79);
  // The pause is drawn at random, so the test runs as many frames as the emitter's own count says;
  // the last of them starts the next bolt.
  TrapLevel::Control(single_, data.count);
  ASSERT_EQ(data.on, 1);
  ASSERT_EQ(FlipStatus, 1);
  // Five frames in, the bolt has most of its 20 left, so its ending on the next frame can only
  // come from the lost trigger. The count returns to 1, and a new trigger would strike at once.
  TrapLevel::Control(single_, 5);
  TrapLevel::Trigger(single_, false);
  TrapLevel::Control(single_);
  EXPECT_EQ(data.on, 0);
  EXPECT_EQ(data.count, 1);
  EXPECT_EQ(FlipStatus, 0) << "flipped back at once";
  EXPECT_FALSE(TrapLevel::OnActiveList(single_));
  EXPECT_EQ(ItemStatusField(Items[single_]), kItemInactive);
}

TEST(LightningReach, MissesAt1500FromASingleMeshAndStrikesFromAJointedModel) {
  // The distance of 1500 lies between the two reaches: past the 1024 of a single mesh and within
  // the 2560 of a jointed model.
  for (const int meshes : {1, 7}) {
    TrapLevel level;
    int16_t emitter = 0;
    ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
      tools::AddStateFigure(l, tools::LightningFigure(kLightningObject, meshes));
      emitter = TrapLevel::AddItem(l, kLightningObject, 4, 5, -500);
    }));
    Item& player = level.player();
    player.pos.x = Items[emitter].pos.x + 1500;
    player.pos.z = Items[emitter].pos.z;
    player.pos.y = 0;
    TrapLevel::Trigger(emitter, true);
    TrapLevel::Start(emitter);
    TrapLevel::Control(emitter);
    const auto& data = *static_cast<LightningData*>(Items[emitter].data);
    const bool struck = meshes > 1;
    EXPECT_EQ(data.zapped, struck ? 1 : 0) << meshes;
    // A strike takes 400 hit points from the player's 1000.
    EXPECT_EQ(player.hit_points, struck ? 600 : 1000) << meshes;
    EXPECT_EQ((player.status & kStatusHit) != 0, struck) << meshes;
    if (struck) {
      EXPECT_EQ(Items[emitter].mesh_bits, 1u) << "only the emitter's first mesh shows";
      // A bolt that strikes aims at the player's position, where a miss goes to the floor below
      // the emitter.
      EXPECT_EQ(data.target.x, player.pos.x);
    }
  }
}

TEST_F(Lightning, AStruckPlayerFlinchesEveryFrameTheEmitterIsOffered) {
  LightningData& data = Data(single_);
  Item& player = level_.player();
  CollisionRecord coll = TrapLevel::PlayerRecord();
  Player.hit_frame = 0;
  Player.hit_direction = -1;
  LightningEmitterCollision(single_, &player, &coll);
  EXPECT_EQ(Player.hit_frame, 0) << "a bolt that missed";
  // The flag is set by hand, so the flinch is tested without running a bolt, which would also hurt
  // the player and flip the map.
  data.zapped = 1;
  const std::vector<int32_t> draws = Draws(4242, 40);
  for (int f = 1; f <= 40; ++f) {
    LightningEmitterCollision(single_, &player, &coll);
    // A draw of 16384 gives 1 + 65536 / 32767 = 3. Only a draw of 32767 gives 5.
    EXPECT_EQ(Player.hit_direction, 1 + draws[f - 1] * 4 / 32767) << f;
    EXPECT_GE(Player.hit_direction, 1);
    EXPECT_LE(Player.hit_direction, 5);
    // The frame rises by one a call and is held at 34, so calls 35 to 40 leave it there, while the
    // direction is still drawn anew.
    EXPECT_EQ(Player.hit_frame, std::min(f, 34)) << f;
  }
}

// The bolt drawn from the emitter to the floor over a blank hall, looked at from the side.
class LightningDraw : public Lightning {
 protected:
  void SetUp() override {
    // The level and its emitter have to exist before the camera can be aimed at them and the bolt
    // started.
    Lightning::SetUp();
    testsupport::DrawInto(screen_, kWidth, kHeight);
    tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
    LightningBlue = 1;
    LightningWhite = 15;
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette_[c][k] = static_cast<uint8_t>(c);
    }
    // Entry 1 is the one LightningBlue names; full blue sets it apart from the greys of the rest.
    palette_[1][2] = 255;
    const Item& emitter = Items[single_];
    // The camera stands 3000 to the side, at y -1024, halfway between the emitter at -2048 and the
    // floor at 0, so the whole bolt is in view.
    LookAt(emitter.pos.x, -1024, emitter.pos.z - 3000, emitter.pos.x, -1024, emitter.pos.z, 0);
    Camera.pos = GameVector{emitter.pos.x, -1024, emitter.pos.z - 3000, 0};
    // The branches are placed from the game's draws.
    SeedControlRandom(17);
    TrapLevel::Trigger(single_, true);
    TrapLevel::Start(single_);
    TrapLevel::Control(single_);
  }
  // The periodic event outlives the fixture unless it is removed, and would go on raising
  // TickCounter during later tests.
  void TearDown() override { pc::RemoveEvent(tick_); }

  // Puts a world point through the current view and reads the place from the matrix's translation.
  // The push and pop leave the matrix stack as it was, which the tests check through
  // MatrixCurrent.
  static BoltPoint ViewOf(const Item& item, const BoltPoint& world) {
    PushMatrix();
    MatTranslateAbs(world.x, world.y, world.z);
    MatRotYXZ(item.pos.y_rot, item.pos.x_rot, item.pos.z_rot);
    const Matrix& m = CurrentMatrix();
    const BoltPoint p{m.tx, m.ty, m.tz};
    PopMatrix();
    return p;
  }

  static constexpr int kWidth = 320, kHeight = 200;
  std::vector<uint8_t> screen_;
  testsupport::Palette palette_{};
  pc::EventId tick_ = 0;
};

// Works out the bolt's points from the same random numbers the drawing will use, then compares
// them with the points the drawing stored.
TEST_F(LightningDraw, TheMainBoltWandersByTheDrawingGeneratorAndEndsLevelWithItsTarget) {
  Item& emitter = Items[single_];
  LightningData& data = Data(single_);
  const BoltPoint target = ViewOf(emitter, data.target);
  // Where the emitter's frame puts its origin: the emitter's position (the frame has none).
  const BoltPoint start = ViewOf(emitter, {emitter.pos.x, emitter.pos.y, emitter.pos.z});
  SeedDrawRandom(9);
  std::vector<int32_t> d;
  // Each segment takes three numbers, for x, y and z in that order. The last segment's y number is
  // drawn too, though it is not used.
  for (int i = 0; i < 3 * kBoltSegments; ++i) d.push_back(NextDrawRandom());
  SeedDrawRandom(9);
  // Taken before drawing, this leaves the control generator at a known seed. If drawing used even
  // one of its numbers, the comparison at the end would fail.
  const int32_t next_control = Draws(77, 1)[0];
  // The list is emptied so that its count covers this one drawing.
  ResetSortList();
  DrawLightning(&emitter);
  EXPECT_EQ(MatrixCurrent, 0);
  // The division drops remainders, so eight steps can fall up to 7 short of the target along each
  // axis.
  const BoltPoint step{(target.x - start.x) / 8, (target.y - start.y) / 8,
                       (target.z - start.z) / 8};
  int32_t x = start.x, z = start.z;
  for (int i = 0; i < kBoltSegments; ++i) {
    // Spreads a draw evenly around zero: 0 gives -524288, 16384 gives 0 and 32767 gives 524256.
    const int32_t wx = d[3 * i] * 32 - 524288;
    const int32_t wy = i == 7 ? 0 : d[3 * i + 1] * 32 - 524288;
    const int32_t wz = d[3 * i + 2] * 32 - 524288;
    // The wander along x and z adds up from point to point, while each y is measured afresh from
    // the start. One segment's rise or dip therefore does not carry into the next.
    x += step.x + wx;
    z += step.z + wz;
    EXPECT_EQ(data.main_points[i].x, x) << i;
    EXPECT_EQ(data.main_points[i].y, start.y + (i + 1) * step.y + wy) << i;
    EXPECT_EQ(data.main_points[i].z, z) << i;
  }
  // The last point has no wander in y, so what is left is the remainder of the division by 8.
  EXPECT_LT(std::abs(data.main_points[7].y - target.y), 8) << "the last end is level";
  // 8 main and 16 - start[0] - start[1] branch segments, with the emitter's mesh.
  EXPECT_GE(SortListCount, 8 + 16 - data.branch_start[0] - data.branch_start[1]);
  EXPECT_EQ(NextControlRandom(), next_control) << "drawing takes nothing from the game's draws";
}

TEST_F(LightningDraw, APicture) {
  // The wander comes from the drawing generator and the branches from the control generator, which
  // SetUp seeds. Both have to be fixed for the picture to come out the same each time.
  SeedDrawRandom(3);
  EXPECT_GE(DrawGameFrame(), 1);
  EXPECT_EQ(MatrixCurrent, 0);
  EXPECT_TRUE(testsupport::MatchesGolden("lightning_bolt", screen_.data(), kWidth, kHeight, kWidth,
                                         palette_, 0xA7C0AE4149243FD7ull));
}

// The hammer over square (4, 2) facing +z strikes square (4, 5).

class Hammer : public testing::Test {
 protected:
  // Builds a fresh level around one hammer. The heading turns it, head_anims sets how many
  // animations its head keeps, and finish_under puts a trigger that ends the level on the hammer's
  // own square.
  void Load(int16_t heading = 0, int head_anims = 4, bool finish_under = false) {
    level_.reset();
    level_ = std::make_unique<TrapLevel>();
    ASSERT_TRUE(level_->Load([&](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::HammerFigure(kHammerObject));
      tools::StateFigure head = tools::HammerFigure(kHammerHeadObject);
      // The head never runs its own animations; it only takes the hammer's.
      head.anims.resize(static_cast<size_t>(head_anims));
      for (tools::FigureAnim& a : head.anims) {
        // With these cleared, no animation of the head leads to one that the resize may have cut
        // off.
        a.changes.clear();
        a.next = 0;
      }
      tools::AddStateFigure(level, head);
      hammer_ = TrapLevel::AddItem(level, kHammerObject, 4, 2, 0, heading);
      if (finish_under) {
        level.rooms[0].At(4, 2).floor_data_index =
            tools::FloorList()
                .Trigger(kTriggerMoved, TriggerSetupWord(0, false, 0x1f), {{kActionFinish, 0}})
                .Append(level.floor_data);
      }
      // The player's square fires the hammer's trigger again.
      level.rooms[0].At(1, 1).floor_data_index =
          tools::FloorList()
              .Trigger(kTriggerPlain, TriggerSetupWord(0, false, 0x1f), {{kActionObject, hammer_}})
              .Append(level.floor_data);
    }));
  }
  Item& hammer() const { return Items[hammer_]; }
  // Null when the hammer works without a head, so a test that loads a shortened head must not
  // follow it.
  Item* head() const { return static_cast<Item*>(hammer().data); }
  Item& player() const { return level_->player(); }
  // Triggered, the hammer raises and strikes; the frames until it is `state`.
  int RunTo(int16_t state) {
    TrapLevel::Trigger(hammer_, true);
    // A hammer already on the active list is not started a second time, so a test can call this
    // again to carry on from one state to a later one.
    if (!TrapLevel::OnActiveList(hammer_)) TrapLevel::Start(hammer_);
    int frames = 0;
    while (hammer().current_anim_state != state && frames < 200) {
      TrapLevel::Control(hammer_);
      ++frames;
    }
    return frames;
  }
  // The trigger under the player's start square, as the player standing there runs it.
  static void FireTriggerAgain() {
    int16_t room = 0;
    const int32_t x = SquareMiddle(0, 1), z = SquareMiddle(0, 1);
    // The height itself is not wanted: the call is made because it sets LastTriggerEntry for this
    // square, which the next line runs.
    GetHeight(FindSector(x, 0, z, &room), x, 0, z);
    ProcessTriggers(LastTriggerEntry, 0);
  }
  std::unique_ptr<TrapLevel> level_;
  int16_t hammer_ = 0;
};

TEST_F(Hammer, HasAHeadThatCountsAsALevelItemAndFollowsIt) {
  Load();
  ASSERT_NE(head(), nullptr);
  EXPECT_EQ(head()->object_number, kHammerHeadObject);
  // The head is made during loading yet included in the level's item count, as its last item.
  EXPECT_EQ(head() - Items, LevelItemCount - 1);
  EXPECT_EQ(head()->pos, hammer().pos);
  RunTo(2);
  TrapLevel::Control(hammer_, 7);
  const int16_t hammer_first = ObjectTypeTable[kHammerObject].anim_index;
  const int16_t head_first = ObjectTypeTable[kHammerHeadObject].anim_index;
  // Hammer and head have separate runs in the shared animation table, so what must agree is the
  // distance from each one's first animation, and from that animation's first frame.
  EXPECT_EQ(head()->anim_number - head_first, hammer().anim_number - hammer_first);
  EXPECT_EQ(head()->frame_number - Anims[head()->anim_number].first_frame,
            hammer().frame_number - Anims[hammer().anim_number].first_frame);
  EXPECT_EQ(head()->current_anim_state, 2);
  // The head is not run on its own; the hammer's control moves it along.
  EXPECT_FALSE(TrapLevel::OnActiveList(static_cast<int16_t>(head() - Items)));
}

TEST_F(Hammer, CrushesThePlayerWithinTheStrikeSquareOnly) {
  const struct {
    int32_t dx, dz;
    bool crushed;
  } cases[] = {{0, 0, true},    {519, 0, true},  {520, 0, false},  {-520, 0, false},
               {0, -519, true}, {0, 520, false}, {-519, 519, true}};
  for (const auto& c : cases) {
    Load();
    Item& player = this->player();
    player.pos.x = hammer().pos.x + c.dx;
    player.pos.z = hammer().pos.z + 3072 + c.dz;
    // The player starts slightly above the floor and falling, so the checks below can show that
    // the blow sets it down at the hammer's height and ends the fall.
    player.pos.y = -50;
    player.status |= kStatusGravity;
    RunTo(3);
    EXPECT_EQ(player.hit_points == -1, c.crushed) << c.dx << " " << c.dz;
    if (c.crushed) {
      EXPECT_EQ(level_->anim(), kAnimCrushed);
      EXPECT_EQ(player.current_anim_state, kStateSpecialDeath);
      EXPECT_EQ(player.pos.y, hammer().pos.y);
      EXPECT_FALSE(player.status & kStatusGravity);
    }
  }
}

TEST_F(Hammer, StruckItRaisesTheSquareAheadOnlyForALivingPlayerAndOnlyOnce) {
  for (const bool alive : {true, false}) {
    Load();
    // The player stands at its start square, out of the hammer's way, so only these hit points
    // decide whether the floor rises.
    player().hit_points = alive ? 1000 : -1;
    RunTo(3);
    TrapLevel::Control(hammer_, 5);
    EXPECT_FALSE(TrapLevel::OnActiveList(hammer_));
    EXPECT_EQ(ItemStatusField(hammer()), kItemDeactivated);
    EXPECT_EQ(RoomSector(Rooms[0], 4, 5).floor, alive ? -8 : 0) << alive;
    // A trigger firing again leaves a struck hammer alone.
    FireTriggerAgain();
    EXPECT_FALSE(TrapLevel::OnActiveList(hammer_));
    EXPECT_EQ(RoomSector(Rooms[0], 4, 5).floor, alive ? -8 : 0) << alive;
  }
}

TEST_F(Hammer, OffTheQuarterTurnsItStrikesItsOwnSquare) {
  // An eighth of a turn, halfway between two quarter turns. No square counts as ahead for such a
  // heading, so the blow falls on the square the hammer stands on.
  Load(0x2000);
  Item& player = this->player();
  player.pos.x = hammer().pos.x + 100;
  player.pos.z = hammer().pos.z;
  RunTo(3);
  TrapLevel::Control(hammer_);
  EXPECT_EQ(player.hit_points, -1);
  EXPECT_EQ(RoomSector(Rooms[0], 4, 2).floor, 0) << "the player died: no floor raised";
}

TEST_F(Hammer, WorksAloneWithoutAHeadThatCanFollowIt) {
  // Three animations are fewer than the hammer's four, so the head could not follow it through all
  // of them, and the hammer is given none.
  Load(0, 3);
  EXPECT_EQ(head(), nullptr);
  RunTo(3);
  TrapLevel::Control(hammer_);
  EXPECT_EQ(RoomSector(Rooms[0], 4, 5).floor, -8);
}

// A hammer whose strike leads into an animation past its own (here the head's first): the
// head stays inside its own animations and their frames.
TEST(HammerHead, StaysInItsOwnAnimationsWhereverTheHammersLead) {
  TrapLevel level;
  int16_t hammer = 0;
  ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
    tools::StateFigure figure = tools::HammerFigure(kHammerObject);
    const int strike = 2;
    // One past the hammer's last animation. The head's figure is added straight after the
    // hammer's, so this number lands on the head's first; swapping the two would lead elsewhere.
    figure.anims[strike].next = static_cast<int>(figure.anims.size());
    tools::AddStateFigure(l, figure);
    tools::StateFigure head = tools::HammerFigure(kHammerHeadObject);
    for (tools::FigureAnim& a : head.anims) {
      a.changes.clear();
      a.next = 0;
    }
    tools::AddStateFigure(l, head);
    hammer = TrapLevel::AddItem(l, kHammerObject, 4, 2);
  }));
  const auto* head = static_cast<const Item*>(Items[hammer].data);
  ASSERT_NE(head, nullptr);
  const int32_t head_first = ObjectTypeTable[kHammerHeadObject].anim_index;
  // The head's figure has four animations, so this is the first number that is no longer its own.
  const int32_t head_end = head_first + 4;
  TrapLevel::Trigger(hammer, true);
  TrapLevel::Start(hammer);
  bool left_its_run = false;
  for (int f = 0; f < 80; ++f) {
    TrapLevel::Control(hammer);
    // Notes whether the hammer really ran past its own animations, without which the checks on the
    // head would prove nothing.
    left_its_run |= Items[hammer].anim_number >= head_first;
    ASSERT_GE(head->anim_number, head_first) << f;
    ASSERT_LT(head->anim_number, head_end) << f;
    const Anim& anim = Anims[head->anim_number];
    ASSERT_GE(head->frame_number, anim.first_frame) << f;
    ASSERT_LE(head->frame_number, anim.last_frame) << f;
  }
  EXPECT_TRUE(left_its_run) << "the hammer never ran the animation past its own";
}

TEST_F(Hammer, ReturnsToRestWhenTheTriggerGoesBeforeTheStrike) {
  Load();
  RunTo(1);
  TrapLevel::Trigger(hammer_, false);
  // A few frames are allowed for lowering the hammer. It ends inactive, whereas a completed strike
  // leaves it deactivated.
  TrapLevel::Control(hammer_, 5);
  EXPECT_EQ(hammer().current_anim_state, 0);
  // Back on its first animation, and the head, raised with it, on the head's first.
  EXPECT_EQ(hammer().anim_number, ObjectTypeTable[kHammerObject].anim_index);
  EXPECT_EQ(head()->anim_number, ObjectTypeTable[kHammerHeadObject].anim_index);
  EXPECT_FALSE(TrapLevel::OnActiveList(hammer_));
  EXPECT_EQ(ItemStatusField(hammer()), kItemInactive);
}


// Each model's reach, on its edge and one past it, along x and along z.
TEST(LightningReach, StrikesOnTheEdgeOfItsRadiusAndNotOnePast) {
  const struct {
    int meshes;
    int32_t dx, dz;
    bool struck;
  } cases[] = {{1, 1024, 0, true},  {1, 1025, 0, false}, {1, 0, -1024, true}, {1, 0, -1025, false},
               {1, 1500, 0, false}, {7, 1500, 0, true},  {7, 2560, 0, true},  {7, 2561, 0, false},
               {7, 0, 2560, true},  {7, 0, 2561, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.meshes << " meshes, " << c.dx << ", " << c.dz);
    TrapLevel level;
    int16_t emitter = 0;
    ASSERT_TRUE(level.Load([&](tools::LevelDescription& l) {
      tools::AddStateFigure(l, tools::LightningFigure(kLightningObject, c.meshes));
      emitter = TrapLevel::AddItem(l, kLightningObject, 4, 5, -500);
    }));
    Item& player = level.player();
    player.pos.x = Items[emitter].pos.x + c.dx;
    player.pos.z = Items[emitter].pos.z + c.dz;
    player.pos.y = 0;
    TrapLevel::Trigger(emitter, true);
    TrapLevel::Start(emitter);
    TrapLevel::Control(emitter);
    const auto& data = *static_cast<LightningData*>(Items[emitter].data);
    EXPECT_EQ(data.zapped, c.struck ? 1 : 0);
    EXPECT_EQ(player.hit_points, c.struck ? 600 : 1000);
  }
}

// The pause after a bolt is 35 frames for the lowest numbers and 79 for the highest.
TEST_F(Lightning, PausesFrom35To79FramesByOneNumber) {
  LightningData& data = Data(single_);
  int32_t low = 1, high = 1;
  while (Draws(low, 1)[0] >= 729) ++low;
  while (Draws(high, 1)[0] < 32040) ++high;
  const struct {
    int32_t seed;
    int32_t pause;
  } cases[] = {{low, 35}, {high, 79}};
  for (const auto& c : cases) {
    TrapLevel::Trigger(single_, true);
    TrapLevel::Start(single_);
    // Puts the bolt on its last frame, so the single frame run below ends it and draws the pause
    // with the first number after the seed.
    data.on = 1;
    data.count = 1;
    SeedControlRandom(c.seed);
    TrapLevel::Control(single_);
    EXPECT_EQ(data.on, 0);
    EXPECT_EQ(data.count, c.pause) << Draws(c.seed, 1)[0];
  }
}

// The strike lands only once the strike has run more than 30 frames.
TEST_F(Hammer, StrikesOnlyPast30FramesIntoTheStrike) {
  Load();
  Item& player = this->player();
  player.pos.x = hammer().pos.x;
  player.pos.z = hammer().pos.z + 3072;
  player.pos.y = -50;
  RunTo(2);
  int crushed_at = -1;
  for (int f = 0; f < 40 && crushed_at < 0; ++f) {
    // Taken before the control runs, so the number recorded is the frame the hammer was on when it
    // struck. A limit of more than 30 makes that 31.
    const int k = hammer().frame_number - Anims[hammer().anim_number].first_frame;
    ASSERT_EQ(hammer().current_anim_state, 2);
    TrapLevel::Control(hammer_);
    if (player.hit_points == -1) crushed_at = k;
  }
  EXPECT_EQ(crushed_at, 31);
}

// Struck, the hammer's weight sets off the triggers under it, once.
TEST_F(Hammer, StruckItRunsTheTriggersUnderIt) {
  Load(0, 4, true);
  // The flag is global and may be left set by an earlier test.
  LevelComplete = 0;
  RunTo(3);
  // On entering state 3 the hammer has landed its blow but not yet finished; the frame after that
  // finishes it and runs the trigger beneath.
  EXPECT_EQ(LevelComplete, 0) << "not before it is struck";
  TrapLevel::Control(hammer_);
  EXPECT_EQ(LevelComplete, 1);
}

// The hammer always stands in the player's way; its head only while it does not strike.
TEST_F(Hammer, ItsHeadPassesThroughThePlayerWhileItStrikes) {
  Load();
  Item& player = this->player();
  CollisionRecord coll = TrapLevel::PlayerRecord();
  const int16_t head_number = static_cast<int16_t>(head() - Items);
  for (const int16_t state : {0, 1, 2, 3}) {
    // The states are written by hand, which lets each collision routine be tried in all four
    // without running the hammer.
    head()->current_anim_state = state;
    hammer().current_anim_state = state;
    player.pos = hammer().pos;
    player.pos.x += 100;
    HammerHeadCollision(head_number, &player, &coll);
    // Being pushed out shows as a change in x. In state 2 the player keeps the offset of 100, so
    // the head let it through.
    EXPECT_EQ(player.pos.x != hammer().pos.x + 100, state != 2) << "head, state " << state;
    // The head may have moved the player, so it is put back before the hammer's own collision is
    // tried.
    player.pos = hammer().pos;
    player.pos.x += 100;
    HammerCollision(hammer_, &player, &coll);
    EXPECT_NE(player.pos.x, hammer().pos.x + 100) << "hammer, state " << state;
  }
}


// A player at 0 hit points is still struck; one already dead is left as it lies.
TEST_F(Hammer, StrikesAPlayerAt0HitPointsNotADeadOne) {
  for (const int16_t hit_points : {0, -1}) {
    Load();
    Item& player = this->player();
    player.pos.x = hammer().pos.x;
    player.pos.z = hammer().pos.z + 3072;
    player.hit_points = hit_points;
    RunTo(3);
    // Both players end at -1 hit points, so the animation is what tells them apart: only the one
    // that began at 0 was crushed.
    EXPECT_EQ(level_->anim() == kAnimCrushed, hit_points == 0) << hit_points;
    EXPECT_EQ(player.hit_points, -1) << hit_points;
  }
}

}  // namespace
