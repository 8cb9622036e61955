/*
 * Draws one frame of the world. Starting from the camera's room, the portals are walked depth
 * first, each one cutting a screen rectangle out of the one before, and the rooms reached are then
 * drawn clipped to their rectangles. The room list and the rooms' bound fields are the state
 * shared between the two passes: ClipPortal widens and marks them, DrawRoom uses and resets them,
 * so a walked room has to be drawn before the next walk. Cutscene frames skip the walk and draw
 * the list as it stands.
 */
#include "render/scene.h"

#include <algorithm>
#include <cstdio>

#include "display/display_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/overlay.h"
#include "render/poly_output.h"
#include "render/view.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

// Only the first RoomDrawCount entries are valid; those beyond may be left from an earlier frame.
int16_t RoomDrawList[kRoomDrawListSize];
int RoomDrawCount = 0;
int32_t CameraInWater = 0;
int32_t FrameTicks = 0;

namespace {

constexpr uint16_t kStaticVisible = 2;
// Passed for sprite effects, whose own shade field DrawEffect does not read.
constexpr int16_t kNeutralShade = 4096;

bool IsWaterRoom(const Room& room) {
  return (room.flags & kRoomUnderWater) != 0;
}

// The switch depends on both the room being drawn and the camera's room, so it is set again for
// each room and once more for the player.
void SetWaterSwitches(const Room& room) {
  if (IsWaterRoom(room)) {
    SetUnderwater(CameraInWater);
  } else {
    SetAboveWater(CameraInWater);
  }
}

// Limits are inclusive: a window 320 wide gives 0 to 319.
void SetWholeWindow(Room& room) {
  room.bound_left = 0;
  room.bound_top = 0;
  room.bound_right = static_cast<int16_t>(Viewport.width - 1);
  room.bound_bottom = static_cast<int16_t>(Viewport.height - 1);
}

void ClipToRoom(const Room& room) {
  Viewport.clip_left = room.bound_left;
  Viewport.clip_top = room.bound_top;
  Viewport.clip_right = room.bound_right;
  Viewport.clip_bottom = room.bound_bottom;
}

// The tick count is known only after presenting, so waves and textures advance last and the change
// shows in the next frame.
int32_t FinishFrame() {
  S_FlushFrame();
  const int32_t ticks = S_PresentFrame();
  FrameTicks = ticks;
  AdvanceWaveAndTextures(ticks);
  return ticks;
}

void DrawStaticMesh(const RoomStaticMesh& mesh) {
  const StaticObject& object = StaticObjectTable[mesh.static_number];
  if (!(object.flags & kStaticVisible)) return;
  PushMatrix();
  MatTranslateAbs(mesh.x, mesh.y, mesh.z);
  MatRotY(mesh.y_rotation);
  const BoundingBox& b = object.view_box;
  const int16_t box[6] = {b.x_min, b.x_max, b.y_min, b.y_max, b.z_min, b.z_max};
  // The box is in the mesh's own axes, hence the test after the translation and rotation. Zero
  // skips the lighting and drawing; any other result is handed on to DrawObjectMesh.
  const int32_t v = TestBoundsVisible(box);
  if (v != 0) {
    CalculateStaticLight(mesh.shade);
    DrawObjectMesh(Meshes + MeshPointers[object.mesh_number], v);
  }
  PopMatrix();
}

}  // namespace

int32_t DrawGameFrame() {
  S_BeginFrame();
  DrawRooms(Camera.pos.room_number);
  DrawGameInfo();
  return FinishFrame();
}

// Uses whatever RoomDrawList already holds, each room open to the whole window, with the camera
// counted as out of the water.
int32_t DrawCutsceneFrame() {
  S_BeginFrame();
  S_ClearView();
  CameraInWater = 0;
  for (int i = 0; i < RoomDrawCount; ++i) {
    SetWholeWindow(Rooms[RoomDrawList[i]]);
    DrawRoom(RoomDrawList[i]);
  }
  return FinishFrame();
}

void DrawRooms(int16_t camera_room) {
  Room& room = Rooms[camera_room];
  SetWholeWindow(room);
  // Marked as listed beforehand, so a portal leading back here cannot add the room a second time.
  room.bound_active = 1;
  // ClipPortal falls back on these clip limits for very near corners, so they must span the whole
  // window before the walk starts.
  ClipToRoom(room);
  RoomDrawList[0] = camera_room;
  RoomDrawCount = 1;
  CameraInWater = IsWaterRoom(room) ? 1 : 0;
  WalkPortals(camera_room);
  S_ClearView();
  for (int i = 0; i < RoomDrawCount; ++i) DrawRoom(RoomDrawList[i]);
  if ((ObjectTypeTable[kPlayerObject].flags & kObjectLoaded) && PlayerItem != nullptr) {
    SetWaterSwitches(Rooms[PlayerItem->room_number]);
    DrawPlayer(PlayerItem);
  }
}

void WalkPortals(int16_t room_number) {
  // Each room deeper takes a matrix slot. A level whose portals lead the walk deeper than the
  // stack holds is broken, though it shows only from some places: it stops the program as
  // any push past the stack does, naming the room, rather than drop rooms from the picture.
  if (MatrixCurrent + 1 >= kMatrixStackSlots) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer,
                  "WalkPortals(): Portals nest deeper than %d rooms at room %d",
                  kMatrixStackSlots - 1, room_number);
    FatalExit(MessageBuffer);
  }
  const Room& room = Rooms[room_number];
  PushMatrix();
  // ClipPortal transforms door corners given relative to this room, so the matrix must hold this
  // room's position before the doors are tested.
  MatTranslateAbs(room.x, room.y, room.z);
  for (int d = 0; d < room.door_count; ++d) {
    const RoomDoor& door = room.doors[d];
    // A room already listed is entered again when another portal shows it, so that its widened
    // rectangle reaches the rooms beyond.
    if (ClipPortal(&door, door.room, room_number)) WalkPortals(door.room);
  }
  PopMatrix();
}

int32_t ClipPortal(const RoomDoor* door, int16_t child, int16_t parent) {
  const Room& from = Rooms[parent];
  Room& to = Rooms[child];
  const int32_t px = door->corner[0].x + from.x - ViewMatrixCopy.tx;
  const int32_t py = door->corner[0].y + from.y - ViewMatrixCopy.ty;
  const int32_t pz = door->corner[0].z + from.z - ViewMatrixCopy.tz;
  // The vector runs from the view position to a door corner; a product of zero or more means the
  // door is edge-on or facing away.
  if (door->normal.x * px + door->normal.y * py + door->normal.z * pz >= 0) return 0;

  // Starts inside out so that corners pull the limits apart. With a parent spanning 0 to 319,
  // corners at 100 to 200 give exactly that, while corners at 400 to 500 give 319 to 319 after
  // clamping and are rejected.
  int32_t min_x = from.bound_right, max_x = from.bound_left;
  int32_t min_y = from.bound_bottom, max_y = from.bound_top;
  int32_t vx[4], vy[4], vz[4];
  int behind = 0, far = 0;
  const Matrix& m = CurrentMatrix();
  for (int i = 0; i < 4; ++i) {
    const ShortVector& c = door->corner[i];
    vx[i] = m.m00 * c.x + m.m01 * c.y + m.m02 * c.z + m.tx;
    vy[i] = m.m10 * c.x + m.m11 * c.y + m.m12 * c.z + m.ty;
    vz[i] = m.m20 * c.x + m.m21 * c.y + m.m22 * c.z + m.tz;
    if (vz[i] <= 0) {
      ++behind;
      continue;
    }
    if (vz[i] > ViewportFarZ) ++far;
    // Zero when the corner is nearer than the focal length; dividing by it would fault, so such a
    // corner goes to the clip edge on its side.
    const int32_t d = vz[i] / Viewport.focal;
    int32_t sx, sy;
    if (d != 0) {
      sx = Viewport.centre_x + vx[i] / d;
      sy = Viewport.centre_y + vy[i] / d;
    } else {
      sx = vx[i] < 0 ? Viewport.clip_left : Viewport.clip_right;
      sy = vy[i] < 0 ? Viewport.clip_top : Viewport.clip_bottom;
    }
    min_x = std::min(min_x, sx);
    max_x = std::max(max_x, sx);
    min_y = std::min(min_y, sy);
    max_y = std::max(max_y, sy);
  }
  // Rejected only when all four corners agree; a door partly behind or partly too far still
  // counts.
  if (behind == 4 || far == 4) return 0;
  if (behind > 0) {
    // Edges crossing the camera's plane open the rectangle toward the side they pass.
    const auto open = [](int32_t a, int32_t b, int32_t& lo, int32_t& hi, int32_t limit) {
      if (a < 0 && b < 0) {
        lo = 0;
      } else if (a > 0 && b > 0) {
        hi = limit;
      } else {
        lo = 0;
        hi = limit;
      }
    };
    for (int i = 0, j = 3; i < 4; j = i++) {
      if ((vz[i] < 0) == (vz[j] < 0)) continue;
      open(vx[i], vx[j], min_x, max_x, Viewport.width - 1);
      open(vy[i], vy[j], min_y, max_y, Viewport.height - 1);
    }
  }
  // Clamping to the parent's rectangle also brings far-flung projections into range before the
  // narrowing casts below.
  min_x = std::max<int32_t>(min_x, from.bound_left);
  max_x = std::min<int32_t>(max_x, from.bound_right);
  min_y = std::max<int32_t>(min_y, from.bound_top);
  max_y = std::min<int32_t>(max_y, from.bound_bottom);
  if (min_x >= max_x || min_y >= max_y) return 0;
  // A room that cannot be listed is neither widened nor walked into: it will not be drawn.
  if (!to.bound_active && RoomDrawCount >= kRoomDrawListSize) return 0;
  // Grows to the union of all portals showing the room: 100 to 200, then 180 to 260, gives 100 to
  // 260.
  to.bound_left = static_cast<int16_t>(std::min<int32_t>(to.bound_left, min_x));
  to.bound_top = static_cast<int16_t>(std::min<int32_t>(to.bound_top, min_y));
  to.bound_right = static_cast<int16_t>(std::max<int32_t>(to.bound_right, max_x));
  to.bound_bottom = static_cast<int16_t>(std::max<int32_t>(to.bound_bottom, max_y));
  if (!to.bound_active) {
    RoomDrawList[RoomDrawCount++] = child;
    to.bound_active = 1;
  }
  return 1;
}

void DrawRoom(int16_t room_number) {
  Room& room = Rooms[room_number];
  SetWaterSwitches(room);
  // Cleared so that the next walk can list the room again.
  room.bound_active = 0;
  PushMatrix();
  MatTranslateAbs(room.x, room.y, room.z);
  ClipToRoom(room);
  DrawRoomGeometry(room.data);
  // The link is read after the draw routine returns, so the routine must leave the item's place in
  // the list intact.
  for (int16_t i = room.item_number; i != kNoItem; i = Items[i].next_item) {
    Item& item = Items[i];
    if (ItemStatusField(item) == kItemInvisible) continue;
    const DrawRoutine draw = ObjectTypeTable[item.object_number].draw;
    if (draw != nullptr) draw(&item);
  }
  for (int s = 0; s < room.static_count; ++s) DrawStaticMesh(room.static_mesh[s]);
  for (int16_t f = room.fx_number; f != kNoItem; f = Effects[f].next_fx) DrawEffect(f);
  // Without this the next walk would merge its rectangles into this frame's.
  SetEmptyRectangle(room);
  PopMatrix();
}

void DrawEffect(int16_t fx_number) {
  const Effect& fx = Effects[fx_number];
  const ObjectType& object = ObjectTypeTable[fx.object_number];
  if (!(object.flags & kObjectLoaded)) return;
  // A negative count marks a sprite sequence, with frames running downwards from 0. For a count of
  // -4, frames 0 to -3 are drawn, and a first_mesh of 50 with frame -2 gives sprite 52.
  if (object.mesh_count < 0) {
    // A frame outside the sequence (an ember or flame started past its last sprite) shows
    // nothing rather than another kind's sprite.
    if (fx.frame_number > 0 || fx.frame_number <= object.mesh_count) return;
    DrawWorldSprite(fx.pos.x, fx.pos.y, fx.pos.z, object.first_mesh - fx.frame_number,
                    kNeutralShade);
    return;
  }
  PushMatrix();
  MatTranslateAbs(fx.pos.x, fx.pos.y, fx.pos.z);
  const int32_t z = CurrentMatrix().tz;
  if (z > Viewport.near_z && z < ViewportFarZ) {
    MatRotYXZ(fx.pos.y_rot, fx.pos.x_rot, fx.pos.z_rot);
    const int16_t* mesh = nullptr;
    if (object.mesh_count > 0) {
      CalculateStaticLight(fx.shade);
      mesh = ObjectMeshOf(object, 0);
    } else {
      CalculateLight(fx.pos.x, fx.pos.y, fx.pos.z, fx.room_number);
      // Mesh-less kinds pick their mesh by frame number, from the whole mesh table.
      if (fx.frame_number >= 0 && fx.frame_number < MeshPointerCount) {
        mesh = Meshes + MeshPointers[fx.frame_number];
      }
    }
    // No box is tested here, so a fixed -1 stands in place of a visibility result.
    if (mesh != nullptr) DrawObjectMesh(mesh, -1);
  }
  PopMatrix();
}

// Frame numbers run downwards as for sprite effects, but the item's own shade is used.
void DrawSpriteItem(Item* item) {
  const ObjectType& object = ObjectTypeTable[item->object_number];
  DrawWorldSprite(item->pos.x, item->pos.y, item->pos.z, object.first_mesh - item->frame_number,
                  item->shade);
}

void DrawNothing(Item*) {}

// For a 320-wide window, left is 319 and right is 0. The values depend on the window size, so
// rooms emptied at one size need emptying again after it changes.
void SetEmptyRectangle(Room& room) {
  room.bound_left = static_cast<int16_t>(Viewport.width - 1);
  room.bound_right = 0;
  room.bound_top = static_cast<int16_t>(Viewport.height - 1);
  room.bound_bottom = 0;
}
