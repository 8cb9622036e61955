// The matrix stack every 3D transform goes through. Rotation entries are 14-bit fractions
// (0x4000 = 1.0) and origins in the stack are view units x 16384.
#pragma once

#include <cstdint>

#include "base/fixed_point.h"
#include "world/level_types.h"  // Position3D, the head of item and effect records

// Rotation as fractions, origin column (tx, ty, tz) in view units x 16384.
struct Matrix {
  int32_t m00 = 0, m01 = 0, m02 = 0, tx = 0;
  int32_t m10 = 0, m11 = 0, m12 = 0, ty = 0;
  int32_t m20 = 0, m21 = 0, m22 = 0, tz = 0;
};

constexpr int kMatrixStackSlots = 40;
// Slot 0 is the view matrix; MatrixCurrent indexes the slot the routines below work on.
extern Matrix MatrixStack[kMatrixStackSlots];
extern int MatrixCurrent;
// Slot 0 as SetViewFromCamera last built it, origin = the camera's world position.
extern Matrix ViewMatrixCopy;

inline Matrix& CurrentMatrix() {
  return MatrixStack[MatrixCurrent];
}

void PushMatrix();
void PushUnitMatrix();
void SetUnitMatrix();
void PopMatrix();

void MatRotX(int32_t angle);
void MatRotY(int32_t angle);
void MatRotZ(int32_t angle);
void MatRotYXZ(int32_t y_angle, int32_t x_angle, int32_t z_angle);
// y angle in bits 10-19, x in bits 20-29, z in bits 0-9, each 10 bits of a 16-bit angle.
void MatRotPacked(uint32_t packed);
// Returns 0 when the moved origin lies beyond the far distance (it moves all the same).
int MatTranslateRel(int32_t x, int32_t y, int32_t z);
void MatTranslateAbs(int32_t x, int32_t y, int32_t z);

void SetViewFromCamera(const Position3D& eye);
void LookAt(int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t target_x, int32_t target_y,
            int32_t target_z, int16_t roll);
// angles[0] = y-rotation, angles[1] = x-rotation of the direction (dx, dy, dz).
void VectorAngles(int32_t dx, int32_t dy, int32_t dz, int16_t angles[2]);
