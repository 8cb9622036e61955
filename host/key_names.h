// The keys of a PC keyboard by the names scripts use ("Esc", "Enter", "Up", "A", "F1"),
// with their set-1 scan codes and the host's SDL key positions.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct KeyInfo {
  std::string_view name;
  uint8_t scancode;  // set-1 make code (pc::kPauseKey for Pause)
  bool extended;     // sent with the E0 prefix
  SDL_Scancode sdl;
};

// Matches names ignoring case.
std::optional<KeyInfo> FindKeyByName(std::string_view name);
std::optional<KeyInfo> FindKeyBySdl(SDL_Scancode sdl);

}  // namespace host
