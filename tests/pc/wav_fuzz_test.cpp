// Damaged WAV files, as a folder of CD tracks may hold them: made from good ones by seeded
// byte flips, cuts and changed sizes. The reader gives sound or an error; it never reads
// outside the image (the sanitizer build sees to that) and never gives more frames than
// the bytes hold.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "pc/cd_rom.h"
#include "tools/wav_writer.h"

namespace {

constexpr int kIterations = 3000;
constexpr auto kTimeLimit = std::chrono::seconds(3);
constexpr uint32_t kSeed = 0x77617620;

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<int16_t> samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 311);
  const auto pcm = tools::Pcm16Bytes(samples);
  std::vector<uint8_t> extensible = tools::MakeWav({22050, 2, 16}, pcm);
  // The same sound in the extensible header: fmt grows to 40 bytes.
  extensible[16] = 40;
  extensible[20] = 0xFE;
  extensible[21] = 0xFF;
  const uint8_t extension[24] = {22, 0, 16,   0, 3,    0, 0, 0,    1, 0,    0,    0,
                                 0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  extensible.insert(extensible.begin() + 36, std::begin(extension), std::end(extension));
  return {tools::MakeWav({22050, 1, 8}, std::vector<uint8_t>(100, 0x90)),
          tools::MakeWav({44100, 2, 16}, pcm), extensible};
}

TEST(WavFuzz, DamagedFilesGiveSoundOrAnErrorAndNothingElse) {
  const auto seeds = Seeds();
  for (const auto& seed : seeds) {
    std::string error;
    ASSERT_TRUE(pc::ReadWav(seed, error)) << error;  // each damage starts from a good file
  }
  std::mt19937 random(kSeed);
  const auto start = std::chrono::steady_clock::now();
  int ran = 0;
  for (; ran < kIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++ran) {
    std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      switch (random() % 4) {
        case 0:  // a flipped byte
          bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
          break;
        case 1:  // cut short
          bytes.resize(random() % (bytes.size() + 1));
          break;
        case 2: {  // a size or count field made huge or small
          if (bytes.size() < 4) break;
          const size_t at = random() % (bytes.size() - 3);
          const uint32_t value = random() % 2 ? 0xFFFFFFFFu - random() % 16 : random() % 64;
          for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
          break;
        }
        default:  // junk appended
          bytes.insert(bytes.end(), random() % 32, static_cast<uint8_t>(random()));
          break;
      }
      if (bytes.empty()) break;
    }
    std::string error;
    const auto sound = pc::ReadWav(bytes, error);
    if (sound) {
      EXPECT_LE(sound->frames.size(), bytes.size()) << "iteration " << ran;
      EXPECT_NE(sound->rate, 0u) << "iteration " << ran;
    } else {
      EXPECT_FALSE(error.empty()) << "iteration " << ran;
    }
  }
  EXPECT_GE(ran, 100);  // the time limit must not cut the run to nothing
}

}  // namespace
