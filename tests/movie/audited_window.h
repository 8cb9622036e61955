// Video memory behind the 64 KB window, watched for tests of the direct decoders: an INT 10h
// handler answers VBE 4F05h by moving the window and records every call; video memory starts
// as a seeded pattern, so a byte a decoder should not have touched still holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "movie/video_decoder.h"
#include "tools/format124_writer.h"

namespace testmovie {

struct BankCall {
  uint16_t window;    // BL: 0 window A, 1 window B
  uint32_t position;  // DX, in granules
};

class AuditedWindow {
 public:
  AuditedWindow(uint32_t granularity, uint32_t seed);

  uint32_t granularity() const { return granularity_; }
  // Called at each bank call before the window moves, to look at the screen mid-frame.
  void OnBankCall(std::function<void()> f) { onBankCall_ = std::move(f); }
  std::vector<BankCall>& calls() { return calls_; }
  // All of video memory as it stands: the screen's 614400 bytes and what lies past them,
  // which no decoder may touch.
  std::vector<uint8_t> Screen() const;
  // False, with a message, when a bank call used another window or moved the window back.
  bool BanksForwardThrough(uint16_t window, std::string& why) const;

 private:
  uint32_t granularity_;
  std::vector<BankCall> calls_;
  std::function<void()> onBankCall_;
};

constexpr uint32_t kScreenBytes = 640 * 480 * 2;

// Turns `screen` (video memory before a frame sequence) into what the sequence should leave:
// every pixel the model painted drawn where the table puts its superblock (at 2x doubled
// across, on every other row).
void DrawExpected(std::vector<uint8_t>& screen, const SuperblockTable& table,
                  const tools::Format124Model& model, bool is565, bool is2x);

// The banks a frame moves the window to, in order, for the superblocks its decoder meets
// (`walk`, from the writer): each drawn superblock's bank as the walk reaches it; a
// straddling superblock leaves the rest of itself to a deferred pass, which runs before the
// walk's next move to an in-bank superblock's bank, or at the frame end, and moves to the
// bank after each straddling superblock in turn. Two straddling superblocks in different
// banks with no in-bank superblock between them send the window back a bank.
std::vector<uint32_t> ExpectedBanks(const SuperblockTable& table, const std::vector<uint32_t>& walk,
                                    bool is2x);

// First byte where video memory differs from `want`, as "row r, byte b: got x, want y", or "".
std::string VideoDifference(const std::vector<uint8_t>& want);
// The same over the 64 KB windows at these offsets only: all a decoder can reach while the
// window stands at them.
std::string VideoDifferenceInWindows(const std::vector<uint8_t>& want,
                                     const std::vector<uint32_t>& offsets);

// A decoder record with the table storage the player gives a movie of this size.
std::unique_ptr<RplVideoDecoder> NewDecoder(uint32_t w, uint32_t h, bool is2x);

}  // namespace testmovie
