// Shows colour bars in a 640x480 16-bit VESA mode for two seconds, or until Esc, to check
// that the host's window (or captures), keyboard and clock work.
#include "host/host.h"
#include "pc/adapter.h"
#include "pc/interrupt_controller.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint32_t kPitch = kWidth * 2;
constexpr int kTicksToShow = 120;  // two seconds at 60 Hz

bool escapePressed = false;
int ticks = 0;

void KeyboardRoutine() {
  if (pc::InPort(0x60) == 0x01) escapePressed = true;
  pc::OutPort(0x20, 0x20);
}

uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Eight bars of the usual test colours over a grey ramp, shifted by `phase` pixels so a
// running host shows movement.
void DrawBars(int phase) {
  static constexpr int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                      {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  auto video = pc::VideoMemory();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint16_t c;
      if (y < kHeight * 3 / 4) {
        const int* bar = kBars[((x + phase) % kWidth) * 8 / kWidth];
        c = Rgb565(bar[0], bar[1], bar[2]);
      } else {
        const int grey = x * 255 / (kWidth - 1);
        c = Rgb565(grey, grey, grey);
      }
      video[y * kPitch + x * 2] = static_cast<uint8_t>(c);
      video[y * kPitch + x * 2 + 1] = static_cast<uint8_t>(c >> 8);
    }
  }
}

}  // namespace

int main() {
  host::Start("host_check");
  pc::AdapterState& a = pc::Adapter();
  a.kind = pc::ScanKind::Rgb565;
  a.modeNumber = 0x111;
  a.width = kWidth;
  a.height = kHeight;
  a.pitch = kPitch;
  a.displayStart = 0;
  pc::SetProtectedModeVector(9, KeyboardRoutine);
  pc::AddPeriodicEvent(60, [] { ++ticks; });
  int shown = -1;
  while (ticks < kTicksToShow && !escapePressed) {
    if (ticks != shown) {
      shown = ticks;
      DrawBars(shown * 4);
      pc::FramePresented();
    }
    pc::WaitForInterrupt();
  }
  pc::EndProgram(0);
}
