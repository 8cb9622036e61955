// Cut-scenes on a small level of our own: a walled room with a spinning block for an actor,
// its flipped twin, and a camera path that circles the actor. The path is followed exactly,
// the frames run at the game's rate until the path ends or the player skips, the scene
// starts and ends as a level does, and the frames drawn headless show the actor from all
// sides.
#include "world/cutscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/level_sequence.h"
#include "frontend/settings.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/keyboard.h"
#include "render/fixed_math.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/support/golden_image.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int16_t kFloorHigh = -8;  // ceiling -2048
constexpr int kPathFrames = 40;
constexpr int32_t kActorX = 3072, kActorZ = 3072;
constexpr int kEscape = 0x01;

// Palette entries the scene uses.
enum Colour : uint8_t {
  kRed = 1,
  kGreen,
  kBlue,
  kYellow,
  kLightGrey,
  kDarkGrey,
  kWhite,
  kOrange,
  kColourCount
};
constexpr uint8_t kRgb[kColourCount][3] = {{0, 0, 0},    {50, 10, 10}, {10, 45, 10},
                                           {10, 15, 50}, {55, 50, 10}, {40, 40, 40},
                                           {20, 20, 20}, {63, 63, 63}, {60, 35, 5}};

// Texture n is a 64-texel square of one colour.
enum Texture : int16_t { kTexRed, kTexGreen, kTexBlue, kTexYellow, kTexLight, kTexDark, kTexWhite };
constexpr Colour kTextureColour[] = {kRed, kGreen, kBlue, kYellow, kLightGrey, kDarkGrey, kWhite};

struct Point {
  int16_t x, y, z;
};

class Geometry {
 public:
  // Corners clockwise for whoever looks at the face.
  void Quad(Point a, Point b, Point c, Point d, int16_t texture) {
    tools::RoomFace4 face{};
    int i = 0;
    for (const Point& p : {a, b, c, d}) {
      face.vertex[i++] = static_cast<int16_t>(geometry_.vertices.size());
      geometry_.vertices.push_back({p.x, p.y, p.z, 4096});
    }
    face.texture = texture;
    geometry_.quads.push_back(face);
  }
  std::vector<int16_t> Encode() const { return tools::EncodeRoomGeometry(geometry_); }

 private:
  tools::RoomGeometry geometry_;
};

// A room of 6 x 6 squares, open in 1..4, a checkered floor and a wall of its own colour on
// each side: west red, east green, south blue, north yellow. `floor_texture` replaces the
// checker's light squares (the flipped twin shows white).
tools::LevelRoom SceneRoom(int16_t floor_texture) {
  constexpr int16_t lo = 1024, hi = 5120, top = kFloorHigh * kHeightStep;
  tools::LevelRoom room;
  room.z_sectors = room.x_sectors = 6;
  room.vertical_bound[1] = top;
  room.sectors.assign(
      36, Sector{0, -1, kNoRoom, kNoHeight / kHeightStep, kNoRoom, kNoHeight / kHeightStep});
  Geometry g;
  for (int16_t a = lo; a < hi; a += 1024) {
    for (int16_t b = lo; b < hi; b += 1024) {
      room.At(a / 1024, b / 1024) = Sector{0, -1, kNoRoom, 0, kNoRoom, kFloorHigh};
      const int16_t texture = ((a + b) / 1024) % 2 ? floor_texture : int16_t{kTexDark};
      const int16_t a2 = static_cast<int16_t>(a + 1024), b2 = static_cast<int16_t>(b + 1024);
      g.Quad({a, 0, b2}, {a2, 0, b2}, {a2, 0, b}, {a, 0, b}, texture);
    }
    const int16_t a2 = static_cast<int16_t>(a + 1024);
    g.Quad({lo, top, a}, {lo, top, a2}, {lo, 0, a2}, {lo, 0, a}, kTexRed);
    g.Quad({hi, top, a2}, {hi, top, a}, {hi, 0, a}, {hi, 0, a2}, kTexGreen);
    g.Quad({a2, top, lo}, {a, top, lo}, {a, 0, lo}, {a2, 0, lo}, kTexBlue);
    g.Quad({a, top, hi}, {a2, top, hi}, {a2, 0, hi}, {a, 0, hi}, kTexYellow);
  }
  room.geometry = g.Encode();
  room.ambient = 0;
  return room;
}

// A block 400 wide and 800 tall standing on its origin, each side its own colour.
tools::ObjectMesh ActorBlock() {
  constexpr int16_t s = 200, h = -800;
  tools::ObjectMesh mesh;
  mesh.radius = 500;
  mesh.centre = {0, -400, 0};
  const Point faces[5][4] = {
      {{-s, h, -s}, {s, h, -s}, {s, 0, -s}, {-s, 0, -s}},  // toward -z
      {{s, h, s}, {-s, h, s}, {-s, 0, s}, {s, 0, s}},      // toward +z
      {{-s, h, s}, {-s, h, -s}, {-s, 0, -s}, {-s, 0, s}},  // toward -x
      {{s, h, -s}, {s, h, s}, {s, 0, s}, {s, 0, -s}},      // toward +x
      {{-s, h, s}, {s, h, s}, {s, h, -s}, {-s, h, -s}},    // top
  };
  const Colour colours[5] = {kWhite, kOrange, kRed, kGreen, kYellow};
  for (int f = 0; f < 5; ++f) {
    tools::MeshFace4 quad{};
    for (int i = 0; i < 4; ++i) {
      quad.vertex[i] = static_cast<int16_t>(mesh.vertices.size());
      mesh.vertices.push_back({faces[f][i].x, faces[f][i].y, faces[f][i].z});
      mesh.shades.push_back(4096);
    }
    quad.texture = colours[f];
    mesh.coloured_quads.push_back(quad);
  }
  return mesh;
}

// The path circles the origin at 1800, 900 up, looking at a point 300 up, once in 40 frames.
std::vector<CinematicFrame> CirclingPath(int frames) {
  std::vector<CinematicFrame> path;
  for (int i = 0; i < frames; ++i) {
    const int32_t a = i * 0x10000 / kPathFrames;
    path.push_back(CinematicFrame{0, -300, 0, static_cast<int16_t>((FixedSin(a) * 1800) >> 14),
                                  -900, static_cast<int16_t>((FixedCos(a) * 1800) >> 14),
                                  static_cast<int16_t>(80 * 182), 0});
  }
  return path;
}

tools::LevelDescription SceneLevel(int path_frames = kPathFrames) {
  tools::LevelDescription level = tools::MinimalLevel();
  level.texture_pages.assign(1, std::vector<uint8_t>(kTexturePageSize, 0));
  level.object_textures.clear();
  for (int t = 0; t <= kTexWhite; ++t) {
    const int u0 = (t % 4) * 64, v0 = (t / 4) * 64;
    for (int v = 0; v < 64; ++v) {
      for (int u = 0; u < 64; ++u) {
        level.texture_pages[0][static_cast<size_t>((v0 + v) * 256 + u0 + u)] = kTextureColour[t];
      }
    }
    const auto at = [](int texel) { return static_cast<uint16_t>(texel << 8); };
    level.object_textures.push_back(ObjectTexture{0,
                                                  0,
                                                  {{at(u0), at(v0)},
                                                   {at(u0 + 63), at(v0)},
                                                   {at(u0 + 63), at(v0 + 63)},
                                                   {at(u0), at(v0 + 63)}}});
  }
  for (int c = 0; c < kPaletteColours; ++c) {
    const uint8_t* rgb = c < kColourCount ? kRgb[c] : kRgb[0];
    level.palette[c] = {rgb[0], rgb[1], rgb[2]};
  }

  level.rooms = {SceneRoom(kTexLight), SceneRoom(kTexWhite)};
  level.rooms[0].flipped_room = 1;
  level.boxes = {Box{1024, 5120, 1024, 5120, 0, BoxOverlapField(0, 0)}};
  level.overlaps = {OverlapWord(0, true)};

  // The actors: one block mesh, one animation of three keyframes turning it once round in 60
  // frames, looping.
  const int16_t block = level.AddMesh(ActorBlock());
  const int32_t frames = static_cast<int32_t>(level.frames.size() * 2);
  for (const int32_t turn : {0, 0x5555, 0xAAAA}) {
    const std::vector<int16_t> header = {-200, 200, -800, 0, -200, 200, 0, 0, 0, 0};
    level.frames.insert(level.frames.end(), header.begin(), header.end());
    const uint32_t r = testsupport::PackRotation(turn, 0, 0);
    level.frames.push_back(static_cast<int16_t>(r & 0xFFFF));
    level.frames.push_back(static_cast<int16_t>(r >> 16));
  }
  const auto anim = static_cast<int16_t>(level.anims.size());
  level.anims.push_back(Anim{frames, 30, 0, 0, 0, 0, 59, anim, 0, 0, 0, 0, 0});
  for (const int16_t object : {kCutscenePlayerObject, kCutsceneActor2Object, kCutsceneObject}) {
    level.objects.push_back(ObjectRecord{object, 1, block, 0, frames, anim});
  }
  level.items = {ItemRecord{kCutscenePlayerObject, 0, kActorX, 0, kActorZ, 0, 4096, 0},
                 ItemRecord{kCutsceneObject, 0, 4300, 0, 1800, 0, 4096, 0}};
  level.cinematic_frames = CirclingPath(path_frames);
  return level;
}

class Cutscene : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::DrawInto(screen_, kWidth, kHeight);
    pc::AddPeriodicEvent(60, [] { ++TickCounter; });
    Camera = CameraRecord{};
    CutsceneAccumulator = 0;
    // Program-load values of the music, as a test run alone has them.
    MusicVolumeStep = 255;
    CurrentMusic = -1;
    std::fill(std::begin(KeyboardState->keys), std::end(KeyboardState->keys), 0);
  }
  void TearDown() override { KeyboardState->keys[kEscape] = 0; }

  // Cut-scene n's level file on the data drive.
  void PlaceScene(int n, const tools::LevelDescription& level) {
    std::string path = LevelFileNames[n];
    path[4] = '/';
    fixture_.PlaceAs(tools::WriteLevel(level).bytes, path);
  }

  testing::AssertionResult Shows(const std::string& name, uint64_t hash) {
    testsupport::Palette palette;
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette[c][k] = static_cast<uint8_t>(GamePalette[c][k] * 4);
    }
    return testsupport::MatchesGolden("cutscene_" + name, screen_.data(), kWidth, kHeight, kWidth,
                                      palette, hash);
  }

  testsupport::LevelFixture fixture_;
  std::vector<uint8_t> screen_;
};

struct Placed {
  int32_t x, y, z;
};

// A path point turned by a quarter turn at a time, as the path's rotation must give it.
Placed Turned(int quarter, int32_t x, int32_t y, int32_t z) {
  switch (quarter & 3) {
    case 1:
      return {z, y, -x};
    case 2:
      return {-x, y, -z};
    case 3:
      return {-z, y, x};
    default:
      return {x, y, z};
  }
}

TEST_F(Cutscene, CameraFollowsThePathFramesExactly) {
  ASSERT_EQ(fixture_.Load(SceneLevel()), 1) << MessageBuffer;
  for (int quarter = 0; quarter < 4; ++quarter) {
    SCOPED_TRACE(quarter);
    Camera.pos = GameVector{1000, -100, 2000, 0};
    Camera.target_angle = static_cast<int16_t>(quarter * 0x4000);
    const CameraRecord before = Camera;
    for (int f = 0; f < CinematicFrameCount; f += 7) {
      const CinematicFrame& frame = CinematicFrames[f];
      Camera.path_frame = static_cast<int16_t>(f);
      CutsceneCamera();
      const Matrix view = MatrixStack[0];
      const int32_t focal = Viewport.focal;
      const Placed eye = Turned(quarter, frame.camera_x, frame.camera_y, frame.camera_z);
      const Placed target = Turned(quarter, frame.target_x, frame.target_y, frame.target_z);
      EXPECT_EQ(view.tx, 1000 + eye.x) << "frame " << f;
      EXPECT_EQ(view.ty, -100 + eye.y) << "frame " << f;
      EXPECT_EQ(view.tz, 2000 + eye.z) << "frame " << f;
      LookAt(1000 + eye.x, -100 + eye.y, 2000 + eye.z, 1000 + target.x, -100 + target.y,
             2000 + target.z, frame.roll);
      const Matrix& wanted = MatrixStack[0];
      EXPECT_EQ(std::tie(view.m00, view.m01, view.m02, view.m10, view.m11, view.m12, view.m20,
                         view.m21, view.m22),
                std::tie(wanted.m00, wanted.m01, wanted.m02, wanted.m10, wanted.m11, wanted.m12,
                         wanted.m20, wanted.m21, wanted.m22))
          << "frame " << f;
      SetFieldOfView(frame.fov);
      EXPECT_EQ(focal, Viewport.focal);
    }
    // The camera record itself is left as it was, bar the frame it was shown.
    EXPECT_EQ(Camera.pos, before.pos);
    EXPECT_EQ(Camera.target, before.target);
  }
}

TEST_F(Cutscene, InGamePathRunsFromItsOriginAndHoldsItsLastFrame) {
  ASSERT_EQ(fixture_.Load(SceneLevel(5)), 1) << MessageBuffer;
  Camera.type = kCameraCinematic;
  Camera.origin_x = 2048;
  Camera.origin_y = -64;
  Camera.origin_z = 3072;
  Camera.origin_angle = static_cast<int16_t>(0x8000);
  Camera.path_frame = 0;
  Camera.pos.room_number = 0;
  for (int step = 1; step <= 7; ++step) {
    UpdateCamera();
    const int f = step < 5 ? step : 4;
    EXPECT_EQ(Camera.path_frame, f);
    const CinematicFrame& frame = CinematicFrames[f];
    const Placed eye = Turned(2, frame.camera_x, frame.camera_y, frame.camera_z);
    const Placed target = Turned(2, frame.target_x, frame.target_y, frame.target_z);
    EXPECT_EQ(Camera.pos, (GameVector{2048 + eye.x, -64 + eye.y, 3072 + eye.z, 0}));
    EXPECT_EQ(Camera.target.x, 2048 + target.x);
    EXPECT_EQ(Camera.target.z, 3072 + target.z);
    EXPECT_EQ(ViewMatrixCopy.tx, Camera.pos.x);
    // The interaction that started it ends it.
    EXPECT_EQ(Camera.type, kCameraCinematic);
  }
}

TEST_F(Cutscene, InGamePathWithoutFramesLeavesTheCameraAlone) {
  tools::LevelDescription level = SceneLevel();
  level.cinematic_frames.clear();
  ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
  Camera.type = kCameraCinematic;
  Camera.pos = GameVector{2000, -500, 2000, 0};
  const CameraRecord before = Camera;
  UpdateCamera();
  EXPECT_EQ(Camera.pos, before.pos);
  EXPECT_EQ(Camera.path_frame, 0);
}

TEST_F(Cutscene, FramesRunAtTheGameRateUntilThePathEnds) {
  struct Case {
    const char* name;
    int32_t ticks;
    int calls;  // until the path's 40 frames have run
  };
  const Case cases[] = {
      // The owed frames start at nothing, so the first call runs one frame more.
      {"two ticks a draw", 2, 39},
      {"four ticks a draw", 4, 20},
      {"three ticks a draw", 3, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(fixture_.Load(SceneLevel()), 1) << MessageBuffer;
    Camera.path_frame = 0;
    CutsceneAccumulator = 0;
    int calls = 0;
    int over = 0;
    while (!over && calls < 100) {
      over = RunCutsceneFrames(c.ticks);
      ++calls;
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(Camera.path_frame, kPathFrames);
    // The actors ran every frame: each stands at the origin, turned as the scene is.
    const Item& actor = Items[0];
    EXPECT_EQ(actor.object_number, kCutscenePlayerObject);
    EXPECT_EQ(actor.pos.x, Camera.pos.x);
    EXPECT_EQ(actor.pos.z, Camera.pos.z);
    EXPECT_EQ(actor.frame_number, kPathFrames);
    EXPECT_EQ(Items[1].frame_number, kPathFrames);
  }
}

TEST_F(Cutscene, TheInventoryKeySkipsAtTheNextFrame) {
  ASSERT_EQ(fixture_.Load(SceneLevel()), 1) << MessageBuffer;
  Camera.path_frame = 0;
  EXPECT_EQ(RunCutsceneFrames(2), 0);
  EXPECT_EQ(Camera.path_frame, 2);
  KeyboardState->keys[kEscape] = 1;
  EXPECT_EQ(RunCutsceneFrames(2), 1);
  EXPECT_EQ(Camera.path_frame, 2);
}

TEST_F(Cutscene, RoomListLeavesOutTheFlippedTwins) {
  tools::LevelDescription level = SceneLevel();
  level.rooms.push_back(SceneRoom(kTexLight));
  ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
  Rooms[2].bound_active = 1;  // left from an earlier frame
  BuildCutsceneRoomList();
  ASSERT_EQ(RoomDrawCount, 2);
  EXPECT_EQ(RoomDrawList[0], 0);
  EXPECT_EQ(RoomDrawList[1], 2);
}

TEST_F(Cutscene, StartPlaysTheSceneAsALevel) {
  struct Case {
    const char* name;
    int n;
    int path_frames;
    bool hold_escape;
    int result;
    int16_t path_frame_after;
    int flip_status;
  };
  const Case cases[] = {
      {"fourth scene to its end", 19, kPathFrames, false, 0x140 + 19, kPathFrames, 0},
      {"third scene flips the map", 18, kPathFrames, false, 0x140 + 18, kPathFrames, 1},
      {"skipped at once", 19, kPathFrames, true, 0x140 + 19, 0, 0},
      {"a path of one frame", 19, 1, false, 0x140 + 19, 1, 0},
      {"no path at all", 19, 0, false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceScene(c.n, SceneLevel(c.path_frames));
    KeyboardState->keys[kEscape] = c.hold_escape ? 1 : 0;
    SoundEnabled = 1;
    LevelComplete = 0;
    FlipStatus = 0;
    CutsceneAccumulator = 0;
    const uint32_t start = TickCounter;
    EXPECT_EQ(StartCutscene(c.n), c.result);
    EXPECT_EQ(Camera.cutscene_number, c.n);
    EXPECT_EQ(SoundEnabled, 1);
    if (c.result == 2) {
      EXPECT_EQ(TickCounter, start) << "nothing drawn";
      EXPECT_EQ(LevelComplete, 0);
      continue;
    }
    EXPECT_EQ(Camera.path_frame, c.path_frame_after);
    EXPECT_EQ(FlipStatus, c.flip_status);
    EXPECT_EQ(LevelComplete, 1);
    EXPECT_EQ(CurrentMusic, 0);
    // The scene turns a quarter and keeps the actor's place as its origin.
    EXPECT_EQ(Camera.target_angle, 16384);
    EXPECT_EQ(Camera.pos.x, kActorX);
    EXPECT_EQ(Camera.pos.z, kActorZ);
    // A played scene takes its frames' time: two ticks a drawn frame at least, and the first
    // call, from nothing owed, runs two game frames.
    if (c.path_frame_after == kPathFrames) {
      EXPECT_GE(TickCounter - start, 2u * (kPathFrames - 1));
    }
  }
}

TEST_F(Cutscene, StartFailsForLevelsThatAreNotThere) {
  // A level file that does not load, and numbers that are no cut-scene.
  tools::LevelDescription broken = SceneLevel();
  broken.boxes.clear();
  PlaceScene(16, broken);
  for (const int n : {16, 15, 20, 63, -1}) {
    SCOPED_TRACE(n);
    LevelComplete = 0;
    EXPECT_EQ(StartCutscene(n), 2);
    EXPECT_EQ(LevelComplete, 0);
  }
}

TEST_F(Cutscene, DrawnFramesShowTheActorFromAllSides) {
  ASSERT_EQ(fixture_.Load(SceneLevel()), 1) << MessageBuffer;
  Camera.target_angle = 16384;
  BuildCutsceneRoomList();
  Camera.path_frame = 0;
  struct Shot {
    int frame;
    const char* name;
    uint64_t hash;
  };
  const Shot shots[] = {
      // From the east: the west wall red ahead, yellow north to the right, blue south to
      // the left, the actor turned a quarter, showing its orange back.
      {1, "start", 0xA7C4CA91122F232Dull},
      // From the south, facing the yellow wall, red to the left and green to the right.
      {10, "quarter", 0x53582629DB1FF607ull},
      // From the west, facing the green wall; the second block stands to the right.
      {20, "half", 0x61A5E77F155CA855ull},
      // From the north, facing the blue wall, the second block to the left.
      {30, "three_quarters", 0x104D4D813433EC58ull},
  };
  int shot = 0;
  for (int f = 1; f <= 30; ++f) {
    ASSERT_EQ(RunCutsceneFrames(2), 0);
    DrawCutsceneFrame();
    ASSERT_EQ(MatrixCurrent, 0);
    if (shots[shot].frame == f) {
      EXPECT_TRUE(Shows(shots[shot].name, shots[shot].hash));
      ++shot;
    }
  }
  EXPECT_EQ(shot, 4);
}

}  // namespace
