// The PowerVR board library stand-in, its PCI list, the VESA driver library and the host
// memory figure: what the display layer relies on, and the pixels the renderer makes.
#include "pc/sgl_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "pc/adapter.h"
#include "pc/faults.h"
#include "pc/host_memory.h"
#include "pc/keyboard_controller.h"
#include "pc/memory.h"
#include "pc/pci_list.h"
#include "pc/scheduler.h"
#include "pc/sgl_raster.h"
#include "pc/uvbe_library.h"

namespace {

using pc::SglVertex;

// A null list asks only for the count. With a list, the boards come in the order they were set,
// followed by one closing record whose location is -1, so the caller must leave room for count + 1
// records.
TEST(PciList, CountThenRecordsEndedByMinusOne) {
  EXPECT_EQ(pc::SglListPciDevices(nullptr), 0);
  const std::vector<pc::PciDeviceRecord> boards = {{0x0100, 0x8086, 0x1234},
                                                   {0x0208, pc::kPciVendorNec, pc::kPciDeviceMidas5}};
  pc::SetPciDevices(boards);
  const int32_t count = pc::SglListPciDevices(nullptr);
  ASSERT_EQ(count, 2);
  // Filled with sevens so that the closing -1 can only have been written by the call: two boards
  // need three records.
  std::vector<pc::PciDeviceRecord> list(count + 1, {7, 7, 7});
  EXPECT_EQ(pc::SglListPciDevices(list.data()), 2);
  EXPECT_EQ(list[0], boards[0]);
  EXPECT_EQ(list[1], boards[1]);
  EXPECT_EQ(list[2].location, -1);
}

// The directory part runs up to and including the last backslash, and is empty when the path has
// none.
TEST(UvbeLibrary, DirectoryPartAndInstallResults) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {{"C:\\GAMES\\KREL\\KRELPCX2.EXE", "C:\\GAMES\\KREL\\"},
               {"KRELPCX2.EXE", ""},
               {"\\", "\\"},
               {"", ""}};
  for (const Case& c : cases) {
    char out[64];
    pc::UvbeDirectoryPart(out, sizeof out, c.path);
    EXPECT_STREQ(out, c.directory) << c.path;
  }
  char small[4];
  pc::UvbeDirectoryPart(small, sizeof small, "ABCDEF\\X");
  EXPECT_STREQ(small, "ABC");

  EXPECT_EQ(pc::UvbeInstall("C:\\K\\", 1, 1), 0);
  EXPECT_TRUE(pc::UvbeState().installed);
  EXPECT_EQ(pc::UvbeState().directory, "C:\\K\\");
  EXPECT_EQ(pc::UvbeState().asStandard, 1);
  pc::UvbeExit();
  EXPECT_FALSE(pc::UvbeState().installed);
  // A forced result comes back unchanged and leaves the library not installed, yet the attempt is
  // still counted, which makes two installs in all.
  pc::SetUvbeInstallResult(7);
  EXPECT_EQ(pc::UvbeInstall("", 0, 1), 7);
  EXPECT_FALSE(pc::UvbeState().installed);
  EXPECT_EQ(pc::UvbeState().installs, 2);
}

// Of 3 MB free, the first block takes 2 MB and leaves 1 MB, so a second of 2 MB gets null. Giving
// the first back restores the whole figure, and a block of exactly 3 MB then fits: nothing is lost
// to bookkeeping.
TEST(HostMemory, BlocksComeFromTheFreeFigureAndGoBack) {
  pc::SetFreeHostMemory(3 * 1048576);
  void* a = pc::AllocateHostMemory(2 * 1048576);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pc::AllocateHostMemory(2 * 1048576), nullptr);
  pc::FreeHostMemory(a);
  EXPECT_EQ(pc::FreeHostMemoryBytes(), 3u * 1048576);
  void* b = pc::AllocateHostMemory(3 * 1048576);
  EXPECT_NE(b, nullptr);
  pc::FreeHostMemory(b);
}

TEST(SglVesa, ControllerModesAndMasks) {
  ASSERT_EQ(pc::SglVesaControllers(nullptr), 1);
  pc::SglVesaController controller;
  pc::SglVesaControllers(&controller);
  pc::SglVbeControllerInfo info;
  ASSERT_EQ(pc::SglVesaControllerInformation(controller.id, &info), 0);
  EXPECT_EQ(info.totalMemory, 64);  // 4 MB in 64 KB units
  // The total follows the present setting on each request: 2097152 bytes / 65536 = 32 units.
  pc::SetSglVideoMemory(2 * 1048576);
  pc::SglVesaControllerInformation(controller.id, &info);
  EXPECT_EQ(info.totalMemory, 32);

  pc::SetSglVesaModes({{0x111, 640, 480, 16, 5, 6, 5}, {0x110, 640, 480, 15, 5, 5, 5}});
  // Same pattern as the PCI list: null gives the count, then a list of that length is filled in
  // the order set. There is no closing record here, so count entries are enough.
  const int32_t count = pc::SglVesaModes(controller.id, nullptr);
  ASSERT_EQ(count, 2);
  std::vector<pc::SglVesaMode> modes(count);
  pc::SglVesaModes(controller.id, modes.data());
  EXPECT_EQ(modes[1].mode, 0x110);
  EXPECT_EQ(modes[1].bitsPerPixel, 15);
  pc::SglVbeModeInfo mode;
  ASSERT_EQ(pc::SglVesaModeInformation(0x111, &mode), 0);
  EXPECT_EQ(mode.redMaskSize, 5);
  EXPECT_EQ(mode.greenMaskSize, 6);
  EXPECT_EQ(mode.blueMaskSize, 5);
  EXPECT_EQ(pc::SglVesaModeInformation(0x999, &mode), -1);

  // With this fault the controller list is empty, which is how a caller meets a machine without a
  // VESA controller.
  pc::SetFault("sgl-vesa-list");
  EXPECT_EQ(pc::SglVesaControllers(nullptr), 0);
}

// A device opens only for a known mode whose pages all fit in video memory. At two bytes a pixel,
// 1024x768 takes 1572864 bytes a page: one fits in 2 MB, two (3145728) do not. Setting 0 gives one
// page, settings 1 and 2 give two.
TEST(SglDevice, SizesPagesAndTheAdapter) {
  struct Case {
    int width, height, setting, videoMemory;
    bool opens;
    int pages;
  } cases[] = {
      {640, 480, 1, 4 << 20, true, 2},   {640, 480, 0, 4 << 20, true, 1},
      {1024, 768, 1, 2 << 20, false, 0}, {1024, 768, 0, 2 << 20, true, 1},
      {320, 240, 1, 4 << 20, false, 0},  // no such 5:6:5 mode
      {800, 600, 2, 4 << 20, true, 2},
  };
  for (const Case& c : cases) {
    pc::SetSglVideoMemory(c.videoMemory);
    const int32_t handle = pc::SglCreateScreenDevice(0, c.width, c.height, 0, c.setting);
    EXPECT_EQ(handle >= 0, c.opens) << c.width << "x" << c.height;
    if (handle < 0) continue;
    pc::SglDeviceInfo info;
    ASSERT_EQ(pc::SglDeviceInformation(1, &info), 0);
    EXPECT_EQ(info.pages, c.pages);
    EXPECT_EQ(info.pageAddress[0], pc::VideoMemory().data());
    // Pages lie back to back from the start of video memory, so at 640x480 the second begins
    // 614400 bytes in.
    if (c.pages == 2) {
      EXPECT_EQ(info.pageAddress[1], pc::VideoMemory().data() + c.width * c.height * 2);
    }
    EXPECT_EQ(pc::Adapter().kind, pc::ScanKind::Rgb565);
    EXPECT_EQ(pc::Adapter().width, c.width);
    // Deleting the device puts the adapter back in text mode, so the check for the next size does
    // not see what this one left.
    pc::SglDeleteScreenDevice(handle);
    EXPECT_EQ(pc::Adapter().kind, pc::ScanKind::Text);
  }
  // The fault refuses a size that opened in the table above. Misuse staying at 0 shows that a
  // refused size is an ordinary answer and not counted as a wrong call.
  pc::SetFault("sgl-device-800x600");
  EXPECT_LT(pc::SglCreateScreenDevice(0, 800, 600, 0, 1), 0);
  EXPECT_EQ(pc::SglState().misuse, 0);
}

// A colour-filled triangle pair covering a rectangle.
struct Scene {
  // Tests change flags, texture and tint here between calls to Rect; each face keeps the state its
  // own draw call was given, though the frame is rendered later.
  pc::SglContext context;
  std::vector<SglVertex> vertices;
  void Rect(float x0, float y0, float x1, float y1, float inverseDepth, uint32_t colour) {
    // Taken before the corners are added, so the quad names the four new ones: the second Rect
    // uses vertices 4 to 7.
    const size_t n = vertices.size();
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      SglVertex v;
      v.x = x;
      v.y = y;
      v.inverseDepth = inverseDepth;
      v.colour = colour;
      // Exact comparison works because x and y are copies of the arguments. The texture spans the
      // rectangle once, from 0 at the left and top to 1 at the right and bottom.
      v.u = x == x0 ? 0.0f : 1.0f;
      v.v = y == y0 ? 0.0f : 1.0f;
      vertices.push_back(v);
    }
    const int32_t quad[4] = {int32_t(n), int32_t(n + 1), int32_t(n + 2), int32_t(n + 3)};
    pc::SglDrawQuads(&context, 1, quad, vertices.data(), static_cast<int32_t>(vertices.size()));
  }
};

// Pixels lie row after row at the open device's width: at 640 wide, Pixel(5, 5) is element 5 * 640
// + 5 = 3205.
uint16_t Pixel(int x, int y) {
  return pc::SglShownPixels()[static_cast<size_t>(y) * pc::SglState().width + x];
}

TEST(SglFrame, PagesAlternateAndFramesArePresented) {
  const int32_t handle = pc::SglCreateScreenDevice(0, 640, 480, 0, 1);
  ASSERT_GE(handle, 0);
  static int calls = 0;
  // The callback is a lambda without captures, so it can count only in a static, which has to be
  // cleared in case the test runs twice in one process.
  calls = 0;
  pc::SglInstallDeviceCallback(0, 0, [] { return ++calls, 0; }, 0);
  pc::SglContext context;
  for (int frame = 0; frame < 3; ++frame) {
    pc::SglStartFrame(&context);
    pc::SglRenderFrame(&context);
    // Frames 0, 1 and 2 show pages 0, 1 and 0, and the adapter's display start moves with them
    // between byte 0 and byte 614400.
    EXPECT_EQ(pc::SglState().shownPage, frame % 2);
    EXPECT_EQ(pc::Adapter().displayStart, static_cast<uint32_t>(frame % 2) * 640 * 480 * 2);
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(pc::SglState().framesRendered, 3);
  // The removal answers -1 here, and the misuse check below shows that this is not counted against
  // the caller.
  EXPECT_EQ(pc::SglRemoveDeviceCallback(0, 0, nullptr, 0), -1);
  pc::SglDeleteScreenDevice(handle);
  EXPECT_EQ(pc::SglState().misuse, 0);
}

TEST(SglFrame, DepthOrderTranslucencyAndShading) {
  ASSERT_GE(pc::SglCreateScreenDevice(0, 640, 480, 0, 1), 0);
  Scene s;
  pc::SglStartFrame(&s.context);
  // A translucent box given first still lands over the opaque faces drawn after it.
  s.context.flags = pc::kSglVertexAlpha;
  // The top byte of the colour is the opacity, 0x66 = 102 of 255. A larger inverse depth is
  // nearer, so this box lies in front of both the red and the green one.
  s.Rect(0, 0, 40, 40, 0.9f, 0x66FFFFFF);
  s.context.flags = 0;
  s.Rect(0, 0, 20, 20, 0.5f, 0x00FF0000);   // red, nearer
  s.Rect(0, 0, 30, 30, 0.25f, 0x0000FF00);  // green, farther: red wins where they meet
  s.Rect(50, 0, 60, 10, 0.5f, 0x000000FF);  // blue, then the same depth in white: >= wins
  s.Rect(50, 0, 60, 10, 0.5f, 0x00FFFFFF);
  s.context.flags = pc::kSglGlobalTranslucent;
  s.context.translucency = 0;
  // The nearest face here, but with a translucency of 0 it adds nothing: the white below must
  // still read 0xFFFF.
  s.Rect(50, 0, 60, 10, 1.0f, 0x00000000);  // fully see-through
  s.context.flags = 0;
  s.context.tint = 1;
  // The expected colour fits a factor of 0.5 plus the tint for each channel: 255 * 0.6 = 153, 255
  // * 0.7 = 178 rounded down, and 255 * 1.0 = 255.
  s.context.tintColour[0] = 0.1f;
  s.context.tintColour[1] = 0.2f;
  s.context.tintColour[2] = 0.5f;
  s.Rect(100, 0, 110, 10, 0.5f, 0x00FFFFFF);
  pc::SglRenderFrame(&s.context);
  // Integer mix, rounded down, of the box over what is behind it. White over 0 gives 255 * 102 /
  // 255 = 102 and over 255 stays 255, so the box over red reads 255, 102, 102.
  const auto blend = [](int c, int behind) { return (c * 0x66 + behind * (255 - 0x66)) / 255; };
  EXPECT_EQ(Pixel(5, 5), pc::SglPack565(blend(255, 255), blend(255, 0), blend(255, 0)));
  EXPECT_EQ(Pixel(25, 25), pc::SglPack565(blend(255, 0), blend(255, 255), blend(255, 0)));
  EXPECT_EQ(Pixel(35, 35), pc::SglPack565(blend(255, 0), blend(255, 0), blend(255, 0)));
  EXPECT_EQ(Pixel(55, 5), 0xFFFF);
  EXPECT_EQ(Pixel(105, 5), pc::SglPack565(153, 178, 255));
  EXPECT_EQ(Pixel(45, 45), 0);
}

TEST(SglFrame, SharedEdgesCoverEveryPixelOnce) {
  ASSERT_GE(pc::SglCreateScreenDevice(0, 640, 480, 0, 0), 0);
  Scene s;
  s.context.flags = pc::kSglVertexAlpha;  // blended: a pixel drawn twice shows it
  pc::SglStartFrame(&s.context);
  // A fan of quads with shared edges through fractional positions.
  const float xs[] = {3.5f, 10.0f, 17.25f, 30.0f};
  // Neighbouring quads are given the very same x for their common edge, so a gap between them
  // would show as a 0 pixel.
  for (int i = 0; i + 1 < 4; ++i) s.Rect(xs[i], 2.0f, xs[i + 1], 12.5f, 0.5f, 0xFFFFFFFFu);
  pc::SglRenderFrame(&s.context);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 34; ++x) {
      // Coverage is judged at whole pixel positions, with the left and top edges included and the
      // right one left out: 3.5 starts at column 4, 30.0 ends at column 29, and the bottom edge at
      // 12.5 still takes in row 12.
      const bool inside = x >= 4 && x < 30 && y >= 2 && y <= 12;
      EXPECT_EQ(Pixel(x, y), inside ? 0xFFFF : 0) << x << "," << y;
    }
  }
}

std::vector<uint8_t> Checker(int size, uint8_t alpha) {
  std::vector<uint8_t> texels(size_t{4} * size * size);
  for (int i = 0; i < size * size; ++i) {
    // Odd squares get red 200 and the given fourth byte, even ones red 0 and a zero byte. At size
    // 2, the top row is even then odd.
    const bool odd = ((i % size) + (i / size)) % 2;
    texels[4 * i + 0] = odd ? 200 : 0;
    texels[4 * i + 1] = 100;
    texels[4 * i + 2] = 50;
    texels[4 * i + 3] = odd ? alpha : 0;
  }
  return texels;
}

TEST(SglTextures, ConvertCreateCostsAndTransparency) {
  ASSERT_GE(pc::SglCreateScreenDevice(0, 640, 480, 0, 0), 0);
  const std::vector<uint8_t> texels = Checker(2, 255);
  pc::SglMapHeader header;
  header.width = 2;
  header.height = 2;
  header.texels = texels.data();
  pc::SglMapDescription opaque, transparent;
  pc::SglConvertMap(pc::kSglMapOpaque, 3, 2, 0, &header, 0, &opaque);
  ASSERT_EQ(pc::SglMapStatus(), 0);
  pc::SglConvertMap(pc::kSglMapTransparent, 3, 2, 0, &header, 0, &transparent);
  EXPECT_NE(transparent.memory, 0u);
  EXPECT_EQ(transparent.quality, 3);
  // Read after both conversions, so the difference below is the cost of the three textures alone:
  // 11 for each converted map and 8 for the one made straight from the header.
  const int32_t free = pc::SglFreeTextureMemory();
  const int32_t a = pc::SglCreateTexture(0, 0, 0, 0, &opaque, nullptr);
  const int32_t b = pc::SglCreateTexture(0, 0, 0, 0, &transparent, nullptr);
  const int32_t c = pc::SglCreateTexture(0, 3, 0, 0, nullptr, &header);  // fourth byte unread
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(pc::SglFreeTextureMemory(), free - 11 - 11 - 8);

  Scene s;
  pc::SglStartFrame(&s.context);
  s.context.flags = pc::kSglTextured;
  int x = 0;
  // The last handle was never created. Each rectangle is 4 pixels wide for 2 texels, so in the top
  // row columns 0 and 1 of each show the dark texel and 2 and 3 the light one.
  for (int32_t texture : {a, b, c, 99}) {
    s.context.texture = texture;
    s.Rect(static_cast<float>(x), 0, static_cast<float>(x + 4), 4, 0.5f, 0xFFFFFFFF);
    x += 10;
  }
  pc::SglRenderFrame(&s.context);
  const uint16_t dark = pc::SglPack565(0, 100, 50), light = pc::SglPack565(200, 100, 50);
  EXPECT_EQ(Pixel(0, 0), dark);
  EXPECT_EQ(Pixel(2, 0), light);  // opaque map: the alpha byte was cleared
  // A non-zero fourth byte means see-through in a transparent map, the reverse of an opacity; the
  // dark texel, with 0 there, is drawn.
  EXPECT_EQ(Pixel(12, 0), 0);     // transparent texel not drawn
  EXPECT_EQ(Pixel(10, 0), dark);
  EXPECT_EQ(Pixel(22, 0), light);  // header texture: every texel opaque
  EXPECT_EQ(Pixel(31, 1), 0);      // no texture, nothing drawn

  // Texture and map are given back separately. Releasing the map clears its memory field, and the
  // one map still counted is the transparent one.
  pc::SglDeleteTexture(a);
  pc::SglReleaseMap(&opaque);
  EXPECT_EQ(opaque.memory, 0u);
  EXPECT_EQ(pc::SglState().maps, 1);

  pc::SetSglTextureMemory(0);
  EXPECT_LT(pc::SglCreateTexture(0, 0, 0, 0, &transparent, nullptr), 0);
  pc::SetFault("sgl-map-convert");
  pc::SglConvertMap(pc::kSglMapOpaque, 3, 2, 0, &header, 0, &opaque);
  EXPECT_LT(pc::SglMapStatus(), 0);
  // The fault has to go first, so that the next failure can come only from the damaged tag.
  // Converting returns nothing; SglMapStatus tells how the latest conversion went.
  pc::ClearFaults();
  header.tag[0] = 'X';
  pc::SglConvertMap(pc::kSglMapOpaque, 3, 2, 0, &header, 0, &opaque);
  EXPECT_LT(pc::SglMapStatus(), 0);
}

TEST(SglTextures, CostFallsWithTheQualityByte) {
  std::vector<uint8_t> texels(256 * 256 * 4);
  pc::SglMapHeader header;
  header.width = 256;
  header.height = 256;
  header.texels = texels.data();
  pc::SglMapDescription d;
  pc::SglConvertMap(pc::kSglMapOpaque, 3, 2, 0, &header, 0, &d);
  // Indexed by quality, for 65536 texels: half a byte, one, two, and 8/3 bytes each, the last
  // rounded up from 174762.67. The same rate makes the 2x2 maps above cost 11.
  const int32_t costs[] = {32768, 65536, 131072, 174763};
  for (int quality = 3; quality >= 0; --quality) {
    // The cost is worked out from the description when the texture is created, so changing this
    // byte is enough; the map need not be converted again. Deleting gives back the full cost
    // before the next turn.
    d.quality = static_cast<uint8_t>(quality);
    const int32_t before = pc::SglFreeTextureMemory();
    const int32_t t = pc::SglCreateTexture(0, 0, 0, 0, &d, nullptr);
    ASSERT_GE(t, 0);
    EXPECT_EQ(before - pc::SglFreeTextureMemory(), costs[quality]);
    pc::SglDeleteTexture(t);
    EXPECT_EQ(pc::SglFreeTextureMemory(), before);
  }
}

TEST(SglFaces, BadIndicesAndCallsOutOfFrameAreRefused) {
  ASSERT_GE(pc::SglCreateScreenDevice(0, 640, 480, 0, 0), 0);
  pc::SglContext context;
  SglVertex v[3];
  // Index 3 is one past the last of three vertices. The same call is refused first for having no
  // frame open and then for the index, each counting once as misuse and keeping no face.
  const int32_t faces[3] = {0, 1, 3};
  pc::SglDrawTriangles(&context, 1, faces, v, 3);  // outside a frame
  pc::SglStartFrame(&context);
  pc::SglDrawTriangles(&context, 1, faces, v, 3);
  EXPECT_EQ(pc::SglState().facesKept, 0);
  EXPECT_EQ(pc::SglState().misuse, 2);
}

TEST(SglServices, VersionsAndKeyWait) {
  EXPECT_STREQ(pc::SglGetVersions().header, "1.27");
  // A key that comes up does not end the wait; the next one going down does.
  static int ticks = 0;
  ticks = 0;
  // The wait is ended from inside by this event, so it must be added before the wait starts. Tick
  // 2 sends the key coming up, tick 4 the key going down.
  const pc::EventId typist = pc::AddPeriodicEvent(20, [] {
    ++ticks;
    if (ticks == 2) pc::KeyboardPress(0x1C, false, false);
    if (ticks == 4) pc::KeyboardPress(0x1C, false, true);
  });
  pc::SglWaitForKey();
  // Removed before the checks, so the typist cannot press keys after this test.
  pc::RemoveEvent(typist);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(pc::SglState().keyWaits, 1);
}

}  // namespace
