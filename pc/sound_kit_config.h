// The sound kit's configuration reader: a DOS text file of "[SECTION]" headers followed
// by "key=value" lines, values decimal or hexadecimal after "0x". The game only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct KitConfig {
  std::vector<std::string> lines;  // the file's lines without their line ends
  int sectionLine = -1;            // the header line of the section found last
};

// 1 when the file was read, 0 when it is missing or cannot be read, with errno saying why
// (from the current directory or a DOS path).
int KitConfigOpen(KitConfig& config, std::string_view name);
// True when a "[name]" header exists; later reads look only inside that section.
bool KitConfigFindSection(KitConfig& config, std::string_view name);
// Why a key gave no number.
enum class KitNumberFault {
  None,
  Missing,     // no such key in the current section
  NotANumber,  // the value is not wholly one number
  OutOfRange,  // one number, but more than 32 bits hold
};
// True with `value` set when the key stands in the current section with a number (the
// whole value, decimal or 0x hexadecimal, of at most 32 bits); otherwise `value` is left as
// it was and `fault`, when given, says why.
bool KitConfigReadNumber(const KitConfig& config, std::string_view key, int32_t& value,
                         KitNumberFault* fault = nullptr);
// The key's value in the current section as written, without the spaces around it.
std::optional<std::string> KitConfigValueText(const KitConfig& config, std::string_view key);
void KitConfigClose(KitConfig& config);

}  // namespace pc
