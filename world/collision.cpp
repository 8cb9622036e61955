/*
 * Measures floor and ceiling at four points around a moving body, tests nearby static meshes, and
 * turns the findings into one collision type and one shift. ProbeCollision drives the work: it
 * probes the middle, the front and the two front corners, lets CollideStaticMeshes write a first
 * result, then lets the room geometry replace it. The shift is only recorded; ApplyCollisionShift
 * adds it to the item, after which UpdatePlayerRoom can refresh floor and room. Y grows downwards,
 * so a negative relative height lies above its reference.
 */
#include "world/collision.h"

#include <algorithm>
#include <cstdlib>

#include "render/fixed_math.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"

// Rewritten by each GatherNearbyRooms call, so the list holds good only until the next one. Only
// the first NearbyRoomCount entries count.
int16_t NearbyRooms[kMaxNearbyRooms];
int NearbyRoomCount;

namespace {

constexpr int32_t kProbeAboveHead = 160;
constexpr int32_t kStaticMargin = 50;
constexpr int32_t kSlopeReach = 512;  // a slope further below than this is not under the point

// Heights relative to a reference; "no height" stays as it is.
int32_t Relative(int16_t height, int32_t reference) {
  return height == kNoHeight ? kNoHeight : height - reference;
}

struct Probe {
  int32_t floor, ceiling, type;
  bool deadly;  // the floor there is a deadly floor
};

// Floor and ceiling at one point; the room follows the search.
Probe MeasureAt(int32_t x, int32_t probe_y, int32_t z, int16_t* room, int32_t feet, int32_t top) {
  const Sector* sector = FindSector(x, probe_y, z, room);
  Probe p;
  p.floor = Relative(GetHeight(sector, x, probe_y, z), feet);
  // The tilt type and trigger entry belong to the height query just made, so they are read before
  // another query can replace them.
  p.type = HeightTiltType;
  p.deadly = LastTriggerEntry && FloorEntryKindOf(*LastTriggerEntry) == kFloorDeadly;
  p.ceiling = Relative(GetCeiling(sector, x, probe_y, z), top);
  return p;
}

// What the flags make of a steep slope or a deadly floor at a side probe.
void ReadFloorAsFlagsSay(Probe& p, uint16_t flags) {
  // The first matching case wins, and a floor level with the feet is left alone. A steep slope
  // above the feet becomes -32767, which fails any ordinary step_up_limit. A steep slope or deadly
  // floor below them becomes 512, which blocks only a body whose step_down_limit is under 512.
  if ((flags & kSlopesAreWalls) && p.type == 2 && p.floor < 0) {
    p.floor = kSlopeWallFloor;
  } else if ((flags & kSlopesArePits) && p.type == 2 && p.floor > 0) {
    p.floor = kPitFloor;
  } else if ((flags & kLavaIsPit) && p.floor > 0 && p.deadly) {
    p.floor = kPitFloor;
  }
}

// Undoes the whole move: adding this shift to (x, y, z) gives the old position again. It also
// overwrites a shift_y set earlier.
void ShiftBack(CollisionRecord* coll, int32_t x, int32_t y, int32_t z) {
  coll->shift_x = coll->old_x - x;
  coll->shift_y = coll->old_y - y;
  coll->shift_z = coll->old_z - z;
}

bool Blocks(const CollisionRecord* coll, int32_t floor) {
  // Both limits are themselves allowed. With step_up_limit at -384, a floor of -384 passes and
  // -385 blocks.
  return floor > coll->step_down_limit || floor < coll->step_up_limit;
}

struct Range {
  int32_t min, max;
};

// The static's collision box in the world, turned by the mesh's heading.
void PlaceStaticBox(const RoomStaticMesh& mesh, const BoundingBox& b, Range* x, Range* y,
                    Range* z) {
  // Only quarter turns are handled, and any other heading is placed as if unturned. Where an axis
  // is negated its min and max change places, so each range stays ordered: at 0x4000 an x extent
  // of 0 to 100 covers mesh.z - 100 to mesh.z.
  switch (mesh.y_rotation) {
    case 0x4000:
      *x = {mesh.x + b.z_min, mesh.x + b.z_max};
      *z = {mesh.z - b.x_max, mesh.z - b.x_min};
      break;
    case 0x8000:
      *x = {mesh.x - b.x_max, mesh.x - b.x_min};
      *z = {mesh.z - b.z_max, mesh.z - b.z_min};
      break;
    case 0xC000:
      *x = {mesh.x - b.z_max, mesh.x - b.z_min};
      *z = {mesh.z + b.x_min, mesh.z + b.x_max};
      break;
    default:
      *x = {mesh.x + b.x_min, mesh.x + b.x_max};
      *z = {mesh.z + b.z_min, mesh.z + b.z_max};
      break;
  }
  *y = {mesh.y + b.y_min, mesh.y + b.y_max};
}

// The push out of the range along one axis: to the nearer side, +max on a tie.
int32_t PushOut(const Range& box, int32_t low, int32_t high) {
  // With a box from 100 to 300 and a body from 50 to 150, the way out is 50 past the min side or
  // 250 past the max side, so the result is -50.
  const int32_t to_min = high - box.min;
  const int32_t to_max = box.max - low;
  return to_min < to_max ? -to_min : to_max;
}

// Shift and type once a static box is hit, by the quadrant of travel.
void PushFromStatic(CollisionRecord* coll, int32_t x, int32_t z, int32_t sx, int32_t sz) {
  const int32_t r = coll->radius;
  // Along the line of travel the push is sideways; a push across it is a block in front.
  const bool along_z = coll->quadrant == 0 || coll->quadrant == 2;
  const int32_t side = along_z ? sx : sz;
  // Which side a positive push comes from, seen along the direction of travel.
  const bool positive_is_left = coll->quadrant == 0 || coll->quadrant == 3;
  // A sideways push longer than the radius means the body met the box more head-on than at its
  // flank. It is then pushed out along the line of travel, and the sideways part of the move is
  // undone.
  if (std::abs(side) > r) {
    if (along_z) {
      coll->shift_z = sz;
      coll->shift_x = coll->old_x - x;
    } else {
      coll->shift_x = sx;
      coll->shift_z = coll->old_z - z;
    }
    coll->coll_type = kCollideFront;
    return;
  }
  if (side == 0) return;
  if (along_z) {
    coll->shift_x = side;
    coll->shift_z = 0;
  } else {
    coll->shift_z = side;
    coll->shift_x = 0;
  }
  // Facing +z, left is -x, so a positive x push comes from an obstacle on the left. Facing +x,
  // left is +z, and the signs turn round.
  coll->coll_type = (side > 0) == positive_is_left ? kCollideLeft : kCollideRight;
}

}  // namespace

int32_t SectorEdgeShift(int32_t a, int32_t b) {
  // The result reaches only the square next to a's, however far off b is. Going up it lands one
  // unit inside the next square, since a - f + size + 1 is that square's start plus 1. Going down
  // it lands on the last unit of the square before: f = 0 gives -1.
  if (a >> kSectorShift == b >> kSectorShift) return 0;
  const int32_t f = a & (kSectorSize - 1);
  if (b >> kSectorShift > a >> kSectorShift) return kSectorSize + 1 - f;
  return -(f + 1);
}

void AddProbeRoom(int32_t x, int32_t y, int32_t z, int16_t room) {
  // The search writes to this function's own copy of room, so the caller's start room is unchanged
  // for its next corner.
  FindSector(x, y, z, &room);
  for (int i = 0; i < NearbyRoomCount; ++i) {
    if (NearbyRooms[i] == room) return;
  }
  if (NearbyRoomCount < kMaxNearbyRooms) NearbyRooms[NearbyRoomCount++] = room;
}

void GatherNearbyRooms(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t height,
                       int16_t room) {
  // The start room plus four corners at two heights makes nine entries at most, which is just what
  // kMaxNearbyRooms holds.
  NearbyRooms[0] = room;
  NearbyRoomCount = 1;
  for (const int32_t py : {y, y - height}) {
    AddProbeRoom(x + radius, py, z + radius, room);
    AddProbeRoom(x - radius, py, z + radius, room);
    AddProbeRoom(x + radius, py, z - radius, room);
    AddProbeRoom(x - radius, py, z - radius, room);
  }
}

int CollideStaticMeshes(CollisionRecord* coll, int32_t x, int32_t y, int32_t z, int16_t room,
                        int32_t height) {
  coll->hit_static = 0;
  GatherNearbyRooms(x, y, z, coll->radius + kStaticMargin, height + kStaticMargin, room);
  const int32_t r = coll->radius;
  const Range body_x{x - r, x + r};
  const Range body_y{y - height, y};
  const Range body_z{z - r, z + r};
  for (int n = 0; n < NearbyRoomCount; ++n) {
    const Room& listed = Rooms[NearbyRooms[n]];
    for (int m = 0; m < listed.static_count; ++m) {
      const RoomStaticMesh& mesh = listed.static_mesh[m];
      const StaticObject& object = StaticObjectTable[mesh.static_number];
      if (object.flags & kStaticNoCollision) continue;
      Range bx, by, bz;
      PlaceStaticBox(mesh, object.collision_box, &bx, &by, &bz);
      // The comparisons are strict, so a body that only touches a box does not hit it. PushOut
      // moves a body exactly to that touching position.
      if (!(bx.min < body_x.max && bx.max > body_x.min && by.min < body_y.max &&
            by.max > body_y.min && bz.min < body_z.max && bz.max > body_z.min)) {
        continue;
      }
      // The first overlapping mesh settles the result and ends the search, so room order and mesh
      // order decide between several hits. Height is tested but never corrected here.
      PushFromStatic(coll, x, z, PushOut(bx, body_x.min, body_x.max),
                     PushOut(bz, body_z.min, body_z.max));
      coll->hit_static = 1;
      return 1;
    }
  }
  return 0;
}

void ProbeCollision(CollisionRecord* coll, int32_t x, int32_t y, int32_t z, int16_t room,
                    int32_t height) {
  coll->coll_type = 0;
  coll->shift_x = coll->shift_y = coll->shift_z = 0;
  // Adding an eighth of a turn rounds to the nearest quarter, and the 16-bit cast wraps the sum. A
  // facing of 0xF000 becomes 0x1000 and gives quadrant 0; 0x3000 becomes 0x5000 and gives 1.
  coll->quadrant = static_cast<int16_t>(static_cast<uint16_t>(coll->facing + 0x2000) >> 14);

  const int32_t top = y - height;
  const int32_t probe_y = top - kProbeAboveHead;

  const Sector* sector = FindSector(x, probe_y, z, &room);
  coll->mid_floor = Relative(GetHeight(sector, x, probe_y, z), y);
  coll->mid_type = HeightTiltType;
  coll->trigger = LastTriggerEntry;
  coll->mid_ceiling = Relative(GetCeiling(sector, x, probe_y, z), top);
  const uint16_t slope = GetFloorSlopeWord(sector, x, PlayerItem->pos.y, z);
  coll->slope_x = static_cast<int8_t>(SlopeX(slope));
  coll->slope_z = static_cast<int8_t>(SlopeZ(slope));

  const int32_t r = coll->radius;
  // The front probe lies on the leading edge of a square of half-width r and slides along that
  // edge with the facing. Facing straight along an axis gives 0, which is dead ahead.
  const int32_t ahead = FracMul(
      coll->quadrant == 0 || coll->quadrant == 2 ? FixedSin(coll->facing) : FixedCos(coll->facing),
      r);
  struct Offsets {
    int32_t fx, fz, lx, lz, rx, rz;
  };
  // Rows are indexed by quadrant: +z, +x, -z, -x. The left and right probes are the two leading
  // corners of the square.
  const Offsets offsets[4] = {
      {ahead, r, -r, r, r, r},
      {r, ahead, r, r, r, -r},
      {ahead, -r, r, -r, -r, -r},
      {-r, ahead, -r, -r, -r, r},
  };
  const Offsets& o = offsets[coll->quadrant];

  const auto side = [&](int32_t ox, int32_t oz) {
    // The room is shared by reference, so each search starts from the room where the previous one
    // ended. The order front, left, right is therefore part of the result.
    Probe p = MeasureAt(x + ox, probe_y, z + oz, &room, y, top);
    ReadFloorAsFlagsSay(p, coll->flags);
    return p;
  };
  const Probe front = side(o.fx, o.fz);
  const Probe left = side(o.lx, o.lz);
  const Probe right = side(o.rx, o.rz);
  coll->front_floor = front.floor;
  coll->front_ceiling = front.ceiling;
  coll->front_type = front.type;
  coll->left_floor = left.floor;
  coll->left_ceiling = left.ceiling;
  coll->left_type = left.type;
  coll->right_floor = right.floor;
  coll->right_ceiling = right.ceiling;
  coll->right_type = right.type;

  // Runs before the room tests so that a wall or ledge found below can replace its type and
  // shifts. If they find nothing, the static's push stands.
  CollideStaticMeshes(coll, x, y, z, room, height);

  if (coll->mid_floor == kNoHeight) {
    ShiftBack(coll, x, y, z);
    coll->coll_type = kCollideFront;
    return;
  }
  // The floor counts from the feet and the ceiling from the top, so a difference of 0 means a gap
  // exactly as high as the body. That already counts as too tight.
  if (coll->mid_floor - coll->mid_ceiling <= 0) {
    ShiftBack(coll, x, y, z);
    coll->coll_type = kCollideClamp;
    return;
  }
  if (coll->mid_ceiling >= 0) {
    // Lowers the body until its top meets the ceiling. There is no return, so a front or side hit
    // may still change the type, while this vertical shift survives unless the whole move is
    // undone.
    coll->shift_y = coll->mid_ceiling;
    coll->coll_type = kCollideTop;
  }
  const bool along_z = coll->quadrant == 0 || coll->quadrant == 2;
  // Along the line of travel the body backs off until the front probe is in the centre's square;
  // across it, the old coordinate returns.
  if (Blocks(coll, coll->front_floor) || coll->front_ceiling > coll->ceiling_limit) {
    if (along_z) {
      coll->shift_x = coll->old_x - x;
      coll->shift_z = SectorEdgeShift(z + o.fz, z);
    } else {
      coll->shift_x = SectorEdgeShift(x + o.fx, x);
      coll->shift_z = coll->old_z - z;
    }
    coll->coll_type = kCollideFront;
    return;
  }
  if (coll->front_ceiling == coll->ceiling_limit) {
    ShiftBack(coll, x, y, z);
    coll->coll_type = kCollideTopFront;
    return;
  }
  const auto push_side = [&](int32_t sx, int32_t sz, int16_t type) {
    if (along_z) {
      // The corner is moved into the front probe's square, not the centre's, and only across the
      // line of travel. Left is tested first, so with both corners blocked only the left push is
      // made.
      coll->shift_x = SectorEdgeShift(x + sx, x + o.fx);
    } else {
      coll->shift_z = SectorEdgeShift(z + sz, z + o.fz);
    }
    coll->coll_type = type;
  };
  if (Blocks(coll, coll->left_floor)) {
    push_side(o.lx, o.lz, kCollideLeft);
  } else if (Blocks(coll, coll->right_floor)) {
    push_side(o.rx, o.rz, kCollideRight);
  }
}

void ApplyCollisionShift(Item* item, CollisionRecord* coll) {
  item->pos.x += coll->shift_x;
  item->pos.y += coll->shift_y;
  item->pos.z += coll->shift_z;
  // Clearing the shift keeps a second call from moving the item again.
  coll->shift_x = coll->shift_y = coll->shift_z = 0;
}

void UpdatePlayerRoom(Item* item, int32_t offset) {
  const int32_t y = item->pos.y + offset;
  int16_t room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, y, item->pos.z, &room);
  item->floor = GetHeight(sector, item->pos.x, y, item->pos.z);
  // The index comes from pointer arithmetic, so item must be an element of Items.
  if (room != item->room_number) MoveItemToRoom(static_cast<int16_t>(item - Items), room);
}

uint16_t GetFloorSlopeWord(const Sector* sector, int32_t x, int32_t y, int32_t z) {
  // As the height queries do, a column leaving a smaller room below takes its nearest square
  // and a circle of rooms ends the walk.
  for (int hops = 0;
       sector->room_below != kNoRoom && sector->room_below < RoomCount && hops < RoomCount;
       ++hops) {
    const Room& below = Rooms[sector->room_below];
    const int xi = std::clamp((x - below.x) >> kSectorShift, 0, below.x_sectors - 1);
    const int zi = std::clamp((z - below.z) >> kSectorShift, 0, below.z_sectors - 1);
    sector = &RoomSector(below, xi, zi);
  }
  if (y + kSlopeReach < sector->floor * kHeightStep) return 0;
  FloorCursor cursor{sector->floor_data_index};
  uint16_t function = 0, operand = 0;
  // Only the first floor-data entry is looked at: a slope is found only if it leads the list, with
  // its operand in the next word.
  if (!cursor.Next(function) || FloorEntryKindOf(function) != kFloorSlope) return 0;
  return cursor.Next(operand) ? operand : 0;
}
