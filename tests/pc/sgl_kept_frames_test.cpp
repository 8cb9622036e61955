// The PowerVR board stand-in draws a rendered frame only when its page is looked at. The
// same calls made with every frame drawn at render and with frames drawn when looked at
// must show the same bytes at every look: a read of the shown page, a picture of the
// screen, a page the program settles and writes itself, the device deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/adapter.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/sgl_library.h"
#include "pc/sgl_raster.h"

namespace {

using pc::SglVertex;

// A small generator of our own, so both ways meet the same calls.
struct Draws {
  uint32_t seed;
  uint32_t Next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  bool OneIn(uint32_t n) { return Next() % n == 0; }
  float Between(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(Next() % 65536) / 65535.0f;
  }
};

// What one run saw, look by look.
struct Looks {
  std::vector<std::string> what;
  std::vector<std::vector<uint8_t>> bytes;
  void Add(const std::string& name, const uint8_t* data, size_t size) {
    what.push_back(name);
    bytes.emplace_back(data, data + size);
  }
};

struct Session {
  int width = 0, height = 0, pages = 0;
  int32_t device = -1;
  std::vector<int32_t> textures;
  int framesUndrawn = 0;
};

std::vector<uint8_t> TextureTexels(Draws& d, int w, int h) {
  std::vector<uint8_t> texels(size_t{4} * w * h);
  for (size_t i = 0; i < texels.size(); ++i) {
    texels[i] = static_cast<uint8_t>(i % 4 == 3 ? (d.OneIn(5) ? 1 + d.Next() % 255 : 0)
                                                : d.Next() % 256);
  }
  return texels;
}

int32_t NewTexture(Draws& d) {
  const int w = 1 << (d.Next() % 7), h = 1 << (d.Next() % 7);
  const std::vector<uint8_t> texels = TextureTexels(d, w, h);
  pc::SglMapHeader header;
  header.width = w;
  header.height = h;
  header.texels = texels.data();
  if (d.OneIn(3)) return pc::SglCreateTexture(0, 3, 0, 0, nullptr, &header);
  pc::SglMapDescription description;
  pc::SglConvertMap(d.OneIn(2) ? pc::kSglMapOpaque : pc::kSglMapTransparent, 3, 2, 0, &header,
                    0, &description);
  const int32_t handle = pc::SglCreateTexture(0, 0, 0, 0, &description, nullptr);
  pc::SglReleaseMap(&description);
  return handle;
}

void Open(Session& r, Draws& d) {
  static const int sizes[][2] = {{640, 480}, {320, 200}, {800, 600}};
  const int* size = sizes[d.Next() % 3];
  r.width = size[0];
  r.height = size[1];
  const int32_t setting = static_cast<int32_t>(d.Next() % 2);
  r.pages = setting == 0 ? 1 : 2;
  r.device = pc::SglCreateScreenDevice(0, r.width, r.height, 0, setting);
}

// One frame of faces in every state the library draws: shaded or flat, textured by a live,
// deleted or unknown handle, opaque, translucent by the context or by the vertex, tinted.
void Frame(Session& r, Draws& d) {
  pc::SglContext context;
  pc::SglStartFrame(&context);
  for (uint32_t call = d.Next() % 12; call > 0; --call) {
    context.flags = d.OneIn(2) ? pc::kSglGouraud : 0;
    if (!d.OneIn(3)) {
      context.flags |= pc::kSglTextured;
      context.texture = r.textures.empty() || d.OneIn(8)
                            ? static_cast<int32_t>(d.Next() % 200)
                            : r.textures[d.Next() % r.textures.size()];
    }
    const uint32_t see = d.Next() % 5;
    if (see == 0) context.flags |= pc::kSglGlobalTranslucent;
    if (see == 1) context.flags |= pc::kSglVertexAlpha;
    context.translucency = static_cast<int32_t>(d.Next() % 300) - 20;
    context.tint = d.OneIn(4) ? 1 : 0;
    for (float& c : context.tintColour) c = d.Between(-0.2f, 0.6f);
    // A whole-page backdrop now and then, so a frame hides what is behind it.
    const bool backdrop = d.OneIn(6);
    std::vector<SglVertex> vertices(backdrop ? 4 : 3 + d.Next() % 6);
    for (size_t i = 0; i < vertices.size(); ++i) {
      SglVertex& v = vertices[i];
      if (backdrop) {
        v.x = (i == 1 || i == 2) ? static_cast<float>(r.width) : 0.0f;
        v.y = i >= 2 ? static_cast<float>(r.height) : 0.0f;
        v.inverseDepth = 0.01f;
      } else {
        v.x = d.Between(-40.0f, static_cast<float>(r.width) + 40.0f);
        v.y = d.Between(-40.0f, static_cast<float>(r.height) + 40.0f);
        v.inverseDepth = d.Between(0.02f, 1.0f);
      }
      v.colour = d.Next() | (d.Next() << 24);
      v.u = d.Between(-1.0f, 2.0f);
      v.v = d.Between(-1.0f, 2.0f);
    }
    const int32_t count = static_cast<int32_t>(vertices.size());
    std::vector<int32_t> faces;
    const bool quads = backdrop || d.OneIn(2);
    const int corners = quads ? 4 : 3;
    const int32_t n = backdrop ? 1 : static_cast<int32_t>(1 + d.Next() % 4);
    for (int32_t f = 0; f < n * corners; ++f)
      faces.push_back(backdrop ? f : static_cast<int32_t>(d.Next() % count));
    if (quads)
      pc::SglDrawQuads(&context, n, faces.data(), vertices.data(), count);
    else
      pc::SglDrawTriangles(&context, n, faces.data(), vertices.data(), count);
  }
  // A texture made or given back between the calls and the render.
  if (d.OneIn(8)) r.textures.push_back(NewTexture(d));
  pc::SglRenderFrame(&context);
}

// Runs the calls of `seed` with the way of drawing given; `lookOneIn` sets how often
// something looks between frames.
Looks Play(pc::SglDrawing drawing, uint32_t seed, uint32_t lookOneIn, int frames, Session* out) {
  pc::ResetMachine();
  pc::SetSglDrawing(drawing);
  Draws d{seed};
  Looks looks;
  Session r;
  Open(r, d);
  for (int i = 0; i < 4; ++i) r.textures.push_back(NewTexture(d));
  for (int frame = 0; frame < frames; ++frame) {
    Frame(r, d);
    // After a frame, the pieces of what a look or a change can be.
    if (d.OneIn(5) && !r.textures.empty()) {
      // A texture the frame read is given back before the frame is looked at.
      const size_t at = d.Next() % r.textures.size();
      pc::SglDeleteTexture(r.textures[at]);
      r.textures.erase(r.textures.begin() + static_cast<ptrdiff_t>(at));
    }
    if (!d.OneIn(lookOneIn)) continue;
    const std::string name = "frame " + std::to_string(frame);
    switch (d.Next() % 5) {
      case 0: {
        const std::vector<uint16_t> shown = pc::SglShownPixels();
        looks.Add(name + " shown page", reinterpret_cast<const uint8_t*>(shown.data()),
                  shown.size() * 2);
        break;
      }
      case 1: {
        const pc::Picture picture = pc::CapturePicture();
        looks.Add(name + " picture", picture.rgb.data(), picture.rgb.size());
        break;
      }
      case 2: {
        // The program writes the page on screen itself, having had it drawn.
        pc::SglSettle();
        pc::SglDeviceInfo info;
        EXPECT_EQ(pc::SglDeviceInformation(0, &info), 0);
        uint8_t* page = info.pageAddress[pc::SglState().shownPage];
        for (size_t i = d.Next() % 97; i < size_t{2} * r.width * r.height; i += 97) page[i] ^= 0x5A;
        break;
      }
      case 3: {
        // The device goes: both pages as video memory holds them, then a new device.
        pc::SglDeleteScreenDevice(r.device);
        looks.Add(name + " video memory after the device", pc::VideoMemory().data(),
                  size_t{2} * r.width * r.height * r.pages);
        Open(r, d);
        break;
      }
      default:
        break;  // nothing looks
    }
  }
  const std::vector<uint16_t> shown = pc::SglShownPixels();
  looks.Add("at the end", reinterpret_cast<const uint8_t*>(shown.data()), shown.size() * 2);
  EXPECT_EQ(pc::SglState().misuse, 0);
  r.framesUndrawn = pc::SglState().framesUndrawn;
  if (out != nullptr) *out = r;
  return looks;
}

TEST(SglKeptFrames, EveryLookSeesWhatDrawingEachFrameAtRenderShows) {
  struct Case {
    const char* name;
    uint32_t seed;
    uint32_t lookOneIn;  // 1: something looks after every frame
    int frames;
  };
  const Case cases[] = {
      {"looked at after every frame", 11, 1, 60},
      {"looked at now and then", 23, 4, 120},
      {"looked at rarely", 37, 15, 150},
      {"looked at only at the end", 41, 1u << 30, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Looks atRender = Play(pc::kSglDrawAtRender, c.seed, c.lookOneIn, c.frames, nullptr);
    Session lazy;
    const Looks whenLooked =
        Play(pc::kSglDrawWhenLookedAt, c.seed, c.lookOneIn, c.frames, &lazy);
    ASSERT_EQ(atRender.what, whenLooked.what);
    for (size_t i = 0; i < atRender.bytes.size(); ++i)
      EXPECT_TRUE(atRender.bytes[i] == whenLooked.bytes[i]) << atRender.what[i];
  }
}

// Frames on a page that gets another frame before anything looks are never drawn; what is
// looked at is the last frame of each page.
TEST(SglKeptFrames, OnlyTheLastFrameOfEachPageIsDrawn) {
  for (int32_t setting : {0, 1}) {
    SCOPED_TRACE(setting);
    pc::ResetMachine();
    const int pages = setting == 0 ? 1 : 2;
    const int32_t device = pc::SglCreateScreenDevice(0, 640, 480, 0, setting);
    ASSERT_GE(device, 0);
    pc::SglContext context;
    SglVertex v[3];
    v[1].x = 600;
    v[2].y = 400;
    for (SglVertex& c : v) {
      c.inverseDepth = 0.5f;
      c.colour = 0x00FF8040;
    }
    const int32_t face[3] = {0, 1, 2};
    for (int frame = 0; frame < 5; ++frame) {
      pc::SglStartFrame(&context);
      pc::SglDrawTriangles(&context, 1 + frame, std::vector<int32_t>(3 * (1 + frame), 0).data(),
                           v, 3);
      pc::SglRenderFrame(&context);
    }
    EXPECT_EQ(pc::SglState().facesDrawn, 0);
    EXPECT_EQ(pc::SglState().framesUndrawn, 5 - pages);
    // The last frame had 5 faces and, with two pages, the one before it 4 (a face counts
    // when it is drawn, whether or not it covers a pixel).
    pc::SglSettle();
    EXPECT_EQ(pc::SglState().facesDrawn, pages == 1 ? 5 : 5 + 4);
    // The shown page holds the last frame's triangle.
    pc::SglStartFrame(&context);
    pc::SglDrawTriangles(&context, 1, face, v, 3);
    pc::SglRenderFrame(&context);
    EXPECT_EQ(pc::SglShownPixels()[10 * 640 + 10], pc::SglPack565(0xFF, 0x80, 0x40));
    pc::SglDeleteScreenDevice(device);
    EXPECT_EQ(pc::SglState().misuse, 0);
  }
}

}  // namespace
