/*
 * Hands out malloc blocks against a budget that can be set at will. The map keeps each block's
 * requested size, so freeing gives back exactly what allocating took, even when the budget was set
 * anew in between.
 */
#include "pc/host_memory.h"

#include <cstdlib>
#include <map>

#include "pc/power_on.h"

namespace pc {
namespace {

struct HostMemory {
  uint64_t free = kDefaultFreeHostMemory;
  std::map<void*, size_t> blocks;
};

HostMemory& H() {
  static HostMemory memory;
  return memory;
}

}  // namespace

void* AllocateHostMemory(size_t bytes) {
  HostMemory& h = H();
  if (bytes > h.free) return nullptr;
  // A zero-byte request gets one real byte but charges nothing.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  h.free -= bytes;
  h.blocks[block] = bytes;
  return block;
}

void FreeHostMemory(void* block) {
  HostMemory& h = H();
  const auto it = h.blocks.find(block);
  // Null or a pointer not handed out here is ignored.
  if (it == h.blocks.end()) return;
  h.free += it->second;
  h.blocks.erase(it);
  std::free(block);
}

void SetFreeHostMemory(uint64_t bytes) {
  H().free = bytes;
}

uint64_t FreeHostMemoryBytes() {
  return H().free;
}

void ResetHostMemoryState() {
  HostMemory& h = H();
  for (auto& [block, bytes] : h.blocks) std::free(block);
  h = HostMemory{};
}

}  // namespace pc
