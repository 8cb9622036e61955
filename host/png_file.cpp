#include "host/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

#include "host/draft_file.h"

namespace host {
namespace {

// libpng's own words would add a line to the error output for every picture lost; the caller
// says what failed.
void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void NoWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    bytes->insert(bytes->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; keep that inside one function with no C++ objects that
// need unwinding. False when libpng gave up.
bool EncodeRows(const pc::Picture& picture, int level, std::vector<uint8_t>* bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, NoWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, bytes, AppendBytes, NoFlush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool FillsItsSize(const pc::Picture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.rgb.size() == static_cast<size_t>(picture.width) * picture.height * 3;
}

// What the draft writer found in a picture's place and would not replace, in words.
std::string InTheWay(const DraftFailure& failure, const std::filesystem::path& at) {
  if (failure.link != DraftFailure::Link::kNone) return RefusedLinkWords(failure.link, at);
  switch (failure.found & S_IFMT) {
    case S_IFIFO:
      return "a pipe is in its place";
    case S_IFSOCK:
      return "a socket is in its place";
    case S_IFCHR:
    case S_IFBLK:
      return "a device is in its place";
  }
  return std::strerror(failure.error);
}

}  // namespace

std::vector<uint8_t> EncodePng(const pc::Picture& picture, int level) {
  std::vector<uint8_t> bytes;
  // Room for a file half the pixels' size, so that it seldom grows and copies itself; pages
  // never written are never touched.
  bytes.reserve(picture.rgb.size() / 2);
  if (FillsItsSize(picture) && !EncodeRows(picture, level, &bytes)) bytes.clear();
  return bytes;
}

bool WritePng(const std::filesystem::path& path, const pc::Picture& picture, std::string* why) {
  if (!FillsItsSize(picture)) {
    if (why) *why = "the picture's pixels do not fill its size";
    return false;
  }
  // Pictures are written many to a run and read back whole: speed over size, and no wait for
  // the disk.
  const std::vector<uint8_t> bytes = EncodePng(picture, 1);
  WritePlace place;
  DraftFailure failure{DraftFailure::Step::kWrite, ENOMEM};
  if (FindWritePlace(path, &place, &failure) && !bytes.empty() &&
      WriteWhole(place, bytes, false, &failure))
    return true;
  const bool inTheWay = failure.step == DraftFailure::Step::kLook;
  if (why) *why = inTheWay ? InTheWay(failure, place.shown) : std::strerror(failure.error);
  // A picture of an earlier run where the name leads is not this run's: it goes as well,
  // through a link as under its own name, and the link stays. What is no picture of ours (a
  // folder, a pipe, a device) was never touched, and stays.
  if (!inTheWay && S_ISREG(place.found.st_mode))
    RemoveIfStill(place.folder.get(), place.name, place.found);
  return false;
}

}  // namespace host
