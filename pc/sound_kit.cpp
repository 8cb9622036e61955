/*
 * Plays samples on a fixed set of voices by adding them into a shared stereo mix. Opening the
 * driver, which needs the system started first, registers the mixing callback and lends the voice
 * array and a timer routine to the caller's driver record. Starting a sample copies its record
 * into a free voice; mixing then moves that voice's play pointer until the data runs out and it
 * loops, chains or ends. The playing flag alone decides whether a voice is mixed and whether it
 * can be reused.
 */
#include "pc/sound_kit.h"

#include <algorithm>
#include <array>

#include "pc/audio_mix.h"
#include "pc/audio_out.h"
#include "pc/call_log.h"
#include "pc/faults.h"
#include "pc/power_on.h"

namespace pc {
namespace {

constexpr int kDriverHandle = 0;

struct VoiceState {
  uint32_t phase = 0;     // rate units towards the next source frame (out of kAudioRate)
  int32_t loopsLeft = 0;  // loops still to play after the current one
};

struct Kit {
  bool systemStarted = false;
  bool driverOpen = false;
  // Belongs to the caller and is written again at close, so it must stay alive while the driver is
  // open.
  DriverRecord* record = nullptr;
  int mixSource = 0;
  std::array<SampleRecord, kKitVoices> voices{};
  std::array<VoiceState, kKitVoices> state{};
};

Kit& K() {
  static Kit kit;
  return kit;
}

bool ValidVoice(int handle, int voice) {
  return K().driverOpen && handle == kDriverHandle && voice >= 0 && voice < kKitVoices;
}

uint32_t FrameBytes(const SampleRecord& r) {
  return r.channels * (r.bits / 8);
}

// A loop length, when set, bounds every pass including the first, and each pass starts again at
// the beginning of the data.
uint32_t RegionBytes(const SampleRecord& r) {
  return r.loopLength ? r.loopLength : r.length;
}

// One channel of the frame at the play pointer, at 16-bit scale.
int32_t ReadChannel(const SampleRecord& r, uint32_t channel) {
  if (r.bits == 16) {
    const uint8_t* p = r.playPointer + channel * 2;
    return static_cast<int16_t>(p[0] | p[1] << 8);
  }
  const uint8_t b = r.playPointer[channel];
  // Both forms end up on the same scale: unsigned 0 and signed -128 give -32768, unsigned 128 and
  // signed 0 give silence.
  return (r.format & kKitUnsigned8) ? (b - 128) * 256 : static_cast<int8_t>(b) * 256;
}

// Balance pan gains out of 0x8000.
int32_t LeftPanGain(uint32_t pan) {
  // 0x8000 is the centre, where both sides have full gain; moving away from it only lowers the
  // opposite side. Pan 0xFFFF silences the left, and pan 0x4000 halves the right.
  pan &= 0xFFFF;
  return pan <= 0x8000 ? 0x8000 : static_cast<int32_t>((0xFFFF - pan) * 0x8000 / 0x7FFF);
}

int32_t RightPanGain(uint32_t pan) {
  pan &= 0xFFFF;
  return pan >= 0x8000 ? 0x8000 : static_cast<int32_t>(pan);
}

int32_t Scale(int32_t sample, uint32_t volume, int32_t panGain) {
  // 64-bit, because a 16-bit sample times volume times pan gain can exceed 32 bits before the
  // division.
  const int64_t level = std::min<uint32_t>(volume & 0xFFFF, kKitVolumeFull);
  return static_cast<int32_t>(sample * level * panGain / (int64_t{kKitVolumeFull} * 0x8000));
}

// The voice's data is used up: loop, chain through the end routine, or end. True when the
// voice goes on.
bool ContinueAfterEnd(SampleRecord& v, VoiceState& s) {
  if (v.loopLength && (v.loopCount == -1 || s.loopsLeft > 0)) {
    if (v.loopCount != -1) --s.loopsLeft;
    v.playPointer = v.data;
    return true;
  }
  if (v.endRoutine) {
    const uint8_t* oldData = v.data;
    const uint32_t oldLength = v.length;
    v.endRoutine(&v);
    // Only a changed pointer or length counts as new data; a routine that refills the same buffer
    // at the same length ends the voice. Less than one frame also ends it.
    if ((v.data != oldData || v.length != oldLength) && v.data && RegionBytes(v) >= FrameBytes(v)) {
      v.playPointer = v.data;
      s.loopsLeft = v.loopCount - 1;
      return true;
    }
  }
  v.flags &= ~kKitVoicePlaying;
  return false;
}

void MixVoice(SampleRecord& v, VoiceState& s, std::span<int32_t> mix) {
  const size_t frames = mix.size() / 2;
  for (size_t i = 0; i < frames && (v.flags & kKitVoicePlaying); ++i) {
    const int32_t left = ReadChannel(v, 0);
    const int32_t right = v.channels == 2 ? ReadChannel(v, 1) : left;
    mix[2 * i] += Scale(left, v.volume, LeftPanGain(v.pan));
    mix[2 * i + 1] += Scale(right, v.volume >> 16, RightPanGain(v.pan));
    // Resamples by repeating or skipping source frames: at half of kAudioRate each frame is heard
    // twice, at double every other one is skipped. The remainder carries over across buffers and
    // loops, so the pitch does not drift.
    s.phase += v.rate;
    while (s.phase >= static_cast<uint32_t>(kAudioRate) && (v.flags & kKitVoicePlaying)) {
      s.phase -= kAudioRate;
      v.playPointer += FrameBytes(v);
      // Rounded down to whole frames, so a trailing partial frame is never read: 10 bytes of
      // 4-byte frames count as 8.
      const uint32_t region = RegionBytes(v) / FrameBytes(v) * FrameBytes(v);
      if (static_cast<uint32_t>(v.playPointer - v.data) >= region) ContinueAfterEnd(v, s);
    }
  }
}

void MixVoices(uint64_t, std::span<int32_t> mix) {
  Kit& k = K();
  for (int i = 0; i < kKitVoices; ++i) {
    if (k.voices[i].flags & kKitVoicePlaying) MixVoice(k.voices[i], k.state[i], mix);
  }
}

void DriverTimerRoutine() {
  MixDueFrames();
}

}  // namespace

void KitDigitalStart() {
  NoteCall("digital start");
  K().systemStarted = true;
}

void KitDigitalStop() {
  NoteCall("digital stop");
  Kit& k = K();
  if (k.driverOpen) KitDriverClose(kDriverHandle, 1);
  k.systemStarted = false;
}

int KitDriverOpen(DriverRecord* record, int* handle) {
  NoteCall("driver open");
  Kit& k = K();
  if (!k.systemStarted || k.driverOpen || !record || record->outputRate != kAudioRate ||
      FaultActive("no-sound-driver")) {
    return 1;
  }
  k.driverOpen = true;
  k.record = record;
  // Voices are cleared before the record and the mixer can reach them, so nothing from an earlier
  // session plays on.
  k.voices.fill({});
  k.state.fill({});
  record->voices = k.voices.data();
  record->timerRoutine = DriverTimerRoutine;
  k.mixSource = AddMixSource(MixVoices);
  *handle = kDriverHandle;
  return 0;
}

int KitDriverClose(int handle, int) {
  NoteCall("driver close");
  Kit& k = K();
  if (!k.driverOpen || handle != kDriverHandle) return 1;
  for (SampleRecord& v : k.voices) v.flags &= ~kKitVoicePlaying;
  RemoveMixSource(k.mixSource);
  k.record->timerRoutine = nullptr;
  k.record->voices = nullptr;
  k.record = nullptr;
  k.driverOpen = false;
  return 0;
}

int KitDriverActive(int handle) {
  return K().driverOpen && handle == kDriverHandle;
}

int KitStartSample(int handle, const SampleRecord* sample) {
  Kit& k = K();
  if (!KitDriverActive(handle) || !sample || !sample->data ||
      (sample->bits != 8 && sample->bits != 16) ||
      (sample->channels != 1 && sample->channels != 2)) {
    return -1;
  }
  for (int i = 0; i < kKitVoices; ++i) {
    SampleRecord& v = k.voices[i];
    if (v.flags & kKitVoicePlaying) continue;
    // The record is copied but the sample bytes are not, so the data must stay valid while the
    // voice plays.
    v = *sample;
    v.playPointer = v.data;
    // The first pass is not counted as a loop left: a loop count of 3 stores 2 and plays three
    // passes, while 0 stores -1 and plays once.
    k.state[i] = {0, v.loopCount - 1};
    if (RegionBytes(v) >= FrameBytes(v)) v.flags |= kKitVoicePlaying;
    return i;
  }
  return -1;
}

void KitStopSample(int handle, int voice) {
  if (ValidVoice(handle, voice)) K().voices[voice].flags &= ~kKitVoicePlaying;
}

void KitSetVolume(int handle, int voice, uint32_t volume) {
  if (ValidVoice(handle, voice)) K().voices[voice].volume = volume;
}

void KitSetPan(int handle, int voice, uint32_t pan) {
  if (ValidVoice(handle, voice)) K().voices[voice].pan = pan;
}

void KitSetRate(int handle, int voice, uint32_t rate) {
  if (ValidVoice(handle, voice)) K().voices[voice].rate = rate;
}

uint32_t KitGetRate(int handle, int voice) {
  return ValidVoice(handle, voice) ? K().voices[voice].rate : 0;
}

// The pointer leads into the live voice, so changes through it affect the mix directly, and a
// later sample may take over the same record.
SampleRecord* KitGetSampleRecord(int handle, int voice) {
  return ValidVoice(handle, voice) ? &K().voices[voice] : nullptr;
}

// An invalid voice or a closed driver counts as done, so a caller waiting for the end does not
// wait forever.
int KitSampleDone(int handle, int voice) {
  return ValidVoice(handle, voice) ? !(K().voices[voice].flags & kKitVoicePlaying) : 1;
}

void ResetSoundKitState() {
  K() = Kit{};
}

}  // namespace pc
