// The ring's option pages: each runs one frame at a time over the ring and answers through
// the ring's debounced input word.
#include "frontend/ring_pages.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display/display_layer.h"
#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "platform/input.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/program_variant.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "world/sound_effects.h"

namespace {

// Builds the code-to-name table. Each run fills consecutive codes from its first one, and codes
// outside the runs stay null. The controls page relies on those nulls to refuse a key that has no
// name.
constexpr std::array<const char*, kKeyNameCodes> MakeKeyNames() {
  std::array<const char*, kKeyNameCodes> t{};
  const auto run = [&t](int first, std::initializer_list<const char*> names) {
    for (const char* name : names) t[static_cast<size_t>(first++)] = name;
  };
  run(0x01, {"ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "+", "BKSP", "TAB"});
  run(0x10, {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "<", ">", "RET", "CTRL"});
  run(0x1E, {"A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "SHIFT", "#"});
  run(0x2C,
      {"Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "SHIFT", "PADx", "ALT", "SPACE", "CAPS"});
  run(0x45, {"NMLK"});
  run(0x47, {"PAD7", "PAD8", "PAD9", "PAD-", "PAD4", "PAD5", "PAD6", "PAD+", "PAD1", "PAD2", "PAD3",
             "PAD0", "PAD."});
  run(0x56, {"\\"});
  run(0x9C, {"ENTER", "CTRL"});
  run(0xAA, {"SHIFT"});
  run(0xB5, {"PAD/"});
  run(0xB8, {"ALT"});
  run(0xC7, {"HOME", "UP", "PGUP"});
  run(0xCB, {"LEFT"});
  run(0xCD, {"RIGHT"});
  run(0xCF, {"END", "DOWN", "PGDN", "INS", "DEL"});
  // Joystick names sit at 0x100 plus the button mask: mask 1 gives 0x101, "JOY1", and mask 4 gives
  // 0x104, "JOY3". Mask 3, two buttons at once, gives 0x103, which has no name.
  run(0x100, {"JOY5", "JOY1", "JOY2"});
  run(0x104, {"JOY3"});
  run(0x108, {"JOY4"});
  run(0x110, {"JOY6"});
  return t;
}

constexpr int32_t kPageSound = 115;
constexpr int32_t kHighlightDepth = 48;
constexpr int32_t kOutlineColour = 4;
// Frames between two neighbouring passport pages. Page numbers and goal frames are both reckoned
// in this unit.
constexpr int32_t kPageTurn = 5;

void Sound(int32_t effect) {
  PlaySoundEffect(effect, nullptr, 2);
}

void ClearInput() {
  InputFlags = 0;
  DebouncedInput = 0;
}

// Nulls the caller's pointer as well, because the pages take a null pointer to mean that the text
// has yet to be made.
void Remove(TextString*& t) {
  if (t != nullptr) RemoveTextString(t);
  t = nullptr;
}

TextString* AddText(int32_t x, int32_t y, const char* text, uint32_t align) {
  TextString* t = AddTextString(x, y, 0, text);
  if (t == nullptr) return nullptr;
  if (align & kTextCentreX) SetTextCentreX(t, 1);
  if (align & kTextCentreY) SetTextCentreY(t, 1);
  if (align & kTextBottomAlign) SetTextBottomAlign(t, 1);
  return t;
}

// A box is a text of one space that carries a background and an outline of the given size.
TextString* AddBox(int32_t y, int32_t width, int32_t height, uint32_t align) {
  TextString* t = AddText(0, y, " ", align);
  SetTextBackground(t, width, height, 0, 0, kHighlightDepth, 0, nullptr, 0);
  SetTextOutline(t, kOutlineColour, 0, 0);
  return t;
}

// The selected line's look: an outline and a box of the text's own size (or `width`).
void Highlight(TextString* t, int32_t width = 0) {
  if (t == nullptr) return;
  SetTextBackground(t, width, 0, 0, 0, kHighlightDepth, 0, nullptr, 0);
  SetTextBoxFixedColour(t);
  SetTextOutline(t, kOutlineColour, 0, 0);
}

void Unhighlight(TextString* t) {
  if (t == nullptr) return;
  ClearTextBackground(t);
  ClearTextOutline(t);
}

bool Pressed(int32_t bits) {
  return (DebouncedInput & bits) != 0;
}

// ---- passport ----

void PassportText(const char* text) {
  // Runs every frame a page is shown, so the string is made once and changed only when the wording
  // differs.
  if (PassportPageText == nullptr) {
    PassportPageText = AddText(0, -16, text, kTextCentreX | kTextBottomAlign);
  } else if (std::strcmp(PassportPageText->text, text) != 0) {
    ChangeTextString(PassportPageText, text);
  }
}

void ResetRequesterTexts(Requester* r) {
  // Only forgets the pointers. The strings themselves are removed by FreeRequesterTexts, which
  // LoadGameSlotList calls before each return that closes the list.
  r->heading_text = r->box_text = r->up_text = r->down_text = nullptr;
  for (TextString*& t : r->line_texts) t = nullptr;
}

void FreeRequesterTexts(Requester* r) {
  Remove(r->heading_text);
  Remove(r->box_text);
  Remove(r->up_text);
  Remove(r->down_text);
  for (TextString*& t : r->line_texts) Remove(t);
}

// Set while the slot list is open for loading: an empty slot cannot be loaded.
bool RequesterLoads = false;

// Swaps the page's caption for the slot list, which RunSlotList then runs from the next frame on.
void OpenRequester(bool loading) {
  RequesterLoads = loading;
  Remove(PassportPageText);
  SetRequesterSize(&SaveSlotRequester);
  ResetRequesterTexts(&SaveSlotRequester);
  PassportRequesterOpen = 1;
  // Without this the Select that opened the list would reach the end of PassportPage in the same
  // frame and close the passport.
  ClearInput();
}

// The slot list while it is open on a page; true when it still holds the page.
bool RunSlotList() {
  if (!PassportRequesterOpen) return false;
  const int32_t mode = InventoryChoice.ring_mode;
  const int32_t n = LoadGameSlotList(&SaveSlotRequester);
  if (n > 0) {
    // The list answers with the row plus one, so an answer of 4 means slot 3. Select stays set in
    // the input word, and the end of PassportPage uses it to record the page and close the
    // passport.
    InventoryChoice.slot = n - 1;
    PassportRequesterOpen = 0;
  } else if (n < 0) {
    PassportRequesterOpen = 0;
    // Backing out of the list in the other modes returns to the passport page. In save and load
    // mode the Deselect is left standing, so that PassportPage closes the passport too.
    if (mode != kRingSave && mode != kRingLoad) ClearInput();
  } else {
    // While the list is open its keys must not also turn pages or close the passport.
    DebouncedInput = 0;
  }
  // Also true in the frame that closes the list, so the page's own code cannot open it again at
  // once.
  return true;
}

// Leaves the passport by the nearer way: from the exit page the animation runs forward to the last
// frame, from any other page back to frame 0.
void ClosePassport(InventoryItem* item, int32_t page) {
  Remove(PassportPageText);
  if (page == kPassportExitPage) {
    item->goal_frame = static_cast<int16_t>(item->frame_count - 1);
    item->anim_direction = 1;
  } else {
    item->goal_frame = 0;
    item->anim_direction = -1;
  }
}

}  // namespace

const std::array<const char*, kKeyNameCodes> KeyNameTable = MakeKeyNames();

char SaveSlotLines[kRequesterLines][kRequesterLineBytes];
Requester SaveSlotRequester = {1,
                               0,
                               5,
                               0,
                               0,
                               272,
                               18,
                               0,
                               -32,
                               "Select Level",
                               &SaveSlotLines[0][0],
                               kRequesterLineBytes,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               {}};
TextString* PassportPageText;
int32_t PassportRequesterOpen;
int32_t ControlsLayoutShown;
// 0 browses the lines, 1 waits for the Select press to pass, 2 waits for the new key, 3 waits for
// that key to be let go.
int32_t ControlsPageState;
// The page first opens on its heading: only from there can the user layout be reached.
int32_t ControlsSelectedLine = kControlsHeadingLine;

// Null both for a code outside the table and for a code in it without a name, so callers need only
// one test.
const char* KeyName(int32_t code) {
  if (code < 0 || code >= kKeyNameCodes) return nullptr;
  return KeyNameTable[static_cast<size_t>(code)];
}

// Runs one frame of the passport. The page's branch comes first and may add Left, Right or nothing
// to the debounced input. The tests after it then act on real and added presses alike, so a page
// that does not apply skips itself by "pressing" a direction.
void PassportPage(InventoryItem* item) {
  const int32_t mode = InventoryChoice.ring_mode;
  const bool title = mode == kRingTitle;
  const bool saved = SavedGameCount > 0;
  const int32_t offset = item->goal_frame - item->open_frame;
  // The page follows from the goal frame, not the current one: a goal 10 frames past open_frame is
  // page 2, while 7 frames past it is no page, -1.
  const int32_t page = offset % kPageTurn == 0 ? offset / kPageTurn : -1;
  if (mode == kRingSave || mode == kRingLoad) {
    // In these modes the player cannot turn pages. This must come before the page branches, since
    // those add their own Left or Right.
    InputFlags &= ~(kInputLeft | kInputRight);
    DebouncedInput &= ~(kInputLeft | kInputRight);
  }
  if (page == 0) {
    if (!RunSlotList()) {
      if (saved && mode != kRingSave) {
        PassportText("Load Game");
        // Load mode opens the list without waiting for a press.
        if (Pressed(kInputSelect) || mode == kRingLoad) OpenRequester(true);
      } else {
        // Without saved games, or when saving, there is nothing to load, so the passport moves on
        // to page 1.
        DebouncedInput |= kInputRight;
      }
    }
  } else if (page == 1) {
    if (!RunSlotList()) {
      if (mode == kRingGameOver) {
        // Page 1 has no use after a game over, so it is passed over in the direction of travel:
        // forward to the exit page, back to the load page.
        DebouncedInput |= item->anim_direction > 0 ? kInputRight : kInputLeft;
      } else {
        PassportText(!title && CurrentLevel != kTrainingLevel ? "Save Game" : "New Game");
        if (Pressed(kInputSelect) || mode == kRingSave) {
          if (title) {
            // On the title the list is not used. Select stays set and closes the passport further
            // down with this slot as the answer.
            InventoryChoice.slot = CurrentLevel;
          } else if (CurrentLevel != kTrainingLevel) {
            OpenRequester(false);
          } else {
            InventoryChoice.slot = 0;
          }
        }
      }
    }
  } else if (page == 2) {
    PassportText(title ? "Exit Game" : "Exit to Title");
  }

  // After a game over without saved games only the exit page is left, so Left is ignored there.
  if (Pressed(kInputLeft) && !(mode == kRingGameOver && !saved)) {
    // Without saved games the lowest page is page 1, five frames past open_frame.
    const int32_t lowest = item->open_frame + (saved ? 0 : kPageTurn);
    const int32_t goal = item->goal_frame - kPageTurn;
    item->anim_direction = -1;
    if (goal >= lowest) {
      item->goal_frame = static_cast<int16_t>(goal);
      if (saved) Sound(kPageSound);
      // The caption belongs to the page being left; the new page makes its own.
      Remove(PassportPageText);
    }
    ClearInput();
  }
  if (Pressed(kInputRight)) {
    const int32_t goal = item->goal_frame + kPageTurn;
    item->anim_direction = 1;
    // Keeps the closing frames out of reach of page turns: with a frame_count of 30 the goal may
    // reach 24, while ClosePassport uses 29.
    if (goal <= item->frame_count - 6) {
      item->goal_frame = static_cast<int16_t>(goal);
      Sound(kPageSound);
      Remove(PassportPageText);
    }
    ClearInput();
  }
  if (Pressed(kInputDeselect)) {
    // The game-over passport cannot be dismissed; a page has to be chosen.
    if (mode == kRingGameOver) {
      ClearInput();
    } else {
      ClosePassport(item, page);
    }
  }
  if (Pressed(kInputSelect)) {
    InventoryChoice.passport_page = page;
    ClosePassport(item, page);
  }
}

// Fits the list to the resolution when it is opened. LoadGameSlotList sets lines_shown and y anew
// in every frame.
void SetRequesterSize(Requester* r) {
  const bool high = ResolutionMode == 1;
  r->lines_shown = high ? 10 : 5;
  r->y = static_cast<int16_t>(high ? -90 : -32);
  if (r->selected >= r->lines_shown) {
    // Scrolls so that the selected row is the last one visible: row 7 with 5 lines shown gives a
    // first row of 3.
    r->first_shown = static_cast<uint16_t>(r->selected - r->lines_shown + 1);
  }
}

// Draws the list, then reads the input, so a move shows on the next call. Returns the selected row
// plus one on Select, -1 on Deselect, and 0 while the list stays open.
int32_t LoadGameSlotList(Requester* r) {
  const bool high = ResolutionMode == 1;
  r->lines_shown = high ? 10 : 5;
  r->y = static_cast<int16_t>(high ? -80 : -20);
  // The count is held to the rows SaveSlotLines has room for, and the selection to the last of
  // them.
  const uint16_t count = r->count < kRequesterLines ? r->count : kRequesterLines;
  if (r->selected >= count && count > 0) r->selected = static_cast<uint16_t>(count - 1);
  const int32_t lh = r->line_height;
  // The first row's y, worked upwards from r->y: at low resolution with a line height of 18 it is
  // -20 - 90 - 10 = -120.
  const int32_t top = r->y - r->lines_shown * lh - 10;
  const uint32_t align = kTextCentreX | kTextBottomAlign;
  if (r->box_text == nullptr) {
    r->box_text = AddBox(top - lh - 12, r->width, r->lines_shown * lh + lh + 22, align);
  }
  if (r->heading_text == nullptr) r->heading_text = AddText(0, top - lh - 10, r->heading, align);
  // The markers exist only while rows are hidden on their side. With first row 3, 5 lines shown
  // and a count of 8 nothing is hidden below, so the lower one goes.
  if (r->first_shown != 0 && r->up_text == nullptr) {
    r->up_text = AddBox(top - lh, 16, 6, align);
  } else if (r->first_shown == 0) {
    Remove(r->up_text);
  }
  const bool below = r->first_shown + r->lines_shown < count;
  if (below && r->down_text == nullptr) {
    r->down_text = AddBox(r->y - 8, 16, 6, align);
  } else if (!below) {
    Remove(r->down_text);
  }
  if (r->first_shown != r->previous_first) {
    // The texts belong to screen lines, not to slots, so after a scroll they would show the old
    // rows; all are made again.
    for (TextString*& t : r->line_texts) Remove(t);
    r->previous_first = r->first_shown;
  }
  for (int i = 0; i < r->lines_shown && i < kRequesterLines; ++i) {
    const int line = r->first_shown + i;
    if (line >= count) break;
    TextString*& t = r->line_texts[i];
    if (t == nullptr) t = AddText(0, top + i * lh, r->lines + r->stride * line, align);
    if (line == r->selected) {
      Highlight(t, r->width - 12);
    } else {
      Unhighlight(t);
    }
  }

  if (Pressed(kInputBack) && r->selected + 1 < count) {
    ++r->selected;
    // Taken before first_shown can change, so the next call finds a difference exactly when this
    // move scrolled the list.
    r->previous_first = r->first_shown;
    if (r->selected >= r->first_shown + r->lines_shown) ++r->first_shown;
  } else if (Pressed(kInputForward) && r->selected > 0) {
    --r->selected;
    r->previous_first = r->first_shown;
    if (r->selected < r->first_shown) --r->first_shown;
  }
  if (Pressed(kInputSelect)) {
    const char* line = r->lines + r->stride * r->selected;
    // An empty slot is refused for loading but accepted for saving. The refusal clears the press
    // and leaves the list open.
    if (std::strncmp(line, "- EMPTY SLOT", 12) == 0 && RequesterLoads) {
      ClearInput();
      return 0;
    }
    FreeRequesterTexts(r);
    return r->selected + 1;
  }
  if (Pressed(kInputDeselect)) {
    FreeRequesterTexts(r);
    return -1;
  }
  return 0;
}

// ---- volumes ----

namespace {

// A null heading means the page is not laid out. The selected line outlasts the page, so the next
// visit starts on it.
struct VolumePage {
  TextString* box = nullptr;
  TextString* heading = nullptr;
  TextString* lines[2] = {};
  int32_t selected = 0;
};
VolumePage Volumes;

void VolumeLineText(int line, char* text, size_t size) {
  std::snprintf(text, size, line == 0 ? "| %2d" : "} %2d",
                line == 0 ? MusicVolumeStep : SoundVolumeStep);
}

}  // namespace

void SetVolumesScreen(InventoryItem*) {
  VolumePage& v = Volumes;
  char text[16];
  if (v.heading == nullptr) {
    const uint32_t align = kTextCentreX | kTextCentreY;
    v.box = AddBox(-32, 160, 82, align);
    v.heading = AddText(0, -30, "Set Volumes", align);
    // Steps run from 0 to 10, and a larger stored value is cut before it is shown.
    if (MusicVolumeStep > 10) MusicVolumeStep = 10;
    if (SoundVolumeStep > 10) SoundVolumeStep = 10;
    for (int line = 0; line < 2; ++line) {
      VolumeLineText(line, text, sizeof text);
      v.lines[line] = AddText(0, line == 0 ? 0 : 25, text, align);
    }
    Highlight(v.lines[v.selected]);
  }
  if (Pressed(kInputForward) && v.selected != 0) {
    Unhighlight(v.lines[v.selected]);
    v.selected = 0;
    Highlight(v.lines[v.selected]);
  } else if (Pressed(kInputBack) && v.selected != 1) {
    Unhighlight(v.lines[v.selected]);
    v.selected = 1;
    Highlight(v.lines[v.selected]);
  }
  // Reads the held keys, not the debounced ones, so a step can go on changing while the key stays
  // down.
  if (InputFlags & (kInputLeft | kInputRight)) {
    int16_t& step = v.selected == 0 ? MusicVolumeStep : SoundVolumeStep;
    const int16_t before = step;
    if ((InputFlags & kInputLeft) && step > 0) --step;
    if ((InputFlags & kInputRight) && step < 10) ++step;
    if (step != before) {
      StartRingWait();
      VolumeLineText(v.selected, text, sizeof text);
      ChangeTextString(v.lines[v.selected], text);
    }
    if (v.selected == 0) {
      // Step 1 gives 30 and step 10 gives 255; step 0 is a true zero without the offset of 5.
      SetMusicVolume(step != 0 ? step * 25 + 5 : 0);
    } else {
      // Step 1 gives 9 and step 10 gives 63, again with a plain 0 for step 0.
      SetSoundMasterVolume(step != 0 ? step * 6 + 3 : 0);
    }
    // Played after the volume is set, and also when the step is already at its end.
    Sound(kPageSound);
  }
  if (Pressed(kInputSelect | kInputDeselect)) {
    // Removing the texts nulls the heading, which makes the next call lay the page out again. The
    // press is not cleared.
    Remove(v.box);
    Remove(v.heading);
    Remove(v.lines[0]);
    Remove(v.lines[1]);
  }
}

// ---- controls ----

namespace {

constexpr const char* kActionNames[kKeyActions] = {
    "Run",  "Back",   "Left",        "Right", "Step Left", "Step Right", "Walk",
    "Jump", "Action", "Draw Weapon", "Look",  "Roll",      "Inventory"};
// The first seven actions form the left column and the other six the right. The right column has
// no line at 50, which puts Inventory level with Walk.
constexpr int32_t kActionY[kKeyActions] = {-25, -10, 5, 20, 35, 50, 65, -25, -10, 5, 20, 35, 65};
constexpr int32_t kFlashRate = 20;

struct ControlsPage {
  TextString* box = nullptr;
  TextString* heading = nullptr;
  TextString* actions[kKeyActions] = {};
  TextString* keys[kKeyActions] = {};
};
ControlsPage Controls;

const int16_t* ShownLayout() {
  return ControlsLayoutShown ? UserKeyLayout : DefaultKeyLayout;
}

// The text that shows the selected line while browsing.
TextString* SelectedText() {
  return ControlsSelectedLine < 0 ? Controls.heading : Controls.actions[ControlsSelectedLine];
}

// Needs every key text to exist. Names all keys first, then flashes each key whose code another
// action in the same layout shares, so both sides of a clash flash.
void ShowKeyNames() {
  const int16_t* layout = ShownLayout();
  for (int a = 0; a < kKeyActions; ++a) {
    const char* name = KeyName(layout[a]);
    ChangeTextString(Controls.keys[a], name != nullptr ? name : "");
  }
  for (int a = 0; a < kKeyActions; ++a) {
    bool shared = false;
    // Codes are compared, not names: two codes both named "SHIFT" would not count as shared.
    for (int b = 0; b < kKeyActions; ++b) shared |= b != a && layout[b] == layout[a];
    SetTextFlash(Controls.keys[a], shared ? 1 : 0, kFlashRate);
  }
}

void FreeControlsPage() {
  Remove(Controls.box);
  Remove(Controls.heading);
  for (int a = 0; a < kKeyActions; ++a) {
    Remove(Controls.actions[a]);
    Remove(Controls.keys[a]);
  }
}

void LayOutControlsPage() {
  // A code from the settings beyond the name table is no key the page knows.
  for (int a = 0; a < kKeyActions; ++a) {
    if (UserKeyLayout[a] < 0 || UserKeyLayout[a] >= kKeyNameCodes) {
      UserKeyLayout[a] = DefaultKeyLayout[a];
    }
  }
  const bool high = ResolutionMode == 1;
  // The columns share their centre with the box, which is centred on the screen the texts
  // are laid out on: 256 on the board at 512 x 384, but 320 on the board at 640 x 480.
  int32_t screen_width = 0, screen_height = 0;
  TextScreenSize(&screen_width, &screen_height);
  const int32_t centre = screen_width / 2;
  Controls.box = high ? AddBox(-60, 420, 150, kTextCentreX | kTextCentreY)
                      : AddBox(-55, 300, 140, kTextCentreX | kTextCentreY);
  Controls.heading = AddText(0, -50, ControlsLayoutShown ? "User Keys" : "Default Keys",
                             kTextCentreX | kTextCentreY);
  for (int a = 0; a < kKeyActions; ++a) {
    const bool left = a < 7;
    // Key and action texts are not centred across, so their x is absolute: with a centre of 320 at
    // high resolution the keys start at 120 and 340, the actions at 190 and 410.
    const int32_t key_x = left ? centre - (high ? 200 : 140) : centre + 20;
    const int32_t action_x = left ? centre - (high ? 130 : 70) : centre + 90;
    Controls.keys[a] = AddText(key_x, kActionY[a], "", kTextCentreY);
    Controls.actions[a] = AddText(action_x, kActionY[a], kActionNames[a], kTextCentreY);
    if (!high) {
      SetTextScale(Controls.keys[a], 0x8000, 0x10000);
      SetTextScale(Controls.actions[a], 0x8000, 0x10000);
    }
  }
  // The key texts were made empty; this fills them from the layout shown.
  ShowKeyNames();
  // The state outlasts the texts, so a page laid out again while a key is being changed marks the
  // key, not the action.
  Highlight(ControlsPageState == 0 ? SelectedText() : Controls.keys[ControlsSelectedLine]);
}

void MoveSelection(int32_t line) {
  // The old line must lose its look before the number changes, because SelectedText goes by
  // ControlsSelectedLine.
  Unhighlight(SelectedText());
  ControlsSelectedLine = line;
  Highlight(SelectedText());
}

// By the name table these are ESC, RET and the four arrows; the page does not let an action take
// them.
bool IsReservedKey(int32_t code) {
  return code == 0x01 || code == 0x1C || code == 0xC8 || code == 0xCB || code == 0xCD ||
         code == 0xD0;
}

// The axis codes are judged by their axis and so come first. For button codes any change of the
// mask counts as release: 0x104 is held only while JoystickButtons is exactly 4. What remains
// indexes the keyboard table.
bool NewKeyReleased(int32_t code) {
  if (code == kJoystickAxis4Code) return JoystickAxis4 == 0;
  if (code == kJoystickAxis3Code) return JoystickAxis3 == 0;
  if (code > 0xFF) return JoystickButtons != (code & 0xFF);
  return KeyboardState->keys[code] == 0;
}

}  // namespace

// A state machine that advances at most one state a frame. It edits only the user layout; the
// default one can be looked at but offers no lines to select.
void ControlKeysScreen(InventoryItem*) {
  if (Controls.heading == nullptr) LayOutControlsPage();
  const int32_t line = ControlsSelectedLine;
  switch (ControlsPageState) {
    case 0:
      if (Pressed(kInputLeft | kInputRight)) {
        if (line < 0) {
          ControlsLayoutShown ^= 1;
          ChangeTextString(Controls.heading, ControlsLayoutShown ? "User Keys" : "Default Keys");
          ShowKeyNames();
        } else {
          MoveSelection(line <= 5 ? line + 7 : line == 6 ? 12 : line <= 11 ? line - 7 : 6);
        }
      }
      if (Pressed(kInputDeselect) || (Pressed(kInputSelect) && line < 0)) {
        FreeControlsPage();
        // The user layout may have changed on this visit, so the flags are worked out again on the
        // way out.
        UpdateConflictFlags();
        return;  // the press is the ring's
      }
      if (ControlsLayoutShown) {
        if (Pressed(kInputForward)) {
          MoveSelection(line < 0 ? kKeyActions - 1 : line - 1);
        } else if (Pressed(kInputBack)) {
          MoveSelection(line >= kKeyActions - 1 ? -1 : line + 1);
        } else if (Pressed(kInputSelect) && line >= 0) {
          Unhighlight(Controls.actions[line]);
          Highlight(Controls.keys[line]);
          ControlsPageState = 1;
        }
      }
      break;
    case 1:
      // Emptying the queue until Select is gone keeps the press that opened the line from being
      // taken as the new key.
      S_FlushKeyQueue();
      if (!Pressed(kInputSelect)) ControlsPageState = 2;
      break;
    case 2: {
      // Joystick buttons win over the key queue.
      const int32_t code =
          JoystickButtons != 0 ? 0x100 + JoystickButtons : static_cast<int32_t>(S_GetQueuedKey());
      // No key, a nameless code or a reserved key leaves the page waiting in this state.
      if (code == 0 || KeyName(code) == nullptr || IsReservedKey(code)) break;
      UserKeyLayout[line] = static_cast<int16_t>(code);
      ShowKeyNames();
      Unhighlight(Controls.keys[line]);
      Highlight(Controls.actions[line]);
      ControlsPageState = 3;
      break;
    }
    case 3: {
      const int32_t code = UserKeyLayout[line];
      // Waits for release, so that the new key does not act on the page as soon as browsing
      // resumes.
      if (!NewKeyReleased(code)) break;
      // CTRL, SHIFT and ALT each have two codes; storing one of them lets the clash test see both
      // keys as the same. This must follow the release test, which needs the code as it was
      // pressed.
      if (code == 0x1D) UserKeyLayout[line] = 0x9D;
      if (code == 0x2A) UserKeyLayout[line] = 0x36;
      if (code == 0x38) UserKeyLayout[line] = 0xB8;
      ShowKeyNames();
      ControlsPageState = 0;
      break;
    }
    default:
      ControlsPageState = 0;
      break;
  }
  // Every path but leaving ends here, so the ring never sees presses meant for the page.
  ClearInput();
}

// Flags each default key that the user layout also uses, even for the same action: with identical
// layouts every flag is 1.
void UpdateConflictFlags() {
  for (int a = 0; a < kKeyActions; ++a) {
    KeyConflicts[a] = 0;
    for (int b = 0; b < kKeyActions; ++b) {
      if (DefaultKeyLayout[a] == UserKeyLayout[b]) KeyConflicts[a] = 1;
    }
  }
}

// ---- detail ----

namespace {

struct DetailPage {
  TextString* heading = nullptr;
  TextString* value = nullptr;
  TextString* box = nullptr;
};
DetailPage Detail;

}  // namespace

// Shows a fixed text and offers no choice; Select and Deselect both take it down.
void DetailLevelsScreen(InventoryItem*) {
  const uint32_t align = kTextCentreX | kTextCentreY;
  if (Detail.heading == nullptr) {
    Detail.heading = AddText(0, -30, "Select Detail", align);
    SetTextBackground(Detail.heading, 156, 0, 0, 0, kHighlightDepth, 0, nullptr, 0);
    SetTextOutline(Detail.heading, kOutlineColour, 0, 0);
    Detail.value = AddText(0, 25, "N/A", align);
    SetTextBackground(Detail.value, 148, 0, 0, 0, kHighlightDepth, 0, nullptr, 0);
    SetTextOutline(Detail.value, kOutlineColour, 0, 0);
    Detail.box = AddBox(-32, 160, 82, align);
  }
  if (Pressed(kInputSelect | kInputDeselect)) {
    Remove(Detail.heading);
    Remove(Detail.value);
    Remove(Detail.box);
  }
}

// ---- the table ----

void RunRingItemOption(InventoryItem* item) {
  // Picks the page or behaviour by object number and runs it for one frame. Pages that close
  // themselves leave the press in the input word.
  const int16_t object = item->object_number;
  const bool leaving = Pressed(kInputSelect | kInputDeselect);
  if (object == kPassportObject) {
    PassportPage(item);
  } else if (object == kCompassObject) {
    if (leaving) {
      // The compass leaves by running forward to its last frame, unlike the items at the end,
      // which run back to frame 0.
      item->goal_frame = static_cast<int16_t>(item->frame_count - 1);
      item->anim_direction = 1;
    }
  } else if (object == kSoundObject) {
    SetVolumesScreen(item);
  } else if (object == kControlsObject) {
    ControlKeysScreen(item);
  } else if (object == kDetailObject && ThisProgram.ring_has_detail) {
    DetailLevelsScreen(item);
  } else if ((object >= kPistolsOption && object <= kUzisOption) || object == kGrenadeOption ||
             object == kSmallMedipackOption || object == kLargeMedipackOption ||
             (object >= kPuzzle4Option && object <= kPuzzle1Option) ||
             (object >= kKey1Option && object <= kKey4Option) ||
             (object >= kPickup2Option && object <= kArtefactOption)) {
    // These items have no page, so Select is added for them and they count as chosen without a
    // second press.
    DebouncedInput |= kInputSelect;
  } else if (object >= kPistolClipsOption && object <= kUziClipsOption) {
    // Ammunition is only looked at.
  } else if (leaving) {
    // Whatever has no case above goes back to frame 0, including the detail item where
    // ring_has_detail is not set.
    item->goal_frame = 0;
    item->anim_direction = -1;
  }
}
