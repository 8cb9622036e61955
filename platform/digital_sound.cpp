#include "platform/digital_sound.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/byte_reader.h"
#include "pc/dosfile.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_config.h"
#include "pc/sound_kit_timer.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"

DigitalDeviceConfig DigitalDevice;
SampleSet SampleTable;

namespace {

constexpr uint32_t kOutputRate = 22050;
constexpr uint32_t kMixBufferSize = 4096;
constexpr uint32_t kRiffHeaderBytes = 44;
constexpr uint32_t kStreamHalf = 32768;
constexpr uint16_t kMaxVolume = 0x7FFF;

pc::DriverRecord driver_record;
int32_t driver_handle = -1;
int32_t sound_on = 0;
constexpr const char* kSoundConfig = "hmiset.cfg";
int driver_event = -1;

// The numbers of the [DIGITAL] section, in the order they are read.
constexpr const char* kConfigNumbers[] = {"DeviceID", "DevicePort", "DeviceDMA", "DeviceIRQ"};
constexpr int kConfigNumberCount = static_cast<int>(std::size(kConfigNumbers));

// An out-of-range number is quoted up to this many characters.
constexpr size_t kQuotedDigits = 24;

// How far the last configuration read got, so that start-up can say what was wrong.
struct ConfigReading {
  bool opened = false;
  int open_error = 0;  // the C library's error when the file could not be read
  bool section = false;
  int numbers = 0;  // read in order up to the first one missing
  // Why the number after them was not read, and its text when it was out of range.
  pc::KitNumberFault fault = pc::KitNumberFault::None;
  std::string out_of_range;
};
ConfigReading config_reading;

uint32_t BothSides(int32_t volume) {
  uint32_t v = static_cast<uint16_t>(volume);
  if (v > kMaxVolume) v = kMaxVolume;
  return v | v << 16;
}

// The kit's start and stop calls run with interrupts off, so the mixer never sees a voice
// half set up.
int KitStartMasked(const SampleRecord* sample) {
  pc::DisableInterrupts();
  const int voice = pc::KitStartSample(driver_handle, sample);
  pc::EnableInterrupts();
  return voice;
}

void KitStopMasked(int32_t voice) {
  pc::DisableInterrupts();
  pc::KitStopSample(driver_handle, voice);
  pc::EnableInterrupts();
}

// Takes the RIFF header's format and length. A length field below the header size gives
// no sample; one past the bytes present is cut to them.
bool TakeRiffHeader(SampleRecord* r, const uint8_t* header, uint32_t bytes_present) {
  ByteReader h(header, kRiffHeaderBytes);
  h.Seek(22);
  const uint16_t channels = h.U16();
  const uint32_t rate = h.U32();
  h.Seek(34);
  const uint16_t bits = h.U16();
  h.Seek(40);
  const uint32_t stated = h.U32();
  if (stated < kRiffHeaderBytes) return false;
  r->length = std::min(stated - kRiffHeaderBytes, bytes_present - kRiffHeaderBytes);
  r->rate = rate;
  r->channels = channels;
  r->bits = bits;
  r->format = bits == 8 ? pc::kKitUnsigned8 : 0;
  r->bytesPerFrame = bits == 8 ? channels : channels * 2u;
  return true;
}

bool IsRiff(const uint8_t* data, uint32_t size) {
  return size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
}

// Fills the lower half from the start of the stream's data.
void FillFirstHalf(SampleRecord* r) {
  pc::DosSeek(r->streamFile, static_cast<int32_t>(r->streamDataOffset), pc::DosSeekFrom::Start);
  const int32_t got =
      pc::DosRead(r->streamFile, r->streamBuffer, std::min(r->streamTotal, kStreamHalf));
  r->data = r->streamBuffer;
  r->length = got > 0 ? static_cast<uint32_t>(got) : 0;
  r->streamHalf = 0;
  r->streamDone = 0;
  r->refillPending = r->streamTotal >= kStreamHalf;
}

// The kit's end routine of a streamed voice: moves to the other half, or lets the voice
// end when the whole file has been handed over.
void StreamSwitch(SampleRecord* r) {
  r->streamDone += r->length;
  if (r->streamDone >= r->streamTotal) {
    r->refillPending = 0;
    return;
  }
  r->streamHalf ^= 1;
  r->data = r->streamBuffer + r->streamHalf * kStreamHalf;
  r->length = std::min(r->streamTotal - r->streamDone, kStreamHalf);
  r->refillPending = 1;
}

SampleRecord* OpenStream(SampleRecord* r, const char* name) {
  r->streamFile = pc::DosOpen(name, pc::DosOpenMode::Read);
  if (r->streamFile < 0) return nullptr;
  uint8_t header[kRiffHeaderBytes];
  const int32_t size = pc::DosFileLength(r->streamFile);
  // A file without a whole RIFF header cannot be streamed.
  if (size < static_cast<int32_t>(kRiffHeaderBytes) ||
      pc::DosRead(r->streamFile, header, kRiffHeaderBytes) != kRiffHeaderBytes ||
      !IsRiff(header, kRiffHeaderBytes) ||
      !TakeRiffHeader(r, header, static_cast<uint32_t>(size))) {
    return nullptr;
  }
  r->streamTotal = r->length;
  r->streamDataOffset = kRiffHeaderBytes;
  r->endRoutine = StreamSwitch;
  r->streamBuffer = new uint8_t[2 * kStreamHalf];
  FillFirstHalf(r);
  return r;
}

// Everything but the data and its format: the record made for a name.
SampleRecord* MakeData(SampleRecord* r, const char* name, SampleLoader loader, bool is_signed) {
  if (name[0] == '*') return OpenStream(r, name + 1);
  const uint8_t* data;
  uint32_t size;
  if (loader) {
    const SampleData given = loader(name);
    // Loader data other than RIFF has no size of its own to go by.
    if (!given.bytes || given.size < 0 || !IsRiff(given.bytes, given.size)) return nullptr;
    data = given.bytes;
    size = static_cast<uint32_t>(given.size);
  } else {
    r->fileBuffer = static_cast<uint8_t*>(S_LoadFile(name, nullptr, 0, kLoadQuiet));
    if (!r->fileBuffer) return nullptr;
    data = r->fileBuffer;
    size = LastFileSize;
  }
  if (IsRiff(data, size)) {
    if (size < kRiffHeaderBytes || !TakeRiffHeader(r, data, size)) return nullptr;
    r->data = data + kRiffHeaderBytes;
    return r;
  }
  r->data = data;
  r->length = size;
  r->bits = 8;
  r->channels = 1;
  r->format = pc::kKitUnsigned8;
  r->rate = 11025;
  r->bytesPerFrame = 1;
  if (is_signed) {
    for (uint32_t i = 0; i < size; ++i) r->fileBuffer[i] ^= 0x80;
  }
  return r;
}

SampleRecord* Entry(int32_t index) {
  if (index < 0 || index >= SampleTable.count) return nullptr;
  return SampleTable.samples[index];
}

// The copy a voice starts from: the sample with the caller's volume, pitch and pan.
bool PrepareStart(SampleRecord& copy, int32_t index, int32_t volume, int32_t pitch, int32_t pan) {
  SampleRecord* sample = sound_on ? Entry(index) : nullptr;
  if (!sample || !sample->data) return false;
  copy = *sample;
  copy.volume = BothSides(volume);
  if (pitch != -1) copy.rate = static_cast<uint32_t>(pitch * static_cast<int64_t>(copy.rate) / 100);
  if (pan != -1) copy.pan = static_cast<uint16_t>(pan);
  copy.owner = sample;
  if (copy.streamFile >= 0) FillFirstHalf(&copy);
  return true;
}

}  // namespace

int32_t S_DigitalReadConfig(const char* name) {
  // Keys that are missing leave the port, DMA and IRQ at 0, as in the zeroed driver record.
  DigitalDevice = DigitalDeviceConfig{};
  driver_record = pc::DriverRecord{};
  config_reading = ConfigReading{};
  pc::KitConfig config;
  config_reading.opened = pc::KitConfigOpen(config, name);
  if (!config_reading.opened) {
    config_reading.open_error = errno;
    return 0;
  }
  int32_t* const numbers[kConfigNumberCount] = {&DigitalDevice.device_id, &DigitalDevice.port,
                                                &DigitalDevice.dma, &DigitalDevice.irq};
  config_reading.section = pc::KitConfigFindSection(config, "DIGITAL");
  int& read = config_reading.numbers;
  while (config_reading.section && read < kConfigNumberCount &&
         pc::KitConfigReadNumber(config, kConfigNumbers[read], *numbers[read],
                                 &config_reading.fault)) {
    ++read;
  }
  if (config_reading.fault == pc::KitNumberFault::OutOfRange) {
    config_reading.out_of_range = pc::KitConfigValueText(config, kConfigNumbers[read]).value_or("");
  }
  pc::KitConfigClose(config);
  return read == kConfigNumberCount;
}

namespace {

// Says what the configuration lacked and what the game does without it. No file is a
// machine set up without sound, which needs no word.
void SayWhatTheConfigLacks() {
  const ConfigReading& r = config_reading;
  const char* const silent = "the game runs without digital sound";
  if (!r.opened) {
    if (r.open_error == ENOENT) return;
    ReportFailure("S_DigitalInit(): cannot read %s (%s): %s", kSoundConfig,
                  pc::DosErrorText(r.open_error), silent);
  } else if (!r.section) {
    ReportFailure("S_DigitalInit(): %s has no [DIGITAL] section: %s", kSoundConfig, silent);
  } else if (r.numbers == 0 || DigitalDevice.device_id != -1) {
    // Reading stops at the first number missing: it and those after it stay 0. (A file
    // that names no device with -1 has no use for them.)
    std::string outcome = silent;
    if (r.numbers > 0) {
      std::string zeroed = kConfigNumbers[r.numbers];
      for (int i = r.numbers + 1; i < kConfigNumberCount; ++i)
        zeroed += std::string(i + 1 < kConfigNumberCount ? ", " : " and ") + kConfigNumbers[i];
      outcome = "the sound driver is opened with 0 for " + zeroed;
    }
    const char* const name = kConfigNumbers[r.numbers];
    if (r.fault == pc::KitNumberFault::OutOfRange) {
      // The text is digits by now, but a file can hold any number of them.
      std::string value = r.out_of_range;
      if (value.size() > kQuotedDigits) value = value.substr(0, kQuotedDigits) + "...";
      ReportFailure("S_DigitalInit(): %s gives %s as %s, out of the range of a 32-bit number: %s",
                    kSoundConfig, name, value.c_str(), outcome.c_str());
    } else {
      ReportFailure("S_DigitalInit(): %s has no number for %s in its [DIGITAL] section: %s",
                    kSoundConfig, name, outcome.c_str());
    }
  }
}

}  // namespace

int32_t S_DigitalInit(int32_t flags) {
  sound_on = 0;
  if (flags & kDosNoDigitalSound) return 0;
  if (!S_DigitalReadConfig(kSoundConfig)) SayWhatTheConfigLacks();
  if (DigitalDevice.device_id == -1) return 0;
  pc::KitDigitalStart();
  driver_record.outputRate = kOutputRate;
  driver_record.mixBufferSize = kMixBufferSize;
  driver_record.port = static_cast<uint32_t>(DigitalDevice.port);
  driver_record.irq = static_cast<uint32_t>(DigitalDevice.irq);
  driver_record.dma = static_cast<uint32_t>(DigitalDevice.dma);
  driver_record.deviceId = DigitalDevice.device_id;
  int handle = -1;
  if (pc::KitDriverOpen(&driver_record, &handle) != 0) {
    ReportFailure(
        "S_DigitalInit(): No sound driver for DeviceID 0x%X: the game runs without "
        "digital sound",
        static_cast<unsigned>(DigitalDevice.device_id));
    return 0;
  }
  driver_handle = handle;
  sound_on = 1;
  pc::TimerRegisterEvent(120, driver_record.timerRoutine, &driver_event);
  return 1;
}

void S_DigitalShutdown() {
  if (sound_on) {
    S_DigitalFreeSamples();
    pc::TimerRemoveEvent(driver_event);
    driver_event = -1;
    pc::KitDriverClose(driver_handle, 1);
    sound_on = 0;
  }
  pc::KitDigitalStop();
}

SampleRecord* S_DigitalMakeSample(const char* name, SampleLoader loader) {
  const bool is_signed = name[0] == '~';
  if (is_signed) ++name;
  SampleRecord* r = new SampleRecord{};
  if (!MakeData(r, name, loader, is_signed)) {
    S_DigitalFreeSample(r);
    return nullptr;
  }
  r->volume = BothSides(kMaxVolume);
  r->pan = pc::kKitPanCentre;
  return r;
}

void S_DigitalFreeSample(SampleRecord* sample) {
  if (!sample) return;
  std::free(sample->fileBuffer);
  if (sample->streamFile >= 0) pc::DosClose(sample->streamFile);
  delete[] sample->streamBuffer;
  delete sample;
}

void S_DigitalLoadSamples(const SampleListEntry* list, int32_t count) {
  if (!sound_on) return;
  if (SampleTable.samples) S_DigitalFreeSamples();
  const bool by_loader = count < 0;
  const int32_t n = by_loader ? -count : count;
  const SampleListEntry* names = by_loader ? list + 1 : list;
  SampleTable.samples = new SampleRecord*[n];
  SampleTable.count = n;
  for (int32_t i = 0; i < n; ++i) {
    SampleTable.samples[i] =
        S_DigitalMakeSample(names[i].name, by_loader ? list[0].loader : nullptr);
  }
}

void S_DigitalFreeSamples() {
  S_DigitalStopAll();
  for (int32_t i = 0; i < SampleTable.count; ++i) S_DigitalFreeSample(SampleTable.samples[i]);
  delete[] SampleTable.samples;
  SampleTable = SampleSet{};
}

void S_DigitalStreamService(int32_t voice) {
  if (!sound_on) return;
  SampleRecord* r = pc::KitGetSampleRecord(driver_handle, voice);
  if (!r || r->streamFile < 0 || !r->refillPending) return;
  const uint32_t want =
      std::min(r->streamTotal - std::min(r->streamDone, r->streamTotal), kStreamHalf);
  pc::DosRead(r->streamFile, r->streamBuffer + (r->streamHalf ^ 1) * kStreamHalf, want);
  r->refillPending = 0;
}

int32_t S_DigitalStart(int32_t index, int32_t volume, int32_t pitch, int32_t pan) {
  SampleRecord copy;
  if (!PrepareStart(copy, index, volume, pitch, pan)) return -1;
  return KitStartMasked(&copy);
}

int32_t S_DigitalStartLooped(int32_t index, int32_t volume, int32_t pitch, int32_t pan,
                             int32_t loops, int32_t first, int32_t frames) {
  SampleRecord copy;
  if (!PrepareStart(copy, index, volume, pitch, pan) || first < 0 || frames < -1) return -1;
  const int64_t start = int64_t{first} * copy.bytesPerFrame;
  if (start >= copy.length) return -1;
  const int64_t left = copy.length - start;
  const int64_t play =
      frames == -1 ? copy.length : std::min(int64_t{frames} * copy.bytesPerFrame, left);
  if (play <= 0) return -1;
  copy.data += start;
  copy.loopLength = static_cast<uint32_t>(std::min(play, left));
  copy.loopCount = loops;
  return KitStartMasked(&copy);
}

void S_DigitalStop(int32_t voice) {
  if (sound_on) KitStopMasked(voice);
}

void S_DigitalStopAll() {
  if (!sound_on || !pc::KitDriverActive(driver_handle)) return;
  for (int32_t voice = 0; voice < pc::kKitVoices; ++voice) KitStopMasked(voice);
}

void S_DigitalSetVolume(int32_t voice, int32_t volume) {
  if (sound_on) pc::KitSetVolume(driver_handle, voice, BothSides(volume));
}

void S_DigitalSetPan(int32_t voice, int32_t pan) {
  if (sound_on) pc::KitSetPan(driver_handle, voice, static_cast<uint16_t>(pan));
}

int32_t S_DigitalIsPlaying(int32_t voice) {
  if (!sound_on || !pc::KitDriverActive(driver_handle)) return 0;
  return pc::KitSampleDone(driver_handle, voice) ? 0 : 1;
}

pc::DriverRecord* GetSoundDriver() {
  return sound_on ? &driver_record : nullptr;
}

int32_t GetSoundDriverHandle() {
  return driver_handle;
}
