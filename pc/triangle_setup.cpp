#include "pc/triangle_setup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pc {
namespace {

TriangleEdge MakeEdge(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  // With this winding the inside lies to the right going down the screen: an edge going
  // up is a left edge, a flat edge going right is a top edge.
  return TriangleEdge{ax, ay, dx, dy, dy < 0 || (dy == 0 && dx > 0)};
}

}  // namespace

TriangleSetup::TriangleSetup(const float x[3], const float y[3], int width, int height) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;
    px_[i] = x[i];
    py_[i] = y[i];
  }
  area_ = (px_[1] - px_[0]) * (py_[2] - py_[0]) - (px_[2] - px_[0]) * (py_[1] - py_[0]);
  if (area_ == 0) return;
  if (area_ < 0) {
    std::swap(px_[1], px_[2]);
    std::swap(py_[1], py_[2]);
    std::swap(order_[1], order_[2]);
    area_ = -area_;
  }
  edges_[0] = MakeEdge(px_[0], py_[0], px_[1], py_[1]);
  edges_[1] = MakeEdge(px_[1], py_[1], px_[2], py_[2]);
  edges_[2] = MakeEdge(px_[2], py_[2], px_[0], py_[0]);
  // Only an estimate of where an edge crosses a row: RowSpan settles it exactly.
  for (int k = 0; k < 3; ++k) slope_[k] = edges_[k].dy == 0 ? 0 : edges_[k].dx / edges_[k].dy;
  const double minY = std::min({py_[0], py_[1], py_[2]});
  const double maxY = std::max({py_[0], py_[1], py_[2]});
  const double minX = std::min({px_[0], px_[1], px_[2]});
  const double maxX = std::max({px_[0], px_[1], px_[2]});
  top_ = static_cast<int>(std::max(0.0, std::ceil(minY)));
  bottom_ = static_cast<int>(std::min(height - 1.0, std::floor(maxY)));
  left_ = static_cast<int>(std::max(0.0, std::ceil(minX)));
  right_ = static_cast<int>(std::min(width - 1.0, std::floor(maxX)));
  empty_ = top_ > bottom_ || left_ > right_;
  // Edge values are dx * (y - ay) - dy * (x - ax) in doubles: with every coordinate a
  // multiple of 1/2048 below 8192 in size, each factor fits 25 bits and each product 50, so
  // nothing rounds.
  onGrid_ = width <= kGridReach && height <= kGridReach;
  for (int i = 0; i < 3 && onGrid_; ++i) {
    for (const double c : {px_[i], py_[i]}) {
      const double steps = c * kGrid;
      if (!(std::fabs(c) < kGridReach) || steps != std::floor(steps)) onGrid_ = false;
    }
    if (!onGrid_) break;
    gx_[i] = static_cast<int64_t>(px_[i] * kGrid);
    gy_[i] = static_cast<int64_t>(py_[i] * kGrid);
  }
}

namespace {

// Rounded down, for any signs (the divisor positive).
int64_t FloorDivide(int64_t n, int64_t d, int64_t* remainder = nullptr) {
  int64_t q = n / d, r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  if (remainder != nullptr) *remainder = r;
  return q;
}

constexpr int64_t kGridSteps = 2048;
// A column no edge of the grid comes near.
constexpr int64_t kFarColumn = int64_t{1} << 60;

}  // namespace

TriangleSetup::GridRows TriangleSetup::GridRowRange() const {
  // A flat edge's value is DX * (g*y - AY) in grid steps (g = 2048): going right (a top
  // edge) it covers the rows with g*y >= AY, going left the rows with g*y < AY.
  int64_t first = top_, last = bottom_;
  for (int k = 0; k < 3; ++k) {
    if (edges_[k].dy != 0) continue;
    const int64_t ay = gy_[k];
    const int64_t atOrBelow = -FloorDivide(-ay, kGridSteps);  // the ceiling of ay / g
    if (gx_[(k + 1) % 3] > gx_[k])
      first = std::max(first, atOrBelow);
    else
      last = std::min(last, atOrBelow - 1);
  }
  // Outside the page's rows the loop does not run.
  if (first > last) return GridRows{1, 0};
  return GridRows{static_cast<int>(first), static_cast<int>(last)};
}

bool TriangleSetup::StartGridEdges(int row, GridEdge edges[3]) const {
  // In grid steps the edge value times g^2 is
  //   V(x, y) = DX * (g*y - AY) - DY * (g*x - AX).
  // A left edge (DY < 0) covers where V >= 0 (it is a left edge: V == 0 counts), from
  //   x >= (-DY*AX - DX*(g*y - AY)) / (-DY*g);
  // a right edge (DY > 0) covers where V > 0, below
  //   x < (DY*AX + DX*(g*y - AY)) / (DY*g).
  // Both are ceilings of a numerator that grows by a fixed step a row.
  const int64_t g = kGridSteps;
  GridEdge lefts[2], rights[2];
  int leftCount = 0, rightCount = 0;
  lefts[0].quotient = lefts[1].quotient = -kFarColumn;
  rights[0].quotient = rights[1].quotient = kFarColumn;
  for (int k = 0; k < 3; ++k) {
    const int a = k, b = (k + 1) % 3;
    const int64_t ax = gx_[a], ay = gy_[a];
    const int64_t dx = gx_[b] - ax, dy = gy_[b] - ay;
    if (dy == 0) continue;
    const bool left = dy < 0;
    GridEdge& e = left ? lefts[leftCount++] : rights[rightCount++];
    const int64_t sign = left ? -1 : 1;
    e.divisor = sign * dy * g;
    e.quotient = FloorDivide(sign * (dy * ax + dx * (g * row - ay)), e.divisor, &e.remainder);
    e.quotientStep = FloorDivide(sign * dx * g, e.divisor, &e.remainderStep);
  }
  // A wound triangle with area has an edge going up and one going down, and one more
  // going either way or flat.
  const bool loneLeft = leftCount <= 1;
  if (loneLeft) {
    edges[0] = lefts[0];
    edges[1] = rights[0];
    edges[2] = rights[1];
  } else {
    edges[0] = rights[0];
    edges[1] = lefts[0];
    edges[2] = lefts[1];
  }
  return loneLeft;
}

AttributePlane TriangleSetup::Plane(const float values[3]) const {
  const float f0 = values[order_[0]], f1 = values[order_[1]], f2 = values[order_[2]];
  // Differences in float: the pictures drawn so far depend on exactly this rounding.
  const double f10 = f1 - f0;
  const double f20 = f2 - f0;
  const double dx = (f10 * (py_[2] - py_[0]) - f20 * (py_[1] - py_[0])) / area_;
  const double dy = (f20 * (px_[1] - px_[0]) - f10 * (px_[2] - px_[0])) / area_;
  return AttributePlane{static_cast<float>(f0 - dx * px_[0] - dy * py_[0]),
                        static_cast<float>(dx), static_cast<float>(dy)};
}

bool TriangleSetup::RowSpan(int y, int& x0, int& x1) const {
  // Each edge's inside along a row is a half-line (its edge value is monotonic in x), so
  // the row's span is where they meet. Each end is settled exactly against its own edge
  // alone, walking from the estimated crossing in whichever direction the edge says. The
  // edges are settled against the whole page's columns, not one another, so that the
  // processor can work on all three at once.
  x0 = left_;
  x1 = right_;
  const double fy = y;
  for (int k = 0; k < 3; ++k) {
    const TriangleEdge& e = edges_[k];
    // The edge value along the row is rowPart - dy * (x - ax), as At has it.
    const double rowPart = e.dx * (fy - e.ay);
    const auto covers = [&](int x) {
      const double v = rowPart - e.dy * (x - e.ax);
      return v > 0 || (v == 0 && e.topLeft);
    };
    if (e.dy == 0) {
      // Flat: the same for the whole row.
      if (!covers(left_)) return false;
      continue;
    }
    // Columns are never negative, so the clamped estimate truncates to its floor.
    int x = static_cast<int>(std::clamp<double>(e.ax + slope_[k] * (fy - e.ay), left_, right_));
    if (e.dy < 0) {
      // Inside from some column rightwards.
      if (covers(x)) {
        while (x > left_ && covers(x - 1)) --x;
      } else {
        do {
          if (++x > right_) return false;
        } while (!covers(x));
      }
      x0 = std::max(x0, x);
    } else {
      // Inside up to some column.
      if (covers(x)) {
        while (x < right_ && covers(x + 1)) ++x;
      } else {
        do {
          if (--x < left_) return false;
        } while (!covers(x));
      }
      x1 = std::min(x1, x);
    }
  }
  return x0 <= x1;
}

}  // namespace pc
