/*
 * Turns a character grid into a playable one-room level and starts it, and finds seeds for the
 * control random numbers. PlannedLevel builds the room, boxes and overlap lists, PlaceCreature
 * appends items to that description, and CreatureLevel::Load then fills the global tables from it.
 * Box numbers are never stored in the plan: BoxOf recounts them, so its scan order and the build
 * order must stay the same. The random helpers work by reseeding the shared generator, so they
 * discard whatever state it had.
 */
#include "tests/world/creatures/creature_levels.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tools/creature_figure.h"
#include "world/camera.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/triggers.h"

namespace testsupport {

namespace {

constexpr int8_t kWall = kNoHeight / kHeightStep;
constexpr int8_t kCeiling = -16;

}  // namespace

int BoxPlan::Floor(int xi, int zi) const {
  const char c = rows[static_cast<size_t>(zi)][static_cast<size_t>(xi)];
  // World y grows downward, so '3' gives -768; a wall also gives 0.
  return c >= '0' && c <= '9' ? -(c - '0') * kHeightStep : 0;
}

// Counts the open squares that come before this one, x outermost. With rows "#." and "..", square
// (0, 1) is box 0, (1, 0) is box 1 and (1, 1) is box 2.
int16_t BoxPlan::BoxOf(int xi, int zi) const {
  if (!Open(xi, zi)) return -1;
  int16_t box = 0;
  for (int x = 0; x < x_squares(); ++x) {
    for (int z = 0; z < z_squares(); ++z) {
      if (x == xi && z == zi) return box;
      if (Open(x, z)) ++box;
    }
  }
  return -1;
}

tools::LevelDescription PlannedLevel(const BoxPlan& plan, const std::vector<int>& creatures) {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::LevelRoom room;
  room.x_sectors = static_cast<int16_t>(plan.x_squares() + 2);
  room.z_sectors = static_cast<int16_t>(plan.z_squares() + 2);
  room.geometry = tools::EncodeRoomGeometry({});
  // Every sector starts as wall with no box; only open squares are overwritten, shifted by one,
  // which leaves the border solid.
  room.sectors.assign(static_cast<size_t>(room.x_sectors * room.z_sectors),
                      Sector{0, -1, kNoRoom, kWall, kNoRoom, kWall});
  level.boxes.clear();
  level.overlaps.clear();
  for (int xi = 0; xi < plan.x_squares(); ++xi) {
    for (int zi = 0; zi < plan.z_squares(); ++zi) {
      if (!plan.Open(xi, zi)) continue;
      const auto floor = static_cast<int8_t>(plan.Floor(xi, zi) / kHeightStep);
      room.At(xi + 1, zi + 1) = Sector{0, plan.BoxOf(xi, zi), kNoRoom, floor, kNoRoom, kCeiling};
      const int32_t x = (xi + 1) * 1024, z = (zi + 1) * 1024;
      // The overlap index is taken before this box's neighbours are appended, so it points at the
      // start of its own list.
      level.boxes.push_back(Box{z, z + 1023, x, x + 1023, static_cast<int16_t>(plan.Floor(xi, zi)),
                                BoxOverlapField(static_cast<int>(level.overlaps.size()), 0)});
      std::vector<int16_t> neighbours;
      const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const auto& s : steps) {
        const int nx = xi + s[0], nz = zi + s[1];
        if (nx < 0 || nz < 0 || nx >= plan.x_squares() || nz >= plan.z_squares()) continue;
        if (plan.Open(nx, nz)) neighbours.push_back(plan.BoxOf(nx, nz));
      }
      // A box with no neighbour still needs a list: it names itself.
      if (neighbours.empty()) neighbours.push_back(plan.BoxOf(xi, zi));
      for (size_t n = 0; n < neighbours.size(); ++n) {
        // The last word of each list carries the end mark, which separates it from the next box's
        // list.
        level.overlaps.push_back(OverlapWord(neighbours[n], n + 1 == neighbours.size()));
      }
    }
  }
  level.rooms = {room};
  for (int xi = 0; xi < plan.x_squares(); ++xi) {
    for (int zi = 0; zi < plan.z_squares(); ++zi) {
      if (!plan.Open(xi, zi)) continue;
      level.items[0].x = PlanMiddle(xi);
      level.items[0].z = PlanMiddle(zi);
      level.items[0].y = plan.Floor(xi, zi);
      // Ends the outer loop too, so the player stays on the first open square.
      xi = plan.x_squares();
      break;
    }
  }
  for (int object : creatures) tools::AddCreatureFigure(level, tools::BeastFigure(object));
  return level;
}

int16_t PlaceCreature(tools::LevelDescription& level, const BoxPlan& plan, int object, int xi,
                      int zi, int16_t heading) {
  level.items.push_back(ItemRecord{static_cast<int16_t>(object), 0, PlanMiddle(xi),
                                   plan.Floor(xi, zi), PlanMiddle(zi), heading, -1, 0});
  return static_cast<int16_t>(level.items.size() - 1);
}

bool CreatureLevel::Load(const tools::LevelDescription& level) {
  if (fixture_.Load(level) != 1) return false;
  FlipStatus = 0;
  SetupCreatureSlots();
  Camera = CameraRecord{};
  Camera.pos = {PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z, PlayerItem->room_number};
  ResetEffects();
  return true;
}

void CreatureLevel::ResetEffects() {
  effects_.assign(kNumberEffects, Effect{});
  // Assigning may move the vector's storage, so the global pointer is set again each time.
  Effects = effects_.data();
  ResetEffectPool();
  // Room lists must not keep numbers from the emptied pool.
  for (int r = 0; r < RoomCount; ++r) Rooms[r].fx_number = kNoItem;
}

// Draws one number, then replays from the seed until it turns up: after three draws it matches at
// k = 3. The generator ends one number further on than at the call.
int DrawsSince(int32_t seed) {
  const int32_t next = NextControlRandom();
  SeedControlRandom(seed);
  for (int k = 0; k < 64; ++k) {
    if (NextControlRandom() == next) return k;
  }
  return -1;
}

int32_t SeedNextDraw(int32_t low, int32_t high) {
  // The search has no limit, so the range must hold a number the generator can give.
  for (int32_t seed = 1;; ++seed) {
    SeedControlRandom(seed);
    const int32_t r = NextControlRandom();
    if (r >= low && r < high) {
      // Testing used up the number; seeding again makes it the next one.
      SeedControlRandom(seed);
      return seed;
    }
  }
}

int32_t SeedDraws(std::initializer_list<DrawRange> draws) {
  for (int32_t seed = 1; seed < 1000000; ++seed) {
    SeedControlRandom(seed);
    bool fits = true;
    for (const DrawRange& r : draws) {
      const int32_t v = NextControlRandom();
      if (v < r.low || v >= r.high) {
        fits = false;
        break;
      }
    }
    if (fits) {
      SeedControlRandom(seed);
      return seed;
    }
  }
  // Records the failure without stopping the test, so a seed is still returned.
  ADD_FAILURE() << "no seed gives those draws";
  return 1;
}

}  // namespace testsupport
