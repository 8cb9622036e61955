// The inventory ring: its own frame loop, motions, drawing and texts.
#include "frontend/inventory.h"

#include <cstdio>
#include <cstring>

#include "display/display_layer.h"
#include "frontend/ring_pages.h"
#include "frontend/settings.h"
#include "platform/input.h"
#include "platform/program_variant.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/overlay.h"
#include "render/pictures.h"
#include "render/poly_output.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

// The needle's angle and speed outlive the ring: opening it does not reset them, so a compass that
// was still swinging goes on from there the next time.
int32_t NeedleAngle = 0;
int32_t NeedleVelocity = 0;
// Frames without input on the title ring; past ThisProgram.title_idle_frames IdleFlag is raised,
// which closes the ring and makes Result return 0x100.
int32_t IdleCount;
int32_t IdleFlag;
InventoryChoiceRecord InventoryChoice = {-1, 0, 0, 0, 0};
// The keys of a frame that follows one with no key down, so a held key acts once. A second key
// pressed while the first is still held does not show here.
int32_t DebouncedInput;
RingWaitState RingWait;

// Keeps HandleStatus from running the selected object's option. The count of 10 falls to 0 in ten
// ticks and the eleventh clears running.
void StartRingWait() {
  RingWait.running = 1;
  RingWait.count = 10;
}

namespace {

// AnimateRing moves a status to its target when a motion's frames run out; HandleStatus acts on
// those that wait for input or start the next motion. Picking an object goes 7, 8, 11, then 10, 9,
// 1 back to the ring or 12, 13 out of it. The order of the values matters: kSelecting to
// kClosingItem is tested as a range for texts and poses.
enum RingStatus : int32_t {
  kOpening = 0,
  kOpen = 1,
  kChanging = 2,
  kToOptions = 3,
  kToKeys = 4,
  kKeysToItems = 5,
  kOptionsToItems = 6,
  kSelecting = 7,
  kSelected = 8,
  kDeselecting = 9,
  kDeselect = 10,
  kClosingItem = 11,
  kExiting = 12,
  kClosed = 13,
};

enum RingKind : int32_t { kItemsRing = 0, kOptionsRing = 1, kKeysRing = 2 };

constexpr int32_t kRingRadius = 688;
constexpr int32_t kCameraClosedHeight = -1536;
constexpr int32_t kCameraOpenHeight = -256;
constexpr int32_t kCameraDistance = 598;
constexpr int32_t kCameraTargetY = -96;
constexpr int32_t kTitlePitch = 1024;
constexpr int32_t kRingChangePitch = 0x2000;
constexpr int32_t kRingChangeFrames = 24;
constexpr int32_t kSelectFrames = 16;
constexpr int32_t kFieldOfView = 14560;
constexpr int32_t kLightDivisor = 0x6000;
constexpr int32_t kLightX = -1536, kLightY = 256, kLightZ = 1024;
constexpr int32_t kFrontShade = 0x1000;
constexpr int32_t kSideShade = 0x1400;
constexpr uint16_t kFrontAngle = 0xC000;

constexpr int32_t kTurnSound = 108;
constexpr int32_t kTrainingSound = 109;
constexpr int32_t kControlsSound = 110;
constexpr int32_t kOpenSound = 111;
constexpr int32_t kCloseSound = 112;
constexpr int32_t kCompassSound = 113;
constexpr int32_t kGunSound = 114;

// One animated change of the ring: every value moves by its rate each tick and lands on its
// target when the frames run out.
struct Motion {
  // Ticks left. The Move functions divide by it, so StartMotion must set it above 0 before they
  // are called; a motion of 0 frames waits for HandleStatus to change the status.
  int32_t frames = 0;
  int32_t status = 0, target_status = 0;
  int32_t radius_target = 0, radius_rate = 0;
  int32_t height_target = 0, height_rate = 0;
  int32_t pitch_target = 0, pitch_rate = 0;
  int32_t angle_target = 0, angle_rate = 0;
  int32_t tilt_target = 0, tilt_rate = 0;
  int32_t x_rot_target = 0, x_rot_rate = 0;
  int32_t y_trans_target = 0, y_trans_rate = 0;
  int32_t z_trans_target = 0, z_trans_rate = 0;
};

struct RingTexts {
  TextString* heading = nullptr;
  TextString* arrows[4] = {};
  TextString* name = nullptr;
  TextString* count = nullptr;
};

struct Ring {
  InventoryItem** items = nullptr;
  int16_t* remembered = nullptr;  // the list's current index, kept between openings
  int32_t kind = kItemsRing;
  int32_t count = 0;
  int32_t radius = 0;
  int32_t camera_y = kCameraClosedHeight;
  int32_t camera_pitch = 0;
  int32_t base_pitch = 0;
  int32_t rotating = 0;
  int32_t rot_count = 0;
  int32_t rot_adder = 0;
  // While the ring turns, current is still the object that was in front; target takes over when
  // rot_count runs out.
  int32_t current = 0, target = 0;
  int32_t angle_adder = 0;
  uint16_t ring_angle = 0;
  Motion motion;
  RingTexts texts;
};

// Set by RunInventory before the lists are built, because BuildOptionsRing, AddHeading and
// HandleStatus read it.
int32_t Mode = kRingGame;

// DrawRing places object i at ring_angle plus i times angle_adder, so the front one must bring
// that sum to kFrontAngle. With four objects angle_adder is 0x4000 and index 1 needs 0xC000 -
// 0x4000 = 0x8000.
uint16_t FrontAngleOf(const Ring& ring, int32_t index) {
  return static_cast<uint16_t>(kFrontAngle - index * ring.angle_adder);
}

InventoryItem* CurrentItem(const Ring& ring) {
  return ring.count > 0 ? ring.items[ring.current] : nullptr;
}

// Relies on the guns' object numbers lying together from kPistolsOption to kUzisOption.
bool IsGun(int16_t object) {
  return object >= kPistolsOption && object <= kUzisOption;
}

// Step 1 gives 30 and step 10 gives 255; step 0 must give silence, not 5.
void RestoreCdVolume() {
  SetMusicVolume(MusicVolumeStep != 0 ? MusicVolumeStep * 25 + 5 : 0);
}

void Sound(int32_t effect) {
  PlaySoundEffect(effect, nullptr, 2);
}

// ---- texts ----

TextString* AddRingText(int32_t x, int32_t y, const char* text, uint32_t align) {
  TextString* t = AddTextString(x, y, 0, text);
  if (t == nullptr) return nullptr;
  if (align & kTextCentreX) SetTextCentreX(t, 1);
  if (align & kTextRightAlign) SetTextRightAlign(t, 1);
  if (align & kTextBottomAlign) SetTextBottomAlign(t, 1);
  return t;
}

void Remove(TextString*& t) {
  if (t != nullptr) RemoveTextString(t);
  t = nullptr;
}

void RemoveHeading(Ring& ring) {
  Remove(ring.texts.heading);
  for (TextString*& arrow : ring.texts.arrows) Remove(arrow);
}

void RemoveItemTexts(Ring& ring) {
  Remove(ring.texts.name);
  Remove(ring.texts.count);
}

void AddHeading(Ring& ring) {
  RemoveHeading(ring);
  if (Mode == kRingTitle) return;
  const char* heading = ring.kind == kItemsRing ? "INVENTORY"
                        : ring.kind == kOptionsRing
                            ? (Mode == kRingGameOver ? "GAME OVER" : "OPTION")
                            : "ITEMS";
  ring.texts.heading = AddRingText(0, 26, heading, kTextCentreX);
  if (Mode == kRingKeys || Mode == kRingGameOver) return;
  const bool up = ring.kind == kOptionsRing || (ring.kind == kItemsRing && KeyRing.count > 0);
  const bool down = ring.kind == kItemsRing || ring.kind == kKeysRing;
  if (up) {
    ring.texts.arrows[0] = AddRingText(20, 28, "[", 0);
    ring.texts.arrows[1] = AddRingText(-20, 28, "[", kTextRightAlign);
  }
  if (down) {
    ring.texts.arrows[2] = AddRingText(20, -15, "]", kTextBottomAlign);
    ring.texts.arrows[3] = AddRingText(-20, -15, "]", kTextRightAlign | kTextBottomAlign);
  }
}

// Shows `text` in a slot (made when missing, changed when different); empty removes it.
void ShowText(TextString*& slot, const char* text, int32_t x, int32_t y, uint32_t align) {
  if (text == nullptr || text[0] == '\0') {
    Remove(slot);
    return;
  }
  if (slot == nullptr) {
    slot = AddRingText(x, y, text, align);
  } else if (std::strcmp(slot->text, text) != 0) {
    ChangeTextString(slot, text);
  }
}

int32_t QuantityOf(const Ring& ring) {
  if (ring.kind == kItemsRing) return ItemRing.quantities[ring.current];
  if (ring.kind == kKeysRing) return KeyRing.quantities[ring.current];
  return 1;
}

// The count under the front object, or "" for none.
void FormatCount(const Ring& ring, const InventoryItem* item, int32_t status, char* text,
                 size_t size) {
  text[0] = '\0';
  const int16_t object = item->object_number;
  const int32_t quantity = QuantityOf(ring);
  switch (object) {
    case kShotgunOption:
      // Six units of ammo count as one shown round: 500 units show as 83. A gun's count disappears
      // while the gun is selected, since empty text removes the slot.
      if (status != kSelected) std::snprintf(text, size, "%5d A", Player.shotgun_ammo.ammo / 6);
      break;
    case kMagnumsOption:
      if (status != kSelected) std::snprintf(text, size, "%5d B", Player.magnum_ammo.ammo);
      break;
    case kUzisOption:
      if (status != kSelected) std::snprintf(text, size, "%5d C", Player.uzi_ammo.ammo);
      break;
    case kPistolClipsOption:
    case kShotgunShellsOption:
    case kMagnumClipsOption:
    case kUziClipsOption:
      std::snprintf(text, size, "%d", 2 * quantity);
      break;
    default:
      if (ring.kind != kOptionsRing && object != kCompassObject && !IsGun(object) &&
          object != kGrenadeOption && quantity > 1) {
        std::snprintf(text, size, "%d", quantity);
      }
      break;
  }
  MapDigitsToFont(text);
}

void UpdateItemTexts(Ring& ring) {
  const int32_t status = ring.motion.status;
  // No name or count while the ring turns, opens, closes or changes, as no object is then settled
  // in front.
  const bool shown =
      !ring.rotating && (status == kOpen || (status >= kSelecting && status <= kClosingItem));
  InventoryItem* item = CurrentItem(ring);
  if (!shown || item == nullptr) {
    RemoveItemTexts(ring);
    return;
  }
  ShowText(ring.texts.name, item->object_number == kPassportObject ? "" : InventoryItemName(item),
           0, -16, kTextCentreX | kTextBottomAlign);
  char count[32];
  FormatCount(ring, item, status, count, sizeof count);
  ShowText(ring.texts.count, count, 64, -56, kTextCentreX | kTextBottomAlign);
  if (item->object_number == kSmallMedipackOption || item->object_number == kLargeMedipackOption) {
    HealthBarTimer = 40;
    UpdateHealthBar();
  }
}

// ---- motions ----

void StartMotion(Ring& ring, int32_t status, int32_t target_status, int32_t frames) {
  ring.motion = Motion{};
  ring.motion.status = status;
  ring.motion.target_status = target_status;
  ring.motion.frames = frames;
}

// Division drops the remainder, which AnimateRing makes up at the end: 0 to 688 in 24 frames moves
// 28 a tick, reaching 672, and Land sets 688.
void MoveRadius(Ring& ring, int32_t target) {
  ring.motion.radius_target = target;
  ring.motion.radius_rate = (target - ring.radius) / ring.motion.frames;
}

void MoveCameraHeight(Ring& ring, int32_t target) {
  ring.motion.height_target = target;
  ring.motion.height_rate = (target - ring.camera_y) / ring.motion.frames;
}

void MovePitch(Ring& ring, int32_t target) {
  ring.motion.pitch_target = target;
  ring.motion.pitch_rate = (target - ring.camera_pitch) / ring.motion.frames;
}

// A half turn of the ring that ends with `index` in front.
void HalfTurnTo(Ring& ring, int32_t index, bool from_behind) {
  const uint16_t target = FrontAngleOf(ring, index);
  // Opening starts half a turn away and closing ends there. The rate is negative both ways, and
  // the 16-bit angle wraps: in 24 frames -1365 a tick covers 32760 and the landing adds the last
  // 8.
  if (from_behind) ring.ring_angle = static_cast<uint16_t>(target - 0x8000);
  ring.motion.angle_target = from_behind ? target : static_cast<uint16_t>(target - 0x8000);
  ring.motion.angle_rate = -0x8000 / ring.motion.frames;
}

// The current object's place and pose while it is selected (or back on the ring).
void MoveItemPose(Ring& ring, bool selected) {
  const InventoryItem* item = CurrentItem(ring);
  if (item == nullptr) return;
  Motion& m = ring.motion;
  const int32_t frames = m.frames;
  m.tilt_target = selected ? item->tilt_selected : 0;
  m.x_rot_target = selected ? item->x_rot_selected : 0;
  m.y_trans_target = selected ? item->y_trans_selected : 0;
  m.z_trans_target = selected ? item->z_trans_selected : 0;
  m.tilt_rate = (m.tilt_target - item->tilt) / frames;
  m.x_rot_rate = (m.x_rot_target - item->x_rot) / frames;
  m.y_trans_rate = (m.y_trans_target - item->y_trans) / frames;
  m.z_trans_rate = (m.z_trans_target - item->z_trans) / frames;
}

void SetupRing(Ring& ring, int32_t kind) {
  ring.kind = kind;
  if (kind == kItemsRing) {
    ring.items = ItemRing.items;
    ring.count = ItemRing.count;
    ring.remembered = &ItemRing.current;
  } else if (kind == kKeysRing) {
    ring.items = KeyRing.items;
    ring.count = KeyRing.count;
    ring.remembered = &KeyRing.current;
  } else {
    ring.items = OptionsRing;
    ring.count = OptionsRingCount;
    ring.remembered = &OptionsRingCurrent;
  }
  int32_t index = *ring.remembered;
  if (index < 0 || index >= ring.count) index = 0;
  ring.current = ring.target = index;
  ring.rotating = 0;
  // Five objects stand 13107 apart; an empty ring takes a full circle instead of dividing by 0.
  ring.angle_adder = ring.count > 0 ? 0x10000 / ring.count : 0x10000;
  ring.radius = 0;
  ring.ring_angle = FrontAngleOf(ring, index);
  AddHeading(ring);
}

// SetupRing must run first: it sets the radius to 0 and the front angle that the moves start from.
// from_start is false for a change of ring, where the camera is already at its open height.
void OpenRing(Ring& ring, int32_t kind, int32_t frames, int32_t status, bool from_start) {
  SetupRing(ring, kind);
  StartMotion(ring, status, kOpen, frames);
  MoveRadius(ring, kRingRadius);
  if (from_start) MoveCameraHeight(ring, kCameraOpenHeight);
  if (ring.camera_pitch != ring.base_pitch) MovePitch(ring, ring.base_pitch);
  HalfTurnTo(ring, ring.current, true);
}

// Reaching kClosed ends RunInventory's loop. The status passed in covers the closing itself:
// kChanging from an open ring, kExiting after a selected object was put away.
void CloseRing(Ring& ring, int32_t status) {
  StartMotion(ring, status, kClosed, ThisProgram.ring_open_frames);
  MoveRadius(ring, 0);
  MoveCameraHeight(ring, kCameraClosedHeight);
  HalfTurnTo(ring, ring.current, false);
}

// First half of a change: the ring shrinks and tilts away, and target_status tells HandleStatus
// which list to open next.
void ChangeRing(Ring& ring, int32_t target_status, int32_t pitch) {
  StartMotion(ring, kChanging, target_status, kRingChangeFrames);
  MoveRadius(ring, 0);
  MovePitch(ring, ring.camera_pitch + pitch);
}

void TurnRing(Ring& ring, int32_t step) {
  const int32_t frames = ThisProgram.ring_turn_frames;
  ring.rotating = 1;
  ring.rot_count = frames;
  // Adding count keeps the remainder from going negative: from index 0 of five, a step of -1 gives
  // 4. The ring must have objects.
  ring.target = (ring.current + step + ring.count) % ring.count;
  // FrontAngleOf falls as the index grows, so a step forward turns the ring by a negative amount.
  ring.rot_adder = step < 0 ? ring.angle_adder / frames : -(ring.angle_adder / frames);
  Sound(kTurnSound);
}

// A rate of 0 marks a value this motion does not move, which keeps what it has.
void Land(int32_t& value, int32_t& rate, int32_t target) {
  if (rate != 0) value = target;
  rate = 0;
}

void Land16(int16_t& value, int32_t& rate, int32_t target) {
  if (rate != 0) value = static_cast<int16_t>(target);
  rate = 0;
}

// One tick of the ring's motion and turning.
void AnimateRing(Ring& ring) {
  Motion& m = ring.motion;
  InventoryItem* item = CurrentItem(ring);
  if (m.frames > 0) {
    ring.radius += m.radius_rate;
    ring.camera_y += m.height_rate;
    ring.ring_angle = static_cast<uint16_t>(ring.ring_angle + m.angle_rate);
    ring.camera_pitch += m.pitch_rate;
    if (item != nullptr) {
      item->tilt = static_cast<int16_t>(item->tilt + m.tilt_rate);
      item->x_rot = static_cast<int16_t>(item->x_rot + m.x_rot_rate);
      item->y_trans += m.y_trans_rate;
      item->z_trans += m.z_trans_rate;
    }
    if (--m.frames == 0) {
      m.status = m.target_status;
      Land(ring.radius, m.radius_rate, m.radius_target);
      Land(ring.camera_y, m.height_rate, m.height_target);
      Land(ring.camera_pitch, m.pitch_rate, m.pitch_target);
      if (m.angle_rate != 0) ring.ring_angle = static_cast<uint16_t>(m.angle_target);
      m.angle_rate = 0;
      if (item != nullptr) {
        Land16(item->tilt, m.tilt_rate, m.tilt_target);
        Land16(item->x_rot, m.x_rot_rate, m.x_rot_target);
        Land(item->y_trans, m.y_trans_rate, m.y_trans_target);
        Land(item->z_trans, m.z_trans_rate, m.z_trans_target);
      }
    }
  }
  // A turn has its own count beside the motion's. The rounded rot_adder may fall a little short,
  // so the last tick takes the exact angle of the new front object.
  if (ring.rotating) {
    ring.ring_angle = static_cast<uint16_t>(ring.ring_angle + ring.rot_adder);
    if (--ring.rot_count <= 0) {
      ring.current = ring.target;
      ring.rotating = 0;
      ring.ring_angle = FrontAngleOf(ring, ring.current);
    }
  }
}

// ---- objects ----

void UpdateDrawnMeshes(InventoryItem* item) {
  // Bit n stands for mesh n in DrawRingObject. Passport frames 0 to 14 draw meshes 0, 1, 2, 4 and
  // 6; frames 15 to 18 add mesh 3. The compass shows all its meshes from frame 1 to 17 and its
  // default set otherwise.
  const int16_t f = item->current_frame;
  if (item->object_number == kPassportObject) {
    item->meshes_drawn = f <= 14   ? 0x57
                         : f <= 18 ? 0x5F
                         : f == 19 ? 0x5B
                         : f <= 23 ? 0x7B
                         : f <= 28 ? 0x3B
                                   : 0x13;
  } else if (item->object_number == kCompassObject) {
    item->meshes_drawn = f >= 1 && f <= 17 ? 0xFFFFFFFF : item->default_meshes;
  }
}

// One step of the object's own animation toward its goal frame; false once it is there.
bool AnimateInventoryItem(InventoryItem* item) {
  if (item->current_frame == item->goal_frame) {
    UpdateDrawnMeshes(item);
    return false;
  }
  // anim_speed is the number of ticks waited between two frames: with 2, the frame moves every
  // third tick.
  if (item->anim_count > 0) {
    --item->anim_count;
  } else {
    item->anim_count = item->anim_speed;
    item->current_frame = static_cast<int16_t>(item->current_frame + item->anim_direction);
    // Frames wrap at both ends, so goal 0 can be reached forward past the last frame or backward.
    // A goal outside the frames would never be met, and the object would stay in motion.
    if (item->current_frame >= item->frame_count) {
      item->current_frame = 0;
    } else if (item->current_frame < 0) {
      item->current_frame = static_cast<int16_t>(item->frame_count - 1);
    }
  }
  UpdateDrawnMeshes(item);
  return true;
}

void TurnToward(int16_t& angle, int16_t target, int32_t step) {
  // The 16-bit difference gives the short way round: from 0x7000 to 0x9000 it is 0x2000, not a
  // trip back through 0. A gap smaller than a step lands on the target, so the angle does not
  // swing about it.
  const int16_t d = static_cast<int16_t>(target - angle);
  if (d == 0) return;
  if (d > -step && d < step) {
    angle = target;
  } else {
    angle = static_cast<int16_t>(angle + (d > 0 ? step : -step));
  }
}

// Turning and animation of one object for one tick; the ambient shade it is drawn with.
int32_t StepObject(const Ring& ring, InventoryItem* item, bool front) {
  const int32_t status = ring.motion.status;
  if (!front) {
    TurnToward(item->y_rot, 0, 256);
    return kSideShade;
  }
  if (ring.rotating) {
    TurnToward(item->y_rot, 0, 512);
    return kSideShade;
  }
  if (status >= kSelecting && status <= kClosingItem) {
    // Moves in steps of 1024 and drops the lower bits: from 1300 toward 0, the 276 left is cut to
    // 0. y_rot_selected must be a multiple of 1024, or the angle never matches and the animation
    // below never starts.
    if (item->y_rot != item->y_rot_selected) {
      const int16_t d = static_cast<int16_t>(item->y_rot_selected - item->y_rot);
      item->y_rot = static_cast<int16_t>((item->y_rot + (d > 0 ? 1024 : -1024)) & ~1023);
    }
    if (item->y_rot == item->y_rot_selected) AnimateInventoryItem(item);
  } else if (status == kOpen && (ring.count == 1 || !(InputFlags & (kInputLeft | kInputRight)))) {
    item->y_rot = static_cast<int16_t>(item->y_rot + 256);
  }
  return kFrontShade;
}

// Keyframe `index` of an object, or null when it lies outside the frame data.
const int16_t* RingObjectFrame(const ObjectType& type, int32_t index) {
  const int64_t words = FrameWords(type.mesh_count);
  const int64_t at = static_cast<int64_t>(type.frame_base) + index * words;
  if (Frames == nullptr || at < 0 || at + words > FrameWordCount) return nullptr;
  return Frames + at;
}

// The needle seeks the opposite of the player's heading, less the object's own turn, by the short
// way round. A fiftieth of the gap is added to nineteen twentieths of the speed: from rest with a
// gap of 1000 the speed is 20, then 980 / 50 + 19 = 38. DrawRing moves it once per drawn frame,
// not per tick.
void UpdateNeedle(const InventoryItem* item) {
  const int32_t heading = PlayerItem != nullptr ? PlayerItem->pos.y_rot : 0;
  const int32_t d = static_cast<int16_t>(-item->y_rot - heading - NeedleAngle);
  NeedleVelocity = d / 50 + NeedleVelocity * 19 / 20;
  NeedleAngle = static_cast<int16_t>(NeedleAngle + NeedleVelocity);
}

}  // namespace

// Changes the current matrix and leaves it changed, also on the early returns, so the caller must
// push before and pop after, as DrawRing does.
void DrawRingObject(InventoryItem* item) {
  MatTranslateRel(0, item->y_trans, item->z_trans);
  MatRotYXZ(item->y_rot, item->x_rot, 0);
  const int16_t object = item->object_number;
  if (object < 0 || object >= kNumberObjects) return;
  const ObjectType& type = ObjectTypeTable[object];
  // A ring object the level did not load has nothing to draw with.
  if (!(type.flags & kObjectLoaded)) return;
  // A negative mesh count marks a sprite, with first_mesh as its sprite number.
  if (type.mesh_count < 0) {
    DrawMatrixSprite(0, 0, 0, type.first_mesh, 4096);
    return;
  }
  const int16_t* frame = RingObjectFrame(type, item->current_frame);
  if (frame == nullptr || type.mesh_count == 0) return;
  const bool compass = object == kCompassObject;
  if (compass) UpdateNeedle(item);
  PushMatrix();
  const int32_t visible = TestBoundsVisible(frame);
  if (visible != 0) {
    PoseStacks pose(false);
    SkeletonRoot(pose, frame, frame);
    const uint32_t mask = item->meshes_drawn;
    if (mask & 1) pose.Draw(ObjectMeshOf(type, 0), visible);
    const int16_t* no_extra = nullptr;
    for (int n = 1; n < type.mesh_count; ++n) {
      SkeletonStep(pose, type, n, frame, frame, no_extra);
      // The needle is the third mesh from the end; its turn has to come between its step and its
      // drawing.
      if (compass && n == type.mesh_count - 3) pose.RotateY(NeedleAngle);
      // A 32-bit mask says nothing about meshes past 31, and shifting that far is undefined, so
      // those are drawn regardless.
      if (n > 31 || (mask >> n & 1)) pose.Draw(ObjectMeshOf(type, n), visible);
    }
    pose.Finish();
  }
  PopMatrix();
}

namespace {

void DrawRing(Ring& ring, int32_t ticks) {
  Position3D eye{};
  eye.x = 0;
  eye.y = ring.camera_y;
  // The eye keeps 598 beyond the ring's near edge, so the front object stays at one depth while
  // the radius grows; fully open, at 688, the eye is at 1286.
  eye.z = ring.radius + kCameraDistance;
  int16_t angles[2];
  VectorAngles(0, kCameraTargetY - ring.camera_y, ring.radius - eye.z, angles);
  eye.y_rot = static_cast<uint16_t>(angles[0]);
  eye.x_rot = static_cast<uint16_t>(angles[1] + ring.camera_pitch);
  eye.z_rot = 0;
  SetViewFromCamera(eye);
  VectorAngles(kLightX, kLightY, kLightZ, angles);
  SetLightDirection(angles[1], angles[0]);
  LightDivisor = kLightDivisor;

  PushMatrix();
  MatTranslateAbs(0, 0, 0);
  MatRotY(ring.ring_angle);
  for (int32_t i = 0; i < ring.count; ++i) {
    InventoryItem* item = ring.items[i];
    const bool front = i == ring.current;
    int32_t shade = front && !ring.rotating ? kFrontShade : kSideShade;
    // One step per elapsed tick, so objects turn and animate at the same pace at a low frame rate.
    for (int32_t t = 0; t < ticks; ++t) shade = StepObject(ring, item, front);
    LightAmbient = shade;
    PushMatrix();
    MatRotY(i * ring.angle_adder);
    MatTranslateRel(ring.radius, 0, 0);
    MatRotYXZ(0x4000, item->tilt, 0);
    DrawRingObject(item);
    PopMatrix();
  }
  PopMatrix();
}

// Every object of a list back to its first frame and facing the ring.
void ResetRingObjects(InventoryItem** items, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    InventoryItem* item = items[i];
    if (item->object_number == kPassportObject) item->object_number = kPassportClosedObject;
    // A needle still in motion keeps the compass open with all its meshes; with goal and current
    // frame equal, no animation is due.
    const bool swinging = item->object_number == kCompassObject && NeedleVelocity != 0;
    item->current_frame = item->goal_frame = swinging ? item->open_frame : 0;
    item->anim_count = 0;
    item->anim_direction = 1;
    item->meshes_drawn = swinging ? 0xFFFFFFFF : item->default_meshes;
    item->y_rot = 0;
    item->tilt = item->x_rot = 0;
    item->y_trans = item->z_trans = 0;
  }
}

void BuildOptionsRing() {
  OptionsRingCount = 0;
  // kTrainingObject must stay last, because outside the title the list is cut by one from the end.
  const int16_t objects[] = {kPassportClosedObject, kControlsObject, kSoundObject, kDetailObject,
                             kTrainingObject};
  for (const int16_t object : objects) {
    if (object == kDetailObject && !ThisProgram.ring_has_detail) continue;
    OptionsRing[OptionsRingCount++] = InventoryItemOf(object);
  }
  // The training level is offered on the title only.
  if (Mode != kRingTitle) --OptionsRingCount;
}

int32_t SelectSound(int16_t object) {
  if (object == kTrainingObject) return kTrainingSound;
  if (object == kControlsObject) return kControlsSound;
  if (object == kCompassObject) return kCompassSound;
  if (IsGun(object)) return kGunSound;
  return kOpenSound;
}

void FadeBack() {
  BeginPictureUndim(Mode == kRingTitle ? 0 : 1);
}

// Acts on the ring's status once the ring is not turning.
void HandleStatus(Ring& ring) {
  // Runs once per drawn frame, not per tick. Statuses with no case here, such as kOpening and
  // kSelecting, end by themselves in AnimateRing.
  Motion& m = ring.motion;
  InventoryItem* item = CurrentItem(ring);
  switch (m.status) {
    case kOpen:
      // Turning reads InputFlags, so a held key goes on from object to object; the other keys are
      // read from DebouncedInput and need a fresh press.
      if ((InputFlags & kInputRight) && ring.count > 1) {
        TurnRing(ring, -1);
      } else if ((InputFlags & kInputLeft) && ring.count > 1) {
        TurnRing(ring, 1);
      } else if (IdleFlag || ((DebouncedInput & kInputInventory) && Mode != kRingTitle)) {
        Sound(kCloseSound);
        InventoryChoice.chosen_object = -1;
        *ring.remembered = static_cast<int16_t>(ring.current);
        FadeBack();
        RemoveItemTexts(ring);
        CloseRing(ring, kChanging);
      } else if ((DebouncedInput & kInputSelect) && item != nullptr) {
        *ring.remembered = static_cast<int16_t>(ring.current);
        item->goal_frame = item->open_frame;
        item->anim_direction = 1;
        StartMotion(ring, kSelecting, kSelected, kSelectFrames);
        MoveItemPose(ring, true);
        Sound(SelectSound(item->object_number));
      } else if (Mode != kRingTitle && Mode != kRingKeys) {
        if ((DebouncedInput & kInputForward) && ring.kind == kItemsRing && KeyRing.count > 0) {
          ChangeRing(ring, kToKeys, -kRingChangePitch);
        } else if ((DebouncedInput & kInputForward) && ring.kind == kOptionsRing &&
                   ItemRing.count > 0) {
          ChangeRing(ring, kOptionsToItems, -kRingChangePitch);
        } else if ((DebouncedInput & kInputBack) && ring.kind == kKeysRing) {
          ChangeRing(ring, kKeysToItems, kRingChangePitch);
        } else if ((DebouncedInput & kInputBack) && ring.kind == kItemsRing &&
                   OptionsRingCount > 0) {
          ChangeRing(ring, kToOptions, kRingChangePitch);
        }
      }
      break;
    case kToOptions:
    case kToKeys:
    case kKeysToItems:
    case kOptionsToItems: {
      *ring.remembered = static_cast<int16_t>(ring.current);
      const int32_t kind = m.status == kToOptions ? kOptionsRing
                           : m.status == kToKeys  ? kKeysRing
                                                  : kItemsRing;
      // The new ring comes in from the other side of the pitch the old one left by.
      ring.camera_pitch = 2 * ring.base_pitch - ring.camera_pitch;
      // With a base pitch of 0, a ring that left at 0x2000 is followed by one starting at -0x2000,
      // which OpenRing brings back to 0 in another 24 frames.
      OpenRing(ring, kind, kRingChangeFrames, kOpening, false);
      break;
    }
    case kSelected: {
      if (item == nullptr) break;
      if (item->object_number == kPassportClosedObject) item->object_number = kPassportObject;
      // The option runs only with the object at rest on its goal frame and no wait running, so a
      // key cannot act in mid-animation.
      if (item->current_frame != item->goal_frame || RingWait.running) break;
      RunRingItemOption(item);
      // Read after the option has run, so a goal that is no longer open_frame is kept; otherwise
      // the object is sent backward to frame 0.
      const bool pose_left = item->goal_frame == item->open_frame;
      if (DebouncedInput & kInputDeselect) {
        if (pose_left) {
          item->goal_frame = 0;
          item->anim_direction = -1;
        }
        const bool leave = Mode == kRingSave || Mode == kRingLoad;
        // Zero frames: AnimateRing leaves this status alone, and kClosingItem below passes on to
        // the target once the object's animation has ended.
        StartMotion(ring, kClosingItem, leave ? kExiting : kDeselect, 0);
      } else if (DebouncedInput & kInputSelect) {
        if (pose_left) {
          item->goal_frame = 0;
          item->anim_direction = -1;
        }
        InventoryChoice.chosen_object = item->object_number;
        *ring.remembered = static_cast<int16_t>(ring.current);
        // On the title, choosing an object numbered from kDetailObject to kGammaObject goes back
        // to the ring instead of leaving it.
        const bool stays = Mode == kRingTitle && item->object_number >= kDetailObject &&
                           item->object_number <= kGammaObject;
        StartMotion(ring, kClosingItem, stays ? kDeselect : kExiting, 0);
      }
      break;
    }
    case kDeselect:
      Sound(kCloseSound);
      StartMotion(ring, kDeselecting, kOpen, kSelectFrames);
      MoveItemPose(ring, false);
      break;
    case kClosingItem:
      if (item == nullptr || item->current_frame != item->goal_frame) break;
      if (item->object_number == kPassportObject) item->object_number = kPassportClosedObject;
      m.status = m.target_status;
      break;
    case kExiting:
      // CloseRing keeps this status but sets frames above 0, so the closing is started once and
      // not restarted each frame.
      if (m.frames == 0) {
        FadeBack();
        RemoveItemTexts(ring);
        CloseRing(ring, kExiting);
      }
      break;
    default:
      break;
  }
}

int32_t Result(int32_t mode) {
  // Comes before the -1 test, since an idle close leaves chosen_object at -1 too.
  if (IdleFlag) return 0x100;
  const int16_t chosen = InventoryChoice.chosen_object;
  const bool title = mode == kRingTitle;
  if (chosen == -1) {
    if (!title) RestoreCdVolume();
    return 0;
  }
  if (chosen == kPassportObject || chosen == kPassportClosedObject) {
    if (!title && InventoryChoice.passport_page == 1) RestoreCdVolume();
    return 1;
  }
  if (chosen == kTrainingObject) {
    InventoryChoice.slot = 0;
    return 1;
  }
  if (IsGun(chosen) || chosen == kSmallMedipackOption || chosen == kLargeMedipackOption) {
    UseCarriedItem(chosen);
  }
  if (!title) RestoreCdVolume();
  return 0;
}

}  // namespace

// Runs the ring to its end before returning. 1 stands for a passport or training choice, with
// passport_page and slot left in InventoryChoice; 0x100 for an idle title; 0 for the rest,
// including a refused opening.
int RunInventory(int32_t mode) {
  if (mode == kRingKeys && KeyRing.count == 0) {
    InventoryChoice.chosen_object = -1;
    return 0;
  }
  // The ring also opens from inside a game frame; a request while one is already open gets
  // no second ring over its lists and texts.
  if (InventoryChoice.ring_open) {
    InventoryChoice.chosen_object = -1;
    return 0;
  }
  Mode = mode;
  Remove(AmmoTextString);
  SetFieldOfView(kFieldOfView);
  InventoryChoice.ring_mode = mode;
  const bool title = mode == kRingTitle;
  if (!title) SetGameWindow(ResolutionMode, 1.0);
  SetAboveWater(0);
  Viewport.clip_left = 0;
  Viewport.clip_top = 0;
  Viewport.clip_right = Viewport.width - 1;
  Viewport.clip_bottom = Viewport.height - 1;
  InventoryChoice.ring_open = 1;
  InventoryChoice.chosen_object = 0;
  InventoryChoice.passport_page = 0;
  InventoryChoice.slot = 0;
  ResetRingObjects(ItemRing.items, ItemRing.count);
  BuildOptionsRing();
  ResetRingObjects(OptionsRing, OptionsRingCount);
  // KeyRing.current is not reset, so the key ring starts from the index it last had if that is
  // still in range.
  ItemRing.current = 0;
  OptionsRingCurrent = 0;
  IdleCount = 0;
  RingWait = RingWaitState{};
  DebouncedInput = 0;

  BeginPictureDim(title ? 0 : 1);
  // The ambient loops let go of their slots, so they start again once the ring has closed.
  StopAmbientSoundEffects();
  StopAllSamples();
  if (!title) SetMusicVolume(0);

  Ring ring;
  ring.base_pitch = ring.camera_pitch = title ? kTitlePitch : 0;
  ring.camera_y = kCameraClosedHeight;
  // An empty item list in the game mode falls back to the options, which is also where the title,
  // save, load and game-over modes start.
  const int32_t kind = mode == kRingKeys                         ? kKeysRing
                       : mode == kRingGame && ItemRing.count > 0 ? kItemsRing
                                                                 : kOptionsRing;
  OpenRing(ring, kind, ThisProgram.ring_open_frames, kOpening, true);
  Sound(kOpenSound);

  int32_t ticks = FrameTicks;
  int32_t previous_input = 0;
  bool passport_opened = false;
  while (ring.motion.status != kClosed) {
    ReadInput();
    DebouncedInput = previous_input == 0 ? InputFlags : 0;
    previous_input = InputFlags;

    if (mode == kRingTitle && InputFlags == 0 && DebouncedInput == 0) {
      if (++IdleCount > ThisProgram.title_idle_frames) IdleFlag = 1;
    } else {
      IdleCount = 0;
      IdleFlag = 0;
    }

    for (int32_t t = 0; t < ticks; ++t) {
      if (RingWait.running) {
        if (RingWait.count == 0) {
          RingWait.running = 0;
        } else {
          --RingWait.count;
        }
      }
      AnimateRing(ring);
    }

    S_BeginFrame();
    CopyPicture();
    DrawRing(ring, ticks);
    UpdateItemTexts(ring);
    DrawTextStrings();
    S_FlushFrame();
    ticks = S_PresentFrame();
    FrameTicks = ticks;

    // These modes go straight to the passport: OptionsRingCurrent was set to 0 and
    // BuildOptionsRing puts the passport first, so a made-up select press picks it.
    // passport_opened makes that happen once.
    if ((mode == kRingSave || mode == kRingLoad || mode == kRingGameOver) && !passport_opened &&
        ring.motion.status == kOpen) {
      passport_opened = true;
      DebouncedInput |= kInputSelect;
    }
    if (!ring.rotating) HandleStatus(ring);
  }

  RemoveHeading(ring);
  RemoveItemTexts(ring);
  RestoreScreenAfterInventory();
  InventoryChoice.ring_open = 0;
  return Result(mode);
}
