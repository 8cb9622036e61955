#include "host/png_read.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The file's bytes as libpng takes them, and libpng's words for what stopped it.
struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  char why[200] = "";
};

void ReadBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (size > source->bytes.size() - source->at) png_error(png, "the file ends early");
  std::memcpy(data, source->bytes.data() + source->at, size);
  source->at += size;
}

void KeepWhy(png_structp png, png_const_charp message) {
  auto* source = static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source->why, sizeof source->why, "%s", message);
  png_longjmp(png, 1);
}

void NoWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: each step that may meet one keeps it inside a function with
// no C++ objects that need unwinding. First the header, and every kind asked for as 8-bit RGBA.
bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Then the rows, into room for width x height RGBA pixels, and the rest of the file.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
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

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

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
  Source source{bytes};
  Decoder decoder;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepWhy, NoWarning);
  if (decoder.png) decoder.info = png_create_info_struct(decoder.png);
  if (!decoder.info) return Refuse("out of memory");
  png_set_read_fn(decoder.png, &source, ReadBytes);
  if (!ReadHeader(decoder.png, decoder.info))
    return Refuse(std::string("damaged or cut short (") + source.why + ")");
  const png_uint_32 width = png_get_image_width(decoder.png, decoder.info);
  const png_uint_32 height = png_get_image_height(decoder.png, decoder.info);
  if (width > static_cast<png_uint_32>(limits_.width) ||
      height > static_cast<png_uint_32>(limits_.height)) {
    return Refuse(std::to_string(width) + "x" + std::to_string(height) +
                  " pixels, over the limit of " + std::to_string(limits_.width) + "x" +
                  std::to_string(limits_.height));
  }
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (png_get_rowbytes(decoder.png, decoder.info) != rowBytes) return Refuse("an unknown layout");
  picture_.width = static_cast<int>(width);
  picture_.height = static_cast<int>(height);
  picture_.rgb.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y) rows[y] = picture_.rgb.data() + y * rowBytes;
  if (!ReadRows(decoder.png, decoder.info, rows.data()))
    return Refuse(std::string("damaged or cut short (") + source.why + ")");
  OverWhite(picture_.rgb);
  return &picture_;
}

const pc::Picture* PngReader::Read(const std::filesystem::path& path) {
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return Refuse(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0)
    return Refuse(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return Refuse("not a regular file");
  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > limits_.fileBytes) {
    return Refuse(std::to_string(size) + " bytes, over the limit of " +
                  std::to_string(limits_.fileBytes));
  }
  if (file_.size() < size) file_.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(file.fd, file_.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return Decode({file_.data(), got});
}

}  // namespace host
