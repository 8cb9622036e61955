// Movies asked for by number, played on the stand-in machine with the DOS layer running.
#include "frontend/movie_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pc/adapter.h"
#include "pc/host_memory.h"
#include "pc/keyboard_controller.h"
#include "pc/memory.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "render/view.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/movie/hand_laid_movie.h"
#include "tools/format124_writer.h"
#include "tools/movie_writer.h"

namespace {

constexpr int32_t kLogoMovie = 9;
constexpr uint8_t kEscScanCode = 1;

// A silent movie of flat-coloured frames, 2 chunks of 10 frames at 15 a second.
tools::MovieDescription FlatMovie(int32_t width, int32_t height) {
  tools::MovieDescription m;
  m.width = width;
  m.height = height;
  m.framesPerChunk = 10;
  m.soundRate = m.channels = m.precision = 0;
  m.soundType = "0";
  const auto superblocks = static_cast<uint32_t>((width / 8) * (height / 8));
  tools::Depths124 depths{};
  for (int c = 0; c < 2; ++c) {
    tools::MovieChunk chunk;
    for (int f = 0; f < 10; ++f) {
      const std::vector<uint16_t> image(static_cast<size_t>(width * height),
                                        static_cast<uint16_t>(0x1000 + c * 10 + f));
      chunk.frames.push_back(tools::DrawnFrame(tools::WriteFrame124(
          tools::ExactImageFrame(image, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 static_cast<uint32_t>(f)),
          superblocks, depths)));
    }
    m.chunks.push_back(std::move(chunk));
  }
  return m;
}

// A movie whose data come at more than a read block a frame, in frame records that are not
// drawn: 4 chunks of 10 frames of 50,000 bytes, twice the read ring.
tools::MovieDescription HeavyMovie() {
  tools::MovieDescription m = FlatMovie(64, 48);
  m.chunks.assign(4, tools::MovieChunk{});
  for (tools::MovieChunk& chunk : m.chunks) {
    chunk.frames.assign(10, tools::MovieFrame{0, std::vector<uint8_t>(50000, 0x5A)});
  }
  return m;
}

class MovieRequests : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    pc::SetFramePresenter([this] {
      ++presented_;
      if (presented_ == escAt_) pc::KeyboardPress(kEscScanCode, false, true);
    });
  }
  void TearDown() override {
    pc::KeyboardPress(kEscScanCode, false, false);
    for (int i = 0; i < 5; ++i) pc::WaitForInterrupt();
    pc::SetFramePresenter(nullptr);
    FrontEndTest::TearDown();
  }
  void PlaceMovie(int32_t number, const tools::MovieDescription& movie) {
    std::string name = MovieFileTable[number];
    std::replace(name.begin(), name.end(), '\\', '/');
    tools::SaveMovie(drive_.path() / name, movie);
  }
  // Rows of the movie screen with any pixel lit.
  static std::pair<int, int> LitRows() {
    const auto video = pc::VideoMemory();
    int first = -1, last = -1;
    for (int y = 0; y < 480; ++y) {
      const auto row = video.subspan(static_cast<size_t>(y) * 1280, 1280);
      if (std::any_of(row.begin(), row.end(), [](uint8_t b) { return b != 0; })) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }
  int presented_ = 0;
  int escAt_ = -1;
};

// Doubled and centred: the lit rows lie inside the band the movie's doubled height takes,
// and every frame but the last two is shown.
TEST_F(MovieRequests, MoviePlaysDoubledAndCentredToItsEnd) {
  for (const int32_t height : {48, 176, 240}) {
    SCOPED_TRACE(height);
    presented_ = 0;
    PlaceMovie(kLogoMovie, FlatMovie(64, height));
    EXPECT_EQ(PlayMovie(kLogoMovie, 1), 1);
    EXPECT_EQ(presented_, 18);
    EXPECT_EQ(pc::Adapter().modeNumber, 0x110);
    const int top = (480 - 2 * height) >> 1;
    const auto [first, last] = LitRows();
    ASSERT_GE(first, 0);
    EXPECT_GE(first, top);
    EXPECT_LT(last, top + 2 * height + 16);
    // Doubled: lit rows alternate with dark ones.
    const auto video = pc::VideoMemory();
    EXPECT_NE(video[static_cast<size_t>(first) * 1280], 0);
    EXPECT_EQ(video[static_cast<size_t>(first + 1) * 1280], 0);
  }
}

// A movie laid out byte by byte from the format (flags, length and coded frame in every
// record), played as the game plays its movies: the screen shows what its frames code,
// doubled and centred.
TEST_F(MovieRequests, AMovieLaidOutByteByByteShowsItsPictures) {
  std::string name = MovieFileTable[kLogoMovie];
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::vector<uint8_t> bytes = handmovie::Movie();
  drive_.Write(name, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(PlayMovie(kLogoMovie, 1), 1);
  EXPECT_EQ(presented_, handmovie::kFramesShown);
  const auto video = pc::VideoMemory();
  const int top = handmovie::DoubledTop();
  for (int y = top - 1; y <= top + 2 * handmovie::kHeight; ++y) {
    for (int x = 0; x <= 2 * handmovie::kWidth; ++x) {
      const bool drawn = y >= top && (y - top) % 2 == 0 && y < top + 2 * handmovie::kHeight &&
                         x < 2 * handmovie::kWidth;
      const uint16_t want = drawn ? handmovie::FinalPixel(x / 2) : 0;
      const size_t at = static_cast<size_t>(y) * 1280 + static_cast<size_t>(x) * 2;
      ASSERT_EQ(video[at] | video[at + 1] << 8, want) << "x " << x << " y " << y;
    }
  }
}

TEST_F(MovieRequests, EscEndsTheMovieAfterTheCurrentStep) {
  PlaceMovie(kLogoMovie, FlatMovie(64, 48));
  escAt_ = 5;
  EXPECT_EQ(PlayMovie(kLogoMovie, 1), 0);
  // The key reaches the key table at the next interrupt; the step after it ends the movie.
  EXPECT_GE(presented_, 5);
  EXPECT_LE(presented_, 6);
}

// Whatever is wrong with a movie, the request returns 1 and the game goes on.
TEST_F(MovieRequests, MoviesThatCannotPlayReturnOne) {
  tools::MovieDescription broken = FlatMovie(64, 48);
  broken.fault = tools::MovieFault::CatalogueShort;
  PlaceMovie(0, broken);
  tools::MovieDescription badRecords = FlatMovie(64, 48);
  badRecords.fault = tools::MovieFault::RecordLengthPastChunk;
  badRecords.faultChunk = 1;
  PlaceMovie(1, badRecords);
  PlaceMovie(2, FlatMovie(1024, 48));  // wider than the screen
  std::string folder = MovieFileTable[4];
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::filesystem::create_directories(drive_.path() / folder);
  const std::string folderSaid = std::string("PlayMovie(): Cannot open file 'D:\\") +
                                 MovieFileTable[4] + "': Is a directory\n";
  struct Case {
    const char* name;
    int32_t movie;
    int frames;
    const char* said;  // the start of what the error output says; "" nothing
  };
  const char* const kNotPlayed = "PlayMovie(): Could not play D:\\";
  for (const Case& c :
       {Case{"missing file", 3, 0, "PlayMovie(): Cannot find file 'D:\\"},
        Case{"folder in its place", 4, 0, folderSaid.c_str()},
        Case{"bad catalogue", 0, 0, kNotPlayed},
        Case{"bad frame record", 1, 10,
             "PlayMovie(): D:\\fmv\\mansion.rpl is damaged: it stopped at frame 11 of 20\n"},
        Case{"too wide", 2, 0, kNotPlayed}, Case{"number past the table", kMovieCount, 0, ""},
        Case{"negative number", -1, 0, ""}}) {
    SCOPED_TRACE(c.name);
    presented_ = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMovie(c.movie, 1), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(presented_, c.frames);
    EXPECT_TRUE(*c.said ? said.starts_with(c.said) : said.empty()) << said;
  }
}

// A movie whose 1 MB read ring the heap cannot give is skipped with the player's own code for
// no memory, not as a file that failed to open; one byte more and it plays, and the ring goes
// back to the heap either way.
TEST_F(MovieRequests, AMovieWithoutMemoryForItsRingIsSaidAsNoMemory) {
  PlaceMovie(kLogoMovie, FlatMovie(64, 48));
  struct Case {
    uint64_t free;
    int frames;
    const char* said;
  };
  for (const Case& c :
       {Case{1048576, 18, ""},
        Case{1048575, 0, "PlayMovie(): Could not play D:\\fmv\\vemo.rpl (error 15)\n"}}) {
    SCOPED_TRACE(c.free);
    pc::SetFreeHostMemory(c.free);
    presented_ = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMovie(kLogoMovie, 1), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(presented_, c.frames);
    EXPECT_EQ(pc::FreeHostMemoryBytes(), c.free);
  }
}

// A third of the file overwritten from a frame record on: the movie stops at that frame, and
// the file and the frame are said once. Zeros give a record length too short for a record,
// a repeated pattern one past its chunk.
TEST_F(MovieRequests, AMovieDamagedMidWayIsNamedWithTheFrameItStoppedAt) {
  tools::MovieLayout layout;
  const std::vector<uint8_t> intact = tools::WriteMovie(FlatMovie(64, 48), &layout);
  // The frame records' starts, walked by their length words.
  std::vector<size_t> records;
  for (const int32_t chunk : layout.chunkOffsets) {
    size_t at = static_cast<size_t>(chunk);
    for (int f = 0; f < 10; ++f) {
      records.push_back(at);
      at += intact[at + 4] | intact[at + 5] << 8 | intact[at + 6] << 16 | intact[at + 7] << 24;
    }
  }
  const auto first = std::find_if(records.begin(), records.end(),
                                  [&](size_t at) { return at >= intact.size() / 3; });
  ASSERT_NE(first, records.end());
  const auto frame = static_cast<int>(first - records.begin());
  std::string name = MovieFileTable[kLogoMovie];
  std::replace(name.begin(), name.end(), '\\', '/');
  for (const std::string pattern : {std::string(1, '\0'), std::string("KREL")}) {
    SCOPED_TRACE(static_cast<int>(pattern[0]));
    std::vector<uint8_t> bytes = intact;
    for (size_t at = *first; at < 2 * intact.size() / 3; ++at) {
      bytes[at] = static_cast<uint8_t>(pattern[(at - *first) % pattern.size()]);
    }
    drive_.Write(name, std::string(bytes.begin(), bytes.end()));
    presented_ = 0;
    ForgetReportedFailures();  // each pattern a run of its own
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlayMovie(kLogoMovie, 1), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "PlayMovie(): D:\\fmv\\vemo.rpl is damaged: it stopped at frame " +
                  std::to_string(frame + 1) + " of 20\n");
    EXPECT_EQ(presented_, frame);
  }
}

// What ends an intact movie says nothing: its end, Esc, and the reader falling behind the clock
// on a slow machine (every step finds a frame due, so only one block is read a frame and the
// ring runs dry: the movie ends there).
TEST_F(MovieRequests, OnlyDamagedDataIsSaid) {
  struct Case {
    const char* name;
    tools::MovieDescription movie;
    int esc;
    pc::Nanos frameCost;
    bool toTheEnd;
  };
  for (const Case& c : {Case{"to its end", FlatMovie(64, 48), -1, 1'000'000, true},
                        Case{"Esc", FlatMovie(64, 48), 5, 1'000'000, false},
                        Case{"heavy, fast machine", HeavyMovie(), -1, 1'000'000, true},
                        Case{"heavy, slow machine", HeavyMovie(), -1, 500'000'000, false}}) {
    SCOPED_TRACE(c.name);
    PlaceMovie(kLogoMovie, c.movie);
    pc::SetFrameCost(c.frameCost);
    presented_ = 0;
    escAt_ = c.esc;
    ::testing::internal::CaptureStderr();
    PlayMovie(kLogoMovie, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const int frames = static_cast<int>(c.movie.chunks.size()) * 10 - 2;
    if (c.toTheEnd) {
      EXPECT_EQ(presented_, frames);
    } else {
      EXPECT_LT(presented_, frames);
    }
    pc::KeyboardPress(kEscScanCode, false, false);
    for (int i = 0; i < 5; ++i) pc::WaitForInterrupt();
  }
}

// Between levels the arena block is given back for the movie and a fresh one taken after.
TEST_F(MovieRequests, FreeArenaFormTakesANewArenaAndAsksForAScreenMode) {
  PlaceMovie(kLogoMovie, FlatMovie(64, 48));
  ResolutionMode = 1;
  EXPECT_EQ(PlayMovieFreeArena(kLogoMovie, 1), 1);
  EXPECT_EQ(presented_, 18);
  ASSERT_NE(GameArena.start, nullptr);
  EXPECT_EQ(GameArena.used, 0);
  EXPECT_EQ(GameArena.current, GameArena.start);
  EXPECT_EQ(ResolutionMode, -1);
  ResolutionMode = 1;
  EXPECT_EQ(PlayMovieFreeArena(3, 1), 1);  // no file: still a fresh arena
  EXPECT_NE(GameArena.start, nullptr);
  EXPECT_EQ(ResolutionMode, -1);
}

// A quit while the movie plays ends through the fatal exit, with the arena's block already
// given back for the movie: nothing is freed twice, and the program ends as a quit does.
TEST_F(MovieRequests, AQuitDuringTheFreeArenaMovieEndsAsAQuit) {
  PlaceMovie(kLogoMovie, FlatMovie(64, 48));
  ASSERT_NE(GameArena.start, nullptr);
  EXPECT_EXIT(
      {
        pc::SetFramePresenter([] {
          if (!ProgramEnding) FatalExit("");
        });
        PlayMovieFreeArena(kLogoMovie, 1);
      },
      ::testing::ExitedWithCode(0), " \n\n\n$");
}

}  // namespace
