// Figures for the level's moving scenery: one mesh per object and an animation set that
// rests in one of two states and moves between them, as doors and switches do.
#pragma once

#include <cstdint>

#include "tools/level_writer.h"

namespace tools {

// Animations, counted from the object's first: 0 rest in `first_state`, 1 the move to the
// other rest (in `second_state` from its first frame), 2 rest in `second_state`, 3 the move
// back (in `first_state`). A goal of the other state starts the move from a rest.
struct TwoStateFigure {
  int object = 0;
  ObjectMesh mesh;
  int16_t first_state = 0;
  int16_t second_state = 1;
  ShortVector first_offset{};  // where the mesh sits in each rest
  ShortVector second_offset{};
  int16_t move_frames = 16;
  // The moves end by deactivating the item, as a switch tells its trigger it is done.
  bool moves_deactivate = false;
};

// Appends the figure's mesh and animations and its object row.
void AddTwoStateFigure(LevelDescription& level, const TwoStateFigure& figure);

// A box mesh of one colour between the two corners.
ObjectMesh SlabMesh(ShortVector low, ShortVector high, int16_t colour);
// The same box with corner normals instead of stored shades, for meshes that are also drawn
// lit by a room's lights (the pieces an item bursts into).
ObjectMesh LitSlabMesh(ShortVector low, ShortVector high, int16_t colour);

// A door panel filling the square's side against the heading, rising 1024 to open.
TwoStateFigure DoorFigure(int object);
// A lever on the wall ahead of the square's middle, down in state 0 and up at rest (state 1).
TwoStateFigure SwitchFigure(int object);

// A keyhole plate on the wall ahead of the square's middle, where a lever would be; it
// rests in state 0.
TwoStateFigure KeyholeFigure(int object);
// A puzzle hole: a recess in a block against the wall ahead. The filled kind (the hole's
// kind + 4) shows the piece in it.
TwoStateFigure PuzzleHoleFigure(int object, bool filled);

// Pick-ups are drawn as one sprite of the level's sprite textures.
void AddPickupSprite(LevelDescription& level, int object, int16_t sprite);

// Blocks that travel with their item: the mesh stays put in its frames and each move
// carries the item one square along or against its heading in 60 frames, as the player's
// push and pull animations last, ending with the item deactivated.
//
// A movable block (kinds 48 to 51): animation 0 rests in state 1; a goal of 2 starts
// animation 1, the push (state 2, ahead), a goal of 3 animation 2, the pull (state 3, back).
void AddMovableBlockFigure(LevelDescription& level, int object);
// A raising block (kind 52), two squares high: animation 0 rests in state 0 and 1 in state
// 1; both moves run in state 2: a goal of 1 starts animation 2 (ahead) into the rest in
// state 1, a goal of 0 there animation 3 (back) into the rest in state 0.
void AddRaisingBlockFigure(LevelDescription& level, int object);

}  // namespace tools
