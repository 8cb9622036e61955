// A movie laid out byte by byte from the file format, without our movie or frame writers, so
// that the player is checked against the format and not only against our writer: the 21
// header lines, one chunk of four frame records (flags, record length, coded frame) and the
// catalogue. The picture is 16x8 pixels, two superblocks side by side, no sound.
//
// Frame 0 replaces codebook 0 with one two-colour entry and paints both superblocks from it
// in phase 1; frame 1 replaces it again and repaints only superblock 1, every macroblock
// through phase 2. Frames 2 and 3 are not drawn (the player never reaches them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace handmovie {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;
constexpr int32_t kFramesShown = 2;  // of the four records: the player stops two short
// 5:5:5 colours: frame 0's pair (pattern 5: left pixels second, right pixels first) and
// frame 1's (pattern 10: left pixels first, right pixels second).
constexpr uint16_t kFirst0 = 0x001F, kSecond0 = 0x7C00;
constexpr uint16_t kFirst1 = 0x03E0, kSecond1 = 0x4210;

// The source pixel the screen shows once frame 1 has been decoded.
inline uint16_t FinalPixel(int32_t x) {
  const bool left = x % 2 == 0;
  if (x < 8) return left ? kSecond0 : kFirst0;
  return left ? kFirst1 : kSecond1;
}

// The screen row of the picture's first row when the game plays it doubled and centred: the
// 2x decoders put a top of t on row 16 x floor((t + 23) / 16).
inline int32_t DoubledTop() {
  return (((480 - 2 * kHeight) >> 1) + 23) / 16 * 16;
}

// Fields taken lowest bit first into 32-bit little-endian words.
class Bits {
 public:
  void Put(uint32_t value, int width) {
    for (int i = 0; i < width; ++i, ++count_) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (count_ % 8));
    }
  }
  // Whole words, and one word more: the decoder may look at the word after its last bit.
  std::vector<uint8_t> Words() const {
    std::vector<uint8_t> out = bytes_;
    out.resize((out.size() + 3) / 4 * 4 + 4, 0);
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

inline void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Record(std::vector<uint8_t>& out, uint32_t flags, const std::vector<uint8_t>& coded) {
  U32(out, flags);
  U32(out, static_cast<uint32_t>(8 + coded.size()));
  out.insert(out.end(), coded.begin(), coded.end());
}

// Codebook 0 of depth 0: one entry of pattern p and colours f, s.
inline void OneEntryCodebook0(Bits& b, uint32_t p, uint16_t f, uint16_t s) {
  b.Put(0, 4);
  b.Put(p, 4);
  b.Put(f, 15);
  b.Put(s, 15);
}

inline std::vector<uint8_t> Frame0() {
  Bits b;
  OneEntryCodebook0(b, 5, kFirst0, kSecond0);
  for (int superblock = 0; superblock < 2; ++superblock) {
    b.Put(0, 1);  // skip code: the next superblock
    b.Put(0, 1);  // phase 1
    if (superblock == 0) {
      b.Put(1, 1);  // from codebook 1, the next in the cycle: codebook 0
      b.Put(0, 1);
    } else {
      b.Put(0, 1);  // the codebook chosen last
    }
    b.Put(0x1FFFF, 17);  // every macroblock, last entry
    b.Put(1, 1);         // no phase 2, and phase 3 is not allowed
  }
  b.Put(0, 1);  // skip code past the last superblock: the frame ends
  return b.Words();
}

inline std::vector<uint8_t> Frame1() {
  Bits b;
  OneEntryCodebook0(b, 10, kFirst1, kSecond1);
  b.Put(1, 1);  // skip code: one superblock passed over
  b.Put(0, 3);
  b.Put(1, 1);   // no phase 1
  b.Put(0, 1);   // phase 2
  b.Put(15, 4);  // selector: every quadrant whole
  for (int macroblock = 0; macroblock < 16; ++macroblock) {
    if (macroblock == 0) {
      b.Put(1, 1);  // codebook 0, as the choice starts from codebook 1 in every frame
      b.Put(0, 1);
    } else {
      b.Put(0, 1);
    }
  }
  b.Put(0, 1);
  return b.Words();
}

inline std::vector<uint8_t> Movie() {
  constexpr uint32_t kDrawn = 0x004, kPicture = 0x0800000, kCodebook0 = 0x20000;
  std::vector<uint8_t> chunk;
  Record(chunk, kPicture | kCodebook0 | kDrawn, Frame0());
  Record(chunk, kPicture | kCodebook0 | kDrawn, Frame1());
  Record(chunk, 0, {});
  Record(chunk, 0, {});

  auto header = [&](int catalogue) {
    char text[512];
    std::snprintf(
        text, sizeof text,
        "ARMovie\nHand laid\n1997\nKrel\n124\n%d\n%d\n16\n15.0\n0\n0\n0\n0\n4\n0\n%zu\n0\n"
        "%08d\n0\n0\n0\n",
        kWidth, kHeight, chunk.size(), catalogue);
    return std::string(text);
  };
  const size_t offset = header(0).size();
  const int catalogue = static_cast<int>(offset + chunk.size());
  const std::string text = header(catalogue);
  std::vector<uint8_t> file(text.begin(), text.end());
  file.insert(file.end(), chunk.begin(), chunk.end());
  const std::string line = std::to_string(offset) + "," + std::to_string(chunk.size()) + ";0\n";
  file.insert(file.end(), line.begin(), line.end());
  return file;
}

}  // namespace handmovie
