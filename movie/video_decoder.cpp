/*
 * Creates a decoder for one picture, prepares its output and hands each frame record to one of two
 * decoding paths. The direct path writes to the screen through a build chosen by depth and size,
 * while the general path writes into a frame the caller supplies. RPL_VideoEnterVideoMode and
 * RPL_VideoSetup must both succeed before RPL_VideoSetupOutput, and RPL_VideoStreamDecode then
 * runs once for each record. Output set-up and direct decoding both read the shared RplScreen, so
 * it has to stay the same between them.
 */
#include "movie/video_decoder.h"

#include <new>

#include "movie/decoder/direct_decoder.h"
#include "movie/decoder/general_decode.h"
#include "movie/decoder/general_surface.h"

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
      // The span points into the decoder's own vector, so resizing that vector later would leave
      // the codebook dangling.
      d->codebookState.codebooks[b] = d->codebookStorage[b];
    }
    // The caller's pointer is replaced only once everything is allocated; when memory runs out it
    // keeps what it held.
    decoder = std::move(d);
    return 0;
  } catch (const std::bad_alloc&) {
    return 12;
  }
}

int RPL_VideoAllocBlockMap(RplVideoDecoder& decoder, uint32_t bytes) {
  try {
    auto table = std::make_unique<SuperblockTable>();
    // The first 8 bytes stand for the two counts, which are separate fields here: 19208 bytes give
    // 4800 entries. A size below 8 gives an empty table instead of wrapping round.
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

ScreenDescriptor RplScreen;
int32_t RplScreenMode = 0;

namespace {

int32_t instanceCounter = 0;

// Reads the little-endian length byte by byte, so the record needs no alignment: bytes 10 02 00 00
// (hex) give 528. The length covers the whole record, its 8 header bytes included.
uint32_t RecordLength(const uint8_t* record) {
  return static_cast<uint32_t>(record[4]) | static_cast<uint32_t>(record[5]) << 8 |
         static_cast<uint32_t>(record[6]) << 16 | static_cast<uint32_t>(record[7]) << 24;
}

}  // namespace

void RPL_VideoFree(std::unique_ptr<RplVideoDecoder>& decoder) {
  if (decoder) RPL_VideoFreeDecoder(decoder);
}

int32_t RPL_VideoSetup(std::unique_ptr<RplVideoDecoder>& decoder, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t clipX, int32_t clipY, int32_t clipWidth,
                       int32_t clipHeight, uint32_t flags, int32_t* outWidth, int32_t* outHeight) {
  // Every table and frame below is sized by the picture: no superblock at all, or more of
  // them than the screen holds, is a damaged header.
  if (width < 8 || height < 8 || width > static_cast<int32_t>(kVideoMaxWidth) ||
      height > static_cast<int32_t>(kVideoMaxHeight)) {
    return kVideoBadSize;
  }
  // A decoder already held by the pointer is destroyed here on success. If a table allocation
  // fails further down, the new one is freed and the pointer is left null.
  if (const int32_t error = RPL_VideoNewDecoder(decoder, flags); error != 0) return error;
  RplVideoDecoder& d = *decoder;
  // The number is taken before the tables are allocated, so a set-up that fails there still uses
  // one up.
  d.instance = instanceCounter++;
  d.outputSetUp = d.surfaceRendered = 0;
  d.codebookState.spare = 0;
  d.width = static_cast<uint32_t>(width);
  d.height = static_cast<uint32_t>(height);
  d.left = x;
  d.top = y;
  d.clipLeft = clipX;
  d.clipTop = clipY;
  d.clipWidth = static_cast<uint32_t>(clipWidth);
  d.clipHeight = static_cast<uint32_t>(clipHeight);
  // The direct builds know doubling only as kVideoDoubleSize, so flags 0x09 become 0x41. On the
  // general path the request bit stays and reaches the decoder through lowFlags.
  if (!(flags & kVideoGeneralPath) && (flags & kVideoDoubleRequest)) {
    flags = (flags & ~kVideoDoubleRequest) | kVideoDoubleSize;
  }
  d.flags = flags;
  uint32_t tableBytes = 0;
  if (flags & kVideoGeneralPath) {
    d.generalPath = 1;
    tableBytes = Dec124_TableSize(d.width, d.height, d.outputWidth, d.outputHeight);
    try {
      d.generalTable.assign(tableBytes / 4, 0);
    } catch (const std::bad_alloc&) {
      RPL_VideoFreeDecoder(decoder);
      return kVideoNoTable;
    }
  } else {
    const uint32_t zoom = (flags & kVideoDoubleSize) ? 2 : 1;
    d.outputWidth = (d.width + d.width % 8) * zoom;
    d.outputHeight = (d.height + d.height % 8) * zoom;
    // A superblock covers 8 x 8 screen pixels, which at double size is 4 x 4 source pixels. A 320
    // x 240 picture at 2x has 80 x 60 = 4800 entries and so needs 19208 bytes.
    const uint32_t cell = zoom == 2 ? 4 : 8;
    tableBytes = (d.width / cell) * (d.height / cell) * 4 + 8;
    if (RPL_VideoAllocBlockMap(d, tableBytes) != 0) {
      RPL_VideoFreeDecoder(decoder);
      return kVideoNoTable;
    }
  }
  d.lowFlags = flags & 0x0F;
  if (outWidth) *outWidth = static_cast<int32_t>(d.outputWidth);
  if (outHeight) *outHeight = static_cast<int32_t>(d.outputHeight);
  return 0;
}

void RPL_VideoSetPixelFormat(RplVideoDecoder& decoder, const GeneralPixelLayout& layout) {
  decoder.pixelFormat = layout;
}

int32_t RPL_VideoSetupOutput(RplVideoDecoder& d, std::span<uint16_t> output,
                             int32_t colourOperation) {
  // The depth, window flag and granularity used below come from RplScreen, which is filled in when
  // the mode is entered.
  if (RplScreenMode == 0) return kVideoNoScreenMode;
  if (d.generalPath) {
    // Runs once for each decoder: a later call returns 0 and ignores a different output or colour
    // operation.
    if (!d.outputSetUp) {
      RPL_VideoSetPixelFormat(d, RplScreen.depth == 15 ? kLayout555 : kLayout565);
      Dec124_SetPixelFormat(static_cast<int32_t>(d.width), static_cast<int32_t>(d.height), d.left,
                            d.top, d.clipLeft, d.clipTop, d.clipWidth, d.clipHeight,
                            static_cast<int32_t>(d.lowFlags), d.generalTable, d.outputWidth,
                            d.outputHeight, output, d.pixelFormat, colourOperation);
      d.outputSetUp = 1;
    }
    return 0;
  }
  const DirectBuild& build = ChooseDirectBuild(RplScreen.depth, d.flags);
  if (!d.outputSetUp) {
    build.SetWindow(static_cast<uint32_t>(RplScreen.windowFlag), RplScreen.granularity);
    d.outputSetUp = 1;
  }
  // Rebuilt on every call, unlike the window set-up, so a changed position or clip window takes
  // effect when this is called again.
  build.BuildBlockTable(d.width, d.height, d.left, d.top, d.clipLeft, d.clipTop, d.clipWidth,
                        d.clipHeight, d.flags & kVideoClipInside, *d.table);
  return 0;
}

void RPL_VideoDecodeFrame(RplVideoDecoder& d, std::span<uint16_t> output) {
  if (!d.frameRecord || !d.outputSetUp) return;
  // The decoders take the record whole: the flags word, the length word, then the coded
  // frame. The stream has checked that the record is at least those 8 bytes long and lies
  // whole in its chunk.
  const std::span<const uint8_t> record(d.frameRecord, RecordLength(d.frameRecord));
  if (d.generalPath) {
    Dec124_DecodeFrame(record, output, d.codebookState, d.generalTable, {}, {}, 0);
    return;
  }
  // Picks the build again from the depth and flags, which must still be those the block table was
  // built with.
  ChooseDirectBuild(RplScreen.depth, d.flags)
      .DecodeFrame(record, RplScreen.windowAddress, d.codebookState, *d.table);
}

void RPL_VideoStreamDecode(RplVideoHandle* video, const uint8_t* frameRecord, void*, uint8_t*,
                           int32_t, int32_t) {
  if (!video || !video->decoder) return;
  // The pointer is stored without copying, so the record must stay in memory until it has been
  // decoded.
  video->decoder->frameRecord = frameRecord;
  // Stays empty on the direct path, whose builds write through the screen window instead.
  std::span<uint16_t> output;
  if (video->frameBuffer && video->frameBuffer->generalPath) output = video->frameBuffer->frame;
  RPL_VideoDecodeFrame(*video->decoder, output);
}

int32_t RPL_VideoEnterVideoMode() {
  if (!GRAPH_SetScreenMode(&RplScreen, 0x110)) return kVideoNoModeError;
  // Set only after the mode change succeeds, so after a failed first attempt RPL_VideoSetupOutput
  // still refuses to run.
  RplScreenMode = 0x110;
  return 0;
}

int32_t RPL_VideoLeaveVideoMode() {
  // From here RPL_VideoSetupOutput refuses. Decoding tests outputSetUp and not the mode, so the
  // caller must have stopped sending frames.
  RplScreenMode = 0;
  GRAPH_RestoreScreenMode();
  return 0;
}
