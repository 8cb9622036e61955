// The extender's heap as a program sees it: how much it can allocate before it starts, and
// the movie player's read ring. Tests set the free figure to reach the game's low-memory
// message and a movie that cannot be given its ring; at power-on there is plenty.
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
