#include "platform/cd_audio.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/audio_out.h"
#include "pc/call_log.h"
#include "pc/cd_rom.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/scheduler.h"
#include "tests/platform/machine_fixture.h"

namespace {

using pc::AudioFrame;

constexpr pc::Nanos kMs = 1'000'000;
constexpr pc::Nanos kGameFrame = 33 * kMs;

// A track of `seconds` whose every frame holds `level`, at 22050 Hz.
pc::DiscTrack Track(int seconds, int16_t level, bool data = false) {
  pc::DiscTrack t;
  t.rate = 22050;
  t.data = data;
  t.audio.assign(static_cast<size_t>(seconds) * 22050, {level, level});
  return t;
}

// Data track of 2 s, then audio tracks of 3, 2 and 4 s.
pc::Disc GameDisc() {
  return pc::LayOutDisc({Track(2, 0, true), Track(3, 1000), Track(2, 2000), Track(4, 3000)});
}

class CdAudioTest : public MachineTest {
 protected:
  void Attach(pc::Disc disc) {
    pc::CdAttachDrive();
    pc::CdInsertDisc(std::move(disc));
  }

  // One game frame: time moves on by a frame and the poll runs.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      pc::AdvanceTime(kGameFrame);
      S_CDAudioPoll();
    }
  }

  // From now on every call of the CD-ROM extensions adds one to `drive_calls_`.
  void CountDriveCalls() {
    const pc::InterruptHandler drive = pc::GetInterruptHandler(0x2F);
    pc::SetInterruptHandler(0x2F, [this, drive](pc::Regs& r, pc::SRegs& s, bool realMode) {
      ++drive_calls_;
      drive(r, s, realMode);
    });
  }
  int drive_calls_ = 0;

  // Runs until the poll counter has just wrapped: the next poll that acts is 120 away.
  void ToNextActingPoll() {
    while (CdAudio.poll_counter != 119) Frames(1);
    Frames(1);
  }
};

TEST(MsfToSector, RedBookAddressesCountFromTwoSecondsIn) {
  struct Case {
    uint32_t address, sector;
  };
  for (const Case c : {Case{0, 0}, Case{0x000200, 0}, Case{0x000201, 1}, Case{0x000100, 0},
                       Case{0x010000, 4350}, Case{0x3B3B4A, 59 * 4500 + 59 * 75 + 74 - 150}}) {
    EXPECT_EQ(MSFToSector(c.address), c.sector) << std::hex << c.address;
  }
}

TEST_F(CdAudioTest, WithoutADriveEveryOperationDoesNothing) {
  EXPECT_EQ(S_CDAudioInit(), 1);
  EXPECT_EQ(CdAudio.present, 0);
  pc::ClearCallLog();
  EXPECT_EQ(S_CDAudioPlayTrack(2), 0);
  S_CDAudioStop();
  S_CDAudioResume();
  S_CDAudioSetVolume(10);
  for (int i = 0; i < 240; ++i) S_CDAudioPoll();
  S_CDAudioShutdown();
  EXPECT_TRUE(LogOf({"int"}).empty());
}

TEST_F(CdAudioTest, StartReadsTheTableOfContentsUpToTheLeadOut) {
  Attach(GameDisc());
  EXPECT_EQ(S_CDAudioInit(), 0);
  EXPECT_EQ(CdAudio.present, 1);
  EXPECT_EQ(CdAudio.drive, pc::kCdDriveNumber);
  EXPECT_EQ(CdAudio.lowest_track, 1);
  EXPECT_EQ(CdAudio.highest_track, 4);
  const uint32_t starts[] = {0, 0, 150, 375, 525, 0};
  const uint32_t lengths[] = {0, 150, 225, 150, 300, 0};
  for (int t = 0; t <= 5; ++t) {
    EXPECT_EQ(CdAudio.track_start[t], starts[t]) << t;
    EXPECT_EQ(CdAudio.track_length[t], lengths[t]) << t;
  }
  EXPECT_EQ(CdAudio.play_state, kCdStopped);
  pc::ClearCallLog();
  S_CDAudioShutdown();
  EXPECT_EQ(CdAudio.present, 0);
  EXPECT_EQ(LogOf({"int31"}).size(), 1u);  // the transfer buffer goes back
}

TEST_F(CdAudioTest, ADriveThatNeverAnswersLeavesMusicSilent) {
  pc::CdAttachDrive();  // no disc in it
  const pc::Nanos before = pc::Now();
  EXPECT_EQ(S_CDAudioInit(), 0);
  EXPECT_EQ(pc::Now() - before, 6000 * kMs);  // six tries a second apart
  EXPECT_EQ(CdAudio.present, 0);
  EXPECT_EQ(CdAudio.disc_changed, 1);
  EXPECT_EQ(S_CDAudioPlayTrack(2), 0);
  EXPECT_FALSE(pc::CdAudioBusy());
}

TEST_F(CdAudioTest, PlayChecksTheTrackAndStopsTheMusicItReplaces) {
  Attach(GameDisc());
  S_CDAudioInit();
  ASSERT_EQ(S_CDAudioPlayTrack(3), 0);
  EXPECT_TRUE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 375u);
  EXPECT_EQ(CdAudio.play_state, kCdPlaying);
  for (int track : {0, 5, 200}) {
    S_CDAudioPlayTrack(3);
    EXPECT_EQ(S_CDAudioPlayTrack(track), 1) << track;
    EXPECT_FALSE(pc::CdAudioBusy()) << track;
    EXPECT_EQ(CdAudio.play_state, kCdStopped);
  }
}

TEST_F(CdAudioTest, AnEndedTrackIsSoughtBackAndReplayed120PollsLater) {
  Attach(GameDisc());
  S_CDAudioInit();
  ASSERT_EQ(S_CDAudioPlayTrack(3), 0);  // 2 s long
  Frames(90);                           // about 3 s: the track has ended
  EXPECT_FALSE(pc::CdAudioBusy());
  ToNextActingPoll();
  EXPECT_EQ(CdAudio.play_state, kCdReplayDue);
  EXPECT_FALSE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 375u);
  Frames(119);
  EXPECT_FALSE(pc::CdAudioBusy());
  Frames(1);
  EXPECT_TRUE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 375u);
  EXPECT_EQ(CdAudio.play_state, kCdPlaying);
}

TEST_F(CdAudioTest, StopAndResumeGoThroughTheDrive) {
  Attach(GameDisc());
  S_CDAudioInit();
  S_CDAudioPlayTrack(4);
  pc::AdvanceTime(1000 * kMs);
  S_CDAudioStop();
  EXPECT_FALSE(pc::CdAudioBusy());
  EXPECT_EQ(CdAudio.play_state, kCdStopped);
  pc::AdvanceTime(3000 * kMs);
  S_CDAudioResume();
  EXPECT_TRUE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 600u);
  EXPECT_EQ(CdAudio.play_state, kCdPlaying);
}

TEST_F(CdAudioTest, OpeningTheDoorMakesThePollWaitAndClosingItRestartsTheTrack) {
  Attach(GameDisc());
  S_CDAudioInit();
  S_CDAudioPlayTrack(4);
  Frames(30);
  pc::CdSetDoorOpen(true);
  ToNextActingPoll();
  EXPECT_EQ(CdAudio.disc_changed, 1);
  ToNextActingPoll();  // still open: waits
  EXPECT_FALSE(pc::CdAudioBusy());
  // A different disc goes in: its table of contents is read and track 4 plays from its start.
  pc::CdInsertDisc(pc::LayOutDisc({Track(1, 0, true), Track(1, 10), Track(1, 20), Track(5, 30)}));
  ToNextActingPoll();
  EXPECT_EQ(CdAudio.disc_changed, 0);
  EXPECT_EQ(CdAudio.track_start[4], 225u);
  EXPECT_EQ(CdAudio.track_length[4], 375u);
  EXPECT_TRUE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 225u);
}

TEST_F(CdAudioTest, APlayTheDriveRefusesLeavesTheTrackPlayingBeforeAsTheCurrentOne) {
  Attach(GameDisc());
  S_CDAudioInit();
  ASSERT_EQ(S_CDAudioPlayTrack(2), 0);
  // The drive takes the seek but fails every play request from now on.
  const pc::InterruptHandler drive = pc::GetInterruptHandler(0x2F);
  pc::SetInterruptHandler(0x2F, [drive](pc::Regs& r, pc::SRegs& s, bool realMode) {
    const uint32_t header = pc::RealToLinear(s.es, static_cast<uint16_t>(r.ebx));
    if ((r.eax & 0xFFFF) == 0x1510 && pc::Read8(header + 2) == 0x84) {
      pc::Write16(header + 3, 0x810C);
      return;
    }
    drive(r, s, realMode);
  });
  EXPECT_EQ(S_CDAudioPlayTrack(4), 1);
  EXPECT_EQ(CdAudio.current_track, 2);
  EXPECT_EQ(CdAudio.play_state, kCdStopped);
  // After the door has been opened and closed the poll restarts track 2, not track 4.
  pc::SetInterruptHandler(0x2F, drive);
  pc::CdSetDoorOpen(true);
  ToNextActingPoll();
  pc::CdSetDoorOpen(false);
  ToNextActingPoll();
  EXPECT_TRUE(pc::CdAudioBusy());
  EXPECT_EQ(pc::CdCurrentSector(), 150u);
}

// A stretch of a track: the disc is a data track (0..149), then tracks of 225, 150 and 300
// sectors from 150, 375 and 525. Each play follows track 2's music, which it stops.
TEST_F(CdAudioTest, AStretchOfATrackPlaysOnlyAudioAndOnlyWithinItsTrack) {
  Attach(GameDisc());
  S_CDAudioInit();
  struct Case {
    const char* name;
    int32_t track;
    uint32_t offset, count;
    int32_t result;
    uint32_t first_sector;  // where the play starts
    bool busy_after_20ms;   // a sector and a half
  };
  const Case cases[] = {
      {"a data track refused", 1, 0, 10, 1, 0, false},
      {"an offset on the track's end", 3, 150, 1, 1, 0, false},
      {"an offset far past the track's end", 3, 100000, 1, 1, 0, false},
      {"the track's last sector, cut to the track", 3, 149, 10, 0, 524, false},
      {"a stretch inside the track", 2, 100, 20, 0, 250, true},
      {"a track below the disc's", 0, 0, 10, 1, 0, false},
      {"a track above the disc's", 5, 0, 10, 1, 0, false},
      {"a track whose low byte names track 2", 258, 0, 10, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_CDAudioPlayTrack(2), 0);
    EXPECT_EQ(S_CDAudioPlaySectors(c.track, c.offset, c.count), c.result);
    if (c.result != 0) {
      // Refused before the head moves: it stays where the music stopped.
      EXPECT_FALSE(pc::CdAudioBusy());
      EXPECT_EQ(pc::CdCurrentSector(), 150u);
      EXPECT_EQ(CdAudio.play_state, kCdStopped);
      EXPECT_EQ(CdAudio.current_track, 2);
      continue;
    }
    EXPECT_EQ(pc::CdCurrentSector(), c.first_sector);
    EXPECT_EQ(CdAudio.play_state, kCdPlaying);
    EXPECT_EQ(CdAudio.current_track, c.track);
    pc::AdvanceTime(20 * kMs);
    EXPECT_EQ(pc::CdAudioBusy(), c.busy_after_20ms);
    if (!c.busy_after_20ms) {
      EXPECT_EQ(pc::CdCurrentSector(), CdAudio.track_start[c.track + 1]);
    }
  }
}

TEST_F(CdAudioTest, AStretchAfterTheDiscChangedIsMeasuredOnTheNewDisc) {
  Attach(GameDisc());
  S_CDAudioInit();
  pc::CdSetDoorOpen(true);
  ToNextActingPoll();
  ASSERT_EQ(CdAudio.disc_changed, 1);
  // Track 4 of the new disc runs 375 sectors from 225; the old one's ran 300.
  pc::CdInsertDisc(pc::LayOutDisc({Track(1, 0, true), Track(1, 10), Track(1, 20), Track(5, 30)}));
  EXPECT_EQ(S_CDAudioPlaySectors(4, 300, 10), 0);
  EXPECT_EQ(CdAudio.disc_changed, 0);
  EXPECT_EQ(pc::CdCurrentSector(), 525u);
}

TEST_F(CdAudioTest, TheDeviceStatusIsTheDrivesOrZeroWithoutACd) {
  CountDriveCalls();
  struct Case {
    const char* name;
    void (*set_up)();
    uint32_t status;
    bool asks_the_drive;
  };
  // Bits: 0x01 door open, 0x02 door unlocked, 0x10 plays audio, 0x800 no disc.
  const Case cases[] = {
      {"a disc in, idle", [] {}, 0x12, true},
      {"a disc playing", [] { S_CDAudioPlayTrack(2); }, 0x12, true},
      {"the door open", [] { pc::CdSetDoorOpen(true); }, 0x13, true},
      {"no disc in a closed drive",
       [] {
         pc::CdRemoveDisc();
         pc::CdSetDoorOpen(false);
       },
       0x812, true},
      {"the CD shut down", [] { S_CDAudioShutdown(); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach(GameDisc());
    ASSERT_EQ(S_CDAudioInit(), 0);
    c.set_up();
    drive_calls_ = 0;
    EXPECT_EQ(S_CDAudioDeviceStatus(), c.status);
    EXPECT_EQ(drive_calls_, c.asks_the_drive ? 1 : 0);
    S_CDAudioShutdown();
  }
  // A drive that had no disc at the start leaves the CD absent: nothing is asked.
  pc::CdRemoveDisc();
  pc::CdSetDoorOpen(false);
  S_CDAudioInit();
  ASSERT_EQ(CdAudio.present, 0);
  drive_calls_ = 0;
  EXPECT_EQ(S_CDAudioDeviceStatus(), 0u);
  EXPECT_EQ(drive_calls_, 0);
}

TEST_F(CdAudioTest, TheResumePositionIsWhereAStoppedTrackWouldGoOn) {
  Attach(GameDisc());
  S_CDAudioInit();
  EXPECT_EQ(S_CDAudioResumePosition(), 0u);  // nothing played yet
  S_CDAudioPlayTrack(4);
  pc::AdvanceTime(1000 * kMs);
  EXPECT_EQ(S_CDAudioResumePosition(), 0u);  // playing: nothing to resume
  S_CDAudioStop();
  EXPECT_EQ(S_CDAudioResumePosition(), 600u);
  S_CDAudioResume();
  pc::AdvanceTime(200 * kMs);
  S_CDAudioStop();
  EXPECT_EQ(S_CDAudioResumePosition(), 615u);
  S_CDAudioStop();  // a second stop forgets the place
  EXPECT_EQ(S_CDAudioResumePosition(), 0u);
  S_CDAudioShutdown();
  EXPECT_EQ(S_CDAudioResumePosition(), 0u);
}

TEST_F(CdAudioTest, VolumeReachesBothSidesOfTheSoundOutput) {
  Attach(GameDisc());
  S_CDAudioInit();
  S_CDAudioSetVolume(51);  // a fifth
  S_CDAudioPlayTrack(2);
  std::vector<AudioFrame> out(4096);
  pc::AdvanceTime(100 * kMs);
  const size_t n = pc::AudioRead(out);
  ASSERT_GT(n, 1000u);
  EXPECT_EQ(out[n - 1].left, 200);
  EXPECT_EQ(out[n - 1].right, 200);
}

TEST_F(CdAudioTest, UnusableTablesOfContentsCountAsNoDisc) {
  std::vector<pc::DiscTrack> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(Track(0, 5));
  pc::Disc descending = GameDisc();
  descending.tracks[2].startSector = 100;  // before track 2's 150
  pc::Disc empty_track = GameDisc();
  empty_track.tracks[2].startSector = empty_track.tracks[1].startSector;  // track 2 lasts 0
  struct Case {
    const char* name;
    pc::Disc disc;
  };
  Case cases[] = {{"highest track 100", pc::LayOutDisc(hundred)},
                  {"not ascending", descending},
                  {"a track of no length", empty_track}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach(std::move(c.disc));
    S_CDAudioInit();
    EXPECT_EQ(S_CDAudioReadTOC(), 1);
    for (uint32_t length : CdAudio.track_length) ASSERT_EQ(length, 0u);
    for (int track : {1, 2, 3, 99}) EXPECT_EQ(S_CDAudioPlayTrack(track), 1) << track;
    EXPECT_FALSE(pc::CdAudioBusy());
    S_CDAudioShutdown();
  }
}

}  // namespace
