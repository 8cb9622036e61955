/*
 * Checks the fixed-point matrix stack, the camera view matrix and the angle routines against
 * independent arithmetic. Stack operations run side by side with an int64 model and must agree
 * exactly, while the view and angle tests compare with floating-point results within a tolerance.
 * MatrixStack, MatrixCurrent and ViewportFarZ are globals that outlive a test, so a test first
 * sets the slot, level or limit it depends on, directly or through SetViewFromCamera or LookAt.
 * Rotation elements carry 14 fractional bits, so 16384 stands for 1.0, and a full turn is 65536
 * angle units.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "render/fixed_math.h"
#include "render/view.h"

namespace {

// A plain model of the stack: 3x3 rotation and origin as int64 arrays, rotations applied
// as full matrix products with explicit rotation matrices.
struct RefMatrix {
  // Int64 lets RefTranslate add a move to an origin near the 32-bit limit without signed overflow,
  // so wrapping happens in one explicit place.
  std::array<std::array<int64_t, 3>, 3> r{};
  std::array<int64_t, 3> t{};
};

RefMatrix FromMatrix(const Matrix& m) {
  RefMatrix out;
  out.r = {{{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}}};
  out.t = {m.tx, m.ty, m.tz};
  return out;
}

// Compares exactly, with no tolerance. ASSERT_EQ needs a void function and on a mismatch returns
// from this helper alone, so the first differing element is the one reported.
void ExpectSame(const Matrix& m, const RefMatrix& ref, const char* step) {
  const RefMatrix got = FromMatrix(m);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      ASSERT_EQ(got.r[row][col], ref.r[row][col]) << step << " m" << row << col;
    }
    ASSERT_EQ(got.t[row], ref.t[row]) << step << " origin " << row;
  }
}

enum Axis { kX, kY, kZ };

// Post-multiplies by the rotation about one of the object's own axes.
void RefRotate(RefMatrix& m, Axis axis, int32_t angle) {
  // Only the low 16 bits of an angle count, so 0x10000 and -0x20000 are no rotation. Returning
  // here keeps the matrix bit for bit the same, whatever the sine and cosine tables give for 0.
  if ((angle & 0xFFFF) == 0) return;
  const int64_t s = FixedSin(angle), c = FixedCos(angle), one = 16384;
  std::array<std::array<int64_t, 3>, 3> rot{};
  switch (axis) {
    case kX:
      rot = {{{one, 0, 0}, {0, c, -s}, {0, s, c}}};
      break;
    case kY:
      rot = {{{c, 0, s}, {0, one, 0}, {-s, 0, c}}};
      break;
    case kZ:
      rot = {{{c, -s, 0}, {s, c, 0}, {0, 0, one}}};
      break;
  }
  // The product goes into a copy because later columns still need the old elements of their row.
  // The copy also carries the origin over, which a rotation leaves alone.
  RefMatrix out = m;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      int64_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += m.r[row][k] * rot[k][col];
      // The three products are summed at full precision and shifted once. Shifting them one by one
      // would drop different low bits, and the exact comparison would fail. The shift rounds
      // towards minus infinity: a sum of -1 gives -1, not 0.
      out.r[row][col] = sum >> 14;
    }
  }
  m = out;
}

// Origins wrap at 32 bits, as the game's do.
void RefTranslate(RefMatrix& m, int64_t x, int64_t y, int64_t z) {
  for (int row = 0; row < 3; ++row) {
    // Offsets are whole units and the elements have 14 fractional bits, so the origin takes on
    // those 14 bits without a shift: x = 1 through a unit matrix adds 16384.
    const int64_t moved = m.t[row] + m.r[row][0] * x + m.r[row][1] * y + m.r[row][2] * z;
    m.t[row] = static_cast<int32_t>(moved);
  }
}

// Models a unit push: the rotation is reset, but the origin comes from the matrix passed in.
RefMatrix RefUnit(const RefMatrix& from) {
  RefMatrix m;
  m.r = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};
  m.t = from.t;
  return m;
}

Matrix Unit() {
  Matrix m;
  m.m00 = m.m11 = m.m22 = 16384;
  return m;
}

TEST(MatrixStack, RandomOperationsMatchAPlainModel) {
  std::mt19937 random(1997);
  // The range covers two full turns, so angles with bit 16 set are tried as well.
  std::uniform_int_distribution<int32_t> angle(0, 0x1FFFF);
  std::uniform_int_distribution<int32_t> offset(-2000, 2000);
  std::uniform_int_distribution<int> op(0, 8);

  MatrixStack[0] = Unit();
  MatrixCurrent = 0;
  // The back of this vector mirrors the current slot, so its size stays one more than
  // MatrixCurrent.
  std::vector<RefMatrix> ref = {FromMatrix(MatrixStack[0])};
  ViewportFarZ = 20480 * 16384;

  for (int i = 0; i < 20000; ++i) {
    const int kind = op(random);
    // A push_back may move the elements and leave this reference dangling, so no case uses it
    // after pushing.
    RefMatrix& top = ref.back();
    switch (kind) {
      case 0:
        // A push on a full stack would end the program, so the step is skipped, along with the
        // comparison below the switch.
        if (ref.size() == kMatrixStackSlots) continue;
        PushMatrix();
        ref.push_back(top);
        break;
      case 1:
        if (ref.size() == kMatrixStackSlots) continue;
        // The new slot keeps whatever origin it held before.
        PushUnitMatrix();
        // CurrentMatrix is read after the push, so it is already the new slot. Only its origin is
        // taken over; the expected rotation is still a true unit, so a wrong one would be noticed.
        ref.push_back(RefUnit(FromMatrix(CurrentMatrix())));
        break;
      case 2:
        if (ref.size() == 1) continue;
        PopMatrix();
        ref.pop_back();
        break;
      case 3: {
        const int32_t a = angle(random);
        MatRotX(a);
        RefRotate(top, kX, a);
        break;
      }
      case 4: {
        const int32_t a = angle(random);
        MatRotY(a);
        RefRotate(top, kY, a);
        break;
      }
      case 5: {
        const int32_t a = angle(random);
        MatRotZ(a);
        RefRotate(top, kZ, a);
        break;
      }
      case 6: {
        const int32_t y = angle(random), x = angle(random), z = angle(random);
        MatRotYXZ(y, x, z);
        // Post-multiplying in this order gives M * Ry * Rx * Rz. Rotations about different axes do
        // not commute, so the order must match that of MatRotYXZ.
        RefRotate(top, kY, y);
        RefRotate(top, kX, x);
        RefRotate(top, kZ, z);
        break;
      }
      case 7: {
        const uint32_t packed = random() & 0x3FFFFFFF;
        MatRotPacked(packed);
        // The word holds three 10-bit angles: X in bits 20 to 29, Y in 10 to 19 and Z in 0 to 9.
        // Shifting by 6 turns 1024 steps per turn into 65536, so a field of 0x100 becomes 0x4000,
        // a quarter turn.
        RefRotate(top, kY, ((packed >> 10) & 0x3FF) << 6);
        RefRotate(top, kX, ((packed >> 20) & 0x3FF) << 6);
        RefRotate(top, kZ, (packed & 0x3FF) << 6);
        break;
      }
      case 8: {
        const int32_t x = offset(random), y = offset(random), z = offset(random);
        const int result = MatTranslateRel(x, y, z);
        RefTranslate(top, x, y, z);
        // The limit itself counts as inside. The test is made on the origin after wrapping, since
        // RefTranslate has already cut it to 32 bits.
        const auto inside = [](int64_t t) { return std::abs(t) <= 20480LL * 16384; };
        ASSERT_EQ(result, inside(top.t[0]) && inside(top.t[1]) && inside(top.t[2]) ? 1 : 0);
        break;
      }
    }
    ASSERT_EQ(MatrixCurrent + 1, static_cast<int>(ref.size()));
    ExpectSame(CurrentMatrix(), ref.back(), "after a random operation");
  }
}

TEST(MatrixStack, PushCopiesPopRestoresAndNothingIsCleared) {
  MatrixCurrent = 0;
  MatrixStack[0] = Unit();
  MatrixStack[0].tx = 5;
  MatRotZ(0x1234);
  const Matrix below = MatrixStack[0];
  PushMatrix();
  EXPECT_EQ(MatrixCurrent, 1);
  ExpectSame(MatrixStack[1], FromMatrix(below), "push");
  // After a Z rotation of the unit matrix m12 is 0, so this eighth of a turn scales m11 by about
  // 0.7. That makes the popped slot differ from the one below.
  MatRotX(0x2000);
  PopMatrix();
  EXPECT_EQ(MatrixCurrent, 0);
  ExpectSame(CurrentMatrix(), FromMatrix(below), "pop");
  // The popped slot still holds what was done to it.
  EXPECT_NE(MatrixStack[1].m11, below.m11);
}

TEST(MatrixStack, UnitPushKeepsTheNewSlotsOrigin) {
  MatrixCurrent = 0;
  MatrixStack[0] = Unit();
  MatRotY(0x3000);
  // Slot 1 is filled before it is pushed, to show that the push leaves its origin alone.
  MatrixStack[1].tx = 11;
  MatrixStack[1].ty = 22;
  MatrixStack[1].tz = 33;
  PushUnitMatrix();
  RefMatrix expected;
  expected.r = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};
  expected.t = {11, 22, 33};
  ExpectSame(CurrentMatrix(), expected, "unit push");
}

TEST(MatrixStack, ZeroAnglesChangeNothing) {
  MatrixCurrent = 0;
  MatrixStack[0] = Unit();
  MatRotYXZ(0x1111, 0x2222, 0x3333);
  const Matrix before = CurrentMatrix();
  // One turn forwards and two turns back: the low 16 bits are 0 in both.
  MatRotX(0x10000);
  MatRotY(-0x20000);
  MatRotZ(0);
  MatRotPacked(0);
  MatRotPacked(0xC0000000);  // bits above 29 are no angle
  ExpectSame(CurrentMatrix(), FromMatrix(before), "zero angles");
}

TEST(MatrixStack, PackedWordWithOnlyTheXFieldRotatesAboutX) {
  MatrixCurrent = 0;
  MatrixStack[0] = Unit();
  MatRotYXZ(0x0400, 0x0800, 0x0C00);
  PushMatrix();
  MatRotPacked(0x123u << 20);
  const Matrix packed = CurrentMatrix();
  // Popping brings back the matrix the packed rotation started from, so MatRotX works on the same
  // input. The field 0x123 becomes the angle 0x48C0.
  PopMatrix();
  MatRotX(0x123 << 6);
  ExpectSame(packed, FromMatrix(CurrentMatrix()), "packed x");
}

TEST(MatrixStack, TranslateRelReportsOriginsBeyondTheFarDistance) {
  constexpr int32_t kFar = 20480 * 16384;
  ViewportFarZ = kFar;
  struct Case {
    int32_t start_x, start_y, start_z;
    int result;
  };
  // A move of 1 adds 16384 per axis, so kFar - 16384 lands exactly on the limit and passes, while
  // kFar - 16383 lands one past it and fails. The negative side mirrors this.
  const Case cases[] = {
      {kFar - 16384, 0, 0, 1},  {kFar - 16383, 0, 0, 0}, {0, -kFar - 16384, 0, 1},
      {0, -kFar - 16385, 0, 0}, {0, 0, kFar - 16383, 0}, {-16384, -16384, -16384, 1},
  };
  for (const Case& c : cases) {
    MatrixCurrent = 0;
    MatrixStack[0] = Unit();
    MatrixStack[0].tx = c.start_x;
    MatrixStack[0].ty = c.start_y;
    MatrixStack[0].tz = c.start_z;
    EXPECT_EQ(MatTranslateRel(1, 1, 1), c.result) << c.start_x << " " << c.start_y;
    // The origin moves whatever the answer.
    EXPECT_EQ(MatrixStack[0].tx, c.start_x + 16384);
    EXPECT_EQ(MatrixStack[0].ty, c.start_y + 16384);
    EXPECT_EQ(MatrixStack[0].tz, c.start_z + 16384);
  }
}

TEST(MatrixStack, TranslateAbsIsRelativeToTheCameraWithoutAShift) {
  Position3D eye;
  eye.x = 1000;
  eye.y = -2000;
  eye.z = 3000;
  eye.y_rot = 0x2000;
  eye.x_rot = 0x0800;
  SetViewFromCamera(eye);
  // The push keeps the view in slot 0, where the expected values are read from, while the
  // translation changes slot 1.
  PushMatrix();
  MatTranslateAbs(1500, -2100, 2800);
  const Matrix& view = MatrixStack[0];
  // The target less the eye: 1500 - 1000, -2100 + 2000 and 2800 - 3000. The expected origins are
  // these products alone, so the origin copied by the push must be replaced, not added to.
  const int64_t d[3] = {500, -100, -200};
  EXPECT_EQ(CurrentMatrix().tx, view.m00 * d[0] + view.m01 * d[1] + view.m02 * d[2]);
  EXPECT_EQ(CurrentMatrix().ty, view.m10 * d[0] + view.m11 * d[1] + view.m12 * d[2]);
  EXPECT_EQ(CurrentMatrix().tz, view.m20 * d[0] + view.m21 * d[1] + view.m22 * d[2]);
}

TEST(MatrixStackDeath, PushingPastTheLastSlotStopsTheProgram) {
  MatrixCurrent = 0;
  for (int i = 1; i < kMatrixStackSlots; ++i) PushMatrix();
  EXPECT_EQ(MatrixCurrent, kMatrixStackSlots - 1);
  // EXPECT_EXIT runs its statement in a child process, so the stack here is still full for the
  // next check.
  EXPECT_EXIT(PushMatrix(), testing::ExitedWithCode(1), "PushMatrix\\(\\): Matrix stack overflow");
  EXPECT_EXIT(PushUnitMatrix(), testing::ExitedWithCode(1), "Matrix stack overflow");
  MatrixCurrent = 0;
  EXPECT_EXIT(PopMatrix(), testing::ExitedWithCode(1), "PopMatrix\\(\\): Matrix stack underflow");
}

// The view rotation is the transpose of the camera's orientation Ry Rx Rz.
TEST(ViewMatrix, IsTheInverseOfTheCameraOrientation) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> angle(-32768, 32767);
  for (int i = 0; i < 2000; ++i) {
    Position3D eye;
    eye.x = static_cast<int32_t>(random() % 100000);
    eye.y = -5;
    eye.z = 77;
    eye.x_rot = static_cast<int16_t>(angle(random));
    eye.y_rot = static_cast<int16_t>(angle(random));
    eye.z_rot = static_cast<int16_t>(angle(random));
    // Starting at another level shows that SetViewFromCamera goes back to slot 0 by itself.
    MatrixCurrent = 5;
    SetViewFromCamera(eye);
    ASSERT_EQ(MatrixCurrent, 0);

    const auto rad = [](int16_t a) { return a * std::numbers::pi / 32768.0; };
    const double sx = std::sin(rad(eye.x_rot)), cx = std::cos(rad(eye.x_rot));
    const double sy = std::sin(rad(eye.y_rot)), cy = std::cos(rad(eye.y_rot));
    const double sz = std::sin(rad(eye.z_rot)), cz = std::cos(rad(eye.z_rot));
    using M3 = std::array<std::array<double, 3>, 3>;
    const M3 ry = {{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const M3 rx = {{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    const M3 rz = {{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    const auto mul = [](const M3& a, const M3& b) {
      M3 out{};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
      return out;
    };
    const M3 orientation = mul(mul(ry, rx), rz);
    const RefMatrix view = FromMatrix(MatrixStack[0]);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // The swapped indices compare with the transpose, which for a rotation is the inverse. The
        // tolerance of 80 is about 0.5% of 1.0.
        ASSERT_NEAR(view.r[r][c], 16384.0 * orientation[c][r], 80.0) << "m" << r << c;
      }
    }
    // The view's origin holds the eye position as given, in whole units, neither rotated nor
    // scaled by 16384.
    ASSERT_EQ(view.t[0], eye.x);
    ASSERT_EQ(view.t[1], eye.y);
    ASSERT_EQ(view.t[2], eye.z);
    ExpectSame(ViewMatrixCopy, view, "copy");
  }
}

TEST(ViewMatrix, LookAtPutsTheTargetStraightAhead) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int32_t> coord(-15000, 15000);
  for (int i = 0; i < 2000; ++i) {
    const int32_t ex = coord(random), ey = coord(random), ez = coord(random);
    const int32_t tx = coord(random), ty = coord(random), tz = coord(random);
    const double dist = std::sqrt(double(tx - ex) * (tx - ex) + double(ty - ey) * (ty - ey) +
                                  double(tz - ez) * (tz - ez));
    if (dist < 2000) continue;
    // The last argument is a random roll. It turns the view about the line of sight, so the target
    // must stay ahead whatever its value.
    LookAt(ex, ey, ez, tx, ty, tz, static_cast<int16_t>(random()));
    const Matrix& v = MatrixStack[0];
    const int64_t d[3] = {tx - ex, ty - ey, tz - ez};
    const double vx = (v.m00 * d[0] + v.m01 * d[1] + v.m02 * d[2]) / 16384.0;
    const double vy = (v.m10 * d[0] + v.m11 * d[1] + v.m12 * d[2]) / 16384.0;
    const double vz = (v.m20 * d[0] + v.m21 * d[1] + v.m22 * d[2]) / 16384.0;
    // Straight ahead is +z in view space: the whole distance shows up in z, and x and y stay near
    // 0.
    ASSERT_NEAR(vz, dist, dist * 0.01);
    ASSERT_LT(std::abs(vx), dist * 0.01 + 2);
    ASSERT_LT(std::abs(vy), dist * 0.01 + 2);
  }
}

TEST(VectorAngles, EdgeCases) {
  struct Case {
    int32_t dx, dy, dz;
    int16_t y_rot, x_rot;
  };
  const Case cases[] = {
      {0, -100, 0, 0, 0x4000},  // straight up
      {0, 100, 0, 0, -0x4000},  // straight down
      {0, 0, 100, 0, 0},        // level, facing +z
      {100, 0, 0, 0x4000, 0},   // level, facing +x
      // Large components are scaled down first; the octant entry one short of a full turn
      // makes 45 degrees up come out one unit steep.
      {0, -1000000, 1000000, 0, 0x2001},
      {0, 1000000, 1000000, 0, -0x2000},
  };
  for (const Case& c : cases) {
    int16_t angles[2];
    VectorAngles(c.dx, c.dy, c.dz, angles);
    EXPECT_EQ(angles[0], c.y_rot) << c.dx << " " << c.dy << " " << c.dz;
    EXPECT_EQ(angles[1], c.x_rot) << c.dx << " " << c.dy << " " << c.dz;
  }
}

TEST(VectorAngles, AgreeWithTheTrueHeadingAndPitch) {
  std::mt19937 random(9);
  std::uniform_int_distribution<int32_t> big(-40000000, 40000000);
  for (int i = 0; i < 20000; ++i) {
    const int32_t dx = big(random), dy = big(random), dz = big(random);
    int16_t angles[2];
    VectorAngles(dx, dy, dz, angles);
    // A heading of 0 faces +z and 0x4000 faces +x, hence atan2 of x over z. Pitch negates dy
    // because up is negative y.
    const double heading = std::atan2(double(dx), double(dz)) * 32768.0 / std::numbers::pi;
    const double pitch =
        std::atan2(-double(dy), std::hypot(double(dx), double(dz))) * 32768.0 / std::numbers::pi;
    // The difference is cut to 16 bits so that it wraps with the angle: 32767 and -32768 are one
    // unit apart, not 65535.
    const auto off = [](int16_t got, double want) {
      return std::abs(static_cast<int16_t>(got - static_cast<int16_t>(std::lround(want))));
    };
    ASSERT_LE(off(angles[0], heading), 6) << dx << " " << dy << " " << dz;
    ASSERT_LE(off(angles[1], pitch), 8) << dx << " " << dy << " " << dz;
  }
}

}  // namespace
