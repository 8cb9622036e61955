/*
 * Runs the trigger entries stored in the floor data. ProcessTriggers reads an entry's header,
 * decides whether it fires and walks its action words, waking items, moving the camera, steering
 * water currents, swapping rooms and playing music. Triggers cooperate through code bits kept in
 * each item, flip group and track: separate triggers add their share, and the effect starts once
 * the full set is present. A set one-shot bit closes that target to further triggers. Room swaps
 * and the camera target are only noted during the walk and applied after it, and woken items later
 * poll IsTriggerActive to learn whether they are still on.
 */
#include "world/triggers.h"

#include <cstdint>
#include <utility>

#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "world/camera.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_checks.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/objects/blocks.h"
#include "world/objects/switches.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/traps/traps.h"

int32_t FlipGroupFlags[kFlipGroups];
// Must stay 0 or 1, because SwapFlipRooms toggles it by subtracting it from 1.
int FlipStatus;
uint16_t TrackTriggerFlags[kTrackTriggers];
int16_t TrackTriggerCounter;

namespace {

constexpr uint16_t kOneShotDone = 0x100;  // in item, flip group and track flags alike
constexpr uint16_t kCameraOneShot = kCameraUsed;
constexpr int16_t kSecretCue = 13;
constexpr int kFramesPerSecond = 30;

constexpr int16_t kFirstMovableBlock = 48;
constexpr int16_t kLastMovableBlock = 51;
constexpr int16_t kRaisingBlock = 52;

// Where a pointer into the floor data lies, or -1 when it lies outside it.
int32_t FloorIndexOf(const uint16_t* word) {
  // The addresses are compared as integers because C++ does not define an order for pointers into
  // unrelated arrays.
  const auto at = reinterpret_cast<uintptr_t>(word);
  const auto first = reinterpret_cast<uintptr_t>(FloorData);
  if (!word || !FloorData || at < first) return -1;
  const uintptr_t index = (at - first) / sizeof(uint16_t);
  return index < static_cast<uintptr_t>(FloorDataCount) ? static_cast<int32_t>(index) : -1;
}

// Operands name only what the level holds; anything else is passed over.
Item* LevelItem(int number) {
  return Items && number < LevelItemCount ? &Items[number] : nullptr;
}
LevelCamera* LevelCameraAt(int number) {
  return number < LevelCameraCount ? &LevelCameras[number] : nullptr;
}

// Seconds of a trigger or camera timer in frames; 1 stands for a single frame.
int16_t TimerFrames(int seconds) {
  // A setting of 5 gives 150 frames, while 0 stays 0, which IsTriggerActive reads as no time
  // limit.
  return static_cast<int16_t>(seconds == 1 ? 1 : seconds * kFramesPerSecond);
}

// A switch toggles the activation bits, an off-when-on-floor trigger clears them and the
// others add theirs.
template <class Word>
void ChangeCodeBits(Word& flags, uint16_t setup, int kind) {
  const uint16_t mask = setup & kTriggerCodeBits;
  if (kind == kTriggerSwitch) {
    // Exclusive-or makes a second pull undo the first, so a switch can take back its own share
    // without touching bits added by other triggers.
    flags ^= mask;
  } else if (kind == kTriggerOffOnFloor) {
    flags &= static_cast<Word>(~mask);
  } else if (mask) {
    flags |= mask;
  }
}

template <class Word>
bool CodeComplete(Word flags) {
  // Every code bit must be present: a trigger carrying only some of them leaves its target waiting
  // until others supply the rest.
  return (flags & kItemCodeBits) == kItemCodeBits;
}

bool PlayerOnFloor() {
  // Heights must match exactly, so a player jumping over the sector does not count as being on it.
  return PlayerItem && PlayerItem->pos.y == PlayerItem->floor;
}

bool CameraLooking() {
  return Camera.type == kCameraLook || Camera.type == kCameraCombat;
}

void ActivateTriggeredItem(int16_t number, uint16_t setup, int kind) {
  Item* item = LevelItem(number);
  if (!item || (item->flags & kOneShotDone)) return;
  // The timer restarts before the code bits are checked, so stepping again on the trigger of a
  // running item renews its full time.
  item->timer = TimerFrames(TriggerTimerOf(setup));
  ChangeCodeBits(item->flags, setup, kind);
  // Losing bits does not take the item off the active list here; the item finds out through
  // IsTriggerActive, which then reports the opposite state.
  if (!CodeComplete(item->flags)) return;
  if (setup & kTriggerOneShot) item->flags |= kOneShotDone;
  if (item->status & kStatusActive) return;
  // Things without intelligence need no AI slot and start at once; creatures go through
  // UnpauseBaddie below.
  if (!(ObjectTypeTable[item->object_number].flags & kObjectIntelligent)) {
    SetItemStatusField(*item, kItemActive);
    item->touch_bits = 0;
    ActivateItem(number);
    return;
  }
  switch (ItemStatusField(*item)) {
    case kItemInactive:
      item->touch_bits = 0;
      SetItemStatusField(*item, kItemActive);
      ActivateItem(number);
      UnpauseBaddie(number, 1);
      break;
    case kItemInvisible:
      // Without an AI slot the creature waits, invisible, on the active list.
      item->touch_bits = 0;
      if (UnpauseBaddie(number, 0)) SetItemStatusField(*item, kItemActive);
      ActivateItem(number);
      break;
    // A creature in another status is not woken, although its timer and flags have already
    // changed.
    default:
      break;
  }
}

void StartLevelCamera(int number, uint16_t camera_word, uint16_t setup, int kind, int moved,
                      bool switch_on) {
  LevelCamera* level_camera = LevelCameraAt(number);
  if (!level_camera || (level_camera->flags & kCameraOneShot)) return;
  // The number is recorded even when the checks below refuse the shot.
  Camera.number = static_cast<int16_t>(number);
  if (CameraLooking() || kind == kTriggerArmed) return;
  // A timed switch shows its camera only when it is not in its on state.
  if (kind == kTriggerSwitch && TriggerTimerOf(setup) && switch_on) return;
  // Staying on the same trigger must not restart the shot every time it is processed; a switch
  // may, since each pull is a separate event.
  if (Camera.number == Camera.last && kind != kTriggerSwitch) return;
  Camera.timer = TimerFrames(CameraSecondsOf(camera_word));
  if (CameraOneShotOf(camera_word)) level_camera->flags |= kCameraOneShot;
  // The added 1 keeps the speed above zero: a setting of 0 gives 1, and 3 gives 25.
  Camera.speed = static_cast<int16_t>(8 * CameraSpeedOf(camera_word) + 1);
  Camera.type = moved ? kCameraHeavy : kCameraFixed;
}

void SteerWaterCurrent(int number) {
  const LevelCamera* sink = LevelCameraAt(number);
  if (!sink) return;
  // For a current, the camera record's flags hold a box number and its room holds the strength.
  // The goal is rewritten only when the box changes, while the strength is renewed on every call,
  // so a room value of 5 gives 30.
  if (static_cast<int16_t>(sink->flags) != Player.path.required_box) {
    Player.path.goal_x = sink->x;
    Player.path.goal_y = sink->y;
    Player.path.goal_z = sink->z;
    Player.path.required_box = static_cast<int16_t>(sink->flags);
  }
  Player.current_strength = static_cast<int16_t>(sink->room * 6);
}

// Whether the flip-map action asks for a flip.
bool FlipMapAction(int group, uint16_t setup, int kind) {
  if (group >= kFlipGroups) return false;
  int32_t& flags = FlipGroupFlags[group];
  if (flags & kOneShotDone) return false;
  if (kind == kTriggerSwitch) {
    flags ^= setup & kTriggerCodeBits;
  } else if (setup & kTriggerCodeBits) {
    flags |= setup & kTriggerCodeBits;
  }
  // The group's bits decide which geometry should be in place: incomplete asks for a flip only if
  // the rooms are flipped now, complete only if they are not. Repeating the trigger in a settled
  // state therefore changes nothing, except that a switch toggles its bits each time.
  if (!CodeComplete(flags)) return FlipStatus != 0;
  if (setup & kTriggerOneShot) flags |= kOneShotDone;
  return FlipStatus == 0;
}

// Flip-on and flip-off actions only test the group through this; they never change its bits.
bool GroupComplete(int group) {
  return group < kFlipGroups && CodeComplete(FlipGroupFlags[group]);
}

// Whether a player-run trigger of this kind fires now; switch, key and pick-up triggers
// take the item they test from the first action word. Reports whether the switch is on.
bool PlayerTriggerFires(int kind, uint16_t setup, FloorCursor& cursor, bool* switch_on,
                        bool* ended) {
  uint16_t word = 0;
  Item* tested = nullptr;
  switch (kind) {
    case kTriggerOnFloor:
    case kTriggerOffOnFloor:
      return PlayerOnFloor();
    case kTriggerSwitch:
    case kTriggerKey:
    case kTriggerPickup:
      // Taking this word moves the cursor past it, so the action loop does not treat the tested
      // item as something to activate. If it was also the last word, ended stops the loop from
      // running into the next entry.
      if (!cursor.Next(word)) return false;
      *ended = IsLastFloorWord(word);
      tested = LevelItem(TriggerOperandOf(word));
      if (!tested) return false;
      break;
    case kTriggerMoved:
    case kTriggerInert:
      return false;
    case kTriggerArmed:
      return Player.gun_status == kGunReady;
    default:
      return true;
  }
  const auto number = static_cast<int16_t>(TriggerOperandOf(word));
  if (kind == kTriggerKey) return TriggerKeyState(number);
  if (kind == kTriggerPickup) return TriggerPickupState(number);
  // The timer goes over as the raw setup value, not converted to frames.
  if (!TriggerSwitchState(number, static_cast<int16_t>(TriggerTimerOf(setup)))) return false;
  *switch_on = tested->current_anim_state == 1;
  return true;
}

// With sign 1 the blocks' contribution to the sector floors is taken away, with -1 it is put back.
// The two calls must pair up with the same amounts, or the floor heights drift with each flip.
void ChangeRoomBlocks(int room, int sign) {
  if (room < 0 || room >= RoomCount || !Items) return;
  int16_t number = Rooms[room].item_number;
  // A list can hold each item once; a longer walk has met a loop.
  for (int steps = 0; number >= 0 && number < kNumberItems && steps < kNumberItems; ++steps) {
    Item* item = &Items[number];
    if (item->object_number >= kFirstMovableBlock && item->object_number <= kLastMovableBlock) {
      ChangeSectorFloor(item, sign * 1024);
    } else if (item->object_number == kRaisingBlock) {
      ChangeSectorFloor(item, sign * 2048);
    }
    number = item->next_item;
  }
}

}  // namespace

void ProcessTriggers(uint16_t* entry, int moved) {
  FloorCursor cursor{FloorIndexOf(entry)};
  uint16_t function;
  if (!cursor.Next(function)) return;
  if (FloorEntryKindOf(function) == kFloorDeadly) {
    // Only the player burns, and only when touching the floor; a moved object passes on to the
    // trigger that may follow.
    if (!moved && PlayerOnFloor()) LavaBurnPlayer(PlayerItem);
    if (IsLastFloorWord(function) || !cursor.Next(function)) return;
  }
  // Only a trigger entry may follow a deadly floor; anything else is not read as one.
  if (FloorEntryKindOf(function) != kFloorTrigger) return;
  const int kind = TriggerKindOf(function);
  uint16_t setup;
  if (!cursor.Next(setup)) return;
  // This happens before the firing test, so standing on a trigger keeps or cancels its camera even
  // when its actions do not run. A heavy camera is left undisturbed.
  if (Camera.type != kCameraHeavy) RefreshTriggerCamera(kind, &FloorData[cursor.at]);

  bool switch_on = false;
  bool ended = false;
  if (moved) {
    // Moved objects fire only their own kind of trigger, and PlayerTriggerFires refuses that kind
    // to the player.
    if (kind != kTriggerMoved) return;
  } else if (!PlayerTriggerFires(kind, setup, cursor, &switch_on, &ended)) {
    return;
  }

  int look_at = -1;
  int flip_effect = -1;
  bool flip = false;
  uint16_t word;
  while (!ended && cursor.Next(word)) {
    const int operand = TriggerOperandOf(word);
    switch (TriggerActionOf(word)) {
      case kActionObject:
        ActivateTriggeredItem(static_cast<int16_t>(operand), setup, kind);
        break;
      case kActionCamera:
        // The camera's second word carries the end of the list.
        if (!cursor.Next(word)) return;
        StartLevelCamera(operand, word, setup, kind, moved, switch_on);
        break;
      case kActionCurrent:
        SteerWaterCurrent(operand);
        break;
      case kActionFlipMap:
        // The call must come before the flip test: the other way round, short-circuiting would
        // skip the group's bit changes once a flip was already wanted.
        flip = FlipMapAction(operand, setup, kind) || flip;
        break;
      case kActionFlipOn:
        if (GroupComplete(operand) && !FlipStatus) flip = true;
        break;
      case kActionFlipOff:
        if (GroupComplete(operand) && FlipStatus) flip = true;
        break;
      case kActionTarget:
        // Only an index that passed the check is kept, so the list can be indexed directly after
        // the loop.
        if (LevelItem(operand)) look_at = operand;
        break;
      case kActionFinish:
        LevelComplete = 1;
        break;
      case kActionMusic:
        TrackTrigger(operand, setup, kind);
        break;
      case kActionFlipEffect:
        if (operand < kFlipEffectCount) flip_effect = operand;
        break;
      case kActionSecret:
        // Each secret owns one bit, operand 2 being the value 4, so its cue plays once however
        // often the trigger fires.
        if (operand < kSecretCount && !(SaveGame.secrets_found & (1u << operand))) {
          SaveGame.secrets_found |= static_cast<uint16_t>(1u << operand);
          PlayMusicTrack(kSecretCue);
        }
        break;
      default:
        break;
    }
    // After a camera action, word holds the second camera word, which is the one with the end
    // mark.
    ended = IsLastFloorWord(word);
  }

  // Tested after the whole list, so a camera action counts even if it stands behind the target
  // action.
  if (look_at >= 0 && (Camera.type == kCameraFixed || Camera.type == kCameraHeavy)) {
    Camera.item = &Items[look_at];
  }
  // Several actions asking for a flip still cause one swap; two swaps would cancel out. The flip
  // effect starts only along with a swap.
  if (flip) {
    SwapFlipRooms();
    if (flip_effect >= 0) {
      RunningFlipEffect = flip_effect;
      FlipEffectTimer = 0;
    }
  }
}

void RefreshTriggerCamera(int, uint16_t* actions) {
  enum { kNoneSeen, kKeep, kCancel } result = kNoneSeen;
  FloorCursor cursor{FloorIndexOf(actions)};
  uint16_t word;
  while (cursor.Next(word)) {
    const int operand = TriggerOperandOf(word);
    if (TriggerActionOf(word) == kActionCamera) {
      // As everywhere else, the camera's second word carries the end of the list.
      if (!cursor.Next(word)) break;
      if (operand == Camera.last) {
        Camera.number = static_cast<int16_t>(operand);
        // A shot whose time has run out, or one the player's own view overrides, has its timer
        // pinned at -1 so it is not taken up again from here.
        if (Camera.timer < 0 || CameraLooking()) {
          Camera.timer = -1;
          result = kCancel;
        } else {
          Camera.type = kCameraFixed;
          result = kKeep;
        }
      } else {
        result = kCancel;
      }
    } else if (TriggerActionOf(word) == kActionTarget && !CameraLooking()) {
      if (Item* item = LevelItem(operand)) Camera.item = item;
    }
    if (IsLastFloorWord(word)) break;
  }
  if (result == kCancel) {
    // This also drops a target set in the loop above; ProcessTriggers sets it again at its end if
    // the trigger fires and the camera is fixed or heavy.
    Camera.item = nullptr;
  } else if (result == kNoneSeen && Camera.item && (Camera.item->status & kStatusLookedAt) &&
             Camera.item != Camera.last_item) {
    Camera.item = nullptr;
  }
}

// Each call uses up one frame of a running timer, so an item should ask once per frame. Timer 0
// means no limit and -1 means expired. A timer of 2 answers on for two calls, the second leaving
// -1, and off from the third. The reverse flag inverts every answer.
int IsTriggerActive(Item* item) {
  const int ok = item->flags & kItemReverse ? 0 : 1;
  if (!CodeComplete(item->flags)) return !ok;
  if (item->timer == 0) return ok;
  if (item->timer == -1) return !ok;
  if (--item->timer == 0) item->timer = -1;
  return ok;
}

void SwapFlipRooms() {
  StopAmbientSoundEffects();
  for (int r = 0; r < RoomCount; ++r) {
    const int f = Rooms[r].flipped_room;
    if (f < 0 || f >= RoomCount || f == r) continue;
    // The blocks are taken out of the old geometry before the swap and added to the new one after
    // it. Both steps walk the same item list, because the list heads return to their room numbers.
    RemoveRoomBlocks(r);
    // The geometry changes places; the items and effects stay with their room numbers. The
    // list heads are exchanged back, not copied from slot f: a copy would leave both rooms
    // holding the same lists, and flipping twice must give every room its own again.
    std::swap(Rooms[r], Rooms[f]);
    std::swap(Rooms[r].item_number, Rooms[f].item_number);
    std::swap(Rooms[r].fx_number, Rooms[f].fx_number);
    // The link travelled with the geometry, so it is handed back. If room 3 links to 7, room 3
    // keeps the link and room 7 gets -1; without that the loop would reach 7 and swap the pair
    // back.
    Rooms[r].flipped_room = Rooms[f].flipped_room;
    Rooms[f].flipped_room = -1;
    AddRoomBlocks(r);
  }
  FlipStatus = 1 - FlipStatus;
}

void RemoveRoomBlocks(int room) {
  ChangeRoomBlocks(room, 1);
}

void AddRoomBlocks(int room) {
  ChangeRoomBlocks(room, -1);
}

void TrackTrigger(int track, uint16_t setup, int trigger_kind) {
  if (track <= 1 || track >= kTrackTriggers) return;
  // Without a player the state is -1, which matches none of the states tested below.
  const int state = PlayerItem ? PlayerItem->current_anim_state : -1;
  auto played = [](int t) { return (TrackTriggerFlags[t] & kOneShotDone) != 0; };
  switch (track) {
    case 28:
      if (played(28) && state == 28) track = 29;
      break;
    case 37:
    case 41:
      if (state != 10) return;
      break;
    case 42:
      if (played(42) && state == 10) track = 43;
      break;
    case 49:
      if (state != 33) return;
      break;
    case 50:
      // Once the last music has played, standing on its trigger long enough ends the level.
      if (played(50)) {
        // This counts calls, not time, and leaving the trigger does not reset it here.
        if (++TrackTriggerCounter == 120) {
          LevelComplete = 1;
          TrackTriggerCounter = 0;
        }
      } else if (state != 55) {
        return;
      }
      break;
    default:
      break;
  }
  ApplyTrackTrigger(track, setup, trigger_kind);
}

void ApplyTrackTrigger(int track, uint16_t setup, int trigger_kind) {
  if (track < 0 || track >= kTrackTriggers) return;
  uint16_t& flags = TrackTriggerFlags[track];
  if (flags & kOneShotDone) return;
  ChangeCodeBits(flags, setup, trigger_kind);
  // Taking bits away from a track, as a second pull of a switch does, silences whatever music is
  // playing, not just this track.
  if (!CodeComplete(flags)) {
    StopMusic();
    return;
  }
  if (setup & kTriggerOneShot) flags |= kOneShotDone;
  // A track already playing is not started over, so standing on its trigger does not make it
  // stutter.
  if (track != CurrentMusic) PlayMusicTrack(static_cast<int16_t>(track));
}
