// The machine's sound output stage: the sound card's digital voices and the CD drive's
// audio line meet here and go into the audio ring. Output frame k spans machine time
// k / 22050 s to (k + 1) / 22050 s and is mixed once that time is over, so whoever runs
// the mix (the sound driver's timer routine, or the CD drive while it plays) produces
// exactly the frames that have fallen due since the last run, and the sources stay in
// step with the machine clock whoever calls.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace pc {

// A source adds its sound for output frames [first, first + count) into `mix`, which
// holds count interleaved left/right pairs at 16-bit scale.
using MixSource = std::function<void(uint64_t first, std::span<int32_t> mix)>;

// A source joining while none sounds starts at the present: with a sink (headless) the
// frames since the last mix are written as silence first, so the output keeps step with
// machine time; with the ring they are skipped, as nobody would hear them.
int AddMixSource(MixSource source);
void RemoveMixSource(int id);

// The output frame whose time is running at machine time `t` (nanoseconds): every frame
// before it is due.
uint64_t OutputFrameAt(uint64_t t);

// Mixes every frame due up to now into the audio ring (what does not fit is dropped). On
// the real clock the mix runs a little ahead, so the host's audio device never waits for
// the next timer tick.
void MixDueFrames();

// The first output frame a sound starting now can still reach.
uint64_t NextMixFrame();

}  // namespace pc
