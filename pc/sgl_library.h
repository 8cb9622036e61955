// The PowerVR board's library in its DOS port: VESA controller and mode queries, a screen
// device (a VESA 16-bit 5:6:5 mode whose display pages lie in the adapter's video memory,
// so the adapter shows them), textures in the board's own texture memory, and direct-mode
// drawing: a frame collects triangles and quads of screen-space vertices and the board
// renders them all at frame render, opaque faces first, translucent ones after.
//
// Drawing, per face, from the context's flag word:
//   0x00000001  gouraud: vertex colours are interpolated (else the first vertex's colour
//               covers the face)
//   0x00000002  textured: the texture named by the context's texture handle, modulated by
//               the vertex colour (255 leaves the texel as it is). A texel whose alpha byte
//               is non-zero is transparent and not drawn. A textured face whose handle
//               names no texture draws nothing.
//   0x00000020  global translucency: the face's opacity is context field `translucency`
//               (0..255)
//   0x00000200  vertex alpha: the face's opacity is the first vertex's alpha byte
//   every other bit (0x400, 0x4000, 0x10000, 0x80000 ...) selects texture filtering or
//               caching on the real board; here texels are always the nearest one, so
//               those bits change nothing.
// A face with opacity (0x20 or 0x200) is translucent: it is depth-tested, blended as
// opacity / 255 of its colour over what lies behind, and writes no depth. Every face is
// tested greater-or-equal on its inverse depth (larger is nearer) against a depth buffer
// cleared to 0 at frame start; opaque faces store their depth. The context's tint switch
// (non-zero) multiplies each drawn colour channel by 0.5 + the context's tint colour.
//
// Texture memory: 4 MB at power-on (settable). A texture costs, in bytes, width x height
// x 2 at quality byte 2 (a 16-bit texel), x 8 / 3 at quality 3 (with its smaller copies),
// width x height at 1 and width x height / 2 at 0; a texture made from a map header costs
// width x height x 2. Creation fails (a negative handle) when the cost exceeds the free
// memory.
//
// Failure injection: "sgl-vesa-list" (the controller list reports none), "sgl-map-convert"
// (the status after a map conversion is negative), "sgl-device-WxH" (a device of that
// size cannot be created, e.g. "sgl-device-800x600").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// ---- VESA queries.

struct SglVesaController {
  int32_t id = 0;  // names the controller in the other queries
  char name[24] = {};
};
static_assert(sizeof(SglVesaController) == 28);

struct SglVbeControllerInfo {
  char signature[4] = {};
  uint16_t version = 0;
  uint16_t totalMemory = 0;  // in 64 KB units
};

struct SglVesaMode {
  int32_t mode = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
};

struct SglVbeModeInfo {
  uint16_t width = 0, height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t redMaskSize = 0, redFieldPosition = 0;
  uint8_t greenMaskSize = 0, greenFieldPosition = 0;
  uint8_t blueMaskSize = 0, blueFieldPosition = 0;
};

// With no buffer the count; with a buffer of count records, the records and the count.
int32_t SglVesaControllers(SglVesaController* controllers);
// 0, or -1 for an unknown controller.
int32_t SglVesaControllerInformation(int32_t controller, SglVbeControllerInfo* info);
int32_t SglVesaModes(int32_t controller, SglVesaMode* modes);
// 0, or -1 for an unknown mode.
int32_t SglVesaModeInformation(int32_t mode, SglVbeModeInfo* info);

// ---- The screen device.

// What the device information gives: the size and the address of each display page.
struct SglDeviceInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t pages = 0;
  uint8_t* pageAddress[2] = {};
};

using SglDeviceCallback = int32_t (*)();

// A device of width x height in a listed 16-bit 5:6:5 mode whose pages fit video memory:
// page setting 0 gives one display page, any other value two. The handle (>= 0), or -1.
// The adapter shows the device's pages until it is deleted; the mode before comes back
// then. Creating a device while one is open deletes the old one first.
int32_t SglCreateScreenDevice(int32_t device, int32_t width, int32_t height, int32_t format,
                              int32_t pageSetting);
// 0 with the information of the open device, -1 when none is open.
int32_t SglDeviceInformation(int32_t which, SglDeviceInfo* info);
// The callback runs at every frame render (the board's page-shown event).
int32_t SglInstallDeviceCallback(int32_t a, int32_t b, SglDeviceCallback callback, int32_t c);
int32_t SglRemoveDeviceCallback(int32_t a, int32_t b, SglDeviceCallback callback, int32_t c);
void SglDeleteScreenDevice(int32_t handle);

// ---- Drawing.

// The record every drawing call takes; the library reads the fields named here and keeps
// the others as given.
struct SglContext {
  int32_t tint = 0;                 // 0
  float tintColour[3] = {};         // 4, 8, 12
  int32_t field16 = 0;              // 16
  int32_t field20 = 0;              // 20
  uint32_t flags = 0;               // 24
  int32_t texture = -1;             // 28
  int32_t field32 = 0;              // 32
  int32_t field36 = 0;              // 36
  int32_t field40[4] = {};          // 40 .. 55
  int32_t field56 = 0;              // 56
  int32_t field60 = 0;              // 60
  int32_t field64 = 0;              // 64
  int32_t field68 = 0;              // 68
  int32_t field72[6] = {};          // 72 .. 95
  int32_t translucency = 0;         // 96
  int32_t field100 = 0;             // 100
  int32_t field104 = 0;             // 104
  int32_t field108 = 0;             // 108
};
static_assert(offsetof(SglContext, flags) == 24 && offsetof(SglContext, texture) == 28 &&
              offsetof(SglContext, translucency) == 96 && sizeof(SglContext) == 112);

constexpr uint32_t kSglGouraud = 0x1;
constexpr uint32_t kSglTextured = 0x2;
constexpr uint32_t kSglGlobalTranslucent = 0x20;
constexpr uint32_t kSglVertexAlpha = 0x200;

// A screen-space vertex.
struct SglVertex {
  float x = 0, y = 0;
  uint32_t unused8 = 0;
  float inverseDepth = 0;  // larger is nearer; also the perspective divisor
  uint32_t colour = 0;     // 0xAARRGGBB
  uint32_t unused20 = 0;
  float u = 0, v = 0;  // 0..1 across the texture
};
static_assert(sizeof(SglVertex) == 32);

// Returns once the board has rendered (at once here); 0.
int32_t SglRenderWait(const SglContext* context, int32_t limit);
// A new frame: the faces kept so far are dropped, the depth starts at 0, and the page the
// frame renders to starts black (it is cleared at frame render, before the faces).
void SglStartFrame(const SglContext* context);
// `count` faces of 3 (or 4) vertex indices into `vertices`; indices outside the vertices
// given (`vertexCount`) drop the face. They join the frame with the context's flag word,
// texture, tint switch and translucency.
void SglDrawTriangles(const SglContext* context, int32_t count, const int32_t* faces,
                      const SglVertex* vertices, int32_t vertexCount);
void SglDrawQuads(const SglContext* context, int32_t count, const int32_t* faces,
                  const SglVertex* vertices, int32_t vertexCount);
// Renders the frame's faces on the next display page and shows it; the device callback
// runs and the frame counts as presented. The pixels are drawn when they are looked at
// (SglSettle and the reads below, a picture of the screen, the device deleted), so a frame
// whose page gets a later frame before anything looked is never drawn.
void SglRenderFrame(const SglContext* context);

// ---- Textures.

// A map in host memory: "IMAP", width, height, rows of 4-byte texels (red, green, blue,
// alpha; alpha non-zero = transparent).
struct SglMapHeader {
  char tag[4] = {'I', 'M', 'A', 'P'};
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* texels = nullptr;
};

// Filled by the map conversion; `memory` is non-zero while it holds converted memory.
struct SglMapDescription {
  uint8_t kind = 0;     // 1 opaque, 4 with transparent texels
  uint8_t format = 0;
  uint8_t filter = 0;
  uint8_t quality = 0;  // 3 down to 0, cheaper as it falls (see the costs above)
  int32_t width = 0;
  int32_t height = 0;
  uint32_t memory = 0;
};
static_assert(sizeof(SglMapDescription) == 16);

constexpr uint8_t kSglMapOpaque = 1;
constexpr uint8_t kSglMapTransparent = 4;

// Converts the header's map into library memory: kind 1 makes every texel opaque, kind 4
// keeps the alpha bytes. The status query tells whether it worked.
void SglConvertMap(int32_t kind, int32_t quality, int32_t filter, int32_t reserved,
                   const SglMapHeader* header, int32_t reserved2, SglMapDescription* description);
// 0 after a good conversion, negative after a failed one.
int32_t SglMapStatus();
void SglReleaseMap(SglMapDescription* description);

// With headerFormat 0 the texture is made from the description; otherwise from the
// header (32-bit texels whose fourth byte is not read: every texel is opaque). The handle
// (>= 0), or negative when the texture memory has no room or the source is not valid.
int32_t SglCreateTexture(int32_t flags, int32_t headerFormat, int32_t mipmaps, int32_t reserved,
                         const SglMapDescription* description, const SglMapHeader* header);
void SglDeleteTexture(int32_t handle);
int32_t SglFreeTextureMemory();

// ---- Services.

struct SglVersions {
  const char* library;
  const char* header;
};
SglVersions SglGetVersions();
// Waits until a key goes down (takes the keyboard from its routine meanwhile).
void SglWaitForKey();

// Settings of the library's DOS layer that the program fills before it uses the board:
// page-flip correction (0, 1, 2), a second setting, and PC98 compatibility. This board
// needs none of them: they are kept and change nothing.
struct SglDosLayerOptions {
  int32_t pageFlipCorrection = 0;
  int32_t secondSetting = 0;
  int32_t pc98 = 0;
};
extern SglDosLayerOptions SglDosOptions;

// ---- Stand-in side, for tests and the host.

struct SglModeEntry {
  int32_t mode = 0;
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  uint8_t red = 0, green = 0, blue = 0;  // mask sizes
};
void SetSglVesaModes(std::vector<SglModeEntry> modes);
// The video memory the controller reports and the device's pages must fit (at most the
// adapter's 4 MB).
void SetSglVideoMemory(int32_t bytes);
void SetSglTextureMemory(int32_t bytes);

struct SglStatus {
  bool deviceOpen = false;
  int32_t width = 0, height = 0, pages = 0;
  int shownPage = 0;
  bool inFrame = false;
  int framesRendered = 0;
  int callbacks = 0;
  int devicesCreated = 0;
  int framesUndrawn = 0;    // rendered, then covered by a later frame before anything looked
  int facesDrawn = 0;       // triangles rasterised so far
  int facesKept = 0;        // triangles in the current frame
  int textures = 0;         // alive
  int maps = 0;             // converted maps alive
  int keyWaits = 0;
  int misuse = 0;           // calls out of order or with bad arguments
};
SglStatus SglState();
// The drawing calls of the current frame (dropped at frame start), as they were made.
struct SglDrawCall {
  int corners = 0;  // 3 triangle draw, 4 quad draw
  int32_t count = 0;
  uint32_t flags = 0;
  int32_t texture = -1;
  int32_t tint = 0;
  int32_t translucency = 0;
  std::vector<SglVertex> vertices;  // the faces' corners in order
};
const std::vector<SglDrawCall>& SglFrameCalls();
// The shown page as 5:6:5 pixels.
std::vector<uint16_t> SglShownPixels();
// Draws the frames rendered and not drawn yet: the program calls it before it reads or
// writes a display page itself, the picture capture before it reads the screen.
void SglSettle();
// When a rendered frame is drawn: when looked at (from power-on), or at once at frame
// render, which tests compare it with.
enum SglDrawing { kSglDrawWhenLookedAt, kSglDrawAtRender };
void SetSglDrawing(SglDrawing drawing);

// The texels of a converted map as the conversion keeps them (none for an unknown one).
std::vector<uint8_t> SglMapTexels(uint32_t memory);

}  // namespace pc
