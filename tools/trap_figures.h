// Figures for traps and moving scenery: meshes of one colour each and an animation set of
// any number of states, rests and moves, with the state changes between them; and sprite
// runs for the trap effects (flames, embers, dart puffs).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/level_writer.h"

namespace tools {

// One animation of a figure. Animation numbers are counted from the figure's first.
struct FigureAnim {
  int16_t state = 0;
  int16_t frames = 2;  // a rest lasts two frames so a change can be looked for inside it
  int next = 0;        // the animation that follows the last frame
  struct Change {
    int16_t goal;
    int to;
  };
  std::vector<Change> changes;  // taken on any frame
  int32_t speed = 0;            // world units a frame along the heading
  bool deactivate = false;      // the item tells its control it is done at the end
  ShortVector from{}, to{};     // where the root sits at the first and at the last frame
  int16_t turn = 0;             // turn of mesh 1 about x at the last frame, 1024ths of a turn
};

struct StateFigure {
  int object = 0;
  // Mesh 0 is the root; mesh n > 0 hangs from mesh n - 1 at bones[n - 1].
  std::vector<ObjectMesh> meshes;
  std::vector<ShortVector> bones;
  std::vector<FigureAnim> anims;
};

// Appends the figure's meshes, bones and animations and its object row.
void AddStateFigure(LevelDescription& level, const StateFigure& figure);

// Figures of the trap kinds, their states as their controls step them.
StateFigure FallingBlockFigure(int object);    // 0 rest, 1 shaking, 2 falling, 3 landed
StateFigure SwingingBladeFigure(int object);   // 0 still, 2 swinging
StateFigure SpikesFigure(int object);          // one rest
StateFigure RollingBallFigure(int object);     // 0 rest, 1 rolling
StateFigure DartFigure(int object);            // one flight
StateFigure DartEmitterFigure(int object);     // 0 idle, 1 firing
StateFigure TwinBladeFigure(int object);       // 0 still, 1 working; two meshes
StateFigure FallingSwordFigure(int object);    // one pose
StateFigure HammerFigure(int object);          // 0 idle, 1 raised, 2 strike, 3 struck
StateFigure LightningFigure(int object, int meshes);
StateFigure FallingCeilingFigure(int object);  // 0 waiting, 1 falling, 2 landed
StateFigure LavaWallFigure(int object);
StateFigure StillFigure(int object, ObjectMesh mesh);  // one rest in state 0
StateFigure StagedFigure(int object);          // 0 to 3 by goals, 3 runs on into 4
StateFigure OnePassFigure(int object);         // 1, 2, 3 by goals

// The sprites of an effect kind, one per frame (appended to the level's sprite textures).
void AddSpriteRun(LevelDescription& level, int object, const std::vector<SpriteTexture>& frames);

}  // namespace tools
