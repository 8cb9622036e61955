// The inventory ring as `krel` shows it on the board: the game screen captured and darkened
// under the ring in a level, the title picture under it on the title, and the ring's objects
// and texts drawn over that background on every frame.
//
// The compass needle keeps its swing for the whole program. These rings run after the
// software ring tests (a parameterised suite runs after the plain ones), whose first picture
// is taken with the needle still, and the pictures they store show no compass: it opens its
// lid while its needle swings.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "pc/adapter.h"
#include "pc/msi_library.h"
#include "render/text_strings.h"
#include "tests/frontend/ring_session.h"
#include "world/level_data.h"
#include "world/level_loader.h"

namespace {

constexpr uint8_t kEnter = 0x1C, kEsc = 0x01, kUp = 0x48, kLeft = 0x4B, kDown = 0x50;

int Red(uint16_t p) {
  return p >> 11;
}
int Green(uint16_t p) {
  return (p >> 5) & 63;
}
int Blue(uint16_t p) {
  return p & 31;
}

// Points of a 640 x 480 screen well away from the ring's objects and texts (the ring stands in
// the middle, the texts at the top and bottom edges), one in each band of hue and brightness
// they meet.
const std::vector<std::pair<int, int>> kBackgroundPoints = {
    {40, 100}, {40, 300}, {120, 200}, {200, 100}, {440, 100}, {520, 200}, {600, 300}, {600, 100}};

// The middle of a 640 x 480 screen, where the object in front stands once the ring is open.
constexpr int kMiddleLeft = 220, kMiddleRight = 420, kMiddleTop = 180, kMiddleBottom = 400;

// The parameter: the small board, at 512 x 384.
class BoardRingTest : public RingSessionTest, public ::testing::WithParamInterface<bool> {
 protected:
  BoardRingTest() : RingSessionTest(GetParam() ? Path::kLowBoard : Path::kBoard) {}

  int Width() const { return GetParam() ? 512 : 640; }
  // A point of the 640 x 480 screen on this board's screen.
  size_t At(int x, int y) const {
    return static_cast<size_t>(y * Width() / 640) * Width() + x * Width() / 640;
  }

  // The screen as it stands: the board's page on the screen.
  std::vector<uint16_t> Screen() const {
    EXPECT_EQ(pc::MsiState().width, Width());
    return pc::MsiShownPixels();
  }

  // The screen the ring stands over: the game screen under the darkening's last black layer
  // (opacity 39 of 100, each channel keeping 61 hundredths), or the title picture as it is.
  static uint16_t Background(uint16_t under, bool dimmed) {
    if (!dimmed) return under;
    const auto keep = [](int c) { return c * 61 / 100; };
    return static_cast<uint16_t>(keep(Red(under)) << 11 | keep(Green(under)) << 5 |
                                 keep(Blue(under)));
  }

  // The ring over `under`: the background points show the background exactly, and the object
  // in front covers part of the middle, the background showing round it.
  void CheckRing(const std::vector<uint16_t>& under, bool dimmed) const {
    const std::vector<uint16_t> ring = Screen();
    for (const auto& [x, y] : kBackgroundPoints) {
      const size_t at = At(x, y);
      EXPECT_EQ(ring[at], Background(under[at], dimmed))
          << "at " << x << ", " << y << " over " << std::hex << under[at];
    }
    int covered = 0, middle = 0;
    for (int y = kMiddleTop; y < kMiddleBottom; ++y) {
      for (int x = kMiddleLeft; x < kMiddleRight; ++x) {
        // Each point of the smaller screen once.
        if (At(x, y) != At(x - 1, y) && At(x, y) != At(x, y - 1)) {
          ++middle;
          if (ring[At(x, y)] != Background(under[At(x, y)], dimmed)) ++covered;
        }
      }
    }
    EXPECT_GT(covered, middle / 20) << "the object in front";
    EXPECT_LT(covered, middle * 3 / 4) << "the background round the object";
  }

  // Pictures of the small board are stored under their own name.
  void CheckPicture(std::vector<Step>& s, const std::string& name, uint64_t full, uint64_t low) {
    const std::string stored = GetParam() ? "board_low_" + name : "board_" + name;
    const uint64_t expected = GetParam() ? low : full;
    s.push_back({[] { return true; },
                 [stored, expected] {
                   EXPECT_TRUE(testsupport::MatchesGoldenPicture(stored, pc::CapturePicture(),
                                                                 expected, true));
                 }});
  }
};

TEST_P(BoardRingTest, InALevelTheRingStandsOverTheDarkenedGameScreen) {
  AddInventoryItem(84);
  AddInventoryItem(93);
  const std::vector<uint16_t> game = Screen();
  ASSERT_EQ(game[At(40, 100)], game[At(79, 100)]) << "the bands are on the screen";
  std::vector<Step> s;
  WaitForText(s, "Compass");
  Pause(s, 2);
  s.push_back({[] { return true; }, [this, &game] { CheckRing(game, true); }});
  // Down to the options ring, which stays over the same background; its picture is the one
  // stored.
  Turn(s, kDown, "Game");
  s.push_back({[] { return true; }, [this, &game] { CheckRing(game, true); }});
  CheckPicture(s, "options_ring", 0x13E082FCEDBA660Dull, 0xA1D128BBA79E67C4ull);
  // The sound page's lines start with the font's note and loudspeaker on the board too.
  Turn(s, kLeft, "Controls");
  Turn(s, kLeft, "Sound");
  Tap(s, kEnter);
  WaitForText(s, "Set Volumes");
  // The page keeps its selected line from an earlier opening: up selects the music line.
  Tap(s, kUp, true);
  Pause(s, 2);
  CheckPicture(s, "sound_page", 0x92319101FE44B267ull, 0x411F043F79548844ull);
  Tap(s, kEsc);
  Pause(s, 40);
  Tap(s, kEsc);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_P(BoardRingTest, OnTheTitleTheRingStandsOverTheTitlePicture) {
  CurrentLevel = kTitleLevel;
  // The title picture is in the back buffer as the picture loader left it: the bands.
  const std::vector<uint16_t> game = Screen();
  std::vector<Step> s;
  WaitForText(s, "Game");
  Pause(s, 2);
  // The title picture is shown as it is, not darkened.
  s.push_back({[] { return true; }, [this, &game] { CheckRing(game, false); }});
  CheckPicture(s, "title_ring", 0x4ED97592FA1D7C25ull, 0xA92BAE567259D52Aull);
  Tap(s, kEnter);
  WaitForText(s, "New Game");
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingTitle, std::move(s)), 1);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

// The controls page on the board: both columns inside the page's box, which is centred on the
// board's screen, and each key name ends well before its action name begins (more than a
// space apart, so the two never read as one phrase).
TEST_P(BoardRingTest, TheControlsPageKeepsItsColumnsInsideItsBox) {
  const auto slot = [](const char* text) -> const TextString* {
    for (const TextString& t : TextStringTable.slots) {
      if ((t.flags & kTextInUse) && std::strcmp(t.text, text) == 0) return &t;
    }
    return nullptr;
  };
  std::vector<Step> s;
  OpenControlsPage(s);
  s.push_back({[] { return true; },
               [this, &slot] {
                 const int box_left = (Width() - 420) / 2, box_right = (Width() + 420) / 2;
                 const char* keys[] = {"UP",  "DOWN", "LEFT",  "RIGHT", "DEL", "PGDN", "SHIFT",
                                       "ALT", "CTRL", "SPACE", "PAD0",  "END", "ESC"};
                 const char* actions[] = {"Run",        "Back", "Left",     "Right",  "Step Left",
                                          "Step Right", "Walk", "Jump",     "Action", "Draw Weapon",
                                          "Look",       "Roll", "Inventory"};
                 for (int a = 0; a < 13; ++a) {
                   SCOPED_TRACE(actions[a]);
                   const TextString* key = slot(keys[a]);
                   const TextString* action = slot(actions[a]);
                   ASSERT_NE(key, nullptr);
                   ASSERT_NE(action, nullptr);
                   EXPECT_GE(key->x, box_left);
                   EXPECT_GT(action->x - (key->x + GetTextWidth(key)), key->word_spacing);
                   EXPECT_LE(action->x + GetTextWidth(action), box_right);
                 }
               }});
  Tap(s, kEsc);
  Pause(s, 40);
  Tap(s, kEsc);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardRingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Low" : "Full"; });

}  // namespace
