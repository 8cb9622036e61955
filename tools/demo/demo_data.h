// Writes the whole demo data set: the data drive (levels, movies, pictures), the current
// directory ("hmiset.cfg") and the CD's tracks, each in its own folder under `root`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools::demo {

struct DemoDataFolders {
  std::filesystem::path disc, cwd, cd;
};
DemoDataFolders DemoDataLayout(const std::filesystem::path& root);

// A DOS path ("data\gym.kvd") as a path under a folder.
std::filesystem::path HostPath(const std::filesystem::path& folder, const std::string& dos_path);

// Writes every file; throws std::runtime_error naming a file that could not be written.
void WriteDemoData(const std::filesystem::path& root);

}  // namespace tools::demo
