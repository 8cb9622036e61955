// The pieces of the direct builds: bit reader, codebook entries, address table, window and
// bank switch, and frame-level cases that whole random frames rarely hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "movie/decoder/direct_bit_reader.h"
#include "movie/decoder/direct_codebook.h"
#include "movie/decoder/direct_decoder.h"
#include "movie/decoder/direct_store.h"
#include "movie/decoder/wide_entries.h"
#include "movie/video_decoder.h"
#include "pc/memory.h"
#include "tests/movie/audited_window.h"
#include "tests/support/guarded_memory.h"
#include "tools/format124_writer.h"

namespace {

using dec124::BitReader;
using tools::EntryRef;
using tools::FrameCode;
using tools::SuperblockCode;

TEST(DirectBitReader, ReadsFieldsLowestBitFirstAcrossWordEnds) {
  const uint8_t bytes[] = {0xF5, 0xFF, 0x07, 0x00};
  BitReader r(bytes, 4);
  EXPECT_EQ(r.Read(4), 5u);
  EXPECT_EQ(r.Read(15), 0x7FFFu);

  // A 12-bit field from bit 28: bits 28-31 of word 0, then bits 0-7 of word 1.
  const uint8_t split[] = {0, 0, 0, 0xA0, 0xBC, 0, 0, 0};
  BitReader s(split, 8);
  s.Read(28);
  EXPECT_EQ(s.Read(12), 0xBCAu);
  EXPECT_EQ(s.Save().word, 1u);
  EXPECT_EQ(s.Save().bit, 8u);

  // Ending exactly at a word end moves on to the next word at bit 0.
  BitReader t(split, 8);
  t.Read(20);
  t.Read(12);
  EXPECT_EQ(t.Save().word, 1u);
  EXPECT_EQ(t.Save().bit, 0u);
  EXPECT_EQ(t.Read(0), 0u);
  EXPECT_EQ(t.Save().bit, 0u);

  // A saved position reads the same fields again.
  BitReader u(split, 8);
  u.Read(3);
  const auto at = u.Save();
  const uint32_t a = u.Read(27), b = u.Read(9);
  u.Restore(at);
  EXPECT_EQ(u.Read(27), a);
  EXPECT_EQ(u.Read(9), b);
}

TEST(DirectBitReader, NeverReadsPastTheRecordAndSaysWhenAFieldRanOver) {
  const uint8_t bytes[] = {0x00, 0x00, 0x12};
  BitReader r(bytes, 2);  // the third byte lies past the record
  EXPECT_EQ(r.Read(16), 0u);
  EXPECT_FALSE(r.Overrun());
  EXPECT_EQ(r.Read(5), 0x1Fu);  // ones past the end, not the byte behind it
  EXPECT_TRUE(r.Overrun());
}

// Records of every short length, every starting bit up to well past the end, every field
// width: the fields (and the 32 bits a peek shows) are the record's bits one by one, ones past
// its end, whether the reader loads eight bytes at once or goes byte by byte near the end.
// Each record ends where inaccessible memory begins, so any load that reaches past it stops
// the program in every build.
TEST(DirectBitReader, FieldsAtEveryBitOfEveryShortRecordAreItsBits) {
  std::mt19937 rng(52);
  for (size_t size = 0; size <= 24; ++size) {
    testsupport::GuardedBytes guarded(size);
    ASSERT_NE(guarded.data(), nullptr) << "no guarded memory";
    uint8_t* const record = guarded.data();
    for (size_t b = 0; b < size; ++b) record[b] = static_cast<uint8_t>(rng());
    const auto bit = [&](size_t at) {
      return at < size * 8 ? record[at / 8] >> (at % 8) & 1u : 1u;
    };
    const auto plain = [&](size_t at, unsigned n) {
      uint32_t v = 0;
      for (unsigned k = 0; k < n; ++k) v |= bit(at + k) << k;
      return v;
    };
    for (size_t start = 0; start <= size * 8 + 40; ++start) {
      for (unsigned n = 0; n <= 32; ++n) {
        BitReader r(record, size);
        for (size_t left = start; left > 0;) {
          const unsigned step = static_cast<unsigned>(std::min<size_t>(left, 32));
          r.Skip(step);
          left -= step;
        }
        ASSERT_EQ(r.Peek(), plain(start, 32)) << size << " " << start;
        ASSERT_EQ(r.Read(n), plain(start, n)) << size << " " << start << " " << n;
        ASSERT_EQ(r.Overrun(), start + n > size * 8) << size << " " << start << " " << n;
        ASSERT_EQ(r.Peek(), plain(start + n, 32)) << size << " " << start << " " << n;
      }
    }
  }
}

// Long fields read in runs, from records of every length and every starting bit: the same
// fields and the same reader state after them as field by field, also where the run goes on
// past the loads that fit in the record and past the record's end.
TEST(DirectBitReader, RunsOfLongFieldsReadAsFieldByField) {
  std::mt19937 rng(34);
  for (size_t size = 0; size <= 24; ++size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    for (unsigned start = 0; start < 40; start += 3) {
      for (unsigned n : {33u, 34u, 56u}) {
        const uint64_t count = 1 + rng() % 6;
        BitReader one(bytes.data(), size), run(bytes.data(), size);
        one.Read(start % 32);
        one.Read(start - start % 32);
        run.Read(start % 32);
        run.Read(start - start % 32);
        std::vector<uint64_t> want, got;
        for (uint64_t i = 0; i < count; ++i) {
          const uint64_t low = one.Read(32);
          want.push_back(low | uint64_t{one.Read(n - 32)} << 32);
        }
        run.ReadFields(n, count, [&](uint64_t i, uint64_t bits) {
          EXPECT_EQ(i, got.size());
          got.push_back(bits & ((uint64_t{1} << n) - 1));
        });
        SCOPED_TRACE("size " + std::to_string(size) + " start " + std::to_string(start) + " n " +
                     std::to_string(n));
        EXPECT_EQ(got, want);
        EXPECT_EQ(run.Save().word, one.Save().word);
        EXPECT_EQ(run.Save().bit, one.Save().bit);
        EXPECT_EQ(run.Overrun(), one.Overrun());
        EXPECT_EQ(run.Read(7), one.Read(7));
      }
    }
  }
}

// Reads up to bit `start` in fields of at most 32 bits, the most one read takes.
void SkipTo(BitReader& r, unsigned start) {
  for (unsigned left = start; left > 0;) {
    const unsigned n = std::min(left, 32u);
    r.Read(n);
    left -= n;
  }
}

// Short fields cut from one look, from records of every length and every starting bit: the
// same fields, the same peeks (as far as the look holds bits) and the same reader state after them
// as read one by one, also where the look reaches past the record's end.
TEST(DirectBitReader, FieldsCutFromALookReadAsFieldByField) {
  std::mt19937 rng(57);
  for (size_t size = 0; size <= 20; ++size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    for (unsigned start = 0; start <= 8 * size + 9; ++start) {
      BitReader one(bytes.data(), size), cut(bytes.data(), size);
      SkipTo(one, start);
      SkipTo(cut, start);
      BitReader::Look look = cut.LookAhead();
      // Widths drawn at random up to 57 bits in all, and one run that uses all 57.
      unsigned left = 57;
      std::vector<unsigned> widths;
      while (left > 0) {
        const unsigned n = std::min(left, static_cast<unsigned>(rng() % 33));
        widths.push_back(n);
        left -= n;
        if (rng() % 4 == 0 && start % 2) break;
      }
      SCOPED_TRACE("size " + std::to_string(size) + " start " + std::to_string(start));
      for (unsigned n : widths) {
        // A peek shows the bits the look still holds, up to 32 of them.
        const unsigned shown = std::min(32u, 57 - look.Used());
        const uint32_t mask = shown == 32 ? ~0u : (1u << shown) - 1;
        EXPECT_EQ(look.Peek() & mask, one.Peek() & mask);
        EXPECT_EQ(look.Take(n), one.Read(n));
      }
      cut.Consume(look);
      EXPECT_EQ(cut.Save().word, one.Save().word);
      EXPECT_EQ(cut.Save().bit, one.Save().bit);
      EXPECT_EQ(cut.Overrun(), one.Overrun());
      // Advancing takes the bits cut and looks again from there.
      BitReader again(bytes.data(), size);
      SkipTo(again, start);
      BitReader::Look first = again.LookAhead();
      first.Take(widths.front());
      again.Advance(first);
      BitReader plain(bytes.data(), size);
      SkipTo(plain, start);
      plain.Read(widths.front());
      EXPECT_EQ(first.Used(), 0u);
      EXPECT_EQ(first.Take(29), plain.Read(29));
    }
  }
}

// Reads an entry's 30-bit colour field and makes the entry of pattern p, as two words:
// top left | top right << 16, bottom left | bottom right << 16.
template <dec124::Zoom Z, dec124::Pixels P>
void ReadEntryWords(BitReader& r, unsigned p, uint32_t* out) {
  const uint64_t e = dec124::EntryOf<Z, P>(p, r.Read(30));
  out[0] = static_cast<uint32_t>(e);
  out[1] = static_cast<uint32_t>(e >> 32);
}

TEST(DirectCodebook, EntriesStoreTheirPatternInTheBuildsPixelFormat) {
  // F5 FF 07 00 00: pattern 5, first colour 0x7FFF, second 0.
  const uint8_t bytes[] = {0xF5, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};
  uint32_t entry[2];
  BitReader r(bytes, sizeof bytes);
  ASSERT_EQ(r.Read(4), 5u);
  ReadEntryWords<dec124::Zoom::k2x, dec124::Pixels::k555>(r, 5, entry);
  EXPECT_EQ(entry[0], 0x7FFF0000u);
  EXPECT_EQ(entry[1], 0x7FFF0000u);
  EXPECT_EQ(r.Save().word * 32 + r.Save().bit, 34u);
  BitReader r565(bytes, sizeof bytes);
  r565.Read(4);
  ReadEntryWords<dec124::Zoom::k1x, dec124::Pixels::k565>(r565, 5, entry);
  EXPECT_EQ(entry[0], 0xFFFF0000u);
  EXPECT_EQ(entry[1], 0xFFFF0000u);
}

// Every pattern, both colours with all bits that matter, at every bit position of a word, in
// the four pixel forms; the next field starts exactly 30 bits after the colours.
TEST(DirectCodebook, EveryPatternAtEveryBitPositionInEveryBuild) {
  using dec124::Pixels;
  using dec124::Zoom;
  using Reader = void (*)(BitReader&, unsigned, uint32_t*);
  struct Build {
    Reader read;
    bool is565, is2x;
  };
  const Build builds[] = {
      {ReadEntryWords<Zoom::k2x, Pixels::k555>, false, true},
      {ReadEntryWords<Zoom::k2x, Pixels::k565>, true, true},
      {ReadEntryWords<Zoom::k1x, Pixels::k555>, false, false},
      {ReadEntryWords<Zoom::k1x, Pixels::k565>, true, false},
  };
  for (unsigned start = 0; start < 32; ++start) {
    for (unsigned p = 0; p < 16; ++p) {
      const tools::Entry124 e{static_cast<uint8_t>(p), static_cast<uint16_t>(0x4210 + p * 97),
                              static_cast<uint16_t>(0x3DEF ^ (start * 331))};
      tools::BitWriter w;
      w.Put(0xFFFFFFFF, start);
      w.Put(e.first, 15);
      w.Put(e.second, 15);
      w.Put(0x5, 3);  // the next field
      const auto bytes = w.Bytes();
      for (const Build& b : builds) {
        BitReader r(bytes.data(), bytes.size());
        r.Read(start);
        uint32_t entry[2];
        b.read(r, p, entry);
        const auto px = tools::EntryPixels(e, b.is565, b.is2x);
        EXPECT_EQ(entry[0], px[0] | uint32_t{px[1]} << 16) << start << " " << p;
        EXPECT_EQ(entry[1], px[2] | uint32_t{px[3]} << 16) << start << " " << p;
        EXPECT_EQ(r.Read(3), 5u);
      }
    }
  }
}

// Entries read four at a time where the processor can, against the same entries made one by
// one, in the three forms the direct builds use: from every bit of two bytes, with the record
// ending at every byte through three groups of four. What is read lies inside the record
// (which ends where inaccessible memory begins, so a load past it stops the program in every
// build), is right, and nothing after it is written.
TEST(DirectCodebook, FourAtATimeEntriesMatchOneByOneAtEveryBitAndRecordEnd) {
  using dec124::EntryForm;
  using dec124::Pixels;
  using dec124::Zoom;
  if (!dec124::WideEntriesUsable()) GTEST_SKIP() << "the processor has no 256-bit vectors";
  struct Form {
    EntryForm::Kind kind;
    uint64_t (*one)(unsigned, uint32_t);
  };
  const Form forms[] = {
      {EntryForm::k555,
       [](unsigned p, uint32_t f) { return dec124::EntryOf<Zoom::k1x, Pixels::k555>(p, f); }},
      {EntryForm::k565,
       [](unsigned p, uint32_t f) { return dec124::EntryOf<Zoom::k1x, Pixels::k565>(p, f); }},
      {EntryForm::k565Doubled,
       [](unsigned p, uint32_t f) { return dec124::EntryOf<Zoom::k2x, Pixels::k565>(p, f); }},
  };
  constexpr size_t kCount = 12;
  std::mt19937 rng(136);
  for (const Form& form : forms) {
    for (unsigned start = 0; start < 16; ++start) {
      for (size_t size = 0; size <= (start + 34 * kCount) / 8 + 8; ++size) {
        testsupport::GuardedBytes guarded(size);
        ASSERT_NE(guarded.data(), nullptr) << "no guarded memory";
        uint8_t* const record = guarded.data();
        for (size_t b = 0; b < size; ++b) record[b] = static_cast<uint8_t>(rng());
        std::vector<uint32_t> out(2 * kCount, 0xDEADBEEF);
        const size_t done = dec124::ReadEntriesWide(record, size, start, kCount, out.data(),
                                                    EntryForm{.kind = form.kind});
        SCOPED_TRACE("form " + std::to_string(form.kind) + " start " + std::to_string(start) +
                     " size " + std::to_string(size));
        ASSERT_LE(done, kCount);
        ASSERT_TRUE(done == 0 || start + 34 * done <= 8 * size) << done;
        for (size_t i = 0; i < kCount; ++i) {
          uint32_t want[2] = {0xDEADBEEF, 0xDEADBEEF};
          if (i < done) {
            uint64_t bits = 0;
            for (unsigned k = 0; k < 34; ++k) {
              const size_t at = start + 34 * i + k;
              bits |= uint64_t{(record[at / 8] >> (at % 8)) & 1u} << k;
            }
            const uint64_t e = form.one(bits & 0xF, static_cast<uint32_t>(bits >> 4));
            want[0] = static_cast<uint32_t>(e);
            want[1] = static_cast<uint32_t>(e >> 32);
          }
          ASSERT_EQ(out[2 * i], want[0]) << "entry " << i << " of " << done;
          ASSERT_EQ(out[2 * i + 1], want[1]) << "entry " << i << " of " << done;
        }
      }
    }
  }
}

// The runs a straddling superblock keeps for the next bank, stored there row by row (whole
// rows at once) against the same runs stored one by one where the geometry puts them: at
// every superblock offset past the in-bank limit, in both zooms, all of the runs past the
// bank end, random sets of them and sets of whole and partial rows. Nothing else in the
// bank changes.
template <dec124::Zoom Z>
void StoreKeptRunsAsOneByOne() {
  using G = dec124::Geometry<Z>;
  std::mt19937 rng(32);
  std::vector<uint8_t> stored(dec124::kBankSize), want(dec124::kBankSize);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = want[i] = static_cast<uint8_t>(rng());
  // Superblocks start on 16-byte cells.
  for (uint32_t offset = (G::kInBankLimit + 16) & ~15u; offset < dec124::kBankSize; offset += 16) {
    dec124::SpilledRuns<Z> runs;
    runs.entry = offset;
    uint32_t past = 0;  // the runs that lie past the bank end
    for (unsigned r = 0; r < 32; ++r) {
      if (offset + G::RunOffset(r % 4 + 4 * (r / 8), (r / 4) % 2) >= dec124::kBankSize) {
        past |= 1u << r;
      }
    }
    for (int pick = 0; pick < 4; ++pick) {
      uint32_t rows = 0;
      for (unsigned j = 0; j < 8; ++j)
        rows |= (rng() % 2 ? 0xFu : static_cast<uint32_t>(rng() % 16)) << (4 * j);
      runs.written = past & (pick == 0 ? ~0u : pick == 1 ? static_cast<uint32_t>(rng()) : rows);
      for (auto& run : runs.run) {
        for (uint8_t& byte : run) byte = static_cast<uint8_t>(rng());
      }
      runs.Store(stored.data());
      for (unsigned r = 0; r < 32; ++r) {
        if ((runs.written >> r) & 1) {
          const uint32_t at =
              offset - dec124::kBankSize + (r % 4) * G::kColumnStep + (r / 4) * G::kRowStep;
          std::memcpy(want.data() + at, runs.run[r], G::kRunBytes);
        }
      }
      ASSERT_EQ(stored, want) << "offset " << offset << " runs " << runs.written;
    }
  }
}

TEST(DirectStore, KeptRunsStoreInTheNextBankAsOneByOne) {
  StoreKeptRunsAsOneByOne<dec124::Zoom::k1x>();
  StoreKeptRunsAsOneByOne<dec124::Zoom::k2x>();
}

using testmovie::NewDecoder;

TEST(DirectBlockTable, PlacesMoviesByTheZoomsRules) {
  constexpr uint32_t D = kSuperblockDiscarded, L = kSuperblockLast;
  struct Case {
    const char* what;
    bool is2x;
    uint32_t w, h;
    int32_t left, top, clipLeft, clipTop;
    uint32_t clipW, clipH, flags;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // index, entry
  };
  const Case cases[] = {
      {"2x top 0 starts on row 16",
       true,
       320,
       240,
       0,
       0,
       0,
       0,
       640,
       480,
       1,
       {{0, 0x5000}, {28 * 40 + 39, 58 * 10240 + 78 * 16}, {29 * 40, L}, {29 * 40 + 39, L}}},
      {"2x top 8", true, 16, 16, 0, 8, 0, 0, 640, 480, 1, {{0, 16 * 1280}}},
      {"2x top 9", true, 16, 16, 0, 9, 0, 0, 640, 480, 1, {{0, 32 * 1280}}},
      {"2x top -8", true, 16, 16, 0, -8, 0, 0, 640, 480, 1, {{0, 0}}},
      {"2x top -23", true, 16, 16, 0, -23, 0, 0, 640, 480, 1, {{0, 0}}},
      {"2x top -24 is above the screen", true, 16, 32, 0, -24, 0, 0, 640, 480, 1, {{0, D}, {2, 0}}},
      {"2x left 7", true, 16, 16, 7, -8, 0, 0, 640, 480, 1, {{0, 0}}},
      {"2x left 8", true, 16, 16, 8, -8, 0, 0, 640, 480, 1, {{0, 32}}},
      {"2x left -9 off screen", true, 32, 8, -9, -8, 0, 0, 640, 480, 1, {{0, D}, {1, 0}}},
      {"2x clip width under 8 is 40 cells",
       true,
       720,
       8,
       0,
       -8,
       16,
       0,
       7,
       480,
       1,
       {{0, D}, {1, 32}, {20, 640}, {21, L}}},
      {"2x bank 4 in-bank and bank 3 straddling",
       true,
       320,
       240,
       0,
       -8,
       0,
       0,
       640,
       480,
       1,
       {{15 * 40 + 39, 0x4B4E0}, {12 * 40, 0x3C000}}},
      {"1:1 left -16",
       false,
       64,
       16,
       -16,
       0,
       0,
       0,
       640,
       480,
       1,
       {{0, D}, {1, D}, {2, 0}, {8, D}, {9, D}, {10, 10240}, {15, 10240 + 80}}},
      {"1:1 left 600",
       false,
       64,
       16,
       600,
       0,
       0,
       0,
       640,
       480,
       1,
       {{4, 79 * 16},
        {5, D},
        {7, D},
        {8, 10240 + 75 * 16},
        {12, 10240 + 79 * 16},
        {13, L},
        {15, L}}},
      {"1:1 hole",
       false,
       32,
       16,
       0,
       0,
       8,
       0,
       16,
       8,
       0,
       {{0, 0}, {1, D}, {2, D}, {3, 48}, {4, 10240}, {5, 10256}}},
      {"nothing drawn", false, 16, 8, 640, 0, 0, 0, 640, 480, 1, {{0, L}, {1, L}}},
      {"1:1 bank 4 in-bank and bank 1 straddling",
       false,
       640,
       480,
       0,
       0,
       0,
       0,
       640,
       480,
       1,
       {{31 * 80 + 79, 0x4DCF0}, {12 * 80, 0x1E000}}},
  };
  for (const Case& c : cases) {
    auto d = NewDecoder(c.w, c.h, c.is2x);
    const DirectBuild& b = ChooseDirectBuild(15, c.is2x ? kVideoDoubleSize : 0);
    ASSERT_TRUE(b.BuildBlockTable(c.w, c.h, c.left, c.top, c.clipLeft, c.clipTop, c.clipW, c.clipH,
                                  c.flags, *d->table))
        << c.what;
    EXPECT_EQ(d->table->width, c.w / 8) << c.what;
    EXPECT_EQ(d->table->height, c.h / 8) << c.what;
    for (const auto& [i, e] : c.entries)
      EXPECT_EQ(d->table->entries.at(i), e) << c.what << " " << i;
  }
}

TEST(DirectBlockTable, RefusesMoviesWithNoSuperblocksOrMoreThanTheTableHolds) {
  auto d = NewDecoder(64, 64, false);
  d->table->entries.assign(d->table->entries.size(), 0x1234);
  const DirectBuild& b = ChooseDirectBuild(16, 0);
  EXPECT_FALSE(b.BuildBlockTable(7, 64, 0, 0, 0, 0, 640, 480, 1, *d->table));
  EXPECT_FALSE(b.BuildBlockTable(64, 4, 0, 0, 0, 0, 640, 480, 1, *d->table));
  EXPECT_FALSE(b.BuildBlockTable(72, 64, 0, 0, 0, 0, 640, 480, 1, *d->table));
  EXPECT_EQ(d->table->width, 0u);
  EXPECT_EQ(d->table->entries[0], 0x1234u);
  EXPECT_TRUE(b.BuildBlockTable(64, 64, 0, 0, 0, 0, 640, 480, 1, *d->table));
}

TEST(DirectWindow, BankSwitchMovesTheChosenWindowInGranules) {
  struct Case {
    uint32_t flag, granularity, bank;
    uint16_t window;
    uint32_t position;
  };
  const Case cases[] = {
      {1, 65536, 3, 0, 3},        {1, 4096, 3, 0, 48},       {0, 65536, 2, 1, 2},
      {0x10000, 4096, 9, 1, 144}, {0x10001, 1024, 1, 0, 64},
  };
  using SetBank = void (*)(uint32_t);
  struct Build {
    void (*setWindow)(uint32_t, uint32_t);
    SetBank setBank;
  };
  const Build builds[] = {{Dec124Vesa2x555_SetWindow, Dec124Vesa2x555_SetBank},
                          {Dec124Vesa2x565_SetWindow, Dec124Vesa2x565_SetBank},
                          {Dec124Vesa1x555_SetWindow, Dec124Vesa1x555_SetBank},
                          {Dec124Vesa1x565_SetWindow, Dec124Vesa1x565_SetBank}};
  for (const Case& c : cases) {
    testmovie::AuditedWindow audit(c.granularity, 1);
    for (const Build& b : builds) {
      b.setWindow(c.flag, c.granularity);
      b.setBank(c.bank);
      ASSERT_FALSE(audit.calls().empty());
      EXPECT_EQ(audit.calls().back().window, c.window) << c.flag;
      EXPECT_EQ(audit.calls().back().position, c.position) << c.granularity;
      EXPECT_EQ(pc::VideoWindowOffset(), c.bank * 65536);
    }
  }
}

TEST(DirectBuilds, ChosenByDepthAndTheDoubleSizeFlag) {
  struct Case {
    int32_t depth;
    uint32_t flags;
    decltype(&Dec124Vesa2x555_DecodeFrame) decode;
  };
  const Case cases[] = {{15, 0x45, Dec124Vesa2x555_DecodeFrame},
                        {16, 0x45, Dec124Vesa2x565_DecodeFrame},
                        {15, 0x05, Dec124Vesa1x555_DecodeFrame},
                        {16, 0x05, Dec124Vesa1x565_DecodeFrame},
                        {8, 0x40, Dec124Vesa2x565_DecodeFrame}};
  for (const Case& c : cases) EXPECT_EQ(ChooseDirectBuild(c.depth, c.flags).DecodeFrame, c.decode);
}

TEST(DirectDecoderRecord, CodebooksStartAsThePresetAtTheirCapacity) {
  for (uint32_t flags : {0u, kVideoDoubleCodebooks}) {
    std::unique_ptr<RplVideoDecoder> d;
    ASSERT_EQ(RPL_VideoNewDecoder(d, flags), 0);
    const size_t scale = flags ? 2 : 1;
    EXPECT_EQ(d->codebookState.codebooks[0].size(), 16384 * scale);
    EXPECT_EQ(d->codebookState.codebooks[1].size(), 76800 * scale);
    EXPECT_EQ(d->codebookState.codebooks[2].size(), 262144 * scale);
    EXPECT_EQ(d->codebookState.codebooks[2].back(), 0x0000FFFFu);
    EXPECT_EQ(d->codebookState.depths, (std::array<uint8_t, 3>{0, 0, 0}));
    ASSERT_EQ(RPL_VideoAllocBlockMap(*d, 4008), 0);
    EXPECT_EQ(d->table->entries.size(), 1000u);
    RPL_VideoFreeDecoder(d);
    EXPECT_EQ(d, nullptr);
  }
}

// A one-superblock 1:1 movie at the screen's top left.
struct SmallMovie {
  std::unique_ptr<RplVideoDecoder> d = NewDecoder(8, 8, false);
  SmallMovie() {
    EXPECT_TRUE(Dec124Vesa1x555_BuildBlockTable(8, 8, 0, 0, 0, 0, 640, 480, 1, *d->table));
  }
  bool Decode(const std::vector<uint8_t>& record) {
    return Dec124Vesa1x555_DecodeFrame(record, pc::kVideoWindowBase, d->codebookState, *d->table);
  }
};

std::vector<uint8_t> Record(const FrameCode& f, uint32_t count = 1) {
  tools::Depths124 depths{};
  return tools::WriteFrame124(f, count, depths);
}

FrameCode PaintAll(uint8_t book, uint32_t index) {
  FrameCode f;
  f.superblocks = {SuperblockCode{.index = 0, .phase1 = {{EntryRef{book, index}, 0xFFFF}}}};
  return f;
}

TEST(DirectDecoder, FramesWithoutPictureBitsChangeNothing) {
  testmovie::AuditedWindow audit(65536, 3);
  SmallMovie m;
  FrameCode f = PaintAll(0, 0);
  f.pictureFlags = 0;
  f.codebook0 = {{2, std::vector<tools::Entry124>(4, {0, 0x1111, 0})}};
  const auto before = audit.Screen();
  auto record = tools::WriteFrame124(PaintAll(0, 0), 1, m.d->codebookState.depths);
  // The same stream behind flags with no picture bit but a codebook-0 replacement.
  record[0] = 0;
  record[1] = 0;
  record[2] = 0x02;
  record[3] = 0;
  EXPECT_TRUE(m.Decode(record));
  EXPECT_EQ(testmovie::VideoDifference(before), "");
  EXPECT_TRUE(audit.calls().empty());
  EXPECT_EQ(m.d->codebookState.codebooks[0][0], 0x0000FFFFu);
}

TEST(DirectDecoder, RefusesCodebooksPastTheirCapacityAndKeepsDepthsThatFit) {
  struct Case {
    const char* what;
    FrameCode frame;
    uint32_t superblocks;
    tools::Depths124 depthsAfter;
  };
  auto entries = [](size_t n) { return std::vector<tools::Entry124>(n, {0, 0x2222, 0}); };
  FrameCode big0;
  big0.codebook0 = {{14, entries(1u << 14)}};
  FrameCode big1;
  big1.codebook0 = {{3, entries(8)}};
  big1.codebook1 = {{6, entries(64 * 1000)}};
  FrameCode big2;
  big2.codebook2 = entries(131073);
  const Case cases[] = {
      {"codebook 0 depth 14", big0, 1, {0, 0, 0}},
      {"codebook 1 of 64 entries for 1000 superblocks", big1, 1000, {3, 0, 0}},
      {"codebook 2 of 131073 entries", big2, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    testmovie::AuditedWindow audit(65536, 3);
    auto d = NewDecoder(c.superblocks * 8, 8, false);
    ASSERT_TRUE(
        Dec124Vesa1x555_BuildBlockTable(c.superblocks * 8, 8, 0, 0, 0, 0, 640, 480, 1, *d->table));
    tools::Depths124 depths{};
    const auto record = tools::WriteFrame124(c.frame, c.superblocks, depths);
    EXPECT_FALSE(
        Dec124Vesa1x555_DecodeFrame(record, pc::kVideoWindowBase, d->codebookState, *d->table))
        << c.what;
    EXPECT_EQ(d->codebookState.depths, c.depthsAfter) << c.what;
    // Nothing was written into the refused codebook.
    for (size_t b = 0; b < 3; ++b) {
      if (c.depthsAfter[b] == 0) {
        EXPECT_EQ(d->codebookState.codebooks[b][0], 0x0000FFFFu) << c.what;
      }
    }
  }
}

TEST(DirectDecoder, StreamsCutShortStopAtTheRecordEnd) {
  testmovie::AuditedWindow audit(65536, 5);
  SmallMovie m;
  FrameCode f;
  f.codebook2 = std::vector<tools::Entry124>{{0, 0x1234, 0}, {15, 0, 0x4321}};
  f.superblocks = {SuperblockCode{.index = 0,
                                  .tail = SuperblockCode::Tail::kPhase2,
                                  .phase2Mask = 0xFFFF,
                                  .selectorHint = 0xF,
                                  .phase2 = std::vector<EntryRef>(16, EntryRef{2, 1})}};
  const auto whole = Record(f);
  // 20 + 2 x 34 bits of codebook, skip, 1 + 1 + 4 bits of superblock head, 16 references
  // of 2 + 1 bits (first) and 1 + 1 bits, then the closing skip code.
  const size_t superblockEnd = 20 + 68 + 1 + 6 + 3 + 15 * 2;
  struct Case {
    size_t streamBits;
    bool whole;
  };
  for (const Case& c : {Case{superblockEnd - 8, false}, Case{superblockEnd, true}}) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 8 + (c.streamBits + 7) / 8);
    // Bits past the cut inside its last byte belong to the next field; clear them.
    if (c.streamBits % 8) cut.back() &= static_cast<uint8_t>((1u << (c.streamBits % 8)) - 1);
    EXPECT_EQ(m.Decode(cut), c.whole) << c.streamBits;
  }
  // A record too short for its flags and length words is refused outright.
  EXPECT_FALSE(m.Decode({0x00, 0x00, 0x80, 0x00}));
  // Cut just before the closing skip code, the superblock is whole on screen.
  EXPECT_EQ(pc::Read16(pc::kVideoWindowBase + 7 * 1280 + 14), 0x4321);
}

TEST(DirectDecoder, ACountOfZeroKeepsCodebookTwoAndItsDepth) {
  testmovie::AuditedWindow audit(65536, 6);
  SmallMovie m;
  FrameCode first;
  first.codebook2 = std::vector<tools::Entry124>{{0, 0x0101, 0}, {0, 0x0202, 0}, {0, 0x0303, 0}};
  tools::Depths124 depths{};
  EXPECT_TRUE(m.Decode(tools::WriteFrame124(first, 1, depths)));
  FrameCode second = PaintAll(2, 2);
  second.codebook2 = std::vector<tools::Entry124>{};
  EXPECT_TRUE(m.Decode(tools::WriteFrame124(second, 1, depths)));
  EXPECT_EQ(m.d->codebookState.depths[2], 2);
  EXPECT_EQ(pc::Read16(pc::kVideoWindowBase), 0x0303);
  // An index past the last replacement's count reads what the codebook held before.
  FrameCode third;
  third.codebook2 = std::vector<tools::Entry124>{{0, 0x0707, 0}};
  third.superblocks = PaintAll(2, 1).superblocks;
  EXPECT_TRUE(m.Decode(tools::WriteFrame124(third, 1, depths)));
  EXPECT_EQ(pc::Read16(pc::kVideoWindowBase), 0x0202);
}

TEST(DirectDecoder, EveryFrameSwitchesToItsFirstBankAgain) {
  testmovie::AuditedWindow audit(65536, 7);
  SmallMovie m;
  Dec124Vesa1x555_SetWindow(1, 65536);
  EXPECT_TRUE(m.Decode(Record(PaintAll(1, 0))));
  EXPECT_TRUE(m.Decode(Record(PaintAll(1, 0))));
  ASSERT_EQ(audit.calls().size(), 2u);
  EXPECT_EQ(audit.calls()[1].position, 0u);
}

// Gaps at each end of every skip-code length (1, 4, 11 and 23 bits) between painted
// superblocks of a full-screen 1:1 movie: each lands on its own superblock, nothing else
// changes.
TEST(DirectDecoder, SkipCodesOfEveryLengthReachTheirSuperblocks) {
  testmovie::AuditedWindow audit(65536, 10);
  auto d = NewDecoder(640, 480, false);
  Dec124Vesa1x555_SetWindow(1, 65536);
  ASSERT_TRUE(Dec124Vesa1x555_BuildBlockTable(640, 480, 0, 0, 0, 0, 640, 480, 1, *d->table));
  const uint32_t gaps[] = {0, 1, 7, 8, 134, 135, 4230};
  FrameCode f;
  f.codebook0 = {{3, {}}};
  auto want = audit.Screen();
  uint32_t index = 0;
  for (uint32_t k = 0; k <= std::size(gaps); ++k) {
    if (k > 0) index += gaps[k - 1] + 1;
    const uint16_t colour = static_cast<uint16_t>(0x0421 * (k + 1));
    f.codebook0->second.push_back({0, colour, 0});
    f.superblocks.push_back(SuperblockCode{.index = index, .phase1 = {{EntryRef{0, k}, 0xFFFF}}});
    const uint32_t x = 8 * (index % 80), y = 8 * (index / 80);
    for (uint32_t row = 0; row < 8; ++row) {
      for (uint32_t px = 0; px < 8; ++px) {
        want[(y + row) * 1280 + 2 * (x + px)] = static_cast<uint8_t>(colour);
        want[(y + row) * 1280 + 2 * (x + px) + 1] = static_cast<uint8_t>(colour >> 8);
      }
    }
  }
  ASSERT_LT(index, 80u * 60);
  tools::Depths124 depths{};
  EXPECT_TRUE(Dec124Vesa1x555_DecodeFrame(tools::WriteFrame124(f, 80 * 60, depths),
                                          pc::kVideoWindowBase, d->codebookState, *d->table));
  EXPECT_EQ(testmovie::VideoDifference(want), "");
}

// The in-bank limit itself is in-bank: drawn in its bank with one switch. One byte above it
// the superblock takes the straddling way, whose deferred pass switches to the next bank at
// the frame end although every run began before the bank end. The table is made by hand:
// no table the builds make holds these offsets.
TEST(DirectDecoder, TheInBankLimitIsInBankAndOneAboveItStraddles) {
  struct Case {
    uint32_t offset;
    std::vector<uint32_t> banks;
  } cases[] = {{46322, {0}}, {46323, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    testmovie::AuditedWindow audit(65536, 9);
    auto d = NewDecoder(8, 8, true);
    d->table->width = d->table->height = 1;
    d->table->entries[0] = c.offset;
    Dec124Vesa2x555_SetWindow(1, 65536);
    auto want = audit.Screen();
    FrameCode f = PaintAll(0, 0);
    f.codebook0 = {{0, {tools::Entry124{0, 0x2468, 0}}}};
    EXPECT_TRUE(
        Dec124Vesa2x555_DecodeFrame(Record(f), pc::kVideoWindowBase, d->codebookState, *d->table));
    // Eight source rows on every other screen row, each 8 pixels doubled: 32 bytes.
    for (uint32_t row = 0; row < 8; ++row) {
      for (uint32_t b = 0; b < 32; b += 2) {
        want[c.offset + row * 2560 + b] = 0x68;
        want[c.offset + row * 2560 + b + 1] = 0x24;
      }
    }
    EXPECT_EQ(testmovie::VideoDifference(want), "");
    std::vector<uint32_t> banks;
    for (const auto& call : audit.calls()) banks.push_back(call.position);
    EXPECT_EQ(banks, c.banks);
  }
}

// A 2x superblock at in-bank offset 0xF4E0 (cell 78, 6: screen row 48) shows only its top
// macroblock row until the deferred pass has switched to the next bank; then all of it.
TEST(DirectDecoder, AStraddlingSuperblockIsFinishedInTheNextBank) {
  testmovie::AuditedWindow audit(65536, 8);
  auto d = NewDecoder(320, 240, true);
  Dec124Vesa2x555_SetWindow(1, 65536);
  ASSERT_TRUE(Dec124Vesa2x555_BuildBlockTable(320, 240, 0, -8, 0, 0, 640, 480, 1, *d->table));
  ASSERT_EQ(d->table->entries[3 * 40 + 39], 0xF4E0u);
  const auto before = audit.Screen();
  std::vector<std::vector<uint8_t>> seen;
  audit.OnBankCall([&] { seen.push_back(audit.Screen()); });
  FrameCode f;
  f.codebook0 = {{0, {tools::Entry124{0, 0x1357, 0}}}};
  f.superblocks = {SuperblockCode{.index = 3 * 40 + 39, .phase1 = {{EntryRef{0, 0}, 0xFFFF}}}};
  tools::Depths124 depths{};
  ASSERT_TRUE(Dec124Vesa2x555_DecodeFrame(tools::WriteFrame124(f, 1200, depths),
                                          pc::kVideoWindowBase, d->codebookState, *d->table));
  ASSERT_EQ(seen.size(), 2u);  // bank 0 for the first pass, bank 1 for the rest
  auto rowWritten = [](const std::vector<uint8_t>& screen, uint32_t row) {
    return screen[row * 1280 + 1248] == 0x57 && screen[row * 1280 + 1279] == 0x13;
  };
  // Screen rows 48 to 63; the bank ends inside row 51.
  for (uint32_t row = 48; row < 64; ++row) {
    SCOPED_TRACE(row);
    const bool even = row % 2 == 0;
    EXPECT_EQ(rowWritten(seen[1], row), even && row < 52);
    EXPECT_EQ(rowWritten(audit.Screen(), row), even);
    if (!even) {
      EXPECT_EQ(audit.Screen()[row * 1280 + 1250], before[row * 1280 + 1250]);
    }
  }
}

}  // namespace
