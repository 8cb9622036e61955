// The level file loader and the data drive every data path is built on.
#pragma once

#include <cstdint>

class ByteReader;
struct Room;

inline constexpr int kLevelFileCount = 22;
inline constexpr int kTitleLevel = 20;
extern const char* const LevelFileNames[kLevelFileCount];

// Upper-case drive letter of the data drive, set once at start-up.
extern char DataDriveLetter;

// Sets the data drive letter, or ends the program when no drive holds the game's data.
void FindDataDrive();
// "%c:\%s" with the data drive; the result lives in one shared buffer, overwritten each call.
const char* MakeDataPath(const char* relative);
// The critical-error answer while drives are probed: ignore.
int IgnoreCriticalError();
// Replaces everything from the first '.' with '.' and the three characters of ext.
void SetFileExtension(char* name, const char* ext);

// 1 when the level loaded; 0 with a message in MessageBuffer when a block was bad.
int S_LoadLevel(const char* name, int level);
// Forgets every pointer into the level held in the arena, and the counts beside them; the
// first thing a load does.
void ClearLevelCounts();
int LoadLevelByNumber(int level);
int LoadTitleLevel();

// One room record into `room` (1, or 0 with a message in MessageBuffer): field by field,
// and as the loader reads it, with one bounds check for a record that is all there. Apart
// so that tests can hold one to the other.
int ReadRoomFieldByField(ByteReader& file, Room& room);
int ReadRoom(ByteReader& file, Room& room);

// The colour ramps (each colour's shades, near to far) from the depth-cue rows (each
// shade's colours): the quick form the loader uses and the plain one tests hold it to.
void RampsFromRowsPlain(const uint8_t* rows, uint8_t* ramps);
void RampsFromRows(const uint8_t* rows, uint8_t* ramps);

// Block readers: 1 to go on, 0 to stop (LoadTexturePages returns the page count).
int LoadTexturePages(ByteReader& file);
int LoadRoom(ByteReader& file);
int LoadObjects(ByteReader& file);
int LoadSprites(ByteReader& file);
int LoadCameras(ByteReader& file);
int LoadSoundSources(ByteReader& file);
int LoadBoxes(ByteReader& file);
int LoadAnimatedTextures(ByteReader& file);
int LoadItems(ByteReader& file);
int LoadDepthCue(ByteReader& file);
int LoadPalette(ByteReader& file);
int LoadCinematicFrames(ByteReader& file);
int LoadDemoData(ByteReader& file);
int LoadLevelSamples(ByteReader& file);
