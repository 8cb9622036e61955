/*
 * Round-trips values through ByteWriter and ByteReader, then drives a reader past its end to pin
 * down that one failure sticks.
 */
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include "base/byte_writer.h"

namespace {

TEST(ByteReader, ReadsWhatTheWriterWroteLittleEndian) {
  ByteWriter w;
  w.U8(0xAB);
  w.I16(-2);
  w.U32(0x12345678);
  w.F32(1.5f);
  // Offset 3 follows a one-byte and a two-byte value, so the lowest byte of 0x12345678 must be
  // there.
  EXPECT_EQ(w.bytes()[3], 0x78);
  ByteReader r(w.bytes());
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.I16(), -2);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_EQ(r.F32(), 1.5f);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ShortReadFailsAndStaysFailedWithoutTouchingTheOutput) {
  const uint8_t data[3] = {1, 2, 3};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U16(), 0x0201);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);  // even a read that would fit is refused once failed
  uint8_t out[2] = {9, 9};
  EXPECT_FALSE(r.Bytes(out, 1));
  EXPECT_EQ(out[0], 9);
  ByteReader big(data, sizeof data);
  EXPECT_FALSE(big.Skip(SIZE_MAX));
  // Three bytes remain unread, but the failed skip already refuses this.
  EXPECT_TRUE(big.Take(1).empty());
}

}  // namespace
