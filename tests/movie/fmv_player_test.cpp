// Movies played through the game's movie operations on the stand-in machine: paced by the
// 200 Hz movie clock, drawn by each decoder build or the general path, with their sound
// through the driver.
#include "movie/fmv_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "movie/rpl_graph.h"
#include "pc/memory.h"
#include "pc/vesa_bios.h"
#include "tests/movie/audited_window.h"
#include "tests/movie/fmv_fixture.h"

namespace {

using fmvtest::MovieSpec;
using fmvtest::PlayOptions;
using fmvtest::PlayRecord;

// The clock tick at which frame n falls due: the first tick t with n < t x fps / 200.
uint32_t DueTick(int32_t n, float fps) {
  uint32_t t = 0;
  while (!(static_cast<float>(n) < static_cast<float>(t) * fps * 0.005f)) ++t;
  return t;
}

class FmvPlayer : public fmvtest::MoviePlayerTest {};

struct BuildCase {
  const char* name;
  bool doubled;
  bool is565;  // the card lacks mode 0x110
  bool general;
};

constexpr size_t kScreenBytes = 640 * 480 * 2;

// The first page of the movie screen as the reference model paints it: through the block
// table a direct build makes for the placement, or at the top left for the general path.
std::vector<uint8_t> ExpectedScreen(const BuildCase& c, const MovieSpec& spec,
                                    const tools::Format124Model& model) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  const auto w = static_cast<uint32_t>(spec.width), h = static_cast<uint32_t>(spec.height);
  if (c.general) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint16_t px = model.Pixel(x, y, c.is565, false).value_or(0xFFFF);
        screen[(y * 640 + x) * 2] = static_cast<uint8_t>(px);
        screen[(y * 640 + x) * 2 + 1] = static_cast<uint8_t>(px >> 8);
      }
    }
    return screen;
  }
  auto decoder = testmovie::NewDecoder(w, h, c.doubled);
  const int32_t y = c.doubled ? (480 - 2 * spec.height) >> 1 : 0;
  EXPECT_TRUE(ChooseDirectBuild(c.is565 ? 16 : 15, c.doubled ? kVideoDoubleSize : 0)
                  .BuildBlockTable(w, h, 0, y, 0, 0, 640, 480, 1, *decoder->table));
  testmovie::DrawExpected(screen, *decoder->table, model, c.is565, c.doubled);
  return screen;
}

std::string ScreenDifference(const std::vector<uint8_t>& want) {
  const auto got = pc::VideoMemory();
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "row " + std::to_string(i / 1280) + " byte " + std::to_string(i % 1280) + ": got " +
             std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    }
  }
  return "";
}

// Every frame is shown at the tick the pacing gives it, and the screen at the end is the
// reference model's picture of the last frame, where the build's block table puts it.
TEST_F(FmvPlayer, SilentMoviesPlayAtTheirFrameRateAndEndOnTheReferencePicture) {
  const BuildCase cases[] = {
      {"2x 5:5:5", true, false, false},    {"2x 5:6:5", true, true, false},
      {"1:1 5:5:5", false, false, false},  {"1:1 5:6:5", false, true, false},
      {"general 1:1", false, false, true},
  };
  for (const BuildCase& c : cases) {
    for (const char* fps : {"15.0", "12.5"}) {
      SCOPED_TRACE(std::string(c.name) + " at " + fps);
      MovieSpec spec;
      spec.framesPerSecond = fps;
      spec.chunks = 2;
      // The player shows all frames but the last two.
      spec.modelFrames = spec.chunks * spec.framesPerChunk - 2;
      auto movie = fmvtest::MakeTracedMovie(spec);
      pc::SetVesaModeAbsent(0x110, c.is565);
      PlayOptions o;
      o.doubled = c.doubled;
      o.general = c.general;
      const PlayRecord r = Play(Place(movie.description), o);
      ASSERT_EQ(r.setupError, 0);
      EXPECT_EQ(r.endResult, 0);
      const int32_t total = spec.chunks * spec.framesPerChunk;
      ASSERT_EQ(r.framesShown, total - 2);
      ASSERT_EQ(r.presentTicks.size(), static_cast<size_t>(total - 2));
      for (int32_t n = 0; n < total - 2; ++n) {
        EXPECT_EQ(r.presentTicks[n] - r.clockStartTick, DueTick(n, std::stof(fps)))
            << "frame " << n;
      }
      EXPECT_EQ(RplScreen.depth, c.is565 ? 16 : 15);

      EXPECT_EQ(ScreenDifference(ExpectedScreen(c, spec, movie.model)), "");
    }
  }
}

}  // namespace
