#include "tools/demo/demo_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>

#include "base/byte_writer.h"
#include "platform/input.h"
#include "render/text_strings.h"
#include "tools/creature_figure.h"
#include "tools/demo/art.h"
#include "tools/demo/ring_objects.h"
#include "tools/object_figures.h"
#include "tools/player_figure.h"
#include "tools/trap_figures.h"
#include "world/objects/scenery.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace tools::demo {

namespace {

constexpr int16_t kDemoSwitchObject = 55;
constexpr int16_t kDemoDoorObject = 57;
constexpr int16_t kDemoKeyPickup = 129;
constexpr int16_t kDemoScrapPickup = 142;
constexpr int16_t kDemoKeyhole = 137;
constexpr int16_t kDemoBlockObject = 48;
constexpr int16_t kDemoCreatureContainer = 163;
constexpr int16_t kDemoUzisPickup = 87;
constexpr int16_t kDemoUziClipsPickup = 91;
constexpr int16_t kDemoLargeMedipackPickup = 94;
// A container's activation bits: 4 holds the giant boss.
constexpr uint16_t kHoldsGiantBoss = 4 << 9;
// An item's shade that has the renderer light it by its room's lights.
constexpr int16_t kRoomLit = -1;

// Sets up the parts every level shares: textures, palette and depth cue, and the player's
// figure with its animation set and guns.
struct LevelKit {
  LevelDescription level = MinimalLevel();
  TextureAtlas atlas;
  DemoTextures tex{};
  LevelKit() {
    tex = AddDemoTextures(atlas);
    AddPlayerFigure(level);
    AddGunFigures(level);
  }

  DemoLevel Finish(int number, const std::string& file, std::vector<RoomPlan> rooms, int start_room,
                   int start_x, int start_z, uint16_t start_angle) {
    level.texture_pages = atlas.pages();
    level.object_textures = atlas.textures();
    level.palette = DemoPalette();
    level.depth_cue = DemoDepthCue();
    // Every level can open the inventory ring, so every level carries its objects and font.
    AddRingObjects(level);
    AddRingFont(level, Colour(kGold, 31));
    const auto problems = BuildRooms(rooms, level);
    if (!problems.empty()) throw std::logic_error(file + ": " + problems.front());
    const RoomPlan& start = rooms[static_cast<size_t>(start_room)];
    ItemRecord& player = level.items[0];
    player.room = static_cast<int16_t>(start_room);
    player.x = SquareCentreX(start, start_x);
    player.z = SquareCentreZ(start, start_z);
    player.y = start.At(start_x, start_z).floor * kHeightStep;
    player.heading = static_cast<int16_t>(start_angle);
    return DemoLevel{number, file, std::move(level), std::move(rooms)};
  }

  RoomPlan Room(int sx, int sz, int w, int d, int floor, int ceiling, int16_t floor_tex,
                int16_t wall_tex, int16_t ceiling_tex) const {
    RoomPlan r(sx, sz, w, d, floor, ceiling);
    r.floor_texture = floor_tex;
    r.wall_texture = wall_tex;
    r.ceiling_texture = ceiling_tex;
    return r;
  }
};

LightPlan LightOver(const RoomPlan& room, int xi, int zi, int y, int16_t intensity, int falloff) {
  return LightPlan{SquareCentreX(room, xi), y, SquareCentreZ(room, zi), intensity, falloff};
}

// A small hall the title ring's objects are drawn in.
DemoLevel TitleLevel() {
  LevelKit kit;
  RoomPlan hall = kit.Room(1, 1, 4, 4, 0, -8, kit.tex.stone_floor, kit.tex.brick, kit.tex.planks);
  hall.lights = {LightOver(hall, 2, 2, -1500, 3000, 4096)};
  return kit.Finish(20, "data\\title.kvd", {hall}, 0, 1, 1, 0);
}

// The training level: a hall with steps, a low and a high ledge, a slope and a pool over a
// water room, and a side room with a crate through a doorway under a lower ceiling.
DemoLevel TrainingLevel() {
  LevelKit kit;
  const DemoTextures& t = kit.tex;
  RoomPlan hall = kit.Room(1, 1, 8, 12, 0, -12, t.stone_floor, t.brick, t.planks);
  // Steps up along x in the far corner.
  for (int x = 5; x < 8; ++x) hall.Each(x, 4, x, 5, [&](SquarePlan& s) { s.floor = -(x - 4); });
  // A low ledge to vault onto and a high one to climb.
  hall.Each(0, 4, 1, 5, [](SquarePlan& s) { s.floor = -2; });
  hall.Each(0, 0, 0, 1, [&](SquarePlan& s) {
    s.floor = -4;
    s.floor_texture = t.moss;
  });
  // A gentle slope down towards +x.
  hall.Each(5, 0, 6, 1, [&](SquarePlan& s) {
    s.floor = -2;
    s.floor_x_slope = -1;
    s.floor_texture = t.sand;
  });
  hall.Each(7, 0, 7, 1, [](SquarePlan& s) { s.floor = -1; });
  // The pool in the hall's south half: four squares across, so that the eye following a
  // swimmer in its middle stays in the water, a camera's length behind. Level floor all
  // round it.
  hall.Each(2, 7, 5, 10, [](SquarePlan& s) { s.open_below = true; });
  hall.lights = {LightOver(hall, 2, 2, -2500, 3500, 5000), LightOver(hall, 6, 4, -2000, 2500, 3000),
                 LightOver(hall, 4, 8, -2500, 3000, 5000)};

  RoomPlan pool = kit.Room(3, 8, 4, 4, 6, 0, t.water_floor, t.water_wall, t.water_wall);
  pool.water = true;
  pool.ambient = 5200;
  pool.lights = {LightOver(pool, 1, 1, 800, 2000, 4000)};

  RoomPlan annex = kit.Room(9, 1, 4, 5, 0, -8, t.planks, t.metal, t.metal);
  // Only the middle of its west side opens onto the hall.
  annex.At(0, 0).open = false;
  annex.At(0, 4).open = false;
  annex.lights = {LightOver(annex, 2, 2, -1500, 2500, 3000)};

  // A door shuts the annex off at its doorway's middle, opened by a lever on the hall's
  // north wall; the doorway's other squares are walled up.
  annex.At(0, 1).open = false;
  annex.At(0, 3).open = false;
  const auto lever = static_cast<int16_t>(kit.level.items.size());
  const auto door = static_cast<int16_t>(lever + 1);
  AddTwoStateFigure(kit.level, SwitchFigure(kDemoSwitchObject));
  AddTwoStateFigure(kit.level, DoorFigure(kDemoDoorObject));
  const int16_t shade = kit.level.items[0].shade;
  kit.level.items.push_back(ItemRecord{kDemoSwitchObject, 0, SquareCentreX(hall, 3), 0,
                                       SquareCentreZ(hall, 0), static_cast<int16_t>(0x8000), shade,
                                       0});
  kit.level.items.push_back(ItemRecord{kDemoDoorObject, 2, SquareCentreX(annex, 0), 0,
                                       SquareCentreZ(annex, 2), 0x4000, shade, 0});
  SquarePlan& pull = hall.At(3, 0);
  pull.trigger_kind = kTriggerSwitch;
  pull.trigger_setup = TriggerSetupWord(0, false, 0x1f);
  pull.trigger_actions = {{kActionObject, lever}, {kActionObject, door}};

  // Past the door, a crate in line with the doorway to push on to the annex's far wall or
  // pull back.
  AddMovableBlockFigure(kit.level, kDemoBlockObject);
  kit.level.items.push_back(ItemRecord{kDemoBlockObject, 2, SquareCentreX(annex, 2), 0,
                                       SquareCentreZ(annex, 2), 0, shade, 0});

  // The player starts facing south across the hall to the pool, with room behind for the
  // eye, which starts behind a player facing that way.
  return kit.Finish(0, "data\\gym.kvd", {hall, pool, annex}, 0, 3, 2, 0);
}

// A pick-up's sprite: a 64 x 64 tile of the atlas with colour 0 see-through, standing on
// the floor, 320 units across: big enough to be found on a hall's floor.
constexpr int16_t kPickupHalfWidth = 160;
int16_t AddPickupTile(LevelDescription& level, TextureAtlas& atlas, const TilePainter& paint) {
  const TextureAtlas::Slot slot = atlas.AddRaw(paint);
  level.sprite_textures.push_back(SpriteTexture{
      static_cast<uint16_t>(slot.page), static_cast<uint8_t>(slot.u), static_cast<uint8_t>(slot.v),
      64 * 256, 64 * 256, -kPickupHalfWidth, -2 * kPickupHalfWidth, kPickupHalfWidth, 0});
  return static_cast<int16_t>(level.sprite_textures.size() - 1);
}

// A point on square row `zi` of a room whose south side is a wall, a little farther from that
// wall than the player's middle stays when a run ends against it.
constexpr int32_t kPickupFromWall = 128;
int32_t AgainstSouthWall(const RoomPlan& room, int zi) {
  return (room.square_z + zi + 1) * 1024 - kPickupFromWall;
}

// A doorway through a room's first row, which lies in the wall ring of the room it opens
// onto: three squares wide about `middle`, the rest of the row wall, each of its squares the
// trigger of `actions`. Players stop and turn in a doorway, and one a single square across is
// a passage where the eye, kept a quarter square off each wall, passes through a player who
// turns in its middle.
void CutDoorway(RoomPlan& room, int middle, const std::vector<FloorList::Action>& actions) {
  for (int x = 0; x < room.width; ++x) {
    SquarePlan& square = room.At(x, 0);
    square.open = std::abs(x - middle) <= 1;
    if (!square.open) continue;
    square.trigger_kind = kTriggerPlain;
    square.trigger_setup = TriggerSetupWord(0, false, 0x1f);
    square.trigger_actions = actions;
  }
}

// Level 1's vault south of the first hall: its doorway shut by a door that the key lying
// in the hall opens at the keyhole beside it; a scrap of map lies inside, and the level ends
// in its far corner.
RoomPlan AddKeyAndVault(LevelKit& kit, RoomPlan& hall) {
  const DemoTextures& t = kit.tex;
  RoomPlan vault = kit.Room(3, 7, 3, 3, 0, -8, t.stone_floor, t.metal, t.metal);
  vault.At(0, 0).open = false;
  vault.At(2, 0).open = false;
  vault.lights = {LightOver(vault, 1, 1, -1500, 2500, 3000)};

  AddTwoStateFigure(kit.level, KeyholeFigure(kDemoKeyhole));
  AddTwoStateFigure(kit.level, DoorFigure(kDemoDoorObject));
  AddPickupSprite(kit.level, kDemoKeyPickup,
                  AddPickupTile(kit.level, kit.atlas, [](int u, int v) -> uint8_t {
                    const int du = u - 16, dv = v - 44;
                    const bool bow = du * du + dv * dv < 196 && du * du + dv * dv > 36;
                    const bool shaft = v >= 40 && v <= 48 && u >= 28 && u <= 60;
                    const bool bit = u >= 48 && u <= 58 && v >= 48 && v <= 60;
                    return bow || shaft || bit ? Colour(kGold, 27 + (u + v) % 4) : 0;
                  }));
  AddPickupSprite(kit.level, kDemoScrapPickup,
                  AddPickupTile(kit.level, kit.atlas, [](int u, int v) -> uint8_t {
                    if (u < 10 || u > 54 || v < 34 || v > 60) return 0;
                    return (u + 2 * v) % 11 == 0 ? Colour(kBrick, 12) : Colour(kSand, 29);
                  }));

  const int16_t shade = kit.level.items[0].shade;
  const auto keyhole = static_cast<int16_t>(kit.level.items.size());
  const auto door = static_cast<int16_t>(keyhole + 1);
  kit.level.items.push_back(
      ItemRecord{kDemoKeyhole, 0, SquareCentreX(hall, 2), 0, SquareCentreZ(hall, 5), 0, shade, 0});
  kit.level.items.push_back(ItemRecord{kDemoDoorObject, 4, SquareCentreX(vault, 1), 0,
                                       SquareCentreZ(vault, 0), 0, shade, 0});
  // Each pick-up lies against a south wall, so that a run at it with the action key held
  // ends at the wall with the pick-up within reach. Seen from behind, a pick-up in the open
  // looks reached while it still lies beyond reach, and a run let go of there stops short.
  kit.level.items.push_back(ItemRecord{kDemoKeyPickup, 0, SquareCentreX(hall, 1), 0,
                                       AgainstSouthWall(hall, 5), 0, shade, 0});
  kit.level.items.push_back(ItemRecord{kDemoScrapPickup, 4, SquareCentreX(vault, 1), 0,
                                       AgainstSouthWall(vault, 2), 0, shade, 0});
  SquarePlan& use = hall.At(2, 5);
  use.trigger_kind = kTriggerKey;
  use.trigger_setup = TriggerSetupWord(0, false, 0x1f);
  use.trigger_actions = {{kActionObject, keyhole}, {kActionObject, door}};
  // The level ends in the vault's far corner, past the scrap.
  SquarePlan& end = vault.At(2, 2);
  end.trigger_kind = kTriggerPlain;
  end.trigger_setup = TriggerSetupWord(0, false, 0x1f);
  end.trigger_actions = {{kActionFinish, 0}};
  return vault;
}

// The giant boss as level 2 shows it: legs, a torso and a head twice the player's height,
// and two long arms (the left, meshes 3-14, and the right, 15-25) that hang from the torso
// (not from the head, which turns toward the player by itself), so that it fights with the
// meshes its code names. It stops to strike once the player is within 2600 of it, so a hand
// reaches that far: at rest the arms are held out to the sides, and its blows swing them in.
constexpr int kGiantLeftShoulder = 3;
constexpr int kGiantRightShoulder = 15;
CreatureFigure DemoGiantBoss() {
  CreatureFigure giant = GiantBossFigure();
  const auto colour = [](int hue, int brightness) {
    return static_cast<int16_t>(Colour(hue, brightness));
  };
  giant.meshes[0] = {{-500, -1900, -380}, {500, -800, 380}, colour(kMoss, 26)};
  giant.meshes[1] = {{-420, -800, -320}, {420, 0, 320}, colour(kMoss, 22), 0, {0, 0, 0}};
  // The head keeps the legs' place for the arms.
  giant.meshes[2] = {
      {-220, -420, -220}, {220, 0, 220}, colour(kSkin, 28), kBonePush, {0, -1900, 0}};
  // Each arm runs from its shoulder, 150 below the neck, to a hand 200 off the middle, 250
  // above the ground and 2600 ahead.
  for (int m = kGiantLeftShoulder; m < 26; ++m) {
    const bool left = m < kGiantRightShoulder;
    ShortVector offset = left ? ShortVector{38, 136, 236} : ShortVector{-42, 150, 260};
    int32_t link = 0;
    if (m == kGiantLeftShoulder) {
      offset = {-620, -1750, 0};
      link = kBonePop | kBonePush;
    }
    if (m == kGiantRightShoulder) {
      offset = {620, -1750, 0};
      link = kBonePop;
    }
    giant.meshes[static_cast<size_t>(m)] = {{-110, -60, -120},
                                            {110, 60, 120},
                                            colour(m % 2 ? kSkin : kMoss, m % 2 ? 27 : 24),
                                            link,
                                            offset};
  }
  return giant;
}

// Turns of the two shoulders (16-bit angles): x raises the arm, y swings it toward +x.
struct GiantArms {
  int32_t left_y = 0, right_y = 0, right_x = 0;
};

// The giant's keyframes: its arms held out 55 degrees to the sides at rest (clear of a player
// in front, so that it stops and strikes rather than shoving the player on); the sweep
// (state 5) swings both in across its front, the crush (state 4) brings the right one up and
// over and down onto the ground in front. Between them they reach the ground before it that
// its turns leave to strike at (up to 45 degrees either side). The seize (state 6) closes
// both arms as the sweep does. Writes each keyframe's
// shoulder turns and the bounds of the posed figure.
void PoseGiant(LevelDescription& level, const CreatureFigure& giant, size_t anim_base) {
  constexpr int kCrushAnim = 3, kSweepAnim = 4, kSeizeAnim = 5;
  constexpr int32_t kHeldOut = 10012;  // 55 degrees
  constexpr int32_t kSwungIn = 2731;   // 15 degrees past the middle
  constexpr int32_t kRearUp = 6372;    // 35 degrees
  const GiantArms rest{-kHeldOut, kHeldOut, 0};
  const int words = FrameWords(static_cast<int>(giant.meshes.size()));
  const auto write = [&](int16_t* frame, const GiantArms& arms) {
    const auto put = [&](int mesh, int32_t x, int32_t y) {
      const uint32_t packed = (static_cast<uint32_t>(x >> 6) & 1023) << 20 |
                              (static_cast<uint32_t>(y >> 6) & 1023) << 10;
      int16_t* rotation = frame + kFrameHeaderWords + 2 * mesh;
      rotation[0] = static_cast<int16_t>(packed & 0xffff);
      rotation[1] = static_cast<int16_t>(packed >> 16);
    };
    put(kGiantLeftShoulder, 0, arms.left_y);
    put(kGiantRightShoulder, arms.right_x, arms.right_y);
    // The bounds: every corner of every mesh as the drawing code places it (the links'
    // stack kept, each arm turned about its shoulder, y after x).
    const auto radians = [](int32_t a) { return a * 2 * 3.141592653589793 / 65536; };
    std::array<double, 6> b{1e9, -1e9, 1e9, -1e9, 1e9, -1e9};
    std::vector<std::array<double, 3>> stack;
    std::array<double, 3> at{0, 0, 0}, shoulder{0, 0, 0};
    double ax = 0, ay = 0;
    for (size_t n = 0; n < giant.meshes.size(); ++n) {
      const CreatureFigureMesh& m = giant.meshes[n];
      if (n > 0) {
        if ((m.link_flags & kBonePop) && !stack.empty()) {
          at = stack.back();
          stack.pop_back();
        }
        if (m.link_flags & kBonePush) stack.push_back(at);
        at = {at[0] + m.offset.x, at[1] + m.offset.y, at[2] + m.offset.z};
      }
      if (n == kGiantLeftShoulder || n == kGiantRightShoulder) {
        shoulder = at;
        const bool left = n == kGiantLeftShoulder;
        ax = radians(left ? 0 : arms.right_x);
        ay = radians(left ? arms.left_y : arms.right_y);
      }
      for (int corner = 0; corner < 8; ++corner) {
        std::array<double, 3> p{at[0] + (corner & 1 ? m.high.x : m.low.x),
                                at[1] + (corner & 2 ? m.high.y : m.low.y),
                                at[2] + (corner & 4 ? m.high.z : m.low.z)};
        if (static_cast<int>(n) >= kGiantLeftShoulder) {
          const double x = p[0] - shoulder[0], y = p[1] - shoulder[1], z = p[2] - shoulder[2];
          const double y1 = std::cos(ax) * y - std::sin(ax) * z;
          const double z1 = std::sin(ax) * y + std::cos(ax) * z;
          p = {shoulder[0] + std::cos(ay) * x + std::sin(ay) * z1, shoulder[1] + y1,
               shoulder[2] - std::sin(ay) * x + std::cos(ay) * z1};
        }
        for (size_t axis = 0; axis < 3; ++axis) {
          b[2 * axis] = std::min(b[2 * axis], p[axis]);
          b[2 * axis + 1] = std::max(b[2 * axis + 1], p[axis]);
        }
      }
    }
    for (size_t w = 0; w < 6; ++w)
      frame[w] = static_cast<int16_t>(w % 2 ? std::ceil(b[w]) : std::floor(b[w]));
  };
  for (size_t a = 0; a < giant.anims.size(); ++a) {
    const Anim& anim = level.anims[anim_base + a];
    const int frames = anim.last_frame - anim.first_frame + 1;
    // A death starts from the stand, then drops its arms as it turns over at its root: the
    // fall's own frames are kept after the first.
    const bool falls = giant.anims[a].fall != Fall{};
    for (int k = 0; k <= (falls ? 0 : frames); ++k) {
      GiantArms arms = rest;
      const int32_t in = (kHeldOut + kSwungIn) * k / frames;
      if (a == kSweepAnim || a == kSeizeAnim) arms = {-kHeldOut + in, kHeldOut - in, 0};
      if (a == kCrushAnim) {
        // Up over the first half, down onto the ground by the end.
        const int up = k <= frames / 2 ? k : frames - k;
        arms.right_y = kHeldOut - in;
        arms.right_x = kRearUp * up / (frames / 2);
      }
      write(&level.frames[static_cast<size_t>(anim.frame_base / 2 + k * words)], arms);
    }
  }
}

// The creature container: a plinth (meshes 0-8), a shell of stacked stone rings (9-23) round
// the creature, thrown off when it bursts, and the shell standing whole (24 on). The game
// draws the rings only as they fly and the whole shell only until the burst, so without
// meshes past 23 a closed container shows nothing but its plinth.
constexpr int kShellRings = 15;
constexpr int16_t kRingHeight = 116;
constexpr int kStandingBands = 5;  // three rings' height each
CreatureFigure DemoCreatureContainer() {
  constexpr int kFirstRing = 9, kFirstStanding = kFirstRing + kShellRings;
  constexpr int16_t kPlinth = 60, kLid = 90;
  CreatureFigure box = KindFigure(kDemoCreatureContainer, kFirstStanding + kStandingBands + 2,
                                  {{0}, {1, 0, 8, -1, true}});
  const auto stone = [](int brightness) { return static_cast<int16_t>(Colour(kGrey, brightness)); };
  box.meshes[0] = {{-600, -kPlinth, -600}, {600, 0, 600}, stone(16)};
  for (int m = 1; m < kFirstRing; ++m) box.meshes[static_cast<size_t>(m)] = box.meshes[0];
  for (int m = kFirstRing; m < kFirstStanding; ++m) {
    box.meshes[static_cast<size_t>(m)] = {
        {-540, -110, -540},
        {540, 0, 540},
        stone(10 + m % 3 * 4),
        0,
        {0, static_cast<int16_t>(m == kFirstRing ? -kPlinth : -kRingHeight), 0}};
  }
  // The standing shell fills the rings' place: bands from the plinth up, a lid over them and
  // a cap. Each mesh hangs from the one before, so the first band hangs back down from the
  // top ring to the plinth.
  constexpr int16_t kBand = 3 * kRingHeight;
  const int16_t top_ring = -kPlinth - (kShellRings - 1) * kRingHeight;
  for (int b = 0; b < kStandingBands; ++b) {
    box.meshes[static_cast<size_t>(kFirstStanding + b)] = {
        {-540, -kBand, -540},
        {540, 0, 540},
        stone(b % 2 ? 18 : 22),
        0,
        {0, static_cast<int16_t>(b == 0 ? -kPlinth - top_ring : -kBand), 0}};
  }
  box.meshes[kFirstStanding + kStandingBands] = {
      {-580, -kLid, -580}, {580, 0, 580}, stone(24), 0, {0, -kBand, 0}};
  box.meshes[kFirstStanding + kStandingBands + 1] = {
      {-220, -120, -220}, {220, 0, 220}, stone(20), 0, {0, -kLid, 0}};
  return box;
}

// Level 2's arena south of the first hall, through a doorway the recorded walk never comes
// near: a stone container at the far end holds the giant boss, facing away from the door.
// The doorway's squares set the container off; it bursts once the player is within reach.
// The giant's arms sweep a player anywhere within 2600 of it, and a player it has hurt once
// is seized as soon as it is near. It climbs no higher than a step: the arena's floor, the
// doorway's too, lies two steps below the first hall's, which keeps it in, and a ledge two
// steps high, which a player vaults onto, runs along the north wall east of the doorway, deep
// enough that a player at its back is out of the giant's reach from the foot of it and low
// enough to shoot from.
constexpr int kArenaFloor = 2;
RoomPlan AddGiantArena(LevelKit& kit, int16_t room) {
  const DemoTextures& t = kit.tex;
  RoomPlan arena = kit.Room(1, 7, 9, 10, kArenaFloor, -10, t.stone_floor, t.brick, t.planks);
  arena.Each(4, 1, 8, 4, [&](SquarePlan& s) {
    s.floor = kArenaFloor - 2;
    s.floor_texture = t.moss;
  });
  arena.lights = {LightOver(arena, 6, 2, -3000, 3500, 5000),
                  LightOver(arena, 3, 6, -2500, 4000, 6000)};
  // The container, the giant it lets out and the pieces its shell flies apart in (body
  // parts) are all lit by the arena's lights: that needs normals, as stored shades made for
  // a fixed shade turn dark there.
  const auto add_lit = [&](const CreatureFigure& figure) {
    const auto first = static_cast<int16_t>(kit.level.mesh_pointers.size());
    AddCreatureFigure(kit.level, figure);
    for (size_t m = 0; m < figure.meshes.size(); ++m) {
      const CreatureFigureMesh& part = figure.meshes[m];
      kit.level.ReplaceMesh(static_cast<int16_t>(first + m),
                            LitSlabMesh(part.low, part.high, part.colour));
    }
  };
  const size_t giant_anims = kit.level.anims.size();
  const CreatureFigure giant = DemoGiantBoss();
  add_lit(giant);
  PoseGiant(kit.level, giant, giant_anims);
  add_lit(DemoCreatureContainer());
  AddCreatureFigure(kit.level, HeldPlayerFigure());
  const auto container = static_cast<int16_t>(kit.level.items.size());
  kit.level.items.push_back(ItemRecord{kDemoCreatureContainer, room, SquareCentreX(arena, 5),
                                       kArenaFloor * 256, SquareCentreZ(arena, 8), 0, kRoomLit,
                                       kHoldsGiantBoss});
  // The doorway lies straight south of where the level starts; it sets the container off.
  CutDoorway(arena, 2, {{kActionObject, container}});
  return arena;
}

// What level 2's first hall gives a player for the giant beyond it: the uzis, clips for them
// and a large medipack, in pairs against the hall's south wall either side of the arena's
// doorway: the uzis and a clip in the corner left of it, two clips right of it and a clip and
// the medipack in the corner beyond.
void AddArenaSupplies(LevelKit& kit, const RoomPlan& hall) {
  AddPickupSprite(kit.level, kDemoUzisPickup,
                  AddPickupTile(kit.level, kit.atlas, [](int u, int v) -> uint8_t {
                    // Two small guns side by side: a barrel, a grip and a magazine each.
                    const int w = u < 32 ? u : u - 32;
                    const bool body = v >= 34 && v <= 42 && w >= 4 && w <= 28;
                    const bool grip = v > 42 && v <= 58 && w >= 18 && w <= 24;
                    const bool magazine = v > 42 && v <= 60 && w >= 8 && w <= 12;
                    if (magazine) return Colour(kGrey, 6);
                    return body || grip ? Colour(kWater, 10 + (w % 3)) : 0;
                  }));
  AddPickupSprite(kit.level, kDemoUziClipsPickup,
                  AddPickupTile(kit.level, kit.atlas, [](int u, int v) -> uint8_t {
                    if (u < 14 || u > 50 || v < 36 || v > 60) return 0;
                    return v >= 44 && v <= 48 ? Colour(kGrey, 24) : Colour(kWater, 12);
                  }));
  AddPickupSprite(kit.level, kDemoLargeMedipackPickup,
                  AddPickupTile(kit.level, kit.atlas, [](int u, int v) -> uint8_t {
                    if (u < 8 || u > 56 || v < 28 || v > 60) return 0;
                    const bool cross = (std::abs(u - 32) <= 4 && v >= 34 && v <= 54) ||
                                       (std::abs(v - 44) <= 4 && u >= 20 && u <= 44);
                    return cross ? Colour(kBrick, 20) : Colour(kGrey, 28);
                  }));
  const int16_t shade = kit.level.items[0].shade;
  // Two to a square, side by side, both within one reach.
  const auto left = [&](int xi) { return SquareCentreX(hall, xi) - 96; };
  const auto right = [&](int xi) { return SquareCentreX(hall, xi) + 96; };
  for (const auto& [object, x] : {std::pair{kDemoUzisPickup, left(0)},
                                  {kDemoUziClipsPickup, right(0)},
                                  {kDemoUziClipsPickup, left(4)},
                                  {kDemoUziClipsPickup, right(4)},
                                  {kDemoUziClipsPickup, left(5)},
                                  {kDemoLargeMedipackPickup, right(5)}}) {
    kit.level.items.push_back(ItemRecord{object, 0, x, 0, AgainstSouthWall(hall, 5), 0, shade, 0});
  }
}

// Sprites of an effect, one 64 x 64 tile per frame with colour 0 see-through, `paint`
// given the frame; `half` wide each side of the middle and `up` above it to `down` below.
void AddEffectSprites(LevelKit& kit, int object, int frames, int16_t half, int16_t up, int16_t down,
                      const std::function<uint8_t(int, int, int)>& paint) {
  std::vector<SpriteTexture> looks;
  for (int f = 0; f < frames; ++f) {
    const TextureAtlas::Slot slot =
        kit.atlas.AddRaw([&paint, f](int u, int v) { return paint(f, u, v); });
    looks.push_back(SpriteTexture{static_cast<uint16_t>(slot.page), static_cast<uint8_t>(slot.u),
                                  static_cast<uint8_t>(slot.v), 64 * 256, 64 * 256,
                                  static_cast<int16_t>(-half), static_cast<int16_t>(-up), half,
                                  down});
  }
  AddSpriteRun(kit.level, object, looks);
}

// Level 1's trap gallery east of the second hall, through a doorway in line with the
// corridor: a run straight on meets darts fired across the way from the first square, where a
// flame lights up ahead on the right (the north side); spikes on the next; then a blade
// swinging across the way from the ceiling, and past it on the right lightning striking the
// floor from the third square on; a ball rolls down across the way behind the player from the
// far end. Beside the way, a trapdoor over a pit and a pot to shoot. Only the blade runs
// before the player comes in, so the rest of the level plays as it did.
RoomPlan AddTrapGallery(LevelKit& kit, int16_t room) {
  const DemoTextures& t = kit.tex;
  RoomPlan gallery = kit.Room(20, 1, 6, 6, 0, -12, t.stone_floor, t.brick, t.planks);
  for (int z = 0; z < 6; ++z) gallery.At(0, z).open = z == 2;
  gallery.Each(5, 3, 5, 4, [](SquarePlan& s) { s.floor = 4; });
  gallery.lights = {LightOver(gallery, 3, 2, -2500, 3500, 5000)};

  AddStateFigure(kit.level, SpikesFigure(kSpikesObject));
  // Hung just below the ceiling.
  AddStateFigure(kit.level, SwingingBladeFigure(kSwingingBladeObject, 2900));
  AddStateFigure(kit.level, RollingBallFigure(kRollingBallObject));
  AddStateFigure(kit.level, DartFigure(kDartObject));
  AddStateFigure(kit.level, DartEmitterFigure(kDartEmitterObject));
  AddStateFigure(kit.level, LightningCoilFigure(kLightningObject));
  AddStateFigure(kit.level, StillFigure(kFlameEmitterObject,
                                        SlabMesh({-200, -40, -200}, {200, 0, 200},
                                                 static_cast<int16_t>(Colour(kGrey, 6)))));
  AddStateFigure(kit.level, PotFigure(kBreakableObject, static_cast<int16_t>(Colour(kBrick, 18)),
                                      static_cast<int16_t>(Colour(kBrick, 12))));
  AddTwoStateFigure(kit.level,
                    TwoStateFigure{.object = kTrapdoorObject,
                                   .mesh = SlabMesh({-512, -24, -1536}, {512, 0, 512},
                                                    static_cast<int16_t>(Colour(kWood, 16))),
                                   .second_offset = {0, 900, 0},
                                   .move_frames = 12});
  // Flames in gold, taller than the player, licking upward.
  AddEffectSprites(kit, kFlameObject, 4, 260, 900, 0, [](int f, int u, int v) -> uint8_t {
    const int du = u - 32, rise = 63 - v;
    const int lick = ((v + f * 7) % 13) - 6;
    const int width = 28 - rise * 26 / 64 + lick / 2;
    if (width <= 0 || du * du > width * width) return 0;
    return Colour(kGold, 31 - rise / 5 - std::abs(du) / 2);
  });
  AddEffectSprites(kit, kDartPuffObject, 3, 64, 64, 64, [](int f, int u, int v) -> uint8_t {
    const int du = u - 32, dv = v - 32, r = 10 + 8 * f;
    return du * du + dv * dv < r * r && (u * 7 + v * 3 + f) % 5 ? Colour(kGrey, 24 - 4 * f) : 0;
  });

  const int16_t shade = kit.level.items[0].shade;
  const auto add = [&](int16_t object, int xi, int zi, int32_t y, int16_t heading, uint16_t flags) {
    kit.level.items.push_back(ItemRecord{object, room, SquareCentreX(gallery, xi), y,
                                         SquareCentreZ(gallery, zi), heading, shade, flags});
    return static_cast<int16_t>(kit.level.items.size() - 1);
  };
  const auto trigger = [&](int xi, int zi, std::vector<int16_t> items) {
    SquarePlan& square = gallery.At(xi, zi);
    square.trigger_kind = kTriggerPlain;
    square.trigger_setup = TriggerSetupWord(0, false, 0x1f);
    for (const int16_t item : items) square.trigger_actions.push_back({kActionObject, item});
  };
  // The emitter faces the south wall; its darts fly out of it, north across the way.
  const int16_t darts = add(kDartEmitterObject, 1, 5, 0, 0, 0);
  // The flame stands a square off the way: close enough to see and hear, too far to burn.
  const int16_t flame = add(kFlameEmitterObject, 2, 1, 0, 0, 0);
  trigger(1, 2, {darts, flame});
  add(kSpikesObject, 2, 2, 0, 0, 0);
  // The coil hangs high enough that a player passing below is out of its reach: its bolts
  // strike the floor under it.
  trigger(3, 2, {add(kLightningObject, 5, 1, -2150, 0, 0)});
  trigger(5, 2, {add(kRollingBallObject, 4, 5, 0, -32768, 0)});
  // It swings north and south across the way from the start.
  add(kSwingingBladeObject, 4, 2, 0, 0, kItemCodeBits);
  const int16_t trapdoor = add(kTrapdoorObject, 5, 4, 0, -32768, 0);
  trigger(5, 4, {trapdoor});
  trigger(5, 3, {trapdoor});
  add(kBreakableObject, 5, 0, 0, 0, 0);
  return gallery;
}

// Level 1's den south of the second hall, through a doorway at its west end: a hunting
// beast and a gunman wait at its far end until the player steps into the doorway.
constexpr int16_t kDemoBeastObject = 13;
constexpr int16_t kDemoGunmanObject = 27;
RoomPlan AddCreatureDen(LevelKit& kit, int16_t room) {
  const DemoTextures& t = kit.tex;
  RoomPlan den = kit.Room(13, 8, 6, 6, 0, -10, t.sand, t.brick, t.planks);
  den.lights = {LightOver(den, 2, 3, -2200, 3200, 5000), LightOver(den, 4, 5, -2000, 2000, 3000)};

  AddCreatureFigure(kit.level,
                    HuntingBeastFigure(kDemoBeastObject, static_cast<int16_t>(Colour(kSand, 20)),
                                       static_cast<int16_t>(Colour(kWood, 10))));
  AddCreatureFigure(
      kit.level,
      SingleGunmanFigure(kDemoGunmanObject, GunmanColours{static_cast<int16_t>(Colour(kSkin, 22)),
                                                          static_cast<int16_t>(Colour(kBrick, 16)),
                                                          static_cast<int16_t>(Colour(kWood, 12)),
                                                          static_cast<int16_t>(Colour(kGrey, 8))}));
  const int16_t shade = kit.level.items[0].shade;
  const auto add = [&](int16_t object, int xi, int zi, int16_t heading) {
    kit.level.items.push_back(ItemRecord{object, room, SquareCentreX(den, xi), 0,
                                         SquareCentreZ(den, zi), heading, shade, 0});
    return static_cast<int16_t>(kit.level.items.size() - 1);
  };
  // Both face the doorway from the far end.
  const int16_t beast = add(kDemoBeastObject, 3, 5, -32768);
  const int16_t gunman = add(kDemoGunmanObject, 5, 5, -32768);
  CutDoorway(den, 1, {{kActionObject, beast}, {kActionObject, gunman}});
  return den;
}

// A corridor between two halls, one of them flooded at its far end.
DemoLevel SequenceLevel(int number, const std::string& file) {
  LevelKit kit;
  const DemoTextures& t = kit.tex;
  const int16_t floor_tex = number == 2 ? t.sand : t.stone_floor;
  RoomPlan first = kit.Room(1, 1, 6, 6, 0, -10, floor_tex, t.brick, t.planks);
  // A low block in the south-east corner; level 2 keeps that wall clear for the supplies
  // beside its arena's doorway.
  if (number != 2) first.Each(4, 4, 5, 5, [](SquarePlan& s) { s.floor = -2; });
  first.lights = {LightOver(first, 3, 3, -2000, 3000, 4096)};
  RoomPlan corridor = kit.Room(7, 3, 6, 2, -1, -6, t.tiles, t.metal, t.metal);
  corridor.Each(0, 0, 5, 1, [](SquarePlan& s) { s.floor = -1; });
  corridor.lights = {LightOver(corridor, 3, 1, -1200, 2000, 2500)};
  RoomPlan second = kit.Room(13, 1, 7, 7, 0, -12, floor_tex, t.brick, t.planks);
  second.Each(0, 2, 0, 3, [](SquarePlan& s) { s.floor = -1; });
  // A pool of four squares across with level floor all round it, and a high ledge beyond.
  second.Each(2, 1, 5, 4, [](SquarePlan& s) { s.open_below = true; });
  second.Each(6, 5, 6, 6, [](SquarePlan& s) { s.floor = -4; });
  second.lights = {LightOver(second, 3, 3, -2500, 3500, 5000)};
  RoomPlan deep = kit.Room(15, 2, 4, 4, 8, 0, t.water_floor, t.water_wall, t.water_wall);
  deep.water = true;
  deep.ambient = 5200;
  deep.lights = {LightOver(deep, 1, 1, 1000, 2000, 4000)};
  std::vector<RoomPlan> rooms = {first, corridor, second, deep};
  if (number == 1) {
    rooms.push_back(AddKeyAndVault(kit, rooms[0]));
    rooms.push_back(AddTrapGallery(kit, static_cast<int16_t>(rooms.size())));
    rooms.push_back(AddCreatureDen(kit, static_cast<int16_t>(rooms.size())));
  }
  if (number == 2) {
    AddArenaSupplies(kit, rooms[0]);
    rooms.push_back(AddGiantArena(kit, static_cast<int16_t>(rooms.size())));
  }
  // Level 1 starts facing south to the key, the others east along the halls; either way
  // with two squares behind the player for the eye.
  DemoLevel demo = number == 1 ? kit.Finish(number, file, std::move(rooms), 0, 1, 2, 0)
                               : kit.Finish(number, file, std::move(rooms), 0, 2, 2, 0x4000);
  if (number == 2 || number == 3) {
    // Across the first hall, up the step into the corridor and on into the second hall;
    // a turn, a jump back towards the corridor, and a walk on into the pool.
    const std::vector<DemoStep> walk = {
        {30, 0},
        {300, kInputForward},
        {30, 0},
        {40, kInputLeft},
        {20, 0},
        {15, kInputForward | kInputJump},
        {40, 0},
        {20, kInputRight},
        {40, kInputForward | kInputWalk},
        {60, 0},
    };
    demo.level.demo = RecordDemo(demo.level.items[0], walk);
  }
  return demo;
}

}  // namespace

std::vector<uint8_t> RecordDemo(const ItemRecord& start, const std::vector<DemoStep>& steps) {
  ByteWriter w;
  for (const int32_t word : {start.x, start.y, start.z, 0, static_cast<int32_t>(start.heading), 0,
                             static_cast<int32_t>(start.room)}) {
    w.I32(word);
  }
  for (const DemoStep& step : steps) {
    for (int f = 0; f < step.frames; ++f) w.I32(step.input);
  }
  w.I32(-1);
  return w.bytes();
}

std::vector<int> DemoLevelNumbers() {
  return {0, 1, 2, 3, 20};
}

DemoLevel MakeDemoLevel(int number) {
  switch (number) {
    case 0:
      return TrainingLevel();
    case 1:
      return SequenceLevel(1, "data\\level1.kvd");
    case 2:
      return SequenceLevel(2, "data\\level2.kvd");
    case 3:
      return SequenceLevel(3, "data\\level3a.kvd");
    case 20:
      return TitleLevel();
    default:
      throw std::invalid_argument("the demo data has no level " + std::to_string(number));
  }
}

}  // namespace tools::demo
