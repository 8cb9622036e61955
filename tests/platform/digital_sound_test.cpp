/*
 * Runs the digital sound layer against files written to a temporary folder and checks driver
 * settings, loaded records and the frames that come out. Most tests open the driver through
 * StartSound, fill SampleTable through Load, start a voice by its table index and then let machine
 * time pass to collect audio. The driver, SampleTable and DigitalDevice are global, so each test
 * must end in a shutdown, which the fixture's TearDown makes. Loading needs an open driver, and
 * starting a voice needs a loaded entry.
 */
#include "platform/digital_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "pc/audio_out.h"
#include "pc/call_log.h"
#include "pc/faults.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_timer.h"
#include "tests/platform/machine_fixture.h"
#include "tests/support/audio_capture.h"
#include "tools/wav_writer.h"

namespace {

using pc::AudioFrame;

// One millisecond in nanoseconds, the unit AdvanceTime takes.
constexpr pc::Nanos kMs = 1'000'000;
constexpr char kGoodConfig[] =
    "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\nDeviceIRQ=7\r\n";

// Built from an iterator range, so zero bytes survive; raw.sam below begins with one.
std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// 16-bit mono samples first, first + 1, ...: each output frame says which one it came from.
std::vector<uint8_t> Counting16(int first, int count) {
  // Callers start at 1, not 0: Heard drops zeros at the front, so a first sample of 0 would shift
  // every index checked later.
  ByteWriter w;
  for (int i = 0; i < count; ++i) w.I16(static_cast<int16_t>(first + i));
  return w.bytes();
}

// A WAV whose length field covers the header too, as the layer reads it.
std::vector<uint8_t> GameWav(const tools::WavFormat& f, const std::vector<uint8_t>& data) {
  // The layer takes 44 off this field, so 200 data bytes are written as 244 and read back as 200.
  // MakeWav without the third argument leaves the header out, and the same data then reads as 156
  // bytes.
  return tools::MakeWav(f, data, static_cast<uint32_t>(data.size() + 44));
}

class DigitalSound : public MachineTest {
 protected:
  void SetUp() override {
    // The machine comes first, then its timer, which must run before S_DigitalInit registers its
    // 120 Hz routine.
    MachineTest::SetUp();
    pc::TimerStart(pc::kTimerBiosRate);
  }
  void TearDown() override {
    // Sound goes down while the machine still stands. Some tests have already shut down by
    // themselves, so a second shutdown must do no harm.
    S_DigitalShutdown();
    MachineTest::TearDown();
  }

  void StartSound() {
    // The file must exist before the init call, which reads it. The flags 0x15 leave bit 0x02
    // clear; the configuration cases show that 0x17 with this same file opens no driver.
    dir_.Write("hmiset.cfg", kGoodConfig);
    ASSERT_EQ(S_DigitalInit(0x15), 1);
  }

  void Load(std::vector<std::string> names) {
    // The list entries point into these strings, so they are moved into the fixture before c_str()
    // is taken and live until the next Load.
    names_ = std::move(names);
    std::vector<SampleListEntry> list;
    for (const std::string& n : names_) list.push_back({nullptr, n.c_str()});
    // A positive count means a list of file names without a loader entry;
    // LoaderSamplesNeedARiffHeader shows the negative form.
    S_DigitalLoadSamples(list.data(), static_cast<int32_t>(list.size()));
  }

  static std::vector<AudioFrame> Run(int ms) { return testsupport::RunAndCollectAudio(ms); }

  // The left channel from the first sounding frame on.
  static std::vector<int> Heard(const std::vector<AudioFrame>& out) {
    std::vector<int> v;
    for (const AudioFrame& f : out) {
      // Zeros are dropped only until the first sounding frame; later ones stay, so tests can see
      // silence after the end. Left values 0, 0, 5, 0, 6 give 5, 0, 6.
      if (!v.empty() || f.left != 0) v.push_back(f.left);
    }
    return v;
  }

  std::vector<std::string> names_;
};

TEST_F(DigitalSound, ConfigurationDecidesWhetherTheDriverRunsAndSaysWhatItLacks) {
  struct Case {
    const char* name;
    const char* file;  // null: no "hmiset.cfg"; "/": a folder in its place
    int32_t flags;
    const char* fault;
    // The two results differ on purpose. A missing port, DMA or IRQ makes the read return 0, yet
    // the driver opens as long as the device id was read; with sound switched off the read returns
    // 1 and the init 0.
    int32_t readResult, initResult;
    // Compared only when the driver opens, so the zeros in rows with an init result of 0 are
    // fillers.
    uint32_t port, dma, irq;
    const char* said;  // the whole error output
  };
  const Case cases[] = {
      {"complete", kGoodConfig, 0x15, nullptr, 1, 1, 0x220, 1, 7, ""},
      {"no file", nullptr, 0x15, nullptr, 0, 0, 0, 0, 0, ""},
      {"a folder in its place", "/", 0x15, nullptr, 0, 0, 0, 0, 0,
       "S_DigitalInit(): cannot read hmiset.cfg (Is a directory): the game runs without "
       "digital sound\n"},
      {"cannot be opened", kGoodConfig, 0x15, "dos-open", 0, 0, 0, 0, 0,
       "S_DigitalInit(): cannot read hmiset.cfg (Input/output error): the game runs without "
       "digital sound\n"},
      {"no digital section", "[MIDI]\r\nDeviceID=1\r\n", 0x15, nullptr, 0, 0, 0, 0, 0,
       "S_DigitalInit(): hmiset.cfg has no [DIGITAL] section: the game runs without digital "
       "sound\n"},
      {"no device id", "[DIGITAL]\r\nDevicePort=0x220\r\n", 0x15, nullptr, 0, 0, 0, 0, 0,
       "S_DigitalInit(): hmiset.cfg has no number for DeviceID in its [DIGITAL] section: the "
       "game runs without digital sound\n"},
      {"port missing: the DMA after it is not read and the driver still opens",
       "[DIGITAL]\r\nDeviceID=0xE016\r\nDeviceDMA=1\r\n", 0x15, nullptr, 0, 1, 0, 0, 0,
       "S_DigitalInit(): hmiset.cfg has no number for DevicePort in its [DIGITAL] section: the "
       "sound driver is opened with 0 for DevicePort, DeviceDMA and DeviceIRQ\n"},
      {"DMA missing", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceIRQ=7\r\n", 0x15,
       nullptr, 0, 1, 0x220, 0, 0,
       "S_DigitalInit(): hmiset.cfg has no number for DeviceDMA in its [DIGITAL] section: the "
       "sound driver is opened with 0 for DeviceDMA and DeviceIRQ\n"},
      {"IRQ missing: sound plays as with a whole file",
       "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\n", 0x15, nullptr, 0, 1,
       0x220, 1, 0,
       "S_DigitalInit(): hmiset.cfg has no number for DeviceIRQ in its [DIGITAL] section: the "
       "sound driver is opened with 0 for DeviceIRQ\n"},
      {"opens but cannot be read", kGoodConfig, 0x15, "dos-read", 0, 0, 0, 0, 0,
       "S_DigitalInit(): cannot read hmiset.cfg (Input/output error): the game runs without "
       "digital sound\n"},
      {"saved with a byte-order mark",
       "\xEF\xBB\xBF[DIGITAL]\r\nDeviceID=0xE016\r\n"
       "DevicePort=0x220\r\nDeviceDMA=1\r\nDeviceIRQ=7\r\n",
       0x15, nullptr, 1, 1, 0x220, 1, 7, ""},
      {"device id out of range", "[DIGITAL]\r\nDeviceID=99999999999\r\n", 0x15, nullptr, 0, 0, 0, 0,
       0,
       "S_DigitalInit(): hmiset.cfg gives DeviceID as 99999999999, out of the range of a 32-bit "
       "number: the game runs without digital sound\n"},
      {"port out of range",
       "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x1FFFFFFFF\r\n"
       "DeviceDMA=1\r\nDeviceIRQ=7\r\n",
       0x15, nullptr, 0, 1, 0, 0, 0,
       "S_DigitalInit(): hmiset.cfg gives DevicePort as 0x1FFFFFFFF, out of the range of a "
       "32-bit number: the sound driver is opened with 0 for DevicePort, DeviceDMA and "
       "DeviceIRQ\n"},
      {"a long number out of range is quoted in part",
       "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\n"
       "DeviceIRQ=1234567890123456789012345\r\n",
       0x15, nullptr, 0, 1, 0x220, 1, 0,
       "S_DigitalInit(): hmiset.cfg gives DeviceIRQ as 123456789012345678901234..., out of the "
       "range of a 32-bit number: the sound driver is opened with 0 for DeviceIRQ\n"},
      {"no device named, with nothing after it", "[DIGITAL]\r\nDeviceID=-1\r\n", 0x15, nullptr, 0,
       0, 0, 0, 0, ""},
      {"sound switched off", kGoodConfig, 0x17, nullptr, 1, 0, 0, 0, 0, ""},
      {"driver will not open", kGoodConfig, 0x15, "no-sound-driver", 1, 0, 0, 0, 0,
       "S_DigitalInit(): No sound driver for DeviceID 0xE016: the game runs without digital "
       "sound\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all also takes away the folder an earlier case made and accepts a missing path, so
    // each case starts with nothing under this name.
    std::filesystem::remove_all(dir_.path() / "hmiset.cfg");
    // The string_view compares the text; comparing the two char pointers would not.
    if (c.file && std::string_view(c.file) == "/") {
      std::filesystem::create_directory(dir_.path() / "hmiset.cfg");
    } else if (c.file) {
      dir_.Write("hmiset.cfg", c.file);
    }
    // Set once the file is in place and cleared after the init, so the fault meets both the direct
    // read and the one inside S_DigitalInit, but not the sample loading below.
    if (c.fault) pc::SetFault(c.fault);
    // Called before the capture starts: the expected text is what S_DigitalInit alone prints.
    EXPECT_EQ(S_DigitalReadConfig("hmiset.cfg"), c.readResult);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(S_DigitalInit(c.flags), c.initResult);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    pc::ClearFaults();
    pc::DriverRecord* driver = GetSoundDriver();
    EXPECT_EQ(driver != nullptr, c.initResult == 1);
    if (driver) {
      // Rate, buffer size and device id are the same for every row that opens a driver, since all
      // those rows name 0xE016.
      EXPECT_EQ(driver->outputRate, 22050u);
      EXPECT_EQ(driver->mixBufferSize, 4096u);
      EXPECT_EQ(driver->deviceId, 0xE016);
      EXPECT_EQ(driver->port, c.port);
      EXPECT_EQ(driver->dma, c.dma);
      EXPECT_EQ(driver->irq, c.irq);
      EXPECT_NE(driver->voices, nullptr);
    }
    // Silence in unsigned 8-bit data is 0x80, so 0x90 is heard. The 100 bytes play at 11025 Hz and
    // last about 9 ms, well inside the 100 ms run.
    const std::vector<uint8_t> raw(100, 0x90);
    dir_.Write("raw.sam", Text(raw));
    Load({"raw.sam"});
    // Voice numbers start at 0 and a failed start is negative, so 0 counts as started.
    const bool started = S_DigitalStart(0, 0x7FFF, -1, -1) >= 0;
    EXPECT_EQ(started, c.initResult == 1);
    if (started) {
      EXPECT_FALSE(Heard(Run(100)).empty());
    }
    S_DigitalShutdown();
    EXPECT_EQ(GetSoundDriver(), nullptr);
  }
}

// A malformed value is refused whole rather than read up to the bad character, and the fields
// after it keep 0 even where their own lines are good: with "DeviceDMA=5 ; channel" both DMA and
// IRQ end as 0, not 5 and 7.
TEST_F(DigitalSound, RefusedValuesNeverReachTheDriverSettings) {
  struct Case {
    const char* name;
    const char* lines;  // after the section header
    // A refused device id shows as -1, not 0, and that alone keeps the driver closed.
    int32_t id, port, dma, irq;
    int32_t initResult;
  };
  const Case cases[] = {
      {"hex prefix without digits", "DeviceID=0x\r\n", -1, 0, 0, 0, 0},
      {"trailing letters", "DeviceID=57376abc\r\n", -1, 0, 0, 0, 0},
      {"a comment after the DMA",
       "DeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=5 ; channel\r\nDeviceIRQ=7\r\n", 0xE016,
       0x220, 0, 0, 1},
      {"two equals signs in the IRQ",
       "DeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\nDeviceIRQ=10=3\r\n", 0xE016, 0x220, 1,
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("hmiset.cfg", std::string("[DIGITAL]\r\n") + c.lines);
    EXPECT_EQ(S_DigitalReadConfig("hmiset.cfg"), 0);
    EXPECT_EQ(DigitalDevice.device_id, c.id);
    EXPECT_EQ(DigitalDevice.port, c.port);
    EXPECT_EQ(DigitalDevice.dma, c.dma);
    EXPECT_EQ(DigitalDevice.irq, c.irq);
    EXPECT_EQ(S_DigitalInit(0x15), c.initResult);
    if (const pc::DriverRecord* driver = GetSoundDriver()) {
      EXPECT_EQ(driver->deviceId, c.id);
      EXPECT_EQ(driver->port, static_cast<uint32_t>(c.port));
      EXPECT_EQ(driver->dma, static_cast<uint32_t>(c.dma));
      EXPECT_EQ(driver->irq, static_cast<uint32_t>(c.irq));
    }
    S_DigitalShutdown();
  }
}

// Start-up opens the driver before its timer routine is registered. Shutdown goes the other way:
// with the timer entry removed first, the routine cannot run on a closed driver.
TEST_F(DigitalSound, DriverRoutineRunsAt120HzAndShutdownStopsItInOrder) {
  StartSound();
  EXPECT_EQ(LogOf({"digital", "driver", "timer register"}),
            (std::vector<std::string>{"digital start", "driver open", "timer register 120"}));
  // Without this the second list would also hold the start-up entries.
  pc::ClearCallLog();
  S_DigitalShutdown();
  EXPECT_EQ(LogOf({"digital", "driver", "timer"}),
            (std::vector<std::string>{"timer remove 0", "driver close", "digital stop"}));
}

TEST_F(DigitalSound, SamplesFromFilesTakeTheirFormatFromTheHeaderOrPlayAsRawBytes) {
  StartSound();
  const auto pcm = Counting16(1, 100);  // 200 bytes
  dir_.Write("full.wav", Text(GameWav({22050, 1, 16}, pcm)));
  dir_.Write("stereo8.wav", Text(GameWav({11025, 2, 8}, std::vector<uint8_t>(64, 0x80))));
  dir_.Write("plain.wav", Text(tools::MakeWav({22050, 1, 16}, pcm)));
  // 43 is one below the 44 header bytes the layer subtracts, so no length is left and entry 3
  // stays null.
  dir_.Write("short.wav", Text(tools::MakeWav({22050, 1, 16}, pcm, 43)));
  dir_.Write("long.wav", Text(tools::MakeWav({22050, 1, 16}, pcm, 100000)));
  dir_.Write("raw.sam", Text({0x00, 0x7F, 0x80, 0xFF}));
  // The "~" prefix loads the same file with the top bit of each byte flipped, so 0x00 becomes 0x80
  // and 0xFF becomes 0x7F. Files that fail still take an entry, which keeps later indexes in step
  // with the list.
  Load({"full.wav", "stereo8.wav", "plain.wav", "short.wav", "long.wav", "raw.sam", "~raw.sam",
        "missing.wav"});
  ASSERT_EQ(SampleTable.count, 8);
  struct Case {
    int index;
    uint32_t length, rate, bits, channels, format, bytesPerFrame;
  };
  // Format is 0x8000 for 8-bit data and 0 for 16-bit. Bytes per frame are channels times bytes per
  // sample: stereo 8-bit and mono 16-bit both give 2. Entry 5 has no header and gets 11025 Hz,
  // 8-bit, mono.
  const Case cases[] = {
      {0, 200, 22050, 16, 1, 0, 2},   {1, 64, 11025, 8, 2, 0x8000, 2},
      {2, 156, 22050, 16, 1, 0, 2},  // the length field less the header size
      {4, 200, 22050, 16, 1, 0, 2},  // a length past the data is cut to the data
      {5, 4, 11025, 8, 1, 0x8000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const SampleRecord* r = SampleTable.samples[c.index];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length, c.length);
    EXPECT_EQ(r->rate, c.rate);
    EXPECT_EQ(r->bits, c.bits);
    EXPECT_EQ(r->channels, c.channels);
    EXPECT_EQ(r->format, c.format);
    EXPECT_EQ(r->bytesPerFrame, c.bytesPerFrame);
    // The upper and lower 16 bits each hold the volume 0x7FFF.
    EXPECT_EQ(r->volume, 0x7FFF7FFFu);
    EXPECT_EQ(r->pan, 0x8000u);
  }
  EXPECT_EQ(SampleTable.samples[3], nullptr);  // length field below the header: no sample
  EXPECT_EQ(SampleTable.samples[7], nullptr);
  const SampleRecord* raw = SampleTable.samples[5];
  const SampleRecord* flipped = SampleTable.samples[6];
  ASSERT_NE(flipped, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(raw->data, raw->data + 4),
            (std::vector<uint8_t>{0x00, 0x7F, 0x80, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(flipped->data, flipped->data + 4),
            (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
  EXPECT_EQ(S_DigitalStart(3, 0x7FFF, -1, -1), -1);  // a null entry plays as nothing
}

// The level's block of samples: the loader hands out each sample with the bytes left in
// the block behind it.
std::vector<uint8_t> gBlock;
SampleData BlockLoader(const char* name) {
  // The name is no text here but an address inside gBlock. The block below is 144 + 6 + 46 = 196
  // bytes, so the sample at offset 144 is handed out with 52 bytes left.
  const auto* p = reinterpret_cast<const uint8_t*>(name);
  return {p, static_cast<int32_t>(gBlock.data() + gBlock.size() - p)};
}

TEST_F(DigitalSound, LoaderSamplesNeedARiffHeader) {
  StartSound();
  // 5000 is more than the whole block holds. If the last file's size were used as the limit, the
  // third sample would come out far longer than its 2 bytes.
  dir_.Write("earlier.raw", std::string(5000, 'x'));
  Load({"earlier.raw"});  // LastFileSize is now 5000
  const auto wav = GameWav({22050, 1, 16}, Counting16(1, 50));
  gBlock = wav;
  gBlock.insert(gBlock.end(), {1, 2, 3, 4, 5, 6});  // raw bytes at offset wav.size()
  const auto lying = tools::MakeWav({22050, 1, 8}, std::vector<uint8_t>{1, 2},
                                    9999);  // says more than the block has
  gBlock.insert(gBlock.end(), lying.begin(), lying.end());
  // Taken after the last insert, since growing the vector may move its bytes and leave earlier
  // pointers dangling.
  const char* base = reinterpret_cast<const char*>(gBlock.data());
  const SampleListEntry list[] = {{BlockLoader, nullptr},
                                  {nullptr, base},
                                  {nullptr, base + wav.size()},
                                  {nullptr, base + wav.size() + 6}};
  // The negative count says that the first entry carries the loader; the three samples follow it
  // and the loader entry is not counted.
  S_DigitalLoadSamples(list, -3);
  ASSERT_EQ(SampleTable.count, 3);
  ASSERT_NE(SampleTable.samples[0], nullptr);
  // The header's 144 less 44 gives 100, although the block goes on behind the sample.
  EXPECT_EQ(SampleTable.samples[0]->length, 100u);
  // The record points into the block itself, so gBlock must stay unchanged while the set is in
  // use.
  EXPECT_EQ(SampleTable.samples[0]->data, gBlock.data() + 44);
  // Bytes without a RIFF header are refused here, while the same kind of bytes from a file would
  // load as raw sound.
  EXPECT_EQ(SampleTable.samples[1], nullptr);
  ASSERT_NE(SampleTable.samples[2], nullptr);
  // The field says 9999, but 46 bytes are left in the block and 44 of them are header.
  EXPECT_EQ(SampleTable.samples[2]->length, 2u);
}

TEST_F(DigitalSound, StartAppliesVolumePitchAndPanToTheVoicesCopy) {
  StartSound();
  dir_.Write("a.wav", Text(GameWav({22050, 1, 16}, Counting16(1, 22050))));
  Load({"a.wav"});
  struct Case {
    int32_t volume, pitch, pan;
    uint32_t voiceVolume, voiceRate, voicePan;
  };
  // Pitch is a percentage of the sample's rate: 50 turns 22050 into 11025, and -1 keeps the rate.
  // A pan of -1 keeps the record's 0x8000. Volume 0x18000 is cut to 0x8000, then capped at 0x7FFF
  // and put in both halves.
  const Case cases[] = {
      {0x7FFF, -1, -1, 0x7FFF7FFF, 22050, 0x8000},
      {0xFFFF, 50, 0x2000, 0x7FFF7FFF, 11025, 0x2000},
      {0x18000, 200, 0, 0x7FFF7FFF, 44100, 0},  // cut to 16 bits, then capped
      {0x1234, 100, 0xFFFF, 0x12341234, 22050, 0xFFFF},
  };
  for (const Case& c : cases) {
    const int32_t voice = S_DigitalStart(0, c.volume, c.pitch, c.pan);
    ASSERT_GE(voice, 0);
    const SampleRecord* v = pc::KitGetSampleRecord(GetSoundDriverHandle(), voice);
    EXPECT_EQ(v->volume, c.voiceVolume);
    EXPECT_EQ(v->rate, c.voiceRate);
    EXPECT_EQ(v->pan, c.voicePan);
    // The voice plays from a copy of the record, and owner leads back to the table's entry.
    EXPECT_EQ(v->owner, SampleTable.samples[0]);
  }
  EXPECT_EQ(SampleTable.samples[0]->rate, 22050u);  // the table's record is untouched
  // 0x9000 is above the cap, so a later volume change is limited just as a start is.
  S_DigitalSetVolume(0, 0x9000);
  S_DigitalSetPan(0, 0x1000);
  const SampleRecord* v = pc::KitGetSampleRecord(GetSoundDriverHandle(), 0);
  EXPECT_EQ(v->volume, 0x7FFF7FFFu);
  EXPECT_EQ(v->pan, 0x1000u);
  EXPECT_EQ(S_DigitalIsPlaying(0), 1);
  S_DigitalStopAll();
  // The cases above were never stopped one by one, so StopAll has several voices to end.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S_DigitalIsPlaying(i), 0);
}

TEST_F(DigitalSound, FailedStartsGiveNoVoiceSoLaterStopsHitNothing) {
  StartSound();
  dir_.Write("a.wav", Text(GameWav({22050, 1, 16}, Counting16(1, 22050))));
  Load({"a.wav"});
  const int32_t playing = S_DigitalStart(0, 0x7FFF, -1, -1);
  // Voice 0 matters here: a failed start that returned 0 would make the stop in the loop silence
  // this voice.
  ASSERT_EQ(playing, 0);
  // One below the table, one past its single entry, and far outside it.
  for (int32_t index : {-1, 1, 1000}) {
    const int32_t failed = S_DigitalStart(index, 0x7FFF, -1, -1);
    EXPECT_LT(failed, 0) << index;
    S_DigitalStop(failed);
  }
  // The sample has 22050 frames, numbered 0 to 22049, so a first frame of 22050 leaves nothing to
  // play.
  EXPECT_LT(S_DigitalStartLooped(0, 0x7FFF, -1, -1, -1, 22050, -1), 0);  // first frame at the end
  EXPECT_EQ(S_DigitalIsPlaying(playing), 1);
}

TEST_F(DigitalSound, LoopedStartPlaysItsStretchAndIsCutAtTheEnd) {
  StartSound();
  dir_.Write("a.wav", Text(GameWav({22050, 1, 16}, Counting16(1, 300))));
  Load({"a.wav"});
  struct Case {
    int32_t loops, first, frames;
    int from, count, rounds;  // heard: from..from+count-1, rounds times, then silence
  };
  // Samples count from 1, so frame 100 is heard as 101. Loops is the total number of plays, not of
  // repeats. From frame 250 only 50 of the 300 frames remain, so 500 is cut to 50; a frame count
  // of -1 plays to the end.
  const Case cases[] = {
      {2, 100, 50, 101, 50, 2},
      {3, 250, 500, 251, 50, 3},  // cut to the end of the sample
      {1, 0, -1, 1, 300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const int32_t voice = S_DigitalStartLooped(0, 0x7FFF, -1, -1, c.loops, c.first, c.frames);
    ASSERT_GE(voice, 0);
    // 100 ms is 2205 output frames, more than the longest case's 300, so the silence after the
    // last round is captured too.
    const auto heard = Heard(Run(100));
    ASSERT_GE(heard.size(), static_cast<size_t>(c.count * c.rounds + 1));
    for (int r = 0; r < c.rounds; ++r) {
      for (int i = 0; i < c.count; ++i)
        ASSERT_EQ(heard[r * c.count + i], c.from + i) << r << " " << i;
    }
    EXPECT_EQ(heard[c.count * c.rounds], 0);
    EXPECT_EQ(S_DigitalIsPlaying(voice), 0);
  }
  // A loop count of -1 never ends: 200 ms is 4410 frames, about 441 rounds of this 10-frame
  // stretch.
  const int32_t forever = S_DigitalStartLooped(0, 0x7FFF, -1, -1, -1, 0, 10);
  Run(200);
  EXPECT_EQ(S_DigitalIsPlaying(forever), 1);
  S_DigitalStop(forever);
  EXPECT_EQ(S_DigitalIsPlaying(forever), 0);
}

TEST_F(DigitalSound, StreamedSampleFlowsThroughBothHalvesToTheEnd) {
  StartSound();
  // 8-bit unsigned data counting 1..250 over and over, 80000 bytes: two and a half halves.
  std::vector<uint8_t> data(80000);
  // Bytes run from 129 to 228, which is 1 to 100 above the midpoint. None equals 128, so a zero in
  // the output can only be a gap or the end.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(128 + 1 + i % 100);
  dir_.Write("long.wav", Text(GameWav({22050, 1, 8}, data)));
  // The "*" prefix asks for streaming instead of loading the file whole.
  Load({"*long.wav"});
  ASSERT_NE(SampleTable.samples[0], nullptr);
  const int32_t voice = S_DigitalStart(0, 0x7FFF, -1, -1);
  ASSERT_GE(voice, 0);
  std::vector<AudioFrame> out, chunk(4096);
  // 80000 bytes at 22050 Hz last about 3.6 s, so 5 s reaches past the end.
  for (int ms = 0; ms < 5000; ms += 10) {
    pc::AdvanceTime(10 * kMs);
    // Refilling the buffer is the caller's job: the service is called every 10 ms, about 220
    // frames, so a spent half is filled again before playback returns to it.
    S_DigitalStreamService(voice);
    while (size_t n = pc::AudioRead(chunk)) out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
  const auto heard = Heard(out);
  ASSERT_GE(heard.size(), data.size() + 1);
  for (size_t i = 0; i < data.size(); ++i)
    ASSERT_EQ(heard[i], (1 + static_cast<int>(i % 100)) * 256) << i;
  // Playback must stop at the data's end and not run on into old bytes of the buffer.
  EXPECT_EQ(heard[data.size()], 0);
  EXPECT_EQ(S_DigitalIsPlaying(voice), 0);
}

TEST_F(DigitalSound, OnlyRiffFilesCanBeStreamed) {
  StartSound();
  dir_.Write("raw.sam", std::string(40000, 'x'));
  // 30 bytes cut the 44-byte header short, so the file begins as RIFF but has no complete header.
  dir_.Write("header.wav", Text(GameWav({22050, 1, 8}, {})).substr(0, 30));
  // Without the "*" raw.sam would load as raw bytes; streaming has no such fallback.
  Load({"*raw.sam", "*header.wav", "*missing.wav"});
  ASSERT_EQ(SampleTable.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SampleTable.samples[i], nullptr) << i;
}

TEST_F(DigitalSound, ShutdownStopsVoicesAndFreesTheSet) {
  StartSound();
  dir_.Write("a.wav", Text(GameWav({22050, 1, 16}, Counting16(1, 22050))));
  Load({"a.wav", "a.wav"});
  // A voice is left playing so that the shutdown has one to stop while its sample is being freed.
  S_DigitalStart(1, 0x7FFF, -1, -1);
  S_DigitalShutdown();
  EXPECT_EQ(SampleTable.count, 0);
  EXPECT_EQ(SampleTable.samples, nullptr);
  // With the driver gone, queries and starts must still return plain answers, 0 and -1.
  EXPECT_EQ(S_DigitalIsPlaying(0), 0);
  EXPECT_EQ(S_DigitalStart(0, 0x7FFF, -1, -1), -1);
  Load({"a.wav"});  // sound is off: nothing is loaded
  EXPECT_EQ(SampleTable.count, 0);
}

}  // namespace
