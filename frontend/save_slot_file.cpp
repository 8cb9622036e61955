/*
 * Turns the save block and a whole slot file into bytes and back. BlockFields is the single
 * description of the block's order; it runs with WriteIo to encode, ReadIo to decode and LayoutIo
 * to prove the offsets at compile time, so a field added there changes all three together. A slot
 * file is a 75-byte title, a 4-byte counter and the 10596-byte block, 10675 bytes in all.
 * DecodeSaveSlot also tests the values that can be judged without a level.
 */
#include "frontend/save_slot_file.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace {

// The block's fields in file order, for the reader, the writer and the layout check alike.
// `At` names the offset the next field must start at.
template <class Io, class B>
constexpr void BlockFields(Io& io, B& b) {
  for (auto& r : b.start) {
    io.I16(r.pistol_ammo);
    io.I16(r.magnum_ammo);
    io.I16(r.uzi_ammo);
    io.I16(r.shotgun_ammo);
    io.U8(r.small_medipacks);
    io.U8(r.large_medipacks);
    io.U8(r.artefacts);
    io.U8(r.gun_status);
    io.U8(r.gun_type);
    io.U8(r.flags);
    // Four 16-bit counts, six bytes and this spare make 15 bytes, so 22 records end at offset 330.
    io.Spare();
  }
  io.At(330);
  io.I32(b.time_taken);
  io.I32(b.kills);
  io.U16(b.secrets_found);
  io.At(340);
  io.I16(b.level_number);
  io.U8(b.pickups);
  io.U8(b.game_completed);
  io.At(344);
  for (auto& count : b.carried) io.U8(count);
  io.At(355);
  io.U8(b.checksum);
  io.At(356);
  io.Bytes(b.state);
  io.At(kSaveGameBlockBytes);
}

// Counts bytes; a field out of place stops the compile.
struct LayoutIo {
  int at = 0;
  constexpr void U8(const auto&) { at += 1; }
  constexpr void I16(const auto&) { at += 2; }
  constexpr void U16(const auto&) { at += 2; }
  constexpr void I32(const auto&) { at += 4; }
  constexpr void Bytes(const auto& bytes) { at += static_cast<int>(std::size(bytes)); }
  constexpr void Spare() { at += 1; }
  constexpr void At(int offset) {
    // A throw cannot be part of a constant expression, so reaching it makes the static_assert
    // below ill-formed instead of raising anything at run time.
    if (at != offset) throw "save block field out of place";
  }
};

constexpr bool LayoutHolds() {
  SaveGameBlock block{};
  LayoutIo io;
  BlockFields(io, block);
  return true;
}
static_assert(LayoutHolds());

struct WriteIo {
  ByteWriter& w;
  void U8(uint8_t v) { w.U8(v); }
  void I16(int16_t v) { w.I16(v); }
  void U16(uint16_t v) { w.U16(v); }
  void I32(int32_t v) { w.I32(v); }
  void Bytes(const uint8_t (&bytes)[kSaveStateBytes]) { w.Bytes(bytes); }
  void Spare() { w.U8(0); }
  // Nothing to test here: the offsets were already proved by LayoutIo over the same field list.
  void At(int) {}
};

struct ReadIo {
  ByteReader& r;
  void U8(uint8_t& v) { v = r.U8(); }
  void I16(int16_t& v) { v = r.I16(); }
  void U16(uint16_t& v) { v = r.U16(); }
  void I32(int32_t& v) { v = r.I32(); }
  void Bytes(uint8_t (&bytes)[kSaveStateBytes]) { r.Bytes(bytes, sizeof bytes); }
  void Spare() { r.Skip(1); }
  void At(int) {}
};

// Rounds are never negative, and the gun is either ready in the hands or put away. The
// pistols' count is never read: they always start with 1000 rounds.
bool StartRecordFits(const LevelStartRecord& r) {
  for (const int16_t ammo : {r.magnum_ammo, r.uzi_ammo, r.shotgun_ammo}) {
    if (ammo < 0) return false;
  }
  return r.gun_type <= kLargestGunType && (r.gun_status == 0 || r.gun_status == kStartGunReady);
}

}  // namespace

SaveBlockImage EncodeSaveBlock(const SaveGameBlock& block) {
  ByteWriter writer;
  WriteIo io{writer};
  BlockFields(io, block);
  SaveBlockImage image{};
  // The writer holds exactly kSaveGameBlockBytes, as the layout check proves, so the copy fills
  // the image without overrunning it.
  std::copy(writer.bytes().begin(), writer.bytes().end(), image.begin());
  return image;
}

void DecodeSaveBlock(const SaveBlockImage& image, SaveGameBlock* block) {
  ByteReader reader(image);
  ReadIo io{reader};
  BlockFields(io, *block);
}

SaveSlotImage EncodeSaveSlot(const char* title, int32_t counter, const SaveGameBlock& block) {
  SaveSlotImage image{};
  // At most 74 characters are taken, and the image starts zeroed, so byte 74 is always a
  // terminator. A null title is stored as an empty one.
  const size_t length = title ? strnlen(title, kSlotTitleBytes - 1) : 0;
  if (length) std::memcpy(image.data(), title, length);
  ByteWriter header;
  header.I32(counter);
  std::copy(header.bytes().begin(), header.bytes().end(), image.begin() + kSlotTitleBytes);
  const SaveBlockImage body = EncodeSaveBlock(block);
  std::copy(body.begin(), body.end(), image.begin() + kSlotHeaderBytes);
  return image;
}

bool DecodeSaveSlot(std::span<const uint8_t> bytes, SaveSlotContents* out) {
  if (bytes.size() != kSaveSlotFileBytes) return false;
  // Without a terminator inside the 75 bytes, later use of the title as a C string would run on
  // into the counter.
  if (std::memchr(bytes.data(), 0, kSlotTitleBytes) == nullptr) return false;
  // Decoded into a local first, so a refused file leaves `out` untouched.
  SaveSlotContents slot{};
  std::memcpy(slot.title, bytes.data(), kSlotTitleBytes);
  ByteReader header(bytes.subspan(kSlotTitleBytes, 4));
  slot.counter = header.I32();
  SaveBlockImage body;
  std::copy(bytes.begin() + kSlotHeaderBytes, bytes.end(), body.begin());
  DecodeSaveBlock(body, &slot.block);
  if (slot.block.level_number < 0 || slot.block.level_number > kLastSavedLevel) return false;
  for (const LevelStartRecord& record : slot.block.start) {
    if (!StartRecordFits(record)) return false;
  }
  *out = slot;
  return true;
}
