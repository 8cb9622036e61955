#include "host/wav_file.h"

#include "base/byte_writer.h"

namespace host {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kRiffSizeAt = 4;
constexpr uint32_t kDataSizeAt = 40;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBytesPerFrame = 4;

bool Put(std::FILE* file, const ByteWriter& w) {
  return std::fwrite(w.bytes().data(), 1, w.size(), file) == w.size();
}

}  // namespace

WavFile::~WavFile() {
  Close();
}

bool WavFile::Open(const std::filesystem::path& path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  dataBytes_ = 0;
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
  ok_ = Put(file_, w);
  return ok_;
}

bool WavFile::Append(std::span<const pc::AudioFrame> frames) {
  if (!file_) return false;
  // A RIFF file cannot pass 4 GB; stop taking sound before the sizes would wrap.
  const uint64_t room = (uint64_t{UINT32_MAX} - kHeaderBytes - dataBytes_) / kBytesPerFrame;
  if (frames.size() > room) frames = frames.first(room);
  ByteWriter w;
  for (const pc::AudioFrame& f : frames) {
    w.I16(f.left);
    w.I16(f.right);
  }
  ok_ = Put(file_, w) && ok_;
  dataBytes_ += static_cast<uint32_t>(w.size());
  return ok_;
}

bool WavFile::Close() {
  if (!file_) return ok_;
  ByteWriter riff, data;
  riff.U32(kHeaderBytes - 8 + dataBytes_);
  data.U32(dataBytes_);
  ok_ = std::fseek(file_, kRiffSizeAt, SEEK_SET) == 0 && Put(file_, riff) && ok_;
  ok_ = std::fseek(file_, kDataSizeAt, SEEK_SET) == 0 && Put(file_, data) && ok_;
  ok_ = std::fclose(file_) == 0 && ok_;
  file_ = nullptr;
  return ok_;
}

}  // namespace host
