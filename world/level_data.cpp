/*
 * Holds the loaded level's tables: S_LoadLevel empties the arena, ClearLevelCounts nulls the block
 * pointers and counts, then the block readers fill them in file order, checking many indices
 * against counts set earlier.
 */
#include "world/level_data.h"

Room* Rooms;
int RoomCount;

uint16_t* FloorData;
int32_t FloorDataCount;

int16_t* Meshes;
int32_t MeshWordCount;
// Halved from the file's byte offsets on load: offset 10 becomes word 5.
int32_t* MeshPointers;
int32_t MeshPointerCount;

Anim* Anims;
int32_t AnimCount;
AnimStateChange* AnimChanges;
int32_t AnimChangeCount;
AnimRange* AnimRanges;
int32_t AnimRangeCount;
int16_t* AnimCommands;
int32_t AnimCommandCount;
int32_t* Bones;
int32_t BoneWordCount;
int16_t* Frames;
int32_t FrameWordCount;

ObjectType ObjectTypeTable[kNumberObjects];
StaticObject StaticObjectTable[kNumberStaticObjects];
ObjectTexture ObjectTextureTable[kMaxObjectTextures];
int32_t ObjectTextureCount;
SpriteTexture SpriteTextureTable[kMaxSpriteTextures];
int32_t SpriteTextureCount;
uint8_t* TexturePageTable[kMaxTexturePages];
int32_t TexturePageCount;

LevelCamera* LevelCameras;
int32_t LevelCameraCount;
SoundSource* SoundSources;
int32_t SoundSourceCount;

Box* Boxes;
int32_t BoxCount;
uint16_t* Overlaps;
int32_t OverlapCount;
int16_t* GroundZone[2];
int16_t* Ground2Zone[2];
int16_t* FlyZone[2];

uint16_t* AnimTextureRanges;
int32_t AnimTextureRangeWords;

uint8_t DepthCueTable[kDepthCueRows][kPaletteColours];
// DepthCueTable transposed by RampsFromRows, so one colour's shades lie side by side.
uint8_t ColourRampTable[kPaletteColours][kDepthCueRows];
uint8_t GamePalette[kPaletteColours][3];
// LoadPalette keeps the third component and cuts the others to two thirds: (60, 30, 45) gives (40,
// 20, 45).
uint8_t WaterPalette[kPaletteColours][3];
int WaterPaletteSelected;

CinematicFrame* CinematicFrames;
int16_t CinematicFrameCount;

uint8_t* DemoBuffer;
int32_t DemoLength;
int32_t DemoReadPosition;

int16_t EffectSampleMap[kNumberSoundEffects];
SampleInfo* SampleInfos;
int32_t SampleInfoCount;
int32_t LevelSampleCount;
// Stays 0 with sound disabled, since LoadLevelSamples then returns before reading anything.
int LevelSamplesLoaded;
