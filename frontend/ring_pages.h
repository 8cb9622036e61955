// The pages a selected ring object opens over the ring: the passport (load, save, new game,
// exit) with its save-slot requester, the volume page, the controls page and the detail page.
#pragma once

#include <array>
#include <cstdint>

struct InventoryItem;
struct TextString;

// The name of each key code (joystick inputs from 0x100 on); null where a code has none.
inline constexpr int kKeyNameCodes = 0x111;
extern const std::array<const char*, kKeyNameCodes> KeyNameTable;
// The name of a code, or null when it has none or lies outside the table.
const char* KeyName(int32_t code);

// A scrolling list of text lines to choose from.
inline constexpr int kRequesterLines = 16;
inline constexpr int kRequesterLineBytes = 30;
struct Requester {
  uint16_t count;
  uint16_t selected;
  uint16_t lines_shown;
  uint16_t first_shown;
  uint16_t previous_first;
  int16_t width;
  int16_t line_height;
  int16_t x, y;
  const char* heading;
  char* lines;  // count lines, `stride` bytes apart
  int16_t stride;
  TextString* heading_text;
  TextString* box_text;
  TextString* up_text;
  TextString* down_text;
  TextString* line_texts[kRequesterLines];
};

// The save-slot list the passport offers: one line per slot, filled by the slot scan and
// by saving.
extern char SaveSlotLines[kRequesterLines][kRequesterLineBytes];
extern Requester SaveSlotRequester;

// The passport's page title and whether its slot list is open.
extern TextString* PassportPageText;
extern int32_t PassportRequesterOpen;

// The controls page: layout shown (0 default, 1 user), state (0 browsing, 1 waiting for
// select to be released, 2 waiting for a key, 3 waiting for the new key to be released) and
// selected line (-1 the heading, 0 to 12 the actions). They persist between openings.
inline constexpr int32_t kControlsHeadingLine = -1;
extern int32_t ControlsLayoutShown;
extern int32_t ControlsPageState;
extern int32_t ControlsSelectedLine;

// One frame of the selected object's page, once its opening animation has finished.
void RunRingItemOption(InventoryItem* item);
void PassportPage(InventoryItem* item);
void SetVolumesScreen(InventoryItem* item);
void ControlKeysScreen(InventoryItem* item);
void DetailLevelsScreen(InventoryItem* item);

// 0 still open, n > 0 line n - 1 chosen, -1 cancelled.
int32_t LoadGameSlotList(Requester* requester);
void SetRequesterSize(Requester* requester);
// For each action: 1 when its default key is bound anywhere in the user layout.
void UpdateConflictFlags();
