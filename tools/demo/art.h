// The demo data's colours and textures, drawn by code: a palette of eight hues in 32
// brightness steps each, the depth-cue rows that darken them, and 64 x 64 texel tiles
// packed sixteen to a texture page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "world/level_types.h"

namespace tools::demo {

enum Hue : int { kGrey, kBrick, kSand, kWood, kMoss, kSkin, kWater, kGold, kHueCount };

// The game's overlay draws its bars and frames in fixed palette entries: these hold the
// overlay's colours (a step of one of the hues) instead of the grey and brick steps.
struct OverlayColour {
  int index, hue, brightness;
};
inline constexpr OverlayColour kOverlayColours[] = {
    // Health bar rows, middle, light, middle, dark, darkest: reds.
    {8, kBrick, 22},
    {11, kBrick, 28},
    {6, kBrick, 16},
    {24, kBrick, 10},
    // The bars' frame: shadow and light edge; the light edge is also the air bar's dark row.
    {17, kGrey, 6},
    {19, kWater, 17},
    // Air bar rows: blues.
    {32, kWater, 22},
    {41, kWater, 28},
    {21, kWater, 10},
};

constexpr bool IsOverlayColour(int index) {
  for (const OverlayColour& c : kOverlayColours) {
    if (c.index == index) return true;
  }
  return false;
}

// Colour index of a hue at brightness 0..31 (clamped). A step whose entry the overlay holds
// is given the next brighter step of its hue.
constexpr uint8_t Colour(int hue, int brightness) {
  int index = hue * 32 + (brightness < 0 ? 0 : brightness > 31 ? 31 : brightness);
  while (IsOverlayColour(index)) ++index;
  return static_cast<uint8_t>(index);
}

using Palette = std::array<std::array<uint8_t, 3>, kPaletteColours>;  // 6-bit VGA values
using DepthCue = std::array<std::array<uint8_t, kPaletteColours>, kDepthCueRows>;
Palette DemoPalette();
// Row 16 leaves colours as they are; lower rows brighten up to twice, higher ones darken
// to black. Colour 0 stays 0.
DepthCue DemoDepthCue();

// Gives the colour of texel (u, v), both 0..63.
using TilePainter = std::function<uint8_t(int u, int v)>;

class TextureAtlas {
 public:
  // Paints a tile and returns its object-texture number. Transparent tiles keep colour 0
  // as see-through.
  int16_t Add(const TilePainter& paint, bool transparent = false);
  const std::vector<std::vector<uint8_t>>& pages() const { return pages_; }
  const std::vector<ObjectTexture>& textures() const { return textures_; }
  // Where the tile of a texture lies: page and texel corner.
  struct Slot {
    int page, u, v;
  };
  Slot SlotOf(int16_t texture) const { return slots_[static_cast<size_t>(texture)]; }
  // Reserves a whole tile and returns it without an object texture (for sprites).
  Slot AddRaw(const TilePainter& paint);

 private:
  Slot NextSlot();
  void Paint(const Slot& slot, const TilePainter& paint);
  std::vector<std::vector<uint8_t>> pages_;
  std::vector<ObjectTexture> textures_;
  std::vector<Slot> slots_;
  int used_ = 0;
};

// The tiles every demo level shares.
struct DemoTextures {
  int16_t brick, stone_floor, planks, moss, sand, tiles, metal, water_floor, gold, water_wall;
};
DemoTextures AddDemoTextures(TextureAtlas& atlas);

}  // namespace tools::demo
