// Sound effects and music.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// The game music number last started; -1 at program start, 0 after a stop.
extern int16_t CurrentMusic;

void PlayMusicTrack(int16_t track);
void StopMusic();
void StopAmbientSoundEffects();

// 1 when the request was taken, 0 when not heard or not started. Mode 2 is heard in and out
// of water; any other mode only when its bit 0 matches the camera's water flag.
int PlaySoundEffect(int32_t effect, const Position3D* position, int32_t mode);
// With a position: effect n at that position (or every effect there when n < 0); without:
// every slot playing effect n.
void StopSoundEffect(int32_t effect, const Position3D* position);
void StopAllSamples();
// The CD volume, from the low 8 bits.
void SetMusicVolume(int32_t volume);
