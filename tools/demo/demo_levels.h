// The demo data's levels: the title level, the training level and the first levels of the
// level sequence, each a few rooms that show what the engine does (doorways, water, slopes,
// steps, ledges) made from room plans, our textures and palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/world_map.h"
#include "tools/level_writer.h"

namespace tools::demo {

struct DemoLevel {
  int number;        // level number of the level sequence (20 the title level)
  std::string file;  // on the data drive
  LevelDescription level;
  std::vector<RoomPlan> rooms;
};

// A recorded demo: where the player starts, then what is held for how many game frames.
struct DemoStep {
  int frames;
  int32_t input;  // input word bits
};
// The demo block's bytes: seven placement words (x, y, z, three rotations, room), one input
// word per game frame, and -1 at the end.
std::vector<uint8_t> RecordDemo(const ItemRecord& start, const std::vector<DemoStep>& steps);

// The level of a number the demo data carries: 0 (training), 1, 2, 3 or 20 (title).
DemoLevel MakeDemoLevel(int number);
// Every level the demo data carries, in level order.
std::vector<int> DemoLevelNumbers();

}  // namespace tools::demo
