// The settings file "settings.dat" in the current directory: the volume steps, the user key
// layout, the detail level and the screen choice, kept between runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSettingsFileBytes = 46;
using SettingsImage = std::array<uint8_t, kSettingsFileBytes>;

// Music volume step 0..10 (0 = music off) and sound-effect volume step 0..10. Until a file
// or the volume page sets them they hold 255 and 165; the volume page brings them into range
// when it opens, and until then they are written back as they are.
extern int16_t MusicVolumeStep;
extern int16_t SoundVolumeStep;

// Reads the file when it can be opened, then sets the CD volume from the music step. A file
// that is there but cannot be read, or is not of the file's size, is said on the error
// output.
void ReadSettings();
// Writes the file; one that cannot be written is said on the error output, the old one kept.
void WriteSettings();

// The file image of the values in force.
SettingsImage EncodeSettings();
// Takes the fields the bytes hold in full, in file order. A field the bytes end inside, or
// one whose value the game could never have written, leaves its variable as it is; the
// detail level, resolution mode and window scale are brought into their ranges.
void DecodeSettings(const uint8_t* bytes, size_t size);
