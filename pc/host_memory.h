// The extender's heap as a program sees it before it starts: how much it can allocate.
// Tests set the free figure to reach the game's low-memory message; at power-on there is
// plenty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr uint64_t kDefaultFreeHostMemory = 64ull * 1024 * 1024;

// A block of `bytes` when it fits in the free figure, else null; free it with
// FreeHostMemory, which gives its bytes back to the figure.
void* AllocateHostMemory(size_t bytes);
void FreeHostMemory(void* block);
void SetFreeHostMemory(uint64_t bytes);
uint64_t FreeHostMemoryBytes();

}  // namespace pc
