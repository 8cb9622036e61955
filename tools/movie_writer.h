// Our own ".rpl" movies for tests and the demo data: the 21 header lines, the chunks (frame
// records, then sound), and the catalogue. The catalogue offset on line 18 is written with
// leading zeros so that it can be patched once the chunks are out. Faults make the broken
// files the reader must refuse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The player decodes a frame only when its flags have one of 0x004, 0x010, 0x100.
constexpr uint32_t kMovieFrameDrawn = 0x004;

// A frame record: the writer puts the flags word and the record's length in front of the
// coded frame.
struct MovieFrame {
  uint32_t flags = kMovieFrameDrawn;  // 0 keeps the picture as it is
  std::vector<uint8_t> data;          // the coded frame
};

// A record made by a frame writer (flags, length, coded frame) as a frame the player
// decodes: the record's flags with kMovieFrameDrawn added, and its coded frame.
MovieFrame DrawnFrame(const std::vector<uint8_t>& record);

struct MovieChunk {
  std::vector<MovieFrame> frames;
  std::vector<uint8_t> sound;
};

enum class MovieFault {
  None,
  CatalogueWithoutComma,      // the fault chunk's catalogue line lacks its ","
  CatalogueWithoutSemicolon,  // ... or its ";"
  CatalogueShort,             // the catalogue ends one line early
  CatalogueOffsetPastEnd,     // line 18 points beyond the end of the file
  VideoBytesPastChunk,        // the fault chunk's video count runs into the next chunk
  ChunksOutOfOrder,           // the fault chunk's offset lies before the previous chunk's
  RecordLengthPastChunk,      // the fault chunk's first record claims more than its video part
  RecordLengthZero,           // ... or a length shorter than the record's own header
  HeaderEndsEarly,            // the file ends after line 10
};

struct MovieDescription {
  std::string tag = "ARMovie";
  std::string name = "Krel test movie";
  std::string date = "1997 Krel";
  std::string author = "Krel";
  int32_t videoFormat = 124;
  int32_t width = 320;
  int32_t height = 160;
  int32_t depth = 16;
  std::string framesPerSecond = "15.0";
  std::string soundType = "1";
  int32_t soundRate = 22050;
  int32_t channels = 1;
  int32_t precision = 16;
  int32_t framesPerChunk = 15;
  std::optional<int32_t> lastChunk;  // the chunk count less one unless given
  int32_t spriteOffset = 0;
  int32_t spriteSize = 0;
  int32_t keyFrameOffset = 0;
  std::vector<MovieChunk> chunks;
  // Header lines (numbered from 1) written as given instead of from the fields above, to
  // show how the reader takes numbers; line 18, the patched catalogue offset, cannot be.
  std::map<int, std::string> lineText;
  MovieFault fault = MovieFault::None;
  int32_t faultChunk = 0;
};

// Where the writer put each chunk, for tests that compare with what the reader found.
struct MovieLayout {
  std::vector<int32_t> chunkOffsets;
  int32_t catalogueOffset = 0;
};

std::vector<uint8_t> WriteMovie(const MovieDescription& movie, MovieLayout* layout = nullptr);
void SaveMovie(const std::filesystem::path& file, const MovieDescription& movie);

}  // namespace tools
