// Host settings from the environment:
//   KREL_HOST            "window" or "headless"; default window when DISPLAY or
//                        WAYLAND_DISPLAY is set, else headless
//   KREL_DRIVE_C .. KREL_DRIVE_Z   host folder of each DOS drive letter
//   KREL_CWD             host folder of the current directory (default: the process's)
//   KREL_INPUT           input script file (format in host/input_script.h)
//   KREL_CAPTURE         folder for PNG captures: "frame_NNNNNN.png" at the chosen
//                        presented frames and "final.png" when the program ends
//   KREL_CAPTURE_FRAMES  which presented frames (counted from 1): a list "1,30,600" or
//                        "every:N"; default none (only the final picture)
//   KREL_WAV             WAV file receiving the sound output (headless only)
//   KREL_CD              folder of the CD in drive D: "track01.wav", "track02.wav", ...
//                        one file per track, consecutive; track 1 is the data track
//                        (only its length counts); default: no CD drive
//   KREL_RUN_LIMIT_MS    machine time after which the host ends the program, exit code 0
//   KREL_PCI             3D boards on the PCI bus: a list of "pcx1", "pcx2", "midas3", or
//                        "none"; default: the board the program is built for (krelpcx1 a
//                        PCX1, krelpcx2 a PCX2, other programs none)
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

enum class HostKind { Window, Headless };

struct CapturePlan {
  std::vector<uint64_t> frames;  // ascending
  uint64_t every = 0;            // 0 = not periodic
  bool Wants(uint64_t frame) const;
};

struct HostSettings {
  HostKind kind = HostKind::Headless;
  bool kindGiven = false;  // KREL_HOST named it rather than the display guessing it
  std::vector<std::pair<char, std::filesystem::path>> drives;
  std::optional<std::filesystem::path> currentDirectory;
  std::optional<std::filesystem::path> inputScript;
  std::optional<std::filesystem::path> captureFolder;
  CapturePlan capture;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> cdFolder;
  std::optional<uint64_t> runLimitMs;
  // Device ids of NEC's boards on the bus, when KREL_PCI names them.
  std::optional<std::vector<int32_t>> pciBoards;
};

// Reads the variables through `env` (getenv in programs, a table in tests). Nothing, with
// `error` naming the variable and the problem, when one is malformed.
using EnvLookup = std::function<const char*(const char* name)>;
std::optional<HostSettings> ReadHostSettings(const EnvLookup& env, std::string& error);

}  // namespace host
