// Whole frames through the four direct builds, against pictures known without a decoder.
#include "movie/decoder/direct_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "movie/decoder/direct_state.h"
#include "movie/decoder/wide_entries.h"
#include "movie/video_decoder.h"
#include "pc/memory.h"
#include "tests/movie/audited_window.h"
#include "tools/format124_writer.h"

namespace {

using testmovie::AuditedWindow;

struct BuildCase {
  const char* name;
  bool is2x;
  bool is565;
};

const BuildCase kBuilds[] = {
    {"2x 5:5:5", true, false},
    {"2x 5:6:5", true, true},
    {"1:1 5:5:5", false, false},
    {"1:1 5:6:5", false, true},
};

const DirectBuild& BuildOf(const BuildCase& b) {
  return ChooseDirectBuild(b.is565 ? 16 : 15, b.is2x ? kVideoDoubleSize : 0);
}

using testmovie::NewDecoder;

// Random picture of 2x2 blocks with one or two colours each.
std::vector<uint16_t> BlockImage(std::mt19937& rng, uint32_t w, uint32_t h) {
  std::vector<uint16_t> image(w * h);
  for (uint32_t y = 0; y < h; y += 2) {
    for (uint32_t x = 0; x < w; x += 2) {
      const uint16_t a = rng() & 0x7FFF, b = rng() % 4 == 0 ? a : rng() & 0x7FFF;
      for (unsigned k = 0; k < 4; ++k) image[(y + k / 2) * w + x + k % 2] = rng() % 2 ? a : b;
    }
  }
  return image;
}

std::vector<uint8_t> Decode(const BuildCase& b, RplVideoDecoder& d, const tools::FrameCode& frame,
                            std::vector<uint32_t>* walk = nullptr) {
  const auto record =
      tools::WriteFrame124(frame, d.table->width * d.table->height, d.codebookState.depths, walk);
  EXPECT_TRUE(BuildOf(b).DecodeFrame(record, pc::kVideoWindowBase, d.codebookState, *d.table));
  return record;
}

// Every pixel of a full-screen exact image, in every build, through window A or B at 4 KB
// and 64 KB granularity: every bank end of the screen cuts some superblock, and each part of
// it is written only while its bank is in the window.
TEST(DirectDecoder, ExactImagesFillTheScreenAcrossEveryBankEnd) {
  struct Window {
    uint32_t granularity;
    uint32_t flag;
  };
  const Window windows[] = {{4096, 1}, {65536, 1}, {65536, 0}, {4096, 0}};
  uint32_t seed = 1;
  for (const BuildCase& b : kBuilds) {
    for (const Window& win : windows) {
      SCOPED_TRACE(std::string(b.name) + " granularity " + std::to_string(win.granularity) +
                   " window flag " + std::to_string(win.flag));
      AuditedWindow audit(win.granularity, ++seed);
      // A 2x movie of 320x240 at top -8 starts on screen row 0 and covers the screen.
      const uint32_t w = b.is2x ? 320 : 640, h = b.is2x ? 240 : 480;
      auto d = NewDecoder(w, h, b.is2x);
      BuildOf(b).SetWindow(win.flag, win.granularity);
      ASSERT_TRUE(
          BuildOf(b).BuildBlockTable(w, h, 0, b.is2x ? -8 : 0, 0, 0, 640, 480, 1, *d->table));
      std::mt19937 rng(seed);
      const auto image = BlockImage(rng, w, h);
      const auto before = audit.Screen();
      // Between bank switches every byte that changes lies in the window where it stands.
      std::vector<uint8_t> last = before;
      std::string stray;
      auto storesInWindow = [&] {
        const auto now = audit.Screen();
        const uint32_t at = pc::VideoWindowOffset();
        for (size_t i = 0; i < now.size() && stray.empty(); ++i) {
          if (now[i] != last[i] && (i < at || i >= at + 65536)) {
            stray =
                "byte " + std::to_string(i) + " written with the window at " + std::to_string(at);
          }
        }
        last = now;
      };
      audit.OnBankCall(storesInWindow);
      Decode(b, *d, tools::ExactImageFrame(image, w, h, seed));
      storesInWindow();
      EXPECT_EQ(stray, "");

      auto want = before;
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t bx = x & ~1u, by = y & ~1u;
          const uint16_t c = image[y * w + x];
          const bool single = image[by * w + bx] == image[by * w + bx + 1] &&
                              image[by * w + bx] == image[(by + 1) * w + bx] &&
                              image[by * w + bx] == image[(by + 1) * w + bx + 1];
          const uint16_t px = tools::ExpectedPixel(c, b.is565, b.is2x, single);
          const uint32_t at = b.is2x ? 2 * y * 1280 + 4 * x : y * 1280 + 2 * x;
          for (uint32_t i = 0; i < (b.is2x ? 2u : 1u); ++i) {
            want[at + 2 * i] = static_cast<uint8_t>(px);
            want[at + 2 * i + 1] = static_cast<uint8_t>(px >> 8);
          }
        }
      }
      EXPECT_EQ(testmovie::VideoDifference(want), "");
      std::string why;
      EXPECT_TRUE(audit.BanksForwardThrough(win.flag ? 0 : 1, why)) << why;
      // Each bank once: the deferred pass switches to the next bank for the cut-off rows
      // and the walk goes on there without another switch.
      std::vector<uint32_t> banks;
      for (const auto& c : audit.calls()) banks.push_back(c.position * win.granularity / 65536);
      EXPECT_EQ(banks, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
  }
}

// Whole-screen movies drawn only outside a clip rectangle that hides the rows between bank
// ends, so that the straddling superblocks of several bank ends come one after another with
// nothing drawn whole between them: more of them than the decoder keeps the runs of (160 at
// 1:1), as many (80), or a row of 40 at 2x with nothing hidden. Every way the picture and
// the bank switches are those of the model.
TEST(DirectDecoder, LongRunsOfStraddlingSuperblocksMatchAFlatWholeSuperblockDecode) {
  struct Case {
    int32_t clipTop;
    uint32_t clipHeight;
  };
  // Screen rows hidden at 1:1 (superblock rows of 8) and at 2x (of 16).
  const Case cases1x[] = {{56, 40}, {56, 8}};
  const Case cases2x[] = {{64, 80}, {480, 8}};
  std::mt19937 rng(160);
  for (const BuildCase& b : kBuilds) {
    for (const Case& c : b.is2x ? cases2x : cases1x) {
      SCOPED_TRACE(std::string(b.name) + " clip from row " + std::to_string(c.clipTop));
      AuditedWindow audit(65536, 17);
      const uint32_t w = b.is2x ? 320 : 640, h = b.is2x ? 240 : 480;
      auto d = NewDecoder(w, h, b.is2x);
      BuildOf(b).SetWindow(1, 65536);
      ASSERT_TRUE(BuildOf(b).BuildBlockTable(w, h, 0, b.is2x ? -8 : 0, 0, c.clipTop, 640,
                                             c.clipHeight, 0, *d->table));
      tools::Format124Model model(d->table->width, d->table->height);
      auto want = audit.Screen();
      const tools::FrameCode frame = tools::ExactImageFrame(BlockImage(rng, w, h), w, h, 5);
      std::vector<uint32_t> walk;
      Decode(b, *d, frame, &walk);
      model.Apply(frame);
      testmovie::DrawExpected(want, *d->table, model, b.is565, b.is2x);
      EXPECT_EQ(testmovie::VideoDifference(want), "");
      std::vector<uint32_t> banks;
      for (const auto& call : audit.calls()) banks.push_back(call.position);
      EXPECT_EQ(banks, testmovie::ExpectedBanks(*d->table, walk, b.is2x));
    }
  }
}

// Random valid frames on random placements and clip rectangles, several frames a movie so
// that codebooks and depths carry over: the banked decode equals the model's picture drawn
// whole into flat memory, nothing outside the drawn superblocks changes, and the window moves
// to the banks the superblocks need in the order the walk and its deferred passes need them.
TEST(DirectDecoder, RandomFramesMatchAFlatWholeSuperblockDecode) {
  std::mt19937 rng(124);
  for (int movie = 0; movie < 600; ++movie) {
    const BuildCase& b = kBuilds[movie % 4];
    const uint32_t granularity = rng() % 2 ? 4096 : 65536;
    const uint32_t flag = rng() % 3 ? 1 : 0;
    AuditedWindow audit(granularity, static_cast<uint32_t>(rng()));
    const uint32_t maxCells = b.is2x ? 40 : 80;
    const uint32_t w = 8 * (1 + rng() % maxCells) + rng() % 8;
    const uint32_t h = 8 * (1 + rng() % (maxCells * 3 / 4)) + rng() % 8;
    const int32_t left = static_cast<int32_t>(rng() % 800) - 160;
    const int32_t top = static_cast<int32_t>(rng() % 600) - 120;
    const int32_t clipLeft = static_cast<int32_t>(rng() % 700) - 30;
    const int32_t clipTop = static_cast<int32_t>(rng() % 520) - 20;
    const uint32_t clipW = rng() % 700, clipH = rng() % 520;
    const uint32_t inside = rng() % 4 ? 1 : 0;
    SCOPED_TRACE(std::string(b.name) + " movie " + std::to_string(movie) + " " + std::to_string(w) +
                 "x" + std::to_string(h) + " at " + std::to_string(left) + "," +
                 std::to_string(top));
    auto d = NewDecoder(w, h, b.is2x);
    BuildOf(b).SetWindow(flag, granularity);
    ASSERT_TRUE(BuildOf(b).BuildBlockTable(w, h, left, top, clipLeft, clipTop, clipW, clipH, inside,
                                           *d->table));
    tools::Format124Model model(d->table->width, d->table->height);
    auto want = audit.Screen();
    for (int f = 0; f < 4; ++f) {
      const tools::FrameCode frame =
          tools::RandomFrame124(rng, d->table->width * d->table->height, d->codebookState.depths);
      audit.calls().clear();
      // Where the window stands before the frame and wherever the frame moves it: every byte
      // the frame can write. The whole of video memory is compared once the movie is over.
      std::vector<uint32_t> reached = {pc::VideoWindowOffset()};
      std::vector<uint32_t> walk;
      Decode(b, *d, frame, &walk);
      model.Apply(frame);
      ASSERT_EQ(d->codebookState.depths, model.depths());
      testmovie::DrawExpected(want, *d->table, model, b.is565, b.is2x);
      std::vector<uint32_t> banks;
      for (const auto& c : audit.calls()) {
        ASSERT_EQ(c.window, flag ? 0 : 1);
        banks.push_back(c.position * granularity / 65536);
        reached.push_back(c.position * granularity);
      }
      ASSERT_EQ(testmovie::VideoDifferenceInWindows(want, reached), "") << "frame " << f;
      const bool picture = frame.pictureFlags != 0;
      ASSERT_EQ(banks, picture ? testmovie::ExpectedBanks(*d->table, walk, b.is2x)
                               : std::vector<uint32_t>{})
          << "frame " << f;
    }
    ASSERT_EQ(testmovie::VideoDifference(want), "");
  }
}

// Codebooks read four entries at a time where the processor can: the same codebooks and the
// same screen as read one by one, in every build, over a keyframe and random frames whose
// codebooks start at all sorts of bits.
TEST(DirectDecoder, FourAtATimeCodebooksMatchOneByOne) {
  for (const BuildCase& b : kBuilds) {
    SCOPED_TRACE(b.name);
    const uint32_t w = b.is2x ? 96 : 160, h = 48;
    std::vector<uint32_t> books[2];
    std::vector<uint8_t> screens[2];
    for (int wide = 0; wide < 2; ++wide) {
      dec124::SetWideEntries(wide != 0);
      std::mt19937 rng(39);
      AuditedWindow audit(65536, 3);
      auto d = NewDecoder(w, h, b.is2x);
      BuildOf(b).SetWindow(1, 65536);
      ASSERT_TRUE(BuildOf(b).BuildBlockTable(w, h, 0, 0, 0, 0, 640, 480, 1, *d->table));
      Decode(b, *d, tools::ExactImageFrame(BlockImage(rng, w, h), w, h, 3));
      for (int f = 0; f < 6; ++f) {
        const auto frame = tools::WriteFrame124(
            tools::RandomFrame124(rng, d->table->width * d->table->height, d->codebookState.depths),
            d->table->width * d->table->height, d->codebookState.depths);
        BuildOf(b).DecodeFrame(frame, pc::kVideoWindowBase, d->codebookState, *d->table);
      }
      for (const auto& book : d->codebookState.codebooks) {
        books[wide].insert(books[wide].end(), book.begin(), book.end());
      }
      screens[wide] = audit.Screen();
    }
    dec124::SetWideEntries(true);
    EXPECT_EQ(books[1], books[0]);
    EXPECT_EQ(screens[1], screens[0]);
  }
}

// Superblocks of one bank drawn in runs: the same screens, codebooks, results and bank
// switches as drawn one at a time, in every build, over whole-screen movies (every bank end
// cuts a row of superblocks) and movies placed and clipped at random (hidden superblocks
// before and after the drawn ones), through keyframes, random frames and frames cut off at
// any byte.
TEST(DirectDecoder, InBankRunsMatchOneSuperblockAtATime) {
  struct Outcome {
    std::vector<int> results;
    std::vector<uint32_t> books;
    std::vector<uint8_t> depths;
    std::vector<uint8_t> screen;
    std::vector<uint32_t> banks;
  };
  std::mt19937 movies(51);
  for (int movie = 0; movie < 24; ++movie) {
    const BuildCase& b = kBuilds[movie % 4];
    const bool whole = movie < 8;
    const uint32_t maxCells = b.is2x ? 40 : 80;
    const uint32_t w = whole ? 8 * maxCells : 8 * (1 + movies() % maxCells);
    const uint32_t h = whole ? 6 * maxCells : 8 * (1 + movies() % (maxCells * 3 / 4));
    const int32_t left = whole ? 0 : static_cast<int32_t>(movies() % 800) - 160;
    const int32_t top = whole ? (b.is2x ? -8 : 0) : static_cast<int32_t>(movies() % 600) - 120;
    const int32_t clipLeft = whole ? 0 : static_cast<int32_t>(movies() % 700) - 30;
    const int32_t clipTop = whole ? 0 : static_cast<int32_t>(movies() % 520) - 20;
    const uint32_t clipW = whole ? 640 : movies() % 700, clipH = whole ? 480 : movies() % 520;
    const uint32_t inside = whole || movies() % 4 ? 1 : 0;
    const uint32_t seed = static_cast<uint32_t>(movies());
    SCOPED_TRACE(std::string(b.name) + " movie " + std::to_string(movie) + " " + std::to_string(w) +
                 "x" + std::to_string(h) + " at " + std::to_string(left) + "," +
                 std::to_string(top));
    Outcome outcome[2];
    for (int runs = 0; runs < 2; ++runs) {
      dec124::SetInBankRuns(runs != 0);
      Outcome& o = outcome[runs];
      std::mt19937 rng(seed);
      AuditedWindow audit(65536, seed);
      auto d = NewDecoder(w, h, b.is2x);
      BuildOf(b).SetWindow(1, 65536);
      ASSERT_TRUE(BuildOf(b).BuildBlockTable(w, h, left, top, clipLeft, clipTop, clipW, clipH,
                                             inside, *d->table));
      const uint32_t superblocks = d->table->width * d->table->height;
      for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> record = tools::WriteFrame124(
            f == 0
                ? tools::ExactImageFrame(BlockImage(rng, w & ~7u, h & ~7u), w & ~7u, h & ~7u, seed)
                : tools::RandomFrame124(rng, superblocks, d->codebookState.depths),
            superblocks, d->codebookState.depths);
        if (f % 2 == 1) record.resize(8 + rng() % (record.size() - 7));
        o.results.push_back(
            BuildOf(b).DecodeFrame(record, pc::kVideoWindowBase, d->codebookState, *d->table));
        for (const auto& book : d->codebookState.codebooks) {
          o.books.insert(o.books.end(), book.begin(), book.end());
        }
        o.depths.insert(o.depths.end(), d->codebookState.depths.begin(),
                        d->codebookState.depths.end());
      }
      o.screen = audit.Screen();
      for (const auto& c : audit.calls()) o.banks.push_back(c.position);
    }
    dec124::SetInBankRuns(true);
    EXPECT_EQ(outcome[1].results, outcome[0].results);
    EXPECT_EQ(outcome[1].books, outcome[0].books);
    EXPECT_EQ(outcome[1].depths, outcome[0].depths);
    EXPECT_EQ(outcome[1].screen, outcome[0].screen);
    EXPECT_EQ(outcome[1].banks, outcome[0].banks);
  }
}

}  // namespace
