// The camera on small levels from our writer: the chase camera behind a moving player
// kept inside the rooms near walls, corners, low ceilings and portals, the head turning
// toward a look-at item, a level camera started by a trigger holding for its timer, the
// look camera following the head, shakes, and the water switch.
#include "world/camera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "tests/world/room_levels.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;
using tools::LevelDescription;

constexpr int16_t kLookItem = 1;
constexpr int32_t kCameraX = 1536, kCameraY = -1024, kCameraZ = 5632;

// Room 0: 7 x 7 squares from the origin, open squares 1..5, floor 0, ceiling -2048 except
// rows 1 and 2, where it is -768. Its east wall column leads into room 1 on rows 2..4; room 1
// starts at x 5120, open in columns 1 and 2. One pathing box covers each room's open squares.
LevelDescription CameraLevel() {
  LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 7, 7, 0, -8), testsupport::WalledRoom(5120, 0, 4, 7, 0, -8)});
  for (int zi = 2; zi <= 4; ++zi) {
    testsupport::AddPortal(level, 0, 6, zi, 1);
    testsupport::AddPortal(level, 1, 0, zi, 0);
  }
  for (int xi = 1; xi <= 5; ++xi) {
    for (int zi = 1; zi <= 5; ++zi) {
      level.rooms[0].At(xi, zi).box = 0;
      if (zi <= 2) level.rooms[0].At(xi, zi).ceiling = -3;
    }
  }
  for (int xi = 1; xi <= 2; ++xi) {
    for (int zi = 1; zi <= 5; ++zi) level.rooms[1].At(xi, zi).box = 1;
  }
  level.boxes[0] = Box{1024, 6144, 1024, 6144, 0, BoxOverlapField(0, 0)};
  level.boxes[1] = Box{1024, 6144, 6144, 8192, 0, BoxOverlapField(1, 0)};
  // The player's figure stands 762 tall.
  level.frames[2] = -762;
  // A second figure to look at.
  level.items.push_back(ItemRecord{0, 0, 4608, 0, 4608, 0, 0, 0});
  level.cameras = {LevelCamera{kCameraX, kCameraY, kCameraZ, 0, 0}};
  return level;
}

class CameraTest : public testing::Test {
 protected:
  void Load(const std::function<void(LevelDescription&)>& change = {}) {
    LevelDescription level = CameraLevel();
    if (change) change(level);
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    PlayerItem = &Items[0];
    Player = PlayerData{};
    Camera = CameraRecord{};
  }

  static void PlacePlayer(int32_t x, int32_t z, uint16_t heading, int16_t room = 0) {
    PlayerItem->pos = Position3D{x, 0, z, 0, heading, 0};
    if (PlayerItem->room_number != room) MoveItemToRoom(0, room);
  }

  // The point the view is set from lies between the floor and the ceiling of the camera's
  // room, in open space.
  static testing::AssertionResult ViewInOpenSpace() {
    const int32_t x = Camera.pos.x, y = Camera.pos.y + Camera.shift, z = Camera.pos.z;
    if (ViewMatrixCopy.tx != x || ViewMatrixCopy.ty != y || ViewMatrixCopy.tz != z) {
      return testing::AssertionFailure() << "the view is not set from the eye";
    }
    int16_t room = Camera.pos.room_number;
    const Sector* sector = FindSector(x, y, z, &room);
    const int32_t floor = GetHeight(sector, x, y, z);
    const int32_t ceiling = GetCeiling(sector, x, y, z);
    if (room != Camera.pos.room_number || floor == kNoHeight || y >= floor || y <= ceiling) {
      return testing::AssertionFailure()
             << "eye (" << x << ", " << y << ", " << z << ") in room " << Camera.pos.room_number
             << " meets room " << room << " floor " << floor << " ceiling " << ceiling;
    }
    // Where there is room for it, the eye keeps a click from the floor and the ceiling.
    if (floor - ceiling >= 512 && (y > floor - 256 || y < ceiling + 256)) {
      return testing::AssertionFailure()
             << "eye at " << y << " too near the floor " << floor << " or the ceiling " << ceiling;
    }
    return testing::AssertionSuccess();
  }

  // A settled eye keeps clear of the walls on every side.
  static testing::AssertionResult ClearOfWalls(int32_t clearance) {
    const int32_t y = Camera.pos.y + Camera.shift;
    const int32_t offsets[4][2] = {
        {clearance, 0}, {-clearance, 0}, {0, clearance}, {0, -clearance}};
    for (const auto& o : offsets) {
      const int32_t x = Camera.pos.x + o[0], z = Camera.pos.z + o[1];
      int16_t room = Camera.pos.room_number;
      const Sector* sector = FindSector(x, y, z, &room);
      if (GetHeight(sector, x, y, z) == kNoHeight) {
        return testing::AssertionFailure() << "a wall within " << clearance << " of ("
                                           << Camera.pos.x << ", " << Camera.pos.z << ")";
      }
    }
    return testing::AssertionSuccess();
  }

  static int32_t HorizontalDistance() {
    const int32_t dx = Camera.pos.x - Camera.target.x;
    const int32_t dz = Camera.pos.z - Camera.target.z;
    return static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(dx * dx + dz * dz)));
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) UpdateCamera();
  }

  testsupport::LevelFixture fixture_;
};

TEST_F(CameraTest, ChaseCameraStaysInsideTheRooms) {
  struct Case {
    const char* name;
    int32_t x, z;
    uint16_t heading;
    int32_t step_x, step_z;  // the player's move each frame
    int frames;
    int16_t eye_room;   // where the eye ends up
    int16_t pitch = 0;  // the player's own x rotation, as a swimmer's
  };
  const Case cases[] = {
      {"open floor, walking north", 3584, 3000, 0, 0, 30, 60, 0},
      {"back to the south wall", 3584, 1300, 0, 0, 0, 60, 0},
      {"backing into the west wall", 4500, 3584, 0x4000, -40, 0, 80, 0},
      {"facing out of the south-west corner", 1300, 1300, 0x2000, 0, 0, 60, 0},
      {"facing into the north-east corner", 5800, 5800, 0x2000, 0, 0, 60, 0},
      {"walking under the low ceiling", 3584, 4500, 0, 0, -40, 80, 0},
      {"standing under the low ceiling", 2500, 1536, 0x8000, 0, 0, 60, 0},
      {"beside the portal, facing away", 5632, 3584, 0xC000, 0, 0, 60, 1},
      {"walking out through the portal", 4600, 3584, 0x4000, 40, 0, 60, 0},
      {"swimming pitched down", 3584, 5000, 0, 0, 0, 60, 0, -8190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(c.x, c.z, c.heading);
    PlayerItem->pos.x_rot = static_cast<uint16_t>(c.pitch);
    InitCamera();
    for (int f = 0; f < c.frames; ++f) {
      PlayerItem->pos.x += c.step_x;
      PlayerItem->pos.z += c.step_z;
      int16_t room = PlayerItem->room_number;
      FindSector(PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z, &room);
      if (room != PlayerItem->room_number) MoveItemToRoom(0, room);
      UpdateCamera();
      ASSERT_TRUE(ViewInOpenSpace()) << "frame " << f;
      // A still player's camera eases out to the target distance and no further.
      if (c.step_x == 0 && c.step_z == 0) {
        ASSERT_LE(HorizontalDistance(), kCameraDistance) << "frame " << f;
      }
    }
    EXPECT_EQ(Camera.pos.room_number, c.eye_room);
    EXPECT_EQ(Camera.type, kCameraFollow);
    if (c.step_x == 0 && c.step_z == 0) {
      EXPECT_TRUE(ClearOfWalls(240));
    }
    // Pitched down, the eye rises behind the player to look down along the dive.
    if (c.pitch < 0) {
      EXPECT_LT(Camera.pos.y, Camera.target.y - 500);
    }
  }
}

TEST_F(CameraTest, ChaseCameraSettlesBehindAndAboveTheTarget) {
  Load();
  PlacePlayer(3584, 5000, 0);
  InitCamera();
  Frames(80);
  // Level behind the head, the target distance away.
  EXPECT_EQ(Camera.pos.x, 3584);
  EXPECT_NEAR(Camera.pos.z, 5000 - kCameraDistance, 12);
  EXPECT_EQ(Camera.target.x, 3584);
  EXPECT_EQ(Camera.target.z, 5000);
  EXPECT_NEAR(Camera.target.y, -572, 3);
  EXPECT_EQ(Camera.actual_angle, 0);

  // A state asking for a view from above raises the eye over the same distance.
  for (int f = 0; f < 80; ++f) {
    Camera.target_elevation = -4550;
    UpdateCamera();
  }
  EXPECT_LT(Camera.pos.y, Camera.target.y - 500);
  EXPECT_NEAR(HorizontalDistance(), (FixedCos(-4550) * kCameraDistance) >> 14, 20);
}

TEST_F(CameraTest, HeadTurnsTowardALookAtItemWithinReach) {
  struct Case {
    const char* name;
    int32_t bearing;  // of the item from the player, as a 16-bit angle
    bool looked_at;
  };
  const Case cases[] = {
      {"a little to the right", 2000, true},
      {"a little to the left", -2000, true},
      {"80 degrees to the right", 14560, true},
      {"105 degrees to the side", 19114, false},
      {"behind", 0x8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(3584, 3584, 0);
    Item& item = Items[kLookItem];
    item.pos.x = 3584 + ((FixedSin(c.bearing) * 2000) >> 14);
    item.pos.z = 3584 + ((FixedCos(c.bearing) * 2000) >> 14);
    item.pos.y = -190;  // its middle at the height the player's eyes look from
    InitCamera();
    const int16_t yaw = static_cast<int16_t>(
        static_cast<int16_t>(FixedAtan2(item.pos.z - 3584, item.pos.x - 3584)) >> 1);
    int16_t previous = 0;
    for (int f = 0; f < 12; ++f) {
      Camera.item = &item;
      UpdateCamera();
      if (!c.looked_at) {
        EXPECT_EQ(Player.head_rot_y, 0);
        continue;
      }
      // At most 728 a frame, until the head faces the item.
      const int16_t expected = std::abs(yaw - previous) > 728
                                   ? static_cast<int16_t>(previous + (yaw > previous ? 728 : -728))
                                   : yaw;
      EXPECT_EQ(Player.head_rot_y, expected) << "frame " << f;
      EXPECT_EQ(Player.torso_rot_y, Player.head_rot_y);
      EXPECT_LE(std::abs(Player.head_rot_x), 728);
      previous = Player.head_rot_y;
    }
    EXPECT_EQ((item.status & kStatusLookedAt) != 0, c.looked_at);
    if (c.looked_at) {
      EXPECT_EQ(Player.head_rot_y, yaw);
    }
    // The request lasts one frame.
    EXPECT_EQ(Camera.item, nullptr);
    EXPECT_EQ(Camera.last_item, &item);
  }
}

TEST_F(CameraTest, TriggeredLevelCameraHoldsForItsTimerThenReturns) {
  struct Case {
    const char* name;
    int seconds;
    int held;   // frames the player stands on the trigger
    int fixed;  // frames the view stays at the level camera
  };
  const Case cases[] = {
      {"three seconds while held longer", 3, 150, 90},
      {"no limit while held", 0, 120, 120},
      {"one frame", 1, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load([&](LevelDescription& level) {
      level.rooms[0].At(3, 3).floor_data_index =
          FloorList()
              .Trigger(kTriggerPlain, TriggerSetupWord(0, false, 0x1f),
                       {{kActionCamera, 0, CameraActionWord(c.seconds, false, 0, false)}})
              .Append(level.floor_data);
    });
    PlacePlayer(SquareMiddle(0, 3), SquareMiddle(0, 3), 0);
    InitCamera();
    int fixed = 0;
    bool returned = false;
    for (int f = 0; f < c.held + 30; ++f) {
      if (f == c.held) PlacePlayer(SquareMiddle(0, 2), SquareMiddle(0, 4), 0);
      int16_t room = PlayerItem->room_number;
      const Sector* sector =
          FindSector(PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z, &room);
      GetHeight(sector, PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z);
      ProcessTriggers(LastTriggerEntry, 0);
      UpdateCamera();
      ASSERT_TRUE(ViewInOpenSpace()) << "frame " << f;
      const bool at_camera =
          Camera.pos.x == kCameraX && Camera.pos.y == kCameraY && Camera.pos.z == kCameraZ;
      if (at_camera) {
        ASSERT_FALSE(returned) << "the level camera came back at frame " << f;
        ++fixed;
      } else if (fixed > 0) {
        returned = true;
      }
    }
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_TRUE(returned);
    EXPECT_EQ(Camera.type, kCameraFollow);
  }
}

TEST_F(CameraTest, LevelCameraNumbersOutsideTheLevelFollowInstead) {
  for (const int16_t number : {int16_t{1}, int16_t{-1}, int16_t{500}}) {
    SCOPED_TRACE(number);
    Load([](LevelDescription& level) {
      // Camera 1 names a room the level does not have.
      level.cameras.push_back(LevelCamera{2048, -512, 2048, 9, 0});
    });
    PlacePlayer(3584, 4096, 0);
    InitCamera();
    for (int f = 0; f < 80; ++f) {
      Camera.type = kCameraFixed;
      Camera.number = number;
      Camera.speed = 1;
      UpdateCamera();
      ASSERT_TRUE(ViewInOpenSpace());
    }
    EXPECT_EQ(Camera.pos.x, 3584);
    EXPECT_NEAR(Camera.pos.z, 4096 - kCameraDistance, 12);
  }
}

TEST_F(CameraTest, LookCameraFollowsTheHead) {
  struct Case {
    const char* name;
    int16_t head_y, head_x;
  };
  const Case cases[] = {
      {"straight on", 0, 0}, {"left at the limit", -9100, 0}, {"right at the limit", 9100, 0},
      {"down", 0, -7280},    {"up and right", 4000, 7280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(3584, 3584, 0x4000);
    InitCamera();
    for (int f = 0; f < 60; ++f) {
      Camera.type = kCameraLook;
      Player.head_rot_y = c.head_y;
      Player.head_rot_x = c.head_x;
      UpdateCamera();
      ASSERT_TRUE(ViewInOpenSpace()) << "frame " << f;
    }
    const int16_t wanted = static_cast<int16_t>(0x4000 + c.head_y);
    EXPECT_NEAR(static_cast<int16_t>(Camera.actual_angle - wanted), 0, 200);
    // Looking down puts the eye above the target, looking up below it.
    if (c.head_x < 0) {
      EXPECT_LT(Camera.pos.y, Camera.target.y - 500);
    }
    if (c.head_x > 0) {
      EXPECT_GT(Camera.pos.y, Camera.target.y + 500);
    }
    if (c.head_x == 0) {
      EXPECT_NEAR(Camera.pos.y, Camera.target.y, 20);
    }
    // After a look the camera follows again.
    EXPECT_EQ(Camera.type, kCameraFollow);
  }
}

TEST_F(CameraTest, BouncesJoltOnceAndShakesDieAway) {
  Load();
  PlacePlayer(3584, 4096, 0);
  InitCamera();
  Frames(80);
  const GameVector eye = Camera.pos;
  const GameVector target = Camera.target;

  Camera.bounce = 50;
  UpdateCamera();
  EXPECT_EQ(Camera.bounce, 0);
  EXPECT_EQ(Camera.target.y, target.y + 50);
  EXPECT_EQ(Camera.pos.x, eye.x);
  UpdateCamera();
  EXPECT_LT(Camera.target.y, target.y + 50);

  Frames(80);
  Camera.bounce = -100;
  int frames = 0;
  int moved = 0;
  while (Camera.bounce != 0 && frames < 100) {
    const GameVector before = Camera.target;
    UpdateCamera();
    if (Camera.target.x != before.x || Camera.target.z != before.z) ++moved;
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  EXPECT_GE(moved, 15);
  Frames(100);
  EXPECT_EQ(Camera.target.x, target.x);
  EXPECT_EQ(Camera.target.z, target.z);
}

TEST_F(CameraTest, WaterRoomsSwitchTheUnderwaterState) {
  Load([](LevelDescription& level) { level.rooms[1].flags = kRoomUnderWater; });
  PlacePlayer(5632, 3584, 0xC000);
  InitCamera();
  EXPECT_EQ(Camera.underwater, 0);
  Frames(60);
  ASSERT_EQ(Camera.pos.room_number, 1);
  // The switch looks at the room the eye was in when the frame began.
  UpdateCamera();
  EXPECT_EQ(Camera.underwater, 1);
  PlayerItem->pos.y_rot = 0x4000;
  Frames(60);
  ASSERT_EQ(Camera.pos.room_number, 0);
  UpdateCamera();
  EXPECT_EQ(Camera.underwater, 0);
}

TEST_F(CameraTest, ALevelWithoutAPlayerLeavesTheCameraWhereItWas) {
  Load();
  PlayerItem = nullptr;
  Camera.pos = GameVector{2048, -512, 2048, 0};
  InitCamera();
  UpdateCamera();
  EXPECT_EQ(Camera.pos, (GameVector{2048, -512, 2048, 0}));
  // The floor queries of everyone else see steep slopes again.
  EXPECT_EQ(IgnoreSteepSlopes, 0);
  // A fixed view of an item still works without one.
  Camera.type = kCameraFixed;
  Camera.number = 0;
  Camera.speed = 1;
  Camera.item = &Items[kLookItem];
  UpdateCamera();
  EXPECT_EQ(Camera.pos, (GameVector{kCameraX, kCameraY, kCameraZ, 0}));
}

TEST(CameraClip, EdgeClipMovesTheIdealPointOntoTheBoxEdges) {
  struct Case {
    const char* name;
    int32_t a, b, ta, tb, edge_a, edge_b, far_a, far_b;
    int32_t want_a, want_b;
  };
  const Case cases[] = {
      {"across the near edge", 500, 1000, 2000, 2000, 1280, 1280, 5888, 5888, 1280, 1520},
      {"across both edges", 500, 200, 2000, 2000, 1280, 1280, 5888, 5888, 1400, 1280},
      {"target beyond the edge too", 500, 200, 1000, 1000, 1280, 1280, 5888, 5888, 500, 200},
      {"across the far edge", 7000, 5000, 5000, 5000, 5888, 5888, 1280, 1280, 5888, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t a = c.a, b = c.b;
    ClipCameraToEdge(&a, &b, c.ta, c.tb, c.edge_a, c.edge_b, c.far_a, c.far_b);
    EXPECT_EQ(a, c.want_a);
    EXPECT_EQ(b, c.want_b);
  }
}

TEST(CameraClip, CircleClipKeepsTheTargetDistanceAlongTheEdge) {
  struct Case {
    const char* name;
    int32_t reach;  // the horizontal target distance
    int32_t ta, tb, edge_a, edge_b, far_a, far_b;
    int32_t want_a, want_b;
  };
  // The ideal point comes in at (500, 900) each time.
  const Case cases[] = {
      {"circle short of the edge", 500, 2000, 2000, 1280, 1280, 5888, 5888, 1280, 900},
      {"circle crosses the edge", 800, 2000, 2000, 1280, 1280, 5888, 5888, 1280, 1652},
      {"far from the corner", 1536, 2000, 2000, 1280, 1280, 5888, 5888, 1280, 1280},
      {"near the corner, along the edge", 1536, 1400, 1400, 1280, 1280, 5888, 5888, 1280, 2931},
      {"small box, its far corner", 1536, 1400, 1400, 1280, 1280, 1600, 1700, 1280, 1700},
      {"small box, along the other edge", 223, 1400, 1400, 1280, 1280, 1600, 1500, 1587, 1280},
      {"small box, all of it", 1536, 1400, 1400, 1280, 1280, 1600, 1500, 1600, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera.target_square = c.reach * c.reach;
    int32_t a = 500, b = 900;
    ClipCameraToCircle(&a, &b, c.ta, c.tb, c.edge_a, c.edge_b, c.far_a, c.far_b);
    EXPECT_EQ(a, c.want_a);
    EXPECT_EQ(b, c.want_b);
  }
}

TEST_F(CameraTest, BlockedPointsAndBoxClampsFollowTheSectors) {
  Load([](LevelDescription& level) {
    // Room 1's squares have no pathing box.
    for (int xi = 1; xi <= 2; ++xi) {
      for (int zi = 1; zi <= 5; ++zi) level.rooms[1].At(xi, zi).box = -1;
    }
  });
  struct Blocked {
    const char* name;
    int32_t x, y, z;
    int result;
  };
  const Blocked points[] = {
      {"open", 3584, -100, 3584, 0},
      {"on the floor", 3584, 0, 3584, 1},
      {"on the ceiling", 3584, -2048, 3584, 1},
      {"over the low ceiling", 3584, -800, 1536, 1},
      {"in the wall", 500, -100, 3584, 1},
  };
  for (const Blocked& c : points) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsCameraPointBlocked(c.x, c.y, c.z, 0), c.result);
  }

  struct Clamp {
    const char* name;
    GameVector point;
    GameVector after;
    int32_t correction;
  };
  const Clamp clamps[] = {
      {"near the west wall", {1100, -1000, 3584, 0}, {1280, -1000, 3584, 0}, 0},
      {"near the portal, open beyond", {6000, -1000, 3584, 0}, {6000, -1000, 3584, 0}, 0},
      {"near the floor", {3584, -100, 3584, 0}, {3584, -100, 3584, 0}, -156},
      {"under the low ceiling", {3584, -700, 1536, 0}, {3584, -700, 1536, 0}, 188},
      {"no box to keep to", {7000, -1000, 1100, 1}, {7000, -1000, 1100, 1}, 0},
  };
  for (const Clamp& c : clamps) {
    SCOPED_TRACE(c.name);
    GameVector p = c.point;
    EXPECT_EQ(ClampCameraToBox(&p, 256), c.correction);
    EXPECT_EQ(p, c.after);
  }
}

TEST_F(CameraTest, ChaseCameraWithoutBoxesKeepsToLineOfSight) {
  Load([](LevelDescription& level) {
    for (auto& room : level.rooms) {
      for (Sector& sector : room.sectors) sector.box = -1;
    }
  });
  PlacePlayer(3584, 1300, 0);
  InitCamera();
  for (int f = 0; f < 60; ++f) {
    UpdateCamera();
    ASSERT_TRUE(ViewInOpenSpace()) << "frame " << f;
  }
}

TEST_F(CameraTest, AimCameraLooksAlongTheAim) {
  struct Case {
    const char* name;
    bool target;
    int16_t aim_y, head_y, torso_y;
    int16_t bearing;                 // of the view, from the player's heading
    int32_t step_x = 0, step_z = 0;  // the player's move each of the first 30 frames
  };
  const Case cases[] = {
      {"at the target", true, 4000, 0, 0, 4000},
      {"at the target, the head elsewhere", true, -3000, 5000, 2000, -3000},
      {"no target: head and torso", false, 4000, 2000, 1000, 3000},
      {"at the target, moving across the room", true, 4000, 0, 0, 4000, -20, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(3584, 5500, 0);
    InitCamera();
    for (int f = 0; f < 60; ++f) {
      Camera.type = kCameraCombat;
      Player.target = c.target ? &Items[kLookItem] : nullptr;
      Player.target_angle_y = c.aim_y;
      Player.head_rot_y = c.head_y;
      Player.torso_rot_y = c.torso_y;
      if (f < 30) {
        PlayerItem->pos.x += c.step_x;
        PlayerItem->pos.z += c.step_z;
      }
      UpdateCamera();
      ASSERT_TRUE(ViewInOpenSpace()) << "frame " << f;
      // The aim looks from over the player wherever it goes.
      ASSERT_EQ(Camera.target.x, PlayerItem->pos.x) << "frame " << f;
      ASSERT_EQ(Camera.target.z, PlayerItem->pos.z) << "frame " << f;
    }
    EXPECT_NEAR(static_cast<int16_t>(Camera.actual_angle - c.bearing), 0, 200);
    EXPECT_GT(HorizontalDistance(), kCameraDistance);
    EXPECT_LE(HorizontalDistance(), kCombatCameraDistance);
  }
}

// Looking or aiming straight after a fixed camera, the target jumps to its height and the eye
// moves at once; otherwise the target eases a quarter of the way and the eye moves at the
// look or aim speed.
TEST_F(CameraTest, LookAndAimSnapAfterAFixedCameraAndEaseOtherwise) {
  struct Case {
    const char* name;
    uint8_t type;
    int16_t fixed;
    int16_t speed;
  };
  const Case cases[] = {
      {"look after a fixed camera", kCameraLook, 1, 1},
      {"look", kCameraLook, 0, 4},
      {"aim after a fixed camera", kCameraCombat, 1, 1},
      {"aim", kCameraCombat, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(3584, 3584, 0);
    InitCamera();
    // Where the look and aim target sits: three quarters up the figure, a click above that.
    const int16_t* bounds = GetFrameBounds(PlayerItem);
    const int32_t eye = PlayerItem->pos.y + bounds[3] + (((bounds[2] - bounds[3]) * 3) >> 2) - 256;
    constexpr int32_t kOld = -1500;
    Camera.target.y = kOld;
    Camera.type = c.type;
    Camera.fixed = c.fixed;
    Camera.speed = 99;
    UpdateCamera();
    EXPECT_EQ(Camera.speed, c.speed);
    EXPECT_EQ(Camera.target.y, c.fixed ? eye : kOld + ((eye - kOld) >> 2));
  }
}

// Looking down leans the look target out along the heading, x and z alike, by the sine of
// the pitch times 512.
TEST_F(CameraTest, LookingDownLeansTheTargetAlongTheHeading) {
  for (const uint16_t heading :
       {uint16_t{0}, uint16_t{0x4000}, uint16_t{0x8000}, uint16_t{0xC000}, uint16_t{0x2000}}) {
    SCOPED_TRACE(heading);
    Load();
    PlacePlayer(3584, 3584, heading);
    InitCamera();
    Player.head_rot_x = -7280;
    Camera.speed = 1;
    FreeLookCamera(PlayerItem);
    const int32_t lead = -(FixedSin(-7280) * 512) >> 14;
    ASSERT_GT(lead, 0);
    EXPECT_EQ(Camera.target.x - 3584, (FixedSin(heading) * lead) >> 14);
    EXPECT_EQ(Camera.target.z - 3584, (FixedCos(heading) * lead) >> 14);
  }
}

// An item to look at within reach of the head turns the camera into the look camera for
// that frame: it eases at the look speed, not the follow camera's.
TEST_F(CameraTest, ALookAtItemWithinReachTakesTheLookCamera) {
  for (const bool within : {true, false}) {
    SCOPED_TRACE(within);
    Load();
    PlacePlayer(3584, 3584, within ? 0 : 0x8000);
    Item& item = Items[kLookItem];
    item.pos = Position3D{3584, -190, 3584 + 2000, 0, 0, 0};
    InitCamera();
    Camera.item = &item;
    Camera.speed = 99;
    UpdateCamera();
    EXPECT_EQ(Camera.speed, within ? 4 : 99);
    EXPECT_EQ((item.status & kStatusLookedAt) != 0, within);
  }
}

}  // namespace
