// The inventory ring run on a level that carries the ring objects and the font, with keys
// pressed by a script that waits for what the screen shows, and pictures taken on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/frontend/front_end_fixture.h"
#include "tests/support/golden_image.h"

class RingSessionTest : public FrontEndTest {
 protected:
  // Where the ring is drawn: by the software rasteriser into the back buffer, or on the
  // board as `krel` runs it (started as the program starts it, the level's pages uploaded),
  // at 640 x 480 or, on a board of less than 1,000,000 bytes, at 512 x 384.
  enum class Path { kSoftware, kBoard, kLowBoard };
  explicit RingSessionTest(Path path = Path::kSoftware) : path_(path) {}

  void SetUp() override;
  void TearDown() override;

  // One step of a script: waits until `ready` holds at a presented frame, then acts.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  // Runs RunInventory(mode) with the script driving it; the ring's result. Fails the test
  // when the ring outlasts `frame_limit` frames.
  int RunScripted(int mode, std::vector<Step> steps, int frame_limit = 2000);

  // Steps: a key tapped (down one frame, up the next), a pause of n frames, a picture
  // compared with its stored hash.
  static void Tap(std::vector<Step>& steps, uint8_t scancode, bool extended = false);
  void Pause(std::vector<Step>& steps, int frames);
  void Picture(std::vector<Step>& steps, const std::string& name, uint64_t expected);
  // Waits until some slot in use shows `text` (exactly).
  static void WaitForText(std::vector<Step>& steps, const std::string& text);
  // The ring turned by an (extended) arrow key until `text` shows, then two frames' rest.
  void Turn(std::vector<Step>& steps, uint8_t arrow, const std::string& text);
  // From the item ring as it opens on the compass: down to the options, left to the
  // controls and Enter, until the page shows "Default Keys".
  void OpenControlsPage(std::vector<Step>& steps);

  // Adds what a test needs to the ring's level before it is written.
  virtual void AddToLevel(tools::LevelDescription&) {}

  const Path path_;
  int frame_ = 0;
  testsupport::Palette palette_{};
};

// How many slots in use show exactly `text`.
int SlotsShowing(const std::string& text);

// Keys for a ring run by a caller: each is tapped once its text shows and sixteen more frames
// have passed, so the ring has come to rest. Installs a frame presenter; the caller takes
// it away again (pc::SetFramePresenter({})).
struct KeyOnText {
  std::string text;
  uint8_t scancode;
  bool extended = false;
};
void TapKeysOnTexts(std::vector<KeyOnText> keys);
