/*
 * Hashes pictures with 64-bit FNV-1a and turns the comparison with a stored hash into a GoogleTest
 * result. Paletted pictures are hashed by their colour indices, before the palette is applied,
 * while adapter pictures are hashed by their RGB bytes. On a mismatch both kinds end in the same
 * PNG writer and the same failure message, which also reports whether the PNG could be written.
 */
#include "tests/support/golden_image.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "host/png_file.h"
#include "pc/adapter.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// A picture for a person to look at, written as a file of its own: a link left at its name in
// the output folder is taken away, not written through.
bool WriteLookPng(const std::filesystem::path& path, const pc::Picture& picture) {
  // An empty encoding counts as failure, and then no file is made.
  const std::vector<uint8_t> bytes = host::EncodePng(picture, 1);
  return !bytes.empty() && WriteNewFile(path, bytes);
}

}  // namespace

// Taking the running hash as an argument lets separate pieces be chained into the hash of their
// joined bytes.
uint64_t Fnv1a64(const uint8_t* data, size_t size, uint64_t hash) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Only the first width bytes of each row count, so padding up to the pitch cannot change the
// result. The dimensions are not hashed: the same bytes packed as 4 x 2 or 2 x 4 give the same
// value.
uint64_t HashPicture(const uint8_t* pixels, int width, int height, int pitch) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int y = 0; y < height; ++y) {
    hash = Fnv1a64(pixels + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(width), hash);
  }
  return hash;
}

bool WritePalettedPng(const std::filesystem::path& path, const uint8_t* pixels, int width,
                      int height, int pitch, const Palette& palette) {
  pc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      // Each index becomes the three bytes of its palette entry, so the rows end up packed without
      // the pitch's padding.
      picture.rgb.insert(picture.rgb.end(), palette[row[x]], palette[row[x]] + 3);
    }
  }
  return WriteLookPng(path, picture);
}

namespace {

::testing::AssertionResult Mismatch(const std::string& name, uint64_t found, bool written,
                                    const std::filesystem::path& path) {
  char hash[32];
  std::snprintf(hash, sizeof hash, "0x%016llX", static_cast<unsigned long long>(found));
  return ::testing::AssertionFailure()
         << name << " hashes to " << hash << "; picture "
         << (written ? "written to " + path.string() : "could not be written");
}

}  // namespace

::testing::AssertionResult MatchesGoldenPicture(const std::string& name, const pc::Picture& picture,
                                                uint64_t expected, bool always) {
  const uint64_t found = Fnv1a64(picture.rgb.data(), picture.rgb.size());
  const auto path = TestOutputDir() / (name + ".png");
  const bool write = always || found != expected;
  const bool written = write && WriteLookPng(path, picture);
  // The hash alone decides: a picture written because of always does not fail the test if the
  // writing fails.
  if (found == expected) return ::testing::AssertionSuccess();
  return Mismatch(name, found, written, path);
}

::testing::AssertionResult MatchesGolden(const std::string& name, const uint8_t* pixels, int width,
                                         int height, int pitch, const Palette& palette,
                                         uint64_t expected) {
  const uint64_t found = HashPicture(pixels, width, height, pitch);
  // A palette change alone goes unnoticed here, as only the indices were hashed.
  if (found == expected) return ::testing::AssertionSuccess();
  const auto path = TestOutputDir() / (name + ".png");
  const bool written = WritePalettedPng(path, pixels, width, height, pitch, palette);
  return Mismatch(name, found, written, path);
}

}  // namespace testsupport
