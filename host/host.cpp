#include "host/host.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "host/draft_file.h"
#include "host/input_script.h"
#include "host/png_file.h"
#include "host/quit_signals.h"
#include "host/settings.h"
#include "host/wav_file.h"
#include "host/window_host.h"
#include "pc/audio_mix.h"
#include "pc/audio_out.h"
#include "pc/cd_rom.h"
#include "pc/dosfile.h"
#include "pc/drives.h"
#include "pc/local_clock.h"
#include "pc/machine.h"
#include "pc/pci_list.h"
#include "pc/scheduler.h"

namespace host {
namespace {

constexpr pc::Nanos kNanosPerMs = 1'000'000;
// A window is pumped at most this often: the service point runs at every port read.
constexpr auto kPumpInterval = std::chrono::milliseconds(2);
// A program that writes video memory without presenting still shows up this often.
constexpr auto kRefreshInterval = std::chrono::milliseconds(50);
// A run that ended as it should but lost some of its own pictures or sound; a fatal stop (1)
// keeps its own code.
constexpr int kOutputsLostExitCode = 3;
// A window guessed from the display settings that cannot open: the caller may run headless.
constexpr int kNoWindowExitCode = 4;

struct Session {
  std::string programName;
  HostSettings settings;
  bool window = false;
  std::unique_ptr<InputScriptPlayer> input;
  WavFile wav;
  bool soundStopped = false;  // a write to the WAV failed; the rest of the sound is dropped
  uint64_t picturesLost = 0;
  uint64_t framesPresented = 0;
  bool quitting = false;
  int cutBy = 0;        // the signal whose ask the quit routine is answering
  pc::Nanos cutAt = 0;  // the machine time it was answered at
  std::chrono::steady_clock::time_point lastPump, lastShown;
  bool fileSizeSignalSetAside = false;
  struct sigaction fileSizeSignalBefore {};
  bool pipeSignalSetAside = false;
  struct sigaction pipeSignalBefore {};
  bool continueSignalTaken = false;
  struct sigaction continueSignalBefore {};
};

// SIGCONT: the program was stopped (Ctrl-Z, a stopped play command) and goes on. Only noted
// here; the next service point answers it.
volatile std::sig_atomic_t continued = 0;
void NoteContinued(int) {
  continued = 1;
}

Session& S() {
  static Session session;
  return session;
}

std::function<void(uint64_t)>& Watcher() {
  static std::function<void(uint64_t)> watcher;
  return watcher;
}

std::function<void()>& QuitRoutine() {
  static std::function<void()> quit;
  return quit;
}

// A signal (its number) or a closed window (0): the program ends the way it quits, asked once.
void Quit(int signal) {
  Session& s = S();
  if (s.quitting) return;
  s.quitting = true;
  s.cutBy = signal;
  s.cutAt = pc::Now();
  if (!QuitRoutine()) pc::EndProgram(0);
  QuitRoutine()();
  // The program was already ending by itself: it ends as it meant to, not cut short.
  s.cutBy = 0;
}

[[noreturn]] void Refuse(const std::string& message, int exitCode = 1) {
  std::fprintf(stderr, "%s: %s\n", S().programName.c_str(), message.c_str());
  std::exit(exitCode);
}

// What went wrong with a track file of the disc, at start or when the track is first heard.
void SayCdWarning(const std::string& warning) {
  std::fprintf(stderr, "%s: KREL_CD %s\n", S().programName.c_str(), warning.c_str());
}

// On a disk that fills every later picture fails too: the first is said with its reason,
// the rest are counted and said in one line at the end.
void WriteCapture(const std::string& fileName, const pc::Picture& picture) {
  Session& s = S();
  const auto path = *s.settings.captureFolder / fileName;
  std::string why;
  if (WritePng(path, picture, &why)) return;
  if (s.picturesLost++ == 0)
    std::fprintf(stderr, "%s: cannot write %s: %s\n", s.programName.c_str(), path.c_str(),
                 why.c_str());
}

void AppendSound(std::span<const pc::AudioFrame> frames) {
  Session& s = S();
  if (s.soundStopped || s.wav.Append(frames)) return;
  s.soundStopped = true;
  if (s.wav.full()) {
    std::fprintf(stderr,
                 "%s: %s holds all the sound a WAV file can (4 GB); the sound in it stops after "
                 "%.1f s\n",
                 s.programName.c_str(), s.settings.wav->c_str(), s.wav.seconds());
    return;
  }
  std::fprintf(stderr, "%s: cannot write %s: %s; the sound in it stops after %.1f s\n",
               s.programName.c_str(), s.settings.wav->c_str(), std::strerror(s.wav.writeError()),
               s.wav.seconds());
}

// A second signal ends the program from its handler: the sound file is left true to its last
// whole frame, and no draft is left behind (a picture's, or the sound file's before its first
// sound).
void LeaveFilesWhole() {
  S().wav.MakeHeaderTrueAtOnce();
  TakeDraftsAway();
}

void DrainAudio() {
  std::array<pc::AudioFrame, 1024> frames;
  while (size_t got = pc::AudioRead(frames)) {
    if (S().wav.IsOpen()) AppendSound(std::span(frames).first(got));
  }
}

// The header is fixed to the sound the file holds; a file whose header cannot be fixed would
// claim sound it does not have, so it is removed.
bool FinishSound() {
  Session& s = S();
  const WavFile::Closing closing = s.wav.Close();
  if (closing == WavFile::Closing::Whole) return true;
  std::fprintf(stderr, "%s: cannot finish %s: %s; %s\n", s.programName.c_str(),
               s.settings.wav->c_str(), std::strerror(s.wav.closeError()),
               closing == WavFile::Closing::Removed
                   ? "removed it, as its header would not match its sound"
                   : "nor remove it: its header does not match its sound");
  return false;
}

void Poll() {
  Session& s = S();
  const auto now = std::chrono::steady_clock::now();
  if (const int signal = TakeQuitSignal()) Quit(signal);
  // A window game stopped for minutes takes up where it stood, as the player left it, rather
  // than play every tick of the stop at once.
  if (continued) {
    continued = 0;
    pc::ResumeRealClock();
  }
  if (s.window && now - s.lastPump >= kPumpInterval) {
    s.lastPump = now;
    if (PumpWindowEvents(s.framesPresented)) Quit(0);
    if (WindowLost()) pc::EndProgram(1);
    if (now - s.lastShown >= kRefreshInterval) {
      s.lastShown = now;
      ShowPicture(pc::CapturePicture());
    }
  }
  if (s.input) s.input->PlayUntil(pc::Now() / kNanosPerMs);
  if (!s.window) DrainAudio();
  if (s.settings.runLimitMs && pc::Now() >= *s.settings.runLimitMs * kNanosPerMs) pc::EndProgram(0);
}

void Present() {
  Session& s = S();
  ++s.framesPresented;
  const bool capture = s.settings.captureFolder && s.settings.capture.Wants(s.framesPresented);
  if (s.window || capture) {
    const pc::Picture picture = pc::CapturePicture();
    if (capture) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06llu.png",
                    static_cast<unsigned long long>(s.framesPresented));
      WriteCapture(name, picture);
    }
    if (s.window) {
      s.lastShown = std::chrono::steady_clock::now();
      ShowPicture(picture);
    }
  }
  if (Watcher()) Watcher()(s.framesPresented);
}

// A program that stops with a failure before any file on its drives opened was looking for
// its data there: one line per drive the player set, and one for drive D when he set none.
void SayWhereTheDataWasLookedFor() {
  const Session& s = S();
  const char* program = s.programName.c_str();
  for (const std::string& path : pc::DrivePathsNotFound()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const auto drive = std::find_if(s.settings.drives.begin(), s.settings.drives.end(),
                                    [letter](const auto& d) { return d.first == letter; });
    if (drive != s.settings.drives.end()) {
      std::error_code ec;
      // Something in the file's place (a folder, a link we do not follow) is named as such.
      const int problem = pc::DosOpenProblem(path);
      std::string what = ", which is not a folder";
      if (std::filesystem::is_directory(drive->second, ec)) {
        what = problem == ENOENT || problem == 0
                   ? " and did not find it"
                   : std::string(", but it does not open: ") + pc::DosErrorText(problem);
      }
      std::fprintf(stderr, "%s: looked for %s in %s (KREL_DRIVE_%c)%s\n", program, path.c_str(),
                   drive->second.c_str(), letter, what.c_str());
    } else if (letter == 'D') {
      std::fprintf(stderr, "%s: looked for %s, but KREL_DRIVE_D, drive D's folder, is not set\n",
                   program, path.c_str());
    }
  }
}

int End(int exitCode) {
  Session& s = S();
  if (exitCode != 0) SayWhereTheDataWasLookedFor();
  if (s.settings.captureFolder) WriteCapture("final.png", pc::CapturePicture());
  // The WAV runs to the end of machine time, silent where nothing sounded.
  if (s.wav.IsOpen()) pc::MixDueFrames();
  if (!s.window) DrainAudio();
  bool lost = s.soundStopped || s.picturesLost > 0;
  if (s.wav.IsOpen() && !FinishSound()) lost = true;
  if (s.picturesLost > 1) {
    const uint64_t more = s.picturesLost - 1;
    std::fprintf(stderr, "%s: %llu more %s could not be written to %s\n", s.programName.c_str(),
                 static_cast<unsigned long long>(more), more == 1 ? "picture" : "pictures",
                 s.settings.captureFolder->c_str());
  }
  if (s.window) CloseWindow();
  std::fflush(stdout);
  int code = exitCode == 0 && lost ? kOutputsLostExitCode : exitCode;
  if (s.cutBy != 0) {
    // A part-run is a part-run whatever it lost besides, which was said above: a script
    // that runs the program must tell it from a whole run first. A fatal stop keeps its 1.
    if (code == 0 || code == kOutputsLostExitCode) code = kSignalExitCodeBase + s.cutBy;
    std::fprintf(stderr,
                 "%s: %s: the run was cut short at %.1f s of game time; the game quit and the "
                 "program ends with %d\n",
                 s.programName.c_str(), QuitSignalName(s.cutBy), static_cast<double>(s.cutAt) / 1e9,
                 code);
  }
  return code;
}

void SetHostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  pc::SetLocalTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, std::min(local.tm_sec, 59), 0});
}

// Why the capture folder cannot be made, in words that name the part of its path at fault:
// a link to nothing or a file on the way would otherwise read as "File exists".
std::string WhyNoFolder(const std::filesystem::path& folder, const std::error_code& made) {
  std::filesystem::path upTo;
  for (const auto& part : folder) {
    upTo /= part;
    std::error_code ec;
    const auto entry = std::filesystem::symlink_status(upTo, ec);
    if (ec || !std::filesystem::exists(entry)) break;
    if (std::filesystem::is_symlink(entry) && !std::filesystem::exists(upTo, ec)) {
      return upTo.string() + " is a symbolic link to " +
             std::filesystem::read_symlink(upTo, ec).string() + ", which does not exist";
    }
    if (!std::filesystem::is_directory(upTo, ec)) return upTo.string() + " is not a folder";
  }
  return "cannot make " + folder.string() + ": " + made.message();
}

std::unique_ptr<InputScriptPlayer> LoadInputScript(const std::filesystem::path& path) {
  // A folder opens as a stream here and reads as nothing: it would run with no input at all.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    Refuse("KREL_INPUT: " + path.string() + " is a folder, not an input script");
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse("KREL_INPUT: cannot read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  auto events = ParseInputScript(text.str(), error);
  if (!events) Refuse("KREL_INPUT " + path.string() + " " + error);
  return std::make_unique<InputScriptPlayer>(std::move(*events));
}

}  // namespace

void EndForWantOfMemory() {
  std::fprintf(stderr, "%s: not enough memory to go on\n", S().programName.c_str());
  try {
    pc::EndProgram(1);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::exit(1);
  }
}

void SetFrameWatcher(std::function<void(uint64_t frame)> watcher) {
  Watcher() = std::move(watcher);
}

void SetQuitRoutine(std::function<void()> quit) {
  QuitRoutine() = std::move(quit);
}

void Stop() {
  Session& s = S();
  if (s.window) CloseWindow();
  s.wav.Close();
  pc::SetAudioSink(nullptr);
  pc::SetHostPoll(nullptr);
  pc::SetFramePresenter(nullptr);
  pc::SetEndHook(nullptr);
  s.input.reset();
  s.soundStopped = false;
  s.picturesLost = 0;
  s.window = false;
  s.framesPresented = 0;
  s.quitting = false;
  s.cutBy = 0;
  RemoveQuitSignals();
  if (s.fileSizeSignalSetAside) {
    sigaction(SIGXFSZ, &s.fileSizeSignalBefore, nullptr);
    s.fileSizeSignalSetAside = false;
  }
  if (s.pipeSignalSetAside) {
    sigaction(SIGPIPE, &s.pipeSignalBefore, nullptr);
    s.pipeSignalSetAside = false;
  }
  if (s.continueSignalTaken) {
    sigaction(SIGCONT, &s.continueSignalBefore, nullptr);
    s.continueSignalTaken = false;
  }
}

namespace {

// The PowerVR programs look for their board on the PCI bus; by default each finds its own.
void PutBoardsOnTheBus(std::string_view programName,
                       const std::optional<std::vector<int32_t>>& asked) {
  std::vector<int32_t> boards;
  if (asked) {
    boards = *asked;
  } else if (programName == "krelpcx1") {
    boards = {pc::kPciDeviceMidas4};
  } else if (programName == "krelpcx2") {
    boards = {pc::kPciDeviceMidas5};
  }
  std::vector<pc::PciDeviceRecord> devices;
  for (size_t i = 0; i < boards.size(); ++i) {
    devices.push_back({static_cast<int32_t>(0x100 + 8 * i), pc::kPciVendorNec, boards[i]});
  }
  pc::SetPciDevices(std::move(devices));
}

}  // namespace

void Start(std::string_view programName) {
  // One heap for every thread. Left to itself the C library gives a thread its own (a 64 MB
  // reservation) when the thread first allocates, so the address space the program takes, and
  // what a limit on it leaves the game, would hang on when SDL's sound thread first
  // allocates. Set here, before the window starts any thread: nothing in the program does so
  // earlier.
  mallopt(M_ARENA_MAX, 1);
  Session& s = S();
  Stop();  // a fresh session, whatever an earlier start in this process left
  s.programName = programName;
  InstallQuitSignals(programName, LeaveFilesWhole);
  // A file that passes the size limit (ulimit -f) fails its write with "File too large", as
  // on a full disk, instead of ending the program mid-write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  s.fileSizeSignalSetAside = sigaction(SIGXFSZ, &ignore, &s.fileSizeSignalBefore) == 0;
  // An output whose reader has gone (a `| tee` ended by the same Ctrl-C) fails its write with
  // EPIPE, which is passed over, instead of ending the program before its sound file's header
  // is made true.
  s.pipeSignalSetAside = sigaction(SIGPIPE, &ignore, &s.pipeSignalBefore) == 0;
  struct sigaction noteContinued {};
  noteContinued.sa_handler = NoteContinued;
  sigemptyset(&noteContinued.sa_mask);
  noteContinued.sa_flags = SA_RESTART;
  continued = 0;
  s.continueSignalTaken = sigaction(SIGCONT, &noteContinued, &s.continueSignalBefore) == 0;
  std::string error;
  auto settings = ReadHostSettings([](const char* name) { return std::getenv(name); }, error);
  if (!settings) Refuse(error);
  s.settings = std::move(*settings);

  pc::InstallMachine();
  for (const auto& [letter, folder] : s.settings.drives) pc::MapDrive(letter, folder);
  PutBoardsOnTheBus(programName, s.settings.pciBoards);
  std::error_code ec;
  // Saves and settings go there: a folder that is not there would lose every one of them.
  if (s.settings.currentDirectory &&
      !std::filesystem::is_directory(*s.settings.currentDirectory, ec))
    Refuse("KREL_CWD " + s.settings.currentDirectory->string() + " is not a folder");
  pc::SetCurrentDirectoryFolder(s.settings.currentDirectory ? *s.settings.currentDirectory
                                                            : std::filesystem::current_path(ec));
  if (s.settings.inputScript) s.input = LoadInputScript(*s.settings.inputScript);
  if (s.settings.cdFolder) {
    std::vector<std::string> warnings;
    auto disc = pc::LoadDiscFolder(*s.settings.cdFolder, error, warnings);
    for (const std::string& warning : warnings) SayCdWarning(warning);
    if (!disc) Refuse("KREL_CD " + error);
    pc::CdAttachDrive();
    pc::CdSetWarningSink(SayCdWarning);
    pc::CdInsertDisc(std::move(*disc));
  }

  if (s.settings.kind == HostKind::Window) {
    s.window = OpenWindow(programName, error);
    if (!s.window && s.settings.kindGiven) Refuse("cannot open a window: " + error);
    // A headless run nobody asked for would go on unseen, with no end, no pictures and no
    // input: the player is told, and whoever started the program may run it headless.
    if (!s.window)
      Refuse("no window: " + error + "; KREL_HOST=headless runs the game without one",
             kNoWindowExitCode);
  }
  // A window plays the sound through the speakers: a WAV asked for would stay empty. Said
  // once the window is open: a guessed one that cannot open ends with 4, and the headless run
  // that may follow writes the WAV.
  if (s.window && s.settings.wav) {
    CloseWindow();
    Refuse(
        "KREL_WAV needs a headless run (KREL_HOST=headless): a window plays the sound "
        "through the speakers");
  }
  if (s.settings.captureFolder) {
    std::filesystem::create_directories(*s.settings.captureFolder, ec);
    if (ec) Refuse("KREL_CAPTURE: " + WhyNoFolder(*s.settings.captureFolder, ec));
  }
  if (s.settings.wav) {
    std::string why;
    if (!s.wav.Open(*s.settings.wav, &why))
      Refuse("KREL_WAV: cannot write " + s.settings.wav->string() + ": " + why);
    pc::SetAudioSink(AppendSound);
  }
  if (s.window) SetHostLocalTime();
  pc::SetClockKind(s.window ? pc::ClockKind::Real : pc::ClockKind::Virtual);
  pc::SetHostPoll(Poll);
  pc::SetFramePresenter(Present);
  pc::SetEndHook(End);
}

}  // namespace host
