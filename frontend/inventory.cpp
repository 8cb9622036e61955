#include "frontend/inventory.h"

#include "display/display_layer.h"
#include "platform/input.h"
#include "render/pictures.h"
#include "render/text_strings.h"

int32_t IdleCount;
int32_t IdleFlag;
InventoryChoiceRecord InventoryChoice = {-1, 0, 0, 0, 0};

namespace {

// The title's ring is not drawn yet: the background shows until a choice or the idle
// time. Select starts a new game, deselect leaves with nothing chosen.
int TitleWithoutRing() {
  BeginPictureDim(0);
  for (;;) {
    S_BeginFrame();
    CopyPicture();
    const int32_t before = InputFlags;
    ReadInput();
    DrawTextStrings();
    S_FlushFrame();
    S_PresentFrame();
    if (InputFlags & kInputSelect) {
      InventoryChoice.chosen_object = kPassportObject;
      InventoryChoice.passport_page = kPassportNewGamePage;
      return 1;
    }
    if (InputFlags & kInputDeselect) return 0;
    if (InputFlags != 0 || before != 0) {
      IdleCount = 0;
    } else if (++IdleCount > kIdleFramesBeforeDemo) {
      IdleFlag = 1;
      return 0x100;
    }
  }
}

}  // namespace

int RunInventory(int32_t mode) {
  InventoryChoice.ring_mode = mode;
  InventoryChoice.chosen_object = -1;
  if (mode == kRingTitle) return TitleWithoutRing();
  IdleCount = 0;
  IdleFlag = 0;
  return 0;
}

// The ring has no texts yet.
void SetInventoryTextColours() {}
