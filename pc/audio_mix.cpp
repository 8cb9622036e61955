#include "pc/audio_mix.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pc/audio_out.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

constexpr size_t kChunkFrames = 512;
// About 70 ms: more than a timer tick plus one pull of the host's audio device.
constexpr uint64_t kRealClockLead = 1536;

struct Source {
  int id;
  MixSource mix;
};

struct MixState {
  std::vector<Source> sources;
  int nextId = 1;
  uint64_t mixedUpTo = 0;  // output frames already produced
  bool mixing = false;     // a source that starts or stops sources must not re-enter
};

MixState& M() {
  static MixState state;
  return state;
}

}  // namespace

int AddMixSource(MixSource source) {
  MixState& m = M();
  if (m.sources.empty()) {
    if (AudioSinkSet())
      MixDueFrames();
    else
      m.mixedUpTo = std::max(m.mixedUpTo, OutputFrameAt(Now()));
  }
  m.sources.push_back({m.nextId, std::move(source)});
  return m.nextId++;
}

void RemoveMixSource(int id) {
  std::erase_if(M().sources, [id](const Source& s) { return s.id == id; });
}

uint64_t OutputFrameAt(uint64_t t) {
  return (t / 1'000'000'000u) * kAudioRate + (t % 1'000'000'000u) * kAudioRate / 1'000'000'000u;
}

uint64_t NextMixFrame() {
  const uint64_t now = OutputFrameAt(Now());
  return M().sources.empty() ? now : std::max(M().mixedUpTo, now);
}

void MixDueFrames() {
  MixState& m = M();
  if (m.mixing) return;
  m.mixing = true;
  const uint64_t due =
      OutputFrameAt(Now()) + (GetClockKind() == ClockKind::Real ? kRealClockLead : 0);
  std::array<int32_t, kChunkFrames * 2> mix;
  std::array<AudioFrame, kChunkFrames> out;
  while (m.mixedUpTo < due) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(due - m.mixedUpTo, kChunkFrames));
    std::fill_n(mix.begin(), n * 2, 0);
    // By index: a source may add or remove sources while it runs.
    for (size_t i = 0; i < m.sources.size(); ++i) {
      const MixSource source = m.sources[i].mix;
      source(m.mixedUpTo, std::span(mix).first(n * 2));
    }
    for (size_t i = 0; i < n; ++i) {
      out[i].left = static_cast<int16_t>(std::clamp(mix[2 * i], -32768, 32767));
      out[i].right = static_cast<int16_t>(std::clamp(mix[2 * i + 1], -32768, 32767));
    }
    AudioWrite(std::span(out).first(n));
    m.mixedUpTo += n;
  }
  m.mixing = false;
}

void ResetAudioMixState() {
  M() = MixState{};
}

}  // namespace pc
