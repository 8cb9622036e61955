#include "tools/demo/art.h"

#include <algorithm>
#include <cmath>

namespace tools::demo {

namespace {

constexpr int kTile = 64;
constexpr int kTilesAcross = 256 / kTile;
constexpr int kTilesPerPage = kTilesAcross * kTilesAcross;

// Full-brightness colour of each hue, 6-bit.
constexpr int kHueColours[kHueCount][3] = {{48, 48, 48}, {58, 26, 18}, {58, 52, 36}, {46, 32, 18},
                                           {28, 46, 22}, {60, 44, 34}, {20, 40, 58}, {63, 54, 16}};

// A small hash for texture noise: the same texel always gives the same grain.
int Grain(int u, int v, int seed) {
  uint32_t h = static_cast<uint32_t>(u * 73856093) ^ static_cast<uint32_t>(v * 19349663) ^
               static_cast<uint32_t>(seed * 83492791);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<int>(h % 5) - 2;
}

// The hue and brightness an entry shows: its own step, or the overlay's colour.
void StepOf(int c, int* hue, int* brightness) {
  *hue = c / 32;
  *brightness = c % 32;
  for (const OverlayColour& o : kOverlayColours) {
    if (o.index == c) {
      *hue = o.hue;
      *brightness = o.brightness;
    }
  }
}

// Water lit from above: a base brightness with two crossing ripples that meet in bright
// lines, tiling seamlessly across the 64-texel square.
uint8_t Caustic(int u, int v, int base) {
  constexpr double kTwoPi = 6.283185307179586;
  const double a = std::sin(kTwoPi * (u + 6 * std::sin(kTwoPi * v / 64)) / 32);
  const double b = std::sin(kTwoPi * (v + 6 * std::sin(kTwoPi * u / 64)) / 32);
  const double ridge = std::max(0.0, a * b);
  return Colour(kWater, base + static_cast<int>(ridge * ridge * 14) + Grain(u / 4, v / 4, 6) / 2);
}

}  // namespace

Palette DemoPalette() {
  Palette palette{};
  for (int c = 0; c < kPaletteColours; ++c) {
    int hue = 0, b = 0;
    StepOf(c, &hue, &b);
    for (int k = 0; k < 3; ++k) {
      // The brightest steps lean towards white so highlights read as light.
      const int base = kHueColours[hue][k] * b / 31;
      const int white = b > 24 ? (63 - base) * (b - 24) / 14 : 0;
      palette[c][k] = static_cast<uint8_t>(std::min(63, base + white));
    }
  }
  return palette;
}

DepthCue DemoDepthCue() {
  DepthCue cue{};
  for (int row = 0; row < kDepthCueRows; ++row) {
    for (int c = 0; c < kPaletteColours; ++c) {
      int hue = 0, b = 0;
      StepOf(c, &hue, &b);
      // Shading never lands on an overlay entry: that would tint a texture.
      cue[row][c] = c == 0      ? 0
                    : row == 16 ? static_cast<uint8_t>(c)
                                : Colour(hue, b * (32 - row) / 16);
    }
  }
  return cue;
}

TextureAtlas::Slot TextureAtlas::NextSlot() {
  const int page = used_ / kTilesPerPage, index = used_ % kTilesPerPage;
  if (page >= static_cast<int>(pages_.size())) pages_.emplace_back(kTexturePageSize, 0);
  ++used_;
  return Slot{page, (index % kTilesAcross) * kTile, (index / kTilesAcross) * kTile};
}

void TextureAtlas::Paint(const Slot& slot, const TilePainter& paint) {
  std::vector<uint8_t>& page = pages_[static_cast<size_t>(slot.page)];
  for (int v = 0; v < kTile; ++v) {
    for (int u = 0; u < kTile; ++u) {
      page[static_cast<size_t>((slot.v + v) * 256 + slot.u + u)] = paint(u, v);
    }
  }
}

TextureAtlas::Slot TextureAtlas::AddRaw(const TilePainter& paint) {
  const Slot slot = NextSlot();
  Paint(slot, paint);
  return slot;
}

int16_t TextureAtlas::Add(const TilePainter& paint, bool transparent) {
  const Slot slot = AddRaw(paint);
  // Corners hold texel positions in the high byte: the tile's first and last texel.
  const auto u0 = static_cast<uint16_t>(slot.u << 8), v0 = static_cast<uint16_t>(slot.v << 8);
  const auto u1 = static_cast<uint16_t>((slot.u + kTile - 1) << 8);
  const auto v1 = static_cast<uint16_t>((slot.v + kTile - 1) << 8);
  textures_.push_back(ObjectTexture{static_cast<uint16_t>(transparent ? 1 : 0),
                                    static_cast<uint16_t>(slot.page),
                                    {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}});
  slots_.push_back(slot);
  return static_cast<int16_t>(textures_.size() - 1);
}

DemoTextures AddDemoTextures(TextureAtlas& atlas) {
  DemoTextures t{};
  // Bricks of 32 x 16 texels, every other row shifted by half a brick, in grey mortar.
  t.brick = atlas.Add([](int u, int v) {
    const int row = v / 16;
    const bool mortar = v % 16 == 0 || (u + (row % 2) * 16) % 32 == 0;
    return mortar ? Colour(kGrey, 14) : Colour(kBrick, 17 + Grain(u / 2, v / 2, row));
  });
  // Flagstones: a checker of two stones with dark joints.
  t.stone_floor = atlas.Add([](int u, int v) {
    if (u % 32 == 0 || v % 32 == 0) return Colour(kGrey, 8);
    return Colour(kGrey, ((u / 32 + v / 32) % 2 ? 20 : 16) + Grain(u, v, 1));
  });
  // Planks along u.
  t.planks = atlas.Add([](int u, int v) {
    return v % 16 == 0 ? Colour(kWood, 8) : Colour(kWood, 18 + (u % 8) / 3 + Grain(u / 4, v, 2));
  });
  t.moss = atlas.Add([](int u, int v) { return Colour(kMoss, 16 + 2 * Grain(u / 2, v / 2, 3)); });
  t.sand = atlas.Add([](int u, int v) { return Colour(kSand, 20 + Grain(u, v, 4)); });
  // Small square tiles with light grout.
  t.tiles = atlas.Add([](int u, int v) {
    return (u % 16 == 0 || v % 16 == 0) ? Colour(kGrey, 24)
                                        : Colour(kWater, 18 + Grain(u / 16, v / 16, 5));
  });
  // Riveted plates.
  t.metal = atlas.Add([](int u, int v) {
    const bool rivet = (u % 32 == 4 || u % 32 == 27) && (v % 32 == 4 || v % 32 == 27);
    return rivet ? Colour(kGrey, 28) : Colour(kGrey, 12 + (u + v) % 32 / 8);
  });
  // Under water: deep blue with the bright wavering lines light makes through the surface,
  // and no grout, so a pool reads as water and not as a dry tiled pit.
  t.water_floor = atlas.Add([](int u, int v) { return Caustic(u, v, 12); });
  t.gold = atlas.Add([](int u, int v) { return Colour(kGold, 20 + ((u ^ v) % 16) / 4); });
  t.water_wall = atlas.Add([](int u, int v) { return Caustic(u, v, 10); });
  return t;
}

}  // namespace tools::demo
