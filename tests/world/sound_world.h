// A loaded level with a running sound driver for the sound-effect and effect tests: a dry
// room and a water room, samples whose every frame holds a value naming the sample, and the
// listener (camera target and player) standing in the dry room facing +z.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "pc/sound_kit.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"

namespace testsupport {

class SoundWorld : public testing::Test {
 public:
  static constexpr int kSamples = 6;
  static constexpr int kSampleFrames = 22050;  // one second at 22050 Hz
  static constexpr int16_t kDryRoom = 0;
  static constexpr int16_t kWaterRoom = 1;
  // The listener's point, in the middle of the dry room.
  static constexpr int32_t kX = 5120, kY = -1024, kZ = 5120;

 protected:
  void SetUp() override;
  void TearDown() override;

  // The value every frame of sample i holds.
  static int16_t SampleLevel(int i) { return static_cast<int16_t>(1000 * (i + 1)); }

  // Loads the level with these sample rows, effect-to-row entries and sound sources, puts
  // the listener in place and resets the sound effects. `edit` may change the level first.
  // Puts a disc of `tracks` tracks in a fresh CD drive (track 1 the data track) and starts
  // CD audio at full volume; track t plays a constant level `TrackLevel(t)` for `seconds`.
  static int16_t TrackLevel(int track) { return static_cast<int16_t>(300 * track); }
  void InsertDisc(int tracks, int seconds);

  void Start(std::vector<SampleInfo> infos, std::vector<std::pair<int, int16_t>> map,
             std::vector<SoundSource> sources = {},
             void (*edit)(tools::LevelDescription&) = nullptr);

  // The kit's record of a playing voice, or null when it does not play.
  static const pc::SampleRecord* Voice(int32_t voice);
  // Index of the sample a playing voice was started from, -1 when it does not play.
  static int SampleOf(int32_t voice);
  // Voices playing now.
  static int PlayingVoices();

  // A point relative to the listener.
  static Position3D Near(int32_t dx, int32_t dy, int32_t dz);

  tools::LevelDescription level_;
  TempDir cwd_;
  std::optional<LevelFixture> fixture_;
  std::vector<Effect> effects_;
};

}  // namespace testsupport
