#include "tools/demo/demo_data.h"

#include <cstdio>
#include <stdexcept>

#include "tools/demo/demo_levels.h"
#include "tools/demo/media.h"
#include "tools/demo/pictures.h"

namespace tools::demo {

namespace {

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::FILE* f = std::fopen(file.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

DemoDataFolders DemoDataLayout(const std::filesystem::path& root) {
  return {root / "disc", root / "cwd", root / "cd"};
}

std::filesystem::path HostPath(const std::filesystem::path& folder, const std::string& dos_path) {
  std::string relative = dos_path;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return folder / relative;
}

void WriteDemoData(const std::filesystem::path& root) {
  const DemoDataFolders folders = DemoDataLayout(root);
  for (const int number : DemoLevelNumbers()) {
    const DemoLevel level = MakeDemoLevel(number);
    WriteFile(HostPath(folders.disc, level.file), WriteLevel(level.level).bytes);
  }
  for (const char* picture : kPictureNames) {
    WriteFile(HostPath(folders.disc, std::string(picture) + ".pcx"), DemoPicture(picture));
  }
  for (int movie = 0; movie < kMovieCount; ++movie) {
    WriteFile(HostPath(folders.disc, kMovieFiles[movie]), DemoMovie(movie));
  }
  const std::string settings = DemoSoundSettings();
  WriteFile(folders.cwd / "hmiset.cfg", std::vector<uint8_t>(settings.begin(), settings.end()));
  for (int track = 1; track <= kLastTrack; ++track) {
    char name[16];
    std::snprintf(name, sizeof name, "track%02d.wav", track);
    WriteFile(folders.cd / name, DemoTrack(track));
  }
}

}  // namespace tools::demo
