// The ".rpl" movie file: a 21-line "ARMovie" text header, a text catalogue of chunks at the
// offset the header gives, and the chunks themselves (video frame records, then sound).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RplChunkEntry {
  int32_t offset;      // of the chunk in the file
  int32_t videoBytes;  // frame records at the chunk's start
  int32_t soundBytes;  // sound right after them
};

constexpr uint32_t kRplHeaderMarker = 0x9F82C384u;

struct RplHeader {
  std::string name;
  std::string date;
  std::string soundType;
  std::string author;
  int32_t videoFormat;
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t soundRate;
  int32_t channels;
  int32_t precision;
  int32_t framesPerChunk;
  int32_t lastChunk;
  int32_t evenChunkSize;
  int32_t oddChunkSize;
  int32_t catalogueOffset;
  int32_t spriteOffset;
  int32_t spriteSize;
  int32_t keyFrameOffset;
  uint32_t marker;
  int32_t samplesPerFrame;
  float framesPerSecond;
  std::vector<RplChunkEntry> catalogue;
};

constexpr int32_t kRplVideoFormat = 124;
constexpr int32_t kRplCannotOpen = 19;
constexpr int32_t kRplBadHeader = 20;

// 0, or one of the errors above. Besides the format number, every value of the pictures the
// player divides by, allocates by or indexes with is checked, and the catalogue must describe
// chunks that lie in order inside the file, each holding its video and sound bytes. The
// sound lines are kept as read, whatever they say: see RplPlaysSound.
int32_t RPL_OpenHeader(RplHeader* header, const std::string& fileName);
int32_t RPL_ReadHeader(int file, RplHeader* header);
int32_t RPL_ParseARMovie(int file, RplHeader* header);
int32_t RPL_ReadCatalogue(int file, RplHeader* header);
void RPL_ClearHeader(RplHeader* header);
void RPL_FreeHeader(RplHeader* header);

// Bytes from the chunk's offset to the next chunk's (the last one ends at the catalogue).
int64_t RplChunkSize(const RplHeader& header, int32_t chunk);

// Frames per chunk times the number of chunks.
int64_t RplTotalFrames(const RplHeader& header);

// The movie clock's rate in ticks a second.
constexpr int32_t kRplClockHz = 200;

// A frame rate the player can pace by: above 0, and slow enough of it that the whole movie
// still fits the 32-bit movie clock.
bool RplFrameRateUsable(const RplHeader& header, float framesPerSecond);

// Whether the movie's sound is one the player plays: raw 8- or 16-bit samples, one or two
// channels, at a rate. A movie without sound says rate, channels and precision 0; it and any
// other layout play their pictures in silence.
bool RplPlaysSound(const RplHeader& header);
