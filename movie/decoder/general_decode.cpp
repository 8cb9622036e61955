#include "movie/decoder/general_decode.h"

#include <bit>

#include "movie/decoder/general_codebook.h"
#include "movie/decoder/general_format.h"
#include "movie/decoder/general_pixel_ops.h"
#include "movie/decoder/macroblock_mask.h"

namespace {

class FrameDecoder {
 public:
  FrameDecoder(std::span<const uint8_t> stream, uint32_t flags, std::span<uint16_t> output,
               CodebookState& books, std::span<int32_t> table, std::span<uint8_t> surface)
      : bits_(stream.data(), stream.size()),
        flags_(flags),
        output_(output),
        books_(books),
        table_(table),
        surface_(surface) {}

  void Run();

 private:
  bool ReadCodebooks();
  uint32_t ReadSkip();
  // Decodes one superblock; false when the stream cannot go on.
  bool Superblock(int32_t index);
  // Reads a choice and an index; false when the stream or the codebook cannot supply it.
  // Inlined, as is Paint: a superblock takes an entry or more per macroblock.
  [[gnu::always_inline]] inline bool ReadEntry(bool draw, int32_t index, uint32_t& top, uint32_t& bottom);
  [[gnu::always_inline]] inline void Paint(int mb, uint32_t top, uint32_t bottom);

  dec124::BitReader bits_;
  uint32_t flags_;
  std::span<uint16_t> output_;
  CodebookState& books_;
  std::span<int32_t> table_;
  std::span<uint8_t> surface_;
  int choice_ = 0;
  size_t pitch_ = 0;
  // The superblock being painted.
  size_t base_ = 0;
  bool draw_ = false;
  std::span<const uint8_t> ops_;
  std::span<uint8_t> working_;
};

// Each replaced codebook takes its new width at once, so a frame cut short later never
// leaves a codebook read with the width of its former contents.
bool FrameDecoder::ReadCodebooks() {
  const int colour_op = table_[kTabColourOp];
  const uint64_t superblocks = static_cast<uint64_t>(GeneralEntryCount(table_));
  if (flags_ & kFrameBook0) {
    const uint8_t d0 = static_cast<uint8_t>(bits_.Read(4));
    if (!Dec124_ReadCodebook(bits_, books_.codebooks[0], 1u << d0, colour_op) || bits_.Overrun())
      return false;
    books_.depths[0] = d0;
  }
  if (flags_ & kFrameBook1) {
    const uint8_t d1 = static_cast<uint8_t>(bits_.Read(4));
    const uint64_t n = superblocks << d1;
    if (n > books_.codebooks[1].size() / 2 ||
        !Dec124_ReadCodebook(bits_, books_.codebooks[1], static_cast<uint32_t>(n), colour_op) ||
        bits_.Overrun())
      return false;
    books_.depths[1] = d1;
  }
  if (flags_ & kFrameBook2) {
    const uint32_t n = bits_.Read(20);
    if (n != 0) {
      if (!Dec124_ReadCodebook(bits_, books_.codebooks[2], n, colour_op) || bits_.Overrun())
        return false;
      books_.depths[2] = static_cast<uint8_t>(n <= 2 ? 1 : std::bit_width(n - 1));
    }
  }
  return !bits_.Overrun();
}

uint32_t FrameDecoder::ReadSkip() {
  if (bits_.Read(1) == 0) return 0;
  uint32_t skip = 1 + bits_.Read(3);
  if (skip == 8) {
    const uint32_t more = bits_.Read(7);
    skip += more;
    if (more == 127) skip += bits_.Read(12);
  }
  return skip;
}

bool FrameDecoder::ReadEntry(bool draw, int32_t index, uint32_t& top, uint32_t& bottom) {
  // One look at the stream for the choice and the index: at most 2 + 20 bits.
  const uint32_t next = bits_.Peek();
  unsigned taken = 1;
  if (next & 1) {
    choice_ = (choice_ + 1 + static_cast<int>(next >> 1 & 1)) % 3;
    taken = 2;
  }
  // Choice 0 is the superblock's local codebook 1, 1 is codebook 0, 2 is codebook 2.
  const int book = choice_ == 0 ? 1 : choice_ == 1 ? 0 : 2;
  const unsigned width = books_.depths[book];
  uint64_t entry = (next >> taken) & ((uint32_t{1} << width) - 1);
  bits_.Skip(taken + width);
  if (bits_.Overrun()) return false;
  if (!draw) return true;
  if (book == 1) entry += static_cast<uint64_t>(index) << books_.depths[1];
  const std::span<uint32_t> words = books_.codebooks[book];
  if (entry >= words.size() / 2) return false;
  top = words[2 * entry];
  bottom = words[2 * entry + 1];
  return true;
}

void FrameDecoder::Paint(int mb, uint32_t top, uint32_t bottom) {
  const int c = mb % 4, r = mb / 4;
  if (ops_.empty() && working_.empty()) {
    // A plain superblock: each half of the entry is one row of the macroblock as it stands.
    uint16_t* at = output_.data() + base_ + 2 * r * pitch_ + 2 * c;
    at[0] = static_cast<uint16_t>(top);
    at[1] = static_cast<uint16_t>(top >> 16);
    at[pitch_] = static_cast<uint16_t>(bottom);
    at[pitch_ + 1] = static_cast<uint16_t>(bottom >> 16);
    return;
  }
  const uint32_t px[4] = {top & 0xFFFF, top >> 16, bottom & 0xFFFF, bottom >> 16};
  for (int k = 0; k < 4; ++k) {
    const size_t at = base_ + (2 * r + k / 2) * pitch_ + 2 * c + k % 2;
    const uint8_t op = ops_.empty() ? 0 : ops_[4 * mb + k];
    if (!working_.empty()) StoreWorkingPixel(working_, 2 * (4 * mb + k), px[k]);
    // 0x40-0x42 keep the surface's picture that the attach put there.
    if (op & 0x40) {
      if (op > 0x42) output_[at] = static_cast<uint16_t>(PaintTimeColour(op, px[k]));
    } else {
      output_[at] = static_cast<uint16_t>(px[k]);
    }
  }
}

bool FrameDecoder::Superblock(int32_t index) {
  const int32_t* e = &table_[kTabHeaderWords + index * kEntryWords];
  const int32_t w0 = e[kEntryOutput];
  base_ = static_cast<uint32_t>(table_[kTabPictureOffset]) / 2 +
          static_cast<size_t>(w0 & kEntryOffsetBits) / 2;
  // A superblock that would not fit the output is parsed like an undrawn one.
  draw_ = w0 >= 0 && base_ + 7 * pitch_ + 8 <= output_.size();
  ops_ = {};
  working_ = {};
  if (draw_ && (w0 & kEntryAttached)) {
    const int64_t ops_at = e[kEntryOpBlock];
    const int64_t working = int64_t{table_[kTabWorkingOffset]} + e[kEntryWorking];
    const int64_t size = static_cast<int64_t>(surface_.size());
    if (ops_at >= 0 && ops_at + 64 <= size && e[kEntryWorking] >= 0 && working + 128 <= size) {
      ops_ = surface_.subspan(static_cast<size_t>(ops_at), 64);
      working_ = surface_.subspan(static_cast<size_t>(working), 128);
    }
  }

  uint32_t top = 0, bottom = 0;
  uint32_t covered = 0;
  if (bits_.Read(1) == 0) {
    for (bool last = false; !last;) {
      if (!ReadEntry(draw_, index, top, bottom)) return false;
      const uint32_t field = bits_.Read(17);  // the mask, then the last-entry bit
      const uint32_t mask = field & 0xFFFF;
      last = (field >> 16) != 0;
      if (bits_.Overrun()) return false;
      covered |= mask;
      if (!draw_) continue;
      for (uint32_t m = dec124::kRowMajor(mask); m != 0; m &= m - 1)
        Paint(std::countr_zero(m), top, bottom);
    }
  }
  if (bits_.Read(1) == 0) {
    const uint32_t selector = bits_.Read(4);
    uint32_t pattern = 0;
    for (int q = 0; q < 4; ++q) pattern |= (selector >> q & 1 ? 0xFu : bits_.Read(4)) << (4 * q);
    const uint32_t coded = covered ^ pattern;
    for (uint32_t m = dec124::kRowMajor(coded); m != 0; m &= m - 1) {
      if (!ReadEntry(draw_, index, top, bottom)) return false;
      if (draw_) Paint(std::countr_zero(m), top, bottom);
    }
  } else if (flags_ & kFramePhase3) {
    while (bits_.Read(1) == 0) {
      if (!ReadEntry(draw_, index, top, bottom)) return false;
      const int mb = static_cast<int>(bits_.Read(4));
      if (bits_.Overrun()) return false;
      if (draw_) Paint(mb, top, bottom);
    }
  }
  return !bits_.Overrun();
}

void FrameDecoder::Run() {
  const int32_t count = GeneralEntryCount(table_);
  if (count == 0 || !ReadCodebooks()) return;
  pitch_ = static_cast<size_t>(table_[kTabOutColumns]) * 8;
  for (int64_t index = -1;;) {
    index += 1 + ReadSkip();
    if (bits_.Overrun() || index >= count) return;
    if (table_[kTabHeaderWords + index * kEntryWords + kEntryOutput] == kEntryEnd) return;
    if (!Superblock(static_cast<int32_t>(index))) return;
  }
}

}  // namespace

void Dec124_DecodeFrame(std::span<const uint8_t> frame, std::span<uint16_t> output,
                        CodebookState& books, std::span<int32_t> table, std::span<uint8_t> surface,
                        std::span<const uint16_t> reference, int32_t handler_base) {
  if (frame.size() < 8 || table.size() < kTabHeaderWords) return;
  const uint32_t flags = frame[0] | frame[1] << 8 | frame[2] << 16 | uint32_t{frame[3]} << 24;
  if (!(flags & kFramePicture)) return;
  FrameDecoder decoder(frame.subspan(8), flags, output, books, table, surface);
  decoder.Run();
  PixelOpPass(table, output, surface, reference, handler_base);
}
