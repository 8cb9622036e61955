// A small level made by our writer, loaded by the game's loader and drawn headless by the
// game's draw phase from fixed cameras: three rooms in a row joined by doorways (the last
// under water), brick walls, tiled floors, a static block and a three-mesh figure caught
// between two keyframes with its blob shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/support/golden_image.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int16_t kRoomSize = 4096;
constexpr int16_t kTile = 1024;
constexpr int16_t kCeiling = -2048;
constexpr int kFigureObject = 10;

// Colour = hue x 32 + brightness 0..31.
constexpr uint8_t Colour(int hue, int brightness) {
  return static_cast<uint8_t>(hue * 32 + std::clamp(brightness, 0, 31));
}

enum Texture : int16_t { kBrick, kFloorTile, kCeilingPlank, kSkin, kTextureCount };

// Each texture is a 64 x 64 texel square of the one page.
ObjectTexture TextureAt(int index) {
  const uint16_t u0 = static_cast<uint16_t>((index * 64) << 8);
  const uint16_t u1 = static_cast<uint16_t>(((index * 64 + 63) << 8));
  const uint16_t v1 = 63 << 8;
  return ObjectTexture{0, 0, {{u0, 0}, {u1, 0}, {u1, v1}, {u0, v1}}};
}

std::vector<uint8_t> TexturePage() {
  std::vector<uint8_t> page(kTexturePageSize, Colour(0, 4));
  const auto put = [&](int u, int v, uint8_t c) { page[static_cast<size_t>(v * 256 + u)] = c; };
  for (int v = 0; v < 64; ++v) {
    for (int u = 0; u < 64; ++u) {
      // Bricks of 32 x 16 texels, every other row shifted half a brick, grey mortar.
      const int row = v / 16;
      const bool mortar = v % 16 == 0 || (u + (row % 2) * 16) % 32 == 0;
      put(u, v, mortar ? Colour(6, 18) : Colour(1, 15 + (u * 7 + v * 3) % 5));
      // Floor: a checker of two stones.
      put(64 + u, v, ((u / 16 + v / 16) % 2) ? Colour(2, 18) : Colour(4, 14));
      // Ceiling: planks.
      put(128 + u, v, v % 16 == 0 ? Colour(3, 8) : Colour(3, 18 + (u % 8) / 2));
      // Skin of the figure: a dotted cloth.
      put(192 + u, v, (u % 8 < 2 && v % 8 < 2) ? Colour(7, 28) : Colour(5, 22));
    }
  }
  return page;
}

// A rectangle seen from the side it faces: top-left corner, then the vectors that point
// right and down on the screen of whoever looks at it (corners run clockwise for them).
struct Face {
  ShortVector top_left, right, down;
};

ShortVector Add(ShortVector a, ShortVector b) {
  return {static_cast<int16_t>(a.x + b.x), static_cast<int16_t>(a.y + b.y),
          static_cast<int16_t>(a.z + b.z)};
}

std::array<ShortVector, 4> Corners(const Face& f) {
  const ShortVector tr = Add(f.top_left, f.right);
  return {f.top_left, tr, Add(tr, f.down), Add(f.top_left, f.down)};
}

class RoomBuilder {
 public:
  void Add(const Face& f, Texture texture) {
    const auto corners = Corners(f);
    tools::RoomFace4 quad{};
    for (int i = 0; i < 4; ++i) {
      const ShortVector& c = corners[i];
      // Darker toward the floor and the far end of the room.
      const int16_t shade = static_cast<int16_t>(3600 + c.y / 4 + c.z / 8);
      quad.vertex[i] = static_cast<int16_t>(geometry_.vertices.size());
      geometry_.vertices.push_back({c.x, c.y, c.z, shade});
    }
    quad.texture = texture;
    geometry_.quads.push_back(quad);
  }
  // Floor, ceiling and four walls of kTile squares; `door_front` and `door_back` leave a
  // two-tile doorway in the walls at z = 0 and z = kRoomSize.
  void Box(bool door_front, bool door_back) {
    for (int16_t a = 0; a < kRoomSize; a += kTile) {
      for (int16_t b = 0; b < kRoomSize; b += kTile) {
        Add({{a, 0, static_cast<int16_t>(b + kTile)}, {kTile, 0, 0}, {0, 0, -kTile}}, kFloorTile);
        Add({{a, kCeiling, b}, {kTile, 0, 0}, {0, 0, kTile}}, kCeilingPlank);
      }
      for (int16_t y = kCeiling; y < 0; y += kTile) {
        const bool doorway = y == -kTile && a >= kTile && a < 3 * kTile;
        if (!(door_back && doorway)) {
          Add({{a, y, kRoomSize}, {kTile, 0, 0}, {0, kTile, 0}}, kBrick);
        }
        if (!(door_front && doorway)) {
          Add({{static_cast<int16_t>(a + kTile), y, 0}, {-kTile, 0, 0}, {0, kTile, 0}}, kBrick);
        }
        Add({{0, y, a}, {0, 0, kTile}, {0, kTile, 0}}, kBrick);
        Add({{kRoomSize, y, static_cast<int16_t>(a + kTile)}, {0, 0, -kTile}, {0, kTile, 0}},
            kBrick);
      }
    }
  }
  std::vector<int16_t> Encode() const { return tools::EncodeRoomGeometry(geometry_); }

 private:
  tools::RoomGeometry geometry_;
};

// A doorway in the plane z = `z` of a room, seen from the side `normal_z` points to.
RoomDoor Doorway(int16_t to, int16_t z, int16_t normal_z) {
  return RoomDoor{to,
                  {0, 0, normal_z},
                  {{kTile, -kTile, z}, {3 * kTile, -kTile, z}, {3 * kTile, 0, z}, {kTile, 0, z}}};
}

// A block of half-size `s` whose faces look outward, centred `lift` above its origin.
tools::ObjectMesh Block(int16_t s, int16_t lift, Texture texture, bool normals) {
  const int16_t t = static_cast<int16_t>(2 * s);
  const int16_t top = static_cast<int16_t>(-s - lift), bottom = static_cast<int16_t>(s - lift);
  const int16_t ms = static_cast<int16_t>(-s);
  const Face faces[6] = {
      {{ms, top, ms}, {t, 0, 0}, {0, t, 0}},                        // toward -z
      {{s, top, s}, {static_cast<int16_t>(-t), 0, 0}, {0, t, 0}},   // toward +z
      {{ms, top, s}, {0, 0, static_cast<int16_t>(-t)}, {0, t, 0}},  // toward -x
      {{s, top, ms}, {0, 0, t}, {0, t, 0}},                         // toward +x
      {{ms, top, s}, {t, 0, 0}, {0, 0, static_cast<int16_t>(-t)}},  // top
      {{ms, bottom, ms}, {t, 0, 0}, {0, 0, t}},                     // bottom
  };
  const ShortVector outward[6] = {{0, 0, -16384}, {0, 0, 16384},  {-16384, 0, 0},
                                  {16384, 0, 0},  {0, -16384, 0}, {0, 16384, 0}};
  tools::ObjectMesh mesh;
  mesh.radius = static_cast<int16_t>(s * 2);
  mesh.centre = {0, static_cast<int16_t>(-lift), 0};
  for (int f = 0; f < 6; ++f) {
    const auto corners = Corners(faces[f]);
    tools::MeshFace4 quad{};
    for (int i = 0; i < 4; ++i) {
      quad.vertex[i] = static_cast<int16_t>(mesh.vertices.size());
      mesh.vertices.push_back(corners[i]);
      if (normals) {
        mesh.normals.push_back(outward[f]);
      } else {
        mesh.shades.push_back(static_cast<int16_t>(f == 4 ? 2600 : 3400 + f * 600));
      }
    }
    quad.texture = texture;
    mesh.textured_quads.push_back(quad);
  }
  return mesh;
}

tools::LevelDescription ThreeRooms() {
  tools::LevelDescription level = tools::MinimalLevel();
  level.texture_pages = {TexturePage()};
  level.object_textures.clear();
  for (int i = 0; i < kTextureCount; ++i) level.object_textures.push_back(TextureAt(i));

  level.rooms.clear();
  for (int r = 0; r < 3; ++r) {
    tools::LevelRoom room;
    room.z = r * kRoomSize;
    room.vertical_bound[1] = kCeiling;
    room.z_sectors = room.x_sectors = 4;
    room.sectors.assign(16, Sector{0, -1, kNoRoom, 0, kNoRoom, kCeiling / kHeightStep});
    RoomBuilder geometry;
    geometry.Box(r > 0, r < 2);
    room.geometry = geometry.Encode();
    if (r > 0) room.doors.push_back(Doorway(static_cast<int16_t>(r - 1), 0, 1));
    if (r < 2) room.doors.push_back(Doorway(static_cast<int16_t>(r + 1), kRoomSize, -1));
    room.ambient = 2000;
    room.lights = {{2048, -1800, room.z + 1024, 6000, 3072}};
    room.flags = r == 2 ? kRoomUnderWater : 0;
    level.rooms.push_back(room);
  }
  level.rooms[1].statics = {RoomStaticMesh{700, 0, 4096 + 2900, 0x2000, 4096, 0}};

  const int16_t block = level.AddMesh(Block(256, 256, kBrick, false));
  level.statics = {
      StaticRecord{0, block, {-400, 400, -512, 0, -400, 400}, {-256, 256, -512, 0, -256, 256}, 2}};

  // The figure: a body with two arms swinging about x between its two keyframes.
  const int16_t body = level.AddMesh(Block(160, 0, kSkin, true));
  level.AddMesh(Block(60, -150, kSkin, true));
  level.AddMesh(Block(60, -150, kSkin, true));
  const int32_t bones = static_cast<int32_t>(level.bones.size());
  level.bones.insert(level.bones.end(), {0, -240, -120, 0, kBonePush | kBonePop, 240, -120, 0});
  const int32_t frames = static_cast<int32_t>(level.frames.size() * 2);
  for (const int32_t swing : {0x1800, -0x1800}) {
    const std::vector<int16_t> bounds = {-320, 320, -700, 0, -320, 320, 0, -400, 0, 0};
    level.frames.insert(level.frames.end(), bounds.begin(), bounds.end());
    for (const uint32_t r :
         {testsupport::PackRotation(0x1000, 0, 0), testsupport::PackRotation(0, swing, 0),
          testsupport::PackRotation(0, -swing, 0)}) {
      level.frames.push_back(static_cast<int16_t>(r & 0xFFFF));
      level.frames.push_back(static_cast<int16_t>(r >> 16));
    }
  }
  level.anims.push_back(Anim{frames, 4, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0});
  level.objects.push_back(ObjectRecord{kFigureObject, 3, body, bones, frames,
                                       static_cast<int16_t>(level.anims.size() - 1)});
  level.items = {ItemRecord{kFigureObject, 1, 2600, 0, 4096 + 2200, 0x7000, -1, 0}};

  for (int row = 0; row < kDepthCueRows; ++row) {
    for (int c = 0; c < kPaletteColours; ++c) {
      const int hue = c / 32, b = c % 32;
      level.depth_cue[row][c] = Colour(hue, b * (32 - row) / 16);
    }
  }
  static constexpr int kHues[8][3] = {{40, 40, 40}, {63, 30, 20}, {55, 50, 35}, {45, 35, 20},
                                      {35, 40, 45}, {30, 45, 60}, {50, 50, 50}, {63, 63, 20}};
  for (int c = 0; c < kPaletteColours; ++c) {
    const int hue = c / 32, b = c % 32;
    for (int k = 0; k < 3; ++k) level.palette[c][k] = static_cast<uint8_t>(kHues[hue][k] * b / 31);
  }
  return level;
}

struct Shot {
  const char* name;
  int16_t room;
  int32_t eye[3], target[3];
  std::vector<int> listed;
  uint64_t hash;
};

class LevelRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixture_.Load(ThreeRooms()), 1) << MessageBuffer;
    ObjectTypeTable[kFigureObject].draw = DrawAnimatedItem;
    ObjectTypeTable[kFigureObject].shadow_size = 160;
    Items[0].frame_number = 2;  // halfway between the two keyframes
    screen_.assign(kWidth * kHeight, 0);
    ScreenRecord.width = kWidth;
    ScreenRecord.height = kHeight;
    ScreenRecord.back_buffer = screen_.data();
    ScreenRecordInUse = &ScreenRecord;
    SetupGameWindow();
    // Dry rooms seen from the water wobble, water rooms shimmer.
    BuildWobbleTables();
    tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  }
  // The tick stops with the test, so later tests in the program count their own.
  void TearDown() override { pc::RemoveEvent(tick_); }

  ::testing::AssertionResult Render(const Shot& shot) {
    LookAt(shot.eye[0], shot.eye[1], shot.eye[2], shot.target[0], shot.target[1], shot.target[2],
           0);
    Camera.pos = GameVector{shot.eye[0], shot.eye[1], shot.eye[2], shot.room};
    const int32_t ticks = DrawGameFrame();
    if (ticks < 2) return ::testing::AssertionFailure() << "a frame lasted " << ticks;
    if (MatrixCurrent != 0) return ::testing::AssertionFailure() << "matrix stack unbalanced";
    const std::vector<int> listed(RoomDrawList, RoomDrawList + RoomDrawCount);
    if (listed != shot.listed) {
      auto failure = ::testing::AssertionFailure() << "rooms listed:";
      for (const int r : listed) failure << " " << r;
      return failure;
    }
    testsupport::Palette palette;
    const auto& source = (Rooms[shot.room].flags & kRoomUnderWater) ? WaterPalette : GamePalette;
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette[c][k] = static_cast<uint8_t>(source[c][k] * 4);
    }
    return testsupport::MatchesGolden(std::string("level_") + shot.name, screen_.data(), kWidth,
                                      kHeight, kWidth, palette, shot.hash);
  }

  testsupport::LevelFixture fixture_;
  std::vector<uint8_t> screen_;
  pc::EventId tick_ = 0;
};

TEST_F(LevelRender, FixedCamerasSeeTheRoomsThroughTheirDoorways) {
  const Shot shots[] = {
      {"down_the_rooms",
       0,
       {2048, -900, 600},
       {2048, -700, 6000},
       {0, 1, 2},
       0x80F3B1F13CBFE4B7ull},
      {"figure_and_block",
       1,
       {3300, -1300, 4096 + 700},
       {1800, -300, 4096 + 2600},
       {1, 2},
       0x5B1CA8C3375D9117ull},
      {"back_from_the_water",
       2,
       {2048, -1000, 8192 + 3500},
       {2048, -600, 4096 + 2000},
       {2, 1, 0},
       0x9C25752278704B5Cull},
      {"wall_with_no_doorway",
       0,
       {2048, -1000, 2000},
       {0, -1000, 2000},
       {0},
       0x908A0D7468D6A76Aull},
      {"block_three_quarters",
       1,
       {1900, -1100, 4096 + 1700},
       {700, -256, 4096 + 2900},
       {1, 2},
       0xED1D1B861D019E12ull},
  };
  for (const Shot& shot : shots) EXPECT_TRUE(Render(shot)) << shot.name;
}

}  // namespace
