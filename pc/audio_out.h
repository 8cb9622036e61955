// The sound output: a ring of 16-bit stereo frames at 22050 Hz. The mixer writes it at
// interrupt time on the game thread; the host drains it, from its audio thread in a
// window or into a WAV file headless. One writer and one reader, so the two indices are
// the only shared state and need no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

constexpr int kAudioRate = 22050;
constexpr size_t kAudioRingFrames = 8192;  // about 0.37 s

struct AudioFrame {
  int16_t left = 0;
  int16_t right = 0;
};

// Writes as many frames as fit; returns how many did (the rest are dropped by the caller).
size_t AudioWrite(std::span<const AudioFrame> frames);
// Takes up to frames.size() frames, oldest first; returns how many it took.
size_t AudioRead(std::span<AudioFrame> frames);
size_t AudioQueued();

}  // namespace pc
