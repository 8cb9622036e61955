#include "host/png_read.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/descriptor.h"

namespace host {
namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What libpng's callbacks share with the reader: the picture's room, made once the header is
// known, and how far reading got.
struct Reading {
  PngLimits limits;
  pc::Picture* picture;
  png_uint_32 width = 0, height = 0;
  int lastPass = 0;
  bool overLimits = false, unknownLayout = false, outOfMemory = false;
  bool rowsWhole = false, ended = false;
  char why[200] = "";  // libpng's words for what stopped it
};

void KeepWhy(png_structp png, png_const_charp message) {
  auto* reading = static_cast<Reading*>(png_get_error_ptr(png));
  std::snprintf(reading->why, sizeof reading->why, "%s", message);
  png_longjmp(png, 1);
}

void NoWarning(png_structp, png_const_charp) {}

// Room for width x height RGBA pixels, unless the picture is over the limits or the memory.
bool MakeRoom(Reading& reading, png_structp png, png_infop info) {
  reading.width = png_get_image_width(png, info);
  reading.height = png_get_image_height(png, info);
  reading.lastPass = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 6 : 0;
  if (reading.width > static_cast<png_uint_32>(reading.limits.width) ||
      reading.height > static_cast<png_uint_32>(reading.limits.height)) {
    reading.overLimits = true;
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(reading.width) * 4;
  if (png_get_rowbytes(png, info) != rowBytes) {
    reading.unknownLayout = true;
    return false;
  }
  try {
    reading.picture->rgb.resize(rowBytes * reading.height);
  } catch (const std::bad_alloc&) {
    reading.outOfMemory = true;
    return false;
  }
  reading.picture->width = static_cast<int>(reading.width);
  reading.picture->height = static_cast<int>(reading.height);
  return true;
}

// libpng reports errors by longjmp, here and from its callbacks: none of them holds a C++ object
// that needs unwinding when it jumps. The header: every kind asked for as 8-bit RGBA.
void OnHeader(png_structp png, png_infop info) {
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!MakeRoom(*static_cast<Reading*>(png_get_progressive_ptr(png)), png, info))
    png_longjmp(png, 1);
}

// Each row as it comes, each pass of an interlaced picture laid over the earlier ones. The rows
// are whole with the last row of the last pass: compressed data after that is passed over
// without being inflated, however much of it there is.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  auto* reading = static_cast<Reading*>(png_get_progressive_ptr(png));
  if (number >= reading->height) return;
  if (row) {
    png_progressive_combine_row(
        png, reading->picture->rgb.data() + static_cast<size_t>(number) * reading->width * 4, row);
  }
  reading->rowsWhole = number == reading->height - 1 && pass == reading->lastPass;
}

void OnEnd(png_structp png, png_infop) {
  static_cast<Reading*>(png_get_progressive_ptr(png))->ended = true;
}

// The whole file through libpng; false where it stopped.
bool ReadAll(png_structp png, png_infop info, std::span<const uint8_t> bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_process_data(png, info, const_cast<png_bytep>(bytes.data()), bytes.size());
  return true;
}

// The RGBA rows made RGB, in place, each pixel laid over white as its alpha says (in the
// file's own encoding, as viewers lay it).
void OverWhite(std::vector<uint8_t>& pixels) {
  const size_t count = pixels.size() / 4;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* in = pixels.data() + i * 4;
    const unsigned alpha = in[3];
    uint8_t* out = pixels.data() + i * 3;
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
  pixels.resize(count * 3);
}

// libpng's structures, freed on every way out.
struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

const pc::Picture* PngReader::Refuse(std::string why) {
  why_ = std::move(why);
  return nullptr;
}

const pc::Picture* PngReader::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof kSignature ||
      !std::equal(kSignature, std::end(kSignature), bytes.data()))
    return Refuse("not a PNG file");
  Reading reading{limits_, &picture_};
  Decoder decoder;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, KeepWhy, NoWarning);
  if (decoder.png) decoder.info = png_create_info_struct(decoder.png);
  if (!decoder.info) return Refuse("out of memory");
  // Text and colour profiles are never shown: their compressed chunks are passed over rather
  // than inflated.
  static constexpr png_byte kUnused[] = "iCCP\0iTXt\0zTXt";
  png_set_keep_unknown_chunks(decoder.png, PNG_HANDLE_CHUNK_NEVER, kUnused, 3);
  png_set_progressive_read_fn(decoder.png, &reading, OnHeader, OnRow, OnEnd);
  const bool read = ReadAll(decoder.png, decoder.info, bytes);
  const std::string size = std::to_string(reading.width) + "x" + std::to_string(reading.height);
  if (reading.overLimits) {
    return Refuse(size + " pixels, over the limit of " + std::to_string(limits_.width) + "x" +
                  std::to_string(limits_.height));
  }
  if (reading.outOfMemory) return Refuse(size + " pixels, more than there is memory for");
  if (reading.unknownLayout) return Refuse("an unknown layout");
  if (!read) return Refuse(std::string("damaged or cut short (") + reading.why + ")");
  if (!reading.ended) return Refuse("damaged or cut short (the file ends early)");
  if (!reading.rowsWhole) return Refuse("damaged or cut short (not enough image data)");
  OverWhite(picture_.rgb);
  return &picture_;
}

const pc::Picture* PngReader::Read(const std::filesystem::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) return Refuse(std::string("cannot be opened: ") + std::strerror(errno));
  return Read(file.get());
}

const pc::Picture* PngReader::Read(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    return Refuse(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return Refuse("not a regular file");
  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > limits_.fileBytes) {
    return Refuse(std::to_string(size) + " bytes, over the limit of " +
                  std::to_string(limits_.fileBytes));
  }
  try {
    if (file_.size() < size) file_.resize(size);
  } catch (const std::bad_alloc&) {
    return Refuse(std::to_string(size) + " bytes, more than there is memory for");
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, file_.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return Decode({file_.data(), got});
}

}  // namespace host
