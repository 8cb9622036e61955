// Sound effects and music.
#pragma once

#include <cstdint>

extern int16_t CurrentMusic;  // game music number playing, 0 none

void PlayMusicTrack(int16_t track);
void StopMusic();
void StopAmbientSoundEffects();
