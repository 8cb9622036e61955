/*
 * Poses items and the player from keyframes and draws their meshes bone by bone. GetFramePair
 * finds the two keyframes around the current frame; when the frame falls between them, PoseStacks
 * carries one matrix chain per keyframe, the first on the main matrix stack and the second on
 * InterpolationStack, and blends them just before a mesh is drawn. The blend weight lives in the
 * shared InterpolationFraction and InterpolationInterval, which have to be set before such a pose
 * draws.
 */
#include "render/item_draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/game_system.h"
#include "render/lighting.h"
#include "render/poly_output.h"
#include "render/view.h"
#include "world/level_data.h"
#include "world/player/player.h"

Matrix InterpolationStack[kInterpolationSlots];
int InterpolationCurrent = 0;
int32_t InterpolationFraction = 0;
int32_t InterpolationInterval = 1;
// Shared result of GetFrameBounds: the next call that has to blend overwrites it.
int16_t InterpolatedBounds[6] = {};

namespace {

// Indexed by Player.hit_direction, 0 to 3.
constexpr int16_t kHitAnims[4] = {125, 127, 126, 128};
constexpr int kFrameOffset = 6;  // root offset x, y, z after the six bounds

// Stands in for a keyframe that would lie outside the frame block: bounds, offset and every
// rotation 0. Sized for the most meshes an object row can name.
int16_t ZeroFrame[kFrameHeaderWords + 2 * 0x8000];

// Keyframe `index` of the frames starting at word `base`, for an object of `meshes` meshes.
const int16_t* KeyFrame(int64_t base, int64_t index, int meshes) {
  // Keyframes of one object have equal length, so the mesh count gives the stride. The sum is done
  // in 64 bits, and the whole keyframe must fit, not just its first word.
  const int64_t words = FrameWords(std::max(meshes, 0));
  const int64_t at = base + index * words;
  if (at < 0 || at + words > FrameWordCount) return ZeroFrame;
  return Frames + at;
}

const int16_t* AnimKeyFrame(int anim_number, int64_t index, int meshes) {
  if (anim_number < 0 || anim_number >= AnimCount) return ZeroFrame;
  return KeyFrame(Anims[anim_number].frame_base, index, meshes);
}

// Meshes past the 32 the bits can describe have no bit to hide them.
bool MeshShown(uint32_t bits, int n) {
  return n > 31 || ((bits >> n) & 1) != 0;
}

// Link n places mesh n + 1: word 0 holds the flags, words 1 to 3 the offset from the parent.
const int32_t* BoneOf(const ObjectType& object, int n) {
  return Bones + object.bone_index + kBoneLinkWords * n;
}

// A player mesh slot, or null when it names no place in the mesh words.
const int16_t* PlayerMesh(int slot) {
  const int32_t at = Player.meshes[slot];
  return at >= 0 && at < MeshWordCount ? Meshes + at : nullptr;
}

void CopyRotation(Matrix& to, const Matrix& from) {
  const Matrix keep = to;
  to = from;
  to.tx = keep.tx;
  to.ty = keep.ty;
  to.tz = keep.tz;
}

// An interval of 2 takes the midpoint without looking at the fraction. Otherwise, with m = 0, n =
// 16384, fraction 1 and interval 4, the result is 4096.
int32_t Blend(int32_t m, int32_t n) {
  if (InterpolationInterval == 2) return (m + n) / 2;
  return m + (n - m) * InterpolationFraction / InterpolationInterval;
}

}  // namespace

// Joins two words, low half first, into the form MatRotPacked takes. Without the unsigned casts a
// negative low word would fill the upper half with ones.
uint32_t FrameRotation(const int16_t* frame, int n) {
  const int16_t* r = frame + kFrameHeaderWords + 2 * n;
  return static_cast<uint16_t>(r[0]) | static_cast<uint32_t>(static_cast<uint16_t>(r[1])) << 16;
}

const int16_t* ObjectMeshOf(const ObjectType& object, int n) {
  const int32_t index = object.first_mesh + n;
  if (n < 0 || n >= object.mesh_count || index < 0 || index >= MeshPointerCount) return nullptr;
  return Meshes + MeshPointers[index];
}

// A two-chain pose restarts the shared second stack at slot 0, so two of them cannot be in use at
// once. A one-chain pose leaves that stack alone and may be made while another pose is active.
PoseStacks::PoseStacks(bool both) : both_(both), start_(MatrixCurrent) {
  root_ = CurrentMatrix();
  if (both_) {
    InterpolationCurrent = 0;
    InterpolationStack[0] = CurrentMatrix();
    root2_ = root_;
  }
}

// The operation must leave both stack indexes as it found them, or the swap back would hit the
// wrong slots.
template <typename Op>
void PoseStacks::OnSecond(Op op) {
  if (!both_) return;
  // The matrix routines work on the main stack's current slot: lend it the second matrix.
  std::swap(CurrentMatrix(), InterpolationStack[InterpolationCurrent]);
  op();
  std::swap(CurrentMatrix(), InterpolationStack[InterpolationCurrent]);
}

void PoseStacks::Push() {
  PushMatrix();
  if (both_) {
    if (InterpolationCurrent + 1 >= kInterpolationSlots) {
      FatalExit("PushMatrix(): Interpolation stack overflow");
    }
    InterpolationStack[InterpolationCurrent + 1] = InterpolationStack[InterpolationCurrent];
    ++InterpolationCurrent;
  }
  ++depth_;
}

// With no push of its own left, a pop returns to the marked root instead of going below the slot
// the pose started in. A bone table may therefore ask for a pop without a matching push.
void PoseStacks::Pop() {
  if (depth_ == 0) {
    CurrentMatrix() = root_;
    if (both_) InterpolationStack[InterpolationCurrent] = root2_;
    return;
  }
  PopMatrix();
  if (both_) --InterpolationCurrent;
  --depth_;
}

// The far-distance result is ignored: callers have already tested the bounds of the whole figure,
// and the chain must move in any case.
void PoseStacks::Translate(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
  MatTranslateRel(x1, y1, z1);
  OnSecond([&] { MatTranslateRel(x2, y2, z2); });
}

void PoseStacks::Rotate(uint32_t packed1, uint32_t packed2) {
  MatRotPacked(packed1);
  OnSecond([&] { MatRotPacked(packed2); });
}

// Both chains get the same angles, since these turns come from the game state and not from a
// keyframe.
void PoseStacks::RotateYXZ(int32_t y, int32_t x, int32_t z) {
  MatRotYXZ(y, x, z);
  OnSecond([&] { MatRotYXZ(y, x, z); });
}

void PoseStacks::RotateY(int32_t angle) {
  MatRotY(angle);
  OnSecond([&] { MatRotY(angle); });
}

void PoseStacks::RotateX(int32_t angle) {
  MatRotX(angle);
  OnSecond([&] { MatRotX(angle); });
}

void PoseStacks::RotateZ(int32_t angle) {
  MatRotZ(angle);
  OnSecond([&] { MatRotZ(angle); });
}

void PoseStacks::Draw(const int16_t* mesh, int32_t visibility) {
  if (mesh == nullptr) return;
  if (!both_) {
    DrawObjectMesh(mesh, visibility);
    return;
  }
  // The blend overwrites the current slot, so it is done in a copy. The bones that follow must
  // continue from the unblended first matrix.
  PushMatrix();
  InterpolateMatrix();
  DrawObjectMesh(mesh, visibility);
  PopMatrix();
}

// Call this once the root mesh is placed and turned; until then Pop falls back to the matrix the
// pose was made with.
void PoseStacks::MarkRoot() {
  root_ = CurrentMatrix();
  if (both_) root2_ = InterpolationStack[InterpolationCurrent];
}

// Drops any pushes the bone table left open. The second stack needs no such reset, as the next
// two-chain pose starts it again at 0.
void PoseStacks::Finish() {
  MatrixCurrent = start_;
}

void SkeletonRoot(PoseStacks& pose, const int16_t* frame1, const int16_t* frame2) {
  const int16_t* o1 = frame1 + kFrameOffset;
  const int16_t* o2 = frame2 + kFrameOffset;
  pose.Translate(o1[0], o1[1], o1[2], o2[0], o2[1], o2[2]);
  pose.Rotate(FrameRotation(frame1, 0), FrameRotation(frame2, 0));
  pose.MarkRoot();
}

// Mesh n hangs from link n - 1. The pop comes before the push, so a link with both flags returns
// to the branch point and saves it again for the next branch. Extra turns use one word per flagged
// axis in the order y, x, z, and the caller's pointer moves on with them; a null pointer gives
// turns of 0.
void SkeletonStep(PoseStacks& pose, const ObjectType& object, int n, const int16_t* frame1,
                  const int16_t* frame2, const int16_t*& extra) {
  const int32_t* bone = BoneOf(object, n - 1);
  if (bone[0] & kBonePop) pose.Pop();
  if (bone[0] & kBonePush) pose.Push();
  pose.Translate(bone[1], bone[2], bone[3]);
  pose.Rotate(FrameRotation(frame1, n), FrameRotation(frame2, n));
  const auto next = [&extra] { return extra != nullptr ? *extra++ : int16_t{0}; };
  if (bone[0] & kBoneRotateY) pose.RotateY(next());
  if (bone[0] & kBoneRotateX) pose.RotateX(next());
  if (bone[0] & kBoneRotateZ) pose.RotateZ(next());
}

// Returns how many frames the item is past frame1; 0 means frame1 can be used as it is. With
// first_frame 100, a rate of 4 and frame 110, the pair is keyframes 2 and 3 and the result is 2.
int32_t GetFramePair(const Item* item, const int16_t** frame1, const int16_t** frame2,
                     int32_t* interval) {
  const int meshes = ObjectTypeTable[item->object_number].mesh_count;
  if (item->anim_number < 0 || item->anim_number >= AnimCount) {
    *frame1 = *frame2 = ZeroFrame;
    *interval = 1;
    return 0;
  }
  const Anim& anim = Anims[item->anim_number];
  // A rate below 1 would divide by zero: such an animation holds its first keyframe.
  const int32_t rate = std::max<int32_t>(anim.interval, 1);
  const int32_t a = item->frame_number - anim.first_frame;
  const int32_t k = a / rate;
  const int32_t f = a % rate;
  *frame1 = KeyFrame(anim.frame_base, k, meshes);
  *frame2 = KeyFrame(anim.frame_base, k + 1, meshes);
  // The last stretch may be shorter than the rate. In the example above the next keyframe falls on
  // 112; if last_frame is 111, the interval is 111 - 108 = 3.
  const int32_t next = anim.first_frame + (k + 1) * rate;
  *interval = next > anim.last_frame ? anim.last_frame - (anim.first_frame + k * rate) : rate;
  // When last_frame falls exactly on a keyframe the difference is 0, and callers divide by the
  // interval.
  if (*interval <= 0) *interval = rate;
  return f;
}

// The result points either into the keyframe itself or at InterpolatedBounds, which holds just the
// six bounds, so do not read the root offset or rotations through it. Bounds of 100 and 140 at 1
// of 4 frames give 110.
const int16_t* GetFrameBounds(const Item* item) {
  const int16_t *frame1, *frame2;
  int32_t interval;
  const int32_t f = GetFramePair(item, &frame1, &frame2, &interval);
  if (f == 0) return frame1;
  for (int i = 0; i < 6; ++i) {
    InterpolatedBounds[i] =
        static_cast<int16_t>(frame1[i] + f * (frame2[i] - frame1[i]) / interval);
  }
  return InterpolatedBounds;
}

// A tie goes to the earlier keyframe: with an interval of 4, fractions 1 and 2 choose frame1 and 3
// chooses frame2.
const int16_t* GetNearestFrame(const Item* item) {
  const int16_t *frame1, *frame2;
  int32_t interval;
  const int32_t f = GetFramePair(item, &frame1, &frame2, &interval);
  return interval / 2 < f ? frame2 : frame1;
}

// Blends in place, so the first chain's matrix is lost unless the caller has pushed a copy.
void InterpolateMatrix() {
  Matrix& m = CurrentMatrix();
  const Matrix& n = InterpolationStack[InterpolationCurrent];
  m.m00 = Blend(m.m00, n.m00);
  m.m01 = Blend(m.m01, n.m01);
  m.m02 = Blend(m.m02, n.m02);
  m.tx = Blend(m.tx, n.tx);
  m.m10 = Blend(m.m10, n.m10);
  m.m11 = Blend(m.m11, n.m11);
  m.m12 = Blend(m.m12, n.m12);
  m.ty = Blend(m.ty, n.ty);
  m.m20 = Blend(m.m20, n.m20);
  m.m21 = Blend(m.m21, n.m21);
  m.m22 = Blend(m.m22, n.m22);
  m.tz = Blend(m.tz, n.tz);
}

// Takes the rotation unblended from two slots down and blends just the origin, so the caller must
// have two slots below the current one.
void InterpolateArmOrigin() {
  Matrix& m = CurrentMatrix();
  const Matrix& n = InterpolationStack[InterpolationCurrent];
  CopyRotation(m, MatrixStack[MatrixCurrent - 2]);
  m.tx = Blend(m.tx, n.tx);
  m.ty = Blend(m.ty, n.ty);
  m.tz = Blend(m.tz, n.tz);
}

// A shade of 0 or more is a fixed light. Otherwise the light is worked out at the centre of the
// bounds, turned with the item and added to its world position.
void SetItemLighting(const Item* item, const int16_t* frame) {
  if (item->shade >= 0) {
    CalculateStaticLight(item->shade);
    return;
  }
  const int32_t cx = (frame[0] + frame[1]) / 2;
  const int32_t cy = (frame[2] + frame[3]) / 2;
  const int32_t cz = (frame[4] + frame[5]) / 2;
  // Starting from the unit matrix and not the view keeps the turned centre in world axes.
  PushUnitMatrix();
  Matrix& m = CurrentMatrix();
  m.tx = m.ty = m.tz = 0;
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const int32_t x = (m.m00 * cx + m.m01 * cy + m.m02 * cz) >> kFracShift;
  const int32_t y = (m.m10 * cx + m.m11 * cy + m.m12 * cz) >> kFracShift;
  const int32_t z = (m.m20 * cx + m.m21 * cy + m.m22 * cz) >> kFracShift;
  PopMatrix();
  CalculateLight(item->pos.x + x, item->pos.y + y, item->pos.z + z, item->room_number);
}

void DrawAnimatedItem(Item* item) {
  const int16_t *frame1, *frame2;
  int32_t interval;
  const int32_t f = GetFramePair(item, &frame1, &frame2, &interval);
  const ObjectType& object = ObjectTypeTable[item->object_number];
  // Drawn ahead of the visibility test below, so the shadow does not depend on whether the item's
  // own bounds are in view.
  if (object.shadow_size != 0) DrawItemShadow(object.shadow_size, frame1, item);
  PushMatrix();
  MatTranslateAbs(item->pos.x, item->pos.y, item->pos.z);
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const int32_t v = TestBoundsVisible(frame1);
  if (v == 0) {
    PopMatrix();
    return;
  }
  SetItemLighting(item, frame1);
  InterpolationFraction = f;
  InterpolationInterval = interval;
  PoseStacks pose(f != 0);
  if (f == 0) frame2 = frame1;
  SkeletonRoot(pose, frame1, frame2);
  if (MeshShown(item->mesh_bits, 0)) pose.Draw(ObjectMeshOf(object, 0), v);
  const int16_t* extra = static_cast<const int16_t*>(item->data);
  for (int n = 1; n < object.mesh_count; ++n) {
    // Runs for hidden meshes too: later bones hang from this one, and its extra turn words must be
    // consumed to keep the pointer in step.
    SkeletonStep(pose, object, n, frame1, frame2, extra);
    if (MeshShown(item->mesh_bits, n)) pose.Draw(ObjectMeshOf(object, n), v);
  }
  pose.Finish();
  PopMatrix();
}

namespace {

// One arm or leg of the player: three meshes in a chain from `first`, each placed by the
// bone before it (the first one's bone already applied when `placed`).
void PlayerLimb(PoseStacks& pose, const ObjectType& object, int first, const int16_t* frame1,
                const int16_t* frame2, int32_t v, bool placed = false) {
  // Does not push, so the current matrix ends at the limb's last mesh. The caller saves the
  // shoulder or hip if it needs it again.
  for (int slot = first; slot < first + 3; ++slot) {
    if (!(placed && slot == first)) {
      const int32_t* bone = BoneOf(object, slot - 1);
      pose.Translate(bone[1], bone[2], bone[3]);
    }
    pose.Rotate(FrameRotation(frame1, slot), FrameRotation(frame2, slot));
    pose.Draw(PlayerMesh(slot), v);
  }
}

// A held-gun arm: placed by its bone, turned from the item's own orientation (two slots
// below: without hip and torso turns) by its aim, then posed by its own keyframe.
void GunArm(PoseStacks& body, const ObjectType& object, int first, const ArmState& arm,
            const int16_t* arm_frame, int32_t v) {
  const int32_t* bone = BoneOf(object, first - 1);
  body.Translate(bone[1], bone[2], bone[3]);
  if (body.both()) {
    InterpolateArmOrigin();
  } else {
    CopyRotation(CurrentMatrix(), MatrixStack[MatrixCurrent - 2]);
  }
  MatRotYXZ(arm.rot_y, arm.rot_x, arm.rot_z);
  // From here the main slot holds one finished matrix, so the arm continues on a single chain. The
  // second chain stays behind at the shoulder until the caller pops or drops it.
  PoseStacks alone(false);
  PlayerLimb(alone, object, first, arm_frame, arm_frame, v, true);
}

void DrawPlayerPose(Item* item, const int16_t* frame1, const int16_t* frame2, int32_t fraction,
                    int32_t interval, const int16_t* shadow_bounds) {
  const ObjectType& object = ObjectTypeTable[item->object_number];
  DrawItemShadow(object.shadow_size, shadow_bounds, item);
  PushMatrix();
  MatTranslateAbs(item->pos.x, item->pos.y, item->pos.z);
  MatRotYXZ(item->pos.y_rot, item->pos.x_rot, item->pos.z_rot);
  const int32_t v = TestBoundsVisible(frame1);
  if (v == 0) {
    PopMatrix();
    return;
  }
  const int item_slot = MatrixCurrent;
  InterpolationFraction = fraction;
  InterpolationInterval = interval;
  PoseStacks pose(fraction != 0);
  // Keeps the item's own orientation untouched in item_slot while hips and torso turn the slot
  // above. An arm pushed from there sits at item_slot + 2, which is why GunArm looks two slots
  // down.
  pose.Push();
  SetItemLighting(item, frame1);
  SkeletonRoot(pose, frame1, frame2);
  pose.Draw(PlayerMesh(0), v);
  pose.Push();
  PlayerLimb(pose, object, 1, frame1, frame2, v);
  pose.Pop();
  pose.Push();
  PlayerLimb(pose, object, 4, frame1, frame2, v);
  pose.Pop();

  const int32_t* torso = BoneOf(object, 6);
  pose.Translate(torso[1], torso[2], torso[3]);
  pose.Rotate(FrameRotation(frame1, 7), FrameRotation(frame2, 7));
  pose.RotateYXZ(Player.torso_rot_y, Player.torso_rot_x, Player.torso_rot_z);
  pose.Draw(PlayerMesh(7), v);

  pose.Push();
  const int32_t* neck = BoneOf(object, 13);
  pose.Translate(neck[1], neck[2], neck[3]);
  pose.Rotate(FrameRotation(frame1, 14), FrameRotation(frame2, 14));
  pose.RotateYXZ(Player.head_rot_y, Player.head_rot_x, Player.head_rot_z);
  pose.Draw(PlayerMesh(14), v);
  pose.Pop();

  // In any other gun state the type counts as 0, and the arms follow the body's keyframes.
  const bool holding = Player.gun_status == kGunDraw || Player.gun_status == kGunUndraw ||
                       Player.gun_status == kGunReady;
  const int32_t w = holding ? Player.gun_type : 0;
  const int meshes = object.mesh_count;
  const int16_t* right =
      KeyFrame(Player.right_arm.frame_base, Player.right_arm.frame_number, meshes);
  const int16_t* left = KeyFrame(Player.left_arm.frame_base, Player.left_arm.frame_number, meshes);
  if (w >= 1 && w <= 3) {
    pose.Push();
    GunArm(pose, object, 8, Player.right_arm, right, v);
    // The pop discards the hand's matrix, but the right flash is drawn later and needs it.
    const Matrix right_hand = CurrentMatrix();
    pose.Pop();
    pose.Push();
    GunArm(pose, object, 11, Player.left_arm, left, v);
    // The left flash goes first because the current matrix is still the left hand's. DrawGunFlash
    // alters that matrix, and the right hand's copy then replaces it. Both wait until the arms are
    // done, since a flash also changes the lighting.
    if (Player.left_arm.flash) DrawGunFlash(w, v);
    if (Player.right_arm.flash) {
      CurrentMatrix() = right_hand;
      DrawGunFlash(w, v);
    }
  } else {
    pose.Push();
    // The shotgun's arms follow their own keyframes, from the blended shoulders.
    const bool own_frames = w == 4;
    // Blends in the slot just pushed. The single-chain pose must be made after this, as it takes
    // the current matrix for its root.
    if (own_frames && pose.both()) InterpolateMatrix();
    PoseStacks alone(false);
    PoseStacks& arms = own_frames ? alone : pose;
    arms.Push();
    PlayerLimb(arms, object, 8, own_frames ? right : frame1, own_frames ? right : frame2, v);
    arms.Pop();
    PlayerLimb(arms, object, 11, own_frames ? left : frame1, own_frames ? left : frame2, v);
  }
  // Drops the slots still open above, along with the one pushed for the item at the start.
  MatrixCurrent = item_slot - 1;
}

// The room drawing narrows the clip rectangle to the portal a room is seen through; this
// opens it to the whole game window for as long as it lives.
class WholeWindowClip {
 public:
  WholeWindowClip()
      : left_(Viewport.clip_left),
        top_(Viewport.clip_top),
        right_(Viewport.clip_right),
        bottom_(Viewport.clip_bottom) {
    Viewport.clip_left = 0;
    Viewport.clip_top = 0;
    Viewport.clip_right = Viewport.width - 1;
    Viewport.clip_bottom = Viewport.height - 1;
  }
  ~WholeWindowClip() {
    Viewport.clip_left = left_;
    Viewport.clip_top = top_;
    Viewport.clip_right = right_;
    Viewport.clip_bottom = bottom_;
  }
  // A copy would put the old rectangle back a second time when it was destroyed.
  WholeWindowClip(const WholeWindowClip&) = delete;
  WholeWindowClip& operator=(const WholeWindowClip&) = delete;

 private:
  int32_t left_, top_, right_, bottom_;
};

}  // namespace

void DrawPlayer(Item* item) {
  const WholeWindowClip whole;
  const ObjectType& object = ObjectTypeTable[item->object_number];
  // The player's skeleton is fixed at 15 meshes; a row with fewer cannot be posed.
  if (object.mesh_count >= kPlayerMeshSlots) {
    const int16_t *frame1, *frame2;
    int32_t interval;
    const int32_t f = GetFramePair(item, &frame1, &frame2, &interval);
    // A negative hit_direction means no hit reaction. A reaction replaces the item's keyframe with
    // one from kHitAnims and is shown without blending; a direction above 3 uses the first entry.
    if (Player.hit_direction < 0 && f != 0) {
      DrawPlayerInterpolated(item, frame1, frame2, f, interval);
    } else {
      if (Player.hit_direction >= 0) {
        const int side = Player.hit_direction <= 3 ? Player.hit_direction : 0;
        frame1 = AnimKeyFrame(kHitAnims[side], Player.hit_frame, object.mesh_count);
      }
      DrawPlayerPose(item, frame1, frame1, 0, 1, frame1);
    }
  }
}

void DrawInWholeWindow(Item* item) {
  const WholeWindowClip whole;
  DrawAnimatedItem(item);
}

// The second body plays the animation at the same place in its own list: item animation 205 with a
// list starting at 200 is offset 5, so a second list starting at 310 gives 315. The frame number
// is shared, so both animations must number their frames alike for the poses to match.
void DrawWithSecondBody(Item* item) {
  DrawAnimatedItem(item);
  const ObjectType& second = ObjectTypeTable[kSecondBodyObject];
  const int32_t offset = item->anim_number - ObjectTypeTable[item->object_number].anim_index;
  const int32_t anim = second.anim_index + offset;
  // A level without the second body's kind, or whose second body lacks this animation,
  // shows the rider alone.
  if (!(second.flags & kObjectLoaded) || offset < 0 || anim < 0 || anim >= AnimCount) return;
  const int16_t object = item->object_number;
  const int16_t own_anim = item->anim_number;
  // The item is borrowed to draw the second body; both fields must be put back, or the item would
  // stay changed for the rest of the game.
  item->object_number = kSecondBodyObject;
  item->anim_number = static_cast<int16_t>(anim);
  DrawAnimatedItem(item);
  item->object_number = object;
  item->anim_number = own_anim;
}

void DrawPlayerInterpolated(Item* item, const int16_t* frame1, const int16_t* frame2,
                            int32_t fraction, int32_t interval) {
  // The shadow uses blended bounds worked out afresh from the item, so the keyframes passed in
  // must be the item's current pair.
  DrawPlayerPose(item, frame1, frame2, fraction, interval, GetFrameBounds(item));
}

// Moves and turns the current matrix without pushing, so the caller must not need it afterwards.
// The x turn of -16380 is just short of a quarter turn, and the random z turn varies the flash
// from one draw to the next.
void DrawGunFlash(int32_t gun_type, int32_t visibility) {
  int16_t shade = 5120;
  int32_t height = 155;
  if (gun_type == 2) {
    shade = 4096;
  } else if (gun_type == 3) {
    shade = 2560;
    height = 180;
  }
  MatTranslateRel(0, height, 55);
  MatRotYXZ(0, -16380, 2 * NextDrawRandom());
  CalculateStaticLight(shade);
  const int16_t* mesh = ObjectMeshOf(ObjectTypeTable[kGunFlashObject], 0);
  if (mesh != nullptr) DrawObjectMesh(mesh, visibility);
}

int32_t IsPlayerNearPoint(int32_t x, int32_t y, int32_t z, int32_t radius) {
  const int32_t dx = x - PlayerItem->pos.x;
  const int32_t dy = y - PlayerItem->pos.y;
  const int32_t dz = z - PlayerItem->pos.z;
  // This cheap box test also keeps far points out of the squares below. The circle test then cuts
  // the corners: with radius 512, offsets of 400 and 400 pass the box, but 320000 exceeds 262144.
  if (std::abs(dx) > radius || std::abs(dz) > radius || std::abs(dy) > 3072) return 0;
  if (dx * dx + dz * dz > radius * radius) return 0;
  const int16_t* bounds = GetFrameBounds(PlayerItem);
  // Height is measured from the player's origin against the y bounds of the current pose, with 100
  // units of slack at the upper limit.
  return dy >= bounds[2] && dy <= bounds[3] + 100 ? 1 : 0;
}
