#include "pc/cd_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#include "base/byte_writer.h"
#include "pc/audio_mix.h"
#include "pc/audio_out.h"
#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/scheduler.h"
#include "tests/support/audio_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/wav_writer.h"

namespace {

using pc::AudioFrame;

constexpr uint16_t kSegment = 0x3000;
constexpr uint32_t kBuffer = kSegment * 16;
constexpr pc::Nanos kMs = 1'000'000;

uint32_t Msf(uint32_t sector) {
  const uint32_t s = sector + 150;
  return (s / 4500) << 16 | (s / 75 % 60) << 8 | s % 75;
}

int Count(int n) {
  return n % 30000;
}

// Track audio whose frame i holds Count(base + i) and its negative, at 22050 Hz so that an
// output frame is exactly one track frame.
pc::DiscTrack Counting(int base, int frames) {
  pc::DiscTrack t;
  t.rate = 22050;
  for (int i = 0; i < frames; ++i) {
    t.audio.push_back(
        {static_cast<int16_t>(Count(base + i)), static_cast<int16_t>(-Count(base + i))});
  }
  return t;
}

// A data track of 2 seconds and two audio tracks of 3 and 2 seconds.
pc::Disc ThreeTracks() {
  pc::DiscTrack data = Counting(0, 2 * 22050);
  data.data = true;
  return pc::LayOutDisc({data, Counting(1, 3 * 22050), Counting(20001, 2 * 22050)});
}

class CdRom : public testing::Test {
 protected:
  void SetUp() override {
    pc::InstallCdRom();
    pc::CdAttachDrive();
    pc::CdInsertDisc(ThreeTracks());
  }

  // Sends a request header (its control block, if any, follows at offset 26).
  uint16_t Send(const ByteWriter& request) {
    for (size_t i = 0; i < request.size(); ++i) pc::Write8(kBuffer + i, request.bytes()[i]);
    pc::RealModeCall call;
    call.eax = 0x1510;
    call.ecx = pc::kCdDriveNumber;
    call.es = kSegment;
    EXPECT_TRUE(pc::DpmiSimulateRealModeInterrupt(0x2F, call));
    return pc::Read16(kBuffer + 3);
  }

  static ByteWriter Header(uint8_t length, uint8_t command) {
    ByteWriter w;
    w.U8(length);
    w.U8(0);
    w.U8(command);
    w.Zeros(length - 3);
    return w;
  }

  uint16_t Ioctl(uint8_t command, std::vector<uint8_t> block) {
    ByteWriter w = Header(26, command);
    w.PatchU16(14, 26);
    w.PatchU16(16, kSegment);
    w.PatchU16(18, static_cast<uint16_t>(block.size()));
    w.Bytes(block);
    return Send(w);
  }

  uint16_t Play(uint32_t sector, uint32_t count) {
    ByteWriter w = Header(22, 0x84);
    w.PatchU32(14, sector);
    w.PatchU32(18, count);
    return Send(w);
  }

  uint16_t Seek(uint32_t sector) {
    ByteWriter w = Header(24, 0x83);
    w.PatchU32(20, sector);
    return Send(w);
  }

  uint16_t Simple(uint8_t command) { return Send(Header(13, command)); }

  uint32_t DeviceStatus() {
    EXPECT_EQ(Ioctl(3, {6, 0, 0, 0, 0}) & 0x8000, 0);
    return pc::Read32(kBuffer + 27);
  }

  static std::vector<AudioFrame> Run(int ms) { return testsupport::RunAndCollectAudio(ms); }
};

TEST(CdRomInstall, InstallationCheckFindsTheDriveOnlyWhenAttachedAndNotFaulted) {
  pc::InstallCdRom();
  pc::RealModeCall call;
  call.eax = 0x1500;
  call.ebx = 0;
  pc::DpmiSimulateRealModeInterrupt(0x2F, call);
  EXPECT_EQ(call.ebx & 0xFFFF, 0u);
  pc::CdAttachDrive();
  pc::DpmiSimulateRealModeInterrupt(0x2F, call);
  EXPECT_EQ(call.ebx & 0xFFFF, 1u);
  EXPECT_EQ(call.ecx & 0xFFFF, pc::kCdDriveNumber);
  pc::SetFault("no-cd");
  call.ebx = 0;
  pc::DpmiSimulateRealModeInterrupt(0x2F, call);
  EXPECT_EQ(call.ebx & 0xFFFF, 0u);
}

TEST_F(CdRom, TableOfContentsDescribesTracksDataTrackAndLeadOut) {
  ASSERT_EQ(Ioctl(3, {0x0A, 0, 0, 0, 0, 0, 0}), 0x100);
  EXPECT_EQ(pc::Read8(kBuffer + 27), 1);
  EXPECT_EQ(pc::Read8(kBuffer + 28), 3);
  EXPECT_EQ(pc::Read32(kBuffer + 29), Msf(7 * 75));
  struct Case {
    uint8_t track;
    uint32_t start;
    uint8_t control;
  };
  for (const Case c : {Case{1, 0, 0x40}, Case{2, 150, 0}, Case{3, 375, 0}}) {
    ASSERT_EQ(Ioctl(3, {0x0B, c.track, 0, 0, 0, 0, 0}), 0x100);
    EXPECT_EQ(pc::Read32(kBuffer + 28), Msf(c.start)) << int{c.track};
    EXPECT_EQ(pc::Read8(kBuffer + 32), c.control) << int{c.track};
  }
  EXPECT_EQ(Ioctl(3, {0x0B, 4, 0, 0, 0, 0, 0}), 0x8108);
  EXPECT_EQ(Ioctl(3, {0x77}), 0x8103);
}

TEST_F(CdRom, PlayIsBusyMovesWithTimeAndEndsAfterItsSectors) {
  ASSERT_EQ(Seek(150), 0x100);
  EXPECT_EQ(Play(150, 150), 0x300);
  EXPECT_TRUE(pc::CdAudioBusy());
  pc::AdvanceTime(1000 * kMs);
  EXPECT_EQ(pc::CdCurrentSector(), 225u);
  EXPECT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x300);
  pc::AdvanceTime(1001 * kMs);
  EXPECT_FALSE(pc::CdAudioBusy());
  EXPECT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x100);
  EXPECT_EQ(Play(7 * 75, 10), 0x8108);  // at the lead-out
}

TEST_F(CdRom, StopPausesResumeGoesOnAndASecondStopForgets) {
  Play(150, 225);
  pc::AdvanceTime(1000 * kMs);
  EXPECT_EQ(Simple(0x85), 0x100);
  EXPECT_FALSE(pc::CdAudioBusy());
  ASSERT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x100);
  EXPECT_EQ(pc::Read16(kBuffer + 27), 1);  // paused
  EXPECT_EQ(pc::Read32(kBuffer + 29), 225u);
  EXPECT_EQ(pc::Read32(kBuffer + 33), 375u);
  pc::AdvanceTime(5000 * kMs);
  EXPECT_EQ(Simple(0x88), 0x300);
  pc::AdvanceTime(1000 * kMs);
  EXPECT_EQ(pc::CdCurrentSector(), 300u);
  pc::AdvanceTime(1001 * kMs);
  EXPECT_FALSE(pc::CdAudioBusy());
  EXPECT_EQ(Simple(0x85), 0x100);  // not playing: forgets the pause
  EXPECT_EQ(Simple(0x88), 0x810C);
}

TEST_F(CdRom, PausedStateFollowsPlayStopAndResume) {
  struct Step {
    char op;  // 'P' play track 2, 'Q' play track 3, 'S' stop, 'R' resume, 'W' wait 500 ms
    uint16_t status;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool paused, busy;
    uint32_t sector;  // under the head at the end
  };
  const Case cases[] = {
      {"a stop while playing pauses", {{'P', 0x300}, {'W', 0}, {'S', 0x100}}, true, false, 187},
      {"a play after a pause is not paused",
       {{'P', 0x300}, {'W', 0}, {'S', 0x100}, {'Q', 0x300}},
       false,
       true,
       375},
      {"a resume after a pause is not paused",
       {{'P', 0x300}, {'W', 0}, {'S', 0x100}, {'R', 0x300}},
       false,
       true,
       187},
      {"a stop while stopped forgets the pause",
       {{'P', 0x300}, {'W', 0}, {'S', 0x100}, {'S', 0x100}, {'R', 0x810C}},
       false,
       false,
       187},
      {"a stop after a resume pauses again",
       {{'P', 0x300}, {'W', 0}, {'S', 0x100}, {'R', 0x300}, {'W', 0}, {'S', 0x100}},
       true,
       false,
       224},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::CdInsertDisc(ThreeTracks());  // stopped, nothing paused
    for (const Step& step : c.steps) {
      switch (step.op) {
        case 'P':
          EXPECT_EQ(Play(150, 225), step.status);
          break;
        case 'Q':
          EXPECT_EQ(Play(375, 150), step.status);
          break;
        case 'S':
          EXPECT_EQ(Simple(0x85), step.status);
          break;
        case 'R':
          EXPECT_EQ(Simple(0x88), step.status);
          break;
        default:
          pc::AdvanceTime(500 * kMs);
          break;
      }
    }
    ASSERT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) & 0x8000, 0);
    EXPECT_EQ(pc::Read16(kBuffer + 27), c.paused ? 1 : 0);
    EXPECT_EQ(pc::CdAudioBusy(), c.busy);
    EXPECT_EQ(pc::CdCurrentSector(), c.sector);
  }
}

TEST_F(CdRom, ANewPlayCutsTheOneStillPlaying) {
  Play(150, 225);  // track 2, 3 s
  const auto before = Run(500);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(Play(375, 75), 0x300);  // track 3 for 1 s
  EXPECT_EQ(pc::CdCurrentSector(), 375u);
  // Track 2 runs on up to the moment of the new play (less than one mix of the drive's
  // line), then only track 3 sounds, then nothing.
  const auto out = Run(2000);
  size_t at = 0;
  while (at < out.size() && out[at].left != Count(20001)) ++at;
  ASSERT_LT(at, 300u);
  ASSERT_GE(out.size(), at + 22050);
  for (size_t i = 0; i < at; ++i) ASSERT_EQ(out[i].left, before.back().left + 1 + int(i)) << i;
  for (int i = 0; i < 22050; ++i) ASSERT_EQ(out[at + i].left, Count(20001 + i)) << i;
  for (size_t i = at + 22050; i < out.size(); ++i) ASSERT_EQ(out[i].left, 0) << i;
}

// On the real clock the mixer renders about 70 ms ahead of now, so a short play's whole
// sound is rendered at the drive's first line tick while the play still runs. Queries, a
// stop and a new play must still find that play (a loaded machine freezes us at any moment,
// so each attempt checks whether the tick fell within the play, and enough of them must).
TEST_F(CdRom, OnTheRealClockAPlayRenderedAheadStaysTheCurrentPlayUntilItEnds) {
  pc::SetClockKind(pc::ClockKind::Real);
  constexpr uint32_t kSectors = 4;  // 53 ms: all of it within the mixer's lead
  const auto wait = [](pc::Nanos until) {
    while (pc::Now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pc::Service();
  };
  int withinPlay = 0;
  for (int attempt = 0; attempt < 40 && withinPlay < 3; ++attempt) {
    const pc::Nanos start = pc::Now();
    ASSERT_EQ(Play(150, kSectors) & 0x8000, 0);
    wait(start + 20 * kMs);  // past the line's first tick, 13 ms after the play began
    const bool playing = pc::CdAudioBusy();
    if (pc::Now() < start + 45 * kMs && playing) ++withinPlay;
    const uint32_t sector = pc::CdCurrentSector();
    EXPECT_GE(sector, 150u);
    EXPECT_LE(sector, 150u + kSectors);
    ASSERT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) & 0x8000, 0);
    ASSERT_EQ(Simple(0x85), 0x100);  // stop: a pause if it was still playing
    EXPECT_FALSE(pc::CdAudioBusy());
    ASSERT_EQ(Ioctl(3, {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) & 0x8000, 0);
    if (playing && pc::Read16(kBuffer + 27) == 1) {
      EXPECT_GE(pc::Read32(kBuffer + 29), sector);
      EXPECT_LE(pc::Read32(kBuffer + 29), 150u + kSectors);
    }
    ASSERT_EQ(Play(375, kSectors) & 0x8000, 0);
    wait(pc::Now() + 150 * kMs);  // the new play ends and its line runs out
    EXPECT_FALSE(pc::CdAudioBusy());
    EXPECT_EQ(pc::CdCurrentSector(), 375u + kSectors);
  }
  EXPECT_GE(withinPlay, 3) << "the line never ticked while a play was on";
}

TEST_F(CdRom, DoorOpenStopsAudioAndCloseReportsAMediaChange) {
  ASSERT_EQ(Ioctl(3, {9, 0}), 0x100);
  EXPECT_EQ(pc::Read8(kBuffer + 27), 0xFF);  // the disc went in at set-up
  ASSERT_EQ(Ioctl(3, {9, 0}), 0x100);
  EXPECT_EQ(pc::Read8(kBuffer + 27), 1);
  Play(150, 225);
  pc::CdSetDoorOpen(true);
  EXPECT_FALSE(pc::CdAudioBusy());
  EXPECT_EQ(DeviceStatus() & 0x801, 0x001u);
  EXPECT_EQ(Ioctl(3, {9, 0}), 0x8102);
  EXPECT_EQ(Play(150, 225), 0x8102);
  EXPECT_EQ(Simple(0x88), 0x8102);
  pc::CdSetDoorOpen(false);
  EXPECT_EQ(DeviceStatus() & 0x801, 0u);
  ASSERT_EQ(Ioctl(3, {9, 0}), 0x100);
  EXPECT_EQ(pc::Read8(kBuffer + 27), 0xFF);
  EXPECT_EQ(Simple(0x88), 0x810C);  // opening the door lost the play
  pc::CdRemoveDisc();
  EXPECT_EQ(DeviceStatus() & 0x801, 0x801u);
}

TEST_F(CdRom, PlayingTrackGoesIntoTheSoundOutputThroughTheChannels) {
  Play(150 + 75, 75);  // one second into track 2: its frame 22050 on
  const auto out = Run(1200);
  size_t at = 0;
  while (at < out.size() && out[at].left == 0) ++at;
  ASSERT_GE(out.size(), at + 22050);
  for (int i = 0; i < 22050; ++i) {
    ASSERT_EQ(out[at + i].left, Count(22051 + i)) << i;
    ASSERT_EQ(out[at + i].right, -Count(22051 + i)) << i;
  }
  for (size_t i = at + 22050; i < out.size(); ++i) ASSERT_EQ(out[i].left, 0) << i;

  struct Case {
    std::vector<uint8_t> control;  // input channel and volume for outputs 0..3
    int left, right;               // for track frame value v: multiples of v / 255
  };
  const Case cases[] = {
      {{3, 0, 255, 1, 0, 2, 0, 3, 0}, 255, 0},       // right output muted
      {{3, 1, 255, 0, 255, 2, 0, 3, 0}, -255, 255},  // crossed over: each side gets the other
      {{3, 0, 51, 1, 102, 2, 0, 3, 0}, 51, -102},    // volumes scale each side
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Ioctl(0x0C, c.control), 0x100);
    Play(375, 75);  // track 3, whose values are large enough to survive the scaling
    const auto sound = Run(1100);
    size_t s = 0;
    while (s < sound.size() && sound[s].left == 0 && sound[s].right == 0) ++s;
    ASSERT_GE(sound.size(), s + 1000);
    for (int i = 0; i < 1000; ++i) {
      const int v = 20001 + i;
      ASSERT_EQ(sound[s + i].left, v * c.left / 255) << i;
      ASSERT_EQ(sound[s + i].right, v * c.right / 255) << i;
    }
  }
}

// The extensible header common audio tools write: the basic fields, then the extension
// with the sample format's GUID (PCM's, or float's when `subFormat` is 3).
std::vector<uint8_t> ExtensibleWav(const tools::WavFormat& f, std::span<const uint8_t> data,
                                   uint8_t subFormat = 1) {
  const uint16_t frameBytes = static_cast<uint16_t>(f.channels * (f.bits / 8));
  ByteWriter w;
  w.Text("RIFF");
  w.U32(static_cast<uint32_t>(60 + data.size()));
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(40);
  w.U16(0xFFFE);
  w.U16(f.channels);
  w.U32(f.rate);
  w.U32(f.rate * frameBytes);
  w.U16(frameBytes);
  w.U16(f.bits);
  w.U16(22);
  w.U16(f.bits);
  w.U32(f.channels == 2 ? 3 : 4);  // front left and right, or front centre
  const uint8_t guid[16] = {subFormat, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                            0x80,      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  w.Bytes(guid);
  w.Text("fact");  // a chunk the reader passes over
  w.U32(4);
  w.U32(static_cast<uint32_t>(data.size() / frameBytes));
  w.Text("data");
  w.U32(static_cast<uint32_t>(data.size()));
  w.Bytes(data);
  return w.bytes();
}

TEST(CdRomWav, ReadsPcmFormatsAndRefusesWhatIsNotPcm) {
  const std::vector<uint8_t> mono8 = {0x80, 0xC0, 0x40};
  const std::vector<int16_t> stereo16 = {100, -100, 200, -200};
  std::string error;
  auto a = pc::ReadWav(tools::MakeWav({11025, 1, 8}, mono8), error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->rate, 11025u);
  ASSERT_EQ(a->frames.size(), 3u);
  EXPECT_EQ(a->frames[1].left, 16384);
  EXPECT_EQ(a->frames[1].right, 16384);
  EXPECT_EQ(a->frames[2].left, -16384);
  auto b = pc::ReadWav(tools::MakeWav({44100, 2, 16}, tools::Pcm16Bytes(stereo16)), error);
  ASSERT_TRUE(b) << error;
  ASSERT_EQ(b->frames.size(), 2u);
  EXPECT_EQ(b->frames[1].left, 200);
  EXPECT_EQ(b->frames[1].right, -200);
  // A data size past the end is cut to the bytes present.
  auto c = pc::ReadWav(tools::MakeWav({22050, 1, 16}, tools::Pcm16Bytes(stereo16), 1000), error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->frames.size(), 4u);

  // 16-bit stereo in the extensible header, as most tools write it.
  auto d = pc::ReadWav(ExtensibleWav({44100, 2, 16}, tools::Pcm16Bytes(stereo16)), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->rate, 44100u);
  ASSERT_EQ(d->frames.size(), 2u);
  EXPECT_EQ(d->frames[0].left, 100);
  EXPECT_EQ(d->frames[1].right, -200);

  std::vector<uint8_t> notPcm = tools::MakeWav({22050, 1, 16}, mono8);
  notPcm[20] = 3;  // float
  std::vector<uint8_t> threeChannels = tools::MakeWav({22050, 3, 16}, mono8);
  std::vector<uint8_t> noData = tools::MakeWav({22050, 1, 16}, mono8);
  noData.resize(36);
  std::vector<uint8_t> notRiff = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // A chunk before the data that claims to run 4 GB holds everything after it.
  std::vector<uint8_t> hugeChunk = tools::MakeWav({22050, 1, 8}, mono8);
  const uint8_t kHuge[] = {'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0xFF};
  hugeChunk.insert(hugeChunk.begin() + 36, std::begin(kHuge), std::end(kHuge));
  std::vector<uint8_t> extensibleFloat =
      ExtensibleWav({22050, 1, 16}, tools::Pcm16Bytes(stereo16), 3);
  std::vector<uint8_t> extensibleCut = ExtensibleWav({22050, 1, 16}, tools::Pcm16Bytes(stereo16));
  extensibleCut[16] = 24;  // the fmt chunk ends inside the GUID
  for (const auto* bad :
       {&notPcm, &threeChannels, &noData, &notRiff, &hugeChunk, &extensibleFloat, &extensibleCut}) {
    error.clear();
    EXPECT_FALSE(pc::ReadWav(*bad, error));
    EXPECT_FALSE(error.empty());
  }
}

// Damaged files of every kind: bytes changed and ends cut off. The reader either refuses
// with a reason or gives no more frames than the bytes hold.
TEST(CdRomWav, DamagedFilesAreRefusedOrReadWithinTheirBytes) {
  const std::vector<int16_t> samples = {1, -2, 300, -400, 5000, -6000, 7, 8, 9};
  const std::vector<uint8_t> bytes8 = {0x80, 0x01, 0xFF, 0x7F};
  const std::vector<std::vector<uint8_t>> seeds = {
      tools::MakeWav({22050, 1, 8}, bytes8),
      tools::MakeWav({44100, 2, 16}, tools::Pcm16Bytes(samples)),
      ExtensibleWav({44100, 2, 16}, tools::Pcm16Bytes(samples)),
  };
  uint32_t seed = 99;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = seeds[round % seeds.size()];
    for (int n = 1 + next() % 4; n > 0; --n)
      bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
    if (next() % 3 == 0) bytes.resize(next() % bytes.size());
    std::string error;
    const auto sound = pc::ReadWav(bytes, error);
    if (!sound) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_LE(sound->frames.size(), bytes.size()) << "round " << round;
  }
}

// Counting frames as Counting() makes them, as 16-bit stereo bytes of a WAV file.
std::vector<uint8_t> CountingWav(int base, int frames, uint32_t rate = 22050) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(Count(base + i)));
    samples.push_back(static_cast<int16_t>(-Count(base + i)));
  }
  return tools::MakeWav({rate, 2, 16}, tools::Pcm16Bytes(samples));
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(CdRomWav, DiscFolderMakesTrackOneTheDataTrack) {
  testsupport::TempDir dir;
  const std::vector<int16_t> second(44100, 5);  // 1 s at 44100
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  };
  write("track01.wav", tools::MakeWav({44100, 1, 16}, tools::Pcm16Bytes(second)));
  write("track02.wav", tools::MakeWav({22050, 2, 16}, tools::Pcm16Bytes(second)));
  std::string error;
  std::vector<std::string> warnings;
  auto disc = pc::LoadDiscFolder(dir.path(), error, warnings);
  ASSERT_TRUE(disc) << error;
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(disc->tracks.size(), 2u);
  EXPECT_TRUE(disc->tracks[0].data);
  EXPECT_FALSE(disc->tracks[1].data);
  EXPECT_EQ(disc->tracks[1].startSector, 75u);
  EXPECT_EQ(disc->leadOutSector, 150u);
}

// A disc has no gaps: it ends before the first number missing, and the files after it are
// named as left out, once. Without track01.wav there is no disc, and the reason is given.
TEST(CdRomWav, DiscEndsAtTheFirstNumberMissingAndSaysWhatItLeavesOut) {
  struct Case {
    const char* name;
    std::vector<int> files;
    size_t tracks;     // 0: no disc
    const char* said;  // after the folder and "/": the warning or the error; "" none
  };
  std::vector<int> everyNumber(99), pastTheLast(100), lastMissing(98);
  std::iota(everyNumber.begin(), everyNumber.end(), 1);
  std::iota(pastTheLast.begin(), pastTheLast.end(), 1);
  std::iota(lastMissing.begin(), lastMissing.end(), 1);
  lastMissing.back() = 99;
  const Case cases[] = {
      {"consecutive", {1, 2, 3}, 3, ""},
      // A disc holds up to track 99, and nothing after it is looked at.
      {"every number to the last", everyNumber, 99, ""},
      {"a file past the last number", pastTheLast, 99, ""},
      {"only the last after the gap", lastMissing, 97,
       "track98.wav is missing, so the disc ends at track 97 and leaves out track99.wav"},
      {"one file after the gap",
       {1, 2, 4},
       2,
       "track03.wav is missing, so the disc ends at track 2 and leaves out track04.wav"},
      {"runs after the gap",
       {1, 3, 4, 5, 7, 98, 99},
       1,
       "track02.wav is missing, so the disc ends at track 1 and leaves out track03.wav to "
       "track05.wav, track07.wav, track98.wav to track99.wav"},
      {"no data track", {2, 3}, 0, "track01.wav: cannot open: No such file or directory"},
      {"an empty folder", {}, 0, "track01.wav: cannot open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto bytes = tools::MakeWav({22050, 1, 8}, std::vector<uint8_t>(2205, 0x90));
    for (const int n : c.files) {
      char name[16];
      std::snprintf(name, sizeof name, "track%02d.wav", n);
      dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string error;
    std::vector<std::string> warnings;
    const auto disc = pc::LoadDiscFolder(dir.path(), error, warnings);
    const std::string said = (dir.path() / c.said).string();
    if (c.tracks == 0) {
      EXPECT_FALSE(disc);
      EXPECT_EQ(error, said);
      continue;
    }
    ASSERT_TRUE(disc) << error;
    EXPECT_EQ(disc->tracks.size(), c.tracks);
    EXPECT_EQ(warnings, *c.said ? std::vector<std::string>{said} : std::vector<std::string>{});
  }

  testsupport::TempDir dir;
  dir.Write("not-a-folder", "x");
  std::string error;
  std::vector<std::string> warnings;
  EXPECT_FALSE(pc::LoadDiscFolder(dir.path() / "not-a-folder", error, warnings));
  EXPECT_EQ(error,
            (dir.path() / "not-a-folder/track01.wav").string() + ": cannot open: Not a directory");
}

// The samples of a track whose file ends before its header says: it plays what it holds,
// as it is laid out, and is named at start with both lengths (the data track only counts
// its length and is not named).
TEST(CdRomWav, ATrackCutShortIsNamedWithTheLengthItHoldsAndPlaysThat) {
  struct Case {
    const char* name;
    const char* file;
    size_t cut;        // bytes cut off the end: 4 a frame
    size_t frames;     // laid out
    const char* said;  // after the file's path; "" nothing
  };
  const Case cases[] = {
      {"whole", "track02.wav", 0, 22050, ""},
      {"the last byte of a frame cut, one frame lost", "track02.wav", 1, 22049,
       ": cut short: its header gives 1.00 s of sound, the file holds 0.99 s; the track plays "
       "what it holds, then is silent"},
      {"half", "track02.wav", 44100, 11025,
       ": cut short: its header gives 1.00 s of sound, the file holds 0.50 s; the track plays "
       "what it holds, then is silent"},
      {"the data track", "track01.wav", 44100, 11025, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    for (const char* name : {"track01.wav", "track02.wav"}) {
      std::vector<uint8_t> bytes = CountingWav(1, 22050);
      if (std::string_view(name) == c.file) bytes.resize(bytes.size() - c.cut);
      WriteFile(dir.path() / name, bytes);
    }
    std::string error;
    std::vector<std::string> warnings;
    auto disc = pc::LoadDiscFolder(dir.path(), error, warnings);
    ASSERT_TRUE(disc) << error;
    const std::string said = (dir.path() / c.file).string() + c.said;
    EXPECT_EQ(warnings, *c.said ? std::vector<std::string>{said} : std::vector<std::string>{});
    pc::DiscTrack& track = disc->tracks[std::string_view(c.file) == "track01.wav" ? 0 : 1];
    EXPECT_EQ(track.FrameCount(), c.frames);
    EXPECT_EQ(pc::ReadTrackSamples(track), "");  // no more to say when it is heard
    ASSERT_EQ(track.audio.size(), c.frames);
    EXPECT_EQ(track.audio.back().left, Count(static_cast<int>(c.frames)));
  }
}

TEST(CdRomWav, ADamagedTrackStaysSilentAndTheOthersPlay) {
  struct Case {
    const char* name;
    std::function<void(const testsupport::TempDir&)> damage;
    const char* why;
  };
  const Case cases[] = {
      {"not a WAV", [](auto& dir) { dir.Write("track03.wav", "junk"); }, "not a RIFF WAVE file"},
      {"a folder in its place",
       [](auto& dir) { std::filesystem::create_directory(dir.path() / "track03.wav"); },
       "cannot read: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::vector<int16_t> second(44100, 5);  // 1 s at 44100, mono
    for (const char* name : {"track01.wav", "track02.wav", "track04.wav"}) {
      const auto bytes = tools::MakeWav({44100, 1, 16}, tools::Pcm16Bytes(second));
      dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    c.damage(dir);
    std::string error;
    std::vector<std::string> warnings;
    auto disc = pc::LoadDiscFolder(dir.path(), error, warnings);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((dir.path() / "track03.wav").string()), std::string::npos);
    EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
    ASSERT_EQ(disc->tracks.size(), 4u);
    EXPECT_FALSE(disc->tracks[1].data);
    EXPECT_TRUE(disc->tracks[2].data);
    EXPECT_EQ(disc->tracks[2].FrameCount(), 0u);
    EXPECT_FALSE(disc->tracks[3].data);
    EXPECT_EQ(disc->tracks[3].FrameCount(), 44100u);
    EXPECT_EQ(disc->tracks[3].startSector, 151u);  // 75 + 75 + the damaged track's one
  }
}

// A folder disc: track 1 (data) and track 2 of 22050 counting frames from 1.
struct FolderDisc {
  testsupport::TempDir dir;
  std::filesystem::path track2 = dir.path() / "track02.wav";
  pc::Disc disc;
  FolderDisc() {
    WriteFile(dir.path() / "track01.wav", CountingWav(0, 22050));
    WriteFile(track2, CountingWav(1, 22050));
    std::string error;
    std::vector<std::string> warnings;
    disc = *pc::LoadDiscFolder(dir.path(), error, warnings);
  }
};

// Each change is named once, when the track is read, with what the track does about it.
TEST(CdRomWav, TrackFilesAreReadOnFirstPlayAndOnlyAsTheyWereFound) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;  // between start and play
    size_t frames;                                             // then read
    const char* said;  // after the file's path and ": "; "" nothing
  };
  const Case cases[] = {
      {"unchanged", [](auto&) {}, 22050, ""},
      {"removed", [](auto& path) { std::filesystem::remove(path); }, 0,
       "cannot open: No such file or directory; the track is silent"},
      {"now a folder",
       [](auto& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       0, "cannot read: Is a directory; the track is silent"},
      {"now junk",
       [](auto& path) {
         WriteFile(path, {'j', 'u', 'n', 'k'});
       },
       0, "not a RIFF WAVE file; the track is silent"},
      {"now another rate", [](auto& path) { WriteFile(path, CountingWav(1, 22050, 44100)); }, 0,
       "its samples are no longer of the format and in the place found at the start; the track "
       "is silent"},
      {"cut short",
       [](auto& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4000);
       },
       22050 - 1000,
       "cut short since the start: it holds 0.95 s of the 1.00 s found then; the track plays "
       "what it holds, then is silent"},
      {"one byte off",
       [](auto& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1); },
       22050 - 1,
       "cut short since the start: it holds 0.99 s of the 1.00 s found then; the track plays "
       "what it holds, then is silent"},
      {"grown", [](auto& path) { WriteFile(path, CountingWav(1, 30000)); }, 22050, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderDisc folder;
    pc::DiscTrack& track = folder.disc.tracks[1];
    EXPECT_TRUE(track.audio.empty());  // nothing read yet
    EXPECT_EQ(track.FrameCount(), 22050u);
    c.change(folder.track2);
    EXPECT_EQ(pc::ReadTrackSamples(track),
              *c.said ? folder.track2.string() + ": " + c.said : std::string());
    EXPECT_FALSE(track.file);  // read once, whatever it held
    EXPECT_EQ(pc::ReadTrackSamples(track), "");
    ASSERT_EQ(track.audio.size(), c.frames);
    for (size_t i = 0; i < c.frames; ++i) {
      ASSERT_EQ(track.audio[i].left, Count(1 + static_cast<int>(i))) << i;
      ASSERT_EQ(track.audio[i].right, -Count(1 + static_cast<int>(i))) << i;
    }
    EXPECT_EQ(folder.disc.leadOutSector, 150u);  // the layout never moves
  }
}

TEST(CdRomWav, AFileWithMuchBeforeItsSamplesIsJudgedWhole) {
  // A chunk longer than the first bytes judged, before the format: the header is found
  // past it, and damage past it is still seen.
  const std::vector<uint8_t> good = CountingWav(1, 100);
  ByteWriter w;
  w.Bytes(std::span(good).first(12));
  w.Text("LIST");
  w.U32(100000);
  w.Zeros(100000);
  w.Bytes(std::span(good).subspan(12));
  std::vector<uint8_t> bytes = w.bytes();
  std::vector<uint8_t> notPcm = bytes;
  notPcm[12 + 8 + 100000 + 8] = 3;  // the format word: float
  testsupport::TempDir dir;
  WriteFile(dir.path() / "track01.wav", good);
  WriteFile(dir.path() / "track02.wav", bytes);
  WriteFile(dir.path() / "track03.wav", notPcm);
  std::string error;
  std::vector<std::string> warnings;
  auto disc = pc::LoadDiscFolder(dir.path(), error, warnings);
  ASSERT_TRUE(disc) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("track03.wav: not 8-bit or 16-bit PCM"), std::string::npos)
      << warnings[0];
  pc::DiscTrack& track = disc->tracks[1];
  EXPECT_EQ(track.FrameCount(), 100u);
  pc::ReadTrackSamples(track);
  ASSERT_EQ(track.audio.size(), 100u);
  EXPECT_EQ(track.audio[99].left, Count(100));
}

TEST_F(CdRom, ATrackFromAFileIsHeardWhenPlayed) {
  FolderDisc folder;
  pc::CdInsertDisc(std::move(folder.disc));
  Play(75 + 15, 75);  // 15 sectors into track 2 (its frame 4410 on) to the lead-out
  const auto out = Run(1200);
  size_t at = 0;
  while (at < out.size() && out[at].left == 0) ++at;
  ASSERT_GE(out.size(), at + 17640);
  for (int i = 0; i < 17640; ++i) {
    ASSERT_EQ(out[at + i].left, Count(1 + 4410 + i)) << i;
    ASSERT_EQ(out[at + i].right, -Count(1 + 4410 + i)) << i;
  }
  for (size_t i = at + 17640; i < out.size(); ++i) ASSERT_EQ(out[i].left, 0) << i;
}

// A track file removed while the game runs, or one there is not memory enough to hold, is
// said where the drive says it, once, when the track is first heard; the track is silent and
// the drive goes on: played again it says nothing more.
TEST_F(CdRom, ATrackThatCannotBeReadWhenFirstHeardIsSaidOnce) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> harm;
    const char* said;  // after the file's path and ": "
  };
  const Case cases[] = {
      {"removed", [](auto& path) { std::filesystem::remove(path); },
       "cannot open: No such file or directory; the track is silent"},
      {"no memory to hold it", [](auto&) { pc::SetFault("cd-track-memory"); },
       "not enough memory to hold it; the track is silent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    pc::CdSetWarningSink([&](const std::string& line) { said.push_back(line); });
    FolderDisc folder;
    c.harm(folder.track2);
    pc::CdInsertDisc(std::move(folder.disc));
    for (int play = 0; play < 2; ++play) {
      ASSERT_EQ(Play(75, 75), 0x300);
      const auto out = Run(1200);
      EXPECT_TRUE(
          std::all_of(out.begin(), out.end(), [](const AudioFrame& f) { return f.left == 0; }));
      EXPECT_FALSE(pc::CdAudioBusy());  // the play ran its course
    }
    EXPECT_EQ(said, std::vector<std::string>{folder.track2.string() + ": " + c.said});
    pc::CdSetWarningSink(nullptr);
    pc::ClearFaults();
  }
}

}  // namespace
