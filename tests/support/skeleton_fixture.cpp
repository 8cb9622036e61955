/*
 * Flattens skeleton descriptions into the flat arrays the game reads and points its level globals
 * at them. The arrays live at file level, so the globals stay valid until the next install, which
 * replaces the whole set. Each object gets a row in the type table and one animation, with its
 * position in each array recorded before its own data is appended.
 */
#include "tests/support/skeleton_fixture.h"

#include "world/level_data.h"

namespace testsupport {

namespace {

std::vector<int16_t> mesh_words;
std::vector<int32_t> mesh_pointers;
std::vector<int32_t> bone_words;
std::vector<int16_t> frame_words;
std::vector<Anim> anims;

}  // namespace

// Each angle keeps the top 10 of its low 16 bits: x goes to bits 20 to 29, y to 10 to 19, z to 0
// to 9. A y of 0x4000 becomes 256 and packs to 0x40000; -0x4000 wraps to 0xC000 and becomes 768.
uint32_t PackRotation(int32_t y, int32_t x, int32_t z) {
  const auto bits = [](int32_t angle) { return static_cast<uint32_t>((angle & 0xFFFF) >> 6); };
  return bits(y) << 10 | bits(x) << 20 | bits(z);
}

void InstallSkeletons(const std::vector<std::pair<int, SkeletonObject>>& objects) {
  mesh_words.clear();
  mesh_pointers.clear();
  bone_words.clear();
  frame_words.clear();
  anims.clear();
  for (const auto& [row, object] : objects) {
    ObjectType& type = ObjectTypeTable[row];
    type = ObjectType{};
    type.mesh_count = static_cast<int16_t>(object.meshes.size());
    // The current size is the index of the first element still to come: after an object with two
    // meshes, the next one starts at 2.
    type.first_mesh = static_cast<int16_t>(mesh_pointers.size());
    type.bone_index = static_cast<int32_t>(bone_words.size());
    type.frame_base = static_cast<int32_t>(frame_words.size());
    type.anim_index = static_cast<int16_t>(anims.size());
    type.flags = kObjectLoaded;
    for (const tools::ObjectMesh& mesh : object.meshes) {
      // These pointers are word offsets into the mesh array, not addresses.
      mesh_pointers.push_back(static_cast<int32_t>(mesh_words.size()));
      const std::vector<int16_t> words = tools::EncodeObjectMesh(mesh);
      mesh_words.insert(mesh_words.end(), words.begin(), words.end());
    }
    for (const auto& bone : object.bones)
      bone_words.insert(bone_words.end(), bone.begin(), bone.end());
    Anim anim{};
    anim.frame_base = type.frame_base;
    anim.interval = object.interval;
    anim.first_frame = object.first_frame;
    anim.last_frame = object.last_frame;
    anims.push_back(anim);
    for (const KeyFrame& k : object.keyframes) {
      const BoundingBox& b = k.bounds;
      // A frame is ten words, then two for each mesh, so three meshes make 16.
      frame_words.insert(frame_words.end(), {b.x_min, b.x_max, b.y_min, b.y_max, b.z_min, b.z_max,
                                             k.offset.x, k.offset.y, k.offset.z, 0});
      for (size_t m = 0; m < object.meshes.size(); ++m) {
        // A frame must hold a rotation for every mesh: missing ones become 0 and surplus ones are
        // dropped.
        const uint32_t r = m < k.rotations.size() ? k.rotations[m] : 0;
        // Low word first, then the high one.
        frame_words.push_back(static_cast<int16_t>(r & 0xFFFF));
        frame_words.push_back(static_cast<int16_t>(r >> 16));
      }
    }
  }
  // Addresses are taken only after all appending, as a growing vector may move its storage.
  Meshes = mesh_words.data();
  MeshWordCount = static_cast<int32_t>(mesh_words.size());
  MeshPointers = mesh_pointers.data();
  MeshPointerCount = static_cast<int32_t>(mesh_pointers.size());
  Bones = bone_words.data();
  BoneWordCount = static_cast<int32_t>(bone_words.size());
  Frames = frame_words.data();
  FrameWordCount = static_cast<int32_t>(frame_words.size());
  Anims = anims.data();
  AnimCount = static_cast<int32_t>(anims.size());
}

tools::ObjectMesh TriangleMesh(int16_t colour, int16_t size) {
  tools::ObjectMesh mesh;
  mesh.radius = size;
  // A flat triangle at z 0: size 100 gives (0, -100), (100, 100) and (-100, 100). The casts are
  // needed because negating an int16_t yields an int, which braces will not narrow.
  mesh.vertices = {
      {0, static_cast<int16_t>(-size), 0}, {size, size, 0}, {static_cast<int16_t>(-size), size, 0}};
  mesh.shades = {4096, 4096, 4096};
  mesh.coloured_triangles = {{{0, 1, 2}, colour}};
  return mesh;
}

}  // namespace testsupport
