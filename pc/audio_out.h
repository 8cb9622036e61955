// The sound output: a ring of 16-bit stereo frames at 22050 Hz. The mixer writes it at
// interrupt time on the game thread; the host drains it, from its audio thread in a
// window or into a WAV file headless. One writer and one reader, so the two indices are
// the only shared state and need no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace pc {

constexpr int kAudioRate = 22050;
constexpr size_t kAudioRingFrames = 8192;  // about 0.37 s

struct AudioFrame {
  int16_t left = 0;
  int16_t right = 0;
};

// Headless, the host takes every frame as it is written, in place of the ring: nothing is
// dropped, and the output follows machine time from the start (silence where nothing
// sounds; see pc/audio_mix.h). An empty sink gives the ring back.
using AudioSink = std::function<void(std::span<const AudioFrame> frames)>;
void SetAudioSink(AudioSink sink);
bool AudioSinkSet();

// Writes as many frames as fit (all of them into a sink); returns how many did (the rest
// are dropped by the caller).
size_t AudioWrite(std::span<const AudioFrame> frames);
// Takes up to frames.size() frames, oldest first; returns how many it took.
size_t AudioRead(std::span<AudioFrame> frames);
size_t AudioQueued();

}  // namespace pc
