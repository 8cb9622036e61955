// The frame decoder of the direct builds: codebook replacement, the superblock walk with
// its skip codes, the superblock syntax, superblocks that are hidden or straddle a bank end,
// and the deferred pass that finishes the straddling ones in the next bank.
//
// What has to wait for the next bank is kept from the first pass where the walk allows,
// else decoded again from a saved stream position; either way each bank is switched to
// about once a frame.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "movie/decoder/direct_bit_reader.h"
#include "movie/decoder/direct_codebook.h"
#include "movie/decoder/direct_state.h"
#include "movie/decoder/direct_store.h"
#include "movie/decoder/direct_window.h"
#include "movie/decoder/macroblock_mask.h"
#include "movie/decoder/wide_entries.h"
#include "movie/video_decoder.h"
#include "pc/memory.h"

namespace dec124 {

constexpr uint32_t kPictureFlags = 0x7800000;
constexpr uint32_t kPhase3Flag = 0x10000;
constexpr uint32_t kCodebook0Flag = 0x20000;
constexpr uint32_t kCodebook1Flag = 0x40000;
constexpr uint32_t kCodebook2Flag = 0x80000;

// The widest codebook index a frame may use.
constexpr uint8_t kMaxDepth = 30;

template <Zoom Z, Pixels P>
class FrameDecoder {
 public:
  FrameDecoder(Dec124VesaState<Z>& state, std::span<const uint8_t> stream,
               const SuperblockTable& table)
      : s_(state), reader_(stream.data(), stream.size()), table_(table) {}

  bool Decode(uint32_t flags, uint32_t screenBase, CodebookState& books) {
    s_.FrameFlags = flags;
    s_.SuperblockCount = table_.width * table_.height;
    s_.Codebook0 = books.codebooks[0].data();
    s_.Codebook1 = books.codebooks[1].data();
    s_.Codebook2 = books.codebooks[2].data();
    s_.Codebook0Depth = books.depths[0];
    s_.Codebook1Depth = books.depths[1];
    s_.Codebook2Depth = books.depths[2];
    s_.ScreenBase = screenBase;
    s_.CodebookChoice = 0;
    if (!(flags & kPictureFlags)) return true;
    // A table smaller than its counts would send the walk past its entries.
    if (s_.SuperblockCount > table_.entries.size()) return false;
    s_.DeferredPending = false;
    s_.SuperblockIndex = 0;

    const bool replaced = ReplaceCodebooks(books);
    books.depths = {s_.Codebook0Depth, s_.Codebook1Depth, s_.Codebook2Depth};
    if (!replaced || !DepthsFit(books)) return false;
    s_.Codebook0Mask = (1u << s_.Codebook0Depth) - 1;
    s_.Codebook1Mask = (1u << s_.Codebook1Depth) - 1;
    s_.Codebook2Mask = (1u << s_.Codebook2Depth) - 1;
    s_.Codebook1Base = 0;
    s_.CurrentBank = 0xFFFF;
    return Walk();
  }

 private:
  using G = Geometry<Z>;

  // Codebook replacement. Counts past a codebook's capacity refuse the frame before a
  // single entry is written; the depths of the codebooks replaced so far stand.
  bool ReplaceCodebooks(CodebookState& books) {
    if (s_.FrameFlags & kCodebook0Flag) {
      const uint8_t d = static_cast<uint8_t>(reader_.Read(4));
      if (!ReadEntries(books.codebooks[0], uint64_t{1} << d)) return false;
      s_.Codebook0Depth = d;
    }
    if (s_.FrameFlags & kCodebook1Flag) {
      const uint8_t d = static_cast<uint8_t>(reader_.Read(4));
      if (!ReadEntries(books.codebooks[1], uint64_t{s_.SuperblockCount} << d)) return false;
      s_.Codebook1Depth = d;
    }
    if (s_.FrameFlags & kCodebook2Flag) {
      const uint32_t n = reader_.Read(20);
      if (n != 0) {
        if (!ReadEntries(books.codebooks[2], n)) return false;
        s_.Codebook2Depth = n <= 2 ? 1 : static_cast<uint8_t>(std::bit_width(n - 1));
      }
    }
    return true;
  }

  // The stream is read through a local copy of the reader, which the compiler can keep in
  // registers while entries are written.
  bool ReadEntries(std::span<uint32_t> book, uint64_t count) {
    if (count > book.size() / 2) return false;
    BitReader r = reader_;
    uint32_t* out = book.data();
    // Four at a time where the processor can.
    if (WideEntriesUsable()) {
      constexpr EntryForm kForm{P == Pixels::k555 ? EntryForm::k555
                                : Z == Zoom::k2x  ? EntryForm::k565Doubled
                                                  : EntryForm::k565};
      r.TakeStraight([&](const uint8_t* record, size_t size, size_t at) {
        const size_t done = ReadEntriesWide(record, size, at, count, out, kForm);
        out += 2 * done;
        count -= done;
        return done * 34;
      });
    }
    // An entry is 34 bits: the pattern, then the colour field.
    r.ReadFields(34, count, [out](uint64_t i, uint64_t bits) {
      const uint64_t e = EntryOf<Z, P>(bits & 0xF, static_cast<uint32_t>(bits >> 4));
      out[2 * i] = static_cast<uint32_t>(e);
      out[2 * i + 1] = static_cast<uint32_t>(e >> 32);
    });
    reader_ = r;
    return !reader_.Overrun();
  }

  // Every index a superblock can read must name an entry inside its codebook. (A codebook
  // 2^31 entries deep would not fit in memory; the bound keeps a reference's choice code
  // and index inside the 32 bits the reader shows at once.)
  bool DepthsFit(const CodebookState& books) const {
    auto fits = [](uint8_t depth, uint64_t groups, size_t words) {
      return depth <= kMaxDepth && (groups << depth) <= words / 2;
    };
    return fits(s_.Codebook0Depth, 1, books.codebooks[0].size()) &&
           fits(s_.Codebook1Depth, s_.SuperblockCount, books.codebooks[1].size()) &&
           fits(s_.Codebook2Depth, 1, books.codebooks[2].size());
  }

  // A skip code is 23 bits at most: one look at the stream serves all its fields.
  uint32_t ReadSkip() { return ReadSkip(reader_); }
  [[gnu::always_inline]] static uint32_t ReadSkip(BitReader& reader) {
    BitReader::Look l = reader.LookAhead();
    uint32_t skip = 0;
    if (l.Take(1)) {
      const uint32_t a = l.Take(3);
      if (a < 7) {
        skip = 1 + a;
      } else {
        const uint32_t b = l.Take(7);
        skip = b < 127 ? 8 + b : 135 + l.Take(12);
      }
    }
    reader.Consume(l);
    return skip;
  }

  // The superblock walk. A frame that ends inside a superblock is abandoned there (false);
  // one whose last skip code is cut off by the record's end is whole.
  bool Walk() {
    const bool runs = InBankRunsUsed();
    uint32_t base = 0;
    BitReader before = reader_;  // where the skip code starts
    uint32_t step = base + ReadSkip();
    for (;;) {
      s_.Codebook1Base += size_t{step} << s_.Codebook1Depth;
      const uint32_t i = s_.SuperblockIndex + step;
      // A skip code cut off by the record's end can only be the frame's last one.
      if (reader_.Overrun() || i >= s_.SuperblockCount) break;
      s_.SuperblockIndex = i;
      const uint32_t e = table_.entries[i];
      if (e == kSuperblockDiscarded) {
        Superblock(WholeStore<Z>{s_.ScratchArea.data()}, s_.Codebook1Base);
      } else if (e == kSuperblockLast) {
        break;
      } else if ((e & 0xFFFF) > G::kInBankLimit) {
        Straddling(e, before, base, step);
      } else {
        const uint16_t bank = static_cast<uint16_t>(e >> 16);
        if (bank != s_.CurrentBank) {
          // The pass stops at this same superblock, having read the same bits.
          if (s_.DeferredPending && !FinishStraddling()) return true;
          if (bank != s_.CurrentBank) SwitchBank(bank);
        }
        // The deferred pass would stop at this superblock, short of the walk.
        spilling_ = false;
        if (runs) {
          // This superblock and those after it in the same bank, up to the skip code of
          // the first that is not.
          if (!InBankRun(e, before, step)) return false;
          base = 1;
          continue;
        }
        Superblock(WholeStore<Z>{window_ + (e & 0xFFFF)}, s_.Codebook1Base);
      }
      if (reader_.Overrun()) return false;
      base = 1;
      before = reader_;
      step = base + ReadSkip();
    }
    if (s_.DeferredPending) FinishStraddling();
    return true;
  }

  // Superblocks wholly inside the window's bank, one after another, the first at table entry
  // `e` (the walk stands at it): the stream position, the codebook choice, the codebooks and
  // the superblock's place stay in registers from one to the next rather than going back to
  // the decoder's state. Draws them as the walk would; stops after the skip code that leads
  // elsewhere (to a superblock that is hidden, straddles or lies in another bank, or past
  // the last one), with the state as the walk has it after that skip code and `before` and
  // `step` those of the code. False when the frame ends inside a superblock.
  bool InBankRun(uint32_t e, BitReader& before, uint32_t& step) {
    References refs = ReferencesOf(s_.Codebook1Base);
    const uint32_t* const codebook1 = s_.Codebook1;
    const unsigned depth1 = s_.Codebook1Depth;
    const bool phase3 = s_.FrameFlags & kPhase3Flag;
    const uint32_t* const entries = table_.entries.data();
    const uint32_t count = s_.SuperblockCount;
    const uint32_t bank = s_.CurrentBank;
    uint8_t* const window = window_;
    BitReader r = reader_;
    size_t codebook1Base = s_.Codebook1Base;
    uint32_t index = s_.SuperblockIndex;
    Current cur = CurrentOf(refs, s_.CodebookChoice);
    uint32_t covered;
    bool whole;
    BitReader code = r;  // where the last skip code starts
    uint32_t codeStep = 0;
    for (;;) {
      covered = SuperblockBody(WholeStore<Z>{window + (e & 0xFFFF)}, refs, r, cur, phase3);
      if (r.Overrun()) {
        whole = false;
        break;
      }
      code = r;
      codeStep = 1 + ReadSkip(r);
      codebook1Base += size_t{codeStep} << depth1;
      const uint32_t i = index + codeStep;
      if (r.Overrun() || i >= count) {
        whole = true;
        break;
      }
      e = entries[i];
      // Hidden and last entries have no in-bank offset either.
      if ((e & 0xFFFF) > G::kInBankLimit || (e >> 16) != bank) {
        whole = true;
        break;
      }
      index = i;
      refs.base[0] = codebook1 + 2 * codebook1Base;
      cur = CurrentOf(refs, cur.choice);
    }
    // What the walk does with the superblock the last skip code leads to starts from the
    // codebook-1 group before that code.
    before = code;
    step = codeStep;
    reader_ = r;
    s_.Codebook1Base = whole ? codebook1Base - (size_t{codeStep} << depth1) : codebook1Base;
    s_.SuperblockIndex = index;
    s_.CodebookChoice = static_cast<uint8_t>(cur.choice);
    s_.CoveredMask = covered;
    return whole;
  }

  // Moves the window to a bank and looks up the machine's window there once, for the whole
  // bank (which refuses a window outside video memory): every superblock drawn in the bank
  // stores through it.
  void SwitchBank(uint16_t bank) {
    SetBank(s_, bank);
    s_.CurrentBank = bank;
    window_ = pc::Linear(s_.ScreenBase, kBankSize);
  }

  // A straddling superblock, first pass: drawn in its own bank up to the bank end; the
  // restart record lets the deferred pass draw the rest. The record is where the walk stood
  // before the skip code that reached the first straddling superblock since the frame's
  // start or the last deferred pass (`before`, with the code's step base `base` and its step
  // `step`): the walk has moved on from there only by that skip code.
  void Straddling(uint32_t e, const BitReader& before, uint32_t base, uint32_t step) {
    const uint16_t bank = static_cast<uint16_t>(e >> 16);
    if (bank != s_.CurrentBank) SwitchBank(bank);
    if (!s_.DeferredPending) {
      s_.Deferred =
          WalkPoint{before.Save(), base, s_.Codebook1Base - (size_t{step} << s_.Codebook1Depth),
                    s_.SuperblockIndex - step, s_.CodebookChoice};
      s_.DeferredPending = true;
      spilling_ = true;
      spilled_ = 0;
    }
    SpilledRuns<Z> unkept;
    SpilledRuns<Z>* runs = &unkept;
    if (spilling_ && spilled_ < kSpillRoom) {
      runs = &spill_[spilled_++];
      runs->entry = e;
    } else {
      spilling_ = false;
    }
    Superblock(StraddlingStore<Z>{window_, e & 0xFFFF, false, runs}, s_.Codebook1Base);
  }

  // The deferred pass. While the walk has met only straddling and hidden superblocks since
  // the restart record, the pass would decode exactly the straddling ones the walk kept the
  // runs of, and store those runs, each in its bank + 1: they are stored from where they
  // were kept, with the same bank switches, and the walk goes on where it stands. Else the
  // pass decodes the stream again.
  bool FinishStraddling() {
    if (!spilling_) return DeferredPass();
    s_.DeferredPending = false;
    for (uint32_t k = 0; k < spilled_; ++k) {
      const uint16_t bank = static_cast<uint16_t>((spill_[k].entry >> 16) + 1);
      if (bank != s_.CurrentBank) SwitchBank(bank);
      spill_[k].Store(window_);
    }
    return true;
  }

  // Replays the stream from the restart record and stores what lies past the bank end of
  // each straddling superblock, each in its bank + 1. Stops at the first superblock that
  // lies wholly in a bank (true: the walk goes on there, in the state it had) or at the
  // frame end (false).
  bool DeferredPass() {
    s_.DeferredPending = false;
    reader_.Restore(s_.Deferred.reader);
    s_.CodebookChoice = s_.Deferred.codebookChoice;
    s_.SuperblockIndex = s_.Deferred.superblockIndex;
    uint32_t base = s_.Deferred.step;
    for (;;) {
      const uint32_t step = base + ReadSkip();
      s_.Deferred.codebook1Base += size_t{step} << s_.Codebook1Depth;
      const uint32_t i = s_.SuperblockIndex + step;
      if (reader_.Overrun() || i >= s_.SuperblockCount) return false;
      s_.SuperblockIndex = i;
      const uint32_t e = table_.entries[i];
      if (e == kSuperblockDiscarded) {
        Superblock(NoStore{}, s_.Deferred.codebook1Base);
      } else if (e == kSuperblockLast) {
        return false;
      } else if ((e & 0xFFFF) <= G::kInBankLimit) {
        return true;
      } else {
        const uint16_t bank = static_cast<uint16_t>((e >> 16) + 1);
        if (bank != s_.CurrentBank) SwitchBank(bank);
        SpilledRuns<Z> runs;
        Superblock(StraddlingStore<Z>{window_, e & 0xFFFF, true, &runs}, s_.Deferred.codebook1Base);
      }
      if (reader_.Overrun()) return false;
      base = 1;
    }
  }

  // The three codebooks as a superblock reads them, by codebook choice (0 codebook 1 at the
  // superblock's own group, 1 codebook 0, 2 codebook 2): entry base, index mask and index
  // width (byte c of `depths`). Kept in locals while a superblock is painted, as painting
  // stores bytes that the compiler cannot tell apart from the decoder's state.
  struct References {
    const uint32_t* base[3];
    uint32_t mask[3];
    uint32_t depths;
  };

  References ReferencesOf(size_t codebook1Base) const {
    return {{s_.Codebook1 + 2 * codebook1Base, s_.Codebook0, s_.Codebook2},
            {s_.Codebook1Mask, s_.Codebook0Mask, s_.Codebook2Mask},
            uint32_t{s_.Codebook1Depth} | uint32_t{s_.Codebook0Depth} << 8 |
                uint32_t{s_.Codebook2Depth} << 16};
  }

  // The codebook choice after a choice code c (the reader's next two bits, the first lowest)
  // from choice `from`, in bits 2 (4 from + c): bit 0 of c clear keeps the choice, else bit
  // 1 = b moves 1 + b further along the cycle codebook 1, 0, 2.
  static constexpr uint32_t ChoiceCodes() {
    uint32_t after = 0;
    for (unsigned from = 0; from < 3; ++from) {
      for (unsigned c = 0; c < 4; ++c) {
        after |= ((c & 1) ? (from + 1 + (c >> 1)) % 3 : from) << (2 * (4 * from + c));
      }
    }
    return after;
  }
  static constexpr uint32_t kChoiceAfter = ChoiceCodes();

  // The remembered codebook as a reference reads it: kept in registers apart from the three,
  // so the common reference, which keeps the choice, looks nothing up by choice.
  struct Current {
    const uint32_t* base;
    uint32_t mask;
    unsigned bits;  // the bits of a reference that keeps the choice: its 0, then the index
    unsigned choice;
  };

  [[gnu::always_inline]] static Current CurrentOf(const References& refs, unsigned choice) {
    return {refs.base[choice], refs.mask[choice], 1 + ((refs.depths >> (8 * choice)) & 0xFF),
            choice};
  }

  // One codebook reference: the choice code (0: the remembered codebook; 1 then b: the
  // codebook 1 + b further along the cycle) and the index, read at one look. How many bits
  // it takes hangs on the choice, and the next field's position on that, so the choice and
  // its width come from registers rather than from memory.
  [[gnu::always_inline]] static const uint32_t* ReadEntry(BitReader::Look& l, Current& cur,
                                                          const References& refs) {
    const uint32_t bits = l.Peek();
    if (!(bits & 1)) [[likely]] {
      // The remembered codebook: its width is known before this field is read, so the next
      // field's position waits only on the one bit tested here (and the branch guesses it).
      l.Skip(cur.bits);
      return cur.base + 2 * size_t{(bits >> 1) & cur.mask};
    }
    // A two-bit code: 1, then which way along the cycle.
    cur = CurrentOf(refs, (kChoiceAfter >> (2 * (4 * cur.choice + (bits & 3)))) & 3);
    l.Skip(1 + cur.bits);
    return cur.base + 2 * size_t{(bits >> 2) & cur.mask};
  }

  // The superblock syntax: phase 1 (entries with macroblock masks), then phase 2 (a mask
  // built by the selector, one entry per macroblock) or phase 3 (a list of entries and
  // macroblock numbers).
  // The store, the reader, the codebook choice and the covered mask live in locals while
  // the superblock is read, and go back to the decoder's state at its end. Fields are cut
  // from a look at the stream taken afresh after each entry: what one look serves is at most
  // a phase-1 entry with its mask (49 bits), the two flag bits and the phase-2 selector with
  // its masks (22), a phase-2 entry (32), or a phase-3 stop bit, an entry and a macroblock
  // number (37).
  template <class Store>
  void Superblock(const Store store, size_t codebook1Base) {
    const References refs = ReferencesOf(codebook1Base);
    BitReader r = reader_;
    Current cur = CurrentOf(refs, s_.CodebookChoice);
    const uint32_t covered =
        SuperblockBody(store, refs, r, cur, (s_.FrameFlags & kPhase3Flag) != 0);
    reader_ = r;
    s_.CodebookChoice = static_cast<uint8_t>(cur.choice);
    s_.CoveredMask = covered;
  }

  // The superblock at reader `r` with the remembered codebook `cur`, both left after it;
  // says which macroblocks phase 1 covered, in the order of the mask bits.
  template <class Store>
  [[gnu::always_inline]] static uint32_t SuperblockBody(const Store store, const References& refs,
                                                        BitReader& r, Current& cur, bool phase3) {
    BitReader::Look l = r.LookAhead();
    uint32_t covered = 0;
    // Each loop below starts every entry from a fresh look, so the fields ahead of its
    // reference sit at bits the compiler knows.
    if (!l.Take(1)) {
      r.Advance(l);
      for (;;) {
        const Runs<Z> runs(ReadEntry(l, cur, refs));
        const uint32_t field = l.Take(17);
        r.Advance(l);
        covered |= field & 0xFFFF;
        PaintEach(store, field & 0xFFFF, runs);
        if (field & 0x10000) break;
      }
    }
    uint32_t painted = kRowMajor(covered);
    if (!l.Take(1)) {
      const uint32_t selector = l.Take(4);
      uint32_t v = 0;
      for (unsigned q = 0; q < 4; ++q) {
        v |= ((selector >> q) & 1 ? 0xFu : l.Take(4)) << (4 * q);
      }
      covered ^= v;
      painted |= kRowMajor(covered);
      // Entries come in the order of the macroblocks they fill.
      uint32_t m = kRowMajor(covered);
      if (m != 0) {
        r.Advance(l);
        do {
          const Runs<Z> runs(ReadEntry(l, cur, refs));
          r.Advance(l);
          store.Paint(static_cast<unsigned>(std::countr_zero(m)), runs);
          m &= m - 1;
        } while (m != 0);
      }
    } else if (phase3) {
      r.Advance(l);
      while (!l.Take(1)) {
        const Runs<Z> runs(ReadEntry(l, cur, refs));
        const unsigned n = l.Take(4);
        r.Advance(l);
        painted |= 1u << n;
        store.Paint(n, runs);
      }
    }
    r.Consume(l);
    if constexpr (requires { store.Finish(painted); }) store.Finish(painted);
    return covered;
  }

  Dec124VesaState<Z>& s_;
  BitReader reader_;
  const SuperblockTable& table_;
  uint8_t* window_ = nullptr;  // the window at s_.CurrentBank

  // The straddling superblocks since the restart record, with their runs past the bank
  // end: room for a whole row of the widest movie's superblocks, all cut by one bank end.
  static constexpr uint32_t kSpillRoom = 80;
  bool spilling_ = false;  // every one of them is kept below
  uint32_t spilled_ = 0;
  SpilledRuns<Z> spill_[kSpillRoom];
};

}  // namespace dec124
