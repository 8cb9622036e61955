/*
 * Drives the simulated video adapter through interrupt 10h, I/O ports and the A0000 window, and
 * checks what the calls return, what they leave in low memory and the adapter state they produce.
 * SetUp installs the machine before each test, which then begins in text mode 3. Calls that fill a
 * buffer go through the real-mode helper and are read back from kBuffer; the others pass
 * everything in registers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "pc/text_font.h"
#include "pc/vesa_bios.h"
#include "pc/vga.h"
#include "pc/video_bios.h"

namespace {

constexpr uint32_t kBuffer = 0x8000;  // a real-mode buffer at 0800:0000

class Video : public ::testing::Test {
 protected:
  void SetUp() override { pc::InstallMachine(); }
  static pc::RealModeCall Vesa(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::RealModeCall call;
    call.eax = ax;
    call.ebx = bx;
    call.ecx = cx;
    call.edx = dx;
    // A segment counts 16-byte units, so 0x8000 >> 4 is 0x0800 and the answers are read from
    // offset 0 of it.
    call.es = kBuffer >> 4;
    EXPECT_TRUE(pc::DpmiSimulateRealModeInterrupt(0x10, call));
    return call;
  }
  static pc::Regs Bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return pc::CallInterrupt(0x10, ax, bx, cx, dx);
  }
};

TEST_F(Video, PowersOnInTextModeWithTheRomFont) {
  EXPECT_EQ(Bios(0x0F00).eax & 0xFF, 3u);
  const pc::Regs info = Bios(0x1130, 0x0600);
  EXPECT_EQ(info.edx & 0xFF, 24u);
  EXPECT_EQ(info.ecx & 0xFFFF, 16u);
  EXPECT_EQ(pc::Adapter().kind, pc::ScanKind::Text);
  EXPECT_EQ(pc::Adapter().textFont, pc::DefaultTextFont());
  // A blank cell: character 20h, a space, in the low byte and attribute 07h, grey on black, in the
  // high byte.
  EXPECT_EQ(pc::Read16(pc::kTextPage), 0x0720);
}

TEST_F(Video, TextRowsFollowScanLinesAndFonts) {
  struct Case {
    uint16_t scanLines;  // AL of function 12h
    uint16_t font;       // AX of the font load, 0 = none
    int rows, charHeight;
  };
  const Case cases[] = {
      {0x1202, 0, 25, 16}, {0x1202, 0x1112, 50, 8},  {0x1201, 0x1112, 43, 8},
      {0x1201, 0, 25, 14}, {0x1202, 0x1114, 25, 16}, {0x1202, 0x1111, 28, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // Picks 400 (AL=2) or 350 (AL=1) scan lines, which take hold only at the next mode set, so
    // mode 3 is set right after. The font height then divides them, remainder dropped: 350 / 8
    // gives 43 rows, 400 / 14 gives 28.
    EXPECT_EQ(Bios(c.scanLines, 0x30).eax & 0xFF, 0x12u);
    Bios(0x0003);
    if (c.font) Bios(c.font);
    EXPECT_EQ(pc::Read8(pc::kBiosTextRows), c.rows - 1);
    EXPECT_EQ(pc::Read16(pc::kBiosCharHeight), c.charHeight);
    EXPECT_EQ(pc::Adapter().height, c.rows);
  }
}

TEST_F(Video, ModeThirteenIsAByteAPixelThroughTheDac) {
  Bios(0x0013);
  const pc::AdapterState& a = pc::Adapter();
  EXPECT_EQ(a.kind, pc::ScanKind::Indexed8);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.pitch, 320u);
  EXPECT_EQ(pc::Read8(pc::kBiosVideoMode), 0x13);
  pc::OutPort(0x3C8, 7);
  // Three writes fill one entry, red, green, blue, and then the index steps on. The DAC keeps six
  // bits, so 0x41 becomes 0x01.
  for (uint8_t v : {0x3F, 0x20, 0x41}) pc::OutPort(0x3C9, v);
  pc::OutPort(0x3C9, 5);  // the index moved on to entry 8
  EXPECT_EQ(a.dac[7][0], 0x3F);
  EXPECT_EQ(a.dac[7][2], 0x01);  // six bits only
  EXPECT_EQ(a.dac[8][0], 5);
  pc::OutPort(0x3C7, 7);
  EXPECT_EQ(pc::InPort(0x3C9), 0x3F);
  EXPECT_EQ(pc::InPort(0x3C9), 0x20);
}

TEST_F(Video, ControllerInformationPointsAtTheModeList) {
  // The signature is a request as well as an answer: VBE2 in the buffer asks for the 2.0
  // information, and the call overwrites it with VESA.
  std::memcpy(pc::Linear(kBuffer, 4), "VBE2", 4);
  const pc::RealModeCall call = Vesa(0x4F00);
  EXPECT_EQ(call.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(std::memcmp(pc::Linear(kBuffer, 4), "VESA", 4), 0);
  EXPECT_EQ(pc::Read16(kBuffer + 4), 0x0200);
  // A far pointer, offset at byte 14 and segment at byte 16; segment * 16 + offset gives the
  // address.
  const uint32_t list = pc::RealToLinear(pc::Read16(kBuffer + 16), pc::Read16(kBuffer + 14));
  EXPECT_EQ(pc::Read16(list), 0x100);
  EXPECT_GE(pc::Read16(kBuffer + 18) * 64u, 2048u);  // at least 2 MB
  pc::SetVesaModeAbsent(0x100);
  Vesa(0x4F00);
  EXPECT_EQ(pc::Read16(list), 0x101);
}

TEST_F(Video, ModeInformationDescribesTheWindowsAndPixels) {
  struct Case {
    uint16_t mode;
    uint8_t bits, redSize, greenSize;
    uint16_t pitch;
  };
  pc::SetVesaWindowGranularityKb(4);
  for (const Case& c : {Case{0x101, 8, 0, 0, 640}, Case{0x110, 15, 5, 5, 1280},
                        Case{0x111, 16, 5, 6, 1280}, Case{0x112, 24, 8, 8, 1920}}) {
    SCOPED_TRACE(c.mode);
    const pc::RealModeCall call = Vesa(0x4F01, 0, c.mode);
    EXPECT_EQ(call.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(pc::Read8(kBuffer + 2) & 0x07, 0x07);
    EXPECT_EQ(pc::Read16(kBuffer + 4), 4);
    EXPECT_EQ(pc::Read16(kBuffer + 6), 64);
    EXPECT_EQ(pc::Read16(kBuffer + 8), 0xA000);
    EXPECT_EQ(pc::Read16(kBuffer + 16), c.pitch);
    EXPECT_EQ(pc::Read8(kBuffer + 25), c.bits);
    EXPECT_EQ(pc::Read8(kBuffer + 31), c.redSize);
    EXPECT_EQ(pc::Read8(kBuffer + 33), c.greenSize);
  }
  // AL 4Fh says the function exists, AH 01h that this call failed.
  EXPECT_EQ(Vesa(0x4F01, 0, 0x155).eax & 0xFFFF, 0x014Fu);
}

TEST_F(Video, WindowAttributesAreReportedAsSet) {
  pc::SetVesaWindowAttributes(0x03, 0x05);
  Vesa(0x4F01, 0, 0x110);
  EXPECT_EQ(pc::Read8(kBuffer + 2), 0x03);
  EXPECT_EQ(pc::Read8(kBuffer + 3), 0x05);
  pc::SetVesaWindowAttributes(0x07, 0x07);
  Vesa(0x4F01, 0, 0x110);
  EXPECT_EQ(pc::Read8(kBuffer + 2), 0x07);
  EXPECT_EQ(pc::Read8(kBuffer + 3), 0x07);
}

TEST_F(Video, SettingAModeDescribesThePicture) {
  struct Case {
    uint16_t mode;
    pc::ScanKind kind;
    int width;
    uint32_t pitch;
  };
  for (const Case& c :
       {Case{0x101, pc::ScanKind::Indexed8, 640, 640}, Case{0x110, pc::ScanKind::Rgb555, 640, 1280},
        Case{0x111, pc::ScanKind::Rgb565, 640, 1280},
        Case{0x115, pc::ScanKind::Rgb888, 800, 2400}}) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Bios(0x4F02, c.mode).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(pc::Adapter().kind, c.kind);
    EXPECT_EQ(pc::Adapter().width, c.width);
    EXPECT_EQ(pc::Adapter().pitch, c.pitch);
    EXPECT_EQ(Bios(0x4F03).ebx & 0xFFFF, c.mode);
  }
  Bios(0x0003);
  EXPECT_EQ(Bios(0x4F03).ebx & 0xFFFF, 3u);
  pc::SetVesaModeAbsent(0x103);
  EXPECT_EQ(Bios(0x4F02, 0x103).eax & 0xFFFF, 0x014Fu);
}

TEST_F(Video, BanksMoveTheWindowByTheGranularity) {
  pc::SetVesaWindowGranularityKb(4);
  Bios(0x4F02, 0x101);
  EXPECT_EQ(Bios(0x4F05, 0x0000, 0, 16).eax & 0xFFFF, 0x004Fu);
  // Positions count in granularity units: 16 * 4 KB is 0x10000, so a write at A0000 lands there in
  // video memory.
  EXPECT_EQ(pc::VideoWindowOffset(), 0x10000u);
  pc::Write8(0xA0000, 0x5A);
  EXPECT_EQ(pc::VideoMemory()[0x10000], 0x5A);
  Bios(0x4F05, 0x0001, 0, 3);  // window B moves the same view
  EXPECT_EQ(pc::VideoWindowOffset(), 3u * 4096);
  // Asks for window A's position and gets the 3 that was set through window B.
  EXPECT_EQ(Bios(0x4F05, 0x0100).edx & 0xFFFF, 3u);
}

TEST_F(Video, ScanLineLengthAndDisplayStart) {
  Bios(0x4F02, 0x111);
  const pc::Regs r = Bios(0x4F06, 0x0002, 2048);
  EXPECT_EQ(r.ebx & 0xFFFF, 2048u);
  EXPECT_EQ(r.ecx & 0xFFFF, 1024u);
  EXPECT_EQ(pc::Adapter().pitch, 2048u);
  Bios(0x4F07, 0x0000, 8, 480);
  // Column 8 is 16 bytes in at two bytes a pixel, after 480 rows of the new 2048-byte pitch.
  EXPECT_EQ(pc::Adapter().displayStart, 480u * 2048 + 16);
  const pc::Regs back = Bios(0x4F07, 0x0001);
  EXPECT_EQ(back.ecx & 0xFFFF, 8u);
  EXPECT_EQ(back.edx & 0xFFFF, 480u);
}

TEST_F(Video, NoVesaLeavesEveryCallUnanswered) {
  pc::SetFault("no-vesa");
  // AX comes back as it went in, without the 4Fh in AL that marks an answered call.
  EXPECT_EQ(Vesa(0x4F00).eax & 0xFFFF, 0x4F00u);
  EXPECT_EQ(Bios(0x4F02, 0x101).eax & 0xFFFF, 0x4F02u);
  EXPECT_EQ(pc::Adapter().modeNumber, 3);
}

TEST_F(Video, RetraceFollowsTheModesRefreshRate) {
  struct Case {
    uint16_t ax, bx;
    pc::Nanos period;
  };
  for (const Case& c :
       {Case{0x0013, 0, 1'000'000'000 / 70}, Case{0x4F02, 0x101, 1'000'000'000 / 60}}) {
    SCOPED_TRACE(c.ax);
    Bios(c.ax, c.bx);
    // Wait for the end of one retrace and the start of the next, as the game does.
    while (pc::InPort(0x3DA) & 0x08) {
    }
    // Bit 3 is set during vertical retrace. These loops do nothing but read the port, so the reads
    // themselves must let time pass or the loops would never end.
    while (!(pc::InPort(0x3DA) & 0x08)) {
    }
    const pc::Nanos first = pc::Now();
    while (pc::InPort(0x3DA) & 0x08) {
    }
    while (!(pc::InPort(0x3DA) & 0x08)) {
    }
    const pc::Nanos between = pc::Now() - first;
    EXPECT_LE(between, c.period + 50'000);
    EXPECT_GE(between, c.period - 50'000);
  }
}

TEST_F(Video, TheFontPlaneIsAtA0000InTextModeOnlyWhileTheRegistersPutItThere) {
  struct Case {
    const char* name;
    uint8_t seq2, seq4, gfx4, gfx5, gfx6;
    bool mapped;
  };
  // Mapping needs three things together: odd/even addressing off in both register sets (bit 2 of
  // seq4 set, bit 4 of gfx5 clear), A0000 chosen by bits 2 and 3 of gfx6, and plane 2 picked for
  // reading in gfx4 or for writing in seq2.
  const Case cases[] = {
      {"as text mode leaves them", 0x03, 0x02, 0x00, 0x10, 0x0E, false},
      {"set up to read plane 2", 0x03, 0x06, 0x02, 0x00, 0x05, true},
      {"set up to write plane 2", 0x04, 0x06, 0x00, 0x00, 0x05, true},
      {"plane 0 chosen for reading", 0x03, 0x06, 0x00, 0x00, 0x05, false},
      {"odd/even still on (sequencer)", 0x03, 0x02, 0x02, 0x00, 0x05, false},
      {"odd/even still on (graphics)", 0x03, 0x06, 0x02, 0x10, 0x05, false},
      {"memory at B8000", 0x03, 0x06, 0x02, 0x00, 0x0E, false},
      {"memory at A0000, 128 KB", 0x03, 0x06, 0x02, 0x00, 0x01, true},
  };
  // Glyphs sit 32 bytes apart in the font plane, so this is row 4 of 'A', at 65 * 32 + 4 = 2084.
  // It has to be non-zero so that a read of zero cannot pass for it.
  const uint8_t glyphRow = pc::VideoMemory()['A' * 32 + 4];
  ASSERT_NE(glyphRow, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [port, index, value] :
         {std::tuple{0x3C4, 2, c.seq2}, std::tuple{0x3C4, 4, c.seq4}, std::tuple{0x3CE, 4, c.gfx4},
          std::tuple{0x3CE, 5, c.gfx5}, std::tuple{0x3CE, 6, c.gfx6}}) {
      // The first port takes the register number and the next one its value. Each case writes all
      // five registers, so nothing carries over from the case before.
      pc::OutPort(static_cast<uint16_t>(port), static_cast<uint8_t>(index));
      pc::OutPort(static_cast<uint16_t>(port + 1), value);
    }
    EXPECT_EQ(pc::VgaFontPlaneMapped(), c.mapped);
    EXPECT_EQ(pc::Read8(0xA0000 + 'A' * 32 + 4) == glyphRow, c.mapped);
  }
  // A graphics mode set maps A0000 whatever text mode had.
  Bios(0x0013);
  pc::Write8(0xA0000, 0x77);
  EXPECT_EQ(pc::VideoMemory()[0], 0x77);
}

}  // namespace
