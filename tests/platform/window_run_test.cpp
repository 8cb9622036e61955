// The DOS layer under the window host, as far as it runs without a display: SDL's dummy
// drivers stand in for the screen, and pushed SDL key events for the player's keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/keyboard.h"
#include "tests/platform/machine_fixture.h"

namespace {

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

// Waits on the real clock until `done` holds or half a second has passed.
template <typename Done>
bool WaitUntil(Done done) {
  const pc::Nanos end = pc::Now() + 500'000'000;
  while (!done() && pc::Now() < end) pc::WaitForInterrupt();
  return done();
}

TEST(WindowRun, KeyPressesReachTheKeyStateTable) {
  setenv("KREL_HOST", "window", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Start("krel");
  ASSERT_EQ(pc::GetClockKind(), pc::ClockKind::Real);
  TestScreen screen(640, 480);
  S_InitDosLayer(&screen, 0x1D);
  EXPECT_EQ(pc::CapturePicture().width, 640);

  PushKey(SDL_SCANCODE_UP, true);
  PushKey(SDL_SCANCODE_RCTRL, true);
  EXPECT_TRUE(WaitUntil([] { return KeyboardState->keys[0xC8] && KeyboardState->keys[0x9D]; }));
  PushKey(SDL_SCANCODE_UP, false);
  EXPECT_TRUE(WaitUntil([] { return !KeyboardState->keys[0xC8]; }));
  EXPECT_EQ(S_GetQueuedKey(), 0xC8);
  EXPECT_EQ(S_GetQueuedKey(), 0x9D);
  S_ShutdownDosLayer();
}

}  // namespace
