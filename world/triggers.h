// Triggers and the flip map: running the trigger entries of the floor data, whether an
// activated item counts as triggered, swapping the flip rooms and the music triggers.
#pragma once

#include <cstdint>

#include "world/level_types.h"

inline constexpr int kFlipGroups = 10;
inline constexpr int kTrackTriggers = 64;

extern int32_t FlipGroupFlags[kFlipGroups];  // bits 9-13 activation bits, bit 8 one-shot done
extern int FlipStatus;                       // 0 the normal map, 1 flipped
extern uint16_t TrackTriggerFlags[kTrackTriggers];  // bits 9-13 activation, bit 8 played once
extern int16_t TrackTriggerCounter;

// Trigger kinds, from the trigger entry's function word.
enum TriggerKind : int {
  kTriggerPlain = 0,
  kTriggerOnFloor = 1,
  kTriggerSwitch = 2,
  kTriggerKey = 3,
  kTriggerPickup = 4,
  kTriggerMoved = 5,
  kTriggerOffOnFloor = 6,
  kTriggerArmed = 7,
  kTriggerInert = 8,
};

// Runs the entry GetHeight left in LastTriggerEntry; `moved` is 0 for the player and
// non-zero for a moved object.
void ProcessTriggers(uint16_t* entry, int moved);
// 1 while the item counts as triggered; a timed item counts down one call at a time.
int IsTriggerActive(Item* item);
void RefreshTriggerCamera(int trigger_kind, uint16_t* actions);
void SwapFlipRooms();
void RemoveRoomBlocks(int room);
void AddRoomBlocks(int room);
void TrackTrigger(int track, uint16_t setup, int trigger_kind);
void ApplyTrackTrigger(int track, uint16_t setup, int trigger_kind);
