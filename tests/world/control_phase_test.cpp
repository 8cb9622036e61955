// The control phase: game frames from ticks, the order of a frame, the demo, the game-over
// and ring requests, and the walk over active items and effects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "pc/keyboard_controller.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "render/overlay.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int16_t kItemKind = 5;
constexpr int16_t kEffectKind = 6;
constexpr uint8_t kKeyF6 = 0x40;

// A screen for the ring the control phase opens, and keys tapped while it is open so that
// each ring closes.
class RingScreen {
 public:
  RingScreen() {
    pc::InstallMachine();
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
    ScreenRecord.mode_kind = 0;
    S_InitDosLayer(&ScreenRecord, 0x1F);
    ResolutionMode = UserResolutionMode = 1;
    WindowScale = UserWindowScale = 1.0;
    SetupGameWindow();
    // Counted from each ring's first frame: Esc leaves a ring with nothing chosen; the
    // game-over ring ignores it and is left by Enter on the passport's last page.
    pc::SetFramePresenter([this] {
      if (!InventoryChoice.ring_open) {
        frame_ = 0;
        return;
      }
      const uint8_t key = InventoryChoice.ring_mode == kRingGameOver ? 0x1C : 0x01;
      const int beat = ++frame_ % 20;
      if (beat == 0 || beat == 1) pc::KeyboardPress(key, false, beat == 0);
    });
  }
  ~RingScreen() {
    pc::SetFramePresenter({});
    S_ShutdownDosLayer();
    // The tests after this one read the keyboard record as the ring left it.
    for (const uint8_t key : {0x01, 0x1C}) KeyboardState->keys[key] = 0;
    KeyboardState->held_count = 0;
    std::free(ScreenRecord.back_buffer);
    ScreenRecord.back_buffer = nullptr;
  }
  RingScreen(const RingScreen&) = delete;
  RingScreen& operator=(const RingScreen&) = delete;

 private:
  int frame_ = 0;
};

std::vector<std::pair<std::string, int16_t>> calls;
// What an item's routine does besides recording: (item, action) pairs for this frame.
int16_t deactivate_self = kNoItem;
int16_t activate_on_call = kNoItem;
int16_t kill_self = kNoItem;
int16_t free_effect_self = kNoItem;

void ItemControl(int16_t item) {
  calls.emplace_back("item", item);
  if (item == deactivate_self) {
    DeactivateItem(item);
    if (activate_on_call != kNoItem) ActivateItem(activate_on_call);
  }
  if (item == kill_self) KillItem(item);
}

void EffectControl(int16_t fx) {
  calls.emplace_back("fx", fx);
  if (fx == free_effect_self) FreeEffect(fx);
}

std::vector<uint8_t> DemoBytes(const std::vector<int32_t>& words) {
  std::vector<uint8_t> bytes;
  for (const int32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

class ControlPhase : public testing::Test {
 protected:
  void SetUp() override {
    tools::LevelDescription level = tools::MinimalLevel();
    level.objects.push_back(ObjectRecord{kItemKind, 1, 0, 0, 0, 0});
    level.objects.push_back(ObjectRecord{kEffectKind, 1, 0, 0, 0, 0});
    level.demo = DemoBytes({5, 0x40, 0, -1});
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    ObjectTypeTable[kItemKind].control = ItemControl;
    ObjectTypeTable[kEffectKind].control = EffectControl;
    effects_.resize(kNumberEffects);
    Effects = effects_.data();
    ResetEffectPool();
    Player = PlayerData{};
    InventoryRequest = kRequestIdle;
    InventoryChoice.ring_mode = -1;
    HealthBarTimer = 100;
    SaveGame.time_taken = 0;
    calls.clear();
  }

  static int16_t NewActiveItem() {
    const int16_t n = SpawnItemAt(0, kItemKind);
    ActivateItem(n);
    return n;
  }

  testsupport::LevelFixture fixture_;
  std::vector<Effect> effects_;
};

TEST_F(ControlPhase, TicksBecomeGameFramesAtTwoTicksAFrameWithACap) {
  struct Case {
    std::vector<int32_t> ticks;
    std::vector<int32_t> frames;
  };
  const Case cases[] = {
      {{2, 2, 2}, {2, 1, 1}},        // from 0 the first call runs one frame more
      {{1, 1, 1, 1}, {1, 1, 0, 1}},  // steady state: two single ticks make one frame
      {{2, 3, 1}, {2, 1, 1}},        // a half frame is carried to the next call
      {{10}, {6}},
      {{2, 10}, {2, 5}},
      {{2, 11}, {2, 5}},  // more than 10 ticks count as 10
      {{2, 25}, {2, 5}},
      {{2, 0}, {2, 0}},
      {{0}, {1}},  // the accumulator at 0 is a whole frame due
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ticks));
    FrameAccumulator = 0;
    std::vector<int32_t> frames;
    for (const int32_t t : c.ticks) {
      const int32_t before = SaveGame.time_taken;
      ASSERT_EQ(RunControlPhase(t, 0), 0);
      frames.push_back(SaveGame.time_taken - before);
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_LT(FrameAccumulator, 0);
    EXPECT_GE(FrameAccumulator, -0x10000);
  }
}

TEST_F(ControlPhase, EachFrameCountsTheTimeAndTheHealthBar) {
  FrameAccumulator = 0;
  ASSERT_EQ(RunControlPhase(6, 0), 0);  // four frames
  EXPECT_EQ(SaveGame.time_taken, 4);
  EXPECT_EQ(HealthBarTimer, 96);
}

TEST_F(ControlPhase, FrameThatEndsTheLoopStaysOwed) {
  FrameAccumulator = 0;
  LevelComplete = 1;
  EXPECT_EQ(RunControlPhase(2, 0), 1);
  EXPECT_EQ(FrameAccumulator, 0x10000);
  EXPECT_EQ(SaveGame.time_taken, 0);
  LevelComplete = 0;
  EXPECT_EQ(RunControlPhase(0, 0), 0);
  EXPECT_EQ(SaveGame.time_taken, 2);
}

TEST_F(ControlPhase, FrameEndsEarlyForTheLevelTheIdleFlagAndTheDemo) {
  struct Case {
    const char* name;
    int32_t level_complete, idle;
    int demo;
    uint8_t keys_held;
    int result;
    int32_t input_after;  // the frame's input word
  };
  const Case cases[] = {
      {"LevelComplete", 1, 0, 0, 0, 1, 0x1234},  // before the input is read
      {"Idle", 0, 1, 0, 0, 0x100, 0x77},
      {"DemoKeyHeld", 0, 0, 1, 1, 1, 0x77},
      {"Demo", 0, 0, 1, 0, 0, 5},  // the recorded word replaces the input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelComplete = c.level_complete;
    IdleFlag = c.idle;
    KeyboardState->held_count = c.keys_held;
    DemoReadPosition = 0;
    InputFlags = 0x1234;
    SaveGame.time_taken = 0;
    EXPECT_EQ(RunGameFrameWithInput(c.demo, 0x77), c.result);
    EXPECT_EQ(InputFlags, c.input_after);
    EXPECT_EQ(SaveGame.time_taken, c.result == 0 ? 1 : 0);
  }
}

TEST_F(ControlPhase, DemoPlaysItsWordsAndEndsWithTheRecording) {
  NewActiveItem();
  std::vector<int32_t> seen;
  int result = 0;
  for (int frame = 0; frame < 5 && result == 0; ++frame) {
    result = RunGameFrameWithInput(1, kInputForward);
    if (result == 0) seen.push_back(InputFlags);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 0x40, 0}));
  EXPECT_EQ(calls.size(), 3u);  // the items ran in the three played frames only
}

TEST_F(ControlPhase, GameOverRingAfterDeath) {
  const RingScreen screen;
  struct Case {
    const char* name;
    int16_t death_count;
    int32_t input;
    int32_t request;
    int demo;
    int result;
    int32_t request_after;
    int32_t ring_mode;  // -1 when the ring did not open
  };
  const Case cases[] = {
      {"JustDead", 61, 0, kRequestIdle, 0, 0, kRequestIdle, -1},
      {"KeyAfterSixtyFrames", 61, kInputJump, kRequestIdle, 0, 0, kRequestGameOver, -1},
      {"KeyTooSoon", 60, kInputJump, kRequestIdle, 0, 0, kRequestIdle, -1},
      {"LongDead", 301, 0, kRequestIdle, 0, 0, kRequestGameOver, -1},
      {"NotYetLong", 300, 0, kRequestIdle, 0, 0, kRequestIdle, -1},
      // The game-over ring is left only by choosing a passport page: its result ends the loop.
      {"RingDue", 301, 0, kRequestGameOver, 0, 1, kRequestIdle, kRingGameOver},
      {"RingDueAlive", 0, 0, kRequestGameOver, 0, 1, kRequestIdle, kRingGameOver},
      {"DemoEnds", 301, 0, kRequestIdle, 1, 1, kRequestIdle, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player.death_count = c.death_count;
    InventoryRequest = c.request;
    InventoryChoice.ring_mode = -1;
    DemoReadPosition = 2;  // the demo's word is 0
    const int32_t input = c.demo ? 0 : c.input;
    EXPECT_EQ(RunGameFrameWithInput(c.demo, input), c.result);
    EXPECT_EQ(InventoryRequest, c.request_after);
    EXPECT_EQ(InventoryChoice.ring_mode, c.ring_mode);
  }
}

TEST_F(ControlPhase, DeathThenKeyOpensTheGameOverRingOneFrameLater) {
  const RingScreen screen;
  Player.death_count = 61;
  EXPECT_EQ(RunGameFrameWithInput(0, 0), 0);
  EXPECT_EQ(InventoryChoice.ring_mode, -1);
  EXPECT_EQ(RunGameFrameWithInput(0, kInputAction), 0);
  EXPECT_EQ(InventoryChoice.ring_mode, -1);
  EXPECT_EQ(RunGameFrameWithInput(0, 0), 1);
  EXPECT_EQ(InventoryChoice.ring_mode, kRingGameOver);
  EXPECT_EQ(InventoryRequest, kRequestIdle);
}

TEST_F(ControlPhase, RingKeysAskForTheRingAndItOpensNextFrame) {
  const RingScreen screen;
  struct Case {
    const char* name;
    int16_t death_count;
    int32_t input;
    int32_t request_after;
    int32_t ring_mode;  // opened on the next frame, -1 none
  };
  const Case cases[] = {
      {"Inventory", 0, kInputInventory, kRequestRing, kRingGame},
      {"Load", 0, kInputLoad, kRequestLoadRing, kRingLoad},
      {"Save", 0, kInputSave, kRequestSaveRing, kRingSave},
      {"LoadBeforeSave", 0, kInputLoad | kInputSave, kRequestLoadRing, kRingLoad},
      {"OtherKeys", 0, kInputForward | kInputSelect, kRequestIdle, -1},
      {"Dying", 5, kInputInventory, kRequestIdle, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player.death_count = c.death_count;
    InventoryRequest = kRequestIdle;
    InventoryChoice.ring_mode = -1;
    EXPECT_EQ(RunGameFrameWithInput(0, c.input), 0);
    EXPECT_EQ(InventoryRequest, c.request_after);
    EXPECT_EQ(InventoryChoice.ring_mode, -1);
    EXPECT_EQ(RunGameFrameWithInput(0, 0), 0);
    EXPECT_EQ(InventoryChoice.ring_mode, c.ring_mode);
    EXPECT_EQ(InventoryRequest, kRequestIdle);
  }
}

TEST_F(ControlPhase, HeldLoadKeyReachesTheRingThroughTheKeyboard) {
  Player.death_count = 0;
  InventoryRequest = kRequestIdle;
  InventoryChoice.ring_mode = -1;
  KeyboardState->keys[kKeyF6] = 1;
  Player.death_count = 0;  // alive, whatever the test before left
  FrameAccumulator = 0;
  EXPECT_EQ(RunControlPhase(1, 0), 0);  // one frame: the request
  EXPECT_EQ(InventoryRequest, kRequestLoadRing);
  EXPECT_EQ(InventoryChoice.ring_mode, -1);
  KeyboardState->keys[kKeyF6] = 0;
  const RingScreen screen;
  EXPECT_EQ(RunControlPhase(1, 0), 0);  // the next: the ring
  EXPECT_EQ(InventoryChoice.ring_mode, kRingLoad);
  EXPECT_EQ(InventoryRequest, kRequestIdle);
}

TEST_F(ControlPhase, ItemsThenEffectsRunAndMayLeaveTheListsAsTheyGo) {
  const int16_t a = NewActiveItem();
  const int16_t b = NewActiveItem();
  const int16_t c = NewActiveItem();
  const int16_t d = SpawnItemAt(0, kItemKind);
  const int16_t quiet = SpawnItemAt(0, kItemKind);  // never activated
  const int16_t e = AllocEffect(0);
  const int16_t f = AllocEffect(0);
  Effects[e].object_number = kEffectKind;
  Effects[f].object_number = kEffectKind;
  deactivate_self = b;
  activate_on_call = d;
  free_effect_self = f;
  ASSERT_EQ(RunGameFrameWithInput(0, 0), 0);
  // Lists run from their heads, the newest first; d joined at the head during the walk.
  using Calls = std::vector<std::pair<std::string, int16_t>>;
  EXPECT_EQ(calls, (Calls{{"item", c}, {"item", b}, {"item", a}, {"fx", f}, {"fx", e}}));
  calls.clear();
  deactivate_self = kNoItem;
  kill_self = c;
  ASSERT_EQ(RunGameFrameWithInput(0, 0), 0);
  EXPECT_EQ(calls, (Calls{{"item", d}, {"item", c}, {"item", a}, {"fx", e}}));
  calls.clear();
  ASSERT_EQ(RunGameFrameWithInput(0, 0), 0);
  EXPECT_EQ(calls, (Calls{{"item", d}, {"item", a}, {"fx", e}}));
  EXPECT_NE(quiet, kNoItem);
}

TEST_F(ControlPhase, ChosenInputFrameRunsTheSameFrame) {
  NewActiveItem();
  FrameAccumulator = 0;
  ASSERT_EQ(RunControlPhase(1, 0), 0);
  const auto through_phase = calls;
  const int32_t time = SaveGame.time_taken;
  calls.clear();
  ASSERT_EQ(RunGameFrameWithInput(0, kInputForward | kInputWalk), 0);
  EXPECT_EQ(calls, through_phase);
  EXPECT_EQ(SaveGame.time_taken, time + 1);
  EXPECT_EQ(InputFlags, kInputForward | kInputWalk);
}

}  // namespace
