// Full-screen pictures: PCX files decoded into the back buffer with their palette, and the
// front end's still background (the grabbed frame, drawn back every frame, maybe dimmed).
#pragma once

#include <cstdint>

struct PictureInfo {
  int32_t width = 0;
  int32_t height = 0;
};

// The background's fade through the depth-cue rows, each 16.16: row 16 is the picture as
// it is, row 24 dimmed.
struct PictureFadeState {
  int32_t level = 16 << 16;
  int32_t target = 16 << 16;
  int32_t step = 0;
};
extern PictureFadeState PictureFade;

// The fixed part of a PCX file in front of its pixels, and its palette at the end.
constexpr uint32_t kPcxHeaderBytes = 128;
constexpr uint32_t kPcxPaletteBytes = 768;

// Loads "<name>.pcx" from the data drive and decodes it; the result of DecodePCX. A
// missing file stops the program.
int32_t LoadPicture(const char* name);
// 1 when `data` (size bytes) is an accepted PCX and has been decoded into the back buffer
// and the game palette; 0 with a message in MessageBuffer and nothing changed otherwise.
int32_t DecodePCX(PictureInfo* picture, const uint8_t* data, uint32_t size);
// The current frame into the picture buffer.
void GrabScreenToPicture();
// The picture buffer as the frame's background, one fade step further.
void CopyPicture();
void ResetPictureFade();
void BeginPictureDim(int32_t start);
void BeginPictureUndim(int32_t start);
