/*
 * Tests the table of on-screen texts, from taking a slot to the drawn pixels. Most tests add a
 * text, style it through the setters, call DrawTextStrings and read back either the sprites queued
 * in the sort list or the calls recorded by FakeBoard. Slots, sort list and FrameTicks are
 * globals, so the fixture sets them afresh for each test and looping tests release their slot
 * between cases. Only the last test also sorts and draws the list, comparing whole frames with
 * stored hashes.
 */
#include "render/text_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display_layer.h"
#include "render/scene.h"
#include "render/sort_list.h"
#include "tests/render/font_fixture.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/screen_capture.h"

using fonttest::kFirstGlyphSprite;
using screentest::FakeBoard;
using screentest::Primitive;
using screentest::Primitives;

namespace {

// A 320 x 240 window with the font, no text slots, two ticks a frame.
class Texts : public ::testing::Test {
 protected:
  // target_ is a member, so its window already exists when the font is installed. Tests that need
  // another speed overwrite FrameTicks, and the next SetUp puts it back.
  void SetUp() override {
    fonttest::InstallFont();
    ClearTextStrings();
    ResetSortList();
    FrameTicks = 2;
  }
  void TearDown() override { ClearTextStrings(); }

  rendertest::Target target_{320, 240};
};

// A drawn glyph: its sprite's glyph number and the rectangle's left and top.
struct Glyph {
  int glyph, left, top;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};
std::ostream& operator<<(std::ostream& os, const Glyph& g) {
  return os << "{" << g.glyph << " at " << g.left << "," << g.top << "}";
}

// Reads glyphs back from the queued sprites: words 1 and 2 are left and top, and word 5 less
// kFirstGlyphSprite is the glyph number, 0 for "A". Other kinds of primitive are passed over, so
// an empty result means that no text was drawn.
std::vector<Glyph> Glyphs() {
  std::vector<Glyph> out;
  for (const Primitive& p : Primitives()) {
    if (p.words[0] != kPrimSprite) continue;
    out.push_back({p.words[5] - kFirstGlyphSprite, p.words[1], p.words[2]});
  }
  return out;
}

TEST_F(Texts, ThirtyTwoSlotsTakenLowestFirst) {
  std::vector<TextString*> slots;
  for (int i = 0; i < kTextSlots; ++i) {
    slots.push_back(AddTextString(i, 2 * i, 3, "X"));
    ASSERT_NE(slots.back(), nullptr);
    EXPECT_EQ(slots.back(), &TextStringTable.slots[i]);
  }
  EXPECT_EQ(TextStringTable.count, 32);
  EXPECT_EQ(AddTextString(0, 0, 0, "one too many"), nullptr);
  EXPECT_EQ(RemoveTextString(slots[5]), 1);
  EXPECT_EQ(RemoveTextString(slots[5]), 0);
  EXPECT_EQ(RemoveTextString(nullptr), 0);
  EXPECT_EQ(TextStringTable.count, 31);
  EXPECT_EQ(AddTextString(0, 0, 0, "again"), slots[5]);
  EXPECT_STREQ(slots[5]->text, "again");
  ClearTextStrings();
  EXPECT_EQ(TextStringTable.count, 0);
  for (const TextString& s : TextStringTable.slots) EXPECT_EQ(s.flags, 0u);
}

// Every kind of styling is set first. The table is otherwise empty, so the new text lands in the
// same slot and any leftover would show.
TEST_F(Texts, ANewSlotStartsPlain) {
  TextString* old = AddTextString(1, 2, 3, "old");
  SetTextScale(old, 5, 6);
  SetTextBackground(old, 1, 2, 3, 4, 5, 6, &old, 7);
  SetTextOutline(old, 1, 2, 3);
  SetTextCentreX(old, 1);
  RemoveTextString(old);
  TextString* s = AddTextString(-4, 22, 9, "new");
  ASSERT_EQ(s, old);
  EXPECT_EQ(s->flags, kTextInUse);
  EXPECT_EQ(s->x, -4);
  EXPECT_EQ(s->y, 22);
  EXPECT_EQ(s->z, 9);
  EXPECT_EQ(s->letter_spacing, 1);
  EXPECT_EQ(s->word_spacing, 6);
  EXPECT_EQ(s->x_scale, 0x10000);
  EXPECT_EQ(s->y_scale, 0x10000);
  EXPECT_EQ(s->box_width | s->box_height | s->box_x | s->box_y | s->box_z, 0);
  EXPECT_EQ(s->box_extra | s->outline_extra | s->glyph_attribute, 0);
  EXPECT_EQ(s->text, TextStringTable.buffers[0]);
}

TEST_F(Texts, TextsAreCopiedAsTheyAreAndCutAt63) {
  char hundred[101];
  for (int i = 0; i < 100; ++i) hundred[i] = static_cast<char>('a' + i % 26);
  hundred[100] = 0;
  const std::string caller(hundred);
  struct Case {
    const char* name;
    const char* text;
    std::string want;
  };
  const Case cases[] = {
      {"100 characters keep their first 63", hundred, caller.substr(0, 63)},
      {"a per cent sign is a character", "100% done %s %d %%", "100% done %s %d %%"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextStrings();
    TextString* s = AddTextString(0, 0, 0, c.text);
    EXPECT_EQ(std::string(s->text), c.want);
    // Different text in between, so the check after the next call can't pass on what AddTextString
    // left there.
    ChangeTextString(s, "something else");
    ChangeTextString(s, c.text);
    EXPECT_EQ(std::string(s->text), c.want);
  }
  // The caller's text is left as it was.
  EXPECT_EQ(std::string(hundred), caller);

  // A free slot keeps its old text.
  ClearTextStrings();
  TextString* s = AddTextString(0, 0, 0, "kept");
  RemoveTextString(s);
  ChangeTextString(s, "changed");
  EXPECT_STREQ(TextStringTable.buffers[0], "kept");
  ChangeTextString(nullptr, "changed");
}

// The width adds up each glyph with its letter spacing of 1, counts a space as 6, takes 1 off the
// end and clears the lowest bit: "AB" is 15 + 12 - 1 = 26. Scales are 16.16 fixed point, with
// 0x10000 as 1. Each part is scaled and cut to a whole number by itself, so A's 15 becomes 7 at
// half width, while the final 1 is not scaled.
TEST_F(Texts, WidthsFromTheGlyphTableAndTheSpacings) {
  struct Case {
    const char* name;
    const char* text;
    int32_t scale;
    int32_t want;
  };
  const Case cases[] = {
      {"AB", "AB", 0x10000, 26},
      {"A alone", "A", 0x10000, 14},
      {"a space is the word spacing", "A B", 0x10000, 32},
      {"made even downward", "AA", 0x10000, 28},  // 15 + 15 - 1 = 29
      {"double width", "AB", 0x20000, 52},        // 30 + 24 - 1 = 53
      {"half width", "A B", 0x8000, 14},          // 7 + 3 + 6 - 1 = 15
      {"codes 16 to 31 and above 126 add nothing", "A\x10\x1f\x7f\xc8", 0x10000, 14},
      {"counter code 5 is glyph 86", "\x05", 0x10000, 6},  // 7 + 1 - 1, made even
      {"the signs that overprint still count", "a(", 0x10000, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextString* s = AddTextString(0, 0, 0, c.text);
    SetTextScale(s, c.scale, 0x10000);
    EXPECT_EQ(GetTextWidth(s), c.want);
    RemoveTextString(s);
  }
}

// Glyph tops lie 15 above the text's y, or 30 at double size: 50 - 15 = 35 and 50 - 30 = 20. After
// A the next glyph starts at 100 + 15 = 115, or 121 with a space between. A sign such as "(" does
// not move the position on, although GetTextWidth counts it.
TEST_F(Texts, GlyphsAdvanceByWidthAndSpacing) {
  struct Case {
    const char* name;
    const char* text;
    int32_t scale;
    std::vector<Glyph> want;  // left and top for a text at (100, 50)
  };
  // The split literals must stay split: a hex escape takes in every hex digit that follows, and A
  // and B are hex digits, so "\x05A" would be the single code 0x5A.
  const Case cases[] = {
      {"AB", "AB", 0x10000, {{0, 100, 35}, {1, 115, 35}}},
      {"a space", "A B", 0x10000, {{0, 100, 35}, {1, 121, 35}}},
      {"code 5 is glyph 86, 7 wide",
       "\x05"
       "A",
       0x10000,
       {{86, 100, 35}, {0, 108, 35}}},
      {"a sign sits over the next glyph", "(a", 0x10000, {{69, 100, 35}, {26, 100, 35}}},
      {"codes outside the font are skipped",
       "A\x80\x10\xff"
       "B",
       0x10000,
       {{0, 100, 35}, {1, 115, 35}}},
      {"double size", "AB", 0x20000, {{0, 100, 20}, {1, 130, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSortList();
    TextString* s = AddTextString(100, 50, 4, c.text);
    SetTextScale(s, c.scale, c.scale);
    DrawTextStrings();
    EXPECT_EQ(Glyphs(), c.want);
    for (const Primitive& p : Primitives()) {
      EXPECT_EQ(p.key, 32);
      EXPECT_EQ(p.words[6], 4096);
    }
    RemoveTextString(s);
  }
}

// Alignment adds to the text's own position instead of replacing it. In a window 320 wide,
// centring adds (320 - 26) / 2 = 147 and right alignment 320 - 26 = 294. Downward, centring adds
// 120 and bottom alignment 240, so y = -30 gives a glyph top of -30 + 240 - 15 = 195.
TEST_F(Texts, AlignmentInTheWindowCentredWins) {
  struct Case {
    const char* name;
    void (*set)(TextString*);
    int left, top;  // of "AB" (26 wide) at (10, 20)
  };
  const Case cases[] = {
      {"as placed", [](TextString*) {}, 10, 5},
      {"centred across", [](TextString* s) { SetTextCentreX(s, 1); }, 10 + 147, 5},
      {"right-aligned", [](TextString* s) { SetTextRightAlign(s, 1); }, 10 + 294, 5},
      {"centred and right-aligned",
       [](TextString* s) {
         SetTextRightAlign(s, 1);
         SetTextCentreX(s, 1);
       },
       10 + 147, 5},
      {"centred down", [](TextString* s) { SetTextCentreY(s, 1); }, 10, 5 + 120},
      {"bottom-aligned",
       [](TextString* s) {
         s->y = -30;
         SetTextBottomAlign(s, 1);
       },
       10, 195},
      {"centred down wins",
       [](TextString* s) {
         SetTextBottomAlign(s, 1);
         SetTextCentreY(s, 1);
       },
       10, 5 + 120},
      {"flags cleared again",
       [](TextString* s) {
         SetTextCentreX(s, 1);
         SetTextCentreX(s, 0);
         SetTextBottomAlign(s, 1);
         SetTextBottomAlign(s, 0);
       },
       10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSortList();
    TextString* s = AddTextString(10, 20, 0, "AB");
    c.set(s);
    DrawTextStrings();
    ASSERT_FALSE(Glyphs().empty());
    EXPECT_EQ(Glyphs()[0], (Glyph{0, c.left, c.top}));
    RemoveTextString(s);
  }
}

// The window is 640 x 480, but the switch makes alignment use the smaller size: left is 512 - 26 =
// 486 and top is 384 - 15 = 369.
TEST_F(Texts, AtLowBoardResolutionTextsAlignOn512By384) {
  rendertest::Target screen(640, 480);
  fonttest::InstallFont();
  FakeBoard board;
  BoardLowResolution = 1;
  TextString* s = AddTextString(0, 0, 0, "AB");
  SetTextRightAlign(s, 1);
  SetTextBottomAlign(s, 1);
  DrawTextStrings();
  // Put back before the assertion, because a failing ASSERT returns at once and would leave the
  // switch on for later tests.
  BoardLowResolution = 0;
  ASSERT_EQ(FakeBoard::calls.size(), 2u);
  // The board draws screen sprites at depth 200, unshaded.
  EXPECT_EQ(FakeBoard::calls[0], "sprite 486 369 500 385 200 2 0");
}

// Each draw takes the frame's ticks off a counter that starts at the rate. The text shows at 0 or
// above and hides below 0; at minus the rate or lower the counter goes back to the rate and the
// text shows. With 2 ticks and rate 4 the counter runs 2, 0 (shown), -2 (hidden), then -4 becomes
// 4 (shown). That reset frame makes later shown runs one frame longer than the first.
TEST_F(Texts, FlashingShowsAndHidesByTheFrameTicks) {
  struct Case {
    int32_t ticks_per_frame;
    int32_t rate;
    std::string shown;  // one letter per frame
  };
  const Case cases[] = {
      {1, 4, "SSSSHHHSSSSSHHHS"},
      {2, 4, "SSHSSSHSSSH"},
      {2, 1, "SSSSS"},  // the counter is reset the moment it goes below 0
      {7, 4, "HSHS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ticks_per_frame << " ticks, rate " << c.rate);
    FrameTicks = c.ticks_per_frame;
    TextString* s = AddTextString(10, 20, 0, "A");
    SetTextFlash(s, 1, c.rate);
    std::string shown;
    for (size_t frame = 0; frame < c.shown.size(); ++frame) {
      ResetSortList();
      DrawTextStrings();
      shown += Glyphs().empty() ? 'H' : 'S';
    }
    EXPECT_EQ(shown, c.shown);
    SetTextFlash(s, 0, 0);
    ResetSortList();
    DrawTextStrings();
    EXPECT_EQ(Glyphs().size(), 1u);
    RemoveTextString(s);
  }
}

// The plain box runs from 100 - 2 = 98 to 98 + 26 + 5 = 129, with its frame 1 further out. A box
// 40 wide is centred across the text and then moved by its offset: 98 + (26 - 40) / 2 + 1 = 92.
// The gradient's quarters meet at the middle, cut to whole numbers: (98 + 129) / 2 = 113 across
// and (35 + 52) / 2 = 43 down.
TEST_F(Texts, BoxesAndOutlinesAroundTheText) {
  static const char kGradient[32] = {};
  struct Case {
    const char* name;
    void (*set)(TextString*);
    std::vector<std::string> board;
  };
  const Case cases[] = {
      {"box of the text's width: box, then its frame",
       [](TextString* s) { SetTextBackground(s, 0, 0, 0, 0, 0, 77, nullptr, 0); },
       {"box 98 35 129 52 250 77", "line 97 34 130 34 210 15"}},
      {"fixed colour, own size centred on the text, offsets",
       [](TextString* s) {
         SetTextBackground(s, 40, 20, 1, 2, 3, 77, nullptr, 0);
         SetTextBoxFixedColour(s);
       },
       {"box 92 37 137 58 250 4139", "line 91 36 138 36 210 15"}},
      {"gradient: four quarters and no frame",
       [](TextString* s) { SetTextBackground(s, 0, 0, 0, 0, 0, 77, kGradient, 0); },
       {"box 98 35 113 43 250 77", "box 113 35 129 43 250 77", "box 113 43 129 52 250 77",
        "box 98 43 113 52 250 77"}},
      {"outline alone",
       [](TextString* s) { SetTextOutline(s, 5, 6, 7); },
       {"line 97 34 130 34 210 15"}},
      {"cleared again",
       [](TextString* s) {
         SetTextBackground(s, 0, 0, 0, 0, 0, 77, nullptr, 0);
         SetTextOutline(s, 5, 6, 7);
         ClearTextBackground(s);
         ClearTextOutline(s);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBoard board;
    TextString* s = AddTextString(100, 50, 0, "AB");
    c.set(s);
    DrawTextStrings();
    // Boxes, and the first line of each frame (a line right after another one is skipped).
    std::vector<std::string> got;
    bool after_line = false;
    for (const std::string& call : FakeBoard::calls) {
      const bool line = call.rfind("line", 0) == 0;
      if ((line && !after_line) || call.rfind("box", 0) == 0) got.push_back(call);
      after_line = line;
    }
    EXPECT_EQ(got, c.board);
    RemoveTextString(s);
  }
}

// A second is 60 ticks: 29 frames of 2 ticks reach 58 and the thirtieth completes it, while at 3
// ticks 20 frames are enough. The slot count of 1 shows that the second report took no further
// slot. The draw removes the text without showing it.
TEST_F(Texts, TheFrameRateTextCountsASecondAndGoesAtTheNextDraw) {
  FrameTicks = 2;
  for (int frame = 0; frame < 29; ++frame) UpdateFrameRateText();
  EXPECT_EQ(FrameRateText, nullptr);
  UpdateFrameRateText();
  ASSERT_NE(FrameRateText, nullptr);
  EXPECT_STREQ(FrameRateText->text, "30 FPS");
  EXPECT_EQ(FrameRateText->x, 10);
  EXPECT_EQ(FrameRateText->y, 30);
  FrameTicks = 3;
  for (int frame = 0; frame < 20; ++frame) UpdateFrameRateText();
  EXPECT_STREQ(FrameRateText->text, "20 FPS");
  EXPECT_EQ(TextStringTable.count, 1);
  DrawTextStrings();
  EXPECT_EQ(FrameRateText, nullptr);
  EXPECT_EQ(TextStringTable.count, 0);
  EXPECT_TRUE(Glyphs().empty());
}

// Every style on one screen, drawn by the software path, flashing text on and off.
TEST_F(Texts, AScreenOfEveryStyle) {
  static const char kGradient[32] = {};
  AddTextString(4, 16, 0, "PLAIN TEXT 0123456789");
  SetTextCentreX(AddTextString(0, 40, 0, "Centred across"), 1);
  SetTextRightAlign(AddTextString(-4, 64, 0, "RIGHT"), 1);
  TextString* big = AddTextString(4, 100, 0, "BIG");
  SetTextScale(big, 0x20000, 0x20000);
  TextString* boxed = AddTextString(120, 100, 0, "Boxed");
  SetTextBackground(boxed, 0, 0, 0, 0, 0, 0, nullptr, 0);
  TextString* framed = AddTextString(200, 100, 0, "Framed");
  SetTextOutline(framed, 0, 0, 0);
  TextString* graded = AddTextString(120, 170, 0, "Quarters");
  SetTextBackground(graded, 100, 0, 0, 0, 0, 0, kGradient, 0);
  SetTextBottomAlign(AddTextString(4, -8, 0, "bottom: signs .,:!?-/()'"), 1);
  TextString* middle = AddTextString(0, 0, 0, "MIDDLE");
  SetTextCentreX(middle, 1);
  SetTextCentreY(middle, 1);
  TextString* flash = AddTextString(240, 200, 0, "FLASH");
  // Rate 3 at 2 ticks a frame gives counters of 1 and then -1, so the first frame shows the word
  // and the second hides it. The hashes depend on that order.
  SetTextFlash(flash, 1, 3);
  FrameTicks = 2;
  const struct {
    const char* name;
    uint64_t hash;
  } frames[] = {{"texts_flash_shown", 0x1FE987F5921113FDull},
                {"texts_flash_hidden", 0x2776A8753FF59C71ull}};
  for (const auto& frame : frames) {
    // The texts stay in their slots from frame to frame, but the queue and pixels must be emptied,
    // or the first frame's FLASH would still be seen in the second.
    ResetSortList();
    std::fill(target_.pixels.begin(), target_.pixels.end(), rendertest::kBackground);
    DrawTextStrings();
    SortPolyList();
    DrawPolyList();
    EXPECT_TRUE(target_.Golden(frame.name, frame.hash));
  }
}

}  // namespace
