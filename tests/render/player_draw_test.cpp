// The player's fixed skeleton: hit poses, held guns, flashes and interpolation, read back
// from where each mesh's triangle lands in the sort list.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/render/raster_fixture.h"
#include "world/level_data.h"
#include "world/player/player.h"

using testsupport::KeyFrame;
using testsupport::PackRotation;
using testsupport::SkeletonObject;

namespace {

constexpr int kFlashColour = 200;
constexpr int kKeyFrames = 6;

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

// Where each coloured triangle's first corner landed, by colour (mesh slot).
std::map<int, Point> Drawn() {
  std::map<int, Point> out;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    if (p[0] == kPrimGouraud) out[p[1]] = Point{p[3], p[4]};
  }
  return out;
}

// Keyframe k puts the hips 100 k to the right; slot n's mesh has colour n.
SkeletonObject PlayerSkeleton() {
  SkeletonObject player;
  for (int16_t slot = 0; slot < kPlayerMeshSlots; ++slot) {
    player.meshes.push_back(testsupport::TriangleMesh(slot, 8));
  }
  player.bones.assign(14, {0, 0, -60, 0});
  player.bones[7] = {0, 0, 0, 0};  // right shoulder at the torso's origin
  player.bones[8] = {0, 0, 0, 300};
  player.bones[9] = {0, 0, 0, 300};
  for (int16_t k = 0; k < kKeyFrames; ++k) {
    player.keyframes.push_back(
        KeyFrame{{-400, 400, -800, 0, -400, 400}, {static_cast<int16_t>(100 * k), -400, 0}, {}});
  }
  player.last_frame = kKeyFrames - 1;
  return player;
}

class PlayerDraw : public ::testing::Test {
 protected:
  void SetUp() override { Install(PlayerSkeleton()); }

  void Install(const SkeletonObject& player) {
    SkeletonObject flash;
    flash.meshes = {testsupport::TriangleMesh(kFlashColour, 8)};
    flash.keyframes = {KeyFrame{}};
    testsupport::InstallSkeletons({{0, player}, {kGunFlashObject, flash}});
    Player = PlayerData{};
    for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
      Player.meshes[slot] = MeshPointers[ObjectTypeTable[0].first_mesh + slot];
    }
    // The hit animations 125..128 start at keyframes 1..4 of the player's frames.
    anims_.assign(129, Anims[0]);
    for (int a = 125; a <= 128; ++a)
      anims_[a].frame_base += (a - 124) * FrameWords(kPlayerMeshSlots);
    Anims = anims_.data();
    AnimCount = static_cast<int32_t>(anims_.size());
    SetViewFromCamera(Position3D{});
    item_.object_number = 0;
    item_.shade = 4096;
    item_.pos.z = 3000;
  }

  std::map<int, Point> Draw(int16_t frame) {
    item_.frame_number = frame;
    ResetSortList();
    const ViewportState before = Viewport;
    DrawPlayer(&item_);
    EXPECT_EQ(MatrixCurrent, 0);
    EXPECT_EQ(Viewport.clip_right, before.clip_right);
    return Drawn();
  }

  rendertest::Target target_{320, 200};
  std::vector<Anim> anims_;
  Item item_{};
};

TEST_F(PlayerDraw, HitPosesComeFromTheirAnimations) {
  std::vector<Point> plain;
  Player.hit_direction = -1;
  for (int16_t k = 0; k < kKeyFrames; ++k) plain.push_back(Draw(k)[0]);
  struct Case {
    int16_t direction, frame;
    int keyframe;
  };
  // Any direction above 3 is drawn as direction 0, and any below 0 as no hit.
  const Case cases[] = {{0, 0, 1}, {1, 0, 3}, {2, 0, 2},     {3, 0, 4},  {1, 1, 4},
                        {4, 0, 1}, {5, 1, 2}, {32767, 1, 2}, {-2, 3, 0}, {-32768, 1, 0}};
  for (const Case& c : cases) {
    Player.hit_direction = c.direction;
    Player.hit_frame = c.frame;
    // Drawn at frame 0 of the item: the hit pose wins and is never interpolated.
    EXPECT_EQ(Draw(0)[0], plain[c.keyframe]) << c.direction << "/" << c.frame;
  }
}

TEST_F(PlayerDraw, BetweenKeyframesTheHipsLieBetween) {
  anims_[0].interval = 2;
  anims_[0].last_frame = 2 * (kKeyFrames - 1);
  Player.hit_direction = -1;
  const Point a = Draw(0)[0], b = Draw(2)[0], mid = Draw(1)[0];
  EXPECT_LT(a.x, mid.x);
  EXPECT_LT(mid.x, b.x);
  EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1);
}

// Between keyframes the torso's own turn is on both poses, and the shotgun's arms hang from
// the blended shoulders: what hangs from them lies halfway too.
TEST_F(PlayerDraw, BetweenKeyframesTheUpperBodyFollowsTheBlend) {
  anims_[0].interval = 2;
  anims_[0].last_frame = 2 * (kKeyFrames - 1);
  item_.pos.z = 1000;
  Player.hit_direction = -1;
  Player.right_arm.frame_base = Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
  const struct {
    const char* name;
    int slot;
    int16_t gun_type;
    int16_t torso_rot_z;
  } cases[] = {{"head on a turned torso", 14, 0, 0x4000}, {"shotgun hand", 10, 4, 0}};
  for (const auto& c : cases) {
    Player.gun_status = kGunReady;
    Player.gun_type = c.gun_type;
    Player.torso_rot_z = c.torso_rot_z;
    const Point a = Draw(0)[c.slot], b = Draw(2)[c.slot], mid = Draw(1)[c.slot];
    EXPECT_NE(a, b) << c.name;
    EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1) << c.name;
    EXPECT_NEAR(mid.y, (a.y + b.y) / 2, 1) << c.name;
  }
}

TEST_F(PlayerDraw, PistolArmsKeepTheirAimWhateverTheTorsoDoes) {
  struct Case {
    int16_t gun_status, gun_type;
    bool hand_follows_torso;
  };
  const Case cases[] = {{kGunReady, 1, false}, {kGunDraw, 2, false}, {kHandsFree, 1, true}};
  for (const Case& c : cases) {
    Player = PlayerData{};
    Player.hit_direction = -1;
    for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
      Player.meshes[slot] = MeshPointers[ObjectTypeTable[0].first_mesh + slot];
    }
    Player.gun_status = c.gun_status;
    Player.gun_type = c.gun_type;
    Player.right_arm.frame_base = ObjectTypeTable[0].frame_base;
    Player.right_arm.rot_y = 0x1000;
    Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
    Player.torso_rot_y = 0;
    const Point straight = Draw(0)[10];
    Player.torso_rot_y = 0x2000;
    const Point turned = Draw(0)[10];
    EXPECT_EQ(straight == turned, !c.hand_follows_torso) << c.gun_status << "/" << c.gun_type;
  }
}

// Held guns and the shotgun pose their arms by the arms' own keyframes, whatever the body's
// keyframe; free hands go with the body. Here keyframe k only turns both elbows by k x 0x1000.
TEST_F(PlayerDraw, ArmsWithGunsFollowTheirOwnKeyframes) {
  SkeletonObject player = PlayerSkeleton();
  player.bones[10] = {0, 0, 0, 0};  // the left arm built as the right one
  player.bones[11] = player.bones[12] = {0, 0, 0, 300};
  for (int16_t k = 0; k < kKeyFrames; ++k) {
    player.keyframes[k].offset = {0, -400, 0};
    player.keyframes[k].rotations.assign(kPlayerMeshSlots, 0);
    player.keyframes[k].rotations[9] = player.keyframes[k].rotations[12] =
        PackRotation(k * 0x1000, 0, 0);
  }
  Install(player);
  item_.pos.z = 1500;
  const struct {
    int16_t gun_type;
    bool own;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}};
  for (const auto& c : cases) {
    Player.hit_direction = -1;
    Player.gun_status = kGunReady;
    Player.gun_type = c.gun_type;
    Player.right_arm.frame_base = Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
    const auto pose = [&](int16_t body, int16_t arms) {
      Player.right_arm.frame_number = Player.left_arm.frame_number = arms;
      return Draw(body);
    };
    const auto rest = pose(0, 0), arms_bent = pose(0, 3), body_bent = pose(3, 0);
    for (const int hand : {10, 13}) {
      SCOPED_TRACE(testing::Message() << "gun " << c.gun_type << " hand " << hand);
      EXPECT_EQ(arms_bent.at(hand) != rest.at(hand), c.own);
      EXPECT_EQ(body_bent.at(hand) == rest.at(hand), c.own);
    }
  }
}

// A held pistol arm hangs from the item's own orientation, not the view's nor the torso's:
// with no hip, torso or aim turn its hand lies where a free hand does, on a keyframe and
// between two, however the item is turned, and a torso turn moves only the free hand.
TEST_F(PlayerDraw, PistolArmsHangFromTheItemsOrientation) {
  anims_[0].interval = 2;
  anims_[0].last_frame = 2 * (kKeyFrames - 1);
  item_.pos.z = 1500;
  Player.hit_direction = -1;
  Player.right_arm.frame_base = Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
  for (const int16_t frame : {0, 1}) {
    for (const uint16_t yaw : {0x1800, 0xE000}) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " yaw " << yaw);
      item_.pos.y_rot = static_cast<int16_t>(yaw);
      const auto hand = [&](int16_t gun_type, int16_t torso) {
        Player.gun_status = kGunReady;
        Player.gun_type = gun_type;
        Player.torso_rot_y = torso;
        return Draw(frame).at(10);
      };
      const Point free_hand = hand(0, 0);
      EXPECT_EQ(hand(1, 0), free_hand);
      EXPECT_EQ(hand(1, 0x2000), free_hand);
      EXPECT_NE(hand(0, 0x2000), free_hand);
    }
  }
}

TEST_F(PlayerDraw, GunFlashesShowAtTheHands) {
  Player.hit_direction = -1;
  Player.gun_status = kGunReady;
  Player.gun_type = 2;
  Player.right_arm.frame_base = Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
  const struct {
    int16_t left, right;
    bool flash;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}};
  for (const auto& c : cases) {
    Player.left_arm.flash = c.left;
    Player.right_arm.flash = c.right;
    EXPECT_EQ(Draw(0).count(kFlashColour) == 1, c.flash) << c.left << c.right;
  }
}

TEST_F(PlayerDraw, GunFlashLightAndPlaceByGun) {
  const struct {
    int32_t gun_type;
    int32_t shade, height;
  } cases[] = {{1, 5120, 155}, {2, 4096, 155}, {3, 2560, 180}, {4, 5120, 155}};
  for (const auto& c : cases) {
    PushUnitMatrix();
    CurrentMatrix().tx = CurrentMatrix().ty = CurrentMatrix().tz = 0;
    ResetSortList();
    DrawGunFlash(c.gun_type, 1);
    EXPECT_EQ(LightAmbient, c.shade - 4096) << c.gun_type;
    EXPECT_EQ(CurrentMatrix().tx, 0) << c.gun_type;
    EXPECT_EQ(CurrentMatrix().ty, c.height << 14) << c.gun_type;
    EXPECT_EQ(CurrentMatrix().tz, 55 << 14) << c.gun_type;
    PopMatrix();
  }
}

TEST_F(PlayerDraw, EveryWeaponPoseLeavesTheStackBalanced) {
  anims_[0].interval = 2;
  anims_[0].last_frame = 2 * (kKeyFrames - 1);
  Player.hit_direction = -1;
  Player.right_arm.frame_base = Player.left_arm.frame_base = ObjectTypeTable[0].frame_base;
  Player.right_arm.flash = Player.left_arm.flash = 1;
  for (const int16_t type : {0, 1, 3, 4}) {
    for (const int16_t frame : {0, 1}) {
      Player.gun_status = kGunReady;
      Player.gun_type = type;
      const auto drawn = Draw(frame);
      // Every slot of the skeleton is drawn in every pose.
      for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
        EXPECT_EQ(drawn.count(slot), 1u)
            << "type " << type << " frame " << frame << " slot " << slot;
      }
    }
  }
}

}  // namespace
