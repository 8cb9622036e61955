/*
 * Fills video memory with seeded noise, serves the bank-switch call of interrupt 0x10 while
 * logging each call, and works out what a decoder's drawing should leave behind. A test builds the
 * window first and takes Screen's copy before anything is drawn, so that DrawExpected can paint
 * the expected pixels over the same noise. The difference functions then compare that copy with
 * live video memory, where a stray write shows up against the noise. ExpectedBanks predicts the
 * bank order from the superblock table alone.
 */
#include "tests/movie/audited_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/interrupts.h"
#include "pc/memory.h"

namespace testmovie {

namespace {

// A cheap generator: the pattern only has to be unlikely to be written by chance.
uint64_t XorShift(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// One noise pattern the size of video memory, made once: every window then starts from it
// turned by its own seed, a word at a time, so each test's memory still differs in every
// byte while costing a copy instead of a generator step per byte.
const std::vector<uint64_t>& Noise() {
  static const std::vector<uint64_t> noise = [] {
    std::vector<uint64_t> words(pc::kVideoMemorySize / sizeof(uint64_t));
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint64_t& w : words) w = XorShift(x);
    return words;
  }();
  return noise;
}

// Eight bytes none of which is 0, so that turning the noise by them changes every byte.
uint64_t SeedWord(uint32_t seed) {
  // The + 1 keeps seed 0 from giving a zero state, which XorShift could never leave.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  uint64_t word = 0;
  for (int b = 0; b < 8; ++b) word |= uint64_t{1 + XorShift(x) % 255} << (8 * b);
  return word;
}

}  // namespace

AuditedWindow::AuditedWindow(uint32_t granularity, uint32_t seed) : granularity_(granularity) {
  const std::vector<uint64_t>& noise = Noise();
  const uint64_t turn = SeedWord(seed);
  const auto video = pc::VideoMemory();
  for (size_t i = 0; i < noise.size(); ++i) {
    const uint64_t w = noise[i] ^ turn;
    std::memcpy(video.data() + 8 * i, &w, sizeof w);
  }
  pc::SetVideoWindowOffset(0);
  // The handler holds this, so the object must stay alive and in place while the interrupt can
  // still be raised.
  pc::SetInterruptHandler(0x10, [this](pc::Regs& r, pc::SRegs&, bool) {
    // Only AX=4F05h with BH=0, the VBE call that sets a window's position, is served; anything
    // else gets 014Fh, the VBE status for a failed call.
    if ((r.eax & 0xFFFF) != 0x4F05 || (r.ebx & 0xFF00) != 0) {
      r.eax = 0x014F;
      return;
    }
    // The hook runs before the move, so it still sees the old bank mapped and the log without this
    // call.
    if (onBankCall_) onBankCall_();
    calls_.push_back({static_cast<uint16_t>(r.ebx & 0xFF), r.edx & 0xFFFF});
    // Either window number moves the one shared offset; the number is only logged, for
    // BanksForwardThrough to check.
    pc::SetVideoWindowOffset((r.edx & 0xFFFF) * granularity_);
    r.eax = 0x004F;
  });
}

std::vector<uint8_t> AuditedWindow::Screen() const {
  const auto video = pc::VideoMemory();
  return std::vector<uint8_t>(video.begin(), video.end());
}

// Staying at a position is allowed: 0, 1, 1, 2 passes, while 0, 2, 1 fails at call 2. An empty log
// passes, and why is written only on failure.
bool AuditedWindow::BanksForwardThrough(uint16_t window, std::string& why) const {
  for (size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].window != window) {
      why = "call " + std::to_string(i) + " moved window " + std::to_string(calls_[i].window);
      return false;
    }
    if (i > 0 && calls_[i].position < calls_[i - 1].position) {
      why = "call " + std::to_string(i) + " moved back to " + std::to_string(calls_[i].position);
      return false;
    }
  }
  return true;
}

void DrawExpected(std::vector<uint8_t>& screen, const SuperblockTable& table,
                  const tools::Format124Model& model, bool is565, bool is2x) {
  const uint32_t count = table.width * table.height;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = table.entries[i];
    if (e == kSuperblockLast) break;
    if (e == kSuperblockDiscarded) continue;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        const auto px = model.Pixel(i % table.width * 8 + x, i / table.width * 8 + y, is565, is2x);
        if (!px) continue;
        // An entry is the byte offset of its superblock's top left corner, in rows of 1280 bytes.
        // At 2x a pixel is written twice side by side, on every other row only: with e = 0, x = 1,
        // y = 1 it lands at 2564 and 2566, and the rows between keep their noise.
        const uint32_t at = is2x ? e + 2 * y * 1280 + 4 * x : e + y * 1280 + 2 * x;
        for (uint32_t copy = 0; copy < (is2x ? 2u : 1u); ++copy) {
          screen.at(at + 2 * copy) = static_cast<uint8_t>(*px);
          screen.at(at + 2 * copy + 1) = static_cast<uint8_t>(*px >> 8);
        }
      }
    }
  }
}

namespace {

std::string DifferenceIn(const std::vector<uint8_t>& want, size_t from, size_t to) {
  const auto got = pc::VideoMemory();
  if (std::memcmp(got.data() + from, want.data() + from, to - from) == 0) return "";
  for (size_t i = from; i < to; ++i) {
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "row %zu, byte %zu: got %02x, want %02x", i / 1280, i % 1280,
                    got[i], want[i]);
      return text;
    }
  }
  return "";
}

}  // namespace

std::string VideoDifference(const std::vector<uint8_t>& want) {
  if (want.size() != pc::VideoMemory().size()) return "sizes differ";
  return DifferenceIn(want, 0, want.size());
}

std::string VideoDifferenceInWindows(const std::vector<uint8_t>& want,
                                     const std::vector<uint32_t>& offsets) {
  if (want.size() != pc::VideoMemory().size()) return "sizes differ";
  for (const uint32_t offset : offsets) {
    const size_t from = std::min<size_t>(offset, want.size());
    // Widening offset first keeps the sum from wrapping at 32 bits; an offset past the end gives
    // an empty range, which counts as equal.
    const size_t to = std::min<size_t>(size_t{offset} + pc::kVideoWindowSize, want.size());
    std::string difference = DifferenceIn(want, from, to);
    if (!difference.empty()) return difference;
  }
  return "";
}

std::vector<uint32_t> ExpectedBanks(const SuperblockTable& table, const std::vector<uint32_t>& walk,
                                    bool is2x) {
  // A superblock straddles when its footprint (16 screen rows of 32 bytes at 2x, 8 of 16 at
  // 1:1) does not end at or before its bank end.
  const uint32_t reach = is2x ? 15 * 1280 + 32 : 7 * 1280 + 16;
  std::vector<uint32_t> banks;
  // No bank number reaches this value, so the first move is always recorded.
  uint32_t current = UINT32_MAX;
  std::vector<uint32_t> pending;  // the straddling superblocks a deferred pass completes
  auto moveTo = [&](uint32_t bank) {
    if (bank != current) banks.push_back(bank);
    current = bank;
  };
  auto deferredPass = [&] {
    for (uint32_t e : pending) moveTo((e >> 16) + 1);
    pending.clear();
  };
  for (uint32_t i : walk) {
    if (i >= table.width * table.height) break;
    const uint32_t e = table.entries[i];
    if (e == kSuperblockLast) break;
    if (e == kSuperblockDiscarded) continue;
    // At 1:1 reach is 8976, so offset 56560 still fits its bank and anything higher straddles.
    if ((e & 0xFFFF) + reach > 65536) {
      moveTo(e >> 16);
      pending.push_back(e);
    } else {
      // Pending lower parts are finished only when a whole superblock lies in another bank, or at
      // the end. At 1:1, entries 0xF000 and 0x10000 give banks 0, 1: the deferred pass already
      // moves to 1, so the second entry adds no call.
      if ((e >> 16) != current) deferredPass();
      moveTo(e >> 16);
    }
  }
  deferredPass();
  return banks;
}

std::unique_ptr<RplVideoDecoder> NewDecoder(uint32_t w, uint32_t h, bool is2x) {
  std::unique_ptr<RplVideoDecoder> d;
  EXPECT_EQ(RPL_VideoNewDecoder(d, is2x ? kVideoDoubleSize : 0), 0);
  // For the same size, 2x needs four times the entries: 320 by 240 gives 4800 and a map of 19208
  // bytes, against 1200 and 4808.
  const uint32_t entries = is2x ? (w / 4) * (h / 4) : (w / 8) * (h / 8);
  EXPECT_EQ(RPL_VideoAllocBlockMap(*d, 8 + 4 * entries), 0);
  return d;
}

}  // namespace testmovie
