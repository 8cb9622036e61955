/*
 * Starts the game's services, hands out level memory, supplies the random numbers and carries
 * every fatal stop to the program's end. InitGameSystem seeds both generators before
 * BuildWobbleTables draws from one of them, and fills the screen record before the DOS layer
 * receives it. It sets only the arena's size: a heap block must be placed in GameArena.start and
 * game_arena_reset called before the first game_malloc. The two generators keep separate seeds, so
 * draws from one never shift the sequence of the other. File failures pass through a record of the
 * last message per file, which decides whether a new one is printed.
 */
#include "platform/game_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/fixed_point.h"
#include "display/display_layer.h"
#include "pc/dosfile.h"
#include "pc/local_clock.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "platform/digital_sound.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "platform/program_variant.h"
#include "world/level_loader.h"

GameArenaRecord GameArena;

// game_malloc indexes this by kind, so the texts must stay in the order of ArenaKind. A kind added
// without its text would leave a null pointer at the end of the table.
const char* const ArenaKindNames[kArenaKindCount] = {
    "Sprite Textures",
    "Object Textures",
    "Mesh Pointers",
    "Meshes",
    "Anims",
    "Structs",
    "Ranges",
    "Commands",
    "Bones",
    "Frames",
    "Room Textures",
    "Room Infos",
    "Room Mesh",
    "Room Door",
    "Room Floor",
    "Room Lights",
    "Room Static Mesh Infos",
    "Floor Data",
    "ITEMS!!",
    "Cameras",
    "Sound FX",
    "Boxes",
    "Overlaps",
    "GroundZone",
    "FlyZone",
    "Animating Texture Ranges",
    "Cinematic Frames",
    "LoadDemo Buffer",
    "SaveDemo Buffer",
    "Cinematic Effects",
    "Mummy Head Turn",
    "Extra Door stuff",
    "Effects_Array",
    "Creature Data",
    "Creature LOT",
    "Sample Infos",
    "Samples",
    "Sample Offsets",
    "Rolling Ball Stuff",
};

std::array<int32_t, kWobbleTableSize> WobbleTable;
std::array<int32_t, kWobbleTableSize> ShimmerTable;
std::array<int32_t, kWobbleTableSize> ShimmerOffsetTable;

int32_t SoundEnabled = 0;
char MessageBuffer[kMessageBufferSize];

namespace {

uint32_t control_seed = kRandomSeedAtLoad;
uint32_t draw_seed = kRandomSeedAtLoad;

// One linear congruential step; the result is bits 10 to 24 of the new seed.
int32_t NextRandom(uint32_t& seed) {
  // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on. From seed 0
  // the new seed is 12345 and the result 12345 >> 10 = 12; results lie in 0..32767.
  seed = seed * 1103515245u + 12345u;
  return (static_cast<int32_t>(seed) >> 10) & 0x7FFF;
}

}  // namespace

void game_arena_reset() {
  // The memory is not cleared, and blocks handed out before the reset will be overwritten by later
  // ones.
  GameArena.current = GameArena.start;
  GameArena.used = 0;
  GameArena.free = GameArena.size;
}

void FreeGameArena() {
  std::free(GameArena.start);
  GameArena.start = nullptr;
}

void* game_malloc(int32_t size, int kind) {
  // Adding 3 and clearing the low two bits turns 5 into 8 and leaves 8 alone. A size of 0 stays 0,
  // so that block shares its address with the next one.
  size = (size + 3) & ~3;
  // Compared unsigned, so a negative or wrapped size stops here instead of moving the
  // arena backwards.
  if (static_cast<uint32_t>(size) > static_cast<uint32_t>(GameArena.free)) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "game_malloc(): OUT OF MEMORY %s %d",
                  ArenaKindNames[kind], size);
    // Does not return, so the arena moves only when the block fits. The size in the message is the
    // rounded one.
    FatalExit(MessageBuffer);
  }
  uint8_t* const block = GameArena.current;
  GameArena.current += size;
  GameArena.used += size;
  GameArena.free -= size;
  return block;
}

void game_release(int32_t size) {
  // No rounding happens here: a block asked for as 5 bytes took 8 and must be given back as 8, or
  // the next block starts off its 4-byte boundary.
  GameArena.current -= size;
  GameArena.used -= size;
  GameArena.free += size;
}

int32_t NextControlRandom() {
  return NextRandom(control_seed);
}
void SeedControlRandom(int32_t seed) {
  control_seed = static_cast<uint32_t>(seed);
}
int32_t NextDrawRandom() {
  return NextRandom(draw_seed);
}
void SeedDrawRandom(int32_t seed) {
  draw_seed = static_cast<uint32_t>(seed);
}

void SeedRandomFromClock() {
  // One clock reading serves both seeds, and the different factors set them apart: 01:02:03 gives
  // 3 + 114 + 3543 = 3660 for control and 3 + 86 + 3477 = 3566 for drawing. In the first minute
  // after midnight both are just the second.
  const pc::DateTime now = pc::LocalTime();
  SeedControlRandom(now.second + 57 * now.minute + 3543 * now.hour);
  SeedDrawRandom(now.second + 43 * now.minute + 3477 * now.hour);
}

void BuildWobbleTables() {
  for (int i = 0; i < kWobbleTableSize; ++i) {
    // Entries are 0x10000 / 32 = 2048 angle units apart. From i = 16 on the cast goes negative
    // (32768 becomes -32768), which is the same angle modulo 0x10000.
    const int32_t sine = FixedSin(static_cast<int16_t>(i * 0x10000 / kWobbleTableSize));
    WobbleTable[i] = (2 * sine) >> 14;
    ShimmerTable[i] = (768 * sine) >> 14;
    // A draw of 0..32767 shifted by 5 is 0..1023, so the offsets run from -511 to 512.
    ShimmerOffsetTable[i] = (NextDrawRandom() >> 5) - 511;
  }
}

void InitGameSystem() {
  ForgetReportedFailures();
  SeedRandomFromClock();
  FindDataDrive();
  // The flags passed with this record are 0x15, which starts CD audio and leaves the mouse out, or
  // 0x17, which adds kDosNoDigitalSound when sound is not wanted.
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.window_left = 0;
  ScreenRecord.window_top = 0;
  ScreenRecord.window_width = 640;
  ScreenRecord.window_height = 480;
  // Bit 0x01 asks for nothing the layer does; it is passed for the flag word's sake.
  S_InitDosLayer(&ScreenRecord, SoundEnabled ? 0x15 : 0x17);
  if (!GetSoundDriver()) SoundEnabled = 0;
  BuildWobbleTables();
  GameArena.size = kGameArenaSize;
  if (ThisProgram.finish_game_system) ThisProgram.finish_game_system();
}

int32_t ProgramEnding = 0;

namespace {

// What was said last about each file this run.
std::map<std::string, std::string>& SaidAboutFiles() {
  // Built on the first call, so the map exists however early a failure is reported.
  static std::map<std::string, std::string> said;
  return said;
}

}  // namespace

void ReportFailure(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void ReportFileFailure(const char* file, const char* format, ...) {
  char message[512];
  std::va_list args;
  va_start(args, format);
  // Longer texts are cut to 511 characters, and the comparison below sees only the cut text.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // A file not yet known gets an empty entry here, so its first non-empty message is printed. Only
  // the last message is kept: A, A, B, A prints A, B, A.
  std::string& last = SaidAboutFiles()[file];
  if (last == message) return;
  last = message;
  std::fprintf(stderr, "%s\n", message);
}

void ForgetFileFailure(const char* file) {
  SaidAboutFiles().erase(file);
}

void ForgetReportedFailures() {
  SaidAboutFiles().clear();
}

int SaveNotWritten(const char* routine, const char* file, const WholeFileFailure& failure) {
  const char* why = pc::DosErrorText(failure.error);
  // Either message is filed under `file`, not under the temporary name, so ForgetFileFailure(file)
  // clears both.
  if (failure.onTemporary) {
    ReportFileFailure(file, "%s(): Could not write %s, the temporary file for %s: %s", routine,
                      failure.temporary.c_str(), file, why);
  } else {
    ReportFileFailure(file, "%s(): Could not write %s: %s", routine, file, why);
  }
  return 0;
}

void PrintBanner() {
  std::fprintf(stderr, "\n\nKrel Zandor (build %s %s)\n", ThisProgram.build_date,
               ThisProgram.build_time);
  if (ThisProgram.board_version) std::fprintf(stderr, "%s\n", ThisProgram.board_version);
}

// `message` must not lie in the arena, which is freed before the text is printed.
void FatalExit(const char* message) {
  ProgramEnding = 1;
  // ReadInput refreshes the flags this loop tests; without it a held select key would keep the
  // loop going for good.
  while (InputFlags & kInputSelect) {
    pc::WaitForInterrupt();
    ReadInput();
  }
  ThisProgram.close_display();
  S_ShutdownDosLayer();
  // Last: the level's samples lie in the arena, and every wait of the display's close or the
  // DOS layer's shutdown mixes the sound on until the shutdown stops the driver.
  FreeGameArena();
  // Output still buffered for stdout goes out ahead of the banner on stderr.
  std::fflush(stdout);
  PrintBanner();
  std::fprintf(stderr, " \n%s\n\n", message);
  pc::EndProgram(message[0] == '\0' ? 0 : 1);
}
