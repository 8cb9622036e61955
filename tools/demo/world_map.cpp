#include "tools/demo/world_map.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>

namespace tools::demo {

namespace {

constexpr int32_t kSquare = 1024;
constexpr int8_t kWall = kNoHeight / kHeightStep;
constexpr int kMaxRoomSquares = 100;  // a room's grid, ring included, along either axis
// Walls are cut into pieces at most this tall so that their textures keep their size.
constexpr int32_t kWallPiece = 1024;
constexpr int32_t kMaxShadeValue = 8191;

// An open square somewhere in the level.
struct Place {
  int room;
  int xi, zi;  // interior square of the room
  const SquarePlan* square;
};

// Heights of a square's floor and ceiling at one of its corners (cx, cz in {0, 1}).
int32_t FloorAt(const SquarePlan& s, int cx, int cz) {
  int32_t y = s.floor * kHeightStep;
  const int zs = s.floor_z_slope, xs = s.floor_x_slope;
  y += zs < 0 ? -zs * kHeightStep * cz : zs * kHeightStep * (1 - cz);
  y += xs < 0 ? -xs * kHeightStep * cx : xs * kHeightStep * (1 - cx);
  return y;
}
int32_t CeilingAt(const SquarePlan& s) {
  return s.ceiling * kHeightStep;
}
// Where nothing stops a fall the square's space reaches down without end.
int32_t LowestFloor(const SquarePlan& s) {
  if (s.open_below) return INT32_MAX / 2;
  int32_t y = INT32_MIN;
  for (int c = 0; c < 4; ++c) y = std::max(y, FloorAt(s, c & 1, c >> 1));
  return y;
}

// The four sides of a square: the direction a viewer inside faces, and the corners of the
// side at the viewer's left and right hand.
struct Side {
  int dx, dz;
  std::array<int, 2> left, right;  // (cx, cz)
};
constexpr Side kSides[4] = {
    {1, 0, {1, 1}, {1, 0}},
    {-1, 0, {0, 0}, {0, 1}},
    {0, 1, {0, 1}, {1, 1}},
    {0, -1, {1, 0}, {0, 0}},
};

class Level {
 public:
  explicit Level(const std::vector<RoomPlan>& rooms) : rooms_(rooms) {}

  // The open square at a world square, other than in room `except`, whose space overlaps
  // the heights top..bottom (rooms stacked at one place are told apart by their heights).
  std::optional<Place> OpenAt(int wx, int wz, int except, int32_t top, int32_t bottom) const {
    for (int r = 0; r < static_cast<int>(rooms_.size()); ++r) {
      if (r == except) continue;
      auto p = OpenIn(r, wx, wz);
      if (p && CeilingAt(*p->square) < bottom && LowestFloor(*p->square) > top) return p;
    }
    return std::nullopt;
  }
  std::optional<Place> OpenIn(int r, int wx, int wz) const {
    const RoomPlan& room = rooms_[r];
    const int xi = wx - room.square_x, zi = wz - room.square_z;
    if (xi < 0 || zi < 0 || xi >= room.width || zi >= room.depth) return std::nullopt;
    const SquarePlan& s = room.At(xi, zi);
    if (!s.open) return std::nullopt;
    return Place{r, xi, zi, &s};
  }
  // The room whose open square lies right below (its ceiling at this floor).
  std::optional<Place> Below(int r, int wx, int wz, int32_t floor) const {
    for (int o = 0; o < static_cast<int>(rooms_.size()); ++o) {
      if (o == r) continue;
      auto p = OpenIn(o, wx, wz);
      if (p && CeilingAt(*p->square) == floor) return p;
    }
    return std::nullopt;
  }
  // The room whose open square opens down into this one's ceiling.
  std::optional<Place> Above(int r, int wx, int wz, int32_t ceiling) const {
    for (int o = 0; o < static_cast<int>(rooms_.size()); ++o) {
      if (o == r) continue;
      auto p = OpenIn(o, wx, wz);
      if (p && p->square->open_below && FloorAt(*p->square, 0, 0) == ceiling) return p;
    }
    return std::nullopt;
  }
  // A sideways neighbour: the same room's square when it is inside the room, else another
  // room's open square at that place.
  std::optional<Place> Beside(int r, int xi, int zi, const Side& side) const {
    const RoomPlan& room = rooms_[r];
    const int nx = xi + side.dx, nz = zi + side.dz;
    if (nx >= 0 && nz >= 0 && nx < room.width && nz < room.depth) {
      return OpenIn(r, room.square_x + nx, room.square_z + nz);
    }
    const SquarePlan& s = room.At(xi, zi);
    return OpenAt(room.square_x + nx, room.square_z + nz, r, CeilingAt(s), LowestFloor(s));
  }

 private:
  const std::vector<RoomPlan>& rooms_;
};

// Room geometry with vertices lit as they are added.
class GeometryBuilder {
 public:
  GeometryBuilder(const RoomPlan& room, int32_t origin_x, int32_t origin_z)
      : room_(room), origin_x_(origin_x), origin_z_(origin_z) {}

  // Corners top-left, top-right, bottom-right, bottom-left as the viewer sees them, in
  // world coordinates.
  void Quad(const std::array<std::array<int32_t, 3>, 4>& corners, int16_t texture) {
    RoomFace4 face{};
    for (int i = 0; i < 4; ++i) face.vertex[i] = Vertex(corners[i]);
    face.texture = texture;
    geometry_.quads.push_back(face);
  }
  const RoomGeometry& geometry() const { return geometry_; }

 private:
  int16_t Vertex(const std::array<int32_t, 3>& w) {
    const auto x = static_cast<int16_t>(w[0] - origin_x_);
    const auto y = static_cast<int16_t>(w[1]);
    const auto z = static_cast<int16_t>(w[2] - origin_z_);
    for (size_t i = 0; i < geometry_.vertices.size(); ++i) {
      const RoomVertex& v = geometry_.vertices[i];
      if (v.x == x && v.y == y && v.z == z) return static_cast<int16_t>(i);
    }
    geometry_.vertices.push_back({x, y, z, Shade(w)});
    return static_cast<int16_t>(geometry_.vertices.size() - 1);
  }
  // Larger shades are darker; the ambient level sets the start and each light brightens
  // by its intensity, falling off with the square of the distance.
  int16_t Shade(const std::array<int32_t, 3>& w) const {
    int64_t shade = kMaxShadeValue - room_.ambient;
    for (const LightPlan& l : room_.lights) {
      const int64_t dx = w[0] - l.x, dy = w[1] - l.y, dz = w[2] - l.z;
      const int64_t f2 = int64_t{l.falloff} * l.falloff;
      shade -= l.intensity * f2 / (f2 + dx * dx + dy * dy + dz * dz);
    }
    return static_cast<int16_t>(std::clamp<int64_t>(shade, 0, kMaxShadeValue));
  }

  const RoomPlan& room_;
  int32_t origin_x_, origin_z_;
  RoomGeometry geometry_;
};

// A world point relative to a room's origin, as portals keep their corners.
ShortVector Rel(const LevelRoom& room, int32_t x, int32_t y, int32_t z) {
  return ShortVector{static_cast<int16_t>(x - room.x), static_cast<int16_t>(y),
                     static_cast<int16_t>(z - room.z)};
}

int16_t Pick(int16_t square, int16_t room) {
  return square >= 0 ? square : room;
}

// Vertical faces between two heights along one side, cut into pieces; top and bottom are
// the heights at the side's left and right corners.
void SideFaces(GeometryBuilder& g, std::array<int32_t, 2> left_xz, std::array<int32_t, 2> right_xz,
               std::array<int32_t, 2> top, std::array<int32_t, 2> bottom, int16_t texture) {
  if (top[0] >= bottom[0] && top[1] >= bottom[1]) return;
  const int32_t span = std::max(bottom[0] - top[0], bottom[1] - top[1]);
  const int pieces = std::max(1, (span + kWallPiece - 1) / kWallPiece);
  for (int i = 0; i < pieces; ++i) {
    std::array<int32_t, 2> t, b;
    for (int c = 0; c < 2; ++c) {
      const int32_t h = std::max(0, bottom[c] - top[c]);
      t[c] = top[c] + h * i / pieces;
      b[c] = top[c] + h * (i + 1) / pieces;
    }
    g.Quad({{{left_xz[0], t[0], left_xz[1]},
             {right_xz[0], t[1], right_xz[1]},
             {right_xz[0], b[1], right_xz[1]},
             {left_xz[0], b[0], left_xz[1]}}},
           texture);
  }
}

}  // namespace

RoomPlan::RoomPlan(int sx, int sz, int w, int d, int floor, int ceiling)
    : square_x(sx), square_z(sz), width(w), depth(d) {
  SquarePlan open;
  open.open = true;
  open.floor = floor;
  open.ceiling = ceiling;
  squares.assign(static_cast<size_t>(w * d), open);
}

int32_t SquareCentreX(const RoomPlan& room, int xi) {
  return (room.square_x + xi) * kSquare + kSquare / 2;
}
int32_t SquareCentreZ(const RoomPlan& room, int zi) {
  return (room.square_z + zi) * kSquare + kSquare / 2;
}

std::vector<std::string> BuildRooms(const std::vector<RoomPlan>& plans, LevelDescription& level) {
  std::vector<std::string> problems;
  const Level world(plans);
  level.rooms.clear();
  level.boxes.clear();
  level.overlaps.clear();

  // One box per open square with a floor, numbered room by room.
  std::vector<std::vector<int16_t>> box_of(plans.size());
  struct BoxPlace {
    int room, xi, zi;
  };
  std::vector<BoxPlace> box_places;
  for (size_t r = 0; r < plans.size(); ++r) {
    const RoomPlan& plan = plans[r];
    box_of[r].assign(plan.squares.size(), -1);
    for (int xi = 0; xi < plan.width; ++xi) {
      for (int zi = 0; zi < plan.depth; ++zi) {
        const SquarePlan& s = plan.At(xi, zi);
        if (!s.open || s.open_below) continue;
        box_of[r][xi * plan.depth + zi] = static_cast<int16_t>(level.boxes.size());
        const int32_t x0 = (plan.square_x + xi) * kSquare, z0 = (plan.square_z + zi) * kSquare;
        level.boxes.push_back(Box{z0, z0 + kSquare, x0, x0 + kSquare,
                                  static_cast<int16_t>(s.floor * kHeightStep), 0});
        box_places.push_back({static_cast<int>(r), xi, zi});
      }
    }
  }
  const auto box_at = [&](const Place& p) {
    return box_of[p.room][p.xi * plans[p.room].depth + p.zi];
  };
  for (size_t b = 0; b < box_places.size(); ++b) {
    const BoxPlace& bp = box_places[b];
    std::vector<int16_t> next;
    for (const Side& side : kSides) {
      if (auto n = world.Beside(bp.room, bp.xi, bp.zi, side)) {
        if (box_at(*n) >= 0) next.push_back(box_at(*n));
      }
    }
    level.boxes[b].overlap_index =
        BoxOverlapField(next.empty() ? 0 : static_cast<int>(level.overlaps.size()), 0);
    for (size_t i = 0; i < next.size(); ++i) {
      level.overlaps.push_back(OverlapWord(next[i], i + 1 == next.size()));
    }
  }

  for (size_t r = 0; r < plans.size(); ++r) {
    const RoomPlan& plan = plans[r];
    const int rn = static_cast<int>(r);
    if (plan.width + 2 > kMaxRoomSquares || plan.depth + 2 > kMaxRoomSquares) {
      problems.push_back("room " + std::to_string(r) + " is too large");
      continue;
    }
    LevelRoom room;
    room.x = (plan.square_x - 1) * kSquare;
    room.z = (plan.square_z - 1) * kSquare;
    room.x_sectors = static_cast<int16_t>(plan.width + 2);
    room.z_sectors = static_cast<int16_t>(plan.depth + 2);
    room.sectors.assign(static_cast<size_t>(room.x_sectors * room.z_sectors),
                        Sector{0, -1, kNoRoom, kWall, kNoRoom, kWall});
    room.ambient = plan.ambient;
    room.flags = plan.water ? kRoomUnderWater : 0;
    for (const LightPlan& l : plan.lights) {
      room.lights.push_back(RoomLight{l.x, l.y, l.z, l.intensity, l.falloff});
    }
    room.statics = plan.statics;
    GeometryBuilder g(plan, room.x, room.z);
    int32_t lowest = INT32_MIN, highest = INT32_MAX;

    // The wall ring and closed squares: portals where another room's open square lies.
    for (int sx = 0; sx < room.x_sectors; ++sx) {
      for (int sz = 0; sz < room.z_sectors; ++sz) {
        const int xi = sx - 1, zi = sz - 1;
        const bool inside = xi >= 0 && zi >= 0 && xi < plan.width && zi < plan.depth;
        if (inside && plan.At(xi, zi).open) continue;
        // The other room is the one that meets an open square of this room beside it.
        std::optional<Place> other;
        for (const Side& side : kSides) {
          const int ix = xi - side.dx, iz = zi - side.dz;
          if (other || ix < 0 || iz < 0 || ix >= plan.width || iz >= plan.depth) continue;
          const SquarePlan& inner = plan.At(ix, iz);
          if (!inner.open) continue;
          other = world.OpenAt(plan.square_x + xi, plan.square_z + zi, rn, CeilingAt(inner),
                               LowestFloor(inner));
        }
        if (!other) continue;
        Sector& sector = room.At(sx, sz);
        sector.floor = static_cast<int8_t>(other->square->floor);
        sector.ceiling = static_cast<int8_t>(other->square->ceiling);
        sector.box = box_at(*other);
        sector.floor_data_index = FloorList().Portal(other->room).Append(level.floor_data);
      }
    }

    for (int xi = 0; xi < plan.width; ++xi) {
      for (int zi = 0; zi < plan.depth; ++zi) {
        const SquarePlan& s = plan.At(xi, zi);
        if (!s.open) continue;
        const int wx = plan.square_x + xi, wz = plan.square_z + zi;
        const int32_t x0 = wx * kSquare, z0 = wz * kSquare;
        const int32_t xs[2] = {x0, x0 + kSquare}, zs[2] = {z0, z0 + kSquare};
        Sector& sector = room.At(xi + 1, zi + 1);
        sector.floor = static_cast<int8_t>(s.floor);
        sector.ceiling = static_cast<int8_t>(s.ceiling);
        sector.box = box_of[r][xi * plan.depth + zi];
        FloorList list;
        if (s.floor_z_slope || s.floor_x_slope) list.FloorSlope(s.floor_z_slope, s.floor_x_slope);
        if (!s.trigger_actions.empty())
          list.Trigger(s.trigger_kind, s.trigger_setup, s.trigger_actions);
        if (s.deadly) list.Deadly();
        if (s.floor_z_slope || s.floor_x_slope || !s.trigger_actions.empty() || s.deadly) {
          sector.floor_data_index = list.Append(level.floor_data);
        }
        const int32_t ceiling = CeilingAt(s);
        highest = std::min(highest, ceiling);
        if (!s.open_below) lowest = std::max(lowest, LowestFloor(s));

        // Floor, or the opening into the room below.
        if (s.open_below) {
          const int32_t y = FloorAt(s, 0, 0);
          if (auto below = world.Below(rn, wx, wz, y)) {
            sector.room_below = static_cast<uint8_t>(below->room);
            room.doors.push_back(RoomDoor{
                static_cast<int16_t>(below->room),
                {0, -16384, 0},
                {Rel(room, x0, y, z0), Rel(room, x0 + kSquare, y, z0),
                 Rel(room, x0 + kSquare, y, z0 + kSquare), Rel(room, x0, y, z0 + kSquare)}});
          } else {
            problems.push_back("room " + std::to_string(r) + " square " + std::to_string(xi) + "," +
                               std::to_string(zi) + " opens below onto nothing");
          }
        } else {
          g.Quad({{{xs[0], FloorAt(s, 0, 1), zs[1]},
                   {xs[1], FloorAt(s, 1, 1), zs[1]},
                   {xs[1], FloorAt(s, 1, 0), zs[0]},
                   {xs[0], FloorAt(s, 0, 0), zs[0]}}},
                 Pick(s.floor_texture, plan.floor_texture));
        }
        // Ceiling, or the opening into the room above.
        if (auto above = world.Above(rn, wx, wz, ceiling)) {
          sector.room_above = static_cast<uint8_t>(above->room);
          room.doors.push_back(RoomDoor{
              static_cast<int16_t>(above->room),
              {0, 16384, 0},
              {Rel(room, x0, ceiling, z0 + kSquare), Rel(room, x0 + kSquare, ceiling, z0 + kSquare),
               Rel(room, x0 + kSquare, ceiling, z0), Rel(room, x0, ceiling, z0)}});
        } else {
          g.Quad({{{xs[0], ceiling, zs[0]},
                   {xs[1], ceiling, zs[0]},
                   {xs[1], ceiling, zs[1]},
                   {xs[0], ceiling, zs[1]}}},
                 Pick(s.ceiling_texture, plan.ceiling_texture));
        }

        // The four sides: walls, steps up to a higher floor, drops of a lower ceiling, and
        // doorways into other rooms.
        for (const Side& side : kSides) {
          const std::array<int32_t, 2> left{xs[side.left[0]], zs[side.left[1]]};
          const std::array<int32_t, 2> right{xs[side.right[0]], zs[side.right[1]]};
          const std::array<int32_t, 2> my_floor{FloorAt(s, side.left[0], side.left[1]),
                                                FloorAt(s, side.right[0], side.right[1])};
          const int16_t wall = Pick(s.wall_texture, plan.wall_texture);
          auto n = world.Beside(rn, xi, zi, side);
          if (!n) {
            SideFaces(g, left, right, {ceiling, ceiling}, my_floor, wall);
            continue;
          }
          // The neighbour's corners on this side are the mirrored ones.
          const auto mirror = [&](std::array<int, 2> c) {
            return std::array<int, 2>{side.dx ? 1 - c[0] : c[0], side.dz ? 1 - c[1] : c[1]};
          };
          const auto nl = mirror(side.left), nr = mirror(side.right);
          const SquarePlan& ns = *n->square;
          const std::array<int32_t, 2> their_floor{
              ns.open_below ? INT32_MAX / 2 : FloorAt(ns, nl[0], nl[1]),
              ns.open_below ? INT32_MAX / 2 : FloorAt(ns, nr[0], nr[1])};
          const int32_t their_ceiling = CeilingAt(ns);
          if (!s.open_below) {
            SideFaces(
                g, left, right,
                {std::min(their_floor[0], my_floor[0]), std::min(their_floor[1], my_floor[1])},
                my_floor, wall);
          }
          if (their_ceiling > ceiling) {
            SideFaces(g, left, right, {ceiling, ceiling}, {their_ceiling, their_ceiling}, wall);
          }
          if (n->room == rn) continue;
          // A doorway into the other room over the span open on both sides.
          const int32_t top = std::max(ceiling, their_ceiling);
          const int32_t bottom = std::max(std::min(my_floor[0], their_floor[0]),
                                          std::min(my_floor[1], their_floor[1]));
          if (bottom <= top) continue;
          const auto rel = [&](std::array<int32_t, 2> xz, int32_t y) {
            return Rel(room, xz[0], y, xz[1]);
          };
          room.doors.push_back(RoomDoor{
              static_cast<int16_t>(n->room),
              {static_cast<int16_t>(-side.dx * 16384), 0, static_cast<int16_t>(-side.dz * 16384)},
              {rel(left, top), rel(right, top), rel(right, bottom), rel(left, bottom)}});
        }
      }
    }
    room.vertical_bound[0] = lowest == INT32_MIN ? 0 : lowest;
    room.vertical_bound[1] = highest == INT32_MAX ? 0 : highest;
    room.geometry = EncodeRoomGeometry(g.geometry());
    level.rooms.push_back(std::move(room));
  }
  return problems;
}

}  // namespace tools::demo
