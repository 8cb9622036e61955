/*
 * Building a ScreenBuffer points the global screen record at a heap block and gives that block and
 * the game palette one fill value, which Untouched() later looks for; the destructor frees the
 * block and blanks the record. The state is global, so one ScreenBuffer may live at a time.
 * HandPcx writes a picture field by field and ends it with the same palette that tests compare
 * against.
 */
#include "tests/render/picture_fixture.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_writer.h"
#include "platform/dos_layer.h"
#include "world/level_data.h"

namespace picturetest {

ScreenBuffer::ScreenBuffer() {
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.back_buffer = static_cast<uint8_t*>(std::malloc(kBackBufferBytes));
  std::memset(ScreenRecord.back_buffer, kUntouched, kBackBufferBytes);
  std::memset(GamePalette, kUntouched, sizeof GamePalette);
}

ScreenBuffer::~ScreenBuffer() {
  std::free(ScreenRecord.back_buffer);
  ScreenRecord = ScreenInfo{};
}

bool ScreenBuffer::Untouched() const {
  for (uint32_t i = 0; i < kBackBufferBytes; ++i) {
    if (ScreenRecord.back_buffer[i] != kUntouched) return false;
  }
  const uint8_t* palette = &GamePalette[0][0];
  for (size_t i = 0; i < sizeof GamePalette; ++i) {
    if (palette[i] != kUntouched) return false;
  }
  return true;
}

std::vector<uint8_t> TestPalette8() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<uint8_t>(4 * i + c);
  }
  return palette;
}

std::vector<uint8_t> HandPcx(const PcxHeader& h, const std::vector<uint8_t>& stream, bool palette) {
  ByteWriter w;
  w.U8(h.manufacturer);
  w.U8(h.version);
  w.U8(h.encoding);
  w.U8(h.bits);
  w.U16(h.x_min);
  w.U16(h.y_min);
  w.U16(h.x_max);
  w.U16(h.y_max);
  // Twelve bytes are written so far, so 53 zeros bring the plane count to offset 65; the line
  // length follows at 66, and the next padding ends the header at 128.
  w.Zeros(65 - w.size());
  w.U8(h.planes);
  w.U16(h.bytes_per_line != 0 ? h.bytes_per_line : static_cast<uint16_t>(h.x_max - h.x_min + 1));
  w.Zeros(128 - w.size());
  w.Bytes(stream);
  if (palette) {
    w.U8(12);
    w.Bytes(TestPalette8());
  }
  return w.bytes();
}

}  // namespace picturetest
