#include "tools/trap_figures.h"

#include <algorithm>

#include "tools/object_figures.h"

namespace tools {

namespace {

// Colours of the demo palette: hue x 32 + brightness.
constexpr int16_t kStone = 0 * 32 + 14, kSteel = 0 * 32 + 24, kRust = 1 * 32 + 14,
                  kGlow = 7 * 32 + 30;

int16_t Between(int16_t a, int16_t b, int step, int steps) {
  return static_cast<int16_t>(a + (b - a) * step / std::max(1, steps));
}

// Bounds of mesh 0 moved by the root offset.
std::vector<int16_t> FrameWordsOf(const ObjectMesh& root, ShortVector at, int meshes,
                                  int16_t turn) {
  ShortVector low{INT16_MAX, INT16_MAX, INT16_MAX}, high{INT16_MIN, INT16_MIN, INT16_MIN};
  for (const ShortVector& v : root.vertices) {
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
    anim.next_frame = first[static_cast<size_t>(part.next)];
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
      const auto turn = static_cast<int16_t>(part.turn * step / std::max(1, steps));
      const std::vector<int16_t> words = FrameWordsOf(figure.meshes[0], at, meshes, turn);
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

StateFigure SwingingBladeFigure(int object) {
  FigureAnim swing = Move(2, 40, 1, {{0, 0}});
  swing.from = {-400, 0, 0};
  swing.to = {400, 0, 0};
  return Figure(object, Box({-40, -1500, -300}, {40, -200, 300}, kSteel),
                {Rest(0, 0, {{2, 1}}), swing});
}

StateFigure SpikesFigure(int object) {
  return Figure(object, Box({-480, -200, -480}, {480, 0, 480}, kSteel), {Rest(0, 0)});
}

StateFigure RollingBallFigure(int object) {
  FigureAnim roll = Move(1, 30, 1);
  roll.speed = 48;
  return Figure(object, Box({-480, -1000, -480}, {480, 0, 480}, kStone),
                {Rest(0, 0, {{1, 1}}), roll});
}

StateFigure DartFigure(int object) {
  FigureAnim fly = Move(0, 10, 0);
  // Darts fly out of the wall the emitter faces.
  fly.speed = -200;
  return Figure(object, Box({-8, -8, -60}, {8, 8, 60}, kRust), {fly});
}

StateFigure DartEmitterFigure(int object) {
  return Figure(object, Box({-60, -560, 440}, {60, -460, 512}, kRust),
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
