/*
 * Checks how numbers are read from the sound kit's configuration file. Each case writes its own
 * file in a fresh temporary folder, made the program's current directory, then opens it, finds the
 * DIGITAL section and reads keys from there. The order matters, since a read looks only in the
 * section found before it. One test follows which keys are found across whole files, the other
 * which spellings of a single value are accepted and why the rest are refused.
 */
#include "pc/sound_kit_config.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/drives.h"
#include "tests/support/temp_dir.h"

namespace {

// One file and what reading it should give. Numbers from the first missing key onwards are
// expected to be 0, the value the test starts them with.
struct ConfigCase {
  const char* name;
  const char* text;  // null: no file
  bool opened, section;
  // What the four keys read, in order; reading stops at the first that is missing.
  int found;
  int32_t id, port, dma, irq;
};

TEST(SoundKitConfig, ReadsTheDigitalSection) {
  const ConfigCase cases[] = {
      {"complete",
       "[MIDI]\r\nDeviceID=0x1234\r\n[DIGITAL]\r\nDeviceID=0xe000\r\nDevicePort=0x220\r\n"
       "DeviceDMA=1\r\nDeviceIRQ=7\r\n",
       true, true, 4, 0xE000, 0x220, 1, 7},
      {"missing", nullptr, false, false, 0, 0, 0, 0, 0},
      {"without the section", "[MIDI]\r\nDeviceID=5\r\n", true, false, 0, 0, 0, 0, 0},
      {"DeviceID only", "[DIGITAL]\r\nDeviceID=57344\r\n[MIDI]\r\nDevicePort=0x330\r\n", true, true,
       1, 57344, 0, 0, 0},
      {"spaces, case and Unix line ends", "[digital]\n deviceid = 0XA001 \nDEVICEPORT=544\n", true,
       true, 2, static_cast<int32_t>(0xA001), 544, 0, 0},
      {"a value that is no number", "[DIGITAL]\r\nDeviceID=abc\r\n", true, true, 0, 0, 0, 0, 0},
      {"a UTF-8 byte-order mark before the section",
       "\xEF\xBB\xBF[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\n"
       "DeviceIRQ=7\r\n",
       true, true, 4, 0xE016, 0x220, 1, 7},
      {"the mark's bytes anywhere else are text",
       "[DIGITAL]\r\n\xEF\xBB\xBF"
       "DeviceID=5\r\n",
       true, true, 0, 0, 0, 0, 0},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    pc::SetCurrentDirectoryFolder(dir.path());
    // Written in capitals and opened in small letters, so the name must be matched without regard
    // to case. A null text leaves the folder empty.
    if (c.text) dir.Write("HMISET.CFG", c.text);
    pc::KitConfig config;
    ASSERT_EQ(pc::KitConfigOpen(config, "hmiset.cfg"), c.opened ? 1 : 0);
    // Also called when the open failed: finding, reading and closing must then do no more than
    // report nothing found.
    EXPECT_EQ(pc::KitConfigFindSection(config, "DIGITAL"), c.section);
    int32_t values[4] = {};
    int found = 0;
    for (const char* key : {"DeviceID", "DevicePort", "DeviceDMA", "DeviceIRQ"}) {
      // The slot is the number of keys read so far, so the values stay in key order. In the
      // "DeviceID only" case the port under [MIDI] is not picked up, and the loop ends with one
      // value.
      if (!pc::KitConfigReadNumber(config, key, values[found])) break;
      ++found;
    }
    pc::KitConfigClose(config);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(values[0], c.id);
    EXPECT_EQ(values[1], c.port);
    EXPECT_EQ(values[2], c.dma);
    EXPECT_EQ(values[3], c.irq);
  }
}

// A value is read only when it is wholly one number of at most 32 bits; a refused one never
// lands, and the reader says why it was refused.
TEST(SoundKitConfig, AValueIsReadOnlyWhenWhollyANumberOf32Bits) {
  using pc::KitNumberFault;
  struct Case {
    const char* line;
    KitNumberFault fault;
    int32_t value;  // what is read; -1, the value before, where it is refused
  };
  // Decimal values must fit a signed 32-bit number, while hexadecimal ones may use all 32 bits as
  // a pattern: 0xFFFFFFFE reads as -2, though decimal 2147483648 is refused.
  const Case cases[] = {
      {"DeviceID=0x", KitNumberFault::NotANumber, -1},
      {"DeviceID=0X", KitNumberFault::NotANumber, -1},
      {"DeviceID=57376abc", KitNumberFault::NotANumber, -1},
      {"DeviceID=5 ; channel", KitNumberFault::NotANumber, -1},
      {"DeviceID=10=3", KitNumberFault::NotANumber, -1},
      {"DeviceID=", KitNumberFault::NotANumber, -1},
      {"DeviceID=0xE016g", KitNumberFault::NotANumber, -1},
      {"DeviceID=0x-1", KitNumberFault::NotANumber, -1},
      {"DeviceID=1 2", KitNumberFault::NotANumber, -1},
      {"DeviceID=+7", KitNumberFault::NotANumber, -1},
      {"DeviceID=-", KitNumberFault::NotANumber, -1},
      {"DevicePort=5", KitNumberFault::Missing, -1},
      // On the edge of 32 bits each way, and one step past it.
      {"DeviceID=2147483647", KitNumberFault::None, INT32_MAX},
      {"DeviceID=2147483648", KitNumberFault::OutOfRange, -1},
      {"DeviceID=-2147483648", KitNumberFault::None, INT32_MIN},
      {"DeviceID=-2147483649", KitNumberFault::OutOfRange, -1},
      {"DeviceID=0xFFFFFFFE", KitNumberFault::None, -2},
      {"DeviceID=0x100000000", KitNumberFault::OutOfRange, -1},
      {"DeviceID=99999999999", KitNumberFault::OutOfRange, -1},
      {"DeviceID=0x1FFFFFFFF", KitNumberFault::OutOfRange, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testsupport::TempDir dir;
    pc::SetCurrentDirectoryFolder(dir.path());
    dir.Write("hmiset.cfg", std::string("[DIGITAL]\r\n") + c.line + "\r\n");
    pc::KitConfig config;
    ASSERT_EQ(pc::KitConfigOpen(config, "hmiset.cfg"), 1);
    ASSERT_TRUE(pc::KitConfigFindSection(config, "DIGITAL"));
    // No accepted case reads as -1, so finding it afterwards shows that a refused value was not
    // stored. The fault starts as Missing, so a successful read has to set it to None.
    int32_t value = -1;
    KitNumberFault fault = KitNumberFault::Missing;
    // The result and the fault must agree: true exactly when the fault is None.
    EXPECT_EQ(pc::KitConfigReadNumber(config, "DeviceID", value, &fault),
              c.fault == KitNumberFault::None);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(fault, c.fault);
  }
}

}  // namespace
