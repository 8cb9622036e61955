#include "host/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "host/error_output.h"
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
// How long the window may take to open before the player is told what it waits for.
constexpr auto kSlowOpening = std::chrono::seconds(5);

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  SDL_AudioDeviceID audio = 0;
  SDL_Joystick* joystick = nullptr;
  KeyReleaseHold keys;
  std::string title;  // the program's name, which begins our lines
  bool displayLost = false;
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

// SDL opens the X display DISPLAY names.
std::string XDisplayWords(const char* name) {
  return std::string("the X display \"") + name + "\" (DISPLAY)";
}

// The displays the environment names, as a player reads them, or empty when it names none.
std::string NamedDisplays() {
  std::string named;
  if (const char* x = std::getenv("DISPLAY")) named = XDisplayWords(x);
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY")) {
    if (!named.empty()) named += " and ";
    named += std::string("the Wayland display \"") + wayland + "\" (WAYLAND_DISPLAY)";
  }
  return named;
}

// Without SDL_VIDEODRIVER, SDL tries every driver it has. Only those of the displays the
// environment names can show the window there, so only those are tried: a named display
// that does not open is then said as such, not as a fall back to an invisible driver, and
// Wayland's library says nothing of its own ("XDG_RUNTIME_DIR is invalid") where no Wayland
// display is named. With no display named the console's and invisible drivers are left.
// A driver the player names in SDL_VIDEODRIVER is his choice.
void ChooseVideoDrivers() {
  if (std::getenv("SDL_VIDEODRIVER")) return;
  const bool x = std::getenv("DISPLAY") != nullptr;
  const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view driver = SDL_GetVideoDriver(i);
    const bool wanted = driver == "x11" ? x : driver == "wayland" ? wayland : !x && !wayland;
    if (!wanted) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  if (!list.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
}

// Wayland's library says why it cannot connect in a line of its own on the error output
// ("error: XDG_RUNTIME_DIR is invalid or not set in the environment."). While SDL opens the
// display its first such line is kept, to be said as part of our reason; later ones are
// printed as the library prints them.
std::string& WaylandSaid() {
  static std::string said;
  return said;
}

void KeepWaylandLine(const char* format, va_list args) {
  if (!WaylandSaid().empty()) return;
  std::array<char, 512> line;
  std::vsnprintf(line.data(), line.size(), format, args);
  std::string_view text = line.data();
  if (text.starts_with("error: ")) text.remove_prefix(7);
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.remove_suffix(1);
  WaylandSaid() = text;
}

void PrintWaylandLine(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
}

// A display that answers slowly or not at all (an X server stopped, a stalled ssh link) keeps
// the window from opening, and the game with it, saying nothing: after a while the player is
// told, once, what it waits for and how to end it.
// Where no thread can be had (an address-space limit), the window opens without the notice.
class SlowOpeningNotice {
 public:
  explicit SlowOpeningNotice(std::string line) {
    try {
      waiter_ = std::thread([this, line = std::move(line)] {
        std::unique_lock lock(mutex_);
        if (!opened_.wait_for(lock, kSlowOpening, [this] { return done_; })) SayOnErrorOutput(line);
      });
    } catch (const std::system_error&) {
    }
  }
  ~SlowOpeningNotice() {
    if (!waiter_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    opened_.notify_one();
    waiter_.join();
  }
  SlowOpeningNotice(const SlowOpeningNotice&) = delete;
  SlowOpeningNotice& operator=(const SlowOpeningNotice&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool done_ = false;
  std::thread waiter_;
};

// The first line with something on it, as our reason: Xlib says why a display refused us in
// a line of its own, and an empty one after it.
std::string FirstLineSaid(std::string_view said) {
  while (!said.empty()) {
    const size_t end = said.find('\n');
    std::string_view line = said.substr(0, end);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
      line.remove_suffix(1);
    if (!line.empty()) return std::string(line);
    said = end == std::string_view::npos ? std::string_view{} : said.substr(end + 1);
  }
  return {};
}

// Returning from Xlib's exit handler makes every later call on the broken display return at
// once: the game goes on to its next service point, where the host ends it.
void GoOnWithoutTheDisplay(Display*, void*) {}

// An X display that dies under the game (its server killed, the link cut): Xlib's own
// handler would say so in its words. Said here in ours, once. On the connection the window
// is on, Xlib then lets the game go on to its next service point, where the host ends it
// with 1; on SDL's second one, which we cannot reach, Xlib ends the program with 1 itself.
int SayTheDisplayLost(Display* display) {
  WindowState& w = W();
  if (w.displayLost) return 0;
  w.displayLost = true;
  std::fprintf(stderr,
               "%s: the connection to %s was lost: the window is gone and the game "
               "cannot go on\n",
               w.title.c_str(), XDisplayWords(DisplayString(display)).c_str());
  return 0;
}

// ALSA writes its own lines to stderr when it finds no card (eight of them for a machine
// with none); SDL's reason for the failed open says it in one, and we say that.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// SDL, the display and the window, up to the first picture shown (black).
bool OpenDisplayAndWindow(const std::string& name, const std::string& displays,
                          std::string& error) {
  WindowState& w = W();
  ChooseVideoDrivers();
  WaylandSaid().clear();
  wl_log_set_handler_client(KeepWaylandLine);
  // Xlib says why a display refused us (its authorization) on the error output, in lines of
  // its own; they are taken aside, to be said in ours.
  ErrorOutputTurnedAside aside;
  const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0;
  const std::string said = aside.PutBack();
  wl_log_set_handler_client(PrintWaylandLine);
  if (!started) {
    // Tried on the named displays' drivers alone, SDL fails only where none of them opens.
    error = std::getenv("SDL_VIDEODRIVER") || displays.empty() ? SDL_GetError()
                                                               : displays + " cannot be opened";
    if (const std::string why = FirstLineSaid(said); !why.empty()) error += " (" + why + ")";
    if (!WaylandSaid().empty()) error += " (Wayland: " + WaylandSaid() + ")";
    SDL_Quit();  // whatever did start before the failure
    return false;
  }
  // A display that opened: whatever was said on the way is not ours to hide.
  SayOnErrorOutput(said);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (InvisibleDriverNotAskedFor(driver ? driver : "")) {
    error = std::string("no display (SDL offers only its invisible \"") + driver + "\" driver)";
    SDL_Quit();
    return false;
  }
  // Set after SDL's start, which may set its own.
  XSetIOErrorHandler(SayTheDisplayLost);
  w.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kLogicalWidth * 3 / 2, kLogicalHeight * 3 / 2, SDL_WINDOW_RESIZABLE);
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (w.window && SDL_GetWindowWMInfo(w.window, &system) && system.subsystem == SDL_SYSWM_X11)
    XSetIOErrorExitHandler(system.info.x11.display, GoOnWithoutTheDisplay, nullptr);
  // The picture is a small one that SDL's software renderer scales well enough, and that
  // way no GL driver is loaded: Mesa's crashes under an address-space limit and, where it
  // cannot load, prints lines of its own. The window's framebuffer would otherwise go
  // through a GL texture as well.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The renderer draws on the window's surface; made first, its failure keeps its own reason.
  if (w.window && SDL_GetWindowSurface(w.window))
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) {
    const std::string why = SDL_GetError();
    const bool noFormat = w.window && SDL_GetWindowPixelFormat(w.window) == SDL_PIXELFORMAT_UNKNOWN;
    CloseWindow();
    // No memory for the window is no memory for the game either: the program ends as it
    // does wherever memory runs out.
    if (why == "Out of memory") throw std::bad_alloc();
    // A screen whose pixels SDL has no format for (an 8-bit one) has nothing to draw on.
    error = noFormat
                ? "SDL cannot draw on the screen" + (displays.empty() ? "" : " of " + displays) +
                      ", whose pixel format it does not know"
                : why;
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_RenderSetLogicalSize(w.renderer, kLogicalWidth, kLogicalHeight);
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderPresent(w.renderer);
  return true;
}

}  // namespace

bool OpenWindow(std::string_view title, std::string& error) {
  WindowState& w = W();
  // The host's own handlers answer the quit signals; SDL is not to replace them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const std::string name(title);
  const std::string displays = NamedDisplays();
  w.title = name;
  {
    SlowOpeningNotice notice(name + ": still waiting for " +
                             (displays.empty() ? "the display" : displays) +
                             " to open the window; a second Ctrl-C ends the program at once\n");
    if (!OpenDisplayAndWindow(name, displays, error)) return false;
  }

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

bool WindowLost() {
  return W().displayLost;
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
  const bool lost = w.displayLost;
  if (w.texture && !lost) SDL_DestroyTexture(w.texture);
  if (w.renderer && !lost) SDL_DestroyRenderer(w.renderer);
  if (w.window && !lost) SDL_DestroyWindow(w.window);
  w = WindowState{};
  // On a broken display SDL's way out of a window waits for the server's word for ever, in
  // a loop: the window is left as it is, for the program that ends.
  if (lost)
    SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK);
  else
    SDL_Quit();
  XSetIOErrorHandler(nullptr);
}

}  // namespace host
