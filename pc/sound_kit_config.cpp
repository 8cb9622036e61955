/*
 * Loads a whole DOS text file into a list of lines and answers key lookups by scanning that list
 * afresh each time. An open must come first, then a section search, which stores the header's line
 * index in the KitConfig; every later read starts below that line and stops at the next header.
 * Numbers pass through a strict parser that separates a missing key, bad text and a value too
 * large.
 */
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
KitNumberFault ParseNumber(std::string_view text, int32_t& value) {
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return KitNumberFault::NotANumber;
  const char* end = text.data() + text.size();
  int32_t number = 0;
  uint32_t u = 0;
  // Hexadecimal is parsed unsigned so that all 32 bits can be used: 0xFFFFFFFF is accepted and
  // becomes -1, while decimal 4294967295 is out of range.
  const auto r = hex ? std::from_chars(text.data(), end, u, 16)
                     : std::from_chars(text.data(), end, number, 10);
  // This test precedes the range test because from_chars moves past all the digits even on
  // overflow: 99999999999x is reported as not a number, 99999999999 as out of range.
  if (r.ptr != end) return KitNumberFault::NotANumber;
  if (r.ec == std::errc::result_out_of_range) return KitNumberFault::OutOfRange;
  if (r.ec != std::errc()) return KitNumberFault::NotANumber;
  value = hex ? static_cast<int32_t>(u) : number;
  return KitNumberFault::None;
}

// The key's value in the current section, as written between the "=" and the line's end.
std::optional<std::string_view> FindValue(const KitConfig& config, std::string_view key) {
  if (config.sectionLine < 0) return std::nullopt;
  for (size_t i = static_cast<size_t>(config.sectionLine) + 1; i < config.lines.size(); ++i) {
    const std::string_view line = Trim(config.lines[i]);
    if (IsHeader(line)) break;
    // Only the first "=" splits the line, so "a=b=c" gives key "a" the value "b=c".
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && pc::SameIgnoringCase(Trim(line.substr(0, eq)), key))
      return Trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

int KitConfigOpen(KitConfig& config, std::string_view name) {
  // Cleared before the open, so a failed call leaves no lines or section from an earlier file.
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
  // Some editors begin a UTF-8 text with a byte-order mark; it is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    config.lines.emplace_back(line);
    // A final line end adds no empty line: "a\nb\n" gives two lines, while blank lines in between
    // are kept.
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
  // A failed search also drops the section found before, so later reads report the key as missing
  // instead of using the wrong section.
  config.sectionLine = -1;
  return false;
}

bool KitConfigReadNumber(const KitConfig& config, std::string_view key, int32_t& value,
                         KitNumberFault* fault) {
  const auto text = FindValue(config, key);
  const KitNumberFault found = text ? ParseNumber(*text, value) : KitNumberFault::Missing;
  if (fault) *fault = found;
  return found == KitNumberFault::None;
}

std::optional<std::string> KitConfigValueText(const KitConfig& config, std::string_view key) {
  const auto text = FindValue(config, key);
  if (!text) return std::nullopt;
  return std::string(*text);
}

void KitConfigClose(KitConfig& config) {
  config = KitConfig{};
}

}  // namespace pc
