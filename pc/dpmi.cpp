/*
 * Handles INT 31h by dispatching on AX to a small allocator for DOS memory, to the real-mode
 * vector table or to a fixed version report. The allocator stores just the blocks handed out,
 * sorted by segment, and works out the free space from the gaps between them. Callers free by
 * selector, so a selector must stay unique among live blocks.
 */
#include "pc/dpmi.h"

#include <map>
#include <optional>

#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/power_on.h"

namespace pc {
namespace {

constexpr uint16_t kErrorNoMemory = 0x0008;
constexpr uint16_t kErrorBadSelector = 0x8022;
constexpr uint16_t kErrorUnsupported = 0x8001;
constexpr uint16_t kFirstSelector = 0x0100;
constexpr uint16_t kSelectorStep = 8;  // descriptor table entries are 8 bytes apart

struct Block {
  uint16_t paragraphs;
  uint16_t selector;
};

struct DpmiState {
  std::map<uint16_t, Block> blocks;  // by segment, so the free gaps lie between entries
  uint16_t nextSelector = kFirstSelector;
};

DpmiState& D() {
  static DpmiState state;
  return state;
}

// Leaves EBX alone, so Allocate fills in the largest gap after calling this.
void Fail(Regs& regs, uint16_t code) {
  regs.eax = code;
  regs.cflag = 1;
}

// Hands out selectors in rising order, skipping those of live blocks. After 0xFFF8 the 16-bit sum
// wraps to 0, which is below the first selector, so counting restarts at 0x0100.
uint16_t NewSelector() {
  DpmiState& d = D();
  for (;;) {
    const uint16_t s = d.nextSelector;
    d.nextSelector = static_cast<uint16_t>(s + kSelectorStep);
    if (d.nextSelector < kFirstSelector) d.nextSelector = kFirstSelector;
    bool used = false;
    for (const auto& [segment, block] : d.blocks) used = used || block.selector == s;
    if (!used) return s;
  }
}

// First fit: takes the lowest gap that is large enough, yet walks every gap so that a failure can
// report the largest. With one block of 0x20 paragraphs at 0x1000, the gaps are 0 and then 0x8FE0
// from 0x1020 up.
void Allocate(Regs& regs) {
  const uint32_t want = regs.ebx & 0xFFFF;
  uint32_t largest = 0;
  uint32_t gapStart = kDosArenaFirstSegment;
  std::optional<uint16_t> found;
  auto consider = [&](uint32_t gapEnd) {
    // Cannot go below zero, because the map is in segment order and blocks never overlap.
    const uint32_t gap = gapEnd - gapStart;
    if (gap > largest) largest = gap;
    if (!found && want != 0 && gap >= want) found = static_cast<uint16_t>(gapStart);
  };
  for (const auto& [segment, block] : D().blocks) {
    consider(segment);
    gapStart = uint32_t{segment} + block.paragraphs;
  }
  // The gap after the last block, or the whole arena of 0x9000 paragraphs when there are no
  // blocks.
  consider(kDosArenaEndSegment);
  if (!found || FaultActive("dpmi-dos-alloc")) {
    Fail(regs, kErrorNoMemory);
    regs.ebx = FaultActive("dpmi-dos-alloc") ? 0 : largest;
    return;
  }
  const uint16_t selector = NewSelector();
  D().blocks[*found] = Block{static_cast<uint16_t>(want), selector};
  regs.eax = *found;
  regs.edx = selector;
}

// Searches by value since the map is keyed by segment. Erasing the entry is enough to join its
// space with free neighbours.
void Free(Regs& regs) {
  const uint16_t selector = static_cast<uint16_t>(regs.edx);
  auto& blocks = D().blocks;
  for (auto it = blocks.begin(); it != blocks.end(); ++it) {
    if (it->second.selector == selector) {
      blocks.erase(it);
      return;
    }
  }
  Fail(regs, kErrorBadSelector);
}

void Version(Regs& regs) {
  uint16_t flags = 0x0001 | 0x0002;
  if (FaultActive("dpmi-v86")) flags &= ~0x0002;
  if (FaultActive("dpmi-virtual-memory")) flags |= 0x0004;
  regs.eax = 0x005A;  // version 0.90
  regs.ebx = flags;
  regs.ecx = 5;  // a Pentium
  regs.edx = 0x0870;
}

void Dispatch(Regs& regs, SRegs&, bool) {
  // The same table that INT 21h function 35h reads, so a vector set here shows up there.
  const uint32_t vectorEntry = (regs.ebx & 0xFF) * 4;
  switch (regs.eax & 0xFFFF) {
    case 0x0100:
      Allocate(regs);
      break;
    case 0x0101:
      Free(regs);
      break;
    case 0x0200:
      regs.edx = Read16(vectorEntry);
      regs.ecx = Read16(vectorEntry + 2);
      break;
    case 0x0201:
      Write16(vectorEntry, static_cast<uint16_t>(regs.edx));
      Write16(vectorEntry + 2, static_cast<uint16_t>(regs.ecx));
      break;
    case 0x0400:
      Version(regs);
      break;
    default:
      Fail(regs, kErrorUnsupported);
  }
}

}  // namespace

void InstallDpmi() {
  SetInterruptHandler(0x31, Dispatch);
}

std::vector<uint16_t> DpmiDosBlockSegments() {
  std::vector<uint16_t> segments;
  for (const auto& [segment, block] : D().blocks) segments.push_back(segment);
  return segments;
}

// Also restarts selectors at 0x0100; the vector table lives in emulated memory and is not touched.
void ResetDpmiState() {
  D() = DpmiState{};
}

}  // namespace pc
