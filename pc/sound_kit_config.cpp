#include "pc/sound_kit_config.h"

#include <cctype>
#include <cerrno>
#include <charconv>

#include "pc/dosfile.h"
#include "pc/text.h"

namespace pc {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool IsHeader(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Sets `value` only when the whole text is one number: a refused value never lands.
bool ParseNumber(std::string_view text, int32_t& value) {
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  int32_t number = 0;
  if (base == 16) {
    uint32_t u = 0;
    const auto r = std::from_chars(text.data(), end, u, 16);
    if (r.ec != std::errc() || r.ptr != end) return false;
    number = static_cast<int32_t>(u);
  } else {
    const auto r = std::from_chars(text.data(), end, number, 10);
    if (r.ec != std::errc() || r.ptr != end) return false;
  }
  value = number;
  return true;
}

}  // namespace

int KitConfigOpen(KitConfig& config, std::string_view name) {
  config = KitConfig{};
  const int handle = DosOpen(name, DosOpenMode::Read);
  if (handle < 0) return 0;
  const int32_t size = DosFileLength(handle);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  const int32_t got =
      size >= 0 ? DosRead(handle, text.data(), static_cast<uint32_t>(text.size())) : -1;
  // A file that shrank while it was read failed no call, yet was not read whole.
  const int error = got < 0 ? errno : got != size ? EIO : 0;
  DosClose(handle);
  if (error) {
    errno = error;
    return 0;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    config.lines.emplace_back(line);
    start = end + 1;
  }
  return 1;
}

bool KitConfigFindSection(KitConfig& config, std::string_view name) {
  for (size_t i = 0; i < config.lines.size(); ++i) {
    const std::string_view line = Trim(config.lines[i]);
    if (IsHeader(line) && pc::SameIgnoringCase(Trim(line.substr(1, line.size() - 2)), name)) {
      config.sectionLine = static_cast<int>(i);
      return true;
    }
  }
  config.sectionLine = -1;
  return false;
}

bool KitConfigReadNumber(const KitConfig& config, std::string_view key, int32_t& value) {
  if (config.sectionLine < 0) return false;
  for (size_t i = static_cast<size_t>(config.sectionLine) + 1; i < config.lines.size(); ++i) {
    const std::string_view line = Trim(config.lines[i]);
    if (IsHeader(line)) break;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !pc::SameIgnoringCase(Trim(line.substr(0, eq)), key))
      continue;
    return ParseNumber(Trim(line.substr(eq + 1)), value);
  }
  return false;
}

void KitConfigClose(KitConfig& config) {
  config = KitConfig{};
}

}  // namespace pc
