// File calls of the stand-in DOS (open/read/write/seek/close on DOS paths).
// Handles are small integers; -1 reports failure as the C library does.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

enum class DosOpenMode {
  Read,       // existing file, read only
  Write,      // create or truncate, write only
  ReadWrite,  // existing file, read and write
};

enum class DosSeekFrom { Start, Current, End };

int DosOpen(std::string_view dosPath, DosOpenMode mode);
int32_t DosRead(int handle, void* buffer, uint32_t count);
int32_t DosWrite(int handle, const void* buffer, uint32_t count);
int32_t DosSeek(int handle, int32_t offset, DosSeekFrom from);
int32_t DosFileLength(int handle);
int DosClose(int handle);
bool DosFileExists(std::string_view dosPath);
bool DosRemove(std::string_view dosPath);
bool DosRename(std::string_view fromDosPath, std::string_view toDosPath);

}  // namespace pc
