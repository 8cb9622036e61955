#include "world/objects/bridges.h"

namespace {

constexpr int32_t kUnderside = 256;  // a bridge is this thick, seen from below

// A point at or above the surface stands on it.
void SurfaceFloor(int32_t surface, int32_t y, int16_t* height) {
  if (y <= surface) *height = static_cast<int16_t>(surface);
}

// A point below the surface meets the bridge's underside.
void SurfaceCeiling(int32_t surface, int32_t y, int16_t* height) {
  if (y > surface) *height = static_cast<int16_t>(surface + kUnderside);
}

// The surface of a sloping bridge rises by 1024 >> shift over its square.
int32_t TiltedSurface(const Item* item, int32_t x, int32_t z, int shift) {
  return item->pos.y + (GetBridgeOffset(item, x, z) >> shift);
}

}  // namespace

int32_t GetBridgeOffset(const Item* item, int32_t x, int32_t z) {
  switch (item->pos.y_rot) {
    case 0:
      return (1024 - x) & 1023;
    case 0x8000:
      return x & 1023;
    case 0x4000:
      return z & 1023;
    case 0xC000:
      return (1024 - z) & 1023;
    default:
      return 0;  // a bridge is only ever laid along the grid
  }
}

void BridgeFlatFloor(Item* item, int32_t, int32_t y, int32_t, int16_t* height) {
  SurfaceFloor(item->pos.y, y, height);
}

void BridgeFlatCeiling(Item* item, int32_t, int32_t y, int32_t, int16_t* height) {
  SurfaceCeiling(item->pos.y, y, height);
}

void BridgeTilt1Floor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  SurfaceFloor(TiltedSurface(item, x, z, 2), y, height);
}

void BridgeTilt1Ceiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  SurfaceCeiling(TiltedSurface(item, x, z, 2), y, height);
}

void BridgeTilt2Floor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  SurfaceFloor(TiltedSurface(item, x, z, 1), y, height);
}

void BridgeTilt2Ceiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height) {
  SurfaceCeiling(TiltedSurface(item, x, z, 1), y, height);
}
