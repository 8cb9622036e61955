#include "host/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {
namespace {

// The writer says why it failed through errno; libpng's own words would add a line to the
// error output for every picture lost.
void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void NoWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; keep that inside one function with no C++ objects
// that need unwinding. The system's error number, or 0 when written.
int WriteRows(std::FILE* file, const pc::Picture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, NoWarning);
  if (!png) return ENOMEM;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    const int error = errno != 0 ? errno : EIO;
    png_destroy_write_struct(&png, &info);
    return error;
  }
  errno = 0;
  png_init_io(png, file);
  // Pictures are written many to a run and read back whole: speed over size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 0;
}

// A picture is written under a name of its own beside its final one, and renamed only once
// whole: a run killed part-way through it leaves no cut-short picture under a picture's name.
// The name is made with an exclusive create, so two writers into the folder never share one,
// and ends in ".part", so that nothing that reads the folder's pictures takes it for one.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path* temporary) {
  static unsigned serial = 0;
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    *temporary = path;
    *temporary += "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const pc::Picture& picture, std::string* why) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
    if (why) *why = "the picture's pixels do not fill its size";
    return false;
  }
  std::filesystem::path temporary;
  const int fd = CreateTemporary(path, &temporary);
  int error = fd >= 0 ? 0 : errno;
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && !file) {
    error = errno;
    ::close(fd);
  }
  if (file) error = WriteRows(file, picture);
  if (file && std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return true;
  if (why) *why = std::strerror(error);
  if (fd >= 0) ::unlink(temporary.c_str());
  // A picture of an earlier run under this name is not this run's: it goes as well.
  ::unlink(path.c_str());
  return false;
}

}  // namespace host
