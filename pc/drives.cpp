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

// The entry of `dir` whose name matches `name` ignoring case, exact spelling first.
std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& dir,
                                               const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return dir / name;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (SameIgnoringCase(entry.path().filename().string(), name)) return entry.path();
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
  for (size_t k = 0; k < parts.size(); ++k) {
    if (parts[k] == "." || parts[k] == "..") return std::nullopt;
    if (auto found = FindEntry(host, parts[k])) {
      host = *found;
    } else {
      host /= parts[k];
    }
  }
  // A symbolic link inside the folder could still point out of it.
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
