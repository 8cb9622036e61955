/*
 * Turns a frame description into a flags word, a record length and a bit stream, and models what
 * the same description should paint. Codebooks go through a stream writer before superblocks,
 * because the depths they set, the remembered codebook choice and the skip cursor decide how later
 * codes are written. The model applies the description itself and does not read the bits back, so
 * it can serve as an independent reference. The frame makers build their references against the
 * same depth and mask rules, and the order of their random draws is part of what a seed produces.
 */
#include "tools/format124_writer.h"

#include <algorithm>
#include <bit>
#include <map>

#include "base/byte_writer.h"

namespace tools {

// The mask is built in 64 bits so that a width of 32 keeps the whole value, where a 32-bit shift
// by 32 would be undefined. With six bits already in the last byte, a 5-bit value puts its low two
// there and its other three at the bottom of a new byte. A width of 0 writes nothing.
void BitWriter::Put(uint32_t value, unsigned bits) {
  uint64_t rest = value & ((uint64_t{1} << bits) - 1);
  // A byte at a time: what is left of the last byte, then whole ones.
  while (bits > 0) {
    const unsigned at = bits_ % 8;
    if (at == 0) bytes_.push_back(0);
    const unsigned take = std::min(8 - at, bits);
    bytes_.back() |= static_cast<uint8_t>((rest & ((1u << take) - 1)) << at);
    rest >>= take;
    bits -= take;
    bits_ += take;
  }
}

// Rounds up to a multiple of four on a copy, so more bits can still be put afterwards: five bytes
// come back as eight, and an empty stream stays empty.
std::vector<uint8_t> BitWriter::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  out.resize((out.size() + 3) / 4 * 4, 0);
  return out;
}

// Codebook bits follow from whether a replacement is present, not from its size. A codebook 2 that
// is present but empty still sets its flag, and the stream then carries just its zero count.
uint32_t FrameCode::Flags() const {
  uint32_t f = pictureFlags | otherFlags;
  if (codebook0) f |= kFrameCodebook0;
  if (codebook1) f |= kFrameCodebook1;
  if (codebook2) f |= kFrameCodebook2;
  if (phase3) f |= kFramePhase3;
  return f;
}

// Five entries need indexes 0 to 4, and `bit_width(4)` gives 3. Counts of 0 to 2 are handled
// first, since count - 1 would wrap for 0 and give width 0 for 1.
uint8_t Codebook2Depth(uint32_t count) {
  return count <= 2 ? 1 : static_cast<uint8_t>(std::bit_width(count - 1));
}

// The number is split into row and column, the halves of each pick the quadrant, and the
// remainders pick the place inside it. Macroblock 4 (row 1, column 0) is the third of quadrant 0
// and gives 1 << 2; macroblock 11 (row 2, column 3) lies in quadrant 3 and gives 1 << 13.
uint16_t MaskBitOf(unsigned macroblock) {
  const unsigned row = macroblock / 4, col = macroblock % 4;
  const unsigned quadrant = (row / 2) * 2 + col / 2;
  return static_cast<uint16_t>(1u << (4 * quadrant + 2 * (row % 2) + col % 2));
}

namespace {

[[noreturn]] void Refuse(const char* why) {
  throw std::invalid_argument(why);
}

// Reach of the longest skip form: its base of 135 plus the largest 12-bit value, 4095.
constexpr uint32_t kLongestSkip = 4230;

// Writes one frame's stream, tracking what the decoder tracks: the skip base, the current
// superblock, the remembered codebook choice and the depths.
class StreamWriter {
 public:
  StreamWriter(uint32_t count, Depths124& depths, bool phase3, std::vector<uint32_t>* walk)
      : count_(count), depths_(depths), phase3_(phase3), walk_(walk) {}

  // The ranges are checked before the first put because `BitWriter::Put` drops high bits silently,
  // which would turn a bad entry into a different valid one.
  void Entry(const Entry124& e) {
    if (e.pattern > 15 || e.first > 0x7FFF || e.second > 0x7FFF) Refuse("entry out of range");
    bits_.Put(e.pattern, 4);
    bits_.Put(e.first, 15);
    bits_.Put(e.second, 15);
  }

  // Codebook 1 holds one group of 2^depth entries for each superblock, so depth 1 over 20
  // superblocks takes 40 entries; codebook 0 takes just 2^depth. The new depth is stored because
  // `Ref` sizes its indexes by it, which is why codebooks must be written before any superblock.
  void Codebook(unsigned book, uint8_t depth, const std::vector<Entry124>& entries) {
    if (depth > 15) Refuse("depth over 15");
    const uint64_t want = book == 1 ? (uint64_t{1} << depth) * count_ : uint64_t{1} << depth;
    if (entries.size() != want) Refuse("codebook entry count does not match its depth");
    bits_.Put(depth, 4);
    for (const Entry124& e : entries) Entry(e);
    depths_[book] = depth;
  }

  // This codebook sends a 20-bit count in place of a depth, and the depth is worked out from the
  // count. An empty list stops after the count and leaves the earlier depth in force.
  void Codebook2(const std::vector<Entry124>& entries) {
    if (entries.size() >= (1u << 20)) Refuse("codebook 2 count over 20 bits");
    bits_.Put(static_cast<uint32_t>(entries.size()), 20);
    if (entries.empty()) return;
    depths_[2] = Codebook2Depth(static_cast<uint32_t>(entries.size()));
    for (const Entry124& e : entries) Entry(e);
  }

  // Order in the stream: skip code, phase 1, tail. A single 1 bit stands for no phase 1; otherwise
  // a 0 bit opens the list, and bit 16 of the 17-bit mask field marks its last paint.
  void Superblock(const SuperblockCode& sb) {
    MoveTo(sb.index);
    if (sb.index >= count_) Refuse("superblock past the table");
    if (sb.phase1.empty()) {
      bits_.Put(1, 1);
    } else {
      bits_.Put(0, 1);
      for (size_t i = 0; i < sb.phase1.size(); ++i) {
        Ref(sb.phase1[i].ref);
        bits_.Put(sb.phase1[i].mask | (i + 1 == sb.phase1.size() ? 0x10000u : 0u), 17);
      }
    }
    switch (sb.tail) {
      // The first 1 bit says there is no phase 2. In a frame with the phase-3 flag a second 1
      // closes the phase-3 list at once, so this gives the same bits as a phase-3 tail without
      // items.
      case SuperblockCode::Tail::kEnd:
        bits_.Put(1, 1);
        if (phase3_) bits_.Put(1, 1);
        break;
      case SuperblockCode::Tail::kPhase2:
        Phase2(sb);
        break;
      case SuperblockCode::Tail::kPhase3:
        if (!phase3_) Refuse("phase 3 without the frame flag");
        bits_.Put(1, 1);
        // Each item is announced by a 0 bit and the list is closed by a 1 bit, so no count is
        // sent.
        for (const auto& [ref, n] : sb.phase3) {
          if (n > 15) Refuse("macroblock number over 15");
          bits_.Put(0, 1);
          Ref(ref);
          bits_.Put(n, 4);
        }
        bits_.Put(1, 1);
        break;
    }
    // Later skips count from the superblock after this one, while the first skip of a stream
    // counts from superblock 0; hence `base_` starts at 0 and stays 1 from here on. Coding
    // superblocks 3 and 5 gives skips of 3 and then 1.
    cursor_ = sb.index;
    base_ = 1;
    if (walk_) walk_->push_back(sb.index);
  }

  // The closing skip code, which takes the walk past the table's last superblock.
  void End() { MoveTo(count_); }

  const BitWriter& bits() const { return bits_; }

 private:
  // Each form reserves its largest field value as the way into the next one. Skips 1 to 7 store 0
  // to 6 in three bits, so 7 there leads to the 7-bit form; that stores 0 to 126, and 127 leads to
  // the 12-bit form. A skip of 200 is written as 15 in four bits, 127 in seven and 65 in twelve.
  void Skip(uint32_t s) {
    if (s == 0) {
      bits_.Put(0, 1);
    } else if (s <= 7) {
      bits_.Put(1, 1);
      bits_.Put(s - 1, 3);
    } else if (s <= 134) {
      bits_.Put(0xF, 4);
      bits_.Put(s - 8, 7);
    } else {
      bits_.Put(0xF, 4);
      bits_.Put(127, 7);
      bits_.Put(s - 135, 12);
    }
  }

  // Writes skip codes (with empty fillers where one code cannot reach) so that the next
  // superblock the walk meets is `target`.
  void MoveTo(uint32_t target) {
    // The sum is taken in 64 bits so it cannot wrap. Passing this test also keeps the unsigned
    // subtractions below from going negative; a repeated index fails it just as a descending one
    // does.
    if (uint64_t{target} < uint64_t{cursor_} + base_) Refuse("superblocks must ascend");
    // Each filler sits exactly one longest skip ahead, so the nested `Superblock` call writes a
    // single skip code and does not recurse further. For target 10000 from the start, fillers land
    // on 4230 and 8461 and a skip of 1538 remains. Fillers also enter `walk_`, as they pass
    // through the same method.
    while (target - cursor_ - base_ > kLongestSkip) {
      SuperblockCode filler;
      filler.index = cursor_ + base_ + kLongestSkip;
      Superblock(filler);
    }
    Skip(target - cursor_ - base_);
  }

  // An index must be below 2^depth, since it is sent in exactly that many bits. At depth 0 the
  // only index is 0 and it takes no bits.
  void Ref(const EntryRef& ref) {
    if (ref.codebook > 2) Refuse("codebook number over 2");
    if (ref.index >= (1u << depths_[ref.codebook])) Refuse("index past the codebook depth");
    // Choice values run codebook 1, codebook 0, codebook 2.
    static constexpr uint8_t kChoiceOf[3] = {1, 0, 2};
    const uint8_t choice = kChoiceOf[ref.codebook];
    if (choice == choice_) {
      bits_.Put(0, 1);
    } else {
      bits_.Put(1, 1);
      // One bit tells the two other choices apart by counting cyclically from the remembered one:
      // from 0, choice 1 gives 0 and choice 2 gives 1; from 2, choice 0 gives 0 and choice 1 gives
      // 1.
      bits_.Put((choice + 3 - choice_ - 1) % 3, 1);
      choice_ = choice;
    }
    bits_.Put(ref.index, depths_[ref.codebook]);
  }

  // The mask is sent as its difference from what phase 1 covered, which a reader can rebuild and
  // undo with the same exclusive or. With 0x000F covered and 0x00FF wanted, the difference is
  // 0x00F0, so only quadrant 1 has a full nibble.
  void Phase2(const SuperblockCode& sb) {
    uint16_t covered = 0;
    for (const Phase1Paint& p : sb.phase1) covered |= p.mask;
    const uint16_t v = covered ^ sb.phase2Mask;
    unsigned selector = 0;
    for (unsigned q = 0; q < 4; ++q) {
      // A set selector bit stands for a nibble of 0xF, and the hint merely chooses between two
      // spellings of that value. Any other nibble is sent in full whatever the hint says.
      if (((v >> (4 * q)) & 0xF) == 0xF && ((sb.selectorHint >> q) & 1)) selector |= 1u << q;
    }
    bits_.Put(0, 1);
    bits_.Put(selector, 4);
    for (unsigned q = 0; q < 4; ++q) {
      if (!((selector >> q) & 1)) bits_.Put((v >> (4 * q)) & 0xF, 4);
    }
    size_t next = 0;
    // Entries go out by row-major macroblock number although the mask bits are in quadrant order,
    // so each number is mapped through `MaskBitOf`. The entry list must match the number of set
    // bits exactly.
    for (unsigned n = 0; n < 16; ++n) {
      if (!(sb.phase2Mask & MaskBitOf(n))) continue;
      if (next >= sb.phase2.size()) Refuse("too few phase-2 entries");
      Ref(sb.phase2[next++]);
    }
    if (next != sb.phase2.size()) Refuse("too many phase-2 entries");
  }

  BitWriter bits_;
  uint32_t count_;
  // Refers to the caller's array, so depths set by a codebook here outlive the writer. The choice
  // and the cursor below start afresh with each frame.
  Depths124& depths_;
  bool phase3_;
  std::vector<uint32_t>* walk_;
  uint32_t cursor_ = 0;
  uint32_t base_ = 0;
  uint8_t choice_ = 0;
};

}  // namespace

// The length word is written as 0 and patched at offset 4 once the size is known. Without a
// picture bit the record is just those two words: no codebook or superblock is written and the
// depths stay as they were.
std::vector<uint8_t> WriteFrame124(const FrameCode& frame, uint32_t superblockCount,
                                   Depths124& depths, std::vector<uint32_t>* walk) {
  ByteWriter out;
  out.U32(frame.Flags());
  out.U32(0);
  if (frame.pictureFlags & 0x7800000) {
    // Works on a copy and stores it back after the last code, so a refused description leaves the
    // caller's depths unchanged. Superblocks already added to `walk` stay there.
    Depths124 after = depths;
    StreamWriter w(superblockCount, after, frame.phase3, walk);
    if (frame.codebook0) w.Codebook(0, frame.codebook0->first, frame.codebook0->second);
    if (frame.codebook1) w.Codebook(1, frame.codebook1->first, frame.codebook1->second);
    if (frame.codebook2) w.Codebook2(*frame.codebook2);
    for (const SuperblockCode& sb : frame.superblocks) w.Superblock(sb);
    w.End();
    out.Bytes(w.bits().Bytes());
    depths = after;
  }
  out.PatchU32(4, static_cast<uint32_t>(out.size()));
  return out.bytes();
}

// The shift moves red and green up one place and leaves the old top blue bit in bit 5, the new
// lowest green bit. Pure blue 0x001F becomes 0x003F; with the 0xFFC0 mask that bit is cleared and
// it stays 0x001F.
uint16_t ExpectedPixel(uint16_t colour, bool is565, bool is2x, bool singleColour) {
  if (!is565) return colour;
  const uint16_t high = (is2x && singleColour) ? 0xFFC0 : 0xFFE0;
  return static_cast<uint16_t>(((colour << 1) & high) | (colour & 0x1F));
}

// Whether an entry counts as single-colour depends on its pattern alone. Pattern 5 with two equal
// colours is still treated as a two-colour entry.
std::array<uint16_t, 4> EntryPixels(const Entry124& e, bool is565, bool is2x) {
  const bool single = e.pattern == 0 || e.pattern == 15;
  std::array<uint16_t, 4> px;
  for (unsigned k = 0; k < 4; ++k) {
    px[k] = ExpectedPixel(((e.pattern >> k) & 1) ? e.second : e.first, is565, is2x, single);
  }
  return px;
}

// ---------------------------------------------------------------------------------------
// Reference model

Format124Model::Format124Model(uint32_t superblocksAcross, uint32_t superblocksDown)
    : across_(superblocksAcross), down_(superblocksDown) {
  // Each codebook gets its full capacity at once, every slot starting as the preset, so references
  // to entries no frame has written still resolve.
  for (unsigned b = 0; b < 3; ++b) codebooks_[b].resize(kCodebookCapacity124[b]);
  picture_.resize(size_t{across_} * 8 * down_ * 8);
}

// Codebook 1 is addressed through the depth now in force: superblock 5 at depth 2 with index 3 is
// slot 23. The depth must therefore be updated before any reference is resolved. Both `at` calls
// throw when a reference leaves the books.
const Format124Model::Slot& Format124Model::Resolve(const EntryRef& ref,
                                                    uint32_t superblock) const {
  const uint32_t base = ref.codebook == 1 ? superblock << depths_[1] : 0;
  return codebooks_.at(ref.codebook).at(base + ref.index);
}

// In a picture four superblocks across, superblock 6, macroblock 5 starts at x 18, y 10. A copy of
// the slot is stored with each pixel, so replacing a codebook later does not change what is
// already painted, and the screen format can be chosen when the pixel is read.
void Format124Model::Paint(uint32_t superblock, unsigned macroblock, const Slot& slot) {
  const uint32_t sx = superblock % across_ * 8 + macroblock % 4 * 2;
  const uint32_t sy = superblock / across_ * 8 + macroblock / 4 * 2;
  for (unsigned k = 0; k < 4; ++k) {
    picture_[size_t{sy + k / 2} * across_ * 8 + sx + k % 2] = Painted{true, slot, uint8_t(k)};
  }
}

void Format124Model::Apply(const FrameCode& frame) {
  if (!(frame.pictureFlags & 0x7800000)) return;
  // Overwrites only as many slots as there are entries; the slots beyond them keep what an earlier
  // frame or the preset put there.
  auto replace = [](std::vector<Slot>& book, const std::vector<Entry124>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) book.at(i) = Slot{false, entries[i]};
  };
  if (frame.codebook0) {
    depths_[0] = frame.codebook0->first;
    replace(codebooks_[0], frame.codebook0->second);
  }
  if (frame.codebook1) {
    depths_[1] = frame.codebook1->first;
    replace(codebooks_[1], frame.codebook1->second);
  }
  if (frame.codebook2 && !frame.codebook2->empty()) {
    depths_[2] = Codebook2Depth(static_cast<uint32_t>(frame.codebook2->size()));
    replace(codebooks_[2], *frame.codebook2);
  }
  // Paints land in stream order and a later one covers an earlier one, so phase 1 comes before the
  // tail and lists are followed from front to back.
  for (const SuperblockCode& sb : frame.superblocks) {
    for (const Phase1Paint& p : sb.phase1) {
      const Slot slot = Resolve(p.ref, sb.index);
      for (unsigned n = 0; n < 16; ++n) {
        if (p.mask & MaskBitOf(n)) Paint(sb.index, n, slot);
      }
    }
    if (sb.tail == SuperblockCode::Tail::kPhase2) {
      size_t next = 0;
      for (unsigned n = 0; n < 16; ++n) {
        if (sb.phase2Mask & MaskBitOf(n))
          Paint(sb.index, n, Resolve(sb.phase2.at(next++), sb.index));
      }
    } else if (sb.tail == SuperblockCode::Tail::kPhase3) {
      for (const auto& [ref, n] : sb.phase3) Paint(sb.index, n, Resolve(ref, sb.index));
    }
  }
}

std::optional<uint16_t> Format124Model::Pixel(uint32_t x, uint32_t y, bool is565, bool is2x) const {
  const Painted& p = picture_.at(size_t{y} * across_ * 8 + x);
  if (!p.painted) return std::nullopt;
  // A preset slot gives white in the left column and black in the right one, whatever the format
  // and zoom.
  if (p.slot.preset) return p.pixel % 2 == 0 ? 0xFFFF : 0x0000;
  return EntryPixels(p.slot.entry, is565, is2x)[p.pixel];
}

// ---------------------------------------------------------------------------------------
// Frame makers

namespace {

// A range of 0 returns 0 because n - 1 would wrap to the largest value.
uint32_t Below(std::mt19937& rng, uint32_t n) {
  return n == 0 ? 0 : std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
}

Entry124 RandomEntry(std::mt19937& rng) {
  return Entry124{static_cast<uint8_t>(Below(rng, 16)), static_cast<uint16_t>(Below(rng, 0x8000)),
                  static_cast<uint16_t>(Below(rng, 0x8000))};
}

std::vector<Entry124> RandomEntries(std::mt19937& rng, size_t n) {
  std::vector<Entry124> v(n);
  for (Entry124& e : v) e = RandomEntry(rng);
  return v;
}

// The index stays below 2^depth, so `Ref` accepts it as long as the same depths are in force when
// the frame is written.
EntryRef RandomRef(std::mt19937& rng, const Depths124& depths) {
  const uint8_t book = static_cast<uint8_t>(Below(rng, 3));
  return EntryRef{book, Below(rng, 1u << depths[book])};
}

// Entry of a 2x2 block of at most two colours (pixels top left, top right, bottom left,
// bottom right).
Entry124 BlockEntry(std::mt19937& rng, const std::array<uint16_t, 4>& px) {
  // Takes the last colour that differs from the first pixel; the second loop then refuses any
  // pixel that matches neither.
  uint16_t other = px[0];
  for (uint16_t c : px) {
    if (c != px[0]) other = c;
  }
  for (uint16_t c : px) {
    if (c != px[0] && c != other) Refuse("a block of the image has more than two colours");
  }
  // Fills the colour a single-colour entry does not show: pattern 0 shows only the first colour,
  // pattern 15 only the second.
  const uint16_t spare = static_cast<uint16_t>(Below(rng, 0x8000));
  if (other == px[0]) {
    return Below(rng, 2) ? Entry124{0, px[0], spare} : Entry124{15, spare, px[0]};
  }
  // Either colour may be the first; the pattern marks the pixels of the second.
  const bool swap = Below(rng, 2);
  // Both colours occur in the block, so the pattern cannot come out as 0 or 15. Pixels 5, 9, 9, 5
  // give pattern 6 with 5 first, or pattern 9 with 9 first.
  Entry124 e{0, swap ? other : px[0], swap ? px[0] : other};
  for (unsigned k = 0; k < 4; ++k) {
    if (px[k] == e.second) e.pattern |= static_cast<uint8_t>(1u << k);
  }
  return e;
}

}  // namespace

FrameCode ExactImageFrame(const std::vector<uint16_t>& image, uint32_t w, uint32_t h,
                          uint32_t seed) {
  if (w % 8 || h % 8 || image.size() != size_t{w} * h) Refuse("image size");
  // The generator's output is fixed by the C++ standard but the distributions and the shuffle are
  // not, so a seed repeats its frame only within one standard library.
  std::mt19937 rng(seed);
  const uint32_t across = w / 8, count = across * (h / 8);

  // Every superblock's 16 entries, row-major.
  std::vector<std::array<Entry124, 16>> blocks(count);
  for (uint32_t s = 0; s < count; ++s) {
    for (unsigned n = 0; n < 16; ++n) {
      const uint32_t x = s % across * 8 + n % 4 * 2, y = s / across * 8 + n / 4 * 2;
      const std::array<uint16_t, 4> px = {image[y * w + x], image[y * w + x + 1],
                                          image[(y + 1) * w + x], image[(y + 1) * w + x + 1]};
      for (uint16_t c : px) {
        if (c > 0x7FFF) Refuse("colour over 15 bits");
      }
      blocks[s][n] = BlockEntry(rng, px);
    }
  }

  // Codebook 2 holds every distinct entry; codebook 0 a few; each superblock's codebook-1
  // group two of its own.
  auto key = [](const Entry124& e) {
    // Packs the 34 bits of an entry without overlap: pattern from bit 30, first colour from bit
    // 15, second from bit 0. Blocks that look alike but were encoded the other way round keep
    // different keys.
    return (uint64_t{e.pattern} << 30) | (e.first << 15) | e.second;
  };
  std::map<uint64_t, uint32_t> in2, in0;
  std::vector<Entry124> book2;
  for (const auto& b : blocks) {
    for (const Entry124& e : b) {
      if (in2.emplace(key(e), static_cast<uint32_t>(book2.size())).second) book2.push_back(e);
    }
  }
  if (book2.size() > kCodebookCapacity124[2]) Refuse("too many distinct blocks");
  std::vector<Entry124> book0 = RandomEntries(rng, 16);
  for (unsigned i = 0; i < 16 && i < book2.size(); ++i) {
    if (Below(rng, 2)) book0[i] = book2[Below(rng, static_cast<uint32_t>(book2.size()))];
  }
  // `emplace` keeps the first index when codebook 0 holds the same entry twice.
  for (uint32_t i = 0; i < 16; ++i) in0.emplace(key(book0[i]), i);
  std::vector<Entry124> book1(size_t{count} * 2);
  for (uint32_t s = 0; s < count; ++s) {
    book1[2 * s] = blocks[s][Below(rng, 16)];
    book1[2 * s + 1] = Below(rng, 2) ? blocks[s][Below(rng, 16)] : RandomEntry(rng);
  }

  FrameCode f;
  f.codebook0 = {{4, book0}};
  f.codebook1 = {{1, book1}};
  f.codebook2 = book2;
  f.phase3 = Below(rng, 2);

  for (uint32_t s = 0; s < count; ++s) {
    const auto& want = blocks[s];
    auto refTo = [&](const Entry124& e) {
      // Codebook 2 contains every wanted entry, so there is at least one way to choose from;
      // codebooks 0 and 1 add theirs where they happen to match.
      std::vector<EntryRef> ways = {{2, in2.at(key(e))}};
      if (auto it = in0.find(key(e)); it != in0.end()) ways.push_back({0, it->second});
      for (uint32_t i = 0; i < 2; ++i) {
        if (book1[2 * s + i] == e) ways.push_back({1, i});
      }
      return ways[Below(rng, static_cast<uint32_t>(ways.size()))];
    };
    // A decoy is a written entry of any codebook, whatever it holds: every macroblock it
    // paints is painted again later.
    auto decoy = [&]() {
      const uint8_t book = static_cast<uint8_t>(Below(rng, 3));
      // Limits the index to entries this frame writes. Five entries in codebook 2 give depth 3 and
      // eight valid indexes, and 5 to 7 would reach slots left over from earlier frames.
      const uint32_t n = book == 2 ? static_cast<uint32_t>(book2.size()) : book == 0 ? 16 : 2;
      return EntryRef{book, Below(rng, n)};
    };
    SuperblockCode sb;
    sb.index = s;
    // Phase 1: perhaps a decoy over random macroblocks, then some entries with masks of
    // macroblocks that show them; what phase 1 leaves wrong goes to phase 2 or 3.
    std::array<bool, 16> right{};
    if (Below(rng, 3) == 0) {
      const uint16_t mask = static_cast<uint16_t>(Below(rng, 0x10000));
      sb.phase1.push_back({decoy(), mask});
    }
    const unsigned paints = Below(rng, 4);
    for (unsigned i = 0; i < paints; ++i) {
      const Entry124 e = want[Below(rng, 16)];
      uint16_t mask = 0;
      for (unsigned n = 0; n < 16; ++n) {
        if (want[n] == e && Below(rng, 4) != 0) {
          mask |= MaskBitOf(n);
          right[n] = true;
        }
      }
      sb.phase1.push_back({refTo(e), mask});
    }
    if (!sb.phase1.empty() && paints == 0) {
      sb.phase1.back().mask = 0;  // a lone decoy paints nothing, so nothing depends on it
    }
    // `wrong` must be painted by the tail, while `extra` repaints further macroblocks with their
    // proper entry and so cannot change the picture.
    uint16_t wrong = 0, extra = 0;
    for (unsigned n = 0; n < 16; ++n) {
      if (!right[n]) wrong |= MaskBitOf(n);
      if (Below(rng, 5) == 0) extra |= MaskBitOf(n);
    }
    const unsigned tails = f.phase3 ? 3 : 2;
    // While something is wrong the plain end is ruled out, since the tail still has to paint it.
    const unsigned tail = wrong ? 1 + Below(rng, tails - 1) : Below(rng, tails);
    if (tail == 0) {
      sb.tail = SuperblockCode::Tail::kEnd;
    } else if (tail == 1) {
      sb.tail = SuperblockCode::Tail::kPhase2;
      sb.phase2Mask = wrong | extra;
      sb.selectorHint = static_cast<uint8_t>(Below(rng, 16));
      for (unsigned n = 0; n < 16; ++n) {
        if (sb.phase2Mask & MaskBitOf(n)) sb.phase2.push_back(refTo(want[n]));
      }
    } else {
      sb.tail = SuperblockCode::Tail::kPhase3;
      std::vector<uint8_t> order;
      for (unsigned n = 0; n < 16; ++n) {
        if ((wrong | extra) & MaskBitOf(n)) order.push_back(static_cast<uint8_t>(n));
      }
      // All decoys go in before the first proper item, and they aim only at macroblocks in
      // `order`, each of which is then painted properly, whatever the shuffle does.
      for (uint8_t n : order) {
        if (Below(rng, 4) == 0) sb.phase3.push_back({decoy(), n});
      }
      std::shuffle(order.begin(), order.end(), rng);
      for (uint8_t n : order) sb.phase3.push_back({refTo(want[n]), n});
    }
    f.superblocks.push_back(std::move(sb));
  }
  return f;
}

FrameCode RandomFrame124(std::mt19937& rng, uint32_t superblockCount, const Depths124& depths) {
  FrameCode f;
  static constexpr uint32_t kPictureBits[4] = {0x0800000, 0x1000000, 0x2000000, 0x4000000};
  f.pictureFlags = Below(rng, 16) == 0 ? 0 : kPictureBits[Below(rng, 4)];
  f.otherFlags = Below(rng, 2) ? 0x114 : 0;
  // Follows the depths this frame will set, so that references are drawn against the new codebooks
  // and not the old ones.
  Depths124 d = depths;
  if (Below(rng, 3) == 0) {
    d[0] = static_cast<uint8_t>(Below(rng, 7));
    f.codebook0 = {{d[0], RandomEntries(rng, size_t{1} << d[0])}};
  }
  if (Below(rng, 3) == 0) {
    // Finds the largest depth, up to 3, whose groups still fit codebook 1. For 4800 superblocks
    // depth 3 needs exactly 38400 entries and is allowed; for 10000, depth 2 would need 40000 and
    // the limit is 1.
    uint8_t most = 0;
    while (most < 3 && (uint64_t{2} << most) * superblockCount <= kCodebookCapacity124[1]) ++most;
    d[1] = static_cast<uint8_t>(Below(rng, most + 1u));
    f.codebook1 = {{d[1], RandomEntries(rng, (size_t{1} << d[1]) * superblockCount)}};
  }
  if (Below(rng, 3) == 0) {
    f.codebook2 = RandomEntries(rng, Below(rng, 300));
    if (!f.codebook2->empty()) d[2] = Codebook2Depth(static_cast<uint32_t>(f.codebook2->size()));
  }
  f.phase3 = Below(rng, 2);
  // Superblocks at a random density; now and then a gap longer than one skip code reaches.
  const uint32_t density = 1 + Below(rng, 8);
  for (uint32_t s = Below(rng, 3); s < superblockCount; s += 1 + Below(rng, density)) {
    // A jump of 4000 to 4599 falls on both sides of the longest skip, so some gaps need a filler
    // and some do not. The jump can leave the table, hence the second test.
    if (Below(rng, 200) == 0) s += 4000 + Below(rng, 600);
    if (s >= superblockCount) break;
    SuperblockCode sb;
    sb.index = s;
    const unsigned paints = Below(rng, 3) == 0 ? 0 : 1 + Below(rng, 3);
    for (unsigned i = 0; i < paints; ++i) {
      const uint16_t mask =
          Below(rng, 8) == 0 ? 0xFFFF : static_cast<uint16_t>(Below(rng, 0x10000));
      sb.phase1.push_back({RandomRef(rng, d), mask});
    }
    const unsigned tail = Below(rng, f.phase3 ? 3 : 2);
    // Relies on the enumerators' order: end, phase 2, phase 3 as 0, 1, 2. Without the flag the
    // draw stops at 1.
    sb.tail = static_cast<SuperblockCode::Tail>(tail);
    if (sb.tail == SuperblockCode::Tail::kPhase2) {
      sb.phase2Mask = static_cast<uint16_t>(Below(rng, 0x10000));
      sb.selectorHint = static_cast<uint8_t>(Below(rng, 16));
      // One reference for each set bit, the count `StreamWriter::Phase2` insists on.
      for (int n = std::popcount(sb.phase2Mask); n > 0; --n) sb.phase2.push_back(RandomRef(rng, d));
    } else if (sb.tail == SuperblockCode::Tail::kPhase3) {
      for (unsigned n = Below(rng, 6); n > 0; --n) {
        sb.phase3.push_back({RandomRef(rng, d), static_cast<uint8_t>(Below(rng, 16))});
      }
    }
    f.superblocks.push_back(std::move(sb));
  }
  return f;
}

}  // namespace tools
