/*
 * Builds the jointed box figure of the player with its animation set, its grey double and the gun
 * figures, and appends them to a level's shared arrays. Movement is described as poses in degrees;
 * KeyFrame walks the skeleton to turn a pose into the packed words of one keyframe, and
 * AddPlayerFigure spreads the poses of each planned animation over its frames. Animation numbers
 * in the plans count from the start of the set and get the level's base added on the way out. The
 * double borrows the player's keyframes and animations, so the player must be added before it.
 */
#include "tools/player_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tools/demo/art.h"

namespace tools {

namespace {

constexpr int kMeshes = 15;
// The top of the head is 360 above the hips (40 to the torso, 200 to the neck, 120 for the head).
// With the hips 250 down, the neck is 10 under the surface and the head reaches 110 above it.
constexpr double kPlayerTreadHips = 250;
// Numbers run from 0 to 150, the highest one planned below. A plan with a larger number would be
// stored past the end of the list in AddPlayerFigure.
constexpr int kAnimCount = 151;
// The animation that lets go of a block, one the player code never names.
constexpr int16_t kLetGoOfBlock = 134;
// The pull of an under-water switch, one the player code never names.
constexpr int16_t kUnderwaterSwitchPull = 120;
// The flip effect that turns an item half round.
constexpr int16_t kFlipTurnAround = 0;

// Mesh slots: hips, left leg (1-3), right leg (4-6), torso, right arm (8-10), left arm
// (11-13), head.
enum Slot {
  // The order of the slots is shared by kParts, Joints, the bones and the rotations in a keyframe,
  // so a slot cannot be moved in one place only. A parent stands before its children, because
  // KeyFrame needs the parent's turn already worked out.
  kHips,
  kLThigh,
  kLShin,
  kLFoot,
  kRThigh,
  kRShin,
  kRFoot,
  kTorso,
  kRUpper,
  kRFore,
  kRHand,
  kLUpper,
  kLFore,
  kLHand,
  kHead
};

// Each pair is low then high, and y grows downward, so y0 is the top of the box. The corner loops
// and the bounds rely on this order.
struct Box3 {
  int16_t x0, x1, y0, y1, z0, z1;
};

// Each part: its box in its own frame, and the bone that places it from its parent.
struct Part {
  // The joint lies at the origin of this frame. Arms and legs hang from it toward +y, while the
  // torso and the head stand up from it toward -y.
  Box3 box;
  int32_t flags, x, y, z;  // bone of this mesh (unused for the hips)
  // KeyFrame finds the parent by this number, while the level's bones say the same thing with push
  // and pop flags. Both must describe one tree, or the bounds would no longer fit the drawn
  // figure.
  int parent;
  int16_t colour;
};

// The flags work a stack of saved places, with the pop done before the push. The left thigh saves
// the hips, shin and foot chain on from it, the right thigh goes back to the hips and saves them
// again, and the torso goes back to them for the last time. The arms and the head do the same
// round the torso.
constexpr int32_t kPop = 1, kPush = 2;
// Colours of the demo palette (hue x 32 + brightness): skin, a blue shirt, green trousers,
// dark boots, red-brown hair.
constexpr int16_t kSkin = 5 * 32 + 24, kShirt = 6 * 32 + 24, kTrousers = 4 * 32 + 18,
                  kBoots = demo::Colour(demo::kGrey, 8), kHair = 1 * 32 + 12;

// From the hips to the soles is 20 + 190 + 180 + 40 = 430, a number that Shifted depends on. With
// the arms straight up the hands end 40 + 185 + 150 + 140 + 60 = 575 above the hips.
const std::array<Part, kMeshes> kParts = {{
    {{-70, 70, -40, 40, -45, 45}, 0, 0, 0, 0, -1, kTrousers},
    {{-32, 32, 0, 190, -32, 32}, kPush, 55, 20, 0, kHips, kTrousers},
    {{-28, 28, 0, 180, -28, 28}, 0, 0, 190, 0, kLThigh, kTrousers},
    {{-25, 25, 0, 40, -25, 80}, 0, 0, 180, 0, kLShin, kBoots},
    {{-32, 32, 0, 190, -32, 32}, kPop | kPush, -55, 20, 0, kHips, kTrousers},
    {{-28, 28, 0, 180, -28, 28}, 0, 0, 190, 0, kRThigh, kTrousers},
    {{-25, 25, 0, 40, -25, 80}, 0, 0, 180, 0, kRShin, kBoots},
    {{-85, 85, -200, 0, -50, 50}, kPop, 0, -40, 0, kHips, kShirt},
    {{-26, 26, 0, 150, -26, 26}, kPush, -110, -185, 0, kTorso, kShirt},
    {{-22, 22, 0, 140, -22, 22}, 0, 0, 150, 0, kRUpper, kSkin},
    {{-18, 18, 0, 60, -18, 18}, 0, 0, 140, 0, kRFore, kSkin},
    {{-26, 26, 0, 150, -26, 26}, kPop | kPush, 110, -185, 0, kTorso, kShirt},
    {{-22, 22, 0, 140, -22, 22}, 0, 0, 150, 0, kLUpper, kSkin},
    {{-18, 18, 0, 60, -18, 18}, 0, 0, 140, 0, kLFore, kSkin},
    {{-55, 55, -120, 0, -55, 60}, kPop, 0, -200, 0, kTorso, kHair},
}};

struct ColouredBox {
  Box3 box;
  int16_t colour;
};

// One mesh of several boxes; its sphere holds them all.
ObjectMesh BoxesMesh(const std::vector<ColouredBox>& boxes) {
  // The overall box starts from the first one, so the list must not be empty.
  Box3 all = boxes.front().box;
  ObjectMesh mesh;
  for (const ColouredBox& part : boxes) {
    const Box3& b = part.box;
    all = {std::min(all.x0, b.x0), std::max(all.x1, b.x1), std::min(all.y0, b.y0),
           std::max(all.y1, b.y1), std::min(all.z0, b.z0), std::max(all.z1, b.z1)};
    // Faces name vertices by their place in the whole mesh, so the second box starts at 8 and the
    // third at 16.
    const auto v = static_cast<int16_t>(mesh.vertices.size());
    // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // is therefore x1, y0, z1. Lower shade numbers are lighter: 2500 at the top front, 3400 at the
    // top back and 5600 along the bottom.
    for (int i = 0; i < 8; ++i) {
      mesh.vertices.push_back({i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0});
      // Lighter on top and in front, so the boxes read as solid.
      mesh.shades.push_back(static_cast<int16_t>(i & 2 ? 5600 : 3400 - (i & 4 ? 900 : 0)));
    }
    const int16_t c = part.colour;
    const auto q = [v, c](int a, int b2, int c2, int d) {
      return MeshFace4{{static_cast<int16_t>(v + a), static_cast<int16_t>(v + b2),
                        static_cast<int16_t>(v + c2), static_cast<int16_t>(v + d)},
                       c};
    };
    // The six faces list their corners in the same sense as seen from outside the box. Turning one
    // list round would make that face point the other way from the rest.
    mesh.coloured_quads.insert(
        mesh.coloured_quads.end(),
        {q(0, 1, 3, 2), q(4, 6, 7, 5), q(0, 2, 6, 4), q(1, 5, 7, 3), q(0, 4, 5, 1), q(2, 3, 7, 6)});
  }
  mesh.centre = {static_cast<int16_t>((all.x0 + all.x1) / 2),
                 static_cast<int16_t>((all.y0 + all.y1) / 2),
                 static_cast<int16_t>((all.z0 + all.z1) / 2)};
  const int dx = all.x1 - all.x0, dy = all.y1 - all.y0, dz = all.z1 - all.z0;
  // Half the diagonal of the box round all the parts, so a long gun widens the sphere of the hand
  // that holds it.
  mesh.radius = static_cast<int16_t>(std::sqrt(double(dx * dx + dy * dy + dz * dz)) / 2);
  return mesh;
}

ObjectMesh BoxMesh(const Part& part) {
  return BoxesMesh({{part.box, part.colour}});
}

// A pose: joint pitches (x rotation) in degrees, a sideways spread of the arms, the root's
// rotation and where the root sits. `anchor` picks how the root's height is found.
enum class Anchor { kGround, kHands, kFixed };
// Every field left alone gives a figure standing straight with its arms down, so the pose
// functions set only what differs. Pitches are relative to the parent part: a turn of the hips
// carries the whole body with it.
struct Pose {
  double hips = 0, torso = 0, head = 0;
  double thigh[2] = {0, 0}, shin[2] = {0, 0};  // left, right
  double upper[2] = {0, 0}, fore[2] = {0, 0};
  double spread = 0;  // arms out to the sides
  double root_roll = 0;
  // On the ground the lowest corner of the posed figure is put at height 0; by the hands the
  // highest corner is put at hands_top; fixed takes root_y as it is.
  Anchor anchor = Anchor::kGround;
  double root_x = 0, root_y = 0, root_z = 0;  // root_y only for kFixed; x and z always
  double hands_top = kPlayerHangTop;          // for kHands
};

struct Vec {
  double x, y, z;
};
struct Mat {
  double m[3][3];
  Vec Apply(const Vec& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // The right-hand matrix acts first. That is why a child's turn is its parent's matrix times its
  // own.
  Mat operator*(const Mat& o) const {
    Mat r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};

constexpr double kPi = 3.14159265358979323846;

// The renderer's turns: a pitch swings a limb hanging along +y toward +z, a roll swings +x
// toward +y.
Mat RotX(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Mat RotZ(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// Per mesh: pitch and roll in degrees.
struct Joint {
  double pitch, roll;
};
// The feet undo the turns of thigh and shin, so the soles stay level with the hips: a crouch has
// 70 and -110, which gives the foot 40. The spread has opposite signs because the right arm hangs
// at negative x and the left at positive x, and both are to move outward. Only the upper arms take
// it; the rest of the arm follows.
std::array<Joint, kMeshes> Joints(const Pose& p) {
  std::array<Joint, kMeshes> j{};
  j[kHips] = {p.hips, p.root_roll};
  j[kLThigh] = {p.thigh[0], 0};
  j[kLShin] = {p.shin[0], 0};
  j[kRThigh] = {p.thigh[1], 0};
  j[kRShin] = {p.shin[1], 0};
  j[kLFoot] = {-p.thigh[0] - p.shin[0], 0};
  j[kRFoot] = {-p.thigh[1] - p.shin[1], 0};
  j[kTorso] = {p.torso, 0};
  j[kRUpper] = {p.upper[1], p.spread};
  j[kRFore] = {p.fore[1], 0};
  j[kLUpper] = {p.upper[0], -p.spread};
  j[kLFore] = {p.fore[0], 0};
  j[kHead] = {p.head, 0};
  return j;
}

// A full turn is 65536, and the mask brings negative angles and whole turns into range: -90
// degrees is -16384, stored as 49152.
uint16_t Angle(double degrees) {
  return static_cast<uint16_t>(std::lround(degrees * 65536 / 360) & 0xFFFF);
}

uint32_t Packed(const Joint& j) {
  // Ten bits are left of each angle, a step of about 0.35 degrees; 90 degrees becomes 256. Pitch
  // takes the top field, roll the lowest, and the turn about y between them stays zero.
  const auto bits = [](double degrees) { return static_cast<uint32_t>(Angle(degrees) >> 6); };
  return bits(0) << 10 | bits(j.pitch) << 20 | bits(j.roll);
}

// The pose's keyframe: bounds from the posed boxes, the root offset, the rotations.
std::vector<int16_t> KeyFrame(const Pose& pose) {
  const std::array<Joint, kMeshes> joints = Joints(pose);
  std::array<Mat, kMeshes> turn{};
  std::array<Vec, kMeshes> origin{};
  // Starts inside out, so the first corner sets both ends.
  Vec low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
  for (int n = 0; n < kMeshes; ++n) {
    const Part& part = kParts[n];
    // Packed angles keep 10 bits: pose with what the renderer will turn by.
    const auto q = [](double d) { return (Angle(d) >> 6 << 6) * 360.0 / 65536; };
    // The roll is applied before the pitch. An arm is first spread sideways and then swung, spread
    // included.
    const Mat local = RotX(q(joints[n].pitch)) * RotZ(q(joints[n].roll));
    if (part.parent < 0) {
      turn[n] = local;
      origin[n] = {0, 0, 0};
    } else {
      const Mat& up = turn[part.parent];
      // The bone is given in the parent's frame, so it has to be turned with the parent before it
      // is added to the parent's origin.
      const Vec bone = up.Apply({double(part.x), double(part.y), double(part.z)});
      origin[n] = {origin[part.parent].x + bone.x, origin[part.parent].y + bone.y,
                   origin[part.parent].z + bone.z};
      turn[n] = up * local;
    }
    const Box3& b = part.box;
    for (int i = 0; i < 8; ++i) {
      const Vec corner = turn[n].Apply(
          {double(i & 1 ? b.x1 : b.x0), double(i & 2 ? b.y1 : b.y0), double(i & 4 ? b.z1 : b.z0)});
      const Vec at{origin[n].x + corner.x, origin[n].y + corner.y, origin[n].z + corner.z};
      low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z)};
      high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z)};
    }
  }
  double root_y = pose.root_y;
  // The height is found only now, because it depends on the bounds of the finished pose. A
  // standing figure has its soles at 430, which puts the root at -430. With straight raised arms
  // the highest corner is at -575, so the root comes to lie 575 below hands_top.
  if (pose.anchor == Anchor::kGround) root_y = -high.y;
  if (pose.anchor == Anchor::kHands) root_y = pose.hands_top - low.y;
  const auto word = [](double v) { return static_cast<int16_t>(std::lround(v)); };
  // Six bounds, the root offset, one zero word and then two words for each mesh: 10 + 15 x 2 = 40
  // words. The bounds are moved by the same offset as the root, so they enclose the figure where
  // it is drawn.
  std::vector<int16_t> frame = {word(low.x + pose.root_x), word(high.x + pose.root_x),
                                word(low.y + root_y),      word(high.y + root_y),
                                word(low.z + pose.root_z), word(high.z + pose.root_z),
                                word(pose.root_x),         word(root_y),
                                word(pose.root_z),         0};
  for (const Joint& j : joints) {
    const uint32_t r = Packed(j);
    // The low half of the packed rotation goes first.
    frame.push_back(static_cast<int16_t>(r & 0xFFFF));
    frame.push_back(static_cast<int16_t>(r >> 16));
  }
  return frame;
}

Pose Mix(const Pose& a, const Pose& b, double t) {
  const auto m = [t](double x, double y) { return x + (y - x) * t; };
  // What cannot be blended comes from the nearer pose: the anchor, hands_top and, unless both
  // poses are fixed, root_y. Between a hanging pose and a fixed one the way of finding the height
  // therefore changes at the half-way point.
  Pose p = t < 0.5 ? a : b;
  // Angles are blended as plain numbers and not by the shortest way round, so hips going from 180
  // to 0 pass through 90.
  p.hips = m(a.hips, b.hips);
  p.torso = m(a.torso, b.torso);
  p.head = m(a.head, b.head);
  for (int s = 0; s < 2; ++s) {
    p.thigh[s] = m(a.thigh[s], b.thigh[s]);
    p.shin[s] = m(a.shin[s], b.shin[s]);
    p.upper[s] = m(a.upper[s], b.upper[s]);
    p.fore[s] = m(a.fore[s], b.fore[s]);
  }
  p.spread = m(a.spread, b.spread);
  p.root_roll = m(a.root_roll, b.root_roll);
  p.root_x = m(a.root_x, b.root_x);
  p.root_z = m(a.root_z, b.root_z);
  // A height is worth blending only if both poses use theirs. With any other anchor root_y is
  // ignored by KeyFrame.
  if (a.anchor == Anchor::kFixed && b.anchor == Anchor::kFixed) p.root_y = m(a.root_y, b.root_y);
  return p;
}

// The poses.
Pose Stand() {
  Pose p;
  p.spread = 8;
  return p;
}
Pose Stride(double legs, double arms, double knee, double lean) {
  Pose p;
  // A positive `legs` puts the left leg ahead, a negative one the right, and the arms swing
  // against the legs. The leg behind bends its knee fully and the one ahead by a third. For the
  // run, 45, 40, 70 and 10 give a left thigh of 45 with a shin of about -23, and a right thigh of
  // -45 with a shin of -70.
  p.thigh[0] = legs;
  p.thigh[1] = -legs;
  p.shin[0] = legs > 0 ? -knee / 3 : -knee;
  p.shin[1] = legs > 0 ? -knee : -knee / 3;
  p.upper[0] = -arms;
  p.upper[1] = arms;
  p.fore[0] = p.fore[1] = arms == 0 ? 0 : 25;
  // The torso points up from its joint, so a negative pitch tips it ahead. The wall bumps pass a
  // lean of -20 to tip it back.
  p.torso = -lean;
  p.spread = 6;
  return p;
}
Pose Crouch() {
  Pose p;
  // The bent legs bring the hips down to about 263 above the ground, from 430 when standing. The
  // ground anchor finds that by itself, so no height is given here.
  p.thigh[0] = p.thigh[1] = 70;
  p.shin[0] = p.shin[1] = -110;
  p.torso = -25;
  p.upper[0] = p.upper[1] = 20;
  return p;
}
Pose ArmsUp(Anchor anchor, double legs = 0) {
  Pose p;
  // Half a turn of the shoulder points the whole arm straight up. The shins take the opposite
  // angle of the thighs, so they hang plumb below the knees.
  p.upper[0] = p.upper[1] = 180;
  p.thigh[0] = p.thigh[1] = legs;
  p.shin[0] = p.shin[1] = -legs;
  p.anchor = anchor;
  return p;
}
Pose Flying(double spread) {
  Pose p;
  p.thigh[0] = 20;
  p.thigh[1] = 10;
  p.shin[0] = p.shin[1] = -30;
  p.upper[0] = p.upper[1] = 60;
  p.spread = spread;
  return p;
}
Pose Lying() {
  Pose p;
  // Tips the body onto its front with the head ahead. The ground anchor then rests it on its
  // lowest corner.
  p.hips = -90;
  p.spread = 30;
  return p;
}
Pose Reaching(double forward_arm) {
  Pose p = Stand();
  // Index 1 is the right arm; the left one stays down as in the standing pose.
  p.upper[1] = forward_arm;
  return p;
}
Pose Shifted(Pose p, double up, double ahead) {
  p.anchor = Anchor::kFixed;
  // 430 is the height of the hips when standing, so a shift of 0 leaves the standing pose where
  // the ground anchor would put it. Negative `up` raises the figure: -768 gives a root at -1198,
  // standing on a ledge 768 higher.
  p.root_y = -430 + up;
  p.root_z = ahead;
  return p;
}
Pose Swimming() {
  Pose p;
  p.hips = 90;
  p.upper[0] = p.upper[1] = 160;
  p.anchor = Anchor::kFixed;
  p.root_y = -200;
  return p;
}
Pose Rolled(double degrees) {
  Pose p = Crouch();
  p.hips = degrees;
  return p;
}

// One animation of the set.
struct Range {
  // The frames for which a change holds, and where it leads. next_anim is a number within the set,
  // but next_frame is already the final frame number and must lie inside the animation it leads
  // to.
  int16_t low, high, next_anim, next_frame;
};
struct Change {
  int16_t goal;
  std::vector<Range> ranges;
};
struct AnimPlan {
  // The plan's place in the set. The tables need not be in order, since AddPlayerFigure stores
  // each plan by this number.
  int number;
  int16_t state;
  // Both ends belong to the animation, so 0 to 21 is 22 frames long.
  int16_t first, last;
  int16_t next_anim, next_frame;
  int32_t speed = 0, acceleration = 0;  // world units a frame, and per frame, as 16.16
  std::vector<Pose> poses = {};         // spread evenly over the animation
  std::vector<Change> changes = {};
  std::vector<int16_t> commands = {};
  int16_t interval = 0;  // 0: one keyframe per pose
};

// A change that applies on every frame of the animation.
Change Any(int16_t goal, int16_t anim, int16_t frame) {
  // The widest possible range is cut down to the animation's own frames by AddPlayerFigure. One
  // list of changes can thus serve several animations, as run_changes does for 0, 55 and 56.
  return {
      goal,
      {{std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), anim, frame}}};
}

std::vector<int16_t> Jump(int16_t fall, int16_t speed) {
  // Negative `fall` is upward, as y grows downward.
  return {kCommandJump, fall, speed};
}
std::vector<int16_t> Move(int16_t up, int16_t ahead) {
  return {kCommandSetPosition, 0, up, ahead};
}
// The climbs and vaults end standing on the ledge: the hands the grab or vault took are free
// again.
std::vector<int16_t> MoveAndFree(int16_t up, int16_t ahead) {
  // The list is one code word after another, each followed by its operands: here a move with three
  // operands and then a code with none. The order is the order in which the level holds them.
  std::vector<int16_t> commands = Move(up, ahead);
  commands.push_back(kCommandEmptyHands);
  return commands;
}

enum : int16_t {
  // These values go into the level as the states of animations and the goals of changes, so they
  // must agree with the player code and cannot be renumbered here. 4 and 23 are left out; no
  // animation below uses them.
  kWalk = 0,
  kRun = 1,
  kStop = 2,
  kForwardJump = 3,
  kHopBack = 5,
  kTurnRight = 6,
  kTurnLeft = 7,
  kDeath = 8,
  kFastFall = 9,
  kHang = 10,
  kReach = 11,
  kWallBump = 12,
  kUnderwaterStop = 13,
  kLand = 14,
  kJumpCrouch = 15,
  kWalkBack = 16,
  kSwim = 17,
  kGlide = 18,
  kClimbUp = 19,
  kFastTurn = 20,
  kStepRight = 21,
  kStepLeft = 22,
  kSlide = 24,
  kBackJump = 25,
  kRightJump = 26,
  kLeftJump = 27,
  kUpJump = 28,
  kFallBack = 29,
  kHangLeft = 30,
  kHangRight = 31,
  kSlideBack = 32,
  kSurfaceTread = 33,
  kSurfaceSwim = 34,
  kDive = 35,
  kPushBlock = 36,
  kPullBlock = 37,
  kPushPullReady = 38,
  kPickUp = 39,
  kSwitchOn = 40,
  kSwitchOff = 41,
  kUseKey = 42,
  kUsePuzzle = 43,
  kUnderwaterDeath = 44,
  kRoll = 45,
  kSpecialDeath = 46,
  kSurfaceBack = 47,
  kSurfaceLeft = 48,
  kSurfaceRight = 49,
  kTransmute = 50,
  kTransformDeath = 51,
  kSwanDive = 52,
  kFastDive = 53,
  kHandstand = 54,
  kWaterOut = 55,
};

std::vector<AnimPlan> Animations() {
  const Pose stand = Stand();
  // The two strides mirror each other. A cycle is written as a, b, a, so its last pose is its
  // first and the loop closes without a jump.
  const Pose walk_a = Stride(22, 18, 20, 0), walk_b = Stride(-22, -18, 20, 0);
  const Pose run_a = Stride(45, 40, 70, 10), run_b = Stride(-45, -40, 70, 10);
  const Pose crouch = Crouch();
  const Pose hang = ArmsUp(Anchor::kHands);
  const Pose air = ArmsUp(Anchor::kGround, 15);
  const Pose reach = ArmsUp(Anchor::kHands, 10);
  // The same raised arms as the reach, held from a different height.
  Pose up_jump = reach;
  up_jump.hands_top = kPlayerUpJumpTop;
  const Pose fall = Flying(70), dive = Flying(90), lying = Lying();
  const Pose swim = Swimming();
  Pose stroke = swim;
  stroke.upper[0] = stroke.upper[1] = 90;
  stroke.thigh[0] = 20;
  stroke.thigh[1] = -20;
  // At the surface the hips hang this far under the water, so the head is just above it.
  Pose tread = Stand();
  tread.upper[0] = tread.upper[1] = 40;
  tread.spread = 40;
  tread.anchor = Anchor::kFixed;
  tread.root_y = kPlayerTreadHips;
  Pose surface_stroke = tread;
  surface_stroke.upper[0] = surface_stroke.upper[1] = 110;
  surface_stroke.thigh[0] = 25;
  surface_stroke.thigh[1] = -25;
  Pose drowned = Lying();
  drowned.anchor = Anchor::kFixed;
  drowned.root_y = -200;
  // The climbs end in this pose with the item still at its old place; their command then moves the
  // item by the same two amounts and the plain standing pose takes over. If one of the two is
  // changed alone, the figure jumps at the end of the climb.
  const Pose on_ledge = Shifted(stand, kPlayerHangTop, kPlayerClimbReach);
  // A use keeps the hands busy until its animation is over.
  const std::vector<int16_t> freed = {kCommandEmptyHands};
  // Half-way over the edge, with the feet still 260 below the ledge.
  const Pose pulling = Shifted(crouch, kPlayerHangTop + 260, kPlayerClimbReach / 2);

  // Each entry gives a goal, the animation to go to and the frame to enter it at. A run asked to
  // stop goes to animation 3 at frame 74, that animation's first.
  const std::vector<Change> run_changes = {Any(kWalk, 1, 22), Any(kStop, 3, 74),
                                           Any(kForwardJump, 4, 90), Any(kDeath, 8, 124)};
  const std::vector<Change> walk_changes = {Any(kRun, 0, 0), Any(kStop, 2, 58),
                                            Any(kDeath, 8, 124)};
  const std::vector<Change> turn_changes = {Any(kStop, 11, 185), Any(kFastTurn, 65, 3000),
                                            Any(kWalk, 1, 22), Any(kRun, 0, 0)};
  const std::vector<Change> to_stand = {Any(kStop, 11, 185)};
  const std::vector<Change> air_changes = {Any(kStop, 22, 300), Any(kFastFall, 32, 481),
                                           Any(kDeath, 8, 124)};
  // A jump ahead can do everything the other air animations can, and also run on, reach for a
  // ledge or dive.
  std::vector<Change> jump_changes = air_changes;
  jump_changes.insert(jump_changes.end(),
                      {Any(kRun, 0, 0), Any(kReach, 25, 380), Any(kSwanDive, 26, 390)});
  std::vector<Change> fall_back_changes = air_changes;
  fall_back_changes.push_back(Any(kReach, 25, 380));
  const std::vector<Change> hang_changes = {Any(kHangLeft, 29, 460), Any(kHangRight, 30, 472),
                                            Any(kClimbUp, 31, 500), Any(kHandstand, 33, 530)};
  // Animation 11 is the hub of the set: most uses, landings and climbs come back to it at frame
  // 185, and a new action from standing needs its entry here.
  const std::vector<Change> stand_changes = {
      Any(kWalk, 1, 22),       Any(kRun, 0, 0),           Any(kTurnLeft, 7, 112),
      Any(kTurnRight, 6, 100), Any(kStepLeft, 12, 215),   Any(kStepRight, 10, 167),
      Any(kHopBack, 9, 151),   Any(kWalkBack, 49, 960),   Any(kJumpCrouch, 13, 227),
      Any(kUpJump, 14, 235),   Any(kDeath, 8, 124),       Any(kPushPullReady, 43, 2085),
      Any(kPickUp, 37, 3420),  Any(kSwitchOn, 38, 580),   Any(kSwitchOff, 39, 620),
      Any(kUseKey, 40, 660),   Any(kUsePuzzle, 41, 3350),
  };
  const Change into_water = Any(kDive, 112, 1895);
  // In the water: any state can drown; the dives turn into the swim over their last frames.
  const Change drown = Any(kUnderwaterDeath, 88, 2230);
  const std::vector<Change> swim_changes = {Any(kGlide, 87, 1797), drown};
  const std::vector<Change> glide_changes = {Any(kSwim, 86, 1767), Any(kUnderwaterStop, 108, 1736),
                                             drown};
  const std::vector<Change> stop_changes = {Any(kSwim, 86, 1767), drown};
  const auto dive_changes = [&drown](int16_t last) {
    // With a last frame of 1910 the swim can take over from 1905 to 1910. Before that the goal
    // waits while the dive plays.
    return std::vector<Change>{{kSwim, {{static_cast<int16_t>(last - 5), last, 86, 1767}}}, drown};
  };
  const std::vector<Change> tread_changes = {
      Any(kSurfaceSwim, 115, 1967), Any(kSurfaceBack, 116, 1987), Any(kSurfaceLeft, 117, 2007),
      Any(kSurfaceRight, 118, 2023), drown};
  const std::vector<Change> stroke_changes = {Any(kSurfaceTread, 114, 1937), drown};
  const auto late = [](int16_t goal, int16_t anim, int16_t frame) {
    // These frames lie in the jump's crouch, which runs from 227 to 234, so its first three frames
    // always play before a jump in a direction starts. With no such goal the crouch runs out into
    // animation 14, the jump straight up.
    return Change{goal, {{230, 234, anim, frame}}};
  };

  // One world unit in 16.16, so 12 * U is a speed of 12 units a frame.
  constexpr int32_t U = 1 << 16;
  // A row holds number, state, first and last frame, the animation and frame that follow, speed,
  // acceleration, poses, changes and commands. An animation that names itself as the next one
  // loops, as 11 does from 214 back to 185; one that goes to its own last frame, as 8 does to 150,
  // holds its end pose.
  return {
      {0, kRun, 0, 21, 0, 0, kPlayerRunSpeed * U, 0, {run_a, run_b, run_a}, run_changes},
      {1, kWalk, 22, 57, 1, 22, kPlayerWalkSpeed * U, 0, {walk_a, walk_b, walk_a}, walk_changes},
      {2, kStop, 58, 73, 11, 185, 0, 0, {walk_a, stand}},
      {3, kStop, 74, 84, 11, 185, 0, 0, {run_b, stand}},
      {4,
       kForwardJump,
       90,
       93,
       34,
       492,
       kPlayerRunSpeed * U,
       0,
       {run_a, air},
       {},
       Jump(kPlayerRunJumpFall, kPlayerRunJumpSpeed)},
      {5, kForwardJump, 95, 97, 34, 492, 0, 0, {crouch, air}, {}, Jump(-38, 70)},
      {6, kTurnRight, 100, 111, 6, 100, 0, 0, {stand, walk_a, stand}, turn_changes},
      {7, kTurnLeft, 112, 123, 7, 112, 0, 0, {stand, walk_b, stand}, turn_changes},
      {8, kDeath, 124, 150, 8, 150, 0, 0, {stand, crouch, lying, lying}},
      {9, kHopBack, 151, 166, 11, 185, 0, 3 * U, {crouch, air, stand}},
      {10, kStepRight, 167, 178, 10, 167, 12 * U, 0, {stand, walk_a, stand}, to_stand},
      {11, kStop, 185, 214, 11, 185, 0, 0, {stand, stand}, stand_changes},
      {12, kStepLeft, 215, 226, 12, 215, 12 * U, 0, {stand, walk_b, stand}, to_stand},
      {13,
       kJumpCrouch,
       227,
       234,
       14,
       235,
       0,
       0,
       {stand, crouch},
       {late(kForwardJump, 5, 95), late(kBackJump, 15, 240), late(kLeftJump, 20, 280),
        late(kRightJump, 17, 260)}},
      {14, kUpJump, 235, 236, 28, 448, 0, 0, {crouch, air}, {}, Jump(kPlayerUpJumpFall, 2)},
      {15, kBackJump, 240, 242, 16, 250, 0, 0, {crouch, air}, {}, Jump(-38, 60)},
      {16, kBackJump, 250, 259, 16, 250, 0, 0, {air, fall}, air_changes},
      {17, kRightJump, 260, 262, 19, 270, 0, 0, {crouch, air}, {}, Jump(-38, 60)},
      {19, kRightJump, 270, 279, 19, 270, 0, 0, {air, fall}, air_changes},
      {20, kLeftJump, 280, 282, 21, 290, 0, 0, {crouch, air}, {}, Jump(-38, 60)},
      {21, kLeftJump, 290, 299, 21, 290, 0, 0, {air, fall}, air_changes},
      {22, kLand, 300, 309, 11, 185, 0, 0, {crouch, stand}},
      {24, kStop, 358, 370, 11, 185, 0, 0, {crouch, crouch, stand}},
      {25, kReach, 380, 389, 25, 380, 0, 0, {reach, reach}, air_changes},
      {26,
       kSwanDive,
       390,
       399,
       26,
       390,
       0,
       0,
       {dive, dive},
       {Any(kStop, 22, 300), Any(kFastDive, 27, 400), Any(kDeath, 8, 124), into_water}},
      {27,
       kFastDive,
       400,
       409,
       27,
       400,
       0,
       0,
       {dive, dive},
       {Any(kStop, 22, 300), Any(kDeath, 8, 124), into_water}},
      {28, kUpJump, 448, 457, 28, 448, 0, 0, {up_jump, up_jump}, air_changes},
      {29, kHangLeft, 460, 471, 29, 460, 8 * U, 0, {hang, hang}, {Any(kHang, 96, 1514)}},
      {30, kHangRight, 472, 479, 30, 472, 8 * U, 0, {hang, hang}, {Any(kHang, 96, 1514)}},
      {31,
       kClimbUp,
       500,
       529,
       11,
       185,
       0,
       0,
       {hang, pulling, on_ledge},
       {},
       MoveAndFree(kPlayerHangTop, kPlayerClimbReach)},
      {32, kFastFall, 481, 490, 32, 481, 0, 0, {fall, fall}, {Any(kDeath, 8, 124)}},
      {33,
       kHandstand,
       530,
       569,
       11,
       185,
       0,
       0,
       {hang, pulling, Shifted(Rolled(180), kPlayerHangTop, 100), on_ledge},
       {},
       MoveAndFree(kPlayerHangTop, kPlayerClimbReach)},
      {34, kForwardJump, 492, 501, 34, 492, 0, 0, {air, fall}, jump_changes},
      {35, kForwardJump, 570, 572, 34, 492, 0, 0, {crouch, air}, {}, Jump(-30, 60)},
      {36, kBackJump, 575, 577, 16, 250, 0, 0, {crouch, air}, {}, Jump(-30, 60)},
      {37, kPickUp, 3420, 3460, 11, 185, 0, 0, {stand, crouch, stand}},
      {38, kSwitchOn, 580, 619, 11, 185, 0, 0, {stand, Reaching(90), stand}, {}, freed},
      {39, kSwitchOff, 620, 659, 11, 185, 0, 0, {stand, Reaching(90), stand}, {}, freed},
      {40, kUseKey, 660, 699, 11, 185, 0, 0, {stand, Reaching(80), stand}},
      {41, kUsePuzzle, 3350, 3390, 11, 185, 0, 0, {stand, Reaching(70), stand}},
      {42,
       kClimbUp,
       614,
       643,
       11,
       185,
       0,
       0,
       {stand, Shifted(crouch, -600, 80), Shifted(stand, -768, kPlayerClimbReach)},
       {},
       MoveAndFree(-768, kPlayerClimbReach)},
      {43,
       kPushPullReady,
       2085,
       2095,
       43,
       2091,
       0,
       0,
       {Reaching(90), Reaching(90)},
       {Any(kStop, kLetGoOfBlock, 4000), Any(kPushBlock, 44, 2100), Any(kPullBlock, 45, 2160)}},
      {44, kPushBlock, 2100, 2159, 43, 2091, 17 * U, 0, {Reaching(90), walk_a, Reaching(90)}},
      {45, kPullBlock, 2160, 2219, 43, 2091, -17 * U, 0, {Reaching(90), walk_b, Reaching(90)}},
      {46, kTransmute, 700, 739, 11, 185, 0, 0, {stand, Reaching(60), stand}},
      {47, kTransformDeath, 1000, 1240, 47, 1240, 0, 0, {stand, crouch, lying}},
      {48, kSpecialDeath, 1250, 1280, 48, 1280, 0, 0, {stand, lying}},
      {49, kWalkBack, 960, 999, 49, 960, 12 * U, 0, {walk_b, walk_a, walk_b}, to_stand},
      {50,
       kClimbUp,
       759,
       788,
       11,
       185,
       0,
       0,
       {stand, Shifted(crouch, -400, 80), Shifted(stand, -512, kPlayerClimbReach)},
       {},
       MoveAndFree(-512, kPlayerClimbReach)},
      {53, kWallBump, 800, 814, 11, 185, -6 * U, 0, {Stride(0, 0, 0, -20), stand}},
      {54, kWallBump, 815, 829, 11, 185, -6 * U, 0, {Stride(0, 0, 0, -20), stand}},
      {55, kRun, 830, 836, 0, 0, kPlayerRunSpeed * U, 0, {run_b, run_a}, run_changes},
      {56, kRun, 837, 843, 0, 11, kPlayerRunSpeed * U, 0, {run_a, run_b}, run_changes},
      {57, kWalk, 844, 857, 1, 40, kPlayerWalkSpeed * U, 0, {walk_a, walk_b}, walk_changes},
      {58, kWalk, 858, 873, 1, 22, kPlayerWalkSpeed * U, 0, {walk_b, walk_a}, walk_changes},
      {59, kWalk, 874, 886, 1, 22, kPlayerWalkSpeed * U, 0, {walk_b, walk_a}, walk_changes},
      {60, kWalk, 887, 898, 1, 40, kPlayerWalkSpeed * U, 0, {walk_a, walk_b}, walk_changes},
      {61, kWalkBack, 899, 929, 49, 960, 12 * U, 0, {walk_a, walk_b}, to_stand},
      {62, kWalkBack, 930, 959, 49, 980, 12 * U, 0, {walk_b, walk_a}, to_stand},
      {65, kFastTurn, 3000, 3011, 65, 3000, 0, 0, {walk_a, walk_b, walk_a}, to_stand},
      {70,
       kSlide,
       1133,
       1142,
       70,
       1133,
       40 * U,
       0,
       {crouch, crouch},
       {Any(kForwardJump, 35, 570), Any(kStop, 11, 185)}},
      {93, kFallBack, 1473, 1482, 93, 1473, 0, 0, {fall, air}, fall_back_changes},
      {96, kHang, 1493, 1520, 96, 1514, 0, 0, {reach, hang, hang}, hang_changes},
      {104,
       kSlideBack,
       1677,
       1686,
       104,
       1677,
       40 * U,
       0,
       {crouch, crouch},
       {Any(kBackJump, 36, 575), Any(kStop, 11, 185)}},
      {86, kSwim, 1767, 1796, 86, 1767, 0, 0, {swim, stroke, swim}, swim_changes},
      {87, kGlide, 1797, 1826, 87, 1797, 0, 0, {swim, swim}, glide_changes},
      {88, kUnderwaterDeath, 2230, 2260, 88, 2260, 0, 0, {swim, drowned}},
      {108, kUnderwaterStop, 1736, 1765, 108, 1736, 0, 0, {swim, swim}, stop_changes},
      // The climb-out places the player on the ledge first: the body starts down in the water
      // behind the edge and rises to stand where the player now is.
      {111,
       kWaterOut,
       1849,
       1879,
       11,
       185,
       0,
       0,
       {Shifted(hang, 760, -200), Shifted(crouch, 300, -80), stand},
       {},
       freed},
      {112, kDive, 1895, 1910, 108, 1736, 0, 0, {dive, swim}, dive_changes(1910)},
      {114, kSurfaceTread, 1937, 1966, 114, 1937, 0, 0, {tread, tread}, tread_changes},
      {115,
       kSurfaceSwim,
       1967,
       1986,
       115,
       1967,
       0,
       0,
       {tread, surface_stroke, tread},
       stroke_changes},
      {116,
       kSurfaceBack,
       1987,
       2006,
       116,
       1987,
       0,
       0,
       {tread, surface_stroke, tread},
       stroke_changes},
      {117,
       kSurfaceLeft,
       2007,
       2022,
       117,
       2007,
       0,
       0,
       {tread, surface_stroke, tread},
       stroke_changes},
      {118,
       kSurfaceRight,
       2023,
       2038,
       118,
       2023,
       0,
       0,
       {tread, surface_stroke, tread},
       stroke_changes},
      {119, kDive, 2041, 2056, 108, 1736, 0, 0, {swim, swim}, dive_changes(2056)},
      // The roll turns the player round on its last frame.
      {146,
       kRoll,
       3857,
       3876,
       11,
       185,
       20 * U,
       0,
       {crouch, Rolled(-120), Rolled(-240), crouch},
       {},
       {kCommandFlipEffect, 3876, kFlipTurnAround}},
      {150, kHang, 3974, 3989, 96, 1514, 0, 0, {reach, hang}, hang_changes},
      // Deaths by traps: crushed flat by a ball or hammer, and thrown down onto spikes.
      {139, kSpecialDeath, 3561, 3590, 139, 3590, 0, 0, {crouch, lying, lying}},
      {149, kDeath, 3887, 3916, 149, 3916, 0, 0, {stand, crouch, lying}},
  };
}

// Letting go of a block: the hands the grab took are freed as the player stands up.
std::vector<AnimPlan> BlockAnimations() {
  // The frames from 4000 lie above those used by the rest of the set. Animation 43 comes here when
  // its goal is to stop, then standing follows at frame 185.
  const std::vector<int16_t> freed = {kCommandEmptyHands};
  return {{kLetGoOfBlock, kStop, 4000, 4011, 11, 185, 0, 0, {Reaching(90), Stand()}, {}, freed}};
}

// The objects the player uses: animations the set has no other place for, and the changes
// into them from the animations they start from.
void AddUseAnimations(std::vector<AnimPlan>& plans) {
  constexpr int kUnderwaterPickup = 130;
  Pose reach = Swimming();
  reach.upper[1] = 60;
  reach.hips = 60;
  // Writes straight into the slot, so this has to run after the spare plans are filled in;
  // otherwise the standing pose would replace it.
  plans[kUnderwaterPickup] = {
      kUnderwaterPickup, kPickUp, 2960, 2990, 108, 1736, 0, 0, {Swimming(), reach, Swimming()}};
  // The state is the same as for a pick-up on land, but the way into it starts from animation 108,
  // the rest under water. The goal alone therefore picks the right movement for where the player
  // is.
  plans[108].changes.push_back(Any(kPickUp, kUnderwaterPickup, 2960));
  Pose pull = Swimming();
  pull.upper[1] = 100;
  plans[kUnderwaterSwitchPull] = {
      kUnderwaterSwitchPull,         kSwitchOn, 3020, 3050, 108, 1736, 0, 0,
      {Swimming(), pull, Swimming()}};
  plans[108].changes.push_back(Any(kSwitchOn, kUnderwaterSwitchPull, 3020));
  // The hands stay busy until the use is over; a key's trigger waits for them.
  for (const int use : {37, 40, 41, 46, kUnderwaterPickup, int{kUnderwaterSwitchPull}})
    plans[use].commands = {kCommandEmptyHands};
}

// Numbers the player code never names hold a standing pose.
AnimPlan Spare(int number) {
  // Shares its frame numbers with animation 11 and runs on into it. It has no changes of its own,
  // so a new action can start only once animation 11 has taken over.
  return {number, kStop, 185, 214, 11, 185, 0, 0, {Stand(), Stand()}};
}

// The fifteen meshes and the bones of the player's skeleton, each part's colour given by
// `colour`; the object record names them and the animations to pose them with.
template <typename Colour>
ObjectRecord AddSkeleton(LevelDescription& level, int object, Colour colour, int32_t frame_offset,
                         int16_t anim_index) {
  // Taken before the meshes are added, so it is the index of the hips.
  const int first_mesh = static_cast<int>(level.mesh_pointers.size());
  for (Part part : kParts) {
    part.colour = colour(part.colour);
    level.AddMesh(BoxMesh(part));
  }
  const int32_t bone_index = static_cast<int32_t>(level.bones.size());
  // The hips are placed by the keyframe's root offset and have no bone. The other 14 parts give 14
  // x 4 = 56 words, in slot order.
  for (int n = 1; n < kMeshes; ++n) {
    const Part& p = kParts[n];
    level.bones.insert(level.bones.end(), {p.flags, p.x, p.y, p.z});
  }
  return ObjectRecord{object,     kMeshes,      static_cast<int16_t>(first_mesh),
                      bone_index, frame_offset, anim_index};
}

void PutObject(LevelDescription& level, const ObjectRecord& record) {
  // An object number should have one row, so an existing row is overwritten in place and a new one
  // is added only if there was none.
  bool replaced = false;
  for (ObjectRecord& object : level.objects) {
    if (object.object_number == record.object_number) {
      object = record;
      replaced = true;
    }
  }
  if (!replaced) level.objects.push_back(record);
}

}  // namespace

void AddPlayerFigure(LevelDescription& level) {
  // Both bases must be taken before anything is appended. Frames are stored as 16-bit words but
  // addressed in bytes, hence the 2.
  const int16_t anim_base = static_cast<int16_t>(level.anims.size());
  const int32_t frame_offset = static_cast<int32_t>(level.frames.size() * 2);

  std::vector<AnimPlan> plans(kAnimCount);
  // Kept apart from the plans, as an empty plan has number 0 and would look like the real
  // animation 0.
  std::vector<bool> named(kAnimCount);
  for (auto set : {Animations, BlockAnimations}) {
    for (AnimPlan& plan : set()) {
      named[plan.number] = true;
      plans[plan.number] = std::move(plan);
    }
  }
  // Each number needs an entry, because the animations are later found by counting from anim_base.
  // A gap would shift everything after it.
  for (int n = 0; n < kAnimCount; ++n) {
    if (!named[n]) plans[n] = Spare(n);
  }
  AddUseAnimations(plans);

  for (const AnimPlan& plan : plans) {
    const int length = plan.last - plan.first;
    // The keyframes are spaced so that the poses come about evenly. The run has a length of 21 and
    // three poses, so 21 / 2 gives an interval of 10. The lower limit of 1 keeps the division
    // further down away from zero when an animation is very short.
    const int16_t interval = plan.interval > 0 ? plan.interval
                             : plan.poses.size() > 1
                                 ? static_cast<int16_t>(std::max<int>(
                                       1, length / static_cast<int>(plan.poses.size() - 1)))
                                 : static_cast<int16_t>(std::max(1, length));
    Anim anim{};
    anim.frame_base = static_cast<int32_t>(level.frames.size() * 2);
    anim.interval = interval;
    anim.state = plan.state;
    anim.speed = plan.speed;
    anim.acceleration = plan.acceleration;
    anim.first_frame = plan.first;
    anim.last_frame = plan.last;
    anim.next_anim = static_cast<int16_t>(anim_base + plan.next_anim);
    anim.next_frame = plan.next_frame;
    anim.change_count = static_cast<int16_t>(plan.changes.size());
    anim.first_change = static_cast<int16_t>(level.changes.size());
    anim.command_count = 0;
    anim.first_command = static_cast<int16_t>(level.commands.size());
    // Copies one command at a time, so that commands are counted and not words. A climb's list is
    // five words long but holds two commands, the move with its three operands and the freeing of
    // the hands.
    for (size_t at = 0; at < plan.commands.size();) {
      const int16_t code = plan.commands[at];
      const int words = 1 + kAnimCommandOperands[code];
      level.commands.insert(level.commands.end(), plan.commands.begin() + at,
                            plan.commands.begin() + at + words);
      at += words;
      ++anim.command_count;
    }
    for (const Change& change : plan.changes) {
      // The index of the first range is taken before the ranges are added, so it points at the
      // first of this change's own.
      level.changes.push_back({change.goal, static_cast<int16_t>(change.ranges.size()),
                               static_cast<int16_t>(level.ranges.size())});
      for (const Range& r : change.ranges) {
        // An open range in the walk becomes 22 to 57, while the crouch's 230 to 234 already lies
        // inside its animation and stays as it is.
        level.ranges.push_back({std::max(r.low, plan.first), std::min(r.high, plan.last),
                                static_cast<int16_t>(anim_base + r.next_anim), r.next_frame});
      }
    }
    // One keyframe per interval and one past the last, so a pose between them always has
    // its second keyframe.
    const int keys = length / interval + 2;
    // For the run, 21 / 10 + 2 makes four keyframes, at 0, 10, 20 and 30. The last lies past the
    // end and is held at the final pose by the limit of 1.0.
    for (int k = 0; k < keys; ++k) {
      const double u = length == 0 ? 0 : std::min(1.0, double(k * interval) / length);
      // The place in the list of poses: the whole part picks the pose and the rest is the blend
      // toward the next. At frame 10 of the run u is 0.476 and `along` 0.952, so the figure is 95
      // percent of the way from the first pose to the second.
      const double along = u * double(plan.poses.size() - 1);
      const size_t i = std::min(static_cast<size_t>(along), plan.poses.size() - 1);
      // At the very end both indices name the last pose and the blend is 0, so nothing past the
      // list is read.
      const size_t j = std::min(i + 1, plan.poses.size() - 1);
      const std::vector<int16_t> frame =
          KeyFrame(Mix(plan.poses[i], plan.poses[j], along - double(i)));
      level.frames.insert(level.frames.end(), frame.begin(), frame.end());
    }
    level.anims.push_back(anim);
  }

  // Added last, with the offsets saved at the start, because the object row has to point at the
  // first keyframe and the first animation of the set.
  PutObject(level, AddSkeleton(
                       level, 0, [](int16_t c) { return c; }, frame_offset, anim_base));
}

void AddPlayerDoubleFigure(LevelDescription& level) {
  const ObjectRecord* player = nullptr;
  // The mesh count is checked as well as the number, since the double is posed with the player's
  // keyframes and they hold rotations for 15 meshes.
  for (const ObjectRecord& object : level.objects) {
    if (object.object_number == 0 && object.mesh_count == kMeshes) player = &object;
  }
  if (player == nullptr) throw std::logic_error("the double needs the player's figure first");
  // Greys of the player's brightness: the double reads as the player's dark twin.
  const auto grey = [](int16_t c) {
    // A colour is hue x 32 + brightness, so the remainder is the brightness: skin is 184 and keeps
    // its 24.
    return static_cast<int16_t>(demo::Colour(demo::kGrey, c % 32));
  };
  // `player` points into level.objects, which PutObject may have to move when it adds a row. Both
  // values are read from it before that happens.
  PutObject(level,
            AddSkeleton(level, kDoubleObject, grey, player->frame_offset, player->anim_index));
}

// The gun objects: the player's skeleton with guns in the hands, holsters or on the back,
// and the arm keyframes the gun control steps through, one keyframe per frame number.
namespace {

constexpr int16_t kGunMetal = 0 * 32 + 9, kMagnumMetal = 0 * 32 + 20, kUziMetal = 0 * 32 + 4,
                  kHolsterLeather = 3 * 32 + 10, kFlashColour = 7 * 32 + 31;
constexpr int kHandGunFrames = 34;  // aim 0-4, draw 5-23, recoil from 24 for up to 9 frames
// Frames 0 to 126, which the sweeps in ShotgunArmFrames fill without a gap.
constexpr int kShotgunFrames = 127;

ColouredBox Plain(int slot) {
  return {kParts[static_cast<size_t>(slot)].box, kParts[static_cast<size_t>(slot)].colour};
}

// A gun in the hand points along the straightened arm (+y of the hand).
std::vector<ColouredBox> HandWithGun(int slot, int16_t metal, int16_t length) {
  // The hand's box ends at 60, so a barrel from 50 starts inside it and shows no gap. A length of
  // 80 puts the muzzle at 130.
  return {Plain(slot),
          {{-10, 10, 50, static_cast<int16_t>(50 + length), -12, 12}, metal},
          {{-8, 8, 40, 70, -40, -10}, metal}};
}

std::vector<ColouredBox> ThighWithHolster(int slot, int16_t metal) {
  const int16_t side = slot == kLThigh ? 1 : -1;
  // For the right leg the span is mirrored and its ends swapped, so the low end still comes first:
  // 32 to 52 becomes -52 to -32. Either way the holster lies against the outer side of the thigh,
  // which is 32 from its middle.
  const auto x = [side](int16_t a, int16_t b) {
    return side > 0
               ? std::pair<int16_t, int16_t>{a, b}
               : std::pair<int16_t, int16_t>{static_cast<int16_t>(-b), static_cast<int16_t>(-a)};
  };
  const auto [h0, h1] = x(32, 52);
  const auto [g0, g1] = x(36, 48);
  return {Plain(slot),
          {{h0, h1, 30, 120, -18, 18}, kHolsterLeather},
          {{g0, g1, 10, 40, -12, 30}, metal}};
}

// One list of boxes for each slot of the skeleton. None may be empty, because BoxesMesh starts
// from the first box.
struct GunFigure {
  int16_t object;
  std::array<std::vector<ColouredBox>, kMeshes> meshes;
};

GunFigure HandGunFigure(int16_t object, int16_t metal, int16_t length) {
  GunFigure figure{object, {}};
  // Every slot begins as the bare body part. The lists put in below start with that part too, so
  // the gun is added to the limb and does not take its place.
  for (int slot = 0; slot < kMeshes; ++slot) figure.meshes[slot] = {Plain(slot)};
  figure.meshes[kLThigh] = ThighWithHolster(kLThigh, metal);
  figure.meshes[kRThigh] = ThighWithHolster(kRThigh, metal);
  figure.meshes[kLHand] = HandWithGun(kLHand, metal, length);
  figure.meshes[kRHand] = HandWithGun(kRHand, metal, length);
  return figure;
}

GunFigure ShotgunFigure() {
  GunFigure figure{kShotgunObjectNumber, {}};
  for (int slot = 0; slot < kMeshes; ++slot) figure.meshes[slot] = {Plain(slot)};
  // The gun is modelled twice, on the back and in the right hand. The torso's box ends at z = -50
  // and the gun on it begins there, so it lies flat against the back.
  figure.meshes[kTorso] = {Plain(kTorso),
                           {{-14, 14, -280, 60, -78, -50}, kGunMetal},
                           {{-18, 18, -60, 40, -84, -50}, kHolsterLeather}};
  figure.meshes[kRHand] = {Plain(kRHand),
                           {{-12, 12, 40, 540, -14, 14}, kGunMetal},
                           {{-16, 16, 40, 200, -30, 14}, kHolsterLeather}};
  return figure;
}

Pose ArmsPose(double upper, double fore, double spread) {
  Pose p = Stand();
  p.upper[0] = p.upper[1] = upper;
  p.fore[0] = p.fore[1] = fore;
  p.spread = spread;
  return p;
}

// Keyframes first..last of `frames`, moving evenly through `poses`.
void Sweep(std::vector<Pose>& frames, int first, int last, const std::vector<Pose>& poses) {
  for (int f = first; f <= last; ++f) {
    // Both ends are met exactly: from 0 to 4 with two poses, frame 2 is half-way and frame 4 is
    // the second pose. A sweep of one frame takes the first pose and avoids a division by zero.
    // `frames` must already be long enough for `last`.
    const double u = last == first ? 0 : double(f - first) / (last - first);
    const double along = u * double(poses.size() - 1);
    const size_t i = std::min(static_cast<size_t>(along), poses.size() - 1);
    const size_t j = std::min(i + 1, poses.size() - 1);
    frames[static_cast<size_t>(f)] = Mix(poses[i], poses[j], along - double(i));
  }
}

std::vector<Pose> HandGunArmFrames() {
  std::vector<Pose> frames(kHandGunFrames);
  const Pose low = ArmsPose(30, 0, 4), aimed = ArmsPose(90, 0, 0), rest = Stand();
  const Pose at_holster = ArmsPose(-12, 25, 16);
  // The four sweeps together fill all 34 frames. A frame left out would hold the default pose,
  // with its arms straight down.
  Sweep(frames, 0, 4, {low, aimed});
  Sweep(frames, 5, 12, {rest, at_holster});
  Sweep(frames, 13, 23, {at_holster, low});
  // The recoil begins with the arms thrown up to 108 degrees and settles back to the aim.
  Sweep(frames, 24, kHandGunFrames - 1, {ArmsPose(108, -20, 0), aimed});
  return frames;
}

std::vector<Pose> ShotgunArmFrames() {
  std::vector<Pose> frames(kShotgunFrames);
  const Pose low = ArmsPose(35, 35, 0), aimed = ArmsPose(88, 0, -6), rest = Stand();
  const Pose over_shoulder = ArmsPose(160, 70, 10);
  Pose pump = aimed;
  // Only the left forearm bends, which works the pump while the right hand keeps the gun aimed.
  pump.fore[0] = 35;
  Sweep(frames, 0, 12, {low, aimed});
  Sweep(frames, 13, 23, {rest, over_shoulder});
  Sweep(frames, 24, 46, {over_shoulder, low});
  frames[47] = aimed;
  // Five poses make four equal parts of 31 / 4 = 7.75 frames each. The aim stands twice at the end
  // so that the gun is held still for the last part.
  Sweep(frames, 48, 79, {ArmsPose(100, -10, -6), aimed, pump, aimed, aimed});
  Sweep(frames, 80, 101, {low, over_shoulder});
  Sweep(frames, 102, 113, {over_shoulder, rest});
  Sweep(frames, 114, 126, {aimed, low});
  return frames;
}

// A figure that is never an item of its own still needs a loadable animation: one that runs
// through its keyframes.
void AddKeyframeObject(LevelDescription& level, int16_t object, int first_mesh, int mesh_count,
                       int32_t bone_index, const std::vector<std::vector<int16_t>>& keys) {
  // The bases are taken first, as in AddPlayerFigure. With an interval of 1 the index of a
  // keyframe is its frame number, which lets the arm frames be addressed directly.
  const auto anim_base = static_cast<int16_t>(level.anims.size());
  const auto frame_offset = static_cast<int32_t>(level.frames.size() * 2);
  for (const std::vector<int16_t>& key : keys) {
    level.frames.insert(level.frames.end(), key.begin(), key.end());
  }
  Anim anim{};
  anim.frame_base = frame_offset;
  anim.interval = 1;
  anim.first_frame = 0;
  // The list of keys must hold at least one keyframe, or this would be -1.
  anim.last_frame = static_cast<int16_t>(keys.size() - 1);
  // Runs on into itself; next_frame is left at 0, the first frame.
  anim.next_anim = anim_base;
  anim.first_change = static_cast<int16_t>(level.changes.size());
  anim.first_command = static_cast<int16_t>(level.commands.size());
  level.anims.push_back(anim);
  level.objects.push_back(ObjectRecord{object, static_cast<int16_t>(mesh_count),
                                       static_cast<int16_t>(first_mesh), bone_index, frame_offset,
                                       anim_base});
}

}  // namespace

void AddGunFigures(LevelDescription& level) {
  // One copy of the bones serves all the gun figures, since they share the player's skeleton.
  const auto bone_index = static_cast<int32_t>(level.bones.size());
  for (int n = 1; n < kMeshes; ++n) {
    const Part& p = kParts[n];
    level.bones.insert(level.bones.end(), {p.flags, p.x, p.y, p.z});
  }
  std::vector<std::vector<int16_t>> hand_gun_keys, shotgun_keys;
  for (const Pose& pose : HandGunArmFrames()) hand_gun_keys.push_back(KeyFrame(pose));
  for (const Pose& pose : ShotgunArmFrames()) shotgun_keys.push_back(KeyFrame(pose));
  const std::vector<std::vector<int16_t>> rest_key = {KeyFrame(Stand())};

  // Kept in a variable of its own because its head gets one more box. The box starts at z = 60,
  // where the front of the head ends.
  GunFigure uzis = HandGunFigure(kUzisObjectNumber, kUziMetal, 130);
  // The face shown while firing.
  uzis.meshes[kHead].push_back({{-30, 30, -50, -30, 60, 66}, kBoots});
  for (const GunFigure& figure :
       {HandGunFigure(kPistolsObjectNumber, kGunMetal, 80), ShotgunFigure(),
        HandGunFigure(kMagnumsObjectNumber, kMagnumMetal, 110), uzis}) {
    // Taken anew for each figure, as the one before has just added its 15 meshes.
    const int first_mesh = static_cast<int>(level.mesh_pointers.size());
    for (const std::vector<ColouredBox>& boxes : figure.meshes) level.AddMesh(BoxesMesh(boxes));
    const bool shotgun = figure.object == kShotgunObjectNumber;
    // Only the pistols' and the shotgun's frames are ever posed; the others rest.
    const auto& keys = shotgun                                 ? shotgun_keys
                       : figure.object == kPistolsObjectNumber ? hand_gun_keys
                                                               : rest_key;
    AddKeyframeObject(level, figure.object, first_mesh, kMeshes, bone_index, keys);
  }

  const int flash_mesh = static_cast<int>(level.mesh_pointers.size());
  level.AddMesh(BoxesMesh(
      {{{-14, 14, -40, 40, -14, 14}, kFlashColour}, {{-40, 40, -14, 14, -14, 14}, kFlashColour}}));
  // A keyframe for a single mesh is 12 words: the six bounds, which match the crossed boxes above,
  // the root offset, the zero word and one rotation of two words.
  AddKeyframeObject(level, kGunFlashObjectNumber, flash_mesh, 1, bone_index,
                    {{-40, 40, -40, 40, -14, 14, 0, 0, 0, 0, 0, 0}});
}

}  // namespace tools
