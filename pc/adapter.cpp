/*
 * Holds the single display adapter state, created on first use, and copies its mode fields out and
 * back; a restore leaves palette and font alone, while a reset returns them to their defaults.
 */
#include "pc/adapter.h"

#include "pc/power_on.h"

namespace pc {

AdapterState& Adapter() {
  static AdapterState state;
  return state;
}

AdapterMode CurrentAdapterMode() {
  const AdapterState& a = Adapter();
  // The values are matched by position, so they must follow the field order of AdapterMode.
  return AdapterMode{a.kind, a.width, a.height, a.pitch, a.displayStart, a.modeNumber, a.boardPixels};
}

void RestoreAdapterMode(const AdapterMode& mode) {
  AdapterState& a = Adapter();
  a.kind = mode.kind;
  a.width = mode.width;
  a.height = mode.height;
  a.pitch = mode.pitch;
  a.displayStart = mode.displayStart;
  a.modeNumber = mode.modeNumber;
  a.boardPixels = mode.boardPixels;
}

void ResetAdapterState() {
  Adapter() = AdapterState{};
}

}  // namespace pc
