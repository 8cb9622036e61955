/*
 * Turns environment variables into one HostSettings, reading them only through the lookup the
 * caller passes in. ReadHostSettings checks them in a fixed order and stops at the first malformed
 * one, so `error` tells of one problem at a time and no half-filled settings get out. The number
 * and capture parsers only report failure; the words for it are put together where the variable's
 * name is known.
 */
#include "host/settings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace host {
namespace {

std::optional<uint64_t> Number(std::string_view s) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be digits: "12x", "-1", " 5" and a number past 64 bits all fail.
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<CapturePlan> ParseCapturePlan(std::string_view s) {
  CapturePlan plan;
  if (s.starts_with("every:")) {
    const auto n = Number(s.substr(6));
    if (!n || *n == 0) return std::nullopt;
    plan.every = *n;
    return plan;
  }
  // A trailing comma passes ("1,30," gives 1 and 30), but an empty item before another comma fails
  // in Number.
  while (!s.empty()) {
    const size_t comma = s.find(',');
    const auto n = Number(s.substr(0, comma));
    if (!n || *n == 0) return std::nullopt;
    plan.frames.push_back(*n);
    s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
  }
  // Wants searches by halves, which needs ascending order; repeats do no harm.
  std::sort(plan.frames.begin(), plan.frames.end());
  return plan;
}

}  // namespace

bool CapturePlan::Wants(uint64_t frame) const {
  // A period wins over the list: with every = 5, frames 5, 10 and 15 are wanted.
  if (every != 0) return frame % every == 0;
  return std::binary_search(frames.begin(), frames.end(), frame);
}

std::optional<HostSettings> ReadHostSettings(const EnvLookup& env, std::string& error) {
  HostSettings s;
  // A variable set to nothing counts as unset, so an empty value gives the default and not an
  // error.
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* v = env(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
  };

  if (const auto kind = get("KREL_HOST")) {
    if (*kind == "window")
      s.kind = HostKind::Window;
    else if (*kind == "headless")
      s.kind = HostKind::Headless;
    else {
      error = "KREL_HOST must be \"window\" or \"headless\", not \"" + *kind + "\"";
      return std::nullopt;
    }
    s.kindGiven = true;
  } else {
    s.kind = (get("DISPLAY") || get("WAYLAND_DISPLAY")) ? HostKind::Window : HostKind::Headless;
  }

  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("KREL_DRIVE_") + letter;
    if (const auto folder = get(name.c_str())) s.drives.emplace_back(letter, *folder);
  }
  if (const auto v = get("KREL_CWD")) s.currentDirectory = *v;
  if (const auto v = get("KREL_INPUT")) s.inputScript = *v;
  if (const auto v = get("KREL_CAPTURE")) s.captureFolder = *v;
  if (const auto v = get("KREL_CAPTURE_FRAMES")) {
    const auto plan = ParseCapturePlan(*v);
    if (!plan) {
      error =
          "KREL_CAPTURE_FRAMES must be frame numbers from 1 like \"1,30,600\" or "
          "\"every:N\", not \"" +
          *v + "\"";
      return std::nullopt;
    }
    s.capture = *plan;
  }
  // Frames chosen with nowhere to put them would be lost without a word.
  if (get("KREL_CAPTURE_FRAMES") && !s.captureFolder) {
    error = "KREL_CAPTURE_FRAMES needs KREL_CAPTURE, the folder the pictures go to";
    return std::nullopt;
  }
  if (const auto v = get("KREL_WAV")) s.wav = *v;
  if (const auto v = get("KREL_CD")) s.cdFolder = *v;
  if (const auto v = get("KREL_RUN_LIMIT_MS")) {
    s.runLimitMs = Number(*v);
    // The bound leaves room to multiply the limit by 1'000'000 within 64 bits: at most
    // 18446744073709 is taken.
    if (!s.runLimitMs || *s.runLimitMs > UINT64_MAX / 1'000'000) {
      error = "KREL_RUN_LIMIT_MS must be a number of milliseconds, not \"" + *v + "\"";
      return std::nullopt;
    }
  }
  if (const auto v = get("KREL_PCI")) {
    std::vector<int32_t> boards;
    size_t start = 0;
    // "none" skips the loop and leaves an empty list, which differs from the unset pciBoards of a
    // missing variable.
    while (*v != "none" && start <= v->size()) {
      // With no comma left the item runs to the end, and start then passes the size: "pcx1,midas3"
      // (11 characters) moves start 0, 5, 12. A trailing comma gives one more, empty name, which
      // is refused.
      const size_t comma = std::min(v->find(',', start), v->size());
      const std::string name = v->substr(start, comma - start);
      if (name == "pcx1") {
        boards.push_back(0x2A);
      } else if (name == "pcx2") {
        boards.push_back(0x46);
      } else if (name == "midas3") {
        boards.push_back(0x1F);
      } else {
        error = "KREL_PCI must list \"pcx1\", \"pcx2\" or \"midas3\", or be \"none\", not \"" + *v +
                "\"";
        return std::nullopt;
      }
      start = comma + 1;
    }
    s.pciBoards = std::move(boards);
  }
  return s;
}

}  // namespace host
