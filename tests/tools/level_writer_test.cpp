// Our level writer: the rules it checks, the floor lists and zones it builds, the layout.
#include "tools/level_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/byte_reader.h"

namespace {

using tools::FloorList;
using tools::LevelDescription;

// Each rule case below breaks this level in one place and expects exactly one problem, which can
// only hold while the unbroken level has none.
TEST(LevelRules, TheMinimalLevelKeepsThemAll) {
  EXPECT_EQ(tools::CheckLevel(tools::MinimalLevel()), std::vector<std::string>{});
}

struct RuleCase {
  const char* name;
  // Damages a fresh minimal level in place. It must trip a single rule, because the whole problem
  // list is compared, not just searched.
  std::function<void(LevelDescription&)> breaks;
  const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

const RuleCase kRules[] = {
    {"FloorWordZeroUsed", [](LevelDescription& l) { l.floor_data[0] = 0x8005; },
     "floor data: word 0 must be present and unused"},
    {"ListWithoutEnd",
     [](LevelDescription& l) {
       // Deadly alone is the single word 0x8005. Overwriting it with the bare kFloorDeadly takes
       // off the 0x8000 end mark, so the list has no last entry.
       l.rooms[0].At(1, 1).floor_data_index = FloorList().Deadly().Append(l.floor_data);
       l.floor_data.back() = kFloorDeadly;
     },
     "rooms: room 0: sector (1, 1): floor data list is malformed"},
    {"UnknownEntryKind",
     [](LevelDescription& l) {
       // The end mark 0x8000 is set, so only the kind, 6, is at fault. Index 1 finds this word as
       // long as the minimal level's floor data is word 0 alone.
       l.floor_data.push_back(0x8006);
       l.rooms[0].At(1, 1).floor_data_index = 1;
     },
     "rooms: room 0: sector (1, 1): floor data list is malformed"},
    {"OpenEdgeSquare", [](LevelDescription& l) { l.rooms[0].At(0, 2).floor = 0; },
     "rooms: room 0: sector (0, 2): edge square is neither solid nor a portal"},
    {"OneSidedPortal",
     [](LevelDescription& l) {
       // The copy is taken before the door is added, so room 1 exists as a target but has no door
       // to room 0. In the other order the copy would carry the door as well.
       l.rooms.push_back(l.rooms[0]);
       l.rooms[0].doors = {{1, {}, {}}};
     },
     "rooms: room 0: door without a door back"},
    {"AsymmetricOverlaps",
     [](LevelDescription& l) {
       l.boxes.push_back(Box{0, 0, 0, 0, 0, BoxOverlapField(1, 0)});
       // The new box is number 2 and its list starts at overlap word 1, which names box 0 and ends
       // there. Neither word names box 2, so the overlap runs one way.
       l.overlaps = {OverlapWord(1, true), OverlapWord(0, true)};
     },
     "overlaps: box 2 overlaps box 0 but not the other way"},
    {"SectorBoxMissing", [](LevelDescription& l) { l.rooms[0].At(1, 1).box = 2; },
     "rooms: room 0: sector (1, 1): box out of range"},
    {"ItemOutsideItsRoom", [](LevelDescription& l) { l.items[0].z = -1; },
     "items: item 0: outside its room"},
    {"MeshPointerOutside", [](LevelDescription& l) { l.mesh_pointers[0] = 9999; },
     "mesh pointers: mesh 0 outside the mesh words"},
    {"AnimToMissingAnim", [](LevelDescription& l) { l.anims[0].next_anim = 3; },
     "animations: anim 0: next animation out of range"},
    {"ObjectMeshesMissing", [](LevelDescription& l) { l.objects[0].first_mesh = 1; },
     "objects: object 0: meshes out of range"},
    {"SampleOutsideData", [](LevelDescription& l) { l.samples.offsets[0] = 4096; },
     "sound samples: offset outside the data"},
};

class LevelRuleBroken : public testing::TestWithParam<RuleCase> {};

TEST_P(LevelRuleBroken, IsReportedNamingTheBlock) {
  LevelDescription level = tools::MinimalLevel();
  GetParam().breaks(level);
  EXPECT_EQ(tools::CheckLevel(level), std::vector<std::string>{GetParam().problem});
}

INSTANTIATE_TEST_SUITE_P(Rules, LevelRuleBroken, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           // GoogleTest builds the test's name from this, so names in kRules must
                           // be unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

TEST(FloorLists, EndWithTheLastEntrysFunctionWord) {
  // Word 0 stays unused, so the first list starts at index 1.
  std::vector<uint16_t> data{0};
  const uint16_t index =
      FloorList()
          .FloorSlope(1, -2)
          .Portal(3)
          .Trigger(2, TriggerSetupWord(0, false, 31),
                   {{kActionObject, 4}, {kActionCamera, 1, CameraActionWord(2, false, 1, false)}})
          .Append(data);
  EXPECT_EQ(index, 1);
  // The slope packs 1 and -2 as the bytes 0x01 and 0xfe. 0x8204 is function 4 with trigger type 2,
  // and its 0x8000 marks the last entry although its setup and action words still follow. The
  // setup is 31 << 9 = 0x3e00. The actions have an end mark of their own: the camera action 0x0401
  // goes without it because its extra word, 0x8202, carries it.
  EXPECT_EQ(data, (std::vector<uint16_t>{0, 0x0002, 0x01fe, 0x0001, 3, 0x8204, 0x3e00, 0x0004,
                                         0x0401, 0x8202}));
  // Ten words are already there, so the second list starts at index 10 and leaves the first one
  // untouched.
  EXPECT_EQ(FloorList().Deadly().Append(data), 10);
  EXPECT_EQ(data.back(), 0x8005);
}

TEST(Zones, FloodFillFollowsOverlapsWithinEachZoneKindsStep) {
  LevelDescription level;
  // A chain 0 - 1 - 2 - 3 whose steps are 256, 512 and 1024 units.
  level.boxes = {
      Box{0, 0, 0, 0, 0, BoxOverlapField(0, 0)}, Box{0, 0, 0, 0, -256, BoxOverlapField(1, 0)},
      Box{0, 0, 0, 0, -768, BoxOverlapField(3, 0)}, Box{0, 0, 0, 0, 256, BoxOverlapField(5, 0)}};
  // The boxes' lists start at words 0, 1, 3 and 5, and true marks the last word of each. Box 1,
  // for example, reads words 1 and 2: boxes 0 and 2.
  level.overlaps = {OverlapWord(1, true),  OverlapWord(0, false), OverlapWord(2, true),
                    OverlapWord(1, false), OverlapWord(3, true),  OverlapWord(2, true)};
  const tools::ZoneSet zones = tools::FloodFillZones(level, false);
  // Zones are numbered from 0 in box order. The first ground kind crosses the step of 256 but not
  // 512, so boxes 2 and 3 each open a new zone; the second also crosses 512 but not 1024; flying
  // ignores all three heights.
  EXPECT_EQ(zones.ground, (std::vector<int16_t>{0, 0, 1, 2}));
  EXPECT_EQ(zones.ground2, (std::vector<int16_t>{0, 0, 0, 1}));
  EXPECT_EQ(zones.fly, (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(Zones, ABuilderGivenByTheTestIsWhatGetsWritten) {
  const LevelDescription level = tools::MinimalLevel();
  const tools::WrittenLevel written =
      tools::WriteLevel(level, [](const LevelDescription&, bool flipped) {
        // Different bases show which call each written word came from.
        const int16_t base = flipped ? 20 : 10;
        return tools::ZoneSet{{base, 1}, {base, 2}, {base, 3}};
      });
  size_t zones = 0;
  for (const tools::LevelBlock& b : written.blocks) {
    // If no block had this name, the offset would stay 0 and the read would start at the version
    // word, 32, failing the comparison.
    if (b.name == "zones") zones = b.offset;
  }
  // Two zone sets of three kinds, with one 16-bit word for each of two boxes: 2 * 3 * 2 * 2 = 24
  // bytes.
  ByteReader reader(written.bytes.data() + zones, 24);
  std::vector<int16_t> words;
  for (int i = 0; i < 12; ++i) words.push_back(reader.I16());
  EXPECT_EQ(words, (std::vector<int16_t>{10, 1, 10, 2, 10, 3, 20, 1, 20, 2, 20, 3}));
}

TEST(LevelLayout, BlocksFollowInFileOrderAndSamplesMayBeLeftOut) {
  LevelDescription level = tools::MinimalLevel();
  level.has_samples = false;
  const tools::WrittenLevel written = tools::WriteLevel(level);
  const std::vector<std::string> kOrder = {"version",
                                           "texture pages",
                                           "spare word",
                                           "rooms",
                                           "floor data",
                                           "mesh words",
                                           "mesh pointers",
                                           "animations",
                                           "state changes",
                                           "change ranges",
                                           "animation commands",
                                           "bone words",
                                           "frame words",
                                           "objects",
                                           "static objects",
                                           "object textures",
                                           "sprite textures",
                                           "sprite sequences",
                                           "level cameras",
                                           "sound sources",
                                           "boxes",
                                           "overlaps",
                                           "zones",
                                           "animated textures",
                                           "items",
                                           "depth cue",
                                           "palette",
                                           "cinematic frames",
                                           "demo input"};
  std::vector<std::string> names;
  for (const tools::LevelBlock& b : written.blocks) names.push_back(b.name);
  EXPECT_EQ(names, kOrder);
  // Without samples the demo input is the last block, and it takes just two bytes.
  EXPECT_EQ(written.bytes.size(), written.blocks.back().offset + 2);
  // Strictly rising offsets also mean that each block before the last takes up space, even one
  // whose table has no entries.
  for (size_t b = 1; b < written.blocks.size(); ++b) {
    EXPECT_LT(written.blocks[b - 1].offset, written.blocks[b].offset) << written.blocks[b].name;
  }
  ByteReader reader(written.bytes.data(), written.bytes.size());
  EXPECT_EQ(reader.I32(), 32);
  EXPECT_EQ(reader.I32(), 1);  // one texture page
}

}  // namespace
