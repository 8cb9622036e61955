// The trap figures look like what they are: a round ball that turns once for each
// circumference it rolls, spikes that come to points, a blade whose edge swings to and fro
// across the way at a player's height; and every face of their meshes is seen from outside.
#include "tools/trap_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/object_figures.h"
#include "world/traps/traps.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Figure {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::StateFigure figure;
  explicit Figure(tools::StateFigure f) : figure(std::move(f)) {
    tools::AddStateFigure(level, figure);
  }
  const Anim& anim(int n) const { return level.anims[level.objects.back().anim_index + n]; }
  // Word w of a keyframe of an animation (frames counted from the animation's first).
  int16_t word(int n, int frame, int w) const {
    const Anim& a = anim(n);
    const size_t size = 10 + 2 * figure.meshes.size();
    return level.frames[static_cast<size_t>(a.frame_base / 2) + size * frame + w];
  }
  // Mesh 1's turn about x in a keyframe, radians.
  double turn(int n, int frame) const {
    const auto packed = static_cast<uint32_t>(static_cast<uint16_t>(word(n, frame, 12))) |
                        static_cast<uint32_t>(static_cast<uint16_t>(word(n, frame, 13))) << 16;
    const int x = static_cast<int>(packed >> 20 & 1023);
    return 2 * kPi * (x >= 512 ? x - 1024 : x) / 1024;
  }
};

// Seen from outside, the first two edges of a face turn so that their cross product points
// inward, as in the box meshes the game is known to draw.
void FacesSeenFromOutside(const tools::ObjectMesh& mesh, const ShortVector& inside) {
  const auto check = [&](const int16_t* v, int n) {
    // Newell's normal, which points the way the first two edges' cross product does on a
    // flat face and survives two corners in one place.
    double nx = 0, ny = 0, nz = 0, mx = 0, my = 0, mz = 0;
    for (int i = 0; i < n; ++i) {
      const auto& a = mesh.vertices[v[i]];
      const auto& b = mesh.vertices[v[(i + 1) % n]];
      nx += double(a.y - b.y) * (a.z + b.z);
      ny += double(a.z - b.z) * (a.x + b.x);
      nz += double(a.x - b.x) * (a.y + b.y);
    }
    for (int i = 0; i < n; ++i) {
      mx += mesh.vertices[v[i]].x / double(n);
      my += mesh.vertices[v[i]].y / double(n);
      mz += mesh.vertices[v[i]].z / double(n);
    }
    EXPECT_LT(nx * (mx - inside.x) + ny * (my - inside.y) + nz * (mz - inside.z), 0);
  };
  for (const auto& q : mesh.coloured_quads) check(q.vertex, 4);
  for (const auto& t : mesh.coloured_triangles) check(t.vertex, 3);
}

TEST(TrapFigures, TheBoxWindingIsTheOneTheFiguresUse) {
  FacesSeenFromOutside(tools::SlabMesh({-100, -100, -100}, {100, 100, 100}, 7), {0, 0, 0});
}

TEST(TrapFigures, TheBallIsRoundAndRollsOnceRoundPerCircumference) {
  const Figure ball(tools::RollingBallFigure(kRollingBallObject));
  ASSERT_EQ(ball.figure.meshes.size(), 2u);
  const tools::ObjectMesh& mesh = ball.figure.meshes[1];
  ASSERT_GT(mesh.vertices.size(), 40u);
  for (const auto& v : mesh.vertices) {
    EXPECT_NEAR(std::hypot(v.x - mesh.centre.x, v.y - mesh.centre.y, v.z - mesh.centre.z),
                mesh.radius, 1.5);
  }
  std::set<int16_t> colours;
  for (const auto& q : mesh.coloured_quads) colours.insert(q.texture);
  EXPECT_EQ(colours.size(), 2u) << "bands show it turning";
  FacesSeenFromOutside(mesh, mesh.centre);
  // It sits on the floor: its middle one radius up.
  EXPECT_EQ(ball.figure.bones[0].y + mesh.radius, 0);

  const Anim& roll = ball.anim(1);
  EXPECT_EQ(roll.state, 1);
  const int frames = roll.last_frame - roll.first_frame + 1;
  const double travelled = frames * (roll.speed >> 16);
  EXPECT_NEAR(travelled, 2 * kPi * mesh.radius, roll.speed >> 16);
  // Rolling ahead (+z) the top goes ahead: the turn about x falls from 0 through a whole turn.
  EXPECT_EQ(ball.turn(1, 0), 0);
  EXPECT_LT(ball.turn(1, 1), 0);
  EXPECT_NEAR(std::abs(ball.turn(1, frames / 2)), kPi, 0.1) << "half way round";
  EXPECT_LT(ball.turn(1, frames / 2 - 2), 0);
  // The last frame is one step short of a whole turn: the loop back to 0 is seamless.
  EXPECT_NEAR(ball.turn(1, frames - 1), 0, 2 * kPi / 1024 + 1e-9);
  EXPECT_GT(ball.turn(1, frames - 1), 0);
}

TEST(TrapFigures, SpikesComeToPoints) {
  const Figure spikes(tools::SpikesFigure(kSpikesObject));
  const tools::ObjectMesh& mesh = spikes.figure.meshes[0];
  const int16_t top =
      std::min_element(mesh.vertices.begin(), mesh.vertices.end(), [](auto& a, auto& b) {
        return a.y < b.y;
      })->y;
  EXPECT_LE(top, -200) << "tall enough to see";
  // Each tip is one vertex: nine spikes, nine vertices at the top.
  EXPECT_EQ(std::count_if(mesh.vertices.begin(), mesh.vertices.end(),
                          [&](auto& v) { return v.y == top; }),
            9);
  EXPECT_EQ(mesh.coloured_triangles.size(), 36u);
}

TEST(TrapFigures, TheBladeSwingsToAndFroAcrossTheWayAtAPlayersHeight) {
  constexpr int16_t kHang = 2900;
  const Figure blade(tools::SwingingBladeFigure(kSwingingBladeObject, kHang));
  ASSERT_EQ(blade.figure.meshes.size(), 3u);
  for (const auto& m : blade.figure.meshes) {
    ShortVector mid = m.centre;
    FacesSeenFromOutside(m, mid);
  }
  // The two swings chain into each other, both harmful, both leave for the rest on a goal of 0.
  const Anim& out = blade.anim(1);
  const Anim& back = blade.anim(2);
  EXPECT_EQ(out.state, 2);
  EXPECT_EQ(back.state, 2);
  const int16_t base = blade.level.objects.back().anim_index;
  EXPECT_EQ(out.next_anim, base + 2);
  EXPECT_EQ(back.next_anim, base + 1);
  // The middle of the edge, in the item's space, at each frame of the swing out.
  const tools::ObjectMesh& edge = blade.figure.meshes[2];
  const int16_t drop =
      std::max_element(edge.vertices.begin(), edge.vertices.end(), [](auto& a, auto& b) {
        return a.y < b.y;
      })->y;
  const double arm = blade.figure.bones[1].y + drop;
  const int frames = out.last_frame - out.first_frame + 1;
  double lowest = -1e9, north = 0, south = 0, last_z = -1e9;
  for (int f = 0; f < frames; ++f) {
    const double a = blade.turn(1, f);
    EXPECT_EQ(blade.word(1, f, 7), -kHang) << "it hangs from the ceiling";
    const double y = -kHang + arm * std::cos(a), z = arm * std::sin(a);
    EXPECT_GE(z, last_z) << "one way through the swing, frame " << f;
    last_z = z;
    lowest = std::max(lowest, y);
    north = std::min(north, z);
    south = std::max(south, z);
  }
  EXPECT_GT(lowest, -762) << "the edge comes down to a standing player's body";
  EXPECT_LT(lowest, 0) << "and clears the floor";
  EXPECT_LT(north, -1024) << "out past the way's side";
  EXPECT_GT(south, 1024);
  // The swing back retraces it.
  EXPECT_NEAR(blade.turn(2, 0), blade.turn(1, frames - 1), 1e-9);
  EXPECT_NEAR(blade.turn(2, frames - 1), blade.turn(1, 0), 1e-9);
  // The bounds take in the blade at the ends of its swing.
  EXPECT_LE(blade.word(1, 0, 4), north - 512);
  EXPECT_GE(blade.word(1, 0, 5), south + 512);
}

}  // namespace
