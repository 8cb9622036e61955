// The input routine of the program whose screen keys change the software path's window:
// F1 resolution, F2 and F3 window size, F4 detail.
#include "display/display_layer.h"
#include "platform/input.h"
#include "render/poly_output.h"
#include "render/view.h"

namespace {

constexpr int kKeyF1 = 0x3B;
constexpr int kKeyF2 = 0x3C;
constexpr int kKeyF3 = 0x3D;
constexpr int kKeyF4 = 0x3E;
constexpr int32_t kPerspectiveDistances[3] = {0, 0x3000000, 0x6000000};

void WindowKeys() {
  if (IsKeyDown(kKeyF3)) {
    EnlargeWindow();
    WaitForKeyRelease(kKeyF3);
  } else if (IsKeyDown(kKeyF2)) {
    ShrinkWindow();
    WaitForKeyRelease(kKeyF2);
  } else if (IsKeyDown(kKeyF1)) {
    ToggleResolution();
    UserResolutionMode = ResolutionMode;
    WaitForKeyRelease(kKeyF1);
  } else if (IsKeyDown(kKeyF4)) {
    DetailLevel = (DetailLevel + 1) % 3;
    PerspectiveDistance = kPerspectiveDistances[DetailLevel];
    WaitForKeyRelease(kKeyF4);
  }
}

}  // namespace

void ReadInput() {
  int32_t word = ReadInputWord();
  if (ScreenKeysActive()) {
    if (!BoardActive) WindowKeys();
    word |= SaveLoadKeyBits();
  }
  InputFlags = word;
}
