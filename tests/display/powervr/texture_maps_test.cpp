// The PowerVR texture pages: conversion, corner inset, colour bleeding and the opaque-area
// test that decides whether a face with transparency on its page may draw opaque.
#include "display/powervr/texture_maps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ObjectTexture Quad(std::initializer_list<std::pair<int, int>> corners, uint16_t attribute = 1) {
  ObjectTexture t{};
  t.draw_attribute = attribute;
  int i = 0;
  for (auto [u, v] : corners) {
    t.corner[i].u = static_cast<uint16_t>(u);
    t.corner[i].v = static_cast<uint16_t>(v);
    ++i;
  }
  return t;
}

TEST(PowerVrTextureMaps, ConvertSpreadsSixBitsAndMarksIndexZero) {
  std::vector<uint8_t> page(kMapSide * kMapSide, 5);
  std::vector<uint8_t> palette(768, 0);
  palette[5 * 3 + 0] = 63;
  palette[5 * 3 + 1] = 32;
  palette[5 * 3 + 2] = 1;
  std::vector<uint8_t> map(kMapBytes);
  EXPECT_EQ(ConvertTexturePage(page.data(), palette.data(), map.data()), 0);
  EXPECT_EQ(map[0], 255);
  EXPECT_EQ(map[1], 130);  // (32 << 2) | (32 >> 4)
  EXPECT_EQ(map[2], 4);
  EXPECT_EQ(map[3], 0);
  page[300] = 0;
  EXPECT_EQ(ConvertTexturePage(page.data(), palette.data(), map.data()), 1);
  EXPECT_EQ(map[300 * 4 + 3], 255);
  EXPECT_EQ(map[301 * 4 + 3], 0);
}

TEST(PowerVrTextureMaps, InsetMovesCornersTowardTheCentre) {
  struct Case {
    ObjectTexture in;
    ObjectTexture out;
  } cases[] = {
      // A quad centred at (0x2000, 0x2000): far corners move 320 (1.25 texels).
      {Quad({{0x1000, 0x1000}, {0x3000, 0x1000}, {0x3000, 0x3000}, {0x1000, 0x3000}}),
       Quad({{0x1140, 0x1140}, {0x2EC0, 0x1140}, {0x2EC0, 0x2EC0}, {0x1140, 0x2EC0}})},
      // 0x100 from the centre: halfway.
      {Quad({{0x1F00, 0x1F00}, {0x2100, 0x1F00}, {0x2100, 0x2100}, {0x1F00, 0x2100}}),
       Quad({{0x1F80, 0x1F80}, {0x2080, 0x1F80}, {0x2080, 0x2080}, {0x1F80, 0x2080}})},
      // A triangle: centre 0x400 from three corners (0x300 lies within 1.25 texels of it
      // and moves halfway); the (0, 0) fourth corner stays.
      {Quad({{0x0300, 0x0300}, {0x0600, 0x0300}, {0x0300, 0x0600}, {0, 0}}),
       Quad({{0x0380, 0x0380}, {0x04C0, 0x0380}, {0x0380, 0x04C0}, {0, 0}})},
  };
  for (Case& c : cases) {
    InsetTextureCoordinates(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(PowerVrTextureMaps, BleedTakesOpaqueNeighboursInsideThePage) {
  std::vector<uint8_t> map(kMapBytes, 0);
  const auto texel = [&](int row, int col) { return map.data() + (row * kMapSide + col) * 4; };
  // Corner texel transparent with two opaque neighbours and one transparent one.
  texel(0, 0)[3] = 255;
  texel(0, 1)[0] = 100;
  texel(1, 0)[0] = 51;
  texel(1, 1)[3] = 255;
  texel(1, 1)[0] = 200;  // transparent: its colour does not count
  // A texel in a transparent block's middle keeps its colour.
  for (int r = 10; r < 13; ++r)
    for (int c = 10; c < 13; ++c) texel(r, c)[3] = 255, texel(r, c)[1] = 9;
  BleedTransparentTexels(map.data());
  EXPECT_EQ(texel(0, 0)[0], (100 + 51) / 2);
  EXPECT_EQ(texel(0, 0)[3], 255);
  EXPECT_EQ(texel(11, 11)[1], 9);
  EXPECT_EQ(texel(10, 10)[1], 0);  // five opaque black neighbours
}

TEST(PowerVrTextureMaps, OpaqueAreaOfQuadsAndTriangles) {
  std::vector<uint8_t> map(kMapBytes, 0);
  const auto hole = [&](int row, int col) { map[(row * kMapSide + col) * 4 + 3] = 255; };
  hole(20, 20);
  hole(4, 30);  // below-left half of the triangles' box at (16..32)
  struct Case {
    ObjectTexture texture;
    int32_t opaque;
  } cases[] = {
      {Quad({{0x1000, 0x1000}, {0x2000, 0x1000}, {0x2000, 0x2000}, {0x1000, 0x2000}}), 0},
      // The box ends before the last row and column: 0x1400 excludes texel 20.
      {Quad({{0x1000, 0x1000}, {0x1400, 0x1000}, {0x1400, 0x1400}, {0x1000, 0x1400}}), 1},
      {Quad({{0x1500, 0x1000}, {0x2000, 0x1000}, {0x2000, 0x2000}, {0x1500, 0x2000}}), 1},
      // Triangles over (16..32) x (0..16) with the hole at column 30, row 4: the half
      // holding corner (32, 0) sees it, the other does not.
      {Quad({{0x1000, 0x0000}, {0x2000, 0x0000}, {0x2000, 0x1000}, {0, 0}}), 0},
      {Quad({{0x1000, 0x0000}, {0x1000, 0x1000}, {0x2000, 0x1000}, {0, 0}}), 1},
      {Quad({{0x2000, 0x1000}, {0x1000, 0x0000}, {0x1000, 0x1000}, {0, 0}}), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTextureAreaOpaque(map.data(), c.texture), c.opaque)
        << c.texture.corner[0].u << "," << c.texture.corner[0].v;
  }
}

}  // namespace
