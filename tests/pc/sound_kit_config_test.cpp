#include "pc/sound_kit_config.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/drives.h"
#include "tests/support/temp_dir.h"

namespace {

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
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    pc::SetCurrentDirectoryFolder(dir.path());
    if (c.text) dir.Write("HMISET.CFG", c.text);
    pc::KitConfig config;
    ASSERT_EQ(pc::KitConfigOpen(config, "hmiset.cfg"), c.opened ? 1 : 0);
    EXPECT_EQ(pc::KitConfigFindSection(config, "DIGITAL"), c.section);
    int32_t values[4] = {};
    int found = 0;
    for (const char* key : {"DeviceID", "DevicePort", "DeviceDMA", "DeviceIRQ"}) {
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

TEST(SoundKitConfig, AValueThatIsNotWhollyANumberIsRefusedAndNeverStored) {
  const char* const lines[] = {
      "DeviceID=0x",          "DeviceID=0X",   "DeviceID=57376abc",
      "DeviceID=5 ; channel", "DeviceID=10=3", "DeviceID=",
      "DeviceID=0xE016g",     "DeviceID=0x-1", "DeviceID=99999999999",
      "DeviceID=0x1FFFFFFFF", "DeviceID=1 2",  "DeviceID=+7",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    testsupport::TempDir dir;
    pc::SetCurrentDirectoryFolder(dir.path());
    dir.Write("hmiset.cfg", std::string("[DIGITAL]\r\n") + line + "\r\n");
    pc::KitConfig config;
    ASSERT_EQ(pc::KitConfigOpen(config, "hmiset.cfg"), 1);
    ASSERT_TRUE(pc::KitConfigFindSection(config, "DIGITAL"));
    int32_t value = -1;
    EXPECT_FALSE(pc::KitConfigReadNumber(config, "DeviceID", value));
    EXPECT_EQ(value, -1);
  }
}

}  // namespace
