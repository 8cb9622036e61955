// The 3D board's library: a board with its own memory holding two 16-bit 5:6:5 display
// pages and the texture memory, a depth-buffered triangle rasteriser, lines, rectangle
// blits from memory the board can read, a palette fade and a splash screen.
//
// Board memory is reached only through MsiAccess, and only in direct access (entered with
// msiSetParameters(nullptr), left with msiSetParameters(kMsiLeaveDirectAccess)); heap
// blocks from msiAllocTextureHeap may be reached at any time. Calls made out of order (a
// triangle outside a frame, a blit still running under new drawing, an address outside
// its memory) do nothing harmful and are counted as misuse, so tests can ask for none.
//
// Failure injection: "msi-init" (msiInit returns null), "msi-direct" (entering or leaving
// direct access fails), "msi-heap" (msiAllocTextureHeap returns a null address).
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// An address in board memory or in a texture-heap block: an offset with its selector.
struct MsiAddress {
  uint32_t offset = 0;
  uint16_t selector = 0;
  friend bool operator==(const MsiAddress&, const MsiAddress&) = default;
};

constexpr uint16_t kMsiBoardSelector = 0x00C7;
constexpr uint16_t kMsiHeapSelector = 0x00CF;

// What msiInit hands back; the library keeps the draw page current at every page swap.
struct MsiInfo {
  MsiAddress drawPage;       // the page being drawn
  MsiAddress textureMemory;  // 512 bytes of palette (256 5:6:5 words), then 8-bit pages
  int32_t memorySize = 0;    // bytes of board memory
};

// One triangle corner: screen position, depth (larger is nearer), perspective value,
// gouraud colour (0..255), texture light (0..256, 256 = the texel's own colour) and
// texture coordinates (0..1 across a 256 x 256 page).
struct MsiVertex {
  float x = 0, y = 0, z = 0, w = 0;
  float r = 0, g = 0, b = 0;
  float lightR = 0, lightG = 0, lightB = 0;
  float u = 0, v = 0;
};

// Comparisons the depth test may use; a pixel passes when (new z) compare (stored z).
enum MsiCompare : uint32_t {
  kMsiNever = 1,
  kMsiLess = 2,
  kMsiEqual = 3,
  kMsiLessEqual = 4,
  kMsiGreater = 5,
  kMsiNotEqual = 6,
  kMsiGreaterEqual = 7,
  kMsiAlways = 8,
};

// The rendering parameters. Fields the library does not use are kept as given.
struct MsiParameters {
  uint32_t depthTest = 0;      // 1: triangles are depth-tested
  uint32_t textureWidth = 0;   // must be 256
  uint32_t textureHeight = 0;  // must be 256
  uint32_t texelBits = 0;      // must be 8
  uint32_t reserved16 = 0;
  uint16_t reserved20 = 0;
  uint32_t reserved22 = 0;
  uint16_t reserved26 = 0;
  uint32_t textureStride = 0;  // bytes between texture rows x 32 (8192: 256-byte rows)
  uint32_t reserved32 = 0;
  uint16_t reserved36 = 0;
  uint32_t reserved38 = 0;
  uint16_t reserved42 = 0;
  // When non-zero, the texture palette is loaded from this many bytes at the start of
  // texture memory (256 5:6:5 words make 512); 0 keeps the palette loaded before.
  uint32_t paletteLoadBytes = 0;
  uint32_t reserved48 = 0;
  uint32_t reserved52 = 0;
  uint32_t depthWrite = 0;  // 1: drawn pixels store their depth
  uint32_t reserved60 = 0;
  uint32_t colourKey = 0;  // 1: texel index 0 is not drawn
  uint16_t reserved68 = 0;
  uint16_t writeMask = 0;  // bits of each 5:6:5 pixel that drawing may change
  uint16_t reserved72 = 0;
  uint16_t reserved74 = 0;
  uint32_t perspective = 0;   // 1: texture coordinates are perspective-correct
  uint32_t depthCompare = 0;  // an MsiCompare
  uint32_t reserved84 = 0;
  uint32_t opacityBlend = 0;  // 1: a triangle's opacity blends it with what lies behind
  uint32_t reserved92 = 0;
};

// The pointer argument of msiSetParameters that leaves direct access.
inline const MsiParameters* const kMsiLeaveDirectAccess =
    reinterpret_cast<const MsiParameters*>(static_cast<intptr_t>(-1));

// Filled by msiBlitRect; msiBlitStatus reports non-zero until the blit is over.
struct MsiBlitRecord {
  uint32_t busy = 0;
  uint32_t id = 0;
};

// Opens the board at width x height (640 x 480 or 512 x 384), 16 bits a pixel, with two
// display pages; null on failure. The adapter shows the board from here on.
MsiInfo* msiInit(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pages, int32_t flags);
void msiSplashScreen();
// nullptr enters direct access, kMsiLeaveDirectAccess leaves it (non-zero on success);
// a record loads the rendering parameters (only inside a frame) and selects textured
// drawing.
int32_t msiSetParameters(const MsiParameters* parameters);
// Begins a frame on the draw page; with clearDepth set, every depth starts at 0 (farthest).
int32_t msiStartFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t clearDepth,
                      int32_t flags);
// Ends the frame: the drawn page is shown and the pages swap.
int32_t msiEndFrame(int32_t a, int32_t b, int32_t c);
void msiSetGouraud();
void msiSetTextured();
// Byte offset in texture memory of the 256 x 256 page that textured triangles read.
void msiSetTextureOffset(uint32_t offset);
// Opacity 100 is solid; below, the triangle blends with what is behind (when enabled).
void msiRenderTriangle(const MsiVertex* a, const MsiVertex* b, const MsiVertex* c, int32_t opacity);
// A line in a 5:6:5 colour between two points packed (y << 16) | (x & 0xFFFF); with
// depthMode -1 the line is drawn over everything, without depth.
void msiDrawSingleLine(uint32_t colour, uint32_t from, uint32_t to, int32_t depthMode);
// Copies width x height 16-bit pixels from a heap block to the draw page at the packed
// position `to`; `writeMask` limits the bits written. Runs until msiBlitStatus reports 0.
void msiBlitRect(MsiAddress memory, MsiAddress heap, MsiBlitRecord* record, uint32_t pitch,
                 uint32_t bitsPerPixel, uint32_t width, uint32_t height, uint32_t to,
                 uint32_t writeMask, uint32_t flags);
int32_t msiBlitStatus(MsiBlitRecord* record);
// Memory the board can read, in pages of 4096 bytes; a null address when none is left.
MsiAddress msiAllocTextureHeap(uint32_t pages);
void msiFreeTextureHeap(MsiAddress address);
// 1 fades the board's output to black, 0 brings it back at full brightness.
void msiFadePalette(int32_t toBlack);
// Restores the display the board took over and releases the board.
void msiExit();

// Stand-in side, for the game's direct access and for tests.
constexpr int32_t kMsiDefaultMemorySize = 4 * 1024 * 1024;
constexpr uint32_t kMsiHeapPageBytes = 4096;
// Bytes at `address` (board memory in direct access, or a heap block); throws BadAddress
// when the range lies outside its memory or board memory is not open to the game.
uint8_t* MsiAccess(MsiAddress address, uint32_t length);
// The memory size the board reports (the memory it has stays the same).
void SetMsiMemorySize(int32_t bytes);

struct MsiStatus {
  bool open = false;
  bool inFrame = false;
  bool directAccess = false;
  bool faded = false;
  int width = 0, height = 0;
  int splashScreens = 0;
  int framesShown = 0;
  int framesUndrawn = 0;  // covered by a later frame on their page before anything looked
  int triangles = 0;
  int modeChanges = 0;     // msiSetGouraud / msiSetTextured calls
  int textureOffsets = 0;  // msiSetTextureOffset calls
  int misuse = 0;
  int heapBlocks = 0;  // allocated and not yet given back
};
MsiStatus MsiState();
// Drawing is done when its pixels are looked at: by these reads, by direct access, by a
// picture of the screen (MsiSettle). A frame that covers its whole page with writes
// independent of what was there leaves that page's older frames undrawn.
void MsiSettle();
// The displayed page and the draw page as 5:6:5 pixels, rows of `width`.
std::vector<uint16_t> MsiShownPixels();
std::vector<uint16_t> MsiDrawPixels();
const MsiParameters& MsiLoadedParameters();
// Back to power-on: no board open, memory cleared, heap empty, default memory size.
void ResetMsiLibrary();

}  // namespace pc
