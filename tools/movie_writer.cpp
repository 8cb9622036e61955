/*
 * Builds a whole movie file in one byte buffer: text header, chunk after chunk, then a text
 * catalogue of where they landed. WriteMovie measures the chunks first, because their sizes stand
 * in the header ahead of them, and goes back at the end to fill in the catalogue's place. One
 * fault can be chosen to spoil a single spot while the rest is written as usual. DrawnFrame turns
 * a coded record into input for it, and SaveMovie puts the result on disk.
 */
#include "tools/movie_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace tools {

namespace {

// Wide enough for the largest signed 32-bit offset, 2147483647. The placeholder and the later
// patch must have the same length, or the patch would not fit its line.
constexpr int kCatalogueOffsetDigits = 10;
constexpr int kCatalogueOffsetLine = 18;

void Line(ByteWriter& out, const std::string& text) {
  out.Text(text);
  out.U8('\n');
}

std::string Padded(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", kCatalogueOffsetDigits, static_cast<long long>(value));
  return text;
}

}  // namespace

// The record's own length word is read only to step over it, as WriteMovie works out a new one
// from the data. The check also proves that the eight bytes skipped below are there.
MovieFrame DrawnFrame(const std::vector<uint8_t>& record) {
  ByteReader in(record);
  MovieFrame frame;
  frame.flags = in.U32() | kMovieFrameDrawn;
  in.U32();
  if (!in.ok()) throw std::invalid_argument("a frame record has flags and a length");
  frame.data.assign(record.begin() + 8, record.end());
  return frame;
}

std::vector<uint8_t> WriteMovie(const MovieDescription& movie, MovieLayout* layout) {
  const auto& chunks = movie.chunks;
  if (chunks.empty()) throw std::invalid_argument("a movie needs at least one chunk");
  const int32_t lastChunk = movie.lastChunk.value_or(static_cast<int32_t>(chunks.size()) - 1);
  const MovieFault fault = movie.fault;

  // Chunk sizes for lines 16 and 17, and each chunk's video bytes.
  std::vector<int32_t> videoBytes;
  // The largest chunk at an even and at an odd index, counted from 0. Chunks of 500, 900 and 700
  // bytes give 700 and 900; a single chunk leaves the odd size at 0.
  int32_t evenSize = 0;
  int32_t oddSize = 0;
  for (size_t k = 0; k < chunks.size(); ++k) {
    int32_t video = 0;
    for (const MovieFrame& f : chunks[k].frames) video += 8 + static_cast<int32_t>(f.data.size());
    videoBytes.push_back(video);
    int32_t& size = k % 2 ? oddSize : evenSize;
    size = std::max(size, video + static_cast<int32_t>(chunks[k].sound.size()));
  }

  ByteWriter out;
  const std::string numbers[] = {std::to_string(movie.videoFormat),
                                 std::to_string(movie.width),
                                 std::to_string(movie.height),
                                 std::to_string(movie.depth),
                                 movie.framesPerSecond,
                                 movie.soundType,
                                 std::to_string(movie.soundRate),
                                 std::to_string(movie.channels),
                                 std::to_string(movie.precision),
                                 std::to_string(movie.framesPerChunk),
                                 std::to_string(lastChunk),
                                 std::to_string(evenSize),
                                 std::to_string(oddSize)};
  if (movie.lineText.contains(kCatalogueOffsetLine)) {
    throw std::invalid_argument("the catalogue offset line is the writer's own");
  }
  int line = 0;
  auto header = [&](const std::string& text) {
    const auto given = movie.lineText.find(++line);
    Line(out, given == movie.lineText.end() ? text : given->second);
  };
  header(movie.tag);
  header(movie.name);
  header(movie.date);
  header(movie.author);
  for (const std::string& n : numbers) {
    header(n);
    if (fault == MovieFault::HeaderEndsEarly && &n == &numbers[5]) return out.bytes();
  }
  const size_t catalogueField = out.size();
  header(Padded(0));
  header(std::to_string(movie.spriteOffset));
  header(std::to_string(movie.spriteSize));
  header(std::to_string(movie.keyFrameOffset));

  std::vector<int32_t> offsets;
  for (size_t k = 0; k < chunks.size(); ++k) {
    offsets.push_back(static_cast<int32_t>(out.size()));
    bool first = true;
    for (const MovieFrame& f : chunks[k].frames) {
      // The length counts the record's own eight leading bytes too: 100 coded bytes give 108.
      int64_t length = 8 + static_cast<int64_t>(f.data.size());
      if (first && static_cast<int32_t>(k) == movie.faultChunk) {
        if (fault == MovieFault::RecordLengthPastChunk) length = videoBytes[k] + 1;
        if (fault == MovieFault::RecordLengthZero) length = 0;
      }
      first = false;
      out.U32(f.flags);
      out.U32(static_cast<uint32_t>(length));
      out.Bytes(f.data);
    }
    out.Bytes(chunks[k].sound);
  }

  int64_t catalogueOffset = static_cast<int64_t>(out.size());
  const size_t lines = fault == MovieFault::CatalogueShort ? chunks.size() - 1 : chunks.size();
  for (size_t k = 0; k < lines; ++k) {
    const bool faulty = static_cast<int32_t>(k) == movie.faultChunk;
    int64_t offset = offsets[k];
    int64_t video = videoBytes[k];
    // One byte below the previous chunk's offset; the first chunk has none before it and gets -1.
    if (faulty && fault == MovieFault::ChunksOutOfOrder) offset = k ? offsets[k - 1] - 1 : -1;
    if (faulty && fault == MovieFault::VideoBytesPastChunk) {
      video += static_cast<int64_t>(chunks[k].sound.size()) + 1;
    }
    const char* comma = faulty && fault == MovieFault::CatalogueWithoutComma ? " " : ",";
    const char* semicolon = faulty && fault == MovieFault::CatalogueWithoutSemicolon ? " " : ";";
    Line(out, std::to_string(offset) + comma + std::to_string(video) + semicolon +
                  std::to_string(chunks[k].sound.size()));
  }
  // This must follow the catalogue lines, so that the size is that of the whole file.
  if (fault == MovieFault::CatalogueOffsetPastEnd) {
    catalogueOffset = static_cast<int64_t>(out.size()) + 1;
  }
  const std::string patched = Padded(catalogueOffset);
  std::copy(patched.begin(), patched.end(), out.bytes().begin() + catalogueField);

  // The chunk offsets are the true ones even when a fault spoils the catalogue, while the
  // catalogue offset is the one written, fault included.
  if (layout) {
    layout->chunkOffsets = offsets;
    layout->catalogueOffset = static_cast<int32_t>(catalogueOffset);
  }
  return out.bytes();
}

void SaveMovie(const std::filesystem::path& file, const MovieDescription& movie) {
  const std::vector<uint8_t> bytes = WriteMovie(movie);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tools
