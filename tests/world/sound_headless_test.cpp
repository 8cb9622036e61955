// A headless run with the sound-effect logic on top of the sound driver: an effect to the
// left of the listener, one to the right and one straight ahead, each heard on its own side
// (or both) in the WAV file the host writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/cd_rom.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "tests/world/sound_world.h"
#include "world/sound_effects.h"

namespace {

constexpr pc::Nanos kMs = 1'000'000;
constexpr int kEffect = 4;
constexpr int kPlayMs = 200;

enum class Side { kLeft, kRight, kBoth };

class HeadlessSoundEffects : public testsupport::SoundWorld {
 protected:
  [[noreturn]] void PlayThree() {
    host::Start("test");
    for (const int32_t dx : {-1000, 1000, 0}) {
      const Position3D at = Near(dx, 0, dx == 0 ? 1000 : 0);
      if (PlaySoundEffect(kEffect, &at, 0) != 1) std::exit(5);
      const pc::Nanos until = pc::Now() + kPlayMs * kMs;
      while (pc::Now() < until) pc::WaitForInterrupt();
      StopSoundEffect(kEffect, &at);
    }
    pc::EndProgram(0);
  }
};

TEST_F(HeadlessSoundEffects, EachEffectIsLouderOnItsOwnSide) {
  Start({SampleInfo{2, 0x7FFF, 0, 1 << kSampleAlternativeShift}}, {{kEffect, 0}});
  const std::filesystem::path out = cwd_.path() / "out.wav";
  setenv("KREL_HOST", "headless", 1);
  setenv("KREL_CWD", cwd_.path().c_str(), 1);
  setenv("KREL_WAV", out.c_str(), 1);
  unsetenv("KREL_CD");
  EXPECT_EXIT(PlayThree(), testing::ExitedWithCode(0), "");

  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  const std::optional<pc::WavSound> wav = pc::ReadWav(bytes, error);
  ASSERT_TRUE(wav) << error;
  ASSERT_EQ(wav->rate, 22050u);

  // Runs of sounding frames by the side they are heard on, in order.
  struct Run {
    Side side;
    int frames;
    int level;
  };
  std::vector<Run> runs;
  for (const pc::AudioFrame& f : wav->frames) {
    if (f.left == 0 && f.right == 0) continue;
    const Side side = f.right == 0 ? Side::kLeft : f.left == 0 ? Side::kRight : Side::kBoth;
    if (side == Side::kBoth) EXPECT_EQ(f.left, f.right);
    const int level = f.left > f.right ? f.left : f.right;
    if (runs.empty() || runs.back().side != side) runs.push_back({side, 0, level});
    ++runs.back().frames;
  }
  ASSERT_EQ(runs.size(), 3u);
  const Side order[] = {Side::kLeft, Side::kRight, Side::kBoth};
  const int expected = kPlayMs * 22050 / 1000;
  // Volume 0x7FFF less 4000 for the distance, at master volume 32: about 44% of the sample.
  const int level = SampleLevel(2) * ((0x7FFF - 4000) * 32 >> 6) / 0x7FFF;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].side, order[i]);
    EXPECT_GE(runs[i].frames, expected - 300);
    EXPECT_LE(runs[i].frames, expected + 300);
    EXPECT_NEAR(runs[i].level, level, 2);
  }
}

}  // namespace
