// Movies played through the game's movie operations on the stand-in machine: paced by the
// 200 Hz movie clock, drawn by each decoder build or the general path, with their sound
// through the driver.
#include "movie/fmv_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "movie/rpl_graph.h"
#include "pc/memory.h"
#include "pc/scheduler.h"
#include "pc/vesa_bios.h"
#include "tests/movie/audited_window.h"
#include "tests/movie/fmv_fixture.h"
#include "tests/movie/hand_laid_movie.h"

namespace {

using fmvtest::MoviePlan;
using fmvtest::PlayOptions;
using fmvtest::PlayRecord;

// The clock tick at which frame n falls due: the first tick t with n < t x fps / 200.
uint32_t DueTick(int32_t n, float fps) {
  uint32_t t = 0;
  while (!(static_cast<float>(n) < static_cast<float>(t) * fps * 0.005f)) ++t;
  return t;
}

class FmvPlayer : public fmvtest::MoviePlayerTest {};

struct BuildCase {
  const char* name;
  bool doubled;
  bool is565;  // the card lacks mode 0x110
  bool general;
};

constexpr size_t kScreenBytes = 640 * 480 * 2;

// The first page of the movie screen as the reference model paints it: through the block
// table a direct build makes for the placement, or at the top left for the general path.
std::vector<uint8_t> ExpectedScreen(const BuildCase& c, const MoviePlan& plan,
                                    const tools::Format124Model& model) {
  std::vector<uint8_t> screen(kScreenBytes, 0);
  const auto w = static_cast<uint32_t>(plan.width), h = static_cast<uint32_t>(plan.height);
  if (c.general) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint16_t px = model.Pixel(x, y, c.is565, false).value_or(0xFFFF);
        screen[(y * 640 + x) * 2] = static_cast<uint8_t>(px);
        screen[(y * 640 + x) * 2 + 1] = static_cast<uint8_t>(px >> 8);
      }
    }
    return screen;
  }
  auto decoder = testmovie::NewDecoder(w, h, c.doubled);
  const int32_t y = c.doubled ? (480 - 2 * plan.height) >> 1 : 0;
  EXPECT_TRUE(ChooseDirectBuild(c.is565 ? 16 : 15, c.doubled ? kVideoDoubleSize : 0)
                  .BuildBlockTable(w, h, 0, y, 0, 0, 640, 480, 1, *decoder->table));
  testmovie::DrawExpected(screen, *decoder->table, model, c.is565, c.doubled);
  return screen;
}

std::string ScreenDifference(const std::vector<uint8_t>& want) {
  const auto got = pc::VideoMemory();
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "row " + std::to_string(i / 1280) + " byte " + std::to_string(i % 1280) + ": got " +
             std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    }
  }
  return "";
}

// Every frame is shown at the tick the pacing gives it, and the screen at the end is the
// reference model's picture of the last frame, where the build's block table puts it.
TEST_F(FmvPlayer, SilentMoviesPlayAtTheirFrameRateAndEndOnTheReferencePicture) {
  const BuildCase cases[] = {
      {"2x 5:5:5", true, false, false},    {"2x 5:6:5", true, true, false},
      {"1:1 5:5:5", false, false, false},  {"1:1 5:6:5", false, true, false},
      {"general 1:1", false, false, true},
  };
  for (const BuildCase& c : cases) {
    for (const char* fps : {"15.0", "12.5"}) {
      SCOPED_TRACE(std::string(c.name) + " at " + fps);
      MoviePlan plan;
      plan.framesPerSecond = fps;
      plan.chunks = 2;
      // The player shows all frames but the last two.
      plan.modelFrames = plan.chunks * plan.framesPerChunk - 2;
      auto movie = fmvtest::MakeTracedMovie(plan);
      pc::SetVesaModeAbsent(0x110, c.is565);
      PlayOptions o;
      o.doubled = c.doubled;
      o.general = c.general;
      const PlayRecord r = Play(Place(movie.description), o);
      ASSERT_EQ(r.setupError, 0);
      EXPECT_EQ(r.endResult, 0);
      const int32_t total = plan.chunks * plan.framesPerChunk;
      ASSERT_EQ(r.framesShown, total - 2);
      ASSERT_EQ(r.presentTicks.size(), static_cast<size_t>(total - 2));
      for (int32_t n = 0; n < total - 2; ++n) {
        EXPECT_EQ(r.presentTicks[n] - r.clockStartTick, DueTick(n, std::stof(fps)))
            << "frame " << n;
      }
      EXPECT_EQ(RplScreen.depth, c.is565 ? 16 : 15);

      EXPECT_EQ(ScreenDifference(ExpectedScreen(c, plan, movie.model)), "");
    }
  }
}

// A movie laid out byte by byte from the format, not by our writer: each frame record is
// its flags, its length and the coded frame, and every decoder paints what the frames code.
TEST_F(FmvPlayer, AMovieLaidOutByteByBytePlaysOnEveryPath) {
  const BuildCase cases[] = {
      {"2x 5:5:5", true, false, false},
      {"1:1 5:5:5", false, false, false},
      {"general 1:1", false, false, true},
  };
  const std::string path = PlaceBytes(handmovie::Movie(), "HAND.RPL");
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayOptions o;
    o.doubled = c.doubled;
    o.general = c.general;
    const PlayRecord r = Play(path, o);
    ASSERT_EQ(r.setupError, 0);
    EXPECT_EQ(r.endResult, 0);
    EXPECT_EQ(r.framesShown, handmovie::kFramesShown);
    // Doubled: each pixel twice across, on every other row, from the multiple of 16 nearest
    // the centred top, 16 rows lower.
    std::vector<uint8_t> want(kScreenBytes, 0);
    const int32_t zoom = c.doubled ? 2 : 1;
    const int32_t top = c.doubled ? handmovie::DoubledTop() : 0;
    for (int32_t y = 0; y < handmovie::kHeight; ++y) {
      for (int32_t x = 0; x < handmovie::kWidth * zoom; ++x) {
        const uint16_t px = handmovie::FinalPixel(x / zoom);
        const size_t at = static_cast<size_t>((top + y * zoom) * 640 + x) * 2;
        want[at] = static_cast<uint8_t>(px);
        want[at + 1] = static_cast<uint8_t>(px >> 8);
      }
    }
    EXPECT_EQ(ScreenDifference(want), "");
    TearDown();
    SetUp();
  }
}

struct SoundCase {
  int32_t channels;
  int32_t precision;
};

// What the mixer makes of a signal sample: 8-bit sound keeps the top byte.
int16_t Heard(int64_t i, int channel, const SoundCase& c) {
  const int16_t v = fmvtest::SignalSample(i, c.channels == 1 ? 0 : channel);
  return c.precision == 8 ? static_cast<int16_t>((v >> 8) * 256) : v;
}

// The movie's sound comes out of the mixer sample for sample from the clock's start, and
// while it plays the pictures keep in step with it.
TEST_F(FmvPlayer, SoundPlaysThroughTheDriverInStepWithThePictures) {
  const SoundCase cases[] = {{1, 16}, {2, 16}, {1, 8}, {2, 8}};
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.precision) +
                 " bits");
    StartSoundDriver();
    MoviePlan plan;
    plan.channels = c.channels;
    plan.precision = c.precision;
    const auto movie = fmvtest::MakeTracedMovie(plan);
    PlayOptions o;
    o.sound = true;
    const PlayRecord r = Play(Place(movie.description), o);
    ASSERT_EQ(r.setupError, 0);
    EXPECT_EQ(r.endResult, 0);
    const int32_t total = plan.chunks * plan.framesPerChunk;
    EXPECT_EQ(r.framesShown, total - 2);

    size_t first = 0;
    while (first < r.audio.size() && r.audio[first].left == 0) ++first;
    // The driver mixes 120 times a second: the sound starts within one period.
    EXPECT_LE(first, 22050u / 120 + 1);
    size_t heard = 0;
    for (size_t i = first; i < r.audio.size(); ++i, ++heard) {
      const auto n = static_cast<int64_t>(i - first);
      if (r.audio[i].left != Heard(n, 0, c) || r.audio[i].right != Heard(n, 1, c)) break;
    }
    // All of the sound up to the last frame shown, less a mixing period.
    EXPECT_GE(heard, static_cast<size_t>((total - 3) / 15.0 * 22050) - 22050 / 120);

    ASSERT_EQ(r.audioAtPresent.size(), static_cast<size_t>(total - 2));
    for (int32_t n = 0; n < total - 2; ++n) {
      const double pictureTime = DueTick(n, 15.0f) / 200.0;
      const double soundTime = static_cast<double>(r.audioAtPresent[n]) / 22050;
      EXPECT_NEAR(pictureTime, soundTime, 0.03) << "frame " << n;
    }
    TearDown();
    SetUp();
  }
}

// A short movie whose one chunk holds all its sound plays all its frames: handing the sound
// over whole is not the end of the pictures.
TEST_F(FmvPlayer, MovieOfOneChunkWithSoundPlaysToItsLastFrame) {
  StartSoundDriver();
  MoviePlan plan;
  plan.chunks = 1;
  plan.channels = 1;
  const auto movie = fmvtest::MakeTracedMovie(plan);
  PlayOptions o;
  o.sound = true;
  const PlayRecord r = Play(Place(movie.description), o);
  ASSERT_EQ(r.setupError, 0);
  EXPECT_EQ(r.endResult, 0);
  EXPECT_EQ(r.framesShown, plan.framesPerChunk - 2);
}

// A movie whose sound stops after its first chunk ends once that sound has played out: the
// buffer holding its end and one silent buffer after it, two seconds of 44100-byte buffers
// of 16-bit sound at 22050 Hz, that is 30 of its 58 pictures.
TEST_F(FmvPlayer, AMovieEndsWhenItsSoundHasPlayedOut) {
  StartSoundDriver();
  MoviePlan plan;
  plan.channels = 1;
  auto movie = fmvtest::MakeTracedMovie(plan);
  for (size_t c = 1; c < movie.description.chunks.size(); ++c) {
    movie.description.chunks[c].sound.clear();
  }
  PlayOptions o;
  o.sound = true;
  const PlayRecord r = Play(Place(movie.description), o);
  ASSERT_EQ(r.setupError, 0);
  EXPECT_EQ(r.endResult, kRplSoundPastEnd);
  EXPECT_GE(r.framesShown, 29);
  EXPECT_LE(r.framesShown, 31);
}

// One buffer lasts its bytes over the bytes a second of the layout, counting channels.
TEST_F(FmvPlayer, TicksPerBufferCountEveryChannel) {
  struct Case {
    int32_t channels, bits;
    float ticks;
  };
  for (const Case& c :
       {Case{1, 16, 200.0f}, Case{2, 16, 100.0f}, Case{1, 8, 400.0f}, Case{2, 8, 200.0f}}) {
    RplSoundHandle* sound = nullptr;
    ASSERT_EQ(FmvCreateAudio(&sound, 44100, 1, 1, 22050, c.channels, 22050, c.bits), 0);
    EXPECT_FLOAT_EQ(sound->sync->ticksPerBuffer, c.ticks);
    EXPECT_EQ(sound->sync->driftStep, 1);
    const pc::SampleRecord* record = sound->sync->link->sample;
    EXPECT_EQ(record->channels, static_cast<uint32_t>(c.channels));
    EXPECT_EQ(record->format, c.bits == 8 ? pc::kKitUnsigned8 : 0u);
    EXPECT_EQ(record->data, sound->stream->buffers[0]);
    EXPECT_EQ(record->endRoutine, FmvAudioSwap);
    EXPECT_EQ(FmvFreeAudio(sound), 0);
  }
}

TEST_F(FmvPlayer, SetUpRefusesWhatCannotPlay) {
  RplSoundHandle* sound = nullptr;
  // Decoded sound is written four bytes at a time: a buffer must hold whole units.
  EXPECT_EQ(FmvCreateAudio(&sound, 44101, 1, 0, 22050, 2, 22050, 16), kFmvBadSoundLayout);
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(FmvCreateAudio(&sound, 44100, 1, 1, 22050, 3, 22050, 16), kFmvBadSoundLayout);
  EXPECT_EQ(FmvCreateAudio(&sound, 44100, 1, 1, 22050, 1, 0, 16), kFmvBadSoundLayout);
  ASSERT_EQ(FmvCreateAudio(&sound, 44100, 1, 0, 22050, 2, 22050, 16), 0);
  EXPECT_EQ(FmvFreeAudio(sound), 0);
  EXPECT_EQ(FmvFreeAudio(nullptr), 0);

  struct VideoCase {
    int32_t w, h, frameBuffer;
    uint32_t flags;
    int32_t result;
  };
  const VideoCase videos[] = {
      {320, 160, 0, 0x25, kFmvGeneralWithoutBuffer},
      {641, 160, 0, 0x05, kVideoBadSize},
      {320, 481, 0, 0x45, kVideoBadSize},
      {4, 160, 0, 0x05, kVideoBadSize},
      {320, 0, 0, 0x05, kVideoBadSize},
      {320, 160, 0, 0x45, 0},
      {320, 160, 1, 0x05, 0},
  };
  for (const VideoCase& v : videos) {
    RplVideoHandle* video = nullptr;
    EXPECT_EQ(FmvCreateVideo(&video, v.w, v.h, 0, 0, 0, 0, 640, 480, v.frameBuffer, v.flags),
              v.result)
        << v.w << "x" << v.h;
    EXPECT_EQ(video != nullptr, v.result == 0);
    if (video && v.frameBuffer) {
      EXPECT_EQ(video->decoder->flags & kVideoGeneralPath, kVideoGeneralPath);
      EXPECT_GE(video->frameBuffer->frame.size(), 320u * 160u);
    }
    EXPECT_EQ(FmvFreeVideo(video), 0);
  }
  // Without the movie screen mode there is no output to set up.
  RplVideoHandle* video = nullptr;
  ASSERT_EQ(FmvCreateVideo(&video, 64, 48, 0, 0, 0, 0, 640, 480, 0, 0x05), 0);
  EXPECT_EQ(FmvSetupVideoOutput(video, 0), kVideoNoScreenMode);
  FmvFreeVideo(video);
}

// The clock runs only while started, keeps what it had over a pause, and takes the offset.
TEST_F(FmvPlayer, ClockCountsTicksWhileRunning) {
  auto movie = fmvtest::MakeTracedMovie(MoviePlan{});
  const std::string path = Place(movie.description);
  ASSERT_EQ(FmvStartTimer(-1, nullptr), 0);
  RplState* state = nullptr;
  ASSERT_EQ(FmvOpen(&state, nullptr, 0, path, 0x100000), 0);
  const auto waitTicks = [](uint32_t n) {
    const uint32_t until = FmvTickCounter + n;
    while (FmvTickCounter < until) pc::WaitForInterrupt();
  };
  waitTicks(10);
  EXPECT_EQ(FmvClockTicks(state), 0);
  ASSERT_EQ(FmvStartClock(state), 0);
  waitTicks(30);
  EXPECT_EQ(FmvClockTicks(state), 30);
  FmvPauseClock(state);
  waitTicks(50);
  EXPECT_EQ(FmvClockTicks(state), 30);
  ASSERT_EQ(FmvStartClock(state), 0);
  waitTicks(5);
  EXPECT_EQ(FmvClockTicks(state), 35);
  EXPECT_EQ(FmvFramesAhead(state), 0 - static_cast<int32_t>(35 * 15.0f * 0.005f));
  FmvClose(state);
  FmvStopTimer();
  // Stopped: the counter stays where it was.
  const uint32_t stopped = FmvTickCounter;
  pc::AdvanceTime(100'000'000);
  EXPECT_EQ(FmvTickCounter, stopped);
}

// Broken files end the movie cleanly: a header the reader refuses fails the open, a frame
// record that leaves its chunk ends the loop with the stream's error, garbled frame data
// plays on.
TEST_F(FmvPlayer, DamagedMoviesEndCleanly) {
  using tools::MovieFault;
  struct Case {
    const char* name;
    MovieFault fault;
    int32_t setupError;
    int32_t endResult;
  };
  const Case cases[] = {
      {"catalogue without comma", MovieFault::CatalogueWithoutComma, kFmvOpenFailed, 0},
      {"catalogue short", MovieFault::CatalogueShort, kFmvOpenFailed, 0},
      {"catalogue past end", MovieFault::CatalogueOffsetPastEnd, kFmvOpenFailed, 0},
      {"video past chunk", MovieFault::VideoBytesPastChunk, kFmvOpenFailed, 0},
      {"chunks out of order", MovieFault::ChunksOutOfOrder, kFmvOpenFailed, 0},
      {"header ends early", MovieFault::HeaderEndsEarly, kFmvOpenFailed, 0},
      {"record past chunk", MovieFault::RecordLengthPastChunk, 0, kRplBadChunkData},
      {"record length zero", MovieFault::RecordLengthZero, 0, kRplBadChunkData},
  };
  for (const bool sound : {false, true}) {
    if (sound) StartSoundDriver();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sound ? " with sound" : ""));
      MoviePlan plan;
      plan.channels = sound ? 2 : 0;
      auto movie = fmvtest::MakeTracedMovie(plan);
      movie.description.fault = c.fault;
      movie.description.faultChunk = 1;
      PlayOptions o;
      o.sound = sound;
      const PlayRecord r = Play(Place(movie.description), o);
      EXPECT_EQ(r.setupError, c.setupError);
      EXPECT_EQ(r.endResult, c.endResult);
      if (c.endResult) {
        EXPECT_EQ(r.framesShown, plan.framesPerChunk);
      }
    }
  }
  // Coded frames garbled (the record headers stay): the decoders stop or paint, and the
  // movie plays to its end.
  MoviePlan plan;
  auto movie = fmvtest::MakeTracedMovie(plan);
  uint32_t noise = 7;
  for (tools::MovieChunk& chunk : movie.description.chunks) {
    for (tools::MovieFrame& frame : chunk.frames) {
      for (size_t i = 0; i < frame.data.size(); i += 3) {
        noise = noise * 1103515245 + 12345;
        frame.data[i] = static_cast<uint8_t>(noise >> 16);
      }
    }
  }
  const PlayRecord r = Play(Place(movie.description), PlayOptions{});
  EXPECT_EQ(r.setupError, 0);
  EXPECT_EQ(r.endResult, 0);
  EXPECT_EQ(r.framesShown, plan.chunks * plan.framesPerChunk - 2);
}

}  // namespace
