/*
 * Sets up the globals the level loader works with, then feeds it levels through a real file on a
 * mapped drive. A description is encoded to bytes, placed in the folder and loaded by its DOS
 * name.
 */
#include "tests/support/level_fixture.h"

#include <cstdlib>

#include "pc/drives.h"
#include "platform/game_system.h"
#include "world/level_loader.h"

namespace testsupport {

LevelFixture::LevelFixture() {
  pc::MapDrive('D', dir_.path());
  DataDriveLetter = 'D';
  GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
  GameArena.size = kGameArenaSize;
  game_arena_reset();
  SoundEnabled = 1;
}

LevelFixture::~LevelFixture() {
  std::free(GameArena.start);
  // Cleared so the global arena does not point at the freed block.
  GameArena = GameArenaRecord{};
  pc::UnmapDrive('D');
}

void LevelFixture::Place(const std::vector<uint8_t>& bytes) const {
  // The host path of the file that kName names with a backslash on drive D.
  dir_.Write("data/test.kvd", std::string(bytes.begin(), bytes.end()));
}

int LevelFixture::LoadBytes(const std::vector<uint8_t>& bytes) const {
  Place(bytes);
  return S_LoadLevel(kName, 1);
}

int LevelFixture::Load(const tools::LevelDescription& level) const {
  return LoadBytes(tools::WriteLevel(level).bytes);
}

}  // namespace testsupport
