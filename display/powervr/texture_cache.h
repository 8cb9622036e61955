// The PowerVR texture cache: the level's pages as 32-bit map descriptions in 64 slots
// (slot n: page n opaque, slot n + 32: page n with transparent texels); board textures are
// created when a face first needs them and the least recently used are deleted when the
// board's texture memory runs short.
#pragma once

#include <cstdint>

#include "pc/sgl_library.h"

constexpr int kTextureSlotCount = 64;
constexpr int kTransparentSlots = 32;
constexpr int32_t kSlotUsedAge = 0x1000000;
constexpr int32_t kTextureMemoryThreshold = 436905;

struct TextureSlot {
  int32_t age = 0;  // kSlotUsedAge when used in a frame, less 1 at every frame start
  int32_t handle = -1;
  pc::SglMapDescription description;
};
extern TextureSlot TextureSlots[kTextureSlotCount];

// 1: an opaque face uses the page; 2: a face with transparency or a sprite; 4: a sprite.
extern uint8_t PageFlags[kTransparentSlots];
extern int32_t UploadedPageCount;
// One bit per object texture named by an animated range.
extern uint8_t AnimatedTextureBits[2048 / 8];

int32_t UploadTextureSlot(int32_t slot);
int32_t EvictOldestTextures();
void FreeAllTextures();
void CreateTextureMap(const uint8_t* map, int32_t transparent, int32_t slot);
void MarkAnimatedTextures();
int32_t IsTextureAnimated(int32_t index);
// The slot's texture, created on demand, and the slot marked used in this frame.
int32_t UseTextureSlot(int32_t slot);
