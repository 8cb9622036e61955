/*
 * Holds one fixed table of keys and two ways to search it: by the name a script uses, and by SDL
 * key position. Both searches give back the whole row, so either one leads to the scan code and
 * the extended flag that the keyboard controller is given. The table is constant and the searches
 * keep no state, so they can be called in any order.
 */
#include "host/key_names.h"

#include <cctype>

#include "pc/keyboard_controller.h"
#include "pc/text.h"

namespace host {
namespace {

// The scan code alone does not identify a key: 0x48 is Keypad8 without the extended flag and Up
// with it, and 0x1C is Enter or KeypadEnter in the same way. Code that compares or stores keys
// must carry both fields. Names must stay unique even when case is ignored, and SDL positions
// unique as well, because a search stops at the first row that matches and a later duplicate would
// never be found. The plain names Ctrl, Shift and Alt mean the left-hand keys; the right-hand ones
// have Right in their names.
constexpr KeyInfo kKeys[] = {
    {"Esc", 0x01, false, SDL_SCANCODE_ESCAPE},
    {"1", 0x02, false, SDL_SCANCODE_1},
    {"2", 0x03, false, SDL_SCANCODE_2},
    {"3", 0x04, false, SDL_SCANCODE_3},
    {"4", 0x05, false, SDL_SCANCODE_4},
    {"5", 0x06, false, SDL_SCANCODE_5},
    {"6", 0x07, false, SDL_SCANCODE_6},
    {"7", 0x08, false, SDL_SCANCODE_7},
    {"8", 0x09, false, SDL_SCANCODE_8},
    {"9", 0x0A, false, SDL_SCANCODE_9},
    {"0", 0x0B, false, SDL_SCANCODE_0},
    {"Minus", 0x0C, false, SDL_SCANCODE_MINUS},
    {"Equals", 0x0D, false, SDL_SCANCODE_EQUALS},
    {"Backspace", 0x0E, false, SDL_SCANCODE_BACKSPACE},
    {"Tab", 0x0F, false, SDL_SCANCODE_TAB},
    {"Q", 0x10, false, SDL_SCANCODE_Q},
    {"W", 0x11, false, SDL_SCANCODE_W},
    {"E", 0x12, false, SDL_SCANCODE_E},
    {"R", 0x13, false, SDL_SCANCODE_R},
    {"T", 0x14, false, SDL_SCANCODE_T},
    {"Y", 0x15, false, SDL_SCANCODE_Y},
    {"U", 0x16, false, SDL_SCANCODE_U},
    {"I", 0x17, false, SDL_SCANCODE_I},
    {"O", 0x18, false, SDL_SCANCODE_O},
    {"P", 0x19, false, SDL_SCANCODE_P},
    {"LeftBracket", 0x1A, false, SDL_SCANCODE_LEFTBRACKET},
    {"RightBracket", 0x1B, false, SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", 0x1C, false, SDL_SCANCODE_RETURN},
    {"Ctrl", 0x1D, false, SDL_SCANCODE_LCTRL},
    {"A", 0x1E, false, SDL_SCANCODE_A},
    {"S", 0x1F, false, SDL_SCANCODE_S},
    {"D", 0x20, false, SDL_SCANCODE_D},
    {"F", 0x21, false, SDL_SCANCODE_F},
    {"G", 0x22, false, SDL_SCANCODE_G},
    {"H", 0x23, false, SDL_SCANCODE_H},
    {"J", 0x24, false, SDL_SCANCODE_J},
    {"K", 0x25, false, SDL_SCANCODE_K},
    {"L", 0x26, false, SDL_SCANCODE_L},
    {"Semicolon", 0x27, false, SDL_SCANCODE_SEMICOLON},
    {"Apostrophe", 0x28, false, SDL_SCANCODE_APOSTROPHE},
    {"Grave", 0x29, false, SDL_SCANCODE_GRAVE},
    {"Shift", 0x2A, false, SDL_SCANCODE_LSHIFT},
    {"Backslash", 0x2B, false, SDL_SCANCODE_BACKSLASH},
    {"Z", 0x2C, false, SDL_SCANCODE_Z},
    {"X", 0x2D, false, SDL_SCANCODE_X},
    {"C", 0x2E, false, SDL_SCANCODE_C},
    {"V", 0x2F, false, SDL_SCANCODE_V},
    {"B", 0x30, false, SDL_SCANCODE_B},
    {"N", 0x31, false, SDL_SCANCODE_N},
    {"M", 0x32, false, SDL_SCANCODE_M},
    {"Comma", 0x33, false, SDL_SCANCODE_COMMA},
    {"Period", 0x34, false, SDL_SCANCODE_PERIOD},
    {"Slash", 0x35, false, SDL_SCANCODE_SLASH},
    {"RightShift", 0x36, false, SDL_SCANCODE_RSHIFT},
    {"KeypadMultiply", 0x37, false, SDL_SCANCODE_KP_MULTIPLY},
    {"Alt", 0x38, false, SDL_SCANCODE_LALT},
    {"Space", 0x39, false, SDL_SCANCODE_SPACE},
    {"CapsLock", 0x3A, false, SDL_SCANCODE_CAPSLOCK},
    {"F1", 0x3B, false, SDL_SCANCODE_F1},
    {"F2", 0x3C, false, SDL_SCANCODE_F2},
    {"F3", 0x3D, false, SDL_SCANCODE_F3},
    {"F4", 0x3E, false, SDL_SCANCODE_F4},
    {"F5", 0x3F, false, SDL_SCANCODE_F5},
    {"F6", 0x40, false, SDL_SCANCODE_F6},
    {"F7", 0x41, false, SDL_SCANCODE_F7},
    {"F8", 0x42, false, SDL_SCANCODE_F8},
    {"F9", 0x43, false, SDL_SCANCODE_F9},
    {"F10", 0x44, false, SDL_SCANCODE_F10},
    {"NumLock", 0x45, false, SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", 0x46, false, SDL_SCANCODE_SCROLLLOCK},
    {"Keypad7", 0x47, false, SDL_SCANCODE_KP_7},
    {"Keypad8", 0x48, false, SDL_SCANCODE_KP_8},
    {"Keypad9", 0x49, false, SDL_SCANCODE_KP_9},
    {"KeypadMinus", 0x4A, false, SDL_SCANCODE_KP_MINUS},
    {"Keypad4", 0x4B, false, SDL_SCANCODE_KP_4},
    {"Keypad5", 0x4C, false, SDL_SCANCODE_KP_5},
    {"Keypad6", 0x4D, false, SDL_SCANCODE_KP_6},
    {"KeypadPlus", 0x4E, false, SDL_SCANCODE_KP_PLUS},
    {"Keypad1", 0x4F, false, SDL_SCANCODE_KP_1},
    {"Keypad2", 0x50, false, SDL_SCANCODE_KP_2},
    {"Keypad3", 0x51, false, SDL_SCANCODE_KP_3},
    {"Keypad0", 0x52, false, SDL_SCANCODE_KP_0},
    {"KeypadPeriod", 0x53, false, SDL_SCANCODE_KP_PERIOD},
    {"F11", 0x57, false, SDL_SCANCODE_F11},
    {"F12", 0x58, false, SDL_SCANCODE_F12},
    {"KeypadEnter", 0x1C, true, SDL_SCANCODE_KP_ENTER},
    {"RightCtrl", 0x1D, true, SDL_SCANCODE_RCTRL},
    {"KeypadDivide", 0x35, true, SDL_SCANCODE_KP_DIVIDE},
    {"RightAlt", 0x38, true, SDL_SCANCODE_RALT},
    {"Home", 0x47, true, SDL_SCANCODE_HOME},
    {"Up", 0x48, true, SDL_SCANCODE_UP},
    {"PageUp", 0x49, true, SDL_SCANCODE_PAGEUP},
    {"Left", 0x4B, true, SDL_SCANCODE_LEFT},
    {"Right", 0x4D, true, SDL_SCANCODE_RIGHT},
    {"End", 0x4F, true, SDL_SCANCODE_END},
    {"Down", 0x50, true, SDL_SCANCODE_DOWN},
    {"PageDown", 0x51, true, SDL_SCANCODE_PAGEDOWN},
    {"Insert", 0x52, true, SDL_SCANCODE_INSERT},
    {"Delete", 0x53, true, SDL_SCANCODE_DELETE},
    {"Pause", pc::kPauseKey, false, SDL_SCANCODE_PAUSE},
};

}  // namespace

// Goes through the table row by row, so "enter" and "ENTER" both give the row with scan code 0x1C.
// A name without a row gives an empty result, which the script parser reports as an unknown key
// name; "LeftCtrl" is one such, since that key is listed as "Ctrl".
std::optional<KeyInfo> FindKeyByName(std::string_view name) {
  for (const KeyInfo& k : kKeys) {
    if (pc::SameIgnoringCase(k.name, name)) return k;
  }
  return std::nullopt;
}

// SDL scancodes stand for places on the keyboard, not for the letters the host's layout puts
// there, so the key in the US layout's Q position gives 0x10 whatever is printed on it. Keys
// without a row, such as the GUI keys, give an empty result, which the caller has to check before
// using the row.
std::optional<KeyInfo> FindKeyBySdl(SDL_Scancode sdl) {
  for (const KeyInfo& k : kKeys) {
    if (k.sdl == sdl) return k;
  }
  return std::nullopt;
}

}  // namespace host
