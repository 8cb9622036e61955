// Movie frames decoded by each of the four direct builds (into video memory through the
// bank window, as the game plays them) and by the general path (into an output frame), each
// next to a memcpy of the bytes the frame covers written the way the decoder writes them.
// Two frames each: a whole-screen keyframe that replaces the codebooks and paints every
// macroblock, and a typical frame that repaints a quarter of the picture from the codebooks
// it already has.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/floor_ratio.h"
#include "movie/decoder/direct_decoder.h"
#include "movie/decoder/general_decode.h"
#include "movie/decoder/general_format.h"
#include "movie/decoder/general_surface.h"
#include "movie/video_decoder.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "tools/format124_writer.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;  // doubled, the whole 640x480 screen

void InstallBankSwitch() {
  pc::SetInterruptHandler(0x10, [](pc::Regs& r, pc::SRegs&, bool) {
    if ((r.eax & 0xFFFF) == 0x4F05) pc::SetVideoWindowOffset((r.edx & 0xFFFF) * 65536);
    r.eax = 0x004F;
  });
}

// Random two-colour 2x2 blocks: the worst a keyframe can be.
tools::FrameCode KeyFrame(uint32_t w, uint32_t h) {
  std::mt19937 rng(2);
  std::vector<uint16_t> image(w * h);
  for (uint32_t y = 0; y < h; y += 2) {
    for (uint32_t x = 0; x < w; x += 2) {
      const uint16_t a = rng() & 0x7FFF, b = rng() & 0x7FFF;
      for (unsigned k = 0; k < 4; ++k) image[(y + k / 2) * w + x + k % 2] = rng() % 2 ? a : b;
    }
  }
  return tools::ExactImageFrame(image, w, h, 3);
}

// A band of every fourth superblock row repainted from codebook 0, which the keyframe left
// 2^depth entries deep: a third of the superblocks whole from one entry (flat areas), a
// third by quadrants, a third macroblock by macroblock (detail).
tools::FrameCode TypicalFrame(uint32_t superblocks, uint32_t across, uint8_t depth0) {
  std::mt19937 rng(5);
  const auto entry = [&] { return tools::EntryRef{0, rng() & ((1u << depth0) - 1)}; };
  tools::FrameCode f;
  for (uint32_t i = 0; i < superblocks; ++i) {
    if ((i / across) % 4 != 1) continue;
    tools::SuperblockCode sb;
    sb.index = i;
    switch (i % 3) {
      case 0:
        sb.phase1.push_back({entry(), 0xFFFF});
        break;
      case 1:
        for (unsigned q = 0; q < 4; ++q)
          sb.phase1.push_back({entry(), static_cast<uint16_t>(0xF << (4 * q))});
        break;
      default:
        for (unsigned n = 0; n < 16; ++n) sb.phase1.push_back({entry(), tools::MaskBitOf(n)});
    }
    f.superblocks.push_back(sb);
  }
  return f;
}

struct DirectBuild {
  void (*set_window)(uint32_t, uint32_t);
  bool (*build_table)(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                      uint32_t, SuperblockTable&);
  bool (*decode)(std::span<const uint8_t>, uint32_t, CodebookState&, const SuperblockTable&);
  bool doubled;
};

constexpr DirectBuild kBuilds[4] = {
    {Dec124Vesa2x555_SetWindow, Dec124Vesa2x555_BuildBlockTable, Dec124Vesa2x555_DecodeFrame, true},
    {Dec124Vesa2x565_SetWindow, Dec124Vesa2x565_BuildBlockTable, Dec124Vesa2x565_DecodeFrame, true},
    {Dec124Vesa1x555_SetWindow, Dec124Vesa1x555_BuildBlockTable, Dec124Vesa1x555_DecodeFrame,
     false},
    {Dec124Vesa1x565_SetWindow, Dec124Vesa1x565_BuildBlockTable, Dec124Vesa1x565_DecodeFrame,
     false},
};

// Writes `rows` screen rows of `bytes` each, `pitch` apart, through the bank window as the
// decoder does: switching banks where the rows cross them.
void CopyThroughWindow(const std::vector<uint8_t>& row, uint32_t first_row, uint32_t rows,
                       uint32_t row_step) {
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t at = (first_row + r * row_step) * 1280;
    uint32_t done = 0;
    while (done < row.size()) {
      const uint32_t offset = at + done, bank = offset >> 16, in_bank = offset & 0xFFFF;
      const uint32_t n =
          std::min<uint32_t>(static_cast<uint32_t>(row.size()) - done, 0x10000 - in_bank);
      pc::SetVideoWindowOffset(bank * 65536);
      std::memcpy(pc::Linear(pc::kVideoWindowBase + in_bank, n), row.data() + done, n);
      done += n;
    }
  }
}

void DirectFrame(benchmark::State& state) {
  const DirectBuild& b = kBuilds[state.range(0)];
  const bool typical = state.range(1) != 0;
  InstallBankSwitch();
  const uint32_t w = b.doubled ? kWidth : 2 * kWidth, h = b.doubled ? kHeight : 2 * kHeight;
  std::unique_ptr<RplVideoDecoder> d;
  RPL_VideoNewDecoder(d, b.doubled ? kVideoDoubleSize : 0);
  RPL_VideoAllocBlockMap(*d, 8 + 4 * (w / 4) * (h / 4));
  b.set_window(1, 65536);
  b.build_table(w, h, 0, b.doubled ? -8 : 0, 0, 0, 640, 480, 1, *d->table);
  const uint32_t superblocks = d->table->width * d->table->height;
  const auto key = tools::WriteFrame124(KeyFrame(w, h), superblocks, d->codebookState.depths);
  std::vector<uint8_t> frame = key;
  if (typical) {
    b.decode(key, pc::kVideoWindowBase, d->codebookState, *d->table);
    auto depths = d->codebookState.depths;
    frame = tools::WriteFrame124(TypicalFrame(superblocks, d->table->width, depths[0]), superblocks,
                                 depths);
  }
  // The screen bytes the frame covers: at 2x every other row of the whole screen, at 1:1
  // the whole screen; a quarter of either for the typical frame.
  const std::vector<uint8_t> row(1280, 0x5A);
  const uint32_t rows = (b.doubled ? 240 : 480) / (typical ? 4 : 1);
  const uint32_t row_step = b.doubled ? 2 : 1;
  bench::TimeAgainstFloor(
      state,
      [&] {
        // The typical frame decodes over the keyframe's codebooks, which it does not change.
        b.decode(frame, pc::kVideoWindowBase, d->codebookState, *d->table);
      },
      [&] { CopyThroughWindow(row, 0, rows, row_step); });
  state.SetBytesProcessed(state.iterations() * rows * 1280);
}
BENCHMARK(DirectFrame)
    ->ArgNames({"build", "typical"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime();

// The general path into a 320x240 5:5:5 output frame.
void GeneralFrame(benchmark::State& state) {
  const bool typical = state.range(0) != 0;
  uint32_t w8, h8;
  std::vector<int32_t> table(Dec124_TableSize(kWidth, kHeight, w8, h8) / 4, 0);
  std::vector<uint16_t> output(w8 * (h8 + 8));
  Dec124_SetPixelFormat(kWidth, kHeight, 0, 0, 0, 0, 0, 0, kTableClipInside, table, w8, h8, output,
                        kLayout555, 0);
  output.resize(Dec124_FramePixels(table));
  std::vector<uint32_t> b0(2 * tools::kCodebookCapacity124[0]),
      b1(2 * tools::kCodebookCapacity124[1]), b2(2 * tools::kCodebookCapacity124[2]);
  CodebookState books{{std::span<uint32_t>(b0), std::span<uint32_t>(b1), std::span<uint32_t>(b2)}};
  const uint32_t superblocks = static_cast<uint32_t>(GeneralEntryCount(table));
  tools::Depths124 depths{};
  const auto key = tools::WriteFrame124(KeyFrame(kWidth, kHeight), superblocks, depths);
  std::vector<uint8_t> frame = key;
  if (typical) {
    Dec124_DecodeFrame(key, output, books, table, {}, {}, 0);
    frame =
        tools::WriteFrame124(TypicalFrame(superblocks, kWidth / 8, depths[0]), superblocks, depths);
  }
  std::vector<uint16_t> copy(output.size() / (typical ? 4 : 1));
  const std::vector<uint16_t> source(copy.size(), 0x1234);
  bench::TimeAgainstFloor(
      state, [&] { Dec124_DecodeFrame(frame, output, books, table, {}, {}, 0); },
      [&] {
        std::memcpy(copy.data(), source.data(), copy.size() * 2);
        benchmark::DoNotOptimize(copy.data());
      });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copy.size() * 2));
}
BENCHMARK(GeneralFrame)->ArgName("typical")->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
