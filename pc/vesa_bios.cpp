/*
 * Answers VESA BIOS calls by reading the caller's registers, changing the adapter's state and
 * writing the results back into registers or the caller's buffer. VesaBios picks the handler from
 * AL. Setting a mode stores its bytes per pixel, which the scan line and display start calls then
 * use to convert between pixels and bytes. InstallVesaBios has to put the mode list in memory
 * before a caller can follow the pointer given in the controller information.
 */
#include "pc/vesa_bios.h"

#include <array>
#include <cstring>
#include <set>

#include "pc/adapter.h"
#include "pc/call_log.h"
#include "pc/faults.h"
#include "pc/memory.h"
#include "pc/power_on.h"
#include "pc/vga.h"
#include "pc/video_bios.h"

namespace pc {
namespace {

constexpr uint32_t kVideoRomUnused = 0xC0000;

struct VesaMode {
  uint16_t number;
  uint16_t width, height;
  uint8_t bitsPerPixel;  // 8, 15, 16 or 24
};

constexpr std::array<VesaMode, 19> kModes = {{
    {0x100, 640, 400, 8},   {0x101, 640, 480, 8},    {0x103, 800, 600, 8},    {0x105, 1024, 768, 8},
    {0x107, 1280, 1024, 8}, {0x10D, 320, 200, 15},   {0x110, 640, 480, 15},   {0x113, 800, 600, 15},
    {0x116, 1024, 768, 15}, {0x119, 1280, 1024, 15}, {0x10E, 320, 200, 16},   {0x111, 640, 480, 16},
    {0x114, 800, 600, 16},  {0x117, 1024, 768, 16},  {0x11A, 1280, 1024, 16}, {0x10F, 320, 200, 24},
    {0x112, 640, 480, 24},  {0x115, 800, 600, 24},   {0x118, 1024, 768, 24},
}};

struct VesaState {
  uint16_t granularityKb = 64;
  uint8_t windowA = 0x07, windowB = 0x07;  // exists, readable, writable
  std::set<uint16_t> absent;
  // 0 means that no VESA mode is set.
  uint16_t current = 0;
  uint32_t bytesPerPixel = 1;  // of the mode set last
};

VesaState& V() {
  static VesaState state;
  return state;
}

const VesaMode* Find(uint16_t number) {
  // An absent mode is treated as unknown, so both asking about it and setting it fail.
  if (V().absent.contains(number)) return nullptr;
  for (const VesaMode& m : kModes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

// The list in the adapter's ROM that the controller information points at.
void WriteModeList() {
  uint32_t at = kVesaModeList;
  for (const VesaMode& m : kModes) {
    if (V().absent.contains(m.number)) continue;
    Write16(at, m.number);
    at += 2;
  }
  // FFFFh ends the list. It moves up when modes are absent, and whatever follows it is left over
  // from a longer list.
  Write16(at, 0xFFFF);
}

uint32_t BytesPerPixel(const VesaMode& m) {
  // Rounds up to whole bytes, so a 15-bit pixel takes (15 + 7) / 8 = 2.
  return (m.bitsPerPixel + 7) / 8;
}

// The caller's buffer: segment:offset in a real-mode call, a flat address otherwise.
uint32_t Buffer(const Regs& r, const SRegs& s, bool realMode) {
  return realMode ? RealToLinear(s.es, static_cast<uint16_t>(r.edi)) : r.edi;
}

void SetResult(Regs& r, bool ok) {
  // AL = 4Fh says the function is supported; AH is 0 for success and 1 for failure. The upper half
  // of EAX is kept.
  r.eax = (r.eax & 0xFFFF0000u) | (ok ? 0x004F : 0x014F);
}

void ControllerInfo(Regs& r, const SRegs& s, bool realMode) {
  NoteCall("vesa info", 0);
  const uint32_t at = Buffer(r, s, realMode);
  // A caller that asks for VBE 2 information gets the 512-byte block, others 256 bytes.
  const bool vbe2 = std::memcmp(Linear(at, 4), "VBE2", 4) == 0;
  uint8_t* p = Linear(at, vbe2 ? 512 : 256);
  std::memset(p, 0, vbe2 ? 512 : 256);
  std::memcpy(p, "VESA", 4);
  Write16(at + 4, 0x0200);
  // A real-mode far pointer with the segment in the high word: linear C1234h would be stored as
  // C123:0004.
  Write32(at + 6, (kVesaOemString >> 4) << 16 | (kVesaOemString & 0xF));
  Write16(at + 14, kVesaModeListOffset);
  Write16(at + 16, kVesaModeListSegment);
  Write16(at + 18, static_cast<uint16_t>(kVideoMemorySize / 0x10000));
  SetResult(r, true);
}

void ModeInfo(Regs& r, const SRegs& s, bool realMode) {
  // Drops the flag bits 14 and 15, leaving the mode number.
  const uint16_t number = r.ecx & 0x3FFF;
  NoteCall("vesa mode info %03x", number);
  const VesaMode* m = Find(number);
  if (!m) return SetResult(r, false);
  const uint32_t at = Buffer(r, s, realMode);
  std::memset(Linear(at, 256), 0, 256);
  const uint32_t bpp = BytesPerPixel(*m);
  Write16(at + 0, 0x001B);  // supported, extended info, BIOS output, colour, graphics
  Write8(at + 2, V().windowA);
  Write8(at + 3, V().windowB);
  Write16(at + 4, V().granularityKb);
  Write16(at + 6, 64);
  Write16(at + 8, 0xA000);
  Write16(at + 10, 0xA000);
  Write16(at + 16, static_cast<uint16_t>(m->width * bpp));
  Write16(at + 18, m->width);
  Write16(at + 20, m->height);
  Write8(at + 22, 8);
  Write8(at + 23, 16);
  Write8(at + 24, 1);
  Write8(at + 25, m->bitsPerPixel);
  Write8(at + 26, 1);
  Write8(at + 27, m->bitsPerPixel == 8 ? 4 : 6);  // packed pixel or direct colour
  // The field counts the images that fit beyond the first, hence the - 1; a partial image is
  // dropped by the division.
  Write8(at + 29, static_cast<uint8_t>(kVideoMemorySize / (m->width * m->height * bpp) - 1));
  Write8(at + 30, 1);
  if (m->bitsPerPixel > 8) {
    const uint8_t g = m->bitsPerPixel == 16 ? 6 : m->bitsPerPixel == 15 ? 5 : 8;
    const uint8_t rb = m->bitsPerPixel == 24 ? 8 : 5;
    // Pairs of size and lowest bit for red, green, blue and the reserved bits. At 16 bits they are
    // 5,11, 6,5, 5,0 and 0,0; at 15 bits 5,10, 5,5, 5,0 and 1,15.
    const uint8_t fields[8] = {rb,
                               static_cast<uint8_t>(rb + g),
                               g,
                               rb,
                               rb,
                               0,
                               static_cast<uint8_t>(m->bitsPerPixel == 15 ? 1 : 0),
                               static_cast<uint8_t>(m->bitsPerPixel == 15 ? 15 : 0)};
    for (int i = 0; i < 8; ++i) Write8(at + 31 + i, fields[i]);
  }
  SetResult(r, true);
}

void SetMode(Regs& r) {
  const uint16_t number = r.ebx & 0x3FFF;
  // Bit 15 set asks for video memory to be kept.
  const bool clear = (r.ebx & 0x8000) == 0;
  NoteCall("vesa set mode %03x", number);
  if (number < 0x100) {
    SetBiosMode(static_cast<uint8_t>(number), clear);
    return SetResult(r, true);
  }
  const VesaMode* m = Find(number);
  // An unknown mode is refused before any adapter state changes, so the old picture stays.
  if (!m) return SetResult(r, false);
  AdapterState& a = Adapter();
  const uint32_t bpp = BytesPerPixel(*m);
  a.kind = m->bitsPerPixel == 8    ? ScanKind::Indexed8
           : m->bitsPerPixel == 15 ? ScanKind::Rgb555
           : m->bitsPerPixel == 16 ? ScanKind::Rgb565
                                   : ScanKind::Rgb888;
  a.width = m->width;
  a.height = m->height;
  a.pitch = m->width * bpp;
  a.displayStart = 0;
  a.modeNumber = number;
  SetVideoWindowOffset(0);
  VgaLoadModeRegisters(false);
  // Clears one screen only, 307200 bytes for 640 x 480 at 8 bits; memory beyond it keeps its
  // contents.
  if (clear) std::memset(VideoMemory().data(), 0, a.pitch * a.height);
  V().current = number;
  V().bytesPerPixel = bpp;
  SetResult(r, true);
}

void Window(Regs& r) {
  const uint8_t bh = (r.ebx >> 8) & 0xFF;
  const uint32_t gran = uint32_t{V().granularityKb} * 1024;
  if (bh == 0) {
    const uint16_t position = r.edx & 0xFFFF;
    NoteCall("vesa window %u %u", r.ebx & 0xFF, position);
    // The position counts granularity units: at 64 KB, position 3 is byte 196608. There is one
    // offset, so windows A and B move together.
    SetVideoWindowOffset(position * gran);
  } else {
    r.edx = (r.edx & 0xFFFF0000u) | ((VideoWindowOffset() / gran) & 0xFFFF);
  }
  SetResult(r, true);
}

void ScanLineLength(Regs& r) {
  AdapterState& a = Adapter();
  const uint8_t bl = r.ebx & 0xFF;
  const uint32_t bpp = V().bytesPerPixel;
  // Subfunction 0 gives the length in pixels and 2 in bytes; 1 changes nothing and only reports.
  if (bl == 0) a.pitch = (r.ecx & 0xFFFF) * bpp;
  if (bl == 2) a.pitch = r.ecx & 0xFFFF;
  // Subfunction 3 reports the longest line of whole pixels that fits 16 bits, 65534 at 2 bytes a
  // pixel, without setting it.
  const uint32_t pitch = bl == 3 ? 0xFFFF / bpp * bpp : a.pitch;
  r.ebx = (r.ebx & 0xFFFF0000u) | (pitch & 0xFFFF);
  r.ecx = (r.ecx & 0xFFFF0000u) | ((pitch / bpp) & 0xFFFF);
  r.edx = (r.edx & 0xFFFF0000u) | ((kVideoMemorySize / pitch) & 0xFFFF);
  SetResult(r, true);
}

void DisplayStart(Regs& r) {
  AdapterState& a = Adapter();
  // Bit 7 is ignored, so 80h sets the start just as 0 does.
  const uint8_t bl = r.ebx & 0x7F;
  const uint32_t bpp = V().bytesPerPixel;
  if (bl == 0) {
    NoteCall("vesa display start %u %u", r.ecx & 0xFFFF, r.edx & 0xFFFF);
    a.displayStart = (r.edx & 0xFFFF) * a.pitch + (r.ecx & 0xFFFF) * bpp;
  } else {
    r.ecx = (r.ecx & 0xFFFF0000u) | ((a.displayStart % a.pitch) / bpp);
    r.edx = (r.edx & 0xFFFF0000u) | (a.displayStart / a.pitch);
    r.ebx &= 0xFFFF00FFu;
  }
  SetResult(r, true);
}

}  // namespace

void VesaBios(Regs& r, SRegs& s, bool realMode) {
  // The registers stay as the caller left them, so AL does not become 4Fh and the support looks
  // missing.
  if (FaultActive("no-vesa")) return;
  switch (r.eax & 0xFF) {
    case 0x00:
      return ControllerInfo(r, s, realMode);
    case 0x01:
      return ModeInfo(r, s, realMode);
    case 0x02:
      return SetMode(r);
    case 0x03:
      NoteCall("vesa current mode", 0);
      // Without a VESA mode the answer is the mode number in the BIOS data area.
      r.ebx = (r.ebx & 0xFFFF0000u) | (V().current ? V().current : Read8(kBiosVideoMode));
      return SetResult(r, true);
    case 0x05:
      return Window(r);
    case 0x06:
      return ScanLineLength(r);
    case 0x07:
      return DisplayStart(r);
    default:
      // Save and restore of the adapter state (04h) and later functions are not offered.
      r.eax = (r.eax & 0xFFFF0000u) | 0x0100;
      return;
  }
}

void InstallVesaBios() {
  // Reset first, so that no mode is absent when WriteModeList runs below.
  V() = VesaState{};
  // The video ROM's unused bytes before the list read FFh, as erased ROM does.
  std::memset(Linear(kVideoRomUnused, kVesaModeList - kVideoRomUnused), 0xFF,
              kVesaModeList - kVideoRomUnused);
  const char oem[] = "krel stand-in VGA";
  std::memcpy(Linear(kVesaOemString, sizeof oem), oem, sizeof oem);
  WriteModeList();
}

// The value must not be 0, because Window divides by it.
void SetVesaWindowGranularityKb(uint16_t kb) {
  V().granularityKb = kb;
}

void SetVesaWindowAttributes(uint8_t windowA, uint8_t windowB) {
  V().windowA = windowA;
  V().windowB = windowB;
}

void SetVesaModeAbsent(uint16_t mode, bool absent) {
  if (absent)
    V().absent.insert(mode);
  else
    V().absent.erase(mode);
  // Rewritten at once so that the list callers read agrees with what Find accepts.
  WriteModeList();
}

void VesaModeLeft() {
  // Makes function 03h report the BIOS mode byte again.
  V().current = 0;
  V().bytesPerPixel = 1;
}

void ResetVesaState() {
  // The list in memory is not rewritten here; InstallVesaBios does that.
  V() = VesaState{};
}

}  // namespace pc
