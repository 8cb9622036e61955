// One bounding sphere per mesh of an animated item, placed by posing its skeleton, for fine
// collision with the player; and the world position of points fixed to a joint.
#pragma once

#include <cstdint>

struct Item;

struct Sphere {
  int32_t x, y, z, radius;
};

struct JointPoint {
  int32_t x, y, z;
};

struct JointOffset {
  int32_t x, y, z;
  int32_t joint;
};

// Room of a sphere list: no more spheres than this are ever written.
constexpr int kMaxItemSpheres = 34;

uint32_t TestItemSpheres(Item* item, Item* player);
// world 1: world coordinates; 0: relative to the camera through the view matrix. Writes at
// most kMaxItemSpheres spheres and returns how many it wrote.
int32_t GetItemSpheres(const Item* item, Sphere* list, int32_t world);
// `point` in the frame of mesh `joint` in, its world position out.
void GetJointPosition(const Item* item, JointPoint* point, int32_t joint);
void SpawnBloodAtJoint(const Item* item, const JointOffset* offset);
