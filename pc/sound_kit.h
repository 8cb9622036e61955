// The sound kit's digital side: the digital system, one driver and its 32 voices, and the
// mixer. The driver's timer routine (registered by the game at 120 Hz on the kit's timer
// service) mixes every voice at 22050 Hz into the machine's sound output.
//
// Pan law: balance. At centre (0x8000) both sides play at full level; towards 0xFFFF the
// left side falls linearly to silence while the right stays full, towards 0 the right side
// falls to silence while the left stays full. A centred voice at volume 0x7FFF therefore
// comes out exactly as recorded.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kKitVoices = 32;
constexpr uint32_t kKitVoicePlaying = 0x8000;  // SampleRecord::flags
constexpr uint32_t kKitUnsigned8 = 0x8000;     // SampleRecord::format: 8-bit unsigned data
constexpr uint16_t kKitPanCentre = 0x8000;
constexpr uint16_t kKitVolumeFull = 0x7FFF;

struct SampleRecord;
using SampleEndRoutine = void (*)(SampleRecord* voiceRecord);

// One sample as handed to the kit; the kit plays its own copy per voice.
struct SampleRecord {
  const uint8_t* data = nullptr;
  const uint8_t* playPointer = nullptr;  // kit: the next byte to play
  uint32_t length = 0;                   // bytes
  uint32_t loopLength = 0;               // bytes; 0 plays `length` once
  SampleRecord* owner = nullptr;
  uint32_t flags = 0;     // kit
  uint32_t volume = 0;    // the same 16-bit level (0..0x7FFF) in both halves: low left, high right
  int32_t loopCount = 0;  // with a loop length: times the loop plays, -1 forever
  uint32_t rate = 0;      // Hz
  uint32_t bits = 8;      // 8 or 16
  uint32_t channels = 1;  // 1 or 2
  uint32_t format = 0;    // kKitUnsigned8 for 8-bit unsigned data, else 16-bit signed
  uint32_t pan = kKitPanCentre;
  // Called at interrupt time with the voice's own record when its data is used up. The
  // voice goes on with the data and length the routine leaves; a record left as it was
  // ends the voice.
  SampleEndRoutine endRoutine = nullptr;

  // The game's own fields; the kit copies them and never looks at them.
  uint8_t* fileBuffer = nullptr;  // sound layer: the loaded file to free
  uint8_t* buffers[2] = {};       // movie: the buffer to play next and the other one
  uint32_t bytesPerFrame = 0;
  int streamFile = -1;       // streamed sample: the open file
  uint32_t streamHalf = 0;   // the half now playing
  uint32_t streamTotal = 0;  // data bytes in the file
  uint32_t streamDone = 0;   // bytes already handed to the kit
  uint32_t refillPending = 0;
  uint32_t streamDataOffset = 0;  // where the sample data starts in the file
  uint8_t* streamBuffer = nullptr;
};

// The driver description the game fills and the kit completes at open.
struct DriverRecord {
  uint32_t outputRate = 0;         // the game sets 22050
  uint32_t mixBufferSize = 0;      // the game sets 4096
  SampleRecord* voices = nullptr;  // kit: its table of kKitVoices voice records
  uint32_t port = 0;
  uint32_t irq = 0;
  uint32_t dma = 0;
  int32_t deviceId = 0;
  void (*timerRoutine)() = nullptr;  // kit: to be run at 120 Hz
};

// The digital system must be started before a driver opens.
void KitDigitalStart();
void KitDigitalStop();

// 0 with the handle on success; non-zero when the system is not started, a driver is
// already open, the rate is not 22050 or the fault "no-sound-driver" is set.
int KitDriverOpen(DriverRecord* record, int* handle);
// Stops every voice and closes the driver; the second argument is the kit's "free" flag.
int KitDriverClose(int handle, int free);
int KitDriverActive(int handle);

// The voice playing a copy of `sample`, or -1 when no voice is free, the handle is wrong
// or the record cannot be played (no data, bits other than 8 or 16, channels other than
// 1 or 2).
int KitStartSample(int handle, const SampleRecord* sample);
void KitStopSample(int handle, int voice);
void KitSetVolume(int handle, int voice, uint32_t volume);
void KitSetPan(int handle, int voice, uint32_t pan);
void KitSetRate(int handle, int voice, uint32_t rate);
uint32_t KitGetRate(int handle, int voice);
// The voice's own record (null for a wrong handle or voice).
SampleRecord* KitGetSampleRecord(int handle, int voice);
// Non-zero once the voice has ended (or was never started).
int KitSampleDone(int handle, int voice);

}  // namespace pc
