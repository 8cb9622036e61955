#include "pc/drives.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "pc/power_on.h"
#include "pc/text.h"

namespace pc {
namespace {

struct DriveState {
  std::array<std::optional<std::filesystem::path>, 26> drives;
  std::optional<std::filesystem::path> currentDirectory;
};

DriveState& D() {
  static DriveState state;
  return state;
}

int DriveIndex(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// An entry of a folder, and whether it is a symbolic link (which could lead out of it).
struct FoundEntry {
  std::filesystem::path path;
  bool link;
};

// The entry of `dir` whose name matches `name` ignoring case, exact spelling first.
std::optional<FoundEntry> FindEntry(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path exact = dir / name;
  const std::filesystem::file_status status = std::filesystem::symlink_status(exact, ec);
  if (!ec && std::filesystem::exists(status))
    return FoundEntry{exact, std::filesystem::is_symlink(status)};
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (SameIgnoringCase(entry.path().filename().string(), name)) {
      std::error_code linkError;
      return FoundEntry{entry.path(), entry.is_symlink(linkError) || linkError};
    }
  }
  return std::nullopt;
}

}  // namespace

void MapDrive(char letter, const std::filesystem::path& folder) {
  const int i = DriveIndex(letter);
  if (i >= 0) D().drives[i] = folder;
}

void UnmapDrive(char letter) {
  const int i = DriveIndex(letter);
  if (i >= 0) D().drives[i].reset();
}

bool IsDriveMapped(char letter) {
  const int i = DriveIndex(letter);
  return i >= 0 && D().drives[i].has_value();
}

void SetCurrentDirectoryFolder(const std::filesystem::path& folder) {
  D().currentDirectory = folder;
}

std::optional<std::filesystem::path> ResolveDosPath(std::string_view dosPath) {
  std::optional<std::filesystem::path> root;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    const int i = DriveIndex(rest[0]);
    if (i < 0 || !D().drives[i]) return std::nullopt;
    root = D().drives[i];
    rest.remove_prefix(2);
  } else {
    root = D().currentDirectory;
  }
  if (!root) return std::nullopt;

  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) return std::nullopt;

  std::filesystem::path host = *root;
  bool links = false;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (parts[k] == "." || parts[k] == "..") return std::nullopt;
    if (auto found = FindEntry(host, parts[k])) {
      host = found->path;
      links = links || found->link;
    } else {
      host /= parts[k];
    }
  }
  // Without a link on the way the path stays inside the folder; a symbolic link inside it
  // could still point out of it.
  if (!links) return host;
  std::error_code ec;
  const auto canonicalRoot = std::filesystem::weakly_canonical(*root, ec);
  const auto canonicalHost = std::filesystem::weakly_canonical(host, ec);
  if (ec) return std::nullopt;
  auto [rootEnd, unused] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(),
                                         canonicalHost.begin(), canonicalHost.end());
  (void)unused;
  if (rootEnd != canonicalRoot.end()) return std::nullopt;
  return host;
}

void ResetDriveState() {
  D() = DriveState{};
}

}  // namespace pc
