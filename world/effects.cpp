/*
 * Spawns and runs short-lived sprite effects such as blood, splashes and bubbles, and holds the
 * flip effects, routines picked by number from a table. A spawner takes an effect slot, places it
 * and sets its starting values; a control routine then steps or moves it until it frees the slot.
 * Flip effects share a running number and a timer: UpdateSoundSources calls the selected one each
 * time with no item, and a timed one advances the timer until it sets the number back to -1. The
 * timed ones count from 0, so the timer must be 0 when one is selected.
 */
#include "world/effects.h"

#include <cstdlib>

#include "base/fixed_point.h"
#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "render/view.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"
#include "world/triggers.h"

// Index into FlipEffectTable, or -1 when none is running.
int RunningFlipEffect = -1;
int FlipEffectTimer;

namespace {

// Sound effects the effects and flip effects play.
constexpr int32_t kRicochetSound = 10;
constexpr int32_t kSplashSound = 33;
constexpr int32_t kBubbleSound = 37;
constexpr int32_t kThudSound = 70;
constexpr int32_t kSweepSound = 81;
constexpr int32_t kQuakeSound = 99;
constexpr int32_t kSingleSound = 117;
constexpr int32_t kFallSound = 118;
constexpr int32_t kDelayedSound = 119;
constexpr int32_t kRumbleSound = 147;
constexpr int32_t kFallingSound = 155;
constexpr int32_t kFallStartSound = 161;
constexpr int32_t kBigThudSound = 170;
constexpr int32_t kTwoPartFirstSound = 173;

constexpr int32_t kBubbleJoint = 14;
constexpr int kSplashSprites = 10;
constexpr int32_t kEmitterReach = 10240;
constexpr int32_t kShakeReach = 16384;
constexpr int16_t kStandState = 2;
constexpr int16_t kStandAnim = 11;
constexpr int16_t kStandFrame = 185;
constexpr int32_t kNormalFieldOfView = 14560;
constexpr int32_t kTimedEffectEnd = 120;

// A fresh draw from the drawing generator: effects never touch the game logic's sequence.
int32_t R() {
  // The scaling used below suits draws from 0 to 32767: (R() * 3) >> 15 then gives 0, 1 or 2, and
  // R() - 16384 swings to either side of zero.
  return NextDrawRandom();
}

// The slot must already be allocated. Speed, counter, frame and rotation are left for the caller
// to set as its control routine needs them.
Effect* Placed(int16_t fx_number, int32_t x, int32_t y, int32_t z, int16_t object) {
  Effect& fx = Effects[fx_number];
  fx.pos.x = x;
  fx.pos.y = y;
  fx.pos.z = z;
  fx.object_number = object;
  return &fx;
}

// Steps the effect's sprite back one and frees it once its sequence is used up. True when it
// was freed.
bool StepSprite(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  --fx.frame_number;
  // Frames count down from 0 and a sprite object's mesh_count is negative. With -4, frames 0 to -3
  // are kept and reaching -4 frees the effect.
  if (fx.frame_number > ObjectTypeTable[fx.object_number].mesh_count) return false;
  FreeEffect(fx_number);
  return true;
}

// Moves the effect along its heading; its room stays as it is.
void MoveAlongHeading(Effect& fx) {
  // Sine drives x and cosine z, so a heading of 0 moves the effect along positive z.
  fx.pos.x += (FixedSin(fx.pos.y_rot) * fx.speed) >> kFracShift;
  fx.pos.z += (FixedCos(fx.pos.y_rot) * fx.speed) >> kFracShift;
}

void EndFlipEffect() {
  RunningFlipEffect = -1;
}

// A sound with no position, as the flip effects play them.
void Sound(int32_t effect) {
  PlaySoundEffect(effect, nullptr, 0);
}

void SoundBelowTarget(int32_t effect, int32_t drop) {
  PlaySoundEffectAt(effect,
                    HeldSoundPoint(Camera.target.x, Camera.target.y + drop, Camera.target.z), 0);
}

void SwapMeshPointers(int32_t a, int32_t b) {
  // Both indices are checked before either entry is touched, so a missing mesh leaves the pair as
  // it was.
  if (a < 0 || b < 0 || a >= MeshPointerCount || b >= MeshPointerCount) return;
  const int32_t kept = MeshPointers[a];
  MeshPointers[a] = MeshPointers[b];
  MeshPointers[b] = kept;
}

}  // namespace

void StepSpriteEvery(int16_t fx_number, int16_t delay) {
  Effect& fx = Effects[fx_number];
  // The test is for equality, so the counter must start below the delay. With a delay of 4, three
  // calls only count and the fourth steps the sprite. The effect may be gone on return, so callers
  // do their moving first.
  if (++fx.counter != delay) return;
  fx.counter = 0;
  StepSprite(fx_number);
}

int16_t SpawnBlood(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t y_rotation,
                   int16_t room_number) {
  const int16_t number = AllocEffect(room_number);
  // With no free slot nothing is spawned, and the caller must check for kNoItem before using the
  // number.
  if (number == kNoItem) return kNoItem;
  Effect* fx = Placed(number, x, y, z, kBloodObject);
  fx->pos.y_rot = static_cast<uint16_t>(y_rotation);
  fx->speed = speed;
  fx->frame_number = 0;
  fx->counter = 0;
  return number;
}

void SpawnRicochet(const GameVector* position) {
  const int16_t number = AllocEffect(position->room_number);
  if (number == kNoItem) return;
  Effect* fx = Placed(number, position->x, position->y, position->z, kRicochetObject);
  // The counter is a lifetime here: RicochetControl frees the effect on its fourth call. The
  // random sprite chosen next stays the same throughout.
  fx->counter = 4;
  fx->frame_number = static_cast<int16_t>(-((R() * 3) >> 15));
  PlaySoundEffect(kRicochetSound, &fx->pos, 0);
}

void SpawnSparkles(Item* item, uint32_t mesh_mask) {
  Sphere spheres[kMaxItemSpheres];
  const int32_t count = GetItemSpheres(item, spheres, 1);
  for (int32_t i = 0; i < count; ++i) {
    if (!(mesh_mask & (1u << i))) continue;
    const Sphere& s = spheres[i];
    // Picks a point in the box around the sphere. With a radius of 100, a draw of 24576 gives an
    // offset of 50 and a draw of 0 gives -100.
    const int32_t x = s.x + s.radius * (R() - 16384) / 16384;
    const int32_t y = s.y + s.radius * (R() - 16384) / 16384;
    const int32_t z = s.z + s.radius * (R() - 16384) / 16384;
    const int16_t number = AllocEffect(item->room_number);
    if (number == kNoItem) continue;
    Effect* fx = Placed(number, x, y, z, kSparkleObject);
    fx->frame_number = 0;
    fx->counter = 0;
  }
}

void SpawnBubbles(Item* item) {
  // UpdateSoundSources runs flip effects with a null item, and this routine is also one of the
  // table's entries.
  if (!item) return;
  const int32_t n = (R() * 3) >> 15;
  // A draw of no bubbles also skips the sound.
  if (n == 0) return;
  PlaySoundEffect(kBubbleSound, &item->pos, 1);
  JointPoint at{0, 0, 50};
  GetJointPosition(item, &at, kBubbleJoint);
  for (int32_t i = 0; i < n; ++i) {
    const int16_t number = AllocEffect(item->room_number);
    if (number == kNoItem) continue;
    Effect* fx = Placed(number, at.x, at.y, at.z, kBubbleObject);
    fx->speed = static_cast<int16_t>(10 + ((R() * 6) >> 15));
    fx->frame_number = static_cast<int16_t>(-((R() * 3) >> 15));
  }
}

void SpawnSplash(Item* item) {
  const int16_t surface = GetWaterSurface(item->pos.x, item->pos.y, item->pos.z, item->room_number);
  // Looked up in a copy, so the item's own room number does not change.
  int16_t room = item->room_number;
  FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  PlaySoundEffect(kSplashSound, &item->pos, 0);
  for (int i = 0; i < kSplashSprites; ++i) {
    const int16_t number = AllocEffect(room);
    if (number == kNoItem) continue;
    Effect* fx = Placed(number, item->pos.x, surface, item->pos.z, kSplashObject);
    // Doubling the draw spreads the headings over the full circle; the cast wraps negative angles
    // into 16 bits.
    fx->pos.y_rot = static_cast<uint16_t>((R() - 16384) * 2);
    fx->speed = static_cast<int16_t>(R() / 256);
    fx->frame_number = 0;
  }
}

void BloodControl(int16_t fx_number) {
  MoveAlongHeading(Effects[fx_number]);
  StepSpriteEvery(fx_number, 4);
}

void ExplosionControl(int16_t fx_number) {
  StepSpriteEvery(fx_number, 2);
}

void RicochetControl(int16_t fx_number) {
  if (--Effects[fx_number].counter == 0) FreeEffect(fx_number);
}

void SparkleControl(int16_t fx_number) {
  StepSpriteEvery(fx_number, 1);
}

void SplashControl(int16_t fx_number) {
  // The slot may have been freed by this step, so the splash moves only if it is still alive.
  if (StepSprite(fx_number)) return;
  MoveAlongHeading(Effects[fx_number]);
}

void BubbleControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  // The two angles serve as phases of a wobble, about 9 and 13 degrees a call. They swing x by up
  // to 11 units and z by up to 8, out of step with each other.
  fx.pos.y_rot = static_cast<uint16_t>(fx.pos.y_rot + 1638);
  fx.pos.x_rot = static_cast<uint16_t>(fx.pos.x_rot + 2366);
  const int32_t x = fx.pos.x + ((FixedSin(fx.pos.y_rot) * 11) >> kFracShift);
  // Height grows downwards, so subtracting the speed makes the bubble rise.
  const int32_t y = fx.pos.y - fx.speed;
  const int32_t z = fx.pos.z + ((FixedCos(fx.pos.x_rot) * 8) >> kFracShift);
  int16_t room = fx.room_number;
  const Sector* sector = FindSector(x, y, z, &room);
  // The new place is tested before it is stored: a bubble that would leave the water, or reach the
  // ceiling, is freed instead of moved.
  if (!sector || !(Rooms[room].flags & kRoomUnderWater)) {
    FreeEffect(fx_number);
    return;
  }
  const int16_t ceiling = GetCeiling(sector, x, y, z);
  if (ceiling == kNoHeight || y <= ceiling) {
    FreeEffect(fx_number);
    return;
  }
  if (room != fx.room_number) MoveEffectToRoom(fx_number, room);
  fx.pos.x = x;
  fx.pos.y = y;
  fx.pos.z = z;
}

void SplashEmitterControl(int16_t item_number) {
  const Item& item = Items[item_number];
  // Works only with the full set of code bits in the item's flags, and only while the player is
  // within 10240 units on each axis.
  if ((item.flags & kItemCodeBits) != kItemCodeBits || !PlayerItem) return;
  const Position3D& p = PlayerItem->pos;
  if (std::abs(p.x - item.pos.x) > kEmitterReach || std::abs(p.y - item.pos.y) > kEmitterReach ||
      std::abs(p.z - item.pos.z) > kEmitterReach) {
    return;
  }
  const int16_t number = AllocEffect(item.room_number);
  if (number == kNoItem) return;
  // Scatters the splash from -512 to 511 units around the emitter. Its speed of 0 keeps it in
  // place while its sprites play.
  const int32_t x = item.pos.x + ((R() - 16384) << 10) / 32767;
  const int32_t z = item.pos.z + ((R() - 16384) << 10) / 32767;
  Effect* fx = Placed(number, x, item.pos.y, z, kSplashObject);
  fx->speed = 0;
  fx->frame_number = 0;
}

void FxTurnAround(Item* item) {
  if (item) item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + 0x8000);
}

void FxFloorShake(Item* item) {
  if (!item) return;
  const int32_t dx = item->pos.x - Camera.pos.x;
  const int32_t dy = item->pos.y - Camera.pos.y;
  const int32_t dz = item->pos.z - Camera.pos.z;
  // Limiting each axis first also keeps the sum of squares below within 32 bits.
  if (std::abs(dx) >= kShakeReach || std::abs(dy) >= kShakeReach || std::abs(dz) >= kShakeReach) {
    return;
  }
  // The shake fades with the square of the distance: 100 at the camera, 75 at 8192 units, and
  // close to 0 near 16384 along one axis.
  const int32_t q = (dx * dx + dy * dy + dz * dz) / 256;
  Camera.bounce = ((1048576 - q) * 100) / 1048576;
}

void FxReturnToStand(Item* item) {
  if (!item) return;
  // State, goal, animation and frame are set together so that no earlier transition is left
  // pending.
  item->current_anim_state = kStandState;
  item->goal_anim_state = kStandState;
  item->anim_number = kStandAnim;
  item->frame_number = kStandFrame;
  Camera.type = kCameraFollow;
  SetFieldOfView(kNormalFieldOfView);
}

void FxFinishLevel(Item*) {
  LevelComplete = 1;
}

void FxQuakeSounds(Item*) {
  const int t = FlipEffectTimer;
  if (t == 0) {
    Sound(kQuakeSound);
    Camera.bounce = -250;
  } else if (t == 3) {
    Sound(kRumbleSound);
  } else if (t == 20 || t == 50 || t == 70) {
    Sound(kThudSound);
  } else if (t == 35) {
    Sound(kQuakeSound);
  }
  // Counts 0 to 104 are played; the call that brings the timer to 105 ends the effect.
  if (++FlipEffectTimer == 105) EndFlipEffect();
}

void FxSoundSweep(Item*) {
  const int t = FlipEffectTimer;
  if (t > kTimedEffectEnd) {
    EndFlipEffect();
  } else if (PlayerItem) {
    // The sound starts 3000 units below the camera target's height, rises to it at count 30, then
    // sinks to 9000 below at count 120. Without a player it is silent but the timer still runs.
    PlaySoundEffectAt(kSweepSound,
                      HeldSoundPoint(PlayerItem->pos.x, Camera.target.y + std::abs(t - 30) * 100,
                                     PlayerItem->pos.z),
                      0);
  }
  ++FlipEffectTimer;
}

void FxSingleSound(Item*) {
  Sound(kSingleSound);
  EndFlipEffect();
}

void FxDelayedSound(Item*) {
  if (FlipEffectTimer == 5) {
    Sound(kDelayedSound);
    EndFlipEffect();
  }
  ++FlipEffectTimer;
}

void FxFallingSoundWithStart(Item*) {
  const int t = FlipEffectTimer;
  if (t > kTimedEffectEnd) {
    EndFlipEffect();
  } else {
    if (t == 0) Sound(kFallStartSound);
    // The source sinks 100 units a call, reaching 12000 below the target at count 120.
    SoundBelowTarget(kFallSound, t * 100);
  }
  ++FlipEffectTimer;
}

void FxFallingSound(Item*) {
  const int t = FlipEffectTimer;
  if (t > kTimedEffectEnd) {
    EndFlipEffect();
  } else {
    SoundBelowTarget(kFallingSound, t * 100);
  }
  ++FlipEffectTimer;
}

void FxThud(Item*) {
  Sound(kBigThudSound);
  Camera.bounce = -75;
  EndFlipEffect();
}

void FxEmptyHands(Item*) {
  Player.gun_status = kHandsFree;
}

void FxFlipMap(Item*) {
  SwapFlipRooms();
}

void FxSwapGunMeshes(Item* item) {
  if (!item) return;
  const int32_t mine = ObjectTypeTable[item->object_number].first_mesh;
  const int32_t player = ObjectTypeTable[1].first_mesh;
  // A swap undoes itself, so running this a second time gives both objects their own meshes back.
  for (const int32_t slot : {4, 10}) SwapMeshPointers(mine + slot, player + slot);
}

void FxTwoPartSound(Item*) {
  if (FlipEffectTimer == 0) Sound(kTwoPartFirstSound);
  if (++FlipEffectTimer == 55) {
    Sound(kSplashSound);
    EndFlipEffect();
  }
}

void FxFlicker(Item*) {
  const int t = FlipEffectTimer;
  // The swaps at 90 and 92, and at 105 and 107, cancel in pairs. The fifth, at 126, has no
  // partner, so the map is left flipped from how it began.
  if (t == 90 || t == 92 || t == 105 || t == 107) {
    SwapFlipRooms();
  } else if (t > 125) {
    SwapFlipRooms();
    EndFlipEffect();
  }
  ++FlipEffectTimer;
}

// The position is the effect's number, from 0 for the turn to 16 for the flicker, so reordering
// entries changes what each number runs.
FlipEffectRoutine FlipEffectTable[kFlipEffectCount] = {
    FxTurnAround,   FxFloorShake, FxReturnToStand, SpawnBubbles,   FxFinishLevel,
    FxQuakeSounds,  FxSoundSweep, FxSingleSound,   FxDelayedSound, FxFallingSoundWithStart,
    FxFallingSound, FxThud,       FxEmptyHands,    FxFlipMap,      FxSwapGunMeshes,
    FxTwoPartSound, FxFlicker,
};

void UpdateSoundSources() {
  ClearAmbientDistances();
  for (int32_t i = 0; i < SoundSourceCount; ++i) {
    const SoundSource& source = SoundSources[i];
    // A source flagged for both maps is heard whichever way the rooms are flipped.
    const uint16_t heard_in = FlipStatus ? kSoundSourceFlippedMap : kSoundSourceNormalMap;
    if (source.flags & heard_in) PlaySoundEffectAt(source.effect, SoundPointOf(&source), 0);
  }
  // The range check covers both the idle value of -1 and numbers past the end of the table.
  if (RunningFlipEffect >= 0 && RunningFlipEffect < kFlipEffectCount) {
    FlipEffectTable[RunningFlipEffect](nullptr);
  }
  TickSoundEffects();
}
