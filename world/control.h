// The control phase: whole game frames at 30 a second from the 60 Hz ticks, and the
// standard animation step of items.
#pragma once

#include <cstdint>

#include "world/level_data.h"
#include "world/level_types.h"

// Game frames still owed, 16.16; carried across calls and levels, never reset.
extern int32_t FrameAccumulator;
// One 60 Hz tick in game frames (two ticks to a frame).
inline constexpr int32_t TickRate = 0x8000;
inline constexpr int32_t kMaxControlTicks = 10;

// Runs the game frames the ticks are worth. 0 to go on; anything else ends the level's
// game loop: 1 (level finished, demo over, or a training-level save), 0x100 (idle back to
// the title) or the ring's result.
int RunControlPhase(int32_t ticks, int demo_mode);

// Where a game frame takes its input word from; the control phase passes ReadInput.
using InputReader = void (*)();
// One game frame with the given input reader: everything the control phase does in a frame.
// The frame's result as RunControlPhase gives it, 0 when the frame ran to its end.
int RunGameFrame(int demo_mode, InputReader read_input);
// One game frame whose input word is `input` where the frame would read the keyboard.
int RunGameFrameWithInput(int demo_mode, int32_t input);

// The control routine of every active item, then of every active effect.
void RunActiveControls();

void AnimateItem(Item* item);
// 1 when a state change of `anim` applies at the item's frame (the item's animation and
// frame are then switched), else 0.
int GetChange(Item* item, const Anim* anim);
// Moves the item by an offset in its own frame: x to its right, y down, z ahead.
void TranslateItem(Item* item, int32_t x, int32_t y, int32_t z);

// Calls visit(code, operands) for each command of the animation, in order; the loader has
// checked every code and operand count.
template <typename Visit>
void ForEachCommand(const Anim& anim, Visit visit) {
  const int16_t* command = AnimCommands + anim.first_command;
  for (int c = 0; c < anim.command_count; ++c) {
    const int16_t code = *command++;
    visit(code, command);
    command += kAnimCommandOperands[code];
  }
}
