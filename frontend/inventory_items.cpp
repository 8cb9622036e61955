// The ring objects' records and the two lists of carried objects.
#include <array>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "render/screen_draw.h"
#include "world/items.h"
#include "world/player/player.h"

namespace {

constexpr uint32_t kAllMeshes = 0xFFFFFFFF;

// The values that differ from one ring object to another. Record stores the tilt, rotations and
// shifts in the _selected fields.
struct Pose {
  int16_t frame_count, open_frame, tilt, x_rot, y_rot;
  int32_t y_trans, z_trans;
  uint32_t meshes;
};

// Fills the fields in the order InventoryItem declares them, so a change to that struct must be
// matched here. Frames, tilt, rotations and shifts in current use start at 0, animation direction
// and speed start at 1, and one mesh mask serves as both default_meshes and meshes_drawn.
constexpr InventoryItem Record(const char* name, int16_t object, int16_t position, Pose p) {
  return InventoryItem{name,      object,   p.frame_count,
                       0,         0,        p.open_frame,
                       1,         1,        0,
                       p.tilt,    0,        p.x_rot,
                       0,         p.y_rot,  0,
                       p.y_trans, 0,        p.z_trans,
                       0,         p.meshes, p.meshes,
                       position,  nullptr};
}

constexpr Pose kGunPose{12, 11, 3200, -3808, 0, 0, 296, kAllMeshes};
constexpr Pose kAmmoPose{1, 0, 3200, -3808, 0, 0, 296, kAllMeshes};
constexpr Pose kKeyPose{1, 0, 7200, -4352, 0, 0, 256, kAllMeshes};

// Record order: the items, the keys, then the options.
constexpr std::array<InventoryItem, 30> kBuiltInItems = {
    Record("Compass", kCompassObject, 0, {25, 10, 4352, -8192, 0, 0, 456, 0x5}),
    Record("Pistols", kPistolsOption, 1, kGunPose),
    Record("Shotgun", kShotgunOption, 2, {13, 12, 3200, 0, -8192, 0, 296, kAllMeshes}),
    Record("Magnums", kMagnumsOption, 3, kGunPose),
    Record("Uzis", kUzisOption, 4, {13, 12, 3200, -3808, 0, 0, 296, kAllMeshes}),
    Record("Pistol Clips", kPistolClipsOption, 1, kAmmoPose),
    Record("Shotgun Shells", kShotgunShellsOption, 2, kAmmoPose),
    Record("Magnum Clips", kMagnumClipsOption, 3, kAmmoPose),
    Record("Uzi Clips", kUziClipsOption, 4, kAmmoPose),
    Record("Grenade", kGrenadeOption, 5, {15, 14, 5024, 0, 0, 0, 368, kAllMeshes}),
    Record("Large Medi Pack", kLargeMedipackOption, 6,
           {20, 19, 3616, -8160, -4096, 0, 352, kAllMeshes}),
    Record("Small Medi Pack", kSmallMedipackOption, 7,
           {26, 25, 4032, -7296, -4096, 0, 216, kAllMeshes}),
    Record("Lead Bar", kLeadBarOption, 100, {1, 0, 3616, -8160, -4096, 0, 352, kAllMeshes}),
    Record("Key", 133, 101, kKeyPose),
    Record("Key", 134, 102, kKeyPose),
    Record("Key", 135, 103, kKeyPose),
    Record("Key", 136, 104, kKeyPose),
    Record("Puzzle", 117, 105, kKeyPose),
    Record("Puzzle", 116, 106, kKeyPose),
    Record("Puzzle", 115, 107, kKeyPose),
    Record("Puzzle", 114, 108, kKeyPose),
    Record("Sun Disc", kArtefactOption, 109, kKeyPose),
    Record("Pickup", 149, 110, kKeyPose),
    Record("Pickup", 148, 111, kKeyPose),
    Record("Game", kPassportClosedObject, 0, {30, 14, 4640, -4320, 0, 0, 384, 0x13}),
    Record("Detail Levels", kDetailObject, 1, {1, 0, 4224, -6720, 0, 0, 424, kAllMeshes}),
    Record("Sound", kSoundObject, 2, {1, 0, 4832, -2336, 0, 0, 368, kAllMeshes}),
    Record("Controls", kControlsObject, 3, {1, 0, 5504, -12288, 0, 0, 352, kAllMeshes}),
    Record("Gamma", kGammaObject, 4, {1, 0, 3904, 0, 0, 0, 440, kAllMeshes}),
    // Named by the training level's title.
    Record(nullptr, kTrainingObject, 5, {1, 0, 4640, -4320, 0, 0, 384, kAllMeshes}),
};

// The working copy of the built-in records. The rings point straight into this array, so a reset
// assigns over it in place and leaves those pointers good.
std::array<InventoryItem, kBuiltInItems.size()> RingRecords = kBuiltInItems;

// Each pick-up object with the ring object it gives.
struct PickupRow {
  int16_t pickup;
  int16_t ring;
};
// Ring objects stand here as their own pick-ups too, so callers may pass either number: 85 and 100
// both give the shotgun, 100. The compass and the pistol clips (103) have no row, so adding,
// removing or counting them by number gives 0.
constexpr PickupRow kPickups[] = {
    {84, 99},   {99, 99},   {85, 100},  {100, 100}, {86, 101},  {101, 101}, {87, 102},  {102, 102},
    {89, 104},  {104, 104}, {90, 105},  {105, 105}, {91, 106},  {106, 106}, {92, 107},  {107, 107},
    {94, 109},  {109, 109}, {93, 108},  {108, 108}, {126, 127}, {127, 127}, {129, 133}, {133, 133},
    {130, 134}, {134, 134}, {131, 135}, {135, 135}, {132, 136}, {136, 136}, {113, 117}, {117, 117},
    {112, 116}, {116, 116}, {111, 115}, {115, 115}, {110, 114}, {114, 114}, {143, 150}, {144, 150},
    {150, 150}, {142, 149}, {149, 149}, {141, 148}, {148, 148},
};

// Per-level names of puzzle items 1-4, pick-ups 1-2 and keys 1-4, by ring object.
constexpr int16_t kNamedKinds[10] = {117, 116, 115, 114, 149, 148, 133, 134, 135, 136};
// One level's names, in the order of kNamedKinds: on level 2, object 134 is at index 7 there,
// which gives "Gate Key".
struct LevelNames {
  int level;
  const char* names[10];
};
constexpr LevelNames kLevelNames[] = {
    {1, {"Ice Shard", "", "", "", "Map Scrap", "", "Iron Key", "", "", ""}},
    {2, {"Wolf Fang", "Moon Stone", "", "", "", "", "Rusty Key", "Gate Key", "", ""}},
    {3, {"Cloister Seal", "", "", "", "Prayer Wheel", "", "Chapel Key", "Vault Key", "", ""}},
    {6, {"Tide Gear", "", "", "", "", "", "Sluice Key", "", "", ""}},
    {8, {"Salt Crystal", "Lamp Oil", "", "", "", "", "Mine Key", "", "", ""}},
    {14, {"Ankh", "Scarab", "Eye of Ra", "", "Papyrus", "", "Sun Key", "Moon Key", "", ""}},
};

// The passport has one record, under its closed number, so the open number is changed to that
// before the search. The pointer returned leads into RingRecords, and changes made through it last
// until ResetInventoryItems.
InventoryItem* FindRecord(int16_t ring_object) {
  if (ring_object == kPassportObject) ring_object = kPassportClosedObject;
  for (InventoryItem& item : RingRecords) {
    if (item.object_number == ring_object) return &item;
  }
  return nullptr;
}

void ResetList(RingList& list) {
  list = RingList{};
  list.spare = -1;
}

// The index in the list of a ring object, or -1.
int IndexIn(const RingList& list, int ring_object) {
  // Entries from count upwards hold null pointers, so the search must stop at count.
  for (int i = 0; i < list.count; ++i) {
    if (list.items[i]->object_number == ring_object) return i;
  }
  return -1;
}

// A gun picked up for the first time takes the ammunition carried for it and turns every
// other gun of its kind lying in the level into its ammunition.
void TakeFirstGun(int16_t gun, int16_t clips, int32_t per_clip, int32_t& ammo, int16_t lying_gun,
                  int16_t lying_clips) {
  while (RemoveInventoryItem(clips)) ammo += per_clip;
  // The gun itself brings one more clip's worth. With two packs of shells carried, a first shotgun
  // gives 2 * 12 from the loop and 12 here, 36 in all. The loop has also emptied the clips out of
  // the ring, so packs found later reach AddAmmunition instead of being counted as ring objects.
  ammo += per_clip;
  InsertInventoryItem(FindRecord(gun));
  ReplaceObjectKind(lying_gun, lying_clips);
}

// Reached when the clips are not in a ring yet, since AddInventoryItem counts carried ones first.
// With the gun carried the rounds go straight to its ammunition; without it the pack becomes a
// ring object that TakeFirstGun later turns into rounds.
void AddAmmunition(int16_t gun, int16_t clips, int32_t per_clip, int32_t& ammo) {
  if (IndexIn(ItemRing, gun) >= 0) {
    ammo += per_clip;
  } else {
    InsertInventoryItem(FindRecord(clips));
  }
}

}  // namespace

// Starts out holding the compass, record 0, the same state that ClearInventoryRings restores.
RingList ItemRing = {1, 0, -1, {1}, {&RingRecords[0]}};
RingList KeyRing = {0, 0, -1, {}, {}};
InventoryItem* OptionsRing[kOptionsRingSlots];
int16_t OptionsRingCount = 0;
int16_t OptionsRingCurrent = 0;
int32_t InventoryTextColours[kInventoryTextColours];

InventoryItem* InventoryItemOf(int16_t ring_object) {
  return FindRecord(ring_object);
}

// The per-level names come before the record's own. A puzzle item, pick-up or key on a level
// without a row in kLevelNames does not fall back to "Puzzle", "Pickup" or "Key".
const char* InventoryItemName(const InventoryItem* item) {
  if (item->object_number == kTrainingObject) return LevelTitleTable[kTrainingLevel];
  for (int kind = 0; kind < 10; ++kind) {
    if (kNamedKinds[kind] != item->object_number) continue;
    for (const LevelNames& row : kLevelNames) {
      if (row.level == CurrentLevel) return row.names[kind];
    }
    return "";
  }
  return item->name;
}

// The options ring is emptied through its count alone; its old pointers stay in the array, so
// readers must go by OptionsRingCount.
void ResetInventoryItems() {
  RingRecords = kBuiltInItems;
  ClearInventoryRings();
  OptionsRingCount = 0;
  OptionsRingCurrent = 0;
}

// The results are tied to the palette in use, so StartLevel calls this again after each level it
// loads.
void SetInventoryTextColours() {
  static constexpr uint8_t kColours[kInventoryTextColours][3] = {
      {0, 0, 0},   {64, 64, 64}, {255, 255, 255}, {255, 0, 0}, {255, 128, 0}, {255, 255, 0},
      {0, 128, 0}, {0, 255, 0},  {0, 255, 255},   {0, 0, 255}, {255, 0, 255},
  };
  for (int i = 0; i < kInventoryTextColours; ++i) {
    InventoryTextColours[i] = FindNearestColour(kColours[i][0], kColours[i][1], kColours[i][2]);
  }
}

int RingObjectOfPickup(int16_t object_number) {
  for (const PickupRow& row : kPickups) {
    if (row.pickup == object_number) return row.ring;
  }
  return -1;
}

// Turns the number into a ring object, then looks for it in both rings. One already carried just
// has its quantity raised; the switch is for objects not yet in a ring, where a gun or ammunition
// may change the player's rounds as well.
int AddInventoryItem(int16_t object_number) {
  const int ring = RingObjectOfPickup(object_number);
  if (ring < 0) return 0;
  for (RingList* list : {&ItemRing, &KeyRing}) {
    const int i = IndexIn(*list, ring);
    if (i >= 0) {
      ++list->quantities[i];
      return 1;
    }
  }
  switch (ring) {
    case kShotgunOption:
      TakeFirstGun(kShotgunOption, kShotgunShellsOption, 12, Player.shotgun_ammo.ammo, 85, 89);
      return 0;
    case kMagnumsOption:
      TakeFirstGun(kMagnumsOption, kMagnumClipsOption, 50, Player.magnum_ammo.ammo, 86, 90);
      return 0;
    case kUzisOption:
      TakeFirstGun(kUzisOption, kUziClipsOption, 100, Player.uzi_ammo.ammo, 87, 91);
      return 0;
    case kShotgunShellsOption:
      AddAmmunition(kShotgunOption, kShotgunShellsOption, 12, Player.shotgun_ammo.ammo);
      return 0;
    case kMagnumClipsOption:
      AddAmmunition(kMagnumsOption, kMagnumClipsOption, 50, Player.magnum_ammo.ammo);
      return 0;
    case kUziClipsOption:
      AddAmmunition(kUzisOption, kUziClipsOption, 100, Player.uzi_ammo.ammo);
      return 0;
    case kGrenadeOption:
      return 0;
    default:
      InsertInventoryItem(FindRecord(static_cast<int16_t>(ring)));
      return 1;
  }
}

// Keeps the list sorted by inventory_position and picks the ring by it: the lead bar at 100 goes
// to the key ring, the small medipack at 7 to the item ring. It does not look for a duplicate, so
// callers must check first that the object is not carried.
void InsertInventoryItem(InventoryItem* item) {
  if (item == nullptr) return;
  RingList& list = item->inventory_position < 100 ? ItemRing : KeyRing;
  // A full list takes nothing more rather than write past its end.
  if (list.count >= kRingSlots) return;
  // Equal positions are passed over, so a newcomer goes after them. With compass 0, pistols 1 and
  // large medipack 6 in the ring, the shotgun, position 2, goes in at index 2 and the medipack
  // moves to 3.
  int at = 0;
  while (at < list.count && list.items[at]->inventory_position <= item->inventory_position) ++at;
  // Works down from the end so that each entry is copied before it is overwritten.
  for (int i = list.count; i > at; --i) {
    list.items[i] = list.items[i - 1];
    list.quantities[i] = list.quantities[i - 1];
  }
  list.items[at] = item;
  list.quantities[at] = 1;
  ++list.count;
}

int RemoveInventoryItem(int16_t object_number) {
  const int ring = RingObjectOfPickup(object_number);
  if (ring < 0) return 0;
  for (RingList* list : {&ItemRing, &KeyRing}) {
    const int at = IndexIn(*list, ring);
    if (at < 0) continue;
    // While some are left the entry stays in its place; the last one taken falls through to
    // closing the gap.
    if (--list->quantities[at] > 0) return 1;
    for (int i = at; i + 1 < list->count; ++i) {
      list->items[i] = list->items[i + 1];
      list->quantities[i] = list->quantities[i + 1];
    }
    --list->count;
    // The slot freed at the end is cleared, which keeps everything from count upwards null and
    // zero.
    list->items[list->count] = nullptr;
    list->quantities[list->count] = 0;
    return 1;
  }
  return 0;
}

int CountInventoryItem(int16_t object_number) {
  const int ring = RingObjectOfPickup(object_number);
  if (ring < 0) return 0;
  for (const RingList* list : {&ItemRing, &KeyRing}) {
    const int at = IndexIn(*list, ring);
    if (at >= 0) return list->quantities[at];
  }
  return 0;
}

// The compass is put back at once, so the item ring is not left empty.
void ClearInventoryRings() {
  ResetList(ItemRing);
  ResetList(KeyRing);
  ItemRing.items[0] = FindRecord(kCompassObject);
  ItemRing.quantities[0] = 1;
  ItemRing.count = 1;
}
