// A level saved while running and restored over a freshly loaded copy of it: the same
// frames follow; a saved state that does not fit the level is refused with nothing
// applied; random damage to the saved state never takes the restore outside the level.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "tools/player_figure.h"
#include "world/control.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/triggers.h"

namespace {

constexpr int16_t kCreatureKind = 7;  // intelligent, every group saved
constexpr int kCreatures = 3;
constexpr int kFramesBeforeSave = 60;
constexpr int kFramesAfterSave = 300;

// Moves to and fro, turns, animates, loses hit points and dies; one of them flips the map,
// sets a flip group and a camera's flags, another falls and stops being collidable.
void Wanderer(int16_t n) {
  Item& item = Items[n];
  ++item.timer;
  AnimateItem(&item);
  // Animation sets the speed, so the walk is the routine's own.
  item.pos.x += (item.timer % 40 < 20 ? 6 : -6) * n;
  item.pos.z += item.timer % 3 - 1;
  item.pos.y_rot = static_cast<uint16_t>(item.pos.y_rot + 300 * n);
  item.goal_anim_state = static_cast<int16_t>(2 + item.timer / 25 % 3);
  if (item.timer % (n == 1 ? 7 : 45) == 0) --item.hit_points;
  if (n == 2 && item.timer == 40) {
    SwapFlipRooms();
    FlipGroupFlags[3] = 0x3e00;
    LevelCameras[1].flags = 0x1234;
    FlipEffectTimer = 17;
  }
  if (n == 3 && item.timer == 90) {
    item.status |= kStatusGravity;
    item.status &= ~kStatusCollidable;
    item.fall_speed = 12;
  }
  if (item.hit_points <= 0) {
    KillItem(n);
  } else if (n == 3 && item.timer == 200) {
    DeactivateItem(n);
    SetItemStatusField(item, kItemDeactivated);
  }
}

tools::LevelDescription SaveLevel() {
  tools::LevelDescription level = tools::MinimalLevel();
  // Seven keyframes, so the longest animation has a keyframe for every frame.
  const std::vector<int16_t> keyframe = level.frames;
  for (int k = 1; k < 7; ++k)
    level.frames.insert(level.frames.end(), keyframe.begin(), keyframe.end());
  level.anims = {Anim{0, 1, 2, 0, 0, 0, 4, 1, 0, 1, 0, 0, 0},
                 Anim{0, 1, 3, 0, 0, 0, 6, 2, 0, 1, 1, 0, 0},
                 Anim{0, 1, 4, 0, 0, 0, 3, 0, 0, 1, 2, 0, 0}};
  level.changes = {{3, 1, 0}, {4, 1, 1}, {2, 1, 2}};
  level.ranges = {{0, 4, 1, 0}, {0, 6, 2, 0}, {0, 3, 0, 0}};
  level.objects.push_back(ObjectRecord{kCreatureKind, 1, 0, 0, 0, 0});
  level.cameras = {{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0x100}};
  for (int i = 1; i <= kCreatures; ++i) {
    level.items.push_back(ItemRecord{kCreatureKind, 0, 1200 + 400 * i, 0, 1500, 0, 0, 0});
  }
  // The player runs its own states in the saved level: it needs its figure.
  tools::AddPlayerFigure(level);
  return level;
}

class SaveRestore : public testing::Test {
 protected:
  // The level start as the game makes it, with the test's routine for the creatures.
  void StartLevel() {
    ASSERT_EQ(fixture_.Load(level_), 1) << MessageBuffer;
    FlipStatus = 0;
    for (int32_t& flags : FlipGroupFlags) flags = 0;
    for (uint16_t& flags : TrackTriggerFlags) flags = 0;
    RunningFlipEffect = -1;
    FlipEffectTimer = 0;
    effects_.assign(kNumberEffects, Effect{});
    Effects = effects_.data();
    ResetEffectPool();
    SetupCreatureSlots();
    ClearInventoryRings();
    ObjectTypeTable[kCreatureKind].control = Wanderer;
    InventoryRequest = kRequestIdle;
    InventoryChoice.ring_mode = -1;
    FrameAccumulator = 0;
    CurrentLevel = 3;
  }
  void WakeCreatures() {
    for (int16_t n = 1; n <= kCreatures; ++n) {
      ActivateItem(n);
      UnpauseBaddie(n, 1);
      SetItemStatusField(Items[n], kItemActive);
    }
  }
  static std::string Dump() {
    std::string out;
    char line[256];
    for (int i = 0; i < LevelItemCount; ++i) {
      const Item& t = Items[i];
      // A killed item is out of every list and its status is read no more.
      const unsigned status = t.flags & kItemKilled ? 0xdead : t.status;
      std::snprintf(line, sizeof line,
                    "%d: %d %d %d %u %u %u r%d s%d f%d st%d/%d/%d a%d:%d hp%d t%d fl%x s%x fl%d\n",
                    i, t.pos.x, t.pos.y, t.pos.z, t.pos.x_rot, t.pos.y_rot, t.pos.z_rot,
                    t.room_number, t.speed, t.fall_speed, t.current_anim_state, t.goal_anim_state,
                    t.required_anim_state, t.anim_number, t.frame_number, t.hit_points, t.timer,
                    t.flags, status, t.floor);
      out += line;
    }
    std::snprintf(line, sizeof line, "flip %d effect %d/%d groups", FlipStatus, RunningFlipEffect,
                  FlipEffectTimer);
    out += line;
    for (int32_t flags : FlipGroupFlags) out += " " + std::to_string(flags);
    out += " cameras";
    for (int32_t c = 0; c < LevelCameraCount; ++c)
      out += " " + std::to_string(LevelCameras[c].flags);
    return out;
  }
  std::vector<std::string> Run(int frames) {
    std::vector<std::string> dumps;
    for (int f = 0; f < frames; ++f) {
      EXPECT_EQ(RunGameFrameWithInput(0, 0), 0);
      dumps.push_back(Dump());
    }
    return dumps;
  }
  // Runs to the save point and saves; the frames after it are the reference.
  SaveGameBlock SaveMidway(std::vector<std::string>* after) {
    StartLevel();
    WakeCreatures();
    Run(kFramesBeforeSave);
    CreateSaveGame();
    const SaveGameBlock block = SaveGame;
    if (after) *after = Run(kFramesAfterSave);
    return block;
  }

  tools::LevelDescription level_ = SaveLevel();
  testsupport::LevelFixture fixture_;
  std::vector<Effect> effects_;
};

TEST_F(SaveRestore, TheRestoredLevelRunsTheSameFramesAsTheSavedOne) {
  std::vector<std::string> reference;
  const SaveGameBlock block = SaveMidway(&reference);
  // The save point holds a flipped map, a dead creature and a spent flip group.
  EXPECT_NE(reference.front().find("flip 1"), std::string::npos) << reference.front();
  EXPECT_NE(reference.front().find(" 15872 "), std::string::npos) << reference.front();
  EXPECT_EQ(block.level_number, 3);

  StartLevel();
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  const std::vector<std::string> restored = Run(kFramesAfterSave);
  for (int f = 0; f < kFramesAfterSave; ++f) ASSERT_EQ(restored[f], reference[f]) << "frame " << f;
}

// Where the kept groups of the test level lie in the state buffer.
constexpr size_t kFirstItemAt = 4 + 10 + 2 * 2;
constexpr size_t kPlayerItemBytes = 24 + 10 + 2 + 4;
constexpr size_t kCreatureItemBytes = kPlayerItemBytes + 9;
constexpr size_t kFlipEffectAt =
    kFirstItemAt + kPlayerItemBytes + kCreatures * kCreatureItemBytes + 236;

TEST_F(SaveRestore, ANumberThatDoesNotFitTheLevelRefusesTheWholeSave) {
  const SaveGameBlock block = SaveMidway(nullptr);
  struct Case {
    const char* name;
    size_t at;
    int32_t value;
    bool wide;
  };
  const size_t creature = kFirstItemAt + kPlayerItemBytes;
  const Case cases[] = {
      {"room past the last", kFirstItemAt + 18, 1, false},
      {"negative room", creature + 18, -1, false},
      {"animation past the last", kFirstItemAt + 30, 3, false},
      {"negative animation", creature + 30, -1, false},
      {"frame outside its animation", creature + 32, 7, false},
      {"unknown current state", creature + 24, 99, false},
      {"unknown goal state", creature + 26, -3, false},
      {"unknown required state", creature + 28, 100, false},
      {"flip effect past the last", kFlipEffectAt, kFlipEffectCount, true},
      {"flip effect below none", kFlipEffectAt, -2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel();
    const std::string fresh = Dump();
    SaveGame = block;
    SaveGame.state[c.at] = static_cast<uint8_t>(c.value);
    SaveGame.state[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
    if (c.wide) {
      SaveGame.state[c.at + 2] = static_cast<uint8_t>(c.value >> 16);
      SaveGame.state[c.at + 3] = static_cast<uint8_t>(c.value >> 24);
    }
    EXPECT_EQ(RestoreSaveGame(), 0);
    EXPECT_EQ(Dump(), fresh);
  }
  StartLevel();
  SaveGame = block;
  EXPECT_EQ(RestoreSaveGame(), 1);
}

// The slot holders' head, neck, turn, flags and mood come back with their creatures; a mood
// no creature has refuses the save.
TEST_F(SaveRestore, CreatureSlotsKeepTheirRecord) {
  StartLevel();
  WakeCreatures();
  CreatureSlot* slot = CreatureSlotOf(&Items[2]);
  ASSERT_NE(slot, nullptr);
  *slot = CreatureSlot{1234, -567, 910, 0x8001, 2, kMoodStalk, slot->path, slot->target};
  CreateSaveGame();
  const SaveGameBlock block = SaveGame;
  // The mood is the last of the second creature's bytes.
  const size_t mood_at = kFirstItemAt + kPlayerItemBytes + 2 * kCreatureItemBytes - 1;
  EXPECT_EQ(block.state[mood_at], kMoodStalk);

  StartLevel();
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  const CreatureSlot* restored = CreatureSlotOf(&Items[2]);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->head_rotation, 1234);
  EXPECT_EQ(restored->neck_rotation, -567);
  EXPECT_EQ(restored->maximum_turn, 910);
  EXPECT_EQ(restored->flags, 0x8001);
  EXPECT_EQ(restored->mood, kMoodStalk);
  EXPECT_EQ(restored->path.required_box, -1) << "the search starts afresh";
  EXPECT_EQ(CreatureSlotsInUse, kCreatures);

  StartLevel();
  SaveGame = block;
  SaveGame.state[mood_at] = kMoodStalk + 1;
  EXPECT_EQ(RestoreSaveGame(), 0);
}

TEST_F(SaveRestore, TheBossesDropsComeBackWithTheirMusicMarks) {
  struct Case {
    int16_t boss;
    std::vector<int16_t> carried;
    std::vector<int16_t> drops;
    int track;
  };
  const Case cases[] = {
      {27, {}, {}, 53},         {28, {143}, {86, 144, 129}, 55},
      {28, {143, 143}, {}, 55}, {30, {}, {87}, -1},
      {30, {87}, {}, -1},       {31, {}, {86}, 52},
      {32, {}, {85}, 51},       {32, {85}, {}, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boss);
    level_ = SaveLevel();
    level_.objects.push_back(ObjectRecord{c.boss, 1, 0, 0, 0, 0});
    level_.items.push_back(ItemRecord{c.boss, 0, 2000, 0, 2000, 0, 0, kItemOneShot});
    StartLevel();
    const int16_t boss = static_cast<int16_t>(LevelItemCount - 1);
    ObjectTypeTable[c.boss].flags |= kObjectSaveHitPoints | kObjectSaveFlags;
    Items[boss].hit_points = 0;
    Items[boss].flags |= kItemOneShot;
    for (int16_t object : c.carried) AddInventoryItem(object);
    CreateSaveGame();
    const SaveGameBlock block = SaveGame;

    StartLevel();
    ObjectTypeTable[c.boss].flags |= kObjectSaveHitPoints | kObjectSaveFlags;
    // The guns and artefacts come back with the player's start equipment.
    for (int16_t object : c.carried) AddInventoryItem(object);
    SaveGame = block;
    ASSERT_EQ(RestoreSaveGame(), 1);
    std::vector<int16_t> spawned;
    for (int16_t i = Rooms[0].item_number; i != kNoItem; i = Items[i].next_item) {
      if (i >= LevelItemCount) spawned.insert(spawned.begin(), Items[i].object_number);
    }
    EXPECT_EQ(spawned, c.drops);
    for (int track = 0; track < kTrackTriggers; ++track) {
      EXPECT_EQ(TrackTriggerFlags[track] & 0x100, track == c.track ? 0x100 : 0) << track;
    }
  }
}

TEST_F(SaveRestore, CarriedObjectsComeBackFromTheBlock) {
  StartLevel();
  for (int16_t object : {141, 110, 110, 129, 126}) AddInventoryItem(object);
  CreateSaveGame();
  const SaveGameBlock block = SaveGame;
  EXPECT_EQ(block.carried[0], 1);
  EXPECT_EQ(block.carried[2], 2);
  EXPECT_EQ(block.carried[6], 1);
  EXPECT_EQ(block.carried[10], 1);
  StartLevel();
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  for (int k = 0; k < kCarriedObjectCounts; ++k) {
    EXPECT_EQ(CountInventoryItem(kCarriedObjects[k]), block.carried[k]) << kCarriedObjects[k];
  }
}

// Seeded byte damage to a real saved state: the restore refuses it or applies it, and what
// it applies stays inside the level (the sanitizer build watches the memory).
TEST_F(SaveRestore, DamagedStateNeverLeavesTheLevel) {
  const SaveGameBlock block = SaveMidway(nullptr);
  const size_t used = kFlipEffectAt + 8;
  std::mt19937 random(0x73617665);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int restored = 0;
  int refused = 0;
  for (int iteration = 0; iteration < 300 && std::chrono::steady_clock::now() < deadline;
       ++iteration) {
    StartLevel();
    SaveGame = block;
    const int flips = 1 + static_cast<int>(random() % 6);
    for (int f = 0; f < flips; ++f) {
      SaveGame.state[random() % used] = static_cast<uint8_t>(random());
    }
    if (RestoreSaveGame() == 0) {
      ++refused;
      continue;
    }
    ++restored;
    for (int i = 0; i < LevelItemCount; ++i) {
      ASSERT_GE(Items[i].room_number, 0) << iteration;
      ASSERT_LT(Items[i].room_number, RoomCount) << iteration;
      ASSERT_GE(Items[i].anim_number, 0) << iteration;
      ASSERT_LT(Items[i].anim_number, AnimCount) << iteration;
    }
    Run(5);
  }
  EXPECT_GT(restored, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
