// Start records, the save block's byte layout and the slot files: scanning, writing over
// an old save, damaged files refused whole and failed writes that keep the old save.
#include "frontend/save_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/ring_pages.h"
#include "frontend/save_slot_file.h"
#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/machine.h"
#include "platform/game_system.h"
#include "tests/frontend/failure_said_again.h"
#include "tests/support/temp_dir.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

// Compares the ten fields one by one, the pistol count included, so the expected record of a case
// has to state the values a rule leaves alone as well as those it sets. A field added to the
// record must be added here and in Describe, or a difference in it would pass unseen.
bool SameRecord(const LevelStartRecord& a, const LevelStartRecord& b) {
  return a.pistol_ammo == b.pistol_ammo && a.magnum_ammo == b.magnum_ammo &&
         a.uzi_ammo == b.uzi_ammo && a.shotgun_ammo == b.shotgun_ammo &&
         a.small_medipacks == b.small_medipacks && a.large_medipacks == b.large_medipacks &&
         a.artefacts == b.artefacts && a.gun_status == b.gun_status && a.gun_type == b.gun_type &&
         a.flags == b.flags;
}

// Lists the fields in the order of the record's initialiser, so a failure message can be held
// against a row of the case table. The vector of int widens the byte fields, which would otherwise
// print as characters.
std::string Describe(const LevelStartRecord& r) {
  return testing::PrintToString(
      std::vector<int>{r.pistol_ammo, r.magnum_ammo, r.uzi_ammo, r.shotgun_ammo, r.small_medipacks,
                       r.large_medipacks, r.artefacts, r.gun_status, r.gun_type, r.flags});
}

// Every field of a record set to something the rules must overwrite or keep.
constexpr LevelStartRecord kFull = {7, 8, 9, 10, 1, 2, 3, 4, 2, 0xff};

TEST(LevelStartInfo, FixedRulesPerLevel) {
  struct Case {
    int32_t level;
    uint8_t completed;
    LevelStartRecord want;
  };
  // Since the record starts as kFull, a row shows both what is set and what is kept. Level 5
  // before completion changes two numbers: pistol rounds 7 to 1000 and gun type 2 to 1. Level 13
  // also loses artefacts, gun status and most flags but keeps its medipacks, while level 1 loses
  // those too. Bits 0xc0 survive in every row.
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc0 | kStartAvailable | kStartAlternateBody}},
      {1, 0, {1000, 0, 0, 0, 0, 0, 0, 0, 1, 0xc0 | kStartAvailable | kStartPistols}},
      {13, 0, {1000, 8, 9, 10, 1, 2, 0, 0, 0, 0xc0 | kStartAvailable}},
      {5, 0, {1000, 8, 9, 10, 1, 2, 3, 4, 1, 0xff}},
      // A completed game gives every level but the training one all guns with 1234 rounds.
      {0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc0 | kStartAvailable | kStartAlternateBody}},
      {1, 1, {1000, 1234, 1234, 1234, 0, 0, 0, 0, 3, 0xdf}},
      {13, 1, {1000, 1234, 1234, 1234, 1, 2, 0, 0, 3, 0xdf}},
      {7, 1, {1000, 1234, 1234, 1234, 1, 2, 3, 4, 3, 0xff}},
  };
  for (const Case& c : cases) {
    // InitLevelStartInfo works on the global block, so it is cleared for each case; otherwise the
    // completed mark or a record of the case before would decide the result.
    SaveGame = SaveGameBlock{};
    SaveGame.game_completed = c.completed;
    SaveGame.start[c.level] = kFull;
    InitLevelStartInfo(c.level);
    EXPECT_TRUE(SameRecord(SaveGame.start[c.level], c.want))
        << "level " << c.level << " completed " << int{c.completed} << ": "
        << Describe(SaveGame.start[c.level]);
  }
}

TEST(LevelStartInfo, ANewGameOpensLevelsZeroAndOneWithThePistolsAlone) {
  SaveGame = SaveGameBlock{};
  // With every flag bit set beforehand, the loop below shows that the reset takes the available
  // bit away from level 2 onward, and not merely that it sets the bit for levels 0 and 1.
  for (LevelStartRecord& r : SaveGame.start) r = kFull;
  ResetLevelStartInfo();
  for (int level = 0; level < kLevelStartRecords; ++level) {
    EXPECT_EQ(SaveGame.start[level].flags & kStartAvailable, level <= 1 ? kStartAvailable : 0)
        << level;
  }
  const LevelStartRecord& first = SaveGame.start[1];
  EXPECT_EQ(first.pistol_ammo, 1000);
  EXPECT_EQ(first.flags & (kStartMagnums | kStartUzis | kStartShotgun), 0);
  EXPECT_EQ(first.magnum_ammo + first.uzi_ammo + first.shotgun_ammo, 0);
}

// With the completed mark set, the reset must not even apply the per-level rules: kFull's 7 pistol
// rounds stay 7, where InitLevelStartInfo would make them 1000, or 0 for the training level.
TEST(LevelStartInfo, AfterTheGameWasCompletedANewGameKeepsTheRecords) {
  SaveGame = SaveGameBlock{};
  SaveGame.game_completed = 1;
  for (LevelStartRecord& r : SaveGame.start) r = kFull;
  ResetLevelStartInfo();
  for (int level = 0; level < kLevelStartRecords; ++level) {
    EXPECT_TRUE(SameRecord(SaveGame.start[level], kFull)) << level;
  }
}

TEST(LevelStartInfo, StoresTheCarriedEquipment) {
  struct Case {
    const char* name;
    std::vector<int16_t> carried;
    int32_t magnum, uzi, shotgun;
    int16_t gun_type, gun_status;
    LevelStartRecord want;
  };
  // The first row carries guns, so the rounds in Player (40, 300, 24) are stored, and two 93s and
  // one 94 become 2 small and 1 large medipacks. The second has no gun but the pistols and no
  // rounds held: two 90s, one 91 and three 89s alone must give 100, 100 and 36. A ready gun is
  // stored as status 4, one still being drawn as 0.
  const Case cases[] = {
      {"guns carried keep the player's rounds",
       {84, 86, 87, 85, 93, 93, 94, 143},
       40,
       300,
       24,
       2,
       kGunReady,
       {1000, 40, 300, 24, 2, 1, 1, 4, 2, kStartAvailable | 0x1e | 0x40}},
      {"loose ammunition counts per clip",
       {84, 90, 90, 91, 89, 89, 89},
       0,
       0,
       0,
       1,
       kGunDraw,
       {1000, 100, 100, 36, 0, 0, 0, 0, 1, kStartAvailable | kStartPistols | 0x40}},
  };
  // No level is loaded: no gun lies anywhere to be turned into ammunition.
  RoomCount = 0;
  for (const Case& c : cases) {
    SaveGame = SaveGameBlock{};
    // Stale flags for the store to sort out. In the second case 0x40 must survive, while the
    // alternate body, magnum and uzi bits must go, because the flags are made anew from what is
    // carried.
    SaveGame.start[4].flags = 0x40 | kStartAlternateBody | kStartMagnums | kStartUzis;
    // The rings and Player are globals that adding items changes, so both are emptied before the
    // first item goes in. Left over from the case before, a gun or a medipack would be counted
    // again.
    ClearInventoryRings();
    Player = PlayerData{};
    for (int16_t object : c.carried) AddInventoryItem(object);
    // Picking up a gun takes loose ammunition in; the rounds held come last.
    Player.magnum_ammo.ammo = c.magnum;
    Player.uzi_ammo.ammo = c.uzi;
    Player.shotgun_ammo.ammo = c.shotgun;
    Player.gun_type = c.gun_type;
    Player.gun_status = c.gun_status;
    StoreLevelStartInfo(4);
    EXPECT_TRUE(SameRecord(SaveGame.start[4], c.want))
        << c.name << ": " << Describe(SaveGame.start[4]);
  }
}

// A block with a different value in every field, to find each at its offset.
SaveGameBlock MarkedBlock() {
  // The numbers have to be distinct and also acceptable to the slot reader, because the slot tests
  // below write this block to files and expect it to be read back.
  SaveGameBlock b{};
  for (int i = 0; i < kLevelStartRecords; ++i) {
    const auto v = static_cast<int16_t>(100 * i);
    // The ammunition counts differ between records and within one: record 21 holds 2101 to 2104.
    // Gun type stays within 0 to 4 and gun status is 4, since type 5 and status 3 or 5 make the
    // reader refuse the file.
    b.start[i] = LevelStartRecord{static_cast<int16_t>(v + 1), static_cast<int16_t>(v + 2),
                                  static_cast<int16_t>(v + 3), static_cast<int16_t>(v + 4),
                                  static_cast<uint8_t>(i + 5), static_cast<uint8_t>(i + 6),
                                  static_cast<uint8_t>(i + 7), 4,
                                  static_cast<uint8_t>(i % 5), static_cast<uint8_t>(i | 0x80)};
  }
  // Four different bytes show a wrong byte order. The negative kills and the top bit set in
  // secrets_found show a field read with the wrong sign.
  b.time_taken = 0x01020304;
  b.kills = -5;
  b.secrets_found = 0x8421;
  b.level_number = 12;
  b.pickups = 9;
  b.game_completed = 1;
  for (int k = 0; k < kCarriedObjectCounts; ++k) b.carried[k] = static_cast<uint8_t>(k + 20);
  b.checksum = 0x5a;
  // The product wraps at 256, and as 7 is odd the pattern repeats only after 256 bytes, so a state
  // copied a few bytes off its place does not compare equal.
  for (int i = 0; i < kSaveStateBytes; ++i) b.state[i] = static_cast<uint8_t>(i * 7);
  return b;
}

TEST(SaveBlockImage, EveryFieldAtItsOffset) {
  const SaveGameBlock b = MarkedBlock();
  const SaveBlockImage image = EncodeSaveBlock(b);
  ByteReader r(image);
  for (int i = 0; i < kLevelStartRecords; ++i) {
    SCOPED_TRACE(i);
    // The ten fields take 14 bytes, four of two bytes and six of one, but records lie 15 apart.
    // Seeking for each record steps over the odd byte; reading straight on would put record 1 one
    // byte early.
    ASSERT_TRUE(r.Seek(15 * i));
    EXPECT_EQ(r.I16(), b.start[i].pistol_ammo);
    EXPECT_EQ(r.I16(), b.start[i].magnum_ammo);
    EXPECT_EQ(r.I16(), b.start[i].uzi_ammo);
    EXPECT_EQ(r.I16(), b.start[i].shotgun_ammo);
    EXPECT_EQ(r.U8(), b.start[i].small_medipacks);
    EXPECT_EQ(r.U8(), b.start[i].large_medipacks);
    EXPECT_EQ(r.U8(), b.start[i].artefacts);
    EXPECT_EQ(r.U8(), b.start[i].gun_status);
    EXPECT_EQ(r.U8(), b.start[i].gun_type);
    EXPECT_EQ(r.U8(), b.start[i].flags);
  }
  // The 22 records of 15 bytes end at 330. From here the reads run on without a seek, so a field
  // of the wrong width shifts those after it and the position check at the end fails: 4 + 4 + 2 +
  // 2 + 1 + 1 bytes reach 344, 11 carried counts reach 355, and the checksum ends at 356.
  ASSERT_TRUE(r.Seek(330));
  EXPECT_EQ(r.I32(), b.time_taken);
  EXPECT_EQ(r.I32(), b.kills);
  EXPECT_EQ(r.U16(), b.secrets_found);
  EXPECT_EQ(r.I16(), b.level_number);
  EXPECT_EQ(r.U8(), b.pickups);
  EXPECT_EQ(r.U8(), b.game_completed);
  for (int k = 0; k < kCarriedObjectCounts; ++k) EXPECT_EQ(r.U8(), b.carried[k]) << k;
  EXPECT_EQ(r.U8(), b.checksum);
  EXPECT_EQ(r.pos(), 356u);
  EXPECT_EQ(std::memcmp(image.data() + 356, b.state, kSaveStateBytes), 0);

  // Encoding the decoded block again checks the decoder against the whole image, so a field it
  // drops or misplaces shows as a differing byte without a comparison of the structs.
  SaveGameBlock back{};
  DecodeSaveBlock(image, &back);
  EXPECT_EQ(EncodeSaveBlock(back), image);
}

// The string is built from the image's range because the file holds zero bytes, at which a C
// string would end. Place and Read use strings too, so tests can cut and compare files directly.
std::string SlotBytes(const char* title, int32_t counter, const SaveGameBlock& block) {
  const SaveSlotImage image = EncodeSaveSlot(title, counter, block);
  return std::string(image.begin(), image.end());
}

// Gives each test a folder of its own as the machine's current directory, so the bare slot names
// land there, and resets the slot list held in globals. That reset runs before and after a test,
// because other suites in the process share those globals.
class SaveSlots : public testing::Test {
 protected:
  void SetUp() override {
    pc::InstallMachine();
    pc::ClearFaults();
    pc::SetCurrentDirectoryFolder(dir_.path());
    ForgetSlots();
    // A repeated write failure is said once, so a failure reported by an earlier test would
    // silence the message that a test here expects.
    ForgetReportedFailures();
  }
  // The slot list as the program starts, for the tests that follow in this process.
  void TearDown() override {
    pc::ClearFaults();
    ForgetSlots();
    // A successful read keeps its block for a later restore; dropped here, it cannot reach a
    // following test.
    ForgetReadSaveSlot();
  }
  static void ForgetSlots() {
    SaveCounter = 0;
    SavedGameCount = 0;
    for (int32_t& used : SaveSlotUsed) used = 0;
    std::memset(SaveSlotLines, 0, sizeof SaveSlotLines);
    SaveSlotRequester.selected = 0;
    SaveSlotRequester.count = 1;
  }

  std::filesystem::path Slot(int n) const {
    return dir_.path() / ("savegame." + std::to_string(n));
  }
  void Place(int n, const std::string& bytes) const { dir_.Write(Slot(n).filename(), bytes); }
  // A file that is missing or cannot be opened gives an empty string, so a comparison with the
  // expected bytes fails instead of the read throwing.
  std::string Read(int n) const {
    std::ifstream in(Slot(n), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempDir dir_;
};

TEST_F(SaveSlots, ScanListsEmptySlotsAndSelectsTheNewestSave) {
  SaveGameBlock block = MarkedBlock();
  block.level_number = 5;
  Place(5, SlotBytes("Palace Midas", 7, block));
  Place(9, SlotBytes("Cistern", 3, block));
  ScanSaveSlots();
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_STREQ(SaveSlotLines[slot], ("- EMPTY SLOT " + std::to_string(slot + 1) + " -").c_str());
    EXPECT_EQ(SaveSlotUsed[slot], 0);
  }
  EXPECT_STREQ(SaveSlotLines[5], "Palace Midas 7");
  EXPECT_STREQ(SaveSlotLines[9], "Cistern 3");
  EXPECT_EQ(SaveSlotUsed[5], 1);
  // The newest save is the one with the highest counter, not the highest slot number: slot 5 with
  // 7 wins over slot 9 with 3. The counter for the next save is then 7 + 1 = 8. File numbers start
  // at 0 while the shown slot numbers start at 1.
  EXPECT_EQ(SaveSlotRequester.selected, 5);
  EXPECT_EQ(SaveSlotRequester.count, kSaveSlots);
  EXPECT_EQ(SavedGameCount, 2);
  EXPECT_EQ(SaveCounter, 8);

  // The next save writes counter 8; writing over a slot still counts as a new save.
  block.level_number = 3;
  ASSERT_EQ(WriteSaveSlot(&block, kSaveGameBlockBytes, 5), 1);
  SaveSlotContents back{};
  const std::string bytes = Read(5);
  ASSERT_TRUE(
      DecodeSaveSlot({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &back));
  EXPECT_EQ(back.counter, 8);
  // The title comes from the level number in the block, now 3, and not from the file that was
  // overwritten. The saved-game count goes from 2 to 3 although two files exist.
  EXPECT_STREQ(back.title, LevelTitleTable[3]);
  EXPECT_EQ(EncodeSaveBlock(back.block), EncodeSaveBlock(block));
  EXPECT_EQ(SaveCounter, 9);
  EXPECT_EQ(SavedGameCount, 3);
  EXPECT_EQ(std::string(SaveSlotLines[5]), std::string(LevelTitleTable[3]) + " 8");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "savegame.5~1"));
}

TEST_F(SaveSlots, ALongTitleIsCutToTheLineAndTheField) {
  const std::string long_title(200, 'T');
  const SaveSlotImage image = EncodeSaveSlot(long_title.c_str(), 42, MarkedBlock());
  // The field's last byte is kept for the terminating zero, so 200 letters fill it up to the byte
  // before.
  EXPECT_EQ(image[kSlotTitleBytes - 2], 'T');
  EXPECT_EQ(image[kSlotTitleBytes - 1], 0);
  Place(2, std::string(image.begin(), image.end()));
  ScanSaveSlots();
  // The title alone fills the line up to its terminating zero, so the counter 42 that would follow
  // it is cut off as well.
  EXPECT_EQ(std::string(SaveSlotLines[2]), std::string(kRequesterLineBytes - 1, 'T'));
}

// The block itself comes in only with the restore, once its state fits the level loaded.
TEST_F(SaveSlots, ReadNamesTheSavedLevelAndKeepsTheBlockUntilTheRestore) {
  const SaveGameBlock block = MarkedBlock();
  Place(3, SlotBytes("Tomb", 1, block));
  SaveGameBlock got{};
  // A level number different from the file's 12 shows where the read leaves its result: the
  // caller's block still says 4, and the 12 is had from SavedPositionLevelNumber.
  got.level_number = 4;
  ASSERT_EQ(ReadSaveSlot(&got, kSaveGameBlockBytes, 3), 1);
  EXPECT_EQ(got.level_number, 4);
  EXPECT_EQ(SavedPositionLevelNumber(), block.level_number);
  EXPECT_EQ(ReadSaveSlot(&got, kSaveGameBlockBytes, 4), 0);  // missing
  EXPECT_EQ(ReadSaveSlot(&got, kSaveGameBlockBytes, 16), 0);
  EXPECT_EQ(ReadSaveSlot(&got, kSaveGameBlockBytes, -1), 0);
}

// Offsets in the slot file where a field starts: every place a cut can fall between fields.
std::vector<size_t> FieldBoundaries() {
  std::vector<size_t> at = {0, 1, kSlotTitleBytes, kSlotHeaderBytes};
  for (int i = 0; i < kLevelStartRecords; ++i) {
    // Offsets count from the end of the slot header; the uzi count of record 2 starts at 15 * 2 +
    // 4 = 34. Offset 14 is the record's last byte, after its flags.
    for (size_t f : {0, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14})
      at.push_back(kSlotHeaderBytes + 15 * i + f);
  }
  // These follow the layout that EveryFieldAtItsOffset checks, from time_taken at 330 to the state
  // at 356; 5000 falls inside the state. An offset must stay below the file's size, or the cut
  // would leave a whole file that the reader rightly takes.
  for (size_t f : {330, 334, 338, 340, 342, 343, 344, 355, 356, 5000}) {
    at.push_back(kSlotHeaderBytes + f);
  }
  at.push_back(kSaveSlotFileBytes - 1);
  return at;
}

TEST_F(SaveSlots, DamagedFilesAreRefusedWholeAndShownEmpty) {
  SaveGameBlock good = MarkedBlock();
  const std::string valid = SlotBytes("Vilcabamba", 4, good);
  std::vector<std::pair<std::string, std::string>> damaged;
  for (size_t cut : FieldBoundaries())
    damaged.emplace_back("cut at " + std::to_string(cut), valid.substr(0, cut));
  damaged.emplace_back("one byte too long", valid + '\0');
  std::string no_end = valid;
  std::memset(no_end.data(), 'x', kSlotTitleBytes);
  damaged.emplace_back("title without its end", no_end);
  for (int16_t level : {-1, 20, 21, 0x7fff}) {
    SaveGameBlock b = good;
    b.level_number = level;
    // The title and counter are no damage in themselves: AnyPistolCountIsTaken reads a slot with
    // the same two. The level number is thus the one reason for the refusal.
    damaged.emplace_back("level " + std::to_string(level), SlotBytes("x", 1, b));
  }
  // A start record's numbers at the first value past what the game gives them.
  struct RecordDamage {
    const char* field;
    void (*apply)(LevelStartRecord&);
  };
  const RecordDamage record_damage[] = {
      {"gun type 5", [](LevelStartRecord& r) { r.gun_type = 5; }},
      {"gun status 3", [](LevelStartRecord& r) { r.gun_status = 3; }},
      {"gun status 5", [](LevelStartRecord& r) { r.gun_status = 5; }},
      {"magnum rounds -1", [](LevelStartRecord& r) { r.magnum_ammo = -1; }},
      {"uzi rounds -32768", [](LevelStartRecord& r) { r.uzi_ammo = -32768; }},
      {"shotgun rounds -1", [](LevelStartRecord& r) { r.shotgun_ammo = -1; }},
  };
  // The first and the last record, so a check that leaves out either end of the array is caught.
  for (int record : {0, 21}) {
    for (const RecordDamage& d : record_damage) {
      SaveGameBlock b = good;
      d.apply(b.start[record]);
      damaged.emplace_back(std::string(d.field) + " in record " + std::to_string(record),
                           SlotBytes("x", 1, b));
    }
  }
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    Place(6, bytes);
    SaveGameBlock block = MarkedBlock();
    block.kills = 77;
    ::testing::internal::CaptureStderr();
    // The read comes before the scan because the expected output has their messages in that order.
    // Both must speak again for every damaged file, unlike a write failure, which is said once
    // until a write works.
    EXPECT_EQ(ReadSaveSlot(&block, kSaveGameBlockBytes, 6), 0);
    EXPECT_EQ(block.kills, 77);  // nothing of the file came in
    SavedGameCount = 0;
    ScanSaveSlots();
    EXPECT_EQ(SaveSlotUsed[6], 0);
    EXPECT_STREQ(SaveSlotLines[6], "- EMPTY SLOT 7 -");
    EXPECT_EQ(SavedGameCount, 0);
    // The player's save is not dropped without a word.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ReadSaveSlot(): savegame.6 could not be read whole\n"
              "ScanSaveSlots(): savegame.6 is damaged; its slot is shown empty\n");
  }
}

// A save that is there but cannot be read shows empty too, said with the system's reason and
// not as damaged; a slot with no file is said only when it is chosen.
TEST_F(SaveSlots, AnUnreadableSaveIsSaidWithItsReason) {
  const std::string good = SlotBytes("Qualopec", 2, MarkedBlock());
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* fault;
    std::string scan;  // what the scan says
    std::string read;  // what reading the slot says
  };
  // An empty fault name sets no fault, and an empty scan text demands silence. A slot without a
  // file is quiet in the scan and named when read, while the folder and the failing disc are
  // reported by both.
  const Case cases[] = {
      {"no file", [] {}, "", "",
       "ReadSaveSlot(): savegame.3 cannot be read: No such file or directory\n"},
      {"a folder", [this] { std::filesystem::create_directory(Slot(3)); }, "",
       "ScanSaveSlots(): savegame.3 cannot be read: Is a directory; its slot is shown empty\n",
       "ReadSaveSlot(): savegame.3 cannot be read: Is a directory\n"},
      {"a failing disc", [&] { Place(3, good); }, "dos-read",
       "ScanSaveSlots(): savegame.3 cannot be read: Input/output error; its slot is shown empty\n",
       "ReadSaveSlot(): savegame.3 cannot be read: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away a file or a folder left by the case before; the folder of the second case would
    // otherwise stand where the third places its file.
    std::filesystem::remove_all(Slot(3));
    c.make();
    if (*c.fault) pc::SetFault(c.fault);
    ::testing::internal::CaptureStderr();
    ScanSaveSlots();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.scan);
    EXPECT_EQ(SaveSlotUsed[3], 0);
    EXPECT_STREQ(SaveSlotLines[3], "- EMPTY SLOT 4 -");
    SaveGameBlock block{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSaveSlot(&block, kSaveGameBlockBytes, 3), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.read);
    pc::ClearFaults();
  }
}

// A start record's pistol count is never read (the pistols always start with 1000 rounds):
// any count is taken.
TEST_F(SaveSlots, AnyPistolCountIsTaken) {
  for (const int16_t count : {-1, -32768}) {
    SCOPED_TRACE(count);
    SaveGameBlock b = MarkedBlock();
    // Set in the same two records where a negative magnum, uzi or shotgun count makes the reader
    // refuse the file.
    b.start[0].pistol_ammo = count;
    b.start[21].pistol_ammo = count;
    Place(6, SlotBytes("x", 1, b));
    SaveGameBlock block{};
    EXPECT_EQ(ReadSaveSlot(&block, kSaveGameBlockBytes, 6), 1);
    SavedGameCount = 0;
    ScanSaveSlots();
    EXPECT_EQ(SaveSlotUsed[6], 1);
  }
}

TEST_F(SaveSlots, AFailedWriteKeepsTheOldSave) {
  const SaveGameBlock old_block = MarkedBlock();
  const std::string old_bytes = SlotBytes("Old", 3, old_block);
  SaveGameBlock block = MarkedBlock();
  // Makes the new block differ from the old one, whose kills are -5, so a write that got through
  // in spite of the fault would change the file's bytes.
  block.kills = 1;
  for (const char* fault : {"dos-open", "dos-write"}) {
    SCOPED_TRACE(fault);
    Place(1, old_bytes);
    ScanSaveSlots();
    // Taken after the scan, which has already moved the counter to 4, one past the old save's 3. A
    // failed write must use up neither a counter nor a place in the count.
    const int32_t counter = SaveCounter;
    const int32_t count = SavedGameCount;
    pc::SetFault(fault);
    ForgetReportedFailures();  // each fault a run of its own
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WriteSaveSlot(&block, kSaveGameBlockBytes, 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WriteSaveSlot(): Could not write savegame.1~1, the temporary file for savegame.1: "
              "Input/output error\n");
    pc::ClearFaults();
    EXPECT_EQ(Read(1), old_bytes);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "savegame.1~1"));
    EXPECT_EQ(SaveCounter, counter);
    EXPECT_EQ(SavedGameCount, count);
    EXPECT_STREQ(SaveSlotLines[1], "Old 3");
  }
}

// A failure is said once however often it comes, but a save that worked in between makes the
// next failure news: it is said again.
TEST_F(SaveSlots, AFailureAfterASaveThatWorkedIsSaidAgain) {
  const SaveGameBlock block = MarkedBlock();
  const std::string said =
      "WriteSaveSlot(): Could not write savegame.2~1, the temporary file for savegame.2: "
      "Input/output error\n";
  ExpectFailureSaidAgainAfterAWrite(
      [&](bool fails) { EXPECT_EQ(WriteSaveSlot(&block, kSaveGameBlockBytes, 2), fails ? 0 : 1); },
      said);
}

}  // namespace

namespace {

// Seeded damage to a slot file (byte changes, cuts, growth): the reader takes it whole with
// every checked number in range, or refuses it and leaves the block as it was.
TEST_F(SaveSlots, RandomDamageIsTakenWholeOrRefused) {
  SaveGameBlock good = MarkedBlock();
  good.level_number = 7;
  const std::string valid = SlotBytes("Vilcabamba", 4, good);
  // The fixed seed gives the same sequence of damage on each run, so the iteration number in a
  // failure message leads back to the same file.
  std::mt19937 random(0x736c6f74);
  // Bounds the time on a slow machine. Fewer rounds may then run, which is why the end asks for at
  // least one file of either outcome and not for fixed numbers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int taken = 0;
  int refused = 0;
  // Each refusal is said on the error output; hundreds of them would bury the test's own.
  ::testing::internal::CaptureStderr();
  for (int iteration = 0; iteration < 400 && std::chrono::steady_clock::now() < deadline;
       ++iteration) {
    std::string bytes = valid;
    // One round in four cuts the file, one in four lengthens it, and the other half changes 1 to 8
    // bytes in place. The remainder is below the full size, so a cut shortens the file by at least
    // one byte, down to an empty one.
    switch (random() % 4) {
      case 0:
        bytes.resize(random() % bytes.size());
        break;
      case 1:
        bytes.append(1 + random() % 64, static_cast<char>(random()));
        break;
      default:
        for (int f = 1 + static_cast<int>(random() % 8); f > 0; --f) {
          // Mostly the header and the checked fields, where damage matters.
          const size_t at =
              random() % 2 ? random() % (kSlotHeaderBytes + 356) : random() % bytes.size();
          // The new value may equal the old, and much of the state is not checked by the reader,
          // so some of these files remain acceptable; they supply the taken ones.
          bytes[at] = static_cast<char>(random());
        }
    }
    Place(8, bytes);
    SaveGameBlock block{};
    block.kills = -99;
    if (ReadSaveSlot(&block, kSaveGameBlockBytes, 8) == 0) {
      ++refused;
      EXPECT_EQ(block.kills, -99) << iteration;
      continue;
    }
    ++taken;
    EXPECT_EQ(bytes.size(), kSaveSlotFileBytes) << iteration;
    EXPECT_EQ(block.kills, -99) << iteration << ": the block waits for the restore";
    EXPECT_GE(SavedPositionLevelNumber(), 0) << iteration;
    EXPECT_LE(SavedPositionLevelNumber(), kLastSavedLevel) << iteration;
    static SaveSlotContents taken_slot;
    // ReadSaveSlot leaves the caller's block alone, so the bytes are decoded a second time here to
    // look at the numbers it accepted.
    ASSERT_TRUE(DecodeSaveSlot({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                               &taken_slot));
    for (const LevelStartRecord& r : taken_slot.block.start) {
      EXPECT_LE(r.gun_type, kLargestGunType) << iteration;
      EXPECT_TRUE(r.gun_status == 0 || r.gun_status == kStartGunReady) << iteration;
      // The smallest of the three being at least 0 covers them all. The pistol count is left out
      // because the reader takes any value there.
      EXPECT_GE(std::min({r.magnum_ammo, r.uzi_ammo, r.shotgun_ammo}), 0) << iteration;
    }
    ScanSaveSlots();
    // The scan must judge the file as the read did. A damaged title may be longer or stranger than
    // a real one, yet its line must still leave room for the terminating zero.
    EXPECT_EQ(SaveSlotUsed[8], 1) << iteration;
    EXPECT_LT(std::strlen(SaveSlotLines[8]), static_cast<size_t>(kRequesterLineBytes)) << iteration;
  }
  ::testing::internal::GetCapturedStderr();
  // Without both kinds, the loop could pass with one of its two branches never run.
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
