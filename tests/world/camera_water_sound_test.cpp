// The camera's water switch on a running sound driver and CD drive: the eye entering water
// starts the underwater hum once and silences the music; leaving it stops the hum and gives
// the music back its volume step.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/settings.h"
#include "pc/cd_rom.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "tests/support/audio_capture.h"
#include "tests/world/sound_world.h"
#include "world/camera.h"
#include "world/sound_effects.h"

namespace {

using testsupport::SoundWorld;

constexpr int kTracks = 3;
constexpr int kUnderwaterEffect = 60;

class CameraWater : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    InsertDisc(kTracks, 4);
    Start({SampleInfo{0, 0x7FFF, 0, 1 << 2}}, {{kUnderwaterEffect, 0}});
  }

  static int HumVoices() {
    int voices = 0;
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == kUnderwaterEffect &&
          S_DigitalIsPlaying(slot.voice)) {
        ++voices;
      }
    }
    return voices;
  }

  // One camera update with the eye in `room`: the switch looks at the eye's room before the
  // view is worked out, and a camera path with no frames changes nothing else.
  static void EyeIn(int16_t room) {
    Camera.pos.room_number = room;
    Camera.type = kCameraCinematic;
    UpdateCamera();
  }

  // The level of the mix now.
  static int16_t MixLevel() {
    const std::vector<pc::AudioFrame> out = testsupport::RunAndCollectAudio(100);
    return out.empty() ? int16_t{-1} : out.back().left;
  }
};

TEST_F(CameraWater, EnteringWaterHumsAndSilencesTheMusicLeavingRestoresIt) {
  struct Case {
    const char* name;
    int16_t step;
    int16_t restored;  // the music's level once out of the water
  };
  const Case cases[] = {
      {"full volume", 10, TrackLevel(2)},
      {"step 4", 4, static_cast<int16_t>(TrackLevel(2) * (4 * 25 + 5) / 255)},
      {"music off stays silent", 0, 0},
  };
  // The hum alone, with the CD turned right down.
  MusicVolumeStep = 0;
  S_CDAudioSetVolume(0);
  S_CDAudioPlayTrack(2);
  EyeIn(kWaterRoom);
  const int16_t hum = MixLevel();
  EXPECT_GT(hum, 0);
  EyeIn(kDryRoom);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicVolumeStep = c.step;
    S_CDAudioSetVolume(c.step ? static_cast<uint8_t>(c.step * 25 + 5) : 0);
    S_CDAudioPlayTrack(2);
    EyeIn(kDryRoom);
    EXPECT_EQ(Camera.underwater, 0);
    EXPECT_EQ(MixLevel(), c.restored);

    EyeIn(kWaterRoom);
    EXPECT_EQ(Camera.underwater, 1);
    EXPECT_EQ(HumVoices(), 1);
    // Only the hum is heard: the CD is silent whatever its step.
    EXPECT_EQ(MixLevel(), hum);
    // Staying under water starts nothing more.
    EyeIn(kWaterRoom);
    EXPECT_EQ(HumVoices(), 1);

    EyeIn(kDryRoom);
    EXPECT_EQ(Camera.underwater, 0);
    EXPECT_EQ(HumVoices(), 0);
    EXPECT_EQ(MixLevel(), c.restored);
  }
}

}  // namespace
