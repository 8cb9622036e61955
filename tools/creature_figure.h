// Creature figures for our levels: box meshes on a skeleton, one animation per state with
// the state changes a creature's state machine asks for, and a death that ends with the
// creature deactivated.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/level_writer.h"

namespace tools {

// How a death lays the body down: the turn of the whole figure about its feet at the end of
// the animation, in degrees (a pitch tips the top toward -z for a positive turn, a roll
// toward +x). The turn grows over the frames, faster as it goes, and the figure keeps its
// lowest point on the floor throughout.
struct Fall {
  int16_t pitch = 0, roll = 0;
  bool operator==(const Fall&) const = default;
};
inline constexpr Fall kOnItsFace{-90, 0};
inline constexpr Fall kOnItsSide{0, 90};
inline constexpr Fall kOnItsOtherSide{0, -90};

struct CreatureFigureAnim {
  int16_t state = 0;
  int16_t frames = 2;  // a rest lasts two, so a change looked for one frame on still finds it
  int16_t speed = 0;   // world units a frame along the heading
  int next = 0;        // the animation that follows, counted from the figure's first
  // Goal states that leave this animation, each for the figure's first animation in that
  // state, from any of its frames.
  std::vector<int16_t> goals;
  bool deactivates = false;  // ends with the deactivate command
  Fall fall{};               // a death's fall; none keeps the figure standing
};

struct CreatureFigureMesh {
  ShortVector low, high;  // the box, in the mesh's own space
  int16_t colour = 0;
  // How the mesh hangs from the one before it: link flags and offset (ignored for mesh 0).
  int32_t link_flags = 0;
  ShortVector offset{};
};

struct CreatureFigure {
  int object = 0;
  std::vector<CreatureFigureMesh> meshes;
  std::vector<CreatureFigureAnim> anims;
};

// Appends the figure's meshes, skeleton, animations and object row. Every keyframe has the
// posed meshes' bounds; only a falling death turns the figure (at its root).
void AddCreatureFigure(LevelDescription& level, const CreatureFigure& figure);

// A four-legged beast: a body, a head on a neck that turns about y (the head rotation of its
// AI record), and a tail. Animations: 0 stand (state 1), 1 walk (state 2, 20 a frame), 2 bite
// (state 3, back to the stand), 3 death (state 4, 8 frames, ending deactivated). Stand and
// walk lead to each other and to the bite; any of them to the death.
inline constexpr int16_t kBeastStand = 1;
inline constexpr int16_t kBeastWalk = 2;
inline constexpr int16_t kBeastBite = 3;
inline constexpr int16_t kBeastDeath = 4;
inline constexpr int kBeastDeathAnim = 3;
inline constexpr int16_t kBeastWalkSpeed = 20;
CreatureFigure BeastFigure(int object);

// One animation of a kind's figure, in the order the kind's code counts them from its first.
struct KindAnim {
  int16_t state = 0;
  int16_t speed = 0;
  int16_t frames = 2;
  int next = -1;      // -1: itself
  bool dies = false;  // a death: ends deactivated and leads nowhere
  Fall fall{};        // how a death lays the body down (a container's burst stays put)
};

// A figure for any creature kind: `mesh_count` boxes hanging in a column (so the kind's
// touch meshes and joint points all exist), and the animations given. Every animation but a
// death leads to the first animation of each other state, deaths included (a container's
// burst is one).
CreatureFigure KindFigure(int object, int mesh_count, const std::vector<KindAnim>& anims);

// A mesh of a placed figure: its origin in the figure's space (y up is negative) and the
// box about that origin.
struct PlacedMesh {
  int mesh;
  ShortVector origin;
  ShortVector low, high;
  int16_t colour;
};

// KindFigure's animations on a body of `mesh_count` meshes placed where `parts` say; meshes
// no part names are small boxes hidden at the first part's origin. Link `turning` (the mesh
// after it) turns about y with the head rotation of the creature's AI record; -1 none.
CreatureFigure PlacedFigure(int object, int mesh_count, const std::vector<PlacedMesh>& parts,
                            const std::vector<KindAnim>& anims, int turning = -1);

// Figures of two creature kinds for the demo levels, with their animations where the
// kinds' code counts them from the first, in the palette colours given.
// A hunting beast (objects 12-14): stand, pace, run, claw, roar, bite, and its two deaths at
// +7 and +8 (on one side or the other); claws on the front legs (meshes 1, 2, 5, 6), jaws on the
// head (21), the neck (20) turning with the head.
CreatureFigure HuntingBeastFigure(int object, int16_t hide, int16_t dark);
// A single gunman (object 27): stand, walk, run, aim, shoot (a shot in 45 frames), wait, and the
// death at +15 (on his face); the gun in the left hand (mesh 14), the chest (7) turning with the
// head.
struct GunmanColours {
  int16_t skin, shirt, trousers, gun;
};
CreatureFigure SingleGunmanFigure(int object, const GunmanColours& colours);

// The giant boss (object 34): 26 meshes, so its touch meshes 15-25 and 4-25 exist. Animations from its first: 0 stand (state 1), 1 and 2 the
// turns in place left and right (states 2 and 3, 24 frames, so their turning windows fit),
// 3 to 5 the attacks (states 4, 5 and 6, back to the stand), 6 walk (state 7), 7 topple
// (state 8), 8 fall (state 9), 9 the hold (state 11), 13 the death (state 10).
inline constexpr int kGiantBossObject = 34;
inline constexpr int16_t kGiantWalkSpeed = 24;
CreatureFigure GiantBossFigure();

// The flying boss (object 33): 8 meshes, the gun on mesh 4. Animations: 0 stand (1), 1 fly (2), 2 run (3), 3 aim (4), 4 lie (5, and from it
// only the rise to state 8), 5 volley (6, back to the stand), 6 land (7), 7 shoot stance (8),
// 8 fall (9, played out into the lie).
inline constexpr int kFlyingBossObject = 33;
CreatureFigure FlyingBossFigure();

// The alternate body's object (5) with one animation in the player's held death (state 46),
// on the player's fifteen meshes: the giant boss's kill plays it.
CreatureFigure HeldPlayerFigure();

}  // namespace tools
