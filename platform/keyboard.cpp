/*
 * Hooks the keyboard, Ctrl-Break and critical-error interrupts and turns scan codes into a key
 * table and a queue of presses. S_HookInterrupt works from the rows of InterruptHookTable, giving
 * each handler zeroed data before its vector is set and taking the vector back before the data is
 * freed. The keyboard handler writes the record behind KeyboardState, while S_GetQueuedKey and
 * S_FlushKeyQueue change the same queue with interrupts off.
 */
#include "platform/keyboard.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "pc/interrupt_controller.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"

namespace {

constexpr uint16_t kKeyboardDataSize = 336;
constexpr uint32_t kKeyboardImageSize = 616;
constexpr uint8_t kIret = 0xCF;

// Key tests made before the keyboard row is installed read this record, with no key down, instead
// of a null pointer.
KeyboardRecord idle_keyboard{};

// The real-mode twin's block: the data area, then the twin's code. The machine raises
// IRQ 1 only while the game runs in protected mode, so the twin is never entered; its
// code is a bare interrupt return that keeps the block's size and layout.
const std::array<uint8_t, kKeyboardImageSize> kKeyboardRealModeImage = [] {
  std::array<uint8_t, kKeyboardImageSize> image{};
  image[kKeyboardDataSize] = kIret;
  return image;
}();

void AttachKeyboardState() {
  KeyboardState = reinterpret_cast<KeyboardRecord*>(KeyboardBlock);
}

void Press(KeyboardRecord& k, uint8_t code) {
  // The count moves only when the state does, so repeats of a held key are not counted twice.
  if (k.keys[code] == 0) {
    k.keys[code] = 1;
    ++k.held_count;
  }
}

void Release(KeyboardRecord& k, uint8_t code) {
  // The release of a key never seen going down, such as one held since before the hook, leaves the
  // count alone.
  if (k.keys[code] == 1) {
    k.keys[code] = 0;
    --k.held_count;
  }
}

void Queue(KeyboardRecord& k, uint8_t code) {
  // A full queue drops the new key and keeps the older ones; last_key stays unchanged too. The
  // read and write indexes are equal both when empty and when full, so only count tells these
  // apart.
  if (k.count == 64) return;
  k.queue[k.write_index] = code;
  k.write_index = (k.write_index + 1) & 63;
  ++k.count;
  k.last_key = code;
}

pc::Regs Dpmi(uint16_t ax, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0) {
  return pc::CallInterrupt(0x31, ax, bx, cx, dx);
}

}  // namespace

KeyboardRecord* KeyboardState = &idle_keyboard;
uint8_t* KeyboardBlock = nullptr;
uint8_t* CtrlBreakData = nullptr;
uint8_t* CriticalErrorData = nullptr;
uint16_t CriticalErrorDI = 0;
uint8_t CriticalErrorAL = 0;

// S_HookInterrupt takes the row number: 0 for Ctrl-Break, 1 for critical errors, 2 for the
// keyboard. Only the keyboard row has a real-mode image and so needs conventional memory; the
// others use the heap.
InterruptHook InterruptHookTable[3] = {
    {nullptr, 0, 0, 0, 0x23, &CtrlBreakData, nullptr, nullptr, S_CtrlBreakHandler, 16, 0, 0},
    {nullptr, 0, 0, 0, 0x24, &CriticalErrorData, nullptr, nullptr, S_CriticalErrorHandler, 16, 0,
     0},
    {nullptr, 0, 0, 0, 0x09, &KeyboardBlock, kKeyboardRealModeImage.data(), AttachKeyboardState,
     S_KeyboardHandler, kKeyboardDataSize, kKeyboardImageSize, 0},
};

void S_KeyboardHandler() {
  const uint8_t b = pc::InPort(0x60);
  KeyboardRecord& k = *KeyboardState;
  // prefix remembers where a multi-byte code stands: 0 for none, 1 after 0xE0, 2 and 3 for the two
  // bytes after 0xE1.
  switch (k.prefix) {
    case 0:
      if (b == 0xE0) {
        k.prefix = 1;
      } else if (b == 0xE1) {
        k.prefix = 2;
      } else if (b >= 0x80) {
        Release(k, b - 0x80);
      } else {
        // Typematic repeats of a held key are queued too.
        Press(k, b);
        Queue(k, b);
      }
      break;
    case 1:
      k.prefix = 0;
      if (b < 0x80) {
        // Prefixed keys take the upper half of the table: 0xE0 0x48 presses 0xC8, and its release
        // 0xE0 0xC8 already carries that number.
        const uint8_t code = b + 0x80;
        Press(k, code);
        // The shift press a keyboard adds around grey keys is not a key of its own.
        if (code != 0xAA) Queue(k, code);
      } else {
        Release(k, b);
      }
      break;
    case 2:
      k.prefix = 3;
      break;
    default:
      // Pause sends 0xE1 0x1D 0x45 and then 0xE1 0x9D 0xC5 in one go, with nothing on release.
      // Only the first sequence matches, so each press flips the key's state.
      if (b == 0x45) {
        if (k.keys[kKeyPause])
          Release(k, kKeyPause);
        else
          Press(k, kKeyPause);
      }
      k.prefix = 0;
      break;
  }
  // Tells the interrupt controller the interrupt is done; without it no further keyboard interrupt
  // would arrive.
  pc::OutPort(0x20, 0x20);
}

void S_CtrlBreakHandler() {
  // Counting the break replaces DOS's default action, which ends the program.
  ++CtrlBreakData[0];
}

void S_CriticalErrorHandler() {
  // Adding 1 sets error code 0 apart from the zeroed byte that means no error.
  CriticalErrorData[0] = static_cast<uint8_t>((CriticalErrorDI & 0xFF) + 1);
  CriticalErrorAL = 3;  // fail the DOS call instead of asking the user
}

uint8_t S_GetQueuedKey() {
  // The handler also changes count, and an interrupt in the middle of the decrement could lose a
  // key. Interrupts are on when this returns, whatever they were before.
  pc::DisableInterrupts();
  KeyboardRecord& k = *KeyboardState;
  uint8_t code = 0;
  if (k.count != 0) {
    --k.count;
    code = k.queue[k.read_index];
    k.read_index = (k.read_index + 1) & 63;
  }
  pc::EnableInterrupts();
  return code;
}

void S_FlushKeyQueue() {
  pc::DisableInterrupts();
  KeyboardRecord& k = *KeyboardState;
  k.read_index = 0;
  k.write_index = 0;
  k.count = 0;
  pc::EnableInterrupts();
}

void S_HookInterrupt(int32_t install, int32_t row) {
  if (row < 0 || row > 2) return;
  InterruptHook& h = InterruptHookTable[row];
  const uint8_t vector = static_cast<uint8_t>(h.interrupt);
  // A second install is ignored; it would save our own handler as the old vector and lose the real
  // one.
  if (install == 1 && !h.installed) {
    h.saved_protected = pc::GetProtectedModeVector(vector);
    if (h.real_mode_image) {
      const pc::Regs r = Dpmi(0x0200, vector);
      h.saved_real_segment = static_cast<uint16_t>(r.ecx);
      h.saved_real_offset = static_cast<uint16_t>(r.edx);
      h.block = S_AllocDosMemory(h.real_mode_image_size);
      *h.data_pointer = pc::Linear(h.block, h.real_mode_image_size);
      std::memcpy(*h.data_pointer, h.real_mode_image, h.real_mode_image_size);
    } else {
      *h.data_pointer = static_cast<uint8_t*>(std::malloc(h.data_size));
      if (!*h.data_pointer) S_SystemErrorExit("Out of memory.");
    }
    // Clears the data area only, so the code copied behind it in the keyboard's block survives.
    std::memset(*h.data_pointer, 0, h.data_size);
    // Setup precedes the vector because the handler uses KeyboardState from its first interrupt.
    if (h.setup) h.setup();
    pc::SetProtectedModeVector(vector, h.handler);
    if (h.real_mode_image) {
      // The twin's code starts right behind the data, and its linear address is split into segment
      // and offset: a block at 0x20000 gives 0x20150, so 0x2015:0.
      const uint32_t entry = h.block + h.data_size;
      Dpmi(0x0201, vector, static_cast<uint16_t>(entry / 16), static_cast<uint16_t>(entry % 16));
    }
    h.installed = 1;
  } else if (install == 0 && h.installed) {
    h.installed = 0;
    // The old vector returns before the block is freed, or an interrupt in between would write
    // into freed memory.
    pc::SetProtectedModeVector(vector, h.saved_protected);
    if (h.real_mode_image) {
      Dpmi(0x0201, vector, h.saved_real_segment, h.saved_real_offset);
      S_FreeDosMemory(h.block);
    } else {
      std::free(*h.data_pointer);
      *h.data_pointer = nullptr;
    }
  }
}
