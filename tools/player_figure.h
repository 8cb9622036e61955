// The player's figure for our levels: fifteen box meshes on the player's skeleton and an
// animation set whose animation numbers, frame numbers, states, state changes and commands
// are the ones the player code starts and compares directly.
#pragma once

#include <cstdint>

#include "tools/level_writer.h"

namespace tools {

// Height of the hands above the player's position while hanging or reaching: a ledge the
// player hangs from lies this far above the position.
inline constexpr int16_t kPlayerHangTop = -760;
// Height of the hands above the position in the upward jump: the jump that a ledge 897 to
// 1920 above asks for lifts the feet at least 801 to 818 short of the ledge, so hands this
// high pass it.
inline constexpr int16_t kPlayerUpJumpTop = -840;
// Forward step of the climb from a ledge and of the vaults, in the player's own frame.
inline constexpr int16_t kPlayerClimbReach = 200;
// Fall and forward speeds set by the jump commands. The forward speed stays below the
// collision radius (100), so a jump never carries the body's middle past the wall its front
// probe has not yet met.
inline constexpr int16_t kPlayerRunJumpFall = -42;
inline constexpr int16_t kPlayerRunJumpSpeed = 90;
inline constexpr int16_t kPlayerUpJumpFall = -48;
// Ground speeds of the walk and the run (world units a frame).
inline constexpr int16_t kPlayerWalkSpeed = 16;
inline constexpr int16_t kPlayerRunSpeed = 48;

// Replaces object 0 of the level with the player's figure and appends its animation set;
// the object's first animation becomes animation 0 of the set.
void AddPlayerFigure(LevelDescription& level);

// The object kind of the player's mirrored double.
inline constexpr int kDoubleObject = 6;
// Adds (or replaces) the double's object: the player's skeleton with meshes of its own in
// greys, posed by the player's animation set. The level must have the player's figure.
void AddPlayerDoubleFigure(LevelDescription& level);

// The gun objects the player's guns take their meshes and arm keyframes from (pistols,
// shotgun, magnums, uzis) and the gun flash. The hand guns' arm frames are the pistols'.
inline constexpr int16_t kPistolsObjectNumber = 1;
inline constexpr int16_t kShotgunObjectNumber = 2;
inline constexpr int16_t kMagnumsObjectNumber = 3;
inline constexpr int16_t kUzisObjectNumber = 4;
inline constexpr int16_t kGunFlashObjectNumber = 166;
void AddGunFigures(LevelDescription& level);

}  // namespace tools
