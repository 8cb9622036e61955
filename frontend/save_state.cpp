#include "frontend/save_state.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "frontend/inventory.h"
#include "platform/game_system.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/blocks.h"
#include "world/objects/double.h"
#include "world/objects/keyholes.h"
#include "world/objects/pickups.h"
#include "world/player/gun_kinds.h"
#include "world/player/player.h"
#include "world/player/weapons.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace {

// The groups an object type's save flags ask for, in the order they are kept.
template <class Io, class S>
void ItemFields(Io& io, S& s, uint16_t object_flags) {
  if (object_flags & kObjectSavePosition) {
    io.I32(s.pos.x);
    io.I32(s.pos.y);
    io.I32(s.pos.z);
    io.U16(s.pos.x_rot);
    io.U16(s.pos.y_rot);
    io.U16(s.pos.z_rot);
    io.I16(s.room_number);
    io.I16(s.speed);
    io.I16(s.fall_speed);
  }
  if (object_flags & kObjectSaveAnim) {
    io.I16(s.current_anim_state);
    io.I16(s.goal_anim_state);
    io.I16(s.required_anim_state);
    io.I16(s.anim_number);
    io.I16(s.frame_number);
  }
  if (object_flags & kObjectSaveHitPoints) io.I16(s.hit_points);
  if (object_flags & kObjectSaveFlags) {
    io.U16(s.packed_flags);
    io.I16(s.timer);
    if (object_flags & kObjectIntelligent) {
      io.I16(s.creature.head_rotation);
      io.I16(s.creature.neck_rotation);
      io.I16(s.creature.maximum_turn);
      io.U16(s.creature.flags);
      io.U8(s.creature.mood);
    }
  }
}

uint16_t SaveFlagsOf(int item_number) {
  return ObjectTypeTable[Items[item_number].object_number].flags;
}

// The whole picture in the order it is kept; `state` is sized for the level beforehand.
template <class Io, class S>
void StateFields(Io& io, S& state) {
  io.I32(state.flip_status);
  for (auto& group : state.flip_groups) io.U8(group);
  for (auto& flags : state.camera_flags) io.U16(flags);
  for (size_t i = 0; i < state.items.size(); ++i) {
    ItemFields(io, state.items[i], SaveFlagsOf(static_cast<int>(i)));
  }
  io.Bytes(state.player);
  io.I32(state.flip_effect);
  io.I32(state.flip_effect_timer);
}

struct WriteIo {
  ByteWriter& w;
  void U8(uint8_t v) { w.U8(v); }
  void I16(int16_t v) { w.I16(v); }
  void U16(uint16_t v) { w.U16(v); }
  void I32(int32_t v) { w.I32(v); }
  void Bytes(const PlayerImage& image) { w.Bytes(image); }
};

struct ReadIo {
  ByteReader& r;
  void U8(uint8_t& v) { v = r.U8(); }
  void I16(int16_t& v) { v = r.I16(); }
  void U16(uint16_t& v) { v = r.U16(); }
  void I32(int32_t& v) { v = r.I32(); }
  void Bytes(PlayerImage& image) { r.Bytes(image.data(), image.size()); }
};

// The flags word as kept: the item's status packed into its unused low byte.
uint16_t PackedFlags(const Item& item) {
  uint16_t packed = static_cast<uint16_t>(item.flags & 0xff00);
  packed |= item.status & (kStatusActive | kStatusFieldMask | kStatusGravity);
  if (item.status & kStatusCollidable) packed |= kPackedCollidable;
  return packed;
}

SavedState CaptureState() {
  SavedState state;
  state.flip_status = FlipStatus;
  for (int g = 0; g < kFlipGroups; ++g) {
    state.flip_groups[g] = static_cast<uint8_t>(FlipGroupFlags[g] >> 8);
  }
  for (int32_t c = 0; c < LevelCameraCount; ++c)
    state.camera_flags.push_back(LevelCameras[c].flags);
  for (int i = 0; i < LevelItemCount; ++i) {
    const Item& item = Items[i];
    SavedItem s;
    s.pos = item.pos;
    s.room_number = item.room_number;
    s.speed = item.speed;
    s.fall_speed = item.fall_speed;
    s.current_anim_state = item.current_anim_state;
    s.goal_anim_state = item.goal_anim_state;
    s.required_anim_state = item.required_anim_state;
    s.anim_number = item.anim_number;
    s.frame_number = item.frame_number;
    s.hit_points = item.hit_points;
    s.packed_flags = PackedFlags(item);
    s.timer = item.timer;
    // A creature without a slot has no AI record: it saves zeros.
    if (const CreatureSlot* slot = CreatureSlotOf(&item)) {
      s.creature.head_rotation = slot->head_rotation;
      s.creature.neck_rotation = slot->neck_rotation;
      s.creature.maximum_turn = slot->maximum_turn;
      s.creature.flags = slot->flags;
      s.creature.mood = slot->mood;
    }
    state.items.push_back(s);
  }
  state.player = EncodePlayerData(Player);
  state.flip_effect = RunningFlipEffect;
  state.flip_effect_timer = FlipEffectTimer;
  return state;
}

// A state number the level's animations know, or 0 (no state asked for).
bool KnownState(int16_t state) {
  if (state == 0) return true;
  for (int32_t a = 0; a < AnimCount; ++a) {
    if (Anims[a].state == state) return true;
  }
  for (int32_t c = 0; c < AnimChangeCount; ++c) {
    if (AnimChanges[c].goal_state == state) return true;
  }
  return false;
}

bool BoxOrNone(int16_t box) {
  return box == -1 || (box >= 0 && box < BoxCount);
}

// Which room's grid each room number has once the saved map is back: a flipped map trades
// each room's geometry for its flip room's, as the flip itself does.
std::vector<int> GridRooms(bool flipped) {
  std::vector<int> grid(static_cast<size_t>(RoomCount));
  std::iota(grid.begin(), grid.end(), 0);
  if (!flipped) return grid;
  std::vector<int> flip(grid.size());
  for (int r = 0; r < RoomCount; ++r) flip[r] = Rooms[r].flipped_room;
  for (int r = 0; r < RoomCount; ++r) {
    const int f = flip[r];
    if (f < 0 || f >= RoomCount || f == r) continue;
    std::swap(grid[r], grid[f]);
    flip[f] = -1;
  }
  return grid;
}

bool InsideGrid(const Room& room, int32_t x, int32_t z) {
  const int64_t xi = (int64_t{x} - room.x) >> kSectorShift;
  const int64_t zi = (int64_t{z} - room.z) >> kSectorShift;
  return xi >= 0 && xi < room.x_sectors && zi >= 0 && zi < room.z_sectors;
}

bool OwnsAnim(int16_t object_number, int32_t anim) {
  const ObjectType& object = ObjectTypeTable[object_number];
  return (object.flags & kObjectLoaded) && anim >= object.anim_index &&
         anim < ObjectAnimEnd(object_number);
}

// An item runs its own object's animations, and those its routines hand it: the player the
// scenes of the alternate body, the double the player's, an amphibian its other form's (the
// form it had is not kept).
bool RunsAnim(int16_t object_number, int32_t anim) {
  if (OwnsAnim(object_number, anim)) return true;
  switch (object_number) {
    case kPlayerObject:
      return OwnsAnim(kAlternateBodyObject, anim);
    case kDoubleObject:
      return OwnsAnim(kPlayerObject, anim);
    default:
      break;
  }
  const int16_t other = OtherAmphibianForm(object_number);
  return other != object_number && OwnsAnim(other, anim);
}

bool ItemFits(const SavedItem& s, int16_t object_number, uint16_t object_flags,
              const std::vector<int>& grid_rooms) {
  const uint16_t creature_bytes = kObjectSaveFlags | kObjectIntelligent;
  if ((object_flags & creature_bytes) == creature_bytes && s.creature.mood > kMoodStalk) {
    return false;
  }
  if (object_flags & kObjectSavePosition) {
    if (s.room_number < 0 || s.room_number >= RoomCount) return false;
    if (!InsideGrid(Rooms[grid_rooms[s.room_number]], s.pos.x, s.pos.z)) return false;
  }
  if (object_flags & kObjectSaveAnim) {
    if (s.anim_number < 0 || s.anim_number >= AnimCount) return false;
    if (!RunsAnim(object_number, s.anim_number)) return false;
    const Anim& anim = Anims[s.anim_number];
    if (s.frame_number < anim.first_frame || s.frame_number > anim.last_frame) return false;
    if (!StatesAreData(object_number) &&
        (!KnownState(s.current_anim_state) || !KnownState(s.goal_anim_state) ||
         !KnownState(s.required_anim_state))) {
      return false;
    }
  }
  return true;
}

bool MeshKnown(int32_t mesh) {
  return std::find(MeshPointers, MeshPointers + MeshPointerCount, mesh) !=
         MeshPointers + MeshPointerCount;
}

bool Within(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

// The last arm frame a gun kind's animations reach; with no gun in use the arms may still
// hold the last frame of the one put away.
int32_t LastArmFrame(int16_t gun_type) {
  const int32_t shotgun = kShotgunLowerEnd - 1;
  int32_t hand_guns = 0;
  for (const int16_t kind : {kGunPistols, kGunMagnums, kGunUzis}) {
    if (gun_type == kind) return kPistolRecoil + WeaponTable[kind].recoil_frame - 1;
    hand_guns = std::max(hand_guns, kPistolRecoil + WeaponTable[kind].recoil_frame - 1);
  }
  return gun_type == kGunShotgun ? shotgun : std::max(shotgun, hand_guns);
}

bool ArmFits(const ArmState& arm, int16_t gun_type) {
  int32_t longest_flash = 0;
  for (const WeaponInfo& weapon : WeaponTable) {
    longest_flash = std::max<int32_t>(longest_flash, weapon.flash_time);
  }
  return Within(arm.frame_base, 0, FrameWordCount - 1) &&
         Within(arm.frame_number, 0, LastArmFrame(gun_type)) && Within(arm.lock, 0, 1) &&
         Within(arm.flash, 0, longest_flash);
}

// The pistols' rounds are set to 1000 before every shot, so any count of them will do.
bool AmmoFits(const AmmoRecord& ammo, bool pistols) {
  return (pistols || ammo.ammo >= 0) && ammo.hits >= 0 && ammo.misses >= 0;
}

// Every number of the player's record the game reads as a kind, a count or a place must be
// one the game itself can reach.
bool PlayerFits(const PlayerImage& image) {
  PlayerData data = Player;
  DecodePlayerData(image, &data);
  if (data.item_number != Player.item_number) return false;
  if (!Within(data.gun_type, kGunNone, kLargestGunType) ||
      !Within(data.request_gun_type, kGunNone, kLargestGunType) ||
      !Within(data.gun_status, kHandsFree, kGunReady) ||
      !Within(data.water_status, kOnLand, kAtSurface)) {
    return false;
  }
  // Any hit direction is drawn: above 3 as direction 0, below 0 as no hit.
  if (!Within(data.hit_frame, 0, kMaxHitFrame) || !Within(data.air, -1, kFullAir) ||
      data.death_count < 0) {
    return false;
  }
  if (!std::all_of(std::begin(data.meshes), std::end(data.meshes), MeshKnown)) return false;
  if (!ArmFits(data.left_arm, data.gun_type) || !ArmFits(data.right_arm, data.gun_type)) {
    return false;
  }
  for (const AmmoRecord* ammo :
       {&data.pistol_ammo, &data.magnum_ammo, &data.uzi_ammo, &data.shotgun_ammo}) {
    if (!AmmoFits(*ammo, ammo == &data.pistol_ammo)) return false;
  }
  return BoxOrNone(data.path.required_box) && BoxOrNone(data.path.head) &&
         BoxOrNone(data.path.tail);
}

bool Carried(int16_t object_number) {
  return CountInventoryItem(object_number) > 0;
}

void SpawnIfNotCarried(int16_t item_number, int16_t object_number) {
  if (!Carried(object_number)) SpawnItemAt(item_number, object_number);
}

// Bosses drop what they carried as spawned items, which a save does not keep.
void RestoreBossDrops(int16_t item_number) {
  const Item& item = Items[item_number];
  if (item.hit_points > 0) return;
  switch (item.object_number) {
    case 28:
      if (!(item.flags & kItemOneShot)) return;
      if (CountInventoryItem(143) == 1) {
        for (const int16_t drop : {86, 144, 129}) SpawnItemAt(item_number, drop);
      }
      TrackTriggerFlags[55] |= 0x100;
      return;
    case 30:
      SpawnIfNotCarried(item_number, 87);
      return;
    case 31:
      SpawnIfNotCarried(item_number, 86);
      TrackTriggerFlags[52] |= 0x100;
      return;
    case 32:
      SpawnIfNotCarried(item_number, 85);
      TrackTriggerFlags[51] |= 0x100;
      return;
    case 27:
      TrackTriggerFlags[53] |= 0x100;
      return;
    default:
      return;
  }
}

// The creature gets a slot and its kept record; without a slot the record is dropped.
void RestoreCreature(int16_t item_number, const SavedItem& s) {
  UnpauseBaddie(item_number, 1);
  CreatureSlot* slot = CreatureSlotOf(&Items[item_number]);
  if (slot == nullptr) return;
  slot->head_rotation = s.creature.head_rotation;
  slot->neck_rotation = s.creature.neck_rotation;
  slot->maximum_turn = s.creature.maximum_turn;
  slot->flags = s.creature.flags;
  slot->mood = s.creature.mood;
}

void RestoreFlags(int16_t item_number, const SavedItem& s, uint16_t object_flags) {
  Item& item = Items[item_number];
  item.flags = s.packed_flags;
  item.timer = s.timer;
  if (item.flags & kItemKilled) {
    KillItem(item_number);
    SetItemStatusField(item, kItemDeactivated);
  } else {
    if ((s.packed_flags & kPackedActive) && !(item.status & kStatusActive)) {
      ActivateItem(item_number);
      if (object_flags & kObjectIntelligent) RestoreCreature(item_number, s);
    }
    SetItemStatusField(item, static_cast<uint16_t>((s.packed_flags >> kPackedStatusShift) & 3));
    if (s.packed_flags & kPackedGravity) item.status |= kStatusGravity;
    if (!(s.packed_flags & kPackedCollidable)) item.status &= ~kStatusCollidable;
  }
  item.flags &= 0xff00;
}

// What the status of some kinds stands for beyond the item itself: a used puzzle hole shows
// its piece, a pick-up taken and triggered lies in no room, and a burst creature container
// keeps only its base.
void RestoreByKind(int16_t item_number) {
  Item& item = Items[item_number];
  const ObjectType& type = ObjectTypeTable[item.object_number];
  const uint16_t status = ItemStatusField(item);
  if (type.collision == PuzzleHoleCollision &&
      (status == kItemActive || status == kItemDeactivated)) {
    item.object_number = FilledPuzzleHole(item.object_number);
  } else if (type.collision == PickupCollision && status == kItemDeactivated) {
    UnlinkItemFromRoom(item_number);
  } else if (type.control == CreatureContainerControl && status == kItemDeactivated) {
    // Mesh bits are not kept: a burst container shows only its base again.
    item.mesh_bits = kBurstContainerMeshes;
    item.status &= ~kStatusCollidable;
  }
}

// A block's raised floor comes out at its level-file square before the item is restored and
// goes back at its saved square after, unless it was saved on the move. An invisible
// movable block raised nothing when the level set it up, so it has nothing to take out.
void TakeOutBlockFloor(Item& item) {
  const ControlRoutine control = ObjectTypeTable[item.object_number].control;
  if (control == MovableBlockControl && ItemStatusField(item) != kItemInvisible) {
    ChangeSectorFloor(&item, kMovableBlockHeight);
  } else if (control == RaisingBlockControl) {
    ChangeSectorFloor(&item, kRaisingBlockHeight);
  }
}

void PutBackBlockFloor(Item& item) {
  const ControlRoutine control = ObjectTypeTable[item.object_number].control;
  if (control == MovableBlockControl && ItemStatusField(item) == kItemInactive) {
    ChangeSectorFloor(&item, -kMovableBlockHeight);
  } else if (control == RaisingBlockControl && item.current_anim_state != kRaisingBlockMoving) {
    ChangeSectorFloor(&item, -kRaisingBlockHeight);
  }
}

void RestoreItem(int16_t item_number, const SavedItem& s) {
  Item& item = Items[item_number];
  const uint16_t object_flags = SaveFlagsOf(item_number);
  TakeOutBlockFloor(item);
  if (object_flags & kObjectSavePosition) {
    item.pos = s.pos;
    item.speed = s.speed;
    item.fall_speed = s.fall_speed;
    if (item.room_number != s.room_number) MoveItemToRoom(item_number, s.room_number);
    if (ObjectTypeTable[item.object_number].shadow_size != 0) {
      int16_t room = item.room_number;
      const Sector* sector = FindSector(item.pos.x, item.pos.y, item.pos.z, &room);
      item.floor = GetHeight(sector, item.pos.x, item.pos.y, item.pos.z);
    }
  }
  if (object_flags & kObjectSaveAnim) {
    item.current_anim_state = s.current_anim_state;
    item.goal_anim_state = s.goal_anim_state;
    item.required_anim_state = s.required_anim_state;
    item.anim_number = s.anim_number;
    item.frame_number = s.frame_number;
  }
  if (object_flags & kObjectSaveHitPoints) item.hit_points = s.hit_points;
  if (object_flags & kObjectSaveFlags) {
    RestoreFlags(item_number, s, object_flags);
    RestoreByKind(item_number);
  }
  PutBackBlockFloor(item);
  RestoreBossDrops(item_number);
}

void RestorePlayer(const PlayerImage& image) {
  PathNode* const nodes = Player.path.node;
  DecodePlayerData(image, &Player);
  Player.path.node = nodes;
  // A blow's source is not kept, so the blow itself ends with the save.
  Player.hit_effect_source = nullptr;
  Player.hit_effect_count = 0;
  Player.target = nullptr;
  Player.path.target_box = -1;
}

SavedState SizedForLevel() {
  SavedState state;
  state.camera_flags.resize(static_cast<size_t>(std::max(LevelCameraCount, 0)));
  state.items.resize(static_cast<size_t>(std::max(LevelItemCount, 0)));
  return state;
}

}  // namespace

void WriteSavedState(uint8_t* buffer) {
  std::memset(buffer, 0, kSaveStateBytes);
  SavedState state = CaptureState();
  ByteWriter writer;
  WriteIo io{writer};
  StateFields(io, state);
  if (writer.size() >= static_cast<size_t>(kSaveStateBytes)) {
    FatalExit("FATAL: Savegame is too big to fit in buffer");
  }
  std::copy(writer.bytes().begin(), writer.bytes().end(), buffer);
}

bool ReadSavedState(const uint8_t* buffer, SavedState* state) {
  SavedState read = SizedForLevel();
  ByteReader reader(buffer, kSaveStateBytes);
  ReadIo io{reader};
  StateFields(io, read);
  if (!reader.ok()) return false;
  const std::vector<int> grid_rooms = GridRooms(read.flip_status != 0);
  for (size_t i = 0; i < read.items.size(); ++i) {
    if (!ItemFits(read.items[i], Items[i].object_number, SaveFlagsOf(static_cast<int>(i)),
                  grid_rooms)) {
      return false;
    }
  }
  if (!PlayerFits(read.player)) return false;
  if (read.flip_effect < -1 || read.flip_effect >= kFlipEffectCount) return false;
  *state = std::move(read);
  return true;
}

void ApplySavedState(const SavedState& state) {
  if (state.flip_status != 0) SwapFlipRooms();
  for (int g = 0; g < kFlipGroups; ++g) FlipGroupFlags[g] = state.flip_groups[g] << 8;
  for (size_t c = 0; c < state.camera_flags.size(); ++c)
    LevelCameras[c].flags = state.camera_flags[c];
  for (size_t i = 0; i < state.items.size(); ++i) {
    RestoreItem(static_cast<int16_t>(i), state.items[i]);
  }
  RestorePlayer(state.player);
  RunningFlipEffect = state.flip_effect;
  FlipEffectTimer = state.flip_effect_timer;
}
