#include "pc/cd_rom.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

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
  // The play in progress is held apart from the ended ones: the mixer renders ahead of now
  // on the real clock, so an ended list trimmed by what has been rendered can reach a play
  // that is still going, and the play must not go with it.
  std::optional<Segment> play;
  std::vector<Segment> ended;  // plays whose sound may still be mixed
  bool paused = false;
  uint32_t pauseSector = 0;
  uint32_t playEndSector = 0;  // first sector after the play range
  uint8_t channelInput[4] = {0, 1, 2, 3};
  uint8_t channelVolume[4] = {255, 255, 255, 255};
  int mixSource = 0;
  EventId lineEvent = 0;
  uint64_t renderedUpTo = 0;
  std::function<void(const std::string&)> warn;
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

bool Playing() {
  return D().play.has_value();
}

// Moves the play in progress to the ended ones and leaves the head at `head`.
void EndPlay(uint32_t head) {
  Drive& d = D();
  d.ended.push_back(*d.play);
  d.play.reset();
  d.headSector = head;
}

// Ends the current play when its range has run out.
void UpdatePlay() {
  Drive& d = D();
  if (d.play && NowFrame() >= d.play->endFrame) EndPlay(d.playEndSector);
}

uint32_t SectorAt(const Segment& s, uint64_t frame) {
  if (frame < s.startFrame) return s.startSector;  // not yet heard
  return s.startSector + static_cast<uint32_t>((frame - s.startFrame) / kOutputFramesPerSector);
}

// Cuts the current play short at the present moment; it leaves the head where it stopped.
void CutPlay() {
  Drive& d = D();
  UpdatePlay();
  if (!d.play) return;
  Segment& s = *d.play;
  s.endFrame = std::max(s.startFrame, NowFrame());
  EndPlay(SectorAt(s, s.endFrame));
}

DiscTrack* TrackAtSector(uint32_t sector) {
  Disc& disc = *D().disc;
  DiscTrack* found = nullptr;
  for (DiscTrack& t : disc.tracks) {
    if (t.startSector <= sector && (!found || t.startSector >= found->startSector)) found = &t;
  }
  return sector < disc.leadOutSector ? found : nullptr;
}

// The sample of `t` (the track at the sample's sector, or none) at a disc sample.
AudioFrame DiscFrame(const DiscTrack* t, uint64_t discSample) {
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
  const auto mixSegment = [&](const Segment& s) {
    const uint64_t from = std::max(first, s.startFrame);
    const uint64_t to = std::min(first + count, s.endFrame);
    // The track is looked up once a sector, not once a frame.
    uint32_t trackSector = UINT32_MAX;
    DiscTrack* track = nullptr;
    for (uint64_t f = from; f < to && d.disc; ++f) {
      const uint64_t discSample =
          uint64_t{s.startSector} * kDiscSamplesPerSector + (f - s.startFrame) * 2;
      const uint32_t sector = static_cast<uint32_t>(discSample / kDiscSamplesPerSector);
      if (sector != trackSector) {
        trackSector = sector;
        track = TrackAtSector(sector);
        // Tracks are read from their files when they are first heard, not when the disc
        // goes in: a start-up would otherwise read every track of the disc whole.
        if (track && track->file && !track->data) {
          const std::string warning = ReadTrackSamples(*track);
          if (!warning.empty() && d.warn) d.warn(warning);
        }
      }
      const AudioFrame in = DiscFrame(track, discSample);
      mix[2 * (f - first)] += ChannelOut(in, 0);
      mix[2 * (f - first) + 1] += ChannelOut(in, 1);
    }
  };
  for (const Segment& s : d.ended) mixSegment(s);
  if (d.play) mixSegment(*d.play);
  d.renderedUpTo = std::max(d.renderedUpTo, first + count);
}

// The drive's audio line keeps the output running while it has sound to give, whether or
// not a sound driver mixes too.
void LineTick() {
  Drive& d = D();
  MixDueFrames();
  UpdatePlay();
  std::erase_if(d.ended, [&](const Segment& s) { return s.endFrame <= d.renderedUpTo; });
  if (!d.play && d.ended.empty()) {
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
  d.play = Segment{first, first + uint64_t{endSector - sector} * kOutputFramesPerSector, sector};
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
      if (Playing()) {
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
      if (Playing()) status |= kBusy;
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
        t.rate ? (t.FrameCount() * kCdSectorsPerSecond + t.rate - 1) / t.rate : 0;
    sector += static_cast<uint32_t>(std::max<uint64_t>(sectors, 1));
  }
  disc.tracks = std::move(tracks);
  disc.leadOutSector = sector;
  return disc;
}

namespace {

// Reads an image of `total` bytes of which only the first, `head`, are at hand. Reads past
// the image fail as a ByteReader's do; a read inside the image but past `head` fails too
// and sets `headTooShort`, so the caller can fetch more and walk again.
class HeadReader {
 public:
  HeadReader(std::span<const uint8_t> head, uint64_t total) : head_(head), total_(total) {}

  bool ok() const { return ok_; }
  uint64_t pos() const { return pos_; }
  uint64_t remaining() const { return ok_ ? total_ - pos_ : 0; }
  bool headTooShort() const { return headTooShort_; }

  std::span<const uint8_t> Take(uint64_t count) {
    if (!Skip(count)) return {};
    if (pos_ > head_.size()) {
      ok_ = false;
      headTooShort_ = true;
      return {};
    }
    return head_.subspan(static_cast<size_t>(pos_ - count), static_cast<size_t>(count));
  }
  bool Skip(uint64_t count) {
    if (!ok_ || count > total_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += count;
    return true;
  }
  uint32_t U32() {
    const auto b = Take(4);
    return b.empty() ? 0 : static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | uint32_t{b[3]} << 24;
  }

 private:
  std::span<const uint8_t> head_;
  uint64_t total_;
  uint64_t pos_ = 0;
  bool ok_ = true;
  bool headTooShort_ = false;
};

// The chunk walk of a WAV image: where its PCM samples lie, or nothing with `error` set.
// Only chunk headers and the format chunk are looked at, so a long file is judged from its
// first bytes; nothing and `headTooShort` when they were not enough.
std::optional<WavLayout> WalkWav(std::span<const uint8_t> head, uint64_t total,
                                 std::string& error, bool& headTooShort) {
  HeadReader r(head, total);
  const auto riff = r.Take(4);
  r.U32();
  const auto wave = r.Take(4);
  headTooShort = r.headTooShort();
  if (headTooShort) return std::nullopt;
  if (!r.ok() || !std::equal(riff.begin(), riff.end(), "RIFF") ||
      !std::equal(wave.begin(), wave.end(), "WAVE")) {
    error = "not a RIFF WAVE file";
    return std::nullopt;
  }
  WavLayout layout;
  uint16_t format = 0;
  while (r.remaining() >= 8) {
    const auto id = r.Take(4);
    const uint32_t size = r.U32();
    if (r.headTooShort()) break;
    const std::string name(id.begin(), id.end());
    if (name == "fmt ") {
      ByteReader f(r.Take(size));
      format = f.U16();
      layout.channels = f.U16();
      layout.rate = f.U32();
      f.U32();
      f.U16();
      layout.bits = f.U16();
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
      if (format != kWaveFormatPcm || (layout.channels != 1 && layout.channels != 2) ||
          (layout.bits != 8 && layout.bits != 16) || layout.rate == 0) {
        error = "not 8-bit or 16-bit PCM, mono or stereo";
        return std::nullopt;
      }
      // A data size past the end of the file is cut to the bytes present.
      layout.dataOffset = r.pos();
      layout.statedBytes = size;
      layout.dataBytes = std::min<uint64_t>(size, r.remaining());
      return layout;
    } else {
      // Widened first: a chunk claiming 4 GB must swallow the rest, not wrap to nothing.
      r.Skip(std::min<uint64_t>(uint64_t{size} + (size & 1), r.remaining()));
    }
  }
  headTooShort = r.headTooShort();
  if (headTooShort) return std::nullopt;
  error = "no PCM data";
  return std::nullopt;
}

// The frames of `data`, laid out as `layout` says; only whole frames count.
std::vector<AudioFrame> DecodePcm(std::span<const uint8_t> data, const WavLayout& layout) {
  const size_t frameBytes = static_cast<size_t>(layout.FrameBytes());
  const int bytes = layout.bits / 8;
  std::vector<AudioFrame> frames(data.size() / frameBytes);
  // Every frame lies whole inside `data`: straight from its bytes.
  const uint8_t* at = data.data();
  const auto sample = [&](int c) {
    const uint8_t* s = at + c * bytes;
    return bytes == 2 ? static_cast<int16_t>(s[0] | (s[1] << 8))
                      : static_cast<int16_t>((s[0] - 128) * 256);
  };
  for (AudioFrame& frame : frames) {
    frame = {sample(0), sample(layout.channels - 1)};
    at += frameBytes;
  }
  return frames;
}

}  // namespace

std::optional<WavSound> ReadWav(std::span<const uint8_t> bytes, std::string& error) {
  bool headTooShort = false;  // never: the whole image is at hand
  const auto layout = WalkWav(bytes, bytes.size(), error, headTooShort);
  if (!layout) return std::nullopt;
  return WavSound{layout->rate,
                  DecodePcm(bytes.subspan(static_cast<size_t>(layout->dataOffset),
                                          static_cast<size_t>(layout->dataBytes)),
                            *layout)};
}

namespace {

// The first bytes of a track file read to judge it (a plain header is 44); files with more
// before their samples are read whole for that.
constexpr size_t kTrackHeadBytes = 4096;

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Up to `count` bytes of `file` from `offset` into `out`; false with `error` set when the
// file cannot be read (a short file is no error: `out` is cut to what it holds).
bool ReadAt(std::FILE* file, uint64_t offset, size_t count, std::vector<uint8_t>& out,
            std::string& error) {
  out.resize(count);
  size_t have = 0;
  if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max()) ||
      std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    error = SystemError("cannot read");
    return false;
  }
  while (have < count) {
    const size_t got = std::fread(out.data() + have, 1, count - have, file);
    have += got;
    if (got == 0) break;
  }
  out.resize(have);
  if (std::ferror(file)) {
    error = SystemError("cannot read");
    return false;
  }
  return true;
}

// A track file's length now, or nothing with `error` set.
std::optional<uint64_t> FileLength(std::FILE* file, std::string& error) {
  if (std::fseek(file, 0, SEEK_END) != 0) {
    error = SystemError("cannot read");
    return std::nullopt;
  }
  const long end = std::ftell(file);
  if (end < 0) {
    error = SystemError("cannot read");
    return std::nullopt;
  }
  return static_cast<uint64_t>(end);
}

constexpr int kLastTrack = 99;

std::string TrackName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "track%02d.wav", n);
  return name;
}

// "track03.wav to track05.wav, track07.wav": ascending track numbers, in runs.
std::string TrackRuns(const std::vector<int>& numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size();) {
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += TrackName(numbers[i]);
    if (last > i) text += " to " + TrackName(numbers[last]);
    i = last + 1;
  }
  return text;
}

// How long `frames` of a file's sound last, in hundredths of a second rounded down, or up
// for a length the file was meant to have: a track one frame short never reads as whole.
std::string Seconds(uint64_t frames, uint32_t rate, bool roundUp) {
  const uint64_t hundredths = (frames * 100 + (roundUp ? rate - 1 : 0)) / rate;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu s",
                static_cast<unsigned long long>(hundredths / 100),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

struct OpenFile {
  std::FILE* file;
  ~OpenFile() {
    if (file) std::fclose(file);
  }
};

// Where the samples of a WAV file lie, judged from its header and length, or nothing with
// `error` saying why.
std::optional<WavLayout> LookAtWavFile(std::FILE* file, std::string& error) {
  std::vector<uint8_t> head;
  if (!ReadAt(file, 0, kTrackHeadBytes, head, error)) return std::nullopt;
  uint64_t length = head.size();
  if (head.size() == kTrackHeadBytes) {
    const auto end = FileLength(file, error);
    if (!end) return std::nullopt;
    length = *end;
  }
  bool headTooShort = false;
  auto layout = WalkWav(head, length, error, headTooShort);
  if (headTooShort) {
    if (length > std::numeric_limits<size_t>::max() / 2) {
      error = "cannot read: too long";
      return std::nullopt;
    }
    if (!ReadAt(file, 0, static_cast<size_t>(length), head, error)) return std::nullopt;
    // A file cut while it was read is judged on the bytes it still has.
    layout = WalkWav(head, head.size(), error, headTooShort);
  }
  return layout;
}

}  // namespace

std::optional<Disc> LoadDiscFolder(const std::filesystem::path& folder, std::string& error,
                                   std::vector<std::string>& warnings) {
  std::vector<DiscTrack> tracks;
  int missing = 0;
  for (int n = 1; n <= kLastTrack; ++n) {
    const std::filesystem::path path = folder / TrackName(n);
    std::string why;
    std::optional<WavLayout> layout;
    if (const OpenFile open{std::fopen(path.c_str(), "rb")}; open.file) {
      layout = LookAtWavFile(open.file, why);
    } else if (errno != ENOENT && errno != ENOTDIR) {
      why = SystemError("cannot open");
    } else if (n == 1) {
      error = path.string() + ": " + SystemError("cannot open");
      return std::nullopt;
    } else {
      missing = n;  // the disc ends before the first number missing
      break;
    }
    if (!layout) {
      // One damaged track must not cost the player the others: it stays silent.
      warnings.push_back(path.string() + ": " + why + "; the track is left silent");
      DiscTrack silent;
      silent.data = true;
      silent.rate = kDiscRate;
      tracks.push_back(std::move(silent));
      continue;
    }
    const uint64_t statedFrames = layout->statedBytes / layout->FrameBytes();
    if (n > 1 && statedFrames > layout->Frames()) {
      warnings.push_back(path.string() + ": cut short: its header gives " +
                         Seconds(statedFrames, layout->rate, true) + " of sound, the file holds " +
                         Seconds(layout->Frames(), layout->rate, false) +
                         "; the track plays what it holds, then is silent");
    }
    DiscTrack track;
    track.data = n == 1;
    track.rate = layout->rate;
    track.file = TrackFile{path, *layout};
    tracks.push_back(std::move(track));
  }
  if (missing) {
    // A disc has no gaps in its numbers: the files after a missing one are not on it.
    std::vector<int> leftOut;
    std::error_code ec;
    for (int n = missing + 1; n <= kLastTrack; ++n) {
      if (std::filesystem::exists(folder / TrackName(n), ec)) leftOut.push_back(n);
    }
    if (!leftOut.empty()) {
      warnings.push_back((folder / TrackName(missing)).string() +
                         " is missing, so the disc ends at track " + std::to_string(missing - 1) +
                         " and leaves out " + TrackRuns(leftOut));
    }
  }
  return LayOutDisc(std::move(tracks));
}

std::string ReadTrackSamples(DiscTrack& track) {
  if (!track.file) return {};
  const TrackFile file = std::move(*track.file);
  track.file.reset();
  track.audio.clear();
  const std::string name = file.path.string() + ": ";
  const std::string silent = "; the track is silent";
  const OpenFile open{std::fopen(file.path.c_str(), "rb")};
  if (!open.file) return name + SystemError("cannot open") + silent;
  // The file is judged again: only samples of the same format where they were found play.
  std::string error;
  const auto now = LookAtWavFile(open.file, error);
  if (!now) return name + error + silent;
  const WavLayout& then = file.layout;
  if (now->rate != then.rate || now->channels != then.channels || now->bits != then.bits ||
      now->dataOffset != then.dataOffset) {
    return name + "its samples are no longer of the format and in the place found at the start" +
           silent;
  }
  const uint64_t bytes = std::min(now->dataBytes, then.dataBytes);
  // A track is held whole, some megabytes: on a machine short of memory the game goes on
  // without that music rather than not at all.
  try {
    if (FaultActive("cd-track-memory")) throw std::bad_alloc();
    std::vector<uint8_t> data;
    if (!ReadAt(open.file, now->dataOffset, static_cast<size_t>(bytes), data, error))
      return name + error + silent;
    track.audio = DecodePcm(data, *now);
  } catch (const std::bad_alloc&) {
    track.audio = {};
    return name + "not enough memory to hold it" + silent;
  }
  if (track.audio.size() < then.Frames()) {
    return name + "cut short since the start: it holds " +
           Seconds(track.audio.size(), then.rate, false) + " of the " +
           Seconds(then.Frames(), then.rate, true) +
           " found then; the track plays what it holds, then is silent";
  }
  return {};
}

void InstallCdRom() {
  SetInterruptHandler(0x2F, Multiplex);
}

void CdAttachDrive() {
  D().attached = true;
}

void CdSetWarningSink(std::function<void(const std::string&)> sink) {
  D().warn = std::move(sink);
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
  return Playing();
}

uint32_t CdCurrentSector() {
  Drive& d = D();
  UpdatePlay();
  return d.play ? SectorAt(*d.play, NowFrame()) : d.headSector;
}

void ResetCdRomState() {
  D() = Drive{};
}

}  // namespace pc
