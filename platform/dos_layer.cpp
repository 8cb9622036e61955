/*
 * Takes the DOS machine from its start-up text mode into the game's state and back, and provides
 * the file loading, saving, low-memory and fatal-stop services beside it. S_InitDosLayer records
 * the starting video mode before anything changes it, then brings up timer, sound, screen,
 * interrupt hooks and joystick; S_ShutdownDosLayer undoes this from the recorded state. Fatal
 * stops run that same shutdown, possibly halfway through start-up, so its steps depend on guards
 * such as tick_event and RealModeBuffer. File failures travel in errno until the stop prints their
 * text.
 */
#include "platform/dos_layer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dosfile.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/sound_kit_timer.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/screen_modes.h"

ScreenInfo ScreenRecord;
// Points at a record of its own from the start, so it is not null before S_InitDosLayer puts the
// caller's record here.
ScreenInfo* ScreenRecordInUse = &ScreenRecord;
int32_t DosLayerFlags = 0;
uint32_t TickCounter = 0;
uint32_t LastSeenTick = 0;
// Set by S_LoadFile on success alone, and overwritten by the next load, so a caller that needs the
// size must take it right after loading.
uint32_t LastFileSize = 0;
// Linear address of the block from S_AllocDosMemory; 0 means there is none to free at shutdown.
uint32_t RealModeBuffer = 0;

// Four groups of six rows, by pixel format: 8-bit, 15-bit, 16-bit and 24-bit colour. The fourth
// number is bytes per pixel, so the 15-bit and 16-bit groups both have 2. Each group ends in a
// zero row.
VesaModeRow VesaModeTable[kVesaModeRows] = {
    {0x100, 640, 400, 1, 0},  {0x101, 640, 480, 1, 0},   {0x103, 800, 600, 1, 0},
    {0x105, 1024, 768, 1, 0}, {0x107, 1280, 1024, 1, 0}, {0, 0, 0, 0, 0},
    {0x10D, 320, 200, 2, 0},  {0x110, 640, 480, 2, 0},   {0x113, 800, 600, 2, 0},
    {0x116, 1024, 768, 2, 0}, {0x119, 1280, 1024, 2, 0}, {0, 0, 0, 0, 0},
    {0x10E, 320, 200, 2, 0},  {0x111, 640, 480, 2, 0},   {0x114, 800, 600, 2, 0},
    {0x117, 1024, 768, 2, 0}, {0x11A, 1280, 1024, 2, 0}, {0, 0, 0, 0, 0},
    {0x10F, 320, 200, 3, 0},  {0x112, 640, 480, 3, 0},   {0x115, 800, 600, 3, 0},
    {0x118, 1024, 768, 3, 0}, {0x11B, 1280, 1024, 3, 0}, {0, 0, 0, 0, 0},
};

namespace {

constexpr int kDosBlockSlots = 32;
constexpr uint32_t kBiosKeyFlags = 0x417;
constexpr uint32_t kBiosKeyFlags2 = 0x418;

// One block from the DPMI host. The segment gives the address callers see, while the selector is
// what the host wants back to free the block, so both must be kept together.
struct DosBlock {
  uint16_t selector;  // 0 = free slot
  uint16_t segment;
  uint32_t size;
};

// These defaults describe 80x25 text, so a shutdown that comes before S_InitDosLayer has asked the
// BIOS still ends in a usable text mode.
uint8_t start_video_mode = 3;
uint8_t start_text_rows = 24;  // rows - 1
int tick_event = -1;
DosBlock dos_blocks[kDosBlockSlots];

void VideoBios(uint16_t ax, uint16_t bx = 0) {
  pc::Regs r;
  r.eax = ax;
  r.ebx = bx;
  pc::Int386(0x10, r);
}

// The start-up dissolve: every glyph row slides apart a bit a round until the font is
// blank; it stays blank until the shut-down restores the text mode.
void DissolveTextScreen() {
  // 256 glyphs of 16 one-byte rows make the 4096 bytes.
  uint8_t* font = static_cast<uint8_t*>(std::malloc(4096));
  if (!font) S_SystemErrorExit("Out of memory.");
  S_ReadTextFont(font);
  for (int round = 0; round < 8; ++round) {
    // Even rows move left and odd rows right, and bits pushed out of the byte are lost. A row of
    // 0x81 becomes 0x02 or 0x40 after one round; after eight rounds no bit of any row is left.
    for (int i = 0; i < 4096; i += 2) {
      font[i] = static_cast<uint8_t>(font[i] << 1);
      font[i + 1] = static_cast<uint8_t>(font[i + 1] >> 1);
    }
    // Paces the effect: three retraces a round, 24 for the whole dissolve.
    for (int wait = 0; wait < 3; ++wait) S_WaitVerticalRetrace();
    S_WriteTextFont(font);
  }
  std::free(font);
}

// The game's keyboard handler never passes keys on, so the BIOS shift flags are rebuilt
// from the held keys before the BIOS gets the keyboard back.
void RebuildBiosKeyFlags() {
  const uint8_t* keys = KeyboardState->keys;
  // The high four bits are the lock and insert toggles, which held keys cannot tell, so they are
  // kept as the BIOS left them. The low four are rebuilt from scratch, or a key released during
  // the game would still count as held.
  uint8_t f1 = pc::Read8(kBiosKeyFlags) & 0xF0;
  uint8_t f2 = pc::Read8(kBiosKeyFlags2) & 0x08;
  if (keys[0x36]) f1 |= 0x01;
  if (keys[0x2A]) f1 |= 0x02;
  // Index 0x9D is the right Ctrl key and 0xB8 the right Alt: the left key's scan code plus 0x80.
  // The first flag byte does not tell the sides apart; the second has bits for the left keys.
  if (keys[0x1D] || keys[0x9D]) f1 |= 0x04;
  if (keys[0x38] || keys[0xB8]) f1 |= 0x08;
  if (keys[0x1D]) f2 |= 0x01;
  if (keys[0x38]) f2 |= 0x02;
  if (keys[0x54]) f2 |= 0x04;
  if (keys[0x46]) f2 |= 0x10;
  if (keys[0x45]) f2 |= 0x20;
  if (keys[0x3A]) f2 |= 0x40;
  if (keys[0xD2]) f2 |= 0x80;
  pc::Write8(kBiosKeyFlags, f1);
  pc::Write8(kBiosKeyFlags2, f2);
}

void RestoreStartVideoMode() {
  if (start_video_mode != 3) {
    VideoBios(start_video_mode);
    return;
  }
  // The scan-line count has to be chosen before mode 3 is set, as it takes effect with the mode
  // set, and the font loaded after it, as the mode set loads its own. 350 lines with the 8-line
  // font give 43 rows, 400 lines give 50, and 400 with the 16-line font give 25.
  switch (start_text_rows) {
    case 42:
      VideoBios(0x1201, 0x30);
      VideoBios(0x0003);
      VideoBios(0x1112);
      break;
    case 49:
      VideoBios(0x1202, 0x30);
      VideoBios(0x0003);
      VideoBios(0x1112);
      break;
    default:
      VideoBios(0x1202, 0x30);
      VideoBios(0x0003);
      VideoBios(0x1114);
      break;
  }
}

// Packed BCD holds a decimal digit in each half: 0x59 gives 5 * 10 + 9 = 59.
uint8_t FromBcd(uint8_t v) {
  return static_cast<uint8_t>((v >> 4) * 10 + (v & 0x0F));
}

// Failed DOS calls do not all leave an error number; name the usual cause then.
void KeepError(int fallback) {
  if (errno == 0) errno = fallback;
}

}  // namespace

void S_InitDosLayer(ScreenInfo* record, int32_t flags) {
  ScreenRecordInUse = record;
  DosLayerFlags = flags;
  record->back_buffer = nullptr;

  pc::Regs r;
  r.eax = 0x0F00;
  pc::Int386(0x10, r);
  start_video_mode = r.eax & 0xFF;
  // The row count is asked for in mode 3 alone, since RestoreStartVideoMode looks at it for no
  // other mode.
  if (start_video_mode == 3) {
    r = pc::Regs{};
    r.eax = 0x1130;
    r.ebx = 0x0600;
    pc::Int386(0x10, r);
    start_text_rows = r.edx & 0xFF;
  }

  // The timer must run before S_DigitalInit, which registers the mixer's event on it. The sound
  // result is ignored because the game can run silent.
  pc::TimerStart(pc::kTimerBiosRate);
  S_DigitalInit(flags);
  if (flags & kDosStartCdAudio) S_CDAudioInit();
  if (start_video_mode == 3) DissolveTextScreen();

  RealModeBuffer = S_AllocDosMemory(256);
  S_QueryVesaModes();
  S_SetVideoMode(record);

  S_HookInterrupt(1, kHookCtrlBreak);
  S_HookInterrupt(1, kHookCriticalError);
  S_HookInterrupt(1, kHookKeyboard);

  JoystickAxisMask = 0;
  JoystickPresent = 0;
  if (!(flags & kDosNoJoystick)) {
    for (uint8_t axis : {1, 2, 4, 8}) {
      if (S_ProbeJoystick(axis)) JoystickAxisMask |= axis;
    }
    // Needs both of the first two axes. Axes 1, 2 and 8 give mask 11, and 11 & 3 is 3, so a
    // joystick is present; axes 1 and 4 give 5, and 5 & 3 is 1, so none is.
    JoystickPresent = (JoystickAxisMask & 3) == 3;
    S_CalibrateJoystick();
  }

  // Both counters are cleared before the event is registered, so no tick can be counted and then
  // wiped.
  LastSeenTick = 0;
  TickCounter = 0;
  pc::TimerRegisterEvent(60, S_OnTimerTick, &tick_event);
}

void S_ShutdownDosLayer() {
  // Must come before the keyboard hook is released below, and is skipped when the hook was not
  // installed, since the BIOS then kept its own flags.
  if (InterruptHookTable[kHookKeyboard].installed) RebuildBiosKeyFlags();
  // Sound removes its own timer event, so it has to stop before the timer does.
  S_DigitalShutdown();
  if (tick_event != -1) {
    pc::TimerRemoveEvent(tick_event);
    tick_event = -1;
  }
  pc::TimerStop();
  S_CDAudioShutdown();
  S_HookInterrupt(0, kHookCtrlBreak);
  S_HookInterrupt(0, kHookCriticalError);
  S_HookInterrupt(0, kHookKeyboard);
  if (RealModeBuffer) {
    S_FreeDosMemory(RealModeBuffer);
    RealModeBuffer = 0;
  }
  RestoreStartVideoMode();
  S_ResetDosClock();
}

void S_OnTimerTick() {
  ++TickCounter;
  S_PaletteFadeStep();
}

// Copies the battery clock into the DOS clock, time first and then date. The BIOS answers in BCD
// and DOS takes plain binary: century 0x19 and year 0x96 become 19 * 100 + 96 = 1996.
void S_ResetDosClock() {
  pc::Regs r;
  r.eax = 0x0200;
  pc::Int386(0x1A, r);
  const uint8_t hours = FromBcd((r.ecx >> 8) & 0xFF);
  const uint8_t minutes = FromBcd(r.ecx & 0xFF);
  const uint8_t seconds = FromBcd((r.edx >> 8) & 0xFF);
  r = pc::Regs{};
  r.eax = 0x2D00;
  r.ecx = (hours << 8) | minutes;
  r.edx = seconds << 8;
  pc::Int386(0x21, r);

  r = pc::Regs{};
  r.eax = 0x0400;
  pc::Int386(0x1A, r);
  const uint32_t year = FromBcd((r.ecx >> 8) & 0xFF) * 100 + FromBcd(r.ecx & 0xFF);
  const uint8_t month = FromBcd((r.edx >> 8) & 0xFF);
  const uint8_t day = FromBcd(r.edx & 0xFF);
  r = pc::Regs{};
  r.eax = 0x2B00;
  r.ecx = year;
  r.edx = (month << 8) | day;
  pc::Int386(0x21, r);
}

// Returns the caller's buffer, or a new malloc block that the caller must release with std::free.
// kLoadQuiet covers a failed open and nothing else: a file that opens but is too large, empty or
// unreadable still ends the program.
void* S_LoadFile(const char* name, void* buffer, uint32_t capacity, int32_t flags) {
  errno = 0;
  const int file = pc::DosOpen(name, pc::DosOpenMode::Read);
  if (file < 0) {
    if (flags & kLoadQuiet) return nullptr;
    // Only a file that is not there is not found; anything else in its place is named.
    S_SystemErrorExitWithErrorText(
        errno == ENOENT ? "Cannot find file '%s'" : "Cannot open file '%s'", name);
  }
  const int32_t size = pc::DosSeek(file, 0, pc::DosSeekFrom::End);
  if (size == -1 || pc::DosSeek(file, 0, pc::DosSeekFrom::Start) != 0) {
    KeepError(EIO);
    S_SystemErrorExitWithErrorText("File '%s'", name);
  }
  // A caller's buffer holds only what the caller says it holds.
  if (buffer && static_cast<uint32_t>(size) > capacity) {
    errno = EFBIG;
    S_SystemErrorExitWithErrorText("File '%s'", name);
  }
  if (!buffer) {
    // An empty file cannot be loaded into a new block: a zero-byte block is refused.
    buffer = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!buffer) S_SystemErrorExit("Out of memory.");
  }
  // An empty file counts as a failed read even with a caller's buffer, so a successful load always
  // has at least one byte.
  const bool read = size > 0 && pc::DosRead(file, buffer, static_cast<uint32_t>(size)) == size;
  if (!read) {
    KeepError(EIO);
    S_SystemErrorExitWithErrorText("File '%s'", name);
  }
  if (pc::DosClose(file) != 0) {
    KeepError(EIO);
    S_SystemErrorExitWithErrorText("File '%s'", name);
  }
  LastFileSize = static_cast<uint32_t>(size);
  return buffer;
}

void S_SaveFile(const char* name, const void* buffer, uint32_t size) {
  if (!buffer) return;
  // DOS stamps files from its own clock, so that is set right before the new file is made.
  S_ResetDosClock();
  const WholeFileFailure failure = ReplaceWholeFile(name, buffer, size);
  if (!failure) return;
  errno = failure.error;
  // The file named is the one the failure was met on.
  S_SystemErrorExitWithErrorText("File '%s':",
                                 failure.onTemporary ? failure.temporary.c_str() : name);
}

namespace {

// Each step's own reason: a step that worked can leave errno set by the lookups inside it.
// A failure the stand-in reports without one (an injected fault) is an I/O error.
int FailedError() {
  return errno ? errno : EIO;
}

}  // namespace

// Tries name~1, name~2 and so on. CreateNew refuses a name already in use, so an existing file is
// not overwritten; any error other than EEXIST ends the search. After a success failure_.error may
// still hold EEXIST from an earlier name, so made_ is what tells whether there is a file.
WholeFileWrite::WholeFileWrite(const char* name) : name_(name) {
  failure_.onTemporary = true;
  for (int n = 1; n <= kTemporaryNames; ++n) {
    failure_.temporary = name_ + "~" + std::to_string(n);
    errno = 0;
    handle_ = pc::DosOpen(failure_.temporary, pc::DosOpenMode::CreateNew);
    if (handle_ >= 0) {
      made_ = true;
      return;
    }
    failure_.error = FailedError();
    if (failure_.error != EEXIST) return;
  }
}

WholeFileWrite::~WholeFileWrite() {
  Drop();
}

// Closes before removing, and clears both members, so the destructor can run after Finish without
// closing or deleting twice.
void WholeFileWrite::Drop() {
  if (handle_ >= 0) pc::DosClose(handle_);
  handle_ = -1;
  if (made_) pc::DosRemove(failure_.temporary);
  made_ = false;
}

WholeFileFailure WholeFileWrite::Finish(const void* data, uint32_t size) {
  if (!made_) return failure_;
  WholeFileFailure failure{0, true, failure_.temporary};
  errno = 0;
  if (pc::DosWrite(handle_, data, size) != static_cast<int32_t>(size))
    failure.error = FailedError();
  errno = 0;
  // Closes even after a failed write, because the handle must be gone before the file is renamed
  // or removed. The first error is the one kept.
  const int closed = pc::DosClose(handle_);
  handle_ = -1;
  if (closed != 0 && !failure) failure.error = FailedError();
  errno = 0;
  // The target is touched only here, once all the data is written and closed; an earlier failure
  // leaves the old file as it was.
  if (!failure && !pc::DosRename(failure.temporary, name_)) {
    failure.error = FailedError();
    failure.onTemporary = false;
  }
  if (failure) {
    Drop();
  } else {
    made_ = false;  // it is the file itself now
  }
  return failure;
}

WholeFileFailure ReplaceWholeFile(const char* name, const void* data, uint32_t size) {
  return WholeFileWrite(name).Finish(data, size);
}

// Gives -1 when the file cannot be opened or its end cannot be sought, and does not stop the
// program.
int32_t S_FileSize(const char* name) {
  const int file = pc::DosOpen(name, pc::DosOpenMode::Read);
  if (file < 0) return -1;
  const int32_t size = pc::DosSeek(file, 0, pc::DosSeekFrom::End);
  pc::DosClose(file);
  return size;
}

namespace {

// The shared tail of the fatal stops. A fatal stop is a failure, so it exits with 1.
[[noreturn]] void EndWithMessage(const std::string& message, int error) {
  // Set before the shutdown starts. The shutdown in turn comes before the printing, so that the
  // message lands on the restored text screen.
  ProgramEnding = 1;
  S_ShutdownDosLayer();
  std::fflush(stdout);
  // Laid out as the game's own fatal stops are: the banner, then the reason.
  PrintBanner();
  if (error)
    std::fprintf(stderr, " \n%s:%s\n\n", message.c_str(), pc::DosErrorText(error));
  else
    std::fprintf(stderr, " \n%s\n\n", message.c_str());
  pc::EndProgram(1);
}

}  // namespace

void S_SystemErrorExit(const char* message) {
  EndWithMessage(message, 0);
}

void S_SystemErrorExitWithErrorText(const char* format, const char* name) {
  // Taken first, as formatting the message and shutting down may change errno.
  const int error = errno ? errno : EIO;
  char message[512];
  std::snprintf(message, sizeof message, format, name);
  EndWithMessage(message, error);
}

// Returns a linear address, the segment times 16: segment 0x1234 gives 0x12340. DOS counts in
// 16-byte paragraphs, so 100 bytes become 115 / 16 = 7 paragraphs, or 112 bytes. A refused request
// and a full slot table both end the program, so callers need not test for 0.
uint32_t S_AllocDosMemory(uint32_t bytes) {
  pc::Regs r;
  r.eax = 0x0100;
  r.ebx = (bytes + 15) / 16;
  pc::Int386(0x31, r);
  if (r.cflag) S_SystemErrorExit("Cannot allocate Real Mode buffer");
  for (DosBlock& slot : dos_blocks) {
    if (slot.selector == 0) {
      slot.selector = static_cast<uint16_t>(r.edx);
      slot.segment = static_cast<uint16_t>(r.eax);
      slot.size = bytes;
      return uint32_t{slot.segment} * 16;
    }
  }
  S_SystemErrorExit("Cannot allocate Real Mode buffer");
}

// Takes the address S_AllocDosMemory returned; one that matches no slot is ignored. If the host
// refuses to free the block, the slot stays taken.
void S_FreeDosMemory(uint32_t address) {
  for (DosBlock& slot : dos_blocks) {
    if (slot.selector != 0 && slot.segment == address / 16) {
      pc::Regs r;
      r.eax = 0x0101;
      r.edx = slot.selector;
      pc::Int386(0x31, r);
      if (!r.cflag) slot = DosBlock{};
      return;
    }
  }
}
