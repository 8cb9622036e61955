/*
 * Takes the game through its levels, from loading one to choosing what follows it. PlayLevel shows
 * a level's movie, has StartLevel load it, runs RunGameLoop and returns a request: the title, the
 * finished level's number with kFlowLevelDone, or what the player chose on the ring. CompleteLevel
 * takes a level or cut-scene number, shows the statistics due and returns the next request from
 * kLevelEnds. SaveGame, CurrentLevel, LevelComplete and InventoryChoice carry the state between
 * these steps. A failed start leaves its reason in LevelFailure for ReportLevelFailure.
 */
#include "frontend/level_sequence.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "display/display_layer.h"
#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/movie_requests.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "pc/dosfile.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/screen_modes.h"
#include "render/overlay.h"
#include "render/pictures.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

int32_t CurrentLevel;
// Cleared by ClearLevelState at each start; after the loop, PlayLevel reads it to tell a finished
// level from one ended by a choice on the ring.
int32_t LevelComplete;
int32_t InventoryRequest = kRequestIdle;

// The -1 ends the list for IsLevelSelectable, which has no other bound.
const int16_t PlayableLevelList[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                     12, 13, 14, 15, 16, 17, 18, 19, 20, 21, -1};

// The track StartLevel plays, by level number; 0 means that it starts none. Level 8 gets track 58.
const int16_t LevelMusicTable[kLevelNumbers] = {0,  57, 57, 57, 57, 59, 59, 59, 58, 58, 59,
                                                59, 59, 58, 60, 60, 0,  0,  0,  0,  2,  0};

const char* const LevelTitleTable[kLevelNumbers] = {
    "Training Hall",  "Frozen Pass",      "Wolf Hollow",     "Sunken Cloister",
    "Ashen Gate",     "Lantern Market",   "Drowned Quarter", "Bell Tower",
    "Salt Mines",     "Glass Reservoir",  "Red Canyon",      "Serpent Steps",
    "Hall of Echoes", "Dune Road",        "Buried Pyramid",  "Heart of the Sun",
    "Cut Scene 1",    "Cut Scene 2",      "Cut Scene 3",     "Cut Scene 4",
    "Title",          "Current Position",
};

const uint8_t LevelSecretCounts[kGameLevels] = {0, 3, 3, 5, 3, 4, 3, 3, 3, 2, 3, 3, 1, 3, 3, 3};

namespace {

constexpr int32_t kHealthBarFrames = 100;
constexpr int32_t kPictureFadeSteps = 60;
constexpr int32_t kCreditTicks = 450;
constexpr int32_t kEndMovie = 8;
constexpr int32_t kPrisonMovie = 7;

// The movie played before a level, -1 none.
int32_t LevelMovie(int32_t level) {
  switch (level) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 5:
      return 3;
    case 10:
      return 4;
    case 13:
      return 5;
    case 14:
      return 6;
    default:
      return -1;
  }
}

// The request after the ring ended a level.
int32_t RingChoiceRequest() {
  if (InventoryChoice.chosen_object < 0) return kFlowTitle;
  switch (InventoryChoice.passport_page) {
    case kPassportLoadPage:
      // A slot that cannot be read whole leaves nothing to restore.
      if (!ReadSaveSlot(&SaveGame, kSaveGameBlockBytes, InventoryChoice.slot)) return kFlowTitle;
      return kSavedPositionLevel;
    case kPassportNewGamePage:
      return kFirstGameLevel;
    default:
      return kFlowTitle;
  }
}

void AddStatisticsText(int32_t y, const char* text) {
  TextString* slot = AddTextString(0, y, 0, text);
  SetTextCentreX(slot, 1);
  SetTextCentreY(slot, 1);
}

// Set bits of the secrets found; the field is shifted out as they are counted.
int32_t CountSecretsFound() {
  int32_t count = 0;
  while (SaveGame.secrets_found) {
    count += SaveGame.secrets_found & 1;
    SaveGame.secrets_found >>= 1;
  }
  return count;
}

// What a finished level leads to: the statistics of a level (-1 none) and the next request.
struct LevelEnd {
  int32_t statistics;
  int32_t next;
};
// Indexed by the number of the level or cut-scene just ended. Level 4 shows no statistics and
// leads to cut-scene 16, whose row then shows those of level 4 and goes on to level 5. Level 13
// shows its own first, then cut-scene 18 leads to 14.
constexpr LevelEnd kLevelEnds[] = {
    {-1, kFlowTitleAgain},     // 0
    {1, 2},                    // 1
    {2, 3},                    // 2
    {3, 4},                    // 3
    {-1, kFlowCutscene | 16},  // 4: its statistics follow the cut-scene
    {5, 6},                    // 5
    {6, 7},                    // 6
    {7, 8},                    // 7
    {8, 9},                    // 8
    {-1, kFlowCutscene | 17},  // 9
    {10, 11},                  // 10
    {11, 12},                  // 11
    {12, 13},                  // 12
    {13, kFlowCutscene | 18},  // 13
    {-1, kFlowCutscene | 19},  // 14: the prison movie first
    {15, kFlowTitle},          // 15: then the end sequence
    {4, 5},                    // 16
    {9, 10},                   // 17
    {-1, 14},                  // 18
    {14, 15},                  // 19
};

// The level file LevelFailure is about ("" for a level number that names none).
std::string level_failure_file;

// Keeps why a level did not start, for the caller to tell; 0 for StartLevel to return.
__attribute__((format(printf, 2, 3))) int LevelFailed(std::string file, const char* format, ...) {
  // The name is taken by value, so moving it leaves the caller's string whole; that string's
  // c_str() may be among the arguments still to be formatted.
  level_failure_file = std::move(file);
  std::va_list args;
  va_start(args, format);
  // A message too long for the buffer is cut to fit and still ends in a null.
  std::vsnprintf(LevelFailure, sizeof LevelFailure, format, args);
  va_end(args);
  return 0;
}

}  // namespace

char LevelFailure[256];

void ReportLevelFailure() {
  // The message goes through "%s" because it can hold a path, and a percent sign in that must not
  // be read as a format.
  ReportFileFailure(level_failure_file.c_str(), "%s", LevelFailure);
}

int IsLevelSelectable(int32_t n) {
  for (const int16_t* level = PlayableLevelList; *level >= 0; ++level) {
    if (*level == static_cast<int16_t>(n)) return 1;
  }
  return 0;
}

void ResetLevelStats() {
  SaveGame.secrets_found = 0;
  SaveGame.pickups = 0;
  SaveGame.time_taken = 0;
  SaveGame.kills = 0;
}

// StartLevel runs this before loading, so that flags and counters from the level before do not act
// on the new one.
void ClearLevelState() {
  FlipStatus = 0;
  for (int32_t& flags : FlipGroupFlags) flags = 0;
  for (uint16_t& flags : TrackTriggerFlags) flags = 0;
  // The last music's frame count belongs with its trigger's flags: a count kept from before
  // a restart or a loaded game would end the level before the player has stood there the
  // whole count.
  TrackTriggerCounter = 0;
  // Takes away the loaded bit alone and keeps the type's other flags.
  for (ObjectType& type : ObjectTypeTable) type.flags &= static_cast<uint16_t>(~kObjectLoaded);
  AmmoTextString = nullptr;
  LevelComplete = 0;
  RunningFlipEffect = -1;
  EvasiveGunmanItem = -1;
  FlyingBossTurnOffset = 0;
}

// Returns 1 with the level ready to run, or 0 with the reason in LevelFailure. The number is
// checked first, then the file, then the load, and for a saved game the restore.
int StartLevel(int32_t n) {
  LevelFailure[0] = '\0';
  int32_t level = n == kSavedPositionLevel ? SavedPositionLevelNumber() : n;
  // A level number from a save block or a request is checked before it names a file.
  const bool valid = n == kSavedPositionLevel ? level >= 0 && level <= kLastSavedLevel
                                              : level >= 0 && level < kLevelNumbers;
  // From here on the real level number is used: for kSavedPositionLevel that is the level stored
  // in the save. A bad number becomes the training level, so that CurrentLevel stays a valid table
  // index after the failure.
  CurrentLevel = valid ? level : kTrainingLevel;
  if (!valid) return LevelFailed("", "StartLevel(): Level %d is not a level", level);
  OnLevelStart(CurrentLevel);
  ClearLevelState();
  // Cleared before the load, so that the test of PlayerItem afterwards tells whether this level
  // has a player to set up.
  Player.item_number = -1;
  PlayerItem = nullptr;
  const std::string path = MakeDataPath(LevelFileNames[CurrentLevel]);
  // No file in the level's place (nothing, a folder, a link we do not follow) is a level that
  // does not load. A file that is there but will not open is left to the loader's own stop.
  const int problem = pc::DosOpenProblem(path);
  if (problem == ENOENT) {
    return LevelFailed(path, "StartLevel(): Cannot find file '%s'", path.c_str());
  }
  if (problem == EISDIR || problem == ELOOP || problem == ENODEV) {
    return LevelFailed(path, "StartLevel(): Cannot open file '%s': %s", path.c_str(),
                       pc::DosErrorText(problem));
  }
  if (!LoadLevelByNumber(CurrentLevel)) {
    return LevelFailed(path, "Level %d (%s): %s", CurrentLevel, path.c_str(), MessageBuffer);
  }
  if (PlayerItem) SetupPlayer();
  // The array must exist before ResetEffectPool prepares it.
  Effects = static_cast<Effect*>(
      game_malloc(static_cast<int32_t>(kNumberEffects * sizeof(Effect)), kArenaEffectsArray));
  ResetEffectPool();
  SetupCreatureSlots();
  // The colour searches wait until the load has brought in the level's palette.
  SetInventoryTextColours();
  LightningBlue = FindNearestColour(0, 0, 255);
  LightningWhite = FindNearestColour(255, 255, 255);
  ClearTextStrings();
  ResetPickupDisplay();
  S_PrepareLevelScreen();
  HealthBarTimer = kHealthBarFrames;
  mn_reset_sound_effects();
  // The save is restored onto a level already loaded and set up. One that does not fit fails here,
  // before the level's music starts.
  if (n == kSavedPositionLevel && !RestoreSaveGame()) {
    return LevelFailed(path, "RestoreSaveGame(): The saved game does not fit level %d",
                       CurrentLevel);
  }
  if (LevelMusicTable[CurrentLevel] != 0) PlayMusicTrack(LevelMusicTable[CurrentLevel]);
  Camera.underwater = 0;
  return 1;
}

// Each drawn frame returns the ticks that the next control phase must make up, with 1 for the
// first. The loop ends on the first result that is not 0, and that result goes to the caller.
int32_t RunGameLoop(int demo) {
  InventoryRequest = kRequestIdle;
  InitCamera();
  int32_t ticks = 1;
  int32_t result;
  while ((result = RunControlPhase(ticks, demo)) == 0) ticks = DrawGameFrame();
  StopAllSamples();
  StopMusic();
  // Sets the volume again from the player's step: step 4 gives 105 and step 10 gives 255. Step 0
  // is skipped, since the formula would give 5 for it.
  if (MusicVolumeStep != 0) SetMusicVolume(MusicVolumeStep * 25 + 5);
  return result;
}

int32_t PlayLevel(int32_t n) {
  if (const int32_t movie = LevelMovie(n); movie >= 0) PlayMovieFreeArena(movie, 1);
  CurrentLevel = n;
  TitleLevelLoaded = 0;
  // A saved game brings its own secrets, pick-ups, kills and time, so they are cleared only for a
  // level begun afresh.
  if (n != kSavedPositionLevel) ResetLevelStats();
  // After a failure the slot that was read is forgotten and the game returns to the title with
  // CurrentLevel back on a valid level.
  if (!StartLevel(n)) {
    ReportLevelFailure();
    ForgetReadSaveSlot();
    CurrentLevel = kTrainingLevel;
    return kFlowTitle;
  }
  if (RunGameLoop(0) == kFlowTitle) return kFlowTitle;
  if (LevelComplete) {
    if (CurrentLevel == kTrainingLevel) {
      BlankScreen();
      return kFlowTitle;
    }
    BeginPictureDim(1);
    // Uses CurrentLevel and not n: for a saved game n is kSavedPositionLevel, while StartLevel has
    // put the real level in CurrentLevel.
    return kFlowLevelDone | CurrentLevel;
  }
  BlankScreen();
  return RingChoiceRequest();
}

int32_t CompleteLevel(int32_t n) {
  // The table has rows for 0 to 19; any other number leads to the title.
  if (n < 0 || n >= static_cast<int32_t>(std::size(kLevelEnds))) return kFlowTitle;
  if (n == 14) PlayMovieFreeArena(kPrisonMovie, 1);
  const LevelEnd& end = kLevelEnds[n];
  if (end.statistics >= 0) ShowLevelStatistics(end.statistics);
  // Comes after the statistics, so the last level's figures are seen before the end movie and
  // credits.
  if (n == kLastGameLevel) PlayEndSequence();
  return end.next;
}

// Counts 30 frames to a second and prints tens and units apart to keep leading zeros. 111690
// frames are 3723 seconds, shown as 1:02:03; 2250 frames are 75 seconds, shown as 1:15 with no
// hours.
void FormatTimeTaken(char* text, size_t size, uint32_t frames) {
  const uint32_t seconds = frames / 30;
  const uint32_t hours = seconds / 3600;
  const uint32_t minutes = seconds / 60 % 60;
  const uint32_t rest = seconds % 60;
  if (hours > 0) {
    std::snprintf(text, size, "%s %d:%d%d:%d%d", "TIME TAKEN", static_cast<int>(hours),
                  static_cast<int>(minutes / 10), static_cast<int>(minutes % 10),
                  static_cast<int>(rest / 10), static_cast<int>(rest % 10));
  } else {
    std::snprintf(text, size, "%s %d:%d%d", "TIME TAKEN", static_cast<int>(minutes),
                  static_cast<int>(rest / 10), static_cast<int>(rest % 10));
  }
}

// Shows the page until select is pressed or the idle flag is set, then prepares SaveGame for what
// follows. The title and secret total are looked up only for numbers below kGameLevels, which
// keeps the index inside LevelSecretCounts.
void ShowLevelStatistics(int32_t n) {
  SetGameWindow(ResolutionMode, 1.0);
  ClearTextStrings();
  char text[kTextLength];
  const bool game_level = n >= 0 && n < kGameLevels;
  AddStatisticsText(-50, game_level ? LevelTitleTable[n] : "");
  FormatTimeTaken(text, sizeof text, static_cast<uint32_t>(SaveGame.time_taken));
  AddStatisticsText(70, text);
  std::snprintf(text, sizeof text, "%s %d %s %d", "SECRETS", CountSecretsFound(), "of",
                game_level ? LevelSecretCounts[n] : 0);
  AddStatisticsText(40, text);
  std::snprintf(text, sizeof text, "%s %d", "PICKUPS", SaveGame.pickups);
  AddStatisticsText(10, text);
  std::snprintf(text, sizeof text, "%s %d", "KILLS", SaveGame.kills);
  AddStatisticsText(-20, text);

  // The select press that finished the level must be let go first.
  do {
    pc::WaitForInterrupt();
    ReadInput();
  } while (InputFlags & kInputSelect);
  do {
    S_BeginFrame();
    CopyPicture();
    ReadInput();
    DrawTextStrings();
    S_FlushFrame();
    S_PresentFrame();
  } while (!(InputFlags & kInputSelect) && !IdleFlag);

  if (n != kLastGameLevel) {
    // What the player has now is stored as the start of the next level before that start is set
    // up: after level 3, both calls and level_number use 4.
    StoreLevelStartInfo(n + 1);
    InitLevelStartInfo(n + 1);
    SaveGame.level_number = static_cast<int16_t>(n + 1);
  } else {
    // With the game finished, every game level's start is set up anew and the level number goes
    // back to the first.
    SaveGame.game_completed = 1;
    for (int32_t level = kFirstGameLevel; level <= kLastGameLevel; ++level) {
      InitLevelStartInfo(level);
    }
    SaveGame.level_number = kFirstGameLevel;
  }
  // Clears the available bit alone, so the saved-position entry no longer counts as a start to
  // play from.
  SaveGame.start[kSavedPositionLevel].flags &= static_cast<uint8_t>(~kStartAvailable);
  BlankScreen();
  RestoreGameWindow();
}

// Plays the end movie, then holds each of the four pictures for kCreditTicks, 4 * 450 = 1800 ticks
// of waiting in all. The screen is blanked after each picture, before the next is loaded.
void PlayEndSequence() {
  PlayMovieFreeArena(kEndMovie, 1);
  SetGameWindow(1, 1.0);
  for (const char* picture : {"data\\end", "data\\cred1", "data\\cred2", "data\\cred3"}) {
    LoadPicture(picture);
    S_CopyBackBuffer();
    S_StartPaletteFade(kPictureFadeSteps, GamePalette[0]);
    WaitTicks(kCreditTicks);
    BlankScreen();
  }
  ResetPictureFade();
}
