// Damaged pictures, made from valid ones by seeded byte flips, cuts, header-field changes
// and spliced runs: the decoder either decodes or refuses with a message and leaves the
// screen and the palette as they were; it never reads or writes outside its buffers (the
// sanitizer build sees to that: every file lies in a block of exactly its size).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/pictures.h"
#include "tests/render/picture_fixture.h"
#include "tests/support/byte_damage.h"
#include "tools/pcx_writer.h"
#include "world/level_data.h"

using namespace picturetest;

namespace {

constexpr int kIterations = 600;
constexpr auto kTimeLimit = std::chrono::seconds(4);
constexpr uint32_t kSeed = 0x70637866;

std::vector<uint8_t> Source(int width, int height, const tools::PcxOptions& options) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<uint8_t>((i / 9) % 4 == 0 ? 0xC3 : (i * 29) & 0xFF);
  }
  return tools::WritePcx(width, height, pixels, TestPalette8(), options);
}

TEST(PcxFuzz, DamagedPicturesAreDecodedOrRefusedCleanly) {
  ScreenBuffer screen;
  const std::vector<std::vector<uint8_t>> originals = {
      Source(31, 17, {}),
      Source(64, 40, {.bytes_per_line = 66, .runs_across_lines = true}),
      Source(640, 480, {}),
  };
  // Header fields worth forcing to edge values: the extents and the line length.
  const size_t kFields[] = {4, 6, 8, 10, 66};
  const uint16_t kValues[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 639, 640, 479, 480};

  testsupport::ByteDamage damage(kSeed);
  auto below = [&](size_t n) { return damage.Below(n); };
  const auto start = std::chrono::steady_clock::now();
  int decoded = 0, refused = 0;
  for (int i = 0; i < kIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++i) {
    std::vector<uint8_t> bytes = originals[below(originals.size())];
    switch (i % 4) {
      case 0:
        damage.Flip(bytes, [&] { return below(bytes.size()); });
        break;
      case 1:
        bytes.resize(below(bytes.size()));
        break;
      case 2: {
        const size_t at = kFields[below(std::size(kFields))];
        const uint16_t value = kValues[below(std::size(kValues))];
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        break;
      }
      case 3:
        // Long runs dropped into the pixel data.
        for (size_t runs = 1 + below(16); runs > 0; --runs) {
          bytes[128 + below(bytes.size() - 128)] = static_cast<uint8_t>(0xC0 | below(64));
        }
        break;
    }
    std::memset(ScreenRecord.back_buffer, kUntouched, kBackBufferBytes);
    std::memset(GamePalette, kUntouched, sizeof GamePalette);
    MessageBuffer[0] = 0;
    // Exactly the file's size, so a read past it is seen.
    std::unique_ptr<uint8_t[]> file(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::memcpy(file.get(), bytes.data(), bytes.size());
    PictureInfo picture;
    const int32_t result = DecodePCX(&picture, file.get(), static_cast<uint32_t>(bytes.size()));
    if (result == 1) {
      ++decoded;
      ASSERT_GT(picture.width, 0) << "iteration " << i;
      ASSERT_LE(picture.width * picture.height, static_cast<int32_t>(kBackBufferBytes));
    } else {
      ++refused;
      ASSERT_EQ(result, 0) << "iteration " << i;
      ASSERT_NE(MessageBuffer[0], 0) << "iteration " << i;
      ASSERT_TRUE(screen.Untouched()) << "iteration " << i;
    }
  }
  // Both ways out were taken, or the damage did not reach the decoder's checks.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
