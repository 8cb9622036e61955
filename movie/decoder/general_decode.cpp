#include "movie/decoder/general_decode.h"

#include <bit>
#include <cstring>

#include "movie/decoder/general_codebook.h"
#include "movie/decoder/general_format.h"
#include "movie/decoder/general_pixel_ops.h"
#include "movie/decoder/macroblock_mask.h"

namespace {

// The codebooks as a superblock reads them, by codebook choice (0 the superblock's own
// group of codebook 1, 1 codebook 0, 2 codebook 2): the first entry, how many entries the
// buffer holds from there, and the index mask and width. Kept in locals while a superblock
// is read: painting stores bytes the compiler cannot tell apart from the decoder's state.
struct Choices {
  const uint32_t* base[3];
  size_t entries[3];
  uint32_t mask[3];
  unsigned width[3];
};

// Paints nothing: a superblock that is not drawn is only read, to stay in step.
struct NoPaint {
  static constexpr bool kDraws = false;
  void Paint(unsigned, const uint32_t*) const {}
  void Each(uint32_t, const uint32_t*) const {}
};

// A plain superblock: each word of an entry is one row of its macroblock as it stands.
struct PlainPaint {
  static constexpr bool kDraws = true;
  uint16_t* at;            // the superblock's top-left pixel
  const uint32_t* offset;  // the top-left pixel of macroblock n, from `at`
  size_t pitch;

  static void Put(uint16_t* to, uint32_t two) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(to, &two, 4);
    } else {
      to[0] = static_cast<uint16_t>(two);
      to[1] = static_cast<uint16_t>(two >> 16);
    }
  }

  // Both words are loaded before either is stored: a store could be to any memory, as far as
  // the compiler knows, so a load after it would have to wait for it.
  void Paint(unsigned n, const uint32_t* entry) const {
    const uint32_t top = entry[0], bottom = entry[1];
    uint16_t* to = at + offset[n];
    Put(to, top);
    Put(to + pitch, bottom);
  }

  // The macroblocks of a row-major mask; an entry that fills the superblock (flat areas,
  // the common case of whole rows) goes down row by row, eight pixels a store.
  void Each(uint32_t m, const uint32_t* entry) const {
    const uint32_t top = entry[0], bottom = entry[1];
    if (m == 0xFFFF) {
      uint16_t row[2][8];
      for (unsigned c = 0; c < 4; ++c) {
        Put(row[0] + 2 * c, top);
        Put(row[1] + 2 * c, bottom);
      }
      for (unsigned y = 0; y < 8; ++y) std::memcpy(at + y * pitch, row[y % 2], sizeof row[0]);
      return;
    }
    for (; m != 0; m &= m - 1) {
      uint16_t* to = at + offset[std::countr_zero(m)];
      Put(to, top);
      Put(to + pitch, bottom);
    }
  }
};

// A superblock with an attached surface: every pixel also goes to its working copy, and
// the op bytes decide what the output shows.
struct AttachedPaint {
  static constexpr bool kDraws = true;
  uint16_t* at;
  size_t pitch;
  std::span<const uint8_t> ops;
  std::span<uint8_t> working;

  void Paint(unsigned n, const uint32_t* entry) const {
    const uint32_t px[4] = {entry[0] & 0xFFFF, entry[0] >> 16, entry[1] & 0xFFFF, entry[1] >> 16};
    const unsigned c = n % 4, r = n / 4;
    for (unsigned k = 0; k < 4; ++k) {
      uint16_t& out = at[(2 * r + k / 2) * pitch + 2 * c + k % 2];
      const uint8_t op = ops[4 * n + k];
      StoreWorkingPixel(working, 2 * (4 * n + k), px[k]);
      // 0x40-0x42 keep the surface's picture that the attach put there.
      if (op & 0x40) {
        if (op > 0x42) out = static_cast<uint16_t>(PaintTimeColour(op, px[k]));
      } else {
        out = static_cast<uint16_t>(px[k]);
      }
    }
  }

  void Each(uint32_t m, const uint32_t* entry) const {
    for (; m != 0; m &= m - 1) Paint(static_cast<unsigned>(std::countr_zero(m)), entry);
  }
};

class FrameDecoder {
 public:
  FrameDecoder(std::span<const uint8_t> stream, uint32_t flags, std::span<uint16_t> output,
               CodebookState& books, std::span<int32_t> table, std::span<uint8_t> surface,
               bool field_by_field)
      : bits_(stream.data(), stream.size()),
        field_by_field_(field_by_field),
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
  template <class Painter>
  bool Read(const Painter& paint, const Choices& choices);
  template <class Painter>
  bool ReadFieldByField(const Painter& paint, const Choices& choices);
  template <class Painter>
  bool ReadAs(const Painter& paint, const Choices& choices) {
    return field_by_field_ ? ReadFieldByField(paint, choices) : Read(paint, choices);
  }

  dec124::BitReader bits_;
  bool field_by_field_;
  uint32_t flags_;
  std::span<uint16_t> output_;
  CodebookState& books_;
  std::span<int32_t> table_;
  std::span<uint8_t> surface_;
  unsigned choice_ = 0;
  size_t pitch_ = 0;
  uint32_t offsets_[16] = {};  // macroblock n's top-left pixel from its superblock's
  Choices choices_{};          // for the frame; codebook 1 from its first group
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

// Reads a choice and an index: the entry, or null when the stream or the codebook cannot
// supply it. A superblock that is not drawn looks at no codebook. One look at the stream
// for the choice and the index: at most 2 + 20 bits.
template <bool kDraws>
[[gnu::always_inline]] inline const uint32_t* ReadEntry(dec124::BitReader& r, unsigned& choice,
                                                        const Choices& c) {
  static constexpr uint32_t kNothing[2] = {};
  const uint32_t next = r.Peek();
  unsigned taken = 1;
  if (next & 1) {
    // One or two further along the cycle of three.
    choice += 1 + (next >> 1 & 1);
    choice = choice >= 3 ? choice - 3 : choice;
    taken = 2;
  }
  const uint32_t index = (next >> taken) & c.mask[choice];
  r.Skip(taken + c.width[choice]);
  if (r.Overrun()) return nullptr;
  if constexpr (!kDraws) return kNothing;
  if (index >= c.entries[choice]) return nullptr;
  return c.base[choice] + 2 * size_t{index};
}

// The superblock syntax: phase 1 (entries with macroblock masks), then phase 2 (a mask
// built by the selector, one entry per macroblock) or phase 3 (a list of entries and
// macroblock numbers). The reader and the codebook choice live in locals meanwhile.
template <class Painter>
bool FrameDecoder::ReadFieldByField(const Painter& painter, const Choices& c) {
  constexpr bool kDraws = Painter::kDraws;
  const Painter paint = painter;  // in registers, not reloaded after every store
  dec124::BitReader r = bits_;
  unsigned choice = choice_;
  uint32_t covered = 0;
  if (r.Read(1) == 0) {
    for (;;) {
      const uint32_t* entry = ReadEntry<kDraws>(r, choice, c);
      if (entry == nullptr) return false;
      const uint32_t field = r.Read(17);  // the mask, then the last-entry bit
      if (r.Overrun()) return false;
      covered |= field & 0xFFFF;
      paint.Each(dec124::kRowMajor(field), entry);
      if (field >> 16) break;
    }
  }
  if (r.Read(1) == 0) {
    const uint32_t selector = r.Read(4);
    uint32_t pattern = 0;
    for (int q = 0; q < 4; ++q) pattern |= (selector >> q & 1 ? 0xFu : r.Read(4)) << (4 * q);
    // Entries come in the order of the macroblocks they fill.
    for (uint32_t m = dec124::kRowMajor(covered ^ pattern); m != 0; m &= m - 1) {
      const uint32_t* entry = ReadEntry<kDraws>(r, choice, c);
      if (entry == nullptr) return false;
      paint.Paint(static_cast<unsigned>(std::countr_zero(m)), entry);
    }
  } else if (flags_ & kFramePhase3) {
    while (r.Read(1) == 0) {
      const uint32_t* entry = ReadEntry<kDraws>(r, choice, c);
      if (entry == nullptr) return false;
      const unsigned mb = r.Read(4);
      if (r.Overrun()) return false;
      paint.Paint(mb, entry);
    }
  }
  bits_ = r;
  choice_ = choice;
  return !r.Overrun();
}

// A choice and an index cut from the bits `next` (the choice's first bit lowest): the bits
// they take, with the choice moved on and `index` set.
[[gnu::always_inline]] inline unsigned CutEntry(uint32_t next, unsigned& choice, const Choices& c,
                                                uint32_t& index) {
  unsigned taken = 1;
  if (next & 1) {
    choice += 1 + (next >> 1 & 1);
    choice = choice >= 3 ? choice - 3 : choice;
    taken = 2;
  }
  index = (next >> taken) & c.mask[choice];
  return taken + c.width[choice];
}

// The entry of a cut index, or null when the codebook cannot supply it.
template <bool kDraws>
[[gnu::always_inline]] inline const uint32_t* EntryOf(uint32_t index, unsigned choice,
                                                      const Choices& c) {
  static constexpr uint32_t kNothing[2] = {};
  if constexpr (!kDraws) return kNothing;
  if (index >= c.entries[choice]) return nullptr;
  return c.base[choice] + 2 * size_t{index};
}

// The superblock syntax as ReadFieldByField reads it, with each item's fields cut from one
// look at the stream (a phase 1 entry and its mask, 39 bits at most; two phase 3 items of
// a stop bit, entry and macroblock, 27 each) rather than from a look per field. The place
// of the next look follows from the widths alone, as the choice bits are taken by a branch,
// so looks do not wait on each other.
template <class Painter>
bool FrameDecoder::Read(const Painter& painter, const Choices& c) {
  constexpr bool kDraws = Painter::kDraws;
  const Painter paint = painter;
  dec124::BitReader r = bits_;
  unsigned choice = choice_;
  uint32_t covered = 0;
  if (r.Read(1) == 0) {
    for (;;) {
      dec124::BitReader::Look l = r.LookAhead();
      uint32_t index;
      l.Skip(CutEntry(l.Peek(), choice, c, index));
      const uint32_t field = l.Take(17);  // the mask, then the last-entry bit
      r.Consume(l);
      if (r.Overrun()) return false;
      const uint32_t* entry = EntryOf<kDraws>(index, choice, c);
      if (entry == nullptr) return false;
      covered |= field & 0xFFFF;
      paint.Each(dec124::kRowMajor(field), entry);
      if (field >> 16) break;
    }
  }
  // The phase 2 flag, its selector and up to four nibbles: 21 bits.
  dec124::BitReader::Look l = r.LookAhead();
  if (l.Take(1) == 0) {
    const uint32_t selector = l.Take(4);
    uint32_t pattern = 0;
    for (int q = 0; q < 4; ++q) pattern |= (selector >> q & 1 ? 0xFu : l.Take(4)) << (4 * q);
    r.Consume(l);
    // Entries come in the order of the macroblocks they fill.
    for (uint32_t m = dec124::kRowMajor(covered ^ pattern); m != 0; m &= m - 1) {
      uint32_t index;
      r.Skip(CutEntry(r.Peek(), choice, c, index));
      if (r.Overrun()) return false;
      const uint32_t* entry = EntryOf<kDraws>(index, choice, c);
      if (entry == nullptr) return false;
      paint.Paint(static_cast<unsigned>(std::countr_zero(m)), entry);
    }
  } else {
    r.Consume(l);
    if (flags_ & kFramePhase3) {
      // Two items of at most 27 bits from each look.
      for (;;) {
        dec124::BitReader::Look pair = r.LookAhead();
        uint32_t next = pair.Peek();
        if (next & 1) {
          r.Skip(1);
          break;
        }
        uint32_t index;
        unsigned n = 1 + CutEntry(next >> 1, choice, c, index);
        unsigned mb = next >> n & 0xF;
        r.Skip(n + 4);
        if (r.Overrun()) return false;
        const uint32_t* entry = EntryOf<kDraws>(index, choice, c);
        if (entry == nullptr) return false;
        paint.Paint(mb, entry);
        pair.Skip(n + 4);
        next = pair.Peek();
        if (next & 1) {
          r.Skip(1);
          break;
        }
        n = 1 + CutEntry(next >> 1, choice, c, index);
        mb = next >> n & 0xF;
        r.Skip(n + 4);
        if (r.Overrun()) return false;
        entry = EntryOf<kDraws>(index, choice, c);
        if (entry == nullptr) return false;
        paint.Paint(mb, entry);
      }
    }
  }
  bits_ = r;
  choice_ = choice;
  return !r.Overrun();
}

bool FrameDecoder::Superblock(int32_t index) {
  const int32_t* e = &table_[kTabHeaderWords + index * kEntryWords];
  const int32_t w0 = e[kEntryOutput];
  const size_t base = static_cast<uint32_t>(table_[kTabPictureOffset]) / 2 +
                      static_cast<size_t>(w0 & kEntryOffsetBits) / 2;
  // The superblock's own group of codebook 1.
  Choices c = choices_;
  const uint64_t group = uint64_t{static_cast<uint32_t>(index)} << c.width[0];
  c.base[0] += 2 * group;
  c.entries[0] = c.entries[0] > group ? static_cast<size_t>(c.entries[0] - group) : 0;
  // A superblock that would not fit the output is parsed like an undrawn one.
  if (w0 < 0 || base + 7 * pitch_ + 8 > output_.size()) return ReadAs(NoPaint{}, c);
  uint16_t* at = output_.data() + base;
  if (w0 & kEntryAttached) {
    const int64_t ops_at = e[kEntryOpBlock];
    const int64_t working = int64_t{table_[kTabWorkingOffset]} + e[kEntryWorking];
    const int64_t size = static_cast<int64_t>(surface_.size());
    if (ops_at >= 0 && ops_at + 64 <= size && e[kEntryWorking] >= 0 && working + 128 <= size) {
      return ReadAs(AttachedPaint{at, pitch_, surface_.subspan(static_cast<size_t>(ops_at), 64),
                                  surface_.subspan(static_cast<size_t>(working), 128)},
                    c);
    }
  }
  return ReadAs(PlainPaint{at, offsets_, pitch_}, c);
}

void FrameDecoder::Run() {
  const int32_t count = GeneralEntryCount(table_);
  if (count == 0 || !ReadCodebooks()) return;
  pitch_ = static_cast<size_t>(table_[kTabOutColumns]) * 8;
  for (unsigned n = 0; n < 16; ++n)
    offsets_[n] = static_cast<uint32_t>(2 * (n / 4) * pitch_ + 2 * (n % 4));
  // Choice 0 is the superblock's local codebook 1, 1 is codebook 0, 2 is codebook 2.
  const int book[3] = {1, 0, 2};
  for (unsigned k = 0; k < 3; ++k) {
    const std::span<uint32_t> words = books_.codebooks[book[k]];
    const unsigned width = books_.depths[book[k]];
    choices_.base[k] = words.data();
    choices_.entries[k] = words.size() / 2;
    choices_.width[k] = width;
    choices_.mask[k] = width >= 32 ? ~0u : (uint32_t{1} << width) - 1;
  }
  for (int64_t index = -1;;) {
    index += 1 + ReadSkip();
    if (bits_.Overrun() || index >= count) return;
    if (table_[kTabHeaderWords + index * kEntryWords + kEntryOutput] == kEntryEnd) return;
    if (!Superblock(static_cast<int32_t>(index))) return;
  }
}

void DecodeFrame(std::span<const uint8_t> frame, std::span<uint16_t> output, CodebookState& books,
                 std::span<int32_t> table, std::span<uint8_t> surface,
                 std::span<const uint16_t> reference, int32_t handler_base, bool field_by_field) {
  if (frame.size() < 8 || table.size() < kTabHeaderWords) return;
  const uint32_t flags = frame[0] | frame[1] << 8 | frame[2] << 16 | uint32_t{frame[3]} << 24;
  if (!(flags & kFramePicture)) return;
  FrameDecoder decoder(frame.subspan(8), flags, output, books, table, surface, field_by_field);
  decoder.Run();
  PixelOpPass(table, output, surface, reference, handler_base);
}

}  // namespace

void Dec124_DecodeFrame(std::span<const uint8_t> frame, std::span<uint16_t> output,
                        CodebookState& books, std::span<int32_t> table, std::span<uint8_t> surface,
                        std::span<const uint16_t> reference, int32_t handler_base) {
  DecodeFrame(frame, output, books, table, surface, reference, handler_base, false);
}

void Dec124_DecodeFrameFieldByField(std::span<const uint8_t> frame, std::span<uint16_t> output,
                                    CodebookState& books, std::span<int32_t> table,
                                    std::span<uint8_t> surface, std::span<const uint16_t> reference,
                                    int32_t handler_base) {
  DecodeFrame(frame, output, books, table, surface, reference, handler_base, true);
}
