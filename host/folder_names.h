// What a folder holds, by name, for tools that work on a folder of files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The names of the entries of folder `dir` but "." and "..", in no order; false, with the
// system's error number in `error`, when it is no folder or cannot be read.
bool FolderNames(const std::filesystem::path& dir, std::vector<std::string>* names, int* error);

// True when both paths lead to one folder, however spelt.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace host
