// The board library's pixel engine: depth-buffered triangles and lines into a 5:6:5 page.
// Private to the library; the tests reach it to check it against a plain reference.
#pragma once

#include <cstdint>

#include "pc/msi_library.h"

namespace pc {

// What the rasteriser knows of one row of the depth, so that it can skip work there.
struct MsiDepthRow {
  // The row holds +0 everywhere, whatever its memory says: a clear is done a row at a time
  // when drawing first needs the row.
  bool cleared = true;
  // No depth in the row is above this; NaN when that is not known.
  float bound = 0.0f;
};

struct MsiTarget {
  uint16_t* pixels = nullptr;  // rows of `width`
  float* depth = nullptr;      // one per pixel
  int width = 0;
  int height = 0;
  MsiDepthRow* rows = nullptr;  // one per row; null: nothing known, the depth is as it stands
};

// Marks every row of the target's depth cleared to +0 without touching it.
void MsiClearDepth(const MsiTarget& target);

struct MsiDrawState {
  bool textured = false;
  const uint8_t* texture = nullptr;   // one 256 x 256 page of palette indices
  const uint16_t* palette = nullptr;  // 256 5:6:5 colours
  bool depthTest = false;
  uint32_t depthCompare = kMsiAlways;
  bool depthWrite = false;
  bool colourKey = false;
  bool perspective = false;
  bool blend = false;
  uint16_t writeMask = 0xFFFF;
  int32_t opacity = 100;
};

// Which span loops draw. The game's usual states have loops of their own (sixteen or eight
// pixels at a time where the processor can, else four); every loop draws exactly what the
// plain per-pixel one draws, which the tests check by choosing. Eight-pixel loops fall back
// to four where the processor lacks them.
enum MsiSpanLoops { kMsiFastestLoops, kMsiEightPixelLoops, kMsiFourPixelLoops, kMsiPlainLoop };
void SetMsiSpanLoops(MsiSpanLoops loops);

// Pixels are sampled at their integer coordinates; a pixel exactly on an edge belongs to
// the triangle whose top or left edge it is, so triangles sharing an edge never overlap.
void MsiRasteriseTriangle(const MsiTarget& target, const MsiDrawState& state, const MsiVertex& a,
                          const MsiVertex& b, const MsiVertex& c);

// Both ends included; pixels off the page are skipped.
void MsiRasteriseLine(const MsiTarget& target, uint16_t colour, int x0, int y0, int x1, int y1);

// The 5:6:5 colour of a texel after its light (0..256 a channel).
uint16_t MsiLightTexel(uint16_t texel, int lightR, int lightG, int lightB);
// The 5:6:5 colour of a gouraud colour (0..255 a channel).
uint16_t MsiGouraudColour(float r, float g, float b);
// `opacity` percent of `source` over `behind`, channel by channel.
uint16_t MsiBlend(uint16_t source, uint16_t behind, int32_t opacity);
// The texel column or row of a texture coordinate: nearest texel, wrapped to the page.
int MsiTexel(float coordinate);

}  // namespace pc
