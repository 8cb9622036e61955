#include "world/sound_effects.h"

#include "platform/cd_audio.h"

int16_t CurrentMusic = -1;

namespace {

constexpr int16_t kSecretCue = 13;

}  // namespace

// Until the sound-effect slots and the CD side are in, music is only the number playing.
void PlayMusicTrack(int16_t track) {
  if (track == kSecretCue || (track >= 3 && track <= 21)) return;
  CurrentMusic = track;
}

void StopMusic() {
  CurrentMusic = 0;
}

void StopAmbientSoundEffects() {}

// No sample plays yet: every request goes unheard.
int PlaySoundEffect(int32_t, const Position3D*, int32_t) {
  return 0;
}

// Nothing plays yet, so there is nothing to stop.
void StopSoundEffect(int32_t, const Position3D*) {}
void StopAllSamples() {}

void SetMusicVolume(int32_t volume) {
  S_CDAudioSetVolume(static_cast<uint8_t>(volume));
}
