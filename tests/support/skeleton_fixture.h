// Animated objects made in code and installed as the level's mesh, bone, frame and
// animation tables, for tests of posing, drawing and spheres.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/level_writer.h"

namespace testsupport {

// y, x and z as 16-bit angles, each kept to its top 10 bits as the frames store them.
uint32_t PackRotation(int32_t y, int32_t x, int32_t z);

struct KeyFrame {
  BoundingBox bounds{};
  ShortVector offset{};
  std::vector<uint32_t> rotations;  // one per mesh, packed
};

struct SkeletonObject {
  std::vector<tools::ObjectMesh> meshes;
  std::vector<std::array<int32_t, 4>> bones;  // flags, x, y, z; one fewer than meshes
  std::vector<KeyFrame> keyframes;
  int16_t interval = 1;
  int16_t first_frame = 0;
  int16_t last_frame = 0;
};

// Replaces the level's tables with these objects: object row i gets objects[i] (when
// present) with animation i; rows are marked loaded and drawn by nothing.
void InstallSkeletons(const std::vector<std::pair<int, SkeletonObject>>& objects);

// A mesh of one coloured triangle around its origin, with stored shades.
tools::ObjectMesh TriangleMesh(int16_t colour, int16_t size = 64);

}  // namespace testsupport
