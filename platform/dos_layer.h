// The DOS layer under the game: its start and stop, the 60 Hz tick, whole-file loads and
// saves, conventional-memory blocks and the DOS clock reset.
#pragma once

#include <cstdint>
#include <string>

// The screen description shared by the DOS layer, the renderer and the display layers.
struct ScreenInfo {
  int16_t width = 320;
  int16_t height = 200;
  int16_t mouse_x_sensitivity = 25;
  int16_t mouse_y_sensitivity = 25;
  int16_t mouse_double_speed = 50;
  uint8_t* back_buffer = nullptr;  // width x height 8-bit pixels, pitch = width
  // On entry to S_SetVideoMode the wanted colour group (0 = 8-bit .. 3 = 24-bit); after
  // it 0 for mode 13h and colour group + 1 for a VESA mode.
  int16_t mode_kind = 0;
  int16_t window_left = 0;
  int16_t window_top = 0;
  int16_t window_width = 0;
  int16_t window_height = 0;
};
extern ScreenInfo ScreenRecord;
// The record the layer was started with; the screen-mode routines work on it.
extern ScreenInfo* ScreenRecordInUse;

// Bits of the word S_InitDosLayer keeps for the layer's lifetime.
constexpr int32_t kDosNoDigitalSound = 0x02;
constexpr int32_t kDosStartCdAudio = 0x04;
constexpr int32_t kDosNoJoystick = 0x08;
constexpr int32_t kDosNoMouse = 0x10;
extern int32_t DosLayerFlags;

// One row of the VESA modes the layer knows; width 0 ends a colour group.
struct VesaModeRow {
  uint16_t mode;
  int16_t width;
  int16_t height;
  uint8_t bytes_per_pixel;
  uint8_t available;  // set by S_QueryVesaModes
};
constexpr int kVesaModeRows = 24;
extern VesaModeRow VesaModeTable[kVesaModeRows];

constexpr uint32_t kBackBufferBytes = 640 * 480;

extern uint32_t TickCounter;     // 60 Hz ticks since the layer started
extern uint32_t LastSeenTick;    // the tick readers' last seen counter value
extern uint32_t LastFileSize;    // size of the last file S_LoadFile loaded
extern uint32_t RealModeBuffer;  // linear address of the 256-byte VESA transfer buffer

void S_InitDosLayer(ScreenInfo* record, int32_t flags);
void S_ShutdownDosLayer();
void S_OnTimerTick();

constexpr int32_t kLoadQuiet = 0x01;
// Loads a whole file into `buffer` (which holds `capacity` bytes) or, when buffer is null,
// into a new heap block the caller frees with std::free. Null only when the file is
// missing and kLoadQuiet is set; every other failure stops the program.
void* S_LoadFile(const char* name, void* buffer, uint32_t capacity, int32_t flags);
// Writes `size` bytes as the whole file; nothing when buffer is null.
void S_SaveFile(const char* name, const void* buffer, uint32_t size);
// What a whole-file write met: no error, or the reason (an errno value), the temporary file
// the write went through (or tried to make) and whether the failure was met there rather than
// at the rename over the file itself.
struct WholeFileFailure {
  int error = 0;
  bool onTemporary = false;
  std::string temporary;
  explicit operator bool() const { return error != 0; }
};
// How many temporary names one file's writes try: "name~1" to "name~1000".
constexpr int kTemporaryNames = 1000;
// A whole-file write of `name` in its two steps. The start makes a temporary file of the
// write's own, the first of "name~1", "name~2", ... that nothing has yet, so that two programs
// saving in one folder never write into one file; a temporary file of another writer, or one
// left by a writer stopped mid-way, is passed by and never touched. Finish writes the bytes
// there and renames it over `name`, so a failed write never spoils the old file. On a failure,
// or a write never finished, the temporary file is gone again.
class WholeFileWrite {
 public:
  explicit WholeFileWrite(const char* name);
  ~WholeFileWrite();
  WholeFileWrite(const WholeFileWrite&) = delete;
  WholeFileWrite& operator=(const WholeFileWrite&) = delete;
  WholeFileFailure Finish(const void* data, uint32_t size);

 private:
  void Drop();
  std::string name_;
  WholeFileFailure failure_;  // what making the temporary file met
  int handle_ = -1;           // the temporary file while it is open
  bool made_ = false;         // the temporary file is this write's and still there
};
// Both steps at once.
WholeFileFailure ReplaceWholeFile(const char* name, const void* data, uint32_t size);
// The file's size, or -1 when it cannot be opened or sought.
int32_t S_FileSize(const char* name);

// The layer's fatal stop: shuts the layer down, prints the message and ends the program.
[[noreturn]] void S_SystemErrorExit(const char* message);
// The same with a file name in `format` and ":" plus the text of the last error after it.
[[noreturn]] void S_SystemErrorExitWithErrorText(const char* format, const char* name);

uint32_t S_AllocDosMemory(uint32_t bytes);
void S_FreeDosMemory(uint32_t address);
void S_ResetDosClock();
