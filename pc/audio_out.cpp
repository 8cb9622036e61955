/*
 * Carries audio frames from one writer to one reader, through a lock-free ring or straight into a
 * sink when one is set. The two counters only grow between resets: their difference is the number
 * of frames queued, and each one modulo the ring size gives a slot.
 */
#include "pc/audio_out.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "pc/power_on.h"

namespace pc {
namespace {

struct Ring {
  std::array<AudioFrame, kAudioRingFrames> frames{};
  std::atomic<size_t> written{0};  // total frames ever written; only the writer stores
  std::atomic<size_t> read{0};     // total frames ever read; only the reader stores
};

Ring& R() {
  static Ring ring;
  return ring;
}

AudioSink& Sink() {
  static AudioSink sink;
  return sink;
}

}  // namespace

void SetAudioSink(AudioSink sink) {
  Sink() = std::move(sink);
}

bool AudioSinkSet() {
  return static_cast<bool>(Sink());
}

size_t AudioWrite(std::span<const AudioFrame> frames) {
  if (const AudioSink& sink = Sink()) {
    sink(frames);
    return frames.size();
  }
  Ring& r = R();
  const size_t w = r.written.load(std::memory_order_relaxed);
  // The acquire load pairs with the reader's release store, so a slot is reused only after its
  // frame has been copied out.
  const size_t space = kAudioRingFrames - (w - r.read.load(std::memory_order_acquire));
  const size_t n = std::min(space, frames.size());
  for (size_t i = 0; i < n; ++i) r.frames[(w + i) % kAudioRingFrames] = frames[i];
  // Published after the frames are stored, so the reader never sees a count that covers unwritten
  // slots.
  r.written.store(w + n, std::memory_order_release);
  return n;
}

size_t AudioRead(std::span<AudioFrame> frames) {
  Ring& r = R();
  const size_t rd = r.read.load(std::memory_order_relaxed);
  const size_t queued = r.written.load(std::memory_order_acquire) - rd;
  const size_t n = std::min(queued, frames.size());
  for (size_t i = 0; i < n; ++i) frames[i] = r.frames[(rd + i) % kAudioRingFrames];
  r.read.store(rd + n, std::memory_order_release);
  return n;
}

size_t AudioQueued() {
  return R().written.load(std::memory_order_acquire) - R().read.load(std::memory_order_acquire);
}

// Neither side may be running here, since the counters are cleared one after the other.
void ResetAudioOutState() {
  R().written.store(0);
  R().read.store(0);
  Sink() = nullptr;
}

}  // namespace pc
