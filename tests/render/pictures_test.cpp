/*
 * These tests run DecodePCX, LoadPicture and the picture fades against global state: the back
 * buffer, palette, message buffer and picture buffer. Decoder tests build a file in memory, by
 * hand or with the writer, decode it and compare the back buffer and palette, or check the message
 * and the untouched fill after a refusal. Loader tests go through a temporary directory mapped as
 * drive D. Fade tests grab a frame, copy it back repeatedly and read from the first pixel which
 * depth-cue row it was drawn with.
 */
#include "render/pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "pc/drives.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/view.h"
#include "tests/render/picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/pcx_writer.h"
#include "world/level_data.h"
#include "world/level_loader.h"

using namespace picturetest;

namespace {

// Copies the first n bytes of the back buffer; n must not exceed kBackBufferBytes.
std::vector<uint8_t> Screen(size_t n) {
  return std::vector<uint8_t>(ScreenRecord.back_buffer, ScreenRecord.back_buffer + n);
}

// The palette of HandPcx as the game keeps it: 6-bit components.
void ExpectTestPalette() {
  const std::vector<uint8_t> palette = TestPalette8();
  for (int i = 0; i < 768; ++i) {
    // Dropping the two low bits turns 8-bit components into 6-bit ones: the second component of
    // colour 66 is 4 * 66 + 1 = 265, wraps to 9 in the file and is kept as 2.
    ASSERT_EQ((&GamePalette[0][0])[i], palette[static_cast<size_t>(i)] >> 2) << "entry " << i;
  }
}

// Each test gets its own ScreenBuffer, so back buffer and palette start with the fill, and an
// empty message, so text found there comes from the test's own calls.
class Pcx : public ::testing::Test {
 protected:
  void SetUp() override { MessageBuffer[0] = 0; }
  ScreenBuffer screen_;
};

struct DecodeCase {
  const char* name;
  PcxHeader header;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> expected;  // width x height indices
};

// A byte with both top bits set counts a run in its low six bits, and the next byte is the value.
// In the case with a run over the padding, 0xC5 gives five 8s: three pixels and one padding byte
// of line one, then the first pixel of line two. 0xC3 gives three 3s, the last of which is
// padding, so 8 8 8 8 3 3 remain.
TEST_F(Pcx, HandMadeStreamsDecodeToTheirPixels) {
  std::vector<uint8_t> run63(63, 9);
  std::vector<uint8_t> run63_and_one = run63;
  run63_and_one.push_back(1);
  const DecodeCase cases[] = {
      {"a run carries over the line end",
       {.x_max = 3, .y_max = 1},
       {0xC6, 7, 5, 6},
       {7, 7, 7, 7, 7, 7, 5, 6}},
      {"a run of 63", {.x_max = 62}, {0xFF, 9}, run63},
      {"a run of 63 then a literal", {.x_max = 63}, {0xFF, 9, 1}, run63_and_one},
      {"bytes of 0xC0 and above come as runs of one",
       {.x_max = 2},
       {0xC1, 0xC0, 0xC1, 0xFF, 0xBF},
       {0xC0, 0xFF, 0xBF}},
      {"padded lines drop their padding",
       {.x_max = 2, .y_max = 1, .bytes_per_line = 4},
       {1, 2, 3, 0x0E, 4, 5, 6, 0x0E},
       {1, 2, 3, 4, 5, 6}},
      {"a run over the padding",
       {.x_max = 2, .y_max = 1, .bytes_per_line = 4},
       {0xC5, 8, 0xC3, 3},
       {8, 8, 8, 8, 3, 3}},
      {"a run past the last pixel is cut", {.x_max = 1}, {0xC5, 3}, {3, 3}},
      {"a run of none writes nothing", {.x_max = 1}, {0xC0, 9, 4, 5}, {4, 5}},
      {"x and y minima other than 0",
       {.x_min = 10, .y_min = 20, .x_max = 11, .y_max = 20},
       {1, 2},
       {1, 2}},
      {"a later version", {.version = 7, .x_max = 0}, {0x22}, {0x22}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one buffer, so the fill is renewed for the check of the byte behind the last
    // pixel; otherwise a longer picture decoded earlier would have overwritten it.
    std::memset(ScreenRecord.back_buffer, kUntouched, kBackBufferBytes);
    const std::vector<uint8_t> file = HandPcx(c.header, c.stream);
    PictureInfo picture;
    ASSERT_EQ(DecodePCX(&picture, file.data(), static_cast<uint32_t>(file.size())), 1)
        << MessageBuffer;
    EXPECT_EQ(picture.width * picture.height, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(Screen(c.expected.size()), c.expected);
    // Catches a decoder that runs on: the run of five cut to two pixels would otherwise put a 3
    // here.
    EXPECT_EQ(ScreenRecord.back_buffer[c.expected.size()], kUntouched);
    ExpectTestPalette();
  }
}

struct RefuseCase {
  const char* name;
  std::vector<uint8_t> file;
  const char* why;
};

TEST_F(Pcx, DamagedOrForeignFilesAreRefusedLeavingScreenAndPalette) {
  // The default stream is the single pixel that the default 1 x 1 header asks for, so a case that
  // changes one format field is refused for that field alone.
  auto file = [&](PcxHeader h, const std::vector<uint8_t>& stream = {0x10}) {
    return HandPcx(h, stream);
  };
  // Without its palette the file's last 768 bytes are pixel data and the pixels run short.
  std::vector<uint8_t> noise(40 * 40);
  // Values stay below 0xC0 and neighbours always differ, so a pixel needs just one literal byte:
  // 1600 in all. With the last 768 taken as palette, 832 are left for 1600 pixels.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7) % 0xB0);
  const std::vector<uint8_t> no_palette =
      tools::WritePcx(40, 40, noise, {}, tools::PcxOptions{.palette = false});
  std::vector<uint8_t> truncated = tools::WritePcx(40, 40, noise, TestPalette8());
  // The cut lies behind the 128-byte header and well before the palette, so the last 768 bytes are
  // still the palette and only the pixel data is 20 bytes short.
  truncated.erase(truncated.begin() + 500, truncated.begin() + 520);
  // The run's count is the last byte before the palette (no marker): its value is missing.
  std::vector<uint8_t> run_without_value = HandPcx({.x_max = 3}, {0xC4}, false);
  const std::vector<uint8_t> palette = TestPalette8();
  // The palette is appended by hand because HandPcx would put its marker byte right behind the run
  // count, where the run's value is expected.
  run_without_value.insert(run_without_value.end(), palette.begin(), palette.end());

  const char* kForeign = "not an 8-bit run-length picture";
  const char* kLarge = "picture larger than the screen";
  const char* kShort = "pixel data too short";
  const RefuseCase cases[] = {
      {"version 4", file({.version = 4}), kForeign},
      {"not a PCX", file({.manufacturer = 11}), kForeign},
      {"not run-length", file({.encoding = 0, .planes = 0}), kForeign},
      {"4 bits a pixel", file({.bits = 4}), kForeign},
      {"three planes of 8 bits", file({.planes = 3}), kForeign},
      {"zero width", file({.x_min = 5, .x_max = 4}), "empty picture"},
      {"zero height", file({.y_min = 1, .y_max = 0}), "empty picture"},
      {"larger than the screen", file({.x_max = 640, .y_max = 479}), kLarge},
      {"wider than any screen", file({.x_max = 0xFFFE, .y_max = 9}), kLarge},
      {"lines shorter than the picture", file({.x_max = 3, .bytes_per_line = 2}, {1, 2, 3, 4}),
       "bad line length"},
      {"too short for header and palette", std::vector<uint8_t>(128 + 767, 0), "file too short"},
      {"a file without its palette", no_palette, kShort},
      {"pixel data cut short", truncated, kShort},
      {"a run without its value", run_without_value, kShort},
  };
  for (const RefuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBuffer[0] = 0;
    PictureInfo picture;
    EXPECT_EQ(DecodePCX(&picture, c.file.data(), static_cast<uint32_t>(c.file.size())), 0);
    // The exact text also pins the order of the checks: the file of 895 zero bytes, one less than
    // header and palette need, has a foreign header too but must be refused for its length.
    EXPECT_EQ(std::string(MessageBuffer), std::string("DecodePCX(): ") + c.why);
    // The fill is not renewed between cases, since no refusal may disturb it; a write by one case
    // also fails the cases after it.
    EXPECT_TRUE(screen_.Untouched());
  }
}

TEST_F(Pcx, PicturesOfOurWriterDecodeToWhatWasWritten) {
  struct Case {
    const char* name;
    int width, height;
    tools::PcxOptions options;
  };
  const Case cases[] = {
      {"plain", 37, 11, {}},
      {"padded lines", 37, 11, {.bytes_per_line = 40}},
      {"runs across lines", 37, 11, {.runs_across_lines = true}},
      {"version 5 at full size", 640, 480, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Long runs, every byte value and short stretches of both.
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width * c.height));
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Stretches of 70 equal pixels exceed the 63 that one run can count, so at full size they
      // take more than one run. The value 0xC7 looks like a run count itself and cannot be stored
      // as a bare literal.
      pixels[i] = static_cast<uint8_t>((i / 70) % 3 == 0 ? 0xC7 : (i * 13) & 0xFF);
    }
    const std::vector<uint8_t> file =
        tools::WritePcx(c.width, c.height, pixels, TestPalette8(), c.options);
    PictureInfo picture;
    ASSERT_EQ(DecodePCX(&picture, file.data(), static_cast<uint32_t>(file.size())), 1)
        << MessageBuffer;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(Screen(pixels.size()), pixels);
    ExpectTestPalette();
  }
}

TEST_F(Pcx, AFullPictureEndingWithOneLiteralPixelHasIt) {
  std::vector<uint8_t> pixels(640 * 480, 0);
  pixels.back() = 0x21;
  const std::vector<uint8_t> file = tools::WritePcx(640, 480, pixels, TestPalette8());
  // The last pixel is a literal byte right before the palette marker.
  ASSERT_EQ(file[file.size() - 770], 0x21);
  PictureInfo picture;
  ASSERT_EQ(DecodePCX(&picture, file.data(), static_cast<uint32_t>(file.size())), 1);
  EXPECT_EQ(ScreenRecord.back_buffer[640 * 480 - 1], 0x21);
  EXPECT_EQ(ScreenRecord.back_buffer[640 * 480 - 2], 0);
}

TEST_F(Pcx, AFullPictureLargerThanThePictureBufferStillLoads) {
  // Bytes of 0xC0 and above, alone, take two bytes each: the file outgrows 307200 bytes.
  std::vector<uint8_t> pixels(640 * 480);
  // Alternating 0xC0 and 0xC1 keeps neighbours different, so no longer run can form and 307200
  // pixels become 614400 bytes of runs of one.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(0xC0 + (i & 1));
  const std::vector<uint8_t> file = tools::WritePcx(640, 480, pixels, TestPalette8());
  ASSERT_GT(file.size(), static_cast<size_t>(kPictureBufferBytes));
  testsupport::TempDir dir;
  dir.Write("data/big.pcx", std::string(file.begin(), file.end()));
  // The mapping and the drive letter must be set before LoadPicture, which builds the full path
  // from the letter, the given name and the .pcx extension.
  pc::MapDrive('D', dir.path());
  DataDriveLetter = 'D';
  EXPECT_EQ(LoadPicture("data\\big"), 1) << MessageBuffer;
  EXPECT_EQ(Screen(pixels.size()), pixels);
  ExpectTestPalette();

  // An empty file does open, so it is refused by the decoder with a return of 0 and a line on
  // stderr, and the program goes on.
  dir.Write("data/empty.pcx", "");
  MessageBuffer[0] = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadPicture("data\\empty"), 0);
  EXPECT_STREQ(MessageBuffer, "DecodePCX(): file too short");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Picture D:\\data\\empty.pcx refused: DecodePCX(): file too short\n");
  pc::UnmapDrive('D');
}

// A picture that does not open stops the program, naming what stands in its place.
TEST_F(Pcx, APictureThatDoesNotOpenStopsTheProgram) {
  testsupport::TempDir dir;
  // A directory with the picture's name exists but cannot be read as a file, which leads to the
  // second message below.
  std::filesystem::create_directories(dir.path() / "data" / "folder.pcx");
  pc::MapDrive('D', dir.path());
  DataDriveLetter = 'D';
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
  // run, and matches the pattern against the child's stderr.
  EXPECT_EXIT(LoadPicture("data\\nothere"), ::testing::ExitedWithCode(1),
              "Cannot find file .*nothere.pcx':No such file or directory");
  EXPECT_EXIT(LoadPicture("data\\folder"), ::testing::ExitedWithCode(1),
              "Cannot open file .*folder.pcx':Is a directory");
  pc::UnmapDrive('D');
}

// A picture buffer of coded pixels, depth-cue rows that tell each row apart, and the board
// routines recording their calls.
class PictureFades : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global buffer is lent the vector's storage for one test; TearDown puts the old pointer
    // and size back before the vector is destroyed.
    saved_buffer_ = PictureBuffer;
    saved_size_ = PictureBufferSize;
    picture_.assign(kPictureBufferBytes, 0);
    PictureBuffer = picture_.data();
    PictureBufferSize = kPictureBufferBytes;
    for (int row = 0; row < kDepthCueRows; ++row) {
      for (int c = 0; c < kPaletteColours; ++c) {
        // Row 16 leaves colours as they are, while any other row turns every colour into its own
        // number, so a drawn pixel tells which row it went through.
        DepthCueTable[row][c] = row == 16 ? static_cast<uint8_t>(c) : static_cast<uint8_t>(row);
      }
    }
    for (uint32_t i = 0; i < kBackBufferBytes; ++i) {
      // Pixels run from 100 to 149, clear of the rows 16 to 24 that the fades use, so a picture
      // colour is not mistaken for a row number.
      ScreenRecord.back_buffer[i] = static_cast<uint8_t>(100 + i % 50);
    }
    ResetPictureFade();
    calls_.clear();
  }
  void TearDown() override {
    PictureBuffer = saved_buffer_;
    PictureBufferSize = saved_size_;
    BoardActive = 0;
    ConvertPictureToBoard = DarkenCapturedScreen = BlitPicture = nullptr;
  }

  // The row the frame was drawn with: 16 when the pixels are the picture's own.
  static int DrawnRow() {
    // One pixel is enough: the grabbed frame starts with 100, which only row 16 keeps; drawn
    // through row 20 it reads 20.
    const uint8_t first = ScreenRecord.back_buffer[0];
    return first == 100 ? 16 : first;
  }

  ScreenBuffer screen_;
  std::vector<uint8_t> picture_;
  uint8_t* saved_buffer_ = nullptr;
  int32_t saved_size_ = 0;
  // Static because the recording lambdas capture nothing and so cannot reach a test object; SetUp
  // empties it for each test.
  static inline std::vector<std::string> calls_;
};

TEST_F(PictureFades, DimAndUndimOverSixteenCopies) {
  BeginPictureDim(1);  // grabs the frame as the picture
  EXPECT_EQ(picture_[0], 100);
  EXPECT_EQ(picture_[639], 100 + 639 % 50);
  std::vector<int> rows;
  for (int call = 1; call <= 17; ++call) {
    CopyPicture();
    rows.push_back(DrawnRow());
  }
  // 16.5 draws row 16; the 8th copy is at 20; the 16th reaches 24 and it stays there.
  EXPECT_EQ(rows[0], 16);
  EXPECT_EQ(rows[7], 20);
  EXPECT_EQ(rows[14], 23);
  EXPECT_EQ(rows[15], 24);
  EXPECT_EQ(rows[16], 24);
  // The level is a row number with 16 fraction bits. Each copy moves it by half a row before
  // drawing, so 16 copies cover the 8 rows from 16 to 24.
  EXPECT_EQ(PictureFade.level, 24 << 16);

  // The way back starts at 24: the first copy is at 23.5 and draws row 23, the 8th is at 20, and
  // the 16th reaches 16, where the level stays.
  BeginPictureUndim(1);
  rows.clear();
  for (int call = 1; call <= 17; ++call) {
    CopyPicture();
    rows.push_back(DrawnRow());
  }
  EXPECT_EQ(rows[0], 23);
  EXPECT_EQ(rows[7], 20);
  EXPECT_EQ(rows[15], 16);
  EXPECT_EQ(rows[16], 16);
  // Undimmed, the whole picture comes back as it was grabbed.
  EXPECT_EQ(Screen(kBackBufferBytes), picture_);
}

TEST_F(PictureFades, ZeroFlagsGrabWithoutFadingAndResetStops) {
  BeginPictureDim(0);
  CopyPicture();
  EXPECT_EQ(DrawnRow(), 16);
  BeginPictureUndim(0);
  EXPECT_EQ(PictureFade.level, 16 << 16);
  BeginPictureDim(1);
  CopyPicture();
  CopyPicture();
  // Two copies have brought the level to 17. Without the reset the next copy would be at 17.5 and
  // draw row 17 instead of 16.
  ResetPictureFade();
  CopyPicture();
  EXPECT_EQ(DrawnRow(), 16);
}

TEST_F(PictureFades, WithoutAPictureBufferTheFrameIsCleared) {
  // With no buffer there is nothing to grab into, so the grab must cope with null and the copy
  // must write zeros over the frame.
  PictureBuffer = nullptr;
  GrabScreenToPicture();
  CopyPicture();
  EXPECT_EQ(Screen(kBackBufferBytes), std::vector<uint8_t>(kBackBufferBytes, 0));
}

TEST_F(PictureFades, ASmallScreenGrabsAndCopiesOnlyItsPixels) {
  ScreenRecord.width = 320;
  ScreenRecord.height = 200;
  GrabScreenToPicture();
  // A 320 x 200 frame fills the first 64000 bytes of the picture. Byte 63999 holds 100 + 49 = 149,
  // and the next keeps the zero from SetUp.
  EXPECT_EQ(picture_[320 * 200 - 1], 100 + (320 * 200 - 1) % 50);
  EXPECT_EQ(picture_[320 * 200], 0);
  // A fill that is neither a picture colour nor zero shows where the copy ends.
  std::memset(ScreenRecord.back_buffer, 7, kBackBufferBytes);
  CopyPicture();
  EXPECT_EQ(ScreenRecord.back_buffer[320 * 200 - 1], 100 + (320 * 200 - 1) % 50);
  EXPECT_EQ(ScreenRecord.back_buffer[320 * 200], 7);
}

TEST_F(PictureFades, TheBoardGrabsAndCopiesItself) {
  BoardActive = 1;
  ConvertPictureToBoard = [] { calls_.push_back("convert"); };
  DarkenCapturedScreen = [] { calls_.push_back("darken"); };
  BlitPicture = [] { calls_.push_back("blit"); };
  const int32_t saved_level = CurrentLevel;
  // The level decides how the board grabs: on the title level the grab calls only the convert
  // routine, while the dim on level 3 calls only the darken routine. The copy then blits.
  CurrentLevel = kTitleLevel;
  GrabScreenToPicture();
  CurrentLevel = 3;
  BeginPictureDim(1);
  CopyPicture();
  CurrentLevel = saved_level;
  EXPECT_EQ(calls_, (std::vector<std::string>{"convert", "darken", "blit"}));
  // The software picture and frame are left alone.
  EXPECT_EQ(picture_[0], 0);
  EXPECT_EQ(ScreenRecord.back_buffer[0], 100);
}

}  // namespace
