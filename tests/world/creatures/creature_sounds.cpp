/*
 * Lets a creature test read back which sound effects were asked for and where. The constructor
 * brings up the sound driver, AddTo gives a level description its sample before loading, and once
 * creature code has run, At and Heard read the shared slot table SoundEffectSlots. Clear resets
 * that state between cases.
 */
#include "tests/world/creatures/creature_sounds.h"

#include <gtest/gtest.h>

#include "base/byte_writer.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/sound_kit_timer.h"
#include "platform/digital_sound.h"
#include "tools/wav_writer.h"
#include "world/sound_effects.h"

namespace testsupport {

CreatureSounds::CreatureSounds() {
  pc::InstallMachine();
  pc::TimerStart(pc::kTimerBiosRate);
  cwd_.Write("hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\n");
  pc::SetCurrentDirectoryFolder(cwd_.path());
  EXPECT_EQ(S_DigitalInit(0), 1);
  EffectMasterVolume = 32;
}

CreatureSounds::~CreatureSounds() {
  S_DigitalShutdown();
}

void CreatureSounds::AddTo(tools::LevelDescription& level) {
  constexpr int kFrames = 2205;  // a tenth of a second
  ByteWriter data;
  for (int i = 0; i < kFrames; ++i) data.I16(1000);
  level.samples = tools::LevelSamples{};
  level.samples.offsets.push_back(0);
  // The last argument adds the 44 bytes of a plain WAV header to the sample bytes: 2205 frames of
  // 2 bytes make 4410, so 4454.
  level.samples.data =
      tools::MakeWav({22050, 1, 16}, data.bytes(), static_cast<uint32_t>(data.size() + 44));
  // Full volume, one sample (no number drawn for it), played once at a point.
  level.samples.infos.push_back(
      SampleInfo{0, 0x7FFF, 0, static_cast<uint16_t>(kPlayOneShot | 1 << kSampleAlternativeShift)});
  // Effects all share info 0, so only the number kept in a slot tells them apart.
  level.samples.effect_map.fill(0);
}

void CreatureSounds::Clear() {
  StopAllSamples();
  mn_reset_sound_effects();
}

std::vector<int> CreatureSounds::At(const Position3D& at) {
  std::vector<int> heard;
  for (const SoundEffectSlot& slot : SoundEffectSlots) {
    // Points match by key alone, and slots no longer in use are skipped.
    if ((slot.flags & kSlotInUse) && slot.position.key == SoundPointOf(&at).key)
      heard.push_back(slot.effect);
  }
  return heard;
}

std::vector<int> CreatureSounds::Heard() {
  std::vector<int> heard;
  for (const SoundEffectSlot& slot : SoundEffectSlots) {
    if (slot.flags & kSlotInUse) heard.push_back(slot.effect);
  }
  return heard;
}

}  // namespace testsupport
