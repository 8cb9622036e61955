/*
 * Turns a description of a creature, boxes chained on links plus animations with goal states, into
 * rows appended to a LevelDescription. The figure builders fill a CreatureFigure: PlacedFigure
 * starts from KindFigure and moves its meshes, and the named creatures go through one or the
 * other, or list their own parts. AddCreatureFigure then writes the meshes, links, animations,
 * changes and keyframes, asking FigureKey for the bounds and root turn of each pose. Indices
 * inside a figure count from its own first animation and become level indices only in
 * AddCreatureFigure, so figures can be appended one after another.
 */
#include "tools/creature_figure.h"

#include <algorithm>
#include <cmath>

#include "tools/object_figures.h"

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A turn of the whole figure about its root: a pitch (about x) after a roll (about z), as the
// renderer turns a mesh by a keyframe's packed angles.
struct Turn {
  // Indexed by row then column: row a gives the turned coordinate on axis a.
  double m[3][3];
};

// Packed angles keep 10 bits: pose with what the renderer will turn by.
int16_t PackedDegrees(double degrees) {
  // The mask clears the low 6 bits, so angles move in steps of 64/65536 of a turn, about 0.35
  // degrees, rounding down. One degree becomes 182, then 128, which is about 0.70 degrees; -90
  // becomes 0xC000 exactly.
  return static_cast<int16_t>(std::lround(degrees * 65536 / 360) & 0xFFC0);
}

Turn TurnOf(double pitch, double roll) {
  // The unsigned cast reads a negative angle as its equal within one turn: -90 becomes 270
  // degrees, with the same sine and cosine.
  const double p = static_cast<uint16_t>(PackedDegrees(pitch)) * 2 * kPi / 65536;
  const double r = static_cast<uint16_t>(PackedDegrees(roll)) * 2 * kPi / 65536;
  const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
  // RotX(p) * RotZ(r): a pitch swings +y toward +z, a roll swings +x toward +y.
  return {{{cr, -sr, 0}, {cp * sr, cp * cr, -sp}, {sp * sr, sp * cr, cp}}};
}

// One keyframe of the figure turned by `pitch` and `roll` degrees about its root: the bounds
// of the turned meshes (each moved by the offsets of the links above it: the figure's links
// never push or pop), lifted so that its lowest point stays where it was standing.
std::vector<int16_t> FigureKey(const CreatureFigure& figure, double pitch, double roll) {
  const Turn t = TurnOf(pitch, roll);
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
  // y grows downward, so the lowest point of the figure is its largest y.
  double standing_floor = -1e9;
  int32_t x = 0, y = 0, z = 0;
  for (size_t n = 0; n < figure.meshes.size(); ++n) {
    const CreatureFigureMesh& m = figure.meshes[n];
    // Mesh 0 stands at the root whatever its offset says; each later mesh adds its offset to the
    // running position.
    if (n > 0) {
      x += m.offset.x;
      y += m.offset.y;
      z += m.offset.z;
    }
    standing_floor = std::max<double>(standing_floor, y + m.high.y);
    // The bits of i pick low or high on each axis, giving the eight corners. A turned box reaches
    // its extremes at corners, so these are enough for the bounds.
    for (int i = 0; i < 8; ++i) {
      const double c[3] = {double(x + (i & 1 ? m.high.x : m.low.x)),
                           double(y + (i & 2 ? m.high.y : m.low.y)),
                           double(z + (i & 4 ? m.high.z : m.low.z))};
      for (int a = 0; a < 3; ++a) {
        const double v = t.m[a][0] * c[0] + t.m[a][1] * c[1] + t.m[a][2] * c[2];
        low[a] = std::min(low[a], v);
        high[a] = std::max(high[a], v);
      }
    }
  }
  // The correction that puts the turned figure's lowest point back on the standing floor. For a
  // lone box with x -120..120, y -200..0 and a roll of 90, y becomes -120..120, so lift is -120
  // and the bounds end at -240..0.
  const double lift = standing_floor - high[1];
  const auto word = [](double v) { return static_cast<int16_t>(std::lround(v)); };
  // The bounds come as low and high pairs for x, y and z, followed by the root's offset. That
  // offset carries the same lift as the y bounds; if the two differed, the drawn body would leave
  // its box.
  std::vector<int16_t> key = {word(low[0]),
                              word(high[0]),
                              word(low[1] + lift),
                              word(high[1] + lift),
                              word(low[2]),
                              word(high[2]),
                              0,
                              word(lift),
                              0,
                              0};
  // Zero filling leaves the words after the root's angles at no turn. The length depends on the
  // mesh count alone, so all keyframes of a figure have the same size.
  key.resize(static_cast<size_t>(FrameWords(static_cast<int>(figure.meshes.size()))), 0);
  // The root's angles: x in bits 20-29, z in bits 0-9, low word first.
  const uint32_t packed = static_cast<uint32_t>(static_cast<uint16_t>(PackedDegrees(pitch)) >> 6)
                              << 20 |
                          static_cast<uint32_t>(static_cast<uint16_t>(PackedDegrees(roll)) >> 6);
  // A pitch of -90 is 0xC000, or 0x300 after the shift, so the low word is 0 and the high word
  // 0x3000. A roll of 90 gives 0x0100 in the low word and 0 in the high one.
  key[kFrameHeaderWords] = static_cast<int16_t>(packed & 0xFFFF);
  key[kFrameHeaderWords + 1] = static_cast<int16_t>(packed >> 16);
  return key;
}

}  // namespace

void AddCreatureFigure(LevelDescription& level, const CreatureFigure& figure) {
  // The starting positions in the level's tables are read before anything is appended to them,
  // since the object row written at the end must point at this figure's first entries.
  const auto first_mesh = static_cast<int16_t>(level.mesh_pointers.size());
  for (const CreatureFigureMesh& m : figure.meshes)
    level.AddMesh(SlabMesh(m.low, m.high, m.colour));
  // Counts single values, not links: each link takes four, so a figure of three meshes adds eight.
  // Mesh 0 has no link.
  const auto bone_index = static_cast<int32_t>(level.bones.size());
  for (size_t n = 1; n < figure.meshes.size(); ++n) {
    const CreatureFigureMesh& m = figure.meshes[n];
    level.bones.insert(level.bones.end(), {m.link_flags, m.offset.x, m.offset.y, m.offset.z});
  }

  const auto anim_base = static_cast<int16_t>(level.anims.size());
  // A byte offset, two for each 16-bit word, unlike the other starts, which are indices.
  const auto frame_offset = static_cast<int32_t>(level.frames.size() * 2);
  std::vector<int16_t> first;
  int16_t frame = 0;
  // Frame numbers run on through the figure's animations. The beast's lengths 2, 2, 6 and 8 give
  // first frames 0, 2, 4 and 10. A length below 1 counts as 1, and the main loop must clamp the
  // same way or its last frames would overlap the next animation.
  for (const CreatureFigureAnim& a : figure.anims) {
    first.push_back(frame);
    frame = static_cast<int16_t>(frame + std::max<int16_t>(a.frames, 1));
  }
  // Where several animations share a state the first one wins, so a later one is never the target
  // of a change made here.
  const auto anim_in_state = [&](int16_t state) {
    for (size_t a = 0; a < figure.anims.size(); ++a) {
      if (figure.anims[a].state == state) return static_cast<int>(a);
    }
    return -1;
  };

  // Built once, because every keyframe without a fall is this same pose.
  const std::vector<int16_t> standing = FigureKey(figure, 0, 0);

  for (size_t a = 0; a < figure.anims.size(); ++a) {
    const CreatureFigureAnim& part = figure.anims[a];
    const auto length = std::max<int16_t>(part.frames, 1);
    Anim anim{};
    anim.frame_base = static_cast<int32_t>(level.frames.size() * 2);
    anim.interval = 1;
    anim.state = part.state;
    // Speed is 16.16 fixed point: 20 units a frame is stored as 1310720.
    anim.speed = part.speed * 65536;
    anim.first_frame = first[a];
    anim.last_frame = static_cast<int16_t>(first[a] + length - 1);
    anim.next_anim = static_cast<int16_t>(anim_base + part.next);
    // The index is not checked, so next must name an animation of this figure.
    anim.next_frame = first[static_cast<size_t>(part.next)];
    // A death ends on its last frame and stays there: the body lies where it fell.
    if (part.deactivates && part.next == static_cast<int>(a)) anim.next_frame = anim.last_frame;
    // Both starts are taken before this animation adds its own changes and command, so that its
    // entries follow on from them.
    anim.first_change = static_cast<int16_t>(level.changes.size());
    anim.first_command = static_cast<int16_t>(level.commands.size());
    for (const int16_t goal : part.goals) {
      const int to = anim_in_state(goal);
      // A goal no animation of the figure has is dropped without being counted, which keeps
      // change_count equal to the rows written.
      if (to < 0) continue;
      // The change holds the index of its single range, so it must be pushed before that range is.
      // For the beast's stand going to walk, the range covers frames 0 to 2 and leads to frame 2
      // of animation anim_base + 1.
      level.changes.push_back({goal, 1, static_cast<int16_t>(level.ranges.size())});
      // One frame past the last too: the step that wraps the animation round looks there.
      level.ranges.push_back({anim.first_frame, static_cast<int16_t>(anim.last_frame + 1),
                              static_cast<int16_t>(anim_base + to),
                              first[static_cast<size_t>(to)]});
      ++anim.change_count;
    }
    if (part.deactivates) {
      level.commands.push_back(kCommandDeactivate);
      anim.command_count = 1;
    }
    // Writes one keyframe more than the length, so the frame after the last, which the change
    // ranges also cover, still has a pose of this animation. Frame numbers do not count it.
    for (int k = 0; k < length + 1; ++k) {
      if (part.fall == Fall{}) {
        level.frames.insert(level.frames.end(), standing.begin(), standing.end());
        continue;
      }
      // Down by the last frame shown; it topples slowly at first, then faster.
      const double along = length > 1 ? std::min(1.0, double(k) / (length - 1)) : 1.0;
      const std::vector<int16_t> key =
          FigureKey(figure, part.fall.pitch * along * along, part.fall.roll * along * along);
      level.frames.insert(level.frames.end(), key.begin(), key.end());
    }
    level.anims.push_back(anim);
  }
  level.objects.push_back(ObjectRecord{figure.object, static_cast<int16_t>(figure.meshes.size()),
                                       first_mesh, bone_index, frame_offset, anim_base});
}

CreatureFigure BeastFigure(int object) {
  CreatureFigure f;
  f.object = object;
  // Offsets add up along the chain: the tail's (0, 50, -800) is taken from the head at (0, -250,
  // 400), which puts it at (0, -200, -400), the rear end of the body.
  f.meshes = {
      {{-150, -300, -400}, {150, -100, 400}, 40},
      {{-80, -80, 0}, {80, 80, 200}, 44, kBoneRotateY, {0, -250, 400}},
      {{-30, -30, -300}, {30, 30, 0}, 48, 0, {0, 50, -800}},
  };
  // Fields here run state, frames, speed, next, while KindAnim puts speed before frames; rows
  // cannot be copied between the two.
  f.anims = {
      {kBeastStand, 2, 0, 0, {kBeastWalk, kBeastBite, kBeastDeath}},
      {kBeastWalk, 2, kBeastWalkSpeed, 1, {kBeastStand, kBeastBite, kBeastDeath}},
      {kBeastBite, 6, 0, 0, {kBeastDeath}},
      {kBeastDeath, 8, 0, kBeastDeathAnim, {}, true},
  };
  return f;
}

CreatureFigure KindFigure(int object, int mesh_count, const std::vector<KindAnim>& anims) {
  CreatureFigure f;
  f.object = object;
  f.meshes.push_back({{-120, -200, -200}, {120, 0, 200}, 40});
  for (int k = 1; k < mesh_count; ++k) {
    f.meshes.push_back(
        {{-40, -40, -40}, {40, 0, 40}, static_cast<int16_t>(44 + k % 8), 0, {0, -20, 0}});
  }
  // The distinct states in order of appearance, so that a state used by several animations is
  // offered as a goal once.
  std::vector<int16_t> states;
  for (const KindAnim& a : anims) {
    if (std::find(states.begin(), states.end(), a.state) == states.end())
      states.push_back(a.state);
  }
  for (size_t n = 0; n < anims.size(); ++n) {
    const KindAnim& a = anims[n];
    CreatureFigureAnim part;
    part.state = a.state;
    part.speed = a.speed;
    // Deaths are stretched to at least 8 frames; other lengths pass unchanged.
    part.frames = a.dies ? std::max<int16_t>(a.frames, 8) : a.frames;
    part.next = a.next < 0 ? static_cast<int>(n) : a.next;
    part.deactivates = a.dies;
    part.fall = a.fall;
    if (!a.dies) {
      // An animation's own state is left out, and a death gets no goals at all, so nothing leads
      // out of it.
      for (const int16_t s : states) {
        if (s != a.state) part.goals.push_back(s);
      }
    }
    f.anims.push_back(part);
  }
  return f;
}

CreatureFigure PlacedFigure(int object, int mesh_count, const std::vector<PlacedMesh>& parts,
                            const std::vector<KindAnim>& anims, int turning) {
  // KindFigure supplies the animations and default colours; boxes, offsets and link flags are all
  // replaced below. mesh_count must be at least 1, as the first placed mesh is read without a
  // check.
  CreatureFigure f = KindFigure(object, mesh_count, anims);
  const ShortVector centre = parts.empty() ? ShortVector{} : parts.front().origin;
  // Colour 0 means keep the colour KindFigure gave. With no parts, the small boxes gather at the
  // figure's origin.
  std::vector<PlacedMesh> placed(static_cast<size_t>(mesh_count),
                                 PlacedMesh{0, centre, {-8, -8, -8}, {8, 8, 8}, 0});
  for (const PlacedMesh& part : parts) {
    // Parts go by mesh number, so their order does not matter. A number out of range is ignored,
    // and a repeated one takes the last part.
    if (part.mesh >= 0 && part.mesh < mesh_count) placed[static_cast<size_t>(part.mesh)] = part;
  }
  // The links are a chain, each from the mesh before, so an origin is the sum of the offsets.
  for (size_t n = 0; n < placed.size(); ++n) {
    const PlacedMesh& m = placed[n];
    CreatureFigureMesh& out = f.meshes[n];
    out.low = m.low;
    out.high = m.high;
    if (m.colour != 0) out.colour = m.colour;
    if (n == 0) {
      out.offset = {};
      continue;
    }
    const ShortVector& before = placed[n - 1].origin;
    out.offset = {static_cast<int16_t>(m.origin.x - before.x),
                  static_cast<int16_t>(m.origin.y - before.y),
                  static_cast<int16_t>(m.origin.z - before.z)};
    // Link n - 1 carries mesh n and, through the chain, the meshes after it. A turning of -1 would
    // match only mesh 0, which has already been skipped.
    out.link_flags = static_cast<int>(n) - 1 == turning ? kBoneRotateY : 0;
  }
  // The root's offset is where the first mesh stands: the frames carry none, so mesh 0 is
  // drawn at the item's origin and its box is moved there instead.
  CreatureFigureMesh& root = f.meshes.front();
  const ShortVector& o = placed.front().origin;
  root.low = {static_cast<int16_t>(root.low.x + o.x), static_cast<int16_t>(root.low.y + o.y),
              static_cast<int16_t>(root.low.z + o.z)};
  root.high = {static_cast<int16_t>(root.high.x + o.x), static_cast<int16_t>(root.high.y + o.y),
               static_cast<int16_t>(root.high.z + o.z)};
  if (f.meshes.size() > 1) {
    // This offset was measured from the root's origin, which has now moved into the root's box, so
    // it is added back. For the hunting beast (-90, 120, 300) becomes (-90, -260, 300), mesh 1's
    // own origin; later links need no change.
    ShortVector& first = f.meshes[1].offset;
    first = {static_cast<int16_t>(first.x + o.x), static_cast<int16_t>(first.y + o.y),
             static_cast<int16_t>(first.z + o.z)};
  }
  return f;
}

CreatureFigure HuntingBeastFigure(int object, int16_t hide, int16_t dark) {
  // Legs reach from -260 down 260 and paws from -20 down 20, so both end at y = 0, the floor the
  // figure stands on.
  const auto leg = [hide](int mesh, int16_t x, int16_t z) {
    return PlacedMesh{mesh, {x, -260, z}, {-45, 0, -45}, {45, 260, 45}, hide};
  };
  const auto paw = [dark](int mesh, int16_t x, int16_t z) {
    return PlacedMesh{mesh, {x, -20, z}, {-50, 0, -20}, {50, 20, 90}, dark};
  };
  const std::vector<PlacedMesh> parts = {
      {0, {0, -380, 0}, {-140, -110, -420}, {140, 120, 420}, hide},
      leg(1, -90, 300),
      leg(2, 90, 300),
      leg(3, -90, -300),
      leg(4, 90, -300),
      paw(5, -90, 300),
      paw(6, 90, 300),
      {18, {0, -420, -420}, {-25, -25, -380}, {25, 25, 0}, dark},
      {19, {0, -450, 360}, {-70, -90, 0}, {70, 70, 120}, hide},
      {20, {0, -480, 480}, {-70, -90, 0}, {70, 70, 80}, dark},
      {21, {0, -520, 560}, {-90, -80, 0}, {90, 90, 220}, hide},
  };
  // These are state numbers, not positions in the list below: kDeath is 5, but its animations are
  // 7 and 8. A change to kDeath picks animation 7.
  constexpr int16_t kStand = 1, kPace = 2, kRun = 3, kClaw = 4, kDeath = 5, kRoar = 6, kBite = 7;
  // The claw is a lunge; attacks last a second, then stand.
  const std::vector<KindAnim> anims = {
      {kStand},
      {kPace, 12},
      {kRun, 30},
      {kClaw, 15, 30, 0},
      {kRoar, 0, 20, 0},
      {kBite, 0, 30, 0},
      {kStand},
      {kDeath, 0, 12, -1, true, kOnItsSide},
      {kDeath, 0, 12, -1, true, kOnItsOtherSide},
  };
  return PlacedFigure(object, 22, parts, anims, 19);
}

CreatureFigure SingleGunmanFigure(int object, const GunmanColours& c) {
  // A limb hangs down from its joint, so y plus length should meet the next part: -430 + 215 =
  // -215 at the knee, -215 + 195 = -20 at the foot.
  const auto limb = [](int mesh, int16_t x, int16_t y, int16_t length, int16_t thick,
                       int16_t colour) {
    return PlacedMesh{mesh,
                      {x, y, 0},
                      {static_cast<int16_t>(-thick), 0, static_cast<int16_t>(-thick)},
                      {thick, length, thick},
                      colour};
  };
  const std::vector<PlacedMesh> parts = {
      {0, {0, -450, 0}, {-75, -40, -50}, {75, 40, 50}, c.trousers},
      limb(1, -40, -430, 215, 38, c.trousers),
      limb(2, -40, -215, 195, 32, c.trousers),
      {3, {-40, -20, 0}, {-32, 0, -30}, {32, 20, 80}, c.gun},
      limb(4, 40, -430, 215, 38, c.trousers),
      limb(5, 40, -215, 195, 32, c.trousers),
      {6, {40, -20, 0}, {-32, 0, -30}, {32, 20, 80}, c.gun},
      {7, {0, -480, 0}, {-90, -250, -55}, {90, 0, 55}, c.shirt},
      {8, {0, -735, 0}, {-50, -120, -55}, {50, 0, 60}, c.skin},
      limb(9, 120, -715, 150, 28, c.shirt),
      limb(10, 120, -565, 130, 25, c.skin),
      {11, {120, -435, 0}, {-25, 0, -25}, {25, 45, 25}, c.skin},
      limb(12, -120, -715, 150, 28, c.shirt),
      limb(13, -120, -565, 130, 25, c.skin),
      {14, {-120, -435, 0}, {-22, 0, -22}, {22, 120, 110}, c.gun},
  };
  constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kAim = 4, kDeath = 5, kWait = 6, kShoot = 7;
  // The shot returns to animation 3, the aim. Spare stands then fill places 6 to 14, so that the
  // death lands at 15.
  std::vector<KindAnim> anims = {{kStand}, {kWalk, 15},        {kRun, 40},
                                 {kAim},   {kShoot, 0, 45, 3}, {kWait, 0, 20}};
  while (anims.size() < 15) anims.push_back({kStand});
  // He faces whoever shot him, so he falls toward them, clear of the wall behind him.
  anims.push_back({kDeath, 0, 12, -1, true, kOnItsFace});
  // Turning link 6 turns the chest, mesh 7, and with it the head and arms chained after it.
  return PlacedFigure(object, 15, parts, anims, 6);
}

CreatureFigure GiantBossFigure() {
  constexpr int16_t kTurnFrames = 24;
  // The first field is the state, and the place in the list is the animation number. They part at
  // the end: state 11 is animation 9, while state 10, the death, is animation 13 after the filler
  // stands.
  std::vector<KindAnim> anims = {
      {1},
      {2, 0, kTurnFrames},
      {3, 0, kTurnFrames},
      {4, 0, 12, 0},
      {5, 0, 12, 0},
      {6, 0, 12, 0},
      {7, kGiantWalkSpeed, 8},
      {8, 0, 6},
      {9, 0, 2},
      {11, 0, 30},
  };
  while (anims.size() < 13) anims.push_back({1});
  // Over on its side: its arms reach forward, and on its face or back it would lie propped
  // up on them.
  anims.push_back({10, 0, 12, -1, true, kOnItsSide});
  return KindFigure(kGiantBossObject, 26, anims);
}

CreatureFigure FlyingBossFigure() {
  // These two are animation indices, whereas the 8 in the goals below is a state, held by
  // animation 7. The fall, in state 9, is animation 8.
  constexpr int kLieAnim = 4;
  constexpr int kFallAnim = 8;
  CreatureFigure f = KindFigure(kFlyingBossObject, 8,
                                {{1},
                                 {2, 40, 4},
                                 {3, 24, 8},
                                 {4},
                                 {5, 0, 4},
                                 {6, 0, 6, 0},
                                 {7, 0, 4},
                                 {8},
                                 {9, 0, 8, kLieAnim}});
  // Replaces the goals KindFigure gave, which would have let the lie go to any other state.
  f.anims[kLieAnim].goals = {8};
  // Without goals the fall cannot be cut short: it plays its 8 frames and goes on to the lie.
  f.anims[kFallAnim].goals.clear();
  return f;
}

CreatureFigure HeldPlayerFigure() {
  // With a single state there are no goals to add, so the animation repeats its 30 frames.
  return KindFigure(5, 15, {{46, 0, 30}});
}

}  // namespace tools
