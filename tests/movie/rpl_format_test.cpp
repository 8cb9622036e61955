/*
 * Checks how a movie's header and catalogue are read, by writing small movies with chosen or
 * broken values to a temporary drive D and opening them again. Most tests call RPL_OpenHeader and
 * look at the fields it fills; others go through RPL_Open, which reads the same header into a
 * state, trims its texts and reports failures with a single code. Each test starts from a valid
 * movie of the fixture and changes only what it is about, so that a wrong field or a refusal can
 * be traced to that change.
 */
#include "movie/rpl_format.h"

#include <gtest/gtest.h>

#include <functional>

#include "movie/rpl_stream.h"
#include "tests/movie/movie_fixture.h"

namespace {

using moviefixture::MakeMovie;
using moviefixture::PutOnDisc;
using tools::MovieDescription;
using tools::MovieFault;

TEST(RplFormat, ReadsTheHeaderLinesAndTheCatalogueTheWriterMade) {
  testsupport::TempDir dir;
  // Leaving the sound out of chunk 1 gives the even and the odd chunks different sizes, so the two
  // size fields cannot be mixed up unnoticed.
  MovieDescription movie = MakeMovie({.chunks = 3, .framesPerChunk = 4, .emptySoundChunk = 1});
  movie.name = "Opening";
  movie.date = "(c) 1997";
  movie.author = "Someone";
  movie.soundType = "1 raw";
  movie.width = 320;
  movie.height = 144;
  movie.depth = 15;
  movie.soundRate = 11025;
  movie.channels = 2;
  movie.precision = 8;
  movie.spriteOffset = 7;
  movie.spriteSize = 8;
  movie.keyFrameOffset = 9;
  tools::MovieLayout layout;
  // Run only for the layout: PutOnDisc saves the same description afterwards, so movie must not
  // change in between if the offsets are to match the file.
  tools::WriteMovie(movie, &layout);
  const std::string path = PutOnDisc(dir, movie);

  RplHeader h{};
  ASSERT_EQ(RPL_OpenHeader(&h, path), 0);
  // The header reader keeps the newline that ends each text line; RPL_Open is the one that cuts it
  // off.
  EXPECT_EQ(h.name, "Opening\n");
  EXPECT_EQ(h.date, "(c) 1997\n");
  EXPECT_EQ(h.author, "Someone\n");
  EXPECT_EQ(h.soundType, "1 raw\n");
  EXPECT_EQ(h.videoFormat, 124);
  EXPECT_EQ(h.width, 320);
  EXPECT_EQ(h.height, 144);
  EXPECT_EQ(h.depth, 15);
  EXPECT_EQ(h.framesPerSecond, 15.0f);
  EXPECT_EQ(h.soundRate, 11025);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.precision, 8);
  EXPECT_EQ(h.framesPerChunk, 4);
  // This is the number of the last chunk, counted from 0, and not how many there are: three chunks
  // give 2.
  EXPECT_EQ(h.lastChunk, 2);
  // A frame record is its 100 coded bytes plus an 8-byte header, so four of them take 432 bytes,
  // and the sound makes it 932.
  EXPECT_EQ(h.evenChunkSize, 4 * 108 + 500);
  EXPECT_EQ(h.oddChunkSize, 4 * 108);
  EXPECT_EQ(h.catalogueOffset, layout.catalogueOffset);
  EXPECT_EQ(h.spriteOffset, 7);
  EXPECT_EQ(h.spriteSize, 8);
  EXPECT_EQ(h.keyFrameOffset, 9);
  EXPECT_EQ(h.marker, kRplHeaderMarker);
  ASSERT_EQ(h.catalogue.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(h.catalogue[k].offset, layout.chunkOffsets[k]) << k;
    EXPECT_EQ(h.catalogue[k].videoBytes, 4 * 108) << k;
    EXPECT_EQ(h.catalogue[k].soundBytes, k == 1 ? 0 : 500) << k;
  }
  RPL_FreeHeader(&h);
  EXPECT_TRUE(h.name.empty());
  EXPECT_TRUE(h.catalogue.empty());
}

TEST(RplFormat, OpenCutsTheNewlineOffTheTextsAndKeepsTheWholeFileName) {
  testsupport::TempDir dir;
  MovieDescription movie = MakeMovie({});
  movie.name = "Name";
  // Longer than the 8.3 form of DOS, to show that the stored name is not shortened.
  const std::string path = PutOnDisc(dir, movie, "AVERYLONGMOVIEFILENAME.RPL");
  RplState* state = nullptr;
  ASSERT_EQ(RPL_Open(&state, nullptr, 0, path, 1 << 20), 0);
  EXPECT_EQ(state->header.name, "Name");
  EXPECT_EQ(state->header.date, movie.date);
  EXPECT_EQ(state->header.author, movie.author);
  EXPECT_EQ(state->header.soundType, movie.soundType);
  EXPECT_EQ(state->fileName, path);
  RPL_Close(state);
}

// The sound rate is divided by the frame rate and the remainder modulo 4 dropped: 22050 / 15 =
// 1470 becomes 1468, and 11025 / 15 = 735 becomes 732. 22050 / 12.5 = 1764 is a multiple already
// and stays.
TEST(RplFormat, SamplesPerFrameAreRoundedDownToAMultipleOfFour) {
  struct Case {
    const char* fps;
    int32_t rate;
    int32_t expected;
  } cases[] = {
      {"12.5", 22050, 1764}, {"15", 22050, 1468}, {"15.0", 11025, 732}, {"25.0", 22050, 880}};
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    MovieDescription movie = MakeMovie({});
    movie.framesPerSecond = c.fps;
    movie.soundRate = c.rate;
    RplHeader h{};
    ASSERT_EQ(RPL_OpenHeader(&h, PutOnDisc(dir, movie)), 0) << c.fps;
    EXPECT_EQ(h.samplesPerFrame, c.expected) << c.fps;
  }
}

// Numbers are taken as atoi takes them (blanks, a sign, digits, then anything), the frame
// rate as strtod does; a number too large for 32 bits never comes back as a smaller one.
TEST(RplFormat, HeaderNumbersAreReadLikeTheCLibraryReadsThem) {
  // The field is fetched as a double so that one table can serve the integer fields and the frame
  // rate; a double holds all the expected values exactly.
  struct Case {
    int line;
    const char* text;
    std::function<double(const RplHeader&)> field;
    double expected;
  } cases[] = {
      {6, "  +320 pixels", [](const RplHeader& h) { return h.width; }, 320},
      {7, "\t144", [](const RplHeader& h) { return h.height; }, 144},
      {9, " 12.5 frames", [](const RplHeader& h) { return h.framesPerSecond; }, 12.5},
      {11, "22050Hz", [](const RplHeader& h) { return h.soundRate; }, 22050},
      {14, "004", [](const RplHeader& h) { return h.framesPerChunk; }, 4},
      {19, "none", [](const RplHeader& h) { return h.spriteOffset; }, 0},
      {20, "99999999999", [](const RplHeader& h) { return h.spriteSize; }, INT32_MAX},
      {21, "-7", [](const RplHeader& h) { return h.keyFrameOffset; }, -7},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    MovieDescription movie = MakeMovie({});
    // The text replaces the whole header line, which lets in things that a numeric field of the
    // description could not express.
    movie.lineText[c.line] = c.text;
    RplHeader h{};
    ASSERT_EQ(RPL_OpenHeader(&h, PutOnDisc(dir, movie)), 0) << c.text;
    EXPECT_EQ(c.field(h), c.expected) << c.text;
  }

  // The last chunk number of a three-chunk movie, 1 less 2 to the 32nd: taken in 32 bits
  // it would be 1, a number the catalogue would answer for.
  testsupport::TempDir dir;
  MovieDescription movie = MakeMovie({});
  movie.lineText[15] = "-4294967295";
  RplHeader h{};
  EXPECT_EQ(RPL_OpenHeader(&h, PutOnDisc(dir, movie)), kRplBadHeader);
}

// Only the seven letters of the tag are compared, and their case counts: text after them passes,
// but six letters are too few.
TEST(RplFormat, ATagWithMoreTextIsAcceptedButNotAnotherCase) {
  struct Case {
    const char* tag;
    int32_t expected;
  } cases[] = {{"ARMovie", 0},
               {"ARMovie and more", 0},
               {"armovie", kRplBadHeader},
               {"ARMovi", kRplBadHeader},
               {"", kRplBadHeader}};
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    MovieDescription movie = MakeMovie({});
    movie.tag = c.tag;
    RplHeader h{};
    EXPECT_EQ(RPL_OpenHeader(&h, PutOnDisc(dir, movie)), c.expected) << c.tag;
  }
}

// Some cases sit right at a limit. Three chunks are numbered 0 to 2, so 3 is the first number past
// the catalogue. With 1 << 30 frames per chunk, three chunks make 3221225472 frames, more than a
// signed 32-bit count can hold. A rate of 1e-30 is positive, yet would put the samples per frame
// far beyond 32 bits.
TEST(RplFormat, BrokenMoviesFailTheOpenCleanly) {
  struct Case {
    const char* what;
    std::function<void(MovieDescription&)> breakIt;
  } cases[] = {
      {"format 123", [](MovieDescription& m) { m.videoFormat = 123; }},
      {"zero width", [](MovieDescription& m) { m.width = 0; }},
      {"negative height", [](MovieDescription& m) { m.height = -16; }},
      {"zero frame rate", [](MovieDescription& m) { m.framesPerSecond = "0.0"; }},
      {"negative frame rate", [](MovieDescription& m) { m.framesPerSecond = "-15"; }},
      {"frame rate not a number", [](MovieDescription& m) { m.framesPerSecond = "nan"; }},
      {"frame rate near zero", [](MovieDescription& m) { m.framesPerSecond = "1e-30"; }},
      {"no frames per chunk", [](MovieDescription& m) { m.framesPerChunk = 0; }},
      {"negative last chunk", [](MovieDescription& m) { m.lastChunk = -1; }},
      {"last chunk past the catalogue", [](MovieDescription& m) { m.lastChunk = 3; }},
      {"huge last chunk", [](MovieDescription& m) { m.lastChunk = 2000000000; }},
      {"last chunk beyond 32-bit frames", [](MovieDescription& m) { m.framesPerChunk = 1 << 30; }},
      {"line without comma",
       [](MovieDescription& m) { m.fault = MovieFault::CatalogueWithoutComma; }},
      {"line without semicolon",
       [](MovieDescription& m) { m.fault = MovieFault::CatalogueWithoutSemicolon; }},
      {"catalogue short", [](MovieDescription& m) { m.fault = MovieFault::CatalogueShort; }},
      {"catalogue past the end",
       [](MovieDescription& m) { m.fault = MovieFault::CatalogueOffsetPastEnd; }},
      {"video bytes past the chunk",
       [](MovieDescription& m) {
         // Chunk 1 has a following chunk whose start it can run into.
         m.fault = MovieFault::VideoBytesPastChunk;
         m.faultChunk = 1;
       }},
      {"video bytes past the last chunk",
       [](MovieDescription& m) {
         // The last chunk has no following entry to be measured against, so it needs a case of its
         // own.
         m.fault = MovieFault::VideoBytesPastChunk;
         m.faultChunk = 2;
       }},
      {"chunk before the previous one",
       [](MovieDescription& m) {
         m.fault = MovieFault::ChunksOutOfOrder;
         m.faultChunk = 2;
       }},
      {"negative chunk offset",
       [](MovieDescription& m) { m.fault = MovieFault::ChunksOutOfOrder; }},
      {"header ends early", [](MovieDescription& m) { m.fault = MovieFault::HeaderEndsEarly; }},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    MovieDescription movie = MakeMovie({});
    c.breakIt(movie);
    const std::string path = PutOnDisc(dir, movie);
    RplHeader h{};
    EXPECT_EQ(RPL_OpenHeader(&h, path), kRplBadHeader) << c.what;
    // A refused header must not leave a partly read catalogue with the caller.
    EXPECT_TRUE(h.catalogue.empty()) << c.what;
    // A pointer that is not null, and is never followed here, shows that RPL_Open itself sets it
    // to null on failure.
    RplState* state = reinterpret_cast<RplState*>(1);
    EXPECT_EQ(RPL_Open(&state, nullptr, 0, path, 1 << 20), kRplOpenFailed) << c.what;
    EXPECT_EQ(state, nullptr) << c.what;
    // The failed open must not leave its state behind in this global either.
    EXPECT_EQ(RplOpenMovies, nullptr) << c.what;
  }
}

TEST(RplFormat, AMissingFileCannotBeOpened) {
  testsupport::TempDir dir;
  // The drive exists but is empty, so it is the file that is missing and not the drive.
  pc::MapDrive('D', dir.path());
  RplHeader h{};
  EXPECT_EQ(RPL_OpenHeader(&h, "D:\\FMV\\NONE.RPL"), kRplCannotOpen);
  RplState* state = nullptr;
  // RPL_OpenHeader tells a missing file from a bad header; RPL_Open answers kRplOpenFailed for
  // both.
  EXPECT_EQ(RPL_Open(&state, nullptr, 0, "D:\\FMV\\NONE.RPL", 1 << 20), kRplOpenFailed);
  EXPECT_EQ(state, nullptr);
}

}  // namespace
