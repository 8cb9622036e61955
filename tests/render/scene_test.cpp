// The portal walk and the room drawing of the draw phase, on rooms made in code.
#include "render/scene.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "render/fixed_math.h"
#include "render/lighting.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/render/raster_fixture.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

// Bounds are inclusive throughout, so the whole window runs 0..319 across and 0..199 down.
constexpr int kWidth = 320, kHeight = 200;

// A door in the plane z = `z` of its room, facing a camera at smaller z.
RoomDoor DoorAcrossZ(int16_t to, int16_t z, int16_t x0, int16_t x1, int16_t y0 = -256,
                     int16_t y1 = 256) {
  // The normal points to smaller z, back at a camera in front of the door. The corners go round
  // the opening from (x0, y0), and the facing case below is measured to that first corner.
  return RoomDoor{to, {0, 0, -1}, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}};
}

// Copies only the first RoomDrawCount entries, since whatever lies after them is left from earlier
// walks.
std::vector<int> Listed() {
  return std::vector<int>(RoomDrawList, RoomDrawList + RoomDrawCount);
}

// Rooms and their doors are gathered in two parallel vectors, doors_[i] belonging to rooms_[i],
// and reach the engine's globals only through Install. AddRoom or AddDoor may move the storage
// those globals point into, so a test adds everything first, then calls Install, then walks or
// draws.
class Scene : public ::testing::Test {
 protected:
  // The camera sits at the origin with no rotation, so a point's z in a room at 0, 0 is its depth.
  // Screen, items and effects are the fixture's own members, so the globals set here point at them
  // only while the test runs.
  void SetUp() override {
    screen_.width = kWidth;
    screen_.height = kHeight;
    screen_.back_buffer = target_.pixels.data();
    ScreenRecordInUse = &screen_;
    SetViewFromCamera(Position3D{});
    Items = items_;
    Effects = effects_;
  }

  // Returns the new room's index, which is also its door list's index. The rectangle starts empty,
  // with left and top at the far edges and right and bottom at 0 from the zeroed Room, so the
  // first door seen can widen it by minimum and maximum. The four zero words of geometry are zero
  // counts of vertices, quads, triangles and sprites.
  int AddRoom(int32_t x = 0, int32_t z = 0) {
    Room r{};
    r.data = empty_geometry_;
    r.data_words = 4;
    r.x = x;
    r.z = z;
    r.item_number = kNoItem;
    r.fx_number = kNoItem;
    r.flipped_room = -1;
    r.bound_left = kWidth - 1;
    r.bound_top = kHeight - 1;
    rooms_.push_back(r);
    doors_.emplace_back();
    return static_cast<int>(rooms_.size() - 1);
  }
  // `from` must already have been added, as it indexes doors_ unchecked; the room the door leads
  // to may be added later.
  void AddDoor(int from, const RoomDoor& door) { doors_[from].push_back(door); }
  // Points the level's tables at the rooms made so far.
  void Install() {
    // Door pointers are taken only here, when no vector will grow any more. A room without doors
    // gets a null pointer and a count of 0.
    for (size_t i = 0; i < rooms_.size(); ++i) {
      rooms_[i].doors = doors_[i].empty() ? nullptr : doors_[i].data();
      rooms_[i].door_count = static_cast<int16_t>(doors_[i].size());
    }
    // Rooms aliases rooms_, so a later change through either name is seen by both.
    Rooms = rooms_.data();
    RoomCount = static_cast<int>(rooms_.size());
  }
  // The walk as DrawRooms starts it, without drawing.
  void Walk(int16_t camera_room) {
    // The camera's room is marked, listed and given the full window by hand, because no door leads
    // the walk to it. Other rooms must still have their empty rectangles, or the results of an
    // earlier walk would mix in.
    Room& r = Rooms[camera_room];
    r.bound_left = r.bound_top = 0;
    r.bound_right = kWidth - 1;
    r.bound_bottom = kHeight - 1;
    r.bound_active = 1;
    RoomDrawList[0] = camera_room;
    RoomDrawCount = 1;
    WalkPortals(camera_room);
    // However the walk ends, each matrix it pushed has to be popped again.
    EXPECT_EQ(MatrixCurrent, 0);
  }

  rendertest::Target target_{kWidth, kHeight};
  ScreenInfo screen_;
  int16_t empty_geometry_[4] = {0, 0, 0, 0};
  std::vector<Room> rooms_;
  std::vector<std::vector<RoomDoor>> doors_;
  Item items_[8]{};
  Effect effects_[4]{};
};

TEST_F(Scene, ACameraRoomWithoutDoorsDrawsOnlyItselfInTheWholeWindow) {
  AddRoom();
  Install();
  DrawRooms(0);
  EXPECT_EQ(Listed(), std::vector<int>{0});
  EXPECT_EQ(Viewport.clip_left, 0);
  EXPECT_EQ(Viewport.clip_top, 0);
  EXPECT_EQ(Viewport.clip_right, kWidth - 1);
  EXPECT_EQ(Viewport.clip_bottom, kHeight - 1);
  // Drawn rooms go back to the empty rectangle and a clear mark.
  EXPECT_EQ(Rooms[0].bound_active, 0);
  EXPECT_EQ(Rooms[0].bound_left, kWidth - 1);
  EXPECT_EQ(Rooms[0].bound_right, 0);
  EXPECT_EQ(MatrixCurrent, 0);
}

// `expected` serves twice: as the number of rooms listed beyond the camera's and as the mark on
// room 1.
TEST_F(Scene, DoorsPassOnlyWhenTheyFaceTheCamera) {
  struct Case {
    const char* name;
    RoomDoor door;
    int32_t expected;
  };
  // The line from the camera to the first corner is (-256, -256, 1024). Its product with the
  // normal (0, 0, -1) is -1024, and a negative product means facing; turning the normal round
  // gives +1024.
  const RoomDoor facing = DoorAcrossZ(1, 1024, -256, 256);
  RoomDoor away = facing;
  away.normal = {0, 0, 1};
  // Seen edge-on: the normal is square to the line from the camera to the first corner.
  RoomDoor edge_on = DoorAcrossZ(1, 1024, 0, 256);
  // With the first corner at x 0 the product is exactly 0, which must count as not facing.
  edge_on.normal = {1, 0, 0};
  // Wholly beyond the far distance, though facing the camera and well inside the window.
  const RoomDoor beyond_far = DoorAcrossZ(1, kFarDepth + 100, -4000, 4000, -4000, 4000);
  const Case cases[] = {{"facing", facing, 1},
                        {"facing away", away, 0},
                        {"edge-on", edge_on, 0},
                        {"beyond the far distance", beyond_far, 0}};
  for (const Case& c : cases) {
    // Every case starts from new rooms, since a walk leaves its rectangles and marks behind; only
    // drawing clears them.
    rooms_.clear();
    doors_.clear();
    AddRoom();
    AddRoom();
    AddDoor(0, c.door);
    Install();
    Walk(0);
    EXPECT_EQ(Listed().size(), static_cast<size_t>(1 + c.expected)) << c.name;
    EXPECT_EQ(Rooms[1].bound_active, c.expected) << c.name;
  }
}

TEST_F(Scene, ARoomSeenThroughTwoDoorsIsListedOnceInsideTheirUnion) {
  struct Rect {
    int left, top, right, bottom;
  };
  // Builds two new rooms joined by the given doors, walks them and returns the rectangle room 1
  // ended with. The two-door result is compared with the one-door results, so no projected pixel
  // positions need to be written down here.
  const auto seen = [&](std::vector<RoomDoor> doors) {
    rooms_.clear();
    doors_.clear();
    AddRoom();
    AddRoom();
    for (const RoomDoor& d : doors) AddDoor(0, d);
    Install();
    Walk(0);
    EXPECT_EQ(Listed(), (std::vector<int>{0, 1}));
    const Room& r = Rooms[1];
    return Rect{r.bound_left, r.bound_top, r.bound_right, r.bound_bottom};
  };
  // The doors differ in height too. The right one reaches higher (-300) and the left one lower
  // (100), so each door supplies two sides of the union and a rectangle simply overwritten by the
  // second door would fail.
  const RoomDoor left = DoorAcrossZ(1, 1024, -600, -300, -100, 100);
  const RoomDoor right = DoorAcrossZ(1, 1024, 300, 600, -300, 0);
  const Rect a = seen({left});
  const Rect b = seen({right});
  const Rect both = seen({left, right});
  EXPECT_LT(a.right, kWidth / 2);
  EXPECT_GT(b.left, kWidth / 2);
  EXPECT_EQ(both.left, a.left);
  EXPECT_EQ(both.right, b.right);
  EXPECT_EQ(both.top, std::min(a.top, b.top));
  EXPECT_EQ(both.bottom, std::max(a.bottom, b.bottom));
}

TEST_F(Scene, ADoorPartlyBehindTheCameraOpensTowardTheSideItCrosses) {
  AddRoom();
  AddRoom();
  // A wall to the left running from behind the camera to 1000 ahead, facing +x.
  AddDoor(0,
          RoomDoor{1,
                   {1, 0, 0},
                   {{-200, -256, -500}, {-200, -256, 1000}, {-200, 256, 1000}, {-200, 256, -500}}});
  Install();
  Walk(0);
  ASSERT_EQ(Listed(), (std::vector<int>{0, 1}));
  // The corners behind the camera open the rectangle to the left edge, while the corners ahead at
  // x -200 keep its right side short of the centre. The door's upper and lower edges also cross
  // behind the camera, so top and bottom reach the full window.
  EXPECT_EQ(Rooms[1].bound_left, 0);
  EXPECT_LT(Rooms[1].bound_right, kWidth / 2);
  EXPECT_EQ(Rooms[1].bound_top, 0);
  EXPECT_EQ(Rooms[1].bound_bottom, kHeight - 1);
}

TEST_F(Scene, RoomsBehindAClosedViewAreNotDrawn) {
  struct Case {
    const char* name;
    int16_t x0, x1;  // of the door from the middle room to the last
    std::vector<int> listed;
  };
  // The first door is 256 to each side at depth 1024, which at depth 3000 covers 256 * 3000 / 1024
  // = 750 to each side. A door at -100..100 lies within that, one at 2000..2500 wholly outside.
  const Case cases[] = {
      {"in line with the first door", -100, 100, {0, 1, 2}},
      {"outside the first door's rectangle", 2000, 2500, {0, 1}},
  };
  for (const Case& c : cases) {
    rooms_.clear();
    doors_.clear();
    AddRoom();
    AddRoom();
    AddRoom();
    AddDoor(0, DoorAcrossZ(1, 1024, -256, 256));
    AddDoor(1, DoorAcrossZ(2, 3000, c.x0, c.x1));
    Install();
    Walk(0);
    EXPECT_EQ(Listed(), c.listed) << c.name;
    EXPECT_EQ(Rooms[2].bound_active, c.listed.size() == 3 ? 1 : 0) << c.name;
  }
}

TEST_F(Scene, TheDrawListHoldsAHundredRoomsAndNoMore) {
  AddRoom();
  // All the doors coincide, so each room would be visible and only the size of the list can keep
  // one out.
  for (int i = 1; i <= 110; ++i) {
    AddRoom();
    AddDoor(0, DoorAcrossZ(static_cast<int16_t>(i), 1024, -256, 256));
  }
  Install();
  Walk(0);
  EXPECT_EQ(RoomDrawCount, kRoomDrawListSize);
  // Room 0 takes one entry and the doors are followed in order, so the first room left out is the
  // one numbered kRoomDrawListSize.
  for (int i = kRoomDrawListSize; i <= 110; ++i) {
    EXPECT_EQ(Rooms[i].bound_active, 0) << i;
    EXPECT_EQ(Rooms[i].bound_right, 0) << i;  // never widened, so never left dirty
  }
}

TEST_F(Scene, APortalChainDeeperThanTheStackStopsTheWalk) {
  // Every room sees the next through the same door: 60 rooms deep.
  for (int i = 0; i < 60; ++i) {
    AddRoom();
    // The rooms share one origin, so every door projects to the same rectangle. Clipping never
    // ends the chain; only the depth of the matrix stack can.
    if (i > 0) AddDoor(i - 1, DoorAcrossZ(static_cast<int16_t>(i), 1024, -256, 256));
  }
  Install();
  Walk(0);
  // Rooms 0..38 take slots 1..39; room 39 is seen from the last of them but not walked.
  EXPECT_EQ(RoomDrawCount, kMatrixStackSlots);
  for (int i = 0; i < RoomDrawCount; ++i) EXPECT_EQ(RoomDrawList[i], i);
}

std::vector<int16_t> drawn_items;
// Finds the item's number from its place in the array, so it works only for items that live in
// Items.
void RecordDraw(Item* item) {
  drawn_items.push_back(static_cast<int16_t>(item - Items));
}

TEST_F(Scene, InvisibleItemsAreNotDrawn) {
  AddRoom();
  Install();
  ObjectTypeTable[5].draw = RecordDraw;
  for (int16_t i = 0; i < 4; ++i) {
    items_[i].object_number = 5;
    // Item i gets status i, so one pass covers the values 0 to 3, and the missing number 3 in the
    // result shows that status 3 is the hidden one.
    SetItemStatusField(items_[i], static_cast<uint16_t>(i));
    items_[i].next_item = i < 3 ? static_cast<int16_t>(i + 1) : kNoItem;
  }
  Rooms[0].item_number = 0;
  // The record is shared by the whole program run, so it has to be emptied before drawing.
  drawn_items.clear();
  DrawRooms(0);
  EXPECT_EQ(drawn_items, (std::vector<int16_t>{0, 1, 2}));
}

TEST_F(Scene, AnEffectAtTheNearDistanceIsNotDrawn) {
  testsupport::SkeletonObject o;
  o.meshes = {testsupport::TriangleMesh(3, 1)};
  o.keyframes = {testsupport::KeyFrame{}};
  testsupport::InstallSkeletons({{7, o}});
  AddRoom();
  Install();
  // Both limits are exclusive: depth 10 is dropped and 11 kept, kFarDepth is dropped and one less
  // is kept.
  const struct {
    int32_t z;
    bool drawn;
  } cases[] = {{10, false}, {11, true}, {kFarDepth, false}, {kFarDepth - 1, true}};
  for (const auto& c : cases) {
    effects_[0] = Effect{};
    effects_[0].object_number = 7;
    effects_[0].shade = 4096;
    effects_[0].pos.z = c.z;
    ResetSortList();
    DrawEffect(0);
    EXPECT_EQ(SortListCount != 0, c.drawn) << c.z;
    // Also checked for the rejected depths, as an early way out must restore the matrix stack too.
    EXPECT_EQ(MatrixCurrent, 0);
  }
}

TEST_F(Scene, StaticMeshesAreDrawnOnlyWhenMarkedVisible) {
  testsupport::SkeletonObject o;
  o.meshes = {testsupport::TriangleMesh(3, 64)};
  o.keyframes = {testsupport::KeyFrame{}};
  testsupport::InstallSkeletons({{7, o}});
  RoomStaticMesh mesh{0, 0, 2048, 0, 4096, 0};
  AddRoom();
  Install();
  // Set through Rooms after Install, which works because it is the same storage as rooms_. The
  // room holds only a pointer, so `mesh` must outlive the drawing.
  Rooms[0].static_mesh = &mesh;
  Rooms[0].static_count = 1;
  // Values 2 and 3 both draw and 0 does not, so bit 1 decides and bit 0 does not hide the mesh.
  // The rooms need no new Install between passes, because DrawRooms puts drawn rooms back to the
  // empty rectangle.
  for (const uint16_t flags : {0, 2, 3}) {
    StaticObjectTable[0] =
        StaticObject{ObjectTypeTable[7].first_mesh, flags, {-100, 100, -100, 100, -100, 100}, {}};
    ResetSortList();
    DrawRooms(0);
    EXPECT_EQ(SortListCount != 0, (flags & 2) != 0) << flags;
    EXPECT_EQ(MatrixCurrent, 0);
  }
}

// The camera's room decides the palette and, with each drawn room, the wobble, shimmer and
// tint; the last room drawn leaves its switches.
TEST_F(Scene, WaterSwitchesFollowTheCameraRoomAndEachDrawnRoom) {
  // The shimmer follows the far room, drawn last, while wobble and tint are on when either of the
  // two rooms is water.
  const struct {
    const char* name;
    bool camera_room_water, far_room_water;
    int32_t in_water, underwater, wobble, shimmer, tint;  // -1: left as it was
  } cases[] = {
      {"from water into a dry room", true, false, 1, 1, 1, 0, 1},
      {"from a dry room into water", false, true, 0, 0, 1, 1, 1},
      // Only a water room sets the palette flag.
      {"dry throughout", false, false, 0, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    rooms_.clear();
    doors_.clear();
    AddRoom();
    AddRoom();
    rooms_[0].flags = c.camera_room_water ? kRoomUnderWater : 0;
    rooms_[1].flags = c.far_room_water ? kRoomUnderWater : 0;
    AddDoor(0, DoorAcrossZ(1, 1024, -256, 256));
    Install();
    // Seeding with -1, a value no switch is expected to be given, tells a switch that was left
    // alone from one that was set to 0.
    CameraUnderwater = WobbleOn = ShimmerOn = WaterTint = -1;
    DrawRooms(0);
    ASSERT_EQ(Listed(), (std::vector<int>{0, 1})) << c.name;
    EXPECT_EQ(CameraInWater, c.in_water) << c.name;
    EXPECT_EQ(CameraUnderwater, c.underwater) << c.name;
    EXPECT_EQ(WobbleOn, c.wobble) << c.name;
    EXPECT_EQ(ShimmerOn, c.shimmer) << c.name;
    EXPECT_EQ(WaterTint, c.tint) << c.name;
  }
}

// The colours of the gouraud triangles in the sort list, in list order.
std::vector<int> ColoursDrawn() {
  std::vector<int> out;
  for (int i = 0; i < SortListCount; ++i) {
    // The offset counts 16-bit words into PrimitiveBuffer. The first word of an entry is its kind
    // and, for a gouraud polygon, the second is its colour; other kinds are passed over.
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    if (p[0] == kPrimGouraud) out.push_back(p[1]);
  }
  return out;
}

TEST_F(Scene, AMeshlessEffectDrawsTheMeshNumberedByItsFrame) {
  testsupport::SkeletonObject red, blue;
  red.meshes = {testsupport::TriangleMesh(3, 64)};
  blue.meshes = {testsupport::TriangleMesh(4, 64)};
  red.keyframes = blue.keyframes = {testsupport::KeyFrame{}};
  testsupport::InstallSkeletons({{7, red}, {8, blue}});
  // A zeroed type has a mesh count of 0, so frame_number is taken as a mesh number rather than an
  // animation frame. Two candidate meshes with colours 3 and 4 show that the number really
  // chooses.
  ObjectTypeTable[9] = ObjectType{};
  ObjectTypeTable[9].flags = kObjectLoaded;
  AddRoom();
  Install();
  for (const int object : {7, 8}) {
    effects_[0] = Effect{};
    effects_[0].object_number = 9;
    effects_[0].frame_number = ObjectTypeTable[object].first_mesh;
    effects_[0].pos.z = 2048;
    ResetSortList();
    DrawEffect(0);
    EXPECT_EQ(ColoursDrawn(), std::vector<int>{object == 7 ? 3 : 4}) << object;
  }
}

// The player is drawn whatever room it is in, with the water switches of its room.
TEST_F(Scene, ThePlayerIsDrawnWithItsRoomsWaterSwitches) {
  testsupport::SkeletonObject player;
  for (int16_t slot = 0; slot < kPlayerMeshSlots; ++slot) {
    // Each slot's mesh has its own colour, 20 plus the slot, so a missing body part shows up as a
    // missing colour.
    player.meshes.push_back(testsupport::TriangleMesh(static_cast<int16_t>(20 + slot), 64));
  }
  player.bones.assign(kPlayerMeshSlots - 1, {0, 0, -60, 0});
  player.keyframes = {testsupport::KeyFrame{{-400, 400, -800, 0, -400, 400}, {}, {}}};
  testsupport::InstallSkeletons({{0, player}});
  // The player keeps a mesh pointer for each slot apart from its object type, so these must be
  // filled in by hand.
  for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
    Player.meshes[slot] = MeshPointers[ObjectTypeTable[0].first_mesh + slot];
  }
  Player.hit_direction = -1;
  AddRoom();
  AddRoom();
  rooms_[1].flags = kRoomUnderWater;
  Install();
  items_[0].object_number = 0;
  // No door joins room 0 to room 1, so the walk never lists the player's room; the player has to
  // be drawn all the same.
  items_[0].room_number = 1;
  items_[0].shade = 4096;
  items_[0].pos.z = 3000;
  PlayerItem = &items_[0];
  std::set<int> every_slot;
  for (int slot = 0; slot < kPlayerMeshSlots; ++slot) every_slot.insert(20 + slot);
  for (const bool loaded : {true, false}) {
    ObjectTypeTable[0].flags = loaded ? kObjectLoaded : 0;
    ShimmerOn = -1;
    ResetSortList();
    DrawRooms(0);
    const std::vector<int> drawn = ColoursDrawn();
    // Sets are compared because neither the order of the parts in the list nor repeated colours
    // matter here.
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), loaded ? every_slot : std::set<int>{})
        << loaded;
    // Room 0 is dry: only the player's water room turns the shimmer on.
    EXPECT_EQ(ShimmerOn, loaded ? 1 : 0) << loaded;
  }
  // The item belongs to this fixture and goes away with it, so the global must not keep pointing
  // there.
  PlayerItem = nullptr;
}

// The sprite numbers in the sort list, in list order.
std::vector<int> SpritesDrawn() {
  std::vector<int> out;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    // A sprite entry holds its kind, four edges, the sprite number and the shade, which puts the
    // number at word 5.
    if (p[0] == kPrimSprite) out.push_back(p[5]);
  }
  return out;
}

TEST_F(Scene, SpriteItemsAndEffectsCountDownTheirSequence) {
  ObjectTypeTable[9] = ObjectType{};
  // A negative count makes DrawEffect take the sprite path, where the count of 0 in the mesh test
  // above took the mesh path.
  ObjectTypeTable[9].mesh_count = -2;
  ObjectTypeTable[9].first_mesh = 0;
  ObjectTypeTable[9].flags = kObjectLoaded;
  Item item{};
  item.object_number = 9;
  // The frame is subtracted from the first sprite: 0 - (-1) gives sprite 1, and frame 0 of the
  // effect below gives sprite 0.
  item.frame_number = -1;
  item.shade = 4096;
  item.pos.z = 2048;
  ResetSortList();
  DrawSpriteItem(&item);
  EXPECT_EQ(SpritesDrawn(), std::vector<int>{1});
  effects_[0] = Effect{};
  effects_[0].object_number = 9;
  effects_[0].pos.z = 2048;
  ResetSortList();
  effects_[0].frame_number = 0;
  DrawEffect(0);
  EXPECT_EQ(SpritesDrawn(), std::vector<int>{0});
}

TEST_F(Scene, FramesReportTheirTicksAndMoveTheWaves) {
  // This event is what moves TickCounter during the test, and both frames are expected to last at
  // least two ticks.
  const pc::EventId tick = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  AddRoom();
  AddRoom();
  rooms_[1].flags = kRoomUnderWater;
  Install();
  Camera.pos.room_number = 0;
  WavePhase = 0;
  const int32_t ticks = DrawGameFrame();
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(FrameTicks, ticks);
  // The phase moves one step for every two ticks and wraps at 32: 2 ticks give 1, 64 ticks give 0
  // again.
  EXPECT_EQ(WavePhase, (ticks / 2) & 31);
  // A cut-scene draws the listed rooms in the whole window, the camera taken as dry.
  RoomDrawList[0] = 1;
  RoomDrawList[1] = 0;
  RoomDrawCount = 2;
  // Set beforehand so that the cut-scene frame is seen to clear it.
  CameraInWater = 1;
  EXPECT_GE(DrawCutsceneFrame(), 2);
  EXPECT_EQ(CameraInWater, 0);
  EXPECT_EQ(Viewport.clip_right, kWidth - 1);
  EXPECT_EQ(Viewport.clip_bottom, kHeight - 1);
  EXPECT_EQ(Rooms[0].bound_active, 0);
  EXPECT_EQ(MatrixCurrent, 0);
  // The event would otherwise go on counting ticks in later tests.
  pc::RemoveEvent(tick);
}

}  // namespace
