// The player's figure and animation set: a level carrying it keeps the writer's rules, and
// every animation, frame and state the player code names is there with the meaning the code
// gives it.
#include "tools/player_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

using tools::LevelDescription;

LevelDescription FigureLevel() {
  LevelDescription level = tools::MinimalLevel();
  tools::AddPlayerFigure(level);
  return level;
}

const ObjectRecord& PlayerRecord(const LevelDescription& level) {
  for (const ObjectRecord& o : level.objects) {
    if (o.object_number == kPlayerObject) return o;
  }
  static const ObjectRecord none{};
  ADD_FAILURE() << "no player object";
  return none;
}

const Anim& AnimOf(const LevelDescription& level, int number) {
  return level.anims.at(PlayerRecord(level).anim_index + number);
}

// The keyframe k of an animation.
const int16_t* KeyFrameOf(const LevelDescription& level, int number, int k) {
  return level.frames.data() + AnimOf(level, number).frame_base / 2 + k * FrameWords(15);
}

TEST(PlayerFigure, ALevelWithTheFigureKeepsTheRules) {
  const LevelDescription level = FigureLevel();
  EXPECT_EQ(tools::CheckLevel(level), std::vector<std::string>{});
  const ObjectRecord& record = PlayerRecord(level);
  EXPECT_EQ(record.mesh_count, kPlayerMeshSlots);
  EXPECT_EQ(level.objects.size(), 1u) << "the figure replaces the small level's player";
  EXPECT_GE(level.anims.size(), size_t(record.anim_index) + 151);
  EXPECT_EQ(static_cast<int32_t>(level.bones.size()) - record.bone_index, 4 * 14);
}

// Every entry point the land code starts: the animation's state and its frame range.
TEST(PlayerFigure, NamedEntriesStartWhereTheCodeExpects) {
  struct Case {
    PlayerAnimEntry entry;
    int16_t state;
    bool first;  // the code starts the animation at its first frame
  };
  const Case cases[] = {
      {kAnimStandStill, kStateStop, true},
      {kAnimWalkStopLong, kStateStop, true},
      {kAnimWalkStopShort, kStateStop, true},
      {kAnimFallForward, kStateForwardJump, true},
      {kAnimFallBackward, kStateFallBack, true},
      {kAnimWalkStepDownLate, kStateWalk, true},
      {kAnimWalkStepDownEarly, kStateWalk, true},
      {kAnimWalkStepUpLate, kStateWalk, true},
      {kAnimWalkStepUpEarly, kStateWalk, true},
      {kAnimRunStepUpEarly, kStateRun, true},
      {kAnimRunStepUpLate, kStateRun, true},
      {kAnimBackStepDownLate, kStateWalkBack, true},
      {kAnimBackStepDownEarly, kStateWalkBack, true},
      {kAnimWallBumpEarly, kStateWallBump, true},
      {kAnimWallBumpLate, kStateWallBump, true},
      {kAnimFastFallLand, kStateStop, true},
      {kAnimFastFall, kStateFastFall, true},
      {kAnimSlide, kStateSlide, true},
      {kAnimSlideBack, kStateSlideBack, true},
      {kAnimVaultTwoClicks, kStateClimbUp, true},
      {kAnimVaultThreeClicks, kStateClimbUp, true},
      {kAnimGrabWall, kStateHang, true},
      {kAnimGrabFree, kStateHang, true},
      {kAnimGrabFromUpJump, kStateHang, false},
      {kAnimHangStill, kStateHang, false},
      {kAnimLetGo, kStateUpJump, true},
      {kAnimRoll, kStateRoll, true},
      {kAnimUnderwaterStop, kStateUnderwaterStop, true},
      {kAnimEnterWater, kStateDive, true},
      {kAnimSurfaceTread, kStateSurfaceTread, true},
      {kAnimSurfaceDive, kStateDive, true},
      {kAnimClimbOut, kStateWaterOut, true},
  };
  const LevelDescription level = FigureLevel();
  for (const Case& c : cases) {
    const Anim& anim = AnimOf(level, c.entry.anim);
    EXPECT_EQ(anim.state, c.state) << c.entry.anim;
    EXPECT_LE(anim.first_frame, c.entry.frame) << c.entry.anim;
    EXPECT_GE(anim.last_frame, c.entry.frame) << c.entry.anim;
    if (c.first) {
      EXPECT_EQ(anim.first_frame, c.entry.frame) << c.entry.anim;
    }
  }
}

// The frame ranges the collision routines compare lie inside the animation of that state.
TEST(PlayerFigure, ComparedFrameRangesLieInTheirAnimations) {
  struct Case {
    FrameRange range;
    int16_t state;
  };
  const Case cases[] = {
      {kWalkStopLongFrames, kStateWalk},         {kWalkStopShortFrames[0], kStateWalk},
      {kWalkStopShortFrames[1], kStateWalk},     {kWalkStepDownLateFrames, kStateWalk},
      {kWalkStepUpLateFrames, kStateWalk},       {kRunStepUpEarlyFrames, kStateRun},
      {kWallBumpEarlyFrames, kStateRun},         {kWallBumpLateFrames, kStateRun},
      {kBackStepDownLateFrames, kStateWalkBack},
  };
  const LevelDescription level = FigureLevel();
  for (const Case& c : cases) {
    bool inside = false;
    for (int n = 0; n < 151; ++n) {
      const Anim& anim = AnimOf(level, n);
      inside |= anim.state == c.state && anim.first_frame <= c.range.first &&
                anim.last_frame >= c.range.last;
    }
    EXPECT_TRUE(inside) << c.range.first << ".." << c.range.last;
  }
}

// The states reached from the given animations, following state changes and animation
// ends; every change's range lies inside its animation.
std::set<int> ReachableStates(const LevelDescription& level, std::vector<int> open) {
  const int base = PlayerRecord(level).anim_index;
  for (int& a : open) a += base;
  std::set<int> seen;
  std::set<int> states;
  while (!open.empty()) {
    const int a = open.back();
    open.pop_back();
    if (!seen.insert(a).second) continue;
    const Anim& anim = level.anims.at(a);
    states.insert(anim.state);
    open.push_back(anim.next_anim);
    for (int c = 0; c < anim.change_count; ++c) {
      const AnimStateChange& change = level.changes.at(anim.first_change + c);
      for (int r = 0; r < change.range_count; ++r) {
        const AnimRange& range = level.ranges.at(change.first_range + r);
        EXPECT_GE(range.low_frame, anim.first_frame) << a;
        EXPECT_LE(range.high_frame, anim.last_frame) << a;
        open.push_back(range.next_anim);
      }
    }
  }
  return states;
}

// From standing (and the entry points the code jumps to), the set reaches every land state
// the player can be in.
TEST(PlayerFigure, StateChangesReachEveryLandState) {
  const LevelDescription level = FigureLevel();
  const std::set<int> states =
      ReachableStates(level, {kAnimStandStill.anim, kAnimGrabWall.anim, kAnimVaultTwoClicks.anim,
                              kAnimSlide.anim, kAnimSlideBack.anim, kAnimRoll.anim,
                              kAnimWallBumpEarly.anim, kAnimFallBackward.anim});
  const int land_states[] = {
      kStateWalk,          kStateRun,       kStateStop,      kStateForwardJump, kStateHopBack,
      kStateTurnRight,     kStateTurnLeft,  kStateDeath,     kStateFastFall,    kStateHang,
      kStateReach,         kStateWallBump,  kStateLand,      kStateJumpCrouch,  kStateWalkBack,
      kStateClimbUp,       kStateFastTurn,  kStateStepRight, kStateStepLeft,    kStateSlide,
      kStateBackJump,      kStateRightJump, kStateLeftJump,  kStateUpJump,      kStateFallBack,
      kStateHangLeft,      kStateHangRight, kStateSlideBack, kStatePushBlock,   kStatePullBlock,
      kStatePushPullReady, kStatePickUp,    kStateSwitchOn,  kStateSwitchOff,   kStateUseKey,
      kStateUsePuzzle,     kStateRoll,      kStateSwanDive,  kStateFastDive,    kStateHandstand,
  };
  for (int state : land_states) EXPECT_TRUE(states.count(state)) << state;
}

// Each water state the goals ask for is reached from where the code puts the player into the
// water (under water, diving in, at the surface), and drowning from each of them; the
// climb-out ends standing.
TEST(PlayerFigure, StateChangesReachEveryWaterState) {
  const LevelDescription level = FigureLevel();
  struct Case {
    int anim;
    std::vector<int> states;
  };
  const Case cases[] = {
      {kAnimUnderwaterStop.anim,
       {kStateUnderwaterStop, kStateSwim, kStateGlide, kStateUnderwaterDeath}},
      {kAnimEnterWater.anim, {kStateDive, kStateSwim, kStateGlide, kStateUnderwaterStop}},
      {kAnimSurfaceDive.anim, {kStateDive, kStateSwim}},
      {kAnimSurfaceTread.anim,
       {kStateSurfaceTread, kStateSurfaceSwim, kStateSurfaceBack, kStateSurfaceLeft,
        kStateSurfaceRight, kStateUnderwaterDeath}},
      {kAnimClimbOut.anim, {kStateWaterOut, kStateStop}},
  };
  for (const Case& c : cases) {
    const std::set<int> states = ReachableStates(level, {c.anim});
    for (int state : c.states) EXPECT_TRUE(states.count(state)) << c.anim << " " << state;
  }
  // Every swimming state has its own change into drowning.
  const int base = PlayerRecord(level).anim_index;
  for (int anim : {86, 87, 108, 112, 114, 115, 116, 117, 118, 119}) {
    const Anim& a = AnimOf(level, anim);
    bool drowns = false;
    for (int c = 0; c < a.change_count; ++c) {
      const AnimStateChange& change = level.changes.at(a.first_change + c);
      drowns |= change.goal_state == kStateUnderwaterDeath &&
                level.anims.at(level.ranges.at(change.first_range).next_anim).state ==
                    kStateUnderwaterDeath;
    }
    EXPECT_TRUE(drowns) << anim;
    EXPECT_GE(a.next_anim, base);
  }
}

// The climb out of the water moves nothing itself (the code has already put the player on the
// ledge) and ends with the feet on it, the hands free.
TEST(PlayerFigure, ClimbOutEndsStandingWhereThePlayerIs) {
  const LevelDescription level = FigureLevel();
  const Anim& anim = AnimOf(level, kAnimClimbOut.anim);
  ASSERT_EQ(anim.command_count, 1);
  EXPECT_EQ(level.commands.at(anim.first_command), kCommandEmptyHands);
  const int keys = (anim.last_frame - anim.first_frame) / anim.interval;
  EXPECT_EQ(KeyFrameOf(level, kAnimClimbOut.anim, keys)[3], 0);
  EXPECT_GT(KeyFrameOf(level, kAnimClimbOut.anim, 0)[3], 0) << "starts low in the water";
}

// The moves the vaults and climbs end with agree with the heights the code lifts the player
// by, and the hanging frames hold the hands at the ledge.
TEST(PlayerFigure, ClimbsEndOnTheLedgeTheCodeMeasured) {
  struct Case {
    int anim;
    int16_t rise;
  };
  const Case cases[] = {
      {kAnimVaultTwoClicks.anim, -512},
      {kAnimVaultThreeClicks.anim, -768},
      {31, tools::kPlayerHangTop},  // climbing up from hanging
  };
  const LevelDescription level = FigureLevel();
  for (const Case& c : cases) {
    const Anim& anim = AnimOf(level, c.anim);
    ASSERT_EQ(anim.command_count, 2) << c.anim;
    const int16_t* command = level.commands.data() + anim.first_command;
    EXPECT_EQ(command[0], kCommandSetPosition) << c.anim;
    EXPECT_EQ(command[2], c.rise) << c.anim;
    EXPECT_EQ(command[3], tools::kPlayerClimbReach) << c.anim;
    EXPECT_EQ(command[4], kCommandEmptyHands) << c.anim;
    EXPECT_EQ(AnimOf(level, anim.next_anim - PlayerRecord(level).anim_index).state, kStateStop);
  }
  for (int anim : {int(kAnimHangStill.anim), int(kAnimGrabFree.anim), 29, 30}) {
    const int keys = (AnimOf(level, anim).last_frame - AnimOf(level, anim).first_frame) /
                     AnimOf(level, anim).interval;
    EXPECT_EQ(KeyFrameOf(level, anim, keys)[2], tools::kPlayerHangTop) << anim;
  }
  EXPECT_EQ(KeyFrameOf(level, kAnimLetGo.anim, 0)[2], tools::kPlayerUpJumpTop);
  // Standing frames put the feet on the floor.
  EXPECT_EQ(KeyFrameOf(level, kAnimStandStill.anim, 0)[3], 0);
}

// Every animation the code starts with the hands busy leads back to the player's resting
// animation only through one that frees them: no path from the entry (animation ends and
// state changes) reaches the rest while skipping the empty-hands command.
TEST(PlayerFigure, EveryBusyHandedSequenceFreesTheHands) {
  struct Case {
    int entry;
    int rest;  // standing on land, or stopped under water
  };
  const Case cases[] = {
      {kAnimVaultTwoClicks.anim, kAnimStandStill.anim},
      {kAnimVaultThreeClicks.anim, kAnimStandStill.anim},
      {kAnimGrabWall.anim, kAnimStandStill.anim},
      {kAnimGrabFree.anim, kAnimStandStill.anim},
      {kAnimClimbOut.anim, kAnimStandStill.anim},
      {43, kAnimStandStill.anim},       // ready at a block
      {37, kAnimStandStill.anim},       // pick-up
      {38, kAnimStandStill.anim},       // switch on
      {39, kAnimStandStill.anim},       // switch off
      {40, kAnimStandStill.anim},       // key
      {41, kAnimStandStill.anim},       // puzzle piece
      {46, kAnimStandStill.anim},       // transmuter
      {130, kAnimUnderwaterStop.anim},  // pick-up under water
  };
  const LevelDescription level = FigureLevel();
  const int base = PlayerRecord(level).anim_index;
  const auto frees = [&level](const Anim& anim) {
    for (int c = 0, at = anim.first_command; c < anim.command_count; ++c) {
      const int16_t code = level.commands.at(static_cast<size_t>(at));
      if (code == kCommandEmptyHands) return true;
      at += 1 + kAnimCommandOperands[code];
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::vector<int> open = {base + c.entry};
    std::set<int> seen;
    bool freed_somewhere = false;
    while (!open.empty()) {
      const int a = open.back();
      open.pop_back();
      if (!seen.insert(a).second) continue;
      ASSERT_NE(a, base + c.rest) << "the rest is reached with the hands busy";
      const Anim& anim = level.anims.at(static_cast<size_t>(a));
      if (frees(anim)) {
        freed_somewhere = true;
        continue;
      }
      open.push_back(anim.next_anim);
      for (int n = 0; n < anim.change_count; ++n) {
        const AnimStateChange& change = level.changes.at(anim.first_change + n);
        for (int r = 0; r < change.range_count; ++r)
          open.push_back(level.ranges.at(change.first_range + r).next_anim);
      }
    }
    EXPECT_TRUE(freed_somewhere);
  }
  // The under-water switch drives the player from stopping into its pull, which frees them.
  bool pull_freed = false;
  const Anim& stop = AnimOf(level, kAnimUnderwaterStop.anim);
  for (int n = 0; n < stop.change_count; ++n) {
    const AnimStateChange& change = level.changes.at(stop.first_change + n);
    if (change.goal_state != kStateSwitchOn) continue;
    const Anim& pull = level.anims.at(level.ranges.at(change.first_range).next_anim);
    pull_freed = pull.state == kStateSwitchOn && frees(pull) && pull.next_anim == base + 108;
  }
  EXPECT_TRUE(pull_freed);
}

// The roll ends turned half round: its animation names the turn-round flip effect on a frame
// it plays.
TEST(PlayerFigure, TheRollTurnsThePlayerRound) {
  const LevelDescription level = FigureLevel();
  const Anim& roll = AnimOf(level, kAnimRoll.anim);
  bool turns = false;
  for (int c = 0, at = roll.first_command; c < roll.command_count; ++c) {
    const int16_t* command = level.commands.data() + at;
    turns |= command[0] == kCommandFlipEffect && command[2] == 0 && command[1] > roll.first_frame &&
             command[1] <= roll.last_frame;
    at += 1 + kAnimCommandOperands[command[0]];
  }
  EXPECT_TRUE(turns);
}

}  // namespace

namespace {

// Treading and the surface strokes hold the body across the surface (the player's position):
// the head above it, the hips and legs below.
TEST(PlayerFigure, SurfacePosesStraddleTheWater) {
  const LevelDescription level = FigureLevel();
  for (int anim : {114, 115, 116, 117, 118}) {
    const int16_t* key = KeyFrameOf(level, anim, 0);
    EXPECT_LT(key[2], -50) << anim << ": the head is out of the water";
    EXPECT_GT(key[3], 200) << anim << ": the legs hang in it";
    EXPECT_GT(key[7], 0) << anim << ": the hips are under the surface";
  }
}

}  // namespace

// The gun objects: the player's fifteen slots each, guns where the gun code swaps meshes in,
// and a keyframe for every arm frame number the gun code steps through.
namespace {

const ObjectRecord* GunRecordOf(const LevelDescription& level, int object) {
  for (const ObjectRecord& o : level.objects) {
    if (o.object_number == object) return &o;
  }
  return nullptr;
}

// Vertex count of mesh `slot` of an object, from its encoded mesh words: centre (3), radius,
// flags, then the vertex count.
int VerticesOf(const LevelDescription& level, const ObjectRecord& o, int slot) {
  const int32_t at = level.mesh_pointers.at(static_cast<size_t>(o.first_mesh + slot)) / 2;
  return level.mesh_words.at(static_cast<size_t>(at + 5));
}

// Pitch of mesh `slot` in keyframe `frame` of an object's frames, in degrees.
double ArmPitch(const LevelDescription& level, const ObjectRecord& o, int frame, int slot) {
  const size_t at =
      static_cast<size_t>(o.frame_offset / 2 + frame * FrameWords(15) + 10 + 2 * slot);
  const uint32_t packed = static_cast<uint16_t>(level.frames.at(at)) |
                          static_cast<uint32_t>(static_cast<uint16_t>(level.frames.at(at + 1)))
                              << 16;
  const int16_t pitch = static_cast<int16_t>(((packed >> 20) & 0x3FF) << 6);
  return pitch * 360.0 / 65536;
}

}  // namespace

TEST(PlayerFigure, GunFiguresCarryTheGunsAndEveryArmFrame) {
  LevelDescription level = FigureLevel();
  tools::AddGunFigures(level);
  EXPECT_EQ(tools::CheckLevel(level), std::vector<std::string>{});
  const ObjectRecord* player = GunRecordOf(level, kPlayerObject);
  ASSERT_NE(player, nullptr);
  struct Case {
    int object;
    std::vector<int> gun_slots;  // slots that carry more than the body part
    int frames;                  // keyframes the gun code may pose from
  };
  const Case cases[] = {
      {kPistolsObject, {kLeftThighSlot, kRightThighSlot, kRightHandSlot, kLeftHandSlot}, 34},
      {kShotgunObject, {kTorsoSlot, kRightHandSlot}, 127},
      {kMagnumsObject, {kLeftThighSlot, kRightThighSlot, kRightHandSlot, kLeftHandSlot}, 1},
      {kUzisObject, {kLeftThighSlot, kRightThighSlot, kRightHandSlot, kLeftHandSlot, kHeadSlot}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const ObjectRecord* o = GunRecordOf(level, c.object);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mesh_count, kPlayerMeshSlots);
    for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
      const bool gun = std::find(c.gun_slots.begin(), c.gun_slots.end(), slot) != c.gun_slots.end();
      EXPECT_EQ(VerticesOf(level, *o, slot) > VerticesOf(level, *player, slot), gun) << slot;
    }
    const Anim& anim = level.anims.at(static_cast<size_t>(o->anim_index));
    EXPECT_EQ(anim.frame_base, o->frame_offset);
    EXPECT_EQ(anim.last_frame - anim.first_frame + 1, c.frames);
  }
  // The aimed frames hold the arms out in front; the rests and the holster reach hang them.
  const ObjectRecord& pistols = *GunRecordOf(level, kPistolsObject);
  const ObjectRecord& shotgun = *GunRecordOf(level, kShotgunObject);
  constexpr int kRightUpper = 8, kLeftUpper = 11;
  for (const int slot : {kRightUpper, kLeftUpper}) {
    EXPECT_NEAR(ArmPitch(level, pistols, 4, slot), 90, 1);
    EXPECT_NEAR(ArmPitch(level, pistols, 33, slot), 90, 1);
    EXPECT_LT(ArmPitch(level, pistols, 0, slot), 45);
    EXPECT_LT(ArmPitch(level, pistols, 12, slot), 0);
    EXPECT_GT(ArmPitch(level, pistols, 24, slot), 95);
    EXPECT_NEAR(ArmPitch(level, shotgun, 47, slot), 88, 1);
    EXPECT_GT(ArmPitch(level, shotgun, 23, slot), 150);
    EXPECT_GT(ArmPitch(level, shotgun, 101, slot), 150);
    EXPECT_NEAR(ArmPitch(level, shotgun, 113, slot), 0, 1);
  }
  const ObjectRecord* flash = GunRecordOf(level, 166);
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->mesh_count, 1);
}
