/*
 * Brings up the machine layer and the digital sound driver for each test, then loads a small
 * two-room level whose samples can be told apart by their constant level. SetUp starts the machine
 * and the driver, Start builds and loads the level and places the listener, and TearDown stops the
 * driver before the level goes. To tell what is heard, a voice number is traced through the kit's
 * record to the sample table that Start filled.
 */
#include "tests/world/sound_world.h"

#include "base/byte_writer.h"
#include "frontend/settings.h"
#include "pc/cd_rom.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/sound_kit_timer.h"
#include "platform/cd_audio.h"
#include "platform/digital_sound.h"
#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "tools/wav_writer.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace testsupport {

namespace {

std::vector<uint8_t> SampleWav(int16_t level, int frames) {
  ByteWriter data;
  for (int i = 0; i < frames; ++i) data.I16(level);
  // The size passed is the sample data plus the 44 bytes of a plain PCM WAV header: 22050 mono
  // 16-bit frames make 44100 bytes, so 44144.
  return tools::MakeWav({22050, 1, 16}, data.bytes(), static_cast<uint32_t>(data.size() + 44));
}

}  // namespace

void SoundWorld::SetUp() {
  pc::InstallMachine();
  pc::TimerStart(pc::kTimerBiosRate);
  cwd_.Write("hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\n");
  pc::SetCurrentDirectoryFolder(cwd_.path());
  // The settings file and working folder are in place by now. A failure here leaves SetUp at once
  // and the test body is skipped, but TearDown still runs, with fixture_ empty.
  ASSERT_EQ(S_DigitalInit(0), 1);
  fixture_.emplace();
  // Program-load values, so that the tests also run one after another in one process.
  EffectMasterVolume = 32;
  CurrentMusic = -1;
  MusicVolumeStep = 10;
  RunningFlipEffect = -1;
  FlipEffectTimer = 0;
  FlipStatus = 0;
  Camera = CameraRecord{};
  Player = PlayerData{};
  SeedDrawRandom(1234);
}

void SoundWorld::TearDown() {
  // The driver stops first, while the level's sample data still exists.
  S_DigitalShutdown();
  PlayerItem = nullptr;
  fixture_.reset();
}

void SoundWorld::Start(std::vector<SampleInfo> infos, std::vector<std::pair<int, int16_t>> map,
                       std::vector<SoundSource> sources, void (*edit)(tools::LevelDescription&)) {
  level_ = LevelOfRooms({WalledRoom(0, 0, 10, 10, 0, -16), WalledRoom(20480, 0, 4, 4, 0, -16)});
  level_.rooms[kWaterRoom].flags = kRoomUnderWater;
  level_.samples = tools::LevelSamples{};
  for (int i = 0; i < kSamples; ++i) {
    // The offset is taken before the append, so it marks where this sample's WAV begins; sample 0
    // is at 0.
    level_.samples.offsets.push_back(static_cast<int32_t>(level_.samples.data.size()));
    const std::vector<uint8_t> wav = SampleWav(SampleLevel(i), kSampleFrames);
    level_.samples.data.insert(level_.samples.data.end(), wav.begin(), wav.end());
  }
  level_.samples.infos = std::move(infos);
  for (const auto& [effect, row] : map) level_.samples.effect_map[effect] = row;
  level_.sound_sources = std::move(sources);
  // Runs after everything else is filled in, so an edit can override the rooms, samples and
  // sources above.
  if (edit) edit(level_);
  ASSERT_EQ(fixture_->Load(level_), 1) << MessageBuffer;

  effects_.assign(kNumberEffects, Effect{});
  // assign may move the vector's storage, so the global pointer is taken again on each Start.
  Effects = effects_.data();
  ResetEffectPool();
  PlayerItem = &Items[0];
  PlayerItem->pos = Position3D{kX, kY, kZ, 0, 0, 0};
  PlayerItem->room_number = kDryRoom;
  Camera.target = GameVector{kX, kY, kZ, kDryRoom};
  Camera.pos = GameVector{kX, kY, kZ - 1024, kDryRoom};
  mn_reset_sound_effects();
}

const pc::SampleRecord* SoundWorld::Voice(int32_t voice) {
  if (voice < 0 || !S_DigitalIsPlaying(voice)) return nullptr;
  return pc::KitGetSampleRecord(GetSoundDriverHandle(), voice);
}

// The sample is recognised by address: the record's owner is compared with the table's pointers,
// and no match also gives -1.
int SoundWorld::SampleOf(int32_t voice) {
  const pc::SampleRecord* record = Voice(voice);
  if (!record) return -1;
  for (int i = 0; i < SampleTable.count; ++i) {
    if (record->owner == SampleTable.samples[i]) return i;
  }
  return -1;
}

int SoundWorld::PlayingVoices() {
  int n = 0;
  for (int v = 0; v < pc::kKitVoices; ++v) n += S_DigitalIsPlaying(v);
  return n;
}

Position3D SoundWorld::Near(int32_t dx, int32_t dy, int32_t dz) {
  return Position3D{kX + dx, kY + dy, kZ + dz, 0, 0, 0};
}

void SoundWorld::InsertDisc(int tracks, int seconds) {
  std::vector<pc::DiscTrack> disc;
  for (int t = 1; t <= tracks; ++t) {
    pc::DiscTrack track;
    track.data = t == 1;
    track.rate = 22050;
    track.audio.assign(static_cast<size_t>(22050 * seconds), {TrackLevel(t), TrackLevel(t)});
    disc.push_back(std::move(track));
  }
  pc::CdAttachDrive();
  pc::CdInsertDisc(pc::LayOutDisc(std::move(disc)));
  // The drive and disc must be there before CD audio starts.
  ASSERT_EQ(S_CDAudioInit(), 0);
  S_CDAudioSetVolume(255);
}

}  // namespace testsupport
