/*
 * Checks the ADPCM decoders against results worked by hand, then the sound handle that drives
 * them. The decoders keep predictor and index in globals, one state for mono and one per stereo
 * channel, so a test must set them before it decodes. The handle tests create a stream, check its
 * initial fill state, and point it at a source and destination to decode one portion. What the
 * portion yields depends on the stream's raw flag and channel count.
 */
#include "movie/rpl_sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Joins byte pairs, low byte first, into signed samples: 0xFF 0xFF becomes -1. An odd last byte is
// dropped, and writing the bound as `i + 1` keeps an empty input from wrapping below zero.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

struct AdpcmCase {
  const char* what;
  AdpcmChannelState start;
  std::vector<uint8_t> input;
  std::vector<int16_t> samples;
  AdpcmChannelState end;
};

// Worked by hand from the nibble rule: d = (step x the nibble's low three bits) / 4.
const AdpcmCase kMonoCases[] = {
    {"nibble 7 from rest, then 0", {0, 0}, {0x70}, {12, 12}, {12, 7}},
    {"clamped high", {32760, 8}, {0x50}, {32767, 32767}, {32767, 11}},
    {"clamped low", {-32760, 8}, {0xD0}, {-32768, -32768}, {-32768, 11}},
    {"index stays at 0", {0, 0}, {0x81}, {0, 1}, {1, 0}},
    {"index stays at 88", {0, 88}, {0x70}, {32767, 32767}, {32767, 87}},
    {"two bytes", {0, 0}, {0x77, 0x70}, {12, 40, 99, 99}, {99, 23}},
};

// The first case in numbers: at index 0 the step is 7, so nibble 7 adds 7 x 7 / 4 = 12 and raises
// the index by 8. Nibble 0 then adds nothing and lowers the index to 7.
TEST(Adpcm, MonoDecodesHighNibbleThenLowNibble) {
  for (const AdpcmCase& c : kMonoCases) {
    AdpcmMonoState = c.start;
    // Each byte holds two nibbles and each nibble makes a 16-bit sample, hence four bytes out per
    // byte in. The 0xEE fill exposes samples that were not written.
    std::vector<uint8_t> out(c.input.size() * 4, 0xEE);
    ADPCM_DecodeMono(c.input.data(), out.data(), static_cast<int32_t>(c.input.size()));
    EXPECT_EQ(Samples(out), c.samples) << c.what;
    EXPECT_EQ(AdpcmMonoState.predictor, c.end.predictor) << c.what;
    EXPECT_EQ(AdpcmMonoState.index, c.end.index) << c.what;
  }
}

TEST(Adpcm, StateCarriesFromOneCallToTheNext) {
  AdpcmMonoState = {0, 0};
  std::vector<uint8_t> out(4);
  const uint8_t first = 0x77;
  const uint8_t second = 0x70;
  ADPCM_DecodeMono(&first, out.data(), 1);
  EXPECT_EQ(Samples(out), (std::vector<int16_t>{12, 40}));
  // Continues from predictor 40 and index 16, where the step is 34: 34 x 7 / 4 = 59, giving 99. A
  // state reset between calls would give 12 again.
  ADPCM_DecodeMono(&second, out.data(), 1);
  EXPECT_EQ(Samples(out), (std::vector<int16_t>{99, 99}));

  AdpcmStereoState[0] = {0, 0};
  AdpcmStereoState[1] = {100, 10};
  const uint8_t stereo[] = {0x7F, 0x77};
  // Each of these two vectors takes the output of one call, a left sample followed by a right one.
  // The high nibble feeds the left channel and the low nibble the right.
  std::vector<uint8_t> left(4);
  std::vector<uint8_t> right(4);
  ADPCM_DecodeStereo(&stereo[0], left.data(), 1);
  // Left: nibble 7 from rest gives 12. Right: step 19, nibble 15 takes 33 off 100.
  EXPECT_EQ(Samples(left), (std::vector<int16_t>{12, 67}));
  ADPCM_DecodeStereo(&stereo[1], right.data(), 1);
  // Left: step 16 (index 8), +28. Right: index 18, step 41, +71.
  EXPECT_EQ(Samples(right), (std::vector<int16_t>{40, 138}));
  // Two nibbles with low bits 7 raise each index by 16: 0 to 16 and 10 to 26.
  EXPECT_EQ(AdpcmStereoState[0].index, 16);
  EXPECT_EQ(AdpcmStereoState[1].index, 26);
  EXPECT_EQ(AdpcmMonoState.predictor, 99) << "the mono state is a state of its own";
}

void Filled(RplSoundHandle*) {}

TEST(RplSound, NewAudioNeedsABufferFullRoutine) {
  // A non-null start value, never dereferenced, shows that the failed call itself clears the
  // handle.
  RplSoundHandle* handle = reinterpret_cast<RplSoundHandle*>(1);
  EXPECT_EQ(RPL_SoundNewAudio(nullptr, &handle, 44100, 1, 1, 22050, 1), kRplSoundNoRoutine);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(RPL_SoundSetFillBuffer(nullptr, 0), kRplSoundNoHandle);
  EXPECT_EQ(RPL_SoundFreeAudio(nullptr), kRplSoundNoHandle);
}

// The raw flag decides the unit size and the size passed in is overridden: raw is 1 and compressed
// is 4, the output bytes per input byte. 22050 units per call thus make 22050 or 88200 bytes.
TEST(RplSound, NewAudioSetsUpTheFillState) {
  struct Case {
    int32_t raw;
    int32_t unitSize;
    int32_t expectedUnit;
  } cases[] = {{1, 1, 1}, {1, 4, 1}, {0, 4, 4}, {0, 1, 4}};
  for (const Case& c : cases) {
    RplSoundHandle* handle = nullptr;
    ASSERT_EQ(RPL_SoundNewAudio(Filled, &handle, 44100, c.unitSize, c.raw, 22050, 2), 0);
    // Refers into the handle, so it sees the later change of `fillBuffer` and must not be used
    // once the handle is freed.
    const RplSoundStream& s = *handle->stream;
    EXPECT_EQ(s.unitSize, c.expectedUnit);
    EXPECT_EQ(s.bytesPerCall, 22050 * c.expectedUnit);
    EXPECT_EQ(s.portionUnits, 22050);
    EXPECT_EQ(s.unitsPerCall, 22050);
    EXPECT_EQ(s.bufferSize, 44100);
    EXPECT_EQ(s.bytesLeft, 44100);
    EXPECT_EQ(s.fillBuffer, 0);
    // Buffer 1 counts as filled last, which fits buffer 0 being the first to fill.
    EXPECT_EQ(s.lastFilled, 1);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.bufferFull, Filled);
    EXPECT_EQ(RPL_SoundSetFillBuffer(handle, -1), 0);
    EXPECT_EQ(s.fillBuffer, -1);
    EXPECT_EQ(RPL_SoundFreeAudio(handle), 0);
  }
}

TEST(RplSound, DecodeBlockMovesOnePortionByTheStreamsKind) {
  struct Case {
    const char* what;
    int32_t raw;
    int32_t channels;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"raw copy", 1, 2, {0x70, 0x07, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"mono", 0, 1, {12, 0, 12, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"stereo", 0, 2, {12, 0, 0, 0, 12, 0, 12, 0}},
  };
  for (const Case& c : cases) {
    // Every case starts from rest, since an earlier one leaves its predictor and index in the
    // globals.
    AdpcmMonoState = {0, 0};
    AdpcmStereoState[0] = AdpcmStereoState[1] = {0, 0};
    RplSoundHandle* handle = nullptr;
    ASSERT_EQ(RPL_SoundNewAudio(Filled, &handle, 64, 4, c.raw, 8, c.channels), 0);
    // The third byte lies beyond every portion, so it must leave no trace in the output.
    const uint8_t source[] = {0x70, 0x07, 0x11};
    std::vector<uint8_t> out(8, 0xEE);
    handle->stream->source = source;
    handle->stream->destination = out.data();
    // Two bytes raw and stereo, one byte mono: eight output bytes at most.
    handle->stream->portionUnits = c.raw || c.channels == 2 ? 2 : 1;
    RPL_SoundDecodeBlock(handle);
    EXPECT_EQ(out, c.expected) << c.what;
    RPL_SoundFreeAudio(handle);
  }
}

}  // namespace
