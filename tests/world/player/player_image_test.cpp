// The player's save image: fields at their offsets, little-endian; pointers not kept; any
// 236 bytes read back and written again give the same bytes.
#include "world/player/player_image.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The top byte is widened before its shift because a promoted int could not hold a value of 0x80
// or more moved up 24 bits; the lower three bytes fit.
uint32_t Read32(const PlayerImage& image, int at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
         static_cast<uint32_t>(image[at + 3]) << 24;
}
uint16_t Read16(const PlayerImage& image, int at) {
  return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

TEST(PlayerImage, FieldsSitAtTheirOffsets) {
  PlayerData data;
  data.item_number = 0x0102;
  data.water_status = kAtSurface;
  data.air = -1;
  data.current_strength = 0x1234;
  // A real address goes in, so the zero expected at 28 shows that the encoder drops the pointer.
  Position3D source{};
  data.hit_effect_source = &source;
  data.mesh_effects = 0x00804002;
  data.meshes[0] = 0x11223344;
  // The last of fifteen four-byte slots from 36 on: 36 + 14 x 4 = 92.
  data.meshes[14] = 0x55667788;
  Item target{};
  data.target = &target;
  // Negative fields are compared as unsigned bit patterns: -910 in two bytes is 65536 - 910 =
  // 0xFC72.
  data.turn_rate = -910;
  data.move_angle = 0xC000;
  data.left_arm.frame_base = 0x1000;
  data.right_arm.flash = 3;
  data.pistol_ammo.ammo = 1000;
  data.shotgun_ammo.misses = 7;
  data.path.step = 20480;
  data.path.goal_z = -5;
  const PlayerImage image = EncodePlayerData(data);
  struct Field {
    int at, bytes;
    uint32_t value;
  };
  const Field fields[] = {
      {0, 2, 0x0102},  {10, 2, kAtSurface},  {18, 2, 0xFFFF},     {24, 2, 0x1234},
      {28, 4, 0},      {32, 4, 0x00804002},  {36, 4, 0x11223344}, {92, 4, 0x55667788},
      {96, 4, 0},      {104, 2, 0xFC72},     {106, 2, 0xC000},    {120, 4, 0x1000},
      {150, 2, 3},     {152, 4, 1000},       {196, 4, 7},         {200, 4, 0},
      {212, 2, 20480}, {232, 4, 0xFFFFFFFB},
  };
  for (const Field& f : fields) {
    // A two-byte read widens with zeros, so the air of -1 is listed as 0xFFFF, not 0xFFFFFFFF.
    EXPECT_EQ(f.bytes == 2 ? Read16(image, f.at) : Read32(image, f.at), f.value) << f.at;
  }
}

TEST(PlayerImage, AnyImageReadsBackToTheSameBytes) {
  // The fixed seed gives the same 200 images on each run, so a failing round can be repeated.
  std::mt19937 random(18);
  for (int round = 0; round < 200; ++round) {
    PlayerImage image;
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    // The pointer slots are never kept.
    for (int at : {28, 96, 200}) image[at] = image[at + 1] = image[at + 2] = image[at + 3] = 0;
    PlayerData data;
    Item target{};
    // Set before decoding, to check that the decoder leaves a live pointer alone.
    data.target = &target;
    DecodePlayerData(image, &data);
    EXPECT_EQ(data.target, &target);
    EXPECT_EQ(EncodePlayerData(data), image) << round;
  }
}

}  // namespace
