#include "host/window_host.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/key_names.h"
#include "host/key_release_hold.h"
#include "pc/audio_out.h"
#include "pc/game_port.h"
#include "pc/scheduler.h"

namespace host {
namespace {

// A monitor shows every mode at 4:3.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  SDL_AudioDeviceID audio = 0;
  SDL_Joystick* joystick = nullptr;
  KeyReleaseHold keys;
};

WindowState& W() {
  static WindowState state;
  return state;
}

// Runs on SDL's audio thread: only the ring is shared with the game.
void FillAudio(void*, Uint8* stream, int length) {
  std::array<pc::AudioFrame, 256> frames;
  size_t at = 0;
  const size_t total = static_cast<size_t>(length);
  while (at < total) {
    const size_t want = std::min(frames.size(), (total - at) / sizeof(pc::AudioFrame));
    const size_t got = pc::AudioRead(std::span(frames).first(want));
    std::fill(frames.begin() + static_cast<std::ptrdiff_t>(got), frames.end(), pc::AudioFrame{});
    uint8_t* out = stream + at;
    for (size_t i = 0; i < want; ++i, out += 4) {
      const auto l = static_cast<uint16_t>(frames[i].left);
      const auto r = static_cast<uint16_t>(frames[i].right);
      std::memcpy(out, &l, 2);  // native order: the device was opened AUDIO_S16SYS
      std::memcpy(out + 2, &r, 2);
    }
    if (want == 0) break;
    at += want * sizeof(pc::AudioFrame);
  }
}

void OpenJoystick() {
  WindowState& w = W();
  if (w.joystick || SDL_NumJoysticks() < 1) return;
  w.joystick = SDL_JoystickOpen(0);
}

void CloseJoystick() {
  WindowState& w = W();
  if (!w.joystick) return;
  SDL_JoystickClose(w.joystick);
  w.joystick = nullptr;
  pc::RemoveJoystick();
}

void ReadJoystick() {
  SDL_Joystick* j = W().joystick;
  if (!j) return;
  const int axes = SDL_JoystickNumAxes(j);
  uint8_t buttons = 0;
  for (int b = 0; b < 4 && b < SDL_JoystickNumButtons(j); ++b) {
    if (SDL_JoystickGetButton(j, b)) buttons |= static_cast<uint8_t>(1u << b);
  }
  pc::SetJoystick(axes > 0 ? SDL_JoystickGetAxis(j, 0) : 0,
                  axes > 1 ? SDL_JoystickGetAxis(j, 1) : 0, buttons);
  for (int a = 2; a < 4; ++a) {
    pc::SetJoystickAxis(a, a < axes ? std::optional<int>(SDL_JoystickGetAxis(j, a)) : std::nullopt);
  }
}

// SDL falls back to drivers that show nothing when there is no display; they count as a
// window only when SDL_VIDEODRIVER names them (tests, or a user who wants no picture).
bool InvisibleDriverNotAskedFor(std::string_view driver) {
  if (driver != "offscreen" && driver != "dummy") return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  std::string_view list = asked ? asked : "";
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return false;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return true;
}

// ALSA writes its own lines to stderr when it finds no card (eight of them for a machine
// with none); SDL's reason for the failed open says it in one, and we say that.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool OpenWindow(std::string_view title, std::string& error) {
  WindowState& w = W();
  // The host's own handlers answer SIGINT and SIGTERM; SDL is not to replace them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
    error = SDL_GetError();
    SDL_Quit();  // whatever did start before the failure
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (InvisibleDriverNotAskedFor(driver ? driver : "")) {
    error = std::string("no display (SDL offers only its invisible \"") + driver + "\" driver)";
    SDL_Quit();
    return false;
  }
  const std::string name(title);
  w.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kLogicalWidth * 3 / 2, kLogicalHeight * 3 / 2, SDL_WINDOW_RESIZABLE);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (!w.renderer) {
    error = SDL_GetError();
    CloseWindow();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RenderSetLogicalSize(w.renderer, kLogicalWidth, kLogicalHeight);
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderPresent(w.renderer);

  // Sound is welcome but not needed: without a device the game plays silent.
  snd_lib_error_set_handler(QuietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = pc::kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = FillAudio;
    w.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (w.audio) SDL_PauseAudioDevice(w.audio, 0);
  }
  if (!w.audio) {
    std::fprintf(stderr, "%s: no sound device (%s): the game plays without sound\n", name.c_str(),
                 SDL_GetError());
  }
  OpenJoystick();
  return true;
}

bool PumpWindowEvents(uint64_t framesPresented) {
  WindowState& w = W();
  const pc::Nanos now = pc::Now();
  bool closed = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const auto key = FindKeyBySdl(e.key.keysym.scancode)) {
          w.keys.Key(key->scancode, key->extended, e.type == SDL_KEYDOWN, framesPresented, now);
        }
        break;
      case SDL_JOYDEVICEADDED:
        OpenJoystick();
        break;
      case SDL_JOYDEVICEREMOVED:
        if (W().joystick && e.jdevice.which == SDL_JoystickInstanceID(W().joystick))
          CloseJoystick();
        break;
      default:
        break;
    }
  }
  w.keys.Deliver(framesPresented, now);
  ReadJoystick();
  return closed;
}

void ShowPicture(const pc::Picture& picture) {
  WindowState& w = W();
  if (!w.renderer || picture.width <= 0 || picture.height <= 0) return;
  if (!w.texture || w.textureWidth != picture.width || w.textureHeight != picture.height) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  picture.width, picture.height);
    w.textureWidth = picture.width;
    w.textureHeight = picture.height;
    if (!w.texture) return;
  }
  SDL_UpdateTexture(w.texture, nullptr, picture.rgb.data(), picture.width * 3);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

void CloseWindow() {
  WindowState& w = W();
  if (w.audio) SDL_CloseAudioDevice(w.audio);
  CloseJoystick();
  if (w.texture) SDL_DestroyTexture(w.texture);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w = WindowState{};
  SDL_Quit();
}

}  // namespace host
