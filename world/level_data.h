// The loaded level: every table the loader fills. Blocks point into the game arena and live
// until the next load empties it; the fixed tables are overwritten by each load.
#pragma once

#include <cstdint>

#include "world/level_types.h"

extern Room* Rooms;
extern int RoomCount;

extern uint16_t* FloorData;
extern int32_t FloorDataCount;  // words

extern int16_t* Meshes;
extern int32_t MeshWordCount;
extern int32_t* MeshPointers;  // word index into Meshes of each mesh; player code swaps slots
extern int32_t MeshPointerCount;

extern Anim* Anims;
extern int32_t AnimCount;
extern AnimStateChange* AnimChanges;
extern int32_t AnimChangeCount;
extern AnimRange* AnimRanges;
extern int32_t AnimRangeCount;
extern int16_t* AnimCommands;
extern int32_t AnimCommandCount;  // words
extern int32_t* Bones;
extern int32_t BoneWordCount;
extern int16_t* Frames;
extern int32_t FrameWordCount;

extern ObjectType ObjectTypeTable[kNumberObjects];
extern StaticObject StaticObjectTable[kNumberStaticObjects];
extern ObjectTexture ObjectTextureTable[kMaxObjectTextures];
extern int32_t ObjectTextureCount;
extern SpriteTexture SpriteTextureTable[kMaxSpriteTextures];
extern int32_t SpriteTextureCount;
extern uint8_t* TexturePageTable[kMaxTexturePages];
extern int32_t TexturePageCount;

extern LevelCamera* LevelCameras;
extern int32_t LevelCameraCount;
extern SoundSource* SoundSources;
extern int32_t SoundSourceCount;

extern Box* Boxes;
extern int32_t BoxCount;
extern uint16_t* Overlaps;
extern int32_t OverlapCount;
// Zone number per box: [0] the normal map, [1] the flipped map.
extern int16_t* GroundZone[2];
extern int16_t* Ground2Zone[2];
extern int16_t* FlyZone[2];

// Range count, then per range (entries - 1) and the object-texture numbers.
extern uint16_t* AnimTextureRanges;
extern int32_t AnimTextureRangeWords;

extern uint8_t DepthCueTable[kDepthCueRows][kPaletteColours];
extern uint8_t ColourRampTable[kPaletteColours][kDepthCueRows];
extern uint8_t GamePalette[kPaletteColours][3];
extern uint8_t WaterPalette[kPaletteColours][3];
extern int WaterPaletteSelected;  // the display shows WaterPalette while set

extern CinematicFrame* CinematicFrames;
extern int16_t CinematicFrameCount;

extern uint8_t* DemoBuffer;  // kDemoBufferSize bytes
extern int32_t DemoLength;   // bytes the level supplied
extern int32_t DemoReadPosition;

extern int16_t EffectSampleMap[kNumberSoundEffects];
extern SampleInfo* SampleInfos;
extern int32_t SampleInfoCount;
extern int32_t LevelSampleCount;
extern int LevelSamplesLoaded;
