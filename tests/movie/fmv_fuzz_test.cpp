// Damaged movies played through the whole player (stream, decoders, screen mode, sound
// through the driver), made from a valid one by seeded byte flips, cuts and extreme header
// numbers: each either fails its set-up or plays until its frames run out or a step reports
// an error, within a bounded loop; the sanitizer build sees that nothing is touched outside
// its buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/movie/fmv_fixture.h"

namespace {

constexpr int kIterations = 120;
constexpr auto kTimeLimit = std::chrono::seconds(6);
constexpr uint32_t kSeed = 0x666d7621;

class FmvFuzz : public fmvtest::MoviePlayerTest {};

TEST_F(FmvFuzz, DamagedMoviesEndWithinBounds) {
  StartSoundDriver();
  fmvtest::MoviePlan plan;
  plan.chunks = 3;
  plan.framesPerChunk = 6;
  plan.channels = 2;
  const auto base = fmvtest::MakeTracedMovie(plan);
  const std::vector<uint8_t> valid = tools::WriteMovie(base.description);
  const char* const extremes[] = {"0", "-1", "7", "2147483647", "99999", "1e30", "nan", ""};
  std::mt19937 rng(kSeed);
  const auto start = std::chrono::steady_clock::now();
  int played = 0, refused = 0;
  for (int i = 0; i < kIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++i) {
    std::vector<uint8_t> bytes;
    switch (i % 3) {
      case 0: {
        bytes = valid;
        for (uint32_t k = 1 + rng() % 8; k > 0; --k) bytes[rng() % bytes.size()] ^= 1 + rng() % 255;
        break;
      }
      case 1:
        bytes.assign(valid.begin(), valid.begin() + static_cast<long>(rng() % valid.size()));
        break;
      default: {
        tools::MovieDescription d = base.description;
        const int line = 5 + static_cast<int>(rng() % 13);
        if (line != 18) d.lineText[line] = extremes[rng() % std::size(extremes)];
        bytes = tools::WriteMovie(d);
      }
    }
    SCOPED_TRACE("iteration " + std::to_string(i));
    fmvtest::PlayOptions o;
    o.sound = i % 2 == 0;
    o.general = i % 5 == 4;
    o.maxPasses = 20000;
    const fmvtest::PlayRecord r = Play(PlaceBytes(bytes, "FUZZ.RPL"), o);
    EXPECT_LE(r.framesShown, plan.chunks * plan.framesPerChunk);
    (r.setupError ? refused : played) += 1;
  }
  // Both sides of the set-up are reached.
  EXPECT_GT(played, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
