/*
 * Sets the movie's screen mode and writes pixels to video memory, working from one static
 * descriptor that the bank, page, clear and frame routines share. A mode set fills the descriptor,
 * forgets the cached bank and page, then shows page 0, selects bank 0 and clears page 0. Planar
 * clears and frames go to VGA_CopyPlanar240; the others go through WriteThroughWindow, which picks
 * the bank for each piece of a run. Until GRAPH_SetScreenMode has succeeded, the other calls
 * return 0 or do nothing.
 */
#include "movie/rpl_graph.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "movie/rpl_vesa.h"
#include "movie/rpl_vga.h"
#include "pc/memory.h"

namespace {

// Marks the cached bank or page as not known, so that the first request after a mode set reaches
// the card.
constexpr int32_t kUnknown = 10000;
// The four 64 KB planes of the unchained mode hold this many of its pages.
constexpr int32_t kPlanarBytes = 0x40000;

ScreenDescriptor screen;
// The pages that are there, which is how far a clear may go; see SetVesaMode and
// SetVgaDescriptor for where this is not the descriptor's count.
int32_t pagesThere = 0;
bool modeSet = false;
// The VESA mode to return to, or -1 while none is saved.
int32_t restoreMode = -1;
int32_t cachedBank = kUnknown;
int32_t cachedPage = kUnknown;
std::vector<uint8_t> planarPage;

uint16_t Word(const uint8_t* block, int at) {
  return static_cast<uint16_t>(block[at] | block[at + 1] << 8);
}

// Also reads the mode now on the screen into `current`, before anything is changed, so that it can
// be restored later. A mode with an attribute word of zero counts as not usable.
bool Usable(uint16_t mode, uint16_t* current, uint8_t* info) {
  return VESA_GetMode(current) && VESA_GetModeInfo(mode, info) &&
         Word(info, kVesaModeAttributes) != 0;
}

bool SetVesaMode(int32_t mode) {
  if (mode == kGraphModeDefault) mode = 0x110;
  // 0x110 and 0x111 each fall back on the other; any other mode has no alternative.
  uint16_t tries[2] = {static_cast<uint16_t>(mode), static_cast<uint16_t>(mode)};
  if (mode == 0x110) tries[1] = 0x111;
  if (mode == 0x111) tries[1] = 0x110;
  uint8_t info[kVesaBlockSize] = {};
  uint16_t current = 0;
  int found = -1;
  for (int i = 0; i < 2 && found < 0; ++i) {
    if (Usable(tries[i], &current, info)) found = tries[i];
  }
  if (found < 0) return false;
  screen.depth = found == 0x111 ? 16 : 15;
  constexpr uint8_t kWritable = 0x05;  // present and writable
  // Window A is preferred, and B serves only when A is not both present and writable. The segment
  // times 16 is the linear address: 0xA000 becomes 0xA0000.
  if ((info[kVesaWindowAAttributes] & kWritable) == kWritable) {
    screen.windowAddress = uint32_t{Word(info, kVesaWindowASegment)} * 16;
    screen.windowFlag = 1;
  } else if ((info[kVesaWindowBAttributes] & kWritable) == kWritable) {
    screen.windowAddress = uint32_t{Word(info, kVesaWindowBSegment)} * 16;
    screen.windowFlag = 0;
  } else {
    return false;
  }
  modeSet = true;
  // Only the first set saves the mode. A second set without a restore in between would otherwise
  // save the movie's own mode as the one to return to.
  if (restoreMode < 0) restoreMode = current;
  screen.width = Word(info, kVesaWidth);
  screen.height = Word(info, kVesaHeight);
  screen.pitch = Word(info, kVesaBytesPerLine);
  screen.pages = info[kVesaImagePages] ? info[kVesaImagePages] : 1;
  // The BIOS counts the pages beyond the first, so one more page is there than it says: its
  // count taken as the bound would leave the last page uncleared.
  pagesThere = info[kVesaImagePages] + 1;
  const int32_t bits = info[kVesaBitsPerPixel];
  screen.pixelKind = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : 0;
  // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
  screen.bytesPerPixel = (bits + 7) / 8;
  screen.pageSize = screen.pitch * screen.height;
  screen.granularity = uint32_t{Word(info, kVesaGranularityKb)} * 1024;
  screen.windowSize = uint32_t{Word(info, kVesaWindowSizeKb)} * 1024;
  screen.modeKind = kGraphVesa;
  // The descriptor is already filled when the card is switched, so a failed set has to clear
  // modeSet to keep the other routines from using it.
  if (!VESA_SetMode(static_cast<uint16_t>(found))) {
    modeSet = false;
    return false;
  }
  return true;
}

void SetVgaDescriptor(int32_t height, uint32_t address, int32_t pages, int32_t there,
                      uint8_t kind) {
  screen.width = 320;
  screen.height = height;
  screen.windowAddress = address;
  screen.windowSize = 0x10000;
  screen.granularity = 1;
  screen.pages = pages;
  screen.pixelKind = 1;
  screen.bytesPerPixel = 1;
  screen.pitch = 320;
  screen.pageSize = 320 * height;
  screen.windowFlag = 0;
  screen.modeKind = kind;
  screen.depth = 15;
  pagesThere = there;
  modeSet = true;
}

// Writes `bytes` to video memory at `offset` from the start of the screen through the window,
// switching banks where the run crosses the window's end.
void WriteThroughWindow(uint32_t offset, const uint8_t* bytes, uint32_t count, int fill) {
  const uint32_t end = offset + count;
  while (offset < end) {
    // With 64 KB banks and window, 1280 bytes at offset 65000 split into 536 bytes in bank 0 and
    // 744 at the start of bank 1.
    const int32_t bank = static_cast<int32_t>(offset / screen.granularity);
    GRAPH_SetBank(bank);
    const uint32_t bankStart = static_cast<uint32_t>(bank) * screen.granularity;
    const uint32_t stop = std::min(bankStart + screen.windowSize, end);
    uint8_t* out = pc::Linear(screen.windowAddress + (offset - bankStart), stop - offset);
    // A fill of 0 or more writes that byte and never touches `bytes`, which may then be null; -1
    // copies and moves the source on by each piece.
    if (fill >= 0) {
      std::memset(out, fill, stop - offset);
    } else {
      std::memcpy(out, bytes, stop - offset);
      bytes += stop - offset;
    }
    offset = stop;
  }
}

}  // namespace

bool GRAPH_ModeSet() {
  return modeSet;
}

int32_t GRAPH_SetScreenMode(ScreenDescriptor* copy, int32_t mode) {
  screen.reserved[0] = screen.reserved[1] = 0;
  if (mode == 0x13) {
    VGA_SetMode13();
    SetVgaDescriptor(200, 0xA0000, 1, 1, kGraphMode13);
  } else if (mode == kGraphModePlanar) {
    VGA_SetMode13();
    VGA_Set320x240();
    // The descriptor says no pages, yet the four planes hold three whole ones, and the page
    // flips show them all.
    SetVgaDescriptor(240, 0, 0, kPlanarBytes / (320 * 240), kGraphPlanar);
  } else if (!SetVesaMode(mode)) {
    return 0;
  }
  // The cache describes the card before the mode set. If it were kept, a bank or page equal to the
  // old one would be skipped below as already selected.
  cachedBank = cachedPage = kUnknown;
  GRAPH_SetDisplayPage(0);
  GRAPH_SetBank(0);
  GRAPH_ClearPage(0, 0);
  if (copy) *copy = screen;
  return 1;
}

void GRAPH_RestoreScreenMode() {
  if (!modeSet) return;
  // Cleared first, so a second restore does nothing until another mode is set.
  modeSet = false;
  if (screen.modeKind == kGraphMode13 || screen.modeKind == kGraphPlanar) {
    VGA_SetTextMode();
  } else if (restoreMode >= 0) {
    VESA_SetMode(static_cast<uint16_t>(restoreMode));
    // Forgotten so that the next VESA mode set saves the current mode afresh.
    restoreMode = -1;
  }
}

int32_t GRAPH_SetBank(int32_t bank) {
  if (!modeSet) return 0;
  // Modes without banks report success and leave the card alone. So does a repeat of the current
  // bank, which spares a card call for each row of a frame.
  if (screen.modeKind != kGraphVesa || bank == cachedBank) return 1;
  cachedBank = bank;
  if (screen.windowFlag == 1) {
    VESA_SetWindowA(static_cast<uint16_t>(bank));
  } else {
    VESA_SetWindowB(static_cast<uint16_t>(bank));
  }
  return 1;
}

int32_t GRAPH_SetDisplayPage(int32_t page) {
  if (!modeSet || screen.modeKind == kGraphMode13) return 0;
  if (page == cachedPage) return 1;
  cachedPage = page;
  if (screen.modeKind == kGraphPlanar) {
    // The four planes share each address, so a page of 76800 bytes takes 19200 addresses and page
    // 1 starts at 19200.
    VGA_SetStart(static_cast<uint16_t>(page * screen.pageSize / 4));
  } else {
    // Pages lie one below the other: in a mode of 480 rows, page 1 starts at row 480.
    VESA_SetStart(0, static_cast<uint16_t>(page * screen.height));
  }
  return 1;
}

void GRAPH_ClearPage(int32_t page, uint8_t value) {
  if (!modeSet || page < 0 || page >= pagesThere) return;
  if (screen.modeKind == kGraphPlanar) {
    // The zero page is built on the first planar clear and kept for later ones.
    if (planarPage.empty()) planarPage.assign(static_cast<size_t>(screen.pageSize), 0);
    VGA_CopyPlanar240(planarPage.data(), static_cast<uint32_t>(page * screen.pageSize / 4));
    return;
  }
  WriteThroughWindow(static_cast<uint32_t>(page * screen.pageSize), nullptr,
                     static_cast<uint32_t>(screen.pageSize), value);
}

void GRAPH_ShowFrame(int32_t page, const uint8_t* frame, int32_t width, int32_t height, int32_t x,
                     int32_t y, int32_t doubleMode) {
  if (!modeSet || width <= 0 || height <= 0) return;
  if (screen.modeKind == kGraphPlanar) {
    // Only the frame pointer and the page count here; size, position and doubling are not used.
    VGA_CopyPlanar240(frame, static_cast<uint32_t>(page * screen.pageSize / 4));
    return;
  }
  const int32_t bpp = screen.bytesPerPixel;
  const int32_t zoom = doubleMode ? 2 : 1;
  const int32_t sourcePitch = width * bpp;
  // The screen area the frame covers, clipped.
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + width * zoom, screen.width);
  const int32_t y1 = std::min(y + height * zoom, screen.height);
  if (x0 >= x1 || y0 >= y1) return;
  // Each row is clipped and zoomed in ordinary memory first, then written to video memory as one
  // run.
  std::vector<uint8_t> row(static_cast<size_t>((x1 - x0) * bpp));
  for (int32_t sy = y0; sy < y1; ++sy) {
    const int32_t dy = sy - y;
    // Mode 1 leaves every odd row as it was, counted from the frame's top and not the screen's.
    if (doubleMode == 1 && dy % 2 != 0) continue;
    const uint8_t* source = frame + (dy / zoom) * sourcePitch;
    for (int32_t sx = x0; sx < x1; ++sx) {
      // Measured from the frame's left edge, so clipping skips source pixels: with x = -10 and
      // zoom 2, screen column 0 shows source column 5.
      const int32_t from = ((sx - x) / zoom) * bpp;
      std::memcpy(&row[static_cast<size_t>((sx - x0) * bpp)], source + from,
                  static_cast<size_t>(bpp));
    }
    const uint32_t at =
        static_cast<uint32_t>(page * screen.pageSize + sy * screen.pitch + x0 * bpp);
    WriteThroughWindow(at, row.data(), static_cast<uint32_t>(row.size()), -1);
  }
}
