/*
 * Works out each frame where the eye stands and what point it looks at, then hands both to LookAt.
 * UpdateCamera picks the subject, eases the target point onto it and passes control to one of the
 * view routines (follow, aim, free look, level camera or cinematic). The follow, aim and free look
 * views place an ideal eye position behind the target and clip it against the walls, while the
 * level camera view takes its position from the level. These four finish in MoveCameraTowards,
 * which eases the real eye towards the ideal one. All of them share the global Camera record,
 * whose request fields are normally reset at the end of the frame, so a caller has to ask again
 * every frame.
 */
#include "world/camera.h"

#include "base/fixed_point.h"
#include "frontend/settings.h"
#include "platform/game_system.h"
#include "platform/program_variant.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "world/cutscene.h"
#include "world/floor.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

CameraRecord Camera;

namespace {

constexpr int32_t kUnderwaterSound = 60;
constexpr int32_t kEverywhere = 2;  // sound mode heard in and out of water
// Angles wrap in 16 bits, so 65536 is a full turn and this is about 85 degrees. Stopping short of
// a right angle keeps the horizontal part of the distance above zero.
constexpr int32_t kMaxElevation = 15470;
constexpr int32_t kMaxLookYaw = 9100;
constexpr int32_t kHeadTurn = 728;
constexpr int32_t kFollowSpeed = 12;
constexpr int32_t kLookSpeed = 4;
constexpr int32_t kAimSpeed = 8;
constexpr int32_t kEyeLift = 256;  // the look and aim target sits this far above the subject
constexpr int32_t kClearance = 256;
constexpr int32_t kFreeLookLead = 512;
constexpr int32_t kFreeLookMargin = 306;
constexpr int32_t kLevelCameraMargin = 256;
// A squared distance, 256 * 256: ClipCameraToCircle passes over a box corner that lies within 256
// units of the target.
constexpr int32_t kNearCorner = 65536;
constexpr int32_t kBounceDecay = 5;
constexpr int32_t kStartHeight = 1024;
constexpr int32_t kStartBehind = 100;

// Indices into the six values GetFrameBounds returns. Y grows downward, so kYMin is the top of the
// box and kYMax its bottom.
enum { kXMin, kXMax, kYMin, kYMax, kZMin, kZMax };

// The product is 32 bits wide, so v has to stay within 46340 either way.
int32_t Square(int32_t v) {
  return v * v;
}

// FindSector writes the room it ends in through its pointer. Working on a copy leaves the point's
// own room number alone until the caller chooses to change it.
Sector* SectorAt(const GameVector& p, int16_t* room) {
  *room = p.room_number;
  return FindSector(p.x, p.y, p.z, room);
}

// The level camera asked for, or null when the number or its room names nothing the level
// holds.
const LevelCamera* RequestedLevelCamera() {
  // UpdateCamera and InitCamera leave the number at -1 when nothing is asked for, which gives null
  // here and so the follow view.
  if (Camera.number < 0 || Camera.number >= LevelCameraCount) return nullptr;
  const LevelCamera& level_camera = LevelCameras[Camera.number];
  if (level_camera.room < 0 || level_camera.room >= RoomCount) return nullptr;
  return &level_camera;
}

// The underwater hum and the silenced CD while the eye is in water.
void SwitchUnderwater() {
  // Runs before the eye moves, so it judges the room found at the end of the last update.
  // Camera.underwater remembers the side of the surface, so that sound and volume change only on a
  // crossing.
  if (Rooms[Camera.pos.room_number].flags & kRoomUnderWater) {
    if (Camera.underwater) return;
    PlaySoundEffect(kUnderwaterSound, nullptr, kEverywhere);
    SetMusicVolume(0);
    Camera.underwater = 1;
  } else if (Camera.underwater) {
    StopSoundEffect(kUnderwaterSound, nullptr);
    // A step of 4 gives 105. Step 0 leaves the volume at the zero set on entering the water.
    if (MusicVolumeStep != 0) SetMusicVolume(MusicVolumeStep * 25 + 5);
    Camera.underwater = 0;
  }
}

// The difference is taken in 32 bits and the last step lands exactly: from 0 to 1000 by 728 goes
// 728, then 1000.
int16_t StepTowards(int16_t value, int16_t wanted, int32_t step) {
  const int32_t diff = wanted - value;
  if (diff > step) return static_cast<int16_t>(value + step);
  if (diff < -step) return static_cast<int16_t>(value - step);
  return wanted;
}

// The player turns the head toward the look-at item when it lies within reach of a turn of
// the head; the camera then looks too.
void TurnHeadTowards(Item* player, Item* item, int32_t y) {
  const int32_t dx = item->pos.x - player->pos.x;
  const int32_t dz = item->pos.z - player->pos.z;
  // Narrowing the difference to 16 bits picks the shorter way round. It is halved because head and
  // torso each take the same turn and the look camera adds them up: an item 8000 to the side gives
  // 4000 to each.
  const int16_t yaw =
      static_cast<int16_t>(static_cast<int16_t>(FixedAtan2(dz, dx) - player->pos.y_rot) >> 1);
  const int16_t* bounds = GetFrameBounds(item);
  // Positive when the item's middle is higher than the subject's eye point, since y grows
  // downward; the pitch then tilts up.
  const int32_t dy = y - (item->pos.y + (bounds[kYMin] + bounds[kYMax]) / 2);
  const int32_t horizontal =
      static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(dx * dx + dz * dz)));
  const int16_t pitch = static_cast<int16_t>(static_cast<int16_t>(FixedAtan2(horizontal, dy)) >> 1);
  // The limits apply to the halved angles, so the yaw reaches just under 18200 to either side in
  // all. Out of reach, the head and the camera type stay as they were.
  if (yaw <= -kMaxLookYaw || yaw >= kMaxLookYaw || pitch <= -kMaxElevation ||
      pitch >= kMaxElevation) {
    return;
  }
  Player.head_rot_y = StepTowards(Player.head_rot_y, yaw, kHeadTurn);
  Player.torso_rot_y = Player.head_rot_y;
  Player.head_rot_x = StepTowards(Player.head_rot_x, pitch, kHeadTurn);
  Player.torso_rot_x = Player.head_rot_x;
  // UpdateCamera tests the type right after this call, so the free look view takes over in the
  // same frame.
  Camera.type = kCameraLook;
  item->status |= kStatusLookedAt;
}

// The eye `distance` behind the target along `angle`, raised by `elevation`; h is the
// horizontal part of the distance.
GameVector IdealBehind(int32_t angle, int32_t elevation, int32_t distance, int32_t h) {
  GameVector ideal;
  // With angle and elevation 0 the eye lies straight back along z by the whole distance. A
  // positive elevation puts it lower, as y grows downward, so that it looks up.
  ideal.x = Camera.target.x - ((FixedSin(angle) * h) >> kFracShift);
  ideal.y = Camera.target.y + ((FixedSin(elevation) * distance) >> kFracShift);
  ideal.z = Camera.target.z - ((FixedCos(angle) * h) >> kFracShift);
  // Only a starting room for the sector searches that follow; the ideal point may lie in another
  // one.
  ideal.room_number = Camera.pos.room_number;
  return ideal;
}

// One side of the box the ideal point is kept in: whether the point (x, z) just across it
// is solid; when it is open, the limit reaches as far as the neighbour's box does.
bool SideBlocked(const GameVector& ideal, int32_t x, int32_t z, int32_t* limit, bool lower,
                 bool along_z) {
  // The limit is left alone when the side is blocked or the neighbour has no box. Otherwise it can
  // only move outward, never tighten.
  if (IsCameraPointBlocked(x, ideal.y, z, ideal.room_number)) return true;
  int16_t room = ideal.room_number;
  const Sector* sector = FindSector(x, ideal.y, z, &room);
  if (sector->box < 0) return false;
  const Box& box = Boxes[sector->box];
  const int32_t reach = along_z ? (lower ? box.z_min : box.z_max) : (lower ? box.x_min : box.x_max);
  if (lower ? reach < *limit : reach > *limit) *limit = reach;
  return false;
}

}  // namespace

// Puts the target above the player and the eye just behind it, clears any request and then runs
// one update so that a view exists at once. The player item has to be placed first, because that
// update reads its position and bounds.
void InitCamera() {
  // A level without a player has nothing to follow; the camera stays where it was.
  if (!PlayerItem) return;
  Camera.target = {PlayerItem->pos.x, PlayerItem->pos.y - kStartHeight, PlayerItem->pos.z,
                   PlayerItem->room_number};
  Camera.item = nullptr;
  Camera.shift = Camera.target.y;
  FrameTicks = 1;
  Camera.flags = 0;
  Camera.pos = {Camera.target.x, Camera.target.y, Camera.target.z - kStartBehind,
                Camera.target.room_number};
  Camera.bounce = 0;
  Camera.target_distance = kCameraDistance;
  Camera.number = -1;
  Camera.type = kCameraFollow;
  UpdateCamera();
}

// Call once a frame, after the subject has moved. Camera.fixed holds the last frame's kind of view
// until the end, which is how a change between a fixed and a moving view is noticed.
void UpdateCamera() {
  SwitchUnderwater();
  if (Camera.type == kCameraCinematic) {
    CinematicCamera();
    return;
  }
  // A fixed or heavy camera frames its item instead of the player; without an item it falls back
  // to the player.
  const int fixed =
      Camera.item && (Camera.type == kCameraFixed || Camera.type == kCameraHeavy) ? 1 : 0;
  Item* subject = fixed ? Camera.item : PlayerItem;
  if (!subject) return;
  // Steep slopes are left out of the height lookups while the target is worked out.
  // MoveCameraTowards turns them on again before it tests the eye.
  if (Camera.flags != kCameraFlagKeepSlopes) IgnoreSteepSlopes = 1;
  const int16_t* bounds = GetFrameBounds(subject);
  int32_t y = subject->pos.y;
  if (fixed) {
    y += (bounds[kYMin] + bounds[kYMax]) / 2;
  } else {
    // Three quarters of the way up the box: with a bottom of 0 and a top of -800 this adds -600.
    y += bounds[kYMax] + (((bounds[kYMin] - bounds[kYMax]) * 3) >> 2);
  }
  // The look-at item's bounds below come back in the same buffer.
  const int32_t z_centre = (bounds[kZMin] + bounds[kZMax]) / 2;

  if (Camera.item && !fixed) TurnHeadTowards(subject, Camera.item, y);

  if (Camera.type == kCameraLook || Camera.type == kCameraCombat) {
    Camera.target.room_number = subject->room_number;
    y -= kEyeLift;
    // Coming from a fixed view the camera cuts: the target height is set outright, and speed 1
    // makes the eye cover the whole gap in one step. Otherwise the height closes a quarter of its
    // gap each frame.
    if (Camera.fixed) {
      Camera.target.y = y;
      Camera.speed = 1;
    } else {
      Camera.target.y += (y - Camera.target.y) >> 2;
      Camera.speed = static_cast<int16_t>(Camera.type == kCameraLook ? kLookSpeed : kAimSpeed);
    }
    Camera.fixed = 0;
    if (Camera.type == kCameraLook) {
      FreeLookCamera(subject);
    } else {
      AimCamera(subject);
    }
  } else {
    Camera.target.x = subject->pos.x;
    Camera.target.z = subject->pos.z;
    // Moves the target from the item's origin to the middle of its box along its heading.
    if (Camera.flags == kCameraFlagLookAtBounds) {
      Camera.target.z += (FixedCos(subject->pos.y_rot) * z_centre) >> kFracShift;
      Camera.target.x += (FixedSin(subject->pos.y_rot) * z_centre) >> kFracShift;
    }
    Camera.target.room_number = subject->room_number;
    // A change of view cuts instead of gliding. Camera.fixed is raised for the moment so that
    // FollowCamera uses speed 1 rather than its usual speed; the true value is stored after the
    // view has run.
    if (fixed != Camera.fixed) {
      Camera.fixed = 1;
      Camera.target.y = y;
      Camera.speed = 1;
    } else {
      Camera.target.y += (y - Camera.target.y) / 4;
      Camera.fixed = 0;
    }
    const Sector* sector =
        FindSector(Camera.target.x, Camera.target.y, Camera.target.z, &Camera.target.room_number);
    // The floor found without steep slopes lies above the target, so slopes count again for the
    // lookups that follow.
    if (GetHeight(sector, Camera.target.x, Camera.target.y, Camera.target.z) < Camera.target.y) {
      IgnoreSteepSlopes = 0;
    }
    const LevelCamera* level_camera = RequestedLevelCamera();
    if (Camera.type == kCameraFollow || Camera.flags == kCameraFlagChase || !level_camera) {
      FollowCamera(subject);
    } else {
      LevelCameraView();
    }
  }

  Camera.fixed = fixed;
  Camera.last = Camera.number;
  // Requests last one frame, so they are dropped here. A heavy camera keeps its number, item and
  // flags until LevelCameraView sets the timer to -1.
  if (Camera.type != kCameraHeavy || Camera.timer == -1) {
    Camera.type = kCameraFollow;
    Camera.last_item = Camera.item;
    Camera.target_elevation = 0;
    Camera.target_angle = 0;
    Camera.target_distance =
        ThisProgram.camera_distance ? *ThisProgram.camera_distance : kCameraDistance;
    Camera.number = -1;
    Camera.item = nullptr;
    Camera.flags = 0;
  }
  IgnoreSteepSlopes = 0;
}

void FollowCamera(const Item* item) {
  // The subject's own tilt is added to the elevation asked for, and the sum is limited before it
  // is used for the cosine.
  int32_t elevation = Camera.target_elevation + static_cast<int16_t>(item->pos.x_rot);
  if (elevation > kMaxElevation) elevation = kMaxElevation;
  if (elevation < -kMaxElevation) elevation = -kMaxElevation;
  Camera.target_elevation = static_cast<int16_t>(elevation);

  const int32_t distance = Camera.target_distance;
  const int32_t h = (FixedCos(elevation) * distance) >> kFracShift;
  // The squared radius that ClipCameraToCircle reads, so it has to be set before the clip.
  Camera.target_square = h * h;
  GameVector ideal = IdealBehind(item->pos.y_rot + Camera.target_angle, elevation, distance, h);
  ClipCameraToBoxes(&ideal, ClipCameraToCircle);
  MoveCameraTowards(&ideal, Camera.fixed ? Camera.speed : kFollowSpeed);
}

void AimCamera(const Item* item) {
  Camera.target.x = item->pos.x;
  Camera.target.z = item->pos.z;
  int32_t angle, elevation;
  // With a target the camera lines up with the aim; without one it follows where the head and
  // torso are turned.
  if (Player.target) {
    angle = item->pos.y_rot + Player.target_angle_y;
    elevation = item->pos.x_rot + Player.target_angle_x;
  } else {
    angle = item->pos.y_rot + Player.head_rot_y + Player.torso_rot_y;
    elevation = item->pos.x_rot + Player.head_rot_x + Player.torso_rot_x;
  }
  Camera.target_distance = kCombatCameraDistance;
  const int32_t h = (FixedCos(elevation) * kCombatCameraDistance) >> kFracShift;
  GameVector ideal = IdealBehind(angle, elevation, kCombatCameraDistance, h);
  ClipCameraToBoxes(&ideal, ClipCameraToCircle);
  MoveCameraTowards(&ideal, Camera.speed);
}

void FreeLookCamera(const Item* item) {
  // The target's last position is kept so that it can be eased at the end, after the ideal eye has
  // been worked out from the full, uneased target.
  const int32_t old_x = Camera.target.x;
  const int32_t old_z = Camera.target.z;
  Camera.target.x = item->pos.x;
  Camera.target.z = item->pos.z;
  const int32_t angle = item->pos.y_rot + Player.head_rot_y + Player.torso_rot_y;
  const int32_t elevation = item->pos.x_rot + Player.head_rot_x + Player.torso_rot_x;
  Camera.target_distance = kCameraDistance;
  const int32_t h = (FixedCos(elevation) * kCameraDistance) >> kFracShift;

  // Looking down leans the target out over an edge, unless that puts it inside the rock.
  const int32_t lead = -(FixedSin(elevation) * kFreeLookLead) >> kFracShift;
  // Looking down 30 degrees gives a lead of 256 forward along the heading; looking up makes it
  // negative and draws the target back.
  Camera.target.z += (FixedCos(item->pos.y_rot) * lead) >> kFracShift;
  Camera.target.x += (FixedSin(item->pos.y_rot) * lead) >> kFracShift;
  if (IsCameraPointBlocked(Camera.target.x, Camera.target.y, Camera.target.z,
                           Camera.target.room_number)) {
    Camera.target.x = item->pos.x;
    Camera.target.z = item->pos.z;
  }
  // The call moves x and z itself but only returns the correction for y, which has to be added
  // here.
  Camera.target.y += ClampCameraToBox(&Camera.target, kFreeLookMargin);

  GameVector ideal = IdealBehind(angle, elevation, kCameraDistance, h);
  ClipCameraToBoxes(&ideal, ClipCameraToEdge);

  // The speed is a divisor and must not be 0; UpdateCamera has set it to 1 or 4 before this view
  // runs.
  Camera.target.z = old_z + (Camera.target.z - old_z) / Camera.speed;
  Camera.target.x = old_x + (Camera.target.x - old_x) / Camera.speed;
  MoveCameraTowards(&ideal, Camera.speed);
}

void LevelCameraView() {
  const LevelCamera* level_camera = RequestedLevelCamera();
  if (!level_camera) return;
  GameVector ideal{level_camera->x, level_camera->y, level_camera->z, level_camera->room};
  // Only x and z are corrected when the target can't be seen from the camera's place; the height
  // correction returned is not used.
  if (!LineOfSight(&Camera.target, &ideal)) ClampCameraToBox(&ideal, kLevelCameraMargin);
  Camera.fixed = 1;
  MoveCameraTowards(&ideal, Camera.speed);
  // A timer of 30 ends at -1 on the 30th call, which lets UpdateCamera release a heavy camera. A
  // timer of 0 sets no limit.
  if (Camera.timer != 0 && --Camera.timer == 0) Camera.timer = -1;
}

// Covers one part in `speed` of the gap on each axis, so 1 jumps and 0 is not allowed. The
// division drops the remainder: at speed 12 a gap of 11 units or less is left as it is.
void MoveCameraTowards(const GameVector* ideal, int32_t speed) {
  GameVector& eye = Camera.pos;
  GameVector& target = Camera.target;
  eye.x += (ideal->x - eye.x) / speed;
  eye.z += (ideal->z - eye.z) / speed;
  eye.y += (ideal->y - eye.y) / speed;
  eye.room_number = ideal->room_number;
  IgnoreSteepSlopes = 0;

  int16_t room;
  const Sector* sector = SectorAt(eye, &room);
  int32_t floor = GetHeight(sector, eye.x, eye.y, eye.z) - kClearance;
  // When the ideal point is also too low, easing on would not bring the eye out, so it is cut back
  // along the line from the target. The eye has then moved, and sector and floor must be looked up
  // again.
  if (floor <= eye.y && floor <= ideal->y) {
    LineOfSight(&target, &eye);
    sector = SectorAt(eye, &room);
    floor = GetHeight(sector, eye.x, eye.y, eye.z) - kClearance;
  }
  int32_t ceiling = GetCeiling(sector, eye.x, eye.y, eye.z) + kClearance;
  // With less than 512 units between floor and ceiling both clearances can't be kept, so the eye
  // goes midway: floor 1000 and ceiling 700 become 744 and 956, and both end at 850.
  if (floor < ceiling) floor = ceiling = (floor + ceiling) / 2;

  // A positive bounce is one push downward, spent at once. A negative one shakes at random and
  // fades by 5 a call: at -100 a draw of 0 shifts by 50 and one of 32767 by -49. Eye and target
  // move together, so the view shifts without turning.
  if (Camera.bounce > 0) {
    eye.y += Camera.bounce;
    target.y += Camera.bounce;
    Camera.bounce = 0;
  } else if (Camera.bounce < 0) {
    int32_t shake[3];
    for (int32_t& r : shake) r = (NextControlRandom() - 16384) * Camera.bounce / 32767;
    eye.x += shake[0];
    target.x += shake[0];
    eye.y += shake[1];
    target.y += shake[1];
    eye.z += shake[2];
    target.z += shake[2];
    Camera.bounce += kBounceDecay;
  }

  // The correction is kept apart from eye.y and added only for the room search and the view, so
  // the easing goes on from the uncorrected height. An eye at 900 over a limit of 850 gets a shift
  // of -50.
  if (eye.y > floor) {
    Camera.shift = floor - eye.y;
  } else if (eye.y < ceiling) {
    Camera.shift = ceiling - eye.y;
  } else {
    Camera.shift = 0;
  }
  FindSector(eye.x, eye.y + Camera.shift, eye.z, &eye.room_number);
  LookAt(eye.x, eye.y + Camera.shift, eye.z, target.x, target.y, target.z, 0);
  Camera.actual_angle = static_cast<int16_t>(FixedAtan2(target.z - eye.z, target.x - eye.x));
}

// Cuts the ideal point back to what the target can see, then keeps it 256 units inside the box
// around it on sides that are solid. At most one side is handed to `clip`, with z tried before x.
void ClipCameraToBoxes(GameVector* ideal, CameraClipRoutine clip) {
  const GameVector& target = Camera.target;
  LineOfSight(&target, ideal);

  int16_t room;
  const Sector* target_sector = SectorAt(target, &room);
  const Sector* ideal_sector = SectorAt(*ideal, &room);
  const Box* box = target_sector->box >= 0 ? &Boxes[target_sector->box] : nullptr;
  // The target's box is used while the ideal point is inside it; outside, the ideal point's own
  // box takes over if it has one.
  if (ideal_sector->box >= 0 && (!box || ideal->z < box->z_min || ideal->z > box->z_max ||
                                 ideal->x < box->x_min || ideal->x > box->x_max)) {
    box = &Boxes[ideal_sector->box];
  }
  // Open space without a box keeps only the line-of-sight clip.
  if (!box) return;

  int32_t z_min = box->z_min, z_max = box->z_max;
  int32_t x_min = box->x_min, x_max = box->x_max;
  // The masks need a power of two and give the nearest unit of the next sector. With a size of
  // 1024, z = 2500 probes 2047 on the near side and 3072 on the far side.
  const bool near_z = SideBlocked(*ideal, ideal->x, (ideal->z - kSectorSize) | (kSectorSize - 1),
                                  &z_min, true, true);
  const bool far_z = SideBlocked(*ideal, ideal->x, (ideal->z + kSectorSize) & ~(kSectorSize - 1),
                                 &z_max, false, true);
  const bool near_x = SideBlocked(*ideal, (ideal->x - kSectorSize) | (kSectorSize - 1), ideal->z,
                                  &x_min, true, false);
  const bool far_x = SideBlocked(*ideal, (ideal->x + kSectorSize) & ~(kSectorSize - 1), ideal->z,
                                 &x_max, false, false);
  z_min += kClearance;
  z_max -= kClearance;
  x_min += kClearance;
  x_max -= kClearance;

  bool clipped = true;
  const bool x_low = ideal->x < target.x;
  const bool z_low = ideal->z < target.z;
  // The near corner passed to `clip` is on the side of the target where the ideal point already
  // lies, so the eye slides that way first.
  if (ideal->z < z_min && near_z) {
    clip(&ideal->z, &ideal->x, target.z, target.x, z_min, x_low ? x_min : x_max, z_max,
         x_low ? x_max : x_min);
  } else if (ideal->z > z_max && far_z) {
    clip(&ideal->z, &ideal->x, target.z, target.x, z_max, x_low ? x_min : x_max, z_min,
         x_low ? x_max : x_min);
  } else if (ideal->x < x_min && near_x) {
    clip(&ideal->x, &ideal->z, target.x, target.z, x_min, z_low ? z_min : z_max, x_max,
         z_low ? z_max : z_min);
  } else if (ideal->x > x_max && far_x) {
    clip(&ideal->x, &ideal->z, target.x, target.z, x_max, z_low ? z_min : z_max, x_min,
         z_low ? z_max : z_min);
  } else {
    clipped = false;
  }
  // The clip may have carried the point into another room.
  if (clipped) FindSector(ideal->x, ideal->y, ideal->z, &ideal->room_number);
}

void ClipCameraToEdge(int32_t* a, int32_t* b, int32_t ta, int32_t tb, int32_t edge_a,
                      int32_t edge_b, int32_t far_a, int32_t far_b) {
  // True when the target is on the inner side of the edge. The point then slides back along its
  // line to the target: target at a 500, b 0, point at a 0, b 1000 and edge 100 give b = 800.
  if ((far_a > edge_a) != (ta < edge_a)) {
    *b = tb + (*b - tb) * (edge_a - ta) / (*a - ta);
    *a = edge_a;
  }
  // The same cut against the side edge, made only when that edge lies between target and point,
  // which also keeps the divisor from being 0.
  if ((edge_b < far_b && tb > edge_b && edge_b > *b) ||
      (edge_b > far_b && tb < edge_b && edge_b < *b)) {
    *a = ta + (*a - ta) * (edge_b - tb) / (*b - tb);
    *b = edge_b;
  }
}

// Keeps the eye at its distance by sliding it along the wall instead of drawing it in. With a
// radius of 1500 and the wall 900 from the target, it stands 1200 along the wall from the target.
void ClipCameraToCircle(int32_t* a, int32_t* b, int32_t ta, int32_t tb, int32_t edge_a,
                        int32_t edge_b, int32_t far_a, int32_t far_b) {
  const int32_t reach = Camera.target_square;
  const int32_t across = Square(ta - edge_a);
  // The point on the circle of the target distance where it meets a line at `offset` from
  // the target, on the side `negate` says; the coordinate is kept when there is none.
  const auto meet = [reach](int32_t* v, int32_t centre, int32_t offset_square, bool negate) {
    const int32_t left = reach - offset_square;
    if (left < 0) return;
    const int32_t root = static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(left)));
    *v = centre + (negate ? -root : root);
  };
  const int32_t d1 = across + Square(tb - edge_b);
  const int32_t d2 = across + Square(tb - far_b);
  const int32_t d3 = Square(ta - far_a) + Square(tb - edge_b);
  // The places are tried in order: along the wall to the near corner, then to the far corner, then
  // along the side wall, and last the opposite corner. A circle that ends before a corner stops
  // there; one that reaches past it uses the corner itself, unless that is too close to the
  // target.
  if (reach < d1) {
    *a = edge_a;
    meet(b, tb, across, edge_b < far_b);
  } else if (d1 > kNearCorner) {
    *a = edge_a;
    *b = edge_b;
  } else if (reach < d2) {
    *a = edge_a;
    meet(b, tb, across, edge_b >= far_b);
  } else if (d2 > kNearCorner) {
    *a = edge_a;
    *b = far_b;
  } else if (reach < d3) {
    *b = edge_b;
    meet(a, ta, Square(tb - edge_b), edge_a >= far_a);
  } else {
    *a = far_a;
    *b = edge_b;
  }
}

// Moves x and z in place but returns the change in y for the caller to apply, 0 when the height
// already fits.
int32_t ClampCameraToBox(GameVector* point, int32_t margin) {
  int16_t room;
  const Sector* sector = SectorAt(*point, &room);
  if (sector->box >= 0) {
    const Box& box = Boxes[sector->box];
    // A side pushes the point in only when the spot a margin further out is solid, so the point
    // may pass through an open side.
    if (box.z_min + margin > point->z &&
        IsCameraPointBlocked(point->x, point->y, point->z - margin, room)) {
      point->z = box.z_min + margin;
    } else if (box.z_max - margin < point->z &&
               IsCameraPointBlocked(point->x, point->y, point->z + margin, room)) {
      point->z = box.z_max - margin;
    }
    if (box.x_min + margin > point->x &&
        IsCameraPointBlocked(point->x - margin, point->y, point->z, room)) {
      point->x = box.x_min + margin;
    } else if (box.x_max - margin < point->x &&
               IsCameraPointBlocked(point->x + margin, point->y, point->z, room)) {
      point->x = box.x_max - margin;
    }
    sector = SectorAt(*point, &room);
  }
  // Read after the push, as the point may now stand in another sector.
  int32_t floor = GetHeight(sector, point->x, point->y, point->z) - margin;
  int32_t ceiling = GetCeiling(sector, point->x, point->y, point->z) + margin;
  if (ceiling > floor) floor = ceiling = (floor + ceiling) / 2;
  if (point->y > floor) return floor - point->y;
  if (ceiling > point->y) return ceiling - point->y;
  return 0;
}

// Touching the floor or ceiling counts as blocked, and where the floor is not below the ceiling
// every height is. The room is passed by value, so the caller's stays as it was.
int IsCameraPointBlocked(int32_t x, int32_t y, int32_t z, int16_t room) {
  const Sector* sector = FindSector(x, y, z, &room);
  return y >= GetHeight(sector, x, y, z) || y <= GetCeiling(sector, x, y, z) ? 1 : 0;
}
