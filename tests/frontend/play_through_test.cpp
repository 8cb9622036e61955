// The play-through: one continuous headless run of the whole program on the bundled demo
// data per level, from the title into the level and through what a player does there, in
// order. Faults that only show in sequence (a flag one move sets and a later one must clear)
// show here. The run's input is an ordinary input script made from the step list; the
// program writes one line of its state per presented frame, and each step is checked on the
// frames it covers and on its last picture (left in the test output folder "play_through").
//
// Adding to it: append steps to a level's list. A step may first put the player at a place
// (a point on the floor and a heading) so that it does not hang on where the step before left
// the player; its keys are pressed at times counted from the step's start. Every step ends
// on a drawn room; its check reads the frames it covered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "host/host.h"
#include "host/png_file.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/input_script.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/art.h"
#include "tools/demo/demo_data.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/object_types.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/player/weapons.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"

namespace {

constexpr int32_t kSquare = 1024;
constexpr int16_t kKeyObject = 129;
constexpr int16_t kScrapObject = 142;
constexpr int32_t kTitleLevel = 20;
constexpr int16_t kLeverObject = 55;
constexpr int16_t kDoorObject = 57;
constexpr int16_t kCrateObject = 48;
// A two-state object's states: shut (a lever up) and open (down).
constexpr int kShut = 0;
constexpr int kOpen = 1;
constexpr int16_t kContainerObject = 163;
constexpr int16_t kGiantObject = 34;
// Where level 1's pick-ups lie: against the south walls of the first hall and of the vault.
constexpr int32_t kKeyZ = 7 * kSquare - 128;
constexpr int32_t kScrapZ = 10 * kSquare - 128;
constexpr int kVaultRoom = 4;
constexpr int kGalleryRoom = 5;
constexpr int kDenRoom = 6;
constexpr int16_t kBeastObject = 13;
constexpr int16_t kGunmanObject = 27;
// Both die into their state 5.
constexpr int kCreatureDeath = 5;
constexpr int kTrainingPool = 1;
constexpr int kDeepPool = 3;
// A step's keys go down this long after its start, so that the frame that places the player
// for it comes first.
constexpr int kKeyDelayMs = 70;

// What the program was doing at one presented frame.
struct ItemState {
  int object, state, status, x, y, z;
  int field;  // the status field (active, deactivated...)
  int hit_points;
  int top;  // the y of the top of its figure as drawn (its y for a sprite)
};
struct Snapshot {
  int frame = 0;
  long ms = 0;  // from the step list's time origin
  int level = -1;
  bool in_level = false;
  bool complete = false;  // the level has been finished
  int x = 0, y = 0, z = 0, room = 0, heading = 0, state = 0, anim = 0;
  int hands = 0, gun = 0, water = 0, hit_points = 0;
  int eye_x = 0, eye_y = 0, eye_z = 0, eye_room = 0;
  int keys = 0, scraps = 0;
  int flames = 0;  // flame effects burning
  std::vector<ItemState> items;
};

struct Press {
  int at_ms;  // from the step's start
  int hold_ms;
  const char* key;
};
struct Place {
  int32_t x, z;  // world coordinates
  uint16_t heading;
};
using Frames = std::vector<Snapshot>;
struct Step {
  std::string name;
  int length_ms;
  std::vector<Press> keys;
  std::optional<Place> place = std::nullopt;
  // Checks the frames from the step's start to its end; the picture is the end's.
  std::function<void(const Frames&, const pc::Picture&)> check = nullptr;
};

struct Script {
  std::vector<Press> menu;  // from the program's start: into the level
  int level_start_ms;       // the steps start here
  std::vector<Step> steps;
};

// The difference of two headings, -0x8000..0x7FFF.
int Turned(int from, int to) {
  return static_cast<int16_t>(static_cast<uint16_t>(to - from));
}

std::string Line(const Snapshot& s) {
  std::ostringstream out;
  out << s.frame << ' ' << s.ms << ' ' << s.level << ' ' << s.in_level << ' ' << s.complete << ' '
      << s.x << ' ' << s.y << ' ' << s.z << ' ' << s.room << ' ' << s.heading << ' ' << s.state
      << ' ' << s.anim << ' ' << s.hands << ' ' << s.gun << ' ' << s.water << ' ' << s.hit_points
      << ' ' << s.eye_x << ' ' << s.eye_y << ' ' << s.eye_z << ' ' << s.eye_room << ' ' << s.keys
      << ' ' << s.scraps << ' ' << s.flames << ' ' << s.items.size();
  for (const ItemState& i : s.items)
    out << ' ' << i.object << ' ' << i.state << ' ' << i.status << ' ' << i.x << ' ' << i.y << ' '
        << i.z << ' ' << i.field << ' ' << i.hit_points << ' ' << i.top;
  return out.str();
}

Snapshot Parse(const std::string& line) {
  std::istringstream in(line);
  Snapshot s;
  size_t items = 0;
  in >> s.frame >> s.ms >> s.level >> s.in_level >> s.complete >> s.x >> s.y >> s.z >> s.room >>
      s.heading >> s.state >> s.anim >> s.hands >> s.gun >> s.water >> s.hit_points >> s.eye_x >>
      s.eye_y >> s.eye_z >> s.eye_room >> s.keys >> s.scraps >> s.flames >> items;
  for (size_t n = 0; n < items && in; ++n) {
    ItemState i{};
    in >> i.object >> i.state >> i.status >> i.x >> i.y >> i.z >> i.field >> i.hit_points >> i.top;
    s.items.push_back(i);
  }
  return s;
}

// The game's state now, `ms` after the time origin.
Snapshot Observe(uint64_t frame, long ms) {
  Snapshot s;
  s.frame = static_cast<int>(frame);
  s.ms = ms;
  s.level = CurrentLevel;
  s.complete = LevelComplete != 0;
  // Only a level's own records are read: a movie frees the arena under the last level's
  // pointers, and a level being loaded has not set them yet.
  const auto* player = reinterpret_cast<const uint8_t*>(PlayerItem);
  s.in_level = GameArena.start != nullptr && player >= GameArena.start &&
               player < GameArena.current && Items != nullptr && CurrentLevel != kTitleLevel;
  if (!s.in_level) return s;
  const Item& p = *PlayerItem;
  s.x = p.pos.x;
  s.y = p.pos.y;
  s.z = p.pos.z;
  s.room = p.room_number;
  s.heading = p.pos.y_rot;
  s.state = p.current_anim_state;
  s.anim = p.anim_number - ObjectTypeTable[kPlayerObject].anim_index;
  s.hands = Player.gun_status;
  s.gun = Player.gun_type;
  s.water = Player.water_status;
  s.hit_points = p.hit_points;
  s.eye_x = Camera.pos.x;
  s.eye_y = Camera.pos.y;
  s.eye_z = Camera.pos.z;
  s.eye_room = Camera.pos.room_number;
  s.keys = CountInventoryItem(kKeyObject);
  s.scraps = CountInventoryItem(kScrapObject);
  for (int n = 0; n < LevelItemCount; ++n) {
    const Item& i = Items[n];
    if (&i == PlayerItem) continue;
    const int top =
        ObjectTypeTable[i.object_number].mesh_count > 0 ? i.pos.y + GetFrameBounds(&i)[2] : i.pos.y;
    s.items.push_back({i.object_number, i.current_anim_state, i.status, i.pos.x, i.pos.y, i.pos.z,
                       ItemStatusField(i), i.hit_points, top});
  }
  for (int16_t f = NextActiveEffect; f != kNoItem; f = Effects[f].next_active) {
    if (Effects[f].object_number == kFlameObject) ++s.flames;
  }
  return s;
}

// Puts the player on the floor at a place, facing `heading`, with the eye
// behind as at a level start.
void PutPlayer(const Place& place) {
  Item& p = *PlayerItem;
  const int32_t x = place.x, z = place.z;
  // The dry room whose open floor holds the place.
  int16_t room = p.room_number;
  for (int r = 0; r < RoomCount; ++r) {
    const Room& candidate = Rooms[r];
    const int xi = (x - candidate.x) / kSquare, zi = (z - candidate.z) / kSquare;
    if ((candidate.flags & 1) || xi < 1 || zi < 1 || xi >= candidate.x_sectors - 1 ||
        zi >= candidate.z_sectors - 1)
      continue;
    room = static_cast<int16_t>(r);
    break;
  }
  const int32_t above =
      RoomSector(Rooms[room], (x - Rooms[room].x) / kSquare, (z - Rooms[room].z) / kSquare).floor *
          kHeightStep -
      256;
  const Sector* sector = FindSector(x, above, z, &room);
  p.pos.x = x;
  p.pos.z = z;
  p.pos.y = GetHeight(sector, x, above, z);
  p.pos.y_rot = place.heading;
  p.speed = p.fall_speed = 0;
  if (room != p.room_number) MoveItemToRoom(static_cast<int16_t>(&p - Items), room);
  InitCamera();
}

std::string InputScript(const Script& script, uint64_t origin_ms) {
  std::vector<testsupport::ScriptPress> presses;
  for (const Press& press : script.menu)
    presses.push_back({origin_ms + press.at_ms, press.hold_ms, press.key});
  uint64_t start = origin_ms + script.level_start_ms;
  for (const Step& step : script.steps) {
    for (const Press& press : step.keys)
      presses.push_back({start + kKeyDelayMs + press.at_ms, press.hold_ms, press.key});
    start += step.length_ms;
  }
  return testsupport::InputScriptText(presses);
}

// Runs the program on the demo data through the script; the log holds one line a frame and
// the pictures folder each step's last picture.
void RunProgram(const Script& script, const std::filesystem::path& root,
                const std::filesystem::path& log, const std::filesystem::path& pictures) {
  tools::demo::WriteDemoData(root);
  const auto folders = tools::demo::DemoDataLayout(root);
  const uint64_t origin_ms = pc::Now() / 1'000'000;
  const std::filesystem::path input = root / "input.txt";
  std::ofstream(input) << InputScript(script, origin_ms);
  int total_ms = script.level_start_ms;
  for (const Step& step : script.steps) total_ms += step.length_ms;

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    UseDemoDataHeadless(folders, input, origin_ms + total_ms + 100);
    ForgetFrontEnd();
    host::Start("krel");
    auto out = std::make_shared<std::ofstream>(log);
    size_t next = 0;  // the step whose start is awaited
    host::SetFrameWatcher([&, out](uint64_t frame) mutable {
      const long ms = static_cast<long>(pc::Now() / 1'000'000 - origin_ms);
      // A step starts on the first frame at or after its time: that frame ends the step
      // before (its state and picture as drawn), then the player is placed for the next.
      long boundary = script.level_start_ms;
      for (size_t n = 0; n < std::min(next, script.steps.size()); ++n)
        boundary += script.steps[n].length_ms;
      const int current = static_cast<int>(next) - 1;
      if (next <= script.steps.size() && ms >= boundary) {
        if (next > 0) {
          *out << current << ' ' << Line(Observe(frame, ms)) << '\n';
          host::WritePng(pictures / (std::to_string(current) + ".png"), pc::CapturePicture());
        }
        if (next < script.steps.size() && script.steps[next].place && Observe(frame, ms).in_level)
          PutPlayer(*script.steps[next].place);
        ++next;
      }
      *out << static_cast<int>(next) - 1 << ' ' << Line(Observe(frame, ms)) << '\n';
      out->flush();
    });
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs the script and checks every step on its frames and picture.
void PlayThrough(const std::string& name, const Script& script) {
  const testsupport::TempDir root;
  const std::filesystem::path pictures = testsupport::TestOutputDir() / "play_through" / name;
  std::filesystem::remove_all(pictures);
  std::filesystem::create_directories(pictures);
  const std::filesystem::path log = pictures / "states.txt";
  RunProgram(script, root.path(), log, pictures);

  // Each line starts with the step it belongs to (-1 before the first).
  std::vector<Frames> steps(script.steps.size());
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    const int step = std::stoi(line.substr(0, space));
    if (step >= 0 && step < static_cast<int>(steps.size()))
      steps[static_cast<size_t>(step)].push_back(Parse(line.substr(space + 1)));
  }

  for (size_t n = 0; n < script.steps.size(); ++n) {
    const Step& step = script.steps[n];
    SCOPED_TRACE("step " + std::to_string(n) + " \"" + step.name + "\"");
    const Frames& covered = steps[n];
    ASSERT_GE(covered.size(), 2u) << "the run ended before this step";
    ASSERT_TRUE(covered.front().in_level && covered.back().in_level) << "not in the level";
    const auto picture = testsupport::ReadPng(pictures / (std::to_string(n) + ".png"));
    ASSERT_TRUE(picture);
    // Every step ends on a drawn room: many colours, never a blank screen.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < picture->rgb.size(); i += 3)
      colours.insert(uint32_t{picture->rgb[i]} << 16 | uint32_t{picture->rgb[i + 1]} << 8 |
                     picture->rgb[i + 2]);
    EXPECT_GT(colours.size(), 16u);
    if (step.check) step.check(covered, *picture);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The eye seen from above: its distance from the player, and how far off straight behind
// the player it is (0 behind, 0x8000 in front).
int EyeDistance(const Snapshot& s) {
  return static_cast<int>(std::hypot(double(s.x - s.eye_x), double(s.z - s.eye_z)));
}
int EyeOffBehind(const Snapshot& s) {
  const double look = std::atan2(double(s.x - s.eye_x), double(s.z - s.eye_z));
  const int angle = static_cast<int>(std::lround(look * 32768 / 3.141592653589793));
  return std::abs(Turned(s.heading, angle));
}

// At a level start the eye is behind the player from the first frame and backs off to its
// distance, never side-on.
void EyeBehindFromTheStart(const Frames& f) {
  for (const Snapshot& s : f) EXPECT_LT(EyeOffBehind(s), 0x1000) << "frame " << s.frame;
  EXPECT_GT(EyeDistance(f.back()), 1200);
}

// In the water the eye keeps well off the player: a pool too small for the camera pulls
// it into the player's back.
void EyeClearOfThePlayerInTheWater(const Frames& f) {
  for (const Snapshot& s : f) {
    if (s.water == kOnLand) continue;
    const double d = std::sqrt(double(s.x - s.eye_x) * (s.x - s.eye_x) +
                               double(s.y - s.eye_y) * (s.y - s.eye_y) +
                               double(s.z - s.eye_z) * (s.z - s.eye_z));
    EXPECT_GT(d, 768) << "frame " << s.frame;
  }
}

// Common checks.
void HandsFreeAtEnd(const Frames& f, const pc::Picture&) {
  EXPECT_EQ(f.back().hands, kHandsFree);
}

// Space draws the guns and, pressed again, puts them away: the hands must be free for both.
std::vector<Step> DrawAndHolster(const std::string& after) {
  return {
      {"draw after " + after,
       1500,
       {{0, 150, "Space"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().hands, kGunReady); }},
      {"holster after " + after,
       1500,
       {{0, 150, "Space"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().hands, kHandsFree); }},
  };
}

void Append(std::vector<Step>& to, std::vector<Step> steps) {
  for (Step& s : steps) to.push_back(std::move(s));
}

// World coordinates of a square's middle.
constexpr int32_t Mid(int square) {
  return square * kSquare + kSquare / 2;
}

bool Any(const Frames& f, const std::function<bool(const Snapshot&)>& what) {
  return std::any_of(f.begin(), f.end(), what);
}

// The item of a kind in a frame's list.
const ItemState* ItemOf(const Snapshot& s, int object) {
  for (const ItemState& i : s.items) {
    if (i.object == object) return &i;
  }
  return nullptr;
}

// Back and jump held: the swimmer turns up and rises to the surface.
Step Surface(const std::string& name) {
  return {name,
          4000,
          {{0, 3500, "Down"}, {0, 3500, "RightAlt"}},
          std::nullopt,
          [](const Frames& f, const pc::Picture&) {
            EyeClearOfThePlayerInTheWater(f);
            EXPECT_EQ(f.back().water, kAtSurface);
          }};
}

// From the pool's edge: in, a swim, up to the surface, a dive from it, up again, and out over
// the edge ahead onto the hall's floor, the hands free again.
std::vector<Step> ThroughThePool(const Place& edge, int water_room) {
  return {
      {"into the pool",
       2500,
       {{0, 500, "Up"}},
       edge,
       [water_room](const Frames& f, const pc::Picture&) {
         EyeClearOfThePlayerInTheWater(f);
         EXPECT_EQ(f.back().water, kUnderWater);
         EXPECT_EQ(f.back().room, water_room);
       }},
      {"swim",
       1500,
       {{0, 1000, "RightAlt"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         EyeClearOfThePlayerInTheWater(f);
         EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.state == kStateSwim; }));
         EXPECT_EQ(f.back().water, kUnderWater);
       }},
      Surface("surface"),
      {"dive",
       2000,
       {{0, 800, "RightAlt"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         EyeClearOfThePlayerInTheWater(f);
         EXPECT_EQ(f.back().water, kUnderWater);
       }},
      Surface("surface again"),
      {"climb out",
       6000,
       {{0, 5000, "Up"}, {0, 5000, "RightCtrl"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         EyeClearOfThePlayerInTheWater(f);
         EXPECT_EQ(f.back().water, kOnLand);
         EXPECT_EQ(f.back().y, 0);
         HandsFreeAtEnd(f, {});
       }},
  };
}

// Back on the scrap's square in level 1's vault, facing south as it was taken: on into the
// far corner, which ends the level, and on to level 2 with the guns.
std::vector<Step> OnToLevelTwo() {
  return {
      {"finish",
       3000,
       {{0, 600, "Right"}, {700, 700, "Up"}},
       Place{Mid(4), Mid(9) - 100, 0},
       [](const Frames& f, const pc::Picture&) {
         EXPECT_TRUE(f.back().complete) << "the far corner ends the level";
       }},
      {"on to level 2",
       8000,
       {{1000, 150, "Enter"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         EXPECT_EQ(f.back().level, 2);
         EXPECT_TRUE(f.back().in_level);
         EXPECT_EQ(f.back().gun, kGunPistols) << "the guns go on";
         HandsFreeAtEnd(f, {});
       }},
  };
}

// The training level (the home item on the title's ring; the player has no guns there):
// hall squares 1..8 x 1..12 with its floor at 0, a pool at squares 3..6 x 8..11, a low ledge
// at 1..2 x 5..6, a high one at 1 x 1..2, the lever on the north wall at square 4 x 1, the
// door at 9 x 3 and the crate at 11 x 3 in the annex. After each move the hands are free
// again: the lever, the door and the crate need them.
Script TrainingScript() {
  Script script;
  // Right turns the title's ring to the training hall, Enter opens it and Enter plays it.
  script.menu = {{9000, 150, "Right"}, {11000, 150, "Enter"}, {13000, 150, "Enter"}};
  script.level_start_ms = 16000;
  std::vector<Step>& s = script.steps;
  s.push_back({"level start", 1000, {}, std::nullopt, [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().level, 0);
                 EXPECT_EQ(f.back().x, Mid(4));
                 EXPECT_EQ(f.back().z, Mid(3));
                 EyeBehindFromTheStart(f);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"run",
               1000,
               {{0, 800, "Up"}},
               Place{Mid(5), Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_GT(f.back().x - f.front().x, 600);
                 EXPECT_NEAR(f.back().z, f.front().z, 16);
               }});
  s.push_back({"jump",
               2000,
               {{0, 600, "Up"}, {0, 300, "RightAlt"}},
               Place{Mid(4), Mid(2), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.y < -100; }));
                 EXPECT_EQ(f.back().y, 0);
                 EXPECT_GT(f.back().x - f.front().x, 600);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"vault",
               2500,
               {{0, 1500, "Up"}, {0, 2000, "RightCtrl"}},
               Place{Mid(4), Mid(5), 0xC000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().y, -512);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"roll",
               2000,
               {{0, 700, "Up"}, {400, 150, "End"}},
               Place{Mid(5), Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_NEAR(std::abs(Turned(f.front().heading, f.back().heading)), 0x8000, 0x400);
               }});
  s.push_back({"run on after the roll",
               1200,
               {{0, 600, "Up"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_LT(f.back().x - f.front().x, -300) << "the roll turned the player round";
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"climb",
               4000,
               {{0, 3500, "Up"}, {0, 3500, "RightCtrl"}},
               Place{Mid(3), Mid(2), 0xC000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.state == kStateHang; }));
                 EXPECT_EQ(f.back().y, -1024);
                 HandsFreeAtEnd(f, {});
               }});
  Append(s, ThroughThePool(Place{Mid(4), Mid(7), 0}, kTrainingPool));
  // At the lever, facing the wall it is on.
  s.push_back(
      {"pull the lever",
       2500,
       {{0, 300, "RightCtrl"}},
       Place{Mid(4), kSquare + 112, 0x8000},
       [](const Frames& f, const pc::Picture&) {
         ASSERT_NE(ItemOf(f.back(), kDoorObject), nullptr);
         EXPECT_EQ(ItemOf(f.front(), kDoorObject)->state, kShut);
         EXPECT_EQ(ItemOf(f.back(), kDoorObject)->state, kOpen);
         EXPECT_NE(ItemOf(f.back(), kLeverObject)->state, ItemOf(f.front(), kLeverObject)->state)
             << "the lever moved";
         HandsFreeAtEnd(f, {});
       }});
  s.push_back({"through the door",
               2000,
               {{0, 1200, "Up"}},
               Place{Mid(7), Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().room, 2);
                 EXPECT_GT(f.back().x, 9 * kSquare);
               }});
  // Before the crate's west face, close enough to take hold of it.
  s.push_back({"push the crate",
               4000,
               {{0, 3500, "RightCtrl"}, {300, 500, "Up"}},
               Place{Mid(11) - 600, Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 ASSERT_NE(ItemOf(f.back(), kCrateObject), nullptr);
                 EXPECT_EQ(ItemOf(f.front(), kCrateObject)->x, Mid(11));
                 EXPECT_EQ(ItemOf(f.back(), kCrateObject)->x, Mid(12));
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"pull the crate",
               4000,
               {{0, 3500, "RightCtrl"}, {300, 500, "Down"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(ItemOf(f.back(), kCrateObject)->x, Mid(11));
                 HandsFreeAtEnd(f, {});
               }});
  return script;
}

TEST(PlayThrough, TrainingLevel) {
  PlayThrough("training", TrainingScript());
}

// The colour hue (0 grey .. 7 gold) each pixel of a picture shows: the nearest entry of the
// demo palette.
std::vector<int> Hues(const pc::Picture& picture) {
  const tools::demo::Palette palette = tools::demo::DemoPalette();
  std::vector<int> hues(picture.rgb.size() / 3);
  std::map<uint32_t, int> known;
  for (size_t p = 0; p < hues.size(); ++p) {
    const uint8_t* c = &picture.rgb[3 * p];
    const uint32_t key = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    auto [at, fresh] = known.try_emplace(key, 0);
    if (fresh) {
      int best = 0, best_d = INT32_MAX;
      for (int i = 1; i < kPaletteColours; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) {
          const int e = c[k] - palette[static_cast<size_t>(i)][static_cast<size_t>(k)] * 255 / 63;
          d += e * e;
        }
        if (d < best_d) best_d = d, best = i;
      }
      at->second = best / 32;
    }
    hues[p] = at->second;
  }
  return hues;
}

// The pixels of a hue in the rows [top, bottom) of a picture.
int HuePixels(const pc::Picture& picture, int hue, int top = 0, int bottom = 1 << 20) {
  const std::vector<int> hues = Hues(picture);
  int n = 0;
  for (size_t p = 0; p < hues.size(); ++p) {
    const int row = static_cast<int>(p) / picture.width;
    n += hues[p] == hue && row >= top && row < bottom;
  }
  return n;
}

// Pixels that differ between two pictures in the rows [top, bottom).
int Changed(const pc::Picture& a, const pc::Picture& b, int top, int bottom) {
  int n = 0;
  for (int y = std::max(0, top); y < std::min({bottom, a.height, b.height}); ++y) {
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      const size_t i = 3 * (static_cast<size_t>(y) * a.width + x);
      const size_t j = 3 * (static_cast<size_t>(y) * b.width + x);
      n += a.rgb[i] != b.rgb[j] || a.rgb[i + 1] != b.rgb[j + 1] || a.rgb[i + 2] != b.rgb[j + 2];
    }
  }
  return n;
}

// Pixels of a lightning bolt: the board draws it from full blue to white, a blue that no
// colour of the demo palette reaches.
int BoltPixels(const pc::Picture& picture) {
  int n = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    const int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
    n += b == 255 && r < 250 && std::abs(r - g) < 8;
  }
  return n;
}

// Level 1's trap gallery, 20..25 x 1..6 through the door at 20 x 3, its traps set off along
// row 3: the darts (fired north across the way from the south wall at 21) and the flame
// (standing at 22 x 2) at 21; the lightning at 23, its coil hanging over 25 x 2; the ball
// (waiting at 24 x 6, rolling north) at 25. The blade swings across the way at 24 x 3 from
// the start; the trapdoor at 25 x 5 lies off the way. The traps' pictures are checked by
// their colours: the flame gold, the bolt blue to white, the ball sandstone; the blade by
// its moving.
std::vector<Step> TrapGallerySteps() {
  auto still = std::make_shared<std::optional<pc::Picture>>();
  const Place door{Mid(20), Mid(3), 0x4000};
  std::vector<Step> s;
  // In the doorway, looking along the way: only the blade runs.
  s.push_back({"the gallery's blade swings",
               1500,
               {},
               door,
               [still](const Frames& f, const pc::Picture& picture) {
                 for (const int kind : {kDartEmitterObject, kLightningObject, kRollingBallObject}) {
                   const ItemState* trap = ItemOf(f.back(), kind);
                   ASSERT_NE(trap, nullptr) << "kind " << kind;
                   EXPECT_EQ(trap->field, kItemInactive) << "kind " << kind;
                 }
                 EXPECT_EQ(ItemOf(f.back(), kSwingingBladeObject)->state, 2) << "swinging";
                 EXPECT_EQ(f.back().flames, 0);
                 *still = picture;
               }});
  s.push_back({"the blade swings on",
               700,
               {},
               std::nullopt,
               [still](const Frames& f, const pc::Picture& picture) {
                 EXPECT_EQ(f.back().x, f.front().x) << "the player stood still";
                 ASSERT_TRUE(still->has_value());
                 const auto png = picture;
                 // Above the player's head only the blade moves.
                 EXPECT_GT(Changed(**still, png, 0, png.height / 3), 1000) << "the blade moved";
               }});
  // A step in onto the darts' square, the flame lighting up ahead on the right.
  s.push_back({"the flame lights beside the way",
               1000,
               {},
               Place{Mid(20) + 600, Mid(3), 0x4000},
               [still](const Frames& f, const pc::Picture& picture) {
                 EXPECT_EQ(ItemOf(f.back(), kDartEmitterObject)->state, 1) << "firing";
                 EXPECT_EQ(f.back().flames, 1);
                 ASSERT_TRUE(still->has_value());
                 // The ceiling's planks show a little gold from the doorway too.
                 EXPECT_GT(HuePixels(picture, tools::demo::kGold, 0, picture.height * 2 / 3),
                           HuePixels(**still, tools::demo::kGold, 0, picture.height * 2 / 3) + 2000)
                     << "the flame is seen";
                 EXPECT_EQ(BoltPixels(picture), 0) << "no lightning before its square";
               }});
  // Onto the lightning's square, short of the blade: the first bolt strikes at once.
  s.push_back({"the lightning strikes beside the way",
               400,
               {},
               Place{Mid(23) - 300, Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture& picture) {
                 EXPECT_EQ(ItemOf(f.front(), kLightningObject)->field, kItemInactive);
                 EXPECT_TRUE(ItemOf(f.back(), kLightningObject)->status & kStatusActive);
                 EXPECT_EQ(f.back().hit_points, f.front().hit_points) << "out of its reach";
                 EXPECT_GT(BoltPixels(picture), 300) << "the bolt is seen";
               }});
  // From the second hall's east side, in line with the gallery's door: a run in over the
  // spikes, under the blade, to the far wall.
  s.push_back({"run into the trap gallery",
               5500,
               {{0, 5000, "Up"}},
               Place{Mid(19), Mid(3), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().room, kGalleryRoom);
                 EXPECT_GT(f.back().x, 24 * kSquare) << "at the far wall";
                 EXPECT_TRUE(ItemOf(f.back(), kLightningObject)->status & kStatusActive);
                 EXPECT_GT(f.back().hit_points, 0);
               }});
  // A right turn to look north, back along where the ball rolls.
  s.push_back({"look north in the trap gallery",
               5000,
               {{0, 900, "Right"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture& picture) {
                 EXPECT_EQ(f.back().hit_points, f.front().hit_points)
                     << "nothing touched the player";
                 EXPECT_EQ(f.back().room, kGalleryRoom);
                 for (const int kind :
                      {kDartEmitterObject, kLightningObject, kRollingBallObject, kTrapdoorObject})
                   ASSERT_NE(ItemOf(f.back(), kind), nullptr) << "kind " << kind;
                 EXPECT_EQ(ItemOf(f.back(), kDartEmitterObject)->state, 1) << "firing";
                 EXPECT_EQ(f.back().flames, 1);
                 EXPECT_TRUE(ItemOf(f.back(), kLightningObject)->status & kStatusActive);
                 const ItemState& ball = *ItemOf(f.back(), kRollingBallObject);
                 EXPECT_EQ(ball.field, kItemDeactivated) << "stopped at the north wall";
                 EXPECT_LT(ball.z, 2 * kSquare) << "it rolled across the way to the north wall";
                 EXPECT_EQ(ItemOf(f.back(), kTrapdoorObject)->state, 0) << "not stepped on";
                 EXPECT_GT(HuePixels(picture, tools::demo::kSand), 2000) << "the ball is seen";
               }});
  return s;
}

// Level 1, a new game's first level (the player carries the pistols): first hall squares
// 1..6 x 1..6 with a raised block at 5..6 x 5..6, the key at 2 x 6 against the south wall,
// the keyhole on the south wall at 3 x 6 beside the vault door at 4 x 7; the vault 3..5 x 7..9
// with the scrap at 4 x 9 against its south wall and the level's end at 5 x 9; the corridor
// east to the second hall 13..19 x 1..7, its pool
// at 15..18 x 2..5 and a high ledge at 19 x 6..7; the trap gallery 20..25 x 1..6 through the
// door at 20 x 3, its traps set off along row 3: the darts and the flame at 21, the spikes at 22,
// the lightning at 23 and the ball (waiting at 24 x 6, rolling north) at 25; the trapdoor at
// 25 x 5 lies off the way; the den 13..18 x 8..13 south of the second hall through the
// doorway at 13..15 x 8, which wakes a hunting beast at 16 x 13 and a gunman at 18 x 13.
// At the den's doorway, facing south into it, the guns drawn: the step through wakes the
// beast and the gunman at its far end.
Step IntoTheDen() {
  return {"into the den",
          2000,
          {{0, 150, "Space"}, {0, 500, "Up"}},
          Place{Mid(14), Mid(7), 0},
          [](const Frames& f, const pc::Picture&) {
            EXPECT_EQ(f.back().room, kDenRoom);
            for (const int kind : {kBeastObject, kGunmanObject}) {
              ASSERT_NE(ItemOf(f.back(), kind), nullptr) << "kind " << kind;
              EXPECT_EQ(ItemOf(f.front(), kind)->field, kItemInactive) << "kind " << kind;
              EXPECT_EQ(ItemOf(f.back(), kind)->field, kItemActive) << "kind " << kind;
            }
            EXPECT_EQ(f.back().hands, kGunReady);
          }};
}

Script FirstLevelScript() {
  Script script;
  // Enter opens the passport on the title's ring and Enter starts a new game.
  script.menu = {{9000, 150, "Enter"}, {11000, 150, "Enter"}};
  script.level_start_ms = 15000;
  std::vector<Step>& s = script.steps;
  s.push_back({"level start", 1000, {}, std::nullopt, [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().level, 1);
                 EXPECT_EQ(f.back().x, Mid(2));
                 EXPECT_EQ(f.back().z, Mid(3));
                 EyeBehindFromTheStart(f);
                 EXPECT_EQ(f.back().gun, kGunPistols);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back(
      {"run",
       1000,
       {{0, 700, "Up"}},
       Place{Mid(1), Mid(2), 0x4000},
       [](const Frames& f, const pc::Picture&) { EXPECT_GT(f.back().x - f.front().x, 600); }});
  Append(s, DrawAndHolster("the run"));
  s.push_back({"jump",
               2000,
               {{0, 600, "Up"}, {0, 300, "RightAlt"}},
               Place{Mid(1), Mid(2), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.y < -100; }));
                 EXPECT_EQ(f.back().y, 0);
               }});
  Append(s, DrawAndHolster("the jump"));
  s.push_back({"vault onto the block",
               2500,
               {{0, 1500, "Up"}, {0, 2000, "RightCtrl"}},
               Place{Mid(3), Mid(5), 0x4000},
               [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().y, -512); }});
  Append(s, DrawAndHolster("the vault"));
  s.push_back({"roll",
               2000,
               {{0, 700, "Up"}, {400, 150, "End"}},
               Place{Mid(1), Mid(2), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_NEAR(std::abs(Turned(f.front().heading, f.back().heading)), 0x8000, 0x400);
               }});
  Append(s, DrawAndHolster("the roll"));
  s.push_back({"vault onto the ledge",
               4000,
               {{0, 3500, "Up"}, {0, 3500, "RightCtrl"}},
               Place{Mid(17), Mid(6), 0x4000},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.state == kStateHang; }));
                 EXPECT_EQ(f.back().y, -1024);
               }});
  Append(s, DrawAndHolster("the climb"));
  Append(s, ThroughThePool(Place{Mid(14), Mid(3), 0x4000}, kDeepPool));
  Append(s, DrawAndHolster("the climb out"));
  // Before the key, facing south.
  s.push_back({"take the key",
               3000,
               {{0, 300, "RightCtrl"}},
               Place{Mid(2), kKeyZ - 100, 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.front().keys, 0);
                 EXPECT_EQ(f.back().keys, 1);
                 HandsFreeAtEnd(f, {});
               }});
  // At the keyhole, facing the wall: action opens the ring on the key, Enter uses it.
  s.push_back({"open the vault",
               6000,
               {{0, 300, "RightCtrl"}, {2000, 150, "Enter"}},
               Place{Mid(3), Mid(6) + 400, 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().keys, 0);
                 ASSERT_NE(ItemOf(f.back(), kDoorObject), nullptr);
                 EXPECT_EQ(ItemOf(f.front(), kDoorObject)->state, kShut);
                 EXPECT_EQ(ItemOf(f.back(), kDoorObject)->state, kOpen);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"into the vault",
               2000,
               {{0, 900, "Up"}},
               Place{Mid(4), Mid(6), 0},
               [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().room, kVaultRoom); }});
  s.push_back({"take the scrap",
               3000,
               {{0, 300, "RightCtrl"}},
               Place{Mid(4), kScrapZ - 100, 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().scraps, 1);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back({"save",
               5000,
               {{0, 150, "F5"}, {2500, 150, "Enter"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().scraps, 1); }});
  s.push_back({"walk off", 1500, {{0, 800, "Up"}}, Place{Mid(2), Mid(2), 0x4000}, nullptr});
  s.push_back({"load",
               8000,
               {{0, 150, "F6"}, {2500, 150, "Enter"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().room, kVaultRoom) << "back where the game was saved";
                 EXPECT_EQ(f.back().scraps, 1);
                 EXPECT_EQ(f.back().keys, 0);
                 EXPECT_EQ(ItemOf(f.back(), kDoorObject)->state, kOpen);
               }});
  Append(s, TrapGallerySteps());
  s.push_back(IntoTheDen());
  // From the doorway, whose three squares the gunman sees from the den's far end, it fires at
  // once, from too far to hit; the beast comes on. The guns wait until it is near.
  s.push_back({"the den's creatures attack",
               8000,
               {{3500, 4000, "RightCtrl"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 const auto distance = [](const Snapshot& s) {
                   const ItemState& beast = *ItemOf(s, kBeastObject);
                   return std::hypot(double(beast.x - s.x), double(beast.z - s.z));
                 };
                 const double start = distance(f.front());
                 EXPECT_TRUE(Any(f, [&](const Snapshot& n) { return distance(n) < start - 1024; }))
                     << "the beast comes at the player";
                 EXPECT_LT(f.back().hit_points, f.front().hit_points) << "the player is hurt";
                 EXPECT_LT(ItemOf(f.back(), kBeastObject)->hit_points +
                               ItemOf(f.back(), kGunmanObject)->hit_points,
                           ItemOf(f.front(), kBeastObject)->hit_points +
                               ItemOf(f.front(), kGunmanObject)->hit_points)
                     << "the player's shots hit";
               }});
  // In bursts, the action key let go between them, so that the guns choose a living target
  // again: the beast, then the gunman at the far end.
  std::vector<Press> bursts;
  for (int at = 0; at < 24000; at += 4000) bursts.push_back({at, 3500, "RightCtrl"});
  s.push_back({"shoot the den's creatures dead", 24000, bursts, std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 for (const int kind : {kBeastObject, kGunmanObject}) {
                   const ItemState& dead = *ItemOf(f.back(), kind);
                   EXPECT_LE(dead.hit_points, 0) << "kind " << kind;
                   EXPECT_EQ(dead.state, kCreatureDeath) << "kind " << kind;
                 }
                 EXPECT_GT(f.back().hit_points, 0) << "the player lives";
               }});
  s.push_back({"holster after the fight", 1500, {{0, 150, "Space"}}, std::nullopt, HandsFreeAtEnd});
  Append(s, OnToLevelTwo());
  return script;
}

TEST(PlayThrough, FirstLevel) {
  PlayThrough("level1", FirstLevelScript());
}

// Straight at a pick-up with the action key held from the start, as a player runs at what
// he wants: the wall behind it ends the run with it in reach, and it is taken.
Step RunAndTake(const std::string& name, std::optional<Place> from, int room,
                int Snapshot::*count) {
  return {name,
          7000,
          {{0, 4500, "Up"}, {0, 6000, "RightCtrl"}},
          from,
          [room, count](const Frames& f, const pc::Picture&) {
            EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.state == kStateRun; }));
            EXPECT_EQ(f.front().*count, 0);
            EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.state == kStatePickUp; }));
            EXPECT_EQ(f.back().*count, 1) << "taken at the end of the run";
            EXPECT_EQ(f.back().room, room);
            HandsFreeAtEnd(f, {});
          }};
}

Script NewGameInLevelOne() {
  Script script;
  script.menu = {{9000, 150, "Enter"}, {11000, 150, "Enter"}};
  script.level_start_ms = 15000;
  return script;
}

// A new game taken on through level 1's end into level 2.
Script NewGameInLevelTwo() {
  Script script = NewGameInLevelOne();
  Append(script.steps, OnToLevelTwo());
  return script;
}

// Level 1 as a newcomer finishes it, never put anywhere: from the start (facing south down
// the first hall to the key) a run at the key; steps to the right along the wall to the
// keyhole, which opens the vault, and on to its door; a run into the vault at the scrap; steps
// to the right into its far corner, which ends the level.
Step StepRight(const std::string& name,
               std::function<void(const Frames&, const pc::Picture&)> check) {
  return {name, 3500, {{0, 2900, "PageDown"}}, std::nullopt, std::move(check)};
}

TEST(PlayThrough, FirstLevelAsAPlayerFinishesIt) {
  Script script = NewGameInLevelOne();
  std::vector<Step>& s = script.steps;
  s.push_back(RunAndTake("run at the key from the start", std::nullopt, 0, &Snapshot::keys));
  s.push_back(
      StepRight("step along the wall to the keyhole",
                [](const Frames& f, const pc::Picture&) { EXPECT_NEAR(f.back().x, Mid(3), 200); }));
  s.push_back({"open the vault",
               6000,
               {{0, 300, "RightCtrl"}, {2000, 150, "Enter"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().keys, 0);
                 EXPECT_EQ(ItemOf(f.front(), kDoorObject)->state, kShut);
                 EXPECT_EQ(ItemOf(f.back(), kDoorObject)->state, kOpen);
                 HandsFreeAtEnd(f, {});
               }});
  s.push_back(
      StepRight("step along the wall to the vault's door",
                [](const Frames& f, const pc::Picture&) { EXPECT_NEAR(f.back().x, Mid(4), 200); }));
  s.push_back(
      RunAndTake("run into the vault at the scrap", std::nullopt, kVaultRoom, &Snapshot::scraps));
  s.push_back(StepRight("step into the far corner", [](const Frames& f, const pc::Picture&) {
    EXPECT_FALSE(f.front().complete);
    EXPECT_TRUE(f.back().complete) << "the far corner ends the level";
  }));
  PlayThrough("level1_finish", script);
}

// The hidden move sequence with the keys a player presses, as the README gives it: a step
// left, right and left again, a walk back, a turn of more than a turn and a quarter, then a
// jump forward, which ends the level.
TEST(PlayThrough, HiddenMovesEndTheLevel) {
  Script script = NewGameInLevelOne();
  script.steps.push_back({"the hidden moves",
                          10000,
                          {{0, 400, "Delete"},
                           {800, 400, "PageDown"},
                           {1600, 400, "Delete"},
                           {2300, 600, "RightShift"},
                           {2400, 400, "Down"},
                           {3200, 4000, "Left"},
                           {7600, 300, "RightAlt"},
                           {7600, 600, "Up"}},
                          Place{Mid(3), Mid(3), 0},
                          [](const Frames& f, const pc::Picture&) {
                            EXPECT_FALSE(f.front().complete);
                            EXPECT_TRUE(f.back().complete);
                          }});
  PlayThrough("hidden_moves", script);
}

// The action key held with the guns drawn: the guns fire at the creature chosen when it went
// down for as long as it is held, the beast coming on first; once it is dead they go on
// firing at its body while the gunman, never chosen, is left alone. Let go and pressed
// again, the guns choose the gunman.
TEST(PlayThrough, HeldFireStaysOnItsTarget) {
  Script script = NewGameInLevelOne();
  std::vector<Step>& s = script.steps;
  s.push_back({"into the den",
               2000,
               {{0, 150, "Space"}, {0, 500, "Up"}},
               Place{Mid(14), Mid(7), 0},
               [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().hands, kGunReady); }});
  s.push_back(
      {"fire held",
       10000,
       {{0, 9800, "RightCtrl"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         const auto hit_points = [](const Snapshot& n, int kind) {
           return ItemOf(n, kind)->hit_points;
         };
         EXPECT_LE(hit_points(f.back(), kBeastObject), 0) << "the first target";
         EXPECT_EQ(hit_points(f.back(), kGunmanObject), hit_points(f.front(), kGunmanObject))
             << "never chosen while the key is held";
         // Shot on after its death.
         const auto dead = std::find_if(f.begin(), f.end(), [&](const Snapshot& n) {
           return hit_points(n, kBeastObject) <= 0;
         });
         ASSERT_NE(dead, f.end());
         EXPECT_LT(hit_points(f.back(), kBeastObject), hit_points(*dead, kBeastObject));
         EXPECT_EQ(f.back().hands, kGunReady);
       }});
  s.push_back({"let go and fire again",
               4000,
               {{300, 3500, "RightCtrl"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_LT(ItemOf(f.back(), kGunmanObject)->hit_points,
                           ItemOf(f.front(), kGunmanObject)->hit_points);
               }});
  PlayThrough("held_fire", script);
}

// Runs of other lengths at the key, from farther and nearer than the level's start, all take
// it.
TEST(PlayThrough, KeyTakenAtTheEndOfRunsOfAnyLength) {
  for (const int square : {1, 2, 4, 5}) {
    SCOPED_TRACE("from square row " + std::to_string(square));
    Script script = NewGameInLevelOne();
    script.steps.push_back(
        RunAndTake("run at the key", Place{Mid(2), Mid(square), 0}, 0, &Snapshot::keys));
    PlayThrough("key_run_" + std::to_string(square), script);
  }
}

// Level 2, reached from level 1's end: the first hall (without level 1's raised block) and the
// way east as in level 1; the uzis, clips and a large medipack against the first hall's south
// wall at 1 x 6 and 5..6 x 6; the arena 1..9 x 8..16 south of the first hall through the
// doorway at 2..4 x 7, its floor (the doorway's too) two steps (512) below the hall's, a ledge
// at 5..9 x 8..11 two steps above the arena's floor, and the container holding the giant boss
// at 6 x 15, the giant facing south, away from the door.
Script SecondLevelScript() {
  Script script = NewGameInLevelTwo();
  std::vector<Step>& s = script.steps;
  s.push_back({"the arena's container waits",
               2500,
               {},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 const ItemState* container = ItemOf(f.back(), kContainerObject);
                 ASSERT_NE(container, nullptr);
                 EXPECT_EQ(container->field, kItemInactive) << "shut until the arena's door";
                 const ItemState* giant = ItemOf(f.back(), kGiantObject);
                 ASSERT_NE(giant, nullptr) << "made inside it at the level's start";
                 EXPECT_EQ(giant->field, kItemInvisible);
               }});
  // The door's square sets the container off; three squares behind it, on its line, the
  // player is within its reach and it bursts; with the player behind it, the giant turns round
  // in place before it comes on. How soon it turns depends on where the burst finds the
  // player, so both are one step.
  s.push_back({"the arena's door",
               1000,
               {},
               Place{Mid(3), Mid(7), 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(ItemOf(f.back(), kContainerObject)->field, kItemActive) << "set off";
               }});
  s.push_back({"into the arena, the giant turns",
               2500,
               {{0, 300, "Up"}},
               Place{Mid(6), Mid(12) - 400, 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.z > Mid(15) - 4096; }))
                     << "within the container's reach";
                 EXPECT_EQ(ItemOf(f.back(), kContainerObject)->state, 1) << "burst";
                 const ItemState* giant = ItemOf(f.back(), kGiantObject);
                 EXPECT_TRUE(giant->status & kStatusActive) << "released";
                 EXPECT_EQ(giant->field, kItemActive);
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                   const ItemState* g = ItemOf(n, kGiantObject);
                   return g->state == 2 || g->state == 3;
                 })) << "a turn in place";
               }});
  // Near enough, the strong player is crushed or swept at; the player runs in under its arms.
  s.push_back({"the giant attacks",
               1000,
               {{0, 2000, "Up"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                   const ItemState* giant = ItemOf(n, kGiantObject);
                   return giant->state == 4 || giant->state == 5;
                 }));
                 const int lost = f.front().hit_points - f.back().hit_points;
                 EXPECT_GT(lost, 0) << "it reached the player";
                 EXPECT_EQ(lost % 5, 0) << "contact costs 5 a frame, a blow 500";
               }});
  // A blow leaves the player at 500 or less: within its reach it seizes the player, who
  // dies in its hands.
  s.push_back({"the giant seizes the weakened player",
               3000,
               {},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_LE(f.front().hit_points, 500);
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                   return ItemOf(n, kGiantObject)->state == 6;
                 })) << "the seize";
                 EXPECT_EQ(ItemOf(f.back(), kGiantObject)->state, 11) << "holding the player";
                 EXPECT_EQ(f.back().state, kStateSpecialDeath);
                 EXPECT_EQ(f.back().hit_points, -1);
               }});
  return script;
}

TEST(PlayThrough, SecondLevel) {
  PlayThrough("level2", SecondLevelScript());
}

// The giant fights from wherever the player comes at it, not only straight down the line
// from the door. Each approach is a run of its own from level 1's end, since a fight with it
// can end the player: the door's square sets the container off, then the player is put off
// that line and the giant has to turn, come on and strike; the guns are drawn and fired in
// bursts, so that they take it and hurt it.
double GiantDistance(const Snapshot& s) {
  const ItemState& giant = *ItemOf(s, kGiantObject);
  return std::hypot(double(giant.x - s.x), double(giant.z - s.z));
}

// The giant left its container, and in the frames given it hurt the player and the player's
// shots hurt it.
void GiantFought(const Frames& f) {
  const ItemState* giant = ItemOf(f.back(), kGiantObject);
  ASSERT_NE(giant, nullptr);
  EXPECT_EQ(ItemOf(f.back(), kContainerObject)->state, 1) << "burst";
  EXPECT_TRUE(Any(f, [](const Snapshot& n) {
    const ItemState* g = ItemOf(n, kGiantObject);
    return g->state == 4 || g->state == 5;
  })) << "a blow";
  EXPECT_LT(f.back().hit_points, f.front().hit_points) << "it struck the player";
  EXPECT_LT(giant->hit_points, ItemOf(f.front(), kGiantObject)->hit_points)
      << "the player's shots took it";
}

Script GiantScript(const std::string& name, const Place& place, int length_ms,
                   std::vector<Press> keys,
                   const std::function<void(const Frames&, const pc::Picture&)>& check) {
  Script script = NewGameInLevelTwo();
  std::vector<Step>& s = script.steps;
  s.push_back({"the arena's door",
               1000,
               {},
               Place{Mid(3), Mid(7), 0},
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(ItemOf(f.back(), kContainerObject)->field, kItemActive) << "set off";
                 EXPECT_EQ(ItemOf(f.back(), kGiantObject)->field, kItemInvisible) << "inside";
               }});
  // Guns drawn first, then fired in bursts (let go between them, so that they look for
  // their target again) for as long as the step lasts.
  keys.push_back({0, 150, "Space"});
  for (int at = 1000; at + 1500 < length_ms; at += 2000) keys.push_back({at, 1500, "RightCtrl"});
  s.push_back({name, length_ms, std::move(keys), place, check});
  return script;
}

// From its left side, two squares off, facing it: it turns in place to the player and
// strikes.
TEST(PlayThrough, GiantFromTheSide) {
  PlayThrough("giant_side", GiantScript("from the side", Place{Mid(4), Mid(15), 0x4000}, 6000, {},
                                        [](const Frames& f, const pc::Picture&) {
                                          EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                                            const int state = ItemOf(n, kGiantObject)->state;
                                            return state == 2 || state == 3;
                                          })) << "a turn in place";
                                          GiantFought(f);
                                        }));
}

// Behind it (it faces away from the door), two and a half squares off: it turns round,
// comes on and strikes.
TEST(PlayThrough, GiantFromBehind) {
  PlayThrough("giant_behind", GiantScript("from behind", Place{Mid(6), Mid(12), 0}, 6000, {},
                                          [](const Frames& f, const pc::Picture&) {
                                            EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                                              return ItemOf(n, kGiantObject)->state == 7;
                                            })) << "it walks";
                                            GiantFought(f);
                                          }));
}

// Standing still at range, across the arena from it with the guns drawn: it comes to the
// player and strikes.
TEST(PlayThrough, GiantAtRange) {
  PlayThrough("giant_range", GiantScript("at range", Place{Mid(9), Mid(12), 0xe000}, 10000, {},
                                         [](const Frames& f, const pc::Picture&) {
                                           EXPECT_TRUE(Any(f, [&](const Snapshot& n) {
                                             return GiantDistance(n) <
                                                    GiantDistance(f.front()) - 1024;
                                           })) << "it comes at the player";
                                           GiantFought(f);
                                         }));
}

// Running past its side to the far wall: it follows and strikes.
TEST(PlayThrough, GiantRunPast) {
  PlayThrough("giant_run_past",
              GiantScript("run past", Place{Mid(3), Mid(10), 0}, 8000, {{0, 4000, "Up"}},
                          [](const Frames& f, const pc::Picture&) {
                            EXPECT_TRUE(Any(f, [](const Snapshot& n) { return n.z > Mid(15); }))
                                << "past it";
                            const ItemState& start = *ItemOf(f.front(), kGiantObject);
                            EXPECT_TRUE(Any(f, [&](const Snapshot& n) {
                              const ItemState& g = *ItemOf(n, kGiantObject);
                              return std::hypot(double(g.x - start.x), double(g.z - start.z)) > 512;
                            })) << "it follows";
                            GiantFought(f);
                          }));
}

// How tall a creature's figure stands as drawn, from its feet to its top.
int Height(const ItemState& i) {
  return i.y - i.top;
}

// Level 1's den: the beast and the gunman shot dead from the doorway lie on the floor as
// drawn, and stay there.
Script DenScript() {
  Script script = NewGameInLevelOne();
  std::vector<Step>& s = script.steps;
  s.push_back({"level start", 1000, {}, std::nullopt, [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().level, 1);
               }});
  s.push_back(IntoTheDen());
  s.push_back({"shoot the beast and the gunman dead",
               20000,
               {{0, 7500, "RightCtrl"}, {8000, 11500, "RightCtrl"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 for (const int kind : {kBeastObject, kGunmanObject}) {
                   SCOPED_TRACE("kind " + std::to_string(kind));
                   const ItemState& standing = *ItemOf(f.front(), kind);
                   const ItemState& dead = *ItemOf(f.back(), kind);
                   EXPECT_LE(dead.hit_points, 0);
                   EXPECT_EQ(dead.state, kCreatureDeath);
                   // Drawn lying: at most half as tall as it stood, on the floor.
                   EXPECT_GT(Height(standing), 500);
                   EXPECT_LE(Height(dead) * 2, Height(standing));
                   EXPECT_GT(dead.top, standing.top + 300);
                 }
                 EXPECT_GT(f.back().hit_points, 0) << "the player lives";
               }});
  s.push_back(
      {"the dead stay down", 3000, {}, std::nullopt, [](const Frames& f, const pc::Picture&) {
         for (const Snapshot& n : f) {
           for (const int kind : {kBeastObject, kGunmanObject}) {
             const ItemState& dead = *ItemOf(n, kind);
             EXPECT_LT(Height(dead), 400) << "kind " << kind << " frame " << n.frame;
           }
         }
         for (const int kind : {kBeastObject, kGunmanObject})
           EXPECT_EQ(ItemOf(f.back(), kind)->field, kItemDeactivated) << "kind " << kind;
       }});
  return script;
}

TEST(PlayThrough, DenCreaturesLieDead) {
  PlayThrough("den", DenScript());
}

// A run into a doorway and turns on the spot there, each way: the eye, which keeps a quarter
// of a square off the walls, stays well clear of the player. In a doorway one square across
// that leaves it a lane through the player's middle.
TEST(PlayThrough, TurnsInTheDoorwaysKeepTheEyeOffThePlayer) {
  struct Doorway {
    const char* name;
    Script (*start)();
    Place place;
    int run_ms;
    int row;  // the doorway's row of squares, where the run ends
  };
  for (const Doorway& d :
       {Doorway{"den", NewGameInLevelOne, Place{Mid(14), Mid(7), 0}, 800, 8},
        Doorway{"arena", NewGameInLevelTwo, Place{Mid(3), Mid(5), 0}, 1700, 7}}) {
    SCOPED_TRACE(d.name);
    Script script = d.start();
    script.steps.push_back(
        {"run into the doorway",
         d.run_ms + 700,
         {{0, d.run_ms, "Up"}},
         d.place,
         [&d](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().z / kSquare, d.row); }});
    for (const char* turn : {"Left", "Right"}) {
      script.steps.push_back({std::string("turn ") + turn,
                              3500,
                              {{0, 3000, turn}},
                              std::nullopt,
                              [](const Frames& f, const pc::Picture&) {
                                for (const Snapshot& s : f)
                                  EXPECT_GT(EyeDistance(s), 512) << "frame " << s.frame;
                              }});
    }
    PlayThrough(std::string("doorway_") + d.name, script);
  }
}

// Level 2 as a player wins it, by keys alone from the level's start: the uzis and a clip from
// the corner of the first hall's south wall, along the wall and down through the doorway into
// the arena (two steps below it, which keeps the giant in), up onto the ledge along its north
// wall, a walk forward to the ledge's front edge, where the walk stops and the container is
// near enough to burst, and back to the ledge's far end, out of
// the giant's reach; then the guns, fired in bursts at it as it roams the arena below, until
// it falls.
constexpr int kArenaY = 512, kLedgeY = 0;
constexpr int16_t kUzisObject = 87, kUziClipsObject = 91;
Script GiantKilledScript() {
  Script script = NewGameInLevelTwo();
  std::vector<Step>& s = script.steps;
  s.push_back(
      {"run at the uzis with the action key held, and reach again",
       9500,
       {{0, 880, "Left"}, {1500, 3000, "Up"}, {1500, 4000, "RightCtrl"}, {7000, 1000, "RightCtrl"}},
       std::nullopt,
       [](const Frames& f, const pc::Picture&) {
         int taken = 0;
         for (const ItemState& i : f.back().items) {
           if (i.object != kUzisObject && i.object != kUziClipsObject) continue;
           if (i.field == kItemInvisible) ++taken;
         }
         EXPECT_EQ(taken, 2) << "the uzis and the clip beside them";
       }});
  s.push_back({"through the doorway and down into the arena",
               8000,
               {{0, 880, "Right"}, {1200, 1300, "Up"}, {3500, 700, "Left"}, {4800, 1500, "Up"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().y, kArenaY);
                 EXPECT_EQ(ItemOf(f.back(), kContainerObject)->field, kItemActive) << "set off";
                 EXPECT_EQ(ItemOf(f.back(), kGiantObject)->field, kItemInvisible) << "still inside";
               }});
  s.push_back({"vault onto the ledge",
               5700,
               {{0, 620, "Right"}, {1200, 3000, "Up"}, {1200, 3000, "RightCtrl"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.front().y, kArenaY);
                 EXPECT_EQ(f.back().y, kLedgeY);
                 EXPECT_GT(f.back().x, 5 * kSquare) << "on the ledge's top";
                 EXPECT_EQ(ItemOf(f.back(), kGiantObject)->field, kItemInvisible) << "still inside";
               }});
  s.push_back({"to the ledge's front: the container bursts",
               6000,
               {{0, 720, "Left"}, {1200, 4500, "RightShift"}, {1200, 4500, "Up"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture& picture) {
                 EXPECT_EQ(f.back().y, kLedgeY);
                 EXPECT_EQ(ItemOf(f.back(), kContainerObject)->state, 1) << "burst";
                 EXPECT_EQ(ItemOf(f.back(), kGiantObject)->field, kItemActive) << "released";
                 // Its moss-green body stands up out of the arena beyond the ledge's edge: the
                 // picture's top half, which shows no moss without it.
                 EXPECT_GT(HuePixels(picture, tools::demo::kMoss, 0, picture.height / 2), 1000)
                     << "the giant is seen";
               }});
  s.push_back({"back to the ledge's far end, facing the arena",
               7000,
               {{0, 1250, "Right"}, {1500, 3000, "Up"}, {5000, 1250, "Left"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 EXPECT_EQ(f.back().y, kLedgeY);
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                   return ItemOf(n, kGiantObject)->state == 7;
                 })) << "it comes on";
               }});
  s.push_back({"the uzis from the ring",
               6000,
               {{0, 150, "Esc"}, {2000, 150, "Right"}, {4000, 150, "Enter"}},
               std::nullopt,
               [](const Frames& f, const pc::Picture&) { EXPECT_EQ(f.back().gun, kGunUzis); }});
  std::vector<Press> bursts;
  for (int at = 0; at < 150000; at += 2000) bursts.push_back({at, 1500, "RightCtrl"});
  s.push_back({"fire until it falls", 150000, bursts, std::nullopt,
               [](const Frames& f, const pc::Picture&) {
                 const ItemState& standing = *ItemOf(f.front(), kGiantObject);
                 const ItemState& dead = *ItemOf(f.back(), kGiantObject);
                 EXPECT_TRUE(Any(f, [&](const Snapshot& n) {
                   const ItemState& g = *ItemOf(n, kGiantObject);
                   return g.hit_points > 0 &&
                          std::hypot(double(g.x - standing.x), double(g.z - standing.z)) > 2048;
                 })) << "it roams the arena while it lives";
                 for (const Snapshot& n : f) {
                   ASSERT_EQ(n.hit_points, 1000) << "out of its reach, frame " << n.frame;
                   ASSERT_EQ(n.y, kLedgeY);
                 }
                 EXPECT_TRUE(Any(f, [](const Snapshot& n) {
                   return ItemOf(n, kGiantObject)->state == 10;
                 })) << "its death";
                 EXPECT_LE(dead.hit_points, 0);
                 EXPECT_EQ(dead.field, kItemDeactivated) << "burst and gone";
                 EXPECT_GT(dead.top, standing.top + 600) << "it went down before it burst";
                 EXPECT_EQ(f.back().gun, kGunPistols) << "the uzis ran dry";
               }});
  return script;
}

TEST(PlayThrough, GiantKilledFromTheLedge) {
  PlayThrough("giant_killed", GiantKilledScript());
}

}  // namespace
