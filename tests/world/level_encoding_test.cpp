// The packed words and record layouts of the level file, bit by bit and byte by byte.
#include "world/level_encoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_writer.h"

namespace {

// Each row pairs a packed word with its hex value worked out by hand, so a shift that is wrong in
// both packing and unpacking still fails here, where a round trip alone would pass.
TEST(FloorWords, PackTheirFieldsWhereTheFileKeepsThem) {
  struct Case {
    const char* name;
    uint16_t packed;
    uint16_t expected;
  };
  // The fields add up by place: trigger kind 63 gives 0x3f00, the last-word bit 0x8000 and the
  // function 4, together 0xbf04. In the set-up word the mask starts at bit 9, so 31 becomes
  // 0x3e00, one-shot adds 0x100 and the timer 5, giving 0x3f05.
  const Case kCases[] = {
      {"portal, last", FloorFunction(kFloorPortal, 0, true), 0x8001},
      {"trigger kind 2", FloorFunction(kFloorTrigger, 2, false), 0x0204},
      {"trigger kind 63, last", FloorFunction(kFloorTrigger, 63, true), 0xbf04},
      {"slope z 2 x -1", SlopeWord(2, -1), 0x02ff},
      {"slope z -2 x 3", SlopeWord(-2, 3), 0xfe03},
      {"set-up timer 5 one-shot all bits", TriggerSetupWord(5, true, 31), 0x3f05},
      {"set-up timer 255 bit 1", TriggerSetupWord(255, false, 1), 0x02ff},
      {"camera action 7, last", TriggerActionWord(kActionCamera, 7, true), 0x8407},
      {"secret 1023", TriggerActionWord(kActionSecret, 1023, false), 0x2bff},
      {"camera word", CameraActionWord(3, true, 2, false), 0x0503},
      {"camera word speed 31, last", CameraActionWord(0, false, 31, true), 0xbe00},
      {"overlap 5, last", OverlapWord(5, true), 0x8005},
      {"box overlap field", BoxOverlapField(0x1234, 3), 0xd234},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.packed, c.expected) << c.name;
}

// Steps of 5 and 7 cover both signs of each slope without trying all 65536 pairs. A negative x is
// the case to watch: its sign bits must stay in the low byte and not overwrite z.
TEST(FloorWords, UnpackToWhatWasPacked) {
  for (int z = -128; z < 128; z += 5) {
    for (int x = -128; x < 128; x += 7) {
      const uint16_t word = SlopeWord(z, x);
      EXPECT_EQ(SlopeZ(word), z);
      EXPECT_EQ(SlopeX(word), x);
    }
  }
  const uint16_t action = TriggerActionWord(kActionMusic, 63, true);
  EXPECT_EQ(TriggerActionOf(action), kActionMusic);
  EXPECT_EQ(TriggerOperandOf(action), 63);
  EXPECT_TRUE(IsLastFloorWord(action));
  // Mask 0x15 has alternate bits set, so a mask read one bit off gives another number.
  const uint16_t setup = TriggerSetupWord(9, false, 0x15);
  EXPECT_EQ(TriggerTimerOf(setup), 9);
  EXPECT_EQ(TriggerMaskOf(setup), 0x15);
  // 200 doesn't fit a signed byte, so the seconds must be read back unsigned.
  const uint16_t camera = CameraActionWord(200, true, 17, false);
  EXPECT_EQ(CameraSecondsOf(camera), 200);
  EXPECT_TRUE(CameraOneShotOf(camera));
  EXPECT_EQ(CameraSpeedOf(camera), 17);
  EXPECT_EQ(TriggerKindOf(FloorFunction(kFloorTrigger, 8, true)), 8);
  // Halving rounds toward zero: -7 gives -3, where an arithmetic right shift would give -4.
  EXPECT_EQ(MeshWordIndex(7), 3);
  EXPECT_EQ(MeshWordIndex(-7), -3);
}

template <class R>
std::vector<uint8_t> Bytes(const R& record) {
  ByteWriter w;
  WriteRecord(w, record);
  return w.bytes();
}

TEST(LevelRecords, LieInTheFileFieldByField) {
  EXPECT_EQ(Bytes(Sector{0x1234, -1, 3, -2, 255, -4}),
            (std::vector<uint8_t>{0x34, 0x12, 0xff, 0xff, 0x03, 0xfe, 0xff, 0xfc}));
  EXPECT_EQ(Bytes(ItemRecord{7, 2, 0x01020304, -1, 5, 0x4000, 4096, 0x3e00}),
            (std::vector<uint8_t>{7,    0, 2, 0, 4, 3,    2,    1,    0xff, 0xff, 0xff,
                                  0xff, 5, 0, 0, 0, 0x00, 0x40, 0x00, 0x10, 0x00, 0x3e}));
  // The last field starts at byte 14, straight after a two-byte one, so records are written
  // without alignment padding.
  EXPECT_EQ(Bytes(RoomLight{1, 2, 3, -2, 0x10000}),
            (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xfe, 0xff, 0, 0, 1, 0}));
  EXPECT_EQ(Bytes(Box{1, 2, 3, 4, -256, 0x8001}),
            (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0,    0,    3,    0,
                                  0, 0, 4, 0, 0, 0, 0x00, 0xff, 0x01, 0x80}));
  EXPECT_EQ(Bytes(SpriteTexture{3, 16, 32, 0x100, 0x200, -1, -2, 3, 4}),
            (std::vector<uint8_t>{3, 0, 16, 32, 0, 1, 0, 2, 0xff, 0xff, 0xfe, 0xff, 3, 0, 4, 0}));
  EXPECT_EQ(
      Bytes(ObjectRecord{150, 3, 9, 0x20, 0x30, -1}),
      (std::vector<uint8_t>{150, 0, 0, 0, 3, 0, 9, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0, 0xff, 0xff}));
}

// Every byte within a field is the same, so this pins down offsets and widths but not byte order.
TEST(LevelRecords, AnimFieldsSitAtTheirOffsets) {
  const Anim anim{0x11111111, 0x2222, 0x3333, 0x44444444, 0x55555555, 0x6666, 0x7777,
                  0x0808,     0x0909, 0x0a0a, 0x0b0b,     0x0c0c,     0x0d0d};
  const std::vector<uint8_t> bytes = Bytes(anim);
  // Stops the test on a short record, since the loop below indexes up to byte 30.
  ASSERT_EQ(bytes.size(), 32u);
  const std::pair<int, uint8_t> kOffsets[] = {
      {0, 0x11},  {4, 0x22},  {6, 0x33},  {8, 0x44},  {12, 0x55}, {16, 0x66}, {18, 0x77},
      {20, 0x08}, {22, 0x09}, {24, 0x0a}, {26, 0x0b}, {28, 0x0c}, {30, 0x0d}};
  for (const auto& [offset, value] : kOffsets) EXPECT_EQ(bytes[offset], value) << offset;
}

TEST(LevelRecords, ReadBackThroughTheSameFieldList) {
  const StaticRecord written{49, 7, {1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}, 1};
  const std::vector<uint8_t> bytes = Bytes(written);
  ByteReader reader(bytes.data(), bytes.size());
  EXPECT_EQ(ReadRecord<StaticRecord>(reader), written);
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.remaining(), 0u);
  // With one byte missing the last field can't be completed; the failure shows in ok(), so the
  // returned record is ignored.
  ByteReader short_reader(bytes.data(), bytes.size() - 1);
  ReadRecord<StaticRecord>(short_reader);
  EXPECT_FALSE(short_reader.ok());
}

}  // namespace
