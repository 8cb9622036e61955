/*
 * Runs the title menu and turns its outcome into a request for the game flow, and plays demos in
 * which recorded words stand in for the player's input. A demo loads its level, has
 * SetupDemoPlayer take the placement words, then runs the game loop. ReadDemoInput goes on from
 * the same DemoReadPosition, so placement has to come first.
 */
#include "frontend/title_demo.h"

#include "base/byte_reader.h"
#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/pictures.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

// Indexed by level number, so levels 2 and 3 have recordings. NextDemoLevel needs at least one
// non-zero entry in its range, or its search never ends.
const uint8_t DemoLevelFlags[kGameLevels] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
int32_t LastDemoLevel = 1;

namespace {

constexpr int16_t kTitleMusic = 2;
constexpr int32_t kDemoTextFlashRate = 20;

// The recorded word at `index`; the end marker past the buffer.
int32_t DemoWord(int32_t index) {
  if (!DemoBuffer || index < 0 || index >= kDemoWords) return kDemoEnd;
  ByteReader recorded(DemoBuffer + 4 * index, 4);
  return recorded.I32();
}

void SeedBothRandoms() {
  SeedDrawRandom(kDemoSeed);
  SeedControlRandom(kDemoSeed);
}

// The level after `level` that has a recording, counting 1 to 15 round.
int32_t NextDemoLevel(int32_t level) {
  // From 1 this gives 2, and from 2 it gives 3; from 3 it runs past the last level, wraps to 1 and
  // stops at 2.
  do {
    if (++level < kFirstGameLevel || level > kLastGameLevel) level = kFirstGameLevel;
  } while (!DemoLevelFlags[level]);
  return level;
}

}  // namespace

int32_t TitleScreen() {
  ClearTextStrings();
  SetGameWindow(1, 1.0);
  LoadPicture("data\\titleh");
  IdleCount = 0;
  if (!TitleLevelLoaded) {
    // Without the title level there is no ring to choose from: a failure, not a quit.
    if (!StartLevel(kTitleLevel)) FatalExit(LevelFailure);
    TitleLevelLoaded = 1;
  } else {
    PlayMusicTrack(kTitleMusic);
  }
  RunInventory(kRingTitle);
  BlankScreen();
  StopMusic();
  // Tested before the menu choice, and cleared so that the next title does not go straight to a
  // demo.
  if (IdleFlag) {
    IdleFlag = 0;
    return kFlowDemo;
  }
  if (InventoryChoice.chosen_object == kTrainingObject) return kTrainingLevel;
  if (InventoryChoice.chosen_object != kPassportObject) return kFlowQuit;
  switch (InventoryChoice.passport_page) {
    case kPassportLoadPage:
      // A slot that cannot be read whole leaves nothing to restore.
      if (!ReadSaveSlot(&SaveGame, kSaveGameBlockBytes, InventoryChoice.slot)) return kFlowTitle;
      return kSavedPositionLevel;
    case kPassportNewGamePage:
      ResetLevelStartInfo();
      return kFirstGameLevel;
    default:
      return kFlowQuit;
  }
}

int32_t StartDemo() {
  LevelComplete = 0;
  // Stored before the load, so a level that fails to load is passed over next time.
  const int32_t level = LastDemoLevel = NextDemoLevel(LastDemoLevel);
  LevelStartRecord& record = SaveGame.start[level];
  const LevelStartRecord kept = record;
  record.pistol_ammo = 1000;
  record.gun_status = 0;
  record.gun_type = 1;
  record.flags |= kStartAvailable | kStartPistols;
  SeedBothRandoms();
  if (!StartLevel(level)) {
    ReportLevelFailure();
    return kFlowTitle;
  }
  // The demo level has replaced the title level, so the next TitleScreen must load it again, not
  // just restart its music.
  TitleLevelLoaded = 0;
  SetupDemoPlayer();
  SeedBothRandoms();

  TextString* text = AddTextString(0, Viewport.bottom / 2 - 16, 0, "Demo Mode");
  SetTextFlash(text, 1, kDemoTextFlashRate);
  SetTextCentreY(text, 1);
  SetTextCentreX(text, 1);
  RunGameLoop(1);
  RemoveTextString(text);
  record = kept;
  BlankScreen();
  return kFlowTitle;
}

void SetupDemoPlayer() {
  int32_t word[kDemoPlacementWords];
  // Taken even when there is no player, so that the position still moves past all seven words to
  // the first input word.
  for (int32_t k = 0; k < kDemoPlacementWords; ++k) word[k] = DemoWord(DemoReadPosition + k);
  DemoReadPosition += kDemoPlacementWords;
  // A level without a player has nobody to place.
  if (!PlayerItem) return;
  Item& player = *PlayerItem;
  player.pos.x = word[0];
  player.pos.y = word[1];
  player.pos.z = word[2];
  player.pos.x_rot = static_cast<uint16_t>(word[3]);
  player.pos.y_rot = static_cast<uint16_t>(word[4]);
  player.pos.z_rot = static_cast<uint16_t>(word[5]);
  // A room the level does not have leaves the player where the level put it.
  const int16_t room = static_cast<int16_t>(word[6]);
  if (room != player.room_number && room >= 0 && room < RoomCount) {
    MoveItemToRoom(static_cast<int16_t>(PlayerItem - Items), room);
  }
  // FindSector gets a copy, so the player's own room number is not changed through the pointer.
  int16_t sector_room = player.room_number;
  const Sector* sector = FindSector(player.pos.x, player.pos.y, player.pos.z, &sector_room);
  player.floor = GetHeight(sector, player.pos.x, player.pos.y, player.pos.z);
}

void ReadDemoInput() {
  const int32_t word = DemoWord(DemoReadPosition);
  // The position stays on the end marker, so a further call yields -1 again.
  if (word != kDemoEnd && DemoReadPosition < kDemoWords) ++DemoReadPosition;
  InputFlags = word;
}
