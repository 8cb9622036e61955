/*
 * Keeps a stack of 3x4 fixed-point matrices that moves and turns points into view space.
 * SetViewFromCamera builds the view in slot 0 and must run before world positions are placed,
 * because MatTranslateAbs subtracts the camera position it leaves in ViewMatrixCopy. Callers then
 * push a slot, translate and rotate it in place, and pop it. The routines share MatrixCurrent, so
 * an unbalanced push shifts the slot that later calls work on.
 */
#include "render/fixed_math.h"

#include <cstdlib>

#include "platform/game_system.h"
#include "render/view.h"

Matrix MatrixStack[kMatrixStackSlots];
int MatrixCurrent = 0;
Matrix ViewMatrixCopy;

namespace {

// One rotated entry: the sum of two fraction products, shifted once.
int32_t FracMix(int32_t f1, int32_t v1, int32_t f2, int32_t v2) {
  return (f1 * v1 + f2 * v2) >> kFracShift;
}

// Rotates the pair (p, q) of one row: p' = c p + s q, q' = c q - s p.
void RotatePair(int32_t& p, int32_t& q, int32_t s, int32_t c) {
  // The second line needs p as it was before the turn, and the first line has already overwritten
  // it.
  const int32_t old_p = p;
  p = FracMix(c, p, s, q);
  q = FracMix(c, q, -s, old_p);
}

// A drawing pass pushes one slot per nested room, item or joint; levels whose portals nest
// deeper than the stack would otherwise walk off its end, so stop through the normal path.
void EnterSlot(int slot) {
  if (slot >= kMatrixStackSlots) FatalExit("PushMatrix(): Matrix stack overflow");
  MatrixCurrent = slot;
}

}  // namespace

void PushMatrix() {
  // The reference stays on the old slot while EnterSlot moves MatrixCurrent, so the last line
  // copies from the old slot to the new one.
  const Matrix& from = CurrentMatrix();
  EnterSlot(MatrixCurrent + 1);
  CurrentMatrix() = from;
}

void PushUnitMatrix() {
  EnterSlot(MatrixCurrent + 1);
  SetUnitMatrix();
}

// Sets the rotation only; tx, ty and tz keep whatever the slot held before.
void SetUnitMatrix() {
  Matrix& m = CurrentMatrix();
  m.m00 = m.m11 = m.m22 = kFracOne;
  m.m01 = m.m02 = m.m10 = m.m12 = m.m20 = m.m21 = 0;
}

void PopMatrix() {
  if (MatrixCurrent == 0) FatalExit("PopMatrix(): Matrix stack underflow");
  --MatrixCurrent;
}

void MatRotX(int32_t angle) {
  if (AngleBits(angle) == 0) return;
  const int32_t s = FixedSin(angle), c = FixedCos(angle);
  Matrix& m = CurrentMatrix();
  RotatePair(m.m01, m.m02, s, c);
  RotatePair(m.m11, m.m12, s, c);
  RotatePair(m.m21, m.m22, s, c);
}

void MatRotY(int32_t angle) {
  if (AngleBits(angle) == 0) return;
  // About y the pair (p, q) = (m02, m00) turns the same way as the x and z pairs.
  const int32_t s = FixedSin(angle), c = FixedCos(angle);
  Matrix& m = CurrentMatrix();
  RotatePair(m.m02, m.m00, s, c);
  RotatePair(m.m12, m.m10, s, c);
  RotatePair(m.m22, m.m20, s, c);
}

void MatRotZ(int32_t angle) {
  if (AngleBits(angle) == 0) return;
  const int32_t s = FixedSin(angle), c = FixedCos(angle);
  Matrix& m = CurrentMatrix();
  RotatePair(m.m00, m.m01, s, c);
  RotatePair(m.m10, m.m11, s, c);
  RotatePair(m.m20, m.m21, s, c);
}

void MatRotYXZ(int32_t y_angle, int32_t x_angle, int32_t z_angle) {
  MatRotY(y_angle);
  MatRotX(x_angle);
  MatRotZ(z_angle);
}

// A field of 256 becomes 256 << 6 = 16384, a quarter turn, so packed angles move in steps of 64.
void MatRotPacked(uint32_t packed) {
  const auto field = [packed](int shift) {
    return static_cast<int32_t>(((packed >> shift) & 0x3FF) << 6);
  };
  MatRotYXZ(field(10), field(20), field(0));
}

int MatTranslateRel(int32_t x, int32_t y, int32_t z) {
  Matrix& m = CurrentMatrix();
  m.tx += m.m00 * x + m.m01 * y + m.m02 * z;
  m.ty += m.m10 * x + m.m11 * y + m.m12 * z;
  m.tz += m.m20 * x + m.m21 * y + m.m22 * z;
  // Widened to 64 bits so that the absolute value of the lowest 32-bit origin does not overflow.
  const int64_t limit = ViewportFarZ;
  for (const int32_t t : {m.tx, m.ty, m.tz}) {
    if (std::llabs(static_cast<int64_t>(t)) > limit) return 0;
  }
  return 1;
}

// Replaces the origin instead of adding to it, so the slot must still hold the plain view rotation
// when this is called.
void MatTranslateAbs(int32_t x, int32_t y, int32_t z) {
  Matrix& m = CurrentMatrix();
  const int32_t dx = x - ViewMatrixCopy.tx;
  const int32_t dy = y - ViewMatrixCopy.ty;
  const int32_t dz = z - ViewMatrixCopy.tz;
  m.tx = m.m00 * dx + m.m01 * dy + m.m02 * dz;
  m.ty = m.m10 * dx + m.m11 * dy + m.m12 * dz;
  m.tz = m.m20 * dx + m.m21 * dy + m.m22 * dz;
}

// Writes the combined rotation straight into slot 0 and drops any pushed slots. The origin stored
// here is the unscaled world position, unlike the x 16384 origins that the translate routines
// produce.
void SetViewFromCamera(const Position3D& eye) {
  const int32_t sx = FixedSin(eye.x_rot), cx = FixedCos(eye.x_rot);
  const int32_t sy = FixedSin(eye.y_rot), cy = FixedCos(eye.y_rot);
  const int32_t sz = FixedSin(eye.z_rot), cz = FixedCos(eye.z_rot);
  const int32_t a = FracMul(sx, sy);
  const int32_t b = FracMul(sx, cy);
  Matrix& m = MatrixStack[0];
  m.m00 = FracMul(a, sz) + FracMul(cy, cz);
  m.m01 = FracMul(cx, sz);
  m.m02 = FracMul(b, sz) - FracMul(sy, cz);
  m.m10 = FracMul(a, cz) - FracMul(cy, sz);
  m.m11 = FracMul(cx, cz);
  m.m12 = FracMul(b, cz) + FracMul(sz, sy);
  m.m20 = FracMul(cx, sy);
  m.m21 = -sx;
  m.m22 = FracMul(cx, cy);
  m.tx = eye.x;
  m.ty = eye.y;
  m.tz = eye.z;
  ViewMatrixCopy = m;
  MatrixCurrent = 0;
}

void VectorAngles(int32_t dx, int32_t dy, int32_t dz, int16_t angles[2]) {
  angles[0] = static_cast<int16_t>(FixedAtan2(dz, dx));
  const auto fits16 = [](int32_t v) { return v == static_cast<int16_t>(v); };
  // All three shrink together so their ratio, and with it the pitch, is kept. 100000 squared would
  // not fit 32 bits; one pass makes it 25000. The y angle above was taken from the full values.
  while (!fits16(dx) || !fits16(dy) || !fits16(dz)) {
    dx >>= 2;
    dy >>= 2;
    dz >>= 2;
  }
  const uint32_t horizontal = IntSqrt(static_cast<uint32_t>(dx * dx + dz * dz));
  int16_t x_rot = static_cast<int16_t>(FixedAtan2(static_cast<int32_t>(horizontal), dy));
  // The x angle must have the opposite sign to dy.
  if ((dy > 0 && x_rot > 0) || (dy < 0 && x_rot < 0)) x_rot = static_cast<int16_t>(-x_rot);
  angles[1] = x_rot;
}

void LookAt(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
            int32_t target_z, int16_t roll) {
  int16_t angles[2];
  VectorAngles(target_x - eye_x, target_y - eye_y, target_z - eye_z, angles);
  Position3D eye;
  eye.x = eye_x;
  eye.y = eye_y;
  eye.z = eye_z;
  eye.x_rot = angles[1];
  eye.y_rot = angles[0];
  eye.z_rot = roll;
  SetViewFromCamera(eye);
}
