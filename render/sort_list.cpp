#include "render/sort_list.h"

#include <utility>

#include "render/rasteriser.h"
#include "render/view.h"

SortEntry SortList[kSortListSize];
int SortListCount = 0;
int16_t PrimitiveBuffer[kPrimitiveBufferWords];
int PrimitiveCursor = 0;

PrimitiveHandler PrimitiveHandlers[kPrimitiveKinds] = {
    DrawAffinePolygon,      DrawAffinePolygonTransparent,
    DrawPerspectivePolygon, DrawPerspectivePolygonTransparent,
    DrawLinePrimitive,      DrawFlatPolygon,
    DrawGouraudPolygon,     DrawDarkenPolygon,
    DrawSpritePrimitive,
};

void ResetSortList() {
  SortListCount = 0;
  PrimitiveCursor = 0;
}

int16_t* AddPrimitive(int words, int32_t key) {
  if (SortListCount >= kSortListSize || words <= 0 ||
      words > kPrimitiveBufferWords - PrimitiveCursor) {
    return nullptr;
  }
  int16_t* at = PrimitiveBuffer + PrimitiveCursor;
  SortList[SortListCount].offset = static_cast<uint32_t>(PrimitiveCursor);
  SortList[SortListCount].key = key;
  PrimitiveCursor += words;
  ++SortListCount;
  return at;
}

namespace {

// Largest key first. The shape of the partition loop decides the order of equal keys, so
// it stays exactly as it is.
void QuickSort(int lo, int hi) {
  for (;;) {
    const int32_t pivot = SortList[(lo + hi) / 2].key;
    int i = lo;
    int j = hi;
    do {
      while (SortList[i].key > pivot && i < hi) ++i;
      while (SortList[j].key < pivot && j > lo) --j;
      if (i <= j) {
        std::swap(SortList[i], SortList[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSort(lo, j);
    if (i >= hi) return;
    lo = i;
  }
}

}  // namespace

void SortPolyList() {
  if (SortListCount == 0) return;
  // The index makes equal depths distinct: the later primitive sorts as farther.
  for (int i = 0; i < SortListCount; ++i) SortList[i].key += i;
  QuickSort(0, SortListCount - 1);
}

void DrawPolyList() {
  // No back buffer yet: nothing to draw into.
  if (Viewport.origin == nullptr) return;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* prim = PrimitiveBuffer + SortList[i].offset;
    const int16_t kind = prim[0];
    if (kind < 0 || kind >= kPrimitiveKinds || PrimitiveHandlers[kind] == nullptr) continue;
    PrimitiveHandlers[kind](prim + 1);
  }
}
