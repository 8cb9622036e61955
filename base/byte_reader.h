// Little-endian reading of file images with bounds checks. A read past the end does not
// touch memory: it marks the reader failed and yields zeros, so a loader can read a
// record and check `ok()` once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

  // True when `count` more bytes can be read; marks failure otherwise.
  bool Need(size_t count) {
    if (!ok_ || count > size_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // Copies `count` bytes out; on a short read the destination is left untouched.
  bool Bytes(void* out, size_t count) {
    if (!Need(count)) return false;
    std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
  }
  // A view of the next `count` bytes, or an empty span on a short read.
  std::span<const uint8_t> Take(size_t count) {
    if (!Need(count)) return {};
    std::span<const uint8_t> s(data_ + pos_, count);
    pos_ += count;
    return s;
  }
  bool Skip(size_t count) {
    if (!Need(count)) return false;
    pos_ += count;
    return true;
  }
  bool Seek(size_t to) {
    if (!ok_ || to > size_) {
      ok_ = false;
      return false;
    }
    pos_ = to;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};
