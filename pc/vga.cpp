/*
 * Emulated VGA registers behind the I/O ports. Read and Write turn port accesses into changes to
 * one shared VgaState, while palette data goes straight into the adapter. Data writes to the
 * sequencer and graphics controller also decide, in text mode, whether the window at A0000 shows
 * the font plane, and a graphics write can refresh the displayed glyphs. Retrace timing is
 * computed from machine time, so no counter has to be kept.
 */
#include "pc/vga.h"

#include <algorithm>
#include <array>

#include "pc/adapter.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

constexpr Nanos kStatusReadCost = 20'000;  // virtual time a status-port read takes

// The array sizes are the limits the port handlers check: an index past the end reads as 0xFF and
// its write is dropped.
struct VgaState {
  std::array<uint8_t, 8> seq{};
  std::array<uint8_t, 9> gfx{};
  std::array<uint8_t, 25> crtc{};
  std::array<uint8_t, 21> attr{};
  uint8_t seqIndex = 0, gfxIndex = 0, crtcIndex = 0, attrIndex = 0, misc = 0x67;
  bool attrData = false;  // the attribute controller's index/data flip-flop
  uint8_t dacWrite = 0, dacRead = 0;
  int dacWriteComponent = 0, dacReadComponent = 0;
};

VgaState& G() {
  static VgaState state;
  return state;
}

// Where the window at A0000 looks while no plane is mapped there in text mode: the top of
// video memory, which text mode never shows.
constexpr uint32_t kNoPlaneWindow = kVideoMemorySize - kVideoWindowSize;

// In text mode the window follows the registers (see VgaFontPlaneMapped).
void FollowFontPlane() {
  // Other scan kinds keep their own window offset, so a mode set must store the new kind before it
  // loads the registers.
  if (Adapter().kind == ScanKind::Text)
    SetVideoWindowOffset(VgaFontPlaneMapped() ? 0 : kNoPlaneWindow);
}

Nanos FramePeriod() {
  return Adapter().modeNumber >= 0x100 ? 1'000'000'000 / 60 : 1'000'000'000 / 70;
}

uint8_t Read(uint16_t port) {
  VgaState& g = G();
  switch (port) {
    case 0x3C1:
      return g.attrIndex < g.attr.size() ? g.attr[g.attrIndex] : 0xFF;
    case 0x3C4:
      return g.seqIndex;
    case 0x3C5:
      return g.seqIndex < g.seq.size() ? g.seq[g.seqIndex] : 0xFF;
    case 0x3C9: {
      const uint8_t v = Adapter().dac[g.dacRead][g.dacReadComponent];
      // The third component moves on to the next palette entry; the byte index wraps from 255 to
      // 0.
      if (++g.dacReadComponent == 3) {
        g.dacReadComponent = 0;
        ++g.dacRead;
      }
      return v;
    }
    case 0x3CC:
      return g.misc;
    case 0x3CE:
      return g.gfxIndex;
    case 0x3CF:
      return g.gfxIndex < g.gfx.size() ? g.gfx[g.gfxIndex] : 0xFF;
    case 0x3D4:
      return g.crtcIndex;
    case 0x3D5:
      return g.crtcIndex < g.crtc.size() ? g.crtc[g.crtcIndex] : 0xFF;
    case 0x3DA: {
      // A 70 Hz frame lasts 14,285,714 ns, so about 714 reads at this cost cross it.
      if (GetClockKind() == ClockKind::Virtual) AdvanceTime(kStatusReadCost);
      // Reading the status makes the next write to 3C0 an index again, whatever was written
      // before.
      g.attrData = false;
      const bool retrace = InVerticalRetrace();
      // Bit 3 is the vertical retrace, bit 0 says the display is off.
      return retrace ? 0x09 : 0x00;
    }
    default:
      return 0xFF;
  }
}

void Write(uint16_t port, uint8_t v) {
  VgaState& g = G();
  switch (port) {
    case 0x3C0:
      if (g.attrData) {
        if (g.attrIndex < g.attr.size()) g.attr[g.attrIndex] = v;
      } else {
        g.attrIndex = v & 0x1F;
      }
      g.attrData = !g.attrData;
      return;
    case 0x3C2:
      g.misc = v;
      return;
    case 0x3C4:
      g.seqIndex = v;
      return;
    case 0x3C5:
      if (g.seqIndex < g.seq.size()) g.seq[g.seqIndex] = v;
      FollowFontPlane();
      return;
    case 0x3C7:
      g.dacRead = v;
      g.dacReadComponent = 0;
      return;
    case 0x3C8:
      g.dacWrite = v;
      g.dacWriteComponent = 0;
      return;
    case 0x3C9:
      Adapter().dac[g.dacWrite][g.dacWriteComponent] = v & 0x3F;
      if (++g.dacWriteComponent == 3) {
        g.dacWriteComponent = 0;
        ++g.dacWrite;
      }
      return;
    case 0x3CE:
      g.gfxIndex = v;
      return;
    case 0x3CF:
      if (g.gfxIndex < g.gfx.size()) g.gfx[g.gfxIndex] = v;
      // Bits 2-3 at 2 or 3 map B0000 or B8000: 0x0E gives 0x0C and latches, 0x04 does not.
      if (g.gfxIndex == 6 && (v & 0x0C) >= 0x08 && Adapter().kind == ScanKind::Text)
        LatchTextFont();
      FollowFontPlane();
      return;
    case 0x3D4:
      g.crtcIndex = v;
      return;
    case 0x3D5:
      if (g.crtcIndex < g.crtc.size()) g.crtc[g.crtcIndex] = v;
      return;
    default:
      return;
  }
}

}  // namespace

bool InVerticalRetrace() {
  // The retrace is the first twentieth of every frame.
  const Nanos period = FramePeriod();
  return Now() % period < period / 20;
}

void LatchTextFont() {
  AdapterState& a = Adapter();
  const std::span<uint8_t> plane = VideoMemory();
  for (int c = 0; c < 256; ++c) {
    std::copy_n(plane.data() + c * 32, kTextGlyphHeight, a.textFont.data() + c * kTextGlyphHeight);
  }
}

bool VgaFontPlaneMapped() {
  const VgaState& g = G();
  const bool atA0000 = (g.gfx[6] & 0x0C) <= 0x04;
  const bool planar = (g.seq[4] & 0x04) != 0 && (g.gfx[5] & 0x10) == 0;
  // The write mask must select plane 2 alone: 0x04 passes, 0x0F does not.
  const bool plane2 = (g.gfx[4] & 0x03) == 2 || (g.seq[2] & 0x0F) == 0x04;
  return atA0000 && planar && plane2;
}

void VgaLoadModeRegisters(bool text) {
  VgaState& g = G();
  g.seq[2] = text ? 0x03 : 0x0F;
  g.seq[4] = text ? 0x02 : 0x0E;
  g.gfx[4] = 0x00;
  g.gfx[5] = text ? 0x10 : 0x40;
  g.gfx[6] = text ? 0x0E : 0x05;
  // For text, 0x0E in graphics 6 fails the A0000 test, so this moves the window off the font even
  // though the mode set had just put it at 0.
  FollowFontPlane();
}

void InstallVga() {
  // The registers keep what the video BIOS's power-on mode set loaded.
  MapPorts(0x3C0, 0x3CF, Read, Write);
  MapPorts(0x3D4, 0x3D5, Read, Write);
  MapPorts(0x3DA, 0x3DA, Read, Write);
}

uint8_t VgaSequencer(uint8_t index) {
  return index < 8 ? G().seq[index] : 0xFF;
}
uint8_t VgaGraphics(uint8_t index) {
  return index < 9 ? G().gfx[index] : 0xFF;
}

// The adapter's palette and the window offset lie outside this state and stay as they are.
void ResetVgaState() {
  G() = VgaState{};
}

}  // namespace pc
