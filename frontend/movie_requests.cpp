#include "frontend/movie_requests.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "display/display_layer.h"
#include "movie/fmv_player.h"
#include "pc/dosfile.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "platform/keyboard.h"
#include "platform/program_variant.h"
#include "render/view.h"
#include "world/level_loader.h"

const char* const MovieFileTable[kMovieCount] = {
    "fmv\\cafe.rpl",   "fmv\\mansion.rpl", "fmv\\snow.rpl",    "fmv\\lift.rpl",
    "fmv\\vision.rpl", "fmv\\canyon.rpl",  "fmv\\pyramid.rpl", "fmv\\prison.rpl",
    "fmv\\end.rpl",    "fmv\\vemo.rpl",    "fmv\\escape.rpl"};

namespace {

constexpr int32_t kRingBytes = 0x100000;
constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr uint32_t kSingleFlags = 0x05;
constexpr uint32_t kDoubleFlags = 0x45;
constexpr int32_t kSoundBufferBytes = 44100;
constexpr int32_t kSoundUnitsPerCall = 22050;
constexpr uint8_t kEscKey = 1;
constexpr int32_t kMovieArenaSize = kGameArenaSize;

struct MovieHandles {
  RplState* state = nullptr;
  RplVideoHandle* video = nullptr;
  RplSoundHandle* sound = nullptr;
};

// Sets the movie up and plays it; 0, or the code of the set-up step that failed. `skipped`
// tells whether Esc ended it.
int32_t Play(int32_t movie, int32_t doubled, MovieHandles& m, bool& skipped) {
  // A missing or damaged file ends this movie only: the game goes on without it.
  if (const int32_t error =
          FmvOpen(&m.state, nullptr, 0, MakeDataPath(MovieFileTable[movie]), kRingBytes)) {
    return error;
  }
  const RplHeader& h = m.state->header;
  const int32_t y = doubled ? (kScreenHeight - 2 * h.height) >> 1 : 0;
  if (const int32_t error =
          FmvCreateVideo(&m.video, h.width, h.height, 0, y, 0, 0, kScreenWidth, kScreenHeight, 0,
                         doubled ? kDoubleFlags : kSingleFlags)) {
    return error;
  }
  // A movie whose sound the player cannot play, or a game without a running driver, shows
  // the pictures in silence.
  if (SoundEnabled && GetSoundDriver() && RplPlaysSound(h)) {
    if (const int32_t error = FmvCreateAudio(&m.sound, kSoundBufferBytes, 1, 1, kSoundUnitsPerCall,
                                             h.channels, h.soundRate, h.precision)) {
      return error;
    }
  }
  if (const int32_t error = FmvPrebuffer(m.state, m.video, m.sound)) return error;
  if (const int32_t error = FmvEnterVideoMode()) return error;
  FmvSetupVideoOutput(m.video, 0);
  const int32_t total = (h.lastChunk + 1) * h.framesPerChunk;
  std::snprintf(MessageBuffer, sizeof MessageBuffer, "Frames %d\n", total);
  if (const int32_t error = FmvStartClock(m.state)) return error;
  if (m.sound) {
    if (const int32_t error = FmvStartAudio(m.sound)) return error;
  }
  const int32_t limit = total - 2;
  while (m.state->framesShown < limit) {
    const int32_t shown = m.state->framesShown;
    const int32_t step = FmvPlayFrame(m.state, m.video, m.sound, nullptr, 0, 0);
    // The end, the sound run past it and a reader behind the clock all end a movie as
    // played; only data that do not fit their chunk mean the file is damaged.
    if (step == kRplBadChunkData) {
      const char* path = MakeDataPath(MovieFileTable[movie]);
      ReportFileFailure(path, "PlayMovie(): %s is damaged: it stopped at frame %d of %d", path,
                        static_cast<int>(m.state->framesShown + 1), static_cast<int>(total));
    }
    if (step != 0) break;
    if (KeyboardState->keys[kEscKey]) {
      skipped = true;
      break;
    }
    // Nothing was due: wait for the clock.
    if (m.state->framesShown == shown) pc::WaitForInterrupt();
  }
  return 0;
}

}  // namespace

int32_t PlayMovie(int32_t movie, int32_t doubled) {
  if (movie < 0 || movie >= kMovieCount) return 1;
  if (FmvStartTimer(GetSoundDriverHandle(), GetSoundDriver()) != 0) {
    FmvStopTimer();
    return 1;
  }
  MovieHandles m;
  bool skipped = false;
  // The game goes on without a movie that cannot be played; the player is told which.
  if (const int32_t error = Play(movie, doubled, m, skipped)) {
    const char* path = MakeDataPath(MovieFileTable[movie]);
    const int problem = pc::DosOpenProblem(path);
    if (problem == 0) {
      ReportFileFailure(path, "PlayMovie(): Could not play %s (error %d)", path,
                        static_cast<int>(error));
    } else if (problem == ENOENT) {
      ReportFileFailure(path, "PlayMovie(): Cannot find file '%s'", path);
    } else {
      ReportFileFailure(path, "PlayMovie(): Cannot open file '%s': %s", path,
                        pc::DosErrorText(problem));
    }
  }
  if (m.sound) FmvStopAudio(m.sound);
  FmvFreeAudio(m.sound);
  FmvFreeVideo(m.video);
  FmvClose(m.state);
  FmvStopTimer();
  return skipped ? 0 : 1;
}

int32_t PlayMovieFreeArena(int32_t movie, int32_t doubled) {
  if (BoardActive) {
    S_CloseBoard();
    // The text cursor off, so that it does not blink through the movie.
    pc::OutPort(0x3D4, 0x0A);
    pc::OutPort(0x3D5, pc::InPort(0x3D5) | 0x20);
  }
  FreeGameArena();
  // A screen device gives the screen back to the movie; the next level's set-up reopens it.
  if (ThisProgram.close_screen_device) ThisProgram.close_screen_device();
  const int32_t result = PlayMovie(movie, doubled);
  ResolutionMode = -1;
  GameArena.start = static_cast<uint8_t*>(std::malloc(kMovieArenaSize));
  if (!GameArena.start) FatalExit("ERROR: Could not allocate enough memory");
  game_arena_reset();
  return result;
}
