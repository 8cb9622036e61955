#include "movie/rpl_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/dosfile.h"
#include "tests/movie/movie_fixture.h"

namespace {

using moviefixture::MakeMovie;
using moviefixture::PutOnDisc;
using moviefixture::Shape;
using moviefixture::Signal;

constexpr int32_t kRing = 1 << 20;

// Frames the stream handed to the decoder, by the number each frame carries.
std::vector<int32_t> decoded;
void RecordFrame(RplVideoHandle*, const uint8_t* record, void*, uint8_t*, int32_t, int32_t) {
  decoded.push_back(record[8] | (record[9] << 8) | (record[10] << 16) | (record[11] << 24));
}

// Stands in for the game's side of the sound: two buffers played one after the other. A
// swap hears the buffer that was playing and asks for it to be filled again, as the sound
// driver's end routine does.
struct Listener {
  std::vector<uint8_t> buffers[2];
  RplSoundHandle* sound = nullptr;
  int playing = 0;
  std::vector<uint8_t> heard;
  std::vector<size_t> bufferStarts;  // where each heard buffer begins in `heard`

  static void Filled(RplSoundHandle* handle) {
    handle->stream->lastFilled = handle->stream->fillBuffer;
  }

  explicit Listener(int32_t bufferSize, int32_t unitsPerCall = 22050, int32_t raw = 1,
                    int32_t channels = 1) {
    EXPECT_EQ(RPL_SoundNewAudio(Filled, &sound, bufferSize, 4, raw, unitsPerCall, channels), 0);
    for (int i = 0; i < 2; ++i) {
      buffers[i].assign(static_cast<size_t>(bufferSize), 0xAA);  // stale bytes, never silence
      sound->stream->buffers[i] = buffers[i].data();
    }
  }
  ~Listener() { RPL_SoundFreeAudio(sound); }

  bool Waiting() const { return sound->stream->fillBuffer == -1; }
  // After the sound's end: the buffer playing and the one the end filled with silence.
  void HearTheRest() {
    Swap();
    Swap();
  }
  // The signal with the silence at buffer ends taken out; fails the test when silence stands
  // anywhere but at the end of a buffer.
  std::vector<uint8_t> SignalHeard() const {
    std::vector<uint8_t> signal;
    const size_t size = buffers[0].size();
    for (size_t start : bufferStarts) {
      const auto begin = heard.begin() + static_cast<ptrdiff_t>(start);
      const auto end = begin + static_cast<ptrdiff_t>(size);
      const auto silence = std::find(begin, end, 0);
      EXPECT_TRUE(std::all_of(silence, end, [](uint8_t v) { return v == 0; }))
          << "silence inside the buffer heard at " << start;
      signal.insert(signal.end(), begin, silence);
    }
    return signal;
  }
  // True when a buffer was cut short by silence and the signal went on after it.
  bool SilenceMidway() const {
    const size_t size = buffers[0].size();
    bool cut = false;
    for (size_t start : bufferStarts) {
      if (cut && heard[start] != 0) return true;
      cut |= heard[start + size - 1] == 0;
    }
    return false;
  }
  void Swap() {
    bufferStarts.push_back(heard.size());
    heard.insert(heard.end(), buffers[playing].begin(), buffers[playing].end());
    playing ^= 1;
    RPL_SoundSetFillBuffer(sound, sound->stream->lastFilled == 0 ? 1 : 0);
  }
};

struct Movie {
  testsupport::TempDir dir;
  RplState* state = nullptr;
  RplVideoHandle* video = reinterpret_cast<RplVideoHandle*>(&dir);  // never looked into

  explicit Movie(const tools::MovieDescription& description, int32_t ring = kRing) {
    RplFrameDecoder = RecordFrame;
    decoded.clear();
    EXPECT_EQ(RPL_Open(&state, nullptr, 0, PutOnDisc(dir, description), ring), 0);
  }
  ~Movie() {
    if (state) RPL_Close(state);
  }
  int32_t Step(RplSoundHandle* sound, int32_t frames) {
    return RPL_Step(state, video, sound, nullptr, frames, nullptr, 0, 0);
  }
};

// Far more steps than any movie here needs: a stream that stops making progress fails the
// test instead of hanging it.
constexpr int kStepLimit = 200000;

std::vector<int32_t> Count(int32_t from, int32_t to) {
  std::vector<int32_t> out;
  for (int32_t i = from; i < to; ++i) out.push_back(i);
  return out;
}

TEST(RplStream, ATinyMovieIsReadWholeByThePrebufferAndPlaysToItsEnd) {
  tools::MovieDescription description =
      MakeMovie({.chunks = 3, .framesPerChunk = 4, .soundBytes = 500, .emptySoundChunk = 1});
  description.chunks[0].frames[2].flags = 0x001;  // not drawn, yet shown
  description.chunks[0].frames[3].flags = 0x010;
  description.chunks[1].frames[0].flags = 0x100;
  Movie movie(description);
  Listener listener(2000);
  ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, listener.sound), 0);
  EXPECT_EQ(movie.state->completeChunks, 3);
  EXPECT_EQ(movie.state->framesAvailable, 12);
  EXPECT_EQ(movie.state->lastFrame, 11);
  EXPECT_TRUE(listener.Waiting());

  int32_t result = 0;
  for (int pass = 0; (result = movie.Step(listener.sound, 1)) == 0; ++pass) {
    ASSERT_LT(pass, kStepLimit);
  }
  EXPECT_EQ(result, kRplEndOfMovie);
  // The last two frames of the nominal count are never shown.
  std::vector<int32_t> expected = Count(0, 10);
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(movie.state->framesShown, 10);

  // Both buffers were filled at the prebuffer: the chunk without sound is passed over and
  // the rest of the second buffer is silence.
  listener.Swap();
  listener.Swap();
  std::vector<uint8_t> want = Signal(1000);
  want.resize(4000, 0);
  EXPECT_EQ(listener.heard, want);
  // One more buffer goes out, silent; once the slot after it is free again the buffer that
  // held the sound's end has played, and the sound is past the movie.
  EXPECT_EQ(movie.Step(listener.sound, 0), 0);
  EXPECT_TRUE(listener.Waiting());
  EXPECT_EQ(listener.sound->stream->lastFilled, 0);
  EXPECT_EQ(std::count(listener.buffers[0].begin(), listener.buffers[0].end(), 0), 2000);
  listener.Swap();
  EXPECT_EQ(movie.Step(listener.sound, 0), kRplSoundPastEnd);
}

// Plays a movie the way the game does: a frame step, then a few steps that only read and
// feed sound, and a swap whenever the playing buffer's time is up.
struct PlayResult {
  int32_t videoEnd = 0;
  int32_t soundEnd = 0;
  bool wrapped = false;
};

PlayResult Play(Movie& movie, Listener& listener, int32_t framesPerBuffer) {
  PlayResult r;
  int64_t lastWrite = movie.state->writePos;
  auto watch = [&] {
    if (movie.state->writePos < lastWrite) r.wrapped = true;
    lastWrite = movie.state->writePos;
  };
  for (int32_t frame = 1; r.videoEnd == 0 && frame < 100000; ++frame) {
    r.videoEnd = movie.Step(listener.sound, 1);
    watch();
    for (int i = 0; i < 4 && r.soundEnd == 0; ++i) {
      r.soundEnd = movie.Step(listener.sound, 0);
      watch();
    }
    if (frame % framesPerBuffer == 0) {
      EXPECT_TRUE(listener.Waiting()) << "frame " << frame;
      listener.Swap();
    }
  }
  for (int pass = 0; r.soundEnd == 0 && pass < kStepLimit; ++pass) {
    listener.Swap();
    for (int i = 0; i < 4 && r.soundEnd == 0; ++i) r.soundEnd = movie.Step(listener.sound, 0);
  }
  listener.HearTheRest();
  return r;
}

TEST(RplStream, AMovieLargerThanTheRingStreamsEveryFrameAndSoundByteOnce) {
  const Shape shape{.chunks = 40, .framesPerChunk = 15, .frameBytes = 3000, .soundBytes = 44100};
  Movie movie(MakeMovie(shape));
  Listener listener(44100);
  ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, listener.sound), 0);
  const PlayResult r = Play(movie, listener, 15);
  EXPECT_TRUE(r.wrapped) << "the movie must cross the ring's end";
  EXPECT_EQ(r.videoEnd, kRplEndOfMovie);
  EXPECT_EQ(r.soundEnd, kRplSoundPastEnd);
  EXPECT_EQ(decoded, Count(0, 40 * 15 - 2));

  std::vector<uint8_t> want = Signal(40 * 44100);
  ASSERT_GE(listener.heard.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), listener.heard.begin()));
  for (size_t i = want.size(); i < listener.heard.size(); ++i) {
    ASSERT_EQ(listener.heard[i], 0) << "byte " << i << " after the movie's sound";
  }
}

TEST(RplStream, ChunksOfUnevenSizeCrossTheRingEndAtEveryPhase) {
  // Chunk sizes that are not a multiple of the block size put the ring's end inside frame
  // records, between frames, and inside the sound.
  struct Case {
    int32_t frameBytes;
    int32_t soundBytes;
    int32_t ring;
  } cases[] = {{3001, 17001, 300000}, {777, 29999, 250000}, {12345, 5, 200000}};
  for (const Case& c : cases) {
    const Shape shape{
        .chunks = 30, .framesPerChunk = 5, .frameBytes = c.frameBytes, .soundBytes = c.soundBytes};
    Movie movie(MakeMovie(shape), c.ring);
    Listener listener(6000, 2500);
    ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, listener.sound), 0);
    int64_t lastWrite = movie.state->writePos;
    bool wrapped = false;
    int32_t videoEnd = 0;
    int32_t soundEnd = 0;
    for (int pass = 0; videoEnd == 0 || soundEnd == 0; ++pass) {
      ASSERT_LT(pass, kStepLimit);
      if (videoEnd == 0) videoEnd = movie.Step(listener.sound, 1);
      for (int i = 0; i < 6 && soundEnd == 0; ++i) soundEnd = movie.Step(listener.sound, 0);
      wrapped |= movie.state->writePos < lastWrite;
      lastWrite = movie.state->writePos;
      if (soundEnd == 0 && listener.Waiting()) listener.Swap();
    }
    listener.HearTheRest();
    EXPECT_TRUE(wrapped) << c.frameBytes;
    EXPECT_EQ(videoEnd, kRplEndOfMovie) << c.frameBytes;
    EXPECT_EQ(decoded, Count(0, 30 * 5 - 2)) << c.frameBytes;
    // With sound running ahead of reading, underruns may put silence at a buffer's end;
    // the signal itself comes through whole, in order, once.
    const std::vector<uint8_t> signal = listener.SignalHeard();
    EXPECT_EQ(signal, Signal(int64_t{30} * c.soundBytes)) << c.frameBytes;
  }
}

TEST(RplStream, SoundThatOutrunsTheReaderGetsSilenceAfterItsDataAndThenGoesOn) {
  const Shape shape{.chunks = 12, .framesPerChunk = 2, .frameBytes = 20000, .soundBytes = 30000};
  Movie movie(MakeMovie(shape), 200000);
  Listener listener(44100);
  ASSERT_EQ(RPL_Prebuffer(movie.state, nullptr, listener.sound), 0);
  int32_t result = 0;
  for (int pass = 0;
       (result = RPL_Step(movie.state, nullptr, listener.sound, nullptr, 0, nullptr, 0, 0)) == 0;
       ++pass) {
    ASSERT_LT(pass, kStepLimit);
    if (listener.Waiting()) listener.Swap();
  }
  listener.HearTheRest();
  EXPECT_EQ(result, kRplSoundPastEnd);
  EXPECT_TRUE(listener.SilenceMidway()) << "the reader must fall behind the sound";
  EXPECT_EQ(listener.SignalHeard(), Signal(12 * 30000));
}

TEST(RplStream, AFrameNotYetInTheRingIsAnUnderrunThatDecodesNothing) {
  // 30000-byte frames, one block read per frame step: the video consumer catches up with
  // the reader and must wait.
  const Shape shape{.chunks = 12, .framesPerChunk = 3, .frameBytes = 30000, .soundBytes = 0};
  Movie movie(MakeMovie(shape), 48 * kRplBlockSize);
  ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, nullptr), 0);
  int32_t result = 0;
  for (int pass = 0; (result = movie.Step(nullptr, 1)) == 0; ++pass) {
    ASSERT_LT(pass, kStepLimit);
  }
  ASSERT_EQ(result, kRplVideoUnderrun);
  const int32_t shown = movie.state->framesShown;
  EXPECT_LT(shown, 12 * 3 - 2);
  EXPECT_EQ(decoded, Count(0, shown));
  EXPECT_EQ(movie.Step(nullptr, 1), kRplVideoUnderrun);
  EXPECT_EQ(decoded, Count(0, shown));

  // Reading on, across the ring's end, the movie goes on where it stopped.
  bool wrapped = false;
  for (int pass = 0; pass < 10000 && result != kRplEndOfMovie; ++pass) {
    for (int read = 0; read < 8; ++read) {
      const int64_t before = movie.state->writePos;
      movie.Step(nullptr, 0);
      wrapped |= movie.state->writePos < before;
    }
    result = movie.Step(nullptr, 1);
    ASSERT_TRUE(result == 0 || result == kRplVideoUnderrun || result == kRplEndOfMovie) << result;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(result, kRplEndOfMovie);
  EXPECT_EQ(decoded, Count(0, 12 * 3 - 2));
}

TEST(RplStream, AFrameRecordThatDoesNotFitItsChunkStopsTheMovie) {
  struct Case {
    tools::MovieFault fault;
    int32_t chunk;
  } cases[] = {{tools::MovieFault::RecordLengthPastChunk, 0},
               {tools::MovieFault::RecordLengthPastChunk, 2},
               {tools::MovieFault::RecordLengthZero, 1}};
  for (const Case& c : cases) {
    tools::MovieDescription description = MakeMovie({.chunks = 4, .framesPerChunk = 3});
    description.fault = c.fault;
    description.faultChunk = c.chunk;
    Movie movie(description);
    ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, nullptr), 0);
    int32_t result = 0;
    for (int pass = 0; (result = movie.Step(nullptr, 1)) == 0; ++pass) {
      ASSERT_LT(pass, kStepLimit);
    }
    EXPECT_EQ(result, kRplBadChunkData) << c.chunk;
    EXPECT_EQ(decoded, Count(0, c.chunk * 3)) << c.chunk;
  }
}

// How much of the ring the scanner counts for a write position: chunks that lie complete
// before it, then records of the first incomplete chunk whose end lies more than 16 bytes
// before it, at most one less than a chunk's frames. Chunks here are 4 records of 108
// bytes and 500 bytes of sound: 932 bytes, chunk 1 at ring offset 932.
TEST(RplStream, TheScannerCountsWholeChunksThenRecordsWithRoomBehindThem) {
  constexpr int64_t kChunk = 932, kRecord = 108;
  struct Case {
    int64_t write;
    int32_t completeChunks;
    int32_t framesAvailable;
    int64_t scanFramePos;
  } cases[] = {
      {kChunk, 0, 0, 0},  // the chunk ends at the write position: not complete yet
      {kChunk + 1, 1, 4, kChunk},
      {kChunk + kRecord + 16, 1, 4, kChunk},
      {kChunk + kRecord + 17, 1, 5, kChunk + kRecord},
      {kChunk + 3 * kRecord + 17, 1, 7, kChunk + 3 * kRecord},
      {2 * kChunk, 1, 7, kChunk + 3 * kRecord},  // the fourth record is never counted
      {2 * kChunk + 1, 2, 8, 2 * kChunk},
      {3 * kChunk + 1, 3, 12, 3 * kChunk},
  };
  Movie movie(MakeMovie({.chunks = 3, .framesPerChunk = 4, .frameBytes = 100, .soundBytes = 500}));
  ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, nullptr), 0);
  for (const Case& c : cases) {
    movie.state->completeChunks = 0;
    movie.state->scanChunkBase = 0;
    RPL_ScanChunks(movie.state, c.write);
    EXPECT_EQ(movie.state->completeChunks, c.completeChunks) << c.write;
    EXPECT_EQ(movie.state->framesAvailable, c.framesAvailable) << c.write;
    EXPECT_EQ(movie.state->scanFramePos, c.scanFramePos) << c.write;
  }
}

TEST(RplStream, OpenMoviesAreListedAndReadsMarkTheirOwnNode) {
  testsupport::TempDir dir;
  const std::string path = PutOnDisc(dir, MakeMovie({}));
  RplState* first = nullptr;
  RplState* second = nullptr;
  ASSERT_EQ(RPL_Open(&first, nullptr, 0, path, kRing), 0);
  ASSERT_EQ(RPL_Open(&second, nullptr, 0, path, kRing), 0);
  EXPECT_EQ(second->instance, first->instance + 1);
  ASSERT_EQ(RplOpenMovies, first->node);
  ASSERT_EQ(first->node->next, second->node);

  RPL_ReadDone(second->instance);
  EXPECT_EQ(second->node->status, kRplReadDone);
  EXPECT_EQ(first->node->status, kRplReadIdle);

  RplListNode* const secondNode = second->node;
  RPL_Close(first);
  EXPECT_EQ(RplOpenMovies, secondNode);
  EXPECT_EQ(secondNode->next, nullptr);
  RPL_Close(second);
  EXPECT_EQ(RplOpenMovies, nullptr);
}

// The prebuffer's whole blocks come off the file bytes left (its first read, up to a sector
// boundary, does not); reading then goes on from there and stops with nothing left.
TEST(RplStream, ThePrebufferCountsTheFileBytesLeftDown) {
  struct Case {
    Shape shape;
    int32_t ring;
  } cases[] = {
      {{.chunks = 40, .framesPerChunk = 4, .frameBytes = 3000, .soundBytes = 0},
       20 * kRplBlockSize},
      {{.chunks = 3, .framesPerChunk = 4, .frameBytes = 100, .soundBytes = 0}, 4 * kRplBlockSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.chunks);
    const tools::MovieDescription description = MakeMovie(c.shape);
    const int64_t fileSize = static_cast<int64_t>(tools::WriteMovie(description).size());
    Movie movie(description, c.ring);
    ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, nullptr), 0);
    // The first read stops at the sector boundary, or at the end of a short file.
    const int64_t offset = movie.state->header.catalogue[0].offset;
    const int64_t first = std::min(kRplSectorSize - offset % kRplSectorSize, fileSize - offset);
    const int64_t blocks = (movie.state->writePos - first) / kRplBlockSize;
    EXPECT_EQ(movie.state->writePos, first + blocks * kRplBlockSize);
    EXPECT_EQ(movie.state->fileBytesLeft, movie.state->fileBytesTotal - blocks * kRplBlockSize);
    int32_t result = 0;
    for (int pass = 0; (result = movie.Step(nullptr, 1)) == 0 || result == kRplVideoUnderrun;
         ++pass) {
      ASSERT_LT(pass, kStepLimit);
    }
    EXPECT_EQ(result, kRplEndOfMovie);
    EXPECT_EQ(decoded, Count(0, c.shape.chunks * 4 - 2));
    EXPECT_LE(movie.state->fileBytesLeft, 0);
  }
}

// Any format-124 video opens, whatever its sound lines say; the player plays the sound only
// in a layout it knows, and the pictures always.
TEST(RplStream, MoviesWithoutSoundOrWithSoundThePlayerDoesNotPlayShowTheirPictures) {
  struct Case {
    const char* what;
    int32_t rate, channels, precision;
    bool playsSound;
  } cases[] = {
      {"no sound", 0, 0, 0, false},         {"negative rate", -22050, 1, 16, false},
      {"no channels", 22050, 0, 16, false}, {"three channels", 22050, 3, 16, false},
      {"12-bit", 22050, 1, 12, false},      {"4-bit", 22050, 2, 4, false},
      {"no precision", 22050, 1, 0, false}, {"16-bit mono", 22050, 1, 16, true},
      {"8-bit stereo", 11025, 2, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::MovieDescription description =
        MakeMovie({.chunks = 5, .framesPerChunk = 4, .soundBytes = c.playsSound ? 500 : 0});
    description.soundType = c.rate ? "1" : "0";
    description.soundRate = c.rate;
    description.channels = c.channels;
    description.precision = c.precision;
    Movie movie(description);
    ASSERT_NE(movie.state, nullptr);
    EXPECT_EQ(RplPlaysSound(movie.state->header), c.playsSound);
    EXPECT_EQ(movie.state->header.soundRate, c.rate);
    ASSERT_EQ(RPL_Prebuffer(movie.state, movie.video, nullptr), 0);
    int32_t result = 0;
    for (int pass = 0; (result = movie.Step(nullptr, 1)) == 0; ++pass) {
      ASSERT_LT(pass, kStepLimit);
    }
    EXPECT_EQ(result, kRplEndOfMovie);
    EXPECT_EQ(decoded, Count(0, 5 * 4 - 2));
  }
}

TEST(RplStream, TheFirstReadEndsAtASectorBoundary) {
  testsupport::TempDir dir;
  tools::MovieLayout layout;
  const tools::MovieDescription description = MakeMovie({});
  tools::WriteMovie(description, &layout);
  const std::string path = PutOnDisc(dir, description);
  const int file = pc::DosOpen(path, pc::DosOpenMode::Read);
  ASSERT_GE(file, 0);
  std::vector<uint8_t> ring(kRplSectorSize, 0);
  int32_t got = 0;
  ASSERT_LT(layout.chunkOffsets[0], kRplSectorSize);
  EXPECT_EQ(RPL_ReadToSector(file, layout.chunkOffsets[0], ring.data(), &got), 0);
  EXPECT_EQ(got, kRplSectorSize - layout.chunkOffsets[0]);
  EXPECT_EQ(RPL_ReadToSector(file, 0, ring.data(), &got), 0);
  EXPECT_EQ(got, kRplSectorSize);
  EXPECT_EQ(RPL_ReadToSector(file, 4096, ring.data(), &got), kRplShortRead);
  EXPECT_EQ(got, 0);
  pc::DosClose(file);
}

}  // namespace

namespace {

std::vector<int64_t> progressAt;
void Progress(RplState* state) {
  progressAt.push_back(state->writePos);
}

TEST(RplStream, ThePrebufferReportsProgressOncePerInterval) {
  testsupport::TempDir dir;
  const std::string path = PutOnDisc(
      dir, MakeMovie({.chunks = 10, .framesPerChunk = 4, .frameBytes = 20000, .soundBytes = 0}));
  RplState* state = nullptr;
  ASSERT_EQ(RPL_Open(&state, Progress, 3 * kRplBlockSize, path, 20 * kRplBlockSize), 0);
  ASSERT_EQ(RPL_Prebuffer(state, nullptr, nullptr), 0);
  // The first read fills up to a sector boundary, then whole blocks follow: the routine runs
  // after every third block.
  const int64_t first = kRplSectorSize - state->header.catalogue[0].offset % kRplSectorSize;
  std::vector<int64_t> expected;
  for (int64_t blocks = 3; first + blocks * kRplBlockSize <= state->writePos; blocks += 3) {
    expected.push_back(first + blocks * kRplBlockSize);
  }
  EXPECT_EQ(progressAt, expected);
  EXPECT_FALSE(expected.empty());
  RPL_Close(state);
}

TEST(RplStream, WithoutAVideoConsumerAFrameStepFeedsOnePortion) {
  const Shape shape{.chunks = 20, .framesPerChunk = 2, .frameBytes = 20000, .soundBytes = 30000};
  Movie movie(MakeMovie(shape));
  Listener listener(44100, 1000);
  ASSERT_EQ(RPL_Prebuffer(movie.state, nullptr, listener.sound), 0);
  listener.Swap();
  const int64_t source = movie.state->soundSourcePos;
  const int32_t left = listener.sound->stream->bytesLeft;
  EXPECT_EQ(RPL_Step(movie.state, nullptr, listener.sound, nullptr, 1, nullptr, 0, 0), 0);
  EXPECT_EQ(listener.sound->stream->bytesLeft, left - 1000);
  EXPECT_EQ(movie.state->soundSourcePos, source + 1000);
  EXPECT_EQ(movie.state->framesShown, 0);
}

TEST(RplStream, CompressedSoundIsDecodedIntoTheBuffersFourBytesPerInputByte) {
  struct Case {
    int32_t channels;
    void (*decode)(const uint8_t*, uint8_t*, int32_t);
  } cases[] = {{1, ADPCM_DecodeMono}, {2, ADPCM_DecodeStereo}};
  for (const Case& c : cases) {
    const Shape shape{.chunks = 10, .framesPerChunk = 3, .frameBytes = 50, .soundBytes = 2001};
    Movie movie(MakeMovie(shape));
    AdpcmMonoState = {};
    AdpcmStereoState[0] = AdpcmStereoState[1] = {};
    Listener listener(4000, 300, 0, c.channels);
    ASSERT_EQ(RPL_Prebuffer(movie.state, nullptr, listener.sound), 0);
    int32_t result = 0;
    for (int pass = 0;
         (result = RPL_Step(movie.state, nullptr, listener.sound, nullptr, 0, nullptr, 0, 0)) == 0;
         ++pass) {
      ASSERT_LT(pass, kStepLimit);
      if (listener.Waiting()) listener.Swap();
    }
    listener.HearTheRest();
    EXPECT_EQ(result, kRplSoundPastEnd);

    // The same bytes through a decoder started afresh, in one go.
    AdpcmMonoState = {};
    AdpcmStereoState[0] = AdpcmStereoState[1] = {};
    const std::vector<uint8_t> input = Signal(10 * 2001);
    std::vector<uint8_t> want(input.size() * 4);
    c.decode(input.data(), want.data(), static_cast<int32_t>(input.size()));
    ASSERT_GE(listener.heard.size(), want.size()) << c.channels;
    want.resize(listener.heard.size(), 0);
    EXPECT_EQ(listener.heard, want) << c.channels;
  }
}

}  // namespace
