// The window host as far as it runs without a display: SDL's dummy video and audio
// drivers stand in for the screen and the sound card.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/adapter.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "tests/support/temp_dir.h"

namespace {

void UseDummyDrivers() {
  setenv("KREL_HOST", "window", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

std::vector<uint8_t> DrainKeyboard() {
  std::vector<uint8_t> bytes;
  while (pc::InPort(0x64) & 0x01) bytes.push_back(pc::InPort(0x60));
  return bytes;
}

TEST(WindowHost, KeysBecomeSetOneBytesInTheKeyboardController) {
  UseDummyDrivers();
  host::Start("test");
  EXPECT_EQ(pc::GetClockKind(), pc::ClockKind::Real);
  pc::OutPort(0x21, 0x02);  // keep the bytes in the controller to read them here
  pc::AdapterState& a = pc::Adapter();
  a.kind = pc::ScanKind::Rgb565;
  a.width = 320;
  a.height = 200;
  a.pitch = 640;
  pc::FramePresented();

  PushKey(SDL_SCANCODE_UP, true);
  PushKey(SDL_SCANCODE_A, true);
  PushKey(SDL_SCANCODE_UP, false);
  PushKey(SDL_SCANCODE_PAUSE, true);
  SDL_Delay(5);  // the host pumps its events a few times a millisecond at most
  pc::Service();
  // Up's release came with its press: it waits until the game has had a frame with Up down.
  EXPECT_EQ(DrainKeyboard(),
            (std::vector<uint8_t>{0xE0, 0x48, 0x1E, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  pc::FramePresented();
  SDL_Delay(5);
  pc::Service();
  EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{});
  pc::FramePresented();
  SDL_Delay(5);
  pc::Service();
  EXPECT_EQ(DrainKeyboard(), (std::vector<uint8_t>{0xE0, 0xC8}));
}

// Stopped (Ctrl-Z) and gone on, the window's game takes up where it stood: the time of the
// stop is not machine time. A stop with no SIGCONT behind it (a slow moment) is kept.
TEST(WindowHost, AStopIsNotGameTime) {
  UseDummyDrivers();
  host::Start("test");
  pc::Service();
  const pc::Nanos before = pc::Now();
  SDL_Delay(400);  // stopped
  std::raise(SIGCONT);
  pc::Service();
  EXPECT_LT(pc::Now() - before, 100'000'000u);
  const pc::Nanos slow = pc::Now();
  SDL_Delay(400);
  pc::Service();
  EXPECT_GE(pc::Now() - slow, 400'000'000u);
  host::Stop();
}

[[noreturn]] void CloseTheWindow() {
  host::Start("test");
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  for (;;) pc::WaitForInterrupt();
}

TEST(WindowHost, ClosingTheWindowEndsTheProgram) {
  UseDummyDrivers();
  EXPECT_EXIT(CloseTheWindow(), ::testing::ExitedWithCode(0), "");
}

TEST(WindowHost, AskedForWindowWithoutDisplayStopsWithAMessage) {
  setenv("KREL_HOST", "window", 1);
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), "krel: cannot open a window");
}

// Exits 3 when the host opened a window (real clock), 5 when it runs headless (4 is the
// host's own, for a guessed window that cannot open).
[[noreturn]] void StartAndTellTheClock() {
  host::Start("krel");
  std::exit(pc::GetClockKind() == pc::ClockKind::Real ? 3 : 5);
}

TEST(WindowHost, InvisibleDriversCountAsAWindowOnlyWhenAskedFor) {
  struct Case {
    const char* videoDriver;  // SDL_VIDEODRIVER, or null
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, 1, "krel: cannot open a window: no display"},
      {"offscreen", 3, ""},
      {"dummy", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoDriver ? c.videoDriver : "no driver named");
    setenv("KREL_HOST", "window", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (c.videoDriver)
      setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    EXPECT_EXIT(StartAndTellTheClock(), ::testing::ExitedWithCode(c.exitCode), c.message);
  }
}

// A window plays the sound through the speakers: a WAV file asked for is refused before
// anything is written, as a guessed window is too.
TEST(WindowHost, AWavFileIsRefusedInAWindow) {
  testsupport::TempDir dir;
  // The sound would go into a file held open here, by its descriptor's name: a program that
  // ends before its first sound leaves no file of its own to look at.
  const auto wav = dir.Write("sound.wav", "");
  const int held = ::open(wav.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  setenv("KREL_WAV", ("/proc/self/fd/" + std::to_string(held)).c_str(), 1);
  setenv("KREL_CAPTURE", (dir.path() / "shots").c_str(), 1);
  UseDummyDrivers();
  const char* refusal =
      "^krel: KREL_WAV needs a headless run \\(KREL_HOST=headless\\): a window plays the "
      "sound through the speakers\n$";
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), refusal);
  unsetenv("KREL_HOST");
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_EXIT(host::Start("krel"), ::testing::ExitedWithCode(1), refusal);
  EXPECT_EQ(std::filesystem::file_size(wav), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shots"));
  ::close(held);
  unsetenv("KREL_WAV");
  unsetenv("KREL_CAPTURE");
  unsetenv("WAYLAND_DISPLAY");
}

// Without a sound device the window opens all the same and the game says, in one line of
// its own, that it plays without sound; ALSA's own lines about the missing card are not
// shown. An ALSA configuration that names no device stands for a machine without a card.
TEST(WindowHost, WithoutASoundDeviceTheWindowOpensSilentAndSaysSoOnce) {
  testsupport::TempDir dir;
  const auto noCards = dir.path() / "alsa.conf";
  std::ofstream(noCards) << "";
  struct Case {
    const char* audioDriver;
    const char* said;  // the whole of stderr
  };
  const Case cases[] = {
      {"alsa", "^krel: no sound device \\(ALSA: [^\n]+\\): the game plays without sound\n$"},
      {"no-such-driver",
       "^krel: no sound device \\([^\n]*no-such-driver[^\n]*\\): the game plays without "
       "sound\n$"},
      {"dummy", "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audioDriver);
    UseDummyDrivers();
    setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
    setenv("ALSA_CONFIG_PATH", noCards.c_str(), 1);
    EXPECT_EXIT(StartAndTellTheClock(), ::testing::ExitedWithCode(3), c.said);
  }
}

// A window the display settings guess that cannot open ends the program with 4, before
// anything is written, in one line that says why and what to set; asked for by KREL_HOST it
// ends with 1 and the same reason, and KREL_HOST=headless runs headless on the same settings
// without a word. The display is a Wayland one nobody serves (an X display name would make
// SDL start its D-Bus connection, which it never frees). Wayland's library's own line about
// a missing runtime folder is said in our line, not on its own.
TEST(WindowHost, AGuessedWindowThatCannotOpenEndsWithFourBeforeAnythingIsWritten) {
  testsupport::TempDir dir;
  const auto runtime = dir.path() / "runtime";
  std::filesystem::create_directory(runtime);
  // The sound goes into a file held open here, by its descriptor's name: a program that ends
  // before its first sound leaves no file of its own to look at.
  const auto wav = dir.Write("sound.wav", "");
  const int held = ::open(wav.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string soundName = "/proc/self/fd/" + std::to_string(held);
  const auto shots = dir.path() / "shots";
  struct Case {
    const char* host;         // KREL_HOST, or null
    const char* videoDriver;  // SDL_VIDEODRIVER, or null
    bool runtimeFolder;       // XDG_RUNTIME_DIR set to an empty folder, or not set
    int exitCode;
    const char* said;  // the whole of stderr
  };
  const Case cases[] = {
      {nullptr, nullptr, true, 4,
       "^krel: no window: the Wayland display \"no-such-display\" \\(WAYLAND_DISPLAY\\) cannot "
       "be opened; KREL_HOST=headless runs the game without one\n$"},
      {nullptr, nullptr, false, 4,
       "^krel: no window: the Wayland display \"no-such-display\" \\(WAYLAND_DISPLAY\\) cannot "
       "be opened \\(Wayland: XDG_RUNTIME_DIR is invalid or not set in the environment\\); "
       "KREL_HOST=headless runs the game without one\n$"},
      {nullptr, "no-such-driver", true, 4,
       "^krel: no window: [^\n]*no-such-driver[^\n]*; KREL_HOST=headless runs the game without "
       "one\n$"},
      {"window", nullptr, false, 1,
       "^krel: cannot open a window: the Wayland display \"no-such-display\" "
       "\\(WAYLAND_DISPLAY\\) cannot be opened \\(Wayland: XDG_RUNTIME_DIR is invalid or not "
       "set in the environment\\)\n$"},
      {"headless", nullptr, false, 5, "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host ? c.host : "guessed") + ", SDL_VIDEODRIVER " +
                 (c.videoDriver ? c.videoDriver : "not set") +
                 (c.runtimeFolder ? ", a runtime folder" : ""));
    if (c.host)
      setenv("KREL_HOST", c.host, 1);
    else
      unsetenv("KREL_HOST");
    if (c.videoDriver)
      setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    if (c.runtimeFolder)
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "no-such-display", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("KREL_WAV", soundName.c_str(), 1);
    setenv("KREL_CAPTURE", shots.c_str(), 1);
    EXPECT_EXIT(StartAndTellTheClock(), ::testing::ExitedWithCode(c.exitCode), c.said);
    // Only the headless run has begun its pictures' folder; none has sounded, so the file
    // behind the descriptor's name is as it was, the headless run's header still to come.
    const bool headless = c.exitCode == 5;
    EXPECT_EQ(std::filesystem::exists(shots), headless);
    EXPECT_EQ(std::filesystem::file_size(wav), 0u);
    ASSERT_EQ(::ftruncate(held, 0), 0);
    std::filesystem::remove_all(shots);
  }
  ::close(held);
  unsetenv("KREL_WAV");
  unsetenv("KREL_CAPTURE");
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
