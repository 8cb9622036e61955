/*
 * Hands out and takes back numbered items and effects, and keeps the linked lists they sit in. One
 * link, next_item or next_fx, serves both the list of the record's room and the chain of unused
 * records, so a record must leave one before it joins the other; next_active forms a separate list
 * of the active ones. A spawned item goes from AllocItem to SetupItem, which puts it in its room,
 * and ActivateItem lists it as active. ChainSpareItems and ResetEffectPool must run before
 * anything can be allocated.
 */
#include "world/items.h"

#include <cstdio>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/floor.h"
#include "world/level_data.h"
#include "world/player/player.h"

Item* Items;
// Numbers below this belong to the level's own items; those from here up form the pool for spawned
// ones.
int LevelItemCount;
int16_t NextSpareItem = kNoItem;
int16_t NextActiveItem = kNoItem;

Effect* Effects;
int16_t NextFreeEffect = kNoItem;
int16_t NextActiveEffect = kNoItem;

namespace {

// Takes `number` out of a singly linked list whose links live in `link` of each record.
template <class Record>
void RemoveFromList(int16_t& head, Record* records, int16_t Record::*link, int16_t number) {
  // Walking the links themselves means the head needs no special case: taking 2 out of 5, 2, 9
  // writes 9 into the link of 5. A number not in the list changes nothing, and the removed record
  // keeps its own link.
  for (int16_t* at = &head; *at != kNoItem; at = &(records[*at].*link)) {
    if (*at == number) {
      *at = records[number].*link;
      return;
    }
  }
}

}  // namespace

void ChainSpareItems(int total) {
  NextActiveItem = kNoItem;
  // With 3 level items and a total of 6 the chain is 3, 4, 5; with no room beyond the level's
  // items it is empty.
  NextSpareItem = LevelItemCount < total ? static_cast<int16_t>(LevelItemCount) : kNoItem;
  for (int i = LevelItemCount; i < total; ++i) {
    Items[i].next_item = i + 1 < total ? static_cast<int16_t>(i + 1) : kNoItem;
  }
}

int16_t AllocItem() {
  const int16_t number = NextSpareItem;
  if (number == kNoItem) return kNoItem;
  // Clears what an earlier use left behind, since SetupItem acts on the one-shot and code bits.
  Items[number].flags = 0;
  NextSpareItem = Items[number].next_item;
  return number;
}

// Needs object_number, room_number, pos and flags filled in, and an item that is in no room list
// yet, as it is linked in here.
void SetupItem(int16_t item_number) {
  Item& item = Items[item_number];
  const ObjectType& object = ObjectTypeTable[item.object_number];
  const Anim& anim = Anims[object.anim_index];
  item.anim_number = object.anim_index;
  item.frame_number = anim.first_frame;
  item.current_anim_state = item.goal_anim_state = anim.state;
  item.required_anim_state = 0;
  item.pos.x_rot = item.pos.z_rot = 0;
  item.speed = item.fall_speed = 0;
  item.hit_points = object.hit_points;
  item.timer = 0;
  item.touch_bits = 0;
  item.mesh_bits = 0xffffffffu;
  item.data = nullptr;
  // Dropping the active bit here matters for the ActivateItem call below, which stops the game on
  // an item already marked active.
  item.status = static_cast<uint16_t>((item.status & kStatusSpare) | kStatusCollidable);
  if (item.flags & kItemOneShot) {
    SetItemStatusField(item, kItemInvisible);
    item.flags &= ~kItemOneShot;
  }
  // An item with all code bits set starts out running; the bits are traded for the reverse flag.
  if ((item.flags & kItemCodeBits) == kItemCodeBits) {
    item.flags = static_cast<uint16_t>((item.flags & ~kItemCodeBits) | kItemReverse);
    ActivateItem(item_number);
    SetItemStatusField(item, kItemActive);
  }
  Room& room = Rooms[item.room_number];
  item.next_item = room.item_number;
  room.item_number = item_number;
  // A spawned item may lie past its room's grid (a dart behind an emitter on the edge): its
  // floor is that of the nearest square until it follows the floor itself.
  item.floor = ColumnSector(room, item.pos.x, item.pos.z)->floor * kHeightStep;
  // Once the game has been finished, every item starts the next play-through twice as tough.
  if (SaveGame.game_completed) item.hit_points = static_cast<int16_t>(item.hit_points * 2);
  // Runs last, so the routine finds the item complete and linked, and may override anything set
  // above.
  if (object.initialise) object.initialise(item_number);
}

int32_t ObjectAnimEnd(int16_t object_number) {
  const ObjectType& object = ObjectTypeTable[object_number];
  // The end is exclusive: the next higher first animation of a loaded object with meshes. With
  // starts at 10, 25 and 40, the object at 10 ends at 25 and the one at 40 at AnimCount.
  int32_t end = AnimCount;
  for (const ObjectType& other : ObjectTypeTable) {
    if ((other.flags & kObjectLoaded) && other.mesh_count > 0 &&
        other.anim_index > object.anim_index && other.anim_index < end) {
      end = other.anim_index;
    }
  }
  return end;
}

void KillItem(int16_t item_number) {
  Item& item = Items[item_number];
  RemoveFromList(NextActiveItem, Items, &Item::next_active, item_number);
  // Must come before next_item is reused for the spare chain below, or the room's list would run
  // on into the spare items.
  UnlinkItemFromRoom(item_number);
  // The guns must not keep aiming at what is gone.
  if (Player.target == &item) Player.target = nullptr;
  // A creature that ends here gives its AI slot back.
  if (CreatureSlotOf(&item) != nullptr) DisableCreatureAI(item_number);
  if (item_number < LevelItemCount) {
    // A level item is only marked, and its number is not handed out again.
    item.flags |= kItemKilled;
  } else {
    item.next_item = NextSpareItem;
    NextSpareItem = item_number;
  }
}

void ActivateItem(int16_t item_number) {
  Item& item = Items[item_number];
  if (!ObjectTypeTable[item.object_number].control) {
    SetItemStatusField(item, kItemInactive);
    return;
  }
  // Linking an item twice would close the active list into a circle, so this ends the game
  // instead.
  if (item.status & kStatusActive) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "Item(%d)(Obj%d) already Active\n",
                  item_number, item.object_number);
    FatalExit(MessageBuffer);
  }
  item.status |= kStatusActive;
  item.next_active = NextActiveItem;
  NextActiveItem = item_number;
}

// The item stays in its room's list; only the active list loses it.
void DeactivateItem(int16_t item_number) {
  Item& item = Items[item_number];
  if (!(item.status & kStatusActive)) FatalExit("Item already deactive\n");
  item.status &= ~kStatusActive;
  RemoveFromList(NextActiveItem, Items, &Item::next_active, item_number);
}

void UnlinkItemFromRoom(int16_t item_number) {
  Room& room = Rooms[Items[item_number].room_number];
  RemoveFromList(room.item_number, Items, &Item::next_item, item_number);
}

void MoveItemToRoom(int16_t item_number, int16_t room_number) {
  // Has to come first, because the unlinking looks in the room that room_number still names.
  UnlinkItemFromRoom(item_number);
  Item& item = Items[item_number];
  item.room_number = room_number;
  item.next_item = Rooms[room_number].item_number;
  Rooms[room_number].item_number = item_number;
}

void FollowFloor(int16_t item_number) {
  Item& item = Items[item_number];
  // FindSector changes this copy, which leaves the item's own room number intact until
  // MoveItemToRoom has used it.
  int16_t room = item.room_number;
  const Sector* sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
  if (room != item.room_number) MoveItemToRoom(item_number, room);
  item.floor = GetHeight(sector, item.pos.x, item.pos.y, item.pos.z);
}

int16_t SpawnItemAt(int16_t source_item, int16_t object_number) {
  // Nothing is made of a kind the level did not load: it has no figure to set up.
  if (!(ObjectTypeTable[object_number].flags & kObjectLoaded)) return kNoItem;
  const int16_t number = AllocItem();
  if (number == kNoItem) return kNoItem;
  Item& item = Items[number];
  const Item& source = Items[source_item];
  item.object_number = object_number;
  item.room_number = source.room_number;
  item.pos = source.pos;
  // Clears the x and z rotations just copied, so only the heading of the source survives. Shade
  // and status are set afterwards and so win over the initialise routine.
  SetupItem(number);
  item.shade = 4096;
  SetItemStatusField(item, kItemInactive);
  return number;
}

// Reaches only items linked into a room, and changes nothing but the kind: animation and hit
// points stay as they were.
int ReplaceObjectKind(int16_t old_object, int16_t new_object) {
  int changed = 0;
  for (int r = 0; r < RoomCount; ++r) {
    for (int16_t i = Rooms[r].item_number; i != kNoItem; i = Items[i].next_item) {
      if (Items[i].object_number == old_object) {
        Items[i].object_number = new_object;
        ++changed;
      }
    }
  }
  return changed;
}

void ResetEffectPool() {
  NextActiveEffect = kNoItem;
  NextFreeEffect = 0;
  for (int i = 0; i < kNumberEffects; ++i) {
    Effects[i].next_fx = i + 1 < kNumberEffects ? static_cast<int16_t>(i + 1) : kNoItem;
  }
}

int16_t AllocEffect(int16_t room_number) {
  const int16_t number = NextFreeEffect;
  if (number == kNoItem) return kNoItem;
  Effect& fx = Effects[number];
  // The free chain's link must be read before next_fx is overwritten with the room's link.
  NextFreeEffect = fx.next_fx;
  fx.room_number = room_number;
  fx.next_fx = Rooms[room_number].fx_number;
  Rooms[room_number].fx_number = number;
  fx.next_active = NextActiveEffect;
  NextActiveEffect = number;
  return number;
}

void FreeEffect(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  // Both lists are left before next_fx becomes the free chain's link; room_number must still name
  // the room that holds the effect.
  RemoveFromList(NextActiveEffect, Effects, &Effect::next_active, fx_number);
  RemoveFromList(Rooms[fx.room_number].fx_number, Effects, &Effect::next_fx, fx_number);
  fx.next_fx = NextFreeEffect;
  NextFreeEffect = fx_number;
}

// The active list is untouched, so the effect keeps its place there.
void MoveEffectToRoom(int16_t fx_number, int16_t room_number) {
  Effect& fx = Effects[fx_number];
  RemoveFromList(Rooms[fx.room_number].fx_number, Effects, &Effect::next_fx, fx_number);
  fx.room_number = room_number;
  fx.next_fx = Rooms[room_number].fx_number;
  Rooms[room_number].fx_number = fx_number;
}
