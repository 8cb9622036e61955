/*
 * Checks the game's arena, which hands out memory by moving one pointer forward through a fixed
 * block. Each test gets a fresh arena of 4096 bytes; requests are rounded up to four bytes, and
 * the used and free counts must always add up to the size. Requests that do not fit end the
 * process, so those run as death tests that match the whole message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/game_system.h"

namespace {

// The exact text FatalExit leaves on the error output for a message.
testing::Matcher<const std::string&> FatalText(const std::string& message) {
  return testing::Matcher<const std::string&>(
      "\n\nKrel Zandor (build Sep 04 1997 03:47:06)\nMatrox Version 1.03\n \n" + message + "\n\n");
}

class GameArenaTest : public testing::Test {
 protected:
  void SetUp() override {
    // Start and size come first, because the reset works out the pointer and counts from them.
    GameArena.start = static_cast<uint8_t*>(std::malloc(kSize));
    GameArena.size = kSize;
    game_arena_reset();
  }
  void TearDown() override {
    std::free(GameArena.start);
    // Clears the record so no pointer to the freed block is left.
    GameArena = GameArenaRecord{};
  }
  void ExpectInvariant() {
    EXPECT_EQ(GameArena.current, GameArena.start + GameArena.used);
    EXPECT_EQ(GameArena.used + GameArena.free, GameArena.size);
  }
  static constexpr int32_t kSize = 4096;
};

TEST_F(GameArenaTest, SizesRoundUpToWholeWords) {
  struct Case {
    int32_t size, taken;
  };
  const Case cases[] = {{1, 4}, {0, 0}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {100, 100}, {101, 104}};
  for (const Case& c : cases) {
    uint8_t* const before = GameArena.current;
    const int32_t used = GameArena.used;
    // The block begins where the pointer stood before the call, even for size 0, which takes
    // nothing.
    EXPECT_EQ(game_malloc(c.size, kArenaMeshes), before) << c.size;
    EXPECT_EQ(GameArena.current - before, c.taken) << c.size;
    EXPECT_EQ(GameArena.used - used, c.taken) << c.size;
    ExpectInvariant();
  }
}

TEST_F(GameArenaTest, ReleaseGivesTheLastBlockBackAndResetEmptiesAll) {
  game_malloc(10, kArenaAnims);
  uint8_t* const second = static_cast<uint8_t*>(game_malloc(37, kArenaSampleOffsets));
  // 10 and 37 bytes took 12 and 40. Releasing the rounded 40 leaves 12 used, so the next block
  // starts where the second did.
  game_release(40);
  ExpectInvariant();
  EXPECT_EQ(GameArena.used, 12);
  EXPECT_EQ(game_malloc(8, kArenaFrames), second);
  game_arena_reset();
  EXPECT_EQ(GameArena.current, GameArena.start);
  EXPECT_EQ(GameArena.used, 0);
  EXPECT_EQ(GameArena.free, kSize);
}

TEST_F(GameArenaTest, TheLastFreeByteCanBeTakenButNoMore) {
  game_malloc(kSize - 4, kArenaRoomMesh);
  // 4092 are taken; 3 rounds to 4 and fills the arena exactly.
  game_malloc(3, kArenaRoomMesh);
  EXPECT_EQ(GameArena.free, 0);
  ExpectInvariant();
  EXPECT_EXIT(game_malloc(1, kArenaRoomInfos), testing::ExitedWithCode(1),
              FatalText("game_malloc(): OUT OF MEMORY Room Infos 4"));
}

TEST_F(GameArenaTest, OutOfMemoryNamesTheKindAndTheRoundedSize) {
  struct Case {
    int kind;
    int32_t size;
    const char* text;
  };
  // The message gives the rounded size: 4097 becomes 4100. Rounding 0x7FFFFFFF up wraps to
  // -2147483648.
  const Case cases[] = {
      {kArenaSpriteTextures, kSize + 1, "game_malloc(): OUT OF MEMORY Sprite Textures 4100"},
      {kArenaItems, 5000, "game_malloc(): OUT OF MEMORY ITEMS!! 5000"},
      {kArenaRollingBallStuff, 4097, "game_malloc(): OUT OF MEMORY Rolling Ball Stuff 4100"},
      // A negative or wrapping size is refused, never taken as a step backwards.
      {kArenaBoxes, -8, "game_malloc(): OUT OF MEMORY Boxes -8"},
      {kArenaOverlaps, 0x7FFFFFFF, "game_malloc(): OUT OF MEMORY Overlaps -2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(game_malloc(c.size, c.kind), testing::ExitedWithCode(1), FatalText(c.text))
        << c.text;
  }
}

}  // namespace
