// The general path's frame decoder: a frame of the format-124 codec decoded into a 16-bit
// output frame of the set-up's layout, with the op pass of an attached surface after it.
#pragma once

#include <cstdint>
#include <span>

#include "movie/video_decoder.h"

// Frame flags.
constexpr uint32_t kFramePhase3 = 0x10000;
constexpr uint32_t kFrameBook0 = 0x20000;
constexpr uint32_t kFrameBook1 = 0x40000;
constexpr uint32_t kFrameBook2 = 0x80000;
constexpr uint32_t kFramePicture = 0x7800000;

// `frame` is the frame's video data: the flags word, a word this decoder does not read,
// then the bitstream. `output` and `reference` are whole frames of the table's layout
// (Dec124_FramePixels); an empty reference refuses the ops that read it. A stream that
// overruns its data or asks for more codebook entries than the buffers hold stops the
// frame there.
void Dec124_DecodeFrame(std::span<const uint8_t> frame, std::span<uint16_t> output,
                        CodebookState& books, std::span<int32_t> table, std::span<uint8_t> surface,
                        std::span<const uint16_t> reference, int32_t handler_base);

// The same decoding with the superblock syntax read one field at a time: the plain form that
// Dec124_DecodeFrame's reading of several fields from one look at the stream is held to.
void Dec124_DecodeFrameFieldByField(std::span<const uint8_t> frame, std::span<uint16_t> output,
                                    CodebookState& books, std::span<int32_t> table,
                                    std::span<uint8_t> surface, std::span<const uint16_t> reference,
                                    int32_t handler_base);
