/*
 * Runs the game in fixed steps and advances item animations. RunControlPhase turns elapsed ticks
 * into whole frames, and RunGameFrame carries each one from input through the game-over and
 * inventory rings to objects, player, camera and sound. A non-zero result ends the frame early and
 * is handed up to the caller. InventoryRequest carries a ring request from one frame to the next.
 * AnimateItem steps one item's animation, using GetChange for state changes and TranslateItem for
 * moves stored in the animation.
 */
#include "world/control.h"

#include "frontend/hidden_mode.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "frontend/title_demo.h"
#include "platform/cd_audio.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "render/fixed_math.h"
#include "render/overlay.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_checks.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

// Time owed to the game, in units of 1/0x10000 frame. It is negative when the game is up to date,
// and a value of 0 already runs a frame.
int32_t FrameAccumulator = 0;

namespace {

constexpr int32_t kGameFrame = 0x10000;
constexpr int kTrainingLevel = 0;
constexpr int16_t kDeathWait = 300;   // frames before the game-over ring opens by itself
constexpr int16_t kDeathAnyKey = 60;  // frames after which any input opens it
constexpr int16_t kFastFallLimit = 128;
constexpr int16_t kFastFallStep = 6;
constexpr int32_t kRingInputs = kInputInventory | kInputLoad | kInputSave;

// Step 8 of a frame: the game-over ring. Non-zero ends the frame with that result.
int GameOverStep(int demo_mode) {
  const int16_t dead = Player.death_count;
  // Input at death count 60 does nothing, while at 61 it counts; past 300 no input is needed. A
  // request already posted passes whatever the count.
  if (dead <= kDeathWait && !(dead > kDeathAnyKey && InputFlags != 0) &&
      InventoryRequest != kRequestGameOver) {
    return 0;
  }
  if (demo_mode) return 1;
  if (InventoryRequest != kRequestGameOver) {
    // The ring opens in two steps: this frame posts the request and plays on, and the next one
    // finds it and opens the ring. A demo ends instead of getting this far.
    InventoryRequest = kRequestGameOver;
    return 0;
  }
  InventoryRequest = kRequestIdle;
  return RunInventory(kRingGameOver);
}

// Step 9: the ring asked for by a key or by last frame's request.
int RingStep() {
  if (Player.death_count != 0) return 0;
  // A positive InventoryRequest means that no ring is waiting. A key then posts a request, and the
  // ring opens on the next frame even if the key has been released. Load goes before save, and
  // save before the plain ring.
  if (!(InputFlags & kRingInputs) && InventoryRequest > 0) return 0;
  if (InventoryRequest > 0) {
    if (InputFlags & kInputLoad) {
      InventoryRequest = kRequestLoadRing;
    } else if (InputFlags & kInputSave) {
      InventoryRequest = kRequestSaveRing;
    } else {
      InventoryRequest = kRequestRing;
    }
    return 0;
  }
  const int32_t mode = InventoryRequest == kRequestLoadRing   ? kRingLoad
                       : InventoryRequest == kRequestSaveRing ? kRingSave
                                                              : kRingGame;
  InventoryRequest = kRequestIdle;
  const int result = RunInventory(mode);
  if (result == 0) return 0;
  // Saving does not end play: the slot and settings are written and 0 lets the frame go on. In the
  // training level the same page returns 1 without saving. CreateSaveGame must come first, because
  // the write takes SaveGame as it stands.
  if (InventoryChoice.passport_page != kPassportSavePage) return result;
  if (CurrentLevel == kTrainingLevel) return 1;
  CreateSaveGame();
  WriteSaveSlot(&SaveGame, kSaveGameBlockBytes, InventoryChoice.slot);
  WriteSettings();
  return 0;
}

// An InputReader is called without arguments, so RunGameFrameWithInput leaves its input here for
// UseChosenInput to pick up.
int32_t chosen_input = 0;
void UseChosenInput() {
  InputFlags = chosen_input;
}

}  // namespace

int RunGameFrame(int demo_mode, InputReader read_input) {
  if (CurrentMusic > 0) S_CDAudioPoll();
  WatchCheatSequence();
  if (LevelComplete) return 1;
  read_input();
  if (IdleFlag) return 0x100;
  if (demo_mode) {
    // In a demo a held key ends playback. The recorded input is read after read_input, so its end
    // mark is tested before the rings or the player see InputFlags.
    if (KeyboardState->held_count != 0) return 1;
    ReadDemoInput();
    if (InputFlags == kDemoEnd) return 1;
  }
  if (const int result = GameOverStep(demo_mode)) return result;
  if (const int result = RingStep()) return result;

  // Objects and the player go before the camera, so that it follows this frame's positions and
  // sees the one-frame flags they set. Frames that ended early above are not counted in
  // time_taken.
  RunActiveControls();
  PlayerControl();
  UpdateCamera();
  UpdateSoundSources();
  ++SaveGame.time_taken;
  --HealthBarTimer;
  return 0;
}

void RunActiveControls() {
  // Each link is read before the routine runs: a routine may take its item off the list.
  for (int16_t i = NextActiveItem; i != kNoItem;) {
    const int16_t next = Items[i].next_active;
    // Object types without a control routine stay on the list but are passed over.
    if (const ControlRoutine control = ObjectTypeTable[Items[i].object_number].control) {
      control(i);
    }
    i = next;
  }
  for (int16_t i = NextActiveEffect; i != kNoItem;) {
    const int16_t next = Effects[i].next_active;
    if (const ControlRoutine control = ObjectTypeTable[Effects[i].object_number].control) {
      control(i);
    }
    i = next;
  }
}

int RunGameFrameWithInput(int demo_mode, int32_t input) {
  chosen_input = input;
  return RunGameFrame(demo_mode, UseChosenInput);
}

int RunControlPhase(int32_t ticks, int demo_mode) {
  // Time beyond the cap is dropped, so a long stall does not cause a long run of catch-up frames.
  if (ticks > kMaxControlTicks) ticks = kMaxControlTicks;
  FrameAccumulator += ticks * TickRate;
  while (FrameAccumulator >= 0) {
    // A frame that returns a result is not subtracted, so the accumulator stays at 0 or above and
    // the next call runs a frame at once. Normally, 0x8000 owed runs one frame and leaves -0x8000.
    if (const int result = RunGameFrame(demo_mode, ReadInput)) return result;
    FrameAccumulator -= kGameFrame;
  }
  return 0;
}

int GetChange(Item* item, const Anim* anim) {
  if (item->current_anim_state == item->goal_anim_state) return 0;
  for (int c = 0; c < anim->change_count; ++c) {
    const AnimStateChange& change = AnimChanges[anim->first_change + c];
    if (change.goal_state != item->goal_anim_state) continue;
    for (int r = 0; r < change.range_count; ++r) {
      const AnimRange& range = AnimRanges[change.first_range + r];
      // Both ends of the range count. If no range holds the frame, the search goes on, as a later
      // change may have the same goal state. Only animation and frame are set; the caller updates
      // the state.
      if (item->frame_number >= range.low_frame && item->frame_number <= range.high_frame) {
        item->anim_number = range.next_anim;
        item->frame_number = range.next_frame;
        return 1;
      }
    }
  }
  return 0;
}

void TranslateItem(Item* item, int32_t x, int32_t y, int32_t z) {
  const int32_t c = FixedCos(item->pos.y_rot);
  const int32_t s = FixedSin(item->pos.y_rot);
  // Turns an offset in the item's own axes into the world: z is forward and x is to the right. At
  // a quarter turn the sine is 1 and the cosine 0, so forward z adds to world x. Height is not
  // turned.
  item->pos.x += (c * x + s * z) >> kFracShift;
  item->pos.y += y;
  item->pos.z += (c * z - s * x) >> kFracShift;
}

void AnimateItem(Item* item) {
  item->touch_bits = 0;
  item->status &= static_cast<uint16_t>(~kStatusHit);
  ++item->frame_number;

  const Anim* anim = &Anims[item->anim_number];
  if (anim->change_count > 0 && GetChange(item, anim)) {
    // GetChange has replaced anim_number, so the pointer must be fetched again before its state
    // and last frame are used.
    anim = &Anims[item->anim_number];
    item->current_anim_state = anim->state;
    if (item->required_anim_state == item->current_anim_state) item->required_anim_state = 0;
  }

  // The finished animation's commands run before the switch to the next one, while anim still
  // points at it. The goal state is then reset to the new state, which drops a goal that was never
  // reached.
  if (item->frame_number > anim->last_frame) {
    ForEachCommand(*anim, [item](int16_t code, const int16_t* operand) {
      switch (code) {
        case kCommandSetPosition:
          TranslateItem(item, operand[0], operand[1], operand[2]);
          break;
        case kCommandJump:
          item->fall_speed = operand[0];
          item->speed = operand[1];
          item->status |= kStatusGravity;
          break;
        case kCommandDeactivate:
          SetItemStatusField(*item, kItemDeactivated);
          break;
        default:
          break;
      }
    });
    item->anim_number = anim->next_anim;
    item->frame_number = anim->next_frame;
    anim = &Anims[item->anim_number];
    item->current_anim_state = item->goal_anim_state = anim->state;
    if (item->required_anim_state == item->current_anim_state) item->required_anim_state = 0;
  }

  // A sound or flip-effect number outside its table is passed over, never used as an index.
  ForEachCommand(*anim, [item](int16_t code, const int16_t* operand) {
    if (code != kCommandSound && code != kCommandFlipEffect) return;
    // These commands come from the animation now current, after any switch, so one set for the
    // entry frame fires at once.
    if (operand[0] != item->frame_number) return;
    const int16_t number = operand[1];
    if (code == kCommandSound && number >= 0 && number < kNumberSoundEffects) {
      PlaySoundEffect(number, &item->pos, Rooms[item->room_number].flags);
    } else if (code == kCommandFlipEffect && number >= 0 && number < kFlipEffectCount) {
      if (FlipEffectTable[number]) FlipEffectTable[number](item);
    }
  });

  if (item->status & kStatusGravity) {
    // Falling gains 6 a frame below 128 and 1 a frame from there on: 120, 126, 132, 133.
    // Horizontal speed is left as it was, so a jump keeps the speed its command gave.
    item->fall_speed += item->fall_speed < kFastFallLimit ? kFastFallStep : 1;
    item->pos.y += item->fall_speed;
  } else {
    int32_t speed = anim->speed;
    // Speed and acceleration carry 16 fraction bits. A speed of 0x80000 with acceleration 0x8000,
    // three frames in, makes 0x98000, or 9 after the shift.
    if (anim->acceleration) speed += anim->acceleration * (item->frame_number - anim->first_frame);
    item->speed = static_cast<int16_t>(speed >> 16);
  }
  item->pos.x += (item->speed * FixedSin(item->pos.y_rot)) >> kFracShift;
  item->pos.z += (item->speed * FixedCos(item->pos.y_rot)) >> kFracShift;
}
