// On-screen texts: 32 slots, each a row of font sprites with a position, alignment, scale,
// spacing, optional flashing, background box and outline frame.
#pragma once

#include <cstdint>

constexpr int kTextSlots = 32;
constexpr int kTextLength = 64;  // a slot's buffer, terminator included

// TextString flags.
constexpr uint32_t kTextInUse = 0x1;
constexpr uint32_t kTextFlash = 0x2;
constexpr uint32_t kTextCentreX = 0x10;
constexpr uint32_t kTextCentreY = 0x20;
constexpr uint32_t kTextRightAlign = 0x80;
constexpr uint32_t kTextBottomAlign = 0x100;
constexpr uint32_t kTextBackground = 0x200;
constexpr uint32_t kTextOutline = 0x400;
constexpr uint32_t kTextFixedBoxColour = 0x800;

// The box colour drawn when kTextFixedBoxColour is set.
constexpr int32_t kTextFixedColour = 4139;
// The object kind whose sprites are the font, and the number of glyphs.
constexpr int kFontObject = 190;
constexpr int kFontGlyphs = 110;
extern const uint8_t FontGlyphWidths[kFontGlyphs];

struct TextString {
  uint32_t flags = 0;
  int16_t glyph_attribute = 0;
  int16_t box_extra = 0;
  int16_t outline_extra = 0;
  int16_t x = 0, y = 0;  // y is the base line of the glyphs
  int16_t z = 0;         // glyph keys are z x 8
  int16_t letter_spacing = 0;
  int16_t word_spacing = 0;                 // the width of a space
  int16_t flash_rate = 0, flash_count = 0;  // ticks
  int16_t box_colour = 0;
  // When set the box is drawn as four quarters.
  const void* box_gradient = nullptr;
  int16_t outline_colour = 0;
  int32_t outline_value = 0;
  int16_t box_width = 0, box_height = 0;  // 0: the text's width, and 16
  int16_t box_x = 0, box_y = 0, box_z = 0;
  int32_t x_scale = 0, y_scale = 0;  // 16.16
  char* text = nullptr;              // the slot's own buffer
};

struct TextStringTableState {
  TextString slots[kTextSlots];
  char buffers[kTextSlots][kTextLength];
  int32_t count = 0;
};
extern TextStringTableState TextStringTable;

// The frame-rate text: its slot (null when none), frames counted and their ticks.
extern TextString* FrameRateText;
extern int32_t FrameRateFrames;
extern int32_t FrameRateTicks;

void ClearTextStrings();
// The new slot, or null when all 32 are in use. At most 63 characters are kept.
TextString* AddTextString(int32_t x, int32_t y, int32_t z, const char* text);
// New text for a slot in use, copied as it is (a '%' is an ordinary character).
void ChangeTextString(TextString* slot, const char* text);
// 1 when the slot was in use (now free), else 0.
int32_t RemoveTextString(TextString* slot);

void SetTextScale(TextString* slot, int32_t x_scale, int32_t y_scale);
void SetTextFlash(TextString* slot, int32_t on, int32_t rate);
void SetTextBackground(TextString* slot, int32_t width, int32_t height, int32_t x_offset,
                       int32_t y_offset, int32_t z_offset, int32_t colour, const void* gradient,
                       int32_t box_extra);
void ClearTextBackground(TextString* slot);
void SetTextOutline(TextString* slot, int32_t colour, int32_t value, int32_t outline_extra);
void ClearTextOutline(TextString* slot);
void SetTextBoxFixedColour(TextString* slot);
void SetTextCentreX(TextString* slot, int32_t on);
void SetTextCentreY(TextString* slot, int32_t on);
void SetTextRightAlign(TextString* slot, int32_t on);
void SetTextBottomAlign(TextString* slot, int32_t on);

// Width in pixels, made even.
int32_t GetTextWidth(const TextString* slot);
// The screen texts are aligned on: the window, or 512 x 384 while the board runs at that size.
void TextScreenSize(int32_t* width, int32_t* height);
// The glyph of a character code, or -1 when the code has none (space included).
int32_t GlyphOfCharacter(uint8_t code);
// Every slot in use, in slot order; the frame-rate slot is dropped first.
void DrawTextStrings();
void DrawTextString(TextString* slot);
// The box and the frame of a slot with either flag, around its text at (x, y) of width w;
// each output stage draws them its own way.
void DrawTextBox(const TextString* slot, int32_t x, int32_t y, int32_t w);
// Counts a frame; once a second of ticks has passed the slot shows "<n> FPS".
void UpdateFrameRateText();
// The frame-rate slot (made at (10, 30) when there is none) with this text; the count
// starts again.
void ShowFrameRateText(const char* text);
// The frame-rate slot freed and forgotten; every slot in use drawn, in slot order.
void DropFrameRateText();
void DrawTextSlotsInUse();
