// Runs machine time forward and collects what the mixer put into the audio ring.
#pragma once

#include <vector>

#include "pc/audio_out.h"

namespace testsupport {

// Advances `ms` milliseconds in 10 ms steps, draining the ring after each step.
std::vector<pc::AudioFrame> RunAndCollectAudio(int ms);

}  // namespace testsupport
