// The movie's sound stream: two alternating output buffers that the sound driver plays one
// after the other, filled portion by portion from the ring, either copied raw or decoded
// from 4-bit ADPCM.
#pragma once

#include <cstdint>

struct RplSoundHandle;
struct FmvSampleLink;

// How the movie's sound keeps the movie clock: buffers the stream has filled since playback
// began, the step by which each pacing pass nudges the clock toward the sound, the clock
// ticks one buffer lasts, and the sample playing the buffers.
struct FmvAudioSync {
  int32_t buffersFilled = 0;
  int32_t driftStep = 1;
  float ticksPerBuffer = 0.0f;
  FmvSampleLink* link = nullptr;
};

// Called with the sound handle each time a buffer has been filled.
using RplBufferFullRoutine = void (*)(RplSoundHandle* handle);

struct RplSoundStream {
  int32_t portionUnits;  // units to move in the next portion
  int32_t unitsPerCall;  // the largest portion
  int32_t bytesPerCall;
  int32_t raw;         // non-zero: plain copy
  int32_t unitSize;    // bytes written per unit of input
  int32_t bytesLeft;   // still to fill in the fill buffer
  int32_t lastFilled;  // set by the buffer-full routine
  int32_t bufferSize;
  int32_t channels;
  int32_t spare[6];
  int32_t fillBuffer;  // 0 or 1, or -1 while both buffers wait to be played
  int32_t one;
  const uint8_t* source;  // into the ring
  uint8_t* destination;   // into the fill buffer
  uint8_t* buffers[2];    // made by whoever creates the stream's buffers
  RplBufferFullRoutine bufferFull;
};

struct RplSoundHandle {
  RplSoundStream* stream;
  FmvAudioSync* sync;
};

// One channel's ADPCM decoder state; it carries over between calls and between movies.
struct AdpcmChannelState {
  int16_t predictor;
  uint8_t index;  // 0..88
};

extern AdpcmChannelState AdpcmStereoState[2];  // left, right
extern AdpcmChannelState AdpcmMonoState;

constexpr int32_t kRplSoundNoMemory = 3;
constexpr int32_t kRplSoundNoRoutine = 27;
constexpr int32_t kRplSoundNoHandle = 38;

RplSoundHandle* RPL_SoundNewStream();
void RPL_SoundFreeStream(RplSoundHandle* handle);
int32_t RPL_SoundNewAudio(RplBufferFullRoutine routine, RplSoundHandle** handleOut,
                          int32_t bufferSize, int32_t unitSize, int32_t raw, int32_t unitsPerCall,
                          int32_t channels);
int32_t RPL_SoundSetFillBuffer(RplSoundHandle* handle, int32_t index);
void RPL_SoundDecodeBlock(RplSoundHandle* handle);
int32_t RPL_SoundFreeAudio(RplSoundHandle* handle);

void RPL_SoundCopyPcm(uint8_t* destination, const uint8_t* source, int32_t count);
void ADPCM_DecodeStereo(const uint8_t* source, uint8_t* destination, int32_t count);
void ADPCM_DecodeMono(const uint8_t* source, uint8_t* destination, int32_t count);
