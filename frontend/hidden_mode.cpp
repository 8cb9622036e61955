#include "frontend/hidden_mode.h"

#include <iterator>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "world/level_types.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

CheatWatchState CheatWatch;

namespace {

// The player's move states the sequence is made of.
constexpr int16_t kStop = 2;
constexpr int16_t kForwardJump = 3;
constexpr int16_t kTurnRight = 6;
constexpr int16_t kTurnLeft = 7;
constexpr int16_t kJumpCrouch = 15;
constexpr int16_t kWalkBack = 16;
constexpr int16_t kFastTurn = 20;
constexpr int16_t kStepRight = 21;
constexpr int16_t kStepLeft = 22;
constexpr int16_t kBackJump = 25;
constexpr int16_t kNoMove = -1;

// Left, right, left, back, then a turn of more than a turn and a quarter either way, then a
// crouch for a jump: a forward jump finishes the level, a back jump brings the guns.
struct CheatStep {
  int16_t expected;
  int32_t next;
  int16_t alternative;  // the fourth step's second way on
  int32_t alternative_next;
  int16_t held;  // the move that led here, which may go on without breaking the sequence
};
constexpr CheatStep kCheatSteps[] = {
    {kStepLeft, 1, kNoMove, 0, kNoMove},                                        // 0 idle
    {kStepRight, 2, kNoMove, 0, kStepLeft},                                     // 1
    {kStepLeft, 3, kNoMove, 0, kStepRight},                                     // 2
    {kWalkBack, 4, kNoMove, 0, kStepLeft},                                      // 3
    {kTurnLeft, kCheatTurningLeft, kTurnRight, kCheatTurningRight, kWalkBack},  // 4
};
constexpr CheatStep kAfterTurnStep = {kJumpCrouch, kCheatArmed, kNoMove, 0, kNoMove};

constexpr int32_t kTurnNeeded = 0x14000;  // a full turn and a quarter
// The armed detector waits until the player is coming down from the jump.
constexpr int16_t kArmedFallSpeed = 1;
constexpr int16_t kShotgunPickup = 85;
constexpr int16_t kMagnumPickup = 86;
constexpr int16_t kUziPickup = 87;
constexpr int32_t kShotgunRounds = 500;
constexpr int32_t kMagnumRounds = 500;
constexpr int32_t kUziRounds = 5000;
constexpr int32_t kArsenalSound = 7;

void CompareMove(const CheatStep& step, int16_t move) {
  if (move == step.expected) {
    CheatWatch.state = step.next;
  } else if (step.alternative != kNoMove && move == step.alternative) {
    CheatWatch.state = step.alternative_next;
  } else if (CheatWatch.state != kCheatIdle && move != kStop && move != step.held) {
    CheatWatch.state = kCheatIdle;
    return;
  } else {
    return;
  }
  if (CheatWatch.state == kCheatTurningLeft || CheatWatch.state == kCheatTurningRight) {
    CheatWatch.turn = 0;
    CheatWatch.last_heading = PlayerItem->pos.y_rot;
  }
}

void Turning(int16_t move, int16_t turn_move, int32_t direction) {
  if (move == turn_move || move == kFastTurn) {
    const uint16_t heading = PlayerItem->pos.y_rot;
    CheatWatch.turn += static_cast<int16_t>(heading - CheatWatch.last_heading);
    CheatWatch.last_heading = heading;
    return;
  }
  CheatWatch.state = CheatWatch.turn * direction > kTurnNeeded ? kCheatTurned : kCheatIdle;
}

void GiveArsenal() {
  AddInventoryItem(kShotgunPickup);
  AddInventoryItem(kMagnumPickup);
  AddInventoryItem(kUziPickup);
  Player.shotgun_ammo.ammo = kShotgunRounds;
  Player.magnum_ammo.ammo = kMagnumRounds;
  Player.uzi_ammo.ammo = kUziRounds;
  PlaySoundEffect(kArsenalSound, nullptr, kSoundAnywhere);
}

void Armed(int16_t move) {
  if (PlayerItem->fall_speed < kArmedFallSpeed) return;
  CheatWatch.last_move = move;
  if (move == kForwardJump) {
    LevelComplete = 1;
  } else if (move == kBackJump) {
    GiveArsenal();
  }
  CheatWatch.state = kCheatIdle;
}

}  // namespace

void WatchCheatSequence() {
  if (CurrentLevel == kTrainingLevel || !PlayerItem) return;
  const int16_t move = PlayerItem->current_anim_state;
  const int32_t state = CheatWatch.state;
  if (state >= 0 && state < static_cast<int32_t>(std::size(kCheatSteps))) {
    CompareMove(kCheatSteps[state], move);
  } else if (state == kCheatTurningLeft) {
    Turning(move, kTurnLeft, -1);
  } else if (state == kCheatTurningRight) {
    Turning(move, kTurnRight, 1);
  } else if (state == kCheatTurned) {
    CompareMove(kAfterTurnStep, move);
  } else if (state == kCheatArmed) {
    Armed(move);
  } else {
    CheatWatch.state = kCheatIdle;
  }
}
