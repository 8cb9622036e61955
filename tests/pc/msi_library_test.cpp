// The board library stand-in: its rasteriser against a plain per-pixel reference, and the
// library's pages, direct access, heap, blits, fades, faults and the adapter picture.
#include "pc/msi_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/memory.h"
#include "pc/msi_raster.h"

namespace {

using pc::MsiVertex;

constexpr int kW = 64;
constexpr int kH = 48;

// ---------------------------------------------------------------------------------------
// A plain reference: every pixel centre (x, y) tested against the three edges, attributes
// from barycentric weights, textures divided per pixel.

struct Image {
  // The background is a marker: MatchesThePlainReference counts a pixel as drawn when it no longer
  // holds 1234h. The depth beside it starts at 0, so a first face at any depth from 0 up passes
  // the greater-or-equal test.
  std::vector<uint16_t> pixels = std::vector<uint16_t>(kW * kH, 0x1234);
  std::vector<float> depth = std::vector<float>(kW * kH, 0.0f);
  // Texel coordinates the reference read at each pixel, to forgive texel-edge rounding.
  std::vector<double> texelU = std::vector<double>(kW * kH, -1);
  // Minus one means that no texel was read here. NearTexelEdge refuses negative values, so an
  // undrawn or solid pixel gets no allowance, and neither does one whose coordinate lies left of
  // or above the page.
  std::vector<double> texelV = std::vector<double>(kW * kH, -1);
};

// Twice the signed area of the triangle a, b, p: zero when p is on the line through a and b, and
// otherwise its sign tells the side. With a (0, 0), b (4, 0) and p (0, 3) it gives 4 * 3 - 0 * 0 =
// 12.
double Cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// A pixel on an edge belongs to the triangle when that edge is its top edge (flat, with
// the triangle below) or a left edge (the triangle to its right).
bool OwnsEdge(double ax, double ay, double bx, double by, double cx, double cy) {
  // c is the corner opposite the edge, and y grows downwards, so a larger cy puts the triangle
  // below. Two triangles sharing an edge have their opposite corners on different sides of it, so
  // just one of them owns a centre on the edge.
  if (ay == by) return cy > ay;
  // The edge's x at the height of c, on the edge's line even beyond its ends. For an edge from (0,
  // 0) to (4, 8) and c at (10, 4) this is 0 + 4 * 4 / 8 = 2, and 10 > 2 makes it a left edge.
  const double xAtC = ax + (bx - ax) * (cy - ay) / (by - ay);
  return cx > xAtC;
}

// Walks the whole page for each triangle and takes each pixel through coverage, depth test,
// colour, colour key and blend, in that order. A pixel that drops out at a step leaves both colour
// and depth as they were. It works in doubles and applies no clamping, so callers keep colours
// within 0 to 255 and lights within 0 to 256.
void ReferenceTriangle(Image& img, const pc::MsiDrawState& s, const MsiVertex& a,
                       const MsiVertex& b, const MsiVertex& c) {
  const MsiVertex* v[3] = {&a, &b, &c};
  const double area = Cross(a.x, a.y, b.x, b.y, c.x, c.y);
  // A triangle with no area covers nothing, and the weights below divide by the area.
  if (area == 0) return;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      double l[3];
      bool in = true;
      for (int i = 0; i < 3; ++i) {
        // p and q are the ends of the edge opposite corner i, which makes l[i] the weight of
        // corner i: 1 at that corner and 0 along the edge.
        const MsiVertex& p = *v[(i + 1) % 3];
        const MsiVertex& q = *v[(i + 2) % 3];
        // The area carries the sign of the winding, so after the division the weights inside are
        // positive for either order of corners, and the three add up to 1.
        l[i] = Cross(p.x, p.y, q.x, q.y, x, y) / area;
        if (l[i] < 0) in = false;
        if (l[i] == 0 && !OwnsEdge(p.x, p.y, q.x, q.y, v[i]->x, v[i]->y)) in = false;
      }
      if (!in) continue;
      // Weights a value over the three corners. The callers pass either a plain field or a product
      // such as u times w, which must be formed at the corners before it is mixed.
      const auto mix = [&](auto field) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += l[i] * field(*v[i]);
        return sum;
      };
      const size_t at = static_cast<size_t>(y) * kW + x;
      // The board keeps its depths as floats: a face at the depth stored ties with it.
      const float z = static_cast<float>(mix([](const MsiVertex& m) { return m.z; }));
      // Written as a negated comparison so that a depth that is not a number fails the test. Any
      // compare mode other than greater-or-equal draws without a test here.
      if (s.depthTest && s.depthCompare == pc::kMsiGreaterEqual && !(z >= img.depth[at])) continue;
      uint16_t colour;
      if (s.textured) {
        double u, t;
        if (s.perspective) {
          // u times w and w itself change evenly across the screen, while u does not, so both are
          // mixed first and divided afterwards. Halfway between u 0 at w 1 and u 1 at w 3 this
          // gives 1.5 / 2 = 0.75, where plain mixing would give 0.5.
          const double w = mix([](const MsiVertex& m) { return m.w; });
          u = mix([](const MsiVertex& m) { return m.u * m.w; }) / w;
          t = mix([](const MsiVertex& m) { return m.v * m.w; }) / w;
        } else {
          u = mix([](const MsiVertex& m) { return m.u; });
          t = mix([](const MsiVertex& m) { return m.v; });
        }
        // The floor comes before the mask so that negative coordinates wrap downwards: -0.001
        // becomes -0.256, then -1, then texel 255. A bare cast would cut it to 0.
        const int tu = static_cast<int>(std::floor(u * 256)) & 255;
        const int tv = static_cast<int>(std::floor(t * 256)) & 255;
        const uint8_t index = s.texture[tv * 256 + tu];
        // Stored ahead of the colour key test, so that a pixel left out here can still be forgiven
        // when the rasteriser read the neighbouring texel and drew it.
        img.texelU[at] = u * 256;
        img.texelV[at] = t * 256;
        if (index == 0 && s.colourKey) continue;
        const uint16_t texel = s.palette[index];
        // A light of 256 keeps the texel as it is. A red of 31 under a light of 128 gives 31 * 128
        // / 256 = 15.5, cut to 15.
        const double lr = mix([](const MsiVertex& m) { return m.lightR; });
        const double lg = mix([](const MsiVertex& m) { return m.lightG; });
        const double lb = mix([](const MsiVertex& m) { return m.lightB; });
        const int r = static_cast<int>((texel >> 11) * lr / 256);
        const int g = static_cast<int>(((texel >> 5) & 63) * lg / 256);
        const int bl = static_cast<int>((texel & 31) * lb / 256);
        colour = static_cast<uint16_t>((r << 11) | (g << 5) | bl);
      } else {
        // Eight-bit colours lose their low bits to fit five, six and five: 255 becomes 31, 63 and
        // 31. A value over 255 would spill into the next channel.
        const int r = static_cast<int>(mix([](const MsiVertex& m) { return m.r; })) >> 3;
        const int g = static_cast<int>(mix([](const MsiVertex& m) { return m.g; })) >> 2;
        const int bl = static_cast<int>(mix([](const MsiVertex& m) { return m.b; })) >> 3;
        colour = static_cast<uint16_t>((r << 11) | (g << 5) | bl);
      }
      // Opacity is a percentage, and the integer division cuts downwards: 31 at 50 percent over 0
      // gives 1550 / 100 = 15. At 100 the mix would return the colour itself, so it is skipped.
      if (s.blend && s.opacity < 100) {
        const uint16_t d = img.pixels[at];
        const auto ch = [&](int sh, int mask) {
          return (((colour >> sh) & mask) * s.opacity + ((d >> sh) & mask) * (100 - s.opacity)) /
                 100;
        };
        colour = static_cast<uint16_t>((ch(11, 31) << 11) | (ch(5, 63) << 5) | ch(0, 31));
      }
      img.pixels[at] = colour;
      // A half-transparent pixel stores its depth as a solid one does, so a farther face drawn
      // later is refused behind it.
      if (s.depthWrite) img.depth[at] = z;
    }
  }
}

// A texture of 8 x 8 texel squares with index 0 squares on a diagonal, and a palette that
// gives each index its own colour.
struct Texture {
  std::vector<uint8_t> texels = std::vector<uint8_t>(65536);
  std::vector<uint16_t> palette = std::vector<uint16_t>(256);
  Texture() {
    for (int v = 0; v < 256; ++v) {
      for (int u = 0; u < 256; ++u) {
        const int square = (u / 8 + v / 8) % 16;
        // The sum can pass 255 and wraps in the cast: the last column and row of squares give 1 +
        // 217 + 93 = 311, stored as 55.
        texels[v * 256 + u] = square == 5 ? 0 : static_cast<uint8_t>(1 + (u / 8) * 7 + (v / 8) * 3);
      }
    }
    // Each multiplier is odd, so any 64 entries in a row hold different colours and neighbouring
    // indices lie well apart: entry 1 is (7, 13, 5) and entry 2 is (14, 26, 10).
    for (int i = 0; i < 256; ++i)
      palette[i] =
          static_cast<uint16_t>(((i * 7) % 32) << 11 | ((i * 13) % 64) << 5 | (i * 5) % 32);
  }
};

// u and v count whole pages, so 0.25 is texel 64. w is the factor that u and v are multiplied by
// before they are mixed, and the default light leaves texels unchanged.
MsiVertex Textured(float x, float y, float z, float w, float u, float v, float light = 256) {
  MsiVertex m;
  m.x = x;
  m.y = y;
  m.z = z;
  m.w = w;
  m.lightR = m.lightG = m.lightB = light;
  m.u = u;
  m.v = v;
  return m;
}

MsiVertex Coloured(float x, float y, float z, float r, float g, float b) {
  MsiVertex m;
  m.x = x;
  m.y = y;
  m.z = z;
  m.w = 1;
  m.r = r;
  m.g = g;
  m.b = b;
  return m;
}

// A triangle with the two settings that change between the faces of one case. An opacity of 100 is
// solid.
struct Triangle {
  MsiVertex a, b, c;
  bool textured;
  int32_t opacity;
};

struct RasterCase {
  // GoogleTest uses this as the suffix of the test's name, so it has to be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  std::vector<Triangle> triangles;
  bool perspective;
};

int Channel(uint16_t p, int shift, int mask) {
  return (p >> shift) & mask;
}

// True within a hundredth of a texel of a boundary on either side: 12.995 leaves 0.995 and counts,
// 12.5 does not. There, float and double arithmetic may settle on different texels.
bool NearTexelEdge(double t) {
  if (t < 0) return false;
  const double f = t - std::floor(t);
  return f < 0.01 || f > 0.99;
}

class MsiRaster : public ::testing::TestWithParam<RasterCase> {};

// Sends the triangles of a case through the rasteriser and the reference in the same state, each
// into its own colours and depths, and compares only the finished pages. Depth is therefore
// checked through its effect on later faces.
TEST_P(MsiRaster, MatchesThePlainReference) {
  const RasterCase& rc = GetParam();
  static const Texture texture;
  Image ours;
  Image ref;
  pc::MsiDrawState state;
  state.texture = texture.texels.data();
  state.palette = texture.palette.data();
  state.depthTest = true;
  state.depthCompare = pc::kMsiGreaterEqual;
  state.depthWrite = true;
  state.colourKey = true;
  state.perspective = rc.perspective;
  state.blend = true;
  const pc::MsiTarget target{ours.pixels.data(), ours.depth.data(), kW, kH};
  for (const Triangle& t : rc.triangles) {
    state.textured = t.textured;
    state.opacity = t.opacity;
    pc::MsiRasteriseTriangle(target, state, t.a, t.b, t.c);
    ReferenceTriangle(ref, state, t.a, t.b, t.c);
  }
  int touched = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) {
    if (ref.pixels[i] != 0x1234) ++touched;
    if (ours.pixels[i] == ref.pixels[i]) continue;
    // The reference keeps the coordinates of its latest texel read at the pixel. Close to a
    // texel's edge any colour is accepted, since the neighbouring texel may look nothing like this
    // one.
    const bool texelEdge = NearTexelEdge(ref.texelU[i]) || NearTexelEdge(ref.texelV[i]);
    const uint16_t o = ours.pixels[i], r = ref.pixels[i];
    // Everywhere else a channel may be one step off, which is what a different rounding of the
    // same value can cause.
    const bool close = std::abs(Channel(o, 11, 31) - Channel(r, 11, 31)) <= 1 &&
                       std::abs(Channel(o, 5, 63) - Channel(r, 5, 63)) <= 1 &&
                       std::abs(Channel(o, 0, 31) - Channel(r, 0, 31)) <= 1;
    EXPECT_TRUE(texelEdge || close)
        << rc.name << " pixel " << i % kW << "," << i / kW << " ours " << o << " reference " << r;
  }
  // Keeps a case from passing with an empty page, where both images would agree without having
  // tested anything.
  EXPECT_GT(touched, 50) << rc.name;
}

// Two overlapping triangles at depths 0.5 and 0.8 (larger is nearer).
std::vector<Triangle> Overlap(bool nearFirst) {
  // The two faces share no channel: this one is pure red and the nearer one mixes only green and
  // blue, so any red in the overlap means that the farther face shows.
  const Triangle farT{Coloured(2, 2, 0.5f, 255, 0, 0), Coloured(50, 4, 0.5f, 255, 0, 0),
                      Coloured(10, 44, 0.5f, 255, 0, 0), false, 100};
  const Triangle nearT{Coloured(20, 6, 0.8f, 0, 0, 255), Coloured(60, 30, 0.8f, 0, 255, 0),
                       Coloured(8, 40, 0.8f, 0, 0, 255), false, 100};
  return nearFirst ? std::vector<Triangle>{nearT, farT} : std::vector<Triangle>{farT, nearT};
}

// Corners stay within the 64 by 48 page, and faces are drawn in the order listed. In the shared
// edge case a pixel taken by both halves would be blended twice: its red goes from 2 to (31 * 50 +
// 2 * 50) / 100 = 16, and a second pass would make it 23, well outside the allowed step.
const RasterCase kRasterCases[] = {
    {"far_then_near", Overlap(false), true},
    {"near_then_far", Overlap(true), true},
    {"opacity_over_solid",
     {{Coloured(0, 0, 0.2f, 0, 255, 0), Coloured(63, 0, 0.2f, 0, 255, 0),
       Coloured(0, 47, 0.2f, 0, 255, 0), false, 100},
      {Coloured(5, 5, 0.4f, 255, 0, 0), Coloured(60, 10, 0.4f, 255, 0, 0),
       Coloured(10, 45, 0.4f, 255, 0, 255), false, 39}},
     true},
    {"texel_zero_shows_what_is_behind",
     {{Coloured(0, 0, 0.2f, 200, 200, 200), Coloured(63, 0, 0.2f, 200, 200, 200),
       Coloured(0, 47, 0.2f, 200, 200, 200), false, 100},
      {Textured(1, 1, 0.6f, 1, 0, 0), Textured(62, 1, 0.6f, 1, 0.25f, 0),
       Textured(1, 46, 0.6f, 1, 0, 0.25f, 200), true, 100}},
     true},
    {"coordinates_wrap_around_the_page",
     {{Textured(0, 0, 0.5f, 1, -1.0f, -0.5f), Textured(63, 3, 0.5f, 1, 2.0f, -0.5f, 128),
       Textured(4, 47, 0.5f, 1, -1.0f, 1.7f), true, 100}},
     false},
    {"perspective_at_a_steep_angle",
     {{Textured(2, 2, 4.0f, 40.0f, 0, 0), Textured(62, 20, 0.1f, 1.0f, 0.9f, 0),
       Textured(4, 46, 4.0f, 40.0f, 0, 0.2f), true, 100}},
     true},
    {"equal_depth_passes_so_the_later_face_shows",
     {{Coloured(2, 2, 0.5f, 255, 0, 0), Coloured(60, 4, 0.5f, 255, 0, 0),
       Coloured(6, 44, 0.5f, 255, 0, 0), false, 100},
      {Coloured(2, 2, 0.5f, 0, 0, 255), Coloured(60, 4, 0.5f, 0, 0, 255),
       Coloured(6, 44, 0.5f, 0, 0, 255), false, 100}},
     true},
    {"shared_edge_drawn_once_under_opacity",
     {{Coloured(3.5f, 2.25f, 0.5f, 255, 255, 0), Coloured(60.75f, 2.25f, 0.5f, 255, 255, 0),
       Coloured(60.75f, 45, 0.5f, 255, 255, 0), false, 50},
      {Coloured(3.5f, 2.25f, 0.5f, 255, 255, 0), Coloured(60.75f, 45, 0.5f, 255, 255, 0),
       Coloured(3.5f, 45, 0.5f, 255, 255, 0), false, 50}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Table, MsiRaster, ::testing::ValuesIn(kRasterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Draws the same two faces in both orders over depths of zero and wants identical pages, which
// holds only if each pixel's depth is both tested and stored.
TEST(MsiRasterParts, DepthOrderDoesNotDependOnDrawingOrder) {
  std::vector<uint16_t> first(kW * kH), second(kW * kH);
  std::vector<float> d1(kW * kH), d2(kW * kH);
  pc::MsiDrawState s;
  s.depthTest = true;
  s.depthCompare = pc::kMsiGreaterEqual;
  s.depthWrite = true;
  const auto draw = [&](std::vector<uint16_t>& px, std::vector<float>& d, bool nearFirst) {
    for (const Triangle& t : Overlap(nearFirst))
      pc::MsiRasteriseTriangle({px.data(), d.data(), kW, kH}, s, t.a, t.b, t.c);
  };
  draw(first, d1, false);
  draw(second, d2, true);
  EXPECT_EQ(first, second);
  // Pixel (20, 20) lies in both: the nearer (blue-green) one shows.
  EXPECT_EQ(Channel(first[20 * kW + 20], 11, 31), 0);
}

TEST(MsiRasterParts, TexelsAndColours) {
  struct Case {
    float coordinate;
    int texel;
  };
  // 0.00390625 is 1 / 256, the exact start of texel 1, and 2.5 is texel 640, which wraps to 128.
  // 1e30 does not fit an int once scaled, so its expected 0 pins down a result that a plain cast
  // would not define.
  for (const Case& c : {Case{0.0f, 0}, Case{0.00390625f, 1}, Case{0.999f, 255}, Case{1.0f, 0},
                        Case{-0.001f, 255}, Case{2.5f, 128}, Case{1e30f, 0}}) {
    EXPECT_EQ(pc::MsiTexel(c.coordinate), c.texel) << c.coordinate;
  }
  EXPECT_EQ(pc::MsiLightTexel(0xFFFF, 256, 256, 256), 0xFFFF);
  // Halving cuts downwards in each channel: 31 * 128 / 256 = 15.5 gives 15, and 63 * 128 / 256 =
  // 31.5 gives 31.
  EXPECT_EQ(pc::MsiLightTexel(0xFFFF, 128, 128, 128), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(pc::MsiLightTexel(0xFFFF, 0, 256, 0), 63 << 5);
  EXPECT_EQ(pc::MsiGouraudColour(255, 255, 255), 0xFFFF);
  EXPECT_EQ(pc::MsiGouraudColour(252, 252, 252), (31 << 11) | (63 << 5) | 31);
  // Colours are held to 0 to 255 before they are packed: -3 gives no red, 300 gives the full green
  // of 63, and 8 >> 3 gives a blue of 1.
  EXPECT_EQ(pc::MsiGouraudColour(-3, 300, 8), (63 << 5) | 1);
  EXPECT_EQ(pc::MsiBlend(0xFFFF, 0, 50), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(pc::MsiBlend(0xF800, 0x001F, 100), 0xF800);
  EXPECT_EQ(pc::MsiBlend(0xF800, 0x001F, 0), 0x001F);
}

TEST(MsiRasterParts, LinesIncludeBothEndsAndStayOnThePage) {
  std::vector<uint16_t> px(kW * kH, 0);
  std::vector<float> d(kW * kH);
  // Half of this line lies left of the page. Columns 0 to 10 must be painted in row 5 and nothing
  // beyond them, so clipping may not move the end that is on the page.
  pc::MsiRasteriseLine({px.data(), d.data(), kW, kH}, 0xAAAA, -10, 5, 10, 5);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(px[5 * kW + x], 0xAAAA) << x;
  EXPECT_EQ(px[5 * kW + 11], 0);
  // Equal ends still make a line of one pixel.
  pc::MsiRasteriseLine({px.data(), d.data(), kW, kH}, 0x5555, 3, 40, 3, 40);
  EXPECT_EQ(px[40 * kW + 3], 0x5555);
  pc::MsiRasteriseLine({px.data(), d.data(), kW, kH}, 0x7777, 0, 0, 63, 47);
  EXPECT_EQ(px[0], 0x7777);
  EXPECT_EQ(px[47 * kW + 63], 0x7777);
}

// ---------------------------------------------------------------------------------------
// The loops for the usual states, and the rows the library keeps, change nothing: every
// choice of loops, with and without the rows, draws exactly what the plain per-pixel loop
// draws over a depth kept whole.

constexpr int kLoopW = 157;
// The width above leaves a remainder in either wide loop, 157 = 39 * 4 + 1 = 19 * 8 + 5, so
// whole-page rows also run through the handling of leftover pixels.
constexpr int kLoopH = 61;

// One page with its depths, and row records that are used only when DrawLoopSteps is asked for
// them. Without them the depths alone are the truth; with them a row marked cleared overrides its
// stored depths.
struct Drawn {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(kLoopW * kLoopH, 0x4321);
  std::vector<float> depth = std::vector<float>(kLoopW * kLoopH, 0.0f);
  std::vector<pc::MsiDepthRow> rows = std::vector<pc::MsiDepthRow>(kLoopH);
};

// One action of the script that each choice of loops replays. The kind decides the drawing state
// in DrawLoopSteps: grey and lit faces are textured, a shade uses the opacity below, a no-test
// face writes depth unseen, and a clear ignores the corners.
struct LoopStep {
  enum Kind { kClear, kFlat, kGouraud, kGrey, kLit, kShade, kNoTest } kind;
  MsiVertex a, b, c;
  int32_t opacity = 50;  // a shade's
};

// A small generator of our own, so the steps are the same on every run.
struct Steps {
  uint32_t seed = 12345;
  // The low eight bits of such a generator repeat quickly, so they are dropped and the next
  // sixteen are scaled. Dividing by 65535 lets both ends of the range come out. The seed wraps at
  // 32 bits, which is well defined for unsigned values.
  float Next(float lo, float hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  }
  MsiVertex Corner(LoopStep::Kind kind) {
    // Corners fall up to 20 pixels beside the page and 10 above or below it, so clipping is
    // exercised. Lights from -150 to 300 and colours from -20 to 280 pass both ends of their
    // ranges, so clamping is too.
    MsiVertex m = Textured(Next(-20, kLoopW + 20), Next(-10, kLoopH + 10), Next(0.05f, 1),
                           Next(0.2f, 6), Next(-2, 3), Next(-2, 3), Next(-150, 300));
    if (kind == LoopStep::kLit) m.lightG = Next(0, 256);
    m.r = Next(-20, 280);
    // Flat means grey here: the three channels are equal at each corner, yet the corners still
    // differ from one another.
    m.g = kind == LoopStep::kFlat ? m.r : Next(-20, 280);
    m.b = kind == LoopStep::kFlat ? m.r : Next(-20, 280);
    return m;
  }
};

// Builds the script afresh on each call from a fixed seed, so separate calls return equal steps.
// Order matters: the later groups use rising depths, from at most 1 in the random part to 1.5, 2,
// 3 and 4, so that they show over what came before.
std::vector<LoopStep> LoopSteps() {
  std::vector<LoopStep> steps;
  const auto corner = [](float x, float y, float z) { return Coloured(x, y, z, 40, 40, 40); };
  // The view's clear as the game covers the page, from corners at +0 and at -0.
  for (const float z : {0.0f, -0.0f}) {
    steps.push_back({LoopStep::kClear, {}, {}, {}});
    // Ending half a pixel past the last centre, at 156.5, puts column 156 inside without touching
    // the page's edge. The two halves share the diagonal and cover the page between them.
    steps.push_back({LoopStep::kFlat, corner(0, 0, z), corner(kLoopW - 0.5f, 0, z),
                     corner(kLoopW - 0.5f, kLoopH - 0.5f, z)});
    steps.push_back({LoopStep::kFlat, corner(0, 0, z), corner(kLoopW - 0.5f, kLoopH - 0.5f, z),
                     corner(0, kLoopH - 0.5f, z)});
  }
  Steps random;
  const LoopStep::Kind kinds[] = {LoopStep::kFlat,  LoopStep::kGouraud, LoopStep::kGrey,
                                  LoopStep::kGrey,  LoopStep::kGrey,    LoopStep::kLit,
                                  LoopStep::kShade, LoopStep::kNoTest};
  // Shades mix from nothing to all of their colour, and past both ends (kept to them).
  const int32_t opacities[] = {50, 0, 1, 13, 99, 100, 101, -7, 26, 39};
  // The kinds repeat every eight steps, and i / 8 moves on once a round, so the twenty shades go
  // through the ten opacities twice.
  for (int i = 0; i < 160; ++i) {
    // Clearing halfway lets the later faces show again instead of failing against the near depths
    // gathered so far, and it tests a clear on rows already drawn.
    if (i == 80) steps.push_back({LoopStep::kClear, {}, {}, {}});
    const LoopStep::Kind kind = kinds[i % 8];
    steps.push_back({kind, random.Corner(kind), random.Corner(kind), random.Corner(kind),
                     opacities[(i / 8) % 10]});
  }
  // A depth that is not a number, written without the test, fails every later test.
  MsiVertex nan = corner(10, 5, __builtin_nanf(""));
  // Textures seen closer, at a slant: a run of pixels reads texels from a few neighbouring
  // rows and columns of the page, up to a few dozen of each.
  const float reaches[] = {0.03f, 0.1f, 0.25f, 0.5f};
  for (int i = 0; i < 64; ++i) {
    const LoopStep::Kind kind = i % 4 == 3 ? LoopStep::kLit : LoopStep::kGrey;
    // The reach is in pages, so 0.03 keeps a corner within about 8 texels of the chosen point and
    // 0.5 within 128.
    const float reach = reaches[(i / 2) % 4];
    const float u = random.Next(0, 1), v = random.Next(0, 1);
    LoopStep step{kind, random.Corner(kind), random.Corner(kind), random.Corner(kind)};
    for (MsiVertex* m : {&step.a, &step.b, &step.c}) {
      // Replaces the wider random w, so the corners differ at most fourfold and the slant stays
      // mild.
      m->w = random.Next(0.5f, 2);
      m->u = u + random.Next(-reach, reach);
      m->v = v + random.Next(-reach, reach);
    }
    steps.push_back(step);
  }
  // A face at exactly the depth stored passes: the second of two faces in one plane shows.
  const auto level = [](float x, float y, float u, float v) {
    return Textured(x, y, 1.5f, 1, u, v, 200);
  };
  // Both faces have the same three corners at depth 1.5, nearer than the random ones, so the
  // textured one passes only because equality passes.
  steps.push_back(
      {LoopStep::kGouraud, corner(4, 2, 1.5f), corner(150, 9, 1.5f), corner(12, 58, 1.5f)});
  steps.push_back(
      {LoopStep::kGrey, level(4, 2, 0, 0), level(150, 9, 0.6f, 0.1f), level(12, 58, 0.05f, 0.5f)});
  steps.push_back({LoopStep::kNoTest, nan, corner(140, 8, 0.5f), corner(30, 50, 0.5f)});
  // Depth 2 is in front of every number stored so far, so inside this face only the pixels holding
  // the not-a-number depth may refuse it.
  steps.push_back({LoopStep::kFlat, corner(0, 0, 2), corner(150, 0, 2), corner(0, 60, 2)});
  // Colours too far out for the four-pixel loops go the plain way.
  steps.push_back(
      {LoopStep::kGouraud, Coloured(3, 3, 3, 1e12f, 0, 0), corner(150, 30, 3), corner(20, 58, 3)});
  // Sprites: a tile's texels over a rectangle, in front of everything before, the first
  // column or row reading exactly on the tile's edge, where the planes' rounding would step
  // onto the texels beside it.
  const float sprites[][4] = {{15, 1, 24, 7}, {60, 1, 118, 39}, {1, 15, 7, 24}, {130, 10, 136, 19}};
  // Each row is left, top, right and bottom. All four show the tile from texel 64 to 128, so 64
  // texels are squeezed into widths of 6 to 58 pixels.
  for (const auto& [x0, y0, x1, y1] : sprites) {
    const auto at = [](float x, float y, float u, float v) {
      return Textured(x, y, 4, 1, u / 256, v / 256);
    };
    // The rectangle is split along the diagonal from its top left to its bottom right corner, and
    // this is the upper right half.
    steps.push_back(
        {LoopStep::kGrey, at(x0, y0, 64, 64), at(x1, y0, 128, 64), at(x1, y1, 128, 128)});
    steps.push_back(
        {LoopStep::kGrey, at(x0, y0, 64, 64), at(x1, y1, 128, 128), at(x0, y1, 64, 128)});
  }
  return steps;
}

// The texture of the reference tests with every texel of a square its own index, so that
// a texel read from a neighbouring place shows.
struct FineTexture : Texture {
  FineTexture() {
    for (int v = 0; v < 256; ++v) {
      for (int u = 0; u < 256; ++u) {
        uint8_t& t = texels[v * 256 + u];
        // Texels of 0 stay 0, so the colour key leaves out the same places as before. The others
        // become 1 plus a remainder below 255, which is at least 1 and at most 255, so no new
        // transparent texels appear.
        if (t != 0) t = static_cast<uint8_t>(1 + (u * 5 + v * 23 + ((u * v) >> 4)) % 255);
      }
    }
  }
};

// Replays the script into d with the chosen loops. The choice is a setting of the whole library,
// so it is put back to the fastest at the end, or later tests would run with whatever was left
// here.
void DrawLoopSteps(Drawn& d, pc::MsiSpanLoops loops, bool rows) {
  static const FineTexture texture;
  pc::SetMsiSpanLoops(loops);
  // A null row pointer tells the rasteriser that the depths are whole; with rows it may put off a
  // clear and record that in the row.
  const pc::MsiTarget target{d.pixels.data(), d.depth.data(), kLoopW, kLoopH,
                             rows ? d.rows.data() : nullptr};
  for (const LoopStep& step : LoopSteps()) {
    if (step.kind == LoopStep::kClear) {
      if (rows) {
        // What the memory holds must not matter once the rows say cleared.
        std::fill(d.depth.begin(), d.depth.end(), 7.0f);
        pc::MsiClearDepth(target);
      } else {
        std::fill(d.depth.begin(), d.depth.end(), 0.0f);
      }
      continue;
    }
    pc::MsiDrawState state;
    state.texture = texture.texels.data();
    state.palette = texture.palette.data();
    state.depthTest = step.kind != LoopStep::kNoTest;
    state.depthCompare = pc::kMsiGreaterEqual;
    state.depthWrite = true;
    state.colourKey = true;
    state.perspective = true;
    state.blend = true;
    // Shades alone use their own opacity. The state still asks for blending on every step, so at
    // 100 the loops have to give the solid colour.
    state.opacity = step.kind == LoopStep::kShade ? step.opacity : 100;
    state.textured = step.kind == LoopStep::kGrey || step.kind == LoopStep::kLit;
    pc::MsiRasteriseTriangle(target, state, step.a, step.b, step.c);
  }
  pc::SetMsiSpanLoops(pc::kMsiFastestLoops);
}

// The plain loop over whole depths is the reference, so the plain loop with rows is a real test of
// the rows as well. Colours must match exactly here, with no allowance for rounding.
TEST(MsiRasterLoops, EveryLoopDrawsWhatThePlainOneDraws) {
  Drawn plain;
  DrawLoopSteps(plain, pc::kMsiPlainLoop, false);
  struct Choice {
    pc::MsiSpanLoops loops;
    bool rows;
  };
  for (const Choice choice :
       {Choice{pc::kMsiPlainLoop, true}, Choice{pc::kMsiFourPixelLoops, false},
        Choice{pc::kMsiFourPixelLoops, true}, Choice{pc::kMsiEightPixelLoops, false},
        Choice{pc::kMsiEightPixelLoops, true}, Choice{pc::kMsiFastestLoops, false},
        Choice{pc::kMsiFastestLoops, true}}) {
    SCOPED_TRACE(testing::Message() << "loops " << choice.loops << " rows " << choice.rows);
    Drawn d;
    DrawLoopSteps(d, choice.loops, choice.rows);
    EXPECT_EQ(d.pixels, plain.pixels);
    for (int y = 0; y < kLoopH; ++y) {
      const size_t at = static_cast<size_t>(y) * kLoopW;
      // A row still owing its clear holds +0 everywhere.
      if (choice.rows && d.rows[y].cleared) std::fill_n(d.depth.begin() + at, kLoopW, 0.0f);
      // Compares bits and not values: a not-a-number depth equals itself this way, and +0 differs
      // from -0, which an ordinary comparison would treat as equal.
      EXPECT_EQ(std::memcmp(d.depth.data() + at, plain.depth.data() + at, kLoopW * sizeof(float)),
                0)
          << "depth row " << y;
    }
  }
  // The steps reach every kind of loop: some rows got the early clear, texels were keyed out.
  int shown = 0;
  // Guards the comparison against a script that draws little: more than half of the 9577 pixels
  // must have changed.
  for (const uint16_t p : plain.pixels) shown += p != 0x4321;
  EXPECT_GT(shown, kLoopW * kLoopH / 2);
}

TEST(MsiRasterLoops, WiderLoopsReadTheFourPixelOnesTexelsBesideATexelsEdge) {
  // Triangles with corners on the grid of whole steps, their texture coordinates on a
  // texel's edge, half a texel in, or a little way (a ten-thousandth of a texel to a tenth)
  // to either side of an edge, seen in perspective: the wider loops may leave out keeping
  // the coordinates between the corners' only where that changes no texel, and these are
  // the places where it can, or nearly can. Each is drawn alone on a fresh page, and held to
  // the four-pixel loop, which always keeps them and steps the planes and takes the
  // reciprocal as they do. (The plain loop divides: on a texel's edge, where a sprite's
  // columns fall, it can round to the other texel whenever w is not 1.)
  static const FineTexture texture;
  Steps random;
  random.seed = 2024;
  struct Case {
    MsiVertex a, b, c;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 400; ++i) {
    const auto place = [&](float lo, float hi) {  // whole, half or quarter pixels
      // Adds 0, 0.25, 0.5 or 0.75 to a whole number. The limit of 3.99 keeps the floor from ever
      // reaching 4.
      return std::floor(random.Next(lo, hi)) + std::floor(random.Next(0, 3.99f)) * 0.25f;
    };
    const auto texels = [&] {  // within a texel of an edge, in texels
      switch (static_cast<int>(random.Next(0, 3.99f))) {
        case 0:
          return 0.0f;
        case 1:
          return 0.5f;
        default: {
          // The exponent is random, not the distance, so offsets near a ten-thousandth of a texel
          // come up as often as those near a tenth.
          const float off = std::pow(10.0f, random.Next(-4, -1));
          return random.Next(0, 1) < 0.5f ? off : -off;
        }
      }
    };
    // The far side of the tile is at most 200 + 50 = 250, so even with an offset the coordinates
    // do not reach the end of the page at 256.
    const float u0 = std::floor(random.Next(0, 200)), v0 = std::floor(random.Next(0, 200));
    const float u1 = u0 + std::floor(random.Next(1, 50)), v1 = v0 + std::floor(random.Next(1, 50));
    const float uLo = (u0 + texels()) / 256, uHi = (u1 + texels()) / 256;
    const float vLo = (v0 + texels()) / 256, vHi = (v1 + texels()) / 256;
    // Lit in colour; the sprites grey.
    const auto corner = [&](float u, float v) {
      MsiVertex m = Textured(place(-10, kLoopW + 10), place(-5, kLoopH + 5), random.Next(0.1f, 1),
                             random.Next(0.2f, 6), u, v, random.Next(-20, 300));
      m.lightG = random.Next(0, 256);
      return m;
    };
    // A sprite's half (the corners of a rectangle of the tile) or three corners of the tile.
    if (i % 2 == 0) {
      // The smallest sprite is two pixels each way, so each half has some area. Starting up to
      // five pixels left of the page and three above it brings in clipped first columns and rows.
      const float x0 = place(-5, kLoopW - 20), y0 = place(-3, kLoopH - 10);
      const float x1 = x0 + place(2, 80), y1 = y0 + place(2, 40);
      // One w for all corners means no slant, but the loops still multiply and divide by it, and
      // that rounding is what can tip a coordinate over a texel's edge.
      const float w = random.Next(0.2f, 6);
      const auto at = [&](float x, float y, float u, float v) {
        return Textured(x, y, 4, w, u, v);
      };
      // i is even here, so the remainder by 4 alternates between the two halves of a rectangle.
      cases.push_back(i % 4 == 0
                          ? Case{at(x0, y0, uLo, vLo), at(x1, y0, uHi, vLo), at(x1, y1, uHi, vHi)}
                          : Case{at(x0, y0, uLo, vLo), at(x1, y1, uHi, vHi), at(x0, y1, uLo, vHi)});
    } else {
      cases.push_back(Case{corner(uLo, vLo), corner(uHi, vLo), corner(uLo, vHi)});
    }
  }
  // Draws one case and puts the loop choice back. Only the rows need an explicit clear, because a
  // fresh Drawn already holds zero depths.
  const auto draw = [&](const Case& c, pc::MsiSpanLoops loops, bool rows, Drawn& d) {
    pc::SetMsiSpanLoops(loops);
    const pc::MsiTarget target{d.pixels.data(), d.depth.data(), kLoopW, kLoopH,
                               rows ? d.rows.data() : nullptr};
    if (rows) pc::MsiClearDepth(target);
    pc::MsiDrawState state;
    state.texture = texture.texels.data();
    state.palette = texture.palette.data();
    state.textured = state.depthTest = state.depthWrite = state.colourKey = true;
    state.depthCompare = pc::kMsiGreaterEqual;
    state.perspective = true;
    pc::MsiRasteriseTriangle(target, state, c.a, c.b, c.c);
    pc::SetMsiSpanLoops(pc::kMsiFastestLoops);
  };
  int shown = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    Drawn four;
    draw(cases[i], pc::kMsiFourPixelLoops, false, four);
    for (const uint16_t p : four.pixels) shown += p != 0x4321;
    for (const pc::MsiSpanLoops loops : {pc::kMsiEightPixelLoops, pc::kMsiFastestLoops}) {
      for (const bool rows : {false, true}) {
        Drawn d;
        draw(cases[i], loops, rows, d);
        EXPECT_EQ(d.pixels, four.pixels) << "case " << i << " loops " << loops << " rows " << rows;
      }
    }
  }
  // An average of more than 78 changed pixels for each of the 400 cases, so most of the work
  // cannot have been clipped away.
  EXPECT_GT(shown, 200 * kLoopW);
}

// ---------------------------------------------------------------------------------------
// The library as the game drives it.

pc::MsiParameters Parameters() {
  // The common starting state: 8-bit texels on a 256 by 256 page, with depth test, depth write,
  // colour key, perspective and blending on. Tests change single fields of their own copy.
  pc::MsiParameters p;
  p.depthTest = 1;
  p.textureWidth = p.textureHeight = 256;
  p.texelBits = 8;
  p.textureStride = 8192;
  p.depthWrite = 1;
  p.colourKey = 1;
  p.writeMask = 0xFFFF;
  p.perspective = 1;
  p.depthCompare = pc::kMsiGreaterEqual;
  p.opacityBlend = 1;
  return p;
}

// Returns the library's answer, which the tests expect to be 1 inside a frame and 0 outside one.
int32_t LoadParameters() {
  const pc::MsiParameters p = Parameters();
  return pc::msiSetParameters(&p);
}

// The library, its fault switches and the adapter are shared by the whole program, so each test
// begins with a reset. Faults are cleared at the end, or one set by a test would make calls fail
// in the next.
class MsiLibrary : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMsiLibrary(); }
  void TearDown() override {
    pc::ClearFaults();
    pc::ResetMsiLibrary();
  }
  // The record returned is live: tests read drawPage from it again after a frame has ended and see
  // the page change.
  pc::MsiInfo* Open(int w = 640, int h = 480) {
    pc::MsiInfo* info = pc::msiInit(w, h, 16, 1, 0);
    EXPECT_NE(info, nullptr);
    return info;
  }
  // Covers 640 by 480 with two triangles at depth 0, which pass over a cleared depth. It has to
  // run inside a frame, since drawing elsewhere is counted as misuse.
  void FillScreen(uint8_t grey) {
    pc::msiSetGouraud();
    const MsiVertex a = Coloured(0, 0, 0, grey, grey, grey);
    const MsiVertex b = Coloured(639.5f, 0, 0, grey, grey, grey);
    const MsiVertex c = Coloured(639.5f, 479.5f, 0, grey, grey, grey);
    const MsiVertex d = Coloured(0, 479.5f, 0, grey, grey, grey);
    pc::msiRenderTriangle(&a, &b, &c, 100);
    pc::msiRenderTriangle(&a, &c, &d, 100);
  }
};

TEST_F(MsiLibrary, OpensOnlyTheSizesItHasAndShowsItsPagesOnTheAdapter) {
  EXPECT_EQ(pc::msiInit(800, 600, 16, 1, 0), nullptr);
  EXPECT_EQ(pc::msiInit(640, 480, 8, 1, 0), nullptr);
  // With the fault set, a size and depth that are otherwise accepted must fail, so the switch is
  // cleared again before Open.
  pc::SetFault("msi-init");
  EXPECT_EQ(pc::msiInit(640, 480, 16, 1, 0), nullptr);
  pc::ClearFaults();
  const pc::AdapterState before = pc::Adapter();
  pc::MsiInfo* info = Open(512, 384);
  EXPECT_EQ(info->memorySize, pc::kMsiDefaultMemorySize);
  // The first drawing goes to the second page, which starts right after the first: 512 * 384
  // pixels of two bytes each.
  EXPECT_EQ(info->drawPage, (pc::MsiAddress{512 * 384 * 2, pc::kMsiBoardSelector}));
  EXPECT_EQ(pc::Adapter().kind, pc::ScanKind::Board);
  EXPECT_EQ(pc::Adapter().width, 512);
  pc::msiExit();
  EXPECT_EQ(pc::Adapter().kind, before.kind);
  EXPECT_EQ(pc::Adapter().width, before.width);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(MsiLibrary, AFrameEndSwapsThePagesAndTheAdapterShowsTheDrawnOne) {
  pc::MsiInfo* info = Open();
  const pc::MsiAddress first = info->drawPage;
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  ASSERT_EQ(LoadParameters(), 1);
  FillScreen(255);
  pc::msiEndFrame(0, 0, 0);
  EXPECT_NE(info->drawPage, first);
  // A page is 640 * 480 * 2 = 614400 bytes, so drawing moves from that offset to 0 and returns to
  // it one frame later.
  EXPECT_EQ(info->drawPage.offset, first.offset - 640 * 480 * 2);
  const pc::Picture shown = pc::CapturePicture();
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  EXPECT_EQ(shown.rgb[0], 255);
  EXPECT_EQ(shown.rgb[(479 * 640 + 639) * 3 + 2], 255);
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  pc::msiEndFrame(0, 0, 0);
  EXPECT_EQ(info->drawPage, first);
  EXPECT_EQ(pc::MsiState().framesShown, 2);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(MsiLibrary, DrawingOutsideAFrameIsMisuseAndDrawsNothing) {
  Open();
  const MsiVertex a = Coloured(0, 0, 1, 255, 255, 255), b = Coloured(100, 0, 1, 255, 255, 255),
                  c = Coloured(0, 100, 1, 255, 255, 255);
  pc::msiRenderTriangle(&a, &b, &c, 100);
  // Line ends are packed with y in the high half and x in the low half, so this one runs from (0,
  // 0) to (5, 5).
  pc::msiDrawSingleLine(0xFFFF, 0, (5 << 16) | 5, -1);
  EXPECT_EQ(pc::MsiState().misuse, 2);
  for (uint16_t p : pc::MsiDrawPixels()) ASSERT_EQ(p, 0);
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  EXPECT_EQ(LoadParameters(), 1);
  // The second start without an end between them adds one to the two earlier misuses. Loading
  // parameters inside the frame added none.
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  EXPECT_EQ(pc::MsiState().misuse, 3);
}

TEST_F(MsiLibrary, ParametersLoadOnlyInsideAFrameAndTheirPaletteFromTextureMemory) {
  pc::MsiInfo* info = Open();
  pc::MsiParameters p = Parameters();
  EXPECT_EQ(pc::msiSetParameters(&p), 0);
  // A null pointer opens direct access, and kMsiLeaveDirectAccess closes it. The palette and
  // texels must be written between the two, because MsiAccess refuses board memory otherwise.
  ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
  uint8_t* palette = pc::MsiAccess(info->textureMemory, 512);
  // Palette entries take two bytes with the low one first, so entry 1 begins at byte 2.
  palette[2] = 0x1F;  // entry 1: pure blue
  uint8_t* page =
      pc::MsiAccess({info->textureMemory.offset + 512, info->textureMemory.selector}, 65536);
  // With every texel set to 1, the colour checked below depends only on palette entry 1 and not on
  // which texel the pixel reads.
  std::memset(page, 1, 65536);
  ASSERT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 1);
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  p.paletteLoadBytes = 512;
  ASSERT_EQ(pc::msiSetParameters(&p), 1);
  pc::msiSetTextureOffset(512);
  const MsiVertex a = Textured(0, 0, 1, 1, 0, 0), b = Textured(50, 0, 1, 1, 1, 0),
                  c = Textured(0, 50, 1, 1, 0, 1);
  pc::msiRenderTriangle(&a, &b, &c, 100);
  EXPECT_EQ(pc::MsiDrawPixels()[10 * 640 + 10], 0x001F);
  p.texelBits = 16;
  // Texels of 16 bits are refused even inside a frame. That is the second misuse, after the load
  // attempted before any frame.
  EXPECT_EQ(pc::msiSetParameters(&p), 0);
  EXPECT_EQ(pc::MsiState().misuse, 2);
}

TEST_F(MsiLibrary, BoardMemoryIsOpenToTheGameOnlyInDirectAccess) {
  pc::MsiInfo* info = Open();
  EXPECT_THROW(pc::MsiAccess(info->drawPage, 16), pc::BadAddress);
  ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
  EXPECT_NE(pc::MsiAccess(info->drawPage, 640 * 480 * 2), nullptr);
  // Starts eight bytes before the end of four megabytes and asks for sixteen, so the start is
  // valid and only the range runs over.
  EXPECT_THROW(pc::MsiAccess({4u * 1024 * 1024 - 8, pc::kMsiBoardSelector}, 16), pc::BadAddress);
  EXPECT_THROW(pc::MsiAccess({0, 0x1234}, 1), pc::BadAddress);
  pc::SetFault("msi-direct");
  // The fault blocks leaving direct access as well as entering it.
  EXPECT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 0);
  EXPECT_EQ(pc::msiSetParameters(nullptr), 0);
}

TEST_F(MsiLibrary, HeapBlocksComeAndGoAndKeepTheirBytes) {
  const pc::MsiAddress a = pc::msiAllocTextureHeap(151);
  ASSERT_EQ(a.selector, pc::kMsiHeapSelector);
  // Heap sizes count units of 4096 bytes, so 151 units end at byte 618496 and one byte more is
  // refused.
  EXPECT_THROW(pc::MsiAccess(a, 151 * 4096 + 1), pc::BadAddress);
  pc::MsiAccess(a, 4)[0] = 77;
  const pc::MsiAddress b = pc::msiAllocTextureHeap(97);
  ASSERT_EQ(b.selector, pc::kMsiHeapSelector);
  EXPECT_NE(a.offset, b.offset);
  // 200 units no longer fit beside the 151 and 97 taken. An empty address reports that, and it is
  // not counted as misuse.
  EXPECT_EQ(pc::msiAllocTextureHeap(200), pc::MsiAddress{});
  pc::msiFreeTextureHeap(a);
  EXPECT_THROW(pc::MsiAccess(a, 4), pc::BadAddress);
  const pc::MsiAddress again = pc::msiAllocTextureHeap(151);
  // The freed space is handed out again at the same place, and its bytes are still there because
  // nothing wiped them.
  EXPECT_EQ(again, a);
  EXPECT_EQ(pc::MsiAccess(again, 4)[0], 77);
  pc::msiFreeTextureHeap(pc::MsiAddress{12345, pc::kMsiHeapSelector});
  EXPECT_EQ(pc::MsiState().misuse, 1);
  pc::SetFault("msi-heap");
  EXPECT_EQ(pc::msiAllocTextureHeap(1), pc::MsiAddress{});
  // The second block and the one taken again remain; neither the refused requests nor the bad free
  // changed the count.
  EXPECT_EQ(pc::MsiState().heapBlocks, 2);
}

TEST_F(MsiLibrary, ABlitRunsUntilItsStatusSaysItIsOver) {
  Open();
  // 151 units are 618496 bytes, enough for a whole page of 614400.
  const pc::MsiAddress store = pc::msiAllocTextureHeap(151);
  uint16_t* pixels = reinterpret_cast<uint16_t*>(pc::MsiAccess(store, 640 * 480 * 2));
  for (int i = 0; i < 640 * 480; ++i) pixels[i] = static_cast<uint16_t>(i * 3);
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  pc::MsiBlitRecord record;
  pc::msiBlitRect(store, store, &record, 1280, 16, 640, 480, 0, 0xFFFF, 0);
  // The blit has been started but not polled to its end, so the page still shows 0 where the
  // source holds 3000.
  EXPECT_EQ(pc::MsiDrawPixels()[1000], 0);
  int polls = 1;
  while (pc::msiBlitStatus(&record) != 0) ++polls;
  EXPECT_GT(polls, 1);
  const std::vector<uint16_t> drawn = pc::MsiDrawPixels();
  EXPECT_EQ(drawn[1000], static_cast<uint16_t>(3000));
  // The source values wrap at 16 bits: 307199 * 3 = 921597 is stored as 4093.
  EXPECT_EQ(drawn[640 * 480 - 1], static_cast<uint16_t>((640 * 480 - 1) * 3));
  EXPECT_EQ(pc::MsiState().misuse, 0);
  // Drawing over a blit that has not been seen to end is misuse; the blit still lands first.
  pc::msiBlitRect(store, store, &record, 1280, 16, 640, 480, 0, 0xFFFF, 0);
  pc::msiDrawSingleLine(0xFFFF, 0, 0, -1);
  EXPECT_EQ(pc::MsiState().misuse, 1);
  // The source's first pixel is 0, so FFFFh here shows that the line went on top of the finished
  // blit.
  EXPECT_EQ(pc::MsiDrawPixels()[0], 0xFFFF);
}

TEST_F(MsiLibrary, ABlitOverThePageEdgesLandsOnlyItsPartOnThePageThroughItsMask) {
  struct Case {
    int x, y;
    uint16_t mask;
  };
  // Off the top left, off the bottom right, wholly off to the left, inside with a mask.
  const Case cases[] = {
      {-5, -3, 0xFFFF}, {630, 470, 0xFFFF}, {-40, 10, 0xFFFF}, {100, 200, 0x07E0}};
  // A row takes 60 of its 64 bytes, so code that stepped by the width instead of the pitch would
  // drift by four bytes a row.
  constexpr int kBlitW = 30, kBlitH = 20, kPitch = 64;
  Open();
  const pc::MsiAddress store = pc::msiAllocTextureHeap(1);
  uint8_t* bytes = pc::MsiAccess(store, kPitch * kBlitH);
  for (int i = 0; i < kPitch * kBlitH; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    pc::msiStartFrame(0, 0, 0, 0, 1, 0);
    FillScreen(200);
    const std::vector<uint16_t> before = pc::MsiDrawPixels();
    pc::MsiBlitRecord record;
    // x is cut to 16 bits before it joins y, because the sign bits of a negative x would overwrite
    // the high half. (-5, -3) becomes FFFDh and FFFBh.
    pc::msiBlitRect(store, store, &record, kPitch, 16, kBlitW, kBlitH,
                    (static_cast<uint32_t>(c.y) << 16) | (static_cast<uint32_t>(c.x) & 0xFFFF),
                    c.mask, 0);
    while (pc::msiBlitStatus(&record) != 0) {
    }
    const std::vector<uint16_t> after = pc::MsiDrawPixels();
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int col = x - c.x, row = y - c.y;
        uint16_t want = before[y * 640 + x];
        if (col >= 0 && col < kBlitW && row >= 0 && row < kBlitH) {
          uint16_t pixel;
          std::memcpy(&pixel, bytes + row * kPitch + col * 2, 2);
          // Bits outside the mask keep the page's value. With 07E0h only the green channel comes
          // from the source.
          want = static_cast<uint16_t>((want & ~c.mask) | (pixel & c.mask));
        }
        if (after[y * 640 + x] != before[y * 640 + x]) ++changed;
        ASSERT_EQ(after[y * 640 + x], want) << c.x << "," << c.y << " at " << x << "," << y;
      }
    }
    // Only the blit at x -40 lies wholly off the page: it is 30 pixels wide, so it would have to
    // start right of -30 to show.
    EXPECT_EQ(changed > 0, c.x > -kBlitW) << c.x << "," << c.y;
    pc::msiEndFrame(0, 0, 0);
  }
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(MsiLibrary, AFadeBlacksTheOutputUntilItIsTakenBack) {
  Open();
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  LoadParameters();
  FillScreen(255);
  pc::msiEndFrame(0, 0, 0);
  pc::msiFadePalette(1);
  // The page itself is untouched by the fade, which is why taking it back shows 255 again without
  // another frame.
  EXPECT_EQ(pc::CapturePicture().rgb[100], 0);
  pc::msiFadePalette(0);
  EXPECT_EQ(pc::CapturePicture().rgb[100], 255);
}

TEST_F(MsiLibrary, TheSplashScreenShowsOnce) {
  Open();
  pc::msiSplashScreen();
  EXPECT_EQ(pc::MsiState().splashScreens, 1);
  EXPECT_NE(pc::CapturePicture().rgb[(240 * 640 + 320) * 3 + 1], 0);
}

TEST_F(MsiLibrary, ResetPutsTheBoardBackToPowerOn) {
  // An odd memory size is set on purpose: the last check finds the default again, so reset must
  // undo this setting as well as the open state and the heap.
  pc::SetMsiMemorySize(999999);
  Open();
  pc::msiAllocTextureHeap(10);
  pc::ResetMsiLibrary();
  EXPECT_FALSE(pc::MsiState().open);
  EXPECT_EQ(pc::MsiState().heapBlocks, 0);
  EXPECT_NE(pc::Adapter().kind, pc::ScanKind::Board);
  EXPECT_EQ(Open()->memorySize, pc::kMsiDefaultMemorySize);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Drawing kept until it is looked at: the same pixels as drawing every call at once.

// Two pages and a depth drawn at once through the rasteriser, as the library's calls ask.
struct AtOnce {
  // The reference for the kept drawing. Both pages share one depth, as in the library, so a frame
  // that does not clear it draws against what the frame before left. Target has to be asked for
  // again after draw changes.
  std::vector<uint16_t> pages[2] = {std::vector<uint16_t>(640 * 480),
                                    std::vector<uint16_t>(640 * 480)};
  std::vector<float> depth = std::vector<float>(640 * 480);
  std::vector<pc::MsiDepthRow> rows =
      std::vector<pc::MsiDepthRow>(480, pc::MsiDepthRow{false, __builtin_nanf("")});
  int draw = 1;  // the library draws first on the page after the shown one
  pc::MsiTarget Target() {
    return pc::MsiTarget{pages[draw].data(), depth.data(), 640, 480, rows.data()};
  }
};

// Sends each call to the library and at once to ref_, so both see the same sequence. Tests must
// use these helpers for frames and triangles, or ref_ falls out of step with the pages.
class MsiKeptDrawing : public MsiLibrary {
 protected:
  void SetUp() override {
    MsiLibrary::SetUp();
    info_ = Open();
    ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
    // The palette takes the first 512 bytes of texture memory and the texel page follows it, which
    // is why Draw sets a texture offset of 512.
    uint8_t* memory = pc::MsiAccess(info_->textureMemory, 512 + 65536);
    std::memcpy(memory, texture_.palette.data(), 512);
    std::memcpy(memory + 512, texture_.texels.data(), 65536);
    // The reference reads its texels straight from board memory but uses its own copy of the
    // palette, so a test that writes a new palette has to change both.
    texels_ = memory + 512;
    ASSERT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 1);
    palette_ = texture_.palette;
  }

  void StartFrame(bool clearDepth) {
    pc::msiStartFrame(0, 0, 0, 0, clearDepth ? 1 : 0, 0);
    if (clearDepth) pc::MsiClearDepth(ref_.Target());
  }
  void EndFrame() {
    pc::msiEndFrame(0, 0, 0);
    // Pages swap at the same moment in the library, so after this the page just drawn is draw ^ 1.
    ref_.draw ^= 1;
  }
  // A triangle in a state of its own, through both.
  void Draw(pc::MsiParameters p, bool textured, const Triangle& t) {
    // The palette as texture memory holds it, loaded again each time as the game does.
    p.paletteLoadBytes = 512;
    ASSERT_EQ(pc::msiSetParameters(&p), 1);
    if (textured) {
      pc::msiSetTextured();
      pc::msiSetTextureOffset(512);
    } else {
      pc::msiSetGouraud();
    }
    pc::msiRenderTriangle(&t.a, &t.b, &t.c, t.opacity);
    // Repeats the parameters field by field for the direct call. A field used by a test but left
    // out here would show up as a difference between the pages.
    pc::MsiDrawState s;
    s.textured = textured;
    s.texture = texels_;
    s.palette = palette_.data();
    s.depthTest = p.depthTest != 0;
    s.depthCompare = p.depthCompare;
    s.depthWrite = p.depthWrite != 0;
    s.colourKey = p.colourKey != 0;
    s.perspective = p.perspective != 0;
    s.blend = p.opacityBlend != 0;
    s.writeMask = p.writeMask;
    s.opacity = t.opacity;
    pc::MsiRasteriseTriangle(ref_.Target(), s, t.a, t.b, t.c);
  }
  // Covers the page from its left edge to right in one grey. With 600.5 the columns from 601 on
  // stay as they were.
  void Fill(float grey, float z, float right = 639.5f) {
    const Triangle upper{Coloured(0, 0, z, grey, grey, grey),
                         Coloured(right, 0, z, grey, grey, grey),
                         Coloured(right, 479.5f, z, grey, grey, grey), false, 100};
    const Triangle lower{upper.a, upper.c, Coloured(0, 479.5f, z, grey, grey, grey), false, 100};
    Draw(Parameters(), false, upper);
    Draw(Parameters(), false, lower);
  }
  // Looks at both pages and so forces out drawing that was being kept. Comparing inside
  // ASSERT_TRUE makes a failure print the given label and not hundreds of thousands of pixels.
  void ExpectPages(const char* when) {
    const std::vector<uint16_t> drawn = pc::MsiDrawPixels(), shown = pc::MsiShownPixels();
    ASSERT_TRUE(drawn == ref_.pages[ref_.draw]) << when;
    ASSERT_TRUE(shown == ref_.pages[ref_.draw ^ 1]) << when;
  }

  pc::MsiInfo* info_ = nullptr;
  Texture texture_;
  const uint8_t* texels_ = nullptr;
  std::vector<uint16_t> palette_;
  AtOnce ref_;
};

TEST_F(MsiKeptDrawing, FramesOwingSomethingToThePageBeforeKeepIt) {
  // Each case: what the third frame draws on the first frame's page before and after its
  // black fill at depth 0. Only the first case covers the page on its own.
  struct Case {
    const char* name;
    bool clearDepth;
    int before;  // 0 nothing, 1 a see-through textured triangle, 2 a half-blended one
    float fillRight;
    bool covers;
  };
  // See-through texels still allow a cover: where one is skipped the fill shows, and elsewhere the
  // texel is solid. A half-blended face does not, because its mix needs the old pixel and its
  // depth of 5 then refuses the fill behind it. Without a clear, the fill's success rests on
  // earlier depths.
  const Case cases[] = {
      {"fill over the whole page", true, 0, 639.5f, true},
      {"fill short of the right edge", true, 0, 600.5f, false},
      {"no depth clear", false, 0, 639.5f, false},
      {"see-through texels first", true, 1, 639.5f, true},
      {"half-blended depth first", true, 2, 639.5f, false},
  };
  for (const Case& c : cases) {
    // The fixture is set up and torn down by hand for each case. ref_ is carried over, but the
    // first two frames clear the depth and fill both pages whole, so nothing from the case before
    // can show.
    SetUp();
    StartFrame(true);
    Fill(200, 0);
    Draw(Parameters(), false,
         {Coloured(20, 20, 3, 255, 0, 0), Coloured(300, 40, 3, 255, 0, 0),
          Coloured(60, 400, 3, 255, 0, 0), false, 100});
    EndFrame();
    StartFrame(true);
    Fill(90, 0);
    EndFrame();
    StartFrame(c.clearDepth);
    if (c.before == 1)
      Draw(Parameters(), true,
           {Textured(10, 10, 5, 1, 0, 0), Textured(500, 10, 5, 1, 2, 0),
            Textured(10, 450, 5, 1, 0, 2), true, 100});
    if (c.before == 2)
      Draw(Parameters(), false,
           {Coloured(10, 10, 5, 0, 0, 255), Coloured(500, 10, 5, 0, 0, 255),
            Coloured(10, 450, 5, 0, 0, 255), false, 50});
    Fill(0, 0, c.fillRight);
    EndFrame();
    // Taken before ExpectPages reads the pages, so the count reflects only what the three frames
    // themselves caused.
    const int undrawn = pc::MsiState().framesUndrawn;
    EXPECT_EQ(undrawn, c.covers ? 1 : 0) << c.name;
    ExpectPages(c.name);
    TearDown();
  }
}

TEST_F(MsiKeptDrawing, AMixOfFramesLooksAsIfEveryCallWereDrawnAtOnce) {
  uint32_t seed = 12345;
  const auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Quarter-pixel steps starting 20 pixels before the page: 680 gives -20 to 659.75 across, and
  // 520 gives -20 to 499.75 down.
  const auto coord = [&](uint32_t n) { return static_cast<float>(next(n * 4)) / 4.0f - 20.0f; };
  const pc::MsiAddress store = pc::msiAllocTextureHeap(151);
  uint16_t* heap = reinterpret_cast<uint16_t*>(pc::MsiAccess(store, 640 * 480 * 2));
  for (int frame = 0; frame < 120; ++frame) {
    // One frame in five goes without a depth clear and so depends on the depths of the frame
    // before.
    StartFrame(next(5) != 0);
    const uint32_t opening = next(4);
    // Half of the frames open with a fill over the whole page, a quarter with one that stops at
    // column 300, and the rest with none.
    if (opening < 2) Fill(static_cast<float>(next(256)), 0);
    if (opening == 2) Fill(static_cast<float>(next(256)), 0, 300.5f);
    for (uint32_t k = next(7); k > 0; --k) {
      pc::MsiParameters p = Parameters();
      const uint32_t kind = next(6);
      // Kinds 0 and 1 keep the usual state, 2 blends at 60 percent, and 3 to 5 change the write
      // mask, the depth test and the compare mode.
      if (kind == 3) p.writeMask = 0x07E0;
      if (kind == 4) p.depthTest = 0;
      if (kind == 5) p.depthCompare = pc::kMsiAlways;
      const bool textured = next(2) == 0;
      const float z = static_cast<float>(next(40)) / 8.0f;
      const int32_t opacity = kind == 2 ? 60 : 100;
      const float g = static_cast<float>(next(256));
      Triangle t =
          textured
              ? Triangle{Textured(coord(680), coord(520), z, 1.0f + next(3), 0, 0),
                         Textured(coord(680), coord(520), z, 1, 1.5f, 0.25f),
                         Textured(coord(680), coord(520), z + 1, 2, 0.5f, 1.75f), true, opacity}
              : Triangle{Coloured(coord(680), coord(520), z, g, 40, 255 - g),
                         Coloured(coord(680), coord(520), z, 90, g, 10),
                         Coloured(coord(680), coord(520), z, g, g, g), false, opacity};
      Draw(p, textured, t);
    }
    if (next(4) == 0) {
      const uint32_t from = (next(480) << 16) | next(640), to = (next(480) << 16) | next(640);
      const uint16_t colour = static_cast<uint16_t>(next(65536));
      pc::msiDrawSingleLine(colour, from, to, -1);
      pc::MsiRasteriseLine(ref_.Target(), colour, static_cast<int>(from & 0xFFFF),
                           static_cast<int>(from >> 16), static_cast<int>(to & 0xFFFF),
                           static_cast<int>(to >> 16));
    }
    if (next(6) == 0) {
      // A blit whose heap is written again at once: what lands is what it held then.
      const bool whole = next(2) == 0;
      const uint16_t mask = next(3) == 0 ? 0x001F : 0xFFFF;
      const int w = whole ? 640 : 100, h = whole ? 480 : 60;
      const int x = whole ? 0 : static_cast<int>(next(700)) - 30;
      const int y = whole ? 0 : static_cast<int>(next(500)) - 10;
      for (int i = 0; i < 640 * 480; ++i) heap[i] = static_cast<uint16_t>(i * 5 + frame);
      pc::MsiBlitRecord record;
      pc::msiBlitRect(store, store, &record, 1280, 16, w, h,
                      (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF), mask,
                      0);
      // Polling to the end is required here: drawing over a blit not yet seen to finish counts as
      // misuse, and the test ends by expecting none.
      while (pc::msiBlitStatus(&record) != 0) {
      }
      for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
          // The reference copies by hand and skips pixels outside the page, so the source column
          // stays tied to the position even when the blit starts at a negative x.
          if (x + col < 0 || x + col >= 640 || y + row < 0 || y + row >= 480) continue;
          uint16_t& out = ref_.pages[ref_.draw][(y + row) * 640 + x + col];
          out = static_cast<uint16_t>((out & ~mask) | (heap[row * 640 + col] & mask));
        }
      }
      std::fill_n(heap, 640 * 480, 0xDEAD);
    }
    // Looking in the middle of a frame forces its drawing out early, and what is drawn afterwards
    // still has to land on top correctly.
    if (next(10) == 0) ExpectPages("inside a frame");
    EndFrame();
    const uint32_t after = next(12);
    if (after == 0) ExpectPages("between frames");
    if (after == 1) {
      // The game writes the shown page itself.
      ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
      // The two pages start at 0 and 614400, so the shown one is whichever the drawing page is
      // not. EndFrame has already swapped, so ref_ holds it at draw ^ 1.
      const pc::MsiAddress shown{info_->drawPage.offset == 0 ? 640u * 480 * 2 : 0u,
                                 pc::kMsiBoardSelector};
      uint16_t* page = reinterpret_cast<uint16_t*>(pc::MsiAccess(shown, 640 * 480 * 2));
      for (int i = 0; i < 640 * 480; i += 7) page[i] = ref_.pages[ref_.draw ^ 1][i] = 0x0F0F;
      ASSERT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 1);
    }
    if (after == 2) {
      // A new palette for the textures, loaded with the next frame's parameters.
      ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
      uint8_t* memory = pc::MsiAccess(info_->textureMemory, 512);
      // Triangles asked for earlier may still be waiting, and they must come out in the old
      // colours, as the reference has already drawn them.
      for (uint16_t& entry : palette_) entry = static_cast<uint16_t>(entry * 3 + 1);
      std::memcpy(memory, palette_.data(), 512);
      ASSERT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 1);
      // The frame draws nothing and exists only because parameters load inside a frame. It swaps
      // the pages, so it goes through the helpers that swap ref_ too.
      StartFrame(true);
      pc::MsiParameters p = Parameters();
      p.paletteLoadBytes = 512;
      ASSERT_EQ(pc::msiSetParameters(&p), 1);
      EndFrame();
    }
  }
  ExpectPages("at the end");
  // Most frames covered their page, and were never drawn.
  EXPECT_GT(pc::MsiState().framesUndrawn, 20);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(MsiKeptDrawing, AFrameDrawnOverTheDepthBeforeItKeepsTheFrameThatLeftIt) {
  const Triangle middle{Coloured(100, 100, 4, 0, 255, 0), Coloured(500, 100, 4, 0, 255, 0),
                        Coloured(300, 400, 4, 0, 255, 0), false, 100};
  // The same shape at depth 2 in red, so wherever the green face's depth of 4 is kept, no pixel of
  // this one passes.
  Triangle behind = middle;
  for (MsiVertex* v : {&behind.a, &behind.b, &behind.c}) {
    v->z = 2;
    v->g = 0;
    v->r = 255;
  }
  StartFrame(true);
  Fill(50, 0);
  EndFrame();
  StartFrame(true);
  Fill(60, 0);
  Draw(Parameters(), false, middle);
  EndFrame();
  // Drawn over the depth the frame before left: its red stays behind the green there.
  StartFrame(false);
  Draw(Parameters(), false, behind);
  EndFrame();
  // Covers the page of the second frame completely, so that frame's pixels are no longer needed,
  // while its depths still decide what the third frame showed.
  StartFrame(true);
  Fill(70, 0);
  EndFrame();
  ExpectPages("after the covering frame");
  // The page now up for drawing is the one used by the first and third frames. Pixel (300, 250)
  // lies inside the triangle, so grey 50 means the red face was refused there; red would mean the
  // second frame's depths were lost.
  EXPECT_EQ(pc::MsiDrawPixels()[250 * 640 + 300], pc::MsiGouraudColour(50, 50, 50));
}
