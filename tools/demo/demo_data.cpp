/*
 * Makes each demo asset in memory and writes it out as one file, replacing what was there.
 * WriteDemoData gets its folders from DemoDataLayout, maps names on the data drive through
 * HostPath and hands the bytes to WriteFile. The first failure throws out of the whole run,
 * leaving the files already written in place.
 */
#include "tools/demo/demo_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tools/demo/demo_levels.h"
#include "tools/demo/media.h"
#include "tools/demo/pictures.h"

namespace tools::demo {

namespace {

// A failure names the file or folder and the system's reason, so the one who runs the
// builder knows what to free or put right.
[[noreturn]] void Failed(const char* what, const std::filesystem::path& path, int error) {
  // An error of 0 would read as success, so it is reported as EIO.
  throw std::runtime_error(std::string(what) + " " + path.string() + ": " +
                           std::strerror(error ? error : EIO));
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::error_code made;
  std::filesystem::create_directories(file.parent_path(), made);
  // A folder that already exists sets no error, so `made` is tested and not the call's result.
  if (made) Failed("cannot make the folder", file.parent_path(), made.value());
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) Failed("cannot write", file, errno);
  // The first failure's reason: the close of a file whose write failed can set another.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = written ? 0 : errno;
  errno = 0;
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (std::fclose(f) != 0 && written) error = errno ? errno : EIO;
  if (!written || error) Failed("cannot write", file, error);
}

}  // namespace

DemoDataFolders DemoDataLayout(const std::filesystem::path& root) {
  return {root / "disc", root / "cwd", root / "cd"};
}

// "data\gym.kvd" becomes folder/data/gym.kvd. A leading backslash would make the path absolute,
// and `/` would then drop `folder`.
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
    // Each number from DemoLevelNumbers needs its case in MakeDemoLevel, which throws otherwise.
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
    // Track 2 gives "track02.wav": 11 characters and the terminator, within the 16.
    std::snprintf(name, sizeof name, "track%02d.wav", track);
    WriteFile(folders.cd / name, DemoTrack(track));
  }
}

}  // namespace tools::demo
