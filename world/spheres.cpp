#include "world/spheres.h"

#include <algorithm>

#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "world/effects.h"
#include "world/level_data.h"

namespace {

// The item's nearer keyframe posed on the main stack from its current matrix: the root first,
// then, at each mesh up to `last`, `visit`(mesh) with that mesh's matrix current.
template <typename Visit>
void WalkSkeleton(const Item* item, int last, Visit visit) {
  const ObjectType& object = ObjectTypeTable[item->object_number];
  const int16_t* frame = GetNearestFrame(item);
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  PoseStacks pose(false);
  SkeletonRoot(pose, frame, frame);
  visit(0);
  const int16_t* extra = static_cast<const int16_t*>(item->data);
  for (int n = 1; n <= last; ++n) {
    SkeletonStep(pose, object, n, frame, frame, extra);
    visit(n);
  }
  pose.Finish();
}

// Pushes the matrix the walk starts from: world mode turns about the origin and adds the
// item's position at the end; camera mode starts from the item seen through the view.
void PushItemBase(const Item* item, int32_t world, int32_t base[3]) {
  if (world) {
    base[0] = item->pos.x;
    base[1] = item->pos.y;
    base[2] = item->pos.z;
    PushUnitMatrix();
    Matrix& m = CurrentMatrix();
    m.tx = m.ty = m.tz = 0;
  } else {
    base[0] = base[1] = base[2] = 0;
    PushMatrix();
    MatTranslateAbs(item->pos.x, item->pos.y, item->pos.z);
  }
}

int64_t Square(int64_t v) {
  return v * v;
}

}  // namespace

int32_t GetItemSpheres(const Item* item, Sphere* list, int32_t world) {
  if (item == nullptr) return 0;
  const ObjectType& object = ObjectTypeTable[item->object_number];
  const int count = std::min<int>(object.mesh_count, kMaxItemSpheres);
  if (count <= 0) return 0;
  int32_t base[3];
  PushItemBase(item, world, base);
  WalkSkeleton(item, count - 1, [&](int n) {
    const int16_t* mesh = ObjectMeshOf(object, n);
    Sphere& s = list[n];
    s = Sphere{base[0], base[1], base[2], 0};
    // A mesh the level's pointer table does not hold has nothing to place: it stays a point
    // at the item's base, and a radius of 0 never touches.
    if (mesh == nullptr) return;
    PushMatrix();
    MatTranslateRel(mesh[0], mesh[1], mesh[2]);
    const Matrix& m = CurrentMatrix();
    s.x += m.tx >> kFracShift;
    s.y += m.ty >> kFracShift;
    s.z += m.tz >> kFracShift;
    s.radius = mesh[3];
    PopMatrix();
  });
  PopMatrix();
  return count;
}

uint32_t TestItemSpheres(Item* item, Item* player) {
  Sphere mine[kMaxItemSpheres];
  Sphere theirs[kMaxItemSpheres];
  const int n_mine = GetItemSpheres(item, mine, 1);
  const int n_theirs = GetItemSpheres(player, theirs, 1);
  uint32_t bits = 0;
  // The touch bits hold 32 spheres; any further ones cannot be reported.
  for (int i = 0; i < std::min(n_mine, 32); ++i) {
    const Sphere& a = mine[i];
    if (a.radius <= 0) continue;
    for (int j = 0; j < n_theirs; ++j) {
      const Sphere& b = theirs[j];
      if (b.radius <= 0) continue;
      const int64_t d2 =
          Square(int64_t{b.x} - a.x) + Square(int64_t{b.y} - a.y) + Square(int64_t{b.z} - a.z);
      if (d2 < Square(int64_t{a.radius} + b.radius)) {
        bits |= 1u << i;
        break;
      }
    }
  }
  item->touch_bits = bits;
  return bits;
}

void GetJointPosition(const Item* item, JointPoint* point, int32_t joint) {
  const ObjectType& object = ObjectTypeTable[item->object_number];
  // A joint the object does not have is taken as its last mesh.
  const int last = std::clamp<int>(joint, 0, std::max<int>(object.mesh_count - 1, 0));
  int32_t base[3];
  PushItemBase(item, 1, base);
  WalkSkeleton(item, last, [&](int n) {
    if (n != last) return;
    MatTranslateRel(point->x, point->y, point->z);
    const Matrix& m = CurrentMatrix();
    point->x = base[0] + (m.tx >> kFracShift);
    point->y = base[1] + (m.ty >> kFracShift);
    point->z = base[2] + (m.tz >> kFracShift);
  });
  PopMatrix();
}

void SpawnBloodAtJoint(const Item* item, const JointOffset* offset) {
  JointPoint p{offset->x, offset->y, offset->z};
  GetJointPosition(item, &p, offset->joint);
  SpawnBlood(p.x, p.y, p.z, item->speed, static_cast<int16_t>(item->pos.y_rot), item->room_number);
}
