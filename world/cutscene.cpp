#include "world/cutscene.h"

#include "base/fixed_point.h"
#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/fixed_math.h"
#include "render/pictures.h"
#include "render/scene.h"
#include "render/view.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

int32_t CutsceneAccumulator = 0;

namespace {

constexpr int32_t kGameFrame = 0x10000;
constexpr int32_t kLevelCompleted = 0x140;
constexpr int32_t kFailedStart = 2;
constexpr int16_t kFirstGunsObject = 1;
// Mesh slots of the holsters, which the main actor takes from the pistols in two scenes.
constexpr int kHolsterSlots[] = {1, 4};

// Where each cut-scene puts its origin, faces it and what it plays.
struct CutsceneStart {
  bool move_origin;
  int32_t x, z;
  uint16_t angle;
  int16_t music;
  bool flipped;
};
constexpr CutsceneStart kCutsceneStarts[kLastCutscene - kFirstCutscene + 1] = {
    {true, 36668, 63180, 42224, 23, false},
    {true, 51962, 53760, 16380, 25, false},
    {false, 0, 0, 16384, 24, true},
    {false, 0, 0, 16384, 22, false},
};

struct PathPoint {
  int32_t x, y, z;
};

// A point of a path frame, turned by the angle and moved to the origin.
PathPoint PlacePathPoint(int32_t ox, int32_t oy, int32_t oz, int32_t c, int32_t s, int32_t x,
                         int32_t y, int32_t z) {
  return {ox + ((x * c + z * s) >> kFracShift), oy + y, oz + ((z * c - x * s) >> kFracShift)};
}

// Sets the view of path frame f round the origin; the eye and target it used.
void ViewPathFrame(const CinematicFrame& f, int32_t ox, int32_t oy, int32_t oz, int32_t angle,
                   PathPoint* eye, PathPoint* target) {
  const int32_t c = FixedCos(angle);
  const int32_t s = FixedSin(angle);
  *target = PlacePathPoint(ox, oy, oz, c, s, f.target_x, f.target_y, f.target_z);
  *eye = PlacePathPoint(ox, oy, oz, c, s, f.camera_x, f.camera_y, f.camera_z);
  SetFieldOfView(static_cast<uint16_t>(f.fov));
  LookAt(eye->x, eye->y, eye->z, target->x, target->y, target->z, f.roll);
}

// The pistols' holster meshes go to the main actor, and its own to the pistols.
void SwapHolsterMeshes() {
  const ObjectType& actor = ObjectTypeTable[kCutscenePlayerObject];
  const ObjectType& guns = ObjectTypeTable[kFirstGunsObject];
  for (const int slot : kHolsterSlots) {
    const int32_t a = actor.first_mesh + slot;
    const int32_t b = guns.first_mesh + slot;
    // A level whose actor or pistols lack these meshes keeps its own.
    if (slot >= actor.mesh_count || slot >= guns.mesh_count || a >= MeshPointerCount ||
        b >= MeshPointerCount) {
      continue;
    }
    const int32_t mesh = MeshPointers[a];
    MeshPointers[a] = MeshPointers[b];
    MeshPointers[b] = mesh;
  }
}

}  // namespace

int StartCutscene(int n) {
  Camera.cutscene_number = static_cast<int16_t>(n);
  if (n < kFirstCutscene || n > kLastCutscene) return kFailedStart;
  if (!StartLevel(n)) {
    ReportLevelFailure();
    return kFailedStart;
  }
  // A level without a camera path has nothing to show.
  if (CinematicFrameCount <= 0) return kFailedStart;
  BuildCutsceneRoomList();

  const CutsceneStart& start = kCutsceneStarts[n - kFirstCutscene];
  if (start.move_origin) {
    Camera.pos.x = start.x;
    Camera.pos.z = start.z;
  }
  Camera.target_angle = static_cast<int16_t>(start.angle);
  if (start.flipped) SwapFlipRooms();
  PlayMusicTrack(start.music);

  // The scene plays without sound effects; the music carries it.
  const int32_t sound = SoundEnabled;
  SoundEnabled = 0;
  Camera.path_frame = 0;

  // A path that ends in its first frames must not be stepped past its end.
  if (!RunCutsceneFrames(2)) {
    DrawCutsceneFrame();
    while (!RunCutsceneFrames(DrawCutsceneFrame())) {
    }
  }

  StopMusic();
  SoundEnabled = sound;
  StopAllSamples();
  LevelComplete = 1;
  BeginPictureDim(1);
  return kLevelCompleted + n;
}

void BuildCutsceneRoomList() {
  for (int r = 0; r < RoomCount; ++r) Rooms[r].bound_active = 0;
  for (int r = 0; r < RoomCount; ++r) {
    const int16_t flipped = Rooms[r].flipped_room;
    if (flipped >= 0 && flipped < RoomCount) Rooms[flipped].bound_active = 1;
  }
  // Rooms beyond the draw list's length are not drawn.
  RoomDrawCount = 0;
  for (int r = 0; r < RoomCount && RoomDrawCount < kRoomDrawListSize; ++r) {
    if (!Rooms[r].bound_active) RoomDrawList[RoomDrawCount++] = static_cast<int16_t>(r);
  }
}

int RunCutsceneFrames(int32_t ticks) {
  CutsceneAccumulator += ticks * CutsceneTickRate;
  while (CutsceneAccumulator >= 0) {
    ReadInput();
    if (InputFlags & kInputInventory) return 1;
    RunActiveControls();
    CutsceneCamera();
    if (++Camera.path_frame >= CinematicFrameCount) return 1;
    CutsceneAccumulator -= kGameFrame;
  }
  return 0;
}

void CutsceneCamera() {
  PathPoint eye, target;
  ViewPathFrame(CinematicFrames[Camera.path_frame], Camera.pos.x, Camera.pos.y, Camera.pos.z,
                Camera.target_angle, &eye, &target);
}

void CinematicCamera() {
  // A level without a camera path leaves the view as it was.
  if (CinematicFrameCount <= 0) return;
  ++Camera.path_frame;
  if (Camera.path_frame > CinematicFrameCount - 1) Camera.path_frame = CinematicFrameCount - 1;
  if (Camera.path_frame < 0) Camera.path_frame = 0;
  PathPoint eye, target;
  ViewPathFrame(CinematicFrames[Camera.path_frame], Camera.origin_x, Camera.origin_y,
                Camera.origin_z, Camera.origin_angle, &eye, &target);
  Camera.target.x = target.x;
  Camera.target.y = target.y;
  Camera.target.z = target.z;
  Camera.pos.x = eye.x;
  Camera.pos.y = eye.y;
  Camera.pos.z = eye.z;
  FindSector(eye.x, eye.y, eye.z, &Camera.pos.room_number);
}

void CutsceneActorControl(int16_t item_number) {
  Item& item = Items[item_number];
  // The actor carries the scene's origin: its animation moves it from there.
  item.pos.y_rot = static_cast<uint16_t>(Camera.target_angle);
  item.pos.x = Camera.pos.x;
  item.pos.y = Camera.pos.y;
  item.pos.z = Camera.pos.z;
  AnimateItem(&item);
}

void CutsceneObjectControl(int16_t item_number) {
  AnimateItem(&Items[item_number]);
}

void InitCutscenePlayer(int16_t item_number) {
  Item& item = Items[item_number];
  ActivateItem(item_number);
  Camera.pos.x = item.pos.x;
  Camera.pos.y = item.pos.y;
  Camera.pos.z = item.pos.z;
  item.pos.y_rot = 0;
  Camera.target_angle = 0;
  Camera.pos.room_number = item.room_number;
  if (Camera.cutscene_number == 17 || Camera.cutscene_number == 19) SwapHolsterMeshes();
}

void InitCutsceneActor(int16_t item_number) {
  ActivateItem(item_number);
  Items[item_number].pos.y_rot = 0;
}
