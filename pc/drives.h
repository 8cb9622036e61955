// DOS paths on the stand-in machine. A drive letter maps to a host folder; the current
// directory (where "settings.dat", "savegame.%d" and "hmiset.cfg" live) is a folder of its
// own. Lookup is case-insensitive, as DOS is. A path can never leave its folder: "..",
// absolute host paths and unmapped drives are refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pc {

void MapDrive(char letter, const std::filesystem::path& folder);
void UnmapDrive(char letter);
bool IsDriveMapped(char letter);
void SetCurrentDirectoryFolder(const std::filesystem::path& folder);

// The host path a DOS path names, or nothing when it is refused (errno then says why: ENOENT
// for a path that names nothing on a drive, ELOOP for one that leads out of its folder
// through a symbolic link). Existing components are matched case-insensitively; a missing
// last component keeps the spelling given (so new files can be created).
// "D:\DATA\LEVEL1.KVD", "data/level1.kvd" and "settings.dat" (no drive: the current
// directory) are all accepted forms.
std::optional<std::filesystem::path> ResolveDosPath(std::string_view dosPath);

// Opens the file a DOS path names, by the same rules, with the host's open flags (the
// file is made with mode 0666 where O_CREAT asks for it): its descriptor, or -1 with the
// reason in errno, as ResolveDosPath gives it or as the host's open does.
int OpenDosPath(std::string_view dosPath, int flags);

}  // namespace pc
