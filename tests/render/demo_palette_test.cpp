// The demo palette where the overlay draws in fixed entries: the health bar reads red, the air
// bar blue, and the frames' dark edges darker than their light ones; no texture and no
// shading of one lands on those entries, so the levels keep their colours.
#include <gtest/gtest.h>

#include <vector>

#include "render/overlay.h"
#include "render/screen_draw.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "tools/demo/art.h"
#include "tools/demo/demo_levels.h"

namespace {

using tools::demo::DemoPalette;
using tools::demo::IsOverlayColour;

struct Rgb {
  int r, g, b;
  int Light() const { return r + g + b; }
};

Rgb ColourOf(const tools::demo::Palette& palette, int index) {
  return {palette[index][0], palette[index][1], palette[index][2]};
}

TEST(DemoPalette, TheBarsDrawnOnItAreRedAndBlueInsideADarkAndLightFrame) {
  constexpr int kWidth = 320;
  rendertest::Target target{kWidth, 240};
  ResetSortList();
  DrawHealthBar(100);
  DrawAirBar(100);
  SortPolyList();
  DrawPolyList();
  const tools::demo::Palette palette = DemoPalette();
  const int air_left = Viewport.width - 110;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const Rgb health = ColourOf(palette, target.At(50, 8 + k));
    EXPECT_GT(2 * health.r, 3 * health.g);
    EXPECT_GT(2 * health.r, 3 * health.b);
    const Rgb air = ColourOf(palette, target.At(air_left + 50, 8 + k));
    EXPECT_GT(air.b, air.r);
    EXPECT_GT(air.b, air.g);
  }
  // Each bar's second row is its light one, its last its darkest.
  for (const int x : {50, air_left + 50}) {
    SCOPED_TRACE(x);
    const Rgb middle = ColourOf(palette, target.At(x, 8));
    EXPECT_GT(ColourOf(palette, target.At(x, 9)).Light(), middle.Light());
    EXPECT_LT(ColourOf(palette, target.At(x, 12)).Light(), middle.Light());
    EXPECT_EQ(ColourOf(palette, target.At(x, 7)).Light(), 0);  // the black background
  }
  // The bars' frame: light top and left, dark bottom and right.
  EXPECT_GT(ColourOf(palette, target.At(6, 6)).Light(),
            ColourOf(palette, target.At(110, 14)).Light());
}

TEST(DemoPalette, TextFramesAreDarkOutsideAndLightInside) {
  rendertest::Target target{64, 64};
  ResetSortList();
  DrawScreenFrame(10, 10, 0, 20, 20);
  SortPolyList();
  DrawPolyList();
  const tools::demo::Palette palette = DemoPalette();
  // The outer dark line and the light one inside it, on the top edge.
  EXPECT_LT(ColourOf(palette, target.At(15, 9)).Light() * 2,
            ColourOf(palette, target.At(15, 10)).Light());
}

TEST(DemoPalette, NoTextureOrShadeOfOneUsesAnOverlayEntry) {
  for (const int number : tools::demo::DemoLevelNumbers()) {
    SCOPED_TRACE(number);
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    for (const std::vector<uint8_t>& page : demo.level.texture_pages) {
      for (const uint8_t texel : page) ASSERT_FALSE(IsOverlayColour(texel)) << int{texel};
    }
    for (int row = 0; row < kDepthCueRows; ++row) {
      for (int c = 0; c < kPaletteColours; ++c) {
        if (IsOverlayColour(c)) continue;
        ASSERT_FALSE(IsOverlayColour(demo.level.depth_cue[row][c])) << row << " " << c;
      }
    }
  }
}

}  // namespace
