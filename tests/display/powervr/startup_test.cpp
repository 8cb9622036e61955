// The PowerVR programs' checks before the game: host, board, switches, free memory and the
// VESA driver, with their console lines byte for byte and their exit codes.
#include "display/powervr/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/faults.h"
#include "pc/host_memory.h"
#include "pc/keyboard_controller.h"
#include "pc/pci_list.h"
#include "pc/scheduler.h"
#include "pc/sgl_library.h"
#include "pc/uvbe_library.h"

namespace {

// The number in the board value picks which chip FindPowerVrBoard accepts: 2 takes Midas5 and 1
// takes Midas4. The other of those two chips gets the line naming the other program.
constexpr PowerVrBoard kPcx2{2};
constexpr PowerVrBoard kPcx1{1};

// Runs the callable with stdout captured and returns the text. Callers pass lambdas that assign
// results by reference, so those results are ready once Printed returns. Captures can't nest:
// googletest aborts if a second one starts before the first is read.
template <typename F>
std::string Printed(F&& run) {
  testing::internal::CaptureStdout();
  run();
  // Text may still sit in the C library's buffer, so it is pushed out before the capture is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// An argument vector whose strings the switches may upper-case in place.
struct Args {
  std::vector<std::string> strings;
  // Points into the buffers of `strings`, so that vector must not grow or change after
  // construction. A copied Args would still point at the original's strings.
  std::vector<char*> pointers;
  explicit Args(std::vector<std::string> list) : strings(std::move(list)) {
    for (std::string& s : strings) pointers.push_back(s.data());
    // Ends the vector with a null pointer as C's argv does; argc() counts `strings`, so the
    // terminator is left out.
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char** argv() { return pointers.data(); }
};

TEST(PowerVrChecks, HostFlags) {
  struct Case {
    const char* fault;
    // -1 means the check passed and startup goes on; 1 is the exit code to stop with.
    int32_t code;
    std::string lines;
  } cases[] = {
      {nullptr, -1, ""},
      {"dpmi-v86", 1,
       "\nPowerVR Krel Zandor can't run\nfrom under Windows or with EMM386\nloaded. Either exit to "
       "DOS or make\nsure EMM386 is not loaded in your\nCONFIG.SYS file.\n"},
      {"dpmi-virtual-memory", 1,
       "\nPowerVR Krel Zandor can't run\nwith virtual memory.\nOne possible cause is that the\n"
       "environment variable DOS4GVM has\nbeen set in AUTOEXEC.BAT.\nPlease remove that line.\n"},
  };
  for (const Case& c : cases) {
    // Faults stay set until cleared, so each case starts from none and then sets at most its own.
    pc::ClearFaults();
    if (c.fault) pc::SetFault(c.fault);
    int32_t code = 0;
    EXPECT_EQ(Printed([&] { code = CheckDpmiHost(); }), c.lines) << (c.fault ? c.fault : "none");
    EXPECT_EQ(code, c.code);
  }
}

TEST(PowerVrChecks, BoardsOnTheBusForBothPrograms) {
  const pc::PciDeviceRecord pcx1{0x0100, pc::kPciVendorNec, pc::kPciDeviceMidas4};
  const pc::PciDeviceRecord pcx2{0x0108, pc::kPciVendorNec, pc::kPciDeviceMidas5};
  const pc::PciDeviceRecord midas3{0x0110, pc::kPciVendorNec, pc::kPciDeviceMidas3};
  // Carries Midas5's device id under another vendor, so a match on the device id alone would
  // wrongly report a board.
  const pc::PciDeviceRecord otherVendor{0x0118, 0x10DE, pc::kPciDeviceMidas5};
  const std::string found2 = "\nPowerVR Midas5 (PCX2) found.\n";
  const std::string found1 = "\nPowerVR Midas4 (PCX1) found.\n";
  const std::string wrong1 =
      "\nPowerVR Midas4 (PCX1) found, this version of krel zandor is incompatible.\n"
      "Please run krelpcx1.exe instead.\n";
  const std::string wrong2 =
      "\nPowerVR Midas5 (PCX2) found, this version of krel zandor is incompatible.\n"
      "Please run krelpcx2.exe instead.\n";
  const std::string none = "\nCouldn't find either a PCX2 or PCX1 card in this PC.\nExiting.\n";
  const std::string old = "\nPowerVR Midas3 found, this board is not supported.!\n";
  struct Case {
    // The search goes through the whole bus: with Midas4 listed before Midas5, the PCX2 program
    // prints the incompatible line, then the found line, and passes. A lone incompatible board
    // fails without the "Couldn't find" line, while a lone Midas3 counts as no board and gets both
    // lines.
    PowerVrBoard board;
    std::vector<pc::PciDeviceRecord> bus;
    int32_t code;
    std::string lines;
  } cases[] = {
      {kPcx2, {pcx2}, -1, found2},
      {kPcx2, {pcx1, pcx2}, -1, wrong1 + found2},
      {kPcx2, {pcx1}, 1, wrong1},
      {kPcx2, {}, 1, none},
      {kPcx2, {otherVendor}, 1, none},
      {kPcx2, {midas3, pcx2}, -1, old + found2},
      {kPcx2, {midas3}, 1, old + none},
      {kPcx1, {pcx1}, -1, found1},
      {kPcx1, {pcx2, pcx1}, -1, wrong2 + found1},
      {kPcx1, {pcx2}, 1, wrong2},
  };
  for (const Case& c : cases) {
    pc::SetPciDevices(c.bus);
    int32_t code = 0;
    EXPECT_EQ(Printed([&] { code = FindPowerVrBoard(c.board); }), c.lines);
    EXPECT_EQ(code, c.code);
  }
}

TEST(PowerVrChecks, SwitchesByPrefixInOrderAnyCase) {
  struct Case {
    std::vector<std::string> args;
    std::string lines;
    // Expected globals afterwards. "16" lowers the need from 20 to 12, and the digit in FIX1OSM or
    // FIX2OSM becomes the flip value. A switch matches at the start of an argument, so "16mb" and
    // "FIX1OSMX" count but "X16" and "-16" do not. SGRAB takes effect without printing.
    int32_t need, standard, flip, pc98, grab;
  } cases[] = {
      {{"K.EXE"}, "", 20, 0, 0, 0, 0},
      {{"K.EXE", "16"}, "Will try and run in 16MB.\n", 12, 0, 0, 0, 0},
      {{"K.EXE", "16mb", "uvbe"}, "Will try and run in 16MB.\nUsing UniVBE as standard.\n", 12, 1, 0, 0, 0},
      {{"K.EXE", "UVBE", "16"}, "Using UniVBE as standard.\nWill try and run in 16MB.\n", 12, 1, 0, 0, 0},
      {{"K.EXE", "fix2osm"}, "Will try and fix any problems with page flipping.\n", 20, 0, 2, 0, 0},
      {{"K.EXE", "FIX1OSMX", "pc98"},
       "Will try and fix any problems with page flipping.\nNEC PC98 compatibility mode.\n", 20, 0, 1, 1, 0},
      {{"K.EXE", "sgrab", "X16", "-16"}, "", 20, 0, 0, 0, 1},
  };
  for (Case& c : cases) {
    // These globals outlive a call, so without the reset a value set by one case would leak into
    // the next, which may expect the default.
    MemoryNeedMb = 20;
    UvbeAsStandard = 0;
    ScreenshotsAllowed = 0;
    pc::SglDosOptions = pc::SglDosLayerOptions{};
    Args args(c.args);
    EXPECT_EQ(Printed([&] { ReadSwitches(args.argc(), args.argv()); }), c.lines);
    EXPECT_EQ(MemoryNeedMb, c.need);
    EXPECT_EQ(UvbeAsStandard, c.standard);
    EXPECT_EQ(pc::SglDosOptions.pageFlipCorrection, c.flip);
    EXPECT_EQ(pc::SglDosOptions.pc98, c.pc98);
    EXPECT_EQ(ScreenshotsAllowed, c.grab);
  }
  Args lower({"k.exe", "16mb"});
  EXPECT_EQ(Printed([&] { ReadSwitches(lower.argc(), lower.argv()); }), "Will try and run in 16MB.\n");
  // The upper-casing is written back into the caller's own string, which is why Args hands out
  // writable buffers.
  EXPECT_STREQ(lower.argv()[1], "16MB");
  EXPECT_STREQ(lower.argv()[0], "k.exe");  // the program's own path stays as it is
}

TEST(PowerVrChecks, InfoPrintsVersionsAndWaitsForAKey) {
  static bool pressed = false;
  pressed = false;
  // The info switch blocks until a key arrives, so the press has to be scheduled before
  // ReadSwitches is called. The flag limits it to one press however often the event fires.
  const pc::EventId key = pc::AddPeriodicEvent(10, [] {
    if (!pressed) pc::KeyboardPress(0x39, false, true);
    pressed = true;
  });
  Args args({"K.EXE", "info"});
  const std::string lines = Printed([&] { ReadSwitches(args.argc(), args.argv()); });
  pc::RemoveEvent(key);
  const pc::SglVersions v = pc::SglGetVersions();
  // rfind with position 0 can match only at the start, which makes this a "starts with" test. Only
  // the head and tail of the output are checked, not what lies between.
  EXPECT_EQ(lines.rfind("\nPowerVR Krel Zandor Version 1.03\n\n", 0), 0u) << lines;
  const std::string tail = std::string("SGL4DOS lib: ") + v.library + "\nSGL4DOS hdr: " + v.header +
                           " (current 1.27)\n\nHit key to continue\n";
  // Stops here if the output is too short; otherwise the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(lines.substr(lines.size() - tail.size()), tail);
  EXPECT_EQ(pc::SglState().keyWaits, 1);
  EXPECT_TRUE(pressed);
}

TEST(PowerVrChecks, FreeMemory) {
  struct Case {
    // Exactly the needed amount is enough (20 of 20). 15MB free fails a need of 20 but passes the
    // 12 that the "16" switch sets.
    uint64_t freeMb;
    int32_t need;
    int32_t code;
    std::string lines;
  } cases[] = {
      {64, 20, -1, ""},
      {20, 20, -1, ""},
      {15, 20, 1, "Could only allocate 15MB, 20MB of free memory is required.\n"},
      {15, 12, -1, ""},
      {0, 12, 1, "Could only allocate 0MB, 12MB of free memory is required.\n"},
  };
  for (const Case& c : cases) {
    pc::SetFreeHostMemory(c.freeMb * 1048576);
    MemoryNeedMb = c.need;
    int32_t code = 0;
    EXPECT_EQ(Printed([&] { code = CheckFreeMemory(); }), c.lines);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(pc::FreeHostMemoryBytes(), c.freeMb * 1048576);  // every block given back
  }
}

TEST(PowerVrChecks, DriverCodes) {
  struct Case {
    // Codes 0, 2, 3 and 4 let the game go on, and only 0 prints a line ending in a newline. The
    // rest print nothing and return the message instead; 12 and 255 share the unknown-error text.
    int32_t code;
    const char* lines;    // printed when the game goes on
    const char* message;  // the fatal stop's message otherwise
  } cases[] = {
      {0, "UVBELib successfully installed.\n", nullptr},
      {1, "", "UVBELib no graphics hardware detected."},
      {2, "UVBELib VBE20 support detected, using native BIOS.", nullptr},
      {3, "UVBELib the same or later version of the UniVBE TSR is installed.", nullptr},
      {4, "UVBELib last non fatal error code (what ever that means).", nullptr},
      {5, "", "UVBELib could not find the univbe.drv file."},
      {6, "", "UVBELib attempt to load old driver file version."},
      {7, "", "UVBELib the univbe.drv file is invalid."},
      {8, "", "UVBELib not enough memory to install device support."},
      {9, "", "UVBELib could not allocate real mode memory block."},
      {10, "", "UVBELib error generating univbe.drv driver file."},
      {11, "", "UVBELib check install function failed."},
      {12, "", "UVBELib unknown error."},
      {255, "", "UVBELib unknown error."},
  };
  for (const Case& c : cases) {
    pc::SetUvbeInstallResult(c.code);
    UvbeAsStandard = 1;
    const char* message = nullptr;
    EXPECT_EQ(Printed([&] { message = InstallVesaDriver("C:\\KREL\\KRELPCX2.EXE"); }), c.lines);
    if (c.message) {
      EXPECT_STREQ(message, c.message) << c.code;
    } else {
      EXPECT_EQ(message, nullptr) << c.code;
    }
    // The driver's directory is the program path cut after its last backslash, which is kept.
    EXPECT_EQ(pc::UvbeState().directory, "C:\\KREL\\");
    EXPECT_EQ(pc::UvbeState().asStandard, 1);
    EXPECT_EQ(pc::UvbeState().flags, 1);
  }
}

TEST(PowerVrChecks, TheStepsInOrderAndSwitchesDoNotMoveTheDriverPath) {
  pc::SetPciDevices({{0x0100, pc::kPciVendorNec, pc::kPciDeviceMidas5}});
  // The last argument looks like a folder but matches no switch; the driver directory must still
  // come from the first string.
  Args args({"D:\\GAMES\\KRELPCX2.EXE", "16", "C:\\ELSE\\"});
  std::string lines;
  PowerVrCheckResult result;
  lines = Printed([&] { result = RunPowerVrChecks(kPcx2, args.argc(), args.argv()); });
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.fatalMessage, nullptr);
  EXPECT_EQ(lines, "\nPowerVR Midas5 (PCX2) found.\nWill try and run in 16MB.\nUVBELib successfully installed.\n");
  EXPECT_EQ(pc::UvbeState().directory, "D:\\GAMES\\");
  EXPECT_EQ(pc::SglDosOptions.secondSetting, 1);

  // A failed check ends before the switches and the driver.
  pc::SetPciDevices({});
  // The first run's "16" left the need at 12. Back at 20, it shows below whether the switches were
  // read.
  MemoryNeedMb = 20;
  Args again({"K.EXE", "16"});
  lines = Printed([&] { result = RunPowerVrChecks(kPcx1, again.argc(), again.argv()); });
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(MemoryNeedMb, 20);
  // Still the first run's install, so the failed board check kept the driver from being called.
  EXPECT_EQ(pc::UvbeState().installs, 1);

  // Too little memory ends with code 1; a driver failure hands its message on.
  pc::SetPciDevices({{0x0100, pc::kPciVendorNec, pc::kPciDeviceMidas4}});
  pc::SetFreeHostMemory(5 * 1048576);
  lines = Printed([&] { result = RunPowerVrChecks(kPcx1, again.argc(), again.argv()); });
  EXPECT_EQ(result.exitCode, 1);
  // The 12MB in the message shows that the switches are read before memory is checked; in the
  // other order it would say 20MB.
  EXPECT_EQ(lines, "\nPowerVR Midas4 (PCX1) found.\nWill try and run in 16MB.\n"
                   "Could only allocate 5MB, 12MB of free memory is required.\n");
  // With 5MB free the run would end at the memory check and not reach the driver.
  pc::SetFreeHostMemory(pc::kDefaultFreeHostMemory);
  pc::SetUvbeInstallResult(9);
  Printed([&] { result = RunPowerVrChecks(kPcx1, again.argc(), again.argv()); });
  // A driver failure leaves exitCode at -1, the same as success, so a caller must also test
  // fatalMessage before going on.
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_STREQ(result.fatalMessage, "UVBELib could not allocate real mode memory block.");

  EXPECT_EQ(S_ShutdownDisplay(), 1);
  EXPECT_EQ(pc::UvbeState().exits, 1);
}

}  // namespace
