/*
 * Implements the board's library calls in software on the machine's video memory, with all but a
 * key flag and the DOS options held in one Library object. A device opens on a 16-bit mode with
 * one or two pages; a frame then goes from SglStartFrame through the draw calls, which only
 * collect faces, to SglRenderFrame, which hands them to a page and shows it. Pixels are made at
 * once or left owed until Settle, depending on the drawing choice. Maps become textures through
 * SglCreateTexture, under a memory budget. Void calls made out of order or with bad arguments are
 * counted as misuse and otherwise ignored.
 */
#include "pc/sgl_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/interrupt_controller.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"
#include "pc/sgl_raster.h"

namespace pc {

SglDosLayerOptions SglDosOptions;

namespace {

constexpr int32_t kControllerId = 1;
constexpr int32_t kDefaultTextureMemory = 4 * 1024 * 1024;

// The adapter's 16-bit 5:6:5 modes and, so the filters have something to skip, its 15-bit
// and 8-bit ones.
std::vector<SglModeEntry> DefaultModes() {
  return {{0x101, 640, 480, 8, 0, 0, 0},    {0x110, 640, 480, 15, 5, 5, 5},
          {0x10E, 320, 200, 16, 5, 6, 5},   {0x111, 640, 480, 16, 5, 6, 5},
          {0x114, 800, 600, 16, 5, 6, 5},   {0x117, 1024, 768, 16, 5, 6, 5},
          {0x11A, 1280, 1024, 16, 5, 6, 5}};
}

// Held as const once created, so several owed frames can share one without copying its texels.
struct Texture {
  int32_t width = 0, height = 0;
  // Bytes charged against textureMemory, from TextureCost; the texels held here take 4 bytes each
  // whatever this says.
  int32_t cost = 0;
  // When set, a texel whose alpha byte is not 0 is left undrawn.
  bool useAlpha = false;
  std::vector<uint8_t> texels;  // 4 bytes a texel
};
// Shared, so that a rendered frame not yet drawn keeps the textures it reads after they
// are deleted.
using TexturePtr = std::shared_ptr<const Texture>;

struct Map {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> texels;
};

// One triangle with its own copy of the vertices and of the context's state, so the caller may
// change both as soon as the draw call returns.
struct KeptFace {
  SglVertex v[3];
  uint32_t flags = 0;
  int32_t texture = -1;
  int32_t tint = 0;
  float tintColour[3] = {};
  int32_t opacity = 255;  // below 256: translucent
  bool translucent = false;
  const Texture* resolved = nullptr;  // the texture as the frame was rendered; null: none
};

// A rendered frame not drawn yet: its faces, in order, and the textures they read. The
// frame clears its page and the depth before its faces, so it owes nothing to what the
// page held and a later frame on the same page leaves it undrawn.
struct RenderedFrame {
  bool owed = false;
  std::vector<KeptFace> faces;
  std::vector<TexturePtr> textures;
};

struct Library {
  std::vector<SglModeEntry> modes = DefaultModes();
  int32_t videoMemory = static_cast<int32_t>(kVideoMemorySize);
  int32_t textureMemory = kDefaultTextureMemory;
  // Sum of the costs of the textures in the map below; creating and deleting must keep the two in
  // step.
  int32_t textureUsed = 0;
  SglStatus status;
  int32_t handle = -1;
  int32_t nextHandle = 1;
  uint16_t modeNumber = 0;
  uint32_t pageBytes = 0;
  SglDeviceCallback callback = nullptr;
  // The adapter's mode from before the device opened, put back when it closes or on a reset.
  AdapterMode saved;
  // One depth buffer for both pages. That works because DrawFrame clears it and finishes a whole
  // frame before another one starts.
  std::vector<float> depth;
  std::vector<KeptFace> faces;
  // The draw calls as the program made them. SglStartFrame clears them, not SglRenderFrame, so
  // they can still be read after the frame is rendered.
  std::vector<SglDrawCall> calls;
  std::map<int32_t, TexturePtr> textures;
  SglDrawing drawing = kSglDrawWhenLookedAt;
  RenderedFrame rendered[2];  // by page
  int32_t nextTexture = 0;
  std::map<uint32_t, Map> maps;
  uint32_t nextMap = 1;
  int32_t mapStatus = 0;
};

Library& L() {
  static Library library;
  return library;
}

// The callers of this return nothing, so the count in the status is the one trace a refused call
// leaves.
void Misuse() {
  ++L().status.misuse;
}

// The pointer goes into the mode list and is good until SetSglVesaModes or a reset replaces it.
// Null when the number is not listed.
const SglModeEntry* FindMode(int32_t mode) {
  for (const SglModeEntry& m : L().modes) {
    if (m.mode == mode) return &m;
  }
  return nullptr;
}

// Pages lie one after the other from the start of video memory: at 640x480 a page is 614400 bytes,
// so page 1 starts at byte 614400.
uint16_t* PagePixels(int page) {
  return reinterpret_cast<uint16_t*>(VideoMemory().data() + L().pageBytes * page);
}

// shownPage and displayStart must change together: SglRenderFrame picks its target from the first,
// while the adapter displays from the second.
void ShowPage(int page) {
  Library& l = L();
  l.status.shownPage = page;
  Adapter().displayStart = l.pageBytes * static_cast<uint32_t>(page);
}

// Shared by triangles (3 corners) and quads (4). A null face list is accepted with a count of 0,
// but the vertices must be there even then.
void KeepFaces(const SglContext* context, int32_t count, const int32_t* faces,
               const SglVertex* vertices, int32_t vertexCount, int corners) {
  Library& l = L();
  if (!l.status.inFrame || context == nullptr || count < 0 || (count > 0 && faces == nullptr) ||
      vertices == nullptr) {
    Misuse();
    return;
  }
  // The record keeps the count asked for, while bad faces add no vertices: 3 quads with one bad
  // index give a count of 3 and 8 vertices.
  SglDrawCall call{corners, count, context->flags, context->texture, context->tint,
                   context->translucency, {}};
  KeptFace face;
  face.flags = context->flags;
  face.texture = context->texture;
  face.tint = context->tint;
  std::copy_n(context->tintColour, 3, face.tintColour);
  face.translucent = (face.flags & (kSglGlobalTranslucent | kSglVertexAlpha)) != 0;
  for (int32_t f = 0; f < count; ++f) {
    // The index is widened before multiplying, so a large count cannot overflow 32 bits.
    const int32_t* index = faces + static_cast<ptrdiff_t>(f) * corners;
    bool good = true;
    for (int c = 0; c < corners; ++c) good = good && index[c] >= 0 && index[c] < vertexCount;
    // A face with an index outside the vertex list counts as misuse and is dropped whole; the
    // others of the call are still kept.
    if (!good) {
      Misuse();
      continue;
    }
    for (int c = 0; c < corners; ++c) call.vertices.push_back(vertices[index[c]]);
    // Vertex alpha wins over the global value when both flags are set. The first corner's alpha,
    // the top byte of its colour, serves the whole face, so both halves of a quad blend alike.
    if (face.flags & kSglVertexAlpha) {
      face.opacity = static_cast<int32_t>(vertices[index[0]].colour >> 24);
    } else if (face.flags & kSglGlobalTranslucent) {
      face.opacity = std::clamp(context->translucency, 0, 255);
    }
    // A quad is its two triangles sharing the first corner.
    for (int t = 0; t + 2 < corners; ++t) {
      // Corners 0 1 2 3 give the triangles 0 1 2 and 0 2 3; with 3 corners the loop runs once.
      face.v[0] = vertices[index[0]];
      face.v[1] = vertices[index[t + 1]];
      face.v[2] = vertices[index[t + 2]];
      l.faces.push_back(face);
    }
  }
  l.status.facesKept = static_cast<int>(l.faces.size());
  l.calls.push_back(std::move(call));
}

void RenderFace(const KeptFace& face, const SglRasterTarget& target) {
  Library& l = L();
  SglRasterState state;
  state.gouraud = (face.flags & kSglGouraud) != 0;
  if (face.flags & kSglTextured) {
    // A textured face whose handle named no texture at render time is skipped, and not counted as
    // drawn.
    if (face.resolved == nullptr) return;
    state.texels = face.resolved->texels.data();
    state.textureWidth = face.resolved->width;
    state.textureHeight = face.resolved->height;
    state.useAlpha = face.resolved->useAlpha;
  }
  state.translucent = face.translucent;
  state.opacity = face.opacity;
  // A tint colour of 0.5 becomes a factor of 1.0, 0 becomes 0.5 and 1 becomes 1.5.
  if (face.tint) {
    for (int c = 0; c < 3; ++c) state.tint[c] = 0.5f + face.tintColour[c];
  }
  SglRasteriseTriangle(target, state, face.v[0], face.v[1], face.v[2]);
  ++l.status.facesDrawn;
}

// Draws a rendered frame on its page: the page black, the depth at 0, opaque faces first.
void DrawFrame(int page, RenderedFrame& frame) {
  Library& l = L();
  const size_t pixels = static_cast<size_t>(l.status.width) * l.status.height;
  std::fill_n(PagePixels(page), pixels, 0);
  // The depth test keeps a pixel whose value is at least the stored one, so 0 is the farthest and
  // lets the first face through.
  std::fill_n(l.depth.begin(), pixels, 0.0f);
  const SglRasterTarget target{PagePixels(page), l.depth.data(), l.status.width, l.status.height};
  // Translucent faces blend with what is already on the page and leave the depth alone. Drawn
  // before the opaque ones, they would be painted over by opaque faces behind them.
  for (const KeptFace& face : frame.faces) {
    if (!face.translucent) RenderFace(face, target);
  }
  for (const KeptFace& face : frame.faces) {
    if (face.translucent) RenderFace(face, target);
  }
  frame.owed = false;
  // Clearing the faces along with the textures leaves no resolved pointer behind to a texture that
  // may now be freed.
  frame.faces.clear();
  frame.textures.clear();
}

// Draws every rendered frame still owed, so the pages hold what they show.
void Settle() {
  Library& l = L();
  for (int page = 0; page < 2; ++page) {
    if (l.rendered[page].owed) DrawFrame(page, l.rendered[page]);
  }
}

// Bytes for a texture by quality. For 256x256, 65536 texels, quality 0 costs 32768, 1 costs 65536,
// 2 costs 131072 and 3 costs 174763: two bytes a texel and a third more, rounded up.
int32_t TextureCost(int32_t width, int32_t height, int quality) {
  const int64_t texels = int64_t{width} * height;
  switch (quality) {
    case 3: return static_cast<int32_t>((texels * 2 * 4 + 2) / 3);
    case 2: return static_cast<int32_t>(texels * 2);
    case 1: return static_cast<int32_t>(texels);
    default: return static_cast<int32_t>(texels / 2);
  }
}

// Checked before any texels are copied. Sides of 1 to 1024 bound a copy at 4 MB.
bool GoodHeader(const SglMapHeader* header) {
  return header != nullptr && std::memcmp(header->tag, "IMAP", 4) == 0 && header->width > 0 &&
         header->width <= 1024 && header->height > 0 && header->height <= 1024 &&
         header->texels != nullptr;
}

// The IRQ 1 routine while the library waits for a key.
bool keyDown = false;
// Scan codes below 0x80 are presses; a release has the top bit set and does not end the wait. The
// write to port 0x20 signals the end of the interrupt, without which the controller would hold
// back further keys.
void KeyWaitRoutine() {
  const uint8_t byte = InPort(0x60);
  if (byte < 0x80) keyDown = true;
  OutPort(0x20, 0x20);
}

}  // namespace

// Returns the number of controllers; with a null list it just counts.
int32_t SglVesaControllers(SglVesaController* controllers) {
  if (FaultActive("sgl-vesa-list")) return 0;
  if (controllers != nullptr) {
    controllers[0] = SglVesaController{};
    controllers[0].id = kControllerId;
    // The entry was zeroed above and one byte is held back, so the name stays terminated.
    std::strncpy(controllers[0].name, "VESA VBE 2.0", sizeof controllers[0].name - 1);
  }
  return 1;
}

// Memory is given in blocks of 64 KB: 4 MB reads as 64.
int32_t SglVesaControllerInformation(int32_t controller, SglVbeControllerInfo* info) {
  if (controller != kControllerId || info == nullptr) return -1;
  *info = SglVbeControllerInfo{{'V', 'E', 'S', 'A'}, 0x0200,
                               static_cast<uint16_t>(L().videoMemory / 65536)};
  return 0;
}

// A first call with null gives the count; the array of the second must have room for that many
// entries.
int32_t SglVesaModes(int32_t controller, SglVesaMode* modes) {
  if (controller != kControllerId) return 0;
  const std::vector<SglModeEntry>& list = L().modes;
  if (modes != nullptr) {
    for (size_t i = 0; i < list.size(); ++i) {
      modes[i] = SglVesaMode{list[i].mode, list[i].width, list[i].height, list[i].bitsPerPixel};
    }
  }
  return static_cast<int32_t>(list.size());
}

int32_t SglVesaModeInformation(int32_t mode, SglVbeModeInfo* info) {
  const SglModeEntry* m = FindMode(mode);
  if (m == nullptr || info == nullptr) return -1;
  *info = SglVbeModeInfo{};
  info->width = static_cast<uint16_t>(m->width);
  info->height = static_cast<uint16_t>(m->height);
  info->bitsPerPixel = static_cast<uint8_t>(m->bitsPerPixel);
  info->redMaskSize = m->red;
  info->greenMaskSize = m->green;
  info->blueMaskSize = m->blue;
  // Blue sits lowest, then green, then red: for 5:6:5 the positions are 0, 5 and 11.
  info->blueFieldPosition = 0;
  info->greenFieldPosition = m->blue;
  info->redFieldPosition = static_cast<uint8_t>(m->blue + m->green);
  return 0;
}

int32_t SglCreateScreenDevice(int32_t, int32_t width, int32_t height, int32_t,
                              int32_t pageSetting) {
  Library& l = L();
  // An open device is closed before anything is checked, so a failed call leaves none open. It
  // also means the mode saved below is the one from before any device.
  if (l.status.deviceOpen) SglDeleteScreenDevice(l.handle);
  const std::string fault = "sgl-device-" + std::to_string(width) + "x" + std::to_string(height);
  if (FaultActive(fault)) return -1;
  const SglModeEntry* found = nullptr;
  for (const SglModeEntry& m : l.modes) {
    if (m.width == width && m.height == height && m.bitsPerPixel == 16 && m.red == 5 &&
        m.green == 6 && m.blue == 5) {
      found = &m;
      break;
    }
  }
  const int pages = pageSetting == 0 ? 1 : 2;
  // Both pages must fit: 640x480 with two takes 1228800 bytes. The 64-bit product keeps odd sizes
  // from overflowing before they are refused.
  const int64_t bytes = int64_t{width} * height * 2 * pages;
  if (found == nullptr || bytes > l.videoMemory || bytes > int64_t{kVideoMemorySize}) return -1;
  l.saved = CurrentAdapterMode();
  l.handle = l.nextHandle++;
  l.modeNumber = static_cast<uint16_t>(found->mode);
  l.pageBytes = static_cast<uint32_t>(width * height * 2);
  l.status.deviceOpen = true;
  l.status.width = width;
  l.status.height = height;
  l.status.pages = pages;
  l.status.inFrame = false;
  ++l.status.devicesCreated;
  l.depth.assign(static_cast<size_t>(width) * height, 0.0f);
  l.faces.clear();
  std::memset(VideoMemory().data(), 0, static_cast<size_t>(bytes));
  AdapterState& out = Adapter();
  out.kind = ScanKind::Rgb565;
  out.width = width;
  out.height = height;
  out.pitch = static_cast<uint32_t>(width) * 2;
  out.modeNumber = l.modeNumber;
  out.boardPixels = nullptr;
  // The last page shows first, so frame render k lands on page k mod pages.
  ShowPage(pages - 1);
  return l.handle;
}

// The addresses point straight into video memory. A frame still owed is not there until something
// settles it, such as SglSettle.
int32_t SglDeviceInformation(int32_t, SglDeviceInfo* info) {
  Library& l = L();
  if (!l.status.deviceOpen || info == nullptr) return -1;
  *info = SglDeviceInfo{};
  info->width = l.status.width;
  info->height = l.status.height;
  info->pages = l.status.pages;
  for (int p = 0; p < l.status.pages; ++p) {
    info->pageAddress[p] = reinterpret_cast<uint8_t*>(PagePixels(p));
  }
  return 0;
}

// There is one slot, so a new callback replaces the old. It stays when the device is deleted.
int32_t SglInstallDeviceCallback(int32_t, int32_t, SglDeviceCallback callback, int32_t) {
  L().callback = callback;
  return 0;
}

// Only the callback now installed can be removed; a stale one gets -1 and changes nothing.
int32_t SglRemoveDeviceCallback(int32_t, int32_t, SglDeviceCallback callback, int32_t) {
  if (L().callback != callback) return -1;
  L().callback = nullptr;
  return 0;
}

void SglDeleteScreenDevice(int32_t handle) {
  Library& l = L();
  if (!l.status.deviceOpen || handle != l.handle) {
    Misuse();
    return;
  }
  // The pages hold what they showed when the device goes.
  Settle();
  // Comes after Settle, which still draws with the device's page size and dimensions.
  RestoreAdapterMode(L().saved);
  l.status.deviceOpen = false;
  l.status.inFrame = false;
  l.faces.clear();
  l.status.facesKept = 0;
  l.handle = -1;
}

// Nothing is ever in progress for the caller to wait on: SglRenderFrame has drawn the frame or put
// it aside by the time it returns.
int32_t SglRenderWait(const SglContext*, int32_t) {
  return 0;
}

void SglStartFrame(const SglContext* context) {
  Library& l = L();
  if (!l.status.deviceOpen || context == nullptr) {
    Misuse();
    return;
  }
  l.status.inFrame = true;
  // Faces collected since an earlier start that was never rendered are dropped here.
  l.faces.clear();
  l.calls.clear();
  l.status.facesKept = 0;
}

void SglDrawTriangles(const SglContext* context, int32_t count, const int32_t* faces,
                      const SglVertex* vertices, int32_t vertexCount) {
  KeepFaces(context, count, faces, vertices, vertexCount, 3);
}

void SglDrawQuads(const SglContext* context, int32_t count, const int32_t* faces,
                  const SglVertex* vertices, int32_t vertexCount) {
  KeepFaces(context, count, faces, vertices, vertexCount, 4);
}

void SglRenderFrame(const SglContext* context) {
  Library& l = L();
  if (!l.status.deviceOpen || !l.status.inFrame || context == nullptr) {
    Misuse();
    return;
  }
  // The board renders the whole frame at once, so the page it renders to is cleared only
  // then: with one page the frame shown until here stays readable during the next one.
  // The frame is drawn when its page is looked at; a frame on that page not drawn yet never
  // will be.
  const int next = (l.status.shownPage + 1) % l.status.pages;
  RenderedFrame& frame = l.rendered[next];
  // The older frame on this page is replaced without its pixels ever being made; this counts it.
  if (frame.owed) ++l.status.framesUndrawn;
  frame.owed = true;
  // The swap hands over the faces without copying them. What comes back is the replaced frame's
  // list, cleared further down.
  frame.faces.swap(l.faces);
  frame.textures.clear();
  // Each face reads its texture as it is now, whatever happens to the handle after.
  int32_t lastHandle = -1;
  // Remembers the last texture found, so a run of faces with the same one costs a single lookup. A
  // handle not found is looked up again each time.
  const Texture* last = nullptr;
  for (KeptFace& face : frame.faces) {
    face.resolved = nullptr;
    if (!(face.flags & kSglTextured)) continue;
    if (face.texture != lastHandle || last == nullptr) {
      lastHandle = face.texture;
      last = nullptr;
      const auto it = l.textures.find(face.texture);
      if (it != l.textures.end()) {
        last = it->second.get();
        // Faces alternating between two textures reach this more than once for each; the search
        // keeps one reference per texture. These references keep the resolved pointers valid after
        // SglDeleteTexture.
        if (std::find(frame.textures.begin(), frame.textures.end(), it->second) ==
            frame.textures.end()) {
          frame.textures.push_back(it->second);
        }
      }
    }
    face.resolved = last;
  }
  // Has to follow the loop above, since RenderFace reads the resolved textures.
  if (l.drawing == kSglDrawAtRender) DrawFrame(next, frame);
  l.faces.clear();
  l.status.facesKept = 0;
  l.status.inFrame = false;
  ShowPage(next);
  ++l.status.framesRendered;
  // By now the new page is shown and the frame is closed, so the callback sees a finished state.
  if (l.callback != nullptr) {
    l.callback();
    ++l.status.callbacks;
  }
  // Last, because it services due events: their routines then find the new page in place.
  FramePresented();
}

// Reports through SglMapStatus instead of a return value. On failure the description is left as it
// was.
void SglConvertMap(int32_t kind, int32_t quality, int32_t filter, int32_t,
                   const SglMapHeader* header, int32_t, SglMapDescription* description) {
  Library& l = L();
  if (description == nullptr || !GoodHeader(header) ||
      (kind != kSglMapOpaque && kind != kSglMapTransparent) || FaultActive("sgl-map-convert")) {
    l.mapStatus = -1;
    return;
  }
  Map map{header->width, header->height,
          std::vector<uint8_t>(header->texels,
                               header->texels + size_t{4} * header->width * header->height)};
  // Textures made from maps skip texels with a non-zero alpha byte, so zeroing it makes the whole
  // map draw.
  if (kind == kSglMapOpaque) {
    for (size_t i = 3; i < map.texels.size(); i += 4) map.texels[i] = 0;
  }
  // Ids start at 1, which leaves 0 free to mark a released description.
  const uint32_t id = l.nextMap++;
  l.maps[id] = std::move(map);
  *description = SglMapDescription{static_cast<uint8_t>(kind), 0, static_cast<uint8_t>(filter),
                                   static_cast<uint8_t>(std::clamp(quality, 0, 3)),
                                   header->width, header->height, id};
  l.status.maps = static_cast<int>(l.maps.size());
  l.mapStatus = 0;
}

int32_t SglMapStatus() {
  return L().mapStatus;
}

// The id is set to 0 on release, so releasing the same description twice counts as misuse.
// Textures already made from the map have their own texels.
void SglReleaseMap(SglMapDescription* description) {
  Library& l = L();
  if (description == nullptr || l.maps.erase(description->memory) == 0) {
    Misuse();
    return;
  }
  description->memory = 0;
  l.status.maps = static_cast<int>(l.maps.size());
}

// Returns a handle from 0 up, -2 for a missing or bad source, or -1 when the texture memory left
// is too small. A non-zero headerFormat takes the texels straight from the header, at 2 bytes a
// texel and with alpha ignored; otherwise they are copied from a converted map.
int32_t SglCreateTexture(int32_t, int32_t headerFormat, int32_t, int32_t,
                         const SglMapDescription* description, const SglMapHeader* header) {
  Library& l = L();
  Texture texture;
  if (headerFormat != 0) {
    if (!GoodHeader(header)) return -2;
    texture.width = header->width;
    texture.height = header->height;
    texture.cost = TextureCost(texture.width, texture.height, 2);
    texture.texels.assign(header->texels,
                          header->texels + size_t{4} * texture.width * texture.height);
  } else {
    if (description == nullptr) return -2;
    const auto it = l.maps.find(description->memory);
    if (it == l.maps.end()) return -2;
    texture.width = it->second.width;
    texture.height = it->second.height;
    texture.cost = TextureCost(texture.width, texture.height, std::min<int>(description->quality, 3));
    texture.useAlpha = true;
    texture.texels = it->second.texels;
  }
  // Compared with what is left rather than added to what is used, so the budget holds without a
  // sum that could overflow.
  if (texture.cost > l.textureMemory - l.textureUsed) return -1;
  l.textureUsed += texture.cost;
  const int32_t handle = l.nextTexture++;
  l.textures[handle] = std::make_shared<const Texture>(std::move(texture));
  l.status.textures = static_cast<int>(l.textures.size());
  return handle;
}

void SglDeleteTexture(int32_t handle) {
  Library& l = L();
  const auto it = l.textures.find(handle);
  if (it == l.textures.end()) {
    Misuse();
    return;
  }
  // The budget is given back at once, even while an owed frame still holds the texels.
  l.textureUsed -= it->second->cost;
  l.textures.erase(it);
  l.status.textures = static_cast<int>(l.textures.size());
}

// Negative if the budget was set below what the textures already use; creating one that costs
// anything then fails.
int32_t SglFreeTextureMemory() {
  return L().textureMemory - L().textureUsed;
}

SglVersions SglGetVersions() {
  return SglVersions{"1.27 (krel board stand-in)", "1.27"};
}

// Takes over the keyboard's interrupt vector for the wait and puts back the routine it found.
void SglWaitForKey() {
  ++L().status.keyWaits;
  const Isr before = GetProtectedModeVector(9);
  // Cleared before waiting, or the press that ended an earlier wait would end this one too.
  keyDown = false;
  SetProtectedModeVector(9, KeyWaitRoutine);
  while (!keyDown) WaitForInterrupt();
  SetProtectedModeVector(9, before);
}

// Affects later queries and device openings; a device already open keeps its mode.
void SetSglVesaModes(std::vector<SglModeEntry> modes) {
  L().modes = std::move(modes);
}

// Capped at the memory really there, since both the reported size and the room for pages come from
// it.
void SetSglVideoMemory(int32_t bytes) {
  L().videoMemory = std::min<int32_t>(bytes, static_cast<int32_t>(kVideoMemorySize));
}

void SetSglTextureMemory(int32_t bytes) {
  L().textureMemory = bytes;
}

// A reference to the live list: the next SglStartFrame empties it, so copy what must outlast the
// frame.
const std::vector<SglDrawCall>& SglFrameCalls() {
  return L().calls;
}

SglStatus SglState() {
  return L().status;
}

// Settles first, as the shown page may still be owed. Gives a copy, or nothing when no device is
// open.
std::vector<uint16_t> SglShownPixels() {
  Settle();
  const Library& l = L();
  if (!l.status.deviceOpen) return {};
  const uint16_t* page = PagePixels(l.status.shownPage);
  return std::vector<uint16_t>(page, page + static_cast<size_t>(l.status.width) * l.status.height);
}

void SglSettle() {
  Settle();
}

// Frames put off under the old choice are drawn before it changes.
void SetSglDrawing(SglDrawing drawing) {
  Settle();
  L().drawing = drawing;
}

std::vector<uint8_t> SglMapTexels(uint32_t memory) {
  const auto it = L().maps.find(memory);
  if (it == L().maps.end()) return {};
  return it->second.texels;
}

// The adapter's mode is restored first because the saved copy goes with the old state. Frames
// still owed are dropped undrawn, and handles and map ids start over.
void ResetSglState() {
  Library& l = L();
  if (l.status.deviceOpen) RestoreAdapterMode(L().saved);
  l = Library{};
  keyDown = false;
  SglDosOptions = SglDosLayerOptions{};
}

}  // namespace pc
