#include "tools/object_figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tools {

namespace {

struct Corners {
  ShortVector low, high;
};

Corners MeshCorners(const ObjectMesh& mesh) {
  Corners c{{INT16_MAX, INT16_MAX, INT16_MAX}, {INT16_MIN, INT16_MIN, INT16_MIN}};
  for (const ShortVector& v : mesh.vertices) {
    c.low = {std::min(c.low.x, v.x), std::min(c.low.y, v.y), std::min(c.low.z, v.z)};
    c.high = {std::max(c.high.x, v.x), std::max(c.high.y, v.y), std::max(c.high.z, v.z)};
  }
  return c;
}

int16_t Between(int16_t a, int16_t b, int step, int steps) {
  return static_cast<int16_t>(a + (b - a) * step / std::max(1, steps));
}

// A keyframe of the mesh moved by the offset, unturned, its bounds following it.
std::vector<int16_t> KeyFrame(const Corners& c, ShortVector at) {
  const auto add = [](int16_t a, int16_t b) { return static_cast<int16_t>(a + b); };
  return {add(c.low.x, at.x),
          add(c.high.x, at.x),
          add(c.low.y, at.y),
          add(c.high.y, at.y),
          add(c.low.z, at.z),
          add(c.high.z, at.z),
          at.x,
          at.y,
          at.z,
          0,
          0,
          0};
}

}  // namespace

ObjectMesh SlabMesh(ShortVector low, ShortVector high, int16_t colour) {
  ObjectMesh mesh;
  mesh.centre = {static_cast<int16_t>((low.x + high.x) / 2),
                 static_cast<int16_t>((low.y + high.y) / 2),
                 static_cast<int16_t>((low.z + high.z) / 2)};
  const int dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
  mesh.radius = static_cast<int16_t>(std::sqrt(double(dx * dx + dy * dy + dz * dz)) / 2);
  for (int i = 0; i < 8; ++i) {
    mesh.vertices.push_back(
        {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
    mesh.shades.push_back(static_cast<int16_t>(i & 2 ? 5000 : 3600));
  }
  mesh.coloured_quads = {
      {{0, 1, 3, 2}, colour}, {{4, 6, 7, 5}, colour}, {{0, 2, 6, 4}, colour},
      {{1, 5, 7, 3}, colour}, {{0, 4, 5, 1}, colour}, {{2, 3, 7, 6}, colour},
  };
  return mesh;
}

ObjectMesh LitSlabMesh(ShortVector low, ShortVector high, int16_t colour) {
  ObjectMesh mesh = SlabMesh(low, high, colour);
  mesh.shades.clear();
  constexpr int16_t n =
      9459;  // 16384 / sqrt(3): each corner's normal points out along its diagonal
  for (int i = 0; i < 8; ++i) {
    mesh.normals.push_back({static_cast<int16_t>(i & 1 ? n : -n),
                            static_cast<int16_t>(i & 2 ? n : -n),
                            static_cast<int16_t>(i & 4 ? n : -n)});
  }
  return mesh;
}

void AddTwoStateFigure(LevelDescription& level, const TwoStateFigure& figure) {
  const auto first_mesh = static_cast<int16_t>(level.mesh_pointers.size());
  level.AddMesh(figure.mesh);
  const Corners corners = MeshCorners(figure.mesh);
  const auto anim_base = static_cast<int16_t>(level.anims.size());
  const auto frame_offset = static_cast<int32_t>(level.frames.size() * 2);
  const int16_t moves = figure.move_frames;

  struct Part {
    int16_t state;
    ShortVector from, to;
    int16_t frames;  // 0 for a rest
    int16_t next;    // animation after this one, from the base
    int16_t goal;    // the goal that leaves a rest, -1 none
  };
  const Part parts[4] = {
      {figure.first_state, figure.first_offset, figure.first_offset, 0, 0, figure.second_state},
      {figure.second_state, figure.first_offset, figure.second_offset, moves, 2, -1},
      {figure.second_state, figure.second_offset, figure.second_offset, 0, 2, figure.first_state},
      {figure.first_state, figure.second_offset, figure.first_offset, moves, 0, -1},
  };
  // A rest lasts two frames, so the frame a state change is looked for at (one past the
  // current) still lies inside it. Frame numbers run on through the set.
  const auto length = [](const Part& part) { return part.frames > 0 ? part.frames : 2; };
  int16_t first[4];
  int16_t frame = 0;
  for (int a = 0; a < 4; ++a) {
    first[a] = frame;
    frame = static_cast<int16_t>(frame + length(parts[a]));
  }
  for (int a = 0; a < 4; ++a) {
    const Part& part = parts[a];
    const auto last = static_cast<int16_t>(first[a] + length(part) - 1);
    Anim anim{};
    anim.frame_base = static_cast<int32_t>(level.frames.size() * 2);
    anim.interval = 1;
    anim.state = part.state;
    anim.first_frame = first[a];
    anim.last_frame = last;
    anim.next_anim = static_cast<int16_t>(anim_base + part.next);
    anim.next_frame = first[part.next];
    anim.first_change = static_cast<int16_t>(level.changes.size());
    anim.first_command = static_cast<int16_t>(level.commands.size());
    if (part.goal >= 0) {
      const int16_t to = static_cast<int16_t>(a + 1);
      level.changes.push_back({part.goal, 1, static_cast<int16_t>(level.ranges.size())});
      level.ranges.push_back({first[a], last, static_cast<int16_t>(anim_base + to), first[to]});
      anim.change_count = 1;
    }
    if (part.frames > 0 && figure.moves_deactivate) {
      level.commands.push_back(kCommandDeactivate);
      anim.command_count = 1;
    }
    // One keyframe per frame and one past the last.
    const int keys = last - first[a] + 2;
    for (int k = 0; k < keys; ++k) {
      const int step = std::min<int>(k, part.frames);
      const ShortVector at{Between(part.from.x, part.to.x, step, part.frames),
                           Between(part.from.y, part.to.y, step, part.frames),
                           Between(part.from.z, part.to.z, step, part.frames)};
      const std::vector<int16_t> words = KeyFrame(corners, at);
      level.frames.insert(level.frames.end(), words.begin(), words.end());
    }
    level.anims.push_back(anim);
  }
  level.objects.push_back(ObjectRecord{figure.object, 1, first_mesh,
                                       static_cast<int32_t>(level.bones.size()), frame_offset,
                                       anim_base});
}

namespace {

// One move of a travelling block: the goal that starts it from rest `from`, the state it
// runs in, the rest it ends in and the direction it carries the item.
struct BlockMove {
  int16_t goal, state;
  int from, to;
  int16_t direction;  // 1 ahead, -1 back
};

constexpr int16_t kBlockMoveFrames = 60;
// 17 units a frame for 60 frames and the last 4 units when the move ends: a whole square,
// in step with the player's push.
constexpr int16_t kBlockMoveSpeed = 17;

void AddTravellingFigure(LevelDescription& level, int object, const ObjectMesh& mesh,
                         const std::vector<int16_t>& rests, const std::vector<BlockMove>& moves) {
  const auto first_mesh = static_cast<int16_t>(level.mesh_pointers.size());
  level.AddMesh(mesh);
  const std::vector<int16_t> key = KeyFrame(MeshCorners(mesh), {});
  const auto anim_base = static_cast<int16_t>(level.anims.size());
  const auto frame_offset = static_cast<int32_t>(level.frames.size() * 2);

  // Rests first, then moves; a rest lasts two frames so that the frame a change is looked
  // for at still lies inside it.
  const auto count = static_cast<int>(rests.size() + moves.size());
  std::vector<int16_t> first(static_cast<size_t>(count));
  int16_t frame = 0;
  for (int a = 0; a < count; ++a) {
    first[static_cast<size_t>(a)] = frame;
    frame =
        static_cast<int16_t>(frame + (a < static_cast<int>(rests.size()) ? 2 : kBlockMoveFrames));
  }
  const auto move_anim = [&](size_t m) { return static_cast<int>(rests.size() + m); };

  for (int a = 0; a < count; ++a) {
    const bool rest = a < static_cast<int>(rests.size());
    const BlockMove* move = rest ? nullptr : &moves[static_cast<size_t>(a) - rests.size()];
    const int16_t length = rest ? 2 : kBlockMoveFrames;
    const int next = rest ? a : move->to;
    Anim anim{};
    anim.frame_base = static_cast<int32_t>(level.frames.size() * 2);
    anim.interval = 1;
    anim.state = rest ? rests[static_cast<size_t>(a)] : move->state;
    anim.speed = rest ? 0 : move->direction * kBlockMoveSpeed * 65536;
    anim.first_frame = first[static_cast<size_t>(a)];
    anim.last_frame = static_cast<int16_t>(anim.first_frame + length - 1);
    anim.next_anim = static_cast<int16_t>(anim_base + next);
    anim.next_frame = first[static_cast<size_t>(next)];
    anim.first_change = static_cast<int16_t>(level.changes.size());
    anim.first_command = static_cast<int16_t>(level.commands.size());
    if (rest) {
      for (size_t m = 0; m < moves.size(); ++m) {
        if (moves[m].from != a) continue;
        const int to = move_anim(m);
        level.changes.push_back({moves[m].goal, 1, static_cast<int16_t>(level.ranges.size())});
        // The step that wraps a rest round reads one frame past its last: a goal given
        // only once must still be taken there.
        level.ranges.push_back({anim.first_frame, static_cast<int16_t>(anim.last_frame + 1),
                                static_cast<int16_t>(anim_base + to),
                                first[static_cast<size_t>(to)]});
        ++anim.change_count;
      }
    } else {
      const auto rest_of_square =
          static_cast<int16_t>(move->direction * (1024 - kBlockMoveSpeed * kBlockMoveFrames));
      level.commands.insert(level.commands.end(),
                            {kCommandSetPosition, 0, 0, rest_of_square, kCommandDeactivate});
      anim.command_count = 2;
    }
    for (int k = 0; k <= length; ++k)
      level.frames.insert(level.frames.end(), key.begin(), key.end());
    level.anims.push_back(anim);
  }
  level.objects.push_back(ObjectRecord{
      object, 1, first_mesh, static_cast<int32_t>(level.bones.size()), frame_offset, anim_base});
}

}  // namespace

void AddMovableBlockFigure(LevelDescription& level, int object) {
  AddTravellingFigure(level, object, SlabMesh({-512, -1024, -512}, {512, 0, 512}, 116), {1},
                      {{2, 2, 0, 0, 1}, {3, 3, 0, 0, -1}});
}

void AddRaisingBlockFigure(LevelDescription& level, int object) {
  AddTravellingFigure(level, object, SlabMesh({-512, -2048, -512}, {512, 0, 512}, 48), {0, 1},
                      {{1, 2, 0, 1, 1}, {0, 2, 1, 0, -1}});
}

TwoStateFigure DoorFigure(int object) {
  TwoStateFigure figure;
  figure.object = object;
  figure.mesh = SlabMesh({-512, -1024, -512}, {512, 0, -448}, 12);
  figure.first_state = 0;
  figure.second_state = 1;
  figure.second_offset = {0, -1024, 0};
  figure.move_frames = 24;
  return figure;
}

TwoStateFigure SwitchFigure(int object) {
  TwoStateFigure figure;
  figure.object = object;
  // A handle big and bright enough to be seen across a hall.
  figure.mesh = SlabMesh({-80, -320, 432}, {80, 0, 512}, 7 * 32 + 29);
  figure.first_state = 1;
  figure.second_state = 0;
  figure.first_offset = {0, -640, 0};
  figure.second_offset = {0, -480, 0};
  figure.move_frames = 20;
  figure.moves_deactivate = true;
  return figure;
}

TwoStateFigure KeyholeFigure(int object) {
  TwoStateFigure figure;
  figure.object = object;
  // A bright plate round the hole, at the height of the hands.
  figure.mesh = SlabMesh({-160, -880, 464}, {160, -440, 512}, 7 * 32 + 28);
  return figure;
}

TwoStateFigure PuzzleHoleFigure(int object, bool filled) {
  TwoStateFigure figure;
  figure.object = object;
  figure.mesh = filled ? SlabMesh({-120, -720, 400}, {120, -480, 512}, 7 * 32 + 28)
                       : SlabMesh({-160, -760, 448}, {160, -440, 512}, 0 * 32 + 10);
  return figure;
}

void AddPickupSprite(LevelDescription& level, int object, int16_t sprite) {
  level.sprite_sequences.push_back(SpriteSequenceRecord{object, -1, sprite});
}

}  // namespace tools
