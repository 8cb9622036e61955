// The four builds: one decoder source instantiated for each zoom and pixel format, each
// with its own state.
#include "movie/decoder/direct_decoder.h"
#include "movie/decoder/direct_frame.h"
#include "movie/decoder/direct_state.h"
#include "movie/decoder/direct_window.h"

namespace dec124 {
namespace {

// Holds one flag for the whole program, not one per build: it starts on, and the getter and setter
// below both reach it through this reference.
bool& InBankRunsSwitch() {
  static bool on = true;
  return on;
}

// Ties each zoom and pixel format pair to its own static state, so the window and bank set through
// one prefix are those its DecodeFrame hands to the decoder, and the other three builds keep
// theirs.
template <Zoom Z, Pixels P>
struct Build {
  // The type depends on the zoom alone, yet 555 and 565 at one zoom still get separate objects,
  // because the member belongs to Build<Z, P>.
  static inline Dec124VesaState<Z> state;

  static bool DecodeFrame(std::span<const uint8_t> record, uint32_t screenBase,
                          CodebookState& books, const SuperblockTable& table) {
    // The record opens with 8 bytes that are not part of the stream; a shorter one is refused
    // here, before subspan(8) could reach past its end.
    if (record.size() < 8) return false;
    // Put together bytewise, lowest first, so neither alignment nor the machine's byte order
    // matters: 01 02 00 00 gives 0x201. Bytes 4 to 7 are passed over.
    const uint32_t flags = uint32_t{record[0]} | uint32_t{record[1]} << 8 |
                           uint32_t{record[2]} << 16 | uint32_t{record[3]} << 24;
    FrameDecoder<Z, P> decoder(state, record.subspan(8), table);
    return decoder.Decode(flags, screenBase, books);
  }
};

}  // namespace

bool InBankRunsUsed() {
  return InBankRunsSwitch();
}

void SetInBankRuns(bool on) {
  InBankRunsSwitch() = on;
}

}  // namespace dec124

// Table building takes the zoom but no state, so both pixel formats of a zoom share that code, and
// the caller keeps the table to pass to DecodeFrame.
#define KREL_DEC124_DEFINE(prefix, zoom, pixels)                                                 \
  void prefix##_SetWindow(uint32_t windowFlag, uint32_t granularity) {                           \
    dec124::SetWindow(dec124::Build<zoom, pixels>::state, windowFlag, granularity);              \
  }                                                                                              \
  bool prefix##_BuildBlockTable(uint32_t width, uint32_t height, int32_t left, int32_t top,      \
                                int32_t clipLeft, int32_t clipTop, uint32_t clipWidth,           \
                                uint32_t clipHeight, uint32_t flags, SuperblockTable& table) {   \
    return dec124::BuildBlockTable<zoom>(width, height, left, top, clipLeft, clipTop, clipWidth, \
                                         clipHeight, flags, table);                              \
  }                                                                                              \
  void prefix##_SetBank(uint32_t bank) {                                                         \
    dec124::SetBank(dec124::Build<zoom, pixels>::state, bank);                                   \
  }                                                                                              \
  bool prefix##_DecodeFrame(std::span<const uint8_t> frameRecord, uint32_t screenBase,           \
                            CodebookState& codebooks, const SuperblockTable& table) {            \
    return dec124::Build<zoom, pixels>::DecodeFrame(frameRecord, screenBase, codebooks, table);  \
  }

// No semicolon follows, since each expansion ends with a function body.
KREL_DEC124_DEFINE(Dec124Vesa2x555, dec124::Zoom::k2x, dec124::Pixels::k555)
KREL_DEC124_DEFINE(Dec124Vesa2x565, dec124::Zoom::k2x, dec124::Pixels::k565)
KREL_DEC124_DEFINE(Dec124Vesa1x555, dec124::Zoom::k1x, dec124::Pixels::k555)
KREL_DEC124_DEFINE(Dec124Vesa1x565, dec124::Zoom::k1x, dec124::Pixels::k565)
