/*
 * Drives the mixer by moving the clock, calling MixDueFrames and draining the output ring, then
 * checks which frames came out and with what values. Sources add into a shared 32-bit buffer of
 * left/right pairs. Each test drains after mixing, so a later drain holds only newer frames.
 */
#include "pc/audio_mix.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/audio_out.h"
#include "pc/scheduler.h"

namespace {

constexpr pc::Nanos kSecond = 1'000'000'000;

std::vector<pc::AudioFrame> Drain() {
  std::vector<pc::AudioFrame> out(pc::kAudioRingFrames);
  // The read fills the full-size buffer first; the resize then trims it to the count returned.
  out.resize(pc::AudioRead(out));
  return out;
}

// A source that writes each frame's own number, so the output shows which frames were mixed.
void FrameNumbers(uint64_t first, std::span<int32_t> mix) {
  for (size_t i = 0; i < mix.size() / 2; ++i) {
    mix[2 * i] += static_cast<int32_t>(first + i);
    mix[2 * i + 1] -= static_cast<int32_t>(first + i);
  }
}

TEST(AudioMix, EachFrameIsMixedOnceAtItsTime) {
  pc::AdvanceTime(kSecond / 10);  // nothing plays yet: no backlog later
  pc::AddMixSource(FrameNumbers);
  pc::AdvanceTime(kSecond / 100);
  pc::MixDueFrames();
  pc::MixDueFrames();  // nothing new is due
  const auto a = Drain();
  pc::AdvanceTime(kSecond / 100);
  pc::MixDueFrames();
  const auto b = Drain();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front().left, 2205);  // frame at 0.1 s
  // At 22050 frames a second, 0.1 s is frame 2205 and 0.11 s is 2425.5, so 2424 is the last whole
  // frame.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].left, 2205 + static_cast<int>(i));
  EXPECT_EQ(a.back().left, 2424);  // the last frame over by 0.11 s
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.front().left, a.back().left + 1);
  EXPECT_EQ(b.back().left, 2645);
}

TEST(AudioMix, SourcesAddUpAndTheSumIsClippedToSixteenBits) {
  const int id = pc::AddMixSource([](uint64_t, std::span<int32_t> mix) {
    for (int32_t& s : mix) s += 30000;
  });
  pc::AddMixSource([](uint64_t, std::span<int32_t> mix) {
    for (size_t i = 0; i < mix.size(); i += 2) mix[i] += 5000;
    for (size_t i = 1; i < mix.size(); i += 2) mix[i] -= 70000;
  });
  pc::AdvanceTime(kSecond / 100);
  pc::MixDueFrames();
  auto out = Drain();
  ASSERT_FALSE(out.empty());
  // Left sums to 35000 and right to -40000, both beyond 16 bits.
  EXPECT_EQ(out[0].left, 32767);
  EXPECT_EQ(out[0].right, -32768);
  pc::RemoveMixSource(id);
  pc::AdvanceTime(kSecond / 100);
  pc::MixDueFrames();
  out = Drain();
  ASSERT_FALSE(out.empty());
  // Without the first source left is 5000, while right is -70000 and still clips.
  EXPECT_EQ(out[0].left, 5000);
  EXPECT_EQ(out[0].right, -32768);
}

TEST(AudioMix, OnTheRealClockTheMixRunsAheadOfTime) {
  pc::SetClockKind(pc::ClockKind::Real);
  pc::AddMixSource(FrameNumbers);
  const uint64_t now = pc::OutputFrameAt(pc::Now());
  pc::MixDueFrames();
  const auto out = Drain();
  ASSERT_FALSE(out.empty());
  // 1000 frames are about 45 ms of lead.
  EXPECT_GT(static_cast<uint64_t>(out.back().left), now + 1000);
  EXPECT_GE(pc::NextMixFrame(), now + 1000);
}

}  // namespace
