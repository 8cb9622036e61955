// The bundled demo data: made the same way every time, every level loads through the game's
// loader with the player standing on its floor, every room is closed all round when drawn
// from inside, and the movies open with the game's movie reader.
#include "tools/demo/demo_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "display/display_layer.h"
#include "movie/rpl_format.h"
#include "pc/drives.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/pictures.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/art.h"
#include "tools/demo/demo_levels.h"
#include "tools/demo/media.h"
#include "tools/demo/pictures.h"
#include "tools/object_figures.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"

namespace {

// The rooms seen from the camera, sorted and rasterised, without the overlay on top.
void DrawRoomsOnly(int16_t room) {
  S_BeginFrame();
  DrawRooms(room);
  S_FlushFrame();
}

std::vector<char> Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What stands in the way of the first file or its folder is named with the system's reason.
TEST(DemoData, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  struct Case {
    const char* name;
    const char* inTheWay;  // a folder made at this place, or a file where it ends in "!"
    const char* what;      // the message: this, the output folder, then `where`
    const char* where;
  };
  const Case cases[] = {
      {"a folder in the first file's place", "disc/data/gym.kvd", "cannot write ",
       "/disc/data/gym.kvd: Is a directory"},
      {"a file in its folder's place", "disc/data!", "cannot make the folder ", "/disc/data: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    std::string place = c.inTheWay;
    if (place.back() == '!') {
      place.pop_back();
      dir.Write(place, "x");
    } else {
      std::filesystem::create_directories(dir.path() / place);
    }
    try {
      tools::demo::WriteDemoData(dir.path());
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.rfind(c.what + dir.path().string() + c.where, 0), 0u) << said;
      EXPECT_GT(said.size(), said.find(": ") + 2) << "no reason: " << said;
    }
  }
}

TEST(DemoData, IsTheSameEveryTime) {
  testsupport::TempDir a, b;
  tools::demo::WriteDemoData(a.path());
  tools::demo::WriteDemoData(b.path());
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(a.path())) {
    if (!entry.is_regular_file()) continue;
    const auto twin = b.path() / std::filesystem::relative(entry.path(), a.path());
    EXPECT_EQ(Slurp(entry.path()), Slurp(twin)) << entry.path();
    ++files;
  }
  // Five levels, six pictures, eleven movies, the sound settings and the disc's tracks.
  EXPECT_EQ(files, 5 + 6 + tools::demo::kMovieCount + 1 + tools::demo::kLastTrack);
}

TEST(DemoData, EveryLevelLoadsWithThePlayerOnItsFloor) {
  for (const int number : tools::demo::DemoLevelNumbers()) {
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    const auto broken = tools::CheckLevel(demo.level);
    EXPECT_TRUE(broken.empty()) << demo.file << ": " << broken.front();
    testsupport::LevelFixture fixture;
    ASSERT_EQ(fixture.Load(demo.level), 1) << demo.file << ": " << MessageBuffer;
    const ItemRecord& start = demo.level.items[0];
    int16_t room = start.room;
    const Sector* sector = FindSector(start.x, start.y - 100, start.z, &room);
    EXPECT_EQ(room, start.room) << demo.file;
    EXPECT_EQ(GetHeight(sector, start.x, start.y - 100, start.z), start.y) << demo.file;
  }
}

TEST(DemoData, EveryRoomIsClosedAllRound) {
  constexpr int kWidth = 160, kHeight = 100;
  std::vector<uint8_t> screen(kWidth * kHeight, 0);
  ScreenRecord.width = kWidth;
  ScreenRecord.height = kHeight;
  ScreenRecord.back_buffer = screen.data();
  ScreenRecordInUse = &ScreenRecord;
  pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  for (const int number : tools::demo::DemoLevelNumbers()) {
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    testsupport::LevelFixture fixture;
    ASSERT_EQ(fixture.Load(demo.level), 1) << demo.file << ": " << MessageBuffer;
    SetupGameWindow();
    BuildWobbleTables();
    for (size_t r = 0; r < demo.rooms.size(); ++r) {
      const tools::demo::RoomPlan& plan = demo.rooms[r];
      // The eye in the middle of the room, half way up; four looks along the axes.
      const int xi = plan.width / 2, zi = plan.depth / 2;
      const int32_t x = tools::demo::SquareCentreX(plan, xi);
      const int32_t z = tools::demo::SquareCentreZ(plan, zi);
      const tools::demo::SquarePlan& s = plan.At(xi, zi);
      const int32_t y = (s.floor + s.ceiling) * kHeightStep / 2;
      const int32_t looks[4][2] = {{4096, 0}, {-4096, 0}, {0, 4096}, {0, -4096}};
      for (const auto& look : looks) {
        std::fill(screen.begin(), screen.end(), 0);
        LookAt(x, y, z, x + look[0], y + 300, z + look[1], 0);
        Camera.pos = GameVector{x, y, z, static_cast<int16_t>(r)};
        DrawRoomsOnly(static_cast<int16_t>(r));
        const auto holes = std::count(screen.begin(), screen.end(), 0);
        EXPECT_LT(holes, kWidth * kHeight / 50)
            << demo.file << " room " << r << " looking " << look[0] << "," << look[1];
      }
    }
  }
}

// A pool reads as water: the floor, walls and ceiling of every water room are painted only
// in the water hue (no grout, nothing dry).
TEST(DemoData, PoolsArePaintedAsWater) {
  for (const int number : tools::demo::DemoLevelNumbers()) {
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    for (const tools::demo::RoomPlan& room : demo.rooms) {
      if (!room.water) continue;
      std::vector<int16_t> textures = {room.floor_texture, room.wall_texture, room.ceiling_texture};
      for (const tools::demo::SquarePlan& square : room.squares) {
        for (const int16_t t : {square.floor_texture, square.wall_texture, square.ceiling_texture})
          if (t >= 0) textures.push_back(t);
      }
      for (const int16_t t : textures) {
        const ObjectTexture& texture = demo.level.object_textures.at(static_cast<size_t>(t));
        const std::vector<uint8_t>& page = demo.level.texture_pages.at(texture.texture_page);
        int dry = 0;
        for (int v = texture.corner[0].v >> 8; v <= texture.corner[2].v >> 8; ++v) {
          for (int u = texture.corner[0].u >> 8; u <= texture.corner[2].u >> 8; ++u)
            dry += page[static_cast<size_t>(v * 256 + u)] / 32 != tools::demo::kWater;
        }
        EXPECT_EQ(dry, 0) << demo.file << " texture " << t;
      }
    }
  }
}

// What the player uses can be found: the lever and the keyhole are big bright figures, and the
// pick-ups big sprites.
TEST(DemoData, ThingsToUseAreBigAndBright) {
  for (const tools::TwoStateFigure& figure : {tools::SwitchFigure(55), tools::KeyholeFigure(137)}) {
    SCOPED_TRACE(figure.object);
    int16_t low_x = INT16_MAX, high_x = INT16_MIN, low_y = INT16_MAX, high_y = INT16_MIN;
    for (const ShortVector& v : figure.mesh.vertices) {
      low_x = std::min(low_x, v.x);
      high_x = std::max(high_x, v.x);
      low_y = std::min(low_y, v.y);
      high_y = std::max(high_y, v.y);
    }
    EXPECT_GE(high_x - low_x, 160);
    EXPECT_GE(high_y - low_y, 300);
    for (const tools::MeshFace4& face : figure.mesh.coloured_quads)
      EXPECT_GE(face.texture % 32, 26) << "a bright colour of its hue";
  }
  const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(1);
  int pickups = 0;
  for (const SpriteSequenceRecord& sequence : demo.level.sprite_sequences) {
    if (sequence.object_number != 129 && sequence.object_number != 142) continue;
    const SpriteTexture& sprite =
        demo.level.sprite_textures.at(static_cast<size_t>(sequence.first_sprite));
    EXPECT_GE(sprite.right - sprite.left, 300) << sequence.object_number;
    ++pickups;
  }
  EXPECT_EQ(pickups, 2);
}

TEST(DemoData, MoviesOpenWithTheMovieReader) {
  testsupport::TempDir dir;
  tools::demo::WriteDemoData(dir.path());
  pc::MapDrive('D', tools::demo::DemoDataLayout(dir.path()).disc);
  for (int m = 0; m < tools::demo::kMovieCount; ++m) {
    RplHeader h{};
    ASSERT_EQ(RPL_OpenHeader(&h, std::string("D:\\") + tools::demo::kMovieFiles[m]), 0)
        << tools::demo::kMovieFiles[m];
    EXPECT_EQ(h.videoFormat, 124);
    EXPECT_EQ(h.width, 320);
    EXPECT_EQ(h.height, 160);
    EXPECT_EQ(h.soundRate, 22050);
    EXPECT_EQ(h.precision, 16);
    EXPECT_EQ(h.lastChunk, 1);
    RPL_FreeHeader(&h);
  }
  pc::UnmapDrive('D');
}

TEST(DemoData, PicturesLoadWithTheGamesPictureReader) {
  testsupport::TempDir dir;
  tools::demo::WriteDemoData(dir.path());
  pc::MapDrive('D', tools::demo::DemoDataLayout(dir.path()).disc);
  DataDriveLetter = 'D';
  std::vector<uint8_t> screen(640 * 480);
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.back_buffer = screen.data();
  for (const char* name : tools::demo::kPictureNames) {
    std::fill(screen.begin(), screen.end(), 0);
    ASSERT_EQ(LoadPicture(name), 1) << name << ": " << MessageBuffer;
    // The lettering is drawn in the palette's last colour (the brightest gold of the
    // levels' palette on the title, which shows behind the title level's ring).
    const uint8_t ink =
        std::string(name) == "data\\titleh" ? tools::demo::Colour(tools::demo::kGold, 31) : 255;
    EXPECT_GT(std::count(screen.begin(), screen.end(), ink), 1000) << name;
  }
  pc::UnmapDrive('D');
}

}  // namespace
