#include "pc/msi_library.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/memory.h"
#include "pc/msi_raster.h"
#include "pc/triangle_setup.h"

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

// One drawing call kept for later. A blit keeps its rows, clipped to the page, as they were
// when it ran: the heap it came from may change before the drawing is done.
struct DrawCommand {
  enum Kind : uint8_t { kTriangle, kLine, kBlit } kind = kTriangle;
  MsiDrawState state;
  MsiVertex corners[3];
  uint16_t colour = 0;                 // a line's
  uint16_t writeMask = 0;              // a blit's
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a line's ends; a blit's first column and row
  int run = 0, rows = 0;               // a blit's
  std::unique_ptr<uint16_t[]> pixels;  // a blit's rows of `run`, not cleared before the copy
};

// The drawing of one frame on one page, in order. While every depth the frame has stored
// sits where the frame has written its whole colour, a triangle that passes any depth the
// frame could hold writes its colour whatever was there; `cover` keeps, row by row, a run of
// pixels known to be written so, and a frame whose rows are all covered owes nothing to
// what the page held before it.
struct RecordedFrame {
  uint32_t page = 0;
  bool startsCleared = false;  // began with the depth cleared
  bool owesClear = false;      // that clear is still to be done
  bool prefixOpen = true;
  int rowsCovered = 0;
  std::vector<std::pair<int, int>> cover;  // first and last covered column; first > last: none
  std::vector<DrawCommand> commands;
  bool CoversPage() const { return rowsCovered == static_cast<int>(cover.size()); }
};

// Commands kept at most before the drawing is done anyway.
constexpr size_t kMaxRecordedCommands = 65536;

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
  // Drawing not yet done, oldest first; the last frame is the open one while inFrame.
  std::vector<RecordedFrame> recorded;
  size_t recordedCommands = 0;
  // Storage of frames drawn or dropped, kept for the next frames: a frame then records
  // into lists that have already grown to a frame's size.
  std::vector<RecordedFrame> spare;
};

Board& B() {
  static Board board;
  return board;
}

void Misuse() {
  ++B().status.misuse;
}

// Keeps a frame's storage for a later frame (a few frames' worth, none of a size no usual
// frame needs); what it recorded is gone.
void Recycle(RecordedFrame&& f) {
  constexpr size_t kSpareFrames = 4, kSpareCommands = 8192;
  Board& b = B();
  if (b.spare.size() >= kSpareFrames) return;
  if (f.commands.capacity() > kSpareCommands) std::vector<DrawCommand>().swap(f.commands);
  f.commands.clear();
  b.spare.push_back(std::move(f));
}

uint16_t* Page(uint32_t offset) {
  return reinterpret_cast<uint16_t*>(B().memory.data() + offset);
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

MsiTarget TargetOf(uint32_t page) {
  Board& b = B();
  return MsiTarget{Page(page), b.depth.data(), b.status.width, b.status.height, b.depthRows.data()};
}

void Apply(const MsiTarget& target, const DrawCommand& c) {
  switch (c.kind) {
    case DrawCommand::kTriangle:
      MsiRasteriseTriangle(target, c.state, c.corners[0], c.corners[1], c.corners[2]);
      return;
    case DrawCommand::kLine:
      MsiRasteriseLine(target, c.colour, c.x0, c.y0, c.x1, c.y1);
      return;
    case DrawCommand::kBlit:
      for (int row = 0; row < c.rows; ++row) {
        const uint16_t* from = c.pixels.get() + static_cast<size_t>(row) * c.run;
        uint16_t* out = target.pixels + static_cast<size_t>(c.y0 + row) * target.width + c.x0;
        if (c.writeMask == 0xFFFF) {
          std::memcpy(out, from, static_cast<size_t>(c.run) * 2);
          continue;
        }
        for (int col = 0; col < c.run; ++col)
          out[col] = static_cast<uint16_t>((out[col] & ~c.writeMask) | (from[col] & c.writeMask));
      }
      return;
  }
}

// Does the drawing kept so far, oldest first. The open frame stays open, owing nothing.
void Settle() {
  Board& b = B();
  if (b.recordedCommands == 0 && std::none_of(b.recorded.begin(), b.recorded.end(),
                                              [](const RecordedFrame& f) { return f.owesClear; })) {
    if (!b.status.inFrame) {
      for (RecordedFrame& f : b.recorded) Recycle(std::move(f));
      b.recorded.clear();
    }
    return;
  }
  for (RecordedFrame& f : b.recorded) {
    const MsiTarget target = TargetOf(f.page);
    if (f.owesClear) MsiClearDepth(target);
    f.owesClear = false;
    for (const DrawCommand& c : f.commands) Apply(target, c);
    f.commands.clear();
  }
  b.recordedCommands = 0;
  const size_t keep = b.status.inFrame && !b.recorded.empty() ? 1 : 0;
  for (size_t i = 0; i + keep < b.recorded.size(); ++i) Recycle(std::move(b.recorded[i]));
  b.recorded.erase(b.recorded.begin(), b.recorded.end() - static_cast<std::ptrdiff_t>(keep));
}

// Adds columns x0..x1 of row y to what the frame is known to write whatever was there.
void Cover(RecordedFrame& f, int y, int x0, int x1) {
  auto& [first, last] = f.cover[static_cast<size_t>(y)];
  const int width = B().status.width;
  const bool wasFull = first == 0 && last == width - 1;
  if (first > last) {
    first = x0;
    last = x1;
  } else if (x0 <= last + 1 && x1 >= first - 1) {
    first = std::min(first, x0);
    last = std::max(last, x1);
  } else if (x1 - x0 > last - first) {
    // Apart from the known run: the longer one is kept.
    first = x0;
    last = x1;
  }
  if (!wasFull && first == 0 && last == width - 1) ++f.rowsCovered;
}

// Notes what a command does to the frame's cover before it is kept.
void NoteCover(RecordedFrame& f, const DrawCommand& c) {
  if (c.kind == DrawCommand::kBlit) {
    if (c.writeMask == 0xFFFF) {
      for (int row = 0; row < c.rows; ++row) Cover(f, c.y0 + row, c.x0, c.x0 + c.run - 1);
    }
    return;
  }
  if (c.kind != DrawCommand::kTriangle) return;  // a line writes no depth
  const MsiDrawState& s = c.state;
  const bool opaque = !(s.blend && s.opacity < 100) && s.writeMask == 0xFFFF;
  if (!opaque) {
    // A depth stored where the colour was only mixed in could stop a later triangle from
    // writing a pixel whose colour still holds something of the page before.
    if (s.depthWrite) f.prefixOpen = false;
    return;
  }
  if (s.textured) return;  // its see-through texels are not known here
  const float z = c.corners[0].z;
  const bool level = z == c.corners[1].z && z == c.corners[2].z && z >= 0;
  const bool passesAll =
      !s.depthTest || s.depthCompare == kMsiAlways ||
      (s.depthCompare == kMsiGreaterEqual && level && f.startsCleared && f.prefixOpen);
  if (!passesAll) return;
  const float xs[3] = {c.corners[0].x, c.corners[1].x, c.corners[2].x};
  const float ys[3] = {c.corners[0].y, c.corners[1].y, c.corners[2].y};
  const Board& b = B();
  const TriangleSetup setup(xs, ys, b.status.width, b.status.height);
  if (setup.Empty()) return;
  setup.ForEachSpan([&](int y, int x0, int x1) { Cover(f, y, x0, x1); });
}

void Record(DrawCommand c) {
  Board& b = B();
  RecordedFrame& f = b.recorded.back();
  NoteCover(f, c);
  f.commands.push_back(std::move(c));
  if (++b.recordedCommands >= kMaxRecordedCommands) Settle();
}

// A frame on a page that covers it leaves the page's older frames undrawn, each whose next
// frame cleared the depth again (the depth it leaves is then never read).
void DropCoveredFrames() {
  Board& b = B();
  if (b.recorded.empty() || !b.recorded.back().CoversPage()) return;
  const uint32_t page = b.recorded.back().page;
  std::vector<RecordedFrame> kept;
  kept.reserve(b.recorded.size());
  for (size_t i = 0; i + 1 < b.recorded.size(); ++i) {
    RecordedFrame& f = b.recorded[i];
    if (f.page == page && b.recorded[i + 1].startsCleared) {
      b.recordedCommands -= f.commands.size();
      ++b.status.framesUndrawn;
      Recycle(std::move(f));
      continue;
    }
    kept.push_back(std::move(f));
  }
  kept.push_back(std::move(b.recorded.back()));
  b.recorded = std::move(kept);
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
  // Clipped to the page once: the kept rows are one run each.
  const int64_t firstCol = std::max<int64_t>(0, -int64_t{x0});
  const int64_t endCol = std::min<int64_t>(blit.width, int64_t{b.status.width} - x0);
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{y0});
  const int64_t endRow = std::min<int64_t>(blit.height, int64_t{b.status.height} - y0);
  if (firstCol >= endCol || firstRow >= endRow) return;
  DrawCommand c;
  c.kind = DrawCommand::kBlit;
  c.writeMask = blit.writeMask;
  c.x0 = static_cast<int>(x0 + firstCol);
  c.y0 = static_cast<int>(y0 + firstRow);
  c.run = static_cast<int>(endCol - firstCol);
  c.rows = static_cast<int>(endRow - firstRow);
  c.pixels.reset(new uint16_t[static_cast<size_t>(c.run) * c.rows]);
  for (int row = 0; row < c.rows; ++row) {
    const uint8_t* from = source + uint64_t(firstRow + row) * blit.pitch + firstCol * 2;
    std::memcpy(c.pixels.get() + static_cast<size_t>(row) * c.run, from,
                static_cast<size_t>(c.run) * 2);
  }
  if (b.recorded.empty() || !b.status.inFrame) {
    Settle();
    Apply(TargetOf(b.drawPage), c);
    return;
  }
  Record(std::move(c));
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
  Settle();
  b.saved = CurrentAdapterMode();
  // The depth keeps what it holds, rows laid out at the new width: settle the clears still
  // owed in the old layout, and know nothing of the rows from here until the next clear.
  if (b.status.width > 0) {
    const MsiTarget old = TargetOf(b.drawPage);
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
  Settle();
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
    // The game may read or write the pages and the textures from here on.
    if (parameters == nullptr) Settle();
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
    const uint8_t* from = b.memory.data() + kTextureMemoryOffset;
    // Kept triangles read the palette when they are drawn.
    if (std::memcmp(b.palette.data(), from, bytes) != 0) {
      Settle();
      std::memcpy(b.palette.data(), from, bytes);
    }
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
  RecordedFrame f;
  if (!b.spare.empty()) {
    f.commands = std::move(b.spare.back().commands);
    f.cover = std::move(b.spare.back().cover);
    b.spare.pop_back();
  }
  f.page = b.drawPage;
  f.startsCleared = f.owesClear = clearDepth != 0;
  f.cover.assign(static_cast<size_t>(b.status.height), {1, 0});
  b.recorded.push_back(std::move(f));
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
  DropCoveredFrames();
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
  DrawCommand command;
  command.state = state;
  command.corners[0] = *a;
  command.corners[1] = *b;
  command.corners[2] = *c;
  Record(std::move(command));
}

void msiDrawSingleLine(uint32_t colour, uint32_t from, uint32_t to, int32_t depthMode) {
  if (!ReadyToDraw()) return;
  if (depthMode != -1) Misuse();
  DrawCommand command;
  command.kind = DrawCommand::kLine;
  command.colour = static_cast<uint16_t>(colour);
  command.x0 = static_cast<int16_t>(from & 0xFFFF);
  command.y0 = static_cast<int16_t>(from >> 16);
  command.x1 = static_cast<int16_t>(to & 0xFFFF);
  command.y1 = static_cast<int16_t>(to >> 16);
  Record(std::move(command));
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
  Settle();
  b.recorded.clear();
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
    if (b.status.open && b.status.directAccess && end <= kBoardStorage) {
      Settle();
      return b.memory.data() + address.offset;
    }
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
  Settle();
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

void MsiSettle() {
  Settle();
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
