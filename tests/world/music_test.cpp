// Game music numbers reach the CD drive's tracks or play as cue samples.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/settings.h"
#include "pc/cd_rom.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "tests/support/audio_capture.h"
#include "tests/world/sound_world.h"
#include "world/sound_effects.h"

namespace {

using testsupport::SoundWorld;

constexpr int kTracks = 12;
constexpr int kCueEffect = 178;  // music number 30
// Started by music number 13.
constexpr int kSecretEffect = 173;

// Gives each test a disc of kTracks tracks and a sample for each of the two cue effects.
// PlayMusicTrack either starts the drive or plays a cue, so the tests look at the drive, the
// effect slots and CurrentMusic, or listen to the mixed sound.
class Music : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    InsertDisc(kTracks, 2);
    // The two effects use different samples, 0 for the cue and 1 for the secret.
    Start({SampleInfo{0, 0x7FFF, 0, 1 << 2}, SampleInfo{1, 0x7FFF, 0, 1 << 2}},
          {{kCueEffect, 0}, {kSecretEffect, 1}});
  }

  // The CD track now playing, 0 when none.
  static int PlayingTrack() { return pc::CdAudioBusy() ? CdAudio.current_track : 0; }
  static bool EffectPlays(int effect) {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      // A slot marked as in use does not prove that its voice still sounds, so the voice is asked
      // as well.
      if ((slot.flags & kSlotInUse) && slot.effect == effect && S_DigitalIsPlaying(slot.voice)) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(Music, NumbersBecomeTracksCuesOrNothing) {
  struct Case {
    const char* name;
    int16_t step;
    int16_t before;  // music started first (-1: none)
    int16_t number;
    int track;  // playing afterwards, 0 none
    bool cue, secret;
    int16_t current;
  };
  // In these rows 22 to 25 play the track 15 lower (25 gives 10), and 57 to 60 the one 54 lower
  // (57 gives 3). Numbers that play nothing leave CurrentMusic as it was, and so does the secret
  // cue, which sounds over the track.
  const Case cases[] = {
      {"track 2", 10, -1, 2, 2, false, false, 2},
      {"22 plays track 7", 10, -1, 22, 7, false, false, 22},
      {"24 plays track 9", 10, -1, 24, 9, false, false, 24},
      {"25 plays track 10", 10, 2, 25, 10, false, false, 25},
      {"57 plays track 3", 10, -1, 57, 3, false, false, 57},
      {"60 plays track 6", 10, 22, 60, 6, false, false, 60},
      {"30 is a cue sample and stops the CD", 10, 57, 30, 0, true, false, 30},
      {"a track stops the cue", 10, 30, 57, 3, false, false, 57},
      {"5 plays nothing and stops nothing", 10, 57, 5, 3, false, false, 57},
      {"21 plays nothing", 10, 30, 21, 0, true, false, 30},
      {"13 is the secret cue over the music", 10, 57, 13, 3, false, true, 57},
      {"0 stops the music", 10, 57, 0, 0, false, false, 0},
      {"1 stops the cue", 10, 30, 1, 0, false, false, 1},
      {"music step 0: nothing starts", 0, -1, 57, 0, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Full volume while the earlier music starts; the case's own step is set only before the call
    // under test.
    MusicVolumeStep = 10;
    StopMusic();
    StopAllSamples();
    mn_reset_sound_effects();
    // Has to come after StopMusic, which sets CurrentMusic to 0. The -1 lets the last case show
    // that nothing was recorded.
    CurrentMusic = -1;
    if (c.before >= 0) PlayMusicTrack(c.before);
    MusicVolumeStep = c.step;
    PlayMusicTrack(c.number);
    EXPECT_EQ(PlayingTrack(), c.track);
    EXPECT_EQ(EffectPlays(kCueEffect), c.cue);
    EXPECT_EQ(EffectPlays(kSecretEffect), c.secret);
    EXPECT_EQ(CurrentMusic, c.current);
  }
}

TEST_F(Music, TheTrackIsHeardUntilTheMusicStops) {
  PlayMusicTrack(24);
  const std::vector<pc::AudioFrame> playing = testsupport::RunAndCollectAudio(200);
  ASSERT_FALSE(playing.empty());
  // Number 24 is track 9. Only the last frame is compared, so sound from before the track started
  // does not matter.
  EXPECT_EQ(playing.back().left, TrackLevel(9));
  EXPECT_EQ(playing.back().right, TrackLevel(9));
  StopMusic();
  EXPECT_EQ(CurrentMusic, 0);
  const std::vector<pc::AudioFrame> stopped = testsupport::RunAndCollectAudio(100);
  ASSERT_FALSE(stopped.empty());
  EXPECT_EQ(stopped.back().left, 0);
  EXPECT_EQ(stopped.back().right, 0);
}

TEST_F(Music, MusicVolumeGoesToTheDriveFromItsLowByte) {
  // Only the low byte counts: 0x105 is a volume of 5. The expected level is scaled by that byte
  // out of 255, so 0 gives silence.
  for (const int32_t volume : {0x105, 30, 0}) {
    SetMusicVolume(volume);
    PlayMusicTrack(2);
    const std::vector<pc::AudioFrame> out = testsupport::RunAndCollectAudio(100);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().left, TrackLevel(2) * (volume & 0xFF) / 255) << volume;
  }
}

}  // namespace
