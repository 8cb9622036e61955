#include "pc/msi_library.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/memory.h"
#include "pc/msi_raster.h"

namespace pc {
namespace {

// Board memory: page B at 0, page A right after it, texture memory from a fixed place past
// two full-size pages.
constexpr uint32_t kBoardStorage = 4u * 1024 * 1024;
constexpr uint32_t kTextureMemoryOffset = 0x130000;
constexpr uint32_t kPaletteBytes = 512;
constexpr uint32_t kTexturePageBytes = 65536;
constexpr uint32_t kTextureMemoryBytes = kPaletteBytes + 32 * kTexturePageBytes;
constexpr uint32_t kHeapStorage = 1024 * 1024;
constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;
// Status polls a blit takes before it is over.
constexpr uint32_t kBlitPolls = 2;

struct HeapBlock {
  uint32_t offset;
  uint32_t bytes;
};

struct PendingBlit {
  bool active = false;
  MsiBlitRecord* record = nullptr;
  uint32_t polls = 0;
  MsiAddress source;
  uint32_t pitch = 0, width = 0, height = 0, to = 0;
  uint16_t writeMask = 0;
};

struct Board {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kBoardStorage);
  std::vector<uint8_t> heap = std::vector<uint8_t>(kHeapStorage);
  std::vector<HeapBlock> blocks;
  std::vector<float> depth = std::vector<float>(kMaxWidth * kMaxHeight);
  std::vector<MsiDepthRow> depthRows = std::vector<MsiDepthRow>(kMaxHeight);
  std::vector<uint8_t> black = std::vector<uint8_t>(kMaxWidth * kMaxHeight * 2);
  int32_t memorySize = kMsiDefaultMemorySize;
  MsiInfo info;
  MsiStatus status;
  uint32_t pageBytes = 0;
  uint32_t shownPage = 0;
  uint32_t drawPage = 0;
  bool textured = false;
  bool textureSelected = false;
  uint32_t textureOffset = 0;
  MsiParameters parameters;
  std::array<uint16_t, 256> palette{};
  PendingBlit blit;
  uint32_t nextBlitId = 1;
  AdapterMode saved;
};

Board& B() {
  static Board board;
  return board;
}

void Misuse() {
  ++B().status.misuse;
}

uint16_t* Page(uint32_t offset) {
  return reinterpret_cast<uint16_t*>(B().memory.data() + offset);
}

MsiTarget DrawTarget() {
  Board& b = B();
  return MsiTarget{Page(b.drawPage), b.depth.data(), b.status.width, b.status.height,
                   b.depthRows.data()};
}

void ShowOnAdapter() {
  Board& b = B();
  AdapterState& a = Adapter();
  a.kind = ScanKind::Board;
  a.width = b.status.width;
  a.height = b.status.height;
  a.pitch = static_cast<uint32_t>(b.status.width) * 2;
  a.displayStart = 0;
  a.boardPixels = b.status.faded ? b.black.data() : b.memory.data() + b.shownPage;
}

void RunBlit() {
  Board& b = B();
  PendingBlit& blit = b.blit;
  if (!blit.active) return;
  blit.active = false;
  if (blit.record != nullptr) blit.record->busy = 0;
  const int x0 = static_cast<int16_t>(blit.to & 0xFFFF);
  const int y0 = static_cast<int16_t>(blit.to >> 16);
  if (blit.height == 0 || blit.width == 0) return;
  const uint64_t span = uint64_t{blit.pitch} * (blit.height - 1) + uint64_t{blit.width} * 2;
  if (span > 0xFFFFFFFFu) {
    Misuse();
    return;
  }
  const uint8_t* source;
  try {
    source = MsiAccess(blit.source, static_cast<uint32_t>(span));
  } catch (const BadAddress&) {
    Misuse();
    return;
  }
  // Clip the columns once; each row is then one run of the page.
  const int64_t firstCol = std::max<int64_t>(0, -int64_t{x0});
  const int64_t endCol = std::min<int64_t>(blit.width, int64_t{b.status.width} - x0);
  if (firstCol >= endCol) return;
  const size_t run = static_cast<size_t>(endCol - firstCol);
  uint16_t* page = Page(b.drawPage);
  for (uint32_t row = 0; row < blit.height; ++row) {
    const int y = y0 + static_cast<int>(row);
    if (y < 0 || y >= b.status.height) continue;
    const uint8_t* from = source + uint64_t{row} * blit.pitch + firstCol * 2;
    uint16_t* out = page + static_cast<size_t>(y) * b.status.width + (x0 + firstCol);
    if (blit.writeMask == 0xFFFF) {
      std::memmove(out, from, run * 2);
      continue;
    }
    for (size_t col = 0; col < run; ++col) {
      uint16_t pixel;
      std::memcpy(&pixel, from + col * 2, 2);
      out[col] = static_cast<uint16_t>((out[col] & ~blit.writeMask) | (pixel & blit.writeMask));
    }
  }
}

// Drawing needs an open frame, and a blit still running under it is finished first.
bool ReadyToDraw() {
  Board& b = B();
  if (!b.status.open || !b.status.inFrame) {
    Misuse();
    return false;
  }
  if (b.blit.active) {
    Misuse();
    RunBlit();
  }
  return true;
}

}  // namespace

MsiInfo* msiInit(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pages,
                 int32_t flags) {
  static_cast<void>(flags);
  Board& b = B();
  const bool size = (width == 640 && height == 480) || (width == 512 && height == 384);
  if (FaultActive("msi-init") || !size || bitsPerPixel != 16 || pages != 1) return nullptr;
  if (b.status.open) {
    Misuse();
    msiExit();
  }
  b.saved = CurrentAdapterMode();
  // The depth keeps what it holds, rows laid out at the new width: settle the clears still
  // owed in the old layout, and know nothing of the rows from here until the next clear.
  if (b.status.width > 0) {
    const MsiTarget old = DrawTarget();
    for (int y = 0; y < old.height; ++y) {
      if (old.rows[y].cleared)
        std::fill_n(old.depth + static_cast<size_t>(y) * old.width, old.width, 0.0f);
    }
  }
  std::fill(b.depthRows.begin(), b.depthRows.end(), MsiDepthRow{false, __builtin_nanf("")});
  b.status.open = true;
  b.status.inFrame = false;
  b.status.directAccess = false;
  b.status.faded = false;
  b.status.width = width;
  b.status.height = height;
  b.pageBytes = static_cast<uint32_t>(width * height * 2);
  b.shownPage = 0;
  b.drawPage = b.pageBytes;
  b.textured = false;
  b.textureSelected = false;
  b.parameters = MsiParameters{};
  b.palette.fill(0);
  b.blit = PendingBlit{};
  b.info = MsiInfo{MsiAddress{b.drawPage, kMsiBoardSelector},
                   MsiAddress{kTextureMemoryOffset, kMsiBoardSelector}, b.memorySize};
  ShowOnAdapter();
  return &b.info;
}

void msiSplashScreen() {
  Board& b = B();
  if (!b.status.open) {
    Misuse();
    return;
  }
  // The maker's colours in bands down the shown page.
  uint16_t* page = Page(b.shownPage);
  for (int y = 0; y < b.status.height; ++y) {
    const uint16_t colour = static_cast<uint16_t>(((y * 32 / b.status.height) << 11) | 0x07E0);
    std::fill_n(page + static_cast<size_t>(y) * b.status.width, b.status.width, colour);
  }
  ++b.status.splashScreens;
}

int32_t msiSetParameters(const MsiParameters* parameters) {
  Board& b = B();
  if (!b.status.open) {
    Misuse();
    return 0;
  }
  if (parameters == nullptr || parameters == kMsiLeaveDirectAccess) {
    if (FaultActive("msi-direct")) return 0;
    b.status.directAccess = parameters == nullptr;
    return 1;
  }
  if (!b.status.inFrame) {
    Misuse();
    return 0;
  }
  const MsiParameters& p = *parameters;
  if (p.textureWidth != 256 || p.textureHeight != 256 || p.texelBits != 8 ||
      p.textureStride != 8192) {
    Misuse();
    return 0;
  }
  b.parameters = p;
  b.textured = true;
  if (p.paletteLoadBytes != 0) {
    const uint32_t bytes = std::min(p.paletteLoadBytes, kPaletteBytes);
    std::memcpy(b.palette.data(), b.memory.data() + kTextureMemoryOffset, bytes);
  }
  return 1;
}

int32_t msiStartFrame(int32_t, int32_t, int32_t, int32_t, int32_t clearDepth, int32_t) {
  Board& b = B();
  if (!b.status.open || b.status.inFrame) {
    Misuse();
    return 0;
  }
  b.status.inFrame = true;
  if (clearDepth) MsiClearDepth(DrawTarget());
  return 1;
}

int32_t msiEndFrame(int32_t, int32_t, int32_t) {
  Board& b = B();
  if (!b.status.open || !b.status.inFrame) {
    Misuse();
    return 0;
  }
  if (b.blit.active) {
    Misuse();
    RunBlit();
  }
  b.status.inFrame = false;
  std::swap(b.shownPage, b.drawPage);
  b.info.drawPage = MsiAddress{b.drawPage, kMsiBoardSelector};
  ++b.status.framesShown;
  ShowOnAdapter();
  return 1;
}

void msiSetGouraud() {
  B().textured = false;
  ++B().status.modeChanges;
}

void msiSetTextured() {
  B().textured = true;
  ++B().status.modeChanges;
}

void msiSetTextureOffset(uint32_t offset) {
  Board& b = B();
  ++b.status.textureOffsets;
  if (offset < kPaletteBytes || offset > kTextureMemoryBytes - kTexturePageBytes) {
    Misuse();
    return;
  }
  b.textureOffset = offset;
  b.textureSelected = true;
}

void msiRenderTriangle(const MsiVertex* a, const MsiVertex* b, const MsiVertex* c,
                       int32_t opacity) {
  if (!ReadyToDraw()) return;
  Board& board = B();
  const MsiParameters& p = board.parameters;
  if (board.textured && !board.textureSelected) {
    Misuse();
    return;
  }
  MsiDrawState state;
  state.textured = board.textured;
  state.texture = board.memory.data() + kTextureMemoryOffset + board.textureOffset;
  state.palette = board.palette.data();
  state.depthTest = p.depthTest != 0;
  state.depthCompare = p.depthCompare;
  state.depthWrite = p.depthWrite != 0;
  state.colourKey = p.colourKey != 0;
  state.perspective = p.perspective != 0;
  state.blend = p.opacityBlend != 0;
  state.writeMask = p.writeMask;
  state.opacity = opacity;
  ++board.status.triangles;
  MsiRasteriseTriangle(DrawTarget(), state, *a, *b, *c);
}

void msiDrawSingleLine(uint32_t colour, uint32_t from, uint32_t to, int32_t depthMode) {
  if (!ReadyToDraw()) return;
  if (depthMode != -1) Misuse();
  MsiRasteriseLine(DrawTarget(), static_cast<uint16_t>(colour), static_cast<int16_t>(from & 0xFFFF),
                   static_cast<int16_t>(from >> 16), static_cast<int16_t>(to & 0xFFFF),
                   static_cast<int16_t>(to >> 16));
}

void msiBlitRect(MsiAddress memory, MsiAddress heap, MsiBlitRecord* record, uint32_t pitch,
                 uint32_t bitsPerPixel, uint32_t width, uint32_t height, uint32_t to,
                 uint32_t writeMask, uint32_t flags) {
  if (!ReadyToDraw()) return;
  Board& b = B();
  if (record == nullptr || bitsPerPixel != 16 || !(memory == heap) || flags != 0) {
    Misuse();
    return;
  }
  record->busy = 1;
  record->id = b.nextBlitId++;
  b.blit = PendingBlit{
      true, record, kBlitPolls, memory, pitch, width, height, to, static_cast<uint16_t>(writeMask)};
}

int32_t msiBlitStatus(MsiBlitRecord* record) {
  Board& b = B();
  if (record == nullptr || !b.blit.active || b.blit.record != record) return 0;
  if (--b.blit.polls > 0) return 1;
  RunBlit();
  return 0;
}

MsiAddress msiAllocTextureHeap(uint32_t pages) {
  Board& b = B();
  if (FaultActive("msi-heap") || pages == 0 || pages > kHeapStorage / kMsiHeapPageBytes)
    return MsiAddress{};
  const uint32_t bytes = pages * kMsiHeapPageBytes;
  // First fit among the gaps, blocks kept in address order.
  uint32_t at = 0;
  auto it = b.blocks.begin();
  for (; it != b.blocks.end(); ++it) {
    if (it->offset - at >= bytes) break;
    at = it->offset + it->bytes;
  }
  if (kHeapStorage - at < bytes) return MsiAddress{};
  b.blocks.insert(it, HeapBlock{at, bytes});
  ++b.status.heapBlocks;
  return MsiAddress{at, kMsiHeapSelector};
}

void msiFreeTextureHeap(MsiAddress address) {
  Board& b = B();
  const auto it = std::find_if(b.blocks.begin(), b.blocks.end(), [&](const HeapBlock& block) {
    return address.selector == kMsiHeapSelector && block.offset == address.offset;
  });
  if (it == b.blocks.end()) {
    Misuse();
    return;
  }
  b.blocks.erase(it);
  --b.status.heapBlocks;
}

void msiFadePalette(int32_t toBlack) {
  Board& b = B();
  if (!b.status.open) {
    Misuse();
    return;
  }
  b.status.faded = toBlack != 0;
  ShowOnAdapter();
}

void msiExit() {
  Board& b = B();
  if (!b.status.open) {
    Misuse();
    return;
  }
  RestoreAdapterMode(b.saved);
  b.status.open = false;
  b.status.inFrame = false;
  b.status.directAccess = false;
  b.status.faded = false;
  b.blit = PendingBlit{};
}

uint8_t* MsiAccess(MsiAddress address, uint32_t length) {
  Board& b = B();
  const uint64_t end = uint64_t{address.offset} + length;
  if (address.selector == kMsiBoardSelector) {
    if (b.status.open && b.status.directAccess && end <= kBoardStorage)
      return b.memory.data() + address.offset;
  } else if (address.selector == kMsiHeapSelector) {
    for (const HeapBlock& block : b.blocks) {
      if (address.offset >= block.offset && end <= uint64_t{block.offset} + block.bytes)
        return b.heap.data() + address.offset;
    }
  }
  throw BadAddress{address.offset, length};
}

void SetMsiMemorySize(int32_t bytes) {
  B().memorySize = bytes;
}

MsiStatus MsiState() {
  return B().status;
}

namespace {

std::vector<uint16_t> PagePixels(uint32_t offset) {
  const Board& b = B();
  const size_t count = static_cast<size_t>(b.status.width) * b.status.height;
  std::vector<uint16_t> pixels(count);
  std::memcpy(pixels.data(), b.memory.data() + offset, count * 2);
  return pixels;
}

}  // namespace

std::vector<uint16_t> MsiShownPixels() {
  return PagePixels(B().shownPage);
}

std::vector<uint16_t> MsiDrawPixels() {
  return PagePixels(B().drawPage);
}

const MsiParameters& MsiLoadedParameters() {
  return B().parameters;
}

void ResetMsiLibrary() {
  if (B().status.open) msiExit();
  SetMsiSpanLoops(kMsiFastestLoops);
  B() = Board{};
}

}  // namespace pc
