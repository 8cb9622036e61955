/*
 * Gathers audio frames while time moves on, reading chunks of up to 4096 frames until a read
 * returns zero.
 */
#include "tests/support/audio_capture.h"

#include "pc/scheduler.h"

namespace testsupport {

std::vector<pc::AudioFrame> RunAndCollectAudio(int ms) {
  constexpr pc::Nanos kStep = 10'000'000;
  std::vector<pc::AudioFrame> out, chunk(4096);
  // Steps are whole: 25 ms runs three of them, 30 ms in all.
  for (int i = 0; i < ms; i += 10) {
    pc::AdvanceTime(kStep);
    while (size_t n = pc::AudioRead(chunk)) out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
  return out;
}

}  // namespace testsupport
