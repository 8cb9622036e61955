#include "movie/video_decoder.h"

#include <new>

#include "movie/decoder/direct_decoder.h"

namespace {

// Codebook sizes in 32-bit words; an entry takes two.
constexpr std::array<size_t, 3> kCodebookWords = {16384, 76800, 262144};

}  // namespace

int RPL_VideoNewDecoder(std::unique_ptr<RplVideoDecoder>& decoder, uint32_t flags) {
  try {
    auto d = std::make_unique<RplVideoDecoder>();
    const size_t scale = (flags & kVideoDoubleCodebooks) ? 2 : 1;
    for (size_t b = 0; b < 3; ++b) {
      // Each entry starts as the pixels 0xFFFF, 0, 0xFFFF, 0.
      d->codebookStorage[b].assign(kCodebookWords[b] * scale, 0x0000FFFF);
      d->codebookState.codebooks[b] = d->codebookStorage[b];
    }
    decoder = std::move(d);
    return 0;
  } catch (const std::bad_alloc&) {
    return 12;
  }
}

int RPL_VideoAllocBlockMap(RplVideoDecoder& decoder, uint32_t bytes) {
  try {
    auto table = std::make_unique<SuperblockTable>();
    table->entries.assign(bytes < 8 ? 0 : (bytes - 8) / 4, 0);
    decoder.table = std::move(table);
    return 0;
  } catch (const std::bad_alloc&) {
    return 14;
  }
}

void RPL_VideoFreeDecoder(std::unique_ptr<RplVideoDecoder>& decoder) {
  decoder.reset();
}

const DirectBuild& ChooseDirectBuild(int32_t depth, uint32_t flags) {
  static constexpr DirectBuild kBuilds[2][2] = {
      {{Dec124Vesa1x565_SetWindow, Dec124Vesa1x565_BuildBlockTable, Dec124Vesa1x565_DecodeFrame},
       {Dec124Vesa1x555_SetWindow, Dec124Vesa1x555_BuildBlockTable, Dec124Vesa1x555_DecodeFrame}},
      {{Dec124Vesa2x565_SetWindow, Dec124Vesa2x565_BuildBlockTable, Dec124Vesa2x565_DecodeFrame},
       {Dec124Vesa2x555_SetWindow, Dec124Vesa2x555_BuildBlockTable, Dec124Vesa2x555_DecodeFrame}},
  };
  return kBuilds[(flags & kVideoDoubleSize) ? 1 : 0][depth == 15 ? 1 : 0];
}
