/*
 * Builds a one-hall level for the trap tests and drives its items and effects by direct calls
 * instead of whole game frames. Load comes first, since it sets up the global tables that the
 * static helpers work on. A test usually adds items in the edit callback, turns on an item's
 * trigger, starts it, runs its control some number of times and then looks through the active
 * effects.
 */
#include "tests/world/traps/trap_level.h"

#include "platform/game_system.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"

namespace testsupport {

bool TrapLevel::Load(const Edit& edit) {
  tools::LevelDescription level = LevelOfRooms({WalledRoom(0, 0, 10, 10, 0, -16)});
  if (edit) edit(level);
  if (!level_.Load(level)) return false;
  effects_.assign(kNumberEffects, Effect{});
  // The global points into this object's own vector, so the effects last no longer than the
  // TrapLevel that loaded them.
  Effects = effects_.data();
  ResetEffectPool();
  // With the pool reset, a room's old list head would name a free slot, so the lists are emptied
  // too.
  for (int r = 0; r < RoomCount; ++r) Rooms[r].fx_number = kNoItem;
  return true;
}

int16_t TrapLevel::AddItem(tools::LevelDescription& level, int16_t object, int xi, int zi,
                           int32_t y, int16_t heading) {
  // The shade is copied from item 0, so the level must already hold an item.
  level.items.push_back(ItemRecord{object, 0, SquareMiddle(0, xi), y, SquareMiddle(0, zi),
                                   heading, level.items[0].shade, 0});
  return static_cast<int16_t>(level.items.size() - 1);
}

void TrapLevel::Trigger(int16_t item_number, bool on) {
  Item& item = Items[item_number];
  // Flags outside the code bits are kept.
  item.flags = static_cast<uint16_t>((item.flags & ~kItemCodeBits) | (on ? kItemCodeBits : 0));
  item.timer = 0;
}

void TrapLevel::Start(int16_t item_number) {
  SetItemStatusField(Items[item_number], kItemActive);
  // An item whose active bit is already set is not activated a second time.
  if (!(Items[item_number].status & kStatusActive)) ActivateItem(item_number);
}

bool TrapLevel::OnActiveList(int16_t item_number) {
  for (int16_t i = NextActiveItem; i != kNoItem; i = Items[i].next_active) {
    if (i == item_number) return true;
  }
  return false;
}

void TrapLevel::Control(int16_t item_number, int count) {
  const ControlRoutine control = ObjectTypeTable[Items[item_number].object_number].control;
  // The list is checked before each call, because a control may take its own item off it.
  for (int i = 0; i < count && OnActiveList(item_number); ++i) control(item_number);
}

void TrapLevel::EffectControls() {
  for (int16_t f = NextActiveEffect; f != kNoItem;) {
    // The link is read first, as the control may free this effect.
    const int16_t next = Effects[f].next_active;
    const ControlRoutine control = ObjectTypeTable[Effects[f].object_number].control;
    if (control) control(f);
    f = next;
  }
}

std::vector<int16_t> TrapLevel::EffectsOf(int16_t object) {
  std::vector<int16_t> found;
  for (int16_t f = NextActiveEffect; f != kNoItem; f = Effects[f].next_active) {
    if (Effects[f].object_number == object) found.push_back(f);
  }
  return found;
}

int TrapLevel::CountEffects(int16_t object) {
  return static_cast<int>(EffectsOf(object).size());
}

std::vector<int32_t> TrapLevel::Draws(int32_t seed, int count) {
  SeedControlRandom(seed);
  std::vector<int32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(NextControlRandom());
  SeedControlRandom(seed);
  return draws;
}

CollisionRecord TrapLevel::PlayerRecord() {
  CollisionRecord coll{};
  coll.radius = 100;
  coll.flags = kEnableBaddiePush | kEnableSpaz;
  return coll;
}

}  // namespace testsupport
