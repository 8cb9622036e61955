// The inventory ring's objects for our levels: the passport with its covers and pages, the
// compass with its lid and needle, the guns, ammunition, grenade, medipacks, keys, puzzle
// items, pick-ups and the option objects, each a few coloured boxes with the keyframes the
// ring steps through (one per frame of the object's own animation), and the game font.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/level_writer.h"

namespace tools::demo {

// Ring objects the generator makes, in the order it adds them.
std::vector<int16_t> RingObjectNumbers();

// Appends every ring object to the level (meshes, bones, frames, one animation each) with
// colours of the demo palette.
void AddRingObjects(LevelDescription& level);

// Appends the game font as a texture page of its own and the font object's sprites, glyphs
// drawn in `ink`.
void AddRingFont(LevelDescription& level, uint8_t ink);

}  // namespace tools::demo
