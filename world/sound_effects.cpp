#include "world/sound_effects.h"

int16_t CurrentMusic = -1;

// No sample plays yet: every request goes unheard.
int PlaySoundEffect(int32_t, const Position3D*, int32_t) {
  return 0;
}
