// The demo data's movies, CD tracks and sound-card settings, made by code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::demo {

constexpr int kMovieCount = 11;
// Movie file names on the data drive, by movie number.
extern const char* const kMovieFiles[kMovieCount];

// A short ".rpl" movie with 16-bit sound: a picture of coloured bands that changes a few
// times a second, different for every movie number.
std::vector<uint8_t> DemoMovie(int number);

// The disc's tracks as WAV images: track 1 is the data track (only its length counts),
// the others tunes, different for every track: six seconds each (a level's music starts
// again when it ends), three minutes for the title's track 2.
constexpr int kLastTrack = 61;
std::vector<uint8_t> DemoTrack(int track);

// "hmiset.cfg" naming a digital sound device.
std::string DemoSoundSettings();

}  // namespace tools::demo
