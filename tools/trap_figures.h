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
  int16_t turn_from = 0;        // and at the first
  bool swing = false;           // the turn slows towards both ends, as a pendulum's does
};

struct StateFigure {
  int object = 0;
  // Mesh 0 is the root; mesh n > 0 hangs from mesh n - 1 at bones[n - 1].
  std::vector<ObjectMesh> meshes;
  std::vector<ShortVector> bones;
  std::vector<FigureAnim> anims;
  // The box every keyframe gives as the figure's bounds (before the root offset); empty:
  // mesh 0's.
  std::vector<ShortVector> bounds;
};

// Appends the figure's meshes, bones and animations and its object row.
void AddStateFigure(LevelDescription& level, const StateFigure& figure);

// Meshes of the trap figures, lit by stored shades as the level's items are. Faces are wound
// to be seen from outside.
// A ball of `radius` about `centre` in bands of two colours, so that its rolling shows.
ObjectMesh BallMesh(int16_t radius, ShortVector centre, int16_t colour, int16_t band);
// A bed of `rows` x `rows` pointed spikes on a plate `half` wide each side, `height` tall.
ObjectMesh SpikeBedMesh(int16_t half, int16_t height, int rows, int16_t plate, int16_t spike);
// A crescent blade in the y-z plane, its edge downward, hanging from its origin: the edge
// runs `reach` each side and lies `drop` below the origin at its middle.
ObjectMesh BladeMesh(int16_t reach, int16_t drop, int16_t colour, int16_t edge);

// Figures of the trap kinds, their states as their controls step them.
StateFigure FallingBlockFigure(int object);    // 0 rest, 1 shaking, 2 falling, 3 landed
// A pendulum hung from the ceiling `hang` above its item: a bracket (mesh 0), a rod (1) turning
// about x, and the blade (2) at the rod's end; it swings across its heading, to and fro.
StateFigure SwingingBladeFigure(int object, int16_t hang = 2048);  // 0 still, 2 swinging
StateFigure SpikesFigure(int object);          // one rest
// The ball (mesh 1) turns about its middle as it rolls, once for each of its turns' length.
StateFigure RollingBallFigure(int object);     // 0 rest, 1 rolling
// A dart lit by its room's lights (the emitter makes darts so), unlike the rest.
StateFigure DartFigure(int object);            // one flight
StateFigure DartEmitterFigure(int object);     // 0 idle, 1 firing
StateFigure TwinBladeFigure(int object);       // 0 still, 1 working; two meshes
StateFigure FallingSwordFigure(int object);    // one pose
StateFigure HammerFigure(int object);          // 0 idle, 1 raised, 2 strike, 3 struck
StateFigure LightningFigure(int object, int meshes);
// The demo's emitter: a glowing coil hung below a ceiling mount, one mesh.
StateFigure LightningCoilFigure(int object);
// A pot to shoot: an eight-sided jar.
StateFigure PotFigure(int object, int16_t colour, int16_t rim);
StateFigure FallingCeilingFigure(int object);  // 0 waiting, 1 falling, 2 landed
StateFigure LavaWallFigure(int object);
StateFigure StillFigure(int object, ObjectMesh mesh);  // one rest in state 0
StateFigure StagedFigure(int object);          // 0 to 3 by goals, 3 runs on into 4
StateFigure OnePassFigure(int object);         // 1, 2, 3 by goals

// The sprites of an effect kind, one per frame (appended to the level's sprite textures).
void AddSpriteRun(LevelDescription& level, int object, const std::vector<SpriteTexture>& frames);

}  // namespace tools
