/*
 * Builds simple animated models out of coloured blocks and appends them to a level, together with
 * the font's sprites. Models makes the whole list from one set of colours; AddRingObjects hands
 * each entry to AddModel, which writes its meshes, bones, keyframes, animation and object record.
 * RingObjectNumbers walks the same list, so the numbers it gives match what is added. Indices are
 * read from the level's current sizes just before appending, so the level may already hold other
 * data, but each index must be taken before its push.
 */
#include "tools/demo/ring_objects.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>

#include "tools/demo/art.h"
#include "tools/font_writer.h"

namespace tools::demo {

namespace {

constexpr int16_t kFontObject = 190;

// An axis-aligned block of one colour.
struct Block {
  // The first bound of each pair must be the smaller one: BlockMesh derives normals and winding
  // from that order, and swapped bounds would turn them inside out.
  int16_t x0, x1, y0, y1, z0, z1;
  uint8_t colour;
};

// Degrees as a 16-bit angle.
int32_t Deg(double degrees) {
  // 90 degrees gives 16384 and -180 gives -32768. A full turn gives 65536, which no longer fits 16
  // bits and which Pack wraps to 0.
  return static_cast<int32_t>(std::lround(degrees * 65536.0 / 360.0));
}

// Joins the blocks into one mesh with eight corners and six faces each, without merging corners
// that blocks share.
ObjectMesh BlockMesh(std::initializer_list<Block> blocks) {
  ObjectMesh mesh;
  int reach = 0;
  for (const Block& b : blocks) {
    const auto base = static_cast<int16_t>(mesh.vertices.size());
    // The bits of i choose the side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
    // x1, y0, z1.
    for (int i = 0; i < 8; ++i) {
      const int16_t x = i & 1 ? b.x1 : b.x0, y = i & 2 ? b.y1 : b.y0, z = i & 4 ? b.z1 : b.z0;
      mesh.vertices.push_back({x, y, z});
      // Corner normals, so the light rounds the blocks off.
      constexpr int16_t n = 9459;  // 16384 / sqrt(3)
      mesh.normals.push_back({static_cast<int16_t>(i & 1 ? n : -n),
                              static_cast<int16_t>(i & 2 ? n : -n),
                              static_cast<int16_t>(i & 4 ? n : -n)});
      reach = std::max({reach, std::abs(x), std::abs(y), std::abs(z)});
    }
    const auto q = [&](int a, int b2, int c, int d) {
      // Corner numbers count within the block, so base moves them on: corner 0 of the second block
      // is vertex 8.
      mesh.coloured_quads.push_back(
          {{static_cast<int16_t>(base + a), static_cast<int16_t>(base + b2),
            static_cast<int16_t>(base + c), static_cast<int16_t>(base + d)},
           b.colour});
    };
    // The faces are z0, z1, x0, x1, y0 and y1. Each runs round its corners in the same sense seen
    // from outside; changing the order of one would make it face the other way.
    q(0, 1, 3, 2);
    q(4, 6, 7, 5);
    q(0, 2, 6, 4);
    q(1, 5, 7, 3);
    q(0, 4, 5, 1);
    q(2, 3, 7, 6);
  }
  // A corner can lie sqrt(3), about 1.732, times the greatest coordinate away, so 7/4 covers it: a
  // reach of 100 gives 175, and the corner (100, 100, 100) is 173.2 away.
  mesh.radius = static_cast<int16_t>(reach * 7 / 4);
  return mesh;
}

// Rotation of one mesh in one keyframe: y, x and z angles.
struct Turn {
  int32_t y = 0, x = 0, z = 0;
};

// The joints must number one fewer than the meshes, since AddModel reads joints[i - 1] for mesh i.
// The pose is asked once for every frame and mesh, and by default nothing turns.
struct Model {
  int16_t object;
  std::vector<ObjectMesh> meshes;
  // One bone per mesh after the first: each hangs from the object's root at this offset.
  std::vector<ShortVector> joints;
  int frames = 1;
  std::function<Turn(int frame, int mesh)> pose = [](int, int) { return Turn{}; };
};

uint32_t Pack(const Turn& t) {
  // Keeps the top ten of the angle's 16 bits, in steps of about 0.35 degrees. Masking before the
  // shift wraps negative angles: -90 degrees is 0xC000 and packs to 768.
  const auto ten = [](int32_t angle) { return (static_cast<uint32_t>(angle) & 0xFFFF) >> 6; };
  return ten(t.x) << 20 | ten(t.y) << 10 | ten(t.z);
}

// Appends one model to the level's tables. The object record ties them together by first mesh,
// bone index, frame offset and animation number.
void AddModel(LevelDescription& level, const Model& m) {
  int16_t first_mesh = 0;
  int reach = 0;
  for (size_t i = 0; i < m.meshes.size(); ++i) {
    const int16_t n = level.AddMesh(m.meshes[i]);
    // Only the first number and the count are recorded, so the model's meshes must be added one
    // after another with nothing in between.
    if (i == 0) first_mesh = n;
    const ShortVector j = i == 0 ? ShortVector{0, 0, 0} : m.joints[i - 1];
    // The sum of the joint's parts is at least its distance from the root, so adding the mesh
    // radius bounds the mesh however it turns. For the compass lid that is 0 + 12 + 80 + 280 =
    // 372.
    reach = std::max(reach, std::abs(j.x) + std::abs(j.y) + std::abs(j.z) + m.meshes[i].radius);
  }
  const auto bone_index = static_cast<int32_t>(level.bones.size());
  for (const ShortVector& j : m.joints) {
    // Pop returns to the saved root and push saves it again for the next bone, so the meshes don't
    // chain onto one another.
    for (const int32_t word : {kBonePop | kBonePush, int32_t{j.x}, int32_t{j.y}, int32_t{j.z}}) {
      level.bones.push_back(word);
    }
  }
  // The offset is in bytes while the frames are 16-bit words, hence the doubling.
  const auto frame_bytes = static_cast<int32_t>(level.frames.size() * 2);
  const auto r = static_cast<int16_t>(reach);
  // A frame takes ten words and two more per mesh, so the seven-mesh passport uses 24 words a
  // frame. The same bounds serve every frame, as reach allows for any turn.
  for (int f = 0; f < m.frames; ++f) {
    for (const int16_t word :
         {static_cast<int16_t>(-r), r, static_cast<int16_t>(-r), r, static_cast<int16_t>(-r), r,
          int16_t{0}, int16_t{0}, int16_t{0}, int16_t{0}}) {
      level.frames.push_back(word);
    }
    for (size_t mesh = 0; mesh < m.meshes.size(); ++mesh) {
      const uint32_t packed = Pack(m.pose(f, static_cast<int>(mesh)));
      // The low half of the packed rotation goes first.
      level.frames.push_back(static_cast<int16_t>(packed & 0xFFFF));
      level.frames.push_back(static_cast<int16_t>(packed >> 16));
    }
  }
  // The size before the push is the number this animation will get. It goes into the animation
  // itself as well as into the object record.
  const auto anim = static_cast<int16_t>(level.anims.size());
  level.anims.push_back(
      Anim{frame_bytes, 1, 0, 0, 0, 0, static_cast<int16_t>(m.frames - 1), anim, 0, 0, 0, 0, 0});
  level.objects.push_back(ObjectRecord{m.object, static_cast<int16_t>(m.meshes.size()), first_mesh,
                                       bone_index, frame_bytes, anim});
}

// A value that runs from a to b over frames f0 .. f1 and holds outside them.
double Ramp(int f, int f0, int f1, double a, double b) {
  // Ramp(7, 0, 14, 0, -180) gives -90. The two early returns also keep an empty range from
  // dividing by zero.
  if (f <= f0) return a;
  if (f >= f1) return b;
  return a + (b - a) * (f - f0) / (f1 - f0);
}

struct Colours {
  uint8_t leather = Colour(kBrick, 12), leather_dark = Colour(kBrick, 6);
  uint8_t paper = Colour(kSand, 28), gold = Colour(kGold, 24), gold_dark = Colour(kGold, 12);
  uint8_t metal = Colour(kGrey, 20), dark = Colour(kGrey, 6), white = Colour(kGrey, 30);
  uint8_t red = Colour(kBrick, 26), wood = Colour(kWood, 18), green = Colour(kMoss, 20);
  uint8_t blue = Colour(kWater, 22), skin = Colour(kSkin, 22);
};

// The passport: spine, front cover, three pages that turn, back cover and the page stack.
// Frames 0-14 open the front cover, 15-19 and 20-24 turn a page each, 25-29 fold the back
// cover over.
Model Passport(int16_t object, const Colours& c) {
  Model m{object, {}, {}, 30};
  // The pose goes by position in this list, which is not the turning order: mesh 3 turns first,
  // then mesh 5, and the back cover, mesh 4, last.
  m.meshes = {
      BlockMesh({{-4, 4, -10, 10, -92, 92, c.leather_dark}}),
      BlockMesh({{0, 132, -10, -5, -92, 92, c.leather}, {90, 110, -11, -10, -20, 20, c.gold}}),
      BlockMesh({{2, 126, -5, -4, -86, 86, c.paper}}),
      BlockMesh({{2, 126, -4, -3, -86, 86, c.white}}),
      BlockMesh({{0, 132, 5, 10, -92, 92, c.leather}}),
      BlockMesh({{2, 126, -3, -2, -86, 86, c.paper}}),
      BlockMesh({{2, 126, -2, 5, -86, 86, c.paper}}),
  };
  // With all joints at the origin, every part turns about the spine.
  m.joints.assign(6, ShortVector{0, 0, 0});
  m.pose = [](int f, int mesh) {
    // The cover and the page behind it, meshes 1 and 2, share this angle: -90 at frame 7, flat on
    // the other side from frame 14.
    const double cover = Ramp(f, 0, 14, 0, -180);
    switch (mesh) {
      case 1:
      case 2:
        return Turn{0, 0, Deg(cover)};
      case 3:
        return Turn{0, 0, Deg(Ramp(f, 14, 19, 0, -180))};
      case 4:
        return Turn{0, 0, Deg(Ramp(f, 24, 29, 0, -180))};
      case 5:
        return Turn{0, 0, Deg(Ramp(f, 19, 24, 0, -180))};
      // The spine and the page stack stay put.
      default:
        return Turn{};
    }
  };
  return m;
}

// The compass: case, dial, lid, needle (three meshes from the end), north mark and hinge.
// The lid opens over frames 0-10 and shuts over 17-24.
Model Compass(const Colours& c) {
  Model m{72, {}, {}, 25};
  m.meshes = {
      BlockMesh({{-80, 80, -12, 12, -80, 80, c.gold}}),
      BlockMesh({{-70, 70, -14, -12, -70, 70, c.white}}),
      BlockMesh({{-80, 80, -6, 0, -160, 0, c.gold_dark}}),
      BlockMesh({{-5, 5, -3, 0, -64, 0, c.red}, {-5, 5, -3, 0, 0, 64, c.dark}}),
      BlockMesh({{-5, 5, -16, -13, -74, -62, c.dark}}),
      BlockMesh({{-80, 80, -16, -10, 76, 84, c.dark}}),
  };
  // The lid's block runs from z -160 to 0, so its edge sits on the joint at z 80 and, shut, it
  // covers the case from -80 to 80.
  m.joints = {{0, 0, 0}, {0, -12, 80}, {0, -16, 0}, {0, 0, 0}, {0, 0, 0}};
  m.pose = [](int f, int mesh) {
    // Mesh 2 is the lid; a mesh put in before it would shift this number.
    if (mesh != 2) return Turn{};
    // Both ramps give -100 at frame 17, so the lid stays open from frame 10 and starts to shut
    // without a jump.
    return Turn{0, Deg(f <= 17 ? Ramp(f, 0, 10, 0, -100) : Ramp(f, 17, 24, -100, 0)), 0};
  };
  return m;
}

// A pair of guns that swing apart as they open.
Model Guns(int16_t object, int frames, int open, uint8_t colour, int16_t barrel, const Colours& c) {
  Model m{object, {}, {}, frames};
  const auto gun = [&] {
    return BlockMesh({{-10, 10, -22, 0, static_cast<int16_t>(-barrel), 40, colour},
                      {-8, 8, 0, 46, 20, 44, c.wood}});
  };
  m.meshes = {gun(), gun()};
  m.joints = {{0, 0, 0}};
  // The opening frame is captured by value because the pose is called after this function has
  // returned.
  m.pose = [open](int f, int mesh) {
    const double spread = Ramp(f, 0, open, 0, 30);
    // The guns start at 0 and 180 degrees, pointing opposite ways, and end at -30 and 210.
    return Turn{Deg(mesh == 0 ? -spread : 180 + spread), 0, 0};
  };
  return m;
}

Model Shotgun(const Colours& c) {
  Model m{100, {}, {}, 13};
  m.meshes = {BlockMesh({{-8, 8, -8, 8, -170, 40, c.dark}, {-9, 9, 8, 16, -90, 10, c.wood}}),
              BlockMesh({{-10, 10, -10, 34, 0, 90, c.wood}})};
  // The joint lies at the rear end of the barrel, z 40, so the stock bends there, reaching -25
  // degrees in the last frame.
  m.joints = {{0, 0, 40}};
  m.pose = [](int f, int mesh) {
    return mesh == 1 ? Turn{0, Deg(Ramp(f, 0, 12, 0, -25)), 0} : Turn{};
  };
  return m;
}

// One mesh with no joints and a single frame, for objects that don't move.
Model Still(int16_t object, std::initializer_list<Block> blocks) {
  Model m{object, {BlockMesh(blocks)}, {}, 1};
  return m;
}

Model Grenade(const Colours& c) {
  Model m{107, {}, {}, 15};
  m.meshes = {BlockMesh({{-30, 30, -40, 40, -30, 30, c.green}}),
              BlockMesh({{-4, 4, -20, 0, -4, 4, c.metal}, {-16, 16, -24, -20, -4, 4, c.metal}})};
  m.joints = {{0, -40, 0}};
  // The top part makes a full turn about y. Since 360 degrees packs to 0, frame 14 looks like
  // frame 0 and a repeat shows no jump.
  m.pose = [](int f, int mesh) {
    return mesh == 1 ? Turn{Deg(Ramp(f, 0, 14, 0, 360)), 0, 0} : Turn{};
  };
  return m;
}

// A medi pack whose lid lifts on its hinge.
Model Medipack(int16_t object, int frames, int16_t size, const Colours& c) {
  Model m{object, {}, {}, frames};
  // The arithmetic yields int, which the braces of a Block won't narrow to int16_t without a cast.
  const auto v = [](int value) { return static_cast<int16_t>(value); };
  m.meshes = {BlockMesh({{v(-size), size, v(-size / 2), 0, v(-size), size, c.white}}),
              BlockMesh({{v(-size), size, -8, 0, v(-2 * size), 0, c.white},
                         {-8, 8, -10, -8, v(-size - 30), v(-size + 30), c.red},
                         {-30, 30, -10, -8, v(-size - 8), v(-size + 8), c.red}})};
  // The hinge is at the back upper edge. For size 50 it lies at y -25, z 50, and the lid's z range
  // of -100 to 0 then covers the box from -50 to 50.
  m.joints = {{0, v(-size / 2), size}};
  const int open = frames - 1;
  m.pose = [open](int f, int mesh) {
    return mesh == 1 ? Turn{0, Deg(Ramp(f, 0, open, 0, -110)), 0} : Turn{};
  };
  return m;
}

Model Key(int16_t object, uint8_t colour, const Colours& c) {
  return Still(object, {{-6, 6, -6, 6, -70, 40, colour},
                        {-24, 24, -6, 6, 40, 80, colour},
                        {-6, 18, -6, 6, -70, -56, colour},
                        {-6, 14, -6, 6, -44, -34, c.dark}});
}

// The one list behind both the numbers and the added objects, so a new model needs only an entry
// here. Each object number appears once.
std::vector<Model> Models(const Colours& c) {
  std::vector<Model> models;
  models.push_back(Passport(81, c));
  models.push_back(Passport(71, c));
  models.push_back(Compass(c));
  models.push_back(Guns(99, 12, 11, c.metal, 60, c));
  models.push_back(Shotgun(c));
  models.push_back(Guns(101, 12, 11, c.dark, 80, c));
  models.push_back(Guns(102, 13, 12, c.blue, 50, c));
  const auto clip = [](int16_t object, uint8_t colour, uint8_t band) {
    // The band is two units wider than the clip on each side, so its faces stand clear of the
    // clip's instead of lying in the same plane.
    return Still(object, {{-40, 40, -30, 0, -25, 25, colour}, {-42, 42, -20, -10, -27, 27, band}});
  };
  models.push_back(clip(103, c.metal, c.dark));
  models.push_back(clip(104, c.red, c.gold));
  models.push_back(clip(105, c.gold, c.dark));
  models.push_back(clip(106, c.blue, c.metal));
  models.push_back(Grenade(c));
  models.push_back(Medipack(108, 26, 50, c));
  models.push_back(Medipack(109, 20, 80, c));
  models.push_back(Still(127, {{-90, 90, -24, 0, -30, 30, c.metal}}));
  models.push_back(Key(133, c.gold, c));
  models.push_back(Key(134, c.metal, c));
  models.push_back(Key(135, c.wood, c));
  models.push_back(Key(136, c.blue, c));
  models.push_back(
      Still(117, {{-40, 40, -60, 0, -40, 40, c.green}, {-20, 20, -80, -60, -20, 20, c.gold}}));
  models.push_back(
      Still(116, {{-50, 50, -20, 0, -50, 50, c.blue}, {-10, 10, -50, -20, -10, 10, c.white}}));
  models.push_back(Still(115, {{-30, 30, -70, 0, -30, 30, c.red}}));
  models.push_back(
      Still(114, {{-60, 60, -30, 0, -20, 20, c.skin}, {-20, 20, -60, -30, -20, 20, c.skin}}));
  models.push_back(
      Still(149, {{-20, 20, -20, 20, -80, 80, c.paper}, {-24, 24, -24, 24, -90, -80, c.wood}}));
  models.push_back(
      Still(148, {{-40, 40, -40, 0, -40, 40, c.wood}, {-30, 30, -50, -40, -30, 30, c.gold}}));
  models.push_back(
      Still(150, {{-70, 70, -10, 10, -70, 70, c.gold}, {-30, 30, -14, -10, -30, 30, c.red}}));
  models.push_back(
      Still(95, {{-80, 80, -40, 0, -50, 50, c.dark}, {-70, 70, -42, -40, -40, 40, c.green}}));
  models.push_back(Still(96, {{-90, 90, -60, 0, -40, 40, c.wood},
                              {-70, -10, -66, -60, -30, 30, c.gold},
                              {10, 70, -66, -60, -30, 30, c.gold}}));
  // The three buttons start at y -20, the top of the slab, and rise to -26.
  models.push_back(Still(97, {{-100, 100, -20, 0, -50, 50, c.dark},
                              {-80, -50, -26, -20, -10, 10, c.red},
                              {50, 80, -26, -20, -10, 10, c.green},
                              {-10, 10, -26, -20, -40, -20, c.blue}}));
  models.push_back(
      Still(98, {{-20, 20, -100, 0, -20, 20, c.metal}, {-40, 40, -130, -100, -40, 40, c.gold}}));
  models.push_back(
      Still(73, {{-80, 80, -80, 0, -60, 60, c.wood}, {-90, 90, -110, -80, -70, 70, c.red}}));
  return models;
}

}  // namespace

// Builds the models in full just to read their numbers, in the order AddRingObjects adds them.
std::vector<int16_t> RingObjectNumbers() {
  std::vector<int16_t> numbers;
  for (const Model& m : Models(Colours{})) numbers.push_back(m.object);
  return numbers;
}

// Appends without looking for earlier entries, so a second call on the same level would add every
// object again.
void AddRingObjects(LevelDescription& level) {
  for (const Model& m : Models(Colours{})) AddModel(level, m);
}

void AddRingFont(LevelDescription& level, uint8_t ink) {
  // The page number has to be read before the push, because the font's sprites are made for the
  // page it will become.
  const auto page = static_cast<uint16_t>(level.texture_pages.size());
  FontPage font = MakeFontPage(page, ink);
  level.texture_pages.push_back(std::move(font.texels));
  const auto first = static_cast<int16_t>(level.sprite_textures.size());
  level.sprite_textures.insert(level.sprite_textures.end(), font.sprites.begin(),
                               font.sprites.end());
  // The sprite count is stored negated. It is cast to int first, as negating the unsigned size
  // would wrap round.
  level.sprite_sequences.push_back(SpriteSequenceRecord{
      kFontObject, static_cast<int16_t>(-static_cast<int>(font.sprites.size())), first});
}

}  // namespace tools::demo
