/*
 * Turns the player's record into a fixed-size save image and back. One template walks the record
 * in image order, and the object handed to it decides what that walk does: count offsets during
 * compilation, write bytes or read them. Because all three share the walk, adding, moving or
 * resizing a field there changes the save format in both directions at once.
 */
#include "world/player/player_image.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace {

// The record's fields in image order, for the reader, the writer and the layout check alike.
// `At` names the offset the next field must start at; a pointer is a 32-bit slot not kept.
template <class Io, class D>
constexpr void Fields(Io& io, D& d) {
  io.I16(d.item_number);
  io.I16(d.gun_status);
  io.I16(d.gun_type);
  io.I16(d.request_gun_type);
  io.I16(d.pending_fall_speed);
  io.I16(d.water_status);
  io.I16(d.reserved);
  io.I16(d.hit_frame);
  io.I16(d.hit_direction);
  io.I16(d.air);
  io.I16(d.dive_count);
  io.I16(d.death_count);
  io.I16(d.current_strength);
  io.I16(d.hit_effect_count);
  io.Pointer();
  io.U32(d.mesh_effects);
  // Fourteen 16-bit fields take 28 bytes, then the pointer slot and the 32-bit mask take 4 each:
  // 28 + 4 + 4 = 36.
  io.At(36);
  for (auto& mesh : d.meshes) io.I32(mesh);
  io.At(96);
  io.Pointer();
  io.I16(d.target_angle_y);
  io.I16(d.target_angle_x);
  io.I16(d.turn_rate);
  io.U16(d.move_angle);
  io.I16(d.head_rot_y);
  io.I16(d.head_rot_x);
  io.I16(d.head_rot_z);
  io.I16(d.torso_rot_y);
  io.I16(d.torso_rot_x);
  io.I16(d.torso_rot_z);
  io.At(120);
  // Each arm takes 4 + 6 * 2 = 16 bytes, so the pair runs from 120 to 152.
  for (auto* arm : {&d.left_arm, &d.right_arm}) {
    io.I32(arm->frame_base);
    io.I16(arm->frame_number);
    io.I16(arm->lock);
    io.I16(arm->rot_y);
    io.I16(arm->rot_x);
    io.I16(arm->rot_z);
    io.I16(arm->flash);
  }
  io.At(152);
  for (auto* ammo : {&d.pistol_ammo, &d.magnum_ammo, &d.uzi_ammo, &d.shotgun_ammo}) {
    io.I32(ammo->ammo);
    io.I32(ammo->hits);
    io.I32(ammo->misses);
  }
  io.At(200);
  io.Pointer();
  io.I16(d.path.head);
  io.I16(d.path.tail);
  io.U16(d.path.search_number);
  io.U16(d.path.block_mask);
  io.I16(d.path.step);
  io.I16(d.path.drop);
  io.I16(d.path.fly);
  io.I16(d.path.zone_count);
  io.I16(d.path.target_box);
  io.I16(d.path.required_box);
  io.I32(d.path.goal_x);
  io.I32(d.path.goal_y);
  io.I32(d.path.goal_z);
  io.At(kPlayerImageBytes);
}

// Counts bytes; a field out of place stops the compile.
struct LayoutIo {
  int at = 0;
  constexpr void I16(const auto&) { at += 2; }
  constexpr void U16(const auto&) { at += 2; }
  constexpr void I32(const auto&) { at += 4; }
  constexpr void U32(const auto&) { at += 4; }
  constexpr void Pointer() { at += 4; }
  constexpr void At(int offset) {
    // A throw reached in constant evaluation makes the expression non-constant, so the
    // static_assert below fails to compile and nothing is thrown at run time.
    if (at != offset) throw "player image field out of place";
  }
};

constexpr bool LayoutHolds() {
  PlayerData data{};
  LayoutIo io;
  Fields(io, data);
  return true;
}
static_assert(LayoutHolds());

struct WriteIo {
  ByteWriter& w;
  void I16(int16_t v) { w.I16(v); }
  void U16(uint16_t v) { w.U16(v); }
  void I32(int32_t v) { w.I32(v); }
  void U32(uint32_t v) { w.U32(v); }
  void Pointer() { w.U32(0); }
  void At(int) {}
};

// The parameters are references to exact types, so a call in Fields whose width or sign differs
// from the field's does not compile here, a mismatch LayoutIo cannot see.
struct ReadIo {
  ByteReader& r;
  void I16(int16_t& v) { v = r.I16(); }
  void U16(uint16_t& v) { v = r.U16(); }
  void I32(int32_t& v) { v = r.I32(); }
  void U32(uint32_t& v) { v = r.U32(); }
  void Pointer() { r.Skip(4); }
  void At(int) {}
};

}  // namespace

PlayerImage EncodePlayerData(const PlayerData& data) {
  ByteWriter writer;
  WriteIo io{writer};
  Fields(io, data);
  PlayerImage image{};
  // The layout check holds the walk to kPlayerImageBytes, so the copy fits the array.
  std::copy(writer.bytes().begin(), writer.bytes().end(), image.begin());
  return image;
}

void DecodePlayerData(const PlayerImage& image, PlayerData* data) {
  ByteReader reader(image);
  ReadIo io{reader};
  Fields(io, *data);
}
