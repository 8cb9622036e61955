#include "pc/cd_rom.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/byte_reader.h"
#include "pc/audio_mix.h"
#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

constexpr uint32_t kDiscRate = 44100;
constexpr uint32_t kDiscSamplesPerSector = kDiscRate / kCdSectorsPerSecond;    // 588
constexpr uint32_t kOutputFramesPerSector = kAudioRate / kCdSectorsPerSecond;  // 294
constexpr uint32_t kRedBookOffset = 150;  // sector 0 lies two seconds into the disc

constexpr uint16_t kDone = 0x0100;
constexpr uint16_t kBusy = 0x0200;
constexpr uint16_t kError = 0x8100;  // error, and done
constexpr uint16_t kNotReady = 0x02;
constexpr uint16_t kUnknownCommand = 0x03;
constexpr uint16_t kSectorNotFound = 0x08;
constexpr uint16_t kGeneralFailure = 0x0C;

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr std::array<uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A stretch of output frames during which the drive plays from `startSector` on.
struct Segment {
  uint64_t startFrame;
  uint64_t endFrame;
  uint32_t startSector;
};

struct Drive {
  bool attached = false;
  std::optional<Disc> disc;
  bool doorOpen = false;
  bool changed = false;  // since the last media-changed request
  uint32_t headSector = 0;
  std::vector<Segment> segments;  // the last one is the current play
  bool playing = false;
  bool paused = false;
  uint32_t pauseSector = 0;
  uint32_t playEndSector = 0;  // first sector after the play range
  uint8_t channelInput[4] = {0, 1, 2, 3};
  uint8_t channelVolume[4] = {255, 255, 255, 255};
  int mixSource = 0;
  EventId lineEvent = 0;
  uint64_t renderedUpTo = 0;
};

Drive& D() {
  static Drive drive;
  return drive;
}

uint64_t NowFrame() {
  return OutputFrameAt(Now());
}

bool Ready() {
  const Drive& d = D();
  return d.disc && !d.doorOpen;
}

// Ends the current play when its range has run out.
void UpdatePlay() {
  Drive& d = D();
  if (d.playing && NowFrame() >= d.segments.back().endFrame) {
    d.playing = false;
    d.headSector = d.playEndSector;
  }
}

uint32_t SectorAt(const Segment& s, uint64_t frame) {
  if (frame < s.startFrame) return s.startSector;  // not yet heard
  return s.startSector + static_cast<uint32_t>((frame - s.startFrame) / kOutputFramesPerSector);
}

// Cuts the current play short at the present moment; it leaves the head where it stopped.
void CutPlay() {
  Drive& d = D();
  UpdatePlay();
  if (!d.playing) return;
  Segment& s = d.segments.back();
  s.endFrame = std::max(s.startFrame, NowFrame());
  d.headSector = SectorAt(s, s.endFrame);
  d.playing = false;
}

const DiscTrack* TrackAtSector(uint32_t sector) {
  const Disc& disc = *D().disc;
  const DiscTrack* found = nullptr;
  for (const DiscTrack& t : disc.tracks) {
    if (t.startSector <= sector && (!found || t.startSector >= found->startSector)) found = &t;
  }
  return sector < disc.leadOutSector ? found : nullptr;
}

AudioFrame DiscFrame(uint64_t discSample) {
  const uint32_t sector = static_cast<uint32_t>(discSample / kDiscSamplesPerSector);
  const DiscTrack* t = TrackAtSector(sector);
  if (!t || t->data) return {};
  const uint64_t into = discSample - uint64_t{t->startSector} * kDiscSamplesPerSector;
  const uint64_t index = into * t->rate / kDiscRate;
  return index < t->audio.size() ? t->audio[index] : AudioFrame{};
}

int32_t ChannelOut(const AudioFrame& in, int output) {
  const Drive& d = D();
  const uint8_t input = d.channelInput[output];
  const int32_t sample = input == 0 ? in.left : input == 1 ? in.right : 0;
  return sample * d.channelVolume[output] / 255;
}

void MixLine(uint64_t first, std::span<int32_t> mix) {
  Drive& d = D();
  const uint64_t count = mix.size() / 2;
  for (const Segment& s : d.segments) {
    const uint64_t from = std::max(first, s.startFrame);
    const uint64_t to = std::min(first + count, s.endFrame);
    for (uint64_t f = from; f < to && d.disc; ++f) {
      const AudioFrame in =
          DiscFrame(uint64_t{s.startSector} * kDiscSamplesPerSector + (f - s.startFrame) * 2);
      mix[2 * (f - first)] += ChannelOut(in, 0);
      mix[2 * (f - first) + 1] += ChannelOut(in, 1);
    }
  }
  d.renderedUpTo = std::max(d.renderedUpTo, first + count);
}

// The drive's audio line keeps the output running while it has sound to give, whether or
// not a sound driver mixes too.
void LineTick() {
  Drive& d = D();
  MixDueFrames();
  UpdatePlay();
  // A playing segment ends in the future, so only finished ones go.
  std::erase_if(d.segments, [&](const Segment& s) { return s.endFrame <= d.renderedUpTo; });
  if (d.segments.empty()) {
    RemoveMixSource(d.mixSource);
    RemoveEvent(d.lineEvent);
    d.mixSource = 0;
    d.lineEvent = 0;
  }
}

void StartPlay(uint32_t sector, uint32_t endSector) {
  Drive& d = D();
  if (!d.mixSource) {
    d.mixSource = AddMixSource(MixLine);
    d.lineEvent = AddPeriodicEvent(kCdSectorsPerSecond, LineTick);
  }
  const uint64_t first = NextMixFrame();
  d.segments.push_back(
      {first, first + uint64_t{endSector - sector} * kOutputFramesPerSector, sector});
  d.playing = true;
  d.paused = false;
  d.playEndSector = endSector;
}

uint32_t MsfToSectorNumber(uint32_t msf) {
  const uint32_t s = ((msf >> 16) & 0xFF) * 4500 + ((msf >> 8) & 0xFF) * 75 + (msf & 0xFF);
  return s >= kRedBookOffset ? s - kRedBookOffset : 0;
}

uint32_t SectorToMsf(uint32_t sector) {
  const uint32_t s = sector + kRedBookOffset;
  return (s / 4500) << 16 | (s / 75 % 60) << 8 | (s % 75);
}

uint32_t RequestSector(uint32_t header, uint32_t at) {
  const uint32_t value = Read32(header + at);
  return Read8(header + 13) == 1 ? MsfToSectorNumber(value) : value;
}

uint16_t IoctlInput(uint32_t block) {
  Drive& d = D();
  const uint8_t code = Read8(block);
  if (code == 0x06) {                   // device status
    uint32_t status = 0x0002 | 0x0010;  // door unlocked, plays audio
    if (d.doorOpen) status |= 0x0001;
    if (!d.disc) status |= 0x0800;
    Write32(block + 1, status);
    return kDone;
  }
  if (!Ready()) return kError | kNotReady;
  switch (code) {
    case 0x09:  // media changed
      Write8(block + 1, d.changed ? 0xFF : 0x01);
      d.changed = false;
      return kDone;
    case 0x0A: {  // audio disk information
      const Disc& disc = *d.disc;
      Write8(block + 1, disc.firstTrack);
      Write8(block + 2, static_cast<uint8_t>(disc.firstTrack + disc.tracks.size() - 1));
      Write32(block + 3, SectorToMsf(disc.leadOutSector));
      return kDone;
    }
    case 0x0B: {  // audio track information
      const Disc& disc = *d.disc;
      const int index = Read8(block + 1) - disc.firstTrack;
      if (index < 0 || index >= static_cast<int>(disc.tracks.size())) {
        return kError | kSectorNotFound;
      }
      const DiscTrack& t = disc.tracks[index];
      Write32(block + 2, SectorToMsf(t.startSector));
      Write8(block + 6, t.data ? kCdDataTrack : 0);
      return kDone;
    }
    case 0x0C:  // audio status
      Write16(block + 1, d.paused ? 1 : 0);
      Write32(block + 3, d.paused ? d.pauseSector : 0);
      Write32(block + 7, d.paused ? d.playEndSector : 0);
      return kDone;
    default:
      return kError | kUnknownCommand;
  }
}

uint16_t IoctlOutput(uint32_t block) {
  Drive& d = D();
  if (Read8(block) != 0x03) return kError | kUnknownCommand;
  for (int i = 0; i < 4; ++i) {
    d.channelInput[i] = Read8(block + 1 + 2 * i);
    d.channelVolume[i] = Read8(block + 2 + 2 * i);
  }
  return kDone;
}

uint16_t Execute(uint32_t header) {
  Drive& d = D();
  UpdatePlay();
  const uint8_t command = Read8(header + 2);
  const uint32_t block = RealToLinear(Read16(header + 16), Read16(header + 14));
  switch (command) {
    case 0x03:
      return IoctlInput(block);
    case 0x0C:
      return IoctlOutput(block);
    default:
      break;
  }
  if (!Ready()) return kError | kNotReady;
  switch (command) {
    case 0x83: {  // seek
      const uint32_t sector = RequestSector(header, 20);
      if (sector >= d.disc->leadOutSector) return kError | kSectorNotFound;
      CutPlay();
      d.paused = false;
      d.headSector = sector;
      return kDone;
    }
    case 0x84: {  // play audio
      const uint32_t sector = RequestSector(header, 14);
      const uint32_t count = Read32(header + 18);
      if (sector >= d.disc->leadOutSector) return kError | kSectorNotFound;
      CutPlay();
      StartPlay(sector, sector + std::min(count, d.disc->leadOutSector - sector));
      return kDone;
    }
    case 0x85:  // stop audio: a pause while playing, a reset when paused
      if (d.playing) {
        CutPlay();
        d.paused = true;
        d.pauseSector = d.headSector;
      } else {
        d.paused = false;
      }
      return kDone;
    case 0x88:  // resume audio
      if (!d.paused) return kError | kGeneralFailure;
      StartPlay(d.pauseSector, d.playEndSector);
      return kDone;
    default:
      return kError | kUnknownCommand;
  }
}

void Multiplex(Regs& regs, SRegs& sregs, bool) {
  Drive& d = D();
  switch (regs.eax & 0xFFFF) {
    case 0x1500:
      if (d.attached && !FaultActive("no-cd")) {
        regs.ebx = 1;
        regs.ecx = kCdDriveNumber;
      } else {
        regs.ebx = 0;
      }
      return;
    case 0x1510: {
      if (!d.attached || (regs.ecx & 0xFFFF) != kCdDriveNumber) {
        regs.eax = 0x000F;  // invalid drive
        regs.cflag = 1;
        return;
      }
      const uint32_t header = RealToLinear(sregs.es, static_cast<uint16_t>(regs.ebx));
      uint16_t status = Execute(header);
      UpdatePlay();
      if (d.playing) status |= kBusy;
      Write16(header + 3, status);
      return;
    }
    default:
      return;
  }
}

}  // namespace

Disc LayOutDisc(std::vector<DiscTrack> tracks) {
  Disc disc;
  uint32_t sector = 0;
  for (DiscTrack& t : tracks) {
    t.startSector = sector;
    const uint64_t sectors =
        t.rate ? (uint64_t{t.audio.size()} * kCdSectorsPerSecond + t.rate - 1) / t.rate : 0;
    sector += static_cast<uint32_t>(std::max<uint64_t>(sectors, 1));
  }
  disc.tracks = std::move(tracks);
  disc.leadOutSector = sector;
  return disc;
}

std::optional<WavSound> ReadWav(std::span<const uint8_t> bytes, std::string& error) {
  ByteReader r(bytes);
  const auto riff = r.Take(4);
  r.U32();
  const auto wave = r.Take(4);
  if (!r.ok() || !std::equal(riff.begin(), riff.end(), "RIFF") ||
      !std::equal(wave.begin(), wave.end(), "WAVE")) {
    error = "not a RIFF WAVE file";
    return std::nullopt;
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  while (r.remaining() >= 8) {
    const auto id = r.Take(4);
    const uint32_t size = r.U32();
    const std::string name(id.begin(), id.end());
    if (name == "fmt ") {
      ByteReader f(r.Take(size));
      format = f.U16();
      channels = f.U16();
      rate = f.U32();
      f.U32();
      f.U16();
      bits = f.U16();
      if (!r.ok() || !f.ok()) break;
      // The extensible header (written by most tools for 16-bit stereo) names its
      // sample format by a GUID after the basic fields: PCM's is as good as plain PCM.
      if (format == kWaveFormatExtensible) {
        f.U16();  // size of the extension
        f.U16();  // valid bits
        f.U32();  // channel mask
        const auto guid = f.Take(kPcmSubFormat.size());
        if (f.ok() && std::equal(guid.begin(), guid.end(), kPcmSubFormat.begin()))
          format = kWaveFormatPcm;
      }
      if (size & 1) r.Skip(1);
    } else if (name == "data") {
      if (format != kWaveFormatPcm || (channels != 1 && channels != 2) ||
          (bits != 8 && bits != 16) || rate == 0) {
        error = "not 8-bit or 16-bit PCM, mono or stereo";
        return std::nullopt;
      }
      // A data size past the end of the file is cut to the bytes present.
      const auto data = r.Take(std::min<size_t>(size, r.remaining()));
      const size_t frameBytes = channels * (bits / 8u);
      WavSound sound{rate, {}};
      sound.frames.resize(data.size() / frameBytes);
      // Every frame lies whole inside `data`: straight from its bytes.
      const uint8_t* at = data.data();
      const auto sample = [&](int c) {
        const uint8_t* s = at + c * (bits / 8);
        return bits == 16 ? static_cast<int16_t>(s[0] | (s[1] << 8))
                          : static_cast<int16_t>((s[0] - 128) * 256);
      };
      for (AudioFrame& frame : sound.frames) {
        frame = {sample(0), sample(channels - 1)};
        at += frameBytes;
      }
      return sound;
    } else {
      // Widened first: a chunk claiming 4 GB must swallow the rest, not wrap to nothing.
      r.Skip(std::min<size_t>(size_t{size} + (size & 1), r.remaining()));
    }
  }
  error = "no PCM data";
  return std::nullopt;
}

namespace {

// The whole file, or nothing with `error` saying why.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return std::nullopt;
  }
  // Read in place into room for the size the file has now, grown if it grows meanwhile.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::vector<uint8_t> bytes(ec ? 0 : static_cast<size_t>(size));
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(have + 65536);
    const size_t got = std::fread(bytes.data() + have, 1, bytes.size() - have, file);
    have += got;
    if (got == 0) break;
  }
  bytes.resize(have);
  const bool failed = std::ferror(file);
  if (failed) error = std::string("cannot read: ") + std::strerror(errno);
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<Disc> LoadDiscFolder(const std::filesystem::path& folder, std::string& error,
                                   std::vector<std::string>& warnings) {
  std::vector<DiscTrack> tracks;
  for (int n = 1; n <= 99; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "track%02d.wav", n);
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) break;
    std::string why;
    std::optional<WavSound> sound;
    if (const auto bytes = ReadWholeFile(path, why)) sound = ReadWav(*bytes, why);
    if (!sound) {
      // One damaged track must not cost the player the others: it stays silent.
      warnings.push_back(path.string() + ": " + why + "; the track is left silent");
      tracks.push_back({0, true, kDiscRate, {}});
      continue;
    }
    tracks.push_back({0, n == 1, sound->rate, std::move(sound->frames)});
  }
  if (tracks.empty()) {
    error = (folder / "track01.wav").string() + ": cannot read";
    return std::nullopt;
  }
  return LayOutDisc(std::move(tracks));
}

void InstallCdRom() {
  SetInterruptHandler(0x2F, Multiplex);
}

void CdAttachDrive() {
  D().attached = true;
}

void CdInsertDisc(Disc disc) {
  Drive& d = D();
  CutPlay();
  d.paused = false;
  d.disc = std::move(disc);
  d.doorOpen = false;
  d.changed = true;
  d.headSector = 0;
}

void CdSetDoorOpen(bool open) {
  Drive& d = D();
  if (open) {
    CutPlay();
    d.paused = false;
  } else if (d.doorOpen) {
    d.changed = true;
  }
  d.doorOpen = open;
}

void CdRemoveDisc() {
  CdSetDoorOpen(true);
  D().disc.reset();
}

bool CdAudioBusy() {
  UpdatePlay();
  return D().playing;
}

uint32_t CdCurrentSector() {
  Drive& d = D();
  UpdatePlay();
  return d.playing ? SectorAt(d.segments.back(), NowFrame()) : d.headSector;
}

void ResetCdRomState() {
  D() = Drive{};
}

}  // namespace pc
