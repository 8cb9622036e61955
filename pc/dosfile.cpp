#include "pc/dosfile.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/power_on.h"

namespace pc {
namespace {

std::vector<std::FILE*>& Handles() {
  static std::vector<std::FILE*> handles;
  return handles;
}

std::FILE* Get(int handle) {
  auto& h = Handles();
  if (handle < 0 || static_cast<size_t>(handle) >= h.size()) return nullptr;
  return h[handle];
}

}  // namespace

int DosOpen(std::string_view dosPath, DosOpenMode mode) {
  if (FaultActive("dos-open")) return -1;
  const auto host = ResolveDosPath(dosPath);
  if (!host) return -1;
  std::error_code ec;
  if (mode != DosOpenMode::Write && !std::filesystem::is_regular_file(*host, ec)) return -1;
  const char* how = mode == DosOpenMode::Read ? "rb" : mode == DosOpenMode::Write ? "wb" : "r+b";
  std::FILE* f = std::fopen(host->c_str(), how);
  if (!f) return -1;
  auto& h = Handles();
  for (size_t i = 0; i < h.size(); ++i) {
    if (!h[i]) {
      h[i] = f;
      return static_cast<int>(i);
    }
  }
  h.push_back(f);
  return static_cast<int>(h.size() - 1);
}

int32_t DosRead(int handle, void* buffer, uint32_t count) {
  std::FILE* f = Get(handle);
  if (!f) return -1;
  const size_t n = std::fread(buffer, 1, count, f);
  if (n < count && std::ferror(f)) return -1;
  return static_cast<int32_t>(n);
}

int32_t DosWrite(int handle, const void* buffer, uint32_t count) {
  std::FILE* f = Get(handle);
  if (!f || FaultActive("dos-write")) return -1;
  return static_cast<int32_t>(std::fwrite(buffer, 1, count, f));
}

int32_t DosSeek(int handle, int32_t offset, DosSeekFrom from) {
  std::FILE* f = Get(handle);
  if (!f) return -1;
  const int whence = from == DosSeekFrom::Start     ? SEEK_SET
                     : from == DosSeekFrom::Current ? SEEK_CUR
                                                    : SEEK_END;
  if (std::fseek(f, offset, whence) != 0) return -1;
  return static_cast<int32_t>(std::ftell(f));
}

int32_t DosFileLength(int handle) {
  std::FILE* f = Get(handle);
  if (!f) return -1;
  const long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return static_cast<int32_t>(end);
}

int DosClose(int handle) {
  std::FILE* f = Get(handle);
  if (!f) return -1;
  Handles()[handle] = nullptr;
  return std::fclose(f) == 0 ? 0 : -1;
}

bool DosFileExists(std::string_view dosPath) {
  const auto host = ResolveDosPath(dosPath);
  std::error_code ec;
  return host && std::filesystem::is_regular_file(*host, ec);
}

bool DosRemove(std::string_view dosPath) {
  const auto host = ResolveDosPath(dosPath);
  std::error_code ec;
  return host && std::filesystem::remove(*host, ec);
}

bool DosRename(std::string_view fromDosPath, std::string_view toDosPath) {
  const auto from = ResolveDosPath(fromDosPath);
  const auto to = ResolveDosPath(toDosPath);
  if (!from || !to) return false;
  std::error_code ec;
  std::filesystem::rename(*from, *to, ec);
  return !ec;
}

void ResetDosFileState() {
  for (std::FILE*& f : Handles()) {
    if (f) std::fclose(f);
  }
  Handles().clear();
}

}  // namespace pc
