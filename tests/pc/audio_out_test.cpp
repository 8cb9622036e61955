/*
 * Checks the output ring as a first-in, first-out queue: numbered frames go in, and the counts and
 * values coming out show order, wrapping and the limit on a full ring. Ramp gives left a rising
 * number and right its negative, so a lost, repeated or channel-swapped frame shows up.
 */
#include "pc/audio_out.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<pc::AudioFrame> Ramp(int first, size_t n) {
  std::vector<pc::AudioFrame> frames(n);
  for (size_t i = 0; i < n; ++i) {
    frames[i].left = static_cast<int16_t>(first + i);
    frames[i].right = static_cast<int16_t>(-(first + static_cast<int>(i)));
  }
  return frames;
}

TEST(AudioOut, FramesComeOutInOrderAcrossTheRingsEnd) {
  int next = 0, expected = 0;
  std::vector<pc::AudioFrame> out(3000);
  for (int round = 0; round < 10; ++round) {  // 10 x 3000 frames wraps the ring three times
    const auto in = Ramp(next, 3000);
    ASSERT_EQ(pc::AudioWrite(in), 3000u);
    next += 3000;
    ASSERT_EQ(pc::AudioQueued(), 3000u);
    ASSERT_EQ(pc::AudioRead(out), 3000u);
    for (const pc::AudioFrame& f : out) {
      // The count reaches 29999 at most, so it fits in 16 bits without wrapping.
      ASSERT_EQ(f.left, static_cast<int16_t>(expected));
      ASSERT_EQ(f.right, static_cast<int16_t>(-expected));
      ++expected;
    }
  }
}

TEST(AudioOut, FullRingTakesWhatFitsAndEmptyRingGivesNothing) {
  std::vector<pc::AudioFrame> out(16);
  EXPECT_EQ(pc::AudioRead(out), 0u);
  const auto in = Ramp(0, pc::kAudioRingFrames + 100);
  EXPECT_EQ(pc::AudioWrite(in), pc::kAudioRingFrames);
  EXPECT_EQ(pc::AudioWrite(Ramp(0, 1)), 0u);
  EXPECT_EQ(pc::AudioRead(out), 16u);
  EXPECT_EQ(out[15].left, 15);
  // The read freed 16 places, so just 16 of the frames offered are taken.
  EXPECT_EQ(pc::AudioWrite(in), 16u);
  EXPECT_EQ(pc::AudioQueued(), pc::kAudioRingFrames);
}

}  // namespace
