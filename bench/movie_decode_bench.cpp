// A full 2x movie frame decoded into the banked window, next to a memcpy of the same screen
// bytes (every other row of the 640x480 screen).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "movie/decoder/direct_decoder.h"
#include "movie/video_decoder.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "tools/format124_writer.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

void InstallBankSwitch() {
  pc::SetInterruptHandler(0x10, [](pc::Regs& r, pc::SRegs&, bool) {
    if ((r.eax & 0xFFFF) == 0x4F05) pc::SetVideoWindowOffset((r.edx & 0xFFFF) * 65536);
    r.eax = 0x004F;
  });
}

std::vector<uint8_t> FullFrame(RplVideoDecoder& d) {
  std::mt19937 rng(2);
  std::vector<uint16_t> image(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; y += 2) {
    for (uint32_t x = 0; x < kWidth; x += 2) {
      const uint16_t a = rng() & 0x7FFF, b = rng() & 0x7FFF;
      for (unsigned k = 0; k < 4; ++k) image[(y + k / 2) * kWidth + x + k % 2] = rng() % 2 ? a : b;
    }
  }
  return tools::WriteFrame124(tools::ExactImageFrame(image, kWidth, kHeight, 3),
                              d.table->width * d.table->height, d.codebookState.depths);
}

void BM_Decode2xFrame(benchmark::State& state) {
  InstallBankSwitch();
  std::unique_ptr<RplVideoDecoder> d;
  RPL_VideoNewDecoder(d, kVideoDoubleSize);
  RPL_VideoAllocBlockMap(*d, 8 + 4 * (kWidth / 4) * (kHeight / 4));
  Dec124Vesa2x555_SetWindow(1, 65536);
  Dec124Vesa2x555_BuildBlockTable(kWidth, kHeight, 0, -8, 0, 0, 640, 480, 1, *d->table);
  const auto record = FullFrame(*d);
  for (auto _ : state) {
    Dec124Vesa2x555_DecodeFrame(record, pc::kVideoWindowBase, d->codebookState, *d->table);
  }
  state.SetBytesProcessed(state.iterations() * 640 * 240 * 2);
}
BENCHMARK(BM_Decode2xFrame);

void BM_MemcpyScreenBytes(benchmark::State& state) {
  const std::vector<uint8_t> source(640 * 2, 0x5A);
  for (auto _ : state) {
    auto video = pc::VideoMemory();
    for (uint32_t row = 0; row < 480; row += 2) {
      std::memcpy(video.data() + row * 1280, source.data(), source.size());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 640 * 240 * 2);
}
BENCHMARK(BM_MemcpyScreenBytes);

}  // namespace
