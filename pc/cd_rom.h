// The CD-ROM extensions behind INT 2Fh and one CD drive with a virtual disc.
//   AX=1500h installation check: BX = number of CD drives, CX = the first one's number
//            (0 = A:); BX = 0 without a drive or with the fault "no-cd".
//   AX=1510h send a device request: CX = drive, ES:BX = the request header in
//            conventional memory. Commands: 3 IOCTL input (06h device status, 09h media
//            changed, 0Ah audio disk information, 0Bh audio track information, 0Ch audio
//            status), 0Ch IOCTL output (03h audio channel control), 83h seek, 84h play
//            audio, 85h stop audio, 88h resume audio. The status word at offset 3 gets
//            0x100 (done), plus 0x200 (busy) while audio plays, or 0x8100 plus an
//            error code: 2 not ready (door open or no disc), 3 unknown command, 8 sector not
//            found, 0Ch general failure.
// The disc turns at 75 sectors a second of machine time; a playing track goes into the
// machine's sound output through the drive's audio channels. Tests script the door and
// the disc; the host loads a disc from a folder of WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/audio_out.h"

namespace pc {

constexpr uint32_t kCdSectorsPerSecond = 75;
constexpr uint8_t kCdDriveNumber = 3;   // D:
constexpr uint8_t kCdDataTrack = 0x40;  // track control bit

// Where a WAV image keeps its PCM samples, as its chunk headers say.
struct WavLayout {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
  uint64_t statedBytes = 0;  // as the data chunk gives it: more than dataBytes in a cut file

  uint64_t FrameBytes() const { return channels * (bits / 8u); }
  uint64_t Frames() const { return dataBytes / FrameBytes(); }
};

// A track's WAV file and where its samples lay when the disc went in.
struct TrackFile {
  std::filesystem::path path;
  WavLayout layout;
};

struct DiscTrack {
  uint32_t startSector = 0;  // sector number; its Red Book address is 150 sectors on
  bool data = false;
  uint32_t rate = 44100;          // of `audio`
  std::vector<AudioFrame> audio;  // what an audio track sounds like
  // A track from a file holds only where its samples are until it is first played: then
  // they are read into `audio` and the file is forgotten.
  std::optional<TrackFile> file;

  uint64_t FrameCount() const { return file ? file->layout.Frames() : audio.size(); }
};

struct Disc {
  uint8_t firstTrack = 1;
  std::vector<DiscTrack> tracks;  // first track, first track + 1, ...
  uint32_t leadOutSector = 0;
};

// Lays the tracks out back to back from sector 0, each as long as its audio (at least
// one sector), and puts the lead-out after the last.
Disc LayOutDisc(std::vector<DiscTrack> tracks);

// A disc from a folder holding "track01.wav", "track02.wav", ... (consecutive up to the
// first number missing; 16-bit or 8-bit PCM, plain or in the extensible header, mono or
// stereo, any rate). Track 1 is the game's data track: only its length counts. A file
// that cannot be read or is not such a WAV becomes a silent data track of one sector, and
// `warnings` gets a line naming it and why; so do an audio track whose samples end before
// its header says and a missing number with track files after it, which the disc leaves
// out. Nothing, with `error` set to the file and the reason, when track01.wav cannot be
// opened. Each file's header and length are judged here; its samples are read when the
// track is first played (ReadTrackSamples).
std::optional<Disc> LoadDiscFolder(const std::filesystem::path& folder, std::string& error,
                                   std::vector<std::string>& warnings);

// The PCM frames of a WAV image, or nothing with `error` set.
struct WavSound {
  uint32_t rate = 0;
  std::vector<AudioFrame> frames;
};
std::optional<WavSound> ReadWav(std::span<const uint8_t> bytes, std::string& error);

// Reads the samples of a track that still has only its file, once. A file whose samples
// are no longer of the same format where they were found when the disc went in leaves
// the track silent; one that grew gives no more than the frames laid out for it. Gives
// a line naming the file, what went wrong and what the track does, or nothing when it read
// as it was found; so does a track that there is not memory enough to hold (or the fault
// "cd-track-memory"), which stays silent too.
std::string ReadTrackSamples(DiscTrack& track);

// The INT 2Fh service. A drive exists only after CdAttachDrive.
void InstallCdRom();
void CdAttachDrive();
// Where the drive says what went wrong with a track file when the track is first heard
// (ReadTrackSamples' line); nowhere until set.
void CdSetWarningSink(std::function<void(const std::string&)> sink);
// Closes the door on `disc` (replacing any disc); the drive reports a media change.
void CdInsertDisc(Disc disc);
// Opening stops the audio and keeps the disc; closing reports a media change.
void CdSetDoorOpen(bool open);
void CdRemoveDisc();

bool CdAudioBusy();
// The sector under the head while audio plays.
uint32_t CdCurrentSector();

}  // namespace pc
