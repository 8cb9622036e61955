// The movie player's low-level video services: real-mode calls through DPMI, the BIOS video
// calls, and the register and memory routines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "movie/rpl_dpmi.h"
#include "movie/rpl_vga.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

// The registers of one call, cut to their low 16 bits. The flag has a default so that tables of
// expected calls can leave it out.
struct SeenCall {
  uint32_t ax, bx, cx, dx;
  bool realMode = false;
};

// Records every call of one interrupt vector before the machine answers it.
class Watched : public ::testing::Test {
 protected:
  void SetUp() override { pc::InstallMachine(); }
  // The watching handlers hold this fixture's address, so the old ones must be back before it is
  // destroyed.
  void TearDown() override {
    for (auto& [vector, handler] : saved_) pc::SetInterruptHandler(vector, handler);
  }
  void Watch(uint8_t vector) {
    pc::InterruptHandler inner = pc::GetInterruptHandler(vector);
    saved_.emplace_back(vector, inner);
    pc::SetInterruptHandler(vector, [this, inner](pc::Regs& r, pc::SRegs& s, bool realMode) {
      // The registers are noted first, because the inner handler gets the same Regs by reference
      // and can overwrite them with its results.
      seen_.push_back({r.eax & 0xFFFF, r.ebx & 0xFFFF, r.ecx & 0xFFFF, r.edx & 0xFFFF, realMode});
      if (inner) inner(r, s, realMode);
    });
  }
  std::vector<SeenCall> seen_;
  std::vector<std::pair<uint8_t, pc::InterruptHandler>> saved_;
};

using DisplaySupport = Watched;

TEST_F(DisplaySupport, DosBlocksAreAskedForInWholeParagraphs) {
  Watch(0x31);
  // Sizes round up to paragraphs of 16 bytes: 17 bytes need (17 + 15) / 16 = 2, and 512 need
  // exactly 32.
  for (const auto& [bytes, paragraphs] : {std::pair{1, 1}, {16, 1}, {17, 2}, {512, 32}}) {
    seen_.clear();
    uint16_t selector = 0, segment = 0;
    ASSERT_TRUE(DPMI_DosAlloc(static_cast<uint16_t>(bytes), &selector, &segment));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].ax, 0x0100u);
    EXPECT_EQ(seen_[0].bx, static_cast<uint32_t>(paragraphs));
    EXPECT_NE(segment, 0);
    EXPECT_TRUE(DPMI_DosFree(selector));
    // The first free gave the selector up, so a second one must fail.
    EXPECT_FALSE(DPMI_DosFree(selector));
  }
}

TEST_F(DisplaySupport, RealModeCallsPassSixteenBitsAndTheCarry) {
  Watch(0x10);
  RplRegs in, out;
  in.ax = 0x12340003;
  in.bx = 0xFFFF0007;
  DPMI_RealInt(0x10, in, out);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].ax, 0x0003u);
  EXPECT_EQ(seen_[0].bx, 0x0007u);
  EXPECT_TRUE(seen_[0].realMode);
  EXPECT_EQ(out.carry & 1, 0u);
  // A vector nothing answers comes back with the carry set.
  DPMI_RealInt(0x99, in, out);
  EXPECT_EQ(out.carry & 1, 1u);
  // A real-mode address is segment * 16 + offset, here 0xA0000 + 0x10.
  EXPECT_EQ(DPMI_RealToLinear(0xA000, 0x0010), 0xA0010u);
}

TEST_F(DisplaySupport, BiosCallsCarryTheirArguments) {
  Watch(0x10);
  struct Case {
    const char* name;
    void (*call)();
    SeenCall want;
  };
  // AH holds the BIOS function, and a negative scroll count picks function 7 (down) instead of 6
  // with the count made positive. Corners are packed with the row in the high byte: row 20, column
  // 70 is 0x1446. The cursor call takes the column before the row, so 40, 12 becomes 0x0C28.
  const Case cases[] = {
      {"scroll up", [] { VGA_Scroll(3, 0x1F, 1, 2, 20, 70); }, {0x0603, 0x1F00, 0x0102, 0x1446}},
      {"scroll down", [] { VGA_Scroll(-3, 0x07, 0, 0, 24, 79); }, {0x0703, 0x0700, 0, 0x184F}},
      {"cursor", [] { VGA_SetCursor(1, 40, 12); }, {0x0200, 0x0100, 0, 0x0C28}},
      {"write char", [] { VGA_WriteChar('A', 0, 0x1E, 5); }, {0x0941, 0x001E, 5, 0}},
      {"teletype", [] { VGA_WriteTeletype('z', 0, 7); }, {0x0E7A, 0x0007, 0, 0}},
      {"grey sum", [] { VGA_GreySumPalette(16, 32); }, {0x101B, 16, 32, 0}},
      {"text mode", [] { VGA_SetTextMode(); }, {0x0003, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    c.call();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].ax, c.want.ax);
    EXPECT_EQ(seen_[0].bx, c.want.bx);
    EXPECT_EQ(seen_[0].cx, c.want.cx);
    EXPECT_EQ(seen_[0].dx, c.want.dx);
  }
}

TEST_F(DisplaySupport, PaletteLoadsAtMost256Colours) {
  Watch(0x10);
  // More colours than the DAC has, with each value kept to 0..63, its six-bit range. Asking for
  // 300 must reach the BIOS as a count of 256.
  std::vector<uint8_t> colours(300 * 3);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i % 64);
  EXPECT_EQ(VGA_SetPalette(colours.data(), 0, 300), 1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].ax, 0x1012u);
  EXPECT_EQ(seen_[0].cx, 256u);
  EXPECT_EQ(seen_[0].bx, 0u);
}

TEST_F(DisplaySupport, CrtcRegistersTakeTheStartAndPage) {
  // The index goes out first, because it selects the register that port 0x3D5 then reads.
  const auto crtc = [](uint8_t index) {
    pc::OutPort(0x3D4, index);
    return pc::InPort(0x3D5);
  };
  VGA_SetPage(2);
  EXPECT_EQ(crtc(0x0C), 0x80);
  VGA_SetStart(0x1234);
  EXPECT_EQ(crtc(0x0C), 0x12);
  EXPECT_EQ(crtc(0x0D), 0x34);
  VGA_SetUnchained();
  EXPECT_EQ(crtc(0x17), 0xE3);
  EXPECT_EQ(crtc(0x14), 0x00);
}

// Only words that differ from the previous frame reach video memory.
TEST_F(DisplaySupport, CopyChangedWritesOnlyChangedWords) {
  VGA_SetMode13();
  std::vector<uint8_t> previous(64000, 9), frame(64000, 9);
  uint8_t* screen = pc::Linear(0xA0000, 64000);
  std::memset(screen, 0x44, 64000);
  VGA_CopyChanged200(frame.data(), previous.data());
  // Both buffers hold 9 and the screen 0x44, so a single word copied without need would show.
  EXPECT_EQ(std::count(screen, screen + 64000, 0x44), 64000);
  // One changed byte in word 321 brings its whole word along: four screen bytes change, and the
  // neighbour at 321 * 4 becomes 9.
  frame[321 * 4 + 2] = 1;
  VGA_CopyChanged200(frame.data(), previous.data());
  EXPECT_EQ(std::count(screen, screen + 64000, 0x44), 64000 - 4);
  EXPECT_EQ(screen[321 * 4 + 2], 1);
  EXPECT_EQ(screen[321 * 4], 9);
  // The window frame: 384 bytes a row, the picture from column 32 of row 32.
  std::vector<uint8_t> wide(384 * 264, 0), widePrevious(384 * 264, 0);
  // Row 42, column 40 of the wide frame loses the border of 32 on each axis and lands at row 10,
  // column 8.
  wide[(32 + 10) * 384 + 32 + 8] = 7;
  VGA_CopyChangedWindow(wide.data(), widePrevious.data());
  EXPECT_EQ(screen[10 * 320 + 8], 7);
}

}  // namespace
