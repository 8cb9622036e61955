/*
 * Turns the text of an input script into a list of timed events and plays them into the emulated
 * keyboard and game port. ParseInputScript cuts the text into lines, splits each into words and
 * has ParseLine check them; the first bad line ends the parse with an error, so no partial list
 * comes back. InputScriptPlayer then walks the list once, and relies on the parser's rule that
 * times never decrease.
 */
#include "host/input_script.h"

#include <charconv>

#include "pc/game_port.h"
#include "pc/keyboard_controller.h"

namespace host {
namespace {

// The words are views into the line, so they last only as long as the script's text. A carriage
// return counts as a blank, which lets files with CRLF line ends parse.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A word of the script as the refusal quotes it: a binary file given by mistake would send
// its control bytes to the terminal, so what cannot be printed is escaped (\x01), and a
// long word is cut.
std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 40;
  constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "'";
  for (const char c : word.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so that a literal \x01 in the script cannot be mistaken for an
    // escaped control byte.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      quoted += c;
    } else {
      quoted += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  quoted += word.size() > kShown ? "'..." : "'";
  return quoted;
}

template <typename T>
std::optional<T> Number(std::string_view word, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The number must fill the whole word: "12ms" stops at the m and is refused.
  if (ec != std::errc{} || end != word.data() + word.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// One line's event, or a reason it is not one.
std::optional<InputEvent> ParseLine(const std::vector<std::string_view>& w, std::string& why) {
  InputEvent e;
  // The upper bound leaves room to multiply by 1,000,000, milliseconds to nanoseconds, without
  // overflowing 64 bits. Reading w[0] needs at least one word, which the caller ensures by
  // skipping blank lines.
  const auto time = Number<uint64_t>(w[0], 0, UINT64_MAX / 1'000'000);
  if (!time) {
    why = Quoted(w[0]) + " is not a time in milliseconds";
    return std::nullopt;
  }
  e.timeMs = *time;
  const std::string_view verb = w.size() > 1 ? w[1] : "";
  if (verb == "down" || verb == "up") {
    if (w.size() != 3) {
      why = "expected '<time> " + std::string(verb) + " <key>'";
      return std::nullopt;
    }
    e.kind = verb == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = FindKeyByName(w[2]);
    if (!e.key) {
      why = "unknown key name " + Quoted(w[2]);
      return std::nullopt;
    }
  } else if (verb == "joy") {
    // The word count is tested before each index, so a short line gives empty values and the one
    // message below.
    const auto x = w.size() == 5 ? Number<int>(w[2], -32768, 32767) : std::nullopt;
    const auto y = w.size() == 5 ? Number<int>(w[3], -32768, 32767) : std::nullopt;
    const auto b = w.size() == 5 ? Number<int>(w[4], 0, 15) : std::nullopt;
    if (!x || !y || !b) {
      why =
          "expected '<time> joy <x> <y> <buttons>' with x and y from -32768 to 32767 and "
          "buttons from 0 to 15";
      return std::nullopt;
    }
    e.kind = InputEvent::Kind::Joystick;
    e.x = *x;
    e.y = *y;
    e.buttons = static_cast<uint8_t>(*b);
  } else if (verb == "nojoy" && w.size() == 2) {
    e.kind = InputEvent::Kind::NoJoystick;
  } else {
    why = "expected 'down', 'up', 'joy' or 'nojoy' after the time";
    return std::nullopt;
  }
  return e;
}

}  // namespace

std::optional<std::vector<InputEvent>> ParseInputScript(std::string_view text, std::string& error) {
  std::vector<InputEvent> events;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline. Without this test npos + 1 would wrap to 0 and the same
    // text would be parsed forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const auto words = Words(line);
    if (words.empty()) continue;
    std::string why;
    auto event = ParseLine(words, why);
    // Equal times pass, and such events keep the script's order.
    if (event && !events.empty() && event->timeMs < events.back().timeMs) {
      why = "time " + std::to_string(event->timeMs) + " is earlier than the line before";
      event.reset();
    }
    if (!event) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    }
    events.push_back(*event);
  }
  return events;
}

void InputScriptPlayer::PlayUntil(uint64_t nowMs) {
  // The position outlasts the call, so each event is played once, and a late call plays all that
  // fell due, in order.
  for (; next_ < events_.size() && events_[next_].timeMs <= nowMs; ++next_) {
    const InputEvent& e = events_[next_];
    switch (e.kind) {
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp:
        // The key is set here for parsed events, since ParseLine refuses an unknown name.
        pc::KeyboardPress(e.key->scancode, e.key->extended, e.kind == InputEvent::Kind::KeyDown);
        break;
      case InputEvent::Kind::Joystick:
        pc::SetJoystick(e.x, e.y, e.buttons);
        break;
      case InputEvent::Kind::NoJoystick:
        pc::RemoveJoystick();
        break;
    }
  }
}

}  // namespace host
