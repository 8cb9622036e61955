// Triangle set-up shared by the boards' pixel engines: the corners wound so that the inside
// is where every edge is positive, pixels sampled at their integer coordinates with the
// top-left rule (triangles sharing an edge never overlap), attributes as planes over the
// screen, rows narrowed to the pixels they cover, and the boards' depth test (depth
// cleared to 0, the farthest; a pixel passes when it is at least as near as what is there)
// four pixels at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pc {

// One edge a -> b of a wound triangle.
struct TriangleEdge {
  double ax = 0, ay = 0, dx = 0, dy = 0;
  bool topLeft = false;
  double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
  bool Covers(double x, double y) const {
    const double e = At(x, y);
    return e > 0 || (e == 0 && topLeft);
  }
};

// An attribute as a plane over the screen: value = base + dx * x + dy * y, in that order
// of rounding so that every loop that steps it gets the same value at the same pixel.
struct AttributePlane {
  float base = 0, dx = 0, dy = 0;
  float Row(int y) const { return base + dy * static_cast<float>(y); }
  bool Constant() const { return dx == 0 && dy == 0; }
};

class TriangleSetup {
 public:
  // Corners in the caller's order; rows and columns are kept to a width x height page.
  TriangleSetup(const float x[3], const float y[3], int width, int height);

  // Not finite, no area, or nothing of it on the page.
  bool Empty() const { return empty_; }

  // Corners on the grid of whole steps: every pixel the rows hold then lies exactly inside
  // the triangle or on its edges, none just outside.
  bool OnGrid() const { return onGrid_; }

  // The plane through the three corners' values, given in the caller's corner order.
  AttributePlane Plane(const float values[3]) const;

  // Calls span(y, x0, x1) for every row, top to bottom, with the pixels x0..x1 it covers.
  template <class Span>
  void ForEachSpan(Span&& span) const {
    if (!onGrid_) {
      for (int y = top_; y <= bottom_; ++y) {
        int x0, x1;
        if (RowSpan(y, x0, x1)) span(y, x0, x1);
      }
      return;
    }
    // Corners on the grid: each edge's first covered column (a left edge) or first
    // uncovered one (a right edge) is stepped from row to row in whole numbers, which is
    // exactly where the edge tests change; a flat edge only narrows the rows. One side of
    // a triangle has one edge, the other two places (one of them never binding when there
    // are only two edges), so the loop has no branches.
    const GridRows rows = GridRowRange();
    GridEdge edges[3];
    const bool loneLeft = StartGridEdges(rows.first, edges);
    const auto walk = [&](auto lonelyLeft) {
      for (int y = rows.first; y <= rows.last; ++y) {
        const int64_t lone = edges[0].Column();
        const int64_t pair = lonelyLeft ? std::min(edges[1].Column(), edges[2].Column())
                                        : std::max(edges[1].Column(), edges[2].Column());
        const int64_t from = std::max<int64_t>(left_, lonelyLeft ? lone : pair);
        const int64_t past = std::min<int64_t>(int64_t{right_} + 1, lonelyLeft ? pair : lone);
        for (GridEdge& e : edges) e.Step();
        if (from < past) span(y, static_cast<int>(from), static_cast<int>(past - 1));
      }
    };
    if (loneLeft)
      walk(std::true_type{});
    else
      walk(std::false_type{});
  }

 private:
  // An edge of a triangle whose corners lie on the grid, as a column at a row: the ceiling
  // of numerator / divisor, the numerator growing by a fixed step a row, kept as a whole
  // quotient and a remainder in 0..divisor-1.
  struct GridEdge {
    int64_t quotient = 0, remainder = 0, divisor = 1;
    int64_t quotientStep = 0, remainderStep = 0;
    int64_t Column() const { return quotient + (remainder > 0); }
    void Step() {
      quotient += quotientStep;
      remainder += remainderStep;
      const bool carry = remainder >= divisor;
      quotient += carry;
      remainder -= carry ? divisor : 0;
    }
  };
  struct GridRows {
    int first, last;
  };
  // The rows the flat edges leave, within top_..bottom_.
  GridRows GridRowRange() const;
  // The edges at the row: the side with one edge in edges[0], the other side's in
  // edges[1..2]; whether the lone one is a left edge.
  bool StartGridEdges(int row, GridEdge edges[3]) const;

  bool RowSpan(int y, int& x0, int& x1) const;

  bool empty_ = true;
  double px_[3] = {}, py_[3] = {};
  int order_[3] = {0, 1, 2};  // caller's corner at each wound place
  double area_ = 0;
  TriangleEdge edges_[3];
  double slope_[3] = {};  // columns per row along each edge
  int top_ = 0, bottom_ = -1, left_ = 0, right_ = -1;
  // Every corner is a whole number of grid steps (1/kGrid) and the corners and the page lie
  // well inside kGridReach: every edge value is then exact in a double, and equals its
  // whole-number form in grid steps.
  static constexpr double kGrid = 2048;
  static constexpr double kGridReach = 8192;
  bool onGrid_ = false;
  int64_t gx_[3] = {}, gy_[3] = {};  // corners in grid steps, wound
};

// Four neighbouring pixels of a span.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// The columns x .. x + 3 as floats.
inline Float4 Columns4(int x) {
  const Int4 columns = Int4{0, 1, 2, 3} + x;
  return __builtin_convertvector(columns, Float4);
}

// A plane's value at four columns of a row whose value is `row`: row + dx * x, as Row.
inline Float4 Step4(float row, float dx, Float4 columns) {
  return row + dx * columns;
}

// `count` (1..4) floats from `at`; lanes past them hold NaN, which passes no comparison.
// A short run goes lane by lane: a copy of a varying length would be a library call.
inline Float4 Load4(const float* at, int count) {
  Float4 v = {__builtin_nanf(""), __builtin_nanf(""), __builtin_nanf(""), __builtin_nanf("")};
  if (count == 4) {
    std::memcpy(&v, at, sizeof v);
  } else {
    for (int i = 0; i < count; ++i) v[i] = at[i];
  }
  return v;
}

inline void Store4(float* at, Float4 v, int count) {
  if (count == 4) {
    std::memcpy(at, &v, sizeof v);
  } else {
    for (int i = 0; i < count; ++i) at[i] = v[i];
  }
}

// The depth test: all ones in a lane whose depth is at least the stored one.
inline Int4 DepthPasses4(Float4 z, Float4 stored) {
  return z >= stored;
}

// Walks x0..x1 four pixels at a time: run(x, count) with count 4, then the rest.
template <class Run>
void ForEachQuad(int x0, int x1, Run&& run) {
  int x = x0;
  for (; x + 3 <= x1; x += 4) run(x, 4);
  if (x <= x1) run(x, x1 - x + 1);
}

}  // namespace pc
