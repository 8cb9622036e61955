/*
 * Devices set bits in `pending`, and the service hook later turns them into calls of
 * protected-mode routines. Delivery moves an IRQ's bit from `pending` to `inService`, where it
 * holds back itself and every lower priority until an EOI written to port 20h clears it. The mask
 * and an empty vector only delay an IRQ.
 */
#include "pc/interrupt_controller.h"

#include <array>

#include "pc/ports.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

constexpr uint8_t kIrqVectorBase = 8;
constexpr uint8_t kNonSpecificEoi = 0x20;

struct ControllerState {
  std::array<Isr, 256> vectors{};
  uint8_t mask = 0;
  uint8_t pending = 0;
  uint8_t inService = 0;
  bool delivering = false;
};

ControllerState& C() {
  static ControllerState state;
  return state;
}

// Lowest bit set, or 8 when none: IRQ 0 has the highest priority.
int HighestPriority(uint8_t bits) {
  for (int irq = 0; irq < 8; ++irq) {
    if (bits & (1u << irq)) return irq;
  }
  // As a loop bound, 8 leaves all eight IRQs eligible when nothing is in service.
  return 8;
}

}  // namespace

void SetProtectedModeVector(uint8_t vector, Isr routine) {
  C().vectors[vector] = routine;
}

Isr GetProtectedModeVector(uint8_t vector) {
  return C().vectors[vector];
}

void RaiseIrq(int irq) {
  // There is one bit per IRQ, so raising it twice before delivery gives one call.
  if (irq >= 0 && irq < 8) C().pending |= static_cast<uint8_t>(1u << irq);
}

void DeliverPendingIrqs() {
  ControllerState& c = C();
  if (c.delivering) return;  // interrupts are off inside a routine
  c.delivering = true;
  for (;;) {
    // Worked out afresh each round, since the routine just called may have sent its EOI. With IRQ
    // 1 still in service the ceiling is 1, and only IRQ 0 can be chosen.
    const int ceiling = HighestPriority(c.inService);
    int chosen = 8;
    for (int irq = 0; irq < ceiling; ++irq) {
      const uint8_t bit = static_cast<uint8_t>(1u << irq);
      if ((c.pending & bit) && !(c.mask & bit) && c.vectors[kIrqVectorBase + irq]) {
        chosen = irq;
        break;
      }
    }
    if (chosen == 8) break;
    const uint8_t bit = static_cast<uint8_t>(1u << chosen);
    // Both bits change before the call, so the routine's EOI finds its own IRQ in service, and a
    // new raise during the routine is kept for a later round.
    c.pending &= static_cast<uint8_t>(~bit);
    c.inService |= bit;
    c.vectors[kIrqVectorBase + chosen]();
  }
  c.delivering = false;
}

void InstallInterruptController() {
  MapPorts(
      0x20, 0x21, [](uint16_t port) -> uint8_t { return port == 0x21 ? C().mask : C().pending; },
      [](uint16_t port, uint8_t value) {
        ControllerState& c = C();
        if (port == 0x21) {
          c.mask = value;
        } else if (value == kNonSpecificEoi) {
          const int irq = HighestPriority(c.inService);
          if (irq < 8) c.inService &= static_cast<uint8_t>(~(1u << irq));
        }
      });
  AddServiceHook(DeliverPendingIrqs);
}

uint8_t IrqsPending() {
  return C().pending;
}

uint8_t IrqsInService() {
  return C().inService;
}

void ResetInterruptControllerState() {
  C() = ControllerState{};
}

}  // namespace pc
