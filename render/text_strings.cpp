/*
 * Keeps a fixed table of on-screen texts and draws each as a row of font sprites. A caller takes a
 * slot from AddTextString, adjusts it through the setters by its pointer, and gives it back with
 * RemoveTextString; the slot's characters live in the table's buffer of the same index. Drawing
 * counts the flash, measures the text, aligns it on the screen size, then has the box drawn before
 * the glyphs. Measuring and drawing share the same glyph lookup and scaling. The frame-rate text
 * is an ordinary slot remembered by one extra pointer.
 */
#include "render/text_strings.h"

#include <cstring>

#include "display/display_layer.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/view.h"
#include "world/level_data.h"

TextStringTableState TextStringTable;
// Points into the table and owns nothing, so it must be nulled whenever its slot is freed;
// otherwise ShowFrameRateText would write into a slot that may belong to another text.
TextString* FrameRateText = nullptr;
int32_t FrameRateFrames = 0;
int32_t FrameRateTicks = 0;

// Indexed by glyph number, not by character code. Widths are in pixels at scale 0x10000, without
// the letter spacing.
const uint8_t FontGlyphWidths[kFontGlyphs] = {
    14, 11, 11, 11, 11, 11, 11, 13, 8,  11, 12, 11, 13, 13, 12, 11,  // 0
    12, 12, 11, 12, 13, 13, 13, 12, 12, 11, 9,  9,  9,  9,  9,  9,   // 16
    9,  9,  5,  9,  9,  5,  12, 10, 9,  9,  9,  8,  9,  8,  9,  9,   // 32
    11, 9,  9,  9,  12, 8,  10, 10, 10, 10, 10, 9,  10, 10, 5,  5,   // 48
    5,  11, 9,  10, 8,  6,  6,  7,  7,  3,  11, 8,  13, 16, 9,  4,   // 64
    12, 12, 7,  5,  7,  7,  7,  7,  7,  7,  7,  7,  16, 14, 14, 14,  // 80
    16, 16, 16, 16, 16, 12, 14, 8,  8,  8,  8,  8,  8,  8,           // 96
};

namespace {

constexpr int32_t kUnitScale = 0x10000;
constexpr int32_t kGlyphShade = 4096;
constexpr int kMaxTextChars = kTextLength - 1;

// Glyphs of the character codes 32 to 127; 32 itself is a space and never looked up.
constexpr uint8_t kCharacterGlyphs[96] = {
    0,  64, 66, 78, 77, 74, 78, 79, 69, 70, 92, 72,  63,  71,  62, 68,  // 32
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 73, 73,  66,  74,  75, 65,  // 48
    0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  13, 14,  // 64
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 80,  76,  81,  97, 98,  // 80
    77, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,  37,  38,  39, 40,  // 96
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 100, 101, 102, 67, 0,   // 112
};

bool InUse(const TextString* slot) {
  return slot != nullptr && (slot->flags & kTextInUse) != 0;
}

// Ignoring null lets a caller pass on the result of a failed AddTextString unchecked. The in-use
// flag is not tested: what is set on a free slot is wiped when AddTextString hands it out.
void SetFlag(TextString* slot, uint32_t flag, int32_t on) {
  if (slot == nullptr) return;
  if (on) {
    slot->flags |= flag;
  } else {
    slot->flags &= ~flag;
  }
}

// The caller's characters as they are, never more than a slot holds.
void CopyText(char* buffer, const char* text) {
  // The count stops at 63, so the terminator lands at index 63 at the latest, the last byte of the
  // buffer.
  const size_t n = strnlen(text, kMaxTextChars);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Width plus spacing of a drawn character, at the slot's scale.
int32_t Advance(const TextString* slot, int32_t pixels) {
  if (slot->x_scale == kUnitScale) return pixels;
  return (pixels * slot->x_scale) >> 16;
}

// Characters that sit over the next one instead of taking room.
bool Overprints(uint8_t code) {
  return code == '(' || code == ')' || code == '$' || code == '~';
}

// Counts the flash down; false while the text is in its hidden half.
bool FlashShows(TextString* slot) {
  if ((slot->flags & kTextFlash) == 0) return true;
  // The count runs from the rate down to minus the rate and shows while it is not negative. With
  // rate 10 and 2 ticks a call it goes 8, 6, 4, 2, 0 shown, then -2 to -8 hidden, and at -10
  // starts again at 10, shown. A rate of 0 restarts on each call and so never hides.
  slot->flash_count = static_cast<int16_t>(slot->flash_count - FrameTicks);
  if (slot->flash_count <= -slot->flash_rate) {
    slot->flash_count = slot->flash_rate;
    return true;
  }
  return slot->flash_count >= 0;
}

}  // namespace

// While the board runs at 512x384 texts are laid out on that screen.
void TextScreenSize(int32_t* width, int32_t* height) {
  if (BoardActive && BoardLowResolution) {
    *width = 512;
    *height = 384;
  } else {
    *width = Viewport.width;
    *height = Viewport.height;
  }
}

int32_t GlyphOfCharacter(uint8_t code) {
  if (code == 0 || code == ' ') return -1;
  // Control codes reach glyphs outside the table: 1 to 10 give 82 to 91, and 11 to 15 give 102 to
  // 106. Codes 16 to 31 have none.
  if (code <= 10) return code + 81;
  if (code <= 15) return code + 91;
  if (code < 32 || code > 127) return -1;
  return kCharacterGlyphs[code - 32];
}

void ClearTextStrings() {
  for (TextString& slot : TextStringTable.slots) slot.flags = 0;
  TextStringTable.count = 0;
  // The remembered slot has just been freed, and the next AddTextString may give it to someone
  // else.
  FrameRateText = nullptr;
}

TextString* AddTextString(int32_t x, int32_t y, int32_t z, const char* text) {
  if (TextStringTable.count == kTextSlots) return nullptr;
  for (int n = 0; n < kTextSlots; ++n) {
    TextString& slot = TextStringTable.slots[n];
    if (slot.flags & kTextInUse) continue;
    CopyText(TextStringTable.buffers[n], text);
    // Drops whatever the slot's last user set, such as alignment, flash or box. The characters
    // survive because they are held outside the slot, in the buffer linked again below.
    slot = TextString{};
    slot.flags = kTextInUse;
    slot.x = static_cast<int16_t>(x);
    slot.y = static_cast<int16_t>(y);
    slot.z = static_cast<int16_t>(z);
    slot.letter_spacing = 1;
    slot.word_spacing = 6;
    slot.x_scale = kUnitScale;
    slot.y_scale = kUnitScale;
    slot.text = TextStringTable.buffers[n];
    ++TextStringTable.count;
    return &slot;
  }
  return nullptr;
}

void ChangeTextString(TextString* slot, const char* text) {
  if (!InUse(slot)) return;
  CopyText(slot->text, text);
}

int32_t RemoveTextString(TextString* slot) {
  // A second removal stops here, so the count falls once per slot and stays equal to the number in
  // use.
  if (!InUse(slot)) return 0;
  slot->flags = 0;
  --TextStringTable.count;
  return 1;
}

void SetTextScale(TextString* slot, int32_t x_scale, int32_t y_scale) {
  if (slot == nullptr) return;
  slot->x_scale = x_scale;
  slot->y_scale = y_scale;
}

void SetTextFlash(TextString* slot, int32_t on, int32_t rate) {
  if (slot == nullptr) return;
  SetFlag(slot, kTextFlash, on);
  if (on) {
    slot->flash_rate = static_cast<int16_t>(rate);
    // Starting at the full rate makes the text begin with its shown half.
    slot->flash_count = static_cast<int16_t>(rate);
  }
}

void SetTextBackground(TextString* slot, int32_t width, int32_t height, int32_t x_offset,
                       int32_t y_offset, int32_t z_offset, int32_t colour, const void* gradient,
                       int32_t box_extra) {
  if (slot == nullptr) return;
  slot->flags |= kTextBackground;
  slot->box_width = static_cast<int16_t>(width);
  slot->box_height = static_cast<int16_t>(height);
  slot->box_x = static_cast<int16_t>(x_offset);
  slot->box_y = static_cast<int16_t>(y_offset);
  slot->box_z = static_cast<int16_t>(z_offset);
  slot->box_colour = static_cast<int16_t>(colour);
  // Only the pointer is kept, so what it points to stays the caller's to manage.
  slot->box_gradient = gradient;
  slot->box_extra = static_cast<int16_t>(box_extra);
}

void ClearTextBackground(TextString* slot) {
  // The box fields keep their values; only the flag decides whether they are used.
  SetFlag(slot, kTextBackground, 0);
}

void SetTextOutline(TextString* slot, int32_t colour, int32_t value, int32_t outline_extra) {
  if (slot == nullptr) return;
  slot->flags |= kTextOutline;
  slot->outline_colour = static_cast<int16_t>(colour);
  slot->outline_value = value;
  slot->outline_extra = static_cast<int16_t>(outline_extra);
}

void ClearTextOutline(TextString* slot) {
  SetFlag(slot, kTextOutline, 0);
}

void SetTextBoxFixedColour(TextString* slot) {
  SetFlag(slot, kTextFixedBoxColour, 1);
}

void SetTextCentreX(TextString* slot, int32_t on) {
  SetFlag(slot, kTextCentreX, on);
}

void SetTextCentreY(TextString* slot, int32_t on) {
  SetFlag(slot, kTextCentreY, on);
}

void SetTextRightAlign(TextString* slot, int32_t on) {
  SetFlag(slot, kTextRightAlign, on);
}

void SetTextBottomAlign(TextString* slot, int32_t on) {
  SetFlag(slot, kTextBottomAlign, on);
}

int32_t GetTextWidth(const TextString* slot) {
  int32_t width = 0;
  for (const char* p = slot->text; *p != '\0'; ++p) {
    const uint8_t code = static_cast<uint8_t>(*p);
    if (code > 126 || (code >= 16 && code <= 31)) continue;
    if (code == ' ') {
      width += Advance(slot, slot->word_spacing);
      continue;
    }
    const int32_t glyph = GlyphOfCharacter(code);
    width += Advance(slot, FontGlyphWidths[glyph] + slot->letter_spacing);
  }
  // The last character has no neighbour, so its spacing comes off, then an odd width is rounded
  // down. At unit scale with spacing 1, "B" is 11 + 1 - 1 = 11, made 10.
  return (width - slot->letter_spacing) & ~1;
}

// Needs a slot with its text set; neither null is tested. Each call also advances the flash, so
// drawing a slot twice in a frame makes it flash twice as fast.
void DrawTextString(TextString* slot) {
  if (!FlashShows(slot)) return;
  const int32_t w = GetTextWidth(slot);
  int32_t screen_width, screen_height;
  TextScreenSize(&screen_width, &screen_height);
  int32_t x = slot->x;
  int32_t y = slot->y;
  if (slot->flags & kTextCentreX) {
    // The slot's x becomes an offset from the aligned place: on a 640 screen a text 26 wide with x
    // 0 starts at 307 centred, or at 614 right-aligned. Centring wins when both flags are set.
    x += (screen_width - w) / 2;
  } else if (slot->flags & kTextRightAlign) {
    x += screen_width - w;
  }
  // Centred wins down as it does across: one rule for both ways.
  if (slot->flags & kTextCentreY) {
    y += screen_height / 2;
  } else if (slot->flags & kTextBottomAlign) {
    y += screen_height;
  }
  if (slot->flags & (kTextBackground | kTextOutline)) DrawTextBox(slot, x, y, w);
  const int32_t first_sprite = ObjectTypeTable[kFontObject].first_mesh;
  for (const char* p = slot->text; *p != '\0'; ++p) {
    const uint8_t code = static_cast<uint8_t>(*p);
    if (code == ' ') {
      x += (slot->word_spacing * slot->x_scale) >> 16;
      continue;
    }
    const int32_t glyph = GlyphOfCharacter(code);
    // A code without a glyph draws nothing and takes no room.
    if (glyph < 0) continue;
    DrawScreenSprite(x, y, slot->z, slot->x_scale, slot->y_scale, first_sprite + glyph,
                     kGlyphShade);
    if (!Overprints(code)) x += Advance(slot, FontGlyphWidths[glyph] + slot->letter_spacing);
  }
}

void ShowFrameRateText(const char* text) {
  if (FrameRateText == nullptr) {
    // With the table full this stays null, and the next call tries again.
    FrameRateText = AddTextString(10, 30, 0, text);
  } else {
    ChangeTextString(FrameRateText, text);
  }
  FrameRateFrames = 0;
  FrameRateTicks = 0;
}

void DropFrameRateText() {
  if (FrameRateText == nullptr) return;
  RemoveTextString(FrameRateText);
  FrameRateText = nullptr;
}

void DrawTextSlotsInUse() {
  for (TextString& slot : TextStringTable.slots) {
    // Tested here because DrawTextString does not do so, and a slot never handed out has a null
    // text.
    if (slot.flags & kTextInUse) DrawTextString(&slot);
  }
}

void DrawTextBoxAs(const TextString* slot, int32_t x, int32_t y, int32_t w,
                   const TextBoxStyle& style) {
  int32_t left = x - 2 + slot->box_x;
  const int32_t top = y - style.above_base_line + slot->box_y;
  const int32_t bw = (slot->box_width != 0 ? slot->box_width : w) + 4;
  const int32_t bh = slot->box_height != 0 ? slot->box_height : 16;
  // A box of its own width is centred on the text. With x 100, w 26, box_width 40 and no offset,
  // left is 98 + 13 - 20 = 91 and bw is 44, so box and text share the middle 113.
  if (slot->box_width != 0) left += w / 2 - slot->box_width / 2;
  const int32_t depth = slot->z + slot->box_z;
  if (slot->flags & kTextBackground) {
    // The fixed colour needs both the style's consent and the slot's flag.
    const bool fixed = style.fixed_colour && (slot->flags & kTextFixedBoxColour) != 0;
    const int32_t colour = fixed ? kTextFixedColour : slot->box_colour;
    const int32_t e = style.extra_pixel;
    if (slot->box_gradient != nullptr) {
      const int32_t w2 = bw / 2, h2 = bh / 2;
      DrawScreenBox(left, top, depth + 8, w2, h2, colour);
      DrawScreenBox(left + w2, top, depth + 8, bw - w2 + e, h2, colour);
      DrawScreenBox(left + w2, top + h2, depth + 8, w2 + e, bh - h2 + e, colour);
      DrawScreenBox(left, top + h2, depth + 8, bw - w2, bh - h2 + e, colour);
    } else {
      DrawScreenBox(left, top, depth + 8, bw + e, bh + e, colour);
      DrawScreenFrame(left, top, depth, bw, bh);
    }
  }
  // A plain background has already drawn this same frame; the flag makes a difference for a
  // quartered box or a text without background.
  if (slot->flags & kTextOutline) DrawScreenFrame(left, top, depth, bw, bh);
}
