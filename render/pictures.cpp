/*
 * Loads run-length PCX pictures and keeps a picture behind the menus, dimming or restoring it
 * gradually. Decoding writes to the back buffer and the game palette; on the software path
 * GrabScreenToPicture must then save the pixels before other drawing replaces them. CopyPicture
 * puts the saved pixels back and moves the shared PictureFade on by one step per call. With the
 * board running, or else a screen device open, grabbing and copying go to their own routines and
 * leave the fade level alone.
 */
#include "render/pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/program_variant.h"
#include "render/view.h"
#include "world/level_data.h"
#include "world/level_loader.h"

PictureFadeState PictureFade;

namespace {

constexpr int32_t kUndimmedRow = 16;
constexpr int32_t kDimmedRow = 24;
// Half a row in 16.16 fixed point, so the 8 rows between undimmed and dimmed take 16 calls of
// CopyPicture.
constexpr int32_t kFadeStep = 0x8000;
constexpr uint8_t kRunMarker = 0xC0;

// Returns 0 so that a failed check can leave the reason and the result in one statement;
// LoadPicture reports the text from MessageBuffer.
int32_t Refuse(const char* why) {
  std::snprintf(MessageBuffer, sizeof MessageBuffer, "DecodePCX(): %s", why);
  return 0;
}

// Expands the run-length stream in [p, end) into `total` bytes, handing each to `put` with
// its position; a run reaching past the end is cut there. False when the stream runs out
// first.
template <typename Put>
bool Expand(const uint8_t* p, const uint8_t* end, uint32_t total, Put put) {
  uint32_t at = 0;
  while (at < total) {
    if (p == end) return false;
    uint32_t count = 1;
    // Two set top bits mark a run with its length in the low six: C5 20 gives five bytes of 20. A
    // plain value of C0 or above therefore has to be stored as a run of one. A zero length writes
    // nothing but still uses up two bytes, so the loop always advances.
    if ((*p & kRunMarker) == kRunMarker) {
      count = *p & 0x3F;
      if (++p == end) return false;
    }
    const uint8_t value = *p++;
    for (const uint32_t stop = std::min(total, at + count); at < stop; ++at) put(at, value);
  }
  return true;
}

// The screen's pixels the picture routines work on, never more than either buffer holds.
uint32_t ScreenPixels(uint32_t other_buffer_bytes) {
  const uint32_t n = static_cast<uint32_t>(std::max(0, ScreenRecord.width * ScreenRecord.height));
  return std::min({n, kBackBufferBytes, other_buffer_bytes});
}

}  // namespace

int32_t LoadPicture(const char* name) {
  char file[128];
  std::snprintf(file, sizeof file, "%s.pcx", name);
  const char* path = MakeDataPath(file);
  PictureInfo picture;
  int32_t result;
  // An empty file has nothing to load; it is refused like any file too short to be a picture.
  if (S_FileSize(path) == 0) {
    // The null data is never read, because the size test comes first in DecodePCX.
    result = DecodePCX(&picture, nullptr, 0);
  } else {
    void* data = S_LoadFile(path, nullptr, 0, 0);
    result = DecodePCX(&picture, static_cast<const uint8_t*>(data), LastFileSize);
    std::free(data);
  }
  // The game goes on without the picture; the player is told which file was refused.
  if (!result) ReportFileFailure(path, "Picture %s refused: %s", path, MessageBuffer);
  return result;
}

int32_t DecodePCX(PictureInfo* picture, const uint8_t* data, uint32_t size) {
  // This minimum makes the header reads valid and keeps the palette, taken from the file's end,
  // from starting before the pixels.
  if (size < kPcxHeaderBytes + kPcxPaletteBytes) return Refuse("file too short");
  ByteReader header(data, kPcxHeaderBytes);
  const uint8_t manufacturer = header.U8();
  const uint8_t version = header.U8();
  const uint8_t encoding = header.U8();
  const uint8_t bits = header.U8();
  const uint16_t x_min = header.U16(), y_min = header.U16();
  const uint16_t x_max = header.U16(), y_max = header.U16();
  header.Seek(65);
  const uint8_t planes = header.U8();
  const uint16_t bytes_per_line = header.U16();
  if (manufacturer != 10 || version < 5 || bits != 8 || encoding != 1 || planes != encoding) {
    return Refuse("not an 8-bit run-length picture");
  }
  // The limits are inclusive, so 0 to 639 is 640 wide. The result wraps at 16 bits: 0 to 65535
  // gives 0 and is refused as empty.
  const uint16_t width = static_cast<uint16_t>(x_max - x_min + 1);
  const uint16_t height = static_cast<uint16_t>(y_max - y_min + 1);
  if (width == 0 || height == 0) return Refuse("empty picture");
  if (static_cast<uint32_t>(width) * height > kBackBufferBytes ||
      ScreenRecord.back_buffer == nullptr) {
    return Refuse("picture larger than the screen");
  }
  // Lines may carry padding after their pixels; a line shorter than the picture is broken.
  if (bytes_per_line < width) return Refuse("bad line length");
  const uint8_t* pixels = data + kPcxHeaderBytes;
  const uint8_t* palette = data + size - kPcxPaletteBytes;
  const uint32_t total = static_cast<uint32_t>(bytes_per_line) * height;
  // A trial run that stores nothing: a truncated file is refused before the back buffer or the
  // palette has changed.
  if (!Expand(pixels, palette, total, [](uint32_t, uint8_t) {})) {
    return Refuse("pixel data too short");
  }
  uint8_t* out = ScreenRecord.back_buffer;
  Expand(pixels, palette, total, [&](uint32_t at, uint8_t value) {
    const uint32_t column = at % bytes_per_line;
    // Rows are packed at the picture's width, not the screen's, and padding is dropped. With 322
    // bytes per line and width 320, byte 645 is row 2, column 1, and lands at 641.
    if (column < width) out[at / bytes_per_line * width + column] = value;
  });
  // Eight-bit colour parts become six-bit ones, 255 turning into 63.
  for (uint32_t i = 0; i < kPcxPaletteBytes; ++i) (&GamePalette[0][0])[i] = palette[i] >> 2;
  picture->width = width;
  picture->height = height;
  return 1;
}

void GrabScreenToPicture() {
  if (BoardActive) {
    if (CurrentLevel == kTitleLevel) {
      ConvertPictureToBoard();
    } else {
      DarkenCapturedScreen();
    }
    return;
  }
  if (ScreenDeviceOpen()) {
    ThisProgram.show_picture(1);
    return;
  }
  if (PictureBuffer == nullptr || PictureBufferSize == 0) return;
  std::memcpy(PictureBuffer, ScreenRecord.back_buffer,
              ScreenPixels(static_cast<uint32_t>(PictureBufferSize)));
}

void CopyPicture() {
  if (BoardActive) {
    BlitPicture();
    return;
  }
  if (ScreenDeviceOpen()) {
    ThisProgram.show_picture(0);
    return;
  }
  // The fade stops on exact equality, so the distance from level to target must be a whole number
  // of steps, with the step's sign pointing at the target.
  if (PictureFade.level != PictureFade.target) PictureFade.level += PictureFade.step;
  uint8_t* screen = ScreenRecord.back_buffer;
  if (PictureBuffer == nullptr) {
    std::memset(screen, 0, ScreenPixels(kBackBufferBytes));
    return;
  }
  const uint32_t n = ScreenPixels(static_cast<uint32_t>(PictureBufferSize));
  // The whole part of the level picks the table row; the mask keeps the index inside the table.
  const int32_t row = (PictureFade.level >> 16) & (kDepthCueRows - 1);
  if (row == kUndimmedRow) {
    std::memcpy(screen, PictureBuffer, n);
    return;
  }
  const uint8_t* shade = DepthCueTable[row];
  for (uint32_t i = 0; i < n; ++i) screen[i] = shade[PictureBuffer[i]];
}

void ResetPictureFade() {
  PictureFade.level = PictureFade.target = kUndimmedRow << 16;
}

// A zero start still grabs the picture but leaves the fade as it was.
void BeginPictureDim(int32_t start) {
  GrabScreenToPicture();
  if (start == 0) return;
  PictureFade.level = kUndimmedRow << 16;
  PictureFade.target = kDimmedRow << 16;
  PictureFade.step = kFadeStep;
}

// Grabs nothing, since the picture already held is the one to brighten. It starts from the fully
// dimmed row even if the dimming had not finished.
void BeginPictureUndim(int32_t start) {
  if (start == 0) return;
  PictureFade.level = kDimmedRow << 16;
  PictureFade.target = kUndimmedRow << 16;
  PictureFade.step = -kFadeStep;
}
