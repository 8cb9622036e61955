// The DOS layer under the window host, as far as it runs without a display: SDL's dummy
// drivers stand in for the screen, and pushed SDL key events for the player's keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/host.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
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

// A slow host takes a key's press and release from the window in one go. The game reads its
// input once a frame; it must still see each key in one of the frames that follow.
TEST(WindowRun, APressAndReleaseTakenTogetherAreSeenByTheNextFrame) {
  setenv("KREL_HOST", "window", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Start("krel");
  TestScreen screen(640, 480);
  S_InitDosLayer(&screen, 0x1D);
  struct Case {
    SDL_Scancode key;
    int32_t bit;
  };
  const Case cases[] = {{SDL_SCANCODE_F5, kInputSave},
                        {SDL_SCANCODE_F6, kInputLoad},
                        {SDL_SCANCODE_ESCAPE, kInputDeselect},
                        {SDL_SCANCODE_RETURN, kInputSelect},
                        {SDL_SCANCODE_RCTRL, kInputAction}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    PushKey(c.key, true);
    PushKey(c.key, false);
    int32_t seen = 0;
    int framesWithTheKey = 0;
    for (int frame = 0; frame < 6; ++frame) {
      ReadInput();
      seen |= InputFlags;
      framesWithTheKey += (InputFlags & c.bit) != 0;
      pc::FramePresented();
      // The rest of a frame's time: the host pumps its window in it.
      const pc::Nanos end = pc::Now() + 10'000'000;
      while (pc::Now() < end) pc::WaitForInterrupt();
    }
    EXPECT_EQ(seen & c.bit, c.bit);
    // Held no longer than the frame it came in and the next.
    EXPECT_LE(framesWithTheKey, 2);
    ReadInput();
    EXPECT_EQ(InputFlags & c.bit, 0) << "let go in the end";
  }
  S_ShutdownDosLayer();
}

}  // namespace
