#include "host/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/byte_writer.h"
#include "pc/faults.h"

namespace host {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kRiffSizeAt = 4;
constexpr uint32_t kDataSizeAt = 40;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = 4;

// The bytes that reached the file; fewer, with errno set, when a write failed.
size_t Put(int fd, const ByteWriter& w) {
  size_t done = 0;
  while (done < w.size()) {
    const ssize_t n = ::write(fd, w.bytes().data() + done, w.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

// The header's two sizes, for `dataBytes` of sound. Takes no memory: a signal handler calls it.
bool WriteSizes(int fd, uint32_t dataBytes) {
  const std::pair<uint32_t, uint32_t> sizes[] = {{kRiffSizeAt, kHeaderBytes - 8 + dataBytes},
                                                 {kDataSizeAt, dataBytes}};
  for (const auto& [offset, value] : sizes) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (::pwrite(fd, bytes, sizeof bytes, offset) != sizeof bytes) return false;
  }
  return true;
}

// Tests: "wav-header-full" is a disk that is full when the header is rewritten in place,
// which no file size limit can make fail.
bool PutSizes(int fd, uint32_t dataBytes) {
  if (pc::FaultActive("wav-header-full")) {
    errno = ENOSPC;
    return false;
  }
  return WriteSizes(fd, dataBytes);
}

// The header of a file of no sound yet.
ByteWriter Header() {
  ByteWriter w;
  w.Text("RIFF");
  w.U32(kHeaderBytes - 8);
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(kChannels);
  w.U32(pc::kAudioRate);
  w.U32(pc::kAudioRate * kBytesPerFrame);
  w.U16(kBytesPerFrame);
  w.U16(16);
  w.Text("data");
  w.U32(0);
  return w;
}

}  // namespace

WavFile::~WavFile() {
  Close();
}

bool WavFile::Open(const std::filesystem::path& path, std::string* why) {
  Close();
  DraftFailure failure;
  const bool fresh = FindWritePlace(path, &place_, &failure);
  // A stream: the sound goes into it as it comes, whatever it held.
  const bool stream = !fresh && failure.step == DraftFailure::Step::kLook &&
                      (place_.descriptor || S_ISCHR(failure.found) || S_ISBLK(failure.found) ||
                       S_ISFIFO(failure.found) || S_ISSOCK(failure.found));
  if (fresh) {
    fd_ = draft_.Make(place_);
  } else if (stream) {
    // The system's own link to a descriptor is followed as the system follows it; anything
    // else put at the name since it was looked at is not.
    fd_ = ::openat(place_.folder.get(), place_.name.c_str(),
                   O_WRONLY | O_CLOEXEC | (place_.descriptor ? 0 : O_NOFOLLOW));
  } else {
    if (why) {
      *why = failure.link != DraftFailure::Link::kNone
                 ? RefusedLinkWords(failure.link, place_.shown)
                 : std::strerror(failure.error);
    }
    place_ = {};
    errno = failure.error;
    return false;
  }
  if (fd_ < 0) {
    const int error = errno;
    if (why) *why = std::strerror(error);
    place_ = {};
    errno = error;
    return false;
  }
  placed_ = !fresh;
  regular_ = ::fstat(fd_, &file_) == 0 && S_ISREG(file_.st_mode);
  dataBytes_ = 0;
  headerDataBytes_ = 0;
  full_ = false;
  writeError_ = 0;
  closeError_ = 0;
  if (stream && regular_) {
    // A file behind a descriptor's name (/dev/stdout > out.wav) is not ours to put aside: one
    // that holds something already is refused, as the sound would overwrite it from its start;
    // an empty one (the shell's new file) takes the header at the first sound, so that a run
    // that ends before it leaves the file as it was.
    if (file_.st_size != 0) {
      if (why) {
        *why = "it names an open descriptor of a file that holds " +
               std::to_string(file_.st_size) + " bytes already, which the sound would overwrite";
      }
      ::close(fd_);
      fd_ = -1;
      place_ = {};
      errno = EEXIST;
      return false;
    }
    placed_ = false;
    wholeFrameBytes_ = 0;
    return true;
  }
  const ByteWriter w = Header();
  if (Put(fd_, w) == w.size()) {
    wholeFrameBytes_ = 0;
    if (regular_ && placed_) headerFd_ = fd_;
    return true;
  }
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  // Only the draft was written: the earlier file was never touched.
  draft_.Drop();
  place_ = {};
  if (why) *why = std::strerror(error);
  errno = error;
  return false;
}

bool WavFile::Append(std::span<const pc::AudioFrame> frames) {
  if (fd_ < 0 || writeError_ != 0 || full_) return false;
  // The first sound: the file takes its name, or the empty file behind a descriptor its header,
  // and from now on grows there.
  if (!placed_ && !frames.empty()) {
    const bool placed = draft_.IsMade() ? draft_.Place() : Put(fd_, Header()) == kHeaderBytes;
    if (!placed) {
      writeError_ = errno;
      return false;
    }
    placed_ = true;
    if (regular_) headerFd_ = fd_;
  }
  // A RIFF file cannot pass 4 GB: the sound stops where the sizes would wrap.
  const uint64_t room = (maxDataBytes_ - dataBytes_) / kBytesPerFrame;
  const bool fits = frames.size() <= room;
  if (!fits) frames = frames.first(room);
  ByteWriter w;
  for (const pc::AudioFrame& f : frames) {
    w.I16(f.left);
    w.I16(f.right);
  }
  const size_t written = Put(fd_, w);
  dataBytes_ += static_cast<uint32_t>(written);
  // Counted only once the write is over: one a signal met half way counts for nothing.
  wholeFrameBytes_ = dataBytes_ - dataBytes_ % kBytesPerFrame;
  if (written != w.size()) {
    writeError_ = errno;
    return false;
  }
  // A run killed outright never closes the file: its header is kept up to date a second of
  // sound at a time, so the file plays up to there. A pipe or device has no header to fix.
  if (regular_ && dataBytes_ - headerDataBytes_ >= kHeaderUpdateBytes) {
    if (!PutSizes(fd_, dataBytes_)) {
      writeError_ = errno;
      return false;
    }
    headerDataBytes_ = dataBytes_;
  }
  full_ = !fits;
  return fits;
}

double WavFile::seconds() const {
  return static_cast<double>(dataBytes_ / kBytesPerFrame) / pc::kAudioRate;
}

void WavFile::MakeHeaderTrueAtOnce() const {
  const int fd = headerFd_;
  if (fd < 0) return;
  const uint32_t bytes = wholeFrameBytes_;
  // What follows the last frame counted (part of a frame, a write met half way) goes; the
  // header says the frames before it whether or not that can be done.
  [[maybe_unused]] const int cut = ::ftruncate(fd, kHeaderBytes + bytes);
  WriteSizes(fd, bytes);
}

WavFile::Closing WavFile::Close() {
  if (fd_ < 0) return Closing::Whole;
  headerFd_ = -1;
  if (!placed_) {
    // No sound came: the draft goes, and what was at the name stays as it was.
    ::close(fd_);
    fd_ = -1;
    draft_.Drop();
    place_ = {};
    return Closing::Whole;
  }
  // A write that failed part way may have left part of a frame: the file ends at the last
  // whole one.
  dataBytes_ -= dataBytes_ % kBytesPerFrame;
  // A pipe or device has no header to fix: its reader took the sound as it came.
  bool finished =
      !regular_ || (::ftruncate(fd_, kHeaderBytes + dataBytes_) == 0 && PutSizes(fd_, dataBytes_));
  if (!finished) closeError_ = errno;
  if (::close(fd_) != 0 && finished) {
    finished = false;
    closeError_ = errno;
  }
  fd_ = -1;
  // Only the file the run wrote is removed, where it still has the name: never a link, and never
  // a file behind a descriptor's name, which is the system's own link and not the file.
  const bool removed = !finished && RemoveIfStill(place_.folder.get(), place_.name, file_);
  place_ = {};
  if (finished) return Closing::Whole;
  return removed ? Closing::Removed : Closing::NotRemoved;
}

}  // namespace host
