#include "render/screen_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "display/display_layer.h"
#include "frontend/inventory.h"
#include "pc/adapter.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/screen_modes.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/screen_capture.h"
#include "tests/support/temp_dir.h"
#include "world/level_data.h"

using namespace rendertest;
using screentest::FakeBoard;
using screentest::Primitive;
using screentest::Primitives;

namespace {

// A 64 x 48 window over the coded tables; sprite 0 spans -8..8 both ways, sprite 1 -4..4
// across and -2..2 down.
class ScreenDraw : public ::testing::Test {
 protected:
  // Entries pile up until the list is reset, so each test begins with an empty one.
  void SetUp() override { ResetSortList(); }
  Target target_{64, 48};
};

// The values are narrowed to 16 bits, as they are in the list, so expected and stored words
// compare equal.
Primitive Sprite(int32_t key, int l, int t, int r, int b, int sprite, int shade) {
  return {key,
          {kPrimSprite, static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r),
           static_cast<int16_t>(b), static_cast<int16_t>(sprite), static_cast<int16_t>(shade)}};
}

Primitive Line(int32_t key, int x0, int y0, int x1, int y1, int colour) {
  return {key,
          {kPrimLine, static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
           static_cast<int16_t>(y1), static_cast<int16_t>(colour)}};
}

TEST_F(ScreenDraw, RectangleSpritesAreKeptUnlessWhollyOffTheWindow) {
  struct Case {
    int x, y, w, h;
    bool drawn;
  };
  const Case cases[] = {
      {-10, 5, 10, 4, true},                                               // right edge exactly 0
      {-11, 5, 10, 4, false},                                              // right edge -1
      {5, -4, 3, 4, true},                                                 // bottom edge exactly 0
      {5, -5, 3, 4, false},   {63, 47, 5, 5, true}, {64, 0, 5, 5, false},  // x at the window width
      {0, 48, 5, 5, false},                                                // y at the window height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    ResetSortList();
    // The third argument, 77, is the sort key itself here and is not multiplied by eight as in the
    // other routines.
    DrawScreenSpriteRect(c.x, c.y, 77, c.w, c.h, 1, 4000);
    const std::vector<Primitive> want =
        c.drawn ? std::vector{Sprite(77, c.x, c.y, c.x + c.w, c.y + c.h, 1, 4000)}
                : std::vector<Primitive>{};
    EXPECT_EQ(Primitives(), want);
  }
}

TEST_F(ScreenDraw, ScaledSpritesUseTheirExtentsInSixteenBits) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Primitive> want;
  };
  // Edges are position plus scaled extent. Sprite 0 at (20, 10) gives 12..28 and 2..18, and depth
  // 3 gives key 24. Sprite 1 doubled across is -8..8 and halved down is -1..1, hence 9..11. The
  // scaled routine divides by 8, so 0x80000 / 8 is unit scale. In the wrapping case 32765 + 8 =
  // 32773 becomes -32763 in sixteen bits, which counts as off the left side.
  const Case cases[] = {
      {"unit scale",
       [] { DrawScreenSprite(20, 10, 3, 0x10000, 0x10000, 0, 4096); },
       {Sprite(24, 12, 2, 28, 18, 0, 4096)}},
      {"x doubled, y halved",
       [] { DrawScreenSprite(20, 10, 3, 0x20000, 0x8000, 1, 100); },
       {Sprite(24, 12, 9, 28, 11, 1, 100)}},
      {"extents over 8 first",
       [] { DrawScaledScreenSprite(20, 10, 5, 0x80000, 0x80000, 0, 7); },
       {Sprite(40, 12, 2, 28, 18, 0, 7)}},
      {"right edge -1", [] { DrawScreenSprite(-9, 10, 3, 0x10000, 0x10000, 0, 4096); }, {}},
      {"left edge at the width",
       [] { DrawScreenSprite(72, 10, 3, 0x10000, 0x10000, 0, 4096); },
       {}},
      {"right edge wraps past 32767",
       [] { DrawScreenSprite(32765, 10, 3, 0x10000, 0x10000, 0, 4096); },
       {}},
      {"unknown sprite", [] { DrawScreenSprite(20, 10, 3, 0x10000, 0x10000, 9, 4096); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSortList();
    c.draw();
    EXPECT_EQ(Primitives(), c.want);
  }
}

TEST_F(ScreenDraw, LinesAndBoxesGoToTheSortListAtDepthTimesEight) {
  DrawScreenLine(3, 4, 10, 20, -2, 55);
  DrawScreenBox(5, 6, 7, 10, 4, 123);
  // The line's last point is start plus extent: 3 + 20 = 23 and 4 - 2 = 2, with key 10 * 8 = 80.
  // The box has key 7 * 8 = 56, row 24 and four corners; its colour 123 does not appear in the
  // entry.
  const std::vector<Primitive> want = {
      Line(80, 3, 4, 23, 2, 55),
      {56, {kPrimDarken, 24, 4, 5, 6, 15, 6, 15, 10, 5, 10}},
  };
  EXPECT_EQ(Primitives(), want);
}

TEST_F(ScreenDraw, TheBoardGetsItsOwnDepths) {
  FakeBoard board;
  DrawScreenSpriteRect(1, 2, 77, 10, 20, 1, 4000);
  DrawScreenSprite(20, 10, 3, 0x10000, 0x10000, 0, 4096);
  DrawScaledScreenSprite(20, 10, 5, 0x80000, 0x80000, 0, 7);
  DrawScreenLine(3, 4, 10, 20, -2, 55);
  DrawScreenBox(5, 6, 7, 10, 4, 4139);
  BlankScreen();
  // Depths by routine: the rectangle sprite keeps 77, the plain sprite's 3 arrives as 200, the
  // scaled sprite's 5 as 5 * 8 = 40, the line's 10 as 210 and the box's 7 as 250. The plain
  // sprite's shade 4096 arrives as 0, while the shades 4000 and 7 pass unchanged.
  const std::vector<std::string> want = {
      "sprite 1 2 11 22 77 1 4000", "sprite 12 2 28 18 200 0 0", "sprite 12 2 28 18 40 0 7",
      "line 3 4 23 2 210 55",       "box 5 6 15 10 250 4139",    "fade",
  };
  EXPECT_EQ(FakeBoard::calls, want);
  // With a board active nothing may reach the software list as well.
  EXPECT_EQ(SortListCount, 0);
}

TEST_F(ScreenDraw, AFrameIsEightLinesDarkInsideLightOutside) {
  // The third argument is the depth, giving key 2 * 8 = 16. Width and height are 0, and the border
  // still adds a ring from 9 to 12.
  DrawScreenFrame(10, 10, 2, 0, 0);
  const std::vector<Primitive> want = {
      Line(16, 9, 9, 12, 9, 15),   Line(16, 10, 10, 11, 10, 31), Line(16, 11, 10, 11, 11, 15),
      Line(16, 12, 9, 12, 12, 31), Line(16, 11, 11, 10, 11, 15), Line(16, 12, 12, 9, 12, 31),
      Line(16, 9, 11, 9, 10, 15),  Line(16, 10, 10, 10, 10, 31),
  };
  EXPECT_EQ(Primitives(), want);
  // Drawn, it covers x and y 9..12 and nothing else.
  SortPolyList();
  DrawPolyList();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Only the outer ring must be painted; the four pixels within it may hold anything.
      const bool inside = x >= 9 && x <= 12 && y >= 9 && y <= 12;
      const bool ring = inside && (x == 9 || x == 12 || y == 9 || y == 12);
      if (!inside) ASSERT_EQ(target_.At(x, y), kBackground) << x << "," << y;
      if (ring) ASSERT_NE(target_.At(x, y), kBackground) << x << "," << y;
    }
  }
  EXPECT_EQ(target_.At(12, 12), 31);  // the light bottom-right corner
  EXPECT_EQ(target_.At(9, 9), 15);    // the dark top-left corner
}

TEST_F(ScreenDraw, ABoxDarkensItsRectangleThroughRow24) {
  DrawScreenBox(5, 6, 0, 10, 4, 0);
  SortPolyList();
  DrawPolyList();
  const uint8_t dark = CueEntry(24, kBackground);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The right and bottom edges are exclusive: 5 + 10 leaves columns 5..14, and 6 + 4 leaves
      // rows 6..9.
      const bool inside = x >= 5 && x < 15 && y >= 6 && y < 10;
      ASSERT_EQ(target_.At(x, y), inside ? dark : kBackground) << x << "," << y;
    }
  }
}

TEST(FindNearestColour, SmallestSquaredDistanceFirstOfEquals) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::array<uint8_t, 3>>> entries;  // over a palette of (0,0,0)
    int r, g, b;
    int want;
  };
  // Requests are 0..255 and palette entries 0..63, so 43, 83, 123 divided by 4 match 10, 20, 30.
  // For 136, which becomes 34, entry 8 is 4 away and entry 7 is 6 away. Even white against black
  // at full range is 3 * 255 * 255 = 195075, below 0x40000 = 262144, so some entry is always
  // accepted.
  const Case cases[] = {
      {"white: the first of two whites", {{5, {63, 63, 63}}, {9, {63, 63, 63}}}, 255, 255, 255, 5},
      {"components lose their low two bits", {{3, {10, 20, 30}}}, 43, 83, 123, 3},
      {"nearest, not exact", {{7, {40, 0, 0}}, {8, {30, 0, 0}}}, 136, 0, 0, 8},
      {"black is entry 0 of an all-black palette", {}, 0, 0, 0, 0},
      {"the bound: a distance of 0x40000 is never reached", {}, 255, 255, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(GamePalette, 0, sizeof GamePalette);
    for (const auto& [index, rgb] : c.entries) {
      for (int k = 0; k < 3; ++k) GamePalette[index][k] = rgb[k];
    }
    EXPECT_EQ(FindNearestColour(c.r, c.g, c.b), c.want);
  }
}

TEST(RestoreScreenAfterInventory, KeepsTheTitlesWindow) {
  for (const int32_t mode : {kRingTitle, kRingGame, kRingLoad}) {
    // Set again for each mode, since a restore that succeeds clears it.
    WindowOverridden = 1;
    InventoryChoice.ring_mode = mode;
    // Current and user settings are made equal, leaving the override mark as the only difference.
    ResolutionMode = UserResolutionMode = 1;
    WindowScale = UserWindowScale = 1.0;
    RestoreScreenAfterInventory();
    EXPECT_EQ(WindowOverridden, mode == kRingTitle ? 1 : 0) << "mode " << mode;
  }
  // The choice is global, so later tests should not find the last mode tried here.
  InventoryChoice.ring_mode = kRingGame;
}

// The DOS layer running on the stand-in machine at 640 x 480, its tick counting.
class ScreenOnMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine must exist before the DOS layer starts on it, and the record's size must be
    // filled in before it is handed over.
    pc::InstallMachine();
    ScreenRecord = ScreenInfo{};
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
    S_InitDosLayer(&ScreenRecord, 0x1A);
  }
  void TearDown() override {
    // The layer is shut down before its back buffer is freed, and the record is then cleared so
    // that no pointer to the freed memory remains.
    S_ShutdownDosLayer();
    std::free(ScreenRecord.back_buffer);
    ScreenRecord = ScreenInfo{};
  }
  static void Hold(uint8_t key) {
    // The key's flag and the count go together, because a key of no action can be noticed only as
    // a held key.
    KeyboardState->keys[key] = 1;
    KeyboardState->held_count = 1;
  }
  static void ReleaseAll() {
    std::memset(KeyboardState->keys, 0, sizeof KeyboardState->keys);
    KeyboardState->held_count = 0;
  }
  // Runs `action` once, half a tick after the k-th tick from now, now being a tick. The
  // machine may run a copy of the routine, so the event goes away instead of counting.
  static void AfterTicks(uint32_t k, std::function<void()> action) {
    // The routine needs its own event number, which is known only once the event has been added. A
    // shared box, filled afterwards, gives every copy of the routine the same number. At a rate of
    // 120 the period 2k + 1 is in half ticks: k = 3 gives 7 of them, or 3.5 ticks.
    auto id = std::make_shared<pc::EventId>();
    *id = pc::AddPeriodicEvent(120, 2 * k + 1, [action, id] {
      if (!pc::EventExists(*id)) return;
      pc::RemoveEvent(*id);
      action();
    });
  }
  // Returns just as the tick counter moves on.
  static void StartOfTick() {
    // Waits for a change of the counter, so later offsets are measured from a tick boundary and
    // not from somewhere inside a tick.
    const uint32_t t = TickCounter;
    while (TickCounter == t) pc::WaitForInterrupt();
  }
};

TEST_F(ScreenOnMachine, BlankScreenFadesToBlackAndClears) {
  std::memset(GamePalette, 40, sizeof GamePalette);
  // The fade brings the grey palette into the adapter first, and the buffer of 9s is then copied
  // to the screen, so there is a visible picture for BlankScreen to remove.
  S_StartPaletteFade(0, &GamePalette[0][0]);
  S_WaitPaletteFade();
  std::memset(ScreenRecord.back_buffer, 9, kBackBufferBytes);
  S_CopyBackBuffer();
  // The second round starts from a palette and buffer that are already black, while the adapter's
  // colours were lit again for the picture below.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BlankScreen();
    for (const auto& entry : GamePalette) {
      ASSERT_EQ(entry[0] | entry[1] | entry[2], 0);
    }
    for (const auto& entry : pc::Adapter().dac) ASSERT_EQ(entry[0] | entry[1] | entry[2], 0);
    for (uint32_t i = 0; i < kBackBufferBytes; ++i) ASSERT_EQ(ScreenRecord.back_buffer[i], 0);
    // With every colour but 0 lit, a black picture means the screen holds colour 0 only.
    for (int i = 1; i < 256; ++i) pc::Adapter().dac[i] = {63, 63, 63};
    const pc::Picture picture = pc::CapturePicture();
    ASSERT_EQ(picture.width, 640);
    for (uint8_t v : picture.rgb) ASSERT_EQ(v, 0);
  }
}

TEST_F(ScreenOnMachine, WaitTicksWaitsForReleaseThenCountsTicks) {
  struct Case {
    const char* name;
    int32_t n;
    int hold_key;            // -1 none
    uint32_t release_after;  // released half a tick after this many ticks
    int late_key_at;         // a key of no action pressed half a tick after this; -1 never
    uint32_t want_ticks;
  };
  // Release comes at 3.5 ticks, so with n = 0 the wait ends while the counter stands at 3. With n
  // = 5 it ends at 3 + 5 - 1 = 7. A key pressed at 4.5 ticks is noticed at tick 5, long before
  // 100.
  const Case cases[] = {
      {"nothing held, no ticks", 0, -1, 0, -1, 0},
      {"nothing held", 5, -1, 0, -1, 5},
      {"only the release", 0, 0x48, 3, -1, 3},
      // The first tick after the release is one the counter already moved past.
      {"released, then counted", 5, 0x48, 3, -1, 7},
      // Seen at the next tick's look at the keys.
      {"a key ends the count", 100, -1, 0, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseAll();
    // Reading the empty keyboard clears the input flags left from the previous case.
    ReadInput();
    StartOfTick();
    const uint32_t start = TickCounter;
    // The count is measured from LastSeenTick, so it must begin at this tick.
    LastSeenTick = start;
    if (c.hold_key >= 0) {
      Hold(static_cast<uint8_t>(c.hold_key));
      ReadInput();
      // The held key has to map to an action, or there would be no release to wait for.
      ASSERT_NE(InputFlags, 0);
      AfterTicks(c.release_after, ReleaseAll);
    }
    if (c.late_key_at >= 0) AfterTicks(c.late_key_at, [] { Hold(0x1E); });
    WaitTicks(c.n);
    EXPECT_EQ(TickCounter - start, c.want_ticks);
    // A full count brings LastSeenTick up to the present; this is not checked when no ticks were
    // asked for or a key cut the count short.
    if (c.n > 0 && c.late_key_at < 0) EXPECT_EQ(LastSeenTick, TickCounter);
  }
  ReleaseAll();
}

}  // namespace
