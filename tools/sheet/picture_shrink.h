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

// Draws the picture at `size` (no larger than it is) into `target`, its top left corner at
// `left`, `top`, which leave room for it there: each pixel the mean of the part of the picture
// it covers, so that fine detail turns to its average colour rather than to whichever pixel
// fell on the grid.
void DrawShrunk(const pc::Picture& picture, PictureSize size, pc::Picture& target, int left,
                int top);

// The picture at its FittedSize, drawn by DrawShrunk.
pc::Picture ShrinkToFit(const pc::Picture& picture, int frameWidth, int frameHeight);

}  // namespace tools
