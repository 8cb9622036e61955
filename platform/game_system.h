// The game's side of the platform: start-up, the one exit path, the level arena, the two
// random generators and the water wave tables.
#pragma once

#include <array>
#include <cstdint>

struct WholeFileFailure;

// One bump arena per level over a single heap block; nothing is freed one by one.
// Invariant: current = start + used, used + free = size.
struct GameArenaRecord {
  uint8_t* start = nullptr;  // the heap block, taken by main and again after each level movie
  int32_t size = 0;
  uint8_t* current = nullptr;
  int32_t used = 0;
  int32_t free = 0;
};
extern GameArenaRecord GameArena;

// Levels are made to fit 0x380000 bytes of 32-bit records. Ours are wider (64-bit pointers
// and their alignment) but never more than twice as wide, so twice that holds any level
// that fits. Blocks are 4-byte aligned.
constexpr int32_t kGameArenaSize = 0x380000 * 2;

// Allocation kinds; the number names the kind in the out-of-memory message.
enum ArenaKind : int {
  kArenaSpriteTextures,
  kArenaObjectTextures,
  kArenaMeshPointers,
  kArenaMeshes,
  kArenaAnims,
  kArenaStructs,
  kArenaRanges,
  kArenaCommands,
  kArenaBones,
  kArenaFrames,
  kArenaRoomTextures,
  kArenaRoomInfos,
  kArenaRoomMesh,
  kArenaRoomDoor,
  kArenaRoomFloor,
  kArenaRoomLights,
  kArenaRoomStaticMeshInfos,
  kArenaFloorData,
  kArenaItems,
  kArenaCameras,
  kArenaSoundFx,
  kArenaBoxes,
  kArenaOverlaps,
  kArenaGroundZone,
  kArenaFlyZone,
  kArenaAnimatingTextureRanges,
  kArenaCinematicFrames,
  kArenaLoadDemoBuffer,
  kArenaSaveDemoBuffer,
  kArenaCinematicEffects,
  kArenaMummyHeadTurn,
  kArenaExtraDoorStuff,
  kArenaEffectsArray,
  kArenaCreatureData,
  kArenaCreatureLot,
  kArenaSampleInfos,
  kArenaSamples,
  kArenaSampleOffsets,
  kArenaRollingBallStuff,
  kArenaKindCount
};
extern const char* const ArenaKindNames[kArenaKindCount];

void game_arena_reset();
// Gives the arena's block back to the heap and forgets it (start becomes null), so that a
// later free, such as the fatal exit's after a movie took the block back, frees nothing twice.
void FreeGameArena();
// size bytes rounded up to a multiple of 4; stops the program when they do not fit.
void* game_malloc(int32_t size, int kind);
// Gives back the most recent allocation; size is its rounded size.
void game_release(int32_t size);

// Both generators' seed until the clock seeds them.
inline constexpr uint32_t kRandomSeedAtLoad = 0xD371F947;
int32_t NextControlRandom();
void SeedControlRandom(int32_t seed);
int32_t NextDrawRandom();
void SeedDrawRandom(int32_t seed);
void SeedRandomFromClock();

// Water waves read by the room vertex transform, filled once at start-up.
constexpr int kWobbleTableSize = 32;
extern std::array<int32_t, kWobbleTableSize> WobbleTable;
extern std::array<int32_t, kWobbleTableSize> ShimmerTable;
extern std::array<int32_t, kWobbleTableSize> ShimmerOffsetTable;
void BuildWobbleTables();

// 1 while digital sound may be used; main sets it, start-up clears it without a driver.
extern int32_t SoundEnabled;

// Formatted fatal texts and diagnostics that are never shown.
constexpr int kMessageBufferSize = 128;
extern char MessageBuffer[kMessageBufferSize];

void InitGameSystem();
// The program's only way out: "" is the normal quit (exit code 0), any message a failure
// (exit code 1).
[[noreturn]] void FatalExit(const char* message);

// Says on the error output what failed where the game goes on without it (a level that
// returns to the title, a save that was not written): the player would otherwise never know.
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same about one file, said unless it is what was said last about that file: a failure
// met again and again (a level missing from every demo, a slot looked at on every visit to
// the ring) is said once a run, and a different one of the same file is said when it comes.
void ReportFileFailure(const char* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The file worked again: its next failure is said, whatever was said before.
void ForgetFileFailure(const char* file);
// Forgets what was said about files, as at the start of a run.
void ForgetReportedFailures();
// Says that `file` was not written by `routine`, with the reason and the file it met it on;
// 0 for the routine to return. The old file is still whole: it is only ever replaced by a
// finished one.
int SaveNotWritten(const char* routine, const char* file, const WholeFileFailure& failure);
// The build banner every stop with a message prints before it.
void PrintBanner();

// Set once the program has begun to end by itself (the quit or a fatal stop): a quit asked
// for from outside, which can come while the shut-down waits, then leaves the end to it.
extern int32_t ProgramEnding;
