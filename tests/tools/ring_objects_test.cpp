// The ring objects made for our levels: every object a ring record names is there, with a
// keyframe for every frame of the record's own animation, and the levels load with them.
#include "tools/demo/ring_objects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/inventory.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/demo/art.h"
#include "world/level_data.h"

namespace {

TEST(RingObjects, EveryRecordsObjectHasAKeyframeForEachOfItsFrames) {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::demo::AddRingObjects(level);
  tools::demo::AddRingFont(level, 200);
  EXPECT_TRUE(tools::CheckLevel(level).empty());
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  ResetInventoryItems();
  const std::vector<int16_t> made = tools::demo::RingObjectNumbers();
  for (const int16_t object :
       {71,  72,  73,  81,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
        107, 108, 109, 114, 115, 116, 117, 127, 133, 134, 135, 136, 148, 149, 150}) {
    EXPECT_NE(std::find(made.begin(), made.end(), object), made.end()) << object;
    const ObjectType& type = ObjectTypeTable[object];
    ASSERT_TRUE(type.flags & kObjectLoaded) << object;
    ASSERT_GT(type.mesh_count, 0) << object;
    const InventoryItem* item = InventoryItemOf(object);
    ASSERT_NE(item, nullptr) << object;
    const int64_t last = type.frame_base + int64_t{item->frame_count} * FrameWords(type.mesh_count);
    EXPECT_LE(last, FrameWordCount) << object;
  }
  // The meshes the passport's and the compass's masks name, and the compass needle three
  // meshes from the end.
  EXPECT_EQ(ObjectTypeTable[71].mesh_count, 7);
  EXPECT_EQ(ObjectTypeTable[81].mesh_count, 7);
  EXPECT_EQ(ObjectTypeTable[72].mesh_count, 6);
  // The font object is a sprite sequence with a glyph per character of the font.
  EXPECT_EQ(ObjectTypeTable[190].mesh_count, -110);
}

}  // namespace
