#include "pc/adapter.h"

namespace pc {

AdapterState& Adapter() {
  static AdapterState state;
  return state;
}

}  // namespace pc
