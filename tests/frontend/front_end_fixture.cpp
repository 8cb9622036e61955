#include "tests/frontend/front_end_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/ring_pages.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "frontend/title_demo.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "tests/fixtures/board_state.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/pcx_writer.h"
#include "tools/player_figure.h"
#include "world/control.h"
#include "world/level_loader.h"

namespace {

// The user's key layout as the program loads it, taken before any test redefines a key.
const std::array<int16_t, kKeyActions> kLoadedUserLayout = std::to_array(UserKeyLayout);
// The demo turn likewise.
const int32_t kLoadedLastDemoLevel = LastDemoLevel;

}  // namespace

void ForgetFrontEnd() {
  // The start records and the completed-game mark as the program loads them.
  SaveGame = SaveGameBlock{};
  // The rings as the program loads them: built-in objects only, each ring at its first object,
  // the needle at rest, no idle count.
  ResetInventoryItems();
  NeedleAngle = NeedleVelocity = 0;
  IdleCount = IdleFlag = 0;
  InventoryChoice = {-1, 0, 0, 0, 0};
  // Keys as loaded: no redefined key, no conflict, nothing held.
  std::copy(kLoadedUserLayout.begin(), kLoadedUserLayout.end(), UserKeyLayout);
  std::fill(std::begin(KeyConflicts), std::end(KeyConflicts), 0);
  InputFlags = 0;
  // The controls page as it first opens: the default layout, browsing, on its heading.
  ControlsLayoutShown = 0;
  ControlsPageState = 0;
  ControlsSelectedLine = kControlsHeadingLine;
  testsupport::ForgetVolumes();
  LastDemoLevel = kLoadedLastDemoLevel;
  TitleLevelLoaded = 0;
  SavedGameCount = 0;
  // The part of a game frame the control phase carries across levels: a level played
  // before would shift every later frame by up to one.
  FrameAccumulator = 0;
  // Nothing said yet about any file, as at the start of a run.
  ForgetReportedFailures();
}

void FrontEndTest::SetUp() {
  // Whatever board an earlier test left running, with its picture store taken, is gone.
  testsupport::ForgetBoard();
  ForgetFrontEnd();
  pc::InstallMachine();
  pc::SetCurrentDirectoryFolder(current_.path());
  pc::MapDrive('D', drive_.path());
  DataDriveLetter = 'D';
  GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
  GameArena.size = kGameArenaSize;
  game_arena_reset();
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  // A mode group left over from an earlier test would pick another row of modes.
  ScreenRecord.mode_kind = 0;
  S_InitDosLayer(&ScreenRecord, 0x1F);
  ResolutionMode = UserResolutionMode = 1;
  WindowScale = UserWindowScale = 1.0;
  SetupGameWindow();
}

void FrontEndTest::TearDown() {
  S_ShutdownDosLayer();
  std::free(ScreenRecord.back_buffer);
  ScreenRecord.back_buffer = nullptr;
  testsupport::ForgetLevel();
  testsupport::ForgetBoard();
  std::free(GameArena.start);
  GameArena = GameArenaRecord{};
  pc::UnmapDrive('D');
}

void FrontEndTest::PlaceLevel(int n, const tools::LevelDescription& level) const {
  const std::vector<uint8_t> bytes = tools::WriteLevel(level).bytes;
  std::string name = LevelFileNames[n];
  for (char& c : name) c = c == '\\' ? '/' : c;
  drive_.Write(name, std::string(bytes.begin(), bytes.end()));
}

void FrontEndTest::PlacePicture(const std::string& name, uint8_t colour) const {
  const std::vector<uint8_t> pixels(640 * 480, colour);
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i / 3);
  const std::vector<uint8_t> bytes = tools::WritePcx(640, 480, pixels, palette);
  std::string path = name + ".pcx";
  for (char& c : path) c = c == '\\' ? '/' : c;
  drive_.Write(path, std::string(bytes.begin(), bytes.end()));
}

std::string TextStartingWith(const std::string& start) {
  for (const TextString& slot : TextStringTable.slots) {
    if (!(slot.flags & kTextInUse) || !slot.text) continue;
    const std::string text = slot.text;
    if (text.rfind(start, 0) == 0) return text;
  }
  return "";
}

tools::LevelDescription PlayableLevel() {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::AddPlayerFigure(level);
  return level;
}
