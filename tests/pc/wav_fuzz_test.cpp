// Damaged WAV files, as a folder of CD tracks may hold them: made from good ones by seeded
// byte flips, cuts and changed sizes. The reader gives sound or an error; it never reads
// outside the image (the sanitizer build sees to that) and never gives more frames than
// the bytes hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/cd_rom.h"
#include "tests/support/temp_dir.h"
#include "tools/wav_writer.h"

namespace {

constexpr int kIterations = 3000;
constexpr int kFileIterations = 400;  // each writes and reads a file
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

// A good image with one to four kinds of damage.
std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes, std::mt19937& random) {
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
  return bytes;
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
    const std::vector<uint8_t> bytes = Damaged(seeds[random() % seeds.size()], random);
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

// `seed` with a chunk before its format that ends just past the first 4 KB, where the
// disc stops looking at a file's start alone.
std::vector<uint8_t> WithLongChunkFirst(const std::vector<uint8_t>& seed) {
  constexpr uint32_t kChunk = 4096 - 12 - 8 + 4;
  std::vector<uint8_t> bytes(seed.begin(), seed.begin() + 12);
  const uint8_t header[8] = {'L', 'I', 'S', 'T', kChunk & 0xFF, (kChunk >> 8) & 0xFF, 0, 0};
  bytes.insert(bytes.end(), std::begin(header), std::end(header));
  bytes.resize(bytes.size() + kChunk, 0x11);
  bytes.insert(bytes.end(), seed.begin() + 12, seed.end());
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A disc judges its track files by their first bytes and reads their samples on first
// play: as files, the damaged images give the sound or the reason their images give.
TEST(WavFuzz, TrackFilesAreJudgedAndReadAsTheirImagesAre) {
  auto seeds = Seeds();
  seeds.push_back(WithLongChunkFirst(seeds[1]));
  testsupport::TempDir dir;
  WriteFile(dir.path() / "track01.wav", seeds[0]);
  std::mt19937 random(kSeed + 1);
  const auto start = std::chrono::steady_clock::now();
  int ran = 0;
  for (; ran < kFileIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++ran) {
    SCOPED_TRACE(ran);
    const std::vector<uint8_t> bytes = Damaged(seeds[random() % seeds.size()], random);
    WriteFile(dir.path() / "track02.wav", bytes);
    std::string error;
    const auto sound = pc::ReadWav(bytes, error);
    std::string discError;
    std::vector<std::string> warnings;
    auto disc = pc::LoadDiscFolder(dir.path(), discError, warnings);
    ASSERT_TRUE(disc) << discError;
    ASSERT_EQ(disc->tracks.size(), 2u);
    pc::DiscTrack& track = disc->tracks[1];
    if (!sound) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(": " + error + ";"), std::string::npos) << warnings[0];
      EXPECT_EQ(track.FrameCount(), 0u);
      continue;
    }
    // The only word about a track that plays: its samples end before its header says.
    ASSERT_LE(warnings.size(), 1u);
    if (!warnings.empty())
      EXPECT_NE(warnings[0].find(": cut short: "), std::string::npos) << warnings[0];
    EXPECT_EQ(track.rate, sound->rate);
    EXPECT_EQ(track.FrameCount(), sound->frames.size());
    EXPECT_EQ(pc::ReadTrackSamples(track), "");
    ASSERT_EQ(track.audio.size(), sound->frames.size());
    EXPECT_TRUE(std::equal(track.audio.begin(), track.audio.end(), sound->frames.begin(),
                           [](const pc::AudioFrame& a, const pc::AudioFrame& b) {
                             return a.left == b.left && a.right == b.right;
                           }));
  }
  EXPECT_GE(ran, 50);  // the time limit must not cut the run to nothing
}

}  // namespace
