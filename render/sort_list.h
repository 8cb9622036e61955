// The depth-sorted list of the software path: every primitive of a frame is appended to
// the primitive buffer with a depth key, then sorted far to near and drawn in that order.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

constexpr int kSortListSize = 3000;
constexpr int kPrimitiveBufferBytes = 220000;
constexpr int kPrimitiveBufferWords = kPrimitiveBufferBytes / 2;

// The primitive kinds; each primitive is an i16 kind followed by its i16 data.
enum PrimitiveKind : int16_t {
  kPrimAffine = 0,
  kPrimAffineTransparent = 1,
  kPrimPerspective = 2,
  kPrimPerspectiveTransparent = 3,
  kPrimLine = 4,
  kPrimFlat = 5,
  kPrimGouraud = 6,
  kPrimDarken = 7,
  kPrimSprite = 8,
};
constexpr int kPrimitiveKinds = 9;

// Words per vertex of the polygon kinds: (x, y, shade, u, v) for the affine ones,
// (x, y, shade) and three floats for the perspective ones.
constexpr int kAffineVertexWords = 5;
constexpr int kPerspectiveVertexWords = 9;

struct SortEntry {
  uint32_t offset;  // word offset of the primitive in PrimitiveBuffer
  int32_t key;      // larger = farther
};

extern SortEntry SortList[kSortListSize];
extern int SortListCount;
extern int16_t PrimitiveBuffer[kPrimitiveBufferWords];
extern int PrimitiveCursor;  // next free word of PrimitiveBuffer

// Floats ride in the i16 stream as two words.
inline void PutPrimitiveFloat(int16_t* at, float value) {
  std::memcpy(at, &value, sizeof value);
}
inline float GetPrimitiveFloat(const int16_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Float to integer, truncating, without the undefined cast of a value out of range: NaN
// and anything at or below -2^31 give the lowest integer, anything at or above 2^31 the
// highest.
inline int32_t TruncateFloat(float f) {
#if defined(__SSE__)
  // The converter answers the lowest integer for NaN and for every value out of range,
  // so only a positive overflow needs a second look: one test on the common way.
  const int32_t i = _mm_cvtt_ss2si(_mm_set_ss(f));
  if (i == std::numeric_limits<int32_t>::min() && f > 0.0f)
    return std::numeric_limits<int32_t>::max();
  return i;
#else
  if (!(f > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
#endif
}

void ResetSortList();
// Room for a primitive of `words` words (kind included) and its entry with `key`; the
// caller fills the words. Null when the list or the buffer is full: the primitive is dropped.
int16_t* AddPrimitive(int words, int32_t key);
void SortPolyList();
void DrawPolyList();

// One routine per kind, given the words after the kind; empty entries draw nothing.
using PrimitiveHandler = void (*)(const int16_t* data);
extern PrimitiveHandler PrimitiveHandlers[kPrimitiveKinds];
