// The inventory ring: what the player carries and the game's options, shown as objects on
// a turning ring in front of the camera, and the lists of carried objects it shows.
#pragma once

#include <cstdint>

// In title mode the ring counts the frames it draws with no input and, once the count
// passes the program's idle limit, sets the idle flag so that the demo runs.
extern int32_t IdleCount;
extern int32_t IdleFlag;

// The compass needle's spring, kept from one opening of the ring to the next.
extern int32_t NeedleAngle;
extern int32_t NeedleVelocity;

// Ring modes.
inline constexpr int32_t kRingGame = 0;
inline constexpr int32_t kRingTitle = 1;
inline constexpr int32_t kRingKeys = 2;
inline constexpr int32_t kRingSave = 3;
inline constexpr int32_t kRingLoad = 4;
inline constexpr int32_t kRingGameOver = 5;

// The ring's result.
struct InventoryChoiceRecord {
  int16_t chosen_object;  // -1 none
  int32_t passport_page;
  int32_t slot;
  int32_t ring_mode;
  int16_t ring_open;
};
extern InventoryChoiceRecord InventoryChoice;

// Ring objects (the inventory versions of the pick-ups, and the option objects).
inline constexpr int16_t kPassportObject = 71;  // open
inline constexpr int16_t kCompassObject = 72;
inline constexpr int16_t kTrainingObject = 73;
inline constexpr int16_t kPassportClosedObject = 81;
inline constexpr int16_t kDetailObject = 95;
inline constexpr int16_t kSoundObject = 96;
inline constexpr int16_t kControlsObject = 97;
inline constexpr int16_t kGammaObject = 98;
inline constexpr int16_t kPistolsOption = 99;
inline constexpr int16_t kShotgunOption = 100;
inline constexpr int16_t kMagnumsOption = 101;
inline constexpr int16_t kUzisOption = 102;
inline constexpr int16_t kPistolClipsOption = 103;
inline constexpr int16_t kShotgunShellsOption = 104;
inline constexpr int16_t kMagnumClipsOption = 105;
inline constexpr int16_t kUziClipsOption = 106;
inline constexpr int16_t kGrenadeOption = 107;
inline constexpr int16_t kSmallMedipackOption = 108;
inline constexpr int16_t kLargeMedipackOption = 109;
inline constexpr int16_t kPuzzle4Option = 114;
inline constexpr int16_t kPuzzle1Option = 117;
inline constexpr int16_t kLeadBarOption = 127;
inline constexpr int16_t kKey1Option = 133;
inline constexpr int16_t kKey4Option = 136;
inline constexpr int16_t kPickup2Option = 148;
inline constexpr int16_t kPickup1Option = 149;
inline constexpr int16_t kArtefactOption = 150;

// Passport pages: load, then save (a new game on the title and in the training level),
// then exit.
inline constexpr int32_t kPassportLoadPage = 0;
inline constexpr int32_t kPassportSavePage = 1;
inline constexpr int32_t kPassportNewGamePage = 1;
inline constexpr int32_t kPassportExitPage = 2;

// One ring object: its name and how it is posed and animated on the ring.
struct InventoryItem {
  const char* name;
  int16_t object_number;
  int16_t frame_count, current_frame, goal_frame, open_frame;
  int16_t anim_direction, anim_speed, anim_count;
  int16_t tilt_selected, tilt;
  int16_t x_rot_selected, x_rot;
  int16_t y_rot_selected, y_rot;
  int32_t y_trans_selected, y_trans;
  int32_t z_trans_selected, z_trans;
  uint32_t default_meshes, meshes_drawn;
  int16_t inventory_position;  // sort key; 100 and above belong to the key ring
  const void* sprite_list;     // extra 2D sprites; no record has any
};

// The item ring and the key ring: parallel quantities and records sorted by position.
inline constexpr int kRingSlots = 23;
struct RingList {
  int16_t count;
  int16_t current;
  int16_t spare;
  int16_t quantities[kRingSlots];
  InventoryItem* items[kRingSlots];
};
extern RingList ItemRing;
extern RingList KeyRing;

// The options ring: passport, controls, sound, (detail,) training-level object.
inline constexpr int kOptionsRingSlots = 5;
extern InventoryItem* OptionsRing[kOptionsRingSlots];
extern int16_t OptionsRingCount;
extern int16_t OptionsRingCurrent;

// The built-in record of a ring object (the passport's under either number), or null.
InventoryItem* InventoryItemOf(int16_t ring_object);
// The name shown for a record: per level for puzzle items, pick-ups and keys.
const char* InventoryItemName(const InventoryItem* item);
// Every record, list and current index back to its program-load value.
void ResetInventoryItems();

// The 11 text colours found in the level's palette: black, grey, white, red, orange, yellow,
// dark green, green, cyan, blue, magenta.
inline constexpr int kInventoryTextColours = 11;
extern int32_t InventoryTextColours[kInventoryTextColours];
void SetInventoryTextColours();

// Carried objects. Objects are pick-ups or ring objects alike.
int RingObjectOfPickup(int16_t object_number);
// 1 when a ring object was added or counted, 0 for guns, ammunition and anything else.
int AddInventoryItem(int16_t object_number);
void InsertInventoryItem(InventoryItem* item);
// 1 when one was taken away, else 0.
int RemoveInventoryItem(int16_t object_number);
int CountInventoryItem(int16_t object_number);
void ClearInventoryRings();

// The ring's input this frame: a new press passes only when the last frame's word was 0.
// The option pages choose by setting select in it and leave by setting deselect.
extern int32_t DebouncedInput;

// The ring's 10-tick wait, which the volume page uses to repeat a held key.
struct RingWaitState {
  int32_t running;
  int32_t count;
};
extern RingWaitState RingWait;
void StartRingWait();

// Draws a ring object inside the matrix the ring set up for its place; an object whose type
// the level did not load is not drawn.
void DrawRingObject(InventoryItem* item);

// 0x100 when the title sat idle long enough for the demo, 1 when the passport or the
// training-level object was chosen, else 0.
int RunInventory(int32_t mode);
