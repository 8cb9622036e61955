#include "tests/support/golden_image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

uint64_t Fnv1a64(const uint8_t* data, size_t size, uint64_t hash) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t HashPicture(const uint8_t* pixels, int width, int height, int pitch) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int y = 0; y < height; ++y) {
    hash = Fnv1a64(pixels + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(width), hash);
  }
  return hash;
}

bool WritePalettedPng(const std::filesystem::path& path, const uint8_t* pixels, int width,
                      int height, int pitch, const Palette& palette) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + c] = palette[src[x]][c];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const uint8_t* pixels, int width,
                                         int height, int pitch, const Palette& palette,
                                         uint64_t expected) {
  const uint64_t found = HashPicture(pixels, width, height, pitch);
  if (found == expected) return ::testing::AssertionSuccess();
  const auto path = TestOutputDir() / (name + ".png");
  const bool written = WritePalettedPng(path, pixels, width, height, pitch, palette);
  char hash[32];
  std::snprintf(hash, sizeof hash, "0x%016llX", static_cast<unsigned long long>(found));
  return ::testing::AssertionFailure()
         << name << " hashes to " << hash << "; picture "
         << (written ? "written to " + path.string() : "could not be written");
}

}  // namespace testsupport
