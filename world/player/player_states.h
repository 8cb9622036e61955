// The player's state machine: state numbers, the two routine tables indexed by the current
// state, the land frame and the land states' routines.
#pragma once

#include <cstdint>

#include "world/collision.h"
#include "world/level_types.h"
#include "world/player/player.h"

enum PlayerState : int16_t {
  kStateWalk = 0,
  kStateRun = 1,
  kStateStop = 2,
  kStateForwardJump = 3,
  kStateIdlePose = 4,
  kStateHopBack = 5,
  kStateTurnRight = 6,
  kStateTurnLeft = 7,
  kStateDeath = 8,
  kStateFastFall = 9,
  kStateHang = 10,
  kStateReach = 11,
  kStateWallBump = 12,
  kStateUnderwaterStop = 13,
  kStateLand = 14,
  kStateJumpCrouch = 15,
  kStateWalkBack = 16,
  kStateSwim = 17,
  kStateGlide = 18,
  kStateClimbUp = 19,
  kStateFastTurn = 20,
  kStateStepRight = 21,
  kStateStepLeft = 22,
  kStateBackRoll = 23,
  kStateSlide = 24,
  kStateBackJump = 25,
  kStateRightJump = 26,
  kStateLeftJump = 27,
  kStateUpJump = 28,
  kStateFallBack = 29,
  kStateHangLeft = 30,
  kStateHangRight = 31,
  kStateSlideBack = 32,
  kStateSurfaceTread = 33,
  kStateSurfaceSwim = 34,
  kStateDive = 35,
  kStatePushBlock = 36,
  kStatePullBlock = 37,
  kStatePushPullReady = 38,
  kStatePickUp = 39,
  kStateSwitchOn = 40,
  kStateSwitchOff = 41,
  kStateUseKey = 42,
  kStateUsePuzzle = 43,
  kStateUnderwaterDeath = 44,
  kStateRoll = 45,
  kStateSpecialDeath = 46,
  kStateSurfaceBack = 47,
  kStateSurfaceLeft = 48,
  kStateSurfaceRight = 49,
  kStateTransmuteItem = 50,
  kStateTransformDeath = 51,
  kStateSwanDive = 52,
  kStateFastDive = 53,
  kStateHandstand = 54,
  kStateWaterOut = 55,
};
constexpr int kPlayerStates = 56;

// Animations and frames of the player's set that the land routines start directly.
struct PlayerAnimEntry {
  int16_t anim, frame;
};
inline constexpr PlayerAnimEntry kAnimStandStill{11, 185};
inline constexpr PlayerAnimEntry kAnimWalkStopLong{3, 74};
inline constexpr PlayerAnimEntry kAnimWalkStopShort{2, 58};
inline constexpr PlayerAnimEntry kAnimFallForward{34, 492};
inline constexpr PlayerAnimEntry kAnimFallBackward{93, 1473};
inline constexpr PlayerAnimEntry kAnimWalkStepDownLate{59, 874};
inline constexpr PlayerAnimEntry kAnimWalkStepDownEarly{60, 887};
inline constexpr PlayerAnimEntry kAnimWalkStepUpLate{58, 858};
inline constexpr PlayerAnimEntry kAnimWalkStepUpEarly{57, 844};
inline constexpr PlayerAnimEntry kAnimRunStepUpEarly{56, 837};
inline constexpr PlayerAnimEntry kAnimRunStepUpLate{55, 830};
inline constexpr PlayerAnimEntry kAnimBackStepDownLate{62, 930};
inline constexpr PlayerAnimEntry kAnimBackStepDownEarly{61, 899};
inline constexpr PlayerAnimEntry kAnimWallBumpEarly{53, 800};
inline constexpr PlayerAnimEntry kAnimWallBumpLate{54, 815};
inline constexpr PlayerAnimEntry kAnimFastFallLand{24, 358};
inline constexpr PlayerAnimEntry kAnimFastFall{32, 481};
inline constexpr PlayerAnimEntry kAnimSlide{70, 1133};
inline constexpr PlayerAnimEntry kAnimSlideBack{104, 1677};
inline constexpr PlayerAnimEntry kAnimVaultTwoClicks{50, 759};
inline constexpr PlayerAnimEntry kAnimVaultThreeClicks{42, 614};
inline constexpr PlayerAnimEntry kAnimGrabWall{96, 1493};
inline constexpr PlayerAnimEntry kAnimGrabFree{150, 3974};
inline constexpr PlayerAnimEntry kAnimGrabFromUpJump{96, 1505};
inline constexpr PlayerAnimEntry kAnimHangStill{96, 1514};
inline constexpr PlayerAnimEntry kAnimLetGo{28, 448};
inline constexpr PlayerAnimEntry kAnimRoll{146, 3857};
inline constexpr PlayerAnimEntry kAnimUnderwaterStop{108, 1736};
inline constexpr PlayerAnimEntry kAnimEnterWater{112, 1895};
inline constexpr PlayerAnimEntry kAnimSurfaceTread{114, 1937};
inline constexpr PlayerAnimEntry kAnimSurfaceDive{119, 2041};
inline constexpr PlayerAnimEntry kAnimClimbOut{111, 1849};

// Frame ranges of the walk, run and walk-back animations the collision routines read.
struct FrameRange {
  int16_t first, last;
};
inline constexpr FrameRange kWalkStopLongFrames{29, 47};
inline constexpr FrameRange kWalkStopShortFrames[2] = {{22, 28}, {48, 57}};
inline constexpr FrameRange kWalkStepDownLateFrames{28, 45};
inline constexpr FrameRange kWalkStepUpLateFrames{27, 44};
inline constexpr FrameRange kRunStepUpEarlyFrames{3, 14};
inline constexpr FrameRange kBackStepDownLateFrames{964, 993};
inline constexpr FrameRange kWallBumpEarlyFrames{0, 9};
inline constexpr FrameRange kWallBumpLateFrames{10, 21};

using PlayerRoutine = void (*)(Item* item, CollisionRecord* coll);
extern PlayerRoutine PlayerControlTable[kPlayerStates];
extern PlayerRoutine PlayerCollisionTable[kPlayerStates];
// Runs entry [current state] of the table; a state outside the tables stops the game.
void RunPlayerStateRoutine(PlayerRoutine const* table, Item* item, CollisionRecord* coll);

// The land frame.
void LandControl(Item* item, CollisionRecord* coll);

// The standard limit sets of the land collision routines.
enum class Limits { kGround, kGroundLava, kRun, kBack, kSideStep, kAir, kReach, kSlide, kCompress };
void SetLimits(CollisionRecord* coll, Limits limits);

// The shared collision tests and reactions; 1 tells the caller to stop there.
constexpr int32_t kPlayerHeight = 762;
void ProbePlayer(Item* item, CollisionRecord* coll);
int TestHitCeiling(Item* item, CollisionRecord* coll);
int DeflectEdge(Item* item, CollisionRecord* coll);
void DeflectEdgeJump(Item* item, CollisionRecord* coll);
void DeflectEdgeFall(Item* item, CollisionRecord* coll);
int TestVault(Item* item, CollisionRecord* coll);
int TestGrab(Item* item, CollisionRecord* coll);
int TestGrabUp(Item* item, CollisionRecord* coll);
void TestHang(Item* item, CollisionRecord* coll);
int TestFreeHang(Item* item, uint16_t angle);
int TestSlide(Item* item, CollisionRecord* coll);
// The heading turned to the axis whose band holds it; -1 when it lies between the bands.
struct SnapBands {
  int16_t ahead, side_low, side_high, behind;
};
inline constexpr SnapBands kVaultBands{5460, 10924, 21844, 27307};
inline constexpr SnapBands kGrabBands{6370, 10014, 22754, 26397};
int32_t SnapHeading(uint16_t heading, const SnapBands& b);
int32_t FloorAhead(Item* item, int32_t angle, int32_t distance);
int TestLandingDamage(Item* item);
// The last slide direction, kept across frames and levels.
extern int16_t LastSlideAngle;

// Land control routines named by other routines.
void WalkControl(Item* item, CollisionRecord* coll);
void RunControl(Item* item, CollisionRecord* coll);
void WalkBackControl(Item* item, CollisionRecord* coll);

// The value moves `step` toward 0, and is 0 within `dead` of it.
inline int32_t EaseToZero(int32_t value, int32_t dead, int32_t step) {
  if (value >= -dead && value <= dead) return 0;
  return value < 0 ? value + step : value - step;
}

inline void SetPlayerAnim(Item* item, PlayerAnimEntry entry) {
  SetPlayerAnim(item, entry.anim, entry.frame);
}
