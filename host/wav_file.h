// A WAV file that grows as the sound output is drained: 16-bit stereo PCM at the output
// rate. The sizes in the header are filled in when it is closed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>

#include "pc/audio_out.h"

namespace host {

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile();

  bool Open(const std::filesystem::path& path);
  bool Append(std::span<const pc::AudioFrame> frames);
  // Completes the header; false when any write failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  uint32_t dataBytes_ = 0;
  bool ok_ = true;
};

}  // namespace host
