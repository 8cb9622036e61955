#include "world/effects.h"

#include "world/items.h"
#include "world/level_types.h"

int RunningFlipEffect = -1;
int FlipEffectTimer;

int16_t SpawnBlood(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t y_rotation,
                   int16_t room_number) {
  const int16_t number = AllocEffect(room_number);
  if (number == kNoItem) return kNoItem;
  Effect& fx = Effects[number];
  fx.pos.x = x;
  fx.pos.y = y;
  fx.pos.z = z;
  fx.pos.y_rot = static_cast<uint16_t>(y_rotation);
  fx.speed = speed;
  fx.frame_number = 0;
  fx.counter = 0;
  fx.object_number = kBloodObject;
  return number;
}

FlipEffectRoutine FlipEffectTable[kFlipEffectCount] = {};

// No sound source plays yet.
void UpdateSoundSources() {}

// The sparkle and splash effects are not in yet.
void SpawnSparkles(Item*, uint32_t) {}
void SpawnSplash(Item*) {}
