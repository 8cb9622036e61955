/*
 * Turns a 640 x 480 picture into six board textures that are drawn as a frame's background, and
 * makes and draws a small logo built in code. The picture comes either from the 8-bit screen,
 * copied before the first device opens, or from the 16-bit page in the screen record.
 * S_ShowPicture picks the source and raises PictureShownThisFrame, which makes the frame end call
 * DrawPictureTiles. Building and drawing meet in PictureTiles, where -1 stands for a tile that is
 * not there.
 */
#include "display/powervr/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/powervr/batches.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "frontend/inventory.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/pictures.h"
#include "world/level_data.h"

int32_t PictureTiles[kPictureTileCount] = {-1, -1, -1, -1, -1, -1};
int32_t LogoTexture = -1;
uint8_t* SavedPicture = nullptr;
uint8_t* SavedPicturePalette = nullptr;

namespace {

constexpr int32_t kPictureWidth = 640;
constexpr int32_t kPictureHeight = 480;
constexpr int32_t kPictureBytes = kPictureWidth * kPictureHeight;
constexpr int32_t kTileSide = 256;
constexpr int32_t kTileBytes = kTileSide * kTileSide * 4;
constexpr int32_t kLogoSide = 64;
constexpr int32_t kFadeBlack = 32 << 16;

uint8_t SixToEight(uint8_t v) {
  // The top two bits fill the gap at the bottom, so the full range is reached: 63 gives 252 | 3 =
  // 255, and 0 stays 0.
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The logo as runs of one colour: count in the top byte, red, green, blue from the lowest
// byte; a zero word ends it. A ringed "K" on a dark blue disc over black.
std::vector<uint32_t> LogoRuns() {
  std::vector<uint32_t> runs;
  uint32_t colour = 0, count = 0;
  const auto push = [&](uint32_t c) {
    // A count has only eight bits, so a run is cut at 255 pixels even when the colour goes on. The
    // first run is 217 black pixels: rows 0 to 2, then 25 pixels of row 3 up to the ring.
    if (count > 0 && (c != colour || count == 255)) {
      runs.push_back(count << 24 | colour);
      count = 0;
    }
    colour = c;
    ++count;
  };
  for (int y = 0; y < kLogoSide; ++y) {
    for (int x = 0; x < kLogoSide; ++x) {
      const int dx = x - 32, dy = y - 32;
      const int r2 = dx * dx + dy * dy;
      uint32_t c = 0;
      if (r2 < 30 * 30) c = 0x401808;                   // disc (blue, green, red)
      if (r2 >= 27 * 27 && r2 < 30 * 30) c = 0x30C0E0;  // gold ring
      const bool stem = x >= 22 && x < 28 && y >= 16 && y < 48;
      // Rows off the middle line minus columns right of the stem; near zero on both diagonals. At
      // y = 20 that is 12 - (x - 28), so the arm covers x = 37 to 43.
      const int d = (y < 32 ? 32 - y : y - 32) - (x - 28);
      const bool arm = x >= 28 && x < 44 && d >= -3 && d <= 3;
      if (stem || arm) c = 0xF0F0F0;
      push(c);
    }
  }
  // The loop stores a run only when the next one starts, so the last is still pending here. Its
  // count is at least 1, which keeps even a black run from looking like the zero end word.
  runs.push_back(count << 24 | colour);
  runs.push_back(0);
  return runs;
}

// The quads of this layer go to the board at once, one call each.
void SendQuad(const pc::SglVertex (&v)[4], uint32_t flags, int32_t texture) {
  static const int32_t kQuad[4] = {0, 1, 2, 3};
  SendFacesNow(v, 4, kQuad, 1, 4, flags, texture);
}

// Six tiles from a 640 x 480 picture of 4-byte texels (the fourth byte is not set).
int32_t BuildTiles(const uint8_t* grab) {
  // One buffer serves all six tiles. Tile 2 fills only 128 columns and tiles 3 to 5 only 224 rows;
  // the rest keeps texels of earlier tiles, which DrawPictureTiles places beyond the screen's
  // right and bottom edges.
  uint8_t* tile = static_cast<uint8_t*>(std::calloc(1, kTileBytes));
  if (tile == nullptr) return 0;
  for (int t = 0; t < kPictureTileCount; ++t) {
    const int c = (t % 3) * kTileSide, d = (t / 3) * kTileSide;
    const int columns = std::min(kTileSide, kPictureWidth - c);
    const int rows = std::min(kTileSide, kPictureHeight - d);
    for (int row = 0; row < rows; ++row) {
      std::memcpy(tile + row * kTileSide * 4, grab + ((d + row) * kPictureWidth + c) * 4,
                  static_cast<size_t>(columns) * 4);
    }
    pc::SglMapHeader header;
    header.width = kTileSide;
    header.height = kTileSide;
    header.texels = tile;
    PictureTiles[t] = pc::SglCreateTexture(0, 3, 0, 0, nullptr, &header);
    // Any failure becomes exactly -1, the one value DeleteTiles and DrawPictureTiles test for. The
    // result is still 1, since 0 means only that the buffer could not be had.
    if (PictureTiles[t] < 0) PictureTiles[t] = -1;
  }
  std::free(tile);
  return 1;
}

void DeleteTiles() {
  for (int32_t& tile : PictureTiles) {
    if (tile != -1) pc::SglDeleteTexture(tile);
    tile = -1;
  }
}

}  // namespace

void S_ShowPicture(int32_t command) {
  if (command == 0) {
    PictureShownThisFrame = 1;
  } else if (command == 1) {
    // The old textures go before the new tiles are made. The builders' results are not needed
    // here: a failed build leaves tiles at -1, and those are drawn as black.
    FreeAllTextures();
    PictureShownThisFrame = 1;
    if (InventoryChoice.ring_mode == kRingTitle) {
      BuildPictureTilesFromPicture();
    } else {
      BuildPictureTilesFromScreen();
    }
  }
}

// Has to run while the screen record still points at an 8-bit 640 x 480 buffer, since 307200 bytes
// are copied from it. S_OpenScreenDevice calls it once, before it creates its first device.
void SaveScreenPicture() {
  SavedPicture = static_cast<uint8_t*>(std::malloc(kPictureBytes));
  SavedPicturePalette = static_cast<uint8_t*>(std::malloc(256 * 4));
  // Both failures stop the game with exit code 1; the message says why, since a stop with
  // no word at all would leave the player guessing.
  if (SavedPicture == nullptr || SavedPicturePalette == nullptr) {
    FatalExit("ERROR: Could not allocate enough memory to save the screen.");
  }
  // The 8-bit screen is only there before a device takes the buffer's place.
  if (S_IsDeviceOpen()) FatalExit("ERROR: The screen cannot be saved with a device open.");
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) SavedPicturePalette[i * 4 + c] = SixToEight(GamePalette[i][c]);
    SavedPicturePalette[i * 4 + 3] = 0;
  }
  std::memcpy(SavedPicture, ScreenRecord.back_buffer, kPictureBytes);
}

void FreeSavedPicture() {
  std::free(SavedPicture);
  std::free(SavedPicturePalette);
  // Null pointers make a second call harmless and let BuildPictureTilesFromPicture see that there
  // is no picture.
  SavedPicture = nullptr;
  SavedPicturePalette = nullptr;
}

int32_t BuildPictureTilesFromScreen() {
  DeleteTiles();
  uint8_t* grab = static_cast<uint8_t*>(std::malloc(kPictureBytes * 4));
  if (grab == nullptr) return 0;
  // The board draws the shown page before it is read.
  pc::SglSettle();
  const uint16_t* page = reinterpret_cast<const uint16_t*>(ScreenRecord.back_buffer);
  const int32_t width = ScreenRecord.width, height = ScreenRecord.height;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // Nearest-pixel scaling from the mode's size to the picture's, with the width as the row
      // length in pixels. At 800 x 600, picture pixel (639, 479) reads page pixel (798, 598).
      const uint16_t p = page[(y * height / kPictureHeight) * width + x * width / kPictureWidth];
      uint8_t* texel = grab + (y * kPictureWidth + x) * 4;
      // The low bits stay zero, so a white 0xFFFF becomes 248, 252, 248.
      texel[0] = static_cast<uint8_t>((p >> 11) * 8);
      texel[1] = static_cast<uint8_t>(((p >> 5) & 63) * 4);
      texel[2] = static_cast<uint8_t>((p & 31) * 8);
      texel[3] = 0;
    }
  }
  const int32_t built = BuildTiles(grab);
  std::free(grab);
  return built;
}

int32_t BuildPictureTilesFromPicture() {
  DeleteTiles();
  if (SavedPicture == nullptr) return 0;
  uint8_t* grab = static_cast<uint8_t*>(std::malloc(kPictureBytes * 4));
  if (grab == nullptr) return 0;
  for (int i = 0; i < kPictureBytes; ++i) {
    // Each palette entry is already a texel of red, green, blue and zero; index 5 copies bytes 20
    // to 23.
    std::memcpy(grab + i * 4, SavedPicturePalette + SavedPicture[i] * 4, 4);
  }
  const int32_t built = BuildTiles(grab);
  std::free(grab);
  return built;
}

void DrawPictureTiles() {
  // The level stops only when it equals the target exactly, so the step has to divide the distance
  // between them.
  if (PictureFade.level != PictureFade.target) PictureFade.level += PictureFade.step;
  // Higher levels are darker: 16 << 16 gives 255, 24 << 16 gives 127 and 32 << 16 gives 0.
  uint32_t grey = static_cast<uint32_t>(((kFadeBlack - PictureFade.level) * 255) >> 20) & 0xFF;
  bool missing = false;
  for (int32_t tile : PictureTiles) missing = missing || tile == -1;
  uint32_t flags = FlagWords[kW3];
  // One missing tile turns all six quads black, so the background is never a mix of picture and
  // holes.
  if (missing) {
    flags = 0;
    grey = 0;
  }
  const uint32_t colour = grey << 16 | grey << 8 | grey;
  // Tiles are laid out in picture units and stretched to the mode: at 800 pixels wide the second
  // column starts at 256 x 1.25 = 320.
  const float w = DeviceFrame.width / kPictureWidth, h = DeviceFrame.height / kPictureHeight;
  for (int t = 0; t < kPictureTileCount; ++t) {
    const float x0 = static_cast<float>((t % 3) * kTileSide), y0 = static_cast<float>((t / 3) * kTileSide);
    const float x1 = x0 + kTileSide, y1 = y0 + kTileSide;
    const pc::SglVertex v[4] = {LibraryVertex(x0 * w, y0 * h, 0.0001f, colour, 0.001f, 0.001f),
                                LibraryVertex(x1 * w, y0 * h, 0.0001f, colour, 0.999f, 0.001f),
                                LibraryVertex(x1 * w, y1 * h, 0.0001f, colour, 0.999f, 0.999f),
                                LibraryVertex(x0 * w, y1 * h, 0.0001f, colour, 0.0f, 0.999f)};
    SendQuad(v, flags, PictureTiles[t]);
  }
}

void CreateLogoTexture() {
  uint8_t* image = static_cast<uint8_t*>(std::calloc(1, kLogoSide * kLogoSide * 4));
  if (image == nullptr) return;
  int at = 0;
  for (const uint32_t run : LogoRuns()) {
    if (run == 0) break;
    // The bound on the pixel index keeps the runs inside the 64 x 64 image whatever their counts
    // add up to.
    for (uint32_t k = run >> 24; k > 0 && at < kLogoSide * kLogoSide; --k, ++at) {
      image[at * 4 + 0] = static_cast<uint8_t>(run);
      image[at * 4 + 1] = static_cast<uint8_t>(run >> 8);
      image[at * 4 + 2] = static_cast<uint8_t>(run >> 16);
    }
  }
  pc::SglMapHeader header;
  header.width = kLogoSide;
  header.height = kLogoSide;
  header.texels = image;
  LogoTexture = pc::SglCreateTexture(0, 1, 0, 0, nullptr, &header);
  std::free(image);
}

void DrawCornerLogo() {
  // The fade runs to 256 but a colour byte ends at 255. Level 100 gives grey 100 and translucency
  // 100; only the last step, from 254 to 256, drops the translucent flag.
  const int32_t a = std::min(LogoFadeLevel, 255);
  const uint32_t grey = static_cast<uint32_t>(a);
  const uint32_t colour = grey << 16 | grey << 8 | grey;
  uint32_t flags = FlagWords[kW3];
  if (a < 255) {
    SglContext.translucency = a;
    flags |= 0x20;
  }
  const float W = DeviceFrame.width, H = DeviceFrame.height;
  // A fixed 48 x 64 pixels, 6 from the right and bottom edges in every mode. The last coordinate
  // runs from 0.999 at the top to 0.001 at the bottom, the reverse of the picture tiles.
  const pc::SglVertex v[4] = {LibraryVertex(W - 54, H - 70, 1.0f, colour, 0.001f, 0.999f),
                              LibraryVertex(W - 6, H - 70, 1.0f, colour, 0.999f, 0.999f),
                              LibraryVertex(W - 6, H - 6, 1.0f, colour, 0.999f, 0.001f),
                              LibraryVertex(W - 54, H - 6, 1.0f, colour, 0.001f, 0.001f)};
  SendQuad(v, flags, LogoTexture);
}

// EndDeviceFrame sends this black 4 x 4 quad on each frame, so even an empty scene hands the
// library a face. Its depth value is a tenth of the picture tiles'.
void DrawCornerQuad() {
  const pc::SglVertex v[4] = {LibraryVertex(0, 0, 0.00001f, 0, 0.1f, 0.1f), LibraryVertex(4, 0, 0.00001f, 0, 0.2f, 0.1f),
                              LibraryVertex(4, 4, 0.00001f, 0, 0.2f, 0.2f), LibraryVertex(0, 4, 0.00001f, 0, 0.1f, 0.2f)};
  SendQuad(v, FlagWords[kW3], LogoTexture);
}
