// A level saved while running and restored over a freshly loaded copy of it: the same
// frames follow; a saved state that does not fit the level is refused with nothing
// applied; random damage to the saved state never takes the restore outside the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "frontend/save_slot_file.h"
#include "pc/drives.h"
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
#include "world/player/gun_kinds.h"
#include "world/player/player.h"
#include "world/player/player_image.h"
#include "world/player/weapons.h"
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
    // The kind's own start-up puts it into a frame its figure here does not have.
    for (int16_t n = 0; n < LevelItemCount; ++n) {
      if (Items[n].object_number == kCreatureKind) {
        Items[n].frame_number = Anims[Items[n].anim_number].first_frame;
      }
    }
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

// Where an item's fields lie in its kept groups.
constexpr size_t kItemXAt = 0, kItemZAt = 8, kItemRoomAt = 18, kItemAnimAt = 30, kItemFrameAt = 32;

// A second room beside the first, well away from where the creatures walk.
tools::LevelDescription TwoRoomLevel() {
  tools::LevelDescription level = SaveLevel();
  tools::LevelRoom beside = level.rooms[0];
  beside.x = 8 * 1024;
  level.rooms.push_back(beside);
  return level;
}

// A kept position must lie in its room's grid and a kept animation must be one of the
// item's own object: on the grid's edges the save is taken, one unit past them, in another
// room or in another object's animation it is refused with nothing applied.
TEST_F(SaveRestore, AnItemIsTakenOnlyInsideItsRoomAndInItsOwnAnimations) {
  level_ = TwoRoomLevel();
  const SaveGameBlock block = SaveMidway(nullptr);
  const Room& room = Rooms[0];
  const int32_t x_end = room.x + room.x_sectors * 1024, z_end = room.z + room.z_sectors * 1024;
  const int32_t player_first = ObjectTypeTable[0].anim_index;
  const int32_t own_last = ObjectAnimEnd(kCreatureKind) - 1;
  struct Field {
    size_t at;
    int32_t value;
    bool wide;
  };
  struct Case {
    const char* name;
    size_t item_at;
    std::vector<Field> fields;
    bool taken;
  };
  const size_t player = kFirstItemAt, creature = kFirstItemAt + kPlayerItemBytes;
  const Case cases[] = {
      {"x on the near edge", creature, {{kItemXAt, room.x, true}}, true},
      {"x one unit before the grid", creature, {{kItemXAt, room.x - 1, true}}, false},
      {"x on the far edge", creature, {{kItemXAt, x_end - 1, true}}, true},
      {"x one unit past the grid", creature, {{kItemXAt, x_end, true}}, false},
      {"z on the near edge", creature, {{kItemZAt, room.z, true}}, true},
      {"z one unit before the grid", creature, {{kItemZAt, room.z - 1, true}}, false},
      {"z on the far edge", creature, {{kItemZAt, z_end - 1, true}}, true},
      {"z one unit past the grid", creature, {{kItemZAt, z_end, true}}, false},
      {"the player past the grid", player, {{kItemXAt, x_end, true}}, false},
      {"x far out", creature, {{kItemXAt, INT32_MIN, true}}, false},
      {"in the room beside", creature, {{kItemRoomAt, 1, false}}, false},
      {"in the room beside, at a place of it",
       creature,
       {{kItemRoomAt, 1, false}, {kItemXAt, 8 * 1024 + 1500, true}},
       true},
      {"the creature's own last animation",
       creature,
       {{kItemAnimAt, own_last, false}, {kItemFrameAt, Anims[own_last].first_frame, false}},
       true},
      {"the creature in the player's animation",
       creature,
       {{kItemAnimAt, player_first, false}, {kItemFrameAt, Anims[player_first].first_frame, false}},
       false},
      {"the player in the creature's animation",
       player,
       {{kItemAnimAt, own_last, false}, {kItemFrameAt, Anims[own_last].first_frame, false}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel();
    const std::string fresh = Dump();
    SaveGame = block;
    for (const Field& f : c.fields) {
      uint8_t* const at = SaveGame.state + c.item_at + f.at;
      at[0] = static_cast<uint8_t>(f.value);
      at[1] = static_cast<uint8_t>(f.value >> 8);
      if (f.wide) {
        at[2] = static_cast<uint8_t>(f.value >> 16);
        at[3] = static_cast<uint8_t>(f.value >> 24);
      }
    }
    const SaveGameBlock offered = SaveGame;
    if (c.taken) {
      EXPECT_EQ(RestoreSaveGame(), 1);
    } else {
      EXPECT_EQ(RestoreSaveGame(), 0);
      EXPECT_EQ(Dump(), fresh);
      EXPECT_EQ(EncodeSaveBlock(SaveGame), EncodeSaveBlock(offered)) << "the block untouched";
    }
  }
}

// Where the player's record lies in the state buffer, and its fields in the record.
constexpr size_t kPlayerAt = kFlipEffectAt - 236;
constexpr size_t kGunStatusAt = 2, kGunTypeAt = 4, kRequestGunAt = 6, kWaterStatusAt = 10;
constexpr size_t kHitFrameAt = 14, kHitDirectionAt = 16, kAirAt = 18, kDeathCountAt = 22;
constexpr size_t kLeftArmAt = 120, kRightArmAt = 136, kArmFrameAt = 4, kArmLockAt = 6,
                 kArmFlashAt = 14;
constexpr size_t kAmmoAt = 152, kAmmoBytes = 12;

void PutI16(uint8_t* at, int32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutI32(uint8_t* at, int32_t value) {
  PutI16(at, value);
  PutI16(at + 2, value >> 16);
}

int16_t GetI16(const uint8_t* at) {
  return static_cast<int16_t>(at[0] | at[1] << 8);
}

int32_t LongestFlash() {
  int32_t longest = 0;
  for (const WeaponInfo& weapon : WeaponTable)
    longest = std::max<int32_t>(longest, weapon.flash_time);
  return longest;
}

// Each number of the player's record the game reads as a kind, a count or a place, at the
// ends of what the game gives it and one step past: the first restore, the second refuses the
// whole save and leaves the level as loaded.
TEST_F(SaveRestore, ThePlayersNumbersAreTakenOnlyInsideTheirLimits) {
  const SaveGameBlock block = SaveMidway(nullptr);
  const int32_t last_pistol_frame = kPistolRecoil + WeaponTable[kGunPistols].recoil_frame - 1;
  const int32_t last_shotgun_frame = kShotgunLowerEnd - 1;
  struct Case {
    const char* name;
    size_t at;  // in the player's record
    int32_t value;
    bool wide;
    int16_t gun_type;
    bool taken;
  };
  const Case cases[] = {
      {"gun asked for: shotgun", kRequestGunAt, kGunShotgun, false, kGunPistols, true},
      {"gun asked for: none", kRequestGunAt, kGunNone, false, kGunPistols, true},
      {"gun asked for: 5", kRequestGunAt, 5, false, kGunPistols, false},
      {"gun asked for: -1", kRequestGunAt, -1, false, kGunPistols, false},
      {"gun asked for: 32767", kRequestGunAt, 32767, false, kGunPistols, false},
      {"gun asked for: -32768", kRequestGunAt, -32768, false, kGunPistols, false},
      {"gun status: ready", kGunStatusAt, kGunReady, false, kGunPistols, true},
      {"gun status: 5", kGunStatusAt, 5, false, kGunPistols, false},
      {"gun status: -1", kGunStatusAt, -1, false, kGunPistols, false},
      {"water status: surface", kWaterStatusAt, kAtSurface, false, kGunPistols, true},
      {"water status: 3", kWaterStatusAt, 3, false, kGunPistols, false},
      {"hit frame 34", kHitFrameAt, 34, false, kGunPistols, true},
      {"hit frame 35", kHitFrameAt, 35, false, kGunPistols, false},
      {"hit frame -1", kHitFrameAt, -1, false, kGunPistols, false},
      {"hit from side 3", kHitDirectionAt, 3, false, kGunPistols, true},
      {"lightning flinch 4", kHitDirectionAt, 4, false, kGunPistols, true},
      {"lightning flinch 5", kHitDirectionAt, kLastHitDirection, false, kGunPistols, true},
      // Any other direction is drawn as direction 0, and any below 0 as no hit.
      {"hit direction 6", kHitDirectionAt, kLastHitDirection + 1, false, kGunPistols, true},
      {"hit direction 32767", kHitDirectionAt, 32767, false, kGunPistols, true},
      {"not hit", kHitDirectionAt, -1, false, kGunPistols, true},
      {"hit direction -2", kHitDirectionAt, -2, false, kGunPistols, true},
      {"hit direction -32768", kHitDirectionAt, -32768, false, kGunPistols, true},
      {"air run out", kAirAt, -1, false, kGunPistols, true},
      {"air full", kAirAt, kFullAir, false, kGunPistols, true},
      {"air past full", kAirAt, kFullAir + 1, false, kGunPistols, false},
      {"air -2", kAirAt, -2, false, kGunPistols, false},
      {"death count -1", kDeathCountAt, -1, false, kGunPistols, false},
      {"left arm's last pistol frame", kLeftArmAt + kArmFrameAt, last_pistol_frame, false,
       kGunPistols, true},
      {"left arm past the pistol frames", kLeftArmAt + kArmFrameAt, last_pistol_frame + 1, false,
       kGunPistols, false},
      {"left arm frame 127", kLeftArmAt + kArmFrameAt, 127, false, kGunPistols, false},
      {"left arm frame -1", kLeftArmAt + kArmFrameAt, -1, false, kGunPistols, false},
      {"right arm frame 32767", kRightArmAt + kArmFrameAt, 32767, false, kGunPistols, false},
      {"right arm frame -32768", kRightArmAt + kArmFrameAt, -32768, false, kGunPistols, false},
      {"right arm's last shotgun frame", kRightArmAt + kArmFrameAt, last_shotgun_frame, false,
       kGunShotgun, true},
      {"right arm past the shotgun frames", kRightArmAt + kArmFrameAt, last_shotgun_frame + 1,
       false, kGunShotgun, false},
      {"left arm locked", kLeftArmAt + kArmLockAt, 1, false, kGunPistols, true},
      {"left arm lock 2", kLeftArmAt + kArmLockAt, 2, false, kGunPistols, false},
      {"right arm lock -1", kRightArmAt + kArmLockAt, -1, false, kGunPistols, false},
      {"longest flash", kRightArmAt + kArmFlashAt, LongestFlash(), false, kGunPistols, true},
      {"flash past the longest", kRightArmAt + kArmFlashAt, LongestFlash() + 1, false, kGunPistols,
       false},
      {"flash -1", kLeftArmAt + kArmFlashAt, -1, false, kGunPistols, false},
      // The pistols' rounds are set to 1000 before every shot.
      {"pistol rounds -1", kAmmoAt, -1, true, kGunPistols, true},
      {"pistol rounds -2147483648", kAmmoAt, INT32_MIN, true, kGunPistols, true},
      {"magnum rounds 0", kAmmoAt + kAmmoBytes, 0, true, kGunPistols, true},
      {"magnum rounds -1", kAmmoAt + kAmmoBytes, -1, true, kGunPistols, false},
      {"uzi rounds -2147483648", kAmmoAt + 2 * kAmmoBytes, INT32_MIN, true, kGunPistols, false},
      {"shotgun rounds -1", kAmmoAt + 3 * kAmmoBytes, -1, true, kGunPistols, false},
      {"pistol hits -1", kAmmoAt + 4, -1, true, kGunPistols, false},
      {"shotgun misses -1", kAmmoAt + 3 * kAmmoBytes + 8, -1, true, kGunPistols, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel();
    const std::string fresh = Dump();
    const PlayerImage before = EncodePlayerData(Player);
    SaveGame = block;
    uint8_t* const player = SaveGame.state + kPlayerAt;
    PutI16(player + kGunTypeAt, c.gun_type);
    PutI16(player + kRequestGunAt, c.gun_type);
    if (c.wide) {
      PutI32(player + c.at, c.value);
    } else {
      PutI16(player + c.at, c.value);
    }
    if (c.taken) {
      ASSERT_EQ(RestoreSaveGame(), 1);
      const PlayerImage after = EncodePlayerData(Player);
      EXPECT_EQ(GetI16(after.data() + c.at), static_cast<int16_t>(c.value));
    } else {
      EXPECT_EQ(RestoreSaveGame(), 0);
      EXPECT_EQ(Dump(), fresh);
      EXPECT_EQ(EncodePlayerData(Player), before);
    }
  }
}

// Saved with the map flipped, a room has its flip room's grid: here room 0 flips to a room
// one square narrower along x, so a place on the last square of room 0 is no longer in it.
TEST_F(SaveRestore, ThePlaceOfAnItemSavedOnAFlippedMapIsTheFlipRooms) {
  level_ = SaveLevel();
  tools::LevelRoom narrow = level_.rooms[0];
  narrow.x_sectors = 3;
  narrow.sectors.resize(static_cast<size_t>(narrow.x_sectors * narrow.z_sectors));
  level_.rooms.push_back(narrow);
  level_.rooms[0].flipped_room = 1;
  const SaveGameBlock block = SaveMidway(nullptr);
  ASSERT_EQ(FlipStatus, 1) << "saved on the flipped map";
  const size_t creature_x = kFirstItemAt + kPlayerItemBytes + kItemXAt;
  const struct {
    const char* name;
    int32_t x;
    bool taken;
  } cases[] = {{"on the flip room's last unit", 3 * 1024 - 1, true},
               {"one unit past it, inside room 0's own grid", 3 * 1024, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartLevel();
    SaveGame = block;
    PutI32(SaveGame.state + creature_x, Rooms[0].x + c.x);
    EXPECT_EQ(RestoreSaveGame(), c.taken ? 1 : 0);
  }
}

// A slot read from its file whose state does not fit the level refuses the restore and leaves
// the save block as it was before the read; a sound one becomes the block.
TEST_F(SaveRestore, ARefusedSlotLeavesTheSaveBlockAsItWas) {
  const SaveGameBlock saved = SaveMidway(nullptr);
  testsupport::TempDir folder;
  pc::SetCurrentDirectoryFolder(folder.path());
  SaveGameBlock damaged = saved;
  PutI16(damaged.state + kPlayerAt + kRequestGunAt, 5);
  ASSERT_EQ(WriteSaveSlot(&damaged, kSaveGameBlockBytes, 1), 1);
  ASSERT_EQ(WriteSaveSlot(&saved, kSaveGameBlockBytes, 2), 1);

  StartLevel();
  SaveGame = SaveGameBlock{};
  SaveGame.kills = 41;
  SaveGame.level_number = 2;
  const SaveGameBlock before = SaveGame;
  ASSERT_EQ(ReadSaveSlot(&SaveGame, kSaveGameBlockBytes, 1), 1);
  EXPECT_EQ(SavedPositionLevelNumber(), saved.level_number);
  EXPECT_EQ(EncodeSaveBlock(SaveGame), EncodeSaveBlock(before)) << "taken before the restore";
  EXPECT_EQ(RestoreSaveGame(), 0);
  EXPECT_EQ(EncodeSaveBlock(SaveGame), EncodeSaveBlock(before));

  StartLevel();
  ASSERT_EQ(ReadSaveSlot(&SaveGame, kSaveGameBlockBytes, 2), 1);
  ASSERT_EQ(RestoreSaveGame(), 1);
  EXPECT_EQ(EncodeSaveBlock(SaveGame), EncodeSaveBlock(saved));
}

// Some kinds' status stands for more than the item: a used puzzle hole shows its piece, and
// a pick-up taken and triggered lies in no room any more.
TEST_F(SaveRestore, PuzzleHolesAndPickupsComeBackAsTheirStatusSays) {
  constexpr int16_t kHole = 118, kFilledHole = 122, kPickup = 84;
  struct Case {
    int16_t object;
    uint16_t status;
    int16_t restored_object;
    bool in_room;
  };
  const Case cases[] = {
      {kHole, kItemInactive, kHole, true},          {kHole, kItemActive, kFilledHole, true},
      {kHole, kItemDeactivated, kFilledHole, true}, {kPickup, kItemInactive, kPickup, true},
      {kPickup, kItemInvisible, kPickup, true},     {kPickup, kItemDeactivated, kPickup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object << " status " << c.status);
    level_ = SaveLevel();
    level_.objects.push_back(ObjectRecord{c.object, 1, 0, 0, 0, 0});
    level_.items.push_back(ItemRecord{c.object, 0, 2000, 0, 2000, 0, 0, 0});
    StartLevel();
    const int16_t n = static_cast<int16_t>(LevelItemCount - 1);
    SetItemStatusField(Items[n], c.status);
    CreateSaveGame();
    const SaveGameBlock block = SaveGame;

    StartLevel();
    SaveGame = block;
    ASSERT_EQ(RestoreSaveGame(), 1);
    EXPECT_EQ(Items[n].object_number, c.restored_object);
    EXPECT_EQ(ItemStatusField(Items[n]), c.status);
    bool linked = false;
    for (int16_t i = Rooms[Items[n].room_number].item_number; i != kNoItem; i = Items[i].next_item)
      linked |= i == n;
    EXPECT_EQ(linked, c.in_room);
  }
}

// Every kept group of an item comes back as it was saved, over a level just loaded.
TEST_F(SaveRestore, AnItemsKeptFieldsComeBackAsSaved) {
  StartLevel();
  Item& saved = Items[2];
  saved.pos = Position3D{2345, -67, 1890, 0x1234, 0x5678, 0x9abc};
  saved.speed = 37;
  saved.fall_speed = -11;
  saved.current_anim_state = 3;
  saved.goal_anim_state = 4;
  saved.required_anim_state = 2;
  saved.anim_number = 1;
  saved.frame_number = static_cast<int16_t>(Anims[1].first_frame + 2);
  saved.hit_points = 5;
  saved.timer = 99;
  saved.flags = 0x3e00;
  const Item before = saved;
  CreateSaveGame();
  const SaveGameBlock block = SaveGame;

  StartLevel();
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  const Item& back = Items[2];
  EXPECT_EQ(back.pos.x, before.pos.x);
  EXPECT_EQ(back.pos.y, before.pos.y);
  EXPECT_EQ(back.pos.z, before.pos.z);
  EXPECT_EQ(back.pos.x_rot, before.pos.x_rot);
  EXPECT_EQ(back.pos.y_rot, before.pos.y_rot);
  EXPECT_EQ(back.pos.z_rot, before.pos.z_rot);
  EXPECT_EQ(back.speed, before.speed);
  EXPECT_EQ(back.fall_speed, before.fall_speed);
  EXPECT_EQ(back.current_anim_state, before.current_anim_state);
  EXPECT_EQ(back.goal_anim_state, before.goal_anim_state);
  EXPECT_EQ(back.required_anim_state, before.required_anim_state);
  EXPECT_EQ(back.anim_number, before.anim_number);
  EXPECT_EQ(back.frame_number, before.frame_number);
  EXPECT_EQ(back.hit_points, before.hit_points);
  EXPECT_EQ(back.timer, before.timer);
  EXPECT_EQ(back.flags, before.flags);
}

// A kind that runs and saves its flags but is not intelligent.
void PlainKind(int16_t kind) {
  ObjectType& type = ObjectTypeTable[kind];
  type.flags = static_cast<uint16_t>((type.flags | kObjectSaveFlags) & ~kObjectIntelligent);
  type.control = Wanderer;
}

// A creature saved active takes a creature slot again; an item of a kind that is not
// intelligent, saved active, takes none.
TEST_F(SaveRestore, OnlyIntelligentItemsSavedActiveTakeACreatureSlot) {
  constexpr int16_t kPlainKind = 8;  // saves its flags, is not intelligent
  constexpr int kSlots = 8;
  level_ = SaveLevel();
  level_.objects.push_back(ObjectRecord{kPlainKind, 1, 0, 0, 0, 0});
  const int16_t plain = static_cast<int16_t>(level_.items.size());
  level_.items.push_back(ItemRecord{kPlainKind, 0, 2500, 0, 2500, 0, 0, 0});
  // Creatures that stay asleep: the slots still free are counted by waking them.
  const int16_t sleepers = static_cast<int16_t>(level_.items.size());
  for (int i = 0; i < kSlots; ++i) {
    level_.items.push_back(ItemRecord{kCreatureKind, 0, 1300 + 100 * i, 0, 3000, 0, 0, 0});
  }
  StartLevel();
  PlainKind(kPlainKind);
  WakeCreatures();
  ActivateItem(plain);
  SetItemStatusField(Items[plain], kItemActive);
  CreateSaveGame();
  const SaveGameBlock block = SaveGame;

  StartLevel();
  PlainKind(kPlainKind);
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  ASSERT_TRUE(Items[plain].status & kStatusActive);
  int free_slots = 0;
  for (int16_t n = sleepers; n < sleepers + kSlots; ++n) free_slots += UnpauseBaddie(n, 0);
  EXPECT_EQ(free_slots, kSlots - kCreatures);
}

// The player's record comes back whole over the one the level start made: the air, the
// rounds fired and the gun, which the start equipment does not bring.
TEST_F(SaveRestore, ThePlayerComesBackOverTheOneTheLevelStartMade) {
  StartLevel();
  Player.air = 700;
  Player.magnum_ammo.hits = 12;
  Player.uzi_ammo.misses = 34;
  Player.request_gun_type = kGunNone;
  Player.hit_direction = 2;
  const PlayerImage saved = EncodePlayerData(Player);
  CreateSaveGame();
  const SaveGameBlock block = SaveGame;

  StartLevel();
  Player.air = 1800;
  Player.magnum_ammo.hits = 0;
  Player.uzi_ammo.misses = 0;
  Player.request_gun_type = kGunShotgun;
  Player.hit_direction = -1;
  SaveGame = block;
  ASSERT_EQ(RestoreSaveGame(), 1);
  EXPECT_EQ(Player.air, 700);
  EXPECT_EQ(Player.magnum_ammo.hits, 12);
  EXPECT_EQ(Player.uzi_ammo.misses, 34);
  EXPECT_EQ(Player.request_gun_type, kGunNone);
  EXPECT_EQ(Player.hit_direction, 2);
  EXPECT_EQ(EncodePlayerData(Player), saved);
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
    bool dropsLoaded = true;  // whether the level has the kinds of the drops
  };
  const Case cases[] = {
      {27, {}, {}, 53},           {28, {143}, {86, 144, 129}, 55},
      {28, {143, 143}, {}, 55},   {30, {}, {87}, -1},
      {30, {87}, {}, -1},         {31, {}, {86}, 52},
      {32, {}, {85}, 51},         {32, {85}, {}, 51},
      {28, {143}, {}, 55, false}, {30, {}, {}, -1, false},
      {32, {}, {}, 51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boss);
    SCOPED_TRACE(c.dropsLoaded);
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
    for (const int16_t drop : {85, 86, 87, 129, 144}) {
      if (c.dropsLoaded)
        ObjectTypeTable[drop].flags |= kObjectLoaded;
      else
        ObjectTypeTable[drop].flags &= static_cast<uint16_t>(~kObjectLoaded);
    }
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
      // Inside its room's grid, and in its own object's animations.
      const Room& room = Rooms[Items[i].room_number];
      ASSERT_GE(Items[i].pos.x, room.x) << iteration;
      ASSERT_LT(Items[i].pos.x, room.x + room.x_sectors * 1024) << iteration;
      ASSERT_GE(Items[i].pos.z, room.z) << iteration;
      ASSERT_LT(Items[i].pos.z, room.z + room.z_sectors * 1024) << iteration;
      ASSERT_GE(Items[i].anim_number, ObjectTypeTable[Items[i].object_number].anim_index)
          << iteration;
      ASSERT_LT(Items[i].anim_number, ObjectAnimEnd(Items[i].object_number)) << iteration;
    }
    Run(5);
  }
  EXPECT_GT(restored, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
