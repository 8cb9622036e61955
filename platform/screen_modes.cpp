#include "platform/screen_modes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/joystick.h"

int32_t ScreenBytesPerPixel = 1;
uint16_t BankStep = 1;

namespace {

constexpr uint32_t kScreen = 0xA0000;
constexpr uint32_t kBankBytes = 0x10000;
constexpr int32_t kFadeWhole = 0x3F00;

struct VesaInfo {
  uint8_t controller[64];  // first bytes of the controller information block
  uint8_t mode[64];        // first bytes of the last mode information block
};
VesaInfo vesa_info;

uint8_t fade_current[768];
uint8_t fade_start[768];
const uint8_t* fade_target = nullptr;
int32_t fade_remaining = 0;
uint32_t fade_step = 0;
uint8_t fade_active = 0;
uint8_t fade_settled = 0;

int32_t current_bank = -1;  // the bank window A shows, -1 before the first switch

// VESA calls that fill a buffer run in real mode with the real-mode buffer at ES:DI; the
// first 64 bytes of the block come back. A block longer than its destination is refused
// as a failed call, never copied.
uint16_t VesaBufferCall(uint16_t ax, uint16_t cx, std::span<uint8_t> out) {
  pc::RealModeCall call;
  call.eax = ax;
  call.ecx = cx;
  call.es = static_cast<uint16_t>(RealModeBuffer >> 4);
  call.edi = RealModeBuffer & 0xF;
  if (!pc::DpmiSimulateRealModeInterrupt(0x10, call)) return 0;
  const std::span<const uint8_t> block(pc::Linear(RealModeBuffer, 64), 64);
  if (block.size() > out.size()) return 0;
  std::copy(block.begin(), block.end(), out.begin());
  return static_cast<uint16_t>(call.eax);
}

bool ControllerInfoOk() {
  return VesaBufferCall(0x4F00, 0, vesa_info.controller) == 0x004F &&
         std::memcmp(vesa_info.controller, "VESA", 4) == 0;
}

uint32_t ModeListAddress() {
  const uint8_t* p = vesa_info.controller + 14;
  const uint16_t offset = static_cast<uint16_t>(p[0] | (p[1] << 8));
  const uint16_t segment = static_cast<uint16_t>(p[2] | (p[3] << 8));
  return pc::RealToLinear(segment, offset);
}

bool ModeListed(uint16_t mode) {
  const uint32_t list = ModeListAddress();
  if (list == 0) return false;
  for (uint32_t at = list;; at += 2) {
    const uint16_t listed = pc::Read16(at);
    if (listed == 0xFFFF) return false;
    if (listed == mode) return true;
  }
}

void SelectBank(int32_t bank) {
  pc::Regs r;
  r.eax = 0x4F05;
  r.ebx = 0;
  r.edx = static_cast<uint32_t>(bank);
  pc::Int386(0x10, r);
  current_bank = bank;
}

// Copies n bytes to video memory at `offset`, switching banks at each 64 KB boundary.
void CopyToVideo(const uint8_t* source, uint32_t offset, uint32_t n) {
  while (n > 0) {
    const int32_t bank = static_cast<int32_t>(offset >> 16) * BankStep;
    if (bank != current_bank) SelectBank(bank);
    const uint32_t inBank = offset & (kBankBytes - 1);
    const uint32_t chunk = std::min(n, kBankBytes - inBank);
    std::memcpy(pc::Linear(kScreen + inBank, chunk), source, chunk);
    source += chunk;
    offset += chunk;
    n -= chunk;
  }
}

// The screen's bytes in the back buffer, never more than the buffer holds: the record can
// name a bigger screen than the software path draws (a screen device's mode, which it keeps
// after the device closes).
uint32_t ScreenBytes(const ScreenInfo& s) {
  const uint32_t pixels = static_cast<uint32_t>(std::max(0, s.width * s.height));
  return std::min(pixels * static_cast<uint32_t>(ScreenBytesPerPixel), kBackBufferBytes);
}

void CopyWhole() {
  const ScreenInfo& s = *ScreenRecordInUse;
  const uint32_t bytes = ScreenBytes(s);
  if (s.mode_kind == 0) {
    // Mode 13h shows one 64 KB window.
    const uint32_t shown = std::min(bytes, kBankBytes);
    std::memcpy(pc::Linear(kScreen, shown), s.back_buffer, shown);
    return;
  }
  SelectBank(0);
  CopyToVideo(s.back_buffer, 0, bytes);
}

void CopyWindow() {
  const ScreenInfo& s = *ScreenRecordInUse;
  const int32_t left = s.window_left & ~3;
  const int32_t width = (s.window_width + 3) & ~3;
  const int32_t height = s.window_height;
  if (width > s.width || height <= 0) return;
  const int32_t start = s.window_top * s.width + left;
  const int32_t end = start + (height - 1) * s.width + width;
  // A window that does not lie inside the back buffer is not copied.
  if (start < 0 || end > s.width * s.height || static_cast<uint32_t>(end) > ScreenBytes(s)) {
    return;
  }
  const bool linear = s.mode_kind == 0;
  if (linear && static_cast<uint32_t>(end) > kBankBytes) return;
  if (width == s.width) {
    const uint32_t bytes = uint32_t(s.width) * height;
    if (linear)
      std::memcpy(pc::Linear(kScreen + start, bytes), s.back_buffer + start, bytes);
    else
      CopyToVideo(s.back_buffer + start, start, bytes);
    return;
  }
  for (int32_t row = 0, at = start; row < height; ++row, at += s.width) {
    if (linear)
      std::memcpy(pc::Linear(kScreen + at, width), s.back_buffer + at, width);
    else
      CopyToVideo(s.back_buffer + at, at, width);
  }
}

void SetMode13(ScreenInfo* record) {
  pc::Regs r;
  r.eax = 0x0013;
  pc::Int386(0x10, r);
  record->mode_kind = 0;
}

void WritePalette(const uint8_t* palette) {
  S_WaitVerticalRetrace();
  pc::OutPort(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::OutPort(0x3C9, palette[i]);
}

uint8_t TextMemoryMap() {
  return (pc::Read8(0x487) & 0x02) ? 0x0A : 0x0E;
}

void Sequencer(uint8_t index, uint8_t value) {
  pc::OutPort(0x3C4, index);
  pc::OutPort(0x3C5, value);
}

void Graphics(uint8_t index, uint8_t value) {
  pc::OutPort(0x3CE, index);
  pc::OutPort(0x3CF, value);
}

}  // namespace

void S_QueryVesaModes() {
  if (!ControllerInfoOk() || ModeListAddress() == 0) return;
  for (VesaModeRow& row : VesaModeTable) {
    if (row.width != 0 && ModeListed(row.mode)) row.available = 1;
  }
}

int32_t S_SetVesaMode(uint16_t mode) {
  if (!ControllerInfoOk() || !ModeListed(mode)) return 0;
  VesaBufferCall(0x4F01, mode, vesa_info.mode);
  pc::Regs r;
  r.eax = 0x4F02;
  r.ebx = mode;
  pc::Int386(0x10, r);
  if ((r.eax & 0xFFFF) != 0x004F) return 0;
  r = pc::Regs{};
  r.eax = 0x4F03;
  pc::Int386(0x10, r);
  return (r.ebx & 0x7FFF) == mode;
}

int32_t S_SetVideoMode(ScreenInfo* record) {
  ScreenBytesPerPixel = 1;
  int32_t result = 0;
  if (record->width <= 320) {
    SetMode13(record);
  } else {
    const int group = record->mode_kind;
    const VesaModeRow* found = nullptr;
    if (group >= 0 && group * 6 <= 18) {
      for (int row = group * 6; VesaModeTable[row].width != 0; ++row) {
        const VesaModeRow& m = VesaModeTable[row];
        if (m.width == record->width && m.height == record->height && m.available) {
          found = &m;
          break;
        }
      }
    }
    // The back buffer holds 640 x 480 one-byte pixels; a bigger mode could not be drawn.
    const bool fits = found && uint32_t(found->width) * found->height * found->bytes_per_pixel <=
                                   kBackBufferBytes;
    const bool set = fits && S_SetVesaMode(found->mode);
    // The card's granularity divides the bank step: a zero or oversized one is unusable.
    const uint16_t granularity =
        static_cast<uint16_t>(vesa_info.mode[4] | (vesa_info.mode[5] << 8));
    if (set && granularity != 0 && granularity <= 64) {
      ScreenBytesPerPixel = found->bytes_per_pixel;
      BankStep = static_cast<uint16_t>(64 / granularity);
      record->mode_kind = static_cast<int16_t>(group + 1);
      current_bank = -1;
    } else {
      SetMode13(record);
      record->width = 320;
      record->height = 200;
      result = 1;
    }
  }
  if (!record->back_buffer) {
    record->back_buffer = static_cast<uint8_t*>(std::malloc(kBackBufferBytes));
    if (!record->back_buffer) S_SystemErrorExit("Out of memory.");
  }
  S_ClearBackBuffer();
  if (!(DosLayerFlags & kDosNoMouse)) {
    S_StartMouse();
    S_ReadMouse();
  } else {
    MouseButtonCount = 0;
  }
  record->window_left = 0;
  record->window_top = 0;
  record->window_width = record->width;
  record->window_height = record->height;
  return result;
}

void S_ClearBackBuffer() {
  std::memset(ScreenRecordInUse->back_buffer, 0, ScreenBytes(*ScreenRecordInUse));
}

void S_CopyBackBuffer() {
  CopyWhole();
}

void S_CopyWindowToScreen() {
  CopyWindow();
}

void S_StartPaletteFade(int32_t steps, const uint8_t* target) {
  if (!fade_settled) std::memcpy(fade_start, fade_current, sizeof fade_start);
  fade_target = target;
  // No steps is taken as the quickest fade rather than a division by zero.
  fade_step = kFadeWhole / static_cast<uint32_t>(std::max(steps, 1));
  fade_remaining = kFadeWhole;
  fade_active = 1;
}

void S_PaletteFadeStep() {
  if (!fade_active) return;
  fade_remaining = static_cast<int32_t>(static_cast<uint32_t>(fade_remaining) - fade_step);
  if (fade_remaining < 0) {
    std::memcpy(fade_start, fade_target, sizeof fade_start);
    std::memcpy(fade_current, fade_target, sizeof fade_current);
    fade_active = 0;
    fade_settled = 1;
  }
  WritePalette(fade_current);
  if (!fade_active) return;
  const int32_t progress = kFadeWhole - fade_remaining;
  if (progress < 256) return;
  const int32_t f = progress >> 6;
  fade_settled = 0;
  for (int i = 0; i < 768; ++i) {
    const int32_t start = fade_start[i];
    fade_current[i] = static_cast<uint8_t>(start + (((fade_target[i] - start) * f) >> 8));
  }
}

void S_WaitPaletteFade() {
  while (fade_active) pc::WaitForInterrupt();
}

// The status port is the machine's service point and takes time of its own, so this
// polling loop waits as it did on the card.
void S_WaitVerticalRetrace() {
  while (pc::InPort(0x3DA) & 0x08) {
  }
  while (!(pc::InPort(0x3DA) & 0x08)) {
  }
}

void S_ReadTextFont(uint8_t* buffer) {
  Sequencer(4, 0x06);
  Graphics(4, 0x02);
  Graphics(5, 0x00);
  Graphics(6, 0x05);
  for (int c = 0; c < 256; ++c) std::memcpy(buffer + c * 16, pc::Linear(kScreen + c * 32, 16), 16);
  Sequencer(4, 0x03);
  Graphics(4, 0x00);
  Graphics(5, 0x10);
  Graphics(6, TextMemoryMap());
}

void S_WriteTextFont(const uint8_t* buffer) {
  Sequencer(2, 0x04);
  Sequencer(4, 0x06);
  Graphics(1, 0x00);
  Graphics(5, 0x00);
  Graphics(6, 0x05);
  Graphics(8, 0xFF);
  for (int c = 0; c < 256; ++c) std::memcpy(pc::Linear(kScreen + c * 32, 16), buffer + c * 16, 16);
  Sequencer(2, 0x03);
  Sequencer(4, 0x03);
  Graphics(5, 0x10);
  Graphics(6, TextMemoryMap());
}
