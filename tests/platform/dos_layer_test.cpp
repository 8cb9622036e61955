/*
 * Starts, stops and exercises the DOS layer on an emulated PC, then checks what that machine saw.
 * Where calls are checked, the log is usually cleared just before the measured step and then
 * compared in order or by prefix; other tests read the adapter, the BIOS data bytes, the ports or
 * the layer's globals. File tests write into the fixture's folder, which is where the layer's
 * plain DOS names lead, and look at the host files afterwards. Fatal stops end the process, so
 * they run in death tests, whose child process keeps the exit away from the other tests.
 */
#include "platform/dos_layer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "pc/adapter.h"
#include "pc/call_log.h"
#include "pc/cd_rom.h"
#include "pc/faults.h"
#include "pc/game_port.h"
#include "pc/interrupts.h"
#include "pc/local_clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "pc/text_font.h"
#include "pc/vga.h"
#include "pc/video_bios.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "tests/platform/machine_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/open_descriptors.h"

namespace {

using DosLayer = MachineTest;

void VideoBios(uint16_t ax, uint16_t bx = 0) {
  pc::Regs r;
  r.eax = ax;
  r.ebx = bx;
  pc::Int386(0x10, r);
}

// The log with the traced interrupts cut to their function, for order checks.
std::vector<std::string> Calls() {
  std::vector<std::string> out;
  // The first ten characters hold the interrupt and its function: "int31 0100 bx=0032 cx=0000
  // dx=0000" becomes "int31 0100". Other entries pass whole, so their arguments are still
  // compared.
  for (const std::string& c : pc::CallLog())
    out.push_back(c.rfind("int", 0) == 0 ? c.substr(0, 10) : c);
  return out;
}

std::string ReadHostFile(const std::filesystem::path& p) {
  // Binary mode keeps every byte as written. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, sorted.
std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST_F(DosLayer, StartsAndStopsTheDevicesInOrder) {
  TestScreen screen(640, 480);
  pc::ClearCallLog();
  S_InitDosLayer(&screen, 0x15);
  // The whole log is compared, so one extra, lost or moved call fails the test. The real-mode
  // vector is read (0200) before it is replaced (0201), or there would be nothing to put back.
  const std::vector<std::string> start = {
      "video get mode",    "video font info 06", "timer start 65280", "int31 0100",
      "int31 0100",        "vesa info",          "vesa info",         "vesa mode info 101",
      "vesa set mode 101", "vesa current mode",  "int31 0200",        "int31 0100",
      "int31 0201",        "timer register 60"};
  EXPECT_EQ(Calls(), start);
  // VESA mode 101h is 640x480 in 256 colours, the size asked of the test screen.
  EXPECT_EQ(pc::Adapter().modeNumber, 0x101);
  EXPECT_EQ(screen.mode_kind, 1);
  ASSERT_NE(screen.back_buffer, nullptr);
  EXPECT_EQ(InterruptHookTable[kHookKeyboard].installed, 1);

  pc::ClearCallLog();
  S_ShutdownDosLayer();
  // The real-mode vector is set back (0201) before the DOS blocks are freed (0101), so no
  // interrupt can land in a freed block. The clock comes last: time, then date, each read through
  // int 1Ah before it is set through int 21h.
  const std::vector<std::string> stop = {
      "digital stop",        "timer remove 0", "timer stop",           "int31 0201",
      "int31 0101",          "int31 0101",     "video scan lines 400", "video set mode 03",
      "video rom font 8x16", "int1a 0200",     "int21 2d00",           "int1a 0400",
      "int21 2b00"};
  EXPECT_EQ(Calls(), stop);
  EXPECT_EQ(pc::Adapter().modeNumber, 3);
  for (const InterruptHook& h : InterruptHookTable) EXPECT_EQ(h.installed, 0);
}

TEST_F(DosLayer, StartsSoundBeforeTheCdAndStopsItBeforeTheTimer) {
  // With this configuration the start log gains "digital start" and "driver open", which the plain
  // start above does not have.
  dir_.Write("hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\n");
  pc::CdAttachDrive();
  pc::CdInsertDisc(pc::LayOutDisc({pc::DiscTrack{}, pc::DiscTrack{}}));
  const pc::InterruptHandler cd = pc::GetInterruptHandler(0x2F);
  // Notes each int 2Fh request and passes it on to the handler it replaces. Without the forwarding
  // the drive would not answer and the CD would not come up.
  pc::SetInterruptHandler(0x2F, [cd](pc::Regs& r, pc::SRegs& s, bool realMode) {
    pc::NoteCall("cd");
    cd(r, s, realMode);
  });
  TestScreen screen(640, 480);
  pc::ClearCallLog();
  S_InitDosLayer(&screen, 0x15);
  // Consecutive CD requests count once; the CD's 50-paragraph buffer comes before the
  // real-mode buffer and the keyboard block.
  auto seen = [](std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    // Uses the full entries, not Calls(), because the block sizes and selectors in the arguments
    // tell the DOS memory calls apart.
    for (const std::string& c : LogOf(prefixes)) {
      if (out.empty() || out.back() != c) out.push_back(c);
    }
    return out;
  };
  // DPMI function 0100 takes its size in BX as hexadecimal paragraphs of 16 bytes: 0032 is 50
  // paragraphs or 800 bytes, 0010 is 256 bytes and 0027 is 624 bytes.
  const std::vector<std::string> start = {"timer start 65280",
                                          "digital start",
                                          "driver open",
                                          "timer register 120",
                                          "int31 0100 bx=0032 cx=0000 dx=0000",
                                          "cd",
                                          "int31 0100 bx=0010 cx=0000 dx=0000",
                                          "int31 0100 bx=0027 cx=0000 dx=0000",
                                          "timer register 60"};
  EXPECT_EQ(seen({"timer", "digital", "driver", "int31 0100", "cd"}), start);
  EXPECT_NE(GetSoundDriver(), nullptr);
  EXPECT_EQ(CdAudio.present, 1);

  pc::ClearCallLog();
  S_ShutdownDosLayer();
  // Timers are numbered as they were registered: 0 is the sound's at 120, 1 the tick timer at 60.
  // The sound's goes before its driver closes, so no tick can reach a closed driver.
  const std::vector<std::string> stop = {"timer remove 0",
                                         "driver close",
                                         "digital stop",
                                         "timer remove 1",
                                         "timer stop",
                                         "cd",
                                         "int31 0101 bx=0000 cx=0000 dx=0100",
                                         "int31 0101 bx=0000 cx=0000 dx=0110",
                                         "int31 0101 bx=0000 cx=0000 dx=0108"};
  EXPECT_EQ(seen({"timer", "digital", "driver", "int31 0101", "cd"}), stop);
  EXPECT_EQ(GetSoundDriver(), nullptr);
  EXPECT_EQ(CdAudio.present, 0);
}

TEST_F(DosLayer, ShutDownBeforeAnyStartTouchesOnlyTheTimerVideoAndClock) {
  // No vector was hooked, no DOS block taken and no timer registered, so there is nothing to give
  // back.
  S_ShutdownDosLayer();
  EXPECT_TRUE(LogOf({"int31", "timer remove"}).empty());
}

struct TextStart {
  const char* name;
  std::vector<std::pair<uint16_t, uint16_t>> setUp;  // video BIOS calls (AX, BX)
  int rowsBefore;                                    // rows - 1 after the set-up
  // The row byte is again one less than the rows: 400 scan lines at 8 lines a character give 50
  // rows, stored as 49.
  int rowsAfter, charHeightAfter, scanLinesAfter;
};

TEST_F(DosLayer, RestoresTheTextModeByItsRowCount) {
  // AX 1202h or 1201h with BX 30h picks 400 or 350 scan lines, which take effect at the next mode
  // set, so that call precedes mode 3. The font load follows it: 1112h loads 8x8, 1111h 8x14. 350
  // / 8 gives 43 rows and 400 / 14 gives 28; the last case comes back as plain 80x25.
  const TextStart cases[] = {
      {"80x50", {{0x1202, 0x30}, {0x0003, 0}, {0x1112, 0}}, 49, 49, 8, 400},
      {"80x43", {{0x1201, 0x30}, {0x0003, 0}, {0x1112, 0}}, 42, 42, 8, 350},
      {"80x25", {{0x1202, 0x30}, {0x0003, 0}}, 24, 24, 16, 400},
      {"80x28 is not listed", {{0x1202, 0x30}, {0x0003, 0}, {0x1111, 0}}, 27, 24, 16, 400},
  };
  for (const TextStart& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [ax, bx] : c.setUp) VideoBios(ax, bx);
    // Checks the set-up itself; if the emulated BIOS gave other rows, the results after shutdown
    // would prove nothing.
    ASSERT_EQ(pc::Read8(pc::kBiosTextRows), c.rowsBefore);
    TestScreen screen(640, 480);
    S_InitDosLayer(&screen, 0x1D);
    S_ShutdownDosLayer();
    EXPECT_EQ(pc::Read8(pc::kBiosVideoMode), 3);
    EXPECT_EQ(pc::Read8(pc::kBiosTextRows), c.rowsAfter);
    EXPECT_EQ(pc::Read16(pc::kBiosCharHeight), c.charHeightAfter);
    EXPECT_EQ(pc::SelectedScanLines(), c.scanLinesAfter);
  }
}

TEST_F(DosLayer, TextFontIsBlankWhileTheLayerRunsAndRestoredAfter) {
  TestScreen screen(640, 480);
  // The dissolve needs a text mode to start from, as the next test shows.
  VideoBios(0x0003);
  // A reference, so both checks below read the adapter's font as it is then, not an early copy.
  const auto& font = pc::Adapter().textFont;
  S_InitDosLayer(&screen, 0x1D);
  // The dissolve latched its last, blank font before the VESA mode was set.
  EXPECT_EQ(std::count(font.begin(), font.end(), 0), static_cast<long>(font.size()));
  S_ShutdownDosLayer();
  EXPECT_EQ(font, pc::DefaultTextFont());
}

TEST_F(DosLayer, StartFromAGraphicsModeMakesNoDissolveAndSetsItAgain) {
  VideoBios(0x0013);
  TestScreen screen(640, 480);
  pc::ClearCallLog();
  S_InitDosLayer(&screen, 0x1D);
  EXPECT_EQ(pc::VgaSequencer(4), 0x0E);  // as mode 13h left it: the font planes stayed shut
  // A start from text mode asks for the font info, so its absence shows that the dissolve never
  // began.
  EXPECT_TRUE(LogOf({"video font info"}).empty());
  pc::ClearCallLog();
  S_ShutdownDosLayer();
  // The old mode is set once, without the scan line and font calls that restoring text mode makes.
  EXPECT_EQ(LogOf({"video"}), std::vector<std::string>{"video set mode 13"});
  EXPECT_EQ(pc::Adapter().modeNumber, 0x13);
}

TEST_F(DosLayer, TicksSixtyTimesASecondUntilStopped) {
  TestScreen screen;
  S_InitDosLayer(&screen, 0x1D);
  EXPECT_EQ(TickCounter, 0u);
  // Time is given in nanoseconds, so this is one second and the 60 Hz timer fires 60 times.
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(TickCounter, 60u);
  S_ShutdownDosLayer();
  // Another second passes with the timer gone. Shutdown leaves the count as it was, so it must
  // still read 60.
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(TickCounter, 60u);
}

TEST_F(DosLayer, RebuildsTheBiosShiftFlagsFromHeldKeys) {
  TestScreen screen;
  S_InitDosLayer(&screen, 0x1D);
  pc::Write8(0x417, 0xF7);  // toggles on, stale shift bits
  pc::Write8(0x418, 0xFF);
  // Scan codes with 80h added for the extended keys: right Shift, right Ctrl, left Alt, Scroll
  // Lock and Insert.
  for (uint8_t key : {0x36, 0x9D, 0x38, 0x46, 0xD2}) KeyboardState->keys[key] = 1;
  S_ShutdownDosLayer();
  // The toggles in the high four bits survive. The low four are rebuilt from the keys: right Shift
  // 01, Ctrl 04, Alt 08. The stale left Shift bit 02 is gone, so F7h becomes FDh.
  EXPECT_EQ(pc::Read8(0x417), 0xF0 | 0x01 | 0x04 | 0x08);
  // Only the pause bit 08 is kept from the old FFh. Left Alt gives 02, Scroll Lock 10 and Insert
  // 80; right Ctrl sets nothing here, since bit 01 stands for the left one.
  EXPECT_EQ(pc::Read8(0x418), 0x08 | 0x02 | 0x10 | 0x80);
}

TEST_F(DosLayer, JoystickProbeFollowsTheStick) {
  struct Case {
    const char* name;
    bool stick;
    uint8_t mask;
    int32_t present;
  };
  // Mask 03 has one bit for each of the first stick's two axes.
  const Case cases[] = {{"stick", true, 0x03, 1}, {"no stick", false, 0x00, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stick)
      pc::SetJoystick(0, 0, 0);
    else
      pc::RemoveJoystick();
    TestScreen screen;
    // 0x15 lacks the bit 0x08 that 0x1D has, the flag that turns the joystick off, so the probe
    // runs on each start.
    S_InitDosLayer(&screen, 0x15);
    EXPECT_EQ(JoystickAxisMask, c.mask);
    EXPECT_EQ(JoystickPresent, c.present);
    S_ShutdownDosLayer();
  }
}

TEST_F(DosLayer, NoJoystickFlagNeverTouchesTheGamePort) {
  int touched = 0;
  // Takes over the game port so that reads and writes are both counted.
  pc::MapPorts(
      0x201, 0x201,
      [&](uint16_t) {
        ++touched;
        return uint8_t{0};
      },
      [&](uint16_t, uint8_t) { ++touched; });
  TestScreen screen;
  S_InitDosLayer(&screen, 0x1D);
  // The flag must hold after the start too: a later read may not touch the port either.
  S_ReadJoystick();
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(JoystickAxisMask, 0);
  EXPECT_EQ(JoystickAxis4, 4);
}

TEST_F(DosLayer, LoadsWholeFiles) {
  dir_.Write("LEVEL.DAT", "abcdef");
  // The lower-case name finds the upper-case file. With no buffer given, the layer allocates the
  // block and the caller frees it.
  void* heap = S_LoadFile("level.dat", nullptr, 0, 0);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(std::memcmp(heap, "abcdef", 6), 0);
  EXPECT_EQ(LastFileSize, 6u);
  std::free(heap);

  char buffer[8] = {};
  // The size given is the exact length of the file. The two zero bytes beyond it end the string
  // for the comparison.
  EXPECT_EQ(S_LoadFile("LEVEL.DAT", buffer, 6, 0), buffer);
  EXPECT_STREQ(buffer, "abcdef");
  // The quiet flag turns a missing file into a null result instead of a fatal stop, and the last
  // size stays at 6.
  EXPECT_EQ(S_LoadFile("MISSING.DAT", buffer, 8, kLoadQuiet), nullptr);
  EXPECT_EQ(LastFileSize, 6u);
}

TEST_F(DosLayer, FileSizeOrMinusOne) {
  dir_.Write("SIZE.DAT", std::string(1234, 'x'));
  EXPECT_EQ(S_FileSize("SIZE.DAT"), 1234);
  EXPECT_EQ(S_FileSize("NOPE.DAT"), -1);
}

TEST_F(DosLayer, SavesWholeFilesAfterResettingTheClock) {
  pc::ClearCallLog();
  // Null data makes the save return before it touches the clock or the disk.
  S_SaveFile("OUT.DAT", nullptr, 4);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "OUT.DAT"));
  EXPECT_TRUE(LogOf({"int1a", "int21"}).empty());
  S_SaveFile("OUT.DAT", "wxyz", 4);
  EXPECT_EQ(ReadHostFile(dir_.path() / "OUT.DAT"), "wxyz");
  // One real-time clock read for the time and one for the date.
  EXPECT_EQ(LogOf({"int1a"}).size(), 2u);
  // Shorter than before, so any tail left of "wxyz" would show.
  S_SaveFile("OUT.DAT", "ab", 2);
  EXPECT_EQ(ReadHostFile(dir_.path() / "OUT.DAT"), "ab");
  EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"OUT.DAT"});
}

// Two writers of one file, each begun before either finishes: both succeed, and the file is
// whole, the bytes of the one that finished last.
TEST_F(DosLayer, TwoWritersOfOneFileNeverMeetInATemporaryFile) {
  struct Case {
    const char* name;
    bool firstFinishesLast;
  };
  for (const Case& c : {Case{"the first begun finishes last", true},
                        Case{"the first begun finishes first", false}}) {
    SCOPED_TRACE(c.name);
    dir_.Write("SAVE.0", "old");
    // Both are begun here, so both temporaries exist at once and must have different names.
    WholeFileWrite first("SAVE.0");
    WholeFileWrite second("SAVE.0");
    WholeFileWrite& early = c.firstFinishesLast ? second : first;
    WholeFileWrite& late = c.firstFinishesLast ? first : second;
    const std::string earlyBytes(3000, 'e');
    // The late bytes are fewer than the early ones, so a mix of the two files would show in the
    // length.
    const std::string lateBytes(2000, 'l');
    const WholeFileFailure one = early.Finish(earlyBytes.data(), 3000);
    EXPECT_EQ(one.error, 0);
    EXPECT_EQ(ReadHostFile(dir_.path() / "SAVE.0"), earlyBytes);
    const WholeFileFailure two = late.Finish(lateBytes.data(), 2000);
    EXPECT_EQ(two.error, 0);
    EXPECT_NE(one.temporary, two.temporary);
    EXPECT_EQ(ReadHostFile(dir_.path() / "SAVE.0"), lateBytes);
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"SAVE.0"});
  }
}

// What a writer stopped mid-way left (a temporary cut short, a folder of that name) is passed
// by and left as it was: the next write of the file is whole.
TEST_F(DosLayer, LeftoversOfStoppedWritersNeitherBlockNorSpoilAWrite) {
  dir_.Write("SAVE.0", "old");
  // The other case of letters still takes the name: "SAVE.0~1" counts as used. The folder below
  // takes "~2", so the write lands on "~3".
  dir_.Write("save.0~1", "cut sh");
  dir_.Write("SAVE.0~2/inside", "x");
  const WholeFileFailure failure = ReplaceWholeFile("SAVE.0", "new bytes", 9);
  EXPECT_EQ(failure.error, 0);
  EXPECT_EQ(failure.temporary, "SAVE.0~3");
  EXPECT_EQ(ReadHostFile(dir_.path() / "SAVE.0"), "new bytes");
  EXPECT_EQ(ReadHostFile(dir_.path() / "save.0~1"), "cut sh");
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"SAVE.0", "SAVE.0~2", "save.0~1"}));
}

// Every temporary name up to the last is tried; with all of them taken the write fails on the
// last, and the old file stays.
TEST_F(DosLayer, AWholeFileWriteTriesTheTemporaryNamesUpToTheLast) {
  dir_.Write("SAVE.0", "old");
  // Fills each name but the last, leaving just one free.
  for (int n = 1; n < kTemporaryNames; ++n) dir_.Write("SAVE.0~" + std::to_string(n), "");
  const std::string last = "SAVE.0~" + std::to_string(kTemporaryNames);
  WholeFileFailure failure = ReplaceWholeFile("SAVE.0", "new", 3);
  EXPECT_EQ(failure.error, 0);
  EXPECT_EQ(failure.temporary, last);
  EXPECT_EQ(ReadHostFile(dir_.path() / "SAVE.0"), "new");

  dir_.Write(last, "");
  failure = ReplaceWholeFile("SAVE.0", "newer", 5);
  EXPECT_EQ(failure.error, EEXIST);
  EXPECT_TRUE(failure.onTemporary);
  EXPECT_EQ(failure.temporary, last);
  EXPECT_EQ(ReadHostFile(dir_.path() / "SAVE.0"), "new");
  // The last leftover is still empty, so the failed write put nothing into it.
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / last), 0u);
}

// A failed write names the file it failed on, keeps the old file and leaves no temporary file
// of its own; a leftover of another writer in the way stays.
TEST_F(DosLayer, AFailedWholeFileWriteNamesWhereAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    const char* fault;   // "" none
    const char* target;  // the file written
    bool leftover;       // a stopped writer's temporary at "~1"
    int error;
    bool onTemporary;
    const char* temporary;
  };
  // An error on the temporary keeps onTemporary true. For a folder in the target's place the
  // temporary is written whole and the final replacement fails, so it is false, though the
  // temporary's name is still reported.
  const Case cases[] = {
      {"the temporary cannot be made", "dos-open", "SAVE.0", false, EIO, true, "SAVE.0~1"},
      {"the temporary cannot be written", "dos-write", "SAVE.0", false, EIO, true, "SAVE.0~1"},
      {"the next temporary cannot be written", "dos-write", "SAVE.0", true, EIO, true, "SAVE.0~2"},
      {"a folder in the file's place", "", "DIR.DAT", false, EISDIR, false, "DIR.DAT~1"},
      {"a folder in the file's place and a leftover", "", "DIR.DAT", true, EISDIR, false,
       "DIR.DAT~2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty folder, since a leftover from the case before would move the
    // temporary's number.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    const bool folder = std::string(c.target) == "DIR.DAT";
    dir_.Write(folder ? "DIR.DAT/old" : c.target, "old");
    std::set<std::string> before = Names(dir_.path());
    // The leftover belongs to the expected names: it must still be there after the failure.
    if (c.leftover) before.insert(dir_.Write(std::string(c.target) + "~1", "left").filename());
    if (*c.fault) pc::SetFault(c.fault);
    const WholeFileFailure failure = ReplaceWholeFile(c.target, "new", 3);
    // Cleared at once, so the fault cannot reach the next case.
    pc::ClearFaults();
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(failure.onTemporary, c.onTemporary);
    EXPECT_EQ(failure.temporary, c.temporary);
    EXPECT_EQ(Names(dir_.path()), before);
    if (c.leftover) EXPECT_EQ(ReadHostFile(dir_.path() / (std::string(c.target) + "~1")), "left");
    EXPECT_EQ(ReadHostFile(folder ? dir_.path() / "DIR.DAT" / "old" : dir_.path() / c.target),
              "old");
  }
}

// A whole-file write that fails gives its temporary file's descriptor back: on a disk full
// from the start, on one that fills part-way (one byte short of the file), and at a write
// refused outright; one with just room for the file leaves none open either.
TEST_F(DosLayer, AFailedWholeFileWriteClosesItsTemporary) {
  struct Case {
    const char* name;
    rlim_t limit;
    const char* fault;  // "" none
    int error;
  };
  // The file is three bytes long: a limit of 0 stops the first byte, 2 stops the third, and 3 lets
  // it fit.
  const Case cases[] = {
      {"a full disk", 0, "", EFBIG},
      {"a disk that fills part-way", 2, "", EFBIG},
      {"a disk with just room", 3, "", 0},
      {"a write refused", RLIM_INFINITY, "dos-write", EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the write, so descriptors the test process already holds do not matter.
    const int before = testsupport::OpenDescriptors();
    if (*c.fault) pc::SetFault(c.fault);
    WholeFileFailure failure;
    {
      // The limit ends with this block, so it covers the write alone.
      testsupport::FileSizeLimit limit(c.limit);
      failure = ReplaceWholeFile("SAVE.0", "new", 3);
    }
    pc::ClearFaults();
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(testsupport::OpenDescriptors(), before);
  }
}

// A write begun and never finished takes its temporary file away with it.
TEST_F(DosLayer, AnUnfinishedWholeFileWriteRemovesItsTemporary) {
  {
    WholeFileWrite write("SAVE.0");
    // The temporary is made when the write begins, and "SAVE.0" itself does not appear before the
    // finish.
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"SAVE.0~1"});
  }
  EXPECT_TRUE(Names(dir_.path()).empty());
}

TEST_F(DosLayer, ResetsTheDosClockFromTheRealTimeClock) {
  ASSERT_TRUE(pc::SetLocalTime({2001, 2, 28, 23, 59, 58, 50}));
  pc::ClearCallLog();
  S_ResetDosClock();
  const auto sets = LogOf({"int21"});
  ASSERT_EQ(sets.size(), 2u);
  // CX holds hour and minute, DX the second and hundredths: 23 is 17h, 59 is 3bh, 58 is 3ah. The
  // hundredths are set to 00, so the 50 is dropped.
  EXPECT_EQ(sets[0], "int21 2d00 bx=0000 cx=173b dx=3a00");
  // CX is the year, 2001 or 07d1h; DX is month 02 and day 28, 1ch.
  EXPECT_EQ(sets[1], "int21 2b00 bx=0000 cx=07d1 dx=021c");
}

TEST_F(DosLayer, DosBlocksComeAndGo) {
  const uint32_t a = S_AllocDosMemory(100);
  const uint32_t b = S_AllocDosMemory(16);
  EXPECT_EQ(a % 16, 0u);
  // 100 bytes round up to 7 paragraphs, 112 bytes, so the next block cannot start sooner.
  EXPECT_GE(b, a + 112);
  pc::ClearCallLog();
  S_FreeDosMemory(a + 16);  // not a block's address: nothing happens
  EXPECT_TRUE(LogOf({"int31"}).empty());
  S_FreeDosMemory(a);
  EXPECT_EQ(LogOf({"int31"}).size(), 1u);
  // The slot is free again: 31 more blocks fit beside b.
  std::vector<uint32_t> more;
  // With b these make 32, the most the layer holds. Had the slot of a stayed taken, the last
  // request would be a fatal stop.
  for (int i = 0; i < 31; ++i) more.push_back(S_AllocDosMemory(16));
  for (uint32_t block : more) S_FreeDosMemory(block);
  S_FreeDosMemory(b);
}

struct FatalCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> run;
  const char* message;  // a regular expression for the error output, after the banner
};

TEST_F(DosLayer, FatalStopsPrintTheirMessagesAndExitWithFailure) {
  // The messages are regular expressions, so the dot in "Q:.OUT.DAT~1" stands for the backslash.
  // Each begins with the newline that follows the banner's last space.
  const FatalCase cases[] = {
      {"missing file", [](auto&) { S_LoadFile("NOPE.DAT", nullptr, 0, 0); },
       "\nCannot find file 'NOPE.DAT':No such file or directory\n"},
      {"folder in the file's place", [](auto&) { S_LoadFile("DIR.DAT", nullptr, 0, 0); },
       "\nCannot open file 'DIR.DAT':Is a directory\n"},
      {"link out of the folder", [](auto&) { S_LoadFile("LINK.DAT", nullptr, 0, 0); },
       "\nCannot open file 'LINK.DAT':Leads out of its folder through a symbolic link, which "
       "the game does not follow\n"},
      {"empty file into a new block", [](auto&) { S_LoadFile("EMPTY.DAT", nullptr, 0, 0); },
       "\nOut of memory.\n"},
      {"empty file into a buffer",
       [](auto&) {
         char b[4];
         S_LoadFile("EMPTY.DAT", b, 4, 0);
       },
       "\nFile 'EMPTY.DAT':"},
      {"file larger than the buffer",
       [](auto&) {
         char b[3];
         S_LoadFile("FOUR.DAT", b, 3, 0);
       },
       "\nFile 'FOUR.DAT':File too large\n"},
      {"save that cannot be written", [](auto&) { S_SaveFile("Q:\\OUT.DAT", "x", 1); },
       "\nFile 'Q:.OUT.DAT~1'::No such file or directory\n"},
      {"a folder in the way of the save itself", [](auto&) { S_SaveFile("DIR.DAT", "x", 1); },
       "\nFile 'DIR.DAT'::Is a directory\n"},
      {"33rd DOS block",
       [](auto&) {
         // Each case runs in a child process, so all 32 slots are free at the start and the 33rd
         // request fails.
         for (int i = 0; i < 33; ++i) S_AllocDosMemory(16);
       },
       "\nCannot allocate Real Mode buffer\n"},
  };
  dir_.Write("EMPTY.DAT", "");
  dir_.Write("FOUR.DAT", "1234");
  std::filesystem::create_directory(dir_.path() / "DIR.DAT");
  testsupport::TempDir outside;
  // The link's target lies in another folder, which makes the load refuse it although the file
  // exists.
  std::filesystem::create_symlink(outside.Write("FILE.DAT", "1234"), dir_.path() / "LINK.DAT");
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The banner first, as every fatal stop of the game prints it.
    EXPECT_EXIT(c.run(dir_.path()), ::testing::ExitedWithCode(1),
                std::string("^\n\nKrel Zandor \\(build [^)]*\\)\n.* ") + c.message);
  }
}

TEST_F(DosLayer, FatalStopRestoresTheScreenBeforeItsMessage) {
  TestScreen screen(640, 480);
  EXPECT_EXIT(
      {
        S_InitDosLayer(&screen, 0x1D);
        const pc::InterruptHandler bios = pc::GetInterruptHandler(0x10);
        pc::SetInterruptHandler(0x10, [bios](pc::Regs& r, pc::SRegs& s, bool realMode) {
          // AH 0 is the BIOS mode set, with the mode in AL. The pattern wants "[mode 03]" directly
          // before the banner, so text mode must be back before the first line is printed.
          if ((r.eax & 0xFF00) == 0) std::fprintf(stderr, "[mode %02x]", r.eax & 0xFF);
          bios(r, s, realMode);
        });
        S_LoadFile("NOPE.DAT", nullptr, 0, 0);
      },
      ::testing::ExitedWithCode(1), "\\[mode 03\\]\n\nKrel Zandor .*Cannot find file 'NOPE.DAT':");
}

}  // namespace
