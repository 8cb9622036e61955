// The demo data's 640x480 pictures, drawn by code: the publisher's logo, the title
// background, and the end and credit pictures, with their lettering in the game font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::demo {

// Names on the data drive, without the ".pcx" the game adds.
extern const char* const kPictureNames[6];

// The PCX file of a picture named above.
std::vector<uint8_t> DemoPicture(const std::string& name);

}  // namespace tools::demo
