// The general decoding path's output set-up: everything the per-pixel code needs to know
// about a 16-bit output layout (masks, luminance and grey tables, the false-colour ramp)
// and the layout of its superblock table. One output is in force at a time.
#pragma once

#include <cstdint>
#include <span>

// Header words of the general path's superblock table, then five words per superblock.
enum GeneralTableWord : int {
  kTabColumns = 0,          // superblocks across the picture
  kTabRows = 1,             // superblocks down the picture
  kTabOutColumns = 2,       // output width in superblocks (pitch = this x 16 bytes)
  kTabFlags = 3,            // decoder flags & 0xF
  kTabSurfaceOrigin = 4,    // written by the surface attach
  kTabColourOp = 5,         // codebook colour operation, 0 to 17
  kTabWorkingOffset = 6,    // working-copy zone in the surface buffer
  kTabGridRows = 7,         // surface rows + 1
  kTabGridColumns = 8,      // surface columns + 1
  kTabOutRows = 9,          // output height in superblocks
  kTabWorkingRowStep = 10,  // surface columns x 128
  kTabOpsPresent = 11,      // an attached surface holds op-pass bytes
  kTabPictureOffset = 12,   // byte offset of the picture's top-left pixel in its first cell
  kTabHeaderWords = 13,
};

enum GeneralEntryWord : int {
  kEntryOutput = 0,   // output byte offset (bits 0-29), bit 30 = surface attached; -1, -2
  kEntryOpBlock = 1,  // op block offset in the surface buffer
  kEntryWorking = 2,  // working copy offset from the working-copy zone
  kEntryColumn = 3,
  kEntryRow = 4,
  kEntryWords = 5,
};

constexpr int32_t kEntryNotDrawn = -1;
constexpr int32_t kEntryEnd = -2;
constexpr int32_t kEntryAttached = 0x40000000;
constexpr int32_t kEntryOffsetBits = 0x3FFFFFFF;

// Table flags.
constexpr int32_t kTableClipInside = 0x1;
constexpr int32_t kTablePrefill = 0x4;
constexpr int32_t kTableNoSurface = 0x8;

// The eight (shift, width) bytes of a pixel-format descriptor: forced bits, red, green, blue.
struct GeneralPixelLayout {
  uint8_t pad_shift, pad_width;
  uint8_t red_shift, red_width;
  uint8_t green_shift, green_width;
  uint8_t blue_shift, blue_width;
};

constexpr GeneralPixelLayout kLayout555{0, 0, 10, 5, 5, 5, 0, 5};
constexpr GeneralPixelLayout kLayout565{0, 0, 11, 5, 5, 6, 0, 5};

// Masks in "both halves" hold the 16-bit mask in the low and the high half of the word,
// so that two neighbouring pixels can be treated with one operation.
struct PixelMaskSet {
  uint32_t RedMask, GreenMask, BlueMask;
  uint32_t RedGreenMask, RedBlueMask, GreenBlueMask;
  uint32_t ComplementMask, HalfMask, LowBitMask, ForcedBitsMask;
  uint32_t RedField, GreenField, BlueField;           // one pixel only
  uint32_t RedFieldX32, GreenFieldX32, BlueFieldX32;  // the same, times 32
};

struct OutputChannels {
  uint8_t RedShift, RedWidth, GreenShift, GreenWidth, BlueShift, BlueWidth;
};

struct OutputLumaTables {
  uint32_t LumaHighTable[256];
  uint32_t LumaLowTable[256];
  uint32_t GreyTable[64];  // entry i: grey of level i >> 1
};

extern PixelMaskSet PixelMasks;
extern OutputChannels Channels;
extern OutputLumaTables LumaTables;
extern uint32_t SpectrumRamp[32];
extern uint32_t BackgroundColour;

// One-time set-up of the general path for an output layout; the op pass's fill colour
// starts again from 0. Refuses (false, and leaves a table that decodes nothing) a movie
// smaller than one superblock, a colour operation outside 0 to 17, a layout whose channels
// leave the 16 bits or overlap, an output too large for the table's 30-bit offsets, or a
// table too small for the movie.
bool Dec124_SetPixelFormat(int32_t width, int32_t height, int32_t x, int32_t y, int32_t clip_x,
                           int32_t clip_y, uint32_t clip_width, uint32_t clip_height, int32_t flags,
                           std::span<int32_t> table, uint32_t out_width, uint32_t out_height,
                           std::span<uint16_t> output, const GeneralPixelLayout& layout,
                           int32_t colour_op);

// Luminance index (0 to 63) of an output pixel and its grey.
uint32_t PixelLumaIndex(uint32_t pixel);
uint32_t PixelGrey(uint32_t pixel);

// Superblocks a table describes, bounded by the words the table really has.
int32_t GeneralEntryCount(std::span<const int32_t> table);

// Pixels an output (or reference) frame must hold for a table: a picture placed off the
// 8-pixel grid reaches up to 7 rows below the output, so such a frame gets 8 spare rows.
uint32_t Dec124_FramePixels(std::span<const int32_t> table);
