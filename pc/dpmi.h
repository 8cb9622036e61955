// The DOS extender's DPMI services behind INT 31h:
//   0100h allocate a DOS memory block: BX paragraphs -> AX real-mode segment, DX selector;
//         on failure carry, AX = 0008h and BX = the largest free block in paragraphs
//         (fault "dpmi-dos-alloc" refuses every request, and so is a request for none);
//   0101h free a DOS memory block: DX selector; carry and AX = 8022h when unknown;
//   0200h/0201h get/set a real-mode interrupt vector: BL vector, CX:DX segment:offset,
//         kept in the real-mode vector table at 0:0;
//   0400h version: AX = 005Ah, BX flags, CL processor, DH/DL the IRQ vector bases.
//         Flags bit 0 = 32-bit host, bit 1 = interrupts reflected to real mode (clear
//         under a virtual-8086 manager: fault "dpmi-v86"), bit 2 = virtual memory (fault
//         "dpmi-virtual-memory").
// Function 0300h is DpmiSimulateRealModeInterrupt in pc/interrupts.h. Anything else
// returns carry with AX = 8001h.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// DOS blocks come from conventional memory between the extender's own low memory and the
// video area.
constexpr uint16_t kDosArenaFirstSegment = 0x1000;
constexpr uint16_t kDosArenaEndSegment = 0xA000;

void InstallDpmi();

// The real-mode segments of the DOS blocks handed out and not yet freed, lowest first.
std::vector<uint16_t> DpmiDosBlockSegments();

}  // namespace pc
