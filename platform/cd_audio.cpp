/*
 * Plays CD music by sending device requests to the CD-ROM extensions through INT 2Fh. The requests
 * are prepared once, and S_CDAudioRequest carries each one through a conventional-memory buffer
 * and back, leaving the answer in the same array. S_CDAudioInit must come first: it allocates that
 * buffer and sets the present flag, without which the playback calls do nothing. S_CDAudioPoll
 * then has to be called regularly, since it notices an opened door or a finished track and starts
 * the music again.
 */
#include "platform/cd_audio.h"

#include <algorithm>
#include <cstring>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/scheduler.h"

CdAudioState CdAudio;

namespace {

constexpr int kBufferBytes = 800;
constexpr int kControlOffset = 26;  // every control block sits here in the transfer buffer
// Counted in calls of S_CDAudioPoll, not in time.
constexpr int kPollInterval = 120;
constexpr int kMediaChangeTries = 6;
constexpr uint32_t kDoorOpen = 0x0001;

// The device requests, each a header followed by its control block, set up at start.
struct Requests {
  // Each size is part of the protocol: Send copies the whole array, and Ioctl takes the control
  // block's length from it, here 33 - 26 = 7 bytes.
  uint8_t disk_info[33];
  uint8_t track_info[33];
  uint8_t seek[24];
  uint8_t play[22];
  uint8_t stop[13];
  uint8_t resume[13];
  uint8_t device_status[31];
  uint8_t media_changed[28];
  uint8_t audio_status[37];
  uint8_t channels[35];
};
Requests requests;

// Stores byte by byte, low byte first, so fields at odd offsets need no alignment.
void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
// fit a signed int.
uint32_t Get32(const uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

template <size_t N>
void Header(uint8_t (&request)[N], uint8_t length, uint8_t command) {
  // Clearing first makes every field that is not set later go out as zero.
  std::memset(request, 0, N);
  request[0] = length;
  request[2] = command;
}

// An IOCTL request: the transfer address points at the control block in the buffer.
template <size_t N>
void Ioctl(uint8_t (&request)[N], uint8_t length, uint8_t command, uint8_t code) {
  Header(request, length, command);
  Put16(request + 14, kControlOffset);
  Put16(request + 16, CdAudio.buffer_segment);
  Put16(request + 18, static_cast<uint16_t>(N - kControlOffset));
  request[kControlOffset] = code;
}

// Needs buffer_segment, which Ioctl writes into the transfer addresses, so it runs only after the
// buffer is allocated.
void SetUpRequests() {
  Ioctl(requests.disk_info, 26, 0x03, 0x0A);
  Ioctl(requests.track_info, 26, 0x03, 0x0B);
  Header(requests.seek, 24, 0x83);
  Header(requests.play, 22, 0x84);
  Header(requests.stop, 13, 0x85);
  Header(requests.resume, 13, 0x88);
  Ioctl(requests.device_status, 26, 0x03, 0x06);
  Ioctl(requests.media_changed, 26, 0x03, 0x09);
  Ioctl(requests.audio_status, 26, 0x03, 0x0C);
  Ioctl(requests.channels, 28, 0x0C, 0x03);
  // Each output channel takes the input of the same number; the byte after each number is its
  // volume, filled in by S_CDAudioSetVolume.
  for (int i = 0; i < 4; ++i)
    requests.channels[kControlOffset + 1 + 2 * i] = static_cast<uint8_t>(i);
}

template <size_t N>
uint16_t Send(uint8_t (&request)[N]) {
  return S_CDAudioRequest(request, N);
}

void Wait1000Ms() {
  pc::WaitUntil(pc::Now() + 1'000'000'000);
}

// Takes only a plain done status; with the busy or error bit set, the previous device_status
// stays.
void ReadDeviceStatus() {
  if (Send(requests.device_status) == kCdStatusDone) {
    CdAudio.device_status = Get32(requests.device_status + kControlOffset + 1);
  }
}

// The queries offered beside the music take an answer while audio plays too, when every
// status carries the busy bit.
bool Answered(uint16_t status) {
  // Busy is left out of the mask, so done with busy passes, while done with error does not.
  return (status & (kCdStatusError | kCdStatusDone)) == kCdStatusDone;
}

// A table of contents that could not be used: no track is in range, so music is silent.
int32_t NoDisc() {
  std::memset(CdAudio.track_start, 0, sizeof CdAudio.track_start);
  std::memset(CdAudio.track_length, 0, sizeof CdAudio.track_length);
  CdAudio.lowest_track = 1;
  CdAudio.highest_track = 0;
  return 1;
}

// Re-reads a changed disc first; then whether `track` is one of the disc's tracks.
bool TrackOnDisc(int32_t track) {
  if (CdAudio.disc_changed) {
    Send(requests.media_changed);
    S_CDAudioReadTOC();
    // last_status belongs to the last request the read sent. If that failed, the flag stays set
    // and the next play tries again.
    if (CdAudio.last_status == kCdStatusDone) CdAudio.disc_changed = 0;
  }
  return track >= CdAudio.lowest_track && track <= CdAudio.highest_track;
}

bool IsDataTrack(int32_t track) {
  requests.track_info[kControlOffset + 1] = static_cast<uint8_t>(track);
  if (Send(requests.track_info) != kCdStatusDone) return true;  // nothing to trust it with
  return (requests.track_info[kControlOffset + 6] & kCdDataTrack) != 0;
}

// 1 when the drive could not seek there.
int32_t SeekTo(uint32_t sector) {
  // Zero selects logical sector addressing, the form MSFToSector gives. It is set before every
  // send because the driver's copy of the request overwrites this one.
  requests.seek[13] = 0;
  Put32(requests.seek + 20, sector);
  return Send(requests.seek) == kCdStatusDone ? 0 : 1;
}

uint16_t Play(uint32_t sector, uint32_t count) {
  requests.play[13] = 0;
  Put32(requests.play + 14, sector);
  Put32(requests.play + 18, count);
  return Send(requests.play);
}

// Seeks and plays; only a track that plays becomes the current one, which the poll restarts.
int32_t StartMusic(int32_t track, uint32_t sector, uint32_t count) {
  if (SeekTo(sector)) return 1;
  // A play that has started shows as busy, so the done bit alone does not count as success.
  if (!(Play(sector, count) & kCdStatusBusy)) return 1;
  CdAudio.current_track = static_cast<int16_t>(track);
  CdAudio.play_state = kCdPlaying;
  return 0;
}

}  // namespace

// Converts a packed minute, second and frame address to a logical sector, at 75 frames a second
// and less the 150 frames before sector 0. For 0x00030A14, 3:10 and 20 frames, that is 13500 + 750
// + 20 - 150 = 14120. Addresses within the first two seconds give 0.
uint32_t MSFToSector(uint32_t address) {
  if (address == 0) return 0;
  const int32_t sector = static_cast<int32_t>(((address >> 16) & 0xFF) * 4500 +
                                              ((address >> 8) & 0xFF) * 75 + (address & 0xFF)) -
                         150;
  return sector < 0 ? 0 : static_cast<uint32_t>(sector);
}

uint16_t S_CDAudioRequest(uint8_t* request, int bytes) {
  const uint32_t buffer = pc::RealToLinear(CdAudio.buffer_segment, 0);
  // Clears the status of the previous send, so an old answer cannot pass for a new one.
  Put16(request + 3, 0);
  // The real-mode driver can only reach conventional memory, so the request travels through the
  // buffer, which must already be allocated.
  std::memcpy(pc::Linear(buffer, bytes), request, bytes);
  pc::RealModeCall call;
  call.eax = 0x1510;
  call.ecx = CdAudio.drive;
  call.es = CdAudio.buffer_segment;
  call.ebx = 0;
  pc::DpmiSimulateRealModeInterrupt(0x2F, call);
  // Brings back the status and the control block's answers, and with them any other field the
  // driver changed.
  std::memcpy(request, pc::Linear(buffer, bytes), bytes);
  CdAudio.last_status = static_cast<uint16_t>(request[3] | request[4] << 8);
  return CdAudio.last_status;
}

int32_t S_CDAudioReadTOC() {
  // A failure here leaves the old track tables and range untouched.
  if (Send(requests.disk_info) != kCdStatusDone) return 1;
  const uint8_t* info = requests.disk_info + kControlOffset;
  const uint8_t lowest = info[1];
  const uint8_t highest = info[2];
  const uint32_t lead_out = Get32(info + 3);
  std::memset(CdAudio.track_start, 0, sizeof CdAudio.track_start);
  std::memset(CdAudio.track_length, 0, sizeof CdAudio.track_length);
  // The tables end at track 100, whose entry holds the lead-out of a 99-track disc.
  if (highest >= kCdTableSize - 1) return NoDisc();
  CdAudio.lowest_track = lowest;
  CdAudio.highest_track = highest;
  for (int track = lowest; track <= highest; ++track) {
    requests.track_info[kControlOffset + 1] = static_cast<uint8_t>(track);
    if (Send(requests.track_info) != kCdStatusDone) return 1;
    CdAudio.track_start[track] = MSFToSector(Get32(requests.track_info + kControlOffset + 2));
  }
  // The lead-out stands in as one more track start, so the last track is measured like the others.
  // With starts 0 and 15000 and lead-out 40000, the lengths are 15000 and 25000. The entry is
  // cleared again afterwards.
  CdAudio.track_start[highest + 1] = MSFToSector(lead_out);
  for (int track = lowest; track <= highest; ++track) {
    // A disc whose tracks do not ascend to the lead-out cannot be measured.
    if (CdAudio.track_start[track + 1] <= CdAudio.track_start[track]) return NoDisc();
    CdAudio.track_length[track] = CdAudio.track_start[track + 1] - CdAudio.track_start[track];
  }
  CdAudio.track_start[highest + 1] = 0;
  return 0;
}

int32_t S_CDAudioInit() {
  pc::Regs r;
  r.eax = 0x0100;
  // DPMI counts DOS memory in 16-byte paragraphs: 800 / 16 = 50.
  r.ebx = kBufferBytes / 16;
  pc::Int386(0x31, r);
  // Without its buffer the requests would land on whatever lies at the error code's
  // segment, so a failed allocation counts as no drive.
  if (r.cflag) {
    CdAudio.present = 0;
    return 1;
  }
  CdAudio.buffer_segment = static_cast<uint16_t>(r.eax);
  CdAudio.buffer_selector = static_cast<uint16_t>(r.edx);

  pc::RealModeCall check;
  check.eax = 0x1500;
  // The drive count comes back in BX, so starting from zero makes an unanswered call read as no
  // drives.
  check.ebx = 0;
  pc::DpmiSimulateRealModeInterrupt(0x2F, check);
  if ((check.ebx & 0xFFFF) == 0) {
    CdAudio.present = 0;
    return 1;
  }
  CdAudio.drive = static_cast<uint8_t>(check.ecx);
  SetUpRequests();
  CdAudio.present = 1;

  Send(requests.stop);
  CdAudio.play_state = kCdStopped;
  bool answered = false;
  // Gives a drive that is still starting up as many as six tries, with a second's wait after each
  // failure.
  for (int i = 0; i < kMediaChangeTries && !answered; ++i) {
    answered = Send(requests.media_changed) == kCdStatusDone;
    if (!answered) Wait1000Ms();
  }
  // A drive that never answers still returns 0; only the cleared present flag tells the caller
  // that there will be no music.
  if (!answered) {
    CdAudio.disc_changed = 1;
    CdAudio.present = 0;
    return 0;
  }
  ReadDeviceStatus();
  S_CDAudioReadTOC();
  return 0;
}

void S_CDAudioShutdown() {
  if (!CdAudio.present) return;
  Send(requests.stop);
  CdAudio.play_state = kCdStopped;
  if (CdAudio.buffer_selector) {
    pc::Regs r;
    // DPMI frees the block by its selector, not its segment; zeroing both keeps the freed buffer
    // from being used again.
    r.eax = 0x0101;
    r.edx = CdAudio.buffer_selector;
    pc::Int386(0x31, r);
    CdAudio.buffer_selector = 0;
    CdAudio.buffer_segment = 0;
  }
  CdAudio.present = 0;
}

// Without a drive this returns 0, so missing music is no error to the caller. The old track stops
// even when the new one is then refused with 1.
int32_t S_CDAudioPlayTrack(int32_t track) {
  if (!CdAudio.present) return 0;
  S_CDAudioStop();
  if (!TrackOnDisc(track)) return 1;
  return StartMusic(track, CdAudio.track_start[track], CdAudio.track_length[track]);
}

int32_t S_CDAudioPlaySectors(int32_t track, uint32_t offset, uint32_t count) {
  if (!CdAudio.present) return 0;
  S_CDAudioStop();
  if (!TrackOnDisc(track) || IsDataTrack(track)) return 1;
  const uint32_t length = CdAudio.track_length[track];
  // Also keeps length - offset from wrapping below. With length 15000, offset 14000 and count
  // 5000, 1000 sectors play.
  if (offset >= length) return 1;
  // The play stays within its track: a longer count would run on into the next one.
  return StartMusic(track, CdAudio.track_start[track] + offset, std::min(count, length - offset));
}

// Zero means no drive or no answer; the stored device_status is not changed.
uint32_t S_CDAudioDeviceStatus() {
  if (!CdAudio.present || !Answered(Send(requests.device_status))) return 0;
  return Get32(requests.device_status + kControlOffset + 1);
}

uint32_t S_CDAudioResumePosition() {
  if (!CdAudio.present || !Answered(Send(requests.audio_status))) return 0;
  // Returned as the driver packs it, without conversion to a sector.
  return Get32(requests.audio_status + kControlOffset + 3);
}

void S_CDAudioStop() {
  if (!CdAudio.present) return;
  Send(requests.stop);
  CdAudio.play_state = kCdStopped;
}

void S_CDAudioResume() {
  if (!CdAudio.present) return;
  Send(requests.resume);
  // Set whatever the drive answers; if it stays idle, the poll makes the current track due for
  // replay.
  CdAudio.play_state = kCdPlaying;
}

void S_CDAudioSetVolume(uint8_t volume) {
  if (!CdAudio.present) return;
  for (int i = 0; i < 4; ++i) requests.channels[kControlOffset + 2 + 2 * i] = volume;
  Send(requests.channels);
}

// Does its work on every 120th call. A finished track takes two rounds: the first seeks to its
// start and marks the replay due, the second plays it. The replay covers the whole track, even if
// only some of its sectors were asked for.
void S_CDAudioPoll() {
  if (!CdAudio.present) return;
  if (++CdAudio.poll_counter < kPollInterval) return;
  CdAudio.poll_counter = 0;
  if (CdAudio.play_state == kCdReplayDue) {
    Play(CdAudio.track_start[CdAudio.current_track], CdAudio.track_length[CdAudio.current_track]);
    CdAudio.play_state = kCdPlaying;
    return;
  }
  ReadDeviceStatus();
  // Nothing more is tried while the door is open; the flag makes a later round read the new disc.
  if (CdAudio.device_status & kDoorOpen) {
    CdAudio.disc_changed = 1;
    return;
  }
  if (CdAudio.disc_changed) {
    Send(requests.media_changed);
    S_CDAudioReadTOC();
    // Cleared before the play, so TrackOnDisc does not read the contents a second time.
    CdAudio.disc_changed = 0;
    S_CDAudioPlayTrack(CdAudio.current_track);
    return;
  }
  if (Send(requests.audio_status) & kCdStatusBusy) return;
  if (CdAudio.play_state != kCdStopped) {
    if (TrackOnDisc(CdAudio.current_track)) SeekTo(CdAudio.track_start[CdAudio.current_track]);
    CdAudio.play_state = kCdReplayDue;
  }
}
