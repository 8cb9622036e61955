// CD audio: the game's music from the disc's audio tracks, played by the drive through the
// CD-ROM extensions. Polled once per game frame to replay a finished track and to re-read
// the disc after the door was opened.
#pragma once

#include <cstdint>

constexpr int kCdTableSize = 101;  // indexed by track number

constexpr uint16_t kCdStatusDone = 0x100;
constexpr uint16_t kCdStatusBusy = 0x200;
constexpr uint16_t kCdStatusError = 0x8000;

constexpr uint8_t kCdDataTrack = 0x40;  // bit of a track's control byte

// Play states.
constexpr int16_t kCdStopped = 0;
constexpr int16_t kCdPlaying = 1;
constexpr int16_t kCdReplayDue = 2;  // the track ended and was sought back to its start

struct CdAudioState {
  uint8_t present = 0;
  uint8_t drive = 0;
  uint16_t buffer_segment = 0;
  uint16_t buffer_selector = 0;
  uint16_t last_status = 0;
  uint32_t device_status = 0;
  uint8_t disc_changed = 0;
  int16_t play_state = kCdStopped;
  int16_t poll_counter = 0;
  int16_t current_track = 0;
  uint8_t lowest_track = 0;
  uint8_t highest_track = 0;
  uint32_t track_start[kCdTableSize] = {};   // sector numbers
  uint32_t track_length[kCdTableSize] = {};  // sectors
};
extern CdAudioState CdAudio;

// 1 when no CD drive is installed, else 0.
int32_t S_CDAudioInit();
void S_CDAudioShutdown();
// Sends one request (its first `bytes` bytes) and returns its status word.
uint16_t S_CDAudioRequest(uint8_t* request, int bytes);
// 0, or 1 when a request failed or the disc's table of contents cannot be used.
int32_t S_CDAudioReadTOC();
// Sector number of a Red Book address (frame in byte 0, second in byte 1, minute in byte 2).
uint32_t MSFToSector(uint32_t address);
// 0 when playing, 1 on failure.
int32_t S_CDAudioPlayTrack(int32_t track);
void S_CDAudioStop();
void S_CDAudioResume();
void S_CDAudioSetVolume(uint8_t volume);
void S_CDAudioPoll();

// Offered beside the music; the game itself does not call them.
// The drive's 32-bit device status (bit 0 door open, bit 11 no disc), or 0 when the drive
// does not answer or there is no CD.
uint32_t S_CDAudioDeviceStatus();
// Plays `count` sectors of an audio track from `offset` sectors into it, as far as the track
// goes, and makes it the current track as a play of the whole track would. 1 for a track
// that is not on the disc, a data track, an offset at or past the track's end, or a play
// the drive refuses; 0 when playing, and when there is no CD.
int32_t S_CDAudioPlaySectors(int32_t track, uint32_t offset, uint32_t count);
// The sector a resume would play from, or 0 when there is nothing to resume.
uint32_t S_CDAudioResumePosition();
