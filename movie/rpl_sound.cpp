/*
 * Creates and frees the movie's sound stream records and turns input bytes into output samples.
 * RPL_SoundNewAudio sets a stream's sizes and callback; the caller then sets source, destination
 * and portionUnits before each RPL_SoundDecodeBlock, which copies raw bytes or runs the mono or
 * stereo ADPCM decoder. Decoder state lives in global variables, not in the handle, so blocks must
 * be decoded in stream order.
 */
#include "movie/rpl_sound.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

AdpcmChannelState AdpcmStereoState[2] = {};
AdpcmChannelState AdpcmMonoState = {};

namespace {

// One input byte holds two nibbles and each becomes a 16-bit sample: 2 * 2 = 4 bytes.
constexpr int32_t kAdpcmBytesPerInput = 4;

// Bit 3 is only the sign, so the second half repeats the first.
constexpr std::array<int8_t, 16> kIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                 -1, -1, -1, -1, 2, 4, 6, 8};

constexpr std::array<int16_t, 89> kStepSize = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static_assert(kStepSize.front() == 7 && kStepSize.back() == 32767);

// One nibble through one channel's state. The difference is the step times the nibble's
// three magnitude bits over four, without the extra eighth of a step of the usual rule.
int16_t DecodeNibble(AdpcmChannelState& state, uint8_t nibble) {
  const int32_t step = kStepSize[state.index];
  // The step was fetched first, so this nibble uses the old index and the next one the new. The
  // clamp keeps the index inside the 89-entry table.
  state.index = static_cast<uint8_t>(std::clamp(state.index + kIndexAdjust[nibble], 0, 88));
  // From index 0, step 7 and nibble 7 give (28 + 14 + 7) >> 2 = 12, and the index moves to 8,
  // where the step is 16.
  const int32_t diff =
      ((nibble & 4 ? 4 * step : 0) + (nibble & 2 ? 2 * step : 0) + (nibble & 1 ? step : 0)) >> 2;
  const int32_t p = (nibble & 8) ? state.predictor - diff : state.predictor + diff;
  // Saturates, as a sum outside 16 bits would otherwise wrap to the opposite sign.
  state.predictor = static_cast<int16_t>(std::clamp(p, -32768, 32767));
  return state.predictor;
}

void PutSample(uint8_t*& out, int16_t sample) {
  const auto u = static_cast<uint16_t>(sample);
  *out++ = static_cast<uint8_t>(u);
  *out++ = static_cast<uint8_t>(u >> 8);
}

}  // namespace

RplSoundHandle* RPL_SoundNewStream() {
  auto* handle = new (std::nothrow) RplSoundHandle{};
  if (!handle) return nullptr;
  handle->stream = new (std::nothrow) RplSoundStream{};
  if (!handle->stream) {
    delete handle;
    return nullptr;
  }
  return handle;
}

// Accepts null. The output buffers and sync are plain pointers in these records and are not
// released here.
void RPL_SoundFreeStream(RplSoundHandle* handle) {
  if (!handle) return;
  delete handle->stream;
  delete handle;
}

int32_t RPL_SoundNewAudio(RplBufferFullRoutine routine, RplSoundHandle** handleOut,
                          int32_t bufferSize, int32_t /*unitSize*/, int32_t raw,
                          int32_t unitsPerCall, int32_t channels) {
  *handleOut = nullptr;
  RplSoundHandle* handle = RPL_SoundNewStream();
  if (!handle) return kRplSoundNoMemory;
  RplSoundStream* s = handle->stream;
  // The decoders write four bytes for every byte they read, whatever unit size is asked
  // for; counting the buffer in any other unit would let them write past its end.
  s->unitSize = raw ? 1 : kAdpcmBytesPerInput;
  s->portionUnits = unitsPerCall;
  s->unitsPerCall = unitsPerCall;
  s->bufferSize = bufferSize;
  s->bytesLeft = bufferSize;
  s->bytesPerCall = unitsPerCall * s->unitSize;
  s->raw = raw;
  s->fillBuffer = 0;
  s->channels = channels;
  s->lastFilled = 1;
  s->one = 1;
  // Tested after the allocation, so the handle has to be freed here; the caller's pointer stays
  // null.
  if (!routine) {
    RPL_SoundFreeStream(handle);
    return kRplSoundNoRoutine;
  }
  s->bufferFull = routine;
  *handleOut = handle;
  return 0;
}

int32_t RPL_SoundSetFillBuffer(RplSoundHandle* handle, int32_t index) {
  if (!handle) return kRplSoundNoHandle;
  handle->stream->fillBuffer = index;
  return 0;
}

void RPL_SoundDecodeBlock(RplSoundHandle* handle) {
  RplSoundStream* s = handle->stream;
  if (s->raw) {
    RPL_SoundCopyPcm(s->destination, s->source, s->portionUnits);
  } else if (s->channels < 2) {
    ADPCM_DecodeMono(s->source, s->destination, s->portionUnits);
  } else {
    ADPCM_DecodeStereo(s->source, s->destination, s->portionUnits);
  }
}

int32_t RPL_SoundFreeAudio(RplSoundHandle* handle) {
  if (!handle) return kRplSoundNoHandle;
  RPL_SoundFreeStream(handle);
  return 0;
}

// A negative count cast to size_t would become huge, so only positive counts reach memcpy.
void RPL_SoundCopyPcm(uint8_t* destination, const uint8_t* source, int32_t count) {
  if (count > 0) std::memcpy(destination, source, static_cast<size_t>(count));
}

void ADPCM_DecodeStereo(const uint8_t* source, uint8_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The high nibble is the left sample and goes out first; each channel keeps its own predictor
    // and index.
    PutSample(destination, DecodeNibble(AdpcmStereoState[0], source[i] >> 4));
    PutSample(destination, DecodeNibble(AdpcmStereoState[1], source[i] & 15));
  }
}

void ADPCM_DecodeMono(const uint8_t* source, uint8_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The high nibble is the earlier sample; the second call continues from the state the first
    // left.
    PutSample(destination, DecodeNibble(AdpcmMonoState, source[i] >> 4));
    PutSample(destination, DecodeNibble(AdpcmMonoState, source[i] & 15));
  }
}
