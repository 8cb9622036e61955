#include "pc/video_bios.h"

#include <cstring>

#include "pc/adapter.h"
#include "pc/call_log.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/power_on.h"
#include "pc/text_font.h"
#include "pc/vesa_bios.h"
#include "pc/vga.h"

namespace pc {
namespace {

struct BiosState {
  int scanLines = 400;
};

BiosState& B() {
  static BiosState state;
  return state;
}

// The ROM's fonts: the adapter's power-on 8x16 font, and an 8x8 one made from it by
// keeping every other row.
void WriteRomFonts() {
  const auto& font = DefaultTextFont();
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < 16; ++r) Write8(kRomFont8x16 + c * 16 + r, font[c * 16 + r]);
    for (int r = 0; r < 8; ++r) Write8(kRomFont8x8 + c * 8 + r, font[c * 16 + r * 2]);
  }
}

// Loads a ROM font into the font plane and sets the rows the scan lines give.
void LoadTextFont(int height) {
  // The 8x14 font is the 8x16 one with its rows squeezed.
  const uint32_t rom = height == 8 ? kRomFont8x8 : kRomFont8x16;
  const int romHeight = height == 8 ? 8 : 16;
  std::span<uint8_t> plane = VideoMemory();
  for (int c = 0; c < 256; ++c) {
    uint8_t* slot = plane.data() + c * kFontSlotBytes;
    std::memset(slot, 0, kFontSlotBytes);
    for (int r = 0; r < height; ++r) slot[r] = Read8(rom + c * romHeight + r * romHeight / height);
  }
  LatchTextFont();
  const int rows = B().scanLines / height;
  Write16(kBiosCharHeight, static_cast<uint16_t>(height));
  Write8(kBiosTextRows, static_cast<uint8_t>(rows - 1));
  Adapter().height = rows;
}

int CharHeightFor(int scanLines) {
  return scanLines == 350 ? 14 : scanLines == 200 ? 8 : 16;
}

void ClearTextPage(int rows) {
  for (int i = 0; i < 80 * rows; ++i) Write16(kTextPage + i * 2, 0x0720);
}

void VideoBios(Regs& r, SRegs& s, bool realMode) {
  const uint8_t ah = (r.eax >> 8) & 0xFF;
  const uint8_t al = r.eax & 0xFF;
  const uint8_t bl = r.ebx & 0xFF;
  const uint8_t bh = (r.ebx >> 8) & 0xFF;
  switch (ah) {
    case 0x00:
      NoteCall("video set mode %02x", al & 0x7F);
      SetBiosMode(al & 0x7F, (al & 0x80) == 0);
      return;
    case 0x0F:
      NoteCall("video get mode", 0);
      r.eax = (r.eax & 0xFFFF0000u) | (80u << 8) | Read8(kBiosVideoMode);
      r.ebx &= 0xFFFF00FFu;
      return;
    case 0x11:
      if (al == 0x11 || al == 0x12 || al == 0x14) {
        const int height = al == 0x12 ? 8 : al == 0x14 ? 16 : 14;
        NoteCall("video rom font 8x%u", height);
        LoadTextFont(height);
        ClearTextPage(Read8(kBiosTextRows) + 1);
      } else if (al == 0x30) {
        // Our register set has no BP, so the font pointer is not returned; the rows and
        // the character height are what callers read.
        NoteCall("video font info %02x", bh);
        r.ecx = (r.ecx & 0xFFFF0000u) | Read16(kBiosCharHeight);
        r.edx = (r.edx & 0xFFFFFF00u) | Read8(kBiosTextRows);
      }
      return;
    case 0x12:
      if (bl == 0x30 && al <= 2) {
        static constexpr int kLines[] = {200, 350, 400};
        NoteCall("video scan lines %u", kLines[al]);
        B().scanLines = kLines[al];
        r.eax = (r.eax & 0xFFFFFF00u) | 0x12;
      }
      return;
    case 0x4F:
      VesaBios(r, s, realMode);
      return;
    default:
      return;
  }
}

}  // namespace

int SelectedScanLines() {
  return B().scanLines;
}

void SetBiosMode(uint8_t mode, bool clear) {
  AdapterState& a = Adapter();
  if (mode == 0x03) {
    SetVideoWindowOffset(0);
    a.kind = ScanKind::Text;
    a.width = 80;
    a.pitch = 160;
    a.displayStart = 0;
    a.modeNumber = 3;
    Write16(kBiosTextColumns, 80);
    LoadTextFont(CharHeightFor(B().scanLines));
    // A text mode set always shows 25 rows; only a font load changes the count.
    Write8(kBiosTextRows, 24);
    a.height = 25;
    if (clear) ClearTextPage(25);
    VgaLoadModeRegisters(true);
  } else if (mode == 0x13) {
    SetVideoWindowOffset(0);
    a.kind = ScanKind::Indexed8;
    a.width = 320;
    a.height = 200;
    a.pitch = 320;
    a.displayStart = 0;
    a.modeNumber = 0x13;
    Write16(kBiosTextColumns, 40);
    Write8(kBiosTextRows, 24);
    Write16(kBiosCharHeight, 8);
    if (clear) std::memset(VideoMemory().data(), 0, kVideoWindowSize);
    VgaLoadModeRegisters(false);
  } else {
    return;
  }
  Write8(kBiosVideoMode, mode);
  VesaModeLeft();
}

void InstallVideoBios() {
  SetInterruptHandler(0x10, VideoBios);
  InstallVesaBios();
  WriteRomFonts();
  B().scanLines = 400;
  SetBiosMode(0x03);
}

void ResetVideoBiosState() {
  B() = BiosState{};
}

}  // namespace pc
