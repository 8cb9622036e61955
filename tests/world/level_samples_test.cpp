// The level's samples reach the sound layer where they lie in the arena.
#include <gtest/gtest.h>

#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/sound_kit_timer.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"
#include "tools/wav_writer.h"
#include "world/level_data.h"

namespace {

// Loads a level carrying two small WAV files laid end to end and checks what the sound layer holds
// for them. Wav8 makes the files, each of one repeated byte, so that a sample can be recognised by
// its contents. The digital driver has to be running before the level is loaded, and it is shut
// down at the end.
std::vector<uint8_t> Wav8(uint8_t fill, uint32_t bytes) {
  const std::vector<uint8_t> data(bytes, fill);
  return tools::MakeWav(tools::WavFormat{11025, 1, 8}, data, bytes + 44);
}

TEST(LevelSamples, EachOffsetBecomesOneSampleOfTheSet) {
  pc::InstallMachine();
  pc::TimerStart(pc::kTimerBiosRate);
  testsupport::TempDir cwd;
  // Written, and its folder made current, before S_DigitalInit, which gets no path to it.
  cwd.Write("hmiset.cfg",
            "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\n"
            "DeviceIRQ=7\r\n");
  pc::SetCurrentDirectoryFolder(cwd.path());
  ASSERT_EQ(S_DigitalInit(0x15), 1);

  testsupport::LevelFixture fixture;
  tools::LevelDescription level = tools::MinimalLevel();
  const std::vector<uint8_t> first = Wav8(0x11, 100);
  const std::vector<uint8_t> second = Wav8(0x22, 30);
  level.samples.data = first;
  level.samples.data.insert(level.samples.data.end(), second.begin(), second.end());
  // The second file starts where the first one ends, header included.
  level.samples.offsets = {0, static_cast<int32_t>(first.size())};
  level.samples.infos = {SampleInfo{0, 0x7fff, 0, 0}, SampleInfo{1, 0x7fff, 0, 0}};
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;

  ASSERT_EQ(SampleTable.count, 2);
  ASSERT_NE(SampleTable.samples[0], nullptr);
  ASSERT_NE(SampleTable.samples[1], nullptr);
  // Lengths count the sound bytes alone, without the WAV header.
  EXPECT_EQ(SampleTable.samples[0]->length, 100u);
  EXPECT_EQ(SampleTable.samples[1]->length, 30u);
  EXPECT_EQ(SampleTable.samples[0]->data[0], 0x11);
  // The last byte of 30, which shows that the second sample is whole.
  EXPECT_EQ(SampleTable.samples[1]->data[29], 0x22);
  S_DigitalShutdown();
}

}  // namespace
