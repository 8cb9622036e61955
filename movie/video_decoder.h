// The movie player's video decoder record: codebooks, superblock address table, and the
// choice of the direct-to-screen decoder build for the screen mode.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "movie/decoder/general_format.h"
#include "movie/rpl_graph.h"

// The three codebooks the frames fill and their index widths. A codebook is an array of
// 8-byte entries, each two 32-bit words: top left | top right << 16, then bottom left |
// bottom right << 16 (screen pixels). The spans' sizes are the codebooks' capacities.
struct CodebookState {
  std::array<std::span<uint32_t>, 3> codebooks;
  std::array<uint8_t, 3> depths = {0, 0, 0};
  uint8_t spare = 0;
};

// One 32-bit entry per superblock in row-major order after the counts across and down:
// a screen offset (bank << 16 | offset in the bank), or one of the two markers below.
// `entries` is the table's storage, sized when the decoder is created.
struct SuperblockTable {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> entries;
};

constexpr uint32_t kSuperblockDiscarded = 0xFFFFFFFF;  // not drawn, a later one is
constexpr uint32_t kSuperblockLast = 0xFFFFFFFE;       // neither this nor any later one drawn

// Decoder record flags.
constexpr uint32_t kVideoClipInside = 0x01;  // superblocks inside the clip window are drawn
constexpr uint32_t kVideoDoubleRequest = 0x08;
constexpr uint32_t kVideoDoubleCodebooks = 0x10;
constexpr uint32_t kVideoGeneralPath = 0x20;
constexpr uint32_t kVideoDoubleSize = 0x40;

// The largest picture a decoder is made for: the movie screen itself. Anything larger comes
// from a damaged header and is refused before anything is allocated by it.
constexpr uint32_t kVideoMaxWidth = 640;
constexpr uint32_t kVideoMaxHeight = 480;

constexpr int32_t kVideoNoMemory = 12;
constexpr int32_t kVideoBadSize = 12;
constexpr int32_t kVideoNoModeError = 13;
constexpr int32_t kVideoNoTable = 14;
constexpr int32_t kVideoNotGeneral = 31;
constexpr int32_t kVideoNoScreenMode = 35;

struct RplVideoDecoder {
  GeneralPixelLayout pixelFormat{};  // the general path's 16-bit output
  uint32_t width = 0, height = 0;    // source pixels
  int32_t top = 0, left = 0;         // screen pixels
  int32_t clipTop = 0, clipLeft = 0;
  uint32_t clipWidth = 0, clipHeight = 0;
  int32_t instance = 0;
  uint32_t outputWidth = 0, outputHeight = 0;
  uint32_t lowFlags = 0;  // flags & 0x0F
  uint32_t flags = 0;
  const uint8_t* frameRecord = nullptr;  // set by the stream: the frame to decode next
  std::unique_ptr<SuperblockTable> table;
  uint32_t outputSetUp = 0;
  uint32_t surfaceRendered = 0;
  uint32_t generalPath = 0;
  CodebookState codebookState;
  std::array<std::vector<uint32_t>, 3> codebookStorage;
  std::vector<int32_t> generalTable;  // the general path's superblock table
};

// The out-of-place frame of the general path: output width x output height pixels (and the
// spare rows the general path's table asks for).
struct RplVideoFrameBuffer {
  int32_t generalPath = 0;
  std::vector<uint16_t> frame;
};

struct RplVideoHandle {
  std::unique_ptr<RplVideoDecoder> decoder;
  std::unique_ptr<RplVideoFrameBuffer> frameBuffer;
};

// The movie screen mode as the player entered it, and whether it is still in force (0x110,
// or 0 after it was left).
extern ScreenDescriptor RplScreen;
extern int32_t RplScreenMode;

// Creates a decoder record with its three codebooks, every word 0x0000FFFF. 0, or 12 when
// memory runs out.
int RPL_VideoNewDecoder(std::unique_ptr<RplVideoDecoder>& decoder, uint32_t flags);
// Allocates the zeroed superblock table of `bytes` bytes (8 for the counts, 4 an entry).
// 0, or 14 when memory runs out.
int RPL_VideoAllocBlockMap(RplVideoDecoder& decoder, uint32_t bytes);
void RPL_VideoFreeDecoder(std::unique_ptr<RplVideoDecoder>& decoder);
void RPL_VideoFree(std::unique_ptr<RplVideoDecoder>& decoder);

// A decoder for a w x h picture placed at (x, y) of the screen with its clip window. The
// output size the decoder writes comes back in outWidth and outHeight. 0, 12 (no memory, or
// a picture empty or larger than the screen) or 14 (no table).
int32_t RPL_VideoSetup(std::unique_ptr<RplVideoDecoder>& decoder, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t clipX, int32_t clipY, int32_t clipWidth,
                       int32_t clipHeight, uint32_t flags, int32_t* outWidth, int32_t* outHeight);
// Once the movie screen mode is in force: the window set-up (the first time) and the block
// table of the build the screen picks, or the general path's set-up for `output` (the first
// time). 0, or 35 without the movie screen mode.
int32_t RPL_VideoSetupOutput(RplVideoDecoder& decoder, std::span<uint16_t> output,
                             int32_t colourOperation);
// Decodes the frame record the stream has reached into the screen (direct builds) or into
// `output` (general path).
void RPL_VideoDecodeFrame(RplVideoDecoder& decoder, std::span<uint16_t> output);
// The stream layer's per-frame entry: the frame record becomes the decoder's current one and
// is decoded, into the handle's out-of-place frame on the general path.
void RPL_VideoStreamDecode(RplVideoHandle* video, const uint8_t* frameRecord, void* surface,
                           uint8_t* output, int32_t x, int32_t y);
int32_t RPL_VideoEnterVideoMode();
int32_t RPL_VideoLeaveVideoMode();
void RPL_VideoSetPixelFormat(RplVideoDecoder& decoder, const GeneralPixelLayout& layout);

// The routines of one direct-to-screen build.
struct DirectBuild {
  void (*SetWindow)(uint32_t windowFlag, uint32_t granularity);
  bool (*BuildBlockTable)(uint32_t width, uint32_t height, int32_t left, int32_t top,
                          int32_t clipLeft, int32_t clipTop, uint32_t clipWidth,
                          uint32_t clipHeight, uint32_t flags, SuperblockTable& table);
  bool (*DecodeFrame)(std::span<const uint8_t> frameRecord, uint32_t screenBase,
                      CodebookState& codebooks, const SuperblockTable& table);
};

// Depth 15 picks a 5:5:5 build, any other a 5:6:5 one; flag 0x40 a 2x build.
const DirectBuild& ChooseDirectBuild(int32_t depth, uint32_t flags);
