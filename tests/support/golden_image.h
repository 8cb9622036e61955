// Golden pictures: a drawn 8-bit picture is hashed and compared with a stored value; on a
// mismatch it is written as a PNG (palette applied) to the test output folder to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "pc/adapter.h"

namespace testsupport {

// 256 colours of 8-bit red, green, blue.
using Palette = uint8_t[256][3];

uint64_t Fnv1a64(const uint8_t* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull);
// Hash of `height` rows of `width` pixels, rows `pitch` bytes apart.
uint64_t HashPicture(const uint8_t* pixels, int width, int height, int pitch);

// Writes the picture, palette applied, as an 8-bit RGB PNG; false when it cannot.
bool WritePalettedPng(const std::filesystem::path& path, const uint8_t* pixels, int width,
                      int height, int pitch, const Palette& palette);

// Success when the picture hashes to `expected`; otherwise writes `<name>.png` to
// TestOutputDir() and fails with the hash found.
::testing::AssertionResult MatchesGolden(const std::string& name, const uint8_t* pixels, int width,
                                         int height, int pitch, const Palette& palette,
                                         uint64_t expected);

// The same for a picture of the display adapter (8-bit RGB): hashed, and on a mismatch
// written as `<name>.png`. With `always` set the picture is written either way.
::testing::AssertionResult MatchesGoldenPicture(const std::string& name, const pc::Picture& picture,
                                                uint64_t expected, bool always = false);

}  // namespace testsupport
