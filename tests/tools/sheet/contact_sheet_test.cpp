#include "tools/sheet/contact_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/text_font.h"
#include "tools/sheet/picture_shrink.h"

namespace {

using Names = std::vector<std::string>;

// frame_*.png by name, then the other pictures by name; no hidden name, no other kind of file,
// and not the sheet where it is written into the folder, though a picture whose name begins
// with the sheet's is one (a sheet "final" beside "final.png").
TEST(ContactSheet, OrdersTheFramesFirstAndLeavesOutTheSheet) {
  const Names names = {"b.png",
                       "frame_10.png",
                       "a.png",
                       "frame_2.png",
                       "frame_1.png",
                       ".hidden.png",
                       "notes.txt",
                       "frame_3.txt",
                       "sheet.png",
                       "sheet.png.Ab12Cd.part",
                       "sheet.png.1.png",
                       "sheet.png2.png",
                       ".png",
                       "A.png",
                       "frame_.png",
                       "picture.PNG",
                       "png"};
  EXPECT_EQ(tools::SheetOrder(names, {"sheet.png"}),
            (Names{"frame_.png", "frame_1.png", "frame_10.png", "frame_2.png", "A.png", "a.png",
                   "b.png", "sheet.png.1.png", "sheet.png2.png"}));
  EXPECT_EQ(tools::SheetOrder({"final", "final.png", "final.png.Ab12Cd.part"}, {"final"}),
            Names{"final.png"});
  // The sheet written through a link here to another name here: both are its own.
  EXPECT_EQ(tools::SheetOrder(names, {"a.png", "frame_2.png"}),
            (Names{"frame_.png", "frame_1.png", "frame_10.png", "A.png", "b.png", "sheet.png",
                   "sheet.png.1.png", "sheet.png2.png"}));
  EXPECT_EQ(tools::SheetOrder(names, {}),
            (Names{"frame_.png", "frame_1.png", "frame_10.png", "frame_2.png", "A.png", "a.png",
                   "b.png", "sheet.png", "sheet.png.1.png", "sheet.png2.png"}));
}

// A line stays one line: each control character is written as its escape, and nothing else
// changes, the bytes of a name in UTF-8 included.
TEST(ContactSheet, OneLineEscapesEachControlCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.png", "plain name.png"},
      {"two\nlines", "two\\nlines"},
      {"tab\there\rreturn", "tab\\there\\rreturn"},
      {std::string("nul\0one\x1f\x7f", 9), "nul\\x00one\\x1f\\x7f"},
      {"space \x20 tilde ~ \xc3\xa9", "space   tilde ~ \xc3\xa9"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(tools::OneLine(text), line) << text;
}

// At most 48 tiles, every k-th picture from the first; six across, fewer when there are fewer,
// each 324 x 260.
TEST(ContactSheet, ChoosesAtMost48TilesAndLaysThemOutSixAcross) {
  struct Case {
    size_t pictures;
    size_t every;
    size_t tiles;
    tools::SheetLayout layout;
  };
  const Case cases[] = {
      {0, 0, 0, {}},
      {1, 1, 1, {1, 1, 324, 260}},
      {5, 1, 5, {5, 1, 1620, 260}},
      {6, 1, 6, {6, 1, 1944, 260}},
      {7, 1, 7, {6, 2, 1944, 520}},
      {38, 1, 38, {6, 7, 1944, 1820}},
      {48, 1, 48, {6, 8, 1944, 2080}},
      {49, 2, 25, {6, 5, 1944, 1300}},
      {96, 2, 48, {6, 8, 1944, 2080}},
      {97, 3, 33, {6, 6, 1944, 1560}},
      {200, 5, 40, {6, 7, 1944, 1820}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictures) + " pictures");
    std::vector<size_t> expected;
    for (size_t i = 0; i < c.tiles; ++i) expected.push_back(i * c.every);
    EXPECT_EQ(tools::ChooseTiles(c.pictures), expected);
    if (c.tiles == 0) continue;
    const tools::SheetLayout layout = tools::LayOut(static_cast<int>(c.tiles));
    EXPECT_EQ(layout.columns, c.layout.columns);
    EXPECT_EQ(layout.rows, c.layout.rows);
    EXPECT_EQ(layout.width, c.layout.width);
    EXPECT_EQ(layout.height, c.layout.height);
    const tools::ContactSheet sheet(static_cast<int>(c.tiles));
    EXPECT_EQ(sheet.picture().width, c.layout.width);
    EXPECT_EQ(sheet.picture().height, c.layout.height);
  }
}

// The name without ".png", whole up to 40 characters; a longer one keeps both its ends around
// the cut's mark; a picture left out says so.
TEST(ContactSheet, LabelsAreTheNameCutToFortyCharacters) {
  const std::string forty(40, 'x');
  const std::string name41 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE";
  struct Case {
    std::string name;
    bool leftOut;
    std::string label;
  };
  const Case cases[] = {
      {"frame_000060.png", false, "frame_000060"},
      {"final.png", true, "final (left out)"},
      {forty + ".png", false, forty},
      {name41 + ".png", false, "abcdefghijklmnopqr...wxyz0123456789ABCDE"},
      {forty + ".png", true, std::string(13, 'x') + "..." + std::string(13, 'x') + " (left out)"},
      {std::string(29, 'y') + ".png", true, std::string(29, 'y') + " (left out)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string label = tools::TileLabel(c.name, c.leftOut);
    EXPECT_EQ(label, c.label);
    EXPECT_LE(label.size(), 40u);
  }
}

pc::Picture Solid(int width, int height, std::array<uint8_t, 3> rgb) {
  pc::Picture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    picture.rgb.insert(picture.rgb.end(), rgb.begin(), rgb.end());
  return picture;
}

std::array<uint8_t, 3> At(const pc::Picture& picture, int x, int y) {
  const uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
  return {p[0], p[1], p[2]};
}

constexpr std::array<uint8_t, 3> kWhite{255, 255, 255};
constexpr std::array<uint8_t, 3> kBlack{0, 0, 0};

// The label's strip under tile `index` of a one-row sheet holds exactly the font's glyphs of
// `label`, black, centred under the cell, and white everywhere else.
void ExpectLabel(const pc::Picture& sheet, int index, const std::string& label) {
  const auto& font = pc::DefaultTextFont();
  const int left = index * tools::kTileWidth + 2 + (320 - 8 * static_cast<int>(label.size())) / 2;
  for (int y = 0; y < 16; ++y) {
    for (int x = index * tools::kTileWidth; x < (index + 1) * tools::kTileWidth; ++x) {
      const int at = x - left;
      bool lit = false;
      if (at >= 0 && at < 8 * static_cast<int>(label.size())) {
        const auto code = static_cast<unsigned char>(label[static_cast<size_t>(at / 8)]);
        lit = font[code * 16 + y] & (0x80 >> (at % 8));
      }
      ASSERT_EQ(At(sheet, x, 242 + y), lit ? kBlack : kWhite) << "at " << x << ", " << y;
    }
  }
}

// Each label is drawn in the adapter's font, the name cut where it is too long, and a picture
// left out leaves its cell blank with a label that says so.
TEST(ContactSheet, DrawsEachLabelInTheTextFont) {
  const pc::Picture picture = Solid(320, 240, {10, 20, 30});
  const std::string longName = "a_name_much_too_long_for_its_tile_0123456789";
  tools::ContactSheet sheet(3);
  sheet.PlaceTile(0, "frame_000120.png", &picture);
  sheet.PlaceTile(1, longName + ".png", &picture);
  sheet.PlaceTile(2, "gone.png", nullptr);
  ExpectLabel(sheet.picture(), 0, "frame_000120");
  ExpectLabel(sheet.picture(), 1, "a_name_much_too_lo...its_tile_0123456789");
  ExpectLabel(sheet.picture(), 2, "gone (left out)");
  for (int y = 0; y < 242; ++y) {
    for (int x = 2 * tools::kTileWidth; x < 3 * tools::kTileWidth; ++x)
      ASSERT_EQ(At(sheet.picture(), x, y), kWhite) << "at " << x << ", " << y;
  }
}

// Characters the font does not draw are shown as '?'.
TEST(ContactSheet, DrawsCharactersWithoutAGlyphAsQuestionMarks) {
  const pc::Picture picture = Solid(8, 8, {0, 0, 0});
  tools::ContactSheet sheet(1);
  sheet.PlaceTile(0, "caf\xC3\xA9\t.png", &picture);
  ExpectLabel(sheet.picture(), 0, "caf???");
}

TEST(ContactSheet, FitsEachPictureInItsCellKeepingItsShape) {
  struct Case {
    const char* name;
    tools::PictureSize from, to;
  };
  const Case cases[] = {
      {"a capture", {640, 480}, {320, 240}},
      {"a wide one", {640, 120}, {320, 60}},
      {"a tall one", {100, 480}, {50, 240}},
      {"a small one, not grown", {100, 50}, {100, 50}},
      {"one that just fits", {320, 240}, {320, 240}},
      {"one pixel too wide", {321, 240}, {320, 239}},
      {"one pixel too tall", {320, 241}, {319, 240}},
      {"a side rounded up", {700, 349}, {320, 160}},
      {"a side rounded down", {700, 348}, {320, 159}},
      {"a line", {10000, 1}, {320, 1}},
      {"a column", {1, 10000}, {1, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tools::PictureSize size = tools::FittedSize(c.from.width, c.from.height, 320, 240);
    EXPECT_EQ(size.width, c.to.width);
    EXPECT_EQ(size.height, c.to.height);
    const pc::Picture shrunk =
        tools::ShrinkToFit(Solid(c.from.width, c.from.height, {9, 99, 199}), 320, 240);
    EXPECT_EQ(shrunk.width, c.to.width);
    EXPECT_EQ(shrunk.height, c.to.height);
    EXPECT_EQ(shrunk.rgb, Solid(c.to.width, c.to.height, {9, 99, 199}).rgb);
  }
}

// Shrinking averages what each pixel covers: a fine checker turns grey, whole or part pixels
// alike, and a sharp edge on the grid stays sharp.
TEST(ContactSheet, ShrinksByAveraging) {
  struct Case {
    const char* name;
    int width, height;
    uint8_t (*source)(int x, int y);
    uint8_t (*expected)(int x, int y);  // at the shrunk size
  };
  const Case cases[] = {
      {"a one-pixel checker, halved", 640, 480,
       [](int x, int y) -> uint8_t { return (x + y) % 2 ? 255 : 0; },
       [](int, int) -> uint8_t { return 128; }},
      {"one lit column in three, a third the size", 960, 720,
       [](int x, int) -> uint8_t { return x % 3 == 0 ? 255 : 0; },
       [](int, int) -> uint8_t { return 85; }},
      {"columns turn and turn about, two thirds the size (each pixel one and a half)", 480, 360,
       [](int x, int) -> uint8_t { return x % 2 ? 255 : 0; },
       [](int x, int) -> uint8_t { return x / 2 % 2 ? 170 : 85; }},
      {"a sharp edge on the grid", 640, 480,
       [](int x, int) -> uint8_t { return x < 320 ? 0 : 255; },
       [](int x, int) -> uint8_t { return x < 160 ? 0 : 255; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Picture picture{c.width, c.height, {}};
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) picture.rgb.insert(picture.rgb.end(), 3, c.source(x, y));
    }
    const pc::Picture shrunk = tools::ShrinkToFit(picture, 320, 240);
    ASSERT_EQ(shrunk.width, 320);
    ASSERT_EQ(shrunk.height, 240);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t v = c.expected(x, y);
        ASSERT_EQ(At(shrunk, x, y), (std::array{v, v, v})) << "at " << x << ", " << y;
      }
    }
  }
}

// A fitted picture is centred in its cell, the rest of the cell white; a small one is copied
// pixel for pixel.
TEST(ContactSheet, CentresEachPictureInItsCell) {
  struct Case {
    const char* name;
    int width, height;
    int left, top, shownWidth, shownHeight;  // where it shows within its tile
  };
  const Case cases[] = {
      {"a wide one", 640, 120, 2, 92, 320, 60},
      {"a tall one", 100, 480, 137, 2, 50, 240},
      {"a small one", 101, 51, 111, 96, 101, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Picture picture{c.width, c.height, {}};
    for (int i = 0; i < c.width * c.height; ++i)
      picture.rgb.insert(picture.rgb.end(), {static_cast<uint8_t>(i), 7, 200});
    tools::ContactSheet sheet(2);
    sheet.PlaceTile(1, "p.png", &picture);
    const pc::Picture shown = tools::ShrinkToFit(picture, 320, 240);
    for (int y = 0; y < 242; ++y) {
      for (int x = 0; x < tools::kTileWidth; ++x) {
        const int px = x - c.left, py = y - c.top;
        const bool inside = px >= 0 && px < c.shownWidth && py >= 0 && py < c.shownHeight;
        ASSERT_EQ(At(sheet.picture(), tools::kTileWidth + x, y),
                  inside ? At(shown, px, py) : kWhite)
            << "at " << x << ", " << y;
      }
    }
    if (c.width == c.shownWidth) {
      EXPECT_EQ(shown.rgb, picture.rgb);
    }
  }
}

}  // namespace
