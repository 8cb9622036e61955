// A WAV file that grows as the sound output is drained: 16-bit stereo PCM at the output
// rate. The sizes in the header are filled in when it is closed, from the bytes that really
// reached the file: on a disk that fills, the sound stops where the first write failed and
// the file keeps what it holds, in whole frames, under a header that says so. While the
// file grows its header is brought up to date after every second of sound, so a file never
// closed (its program killed) plays up to the last such second; a program that ends at once
// from a signal handler makes it true to the last frame first.
// Where the file goes is found as a whole file's place is (FindWritePlace): a link another user
// left in a shared folder is not followed. The header is written first into a draft beside the
// name (Draft), which takes the name, and the mode, owner and group of a file it replaces, at
// the first sound; from then on the file grows in place. A run that ends before its first sound
// leaves what was at the name as it was (nothing, where nothing was), its draft taken away, and
// a failure removes only a file the run made, never a link and never a file it has not yet
// replaced. A pipe, a device, or the system's own name of an open descriptor (/dev/stdout) is
// opened as the system opens it, and the sound streamed into it. A descriptor's name that leads
// to a file is taken only where that file is empty (the shell's new file), which takes the
// header at the first sound; one that holds something is refused, left as it was.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/draft_file.h"
#include "pc/audio_out.h"

namespace host {

class WavFile {
 public:
  // How Close left the file.
  enum class Closing {
    Whole,       // its header matches the sound it holds
    Removed,     // the header could not be finished, so the file is gone
    NotRemoved,  // the header could not be finished, nor the file removed
  };

  // The most sound data a RIFF file's 32-bit sizes can count, in whole frames.
  static constexpr uint32_t kMaxDataBytes = (UINT32_MAX - 44) / 4 * 4;
  // The header is brought up to date each time this much more sound (a second) is written.
  static constexpr uint32_t kHeaderUpdateBytes = pc::kAudioRate * 4;

  explicit WavFile(uint32_t maxDataBytes = kMaxDataBytes) : maxDataBytes_(maxDataBytes) {}
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile();

  // False, with errno set and the reason in words in `why` when given, when the file cannot
  // be made or its header written; its draft is then gone.
  bool Open(const std::filesystem::path& path, std::string* why = nullptr);
  // False when the frames could not all be written, for a failed write (of the sound or of
  // the header's update), a draft that could not take its name, or because the file is full
  // (the frames up to its end are written): from then on, nothing more is written.
  bool Append(std::span<const pc::AudioFrame> frames);
  Closing Close();
  bool IsOpen() const { return fd_ >= 0; }
  // For a program about to end at once: the header's sizes are made to say the whole frames
  // that have reached the file, and anything after them is cut off. Safe in a signal handler,
  // on any thread.
  void MakeHeaderTrueAtOnce() const;

  // The system's error number of the failed write, or of the header at Close; 0 for none.
  int writeError() const { return writeError_; }
  // The file holds all the sound it can: no write failed, the rest was left out.
  bool full() const { return full_; }
  int closeError() const { return closeError_; }
  // Seconds of sound in the file.
  double seconds() const;

 private:
  WritePlace place_;
  Draft draft_;  // after the place it is made in, so that it goes first
  int fd_ = -1;
  // Only a regular file has a header to put right; a device such as /dev/null has not.
  bool regular_ = false;
  // The sound has its place: the draft has taken the name, or the empty file behind a
  // descriptor's name has its header (both at the first sound); a pipe or a device from the start.
  bool placed_ = false;
  struct stat file_ {};  // the file's device and inode, for its removal
  uint32_t maxDataBytes_;
  uint32_t dataBytes_ = 0;
  uint32_t headerDataBytes_ = 0;  // the sound the header gives, until it is closed
  bool full_ = false;
  int writeError_ = 0;
  int closeError_ = 0;
  // What MakeHeaderTrueAtOnce reads: the file while its header can be made true (one of our
  // own, open), or -1, and the bytes of the whole frames counted in it so far.
  std::atomic<int> headerFd_{-1};
  std::atomic<uint32_t> wholeFrameBytes_{0};
  static_assert(std::atomic<uint32_t>::is_always_lock_free);
};

}  // namespace host
