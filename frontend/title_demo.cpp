#include "frontend/title_demo.h"

#include "base/byte_reader.h"
#include "platform/input.h"
#include "world/level_data.h"

void ReadDemoInput() {
  int32_t word = kDemoEnd;
  if (DemoReadPosition < kDemoWords) {
    ByteReader recorded(DemoBuffer + 4 * DemoReadPosition, 4);
    word = recorded.I32();
    if (word != kDemoEnd) ++DemoReadPosition;
  }
  InputFlags = word;
}
