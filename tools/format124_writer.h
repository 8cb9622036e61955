// Writer of format-124 video frames, for tests and the demo data.
//
// A frame is described as a `FrameCode` (codebook replacements and coded superblocks) and
// serialised by `WriteFrame124` into a frame record: the flags word, the record length and
// the bit stream. The writer tracks the codebook choice coding and the skip codes exactly as
// a decoder reads them, so a description maps to exactly one bit stream.
//
// Three ways to make frames:
//  - by hand: fill a `FrameCode` and write it;
//  - `ExactImageFrame`: code a picture of 2x2 blocks with at most two colours each, so that
//    the decoded picture is known without any decoder (`ExpectedPixel`);
//  - `RandomFrame124`: random valid frames, for property tests. `Format124Model` tracks the
//    codebooks across frames and paints each frame into a flat picture, whole superblock by
//    whole superblock, as the reference a decoder must match.
//
// Terms: a superblock is 8x8 source pixels, 4x4 macroblocks of 2x2 pixels; macroblock n
// (0-15) counts row-major. Macroblock masks number their bits in quadrant order (quadrant 0
// top left, 1 top right, 2 bottom left, 3 bottom right; inside a quadrant top left, top
// right, bottom left, bottom right): `MaskBitOf(n)` gives the bit of macroblock n.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tools {

// LSB-first bit stream of 32-bit little-endian words: the first bit put is bit 0 of byte 0.
class BitWriter {
 public:
  // Appends the low `bits` bits of `value` (0 to 32 bits), lowest first.
  void Put(uint32_t value, unsigned bits);
  size_t BitCount() const { return bits_; }
  // The stream so far, padded with zero bits to a whole number of 32-bit words.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

// Frame flags the decoders test.
constexpr uint32_t kFramePicture = 0x0800000;  // one of the picture bits 0x7800000
constexpr uint32_t kFramePhase3 = 0x10000;
constexpr uint32_t kFrameCodebook0 = 0x20000;
constexpr uint32_t kFrameCodebook1 = 0x40000;
constexpr uint32_t kFrameCodebook2 = 0x80000;

// One codebook entry as it travels in the stream: a 4-bit pattern (bit k set: pixel k takes
// the second colour; pixels 0 top left, 1 top right, 2 bottom left, 3 bottom right) and two
// 15-bit 5:5:5 colours.
struct Entry124 {
  uint8_t pattern = 0;
  uint16_t first = 0;
  uint16_t second = 0;
  bool operator==(const Entry124&) const = default;
};

// A codebook reference: codebook 0, 1 or 2 and an index (for codebook 1, inside the
// superblock's own group). The index must fit the codebook's depth.
struct EntryRef {
  uint8_t codebook = 1;
  uint32_t index = 0;
};

struct Phase1Paint {
  EntryRef ref;
  uint16_t mask = 0;  // quadrant order
};

struct SuperblockCode {
  enum class Tail : uint8_t { kEnd, kPhase2, kPhase3 };

  uint32_t index = 0;  // table index; superblocks of a frame ascend
  std::vector<Phase1Paint> phase1 = {};
  Tail tail = Tail::kEnd;
  // Phase 2: the macroblocks painted (quadrant order) and their entries in row-major order,
  // one for each set bit. Quadrants whose selector value would be all ones are sent as
  // selector bits where `selectorHint` has their bit, else as explicit nibbles.
  uint16_t phase2Mask = 0;
  uint8_t selectorHint = 0xF;
  std::vector<EntryRef> phase2 = {};
  // Phase 3 (needs `FrameCode::phase3`): entry and row-major macroblock number per item.
  std::vector<std::pair<EntryRef, uint8_t>> phase3 = {};
};

struct FrameCode {
  uint32_t pictureFlags = kFramePicture;  // 0 makes a frame without picture data
  uint32_t otherFlags = 0;                // bits the decoders ignore (the player's 0x114)
  std::optional<std::pair<uint8_t, std::vector<Entry124>>> codebook0;  // depth, 2^depth
  std::optional<std::pair<uint8_t, std::vector<Entry124>>> codebook1;  // depth, 2^depth x count
  std::optional<std::vector<Entry124>> codebook2;                      // count up to 2^20 - 1
  bool phase3 = false;
  std::vector<SuperblockCode> superblocks;

  uint32_t Flags() const;
};

// Codebook depths (0, 1, 2) in force, carried from frame to frame.
using Depths124 = std::array<uint8_t, 3>;

// The depth a codebook-2 replacement of `count` entries gives: bits to write count - 1, at
// least 1.
uint8_t Codebook2Depth(uint32_t count);

uint16_t MaskBitOf(unsigned macroblock);

// Serialises `frame` for a table of `superblockCount` superblocks into a frame record
// (flags, length, stream). `depths` are the depths before the frame; they are updated to the
// depths after it. Skips too long for one skip code get empty filler superblocks; the
// stream ends with a skip code that leaves the table. Throws std::invalid_argument for a
// description the format cannot carry (descending superblocks, an index past a depth, a
// wrong entry count, phase 3 without the flag). `walk`, when given, receives the superblocks
// the stream codes in the order a decoder meets them, fillers included.
std::vector<uint8_t> WriteFrame124(const FrameCode& frame, uint32_t superblockCount,
                                   Depths124& depths, std::vector<uint32_t>* walk = nullptr);

// Screen pixel of a 15-bit colour, as the builds store it: 5:5:5 unchanged; 5:6:5 with the
// top blue bit copied into the lowest green bit, except for single-colour entries (patterns 0
// and 15) in the 2x 5:6:5 build, whose lowest green bit is 0.
uint16_t ExpectedPixel(uint16_t colour, bool is565, bool is2x, bool singleColour);

// The four screen pixels (top left, top right, bottom left, bottom right) of an entry.
std::array<uint16_t, 4> EntryPixels(const Entry124& e, bool is565, bool is2x);

// Codes `image` (w x h source pixels of 15-bit colours, row-major, w and h multiples of 8,
// every 2x2 block at most two colours) as one frame that paints every macroblock of every
// superblock. Single-colour blocks use patterns 0 or 15, two-colour blocks the others.
// References are spread over the three codebooks and the three phases by `seed`; the frame
// replaces all three codebooks, so it decodes the same whatever came before.
FrameCode ExactImageFrame(const std::vector<uint16_t>& image, uint32_t w, uint32_t h,
                          uint32_t seed);

// A random valid frame for a table of `superblockCount` superblocks. `depths` are those in
// force before it; the frame's codebooks stay within the player's capacities.
FrameCode RandomFrame124(std::mt19937& rng, uint32_t superblockCount, const Depths124& depths);

// Codebook capacities of a decoder record created without the double-size flag, in entries.
constexpr std::array<uint32_t, 3> kCodebookCapacity124 = {8192, 38400, 131072};

// Reference picture: tracks codebooks and depths across frames (starting from the player's
// preset) and paints each frame into a picture of w x h superblocks, every superblock whole.
class Format124Model {
 public:
  Format124Model(uint32_t superblocksAcross, uint32_t superblocksDown);

  void Apply(const FrameCode& frame);

  // The screen pixel at source (x, y) in the given pixel format and zoom, or nothing when no
  // frame has painted it.
  std::optional<uint16_t> Pixel(uint32_t x, uint32_t y, bool is565, bool is2x) const;
  const Depths124& depths() const { return depths_; }

 private:
  // A codebook slot: the player's preset or an entry from a frame.
  struct Slot {
    bool preset = true;
    Entry124 entry;
  };
  struct Painted {
    bool painted = false;
    Slot slot;
    uint8_t pixel = 0;  // 0 top left .. 3 bottom right
  };

  const Slot& Resolve(const EntryRef& ref, uint32_t superblock) const;
  void Paint(uint32_t superblock, unsigned macroblock, const Slot& slot);

  uint32_t across_, down_;
  std::array<std::vector<Slot>, 3> codebooks_;
  Depths124 depths_{};
  std::vector<Painted> picture_;
};

}  // namespace tools
