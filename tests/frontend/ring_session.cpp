#include "tests/frontend/ring_session.h"

#include <memory>

#include "display/display_layer.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/ring_pages.h"
#include "pc/faults.h"
#include "pc/keyboard_controller.h"
#include "pc/msi_library.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "render/pictures.h"
#include "render/text_strings.h"
#include "tests/fixtures/board_state.h"
#include "tools/demo/art.h"
#include "tools/demo/ring_objects.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

void RingSessionTest::SetUp() {
  FrontEndTest::SetUp();
  Player = PlayerData{};
  ClearTextStrings();
  ResetPictureFade();
  tools::LevelDescription level = tools::MinimalLevel();
  level.palette = tools::demo::DemoPalette();
  level.depth_cue = tools::demo::DemoDepthCue();
  tools::demo::AddRingObjects(level);
  tools::demo::AddRingFont(level, tools::demo::Colour(tools::demo::kGrey, 31));
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 3; ++k)
      palette_[c][k] = static_cast<uint8_t>(level.palette[c][k] * 255 / 63);
  }
  AddToLevel(level);
  PlaceLevel(1, level);
  CurrentLevel = 1;
  if (path_ == Path::kSoftware) {
    // No board starts with the level: the ring is judged on the back buffer.
    pc::SetFault("msi-init");
  } else {
    // Whatever board an earlier test left running, this one starts as the program does.
    testsupport::ForgetBoard();
    if (path_ == Path::kLowBoard) pc::SetMsiMemorySize(999999);
    // The program's probe comes first, so the start for the game takes the picture store
    // (and, on the small board, runs at 512 x 384).
    ASSERT_EQ(S_InitBoard(), 1);
    S_CloseBoard();
  }
  ASSERT_EQ(S_LoadLevel(LevelFileNames[1], 1), 1) << MessageBuffer;
  ASSERT_EQ(BoardActive, path_ == Path::kSoftware ? 0 : 1);
  ASSERT_EQ(BoardLowResolution, path_ == Path::kLowBoard ? 1 : 0);
  SetInventoryTextColours();
  // The game's last frame under the ring: a band of each hue.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      ScreenRecord.back_buffer[y * 640 + x] = tools::demo::Colour((x / 80) % 8, 8 + (y / 30));
    }
  }
  if (path_ != Path::kSoftware) {
    // On the board the last frame is on the screen, put there as a background picture is.
    ConvertPictureToBoard();
    BlitPicture();
    S_PresentFrame();
  }
}

void RingSessionTest::TearDown() {
  pc::SetFramePresenter({});
  pc::SetFault("msi-init", false);
  if (path_ != Path::kSoftware) {
    S_CloseBoard();
    testsupport::ForgetBoard();
  }
  StopAllSamples();
  // The level's pages, sprites and rooms lie in the arena the fixture gives back: later tests
  // must not draw from them or walk their item lists.
  SpriteTextureCount = 0;
  TexturePageCount = 0;
  RoomCount = 0;
  Rooms = nullptr;
  for (const uint8_t key : {0x01, 0x1C, 0x48, 0x4B, 0x4D, 0x50}) KeyboardState->keys[key] = 0;
  FrontEndTest::TearDown();
}

int RingSessionTest::RunScripted(int mode, std::vector<Step> steps, int frame_limit) {
  frame_ = 0;
  size_t next = 0;
  auto script = std::make_shared<std::vector<Step>>(std::move(steps));
  pc::SetFramePresenter([this, script, &next, frame_limit] {
    ++frame_;
    // One step a frame, so a key pressed by one step is seen before the next lets it go.
    if (next < script->size() && (*script)[next].ready()) (*script)[next++].act();
    // Past the limit Esc is held, which closes any ring that is not the title's.
    if (frame_ > frame_limit) pc::KeyboardPress(0x01, false, true);
  });
  const int result = RunInventory(mode);
  pc::SetFramePresenter({});
  EXPECT_EQ(next, script->size()) << "the script stopped at step " << next;
  EXPECT_LE(frame_, frame_limit);
  return result;
}

void RingSessionTest::Tap(std::vector<Step>& steps, uint8_t scancode, bool extended) {
  steps.push_back({[] { return true; }, [=] { pc::KeyboardPress(scancode, extended, true); }});
  steps.push_back({[] { return true; }, [=] { pc::KeyboardPress(scancode, extended, false); }});
}

void RingSessionTest::Pause(std::vector<Step>& steps, int frames) {
  auto until = std::make_shared<int>(-1);
  steps.push_back({[] { return true; }, [this, until, frames] { *until = frame_ + frames; }});
  steps.push_back({[this, until] { return frame_ >= *until; }, [] {}});
}

void RingSessionTest::Turn(std::vector<Step>& steps, uint8_t arrow, const std::string& text) {
  Tap(steps, arrow, true);
  WaitForText(steps, text);
  Pause(steps, 2);
}

void RingSessionTest::OpenControlsPage(std::vector<Step>& steps) {
  constexpr uint8_t kDownArrow = 0x50, kLeftArrow = 0x4B, kEnterKey = 0x1C;
  WaitForText(steps, "Compass");
  Turn(steps, kDownArrow, "Game");
  Turn(steps, kLeftArrow, "Controls");
  Tap(steps, kEnterKey);
  WaitForText(steps, "Default Keys");
}

void RingSessionTest::Picture(std::vector<Step>& steps, const std::string& name,
                              uint64_t expected) {
  steps.push_back({[] { return true; },
                   [this, name, expected] {
                     EXPECT_TRUE(testsupport::MatchesGolden(name, ScreenRecord.back_buffer, 640,
                                                            480, 640, palette_, expected));
                   }});
}

void RingSessionTest::WaitForText(std::vector<Step>& steps, const std::string& text) {
  steps.push_back({[text] { return SlotsShowing(text) > 0; }, [] {}});
}

int SlotsShowing(const std::string& text) {
  int n = 0;
  for (const TextString& slot : TextStringTable.slots) {
    if ((slot.flags & kTextInUse) && slot.text != nullptr && text == slot.text) ++n;
  }
  return n;
}

void TapKeysOnTexts(std::vector<KeyOnText> keys) {
  struct State {
    std::vector<KeyOnText> keys;
    size_t next = 0;
    int wait = -1;  // frames before the press; -1 while waiting for the text
    bool down = false;
  };
  auto state = std::make_shared<State>();
  state->keys = std::move(keys);
  pc::SetFramePresenter([state] {
    State& st = *state;
    if (st.next >= st.keys.size()) return;
    const KeyOnText& key = st.keys[st.next];
    if (st.down) {
      pc::KeyboardPress(key.scancode, key.extended, false);
      st.down = false;
      st.wait = -1;
      ++st.next;
    } else if (st.wait < 0) {
      if (SlotsShowing(key.text) > 0) st.wait = 16;
    } else if (st.wait-- == 0) {
      pc::KeyboardPress(key.scancode, key.extended, true);
      st.down = true;
    }
  });
}
