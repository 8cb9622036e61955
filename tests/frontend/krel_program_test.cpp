// The krel program itself, started as a player starts it, on the demo data: a quit signal that
// comes while the game plays ends it through the game's own quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"

namespace {

namespace fs = std::filesystem;

// The program of the build this test program is in, beside it: a build that links another
// build's test objects runs its own program.
std::string Program() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "krel").string();
}

std::string HowItEnded(int status) {
  if (WIFEXITED(status)) return "it exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("it was ended by ") + ::strsignal(WTERMSIG(status));
  return "it ended with status " + std::to_string(status);
}

struct Child {
  pid_t pid = -1;
  int ended = -1;  // a pidfd: readable once the program has ended
};

// Starts the program with this test's environment less its KREL_ settings, and `settings`,
// its output and error output into files. The child makes only calls that a child of a fork
// may make before exec.
Child Start(const std::vector<std::string>& settings, const fs::path& out, const fs::path& err) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("KREL_")) environment.emplace_back(*e);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = Program();
  char* argv[] = {program.data(), nullptr};
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0) ::_exit(126);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // As a player's shell starts it: no signal blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  child.ended = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
  return child;
}

// Reads the sound pipe until more than `past` bytes have come through it in all (`got`), or
// to its end when `past` is 0, or until the program has ended, whichever comes first. True
// once the bytes have come or the pipe has ended.
bool ReadSound(int sound, const Child& child, uint64_t past, uint64_t& got) {
  char block[1 << 16];
  for (;;) {
    if (past != 0 && got > past) return true;
    pollfd watched[2] = {{sound, POLLIN, 0}, {child.ended, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      return false;
    }
    if (watched[0].revents != 0) {
      const ssize_t n = ::read(sound, block, sizeof block);
      if (n > 0) {
        got += static_cast<uint64_t>(n);
        continue;
      }
      if (n == 0) return past == 0;
      if (errno != EAGAIN && errno != EINTR) return false;
    }
    // Ended: what it wrote before is still to be read, but no more will come.
    if (watched[1].revents != 0 && watched[0].revents == 0) return false;
  }
}

// A quit signal that comes once the game plays ends the program through the game's own quit
// (its banner, then nothing) with 128 + the signal, saying when the run was cut short. The
// sound goes into a pipe this test reads: the program can play only as far ahead of what was
// read as the pipe holds, so the signal comes while the game plays, well before the run
// limit, which ends the run only where the quit does not.
TEST(KrelProgram, AQuitSignalWhileTheGamePlaysEndsItThroughTheGamesQuit) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const tools::demo::DemoDataFolders folders = tools::demo::DemoDataLayout(root.path());
  constexpr uint64_t kWavHeaderBytes = 44;
  const struct {
    int signal;
    const char* name;
  } kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
  for (const auto& [signal, name] : kSignals) {
    SCOPED_TRACE(name);
    const fs::path sound = root.path() / "sound.wav";
    fs::remove(sound);
    ASSERT_EQ(::mkfifo(sound.c_str(), 0600), 0) << std::strerror(errno);
    // Open before the program, so that its open does not wait for a reader.
    const int reader = ::open(sound.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const fs::path out = root.path() / "out.txt", err = root.path() / "err.txt";
    const Child child = Start({"KREL_HOST=headless", "KREL_DRIVE_D=" + folders.disc.string(),
                               "KREL_CWD=" + folders.cwd.string(), "KREL_CD=" + folders.cd.string(),
                               "KREL_WAV=" + sound.string(), "KREL_RUN_LIMIT_MS=60000"},
                              out, err);
    ASSERT_GT(child.pid, 0) << std::strerror(errno);
    ASSERT_GE(child.ended, 0) << std::strerror(errno);
    // Sound past the header: the host has started and the game runs.
    uint64_t got = 0;
    const bool playing = ReadSound(reader, child, kWavHeaderBytes, got);
    if (playing) ::kill(child.pid, signal);
    ReadSound(reader, child, 0, got);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    ::close(reader);
    ::close(child.ended);
    const std::string said = testsupport::Contents(err);
    const std::string what = HowItEnded(status) + ", saying:\n" + testsupport::Contents(out) + said;
    ASSERT_TRUE(playing) << "the program wrote no sound past the header: " << what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << what;
    const std::regex quit(
        std::string("\n\nKrel Zandor \\(build [^)]*\\)\nMatrox Version [0-9.]+\n \n\n\nkrel: ") +
        name +
        ": the run was cut short at [0-9]+\\.[0-9] s of game time; the game "
        "quit and the program ends with " +
        std::to_string(128 + signal) + "\n");
    EXPECT_TRUE(std::regex_match(said, quit)) << what;
  }
}

}  // namespace
