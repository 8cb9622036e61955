/*
 * Drives the VGA in three ways: BIOS video calls made through DPMI, direct register programming,
 * and copies of 8-bit frames into the memory at 0xA0000. The BIOS calls share one register record,
 * which each call overwrites with its results, so a result must be read before the next call. The
 * planar copies need unchained memory, where the sequencer's map mask picks the plane that a write
 * reaches. The changed-pixel copies write linear bytes and need the chained layout of mode 13h.
 */
#include "movie/rpl_vga.h"

#include <algorithm>
#include <cstring>

#include "movie/rpl_dpmi.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"

namespace {

RplRegs regs;
RplSegs segs;

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kGraphics = 0x3CE;
constexpr uint16_t kCrtc = 0x3D4;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint16_t kAttribute = 0x3C0;
constexpr uint8_t kRetrace = 0x08;
constexpr uint32_t kVgaMemory = 0xA0000;
constexpr uint32_t kWindowPitch = 384;
// 32 rows of 384 bytes plus 32 columns: 12288 + 32 = 12320 = 0x3020.
constexpr uint32_t kWindowFirst = 0x3020;  // column 32 of row 32

uint32_t Bios(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
  regs = {};
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  return DPMI_RealInt(0x10, regs, regs);
}

void Out(uint16_t port, uint8_t index, uint8_t value) {
  pc::OutPort(port, index);
  pc::OutPort(port + 1, value);
}

// Clears bits before setting them, so a bit given in both masks ends up set. The index goes out
// first because the data port reads back whichever register is selected.
void Modify(uint16_t port, uint8_t index, uint8_t clear, uint8_t set) {
  pc::OutPort(port, index);
  pc::OutPort(port + 1, static_cast<uint8_t>((pc::InPort(port + 1) & ~clear) | set));
}

// Every fourth byte of `rows` rows (source rows `pitch` bytes apart, `width` bytes each) to
// one plane, plane by plane.
void CopyPlanar(const uint8_t* frame, uint32_t offset, uint32_t rows, uint32_t pitch,
                uint32_t width) {
  for (int plane = 0; plane < 4; ++plane) {
    Out(kSequencer, 0x02, static_cast<uint8_t>(1 << plane));
    // The four planes share the same addresses, so each pass starts again at the same offset. Rows
    // are packed in video memory: 200 rows of 320 pixels take 16000 bytes a plane, whatever the
    // source pitch.
    uint8_t* out = pc::Linear(kVgaMemory + offset, rows * width / 4);
    for (uint32_t y = 0; y < rows; ++y) {
      for (uint32_t x = static_cast<uint32_t>(plane); x < width; x += 4) {
        *out++ = frame[y * pitch + x];
      }
    }
  }
}

// Compares four pixels at a time in system memory, so video memory is never read back. Only the
// source uses the pitch: with 384, the group at x = 4, y = 1 is read at byte 388 and written at
// 324.
void CopyChanged(const uint8_t* frame, const uint8_t* previous, uint32_t pitch) {
  uint8_t* out = pc::Linear(kVgaMemory, 64000);
  for (uint32_t y = 0; y < 200; ++y) {
    for (uint32_t x = 0; x < 320; x += 4) {
      const uint32_t at = y * pitch + x;
      if (std::memcmp(frame + at, previous + at, 4) != 0) {
        std::memcpy(out + y * 320 + x, frame + at, 4);
      }
    }
  }
}

}  // namespace

void VGA_SetMode13() {
  Bios(0x0013);
}

void VGA_SetTextMode() {
  Bios(0x0003);
}

int VGA_SetPalette(const uint8_t* colours, int first, int count) {
  const int n = std::clamp(count, 0, 256);
  uint16_t selector = 0, segment = 0;
  // The real-mode BIOS cannot reach a protected-mode pointer, so the colours travel through a
  // conventional-memory block passed as ES:DX. DX is 0 because the copy starts at the block's
  // first byte.
  if (!DPMI_DosAlloc(static_cast<uint16_t>(3 * n), &selector, &segment)) return 0;
  std::memcpy(pc::Linear(DPMI_RealToLinear(segment, 0), static_cast<uint32_t>(3 * n)), colours,
              static_cast<size_t>(3 * n));
  regs = {};
  regs.ax = 0x1012;
  regs.bx = static_cast<uint32_t>(first);
  regs.cx = static_cast<uint32_t>(n);
  regs.dx = 0;
  segs = {};
  segs.es = segment;
  DPMI_RealIntSeg(0x10, regs, regs, segs);
  DPMI_DosFree(selector);
  return 1;
}

void VGA_SetCursor(int page, int column, int row) {
  Bios(0x0200, static_cast<uint32_t>(page & 0xFF) << 8, 0,
       static_cast<uint32_t>((row & 0xFF) << 8 | (column & 0xFF)));
}

void VGA_GetCursor(int page, int* column, int* row) {
  Bios(0x0300, static_cast<uint32_t>(page & 0xFF) << 8);
  // The BIOS returns the row in DH and the column in DL: 0x0A05 is row 10, column 5. Either
  // pointer may be null.
  if (column) *column = static_cast<int>(regs.dx & 0xFF);
  if (row) *row = static_cast<int>((regs.dx >> 8) & 0xFF);
}

void VGA_Scroll(int lines, int attribute, int top, int left, int bottom, int right) {
  // AL holds the distance without its sign, so -3 gives 0x0703. Zero lines gives 0x0600, with
  // which the BIOS blanks the whole window.
  const uint32_t ax = lines >= 0 ? 0x0600 | (lines & 0xFF) : 0x0700 | (-lines & 0xFF);
  Bios(ax, static_cast<uint32_t>(attribute & 0xFF) << 8,
       static_cast<uint32_t>((top & 0xFF) << 8 | (left & 0xFF)),
       static_cast<uint32_t>((bottom & 0xFF) << 8 | (right & 0xFF)));
}

void VGA_WriteChar(int character, int page, int attribute, int count) {
  Bios(0x0900 | (character & 0xFF), static_cast<uint32_t>((page & 0xFF) << 8 | (attribute & 0xFF)),
       static_cast<uint32_t>(count & 0xFFFF));
}

void VGA_WriteTeletype(int character, int page, int colour) {
  Bios(0x0E00 | (character & 0xFF), static_cast<uint32_t>((page & 0xFF) << 8 | (colour & 0xFF)));
}

void VGA_GreySumPalette(int first, int count) {
  Bios(0x101B, static_cast<uint32_t>(first & 0xFFFF), static_cast<uint32_t>(count & 0xFFFF));
}

bool VGA_DefaultPaletteLoading(bool disable) {
  // The BIOS answers AL = 12h when it supports the function.
  return (Bios(0x1200 | (disable ? 1 : 0), 0x33) & 0xFF) == 0x12;
}

bool VGA_CursorEmulation(bool disable) {
  return (Bios(0x1200 | (disable ? 1 : 0), 0x34) & 0xFF) == 0x12;
}

void VGA_SetUnchained() {
  Out(kSequencer, 0x04, 0x06);
  Out(kCrtc, 0x17, 0xE3);
  Out(kCrtc, 0x14, 0x00);
  // All four planes must be enabled before the fill, so that clearing 64 KB of addresses clears
  // the full 256 KB.
  Out(kSequencer, 0x02, 0x0F);
  std::memset(pc::Linear(kVgaMemory, 0x10000), 0, 0x10000);
}

void VGA_Set320x240() {
  VGA_SetUnchained();
  pc::OutPort(0x3C2, 0xE3);
  // The order matters: register 0x11 is first written with bit 7 clear, which unlocks registers 0
  // to 7 for the writes to 0x06 and 0x07, and is later written with bit 7 set to lock them again.
  // Register 0x12 with its ninth bit in 0x07 gives 0x1DF, the last of 480 scan lines, two for each
  // of the 240 rows.
  static constexpr uint8_t kCrtcValues[][2] = {{0x11, 0x2C}, {0x06, 0x0D}, {0x07, 0x3E},
                                               {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                                               {0x15, 0xE7}, {0x16, 0x06}};
  for (const auto& [index, value] : kCrtcValues) {
    pc::OutPortW(kCrtc, static_cast<uint16_t>(value << 8 | index));
  }
}

void VGA_SetStart(uint16_t address) {
  Out(kCrtc, 0x0C, static_cast<uint8_t>(address >> 8));
  Out(kCrtc, 0x0D, static_cast<uint8_t>(address));
}

void VGA_LoadPalette(const uint8_t* colours) {
  pc::OutPort(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::OutPort(0x3C9, colours[i]);
}

void VGA_LoadPaletteSync(const uint8_t* colours) {
  while (pc::InPort(kInputStatus) & kRetrace) {
  }
  VGA_LoadPalette(colours);
}

void VGA_WaitRetraceStart() {
  pc::DisableInterrupts();
  // Lets a retrace already under way finish, so that the second loop catches the beginning of the
  // next one. Interrupts stay off so that no handler delays the return past that moment.
  while (pc::InPort(kInputStatus) & kRetrace) {
  }
  while (!(pc::InPort(kInputStatus) & kRetrace)) {
  }
  pc::EnableInterrupts();
}

void VGA_WaitRetrace() {
  while (!(pc::InPort(kInputStatus) & kRetrace)) {
  }
}

void PulsePort61() {
  const uint8_t value = pc::InPort(0x61);
  pc::OutPort(0x61, value | 0x80);
  pc::OutPort(0x61, value);
}

void VGA_BlankScreen() {
  // Reading the status port resets the attribute controller's flip-flop, so the next write to
  // 0x3C0 is taken as an index. Bit 5 clear in that index cuts the picture off; VGA_UnblankScreen
  // sets it again.
  pc::InPort(kInputStatus);
  pc::OutPort(kAttribute, 0x00);
}

void VGA_UnblankScreen() {
  pc::InPort(kInputStatus);
  pc::OutPort(kAttribute, 0x20);
}

// Changes only the bits that select the memory layout and leaves video memory as it was, unlike
// VGA_SetUnchained.
void VGA_Unchain() {
  Modify(kGraphics, 0x05, 0x10, 0);
  Modify(kGraphics, 0x06, 0x02, 0);
  Modify(kSequencer, 0x04, 0x08, 0x04);
  Modify(kCrtc, 0x14, 0x40, 0);
  Modify(kCrtc, 0x17, 0, 0x40);
}

void VGA_SetPage(int page) {
  // Pages lie 0x4000 plane bytes apart, enough for the 16000 of a 320 x 200 picture; page 2 starts
  // at 0x8000. The low start byte is not written here, so it must already be 0.
  Out(kCrtc, 0x0C, static_cast<uint8_t>((page & 3) * 0x40));
}

void VGA_CopyPlanar200(const uint8_t* frame, uint32_t offset) {
  CopyPlanar(frame, offset, 200, 320, 320);
}

void VGA_CopyPlanar240(const uint8_t* frame, uint32_t offset) {
  CopyPlanar(frame, offset, 240, 320, 320);
}

void VGA_CopyPlanarWindow(const uint8_t* frame, uint32_t offset) {
  CopyPlanar(frame + kWindowFirst, offset, 200, kWindowPitch, 320);
}

void VGA_CopyChanged200(const uint8_t* frame, const uint8_t* previous) {
  CopyChanged(frame, previous, 320);
}

void VGA_CopyChangedWindow(const uint8_t* frame, const uint8_t* previous) {
  CopyChanged(frame + kWindowFirst, previous + kWindowFirst, kWindowPitch);
}
