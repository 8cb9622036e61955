/*
 * Reads a movie file's text header and chunk catalogue and checks them before anyone uses them.
 * RPL_OpenHeader opens the file and has RPL_ReadHeader clear the record, parse the header lines
 * and then load the catalogue, in that order because the catalogue's place and length come from
 * those lines. ValidHeader then compares the values with the file's length. The parsing steps
 * return 1 for success, but RPL_OpenHeader returns 0 for success and an error code otherwise. On a
 * failed read or check the texts and the catalogue are released.
 */
#include "movie/rpl_format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pc/dosfile.h"

namespace {

// A longer line comes back in pieces, its remainder counting as the next line.
constexpr size_t kMaxLine = 255;
// The shortest catalogue line, "0,0;0" and its newline: a chunk count the rest of the file
// cannot hold is refused before anything is allocated for it.
constexpr int64_t kShortestCatalogueLine = 6;

// Lines as the C library's fgets reads them: up to a newline (kept) or kMaxLine characters.
class LineReader {
 public:
  explicit LineReader(int file) : file_(file) {}

  // False only when nothing at all was read, at the end of the file or on a read error. A blank
  // line still holds its newline, and a last line without one is still returned.
  bool Next(std::string& line) {
    line.clear();
    while (line.size() < kMaxLine) {
      if (pos_ == end_) {
        const int32_t got = pc::DosRead(file_, buffer_, sizeof buffer_);
        if (got <= 0) break;
        pos_ = 0;
        end_ = got;
      }
      const char c = buffer_[pos_++];
      line.push_back(c);
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  int file_;
  char buffer_[512];
  int32_t pos_ = 0;
  int32_t end_ = 0;
};

// atoi without its overflow: leading blanks, a sign, digits; a value that does not fit
// saturates, which the header checks then refuse.
int32_t ParseInt(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    // Held at one past INT32_MAX, so more digits cannot overflow the 64 bits and a minus sign
    // still gives exactly INT32_MIN.
    if (v > INT32_MAX) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The sound rate over the frame rate, truncated and rounded down to a multiple of 4; false
// when the quotient has no 32-bit value.
bool SamplesPerFrame(const RplHeader& h, int32_t* out) {
  const float q = static_cast<float>(h.soundRate) / h.framesPerSecond;
  // The frame rate has not been validated yet: zero gives infinity or NaN, and converting a float
  // outside the int32_t range is undefined. 22050 Hz at 15 frames a second gives 1470, stored as
  // 1468.
  if (!std::isfinite(q) || q < 0.0f || q >= 2147483648.0f) return false;
  *out = static_cast<int32_t>(q) & ~3;
  return true;
}

// The sound lines play no part here: a movie whose sound the player cannot play (or that
// has none) still shows its pictures.
bool ValidHeader(const RplHeader& h, int64_t fileLength) {
  if (h.videoFormat != kRplVideoFormat || h.width <= 0 || h.height <= 0) return false;
  if (h.framesPerChunk <= 0 || h.lastChunk < 0) return false;
  if (int64_t{h.framesPerChunk} * (int64_t{h.lastChunk} + 1) > INT32_MAX) return false;
  if (!RplFrameRateUsable(h, h.framesPerSecond)) return false;
  if (h.catalogueOffset > fileLength) return false;
  // Has to come before the loop, which indexes the catalogue up to lastChunk.
  if (h.catalogue.size() != static_cast<size_t>(h.lastChunk) + 1) return false;
  if (h.catalogue[0].offset < 0) return false;
  for (int32_t k = 0; k <= h.lastChunk; ++k) {
    const RplChunkEntry& e = h.catalogue[k];
    const int64_t size = RplChunkSize(h, k);
    // A negative size means offsets out of order. With the first offset not negative and the
    // catalogue inside the file, this test keeps each chunk inside the file too.
    if (size < 0 || e.videoBytes < 0 || e.soundBytes < 0) return false;
    if (int64_t{e.videoBytes} + e.soundBytes > size) return false;
  }
  return true;
}

}  // namespace

bool RplFrameRateUsable(const RplHeader& header, float framesPerSecond) {
  if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0.0f) return false;
  // 2500 frames at 12.5 a second take 2500 * 200 / 12.5 = 40000 ticks. Doubles keep the product
  // exact for large frame counts.
  const double ticks = static_cast<double>(RplTotalFrames(header)) * kRplClockHz / framesPerSecond;
  return ticks < 2147483648.0;
}

bool RplPlaysSound(const RplHeader& header) {
  return header.soundRate > 0 && (header.channels == 1 || header.channels == 2) &&
         (header.precision == 8 || header.precision == 16);
}

int64_t RplTotalFrames(const RplHeader& header) {
  return int64_t{header.framesPerChunk} * (int64_t{header.lastChunk} + 1);
}

// `chunk` must lie in 0..lastChunk and the catalogue must be filled; neither is checked here. A
// negative result is possible until ValidHeader has passed the header.
int64_t RplChunkSize(const RplHeader& header, int32_t chunk) {
  const int64_t end =
      chunk == header.lastChunk ? header.catalogueOffset : header.catalogue[chunk + 1].offset;
  return end - header.catalogue[chunk].offset;
}

// Sets the marker and empties the texts and the catalogue; the numeric fields keep their old
// contents until parsing overwrites them.
void RPL_ClearHeader(RplHeader* header) {
  header->marker = kRplHeaderMarker;
  header->name.clear();
  header->date.clear();
  header->soundType.clear();
  header->author.clear();
  header->catalogue.clear();
}

void RPL_FreeHeader(RplHeader* header) {
  // Without the marker the record never went through RPL_ClearHeader and is left alone. The marker
  // stays set, so a second free does no harm.
  if (header->marker != kRplHeaderMarker) return;
  header->name = std::string();
  header->date = std::string();
  header->soundType = std::string();
  header->author = std::string();
  // Assigning a fresh vector gives the table's memory back, which clear() would keep.
  header->catalogue = std::vector<RplChunkEntry>();
}

int32_t RPL_ParseARMovie(int file, RplHeader* header) {
  if (pc::DosSeek(file, 0, pc::DosSeekFrom::Start) != 0) return 0;
  LineReader reader(file);
  std::string line;
  if (!reader.Next(line) || line.compare(0, 7, "ARMovie") != 0) return 0;
  std::string* const texts[] = {&header->name, &header->date, &header->author};
  // The texts keep the newline that LineReader leaves at their end.
  for (std::string* text : texts) {
    if (!reader.Next(*text)) return 0;
  }
  // The pointers stand in the order of the file's lines, here and in the array below, so
  // reordering them would put values in the wrong fields. ParseInt stops at the first character
  // that is not a digit, so words after a number are ignored.
  int32_t* const before[] = {&header->videoFormat, &header->width, &header->height, &header->depth};
  for (int32_t* field : before) {
    if (!reader.Next(line)) return 0;
    *field = ParseInt(line.c_str());
  }
  if (!reader.Next(line)) return 0;
  header->framesPerSecond = static_cast<float>(std::strtod(line.c_str(), nullptr));
  if (!reader.Next(header->soundType)) return 0;
  int32_t* const after[] = {
      &header->soundRate,      &header->channels,        &header->precision,
      &header->framesPerChunk, &header->lastChunk,       &header->evenChunkSize,
      &header->oddChunkSize,   &header->catalogueOffset, &header->spriteOffset,
      &header->spriteSize,     &header->keyFrameOffset};
  for (int32_t* field : after) {
    if (!reader.Next(line)) return 0;
    *field = ParseInt(line.c_str());
  }
  return 1;
}

int32_t RPL_ReadCatalogue(int file, RplHeader* header) {
  if (header->lastChunk < 0 || header->catalogueOffset < 0) return 0;
  const int64_t room = int64_t{pc::DosFileLength(file)} - header->catalogueOffset;
  const int64_t count = int64_t{header->lastChunk} + 1;
  // With lastChunk 99 there are 100 entries, which need at least 600 bytes.
  if (room < count * kShortestCatalogueLine) return 0;
  if (pc::DosSeek(file, header->catalogueOffset, pc::DosSeekFrom::Start) !=
      header->catalogueOffset) {
    return 0;
  }
  // The header's reader fetched blocks ahead of the lines it returned, so the catalogue needs the
  // seek above and a reader with an empty buffer.
  LineReader reader(file);
  std::string line;
  header->catalogue.assign(static_cast<size_t>(count), RplChunkEntry{});
  for (RplChunkEntry& entry : header->catalogue) {
    if (!reader.Next(line)) return 0;
    const char* comma = std::strchr(line.c_str(), ',');
    const char* semicolon = std::strchr(line.c_str(), ';');
    if (!comma || !semicolon) return 0;
    // ParseInt stops at each separator: "2048,9000;1470" gives offset 2048, 9000 video bytes and
    // 1470 sound bytes.
    entry.offset = ParseInt(line.c_str());
    entry.videoBytes = ParseInt(comma + 1);
    entry.soundBytes = ParseInt(semicolon + 1);
  }
  return 1;
}

int32_t RPL_ReadHeader(int file, RplHeader* header) {
  RPL_ClearHeader(header);
  header->lastChunk = 0;
  if (RPL_ParseARMovie(file, header) && RPL_ReadCatalogue(file, header)) {
    // A rate without a usable quotient does not fail the read; it only leaves the samples per
    // frame at 0.
    if (!SamplesPerFrame(*header, &header->samplesPerFrame)) header->samplesPerFrame = 0;
    return 1;
  }
  RPL_FreeHeader(header);
  return 0;
}

int32_t RPL_OpenHeader(RplHeader* header, const std::string& fileName) {
  const int file = pc::DosOpen(fileName, pc::DosOpenMode::Read);
  if (file < 0) return kRplCannotOpen;
  const int64_t length = pc::DosFileLength(file);
  const int32_t read = RPL_ReadHeader(file, header);
  pc::DosClose(file);
  if (!read || !ValidHeader(*header, length)) {
    RPL_FreeHeader(header);
    return kRplBadHeader;
  }
  return 0;
}
