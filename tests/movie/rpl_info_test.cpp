// The header and progress queries of an open movie.
#include "movie/rpl_info.h"

#include <gtest/gtest.h>

#include <limits>

#include "movie/rpl_sound.h"
#include "movie/rpl_stream.h"
#include "tests/movie/movie_fixture.h"

namespace {

using moviefixture::MakeMovie;
using moviefixture::PutOnDisc;

// Opens a described movie from a temporary folder and closes it at scope end. The destructor body
// runs before the members are destroyed, so the movie is closed while the folder still exists.
struct OpenMovie {
  testsupport::TempDir dir;
  RplState* state = nullptr;

  explicit OpenMovie(const tools::MovieDescription& description, int32_t ring = 1 << 20) {
    // A constructor cannot use ASSERT, which returns from the function, so a failed open is only
    // recorded here. Each test must check `state` for null before using it.
    EXPECT_EQ(RPL_Open(&state, nullptr, 0, PutOnDisc(dir, description), ring), 0);
  }
  ~OpenMovie() {
    if (state) RPL_Close(state);
  }
};

TEST(RplInfo, TheHeaderIsReadBackAsTheFileGivesIt) {
  tools::MovieDescription description = MakeMovie({.chunks = 6, .framesPerChunk = 5});
  description.name = "Opening";
  description.date = "(c) 1997";
  description.author = "Someone";
  description.soundType = "1 raw";
  description.width = 288;
  description.height = 144;
  description.depth = 15;
  description.framesPerSecond = "12.5";
  description.soundRate = 11025;
  description.channels = 2;
  description.precision = 8;
  OpenMovie movie(description);
  ASSERT_NE(movie.state, nullptr);
  const RplState* s = movie.state;
  EXPECT_EQ(RPL_GetName(s), "Opening");
  EXPECT_EQ(RPL_GetDate(s), "(c) 1997");
  EXPECT_EQ(RPL_GetAuthor(s), "Someone");
  EXPECT_EQ(RPL_GetSoundType(s), "1 raw");
  EXPECT_EQ(RPL_GetVideoFormat(s), 124);
  EXPECT_EQ(RPL_GetWidth(s), 288);
  EXPECT_EQ(RPL_GetHeight(s), 144);
  EXPECT_EQ(RPL_GetDepth(s), 15);
  EXPECT_EQ(RPL_GetSoundRate(s), 11025);
  EXPECT_EQ(RPL_GetChannels(s), 2);
  EXPECT_EQ(RPL_GetPrecision(s), 8);
  EXPECT_EQ(RPL_GetFramesPerChunk(s), 5);
  // The last chunk is an index, not a count: 6 chunks give 5.
  EXPECT_EQ(RPL_GetLastChunk(s), 5);
  EXPECT_EQ(RPL_GetFramesPerSecond(s), 12.5f);
  EXPECT_EQ(RPL_GetTotalFrames(s), 30);
  // Length is total frames over frame rate: 6 x 5 = 30 frames, and 30 / 12.5 = 2.4 seconds.
  EXPECT_EQ(RPL_GetLength(s), 2.4f);
}

// A refused rate must leave both the rate and the length as they were. The movie has 2 x 15 = 30
// frames, so 25 gives 1.2 seconds, 7.5 gives 4, and the file's own 15 gives 2.
TEST(RplInfo, TheFrameRateCanBeSetToOneThePlayerCanPaceBy) {
  struct Case {
    float rate;
    int32_t result;
    float kept;
    float length;
  } cases[] = {
      {25.0f, 0, 25.0f, 1.2f},
      {7.5f, 0, 7.5f, 4.0f},
      {0.0f, kRplBadFrameRate, 15.0f, 2.0f},
      {-15.0f, kRplBadFrameRate, 15.0f, 2.0f},
      {1e-30f, kRplBadFrameRate, 15.0f, 2.0f},  // the movie would outlast the clock
      {std::numeric_limits<float>::infinity(), kRplBadFrameRate, 15.0f, 2.0f},
      {std::numeric_limits<float>::quiet_NaN(), kRplBadFrameRate, 15.0f, 2.0f},
  };
  for (const Case& c : cases) {
    // Opened afresh for each case, so the rate kept after a refusal is the file's and not one set
    // by an earlier case.
    OpenMovie movie(MakeMovie({.chunks = 2, .framesPerChunk = 15}));
    ASSERT_NE(movie.state, nullptr);
    EXPECT_EQ(RPL_SetFramesPerSecond(movie.state, c.rate), c.result) << c.rate;
    EXPECT_EQ(RPL_GetFramesPerSecond(movie.state), c.kept) << c.rate;
    EXPECT_EQ(RPL_GetLength(movie.state), c.length) << c.rate;
  }
}

TEST(RplInfo, ProgressFollowsTheConsumers) {
  // 8 chunks of 3 frames with sound; a ring of 5 blocks holds only the first few chunks.
  OpenMovie movie(
      MakeMovie({.chunks = 8, .framesPerChunk = 3, .frameBytes = 3000, .soundBytes = 2000}),
      5 * kRplBlockSize);
  ASSERT_NE(movie.state, nullptr);
  RplState* s = movie.state;
  // The decoder is a global that other tests may have set. Without one, steps still count frames
  // as shown.
  RplFrameDecoder = nullptr;
  // The address only serves as a non-null video handle, which makes the steps consume frames. The
  // null sound handle is why the sound chunk below is absent.
  ASSERT_EQ(RPL_Prebuffer(s, reinterpret_cast<RplVideoHandle*>(&movie), nullptr), 0);
  EXPECT_EQ(RPL_GetFramesShown(s), 0);
  EXPECT_EQ(RPL_GetVideoChunk(s), 0);
  EXPECT_EQ(RPL_GetSoundChunk(s), kRplAbsent);
  const int32_t buffered = RPL_GetFramesBuffered(s);
  EXPECT_EQ(buffered, s->framesAvailable);
  // More than 4 frames lets the four steps below run without waiting for data; fewer than 8 x 3 =
  // 24 proves that the ring holds only part of the movie.
  ASSERT_GT(buffered, 4);
  ASSERT_LT(buffered, 24);
  for (int32_t frame = 1; frame <= 4; ++frame) {
    ASSERT_EQ(
        RPL_Step(s, reinterpret_cast<RplVideoHandle*>(&movie), nullptr, nullptr, 1, nullptr, 0, 0),
        0);
    EXPECT_EQ(RPL_GetFramesShown(s), frame);
    EXPECT_EQ(RPL_GetFramesBuffered(s), s->framesAvailable - frame);
    // The chunk moves on as soon as its last frame is shown: frames 1 and 2 give 0, frames 3 and 4
    // give 1.
    EXPECT_EQ(RPL_GetVideoChunk(s), frame / 3);
  }
}

TEST(RplInfo, TheDriftStepIsTheSoundSyncRecords) {
  RplSoundHandle* sound = nullptr;
  ASSERT_EQ(RPL_SoundNewAudio([](RplSoundHandle*) {}, &sound, 4000, 1, 1, 1000, 1), 0);
  // Without a sync record there is no step to read or set.
  EXPECT_EQ(RPL_GetDriftStep(sound), 0);
  RPL_SetDriftStep(sound, 3);
  EXPECT_EQ(RPL_GetDriftStep(sound), 0);
  FmvAudioSync sync;
  sound->sync = &sync;
  EXPECT_EQ(RPL_GetDriftStep(sound), 1);
  RPL_SetDriftStep(sound, 4);
  EXPECT_EQ(sync.driftStep, 4);
  EXPECT_EQ(RPL_GetDriftStep(sound), 4);
  // The record is a local of this test, so it is detached before the handle is freed.
  sound->sync = nullptr;
  RPL_SoundFreeAudio(sound);
}

}  // namespace
