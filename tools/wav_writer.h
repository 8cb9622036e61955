// WAV images for sound fixtures and the virtual CD: a 44-byte RIFF header (the layout the
// game reads at fixed offsets) followed by the sample data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_writer.h"

namespace tools {

struct WavFormat {
  uint32_t rate = 22050;
  uint16_t channels = 1;
  uint16_t bits = 8;  // 8: unsigned bytes; 16: signed little-endian words
};

// `lengthField` overrides the 32-bit value at bytes 40-43 (normally the data size), so
// tests can make headers that lie about their length.
inline std::vector<uint8_t> MakeWav(const WavFormat& f, std::span<const uint8_t> data,
                                    std::optional<uint32_t> lengthField = std::nullopt) {
  const uint16_t frameBytes = static_cast<uint16_t>(f.channels * (f.bits / 8));
  ByteWriter w;
  w.Text("RIFF");
  w.U32(static_cast<uint32_t>(36 + data.size()));
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(f.channels);
  w.U32(f.rate);
  w.U32(f.rate * frameBytes);
  w.U16(frameBytes);
  w.U16(f.bits);
  w.Text("data");
  w.U32(lengthField.value_or(static_cast<uint32_t>(data.size())));
  w.Bytes(data);
  return w.bytes();
}

// 16-bit samples as the little-endian bytes a WAV holds.
inline std::vector<uint8_t> Pcm16Bytes(std::span<const int16_t> samples) {
  ByteWriter w;
  for (int16_t s : samples) w.I16(s);
  return w.bytes();
}

}  // namespace tools
