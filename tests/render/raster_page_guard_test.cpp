// The textured-row loops read nothing outside the texture page: the page is put between two
// inaccessible memory pages, so a read one byte before or after it stops the program. The
// page's rows follow one another, so a read past the right end of a row but the last lands
// on the next row and cannot be caught here; a read past the last row, before the first,
// or past the right end of the last row can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/raster_spans.h"
#include "render/rasteriser.h"
#include "render/sort_list.h"
#include "tests/render/raster_fixture.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/seeded_draws.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

// A texture page whose first byte follows an inaccessible memory page and whose last byte
// is followed by one, holding texels that differ from their neighbours, some of them clear
// (drawn as holes).
class GuardedPage {
 public:
  GuardedPage() : bytes_(kTexturePageSize) {
    if (bytes_.data() == nullptr) return;
    for (uint32_t i = 0; i < kTexturePageSize; ++i) {
      const uint32_t h = (i * 2654435761u) >> 24;
      bytes_.data()[i] = static_cast<uint8_t>(h % 7 == 0 ? 0 : h);
    }
  }
  uint8_t* page() const { return bytes_.data(); }

 private:
  testsupport::GuardedBytes bytes_;
};

struct Draws : testsupport::SeededDraws {
  // A step in 16.16 from 1/256 texel to 16 texels a pixel, either way, or none.
  int32_t Step() {
    if (Next(8) == 0) return 0;
    const int32_t size = (1 << (8 + Next(13))) + Next(1 << (7 + Next(13)));
    return Next(2) == 0 ? size : -size;
  }
  // A texel position in 16.16 on or beside a power-of-two distance before the page's end
  // (the first column or row being 256 before it), or anywhere.
  int32_t Position() {
    const int whole = Next(4) == 0 ? Next(256) : 256 - (1 << Next(9)) + Next(5) - 2;
    return ((whole & 255) << 16) | Next(65536);
  }
};

struct TexelRun {
  int32_t count, u, du, v, dv, s, ds;
};

// A run of 1..16 pixels whose texel at a pixel along it (its first, last, the ends of its
// halves, or any) lies on or beside an edge of the page or of a patch of it.
TexelRun MakeRun(Draws& d) {
  TexelRun r;
  r.count = 1 + d.Next(16);
  r.du = d.Step();
  r.dv = d.Next(3) == 0 ? 0 : d.Step();
  const int choices[] = {0, r.count - 1, 7, 8, d.Next(r.count)};
  const int at_u = std::min(choices[d.Next(5)], r.count - 1);
  const int at_v = d.Next(2) == 0 ? at_u : std::min(choices[d.Next(5)], r.count - 1);
  r.u = static_cast<int32_t>(static_cast<uint32_t>(d.Position()) -
                             static_cast<uint32_t>(r.du) * static_cast<uint32_t>(at_u));
  r.v = static_cast<int32_t>(static_cast<uint32_t>(d.Position()) -
                             static_cast<uint32_t>(r.dv) * static_cast<uint32_t>(at_v));
  r.s = (d.Next(kDepthCueRows) << 16) | d.Next(65536);
  r.ds = d.Next(2) == 0 ? 0 : d.Next(8192) - 4096;
  return r;
}

// What pixel i of the run shows, or -1 where it is left as it was.
int Expected(const TexelRun& r, const uint8_t* page, int i, bool transparent) {
  const uint32_t u = static_cast<uint32_t>(r.u) + static_cast<uint32_t>(r.du) * i;
  const uint32_t v = static_cast<uint32_t>(r.v) + static_cast<uint32_t>(r.dv) * i;
  const uint8_t texel = page[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
  if (transparent && texel == 0) return -1;
  const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(r.s) + static_cast<uint32_t>(r.ds) * i);
  return DepthCueTable[(s >> 16) & (kDepthCueRows - 1)][texel];
}

// Generated runs drawn by the wide affine and perspective loops, a batch at a time, from
// a page between inaccessible memory: each pixel must show its own texel.
TEST(RasteriserPageGuard, WideRunsReadOnlyThePage) {
  if (!RasteriserWideSpansSupported()) GTEST_SKIP() << "this processor has no wide loops";
  GuardedPage guarded;
  ASSERT_NE(guarded.page(), nullptr) << "no guarded memory";
  const uint8_t* page = guarded.page();
  InstallLevelTables();
  Draws d{{2024}};
  constexpr uint8_t kUntouched = 0xEE;
  for (int batch = 0; batch < 6000; ++batch) {
    const bool transparent = batch % 2 == 1;
    const int rows = 1 + d.Next(kPlannedRows);
    std::vector<TexelRun> runs(static_cast<size_t>(rows));
    std::vector<uint8_t> affine(static_cast<size_t>(rows) * 16, kUntouched);
    std::vector<uint8_t> perspective(affine);
    AffineBatch a;
    PlannedRow p[kPlannedRows];
    RunEnd ends[2 * kPlannedRows];
    for (int i = 0; i < rows; ++i) {
      const TexelRun r = runs[static_cast<size_t>(i)] = MakeRun(d);
      a.dst[i] = affine.data() + i * 16;
      a.count[i] = r.count;
      a.s[i] = r.s;
      a.ds[i] = r.ds;
      a.u[i] = r.u;
      a.v[i] = r.v;
      a.du[i] = r.du;
      a.dv[i] = r.dv;
      // One run from its first end to its last, which the steps divide into exactly.
      p[i] = PlannedRow{perspective.data() + i * 16, r.count, r.s, r.ds, 2 * i, 1, 2 * i + 1};
      ends[2 * i] = RunEnd{r.u, r.v};
      ends[2 * i + 1] = RunEnd{
          static_cast<int32_t>(static_cast<uint32_t>(r.u) + static_cast<uint32_t>(r.du) * r.count),
          static_cast<int32_t>(static_cast<uint32_t>(r.v) + static_cast<uint32_t>(r.dv) * r.count)};
    }
    DrawAffineRowsWide(a, rows, page, transparent);
    DrawPerspectiveRowsWide(p, rows, ends, page, transparent);
    for (int i = 0; i < rows; ++i) {
      const TexelRun& r = runs[static_cast<size_t>(i)];
      for (int x = 0; x < 16; ++x) {
        const int want = x < r.count ? Expected(r, page, x, transparent) : -1;
        const int expected = want < 0 ? kUntouched : want;
        const size_t at = static_cast<size_t>(i * 16 + x);
        ASSERT_EQ(affine[at], expected)
            << "affine batch " << batch << " row " << i << " pixel " << x << ": u " << r.u
            << " du " << r.du << " v " << r.v << " dv " << r.dv << " count " << r.count;
        ASSERT_EQ(perspective[at], expected)
            << "perspective batch " << batch << " row " << i << " pixel " << x << ": u " << r.u
            << " du " << r.du << " v " << r.v << " dv " << r.dv << " count " << r.count;
      }
    }
  }
}

// Polygons whose texels come to the page's edges, drawn through the rasteriser by the
// plain and the wide loops from a page between inaccessible memory: the same picture.
TEST(RasteriserPageGuard, PolygonsAtThePageEdgesReadOnlyThePage) {
  GuardedPage guarded;
  ASSERT_NE(guarded.page(), nullptr) << "no guarded memory";
  // The page goes with the guarded memory: no later test may find it in the table.
  struct Restore {
    ~Restore() {
      SetSpanLoops(SpanLoops::kFastest);
      TexturePageTable[1] = nullptr;
      TexturePageCount = 1;
    }
  } restore;
  const bool wide = RasteriserWideSpansSupported();
  for (const int kind :
       {kPrimAffine, kPrimAffineTransparent, kPrimPerspective, kPrimPerspectiveTransparent}) {
    std::vector<uint8_t> pictures[2];
    for (const SpanLoops loops : {SpanLoops::kPlain, SpanLoops::kFastest}) {
      if (loops == SpanLoops::kFastest && !wide) continue;
      SetSpanLoops(loops);
      Target t(340, 260, 10, 10, 320, 240);
      TexturePageTable[1] = guarded.page();
      TexturePageCount = 2;
      Draws d{{static_cast<uint32_t>(77 + kind)}};
      for (int poly = 0; poly < 1500; ++poly) {
        // A small quad, its corner at a texel on or beside an edge, stepping each way
        // across and down it at scales from magnified to several texels a pixel.
        const int x = d.Next(340) - 10, y = d.Next(260) - 10;
        const int w = 1 + d.Next(40), h = 1 + d.Next(12);
        const int32_t u = d.Position() >> 8, v = d.Position() >> 8;
        const int32_t du = d.Step() >> 8, dv = d.Step() >> 8;
        const int32_t eu = d.Step() >> 10, ev = d.Step() >> 10;
        std::vector<TexVertex> quad;
        for (const Point c : {Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}}) {
          // The place chosen is the texel of the top row's last (or first) pixel, unless a
          // corner's position wraps round the page.
          const int across = c.x - (poly % 2 == 0 ? w - 1 : 0);
          quad.push_back({x + c.x, y + c.y, 2000 + d.Next(4000),
                          static_cast<int>((u + du * across + eu * c.y) & 0xFFFF),
                          static_cast<int>((v + dv * across + ev * c.y) & 0xFFFF),
                          900 + d.Next(200)});
        }
        Draw(kind,
             kind <= kPrimAffineTransparent ? AffineWords(1, quad) : PerspectiveWords(1, quad));
      }
      EXPECT_TRUE(t.OutsideUntouched());
      pictures[loops == SpanLoops::kPlain ? 0 : 1] = t.pixels;
    }
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), kBackground),
              static_cast<std::ptrdiff_t>(pictures[0].size()))
        << "the quads should be drawn";
    if (wide) {
      EXPECT_TRUE(pictures[0] == pictures[1]) << "kind " << kind;
    }
  }
}

}  // namespace
