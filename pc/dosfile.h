// File calls of the stand-in DOS (open/read/write/seek/close on DOS paths).
// Handles are small integers; -1 reports failure as the C library does, with the reason in
// errno. Only regular files open for reading: a folder in a file's place gives EISDIR, a
// device or pipe ENODEV, and a path that leads out of its folder through a symbolic link
// ELOOP (the drives never follow one there).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class DosOpenMode {
  Read,       // existing file, read only
  Write,      // create or truncate, write only
  CreateNew,  // DOS's "create new file": write only, and EEXIST when anything has the name
  ReadWrite,  // existing file, read and write
};

enum class DosSeekFrom { Start, Current, End };

int DosOpen(std::string_view dosPath, DosOpenMode mode);
// The same, also giving the file's length as DosFileLength would give it just after the
// open (-1 for a file opened to be written, or when the open fails); one host call fewer.
int DosOpen(std::string_view dosPath, DosOpenMode mode, int32_t* length);
int32_t DosRead(int handle, void* buffer, uint32_t count);
// DosRead of `firstCount` bytes into `first` and then `secondCount` into `second`, in one
// host call where it can: the bytes read in all, or -1.
int32_t DosReadTwo(int handle, void* first, uint32_t firstCount, void* second,
                   uint32_t secondCount);
int32_t DosWrite(int handle, const void* buffer, uint32_t count);
int32_t DosSeek(int handle, int32_t offset, DosSeekFrom from);
int32_t DosFileLength(int handle);
int DosClose(int handle);
// Why the file a DOS path names would not open for reading: 0 when it would, else the reason
// DosOpen gives.
int DosOpenProblem(std::string_view dosPath);
// The words for a reason the file calls gave, as the game's messages say it: the system's
// own, but for the two refusals of our own (ELOOP and ENODEV above), whose system words would
// name the wrong thing.
const char* DosErrorText(int error);
bool DosRemove(std::string_view dosPath);
bool DosRename(std::string_view fromDosPath, std::string_view toDosPath);

// The first path on each lettered drive that did not open, in letter order, for as long as
// no file on a lettered drive has opened (then none): a program that stops before it found
// any file there was looking for its data, and the host can say where it looked.
std::vector<std::string> DrivePathsNotFound();

}  // namespace pc
