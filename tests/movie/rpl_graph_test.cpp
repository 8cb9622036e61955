// The movie screen modes on the stand-in VESA and VGA adapter.
#include "movie/rpl_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/adapter.h"
#include "pc/call_log.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/vesa_bios.h"

namespace {

// Gives each test the machine with the VESA BIOS and a call log that starts empty, and leaves the
// movie mode afterwards even if the test stopped at a failed assertion.
class MovieScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InstallMachine();
    pc::InstallVesaBios();
    // Cleared after the installation, so that the log starts with the test's own calls.
    pc::ClearCallLog();
    pc::SetCallLogging(true);
  }
  void TearDown() override {
    GRAPH_RestoreScreenMode();
    pc::SetCallLogging(false);
  }
  // Counts the logged calls that begin with the prefix. A short prefix such as "vesa window" takes
  // in every bank switch, a longer one only those with the given window and bank.
  static int Calls(const std::string& prefix) {
    return static_cast<int>(
        std::count_if(pc::CallLog().begin(), pc::CallLog().end(),
                      [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(MovieScreen, VesaModeIsFoundAndDescribed) {
  struct Case {
    const char* name;
    std::vector<uint16_t> absent;
    uint8_t windowA, windowB;
    uint16_t granularityKb;
    int32_t result, depth, windowFlag;
  };
  // Bit 2 of a window's attributes says that it can be written: 0x07 has it, 0x03 does not. Window
  // A is preferred (flag 1), then window B (flag 0), and with neither the mode is refused. Mode
  // 0x110 is the 15-bit one, and 0x111 with 16 bits is the fallback when it is absent.
  const Case cases[] = {
      {"15-bit", {}, 0x07, 0x07, 64, 1, 15, 1},
      {"16-bit only", {0x110}, 0x07, 0x07, 64, 1, 16, 1},
      {"window A read-only", {}, 0x03, 0x07, 4, 1, 15, 0},
      {"no writable window", {}, 0x03, 0x03, 64, 0, 0, 0},
      {"no 640x480 hicolour", {0x110, 0x111}, 0x07, 0x07, 64, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t m : c.absent) pc::SetVesaModeAbsent(m);
    pc::SetVesaWindowAttributes(c.windowA, c.windowB);
    pc::SetVesaWindowGranularityKb(c.granularityKb);
    ScreenDescriptor d;
    // Filled with something other than 0, so that the zero found later must come from the call.
    d.reserved[0] = d.reserved[1] = 9;
    EXPECT_EQ(GRAPH_SetScreenMode(&d, 0), c.result);
    EXPECT_EQ(GRAPH_ModeSet(), c.result == 1);
    if (c.result) {
      EXPECT_EQ(d.width, 640);
      EXPECT_EQ(d.height, 480);
      // 640 pixels of two bytes each; 480 such rows make a page of 614400 bytes.
      EXPECT_EQ(d.pitch, 1280);
      EXPECT_EQ(d.pageSize, 1280 * 480);
      EXPECT_EQ(d.bytesPerPixel, 2);
      EXPECT_EQ(d.pixelKind, 2);
      EXPECT_EQ(d.modeKind, kGraphVesa);
      EXPECT_EQ(d.windowAddress, 0xA0000u);
      EXPECT_EQ(d.windowSize, 65536u);
      EXPECT_EQ(d.granularity, c.granularityKb * 1024u);
      EXPECT_EQ(d.depth, c.depth);
      EXPECT_EQ(d.windowFlag, c.windowFlag);
      EXPECT_GE(d.pages, 1);
      EXPECT_EQ(d.reserved[0], 0);
      EXPECT_EQ(pc::Adapter().modeNumber, c.depth == 16 ? 0x111 : 0x110);
      // Banks go through the window the mode set found writable.
      pc::ClearCallLog();
      EXPECT_EQ(GRAPH_SetBank(3), 1);
      EXPECT_EQ(Calls(c.windowFlag ? "vesa window 0 3" : "vesa window 1 3"), 1);
    }
    // The mode is left while the case's settings still hold; then the settings are put back by
    // hand, because the next case and later tests expect the defaults.
    GRAPH_RestoreScreenMode();
    for (uint16_t m : c.absent) pc::SetVesaModeAbsent(m, false);
    pc::SetVesaWindowAttributes(0x07, 0x07);
    pc::SetVesaWindowGranularityKb(64);
  }
}

TEST_F(MovieScreen, RestoreGoesBackToTheModeFoundFirst) {
  pc::Regs r;
  // VESA function 0x4F02 sets mode 0x101, which stands for whatever was on the screen before the
  // movie.
  r.eax = 0x4F02;
  r.ebx = 0x101;
  pc::Int386(0x10, r);
  ASSERT_EQ(GRAPH_SetScreenMode(nullptr, 0), 1);
  // A second set without a restore must not replace the remembered mode, or the restore would go
  // back to 0x110 instead of 0x101.
  ASSERT_EQ(GRAPH_SetScreenMode(nullptr, 0x111), 1);
  EXPECT_EQ(pc::Adapter().modeNumber, 0x111);
  GRAPH_RestoreScreenMode();
  EXPECT_EQ(pc::Adapter().modeNumber, 0x101);
  EXPECT_FALSE(GRAPH_ModeSet());
  // With no movie mode set, banks and pages are refused.
  EXPECT_EQ(GRAPH_SetBank(0), 0);
  EXPECT_EQ(GRAPH_SetDisplayPage(0), 0);
}

TEST_F(MovieScreen, BanksAndPagesAreCached) {
  ASSERT_EQ(GRAPH_SetScreenMode(nullptr, 0), 1);
  pc::ClearCallLog();
  EXPECT_EQ(GRAPH_SetBank(2), 1);
  // Asking for the current bank again succeeds without another BIOS call.
  EXPECT_EQ(GRAPH_SetBank(2), 1);
  EXPECT_EQ(Calls("vesa window"), 1);
  EXPECT_EQ(GRAPH_SetDisplayPage(1), 1);
  EXPECT_EQ(GRAPH_SetDisplayPage(1), 1);
  EXPECT_EQ(Calls("vesa display start 0 480"), 1);
  EXPECT_EQ(Calls("vesa display start"), 1);
}

// A page is cleared through every bank it spans, and nothing else is touched; a page past
// the last one is refused.
TEST_F(MovieScreen, ClearPageFillsThePageAcrossBanks) {
  // With steps of 4 KB the page of 614400 bytes starts at bank 150, while the window shows only 64
  // KB of it at a time, so the clear has to move the window repeatedly.
  pc::SetVesaWindowGranularityKb(4);
  ScreenDescriptor d;
  ASSERT_EQ(GRAPH_SetScreenMode(&d, 0), 1);
  auto video = pc::VideoMemory();
  std::fill(video.begin(), video.end(), 0x11);
  GRAPH_ClearPage(1, 0x5A);
  const size_t page = static_cast<size_t>(d.pageSize);
  EXPECT_EQ(std::count(video.begin() + page, video.begin() + 2 * page, 0x5A),
            static_cast<long>(page));
  // The bytes on either side of the page catch a clear that starts early or runs on.
  EXPECT_EQ(video[page - 1], 0x11);
  EXPECT_EQ(video[2 * page], 0x11);
  const std::vector<uint8_t> before(video.begin(), video.end());
  // The descriptor counts the pages beyond the first, so page d.pages is the last one and this is
  // the first that is not there.
  GRAPH_ClearPage(d.pages + 1, 0x77);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), video.begin()));
  pc::SetVesaWindowGranularityKb(64);
}

// Every page that is there can be cleared, and the one after the last is refused, in each
// mode: the VESA BIOS counts the pages beyond the first, the unchained mode's descriptor
// counts none though its planes hold three, and mode 13h has the one.
TEST_F(MovieScreen, ClearPageReachesTheLastPageThereAndNoFurther) {
  struct Case {
    const char* name;
    int32_t mode;
    uint32_t pageBytes;  // of video memory, where the window starts
    int32_t last;
    uint8_t cleared;  // the unchained mode clears to 0 whatever it is asked
  };
  constexpr uint32_t kVesaPage = 1280 * 480;
  // Pages are numbered from 0, hence the - 1. Unchained, a page takes 80 * 240 = 19200 bytes of
  // each plane; 65536 / 19200 gives 3 whole pages, so the last is 2.
  const Case cases[] = {
      {"VESA 640 x 480", 0, kVesaPage, static_cast<int32_t>(pc::kVideoMemorySize / kVesaPage) - 1,
       0x5A},
      {"mode 13h", 0x13, 64000, 0, 0x5A},
      {"unchained 320 x 240", kGraphModePlanar, 80 * 240, 0x10000 / (80 * 240) - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(GRAPH_SetScreenMode(nullptr, c.mode), 1);
    auto video = pc::VideoMemory();
    std::fill(video.begin(), video.end(), 0x11);
    GRAPH_ClearPage(c.last, 0x5A);
    const auto page = video.begin() + static_cast<long>(c.last * c.pageBytes);
    EXPECT_EQ(std::count(page, page + c.pageBytes, c.cleared), static_cast<long>(c.pageBytes));
    // All of video memory is compared, so a refused clear that wrote to some other page would show
    // too.
    const std::vector<uint8_t> before(video.begin(), video.end());
    GRAPH_ClearPage(c.last + 1, 0x77);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), video.begin()));
    GRAPH_RestoreScreenMode();
  }
}

TEST_F(MovieScreen, PlanarModeClearsAllItsLines) {
  ScreenDescriptor d;
  ASSERT_EQ(GRAPH_SetScreenMode(&d, kGraphModePlanar), 1);
  EXPECT_EQ(d.modeKind, kGraphPlanar);
  EXPECT_EQ(d.height, 240);
  // Counted in pixels, 320 * 240. Each of the four planes holds a quarter of them, so in the
  // window a page is only 19200 bytes long.
  EXPECT_EQ(d.pageSize, 76800);
  // The planes of page 1: 240 lines of 80 bytes each.
  uint8_t* planes = pc::Linear(0xA0000, 0x10000);
  std::fill(planes, planes + 0x10000, 0x33);
  GRAPH_ClearPage(1, 0);
  EXPECT_EQ(std::count(planes + 19200, planes + 38400, 0), 19200);
  EXPECT_EQ(planes[19199], 0x33);
  EXPECT_EQ(planes[38400], 0x33);
  EXPECT_EQ(GRAPH_SetDisplayPage(1), 1);
}

// Frames of the general path copied to the screen: as they are, with doubled pixels on every
// other row, or doubled both ways; clipped at the screen's edges.
TEST_F(MovieScreen, ShowFrameCopiesAndDoubles) {
  pc::SetVesaWindowGranularityKb(4);
  ASSERT_EQ(GRAPH_SetScreenMode(nullptr, 0), 1);
  constexpr int w = 6, h = 4;
  std::vector<uint16_t> frame(w * h);
  // Every pixel is different and none is 0, so a misplaced one can be told from its neighbours and
  // from the cleared screen.
  for (int i = 0; i < w * h; ++i) frame[i] = static_cast<uint16_t>(0x100 + i);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  struct Case {
    int x, y, mode;
  };
  // The first case fits whole. The others lose three columns on the left, all but five columns on
  // the right together with two rows at the top, and all but two rows at the bottom.
  for (const Case& c : {Case{10, 100, 0}, Case{-3, 50, 1}, Case{635, -2, 2}, Case{0, 478, 2}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " mode " +
                 std::to_string(c.mode));
    auto video = pc::VideoMemory();
    std::fill(video.begin(), video.end(), 0);
    GRAPH_ShowFrame(0, bytes, w, h, c.x, c.y, c.mode);
    const int zoom = c.mode ? 2 : 1;
    for (int sy = 0; sy < 480; ++sy) {
      for (int sx = 0; sx < 640; ++sx) {
        const int dx = sx - c.x, dy = sy - c.y;
        uint16_t want = 0;
        // In mode 1 the odd rows of the doubled picture are skipped and must keep the 0 they were
        // filled with.
        if (dx >= 0 && dy >= 0 && dx < w * zoom && dy < h * zoom && !(c.mode == 1 && dy % 2)) {
          // For the case at 635,-2 the screen's top row has dy = 2, which is row 1 of the frame;
          // its first visible pixel is frame[6], or 0x106.
          want = frame[(dy / zoom) * w + dx / zoom];
        }
        // Pixels are two bytes, low byte first, in rows of 640 without a gap.
        const size_t at = (static_cast<size_t>(sy) * 640 + sx) * 2;
        const uint16_t got = static_cast<uint16_t>(video[at] | video[at + 1] << 8);
        ASSERT_EQ(got, want) << "at " << sx << "," << sy;
      }
    }
  }
  pc::SetVesaWindowGranularityKb(64);
}

}  // namespace
