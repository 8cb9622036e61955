#include "tools/trap_figures.h"

#include <algorithm>
#include <cmath>

#include "tools/demo/art.h"
#include "tools/object_figures.h"

namespace tools {

namespace {

// Colours of the demo palette, a hue and a brightness: the palette gives some entries to the
// overlay's bars, so an entry counted as hue x 32 + brightness can show as another colour.
constexpr int16_t kStone = demo::Colour(demo::kGrey, 14), kSteel = demo::Colour(demo::kGrey, 24),
                  kRust = demo::Colour(demo::kBrick, 14), kGlow = demo::Colour(demo::kGold, 30),
                  kSandstone = demo::Colour(demo::kSand, 20),
                  kSandstoneDark = demo::Colour(demo::kSand, 12),
                  kBlueSteel = demo::Colour(demo::kWater, 26),
                  kDarkSteel = demo::Colour(demo::kGrey, 10),
                  kCopper = demo::Colour(demo::kBrick, 26),
                  kFlight = demo::Colour(demo::kBrick, 20);
constexpr double kPi = 3.141592653589793;
// Stored shades of the trap meshes: the lit side and the shadowed side.
constexpr int16_t kLitShade = 3600, kShadowShade = 5600;

ShortVector V(double x, double y, double z) {
  return {static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)),
          static_cast<int16_t>(std::lround(z))};
}

// Adds a face of three or four vertices, wound so that it is seen from the side away from
// `inside` (the game draws faces whose corners run clockwise on the screen).
void AddFace(ObjectMesh& mesh, std::vector<int16_t> corners, int16_t colour, ShortVector inside) {
  const auto at = [&](size_t i) {
    return mesh.vertices[static_cast<size_t>(corners[i % corners.size()])];
  };
  // The face's normal summed round all its edges, so that two corners in one place (a
  // blade's tip) do not lose it.
  double nx = 0, ny = 0, nz = 0, mx = 0, my = 0, mz = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const ShortVector a = at(i), b = at(i + 1);
    nx += double(a.y - b.y) * (a.z + b.z);
    ny += double(a.z - b.z) * (a.x + b.x);
    nz += double(a.x - b.x) * (a.y + b.y);
    mx += a.x;
    my += a.y;
    mz += a.z;
  }
  const double n = static_cast<double>(corners.size());
  const double out = nx * (mx / n - inside.x) + ny * (my / n - inside.y) + nz * (mz / n - inside.z);
  // Seen from outside, the cross product of the first two edges points inward.
  if (out > 0) std::reverse(corners.begin() + 1, corners.end());
  if (corners.size() == 4) {
    mesh.coloured_quads.push_back({{corners[0], corners[1], corners[2], corners[3]}, colour});
  } else {
    mesh.coloured_triangles.push_back({{corners[0], corners[1], corners[2]}, colour});
  }
}

int16_t AddVertex(ObjectMesh& mesh, ShortVector v, int16_t shade) {
  mesh.vertices.push_back(v);
  mesh.shades.push_back(shade);
  return static_cast<int16_t>(mesh.vertices.size() - 1);
}

// The bounding sphere of the mesh's vertices about the middle of their box.
void SetSphere(ObjectMesh& mesh) {
  ShortVector low{INT16_MAX, INT16_MAX, INT16_MAX}, high{INT16_MIN, INT16_MIN, INT16_MIN};
  for (const ShortVector& v : mesh.vertices) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  mesh.centre = V((low.x + high.x) / 2.0, (low.y + high.y) / 2.0, (low.z + high.z) / 2.0);
  double r = 0;
  for (const ShortVector& v : mesh.vertices) {
    r = std::max(r, std::hypot(v.x - mesh.centre.x, v.y - mesh.centre.y, v.z - mesh.centre.z));
  }
  mesh.radius = static_cast<int16_t>(std::ceil(r));
}

// Boxes with corner normals put together as one mesh.
ObjectMesh LitBoxes(const std::vector<ObjectMesh>& boxes) {
  ObjectMesh mesh;
  for (const ObjectMesh& box : boxes) {
    const auto base = static_cast<int16_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), box.vertices.begin(), box.vertices.end());
    mesh.normals.insert(mesh.normals.end(), box.normals.begin(), box.normals.end());
    for (MeshFace4 q : box.coloured_quads) {
      for (int16_t& v : q.vertex) v = static_cast<int16_t>(v + base);
      mesh.coloured_quads.push_back(q);
    }
  }
  SetSphere(mesh);
  return mesh;
}

// A prism standing on the floor: `sides` corners round a circle whose radius at each level
// is given from the bottom up (0 closes it to a point).
ObjectMesh Turned(int sides, const std::vector<std::pair<int16_t, int16_t>>& levels,
                  const std::vector<int16_t>& colours) {
  ObjectMesh mesh;
  std::vector<std::vector<int16_t>> rings;
  for (const auto& [y, radius] : levels) {
    std::vector<int16_t> ring;
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * kPi * (k + 0.5) / sides;
      ring.push_back(AddVertex(mesh, V(radius * std::sin(a), y, radius * std::cos(a)),
                               std::sin(a) > 0 ? kLitShade : kShadowShade));
    }
    rings.push_back(ring);
  }
  const ShortVector inside{
      0, static_cast<int16_t>((levels.front().first + levels.back().first) / 2), 0};
  for (size_t l = 0; l + 1 < rings.size(); ++l) {
    for (int k = 0; k < sides; ++k) {
      const int k1 = (k + 1) % sides;
      AddFace(mesh, {rings[l][k], rings[l][k1], rings[l + 1][k1], rings[l + 1][k]},
              colours[l % colours.size()], inside);
    }
  }
  for (const size_t l : {size_t{0}, rings.size() - 1}) {
    for (int k = 1; k + 1 < sides; ++k) {
      AddFace(mesh, {rings[l][0], rings[l][k], rings[l][k + 1]}, colours.front(), inside);
    }
  }
  SetSphere(mesh);
  return mesh;
}

int16_t Between(int16_t a, int16_t b, int step, int steps) {
  return static_cast<int16_t>(a + (b - a) * step / std::max(1, steps));
}

// Bounds of the figure (mesh 0's unless it gives its own) moved by the root offset.
std::vector<int16_t> FrameWordsOf(const std::vector<ShortVector>& box, ShortVector at, int meshes,
                                  int16_t turn) {
  ShortVector low{INT16_MAX, INT16_MAX, INT16_MAX}, high{INT16_MIN, INT16_MIN, INT16_MIN};
  for (const ShortVector& v : box) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  const auto add = [](int16_t a, int16_t b) { return static_cast<int16_t>(a + b); };
  std::vector<int16_t> words = {add(low.x, at.x), add(high.x, at.x), add(low.y, at.y),
                                add(high.y, at.y), add(low.z, at.z), add(high.z, at.z),
                                at.x,              at.y,              at.z,
                                0};
  for (int m = 0; m < meshes; ++m) {
    // Packed rotation: x angle in bits 20-29 (1024ths of a turn), low word first.
    const uint32_t packed = m == 1 ? static_cast<uint32_t>(turn & 1023) << 20 : 0;
    words.push_back(static_cast<int16_t>(packed & 0xffff));
    words.push_back(static_cast<int16_t>(packed >> 16));
  }
  return words;
}

ObjectMesh Box(ShortVector low, ShortVector high, int16_t colour) {
  return SlabMesh(low, high, colour);
}

using Change = FigureAnim::Change;

FigureAnim Rest(int16_t state, int self, std::vector<Change> changes = {}) {
  FigureAnim a;
  a.state = state;
  a.next = self;
  a.changes = std::move(changes);
  return a;
}

FigureAnim Move(int16_t state, int16_t frames, int next, std::vector<Change> changes = {}) {
  FigureAnim a;
  a.state = state;
  a.frames = frames;
  a.next = next;
  a.changes = std::move(changes);
  return a;
}

StateFigure Figure(int object, ObjectMesh mesh, std::vector<FigureAnim> anims) {
  StateFigure f;
  f.object = object;
  f.meshes = {std::move(mesh)};
  f.anims = std::move(anims);
  return f;
}

}  // namespace

ObjectMesh BallMesh(int16_t radius, ShortVector centre, int16_t colour, int16_t band) {
  // Bands of latitude about the x axis, the axis it rolls about, so the bands turn over.
  constexpr int kRings = 8, kSegments = 12;
  ObjectMesh mesh;
  const auto point = [&](int ring, int segment) {
    const double lat = kPi * ring / kRings, lon = 2 * kPi * segment / kSegments;
    const double x = radius * std::cos(lat);
    const double r = radius * std::sin(lat);
    // The side towards +x is lit; the shades stay put as the ball turns about x.
    const auto shade =
        static_cast<int16_t>(kLitShade + (kShadowShade - kLitShade) * (1 - std::cos(lat)) / 2);
    return AddVertex(
        mesh, V(centre.x + x, centre.y + r * std::cos(lon), centre.z + r * std::sin(lon)), shade);
  };
  const int16_t east = point(0, 0);
  std::vector<std::vector<int16_t>> rings;
  for (int ring = 1; ring < kRings; ++ring) {
    std::vector<int16_t> row;
    for (int s = 0; s < kSegments; ++s) row.push_back(point(ring, s));
    rings.push_back(row);
  }
  const int16_t west = point(kRings, 0);
  for (int s = 0; s < kSegments; ++s) {
    const int s1 = (s + 1) % kSegments;
    const int16_t c = s % 2 ? band : colour;
    AddFace(mesh, {east, rings.front()[s], rings.front()[s1]}, c, centre);
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
      AddFace(mesh, {rings[r][s], rings[r][s1], rings[r + 1][s1], rings[r + 1][s]},
              (s + static_cast<int>(r)) % 2 ? band : colour, centre);
    }
    AddFace(mesh, {west, rings.back()[s1], rings.back()[s]}, (s + kRings) % 2 ? band : colour,
            centre);
  }
  mesh.centre = centre;
  mesh.radius = radius;
  return mesh;
}

ObjectMesh SpikeBedMesh(int16_t half, int16_t height, int rows, int16_t plate, int16_t spike) {
  constexpr int16_t kPlate = 40;
  ObjectMesh mesh = SlabMesh({static_cast<int16_t>(-half), -kPlate, static_cast<int16_t>(-half)},
                             {half, 0, half}, plate);
  const double pitch = 2.0 * half / rows, foot = pitch * 0.4;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < rows; ++j) {
      const double x = -half + pitch * (i + 0.5), z = -half + pitch * (j + 0.5);
      const int16_t tip = AddVertex(mesh, V(x, -height, z), kLitShade);
      int16_t base[4];
      for (int k = 0; k < 4; ++k) {
        base[k] =
            AddVertex(mesh, V(x + (k & 1 ? foot : -foot), -kPlate, z + (k & 2 ? foot : -foot)),
                      k & 1 ? kLitShade : kShadowShade);
      }
      const ShortVector inside = V(x, -kPlate - height / 4.0, z);
      for (const auto& [a, b] :
           {std::pair{0, 1}, std::pair{1, 3}, std::pair{3, 2}, std::pair{2, 0}}) {
        AddFace(mesh, {tip, base[a], base[b]}, spike, inside);
      }
    }
  }
  SetSphere(mesh);
  return mesh;
}

ObjectMesh BladeMesh(int16_t reach, int16_t drop, int16_t colour, int16_t edge) {
  // Points along the edge from one tip to the other: the outer edge an arc, the back a
  // flatter one that meets it at the tips.
  constexpr int kSteps = 8;
  constexpr double kSpread = kPi / 3;
  constexpr double kThick = 20;
  ObjectMesh mesh;
  const double radius = reach / std::sin(kSpread);
  const double rise = radius - drop;  // the arc's middle lies this far above the origin
  std::vector<int16_t> outer[2], inner[2];
  for (int k = 0; k <= kSteps; ++k) {
    const double a = -kSpread + 2 * kSpread * k / kSteps;
    const double back = radius * (0.55 + 0.45 * std::pow(std::abs(a) / kSpread, 1.5));
    for (int side = 0; side < 2; ++side) {
      const double x = side ? kThick : -kThick;
      const int16_t shade = side ? kLitShade : kShadowShade;
      outer[side].push_back(
          AddVertex(mesh, V(x, -rise + radius * std::cos(a), radius * std::sin(a)), shade));
      inner[side].push_back(
          AddVertex(mesh, V(x, -rise + back * std::cos(a), back * std::sin(a)), shade));
    }
  }
  for (int k = 0; k < kSteps; ++k) {
    for (int side = 0; side < 2; ++side) {
      const ShortVector inside = V(side ? -kThick * 4 : kThick * 4, 0, 0);
      AddFace(mesh, {outer[side][k], outer[side][k + 1], inner[side][k + 1], inner[side][k]},
              colour, inside);
    }
    // The sharp edge, seen edge-on as the blade comes at the eye.
    AddFace(mesh, {outer[0][k], outer[0][k + 1], outer[1][k + 1], outer[1][k]}, edge,
            V(0, -rise, 0));
  }
  SetSphere(mesh);
  return mesh;
}

void AddStateFigure(LevelDescription& level, const StateFigure& figure) {
  const auto first_mesh = static_cast<int16_t>(level.mesh_pointers.size());
  for (const ObjectMesh& mesh : figure.meshes) level.AddMesh(mesh);
  const auto bone_index = static_cast<int32_t>(level.bones.size());
  for (const ShortVector& b : figure.bones) level.bones.insert(level.bones.end(), {0, b.x, b.y, b.z});
  const auto anim_base = static_cast<int16_t>(level.anims.size());
  const auto frame_offset = static_cast<int32_t>(level.frames.size() * 2);
  const int meshes = static_cast<int>(figure.meshes.size());

  std::vector<int16_t> first;
  int16_t frame = 0;
  for (const FigureAnim& a : figure.anims) {
    first.push_back(frame);
    frame = static_cast<int16_t>(frame + a.frames);
  }
  for (size_t n = 0; n < figure.anims.size(); ++n) {
    const FigureAnim& part = figure.anims[n];
    Anim anim{};
    anim.frame_base = static_cast<int32_t>(level.frames.size() * 2);
    anim.interval = 1;
    anim.state = part.state;
    anim.speed = part.speed * 65536;
    anim.first_frame = first[n];
    anim.last_frame = static_cast<int16_t>(first[n] + part.frames - 1);
    anim.next_anim = static_cast<int16_t>(anim_base + part.next);
    // An animation past the figure's own is the next figure's first, whose frames count from 0.
    anim.next_frame = static_cast<size_t>(part.next) < first.size()
                          ? first[static_cast<size_t>(part.next)]
                          : int16_t{0};
    anim.first_change = static_cast<int16_t>(level.changes.size());
    anim.first_command = static_cast<int16_t>(level.commands.size());
    for (const Change& change : part.changes) {
      level.changes.push_back({change.goal, 1, static_cast<int16_t>(level.ranges.size())});
      // The step that wraps round reads one frame past the last: a goal given then is taken.
      level.ranges.push_back({anim.first_frame, static_cast<int16_t>(anim.last_frame + 1),
                              static_cast<int16_t>(anim_base + change.to),
                              first[static_cast<size_t>(change.to)]});
      ++anim.change_count;
    }
    if (part.deactivate) {
      level.commands.push_back(kCommandDeactivate);
      anim.command_count = 1;
    }
    const int steps = part.frames - 1;
    for (int k = 0; k <= part.frames; ++k) {
      const int step = std::min(k, steps);
      const ShortVector at{Between(part.from.x, part.to.x, step, steps),
                           Between(part.from.y, part.to.y, step, steps),
                           Between(part.from.z, part.to.z, step, steps)};
      const int sweep = part.turn - part.turn_from;
      // A swing eases in and out along half a cosine wave.
      const int along =
          part.swing ? static_cast<int>(
                           std::lround(sweep * (1 - std::cos(kPi * step / std::max(1, steps))) / 2))
                     : sweep * step / std::max(1, steps);
      const auto turn = static_cast<int16_t>(part.turn_from + along);
      const std::vector<int16_t> words = FrameWordsOf(
          figure.bounds.empty() ? figure.meshes[0].vertices : figure.bounds, at, meshes, turn);
      level.frames.insert(level.frames.end(), words.begin(), words.end());
    }
    level.anims.push_back(anim);
  }
  level.objects.push_back(ObjectRecord{figure.object, static_cast<int16_t>(meshes), first_mesh,
                                       bone_index, frame_offset, anim_base});
}

StateFigure FallingBlockFigure(int object) {
  FigureAnim shake = Move(1, 20, 2);
  shake.to = {0, 8, 0};
  FigureAnim landed = Move(3, 4, 3);
  landed.deactivate = true;
  return Figure(object, Box({-512, -512, -512}, {512, 0, 512}, kStone),
                {Rest(0, 0, {{1, 1}}), shake, Rest(2, 2, {{3, 3}}), landed});
}

StateFigure SwingingBladeFigure(int object, int16_t hang) {
  constexpr int16_t kRod = 1900, kReach = 600, kDrop = 350;
  constexpr int16_t kSwing = 140;  // each way from hanging straight, 1024ths of a turn
  constexpr int16_t kHalfSwing = 40;
  FigureAnim out = Move(2, kHalfSwing, 2, {{0, 0}});
  out.turn_from = -kSwing;
  out.turn = kSwing;
  out.swing = true;
  FigureAnim back = out;
  back.next = 1;
  back.turn_from = kSwing;
  back.turn = -kSwing;
  FigureAnim still = Rest(0, 0, {{2, 1}});
  for (FigureAnim* a : {&out, &back, &still}) a->from = a->to = {0, static_cast<int16_t>(-hang), 0};
  StateFigure f =
      Figure(object, Box({-80, -170, -80}, {80, 0, 80}, kDarkSteel), {still, out, back});
  f.meshes.push_back(Box({-16, 0, -16}, {16, kRod, 16}, kDarkSteel));
  f.meshes.push_back(BladeMesh(kReach, kDrop, kBlueSteel, kSteel));
  f.bones = {{0, 0, 0}, {0, kRod, 0}};
  // The bounds take in the whole sweep, so the blade is drawn wherever it is.
  const auto reach = static_cast<int16_t>(
      std::lround((kRod + kDrop) * std::sin(2 * kPi * kSwing / 1024)) + kReach);
  f.bounds = {{-40, -170, static_cast<int16_t>(-reach)}, {40, kRod + kDrop, reach}};
  return f;
}

StateFigure SpikesFigure(int object) {
  return Figure(object, SpikeBedMesh(480, 220, 3, kDarkSteel, kSteel), {Rest(0, 0)});
}

StateFigure RollingBallFigure(int object) {
  constexpr int16_t kRadius = 480;
  // Once round in the frames that carry it its circumference.
  constexpr int16_t kSpeed = 48;
  const auto frames = static_cast<int16_t>(std::lround(2 * kPi * kRadius / kSpeed));
  FigureAnim roll = Move(1, frames, 1);
  roll.speed = kSpeed;
  // Rolling ahead the top goes forward: the turn about x runs backwards.
  roll.turn = -1023;
  // Mesh 0 only holds the ball's box, for its bounds and sphere; mesh 1 is the ball.
  ObjectMesh hull = Box({-kRadius, -1000, -kRadius}, {kRadius, 0, kRadius}, kStone);
  hull.coloured_quads.clear();
  StateFigure f = Figure(object, hull, {Rest(0, 0, {{1, 1}}), roll});
  f.meshes.push_back(BallMesh(kRadius, {0, 0, 0}, kSandstone, kSandstoneDark));
  f.bones = {{0, static_cast<int16_t>(-kRadius), 0}};
  return f;
}

StateFigure DartFigure(int object) {
  FigureAnim fly = Move(0, 10, 0);
  // Darts fly out of the wall the emitter faces: backwards, head first.
  fly.speed = -200;
  // The emitter makes its darts lit by the room, so they carry normals. A copper head, a
  // steel shaft and red flights, thick enough to be seen as they cross the way; the flights
  // stay inside the sphere of the dart's length, which its hits are judged by.
  StateFigure f = Figure(object,
                         LitBoxes({LitSlabMesh({-28, -28, -150}, {28, 28, -90}, kCopper),
                                   LitSlabMesh({-16, -16, -90}, {16, 16, 150}, kSteel),
                                   LitSlabMesh({-48, -5, 100}, {48, 5, 150}, kFlight),
                                   LitSlabMesh({-5, -48, 100}, {5, 48, 150}, kFlight)}),
                         {fly});
  return f;
}

StateFigure DartEmitterFigure(int object) {
  return Figure(object, Box({-160, -660, 470}, {160, -360, 512}, kRust),
                {Rest(0, 0, {{1, 1}}), Move(1, 30, 1, {{0, 0}})});
}

StateFigure TwinBladeFigure(int object) {
  StateFigure f = Figure(object, Box({-60, -2000, -60}, {60, 0, 60}, kSteel),
                         {Rest(0, 0, {{1, 1}}), Move(1, 30, 1, {{0, 0}})});
  f.meshes.push_back(Box({-40, -40, -1800}, {40, 40, 0}, kSteel));
  f.bones = {{0, -1800, 0}};
  f.anims[1].turn = 1023;
  return f;
}

StateFigure FallingSwordFigure(int object) {
  return Figure(object, Box({-20, -800, -60}, {20, 0, 60}, kSteel), {Rest(0, 0)});
}

StateFigure HammerFigure(int object) {
  FigureAnim raise = Move(1, 2, 1, {{2, 2}, {0, 0}});
  FigureAnim strike = Move(2, 40, 3);
  strike.to = {0, 0, 3072};
  FigureAnim struck = Rest(3, 3);
  struck.from = struck.to = {0, 0, 3072};
  return Figure(object, Box({-300, -800, -300}, {300, 0, 300}, kRust),
                {Rest(0, 0, {{1, 1}}), raise, strike, struck});
}

StateFigure LightningFigure(int object, int meshes) {
  StateFigure f = Figure(object, Box({-120, -240, -120}, {120, 0, 120}, kGlow), {Rest(0, 0)});
  for (int m = 1; m < meshes; ++m) {
    f.meshes.push_back(Box({-60, -200, -60}, {60, 0, 60}, kGlow));
    f.bones.push_back({0, -200, 0});
  }
  return f;
}

StateFigure LightningCoilFigure(int object) {
  // From the point the bolt leaves up to the ceiling mount.
  return Figure(
      object,
      Turned(8,
             {{0, 40},
              {-120, 180},
              {-200, 220},
              {-280, 180},
              {-360, 220},
              {-440, 180},
              {-520, 60},
              {-860, 60},
              {-900, 200}},
             {kSteel, kCopper, kRust, kCopper, kRust, kDarkSteel, kDarkSteel, kDarkSteel}),
      {Rest(0, 0)});
}

StateFigure PotFigure(int object, int16_t colour, int16_t rim) {
  return Figure(object,
                Turned(8, {{0, 110}, {-80, 170}, {-260, 190}, {-380, 120}, {-420, 140}},
                       {colour, colour, colour, rim}),
                {Rest(0, 0)});
}

StateFigure FallingCeilingFigure(int object) {
  FigureAnim landed = Move(2, 4, 2);
  landed.deactivate = true;
  return Figure(object, Box({-512, -256, -512}, {512, 0, 512}, kStone),
                {Rest(0, 0, {{1, 1}}), Rest(1, 1, {{2, 2}}), landed});
}

StateFigure LavaWallFigure(int object) {
  return Figure(object, Box({-1536, -2048, -200}, {1536, 0, 200}, kGlow), {Rest(0, 0)});
}

StateFigure StillFigure(int object, ObjectMesh mesh) {
  return Figure(object, std::move(mesh), {Rest(0, 0)});
}

StateFigure StagedFigure(int object) {
  return Figure(object, Box({-400, -1024, -400}, {400, 0, 400}, kStone),
                {Rest(0, 0, {{1, 1}}), Rest(1, 1, {{2, 2}}), Rest(2, 2, {{3, 3}}),
                 Move(3, 10, 4), Rest(4, 4)});
}

StateFigure OnePassFigure(int object) {
  return Figure(object, Box({-400, -1024, -400}, {400, 0, 400}, kStone),
                {Move(1, 10, 0, {{2, 1}}), Move(2, 10, 1, {{3, 2}}), Rest(3, 2)});
}

void AddSpriteRun(LevelDescription& level, int object, const std::vector<SpriteTexture>& frames) {
  const auto first = static_cast<int16_t>(level.sprite_textures.size());
  level.sprite_textures.insert(level.sprite_textures.end(), frames.begin(), frames.end());
  level.sprite_sequences.push_back(
      SpriteSequenceRecord{object, static_cast<int16_t>(-static_cast<int>(frames.size())), first});
}

}  // namespace tools
