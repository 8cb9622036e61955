#include "pc/adapter.h"

#include "pc/power_on.h"

namespace pc {

AdapterState& Adapter() {
  static AdapterState state;
  return state;
}

void ResetAdapterState() {
  Adapter() = AdapterState{};
}

}  // namespace pc
