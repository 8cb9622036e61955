// Picture filters over frames in the general path's output layout (W = output columns x 8
// pixels a row, H = output rows x 8 rows): a superblock copier that can emboss or blur a
// window, an edge smoother and three ways of doubling a picture. Spans too small for the
// picture leave the destination untouched.
#pragma once

#include <cstdint>
#include <span>

void Dec124_FilterBlocks(std::span<const int32_t> table, std::span<const uint16_t> source,
                         std::span<uint16_t> dest, int32_t mode, int32_t x, int32_t y, int32_t w,
                         int32_t h);
void Dec124_SmoothEdges(std::span<const int32_t> table, std::span<const uint16_t> source,
                        std::span<uint16_t> dest);
// The three zooms write a 2W-pixel-wide destination of 2H rows.
void Dec124_Zoom2xLerp(std::span<const int32_t> table, std::span<const uint16_t> source,
                       std::span<uint16_t> dest);
void Dec124_Zoom2xSmooth(std::span<const int32_t> table, std::span<const uint16_t> source,
                         std::span<uint16_t> dest);
void Dec124_Zoom2x(std::span<const int32_t> table, std::span<const uint16_t> source,
                   std::span<uint16_t> dest);

// Stand-ins beside the size, attach and detach operations for a caller without a surface.
uint32_t Dec124_NullSize(uint32_t w, uint32_t h, uint32_t& w8, uint32_t& h8);
void Dec124_NullRender();
void Dec124_NullPost();
