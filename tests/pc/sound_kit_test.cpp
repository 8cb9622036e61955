/*
 * Plays samples through the sound kit and compares the frames that reach the sound output with the
 * source data, value by value. The fixture opens the driver and puts its timer routine on a
 * periodic event; Run then moves the clock and collects what was mixed. Counting samples give each
 * frame its own value, so a lost or repeated one shows up. The last test starts the system itself,
 * because it also tries to open the driver before that.
 */
#include "pc/sound_kit.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_writer.h"
#include "pc/audio_out.h"
#include "pc/faults.h"
#include "pc/scheduler.h"

namespace {

using pc::AudioFrame;
using pc::SampleRecord;

constexpr pc::Nanos kMs = 1'000'000;

// Opens the driver and runs its timer routine at 120 Hz as the game does.
class SoundKit : public testing::Test {
 protected:
  void SetUp() override {
    pc::KitDigitalStart();
    record_.outputRate = 22050;
    record_.mixBufferSize = 4096;
    ASSERT_EQ(pc::KitDriverOpen(&record_, &handle_), 0);
    ASSERT_NE(record_.timerRoutine, nullptr);
    ASSERT_NE(record_.voices, nullptr);
    // At 22050 frames a second a tick is worth 183.75 frames, so ticks cannot all mix the same
    // whole number of frames.
    pc::AddPeriodicEvent(120, record_.timerRoutine);
  }

  // Runs the machine for `ms` and returns what reached the sound output.
  std::vector<AudioFrame> Run(int ms) {
    std::vector<AudioFrame> out;
    std::vector<AudioFrame> chunk(4096);
    // Time moves in whole 10 ms steps, so a length that is no multiple of ten is rounded up:
    // Run(25) would advance 30 ms.
    for (int i = 0; i < ms; i += 10) {
      pc::AdvanceTime(10 * kMs);
      while (size_t n = pc::AudioRead(chunk))
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    return out;
  }

  pc::DriverRecord record_;
  int handle_ = -1;
};

// Signed 16-bit mono samples first, first + 1, ... : every output frame says which sample
// it came from.
std::vector<uint8_t> Counting16(int first, int count) {
  ByteWriter w;
  // first + count - 1 has to stay within 32767 or the cast wraps; the longest count here ends at
  // 22050.
  for (int i = 0; i < count; ++i) w.I16(static_cast<int16_t>(first + i));
  return w.bytes();
}

// The record points into the caller's bytes and copies nothing, so the vector must outlive the
// voice. Passing a temporary would leave data dangling.
SampleRecord Mono16(const std::vector<uint8_t>& bytes) {
  SampleRecord r;
  r.data = bytes.data();
  r.length = static_cast<uint32_t>(bytes.size());
  r.rate = 22050;
  r.bits = 16;
  r.channels = 1;
  // Each half is one side's volume, right in the high 16 bits and left in the low; 0x7FFF is full,
  // which lets samples through unchanged.
  r.volume = 0x7FFF7FFF;
  return r;
}

// The left channel from the first sounding frame on.
std::vector<int> Sounding(const std::vector<AudioFrame>& out) {
  std::vector<int> values;
  bool started = false;
  for (const AudioFrame& f : out) {
    // Once set, the flag stays set, so zeros after the first sound are kept and a gap or an early
    // end remains visible. A sample beginning with 0 would lose that value here.
    started = started || f.left != 0;
    if (started) values.push_back(f.left);
  }
  return values;
}

std::vector<int> Range(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

TEST_F(SoundKit, VoicePlaysItsDataOnceThenEndsAndFallsSilent) {
  const auto bytes = Counting16(1, 500);
  const SampleRecord sample = Mono16(bytes);
  const int voice = pc::KitStartSample(handle_, &sample);
  ASSERT_GE(voice, 0);
  EXPECT_EQ(pc::KitSampleDone(handle_, voice), 0);
  const auto out = Run(100);
  auto heard = Sounding(out);
  ASSERT_GE(heard.size(), 500u);
  EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 500), Range(1, 500));
  for (size_t i = 500; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
  for (const AudioFrame& f : out) ASSERT_EQ(f.left, f.right);
  EXPECT_NE(pc::KitSampleDone(handle_, voice), 0);
}

TEST_F(SoundKit, PlayPointerMovesWithTheMix) {
  const auto bytes = Counting16(1, 22050);
  const SampleRecord sample = Mono16(bytes);
  const int voice = pc::KitStartSample(handle_, &sample);
  Run(100);
  const SampleRecord* v = pc::KitGetSampleRecord(handle_, voice);
  ASSERT_NE(v, nullptr);
  // The start of the data stays put while playPointer advances. The expected distance multiplies
  // before dividing, because 22050 / 120 alone would be cut to 183 and give 2196 frames instead of
  // 2205.
  EXPECT_EQ(v->data, bytes.data());
  // 100 ms of mixing at 120 ticks a second: whole ticks up to 100 ms, 12 of them.
  EXPECT_EQ(v->playPointer - v->data, 2 * (12 * 22050 / 120));
}

TEST_F(SoundKit, LoopsPlayTheLoopLengthLoopCountTimes) {
  // Samples 101 to 300 lie beyond the loop and must not be heard: after the last round comes
  // silence, not the tail.
  const auto bytes = Counting16(1, 300);
  struct Case {
    int32_t loops;
    int expectedRounds;  // -1: still going
  };
  for (const Case c : {Case{3, 3}, Case{1, 1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.loops);
    SampleRecord sample = Mono16(bytes);
    sample.loopLength = 200;  // the first 100 samples
    sample.loopCount = c.loops;
    const int voice = pc::KitStartSample(handle_, &sample);
    const auto heard = Sounding(Run(100));
    // An endless loop has no last round, so 20 are compared: 2000 frames, which fit in the 2205 of
    // 100 ms.
    const int rounds = c.expectedRounds < 0 ? 20 : c.expectedRounds;
    ASSERT_GE(heard.size(), static_cast<size_t>(100 * rounds));
    for (int r = 0; r < rounds; ++r) {
      ASSERT_EQ(std::vector<int>(heard.begin() + 100 * r, heard.begin() + 100 * (r + 1)),
                Range(1, 100))
          << "round " << r;
    }
    if (c.expectedRounds < 0) {
      EXPECT_EQ(pc::KitSampleDone(handle_, voice), 0);
      pc::KitStopSample(handle_, voice);
    } else {
      EXPECT_EQ(heard[100 * rounds], 0);
      EXPECT_NE(pc::KitSampleDone(handle_, voice), 0);
    }
    // Output from these 20 ms is dropped so that the next case starts from silence.
    Run(20);
  }
}

// The end routine hands the voice the next block: the count carries on without a gap or
// a repeated frame.
std::vector<uint8_t> gNextBlock;
int gEndCalls = 0;
SampleRecord* gEndRecord = nullptr;

// Runs when the voice reaches the end of its data. New data and length keep it playing from the
// start of that block; a call that leaves the record alone lets the voice end, as the second one
// does.
void ChainOnce(SampleRecord* voice) {
  ++gEndCalls;
  gEndRecord = voice;
  if (gEndCalls == 1) {
    voice->data = gNextBlock.data();
    voice->length = static_cast<uint32_t>(gNextBlock.size());
  }
}

TEST_F(SoundKit, EndRoutineChainsTheNextBlockWithoutAGap) {
  // 333 frames are about 1.8 ticks, so the hand-over falls inside one tick's mix rather than
  // between two.
  const auto first = Counting16(1, 333);
  gNextBlock = Counting16(334, 401);
  gEndCalls = 0;
  SampleRecord sample = Mono16(first);
  sample.endRoutine = ChainOnce;
  const int voice = pc::KitStartSample(handle_, &sample);
  const auto heard = Sounding(Run(100));
  ASSERT_GE(heard.size(), 734u);
  EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 734), Range(1, 734));
  EXPECT_EQ(heard[734], 0);
  EXPECT_EQ(gEndCalls, 2);  // once to chain, once when the second block ran out
  EXPECT_EQ(gEndRecord, pc::KitGetSampleRecord(handle_, voice));
  EXPECT_NE(pc::KitSampleDone(handle_, voice), 0);
}

TEST_F(SoundKit, VolumeAndPanShapeBothSides) {
  // 8-bit unsigned 0xC0 is +64, 16384 at 16-bit scale.
  const std::vector<uint8_t> bytes(8000, 0xC0);
  struct Case {
    uint32_t volume;
    uint32_t pan;
    int left, right;
  };
  // Pan only lowers the far side: at 0x4000, half of the centre 0x8000, the right becomes 16384 /
  // 2 = 8192 while the left stays full. Volume scales each side by its own half of the word.
  const Case cases[] = {
      {0x7FFF7FFF, 0x8000, 16384, 16384},  // full and centred: as recorded
      {0x7FFF7FFF, 0x0000, 16384, 0},      // hard left
      {0x7FFF7FFF, 0xFFFF, 0, 16384},      // hard right
      {0x7FFF7FFF, 0x4000, 16384, 8192},   // half way left: the right side at half
      {0x40004000, 0x8000, 8192, 8192},    // half volume
      {0x7FFF0000, 0x8000, 0, 16384},      // the high half is the right side
      {0, 0x8000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.volume << " " << c.pan);
    SampleRecord sample;
    sample.data = bytes.data();
    sample.length = static_cast<uint32_t>(bytes.size());
    sample.rate = 22050;
    sample.format = pc::kKitUnsigned8;
    sample.volume = 0x7FFF7FFF;
    const int voice = pc::KitStartSample(handle_, &sample);
    ASSERT_GE(voice, 0);
    pc::KitSetVolume(handle_, voice, c.volume);
    pc::KitSetPan(handle_, voice, c.pan);
    const auto out = Run(100);
    ASSERT_GT(out.size(), 2000u);
    EXPECT_EQ(out[1000].left, c.left);
    EXPECT_EQ(out[1000].right, c.right);
    pc::KitStopSample(handle_, voice);
    Run(20);
  }
}

TEST_F(SoundKit, FormatsChannelsAndRate) {
  ByteWriter w8;  // 8-bit unsigned stereo: left rising, right falling
  ByteWriter w16;
  // The remainder keeps the bytes from wrapping: left runs 129 to 228, right 127 down to 28.
  // Around the midpoint 128 that is +1 to +100 and -1 to -100, times 256 at 16-bit scale.
  for (int i = 0; i < 200; ++i) {
    w8.U8(static_cast<uint8_t>(129 + (i % 100)));
    w8.U8(static_cast<uint8_t>(127 - (i % 100)));
    w16.I16(static_cast<int16_t>(1 + i));
    w16.I16(static_cast<int16_t>(-1 - i));
  }
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    uint32_t bits, format, rate;
    int repeat;  // output frames per source frame
    int (*left)(int), (*right)(int);
  };
  const Case cases[] = {
      {"8-bit stereo", &w8.bytes(), 8, pc::kKitUnsigned8, 22050, 1,
       [](int i) { return (1 + i % 100) * 256; }, [](int i) { return -(1 + i % 100) * 256; }},
      {"16-bit stereo", &w16.bytes(), 16, 0, 22050, 1, [](int i) { return 1 + i; },
       [](int i) { return -1 - i; }},
      {"16-bit stereo at half rate", &w16.bytes(), 16, 0, 11025, 2, [](int i) { return 1 + i; },
       [](int i) { return -1 - i; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleRecord sample;
    sample.data = c.bytes->data();
    sample.length = static_cast<uint32_t>(c.bytes->size());
    sample.rate = c.rate;
    sample.bits = c.bits;
    sample.channels = 2;
    sample.format = c.format;
    sample.volume = 0x7FFF7FFF;
    ASSERT_GE(pc::KitStartSample(handle_, &sample), 0);
    const auto out = Run(100);
    size_t at = 0;
    while (at < out.size() && out[at].left == 0) ++at;
    ASSERT_GE(out.size(), at + 200 * c.repeat);
    for (int i = 0; i < 200 * c.repeat; ++i) {
      // A slower sample is repeated, not interpolated: at half rate output frames 6 and 7 both
      // show source frame 3.
      ASSERT_EQ(out[at + i].left, c.left(i / c.repeat)) << i;
      ASSERT_EQ(out[at + i].right, c.right(i / c.repeat)) << i;
    }
    EXPECT_EQ(out[at + 200 * c.repeat].left, 0);
  }
}

TEST_F(SoundKit, VoicesAddUpAndRateCanChange) {
  const auto a = Counting16(1000, 4000);
  const auto b = Counting16(1, 4000);
  const SampleRecord sa = Mono16(a), sb = Mono16(b);
  const int va = pc::KitStartSample(handle_, &sa);
  const int vb = pc::KitStartSample(handle_, &sb);
  ASSERT_NE(va, vb);
  const auto heard = Sounding(Run(50));
  ASSERT_GE(heard.size(), 100u);
  // Both voices began before time moved, so frame i holds (1000 + i) + (1 + i).
  for (int i = 0; i < 100; ++i) ASSERT_EQ(heard[i], 1001 + 2 * i);
  pc::KitSetRate(handle_, vb, 11025);
  EXPECT_EQ(pc::KitGetRate(handle_, vb), 11025u);
  EXPECT_EQ(pc::KitGetRate(handle_, va), 22050u);
}

TEST_F(SoundKit, StartRefusesWhatCannotPlayAndRunsOutAt32Voices) {
  const auto bytes = Counting16(1, 22050);
  SampleRecord sample = Mono16(bytes);
  // Each bad record differs from the playable sample in one field, so the refusal can only come
  // from that field.
  SampleRecord bad = sample;
  bad.bits = 12;
  EXPECT_EQ(pc::KitStartSample(handle_, &bad), -1);
  bad = sample;
  bad.channels = 3;
  EXPECT_EQ(pc::KitStartSample(handle_, &bad), -1);
  bad = sample;
  bad.data = nullptr;
  EXPECT_EQ(pc::KitStartSample(handle_, &bad), -1);
  EXPECT_EQ(pc::KitStartSample(handle_ + 1, &sample), -1);
  for (int i = 0; i < pc::kKitVoices; ++i) ASSERT_EQ(pc::KitStartSample(handle_, &sample), i);
  EXPECT_EQ(pc::KitStartSample(handle_, &sample), -1);
  // Stopping makes voice 7 the one free slot of a full set, so the next start has to return 7.
  pc::KitStopSample(handle_, 7);
  EXPECT_NE(pc::KitSampleDone(handle_, 7), 0);
  EXPECT_EQ(pc::KitStartSample(handle_, &sample), 7);
}

TEST_F(SoundKit, CloseStopsEveryVoiceAndTheDriverGoesInactive) {
  const auto bytes = Counting16(1, 22050);
  const SampleRecord sample = Mono16(bytes);
  const int voice = pc::KitStartSample(handle_, &sample);
  EXPECT_NE(pc::KitDriverActive(handle_), 0);
  EXPECT_EQ(pc::KitDriverClose(handle_, 1), 0);
  EXPECT_EQ(pc::KitDriverActive(handle_), 0);
  EXPECT_NE(pc::KitSampleDone(handle_, voice), 0);
  EXPECT_EQ(pc::KitStartSample(handle_, &sample), -1);
}

TEST(SoundKitDriver, OpenNeedsTheSystemTheRateAndNoFault) {
  pc::DriverRecord record;
  record.outputRate = 22050;
  int handle = -1;
  EXPECT_NE(pc::KitDriverOpen(&record, &handle), 0);  // system not started
  pc::KitDigitalStart();
  pc::SetFault("no-sound-driver");
  EXPECT_NE(pc::KitDriverOpen(&record, &handle), 0);
  pc::ClearFaults();
  record.outputRate = 11025;
  EXPECT_NE(pc::KitDriverOpen(&record, &handle), 0);
  record.outputRate = 22050;
  EXPECT_EQ(pc::KitDriverOpen(&record, &handle), 0);
  EXPECT_NE(pc::KitDriverOpen(&record, &handle), 0);  // one driver at a time
  // Stopping the system takes the open driver down with it, with no KitDriverClose before.
  pc::KitDigitalStop();
  EXPECT_EQ(pc::KitDriverActive(handle), 0);
}

}  // namespace
