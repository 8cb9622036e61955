// A headless run with sound: a sample on the sound driver, then a CD track, both reach the
// WAV file the host writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "host/host.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_timer.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "tests/support/temp_dir.h"
#include "tools/wav_writer.h"

namespace {

constexpr pc::Nanos kMs = 1'000'000;
constexpr int kSampleFrames = 2205;  // 0.1 s
constexpr int kTrackFrames = 22050;  // 1 s

// Runs from 1 to 2205 and is never 0, so the test can find the sample's first frame by skipping
// zeros.
int16_t SampleValue(int i) {
  return static_cast<int16_t>(1 + i);
}
// Stays within 10000 to 14999, clear of both silence and the sample's values. Left repeats after
// 5000 frames and right after 7000, so a left and right pair first recurs after 35000 frames,
// beyond the 22050 of the track. A skipped or repeated stretch therefore shows up as a mismatch.
int16_t TrackLeft(int i) {
  return static_cast<int16_t>(10000 + i % 5000);
}
int16_t TrackRight(int i) {
  return static_cast<int16_t>(-10000 - i % 7000);
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Runs in the child process of EXPECT_EXIT, since it ends the program instead of returning. Each
// failing step exits with its own code (5, 6 or 7), which tells the steps apart in the test's
// failure message.
[[noreturn]] void PlayBoth() {
  host::Start("test");
  pc::TimerStart(pc::kTimerBiosRate);
  if (S_DigitalInit(0x15) != 1 || S_CDAudioInit() != 0) std::exit(5);
  static const std::string name = "sample.wav";
  const SampleListEntry list[] = {{nullptr, name.c_str()}};
  S_DigitalLoadSamples(list, 1);
  const int32_t voice = S_DigitalStart(0, 0x7FFF, -1, -1);
  if (voice < 0) std::exit(6);
  while (S_DigitalIsPlaying(voice)) pc::WaitForInterrupt();
  if (S_CDAudioPlayTrack(2) != 0) std::exit(7);
  // The track lasts 1 s, so waiting 1.5 s of machine time lets all of it reach the file before the
  // program ends.
  const pc::Nanos until = pc::Now() + 1500 * kMs;
  while (pc::Now() < until) pc::WaitForInterrupt();
  pc::EndProgram(0);
}

TEST(HeadlessSound, SampleAndCdTrackReachTheWavFile) {
  testsupport::TempDir dir;
  ByteWriter sample;
  for (int i = 0; i < kSampleFrames; ++i) sample.I16(SampleValue(i));
  const auto wav =
      tools::MakeWav({22050, 1, 16}, sample.bytes(), static_cast<uint32_t>(sample.size() + 44));
  dir.Write("cwd/sample.wav", Text(wav));
  dir.Write("cwd/hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\n");
  ByteWriter track;
  for (int i = 0; i < kTrackFrames; ++i) {
    track.I16(TrackLeft(i));
    track.I16(TrackRight(i));
  }
  // Unsigned 8-bit WAV samples have their zero level at 128, so track 1 is a second of silence and
  // only track 2 can produce the values checked below.
  dir.Write("cd/track01.wav",
            Text(tools::MakeWav({22050, 1, 8}, std::vector<uint8_t>(22050, 128))));
  dir.Write("cd/track02.wav", Text(tools::MakeWav({22050, 2, 16}, track.bytes())));
  // Set before EXPECT_EXIT so that the child inherits them. The final 1 overwrites what an earlier
  // test in the same process left behind.
  setenv("KREL_HOST", "headless", 1);
  setenv("KREL_CWD", (dir.path() / "cwd").c_str(), 1);
  setenv("KREL_CD", (dir.path() / "cd").c_str(), 1);
  setenv("KREL_WAV", (dir.path() / "out.wav").c_str(), 1);
  EXPECT_EXIT(PlayBoth(), ::testing::ExitedWithCode(0), "");

  std::ifstream in(dir.path() / "out.wav", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ByteReader r(bytes);
  // A plain PCM WAV header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
  // chunk's head.
  r.Seek(44);
  std::vector<std::pair<int, int>> frames;
  while (r.remaining() >= 4) {
    // Read into a variable first because C++ leaves the evaluation order of arguments open: two
    // I16 calls inside emplace_back could swap the channels.
    const int left = r.I16();
    frames.emplace_back(left, r.I16());
  }
  size_t at = 0;
  while (at < frames.size() && frames[at].first == 0) ++at;
  // Guards the indexing below; a file cut short fails here instead of being read past its end.
  ASSERT_GE(frames.size(), at + kSampleFrames);
  for (int i = 0; i < kSampleFrames; ++i) {
    // The sample is mono, so both output channels must carry it, at exactly the values written.
    ASSERT_EQ(frames[at + i].first, SampleValue(i)) << i;
    ASSERT_EQ(frames[at + i].second, SampleValue(i)) << i;
  }
  at += kSampleFrames;
  while (at < frames.size() && frames[at].first == 0) ++at;
  ASSERT_GE(frames.size(), at + kTrackFrames);
  for (int i = 0; i < kTrackFrames; ++i) {
    ASSERT_EQ(frames[at + i].first, TrackLeft(i)) << i;
    ASSERT_EQ(frames[at + i].second, TrackRight(i)) << i;
  }
  // Whatever follows the track has to be silence; a track that started over would fail here.
  for (size_t i = at + kTrackFrames; i < frames.size(); ++i) ASSERT_EQ(frames[i].first, 0) << i;
}

// Reads the 16-bit stereo frames of the WAV the host wrote.
std::vector<std::pair<int, int>> WavFrames(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ByteReader r(bytes);
  r.Seek(44);
  std::vector<std::pair<int, int>> frames;
  while (r.remaining() >= 4) {
    const int left = r.I16();
    frames.emplace_back(left, r.I16());
  }
  return frames;
}

// Two different non-zero levels let a single frame tell track 2, track 3 and silence apart.
constexpr int16_t kFirstLevel = 1111;
constexpr int16_t kSecondLevel = -2222;

// Half a second of nothing, track 2 (0.2 s) at 0.5 s, track 3 (0.2 s) at 1.5 s, the end
// at 2.5 s.
[[noreturn]] void PlayTwoTracksWithPauses() {
  host::Start("test");
  // Time passes before the CD audio is even initialised, and this half second must still appear in
  // the file as silence.
  pc::AdvanceTime(500 * kMs);
  if (S_CDAudioInit() != 0 || S_CDAudioPlayTrack(2) != 0) std::exit(5);
  pc::AdvanceTime(1000 * kMs);
  if (S_CDAudioPlayTrack(3) != 0) std::exit(6);
  pc::AdvanceTime(1000 * kMs);
  pc::EndProgram(0);
}

TEST(HeadlessSound, TheWavFollowsMachineTimeFromTheStartWithThePausesBetweenTracks) {
  testsupport::TempDir dir;
  auto level = [](int16_t v) {
    ByteWriter w;
    // 4410 frames at 22050 Hz last 0.2 s.
    for (int i = 0; i < 4410; ++i) w.I16(v);
    return Text(tools::MakeWav({22050, 1, 16}, w.bytes()));
  };
  dir.Write("cd/track01.wav", level(0));
  dir.Write("cd/track02.wav", level(kFirstLevel));
  dir.Write("cd/track03.wav", level(kSecondLevel));
  setenv("KREL_HOST", "headless", 1);
  setenv("KREL_CD", (dir.path() / "cd").c_str(), 1);
  setenv("KREL_WAV", (dir.path() / "out.wav").c_str(), 1);
  EXPECT_EXIT(PlayTwoTracksWithPauses(), ::testing::ExitedWithCode(0), "");

  const auto frames = WavFrames(dir.path() / "out.wav");
  ASSERT_EQ(frames.size(), 55125u);  // 2.5 s
  for (size_t i = 0; i < frames.size(); ++i) {
    // At 22050 frames a second, 0.5 s is frame 11025 and 1.5 s is frame 33075. Track 2 thus fills
    // frames 11025 to 15434 and track 3 fills 33075 to 37484, with zeros everywhere else.
    const int expected = i >= 11025 && i < 11025 + 4410   ? kFirstLevel
                         : i >= 33075 && i < 33075 + 4410 ? kSecondLevel
                                                          : 0;
    ASSERT_EQ(frames[i].first, expected) << i;
    ASSERT_EQ(frames[i].second, expected) << i;
  }
}

[[noreturn]] void PlayTrackThree() {
  host::Start("test");
  if (S_CDAudioInit() != 0 || S_CDAudioPlayTrack(3) != 0) std::exit(5);
  // Outlasts the 0.2 s track by 0.1 s, so the file ends with 2205 silent frames after the 4410 of
  // the track.
  pc::AdvanceTime(300 * kMs);
  pc::EndProgram(0);
}

TEST(HeadlessSound, ADamagedTrackIsNamedOnTheErrorOutputAndTheOthersPlay) {
  testsupport::TempDir dir;
  ByteWriter w;
  for (int i = 0; i < 4410; ++i) w.I16(kFirstLevel);
  dir.Write("cd/track01.wav", Text(tools::MakeWav({22050, 1, 16}, w.bytes())));
  // Starts with the right four letters but has no valid WAVE structure behind them. Track 3 must
  // keep its number although the track before it is unusable.
  dir.Write("cd/track02.wav", "RIFF, but not really");
  dir.Write("cd/track03.wav", Text(tools::MakeWav({22050, 1, 16}, w.bytes())));
  setenv("KREL_HOST", "headless", 1);
  setenv("KREL_CD", (dir.path() / "cd").c_str(), 1);
  setenv("KREL_WAV", (dir.path() / "out.wav").c_str(), 1);
  // The pattern is matched against the child's error output; its ".*" covers the temporary folder,
  // which differs between runs.
  EXPECT_EXIT(PlayTrackThree(), ::testing::ExitedWithCode(0),
              "test: KREL_CD .*track02.wav: not a RIFF WAVE file; the track is left silent");
  const auto frames = WavFrames(dir.path() / "out.wav");
  ASSERT_EQ(frames.size(), 6615u);  // 0.3 s
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].first, i < 4410 ? kFirstLevel : 0) << i;
  }
}

}  // namespace
