// "settings.dat": written and read back, short, long, missing and damaged files, odd values
// the game itself leaves behind, and random bytes that must never take a value out of range.
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/machine.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/view.h"
#include "tests/frontend/failure_said_again.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int16_t kNumpadLayout[kKeyActions] = {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F,
                                                0x4E, 0x9C, 0x51, 0x52, 0x4C, 0x53};

// A snapshot of the settings globals, in memory order only. Natural alignment puts two padding
// bytes after the keys, making 48 bytes against the file's 46, so the struct is compared field by
// field and turned into file bytes by Image(), never copied out whole.
struct Values {
  int16_t music, sound;
  int16_t keys[kKeyActions];
  int32_t detail, resolution;
  double scale;
};

Values Current() {
  Values v{MusicVolumeStep, SoundVolumeStep, {}, DetailLevel, UserResolutionMode, UserWindowScale};
  std::memcpy(v.keys, UserKeyLayout, sizeof v.keys);
  return v;
}

// Assigns the globals directly, past the range checks that ReadSettings() applies. Tests call it
// before a read so that a field the file does not supply shows a known value instead of the
// previous case's.
void Set(const Values& v) {
  MusicVolumeStep = v.music;
  SoundVolumeStep = v.sound;
  std::memcpy(UserKeyLayout, v.keys, sizeof v.keys);
  DetailLevel = v.detail;
  UserResolutionMode = v.resolution;
  UserWindowScale = v.scale;
}

// Uses EXPECT throughout, so one wrong field does not hide the others. The scale is compared
// exactly because it is stored bit for bit; a NaN would fail even against itself, so the wanted
// scale must be a number.
void ExpectValues(const Values& want, const std::string& why) {
  const Values got = Current();
  EXPECT_EQ(got.music, want.music) << why;
  EXPECT_EQ(got.sound, want.sound) << why;
  for (int k = 0; k < kKeyActions; ++k) EXPECT_EQ(got.keys[k], want.keys[k]) << why << " key " << k;
  EXPECT_EQ(got.detail, want.detail) << why;
  EXPECT_EQ(got.resolution, want.resolution) << why;
  EXPECT_EQ(got.scale, want.scale) << why;
}

// The file image of a set of values, byte by byte as the file lays them out.
std::string Image(const Values& v) {
  // The fields follow one another without padding: music at 0, sound at 2, the 13 keys at 4 to 29,
  // detail at 30, resolution at 34 and scale at 38, which ends the image at 46 bytes.
  ByteWriter out;
  out.I16(v.music);
  out.I16(v.sound);
  for (int16_t key : v.keys) out.I16(key);
  out.I32(v.detail);
  out.I32(v.resolution);
  // The double goes out as its raw bits, low half first. For 1.0 the bits are 0x3FF0000000000000,
  // so the first word is 0 and the second 0x3FF00000.
  uint64_t bits;
  std::memcpy(&bits, &v.scale, sizeof bits);
  out.U32(static_cast<uint32_t>(bits));
  out.U32(static_cast<uint32_t>(bits >> 32));
  return std::string(out.bytes().begin(), out.bytes().end());
}

const Values kStart = {
    255, 165, {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F, 0x4E, 0x9C, 0x51, 0x52, 0x4C, 0x53},
    2,   0,   1.0};
// Differs from kStart in every field, each key included, so a test can tell a field taken from the
// file from one left alone. Four of its keys lie above 0xFF, outside the plain one-byte codes.
const Values kChosen = {
    4, 7, {0x11, 0x1F, 0x1E, 0x20, 0x39, 0x1D, 0x2A, 0x38, 0x101, 0x102, 0x110, 0x100, 0x0F},
    1, 1, 0.76};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InstallMachine();
    // The settings code names its file without a folder, so the current directory is what sends it
    // to this test's temporary folder.
    pc::SetCurrentDirectoryFolder(dir_.path());
    Set(kStart);
    // A failure is reported once and then kept quiet, so one already said by an earlier test would
    // be missing from this test's captured output.
    ForgetReportedFailures();
  }
  std::filesystem::path File() const { return dir_.path() / "settings.dat"; }
  // A missing file gives an empty string, the same as an empty one. Binary mode keeps the byte
  // count exact.
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempDir dir_;
};

TEST_F(SettingsTest, StartValuesAreTheNumericKeypadLayoutAndDetailTwo) {
  EXPECT_EQ(0, std::memcmp(UserKeyLayout, kNumpadLayout, sizeof kNumpadLayout));
  ExpectValues(kStart, "start");
}

TEST_F(SettingsTest, QuittingWithoutAFileWritesTheStartValuesIn46Bytes) {
  WriteSettings();
  const std::string bytes = ReadFile();
  ASSERT_EQ(bytes.size(), 46u);
  EXPECT_EQ(bytes, Image(kStart));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "settings.dat~1"));
}

TEST_F(SettingsTest, WrittenValuesReadBackUnchanged) {
  for (const Values& v : {kStart, kChosen}) {
    Set(v);
    WriteSettings();
    EXPECT_EQ(ReadFile(), Image(v));
    // Overwrites what was just written, so the check below can pass only through the file. The
    // resolution 0 here equals kStart's; kChosen's 1 is the round that tests that field.
    Set(Values{0, 0, {}, 0, 0, 0.5});
    ReadSettings();
    ExpectValues(v, "round trip");
  }
}

TEST_F(SettingsTest, AMissingFileChangesNothing) {
  ReadSettings();
  ExpectValues(kStart, "missing");
}

TEST_F(SettingsTest, AShortFileTakesOnlyTheFieldsItHoldsWhole) {
  struct Case {
    size_t size;
    int fields;  // whole fields: music, sound, 13 keys, detail, resolution, scale
  };
  // The sizes sit on and beside the field boundaries 2, 4, 30, 34, 38 and 46. At 29 bytes, music,
  // sound and twelve keys fill 28, so 14 fields count and the lone byte of the last key is
  // dropped.
  const Case cases[] = {{0, 0},   {1, 0},   {2, 1},   {3, 1},   {4, 2},
                        {5, 2},   {16, 8},  {29, 14}, {30, 15}, {33, 15},
                        {34, 16}, {37, 16}, {38, 17}, {45, 17}, {46, 18}};
  const std::string full = Image(kChosen);
  for (const Case& c : cases) {
    Set(kStart);
    dir_.Write("settings.dat", full.substr(0, c.size));
    ReadSettings();
    Values want = kStart;
    const int f = c.fields;
    if (f > 0) want.music = kChosen.music;
    if (f > 1) want.sound = kChosen.sound;
    // Two fields precede the keys, so key k needs at least k + 3 whole fields. With 16 bytes f is
    // 8 and keys 0 to 5 are taken.
    for (int k = 0; k < kKeyActions && k + 2 < f; ++k) want.keys[k] = kChosen.keys[k];
    if (f > 15) want.detail = kChosen.detail;
    if (f > 16) want.resolution = kChosen.resolution;
    if (f > 17) want.scale = kChosen.scale;
    ExpectValues(want, "size " + std::to_string(c.size));
  }
}

TEST_F(SettingsTest, ALongerFileTakesItsFirst46Bytes) {
  dir_.Write("settings.dat", Image(kChosen) + std::string(30, '\x7f'));
  ReadSettings();
  ExpectValues(kChosen, "long");
}

// A file that is there but not taken whole is said once, before the next write replaces it;
// a whole file and no file at all are not.
TEST_F(SettingsTest, AFileNotTakenWholeIsSaid) {
  const std::string full = Image(kChosen);
  const std::string kShort = "ReadSettings(): settings.dat is cut short (";
  const std::string kDefaults = " of its 46 bytes); the defaults are used for what is missing\n";
  const std::string kLong =
      "ReadSettings(): settings.dat is longer than 46 bytes; only its first 46 are read\n";
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string said;
  };
  auto sized = [&full](size_t size) {
    // The size is copied because the returned lambda outlives this call; the image may stay a
    // reference, since it lives until the test ends.
    return [&full, size](const std::filesystem::path& file) {
      // The unnamed stream closes at the end of this statement, so the bytes are in the file
      // before its size is changed.
      std::ofstream(file, std::ios::binary) << full.substr(0, size);
      // Stretches the file with zero bytes when the size exceeds 46, without writing two gigabytes
      // through the stream. That size, 2147483648, is one more than a signed 32-bit length can
      // hold.
      std::filesystem::resize_file(file, size);
    };
  };
  const Case cases[] = {
      {"no file", [](const std::filesystem::path&) {}, ""},
      {"empty", sized(0), kShort + "0" + kDefaults},
      {"one byte short", sized(45), kShort + "45" + kDefaults},
      {"whole", sized(46), ""},
      {"one byte long", sized(47), kLong},
      {"two gigabytes", sized(size_t{1} << 31), kLong},
      {"a folder",
       [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       "ReadSettings(): settings.dat cannot be read: Is a directory; the defaults are used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(File());
    c.make(File());
    ForgetReportedFailures();  // each file a run of its own
    ::testing::internal::CaptureStderr();
    ReadSettings();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
  }
  // The last case leaves a folder under the file's name, which must go before a file can be
  // written there.
  std::filesystem::remove_all(File());
  dir_.Write("settings.dat", full);
  // The cases above changed the globals; resetting them lets the final check show that a failed
  // read touches none.
  Set(kStart);
  pc::SetFault("dos-read");
  ::testing::internal::CaptureStderr();
  ReadSettings();
  pc::ClearFaults();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ReadSettings(): settings.dat cannot be read: Input/output error; the defaults are "
            "used\n");
  ExpectValues(kStart, "a file that cannot be read");
}

TEST_F(SettingsTest, OddValuesAreKeptOrBroughtIntoRangeFieldByField) {
  struct Case {
    const char* what;
    Values file;
    Values want;
  };
  Values big_steps = kChosen;  // what a run that never opened the volume page writes
  big_steps.music = 255;
  big_steps.sound = 165;
  Values bad_steps = kChosen;
  bad_steps.music = -1;
  bad_steps.sound = 300;
  // Steps outside 0 to 255 are dropped, not clamped: the value held before the read stays.
  Values steps_kept = kChosen;
  steps_kept.music = kStart.music;
  steps_kept.sound = kStart.sound;
  Values bad_keys = kChosen;
  bad_keys.keys[0] = 0x1FF;
  bad_keys.keys[5] = -2;
  bad_keys.keys[7] = 0x103;
  // Each bad key falls back alone; the other ten still come from the file.
  Values keys_kept = kChosen;
  keys_kept.keys[0] = kStart.keys[0];
  keys_kept.keys[5] = kStart.keys[5];
  keys_kept.keys[7] = kStart.keys[7];
  Values high = kChosen;
  high.detail = 7;
  high.resolution = 5;
  high.scale = 5.0;
  // Detail, resolution and scale, unlike steps and keys, are moved to the nearest end of their
  // range.
  Values high_clamped = kChosen;
  high_clamped.detail = 2;
  high_clamped.resolution = 1;
  high_clamped.scale = 1.0;
  Values low = kChosen;
  low.detail = -3;
  low.resolution = -1;
  low.scale = -0.5;
  Values low_clamped = kChosen;
  low_clamped.detail = 0;
  low_clamped.resolution = 0;
  // The lower limit sits a hair under 0.44 so that a scale reached by repeated subtraction is not
  // altered.
  low_clamped.scale = 0.44 - 1e-9;
  Values shrunk = kChosen;  // six steps of 0.08 down from 1.0 miss 0.44 by a rounding
  shrunk.scale = 1.0;
  // Seven passes of 0.08 take 1.0 to about 0.44. The rounding left over is far smaller than 1e-9,
  // so the value must come back unchanged.
  for (int i = 0; i < 7; ++i) shrunk.scale -= 0.08;
  Values nan_scale = kChosen;
  nan_scale.scale = std::nan("");
  Values nan_kept = kChosen;
  // Comparisons with NaN are false, so clamping alone would let it through; the earlier scale is
  // kept instead.
  nan_kept.scale = kStart.scale;
  const Case cases[] = {
      {"the game's own first steps", big_steps, big_steps},
      {"steps no game writes", bad_steps, steps_kept},
      {"unknown key codes", bad_keys, keys_kept},
      {"values above their ranges", high, high_clamped},
      {"values below their ranges", low, low_clamped},
      {"the smallest window", shrunk, shrunk},
      {"a scale that is not a number", nan_scale, nan_kept},
  };
  for (const Case& c : cases) {
    Set(kStart);
    dir_.Write("settings.dat", Image(c.file));
    ReadSettings();
    ExpectValues(c.want, c.what);
  }
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFile) {
  dir_.Write("settings.dat", Image(kChosen));
  // A folder left at the first temporary name is passed by; the next one cannot be written.
  std::filesystem::create_directory(dir_.path() / "settings.dat~1");
  pc::SetFault("dos-write");
  ::testing::internal::CaptureStderr();
  WriteSettings();
  pc::ClearFaults();
  EXPECT_EQ(ReadFile(), Image(kChosen));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "WriteSettings(): Could not write settings.dat~2, the temporary file for "
            "settings.dat: Input/output error\n");
  // The half-made temporary file is removed after the failure, and the old file survives because
  // the new bytes never went to it directly.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "settings.dat~2"));
}

// A failure is said once however often it comes, but a write that worked in between makes the
// next failure news: it is said again.
TEST_F(SettingsTest, AFailureAfterAWriteThatWorkedIsSaidAgain) {
  const std::string said =
      "WriteSettings(): Could not write settings.dat~1, the temporary file for settings.dat: "
      "Input/output error\n";
  ExpectFailureSaidAgainAfterAWrite([](bool) { WriteSettings(); }, said);
}

TEST_F(SettingsTest, RandomBytesNeverLeaveAValueOutOfRange) {
  // A fixed seed repeats the same sequence, so the round number in a failure message is enough to
  // find the bytes again. The deadline only limits how many rounds a slow machine gets through.
  std::mt19937 random(0x5e771265);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  const std::string valid = Image(kChosen);
  for (int i = 0; i < 4000 && std::chrono::steady_clock::now() < deadline; ++i) {
    Set(kStart);
    std::string bytes = valid;
    // Odd rounds are pure noise of 0 to 79 bytes. Even rounds start from a good image and
    // overwrite one to six bytes, which leaves most fields plausible; about half are then cut or
    // padded to 0 to 59 bytes.
    if (i % 2) {
      bytes.resize(random() % 80);
      for (char& b : bytes) b = static_cast<char>(random());
    } else {
      for (int flips = 1 + random() % 6; flips > 0; --flips) {
        bytes[random() % bytes.size()] = static_cast<char>(random());
      }
      bytes.resize(random() % 2 ? bytes.size() : random() % 60, '\xff');
    }
    // One round in sixteen goes through a real file, the rest straight to the decoder to save disk
    // work. Multiples of 16 are even, so the file rounds use the damaged good image.
    if (i % 16 == 0) {
      dir_.Write("settings.dat", bytes);
      ReadSettings();
    } else {
      DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    ASSERT_GE(MusicVolumeStep, 0) << i;
    ASSERT_LE(MusicVolumeStep, 255) << i;
    ASSERT_GE(SoundVolumeStep, 0) << i;
    ASSERT_LE(SoundVolumeStep, 255) << i;
    ASSERT_GE(DetailLevel, 0) << i;
    ASSERT_LE(DetailLevel, 2) << i;
    ASSERT_TRUE(UserResolutionMode == 0 || UserResolutionMode == 1) << i;
    ASSERT_FALSE(std::isnan(UserWindowScale)) << i;
    ASSERT_GE(UserWindowScale, 0.43) << i;
    ASSERT_LE(UserWindowScale, 1.0) << i;
    for (int16_t key : UserKeyLayout) {
      // Above 0xFF the low byte must be zero or a single one of its five lowest bits. That is why
      // 0x103, with two bits set, counts as unknown in the test of odd values.
      ASSERT_TRUE((key >= 0 && key < 0x100) || key == 0x100 || key == 0x101 || key == 0x102 ||
                  key == 0x104 || key == 0x108 || key == 0x110)
          << i << " key " << key;
    }
  }
}

}  // namespace
