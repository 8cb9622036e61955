// Protected-mode interrupt vectors and the interrupt controller (ports 20h/21h).
// Game code sets and reads its interrupt routines' vectors through DOS functions 25h/35h;
// since a routine's address cannot travel in our registers, for them those two are this
// typed pair. Hardware
// interrupts reach the protected-mode vector 8 + IRQ at the service point, one at a
// time: a routine runs with interrupts off, as an interrupt gate leaves them.
#pragma once

#include <cstdint>

namespace pc {

using Isr = void (*)();

void SetProtectedModeVector(uint8_t vector, Isr routine);
Isr GetProtectedModeVector(uint8_t vector);

// A device asserts its line: the IRQ (0-7) stays pending until delivered.
void RaiseIrq(int irq);

// Delivers pending IRQs that are unmasked and outrank every IRQ in service, highest
// priority (lowest number) first. An IRQ whose vector is empty stays pending. Runs at
// every service point once the machine is installed.
void DeliverPendingIrqs();

// Ports 20h (command: a non-specific EOI ends the highest IRQ in service) and 21h (the
// mask register, bit set = IRQ held off).
void InstallInterruptController();

uint8_t IrqsPending();
uint8_t IrqsInService();

}  // namespace pc
