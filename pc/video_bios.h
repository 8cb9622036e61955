// The video BIOS (INT 10h): mode set and query for text mode 03h and mode 13h, text rows,
// scan-line selection and the ROM fonts. Function 4Fh goes to the VESA BIOS.
//
// Planes are not modelled: in text mode the font plane (plane 2, 256 glyphs in 32-byte
// slots) is the first 8 KB of video memory, which the window at 0xA0000 shows while the
// window sits at 0; the character page is at 0xB8000 in conventional memory.
#pragma once

#include <cstdint>

namespace pc {

// BIOS data area bytes the video BIOS keeps.
constexpr uint32_t kBiosVideoMode = 0x449;    // current mode
constexpr uint32_t kBiosTextColumns = 0x44A;  // u16
constexpr uint32_t kBiosTextRows = 0x484;     // rows - 1
constexpr uint32_t kBiosCharHeight = 0x485;   // u16, scan lines a character
constexpr uint32_t kBiosVideoFlags = 0x487;   // bit 1: monochrome display
constexpr uint32_t kTextPage = 0xB8000;
constexpr uint32_t kFontSlotBytes = 32;

// ROM fonts (our own glyph patterns): 256 glyphs of 8 or 16 bytes.
constexpr uint32_t kRomFont8x8 = 0xC2000;
constexpr uint32_t kRomFont8x16 = 0xC3000;

// Claims INT 10h and sets the machine up as after power-on: 80x25 text, 400 scan lines.
void InstallVideoBios();

// The scan-line count the next text mode set will use (200, 350 or 400).
int SelectedScanLines();

// Sets a BIOS mode as INT 10h AH=00h does (03h and 13h; others are ignored).
void SetBiosMode(uint8_t mode, bool clear = true);

}  // namespace pc
