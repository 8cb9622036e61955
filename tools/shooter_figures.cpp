/*
 * Builds each creature's figure by handing KindFigure an object number, a mesh count and a list of
 * animations. A list entry's place is its animation number, so adding or moving an entry renumbers
 * those after it.
 */
#include "tools/shooter_figures.h"

namespace tools {

// State and animation numbers differ here: the running swipe is state 7 but animation 5.
CreatureFigure WingedShooterFigure(int object) {
  return KindFigure(object, kShooterMeshes,
                    {{kShooterStand},
                     {kShooterWalk, 15},
                     {kShooterRun, 40},
                     {kShooterSwipe, 0, 4, 0},
                     {kShooterWait},
                     {kShooterRunSwipe, 40, 4, 2},
                     {kShooterMaul, 0, 4, 0},
                     {kShooterAimRight},
                     {kShooterAimLeft},
                     {kShooterShoot, 0, 4, 0},
                     {kShooterRecover, 0, 2, 0},
                     {kShooterFly, 60}});
}

CreatureFigure CentaurFigure(int16_t stone_frames) {
  // The two repeated stands fill places 5 and 6, so that the stone pose lands on kCentaurStoneAnim
  // (7) and the death on kCentaurDeathAnim (8).
  return KindFigure(23, kCentaurMeshes,
                    {{kCentaurStand},
                     {kCentaurShoot, 0, 4, 3},
                     {kCentaurRun, 50},
                     {kCentaurAim},
                     {kCentaurRear, 0, 4, 0},
                     {kCentaurStand},
                     {kCentaurStand},
                     {kCentaurStand, 0, stone_frames},
                     {kCentaurDeath, 0, 8, -1, true}});
}

CreatureFigure StatueFigure() {
  return KindFigure(161, kStatueMeshes, {{1}});
}

CreatureFigure MummyFigure() {
  return KindFigure(24, 15, {{kMummyStand}, {kMummyFall, 0, 8, -1, true}});
}

}  // namespace tools
