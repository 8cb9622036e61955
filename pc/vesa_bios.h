// The VESA BIOS (INT 10h AH=4Fh) of an adapter with 4 MB: the usual 8, 15, 16 and 24-bit
// modes up to 1280x1024, banked through a 64 KB window (A and B map at the same place).
// Tests may change the window granularity, hide modes, or remove VESA entirely (fault
// "no-vesa": every 4Fh call returns with AX untouched).
#pragma once

#include <cstdint>

#include "pc/interrupts.h"

namespace pc {

// The mode list the info block points at, as the far pointer C0E5:01B0: all four bytes of
// the pointer differ and none is 0, so a reader that takes a wrong one lands elsewhere.
constexpr uint16_t kVesaModeListSegment = 0xC0E5;
constexpr uint16_t kVesaModeListOffset = 0x01B0;
constexpr uint32_t kVesaModeList = kVesaModeListSegment * 16u + kVesaModeListOffset;
static_assert(kVesaModeList == 0xC1000);
constexpr uint32_t kVesaOemString = 0xC1100;

void InstallVesaBios();
void VesaBios(Regs& regs, SRegs& sregs, bool realMode);

void SetVesaWindowGranularityKb(uint16_t kb);
// The window attributes the mode information reports (bit 0 exists, 1 readable, 2
// writable); both 07h at installation. Either window still moves the same view.
void SetVesaWindowAttributes(uint8_t windowA, uint8_t windowB);
// An absent mode is neither listed nor settable.
void SetVesaModeAbsent(uint16_t mode, bool absent = true);
// Told by the video BIOS when a BIOS mode replaces a VESA mode.
void VesaModeLeft();

}  // namespace pc
