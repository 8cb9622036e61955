// Asks to quit from outside the program (signals, a closed window) and the player's keys on
// their way from the window to the keyboard controller.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "host/host.h"
#include "host/key_release_hold.h"
#include "pc/audio_out.h"
#include "pc/keyboard_controller.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "tests/support/temp_dir.h"

namespace {

void UseHost(bool window) {
  setenv("KREL_HOST", window ? "window" : "headless", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("KREL_CAPTURE");
}

// The quit routine says it ran, meets a second ask (a different signal) and waits at service
// points, as the game's quit does while a key is still held, then ends with 0; the second
// ask is not answered again. A headless run is asked at 2.5 s of game time. Exits 9 if the
// program goes on past the ask.
[[noreturn]] void AskToQuit(bool window, int signal) {
  host::Start("test");
  static int routines = 0;
  host::SetQuitRoutine([signal] {
    if (++routines != 1) std::exit(8);
    std::fprintf(stderr, "the quit routine ran\n");
    std::raise(signal == SIGHUP ? SIGTERM : SIGHUP);
    for (int i = 0; i < 5; ++i) pc::WaitForInterrupt();
    pc::EndProgram(0);
  });
  if (!window) {
    pc::AddPeriodicEvent(100, [] {});
    while (pc::Now() < 2'500'000'000) pc::WaitForInterrupt();
  }
  if (signal == 0) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  } else {
    std::raise(signal);
  }
  const pc::Nanos end = pc::Now() + 1'000'000'000;
  while (pc::Now() < end) pc::WaitForInterrupt();
  std::exit(9);
}

// A signal is answered by the quit routine, and the run ends as an interrupted command does,
// saying so after what the routine said; a closed window quits the same way and ends with 0.
TEST(Quit, SignalsAndAClosedWindowEndThroughTheQuitRoutine) {
  struct Case {
    bool window;
    int signal;  // 0: the window is closed
    int code;
    std::string said;
  };
  const std::string ran = "^the quit routine ran\n";
  const std::string window =
      "test: SIG[A-Z]+: the run was cut short at [0-9]+\\.[0-9] s of game time";
  const Case cases[] = {
      {false, SIGTERM, 143,
       ran + "test: SIGTERM: the run was cut short at 2\\.5 s of game time; the game quit and "
             "the program ends with 143\n$"},
      {false, SIGINT, 130,
       ran + "test: SIGINT: the run was cut short at 2\\.5 s of game time; the game quit and "
             "the program ends with 130\n$"},
      {false, SIGHUP, 129,
       ran + "test: SIGHUP: the run was cut short at 2\\.5 s of game time; the game quit and "
             "the program ends with 129\n$"},
      {false, SIGQUIT, 131,
       ran + "test: SIGQUIT: the run was cut short at 2\\.5 s of game time; the game quit and "
             "the program ends with 131\n$"},
      {true, SIGTERM, 143, ran + window + "; the game quit and the program ends with 143\n$"},
      {true, SIGINT, 130, ran + window + "; the game quit and the program ends with 130\n$"},
      {true, SIGHUP, 129, ran + window + "; the game quit and the program ends with 129\n$"},
      {true, SIGQUIT, 131, ran + window + "; the game quit and the program ends with 131\n$"},
      {true, 0, 0, ran + "$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.window ? "window" : "headless") << " signal " << c.signal);
    UseHost(c.window);
    EXPECT_EXIT(AskToQuit(c.window, c.signal), ::testing::ExitedWithCode(c.code), c.said);
  }
}

// The routine's own end decides when it is not a normal one: a fatal stop in the middle of
// the quit keeps its 1, and is still said to have been cut short.
[[noreturn]] void FailWhileQuitting() {
  host::Start("test");
  host::SetQuitRoutine([] { pc::EndProgram(1); });
  std::raise(SIGINT);
  pc::WaitForInterrupt();
  std::exit(9);
}

TEST(Quit, AFatalStopInTheQuitKeepsItsCode) {
  UseHost(false);
  EXPECT_EXIT(FailWhileQuitting(), ::testing::ExitedWithCode(1),
              "^test: SIGINT: the run was cut short at 0\\.0 s of game time; the game quit and the "
              "program ends with 1\n$");
}

// Without a quit routine an ask ends the program at once, once the host is at a service
// point, as cut short.
[[noreturn]] void SignalWithoutRoutine() {
  host::Start("test");
  host::SetQuitRoutine(nullptr);
  std::raise(SIGTERM);
  pc::WaitForInterrupt();
  std::exit(9);
}

TEST(Quit, WithoutARoutineASignalEndsAsCutShort) {
  UseHost(false);
  EXPECT_EXIT(SignalWithoutRoutine(), ::testing::ExitedWithCode(143),
              "^test: SIGTERM: the run was cut short at 0\\.0 s of game time; the game quit and "
              "the program ends with 143\n$");
}

// A program started with the quit signals blocked, as the play command starts the game so that
// none is lost before the host can take it: one that came before the start is taken there.
// One that its starter had also ignored (nohup, a shell's job in the background) stays
// ignored: it is dropped, and the run goes on to its own end.
[[noreturn]] void SignalBeforeTheStart(int signal, bool ignored) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
  std::raise(signal);
  host::Start("test");
  host::SetQuitRoutine(nullptr);
  pc::WaitForInterrupt();
  std::exit(9);
}

TEST(Quit, ASignalThatCameWhileBlockedBeforeTheStartIsTakenUnlessIgnored) {
  UseHost(false);
  for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGQUIT, "SIGQUIT"},
                                     std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    const int code = 128 + signal;
    EXPECT_EXIT(SignalBeforeTheStart(signal, false), ::testing::ExitedWithCode(code),
                "^test: " + std::string(name) +
                    ": the run was cut short at 0\\.0 s of game time; "
                    "the game quit and the program ends with " +
                    std::to_string(code) + "\n$");
    EXPECT_EXIT(SignalBeforeTheStart(signal, true), ::testing::ExitedWithCode(9), "^$");
  }
}

// A program already ending by itself declines the ask: it goes on and ends as it meant to,
// with its own code and nothing said of a signal.
[[noreturn]] void SignalWhileEnding(int code) {
  host::Start("test");
  host::SetQuitRoutine([] {});
  std::raise(SIGTERM);
  for (int i = 0; i < 5; ++i) pc::WaitForInterrupt();
  pc::EndProgram(code);
}

TEST(Quit, ARoutineThatReturnsLeavesTheEndToTheProgram) {
  UseHost(false);
  for (const int code : {0, 6}) {
    SCOPED_TRACE(code);
    EXPECT_EXIT(SignalWhileEnding(code), ::testing::ExitedWithCode(code), "^$");
  }
}

TEST(Quit, StopGivesTheSignalsBack) {
  UseHost(false);
  host::Start("test");
  host::Stop();
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Writes the frames of sound, notes the first ask, tells the test it is ready and blocks in
// a read nobody answers (it holds the pipe's other end itself), never coming to a service
// point again. Exits 9 if the read ever returns.
[[noreturn]] void NotedThenStuck(int first, size_t frames, int ready, int never) {
  host::Start("test");
  pc::AudioWrite(std::vector<pc::AudioFrame>(frames, pc::AudioFrame{1, -1}));
  std::raise(first);
  char byte = 0;
  if (::write(ready, &byte, 1) == 1) {
    [[maybe_unused]] const ssize_t got = ::read(never, &byte, 1);
  }
  std::_Exit(9);
}

// The child's wait status once it has ended, within `seconds`; -1 when it has not (it is
// then killed).
int EndOfChild(pid_t pid, int seconds) {
  // Through syscall: this C library's header for it lacks C linkage.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{fd, POLLIN, 0};
  const bool inTime = fd >= 0 && poll(&ended, 1, seconds * 1000) == 1;
  if (fd >= 0) ::close(fd);
  if (!inTime) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return inTime ? status : -1;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Stuck where it never comes to a service point, a program that has noted one ask ends at
// once at a second, from the handler: with the second's exit code, in one line that names
// both, and with its sound file's header true to the last whole frame. With over a second of
// sound the header was last brought up to date at the second, under a second never. With no
// sound yet there is no sound file, and its draft is taken away.
TEST(Quit, ASecondAskBeforeTheFirstIsTakenEndsTheProgramAtOnce) {
  struct Case {
    int first, second;
    size_t frames;
    int code;
    const char* said;
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, pc::kAudioRate + 1000, 143,
       "test: SIGTERM came again before the game could act on the first: the program ends at "
       "once with 143\n"},
      {SIGTERM, SIGINT, 100, 130,
       "test: SIGINT came after SIGTERM, before the game could act on it: the program ends at "
       "once with 130\n"},
      {SIGHUP, SIGQUIT, 0, 131,
       "test: SIGQUIT came after SIGHUP, before the game could act on it: the program ends at "
       "once with 131\n"},
      {SIGQUIT, SIGHUP, pc::kAudioRate, 129,
       "test: SIGHUP came after SIGQUIT, before the game could act on it: the program ends at "
       "once with 129\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    testsupport::TempDir dir;
    const auto wav = dir.path() / "out.wav";
    const auto said = dir.path() / "stderr.txt";
    UseHost(false);
    setenv("KREL_WAV", wav.c_str(), 1);
    int ready[2], never[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(never), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      ::dup2(::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), 2);
      NotedThenStuck(c.first, c.frames, ready[1], never[0]);
    }
    ::close(ready[1]);
    pollfd readied{ready[0], POLLIN, 0};
    char byte;
    const bool stuck = poll(&readied, 1, 10'000) == 1 && ::read(ready[0], &byte, 1) == 1;
    EXPECT_TRUE(stuck) << ReadText(said);
    if (stuck) kill(pid, c.second);
    const int status = EndOfChild(pid, 10);
    for (const int fd : {ready[0], never[0], never[1]}) ::close(fd);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(ReadText(said), c.said);

    if (c.frames == 0) {
      // No sound came: the sound file's draft was taken away, and nothing has its name.
      EXPECT_EQ(testsupport::Listing(dir.path()), std::vector<std::string>{"stderr.txt"});
      continue;
    }
    const std::string bytes = ReadText(wav);
    ASSERT_EQ(bytes.size(), 44 + c.frames * 4);
    ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    r.Skip(4);
    EXPECT_EQ(r.U32(), bytes.size() - 8);
    r.Skip(32);
    EXPECT_EQ(r.U32(), c.frames * 4);
  }
}

// Its error output a pipe whose reader has gone (a `| tee` ended by the same Ctrl-C), with
// SIGPIPE at its default as a shell leaves it: the program writes its sound, is asked to quit
// and says so into the pipe. Exits 9 if it goes on past the ask.
[[noreturn]] void QuitIntoAClosedPipe(size_t frames) {
  int lines[2];
  if (pipe(lines) != 0) std::_Exit(8);
  ::close(lines[0]);
  ::dup2(lines[1], 2);
  std::signal(SIGPIPE, SIG_DFL);
  host::Start("test");
  host::SetQuitRoutine(nullptr);
  pc::AudioWrite(std::vector<pc::AudioFrame>(frames, pc::AudioFrame{1, -1}));
  pc::Service();
  std::fprintf(stderr, "a line nobody reads\n");
  std::raise(SIGINT);
  pc::WaitForInterrupt();
  std::_Exit(9);
}

// A reader that goes away costs no file: the program is not ended by SIGPIPE, passes over
// the writes nobody reads and ends as the signal asked, its sound file's header true.
TEST(Quit, AnErrorOutputNobodyReadsIsPassedOver) {
  testsupport::TempDir dir;
  const auto wav = dir.path() / "out.wav";
  UseHost(false);
  setenv("KREL_WAV", wav.c_str(), 1);
  const size_t frames = 3000;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) QuitIntoAClosedPipe(frames);
  const int status = EndOfChild(pid, 10);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // The frames written, and what the machine mixed up to the ask.
  const std::string bytes = ReadText(wav);
  ASSERT_GE(bytes.size(), 44 + frames * 4);
  ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  r.Skip(4);
  EXPECT_EQ(r.U32(), bytes.size() - 8);
  r.Skip(32);
  EXPECT_EQ(r.U32(), bytes.size() - 44);
}

std::vector<uint8_t> DrainKeyboard() {
  std::vector<uint8_t> bytes;
  while (pc::InPort(0x64) & 0x01) bytes.push_back(pc::InPort(0x60));
  return bytes;
}

class KeyHold : public ::testing::Test {
 protected:
  void SetUp() override { pc::OutPort(0x21, 0x02); }  // keep the bytes in the controller
  host::KeyReleaseHold hold;
};

constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kCtrl = 0x1D;  // with E0: the right one
constexpr uint8_t kUp = 0x48;

// A press and its release together at frame 10: the press goes at once, the release once
// frames 10 and 11 have been presented, not one frame sooner.
TEST_F(KeyHold, AReleaseWithItsPressWaitsUntilTheNextFrameWasPresented) {
  struct Case {
    bool extended;
    uint8_t code;
  };
  for (const Case c : {Case{false, kF5}, Case{true, kCtrl}}) {
    SCOPED_TRACE(int{c.code});
    const std::vector<uint8_t> prefix =
        c.extended ? std::vector<uint8_t>{0xE0} : std::vector<uint8_t>{};
    auto bytes = [&](uint8_t b) {
      std::vector<uint8_t> v = prefix;
      v.push_back(b);
      return v;
    };
    hold.Key(c.code, c.extended, true, 10, 0);
    hold.Key(c.code, c.extended, false, 10, 0);
    EXPECT_EQ(DrainKeyboard(), bytes(c.code));
    hold.Deliver(11, 1000);
    EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{});
    EXPECT_EQ(hold.Waiting(), 1u);
    hold.Deliver(12, 2000);
    EXPECT_EQ(DrainKeyboard(), bytes(c.code | 0x80));
    EXPECT_EQ(hold.Waiting(), 0u);
  }
}

// On a page that presents nothing, the release goes after the longest hold, not sooner.
TEST_F(KeyHold, WithoutFramesAReleaseGoesAfterTheLongestHold) {
  hold.Key(kF5, false, true, 3, 1000);
  hold.Key(kF5, false, false, 3, 1000);
  DrainKeyboard();
  hold.Deliver(3, 1000 + host::KeyReleaseHold::kLongestHold - 1);
  EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{});
  hold.Deliver(3, 1000 + host::KeyReleaseHold::kLongestHold);
  EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{kF5 | 0x80});
}

// A key held over frames is let go the moment the window says so; a second tap of the same
// key waits behind the first one's held release, in order, while other keys go on.
TEST_F(KeyHold, LaterEventsOfTheKeyWaitInOrderAndOtherKeysGoOn) {
  hold.Key(kUp, true, true, 1, 0);
  hold.Key(kUp, true, false, 5, 0);
  EXPECT_EQ(DrainKeyboard(), (std::vector<uint8_t>{0xE0, kUp, 0xE0, kUp | 0x80}));

  hold.Key(kF5, false, true, 7, 0);
  hold.Key(kF5, false, false, 7, 0);
  hold.Key(kF5, false, true, 7, 0);
  hold.Key(kF5, false, false, 7, 0);
  hold.Key(kUp, true, true, 7, 0);
  EXPECT_EQ(DrainKeyboard(), (std::vector<uint8_t>{kF5, 0xE0, kUp}));
  hold.Deliver(9, 0);
  EXPECT_EQ(DrainKeyboard(), (std::vector<uint8_t>{kF5 | 0x80, kF5}));
  hold.Deliver(10, 0);
  EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{});
  hold.Deliver(11, 0);
  EXPECT_EQ(DrainKeyboard(), std::vector<uint8_t>{kF5 | 0x80});
}

}  // namespace
