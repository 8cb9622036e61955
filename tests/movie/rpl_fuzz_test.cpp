// Damaged movie files, made from a valid one by seeded byte flips, cuts and extreme header
// numbers: the open either refuses the file or the movie streams until the step reports its
// end or an error, within a bounded number of steps; nothing is read or written outside the
// ring, the catalogue or the sound buffers (the sanitizer build sees to that part).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "movie/rpl_sound.h"
#include "movie/rpl_stream.h"
#include "pc/drives.h"
#include "tests/movie/movie_fixture.h"
#include "tests/support/byte_damage.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kIterations = 600;
constexpr auto kTimeLimit = std::chrono::seconds(4);
constexpr uint32_t kSeed = 0x72706c21;
constexpr int kStepLimit = 20000;
constexpr int32_t kBufferSize = 3000;

// Reads every byte of the record the stream hands on, as a decoder would.
uint32_t checksum = 0;
void TouchRecord(RplVideoHandle*, const uint8_t* record, void*, uint8_t*, int32_t, int32_t) {
  const uint32_t length =
      record[4] | (record[5] << 8) | (record[6] << 16) | (static_cast<uint32_t>(record[7]) << 24);
  for (uint32_t i = 0; i < length; ++i) checksum += record[i];
}

void Filled(RplSoundHandle* handle) {
  handle->stream->lastFilled = handle->stream->fillBuffer;
}

// What TouchRecord adds up over every frame but the last two of the undamaged movie.
uint32_t ExpectedChecksum(const std::vector<uint8_t>& bytes, const tools::MovieLayout& layout) {
  uint32_t sum = 0;
  int frames = 0;
  const int last = 8 * 4 - 2;
  for (int32_t offset : layout.chunkOffsets) {
    size_t at = static_cast<size_t>(offset);
    for (int f = 0; f < 4 && frames < last; ++f, ++frames) {
      const uint32_t length = bytes[at + 4] | (bytes[at + 5] << 8);
      for (uint32_t i = 0; i < length; ++i) sum += bytes[at + i];
      at += length;
    }
  }
  return sum;
}

// Opens the movie and plays it as the game does, with or without sound, until a step ends
// it; that step's result, or -1 when the open refused the file.
int32_t Play(const std::string& path, bool with_sound) {
  RplState* state = nullptr;
  if (RPL_Open(&state, nullptr, 0, path, 16 * kRplBlockSize) != 0) return -1;
  RplSoundHandle* sound = nullptr;
  std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kBufferSize),
                                     std::vector<uint8_t>(kBufferSize)};
  if (with_sound) {
    EXPECT_EQ(RPL_SoundNewAudio(Filled, &sound, kBufferSize, 1, 1, 700, 1), 0);
    for (int i = 0; i < 2; ++i) sound->stream->buffers[i] = buffers[i].data();
  }
  auto* video = reinterpret_cast<RplVideoHandle*>(&buffers);
  RplFrameDecoder = TouchRecord;
  RPL_Prebuffer(state, video, sound);
  // A frame step, then a sound-and-read step, until one of them ends the movie.
  int32_t result = 0;
  for (int pass = 0; pass < kStepLimit && (result == 0 || result == kRplVideoUnderrun); ++pass) {
    result = RPL_Step(state, video, sound, nullptr, pass % 2, nullptr, 0, 0);
    if (sound && sound->stream->fillBuffer == -1) {
      RPL_SoundSetFillBuffer(sound, sound->stream->lastFilled == 0 ? 1 : 0);
    }
  }
  if (sound) RPL_SoundFreeAudio(sound);
  RPL_Close(state);
  return result;
}

TEST(RplFuzz, DamagedMoviesNeverCrashTheStream) {
  testsupport::TempDir dir;
  const tools::MovieDescription base = moviefixture::MakeMovie(
      {.chunks = 8, .framesPerChunk = 4, .frameBytes = 900, .soundBytes = 1500});
  tools::MovieLayout layout;
  const std::vector<uint8_t> original = tools::WriteMovie(base, &layout);
  const std::filesystem::path file = dir.path() / "disc" / "fmv" / "FUZZ.RPL";
  std::filesystem::create_directories(file.parent_path());
  pc::MapDrive('D', dir.path() / "disc");
  ASSERT_EQ(Play("D:\\FMV\\FUZZ.RPL", false), -1);  // not there yet
  const auto place = [&](const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  };
  place(original);
  // Undamaged, every frame but the last two reaches the decoder whole.
  ASSERT_EQ(Play("D:\\FMV\\FUZZ.RPL", false), kRplEndOfMovie);
  ASSERT_EQ(checksum, ExpectedChecksum(original, layout));

  testsupport::ByteDamage damage(kSeed);
  auto below = [&](size_t n) { return damage.Below(n); };
  // The header, the chunks and the catalogue get their share of flips whatever their sizes.
  const size_t regions[] = {0, static_cast<size_t>(layout.chunkOffsets[0]),
                            static_cast<size_t>(layout.catalogueOffset), original.size()};
  auto somewhere = [&]() {
    const size_t r = below(3);
    return regions[r] + below(regions[r + 1] - regions[r]);
  };
  const char* const kNumbers[] = {"0",           "-1",          "1",     "2147483647",
                                  "-2147483648", "99999999999", "65536", "3",
                                  "0.0001",      "1e30",        "nan",   "-15"};
  const int kLines[] = {6, 7, 9, 11, 12, 13, 14, 15, 16, 17};

  int refused = 0;
  int played = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++i) {
    std::vector<uint8_t> bytes = original;
    switch (i % 3) {
      case 0:
        damage.Flip(bytes, somewhere);
        break;
      case 1:
        bytes.resize(somewhere());
        break;
      case 2: {
        tools::MovieDescription changed = base;
        changed.lineText[kLines[below(std::size(kLines))]] = kNumbers[below(std::size(kNumbers))];
        bytes = tools::WriteMovie(changed);
        break;
      }
    }
    place(bytes);
    const int32_t result = Play("D:\\FMV\\FUZZ.RPL", i % 2 == 0);
    ASSERT_TRUE(result == -1 || result == kRplEndOfMovie || result == kRplVideoUnderrun ||
                result == kRplBadChunkData || result == kRplSoundPastEnd)
        << "iteration " << i << ": " << result;
    ++(result == -1 ? refused : played);
  }
  // Damage reaches both the open's checks and the stream behind them.
  EXPECT_GT(refused, 0);
  EXPECT_GT(played, 0);
}

}  // namespace
