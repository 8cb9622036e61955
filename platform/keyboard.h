// The keyboard's interrupt handler, its key state table and key queue, the Ctrl-C and
// critical-error handlers, and the interrupt hooks that install them.
#pragma once

#include <cstdint>

// The handler's record, in conventional memory at the start of the keyboard hook's block.
struct KeyboardRecord {
  uint8_t keys[256];  // by key code (scan code, 0x80 + scan code after E0, 0xC5 Pause)
  uint8_t queue[64];
  uint8_t write_index;
  uint8_t read_index;
  uint8_t count;
  uint8_t prefix;  // 0 none, 1 after E0, 2 after E1, 3 after E1 and one more byte
  uint8_t last_key;
  uint8_t held_count;
};
static_assert(sizeof(KeyboardRecord) == 326);

// Every reader goes through this pointer; until the hook is installed it points at a
// record with no key down. The hook row keeps the block itself in KeyboardBlock.
extern KeyboardRecord* KeyboardState;
extern uint8_t* KeyboardBlock;

constexpr uint8_t kKeyPause = 0xC5;

// One row of the interrupt hook table.
struct InterruptHook {
  void (*saved_protected)();  // the vector found at installation
  uint16_t saved_real_segment;
  uint16_t saved_real_offset;
  uint16_t installed;
  uint16_t interrupt;
  uint8_t** data_pointer;          // receives the hook's data block
  const uint8_t* real_mode_image;  // null: protected-mode handler only
  void (*setup)();
  void (*handler)();
  uint16_t data_size;
  uint32_t real_mode_image_size;
  uint32_t block;  // linear address of the conventional-memory block (real-mode image)
};
constexpr int kHookCtrlBreak = 0;
constexpr int kHookCriticalError = 1;
constexpr int kHookKeyboard = 2;
extern InterruptHook InterruptHookTable[3];

// The data blocks of the Ctrl-C and critical-error hooks (first byte used).
extern uint8_t* CtrlBreakData;
extern uint8_t* CriticalErrorData;
// The registers DOS passes to the critical-error handler and takes back from it.
extern uint16_t CriticalErrorDI;
extern uint8_t CriticalErrorAL;

void S_KeyboardHandler();
void S_CtrlBreakHandler();
void S_CriticalErrorHandler();
uint8_t S_GetQueuedKey();
void S_FlushKeyQueue();
void S_HookInterrupt(int32_t install, int32_t row);
