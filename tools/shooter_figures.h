// Figures of the winged shooters, the centaur, its statue and the mummy, with their
// animations in the order their code counts them from each kind's first.
#pragma once

#include <cstdint>

#include "tools/creature_figure.h"

namespace tools {

// States of the winged shooter (objects 20-22 share one figure).
inline constexpr int16_t kShooterStand = 1;
inline constexpr int16_t kShooterWalk = 2;
inline constexpr int16_t kShooterRun = 3;
inline constexpr int16_t kShooterSwipe = 4;
inline constexpr int16_t kShooterWait = 6;
inline constexpr int16_t kShooterRunSwipe = 7;
inline constexpr int16_t kShooterMaul = 8;
inline constexpr int16_t kShooterAimRight = 9;
inline constexpr int16_t kShooterAimLeft = 10;
inline constexpr int16_t kShooterShoot = 11;
inline constexpr int16_t kShooterRecover = 12;
inline constexpr int16_t kShooterFly = 13;
inline constexpr int kShooterMeshes = 21;  // wings are meshes 15-20
CreatureFigure WingedShooterFigure(int object);

// States of the centaur; animation 7 is the pose it stands in inside a statue, of
// `stone_frames` frames (the statue puts it on frame 36), animation 8 its death.
inline constexpr int16_t kCentaurStand = 1;
inline constexpr int16_t kCentaurShoot = 2;
inline constexpr int16_t kCentaurRun = 3;
inline constexpr int16_t kCentaurAim = 4;
inline constexpr int16_t kCentaurDeath = 5;
inline constexpr int16_t kCentaurRear = 6;
inline constexpr int kCentaurMeshes = 18;
inline constexpr int kCentaurStoneAnim = 7;
inline constexpr int kCentaurDeathAnim = 8;
CreatureFigure CentaurFigure(int16_t stone_frames = 40);

// The statue (object 161): six blocks that crumble.
inline constexpr int kStatueMeshes = 6;
CreatureFigure StatueFigure();

// The mummy: standing (state 1) and its fall (state 2, ending deactivated).
inline constexpr int16_t kMummyStand = 1;
inline constexpr int16_t kMummyFall = 2;
CreatureFigure MummyFigure();

}  // namespace tools
