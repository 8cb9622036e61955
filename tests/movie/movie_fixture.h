// Movies made by our writer for the movie tests: frames that carry their own number, and a
// sound part that continues one counting signal across the whole movie, so that every byte
// a consumer hands on can be traced back to its place in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/drives.h"
#include "tests/support/temp_dir.h"
#include "tools/movie_writer.h"

namespace moviefixture {

// Never zero, so that silence can be told from the signal.
inline uint8_t SignalByte(int64_t i) {
  return static_cast<uint8_t>(1 + (i + i / 251) % 253);
}

struct Shape {
  int32_t chunks = 3;
  int32_t framesPerChunk = 4;
  int32_t frameBytes = 100;      // coded frame bytes after the record header
  int32_t soundBytes = 500;      // per chunk
  int32_t emptySoundChunk = -1;  // a chunk without sound
};

inline tools::MovieDescription MakeMovie(const Shape& shape) {
  tools::MovieDescription movie;
  movie.framesPerChunk = shape.framesPerChunk;
  int32_t frame = 0;
  int64_t sound = 0;
  for (int32_t k = 0; k < shape.chunks; ++k) {
    tools::MovieChunk chunk;
    for (int32_t f = 0; f < shape.framesPerChunk; ++f, ++frame) {
      tools::MovieFrame record;
      record.data.resize(static_cast<size_t>(shape.frameBytes), static_cast<uint8_t>(frame));
      for (int i = 0; i < 4; ++i) record.data[i] = static_cast<uint8_t>(frame >> (8 * i));
      chunk.frames.push_back(record);
    }
    if (k != shape.emptySoundChunk) {
      for (int32_t i = 0; i < shape.soundBytes; ++i) chunk.sound.push_back(SignalByte(sound++));
    }
    movie.chunks.push_back(chunk);
  }
  return movie;
}

inline std::vector<uint8_t> Signal(int64_t count) {
  std::vector<uint8_t> out;
  for (int64_t i = 0; i < count; ++i) out.push_back(SignalByte(i));
  return out;
}

// Puts the movie on drive D and answers its DOS path.
inline std::string PutOnDisc(const testsupport::TempDir& dir, const tools::MovieDescription& movie,
                             const std::string& name = "TEST.RPL") {
  tools::SaveMovie(dir.path() / "disc" / "fmv" / name, movie);
  pc::MapDrive('D', dir.path() / "disc");
  return "D:\\FMV\\" + name;
}

}  // namespace moviefixture
