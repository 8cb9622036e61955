// Pictures made smaller to fit a frame, for sheets of thumbnails.
#pragma once

#include "pc/adapter.h"

namespace tools {

struct PictureSize {
  int width;
  int height;
};

// The size of a width x height picture fitted within the frame, its aspect ratio kept (each
// side rounded to the nearest pixel, at least one); never larger than it was.
PictureSize FittedSize(int width, int height, int frameWidth, int frameHeight);

// The picture at its FittedSize: each pixel the mean of the part of the picture it covers, so
// that fine detail turns to its average colour rather than to whichever pixel fell on the grid.
pc::Picture ShrinkToFit(const pc::Picture& picture, int frameWidth, int frameHeight);

}  // namespace tools
