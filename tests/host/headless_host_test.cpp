#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/byte_reader.h"
#include "host/host.h"
#include "host/png_file.h"
#include "host/png_read.h"
#include "pc/adapter.h"
#include "pc/audio_out.h"
#include "pc/cd_rom.h"
#include "pc/dosfile.h"
#include "pc/interrupt_controller.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/png_read.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"
#include "tools/wav_writer.h"

namespace {

using testsupport::ReadPng;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 256 x 4 mode-13h-style picture: column x shows DAC entry x, a grey ramp in red and
// green with blue counting down.
void ShowDacRamp() {
  pc::AdapterState& a = pc::Adapter();
  a.kind = pc::ScanKind::Indexed8;
  a.width = 256;
  a.height = 4;
  a.pitch = 256;
  a.displayStart = 0;
  for (int i = 0; i < 256; ++i) {
    a.dac[i] = {uint8_t(i / 4), uint8_t(i / 4), uint8_t(63 - i / 4)};
    for (int y = 0; y < 4; ++y) pc::VideoMemory()[y * 256 + i] = static_cast<uint8_t>(i);
  }
}

[[noreturn]] void PlaySoundAndEnd(int code) {
  host::Start("test");
  ShowDacRamp();
  std::vector<pc::AudioFrame> frames(3000);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].left = static_cast<int16_t>(i);
    frames[i].right = static_cast<int16_t>(-static_cast<int>(i));
  }
  pc::AudioWrite(frames);
  pc::Service();  // the host drains the ring here
  pc::AudioWrite(std::span(frames).first(10));
  pc::EndProgram(code);
}

[[noreturn]] void WaitForever() {
  host::Start("test");
  ShowDacRamp();
  pc::AddPeriodicEvent(60, [] {
    if (pc::Now() > 260'000'000) std::exit(7);  // the limit was not kept
  });
  for (;;) pc::WaitForInterrupt();
}

class HeadlessHost : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KREL_HOST", "headless", 1);
    setenv("KREL_CAPTURE", (dir.path() / "shots").c_str(), 1);
  }
  testsupport::TempDir dir;
};

TEST_F(HeadlessHost, CapturesChosenFramesAsPngsThatReadBackExactly) {
  setenv("KREL_CAPTURE_FRAMES", "2", 1);
  host::Start("test");
  EXPECT_EQ(pc::GetClockKind(), pc::ClockKind::Virtual);
  ShowDacRamp();
  pc::FramePresented();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shots" / "frame_000001.png"));
  pc::FramePresented();
  const auto png = ReadPng(dir.path() / "shots" / "frame_000002.png");
  ASSERT_TRUE(png);
  const pc::Picture expected = pc::CapturePicture();
  EXPECT_EQ(png->width, 256);
  EXPECT_EQ(png->height, 4);
  EXPECT_EQ(png->rgb, expected.rgb);
  // Spot check against the DAC itself, not just the capture.
  EXPECT_EQ(png->rgb[(3 * 256 + 255) * 3 + 0], 63 * 255 / 63);
  EXPECT_EQ(png->rgb[(3 * 256 + 255) * 3 + 2], 0);
}

// A watcher sees every presented frame, numbered from 1, after its capture is written.
TEST_F(HeadlessHost, TheFrameWatcherSeesEveryFrameAfterItsCapture) {
  setenv("KREL_CAPTURE_FRAMES", "2", 1);
  host::Start("test");
  std::vector<uint64_t> seen;
  bool captured_first = false;
  host::SetFrameWatcher([&](uint64_t frame) {
    seen.push_back(frame);
    if (frame == 2)
      captured_first = std::filesystem::exists(dir.path() / "shots" / "frame_000002.png");
  });
  for (int n = 0; n < 3; ++n) pc::FramePresented();
  host::SetFrameWatcher(nullptr);
  pc::FramePresented();
  EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_TRUE(captured_first);
}

TEST_F(HeadlessHost, EndingWritesTheFinalPictureAndTheSoundAndExitsWithTheCode) {
  setenv("KREL_WAV", (dir.path() / "out.wav").c_str(), 1);
  EXPECT_EXIT(PlaySoundAndEnd(3), ::testing::ExitedWithCode(3), "");
  const auto png = ReadPng(dir.path() / "shots" / "final.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 256);

  const std::vector<uint8_t> wav = ReadFile(dir.path() / "out.wav");
  ByteReader r(wav);
  uint8_t riff[4];
  r.Bytes(riff, 4);
  EXPECT_EQ(std::string(riff, riff + 4), "RIFF");
  EXPECT_EQ(r.U32(), wav.size() - 8);
  r.Skip(8 + 4 + 2);
  EXPECT_EQ(r.U16(), 2);  // stereo
  EXPECT_EQ(r.U32(), 22050u);
  r.Skip(4 + 2 + 2 + 4);
  EXPECT_EQ(r.U32(), 3010u * 4);
  for (int i = 0; i < 3010; ++i) {
    const int n = i < 3000 ? i : i - 3000;
    ASSERT_EQ(r.I16(), n) << i;
    ASSERT_EQ(r.I16(), -n) << i;
  }
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

[[noreturn]] void PresentThreeFramesAndEnd(int code) {
  host::Start("test");
  ShowDacRamp();
  for (int n = 0; n < 3; ++n) pc::FramePresented();
  pc::EndProgram(code);
}

// Files may grow to `bytes` (as `ulimit -f` sets it), with the limit's signal ignored as the
// host ignores it, or at its default, as a user's shell leaves it.
void LimitFileSize(rlim_t bytes, bool signalIgnored) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
}

// The disk fills after a thousand frames of sound (the file size limit of `ulimit -f`).
[[noreturn]] void PlaySoundOnAFullDiskAndEnd(int code) {
  // The limit's signal as a user's shell leaves it: it would end the program mid-write.
  LimitFileSize(44 + 4 * 1000, false);
  PlaySoundAndEnd(code);
}

// Pictures that cannot be written (a folder in the way of each) do not stop the run: the first
// is said with its reason, the others counted in one line at the end, and a normal end
// becomes exit code 3; a fatal stop keeps its 1.
TEST_F(HeadlessHost, PicturesThatCannotBeWrittenAreSaidOnceAndEndWithThree) {
  setenv("KREL_CAPTURE_FRAMES", "1,2,3", 1);
  const std::string first = "^test: cannot write .*shots/frame_000001.png: Is a directory\n";
  struct Case {
    std::vector<const char*> blocked;
    int asked, code;
    std::string said;
  };
  const Case cases[] = {
      {{"frame_000001.png"}, 0, 3, first + "$"},
      {{"frame_000001.png", "frame_000003.png"},
       0,
       3,
       first + "test: 1 more picture could not be written to .*shots\n$"},
      {{"frame_000001.png", "frame_000002.png", "final.png"},
       0,
       3,
       first + "test: 2 more pictures could not be written to .*shots\n$"},
      {{"frame_000001.png", "final.png"},
       1,
       1,
       first + "test: 1 more picture could not be written to .*shots\n$"},
      {{}, 0, 0, "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::filesystem::remove_all(dir.path() / "shots");
    for (const char* name : c.blocked)
      std::filesystem::create_directories(dir.path() / "shots" / name);
    EXPECT_EXIT(PresentThreeFramesAndEnd(c.asked), ::testing::ExitedWithCode(c.code), c.said);
    // The run went on: every picture not in the way was written.
    for (const char* name :
         {"frame_000001.png", "frame_000002.png", "frame_000003.png", "final.png"}) {
      const bool blocked = std::ranges::find(c.blocked, std::string_view(name)) != c.blocked.end();
      EXPECT_EQ(std::filesystem::is_regular_file(dir.path() / "shots" / name), !blocked) << name;
    }
  }
}

[[noreturn]] void PresentAFrameAndGetASignal(int signal) {
  host::Start("test");
  ShowDacRamp();
  pc::FramePresented();
  std::raise(signal);
  pc::WaitForInterrupt();
  std::exit(9);
}

// A run a signal cuts short that also lost a picture ends with the signal's code, not 3: it
// is a part-run either way. The lost picture is still said, before the cut.
TEST_F(HeadlessHost, ASignalOutranksLostPictures) {
  setenv("KREL_CAPTURE_FRAMES", "1", 1);
  std::filesystem::create_directories(dir.path() / "shots" / "frame_000001.png");
  struct Case {
    int signal, code;
    const char* name;
  };
  for (const Case& c :
       {Case{SIGTERM, 143, "SIGTERM"}, Case{SIGINT, 130, "SIGINT"}, Case{SIGHUP, 129, "SIGHUP"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(PresentAFrameAndGetASignal(c.signal), ::testing::ExitedWithCode(c.code),
                std::string("^test: cannot write .*shots/frame_000001.png: Is a directory\n") +
                    "test: " + c.name + ": the run was cut short at [0-9.]+ s of game time; " +
                    "the game quit and the program ends with " + std::to_string(c.code) + "\n$");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "shots" / "final.png"));
  }
}

// A disk that fills under the sound file: the run goes to its end, says where the sound
// stops, and ends with 3 (a fatal stop with 1), leaving a file whose header matches it.
TEST_F(HeadlessHost, SoundOnADiskThatFillsKeepsWhatWasWrittenAndEndsWithThree) {
  const auto wav = dir.path() / "out.wav";
  setenv("KREL_WAV", wav.c_str(), 1);
  for (const int asked : {0, 1}) {
    EXPECT_EXIT(
        PlaySoundOnAFullDiskAndEnd(asked), ::testing::ExitedWithCode(asked == 0 ? 3 : 1),
        "^test: cannot write .*out.wav: File too large; the sound in it stops after 0.0 s\n$");
    const std::vector<uint8_t> bytes = ReadFile(wav);
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    ByteReader r(bytes);
    r.Skip(4);
    EXPECT_EQ(r.U32(), 36u + 4000u);
    r.Skip(32);
    EXPECT_EQ(r.U32(), 4000u);
  }
}

TEST_F(HeadlessHost, RunLimitEndsTheProgramWithExitCodeZero) {
  setenv("KREL_RUN_LIMIT_MS", "250", 1);
  EXPECT_EXIT(WaitForever(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / "final.png"));
}

// The C library's heaps, as it lists them.
int HeapCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  malloc_info(0, out);
  std::fclose(out);
  int count = 0;
  for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos;
       rest.remove_prefix(rest.find("<heap nr=") + 1))
    ++count;
  std::free(text);
  return count;
}

// A thread started after the host (SDL's sound) allocates from the program's one heap: one of
// its own would be a 64 MB reservation made whenever the thread first allocates.
TEST_F(HeadlessHost, AThreadStartedAfterTheHostAllocatesFromTheProgramsOneHeap) {
  host::Start("test");
  const int before = HeapCount();
  void* block = nullptr;
  std::thread([&block] { block = std::malloc(100); }).join();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapCount(), before);
  std::free(block);
}

std::vector<std::pair<pc::Nanos, uint8_t>> keyLog;

void LoggingKeyboardHandler() {
  keyLog.emplace_back(pc::Now(), pc::InPort(0x60));
  pc::OutPort(0x20, 0x20);
}

TEST_F(HeadlessHost, ScriptedKeysArriveAsInterruptsAtTheirTimes) {
  const auto script = dir.Write("input.txt", "100 down Esc\n250 up Esc\n");
  setenv("KREL_INPUT", script.c_str(), 1);
  host::Start("test");
  pc::SetProtectedModeVector(9, LoggingKeyboardHandler);
  pc::AddPeriodicEvent(100, [] {});
  while (pc::Now() < 300'000'000) pc::WaitForInterrupt();
  ASSERT_EQ(keyLog.size(), 2u);
  EXPECT_EQ(keyLog[0].first, 100'000'000u);
  EXPECT_EQ(keyLog[0].second, 0x01);
  EXPECT_GE(keyLog[1].first, 250'000'000u);
  EXPECT_LE(keyLog[1].first, 260'000'000u);
  EXPECT_EQ(keyLog[1].second, 0x81);
}

TEST_F(HeadlessHost, BadSettingsStopTheProgramWithAMessage) {
  const auto script = dir.Write("input.txt", "100 down Nope\n");
  setenv("KREL_INPUT", script.c_str(), 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1),
              "krel: KREL_INPUT .*input.txt line 1: unknown key name 'Nope'");
  setenv("KREL_INPUT", (dir.path() / "missing.txt").c_str(), 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1),
              "KREL_INPUT: cannot read .*missing.txt: No such file or directory");
  setenv("KREL_INPUT", dir.path().c_str(), 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1),
              "krel: KREL_INPUT: .* is a folder, not an input script");
  unsetenv("KREL_INPUT");
  setenv("KREL_CD", (dir.path() / "no-disc").c_str(), 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), "krel: KREL_CD .*track01.wav");
  unsetenv("KREL_CD");
  // Saves and settings would go nowhere: a missing folder, or a file in a folder's place.
  for (const auto& cwd : {dir.path() / "no-such-folder", script}) {
    setenv("KREL_CWD", cwd.c_str(), 1);
    EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1),
                "krel: KREL_CWD .* is not a folder");
  }
  unsetenv("KREL_CWD");
  // The capture folder's path names the part of it at fault.
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  const std::pair<std::filesystem::path, std::string> capture[] = {
      {script / "shots", "krel: KREL_CAPTURE: .*/input.txt is not a folder\n"},
      {script, "krel: KREL_CAPTURE: .*/input.txt is not a folder\n"},
      {dir.path() / "dangling",
       "krel: KREL_CAPTURE: .*/dangling is a symbolic link to .*/gone, which does not exist\n"},
      {dir.path() / "dangling" / "shots",
       "krel: KREL_CAPTURE: .*/dangling is a symbolic link to .*/gone, which does not exist\n"},
  };
  for (const auto& [path, said] : capture) {
    SCOPED_TRACE(path);
    setenv("KREL_CAPTURE", path.c_str(), 1);
    EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), said);
  }
  unsetenv("KREL_CAPTURE");
  // A sound file that cannot be made is said with its reason, and nothing else.
  const std::pair<std::filesystem::path, std::string> wav[] = {
      {dir.path() / "no-such-folder" / "out.wav",
       "^krel: KREL_WAV: cannot write .*/no-such-folder/out.wav: No such file or directory\n$"},
      {dir.path(), "^krel: KREL_WAV: cannot write .*: Is a directory\n$"},
      {script / "out.wav",
       "^krel: KREL_WAV: cannot write .*/input.txt/out.wav: Not a directory\n$"},
  };
  for (const auto& [path, said] : wav) {
    SCOPED_TRACE(path);
    setenv("KREL_WAV", path.c_str(), 1);
    EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), said);
  }
  unsetenv("KREL_WAV");
}

// The drive plays `count` sectors from `sector` (the play request through INT 2Fh) and the
// machine runs on for a second and a half.
void PlayDiscAndListen(uint32_t sector, uint32_t count) {
  constexpr uint16_t kSegment = 0x3000;
  const uint8_t request[22] = {22,
                               0,
                               0x84,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               uint8_t(sector),
                               uint8_t(sector >> 8),
                               0,
                               0,
                               uint8_t(count),
                               uint8_t(count >> 8),
                               0,
                               0};
  for (size_t i = 0; i < sizeof request; ++i) pc::Write8(kSegment * 16 + i, request[i]);
  pc::RealModeCall call;
  call.eax = 0x1510;
  call.ecx = pc::kCdDriveNumber;
  call.es = kSegment;
  ASSERT_TRUE(pc::DpmiSimulateRealModeInterrupt(0x2F, call));
  ASSERT_EQ(pc::Read16(kSegment * 16 + 3), 0x300);  // done and playing
  const pc::Nanos until = pc::Now() + 1'500'000'000;
  while (pc::Now() < until) pc::WaitForInterrupt();
}

// What is wrong with the disc's track files is said after the program's name and the
// setting: a gap in the numbers at start, a file gone since then when its track is first
// heard, once.
TEST_F(HeadlessHost, TheDiscSaysWhatIsWrongWithItsTrackFilesAtStartAndWhenFirstHeard) {
  const auto second = tools::MakeWav({22050, 1, 8}, std::vector<uint8_t>(22050, 0x90));
  const std::string bytes(second.begin(), second.end());
  for (const char* name : {"cd/track01.wav", "cd/track02.wav", "cd/track04.wav"}) {
    std::filesystem::create_directories(dir.path() / "cd");
    dir.Write(name, bytes);
  }
  setenv("KREL_CD", (dir.path() / "cd").c_str(), 1);
  ::testing::internal::CaptureStderr();
  host::Start("krel");
  pc::AddPeriodicEvent(100, [] {});
  std::filesystem::remove(dir.path() / "cd/track02.wav");
  PlayDiscAndListen(75, 75);
  PlayDiscAndListen(75, 75);
  const std::string cd = (dir.path() / "cd").string();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "krel: KREL_CD " + cd + "/track03.wav is missing, so the disc ends at track 2 and " +
                "leaves out track04.wav\nkrel: KREL_CD " + cd +
                "/track02.wav: cannot open: No such file or directory; the track is silent\n");
  unsetenv("KREL_CD");
  host::Stop();
}

[[noreturn]] void LookForTheDataAndEnd(int code) {
  host::Start("test");
  for (const char* path : {"C:\\DATA\\TITLE.KVD", "D:\\DATA\\TITLE.KVD", "E:\\DATA\\TITLE.KVD"})
    pc::DosOpen(path, pc::DosOpenMode::Read);
  pc::EndProgram(code);
}

// A program that stops with a failure before it found any file on its drives was looking for
// its data: the error output names each folder it looked in with its setting, and drive D's
// setting when that is not set. Found data, or an end with 0, say nothing.
TEST_F(HeadlessHost, AFailureBeforeTheDataWasFoundSaysWhereItWasLookedFor) {
  dir.Write("disc/readme.txt", "x");
  dir.Write("found/data/title.kvd", "x");
  std::filesystem::create_directories(dir.path() / "folder/data/title.kvd");
  const std::string folder = (dir.path() / "folder").string();
  const std::string disc = (dir.path() / "disc").string();
  const std::string nowhere = (dir.path() / "nowhere").string();
  const std::string found = (dir.path() / "found").string();
  const std::string unset =
      "test: looked for D:\\\\DATA\\\\TITLE.KVD, but KREL_DRIVE_D, drive D's folder, is not set";
  struct Case {
    const char* name;
    const char* drive_d;  // null: not set
    const char* drive_e;
    int code;
    std::string said;
  };
  const Case cases[] = {
      {"D not set", nullptr, nullptr, 1, "^" + unset + "\n$"},
      {"D empty", "", nullptr, 1, "^" + unset + "\n$"},
      {"D not a folder", nowhere.c_str(), nullptr, 1,
       "^test: looked for D:\\\\DATA\\\\TITLE.KVD in .*nowhere \\(KREL_DRIVE_D\\), which is "
       "not a folder\n$"},
      {"D without the data", disc.c_str(), nullptr, 1,
       "^test: looked for D:.*TITLE.KVD in .*disc \\(KREL_DRIVE_D\\) and did not find it\n$"},
      {"D with a folder in the data's place", folder.c_str(), nullptr, 1,
       "^test: looked for D:.*TITLE.KVD in .*folder \\(KREL_DRIVE_D\\), but it does not open: "
       "Is a directory\n$"},
      {"only E, without the data", nullptr, disc.c_str(), 1,
       "^" + unset +
           "\ntest: looked for E:.*TITLE.KVD in .*disc \\(KREL_DRIVE_E\\) and did not "
           "find it\n$"},
      {"D without the data, E with it", disc.c_str(), found.c_str(), 1, "^$"},
      {"D without the data, an end with 0", disc.c_str(), nullptr, 0, "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, value] :
         {std::pair{"KREL_DRIVE_D", c.drive_d}, {"KREL_DRIVE_E", c.drive_e}}) {
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EXIT(LookForTheDataAndEnd(c.code), ::testing::ExitedWithCode(c.code), c.said);
  }
  unsetenv("KREL_DRIVE_D");
  unsetenv("KREL_DRIVE_E");
}

// A run that ends before its first sound (its data not where it looked) leaves the earlier sound
// file as it was, and no draft beside it; one whose sound came replaces it.
TEST_F(HeadlessHost, ARunThatEndsBeforeItsFirstSoundLeavesTheEarlierSoundFile) {
  const auto wav = dir.path() / "sound.wav";
  setenv("KREL_WAV", wav.c_str(), 1);
  setenv("KREL_DRIVE_D", (dir.path() / "nowhere").c_str(), 1);
  const std::string earlier(100000, 'e');
  dir.Write("sound.wav", earlier);
  EXPECT_EXIT(LookForTheDataAndEnd(1), ::testing::ExitedWithCode(1), "KREL_DRIVE_D");
  EXPECT_TRUE(testsupport::Contents(wav) == earlier) << "the earlier sound file changed";
  EXPECT_EQ(testsupport::Listing(dir.path()), (std::vector<std::string>{"shots", "sound.wav"}));
  EXPECT_EXIT(PlaySoundAndEnd(0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::filesystem::file_size(wav), 44u + 3010u * 4u);
  unsetenv("KREL_DRIVE_D");
  unsetenv("KREL_WAV");
}

// As root, a capture folder like /tmp: another user's link at a picture's name is not followed
// and the file it would lead to (root's alone, in a folder only root may enter) is left as it
// was, with the capture's line; root's own link there is followed, and the file it leads to
// keeps its mode.
TEST_F(HeadlessHost, AnotherUsersLinkAtAPicturesNameIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << testsupport::kOnlyRootGivesLinks;
  setenv("KREL_CAPTURE_FRAMES", "1", 1);
  const auto shots = dir.path() / "shots";
  const auto victim = dir.Write("victim/important", "root's own");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(::chmod((dir.path() / "victim").c_str(), 0700), 0);
  testsupport::MakeSharedFolder(shots);
  testsupport::MakeLink(victim, shots / "frame_000001.png", testsupport::kOtherUser);
  EXPECT_EXIT(PresentThreeFramesAndEnd(0), ::testing::ExitedWithCode(3),
              "^test: cannot write .*/shots/frame_000001.png: .*/shots/frame_000001.png is "
              "another user's link in a sticky folder that others may write, which is not "
              "followed\n$");
  EXPECT_EQ(testsupport::Contents(victim), "root's own");
  EXPECT_TRUE(std::filesystem::is_symlink(shots / "frame_000001.png"));
  std::filesystem::remove(shots / "frame_000001.png");
  testsupport::MakeLink(victim, shots / "frame_000001.png");
  EXPECT_EXIT(PresentThreeFramesAndEnd(0), ::testing::ExitedWithCode(0), "^$");
  ASSERT_TRUE(ReadPng(victim));
  struct stat status {};
  ASSERT_EQ(::stat(victim.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(shots / "frame_000001.png"));
}

TEST(PngFile, RefusesPicturesWithoutPixels) {
  testsupport::TempDir dir;
  pc::Picture empty;
  EXPECT_FALSE(host::WritePng(dir.path() / "a.png", empty));
  pc::Picture shortRows{2, 2, std::vector<uint8_t>(5)};
  EXPECT_FALSE(host::WritePng(dir.path() / "b.png", shortRows));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.png"));
  pc::Picture fine{1, 1, {1, 2, 3}};
  EXPECT_FALSE(host::WritePng(dir.path() / "no" / "such" / "c.png", fine));
}

// A picture is made as any file a program writes, 0666 less the umask: for all to read
// under the usual 022, for its owner alone under 077.
TEST(PngFile, APictureTakesItsModeFromTheUmask) {
  testsupport::TempDir dir;
  const pc::Picture picture{1, 1, {1, 2, 3}};
  const mode_t saved = ::umask(0);
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{0, 0666}, {022, 0644}, {077, 0600}}) {
    ::umask(mask);
    const std::filesystem::path path = dir.path() / ("umask" + std::to_string(mask) + ".png");
    EXPECT_TRUE(host::WritePng(path, picture));
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, mode) << "umask " << std::oct << mask;
  }
  ::umask(saved);
}

// A picture of noise, which no compression makes small: its PNG is well over 10 KB.
pc::Picture Noise() {
  pc::Picture picture{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
  uint32_t seed = 12345;
  for (uint8_t& byte : picture.rgb) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return picture;
}

// The file at `path` is `picture` read back; one that cannot be read fails saying why.
void ExpectPicture(const std::filesystem::path& path, const pc::Picture& picture) {
  host::PngReader reader;
  const pc::Picture* read = reader.Read(path);
  ASSERT_TRUE(read) << path << ": " << reader.why();
  EXPECT_EQ(read->width, picture.width);
  EXPECT_EQ(read->height, picture.height);
  EXPECT_EQ(read->rgb, picture.rgb);
}

// Writes the picture with files limited to `limit` bytes and exits with 0 when it is
// written, 1 when it is not for the reason `expected`, 2 for any other. (Under the limit the
// error output, which goes to a file, may say nothing.)
[[noreturn]] void WritePngWithin(rlim_t limit, const std::filesystem::path& path,
                                 const pc::Picture& picture, std::string_view expected) {
  LimitFileSize(limit, true);
  std::string why;
  if (host::WritePng(path, picture, &why)) std::exit(0);
  std::exit(why == expected ? 1 : 2);
}

// A picture that cannot be written leaves nothing behind in its folder: not its temporary
// file, nor a picture of an earlier run under its name, nor anything in a folder in its way;
// a folder or a pipe in its way is left as it was. Through a link the same goes: the earlier
// picture it leads to, and never the link.
TEST(PngFile, AWriteThatFailsLeavesNeitherItsTemporaryNorAnEarlierPicture) {
  const pc::Picture picture = Noise();
  testsupport::TempDir sizing;
  ASSERT_TRUE(host::WritePng(sizing.path() / "pic.png", picture));
  const rlim_t whole = std::filesystem::file_size(sizing.path() / "pic.png");
  struct Case {
    const char* name;
    rlim_t limit;
    bool earlier;     // a picture of an earlier run is there under the name
    mode_t inTheWay;  // a folder or a pipe under the name; 0 for none
    const char* why;  // empty: written
    std::vector<std::string> left;
    const char* linkTo = nullptr;  // written through "link.png", a link to this; null: pic.png
  };
  const Case cases[] = {
      {"a full disk", 0, false, 0, "File too large", {"other.png"}},
      {"a disk that fills part-way", 1000, false, 0, "File too large", {"other.png"}},
      {"a disk that fills one byte short", whole - 1, false, 0, "File too large", {"other.png"}},
      {"a full disk over an earlier picture", 1000, true, 0, "File too large", {"other.png"}},
      {"a folder in the way",
       RLIM_INFINITY,
       false,
       S_IFDIR,
       "Is a directory",
       {"other.png", "pic.png"}},
      {"a pipe in the way",
       RLIM_INFINITY,
       false,
       S_IFIFO,
       "a pipe is in its place",
       {"other.png", "pic.png"}},
      {"a disk with just room for it", whole, true, 0, "", {"other.png", "pic.png"}},
      {"a full disk, through a link to an earlier picture",
       1000,
       true,
       0,
       "File too large",
       {"link.png", "other.png"},
       "pic.png"},
      {"a link into a missing folder",
       RLIM_INFINITY,
       false,
       0,
       "No such file or directory",
       {"link.png", "other.png"},
       "missing/pic.png"},
      {"a disk with just room for it, through a link",
       whole,
       true,
       0,
       "",
       {"link.png", "other.png", "pic.png"},
       "pic.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.Write("other.png", "another picture");
    if (c.earlier) dir.Write("pic.png", "an earlier run's picture");
    if (c.inTheWay == S_IFDIR) std::filesystem::create_directory(dir.path() / "pic.png");
    if (c.inTheWay == S_IFIFO) {
      ASSERT_EQ(::mkfifo((dir.path() / "pic.png").c_str(), 0600), 0);
    }
    if (c.linkTo) std::filesystem::create_symlink(c.linkTo, dir.path() / "link.png");
    const bool written = std::string_view(c.why).empty();
    EXPECT_EXIT(
        WritePngWithin(c.limit, dir.path() / (c.linkTo ? "link.png" : "pic.png"), picture, c.why),
        ::testing::ExitedWithCode(written ? 0 : 1), "");
    EXPECT_EQ(testsupport::Listing(dir.path()), c.left);
    if (written) ExpectPicture(dir.path() / "pic.png", picture);
    if (c.inTheWay == S_IFIFO) {
      EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "pic.png"));
    }
  }
}

// A picture that cannot be written gives its temporary file's descriptor back, whether the
// disk was full from the start or fills part-way through it (one byte short of it); one with
// just room leaves none open either.
TEST(PngFile, AFailedWriteClosesItsTemporary) {
  const pc::Picture picture = Noise();
  testsupport::TempDir dir;
  ASSERT_TRUE(host::WritePng(dir.path() / "sizing.png", picture));
  const rlim_t whole = std::filesystem::file_size(dir.path() / "sizing.png");
  for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, whole - 1, whole}) {
    SCOPED_TRACE(limit);
    const int before = testsupport::OpenDescriptors();
    std::string why;
    {
      testsupport::FileSizeLimit limited(limit);
      EXPECT_EQ(host::WritePng(dir.path() / "pic.png", picture, &why), limit == whole);
    }
    EXPECT_EQ(why, limit == whole ? "" : "File too large");
    EXPECT_EQ(testsupport::OpenDescriptors(), before);
  }
}

// Killed by the file size limit's signal, left at its default, once the file passes 1000 bytes.
[[noreturn]] void WritePngUntilKilled(const std::filesystem::path& path,
                                      const pc::Picture& picture) {
  LimitFileSize(1000, false);
  host::WritePng(path, picture);
  std::exit(0);
}

// A writer killed part-way through a picture (here by the file size limit's signal at its
// default) leaves no picture under the name, only its temporary file, which no one takes for
// a picture; the next writer of the name in the folder writes it whole beside that.
TEST(PngFile, AWriterKilledPartWayLeavesNoPictureUnderItsName) {
  testsupport::TempDir dir;
  const pc::Picture picture = Noise();
  EXPECT_EXIT(WritePngUntilKilled(dir.path() / "pic.png", picture),
              ::testing::KilledBySignal(SIGXFSZ), "");
  const std::vector<std::string> left = testsupport::Listing(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("pic.png.") && left[0].ends_with(".part")) << left[0];
  EXPECT_EQ(std::filesystem::file_size(dir.path() / left[0]), 1000u);

  ASSERT_TRUE(host::WritePng(dir.path() / "pic.png", picture));
  ExpectPicture(dir.path() / "pic.png", picture);
  EXPECT_EQ(testsupport::Listing(dir.path()), (std::vector<std::string>{"pic.png", left[0]}));
}

}  // namespace
