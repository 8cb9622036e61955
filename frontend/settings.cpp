#include "frontend/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "pc/dosfile.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/program_variant.h"
#include "render/view.h"
#include "world/sound_effects.h"

int16_t MusicVolumeStep = 255;
int16_t SoundVolumeStep = 165;

namespace {

constexpr const char* kSettingsName = "settings.dat";

// Field offsets of the file; the encoder and decoder walk the fields in this order.
constexpr size_t kMusicAt = 0;
constexpr size_t kSoundAt = 2;
constexpr size_t kKeysAt = 4;
constexpr size_t kDetailAt = kKeysAt + 2 * kKeyActions;
constexpr size_t kResolutionAt = kDetailAt + 4;
constexpr size_t kScaleAt = kResolutionAt + 4;
static_assert(kDetailAt == 30 && kResolutionAt == 34 && kScaleAt == 38);
static_assert(kScaleAt + 8 == kSettingsFileBytes);

// A volume step the game keeps: its own first values (255, 165) included.
constexpr int16_t kLargestVolumeStep = 255;
// The window shrinks from 1.0 in steps that do not land exactly on its smallest scale.
constexpr double kSmallestScale = 0.44 - 1e-9;
constexpr double kLargestScale = 1.0;

// Key state bytes 0..255, and the joystick's buttons 1 to 4 and its two axes.
bool IsKeyCode(int16_t code) {
  if (code >= 0 && code < 0x100) return true;
  switch (code) {
    case kJoystickAxis4Code:
    case 0x101:
    case 0x102:
    case 0x104:
    case 0x108:
    case kJoystickAxis3Code:
      return true;
    default:
      return false;
  }
}

void TakeVolumeStep(ByteReader& file, int16_t& step) {
  const int16_t value = file.I16();
  if (file.ok() && value >= 0 && value <= kLargestVolumeStep) step = value;
}

double F64(ByteReader& file) {
  const uint64_t low = file.U32();
  const uint64_t bits = low | (uint64_t{file.U32()} << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteF64(ByteWriter& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out.U32(static_cast<uint32_t>(bits));
  out.U32(static_cast<uint32_t>(bits >> 32));
}

}  // namespace

SettingsImage EncodeSettings() {
  ByteWriter out;
  out.I16(MusicVolumeStep);
  out.I16(SoundVolumeStep);
  for (const int16_t key : UserKeyLayout) out.I16(key);
  out.I32(DetailLevel);
  out.I32(UserResolutionMode);
  WriteF64(out, UserWindowScale);
  SettingsImage image;
  std::copy(out.bytes().begin(), out.bytes().end(), image.begin());
  return image;
}

void DecodeSettings(const uint8_t* bytes, size_t size) {
  ByteReader file(bytes, std::min(size, kSettingsFileBytes));
  TakeVolumeStep(file, MusicVolumeStep);
  TakeVolumeStep(file, SoundVolumeStep);
  for (int16_t& key : UserKeyLayout) {
    const int16_t code = file.I16();
    if (file.ok() && IsKeyCode(code)) key = code;
  }
  const int32_t detail = file.I32();
  if (file.ok()) DetailLevel = std::clamp(detail, 0, 2);
  const int32_t resolution = file.I32();
  if (file.ok()) UserResolutionMode = std::clamp(resolution, 0, 1);
  const double scale = F64(file);
  if (file.ok() && !std::isnan(scale)) {
    UserWindowScale = std::clamp(scale, kSmallestScale, kLargestScale);
  }
}

void ReadSettings() {
  const int file = pc::DosOpen(kSettingsName, pc::DosOpenMode::Read);
  int unreadable = file < 0 ? errno : 0;
  // The player is told of a file that is there but not taken whole, before the next write
  // puts the values in force in its place.
  if (file >= 0) {
    // One byte more than the file holds tells a longer file from a whole one.
    std::array<uint8_t, kSettingsFileBytes + 1> bytes{};
    const int32_t got = pc::DosRead(file, bytes.data(), bytes.size());
    if (got < 0) {
      unreadable = errno;
    } else if (got < static_cast<int32_t>(kSettingsFileBytes)) {
      ReportFileFailure(
          kSettingsName,
          "ReadSettings(): %s is cut short (%d of its %d bytes); the defaults are used for what "
          "is missing",
          kSettingsName, static_cast<int>(got), static_cast<int>(kSettingsFileBytes));
    } else if (got > static_cast<int32_t>(kSettingsFileBytes)) {
      ReportFileFailure(kSettingsName,
                        "ReadSettings(): %s is longer than %d bytes; only its first %d are read",
                        kSettingsName, static_cast<int>(kSettingsFileBytes),
                        static_cast<int>(kSettingsFileBytes));
    }
    DecodeSettings(bytes.data(), got > 0 ? static_cast<size_t>(got) : 0);
    SetMusicVolume(MusicVolumeStep != 0 ? MusicVolumeStep * 25 + 5 : 0);
    pc::DosClose(file);
  }
  if (unreadable != 0 && unreadable != ENOENT) {
    ReportFileFailure(kSettingsName, "ReadSettings(): %s cannot be read: %s; the defaults are used",
                      kSettingsName, pc::DosErrorText(unreadable));
  }
  if (ThisProgram.settings_full_screen) {
    UserResolutionMode = 1;
    UserWindowScale = 1.0;
  }
}

void WriteSettings() {
  const SettingsImage image = EncodeSettings();
  if (const WholeFileFailure failure =
          ReplaceWholeFile(kSettingsName, image.data(), kSettingsFileBytes)) {
    SaveNotWritten("WriteSettings", kSettingsName, failure);
  } else {
    ForgetFileFailure(kSettingsName);
  }
}
