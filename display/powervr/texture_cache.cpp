/*
 * Keeps two levels of texture storage: converted maps, made once per level, and board textures,
 * made from them on demand. S_UploadTexturePages drops the previous level's textures and maps,
 * sorts the pages by how faces and sprites use them, and fills the slots. While drawing,
 * UseTextureSlot creates a missing texture through UploadTextureSlot, which calls
 * EvictOldestTextures when board memory is short. Deleting a texture leaves its map description in
 * place, so the next use can create it again. A handle of -1 means no board texture.
 */
#include "display/powervr/texture_cache.h"

#include <cstdlib>

#include "display/display_layer.h"
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_maps.h"
#include "platform/game_system.h"
#include "world/level_data.h"

TextureSlot TextureSlots[kTextureSlotCount];
uint8_t PageFlags[kTransparentSlots] = {};
int32_t UploadedPageCount = 0;
uint8_t AnimatedTextureBits[2048 / 8] = {};

namespace {

constexpr int kEvictedAtOnce = 6;
constexpr uint8_t kPageOpaque = 1;
constexpr uint8_t kPageTransparent = 2;
// Includes the kPageTransparent bit (2 + 4), so a page with sprites also gets a map in the
// transparent half of the slots.
constexpr uint8_t kPageSprites = 6;

}  // namespace

// The table starts with the number of ranges; each range is a word holding its length less one,
// then that many texture indices. The words 1, 2, 10, 11, 12 give one range of three textures and
// set bits 2, 3 and 4 of byte 1.
void MarkAnimatedTextures() {
  for (uint8_t& b : AnimatedTextureBits) b = 0;
  if (AnimTextureRanges == nullptr || AnimTextureRangeWords < 1) return;
  // The loader has checked that every range lies in the table.
  const uint16_t* p = AnimTextureRanges;
  const uint16_t* end = AnimTextureRanges + AnimTextureRangeWords;
  int32_t ranges = *p++;
  while (ranges-- > 0 && p < end) {
    const int32_t count = static_cast<int16_t>(*p++) + 1;
    for (int32_t i = 0; i < count && p < end; ++i) {
      const uint16_t index = *p++;
      if (index < 2048) AnimatedTextureBits[index >> 3] |= static_cast<uint8_t>(1 << (index & 7));
    }
  }
}

int32_t IsTextureAnimated(int32_t index) {
  if (index < 0 || index >= 2048) return 0;
  return (AnimatedTextureBits[index >> 3] >> (index & 7)) & 1;
}

void CreateTextureMap(const uint8_t* map, int32_t transparent, int32_t slot) {
  pc::SglMapHeader header;
  header.width = kMapSide;
  header.height = kMapSide;
  header.texels = map;
  pc::SglConvertMap(transparent ? pc::kSglMapTransparent : pc::kSglMapOpaque, 3, 2, 0, &header, 0,
                    &TextureSlots[slot].description);
  // The game cannot go on without the level's textures. It stops with exit code 1 as it
  // must, but says why: a silent stop would leave the player nothing to go on.
  if (pc::SglMapStatus() < 0) FatalExit("SGL could not convert a texture map.");
}

// Expects freshly loaded texture tables: it insets the coordinates in place, so a second run over
// the same table would pull the corners in again. The pages come from TexturePageTable and not
// from the first argument.
void S_UploadTexturePages(const uint8_t*, int32_t count) {
  UploadedPageCount = count;
  for (TextureSlot& slot : TextureSlots) {
    // The board texture goes before the map it was created from.
    if (slot.handle != -1) pc::SglDeleteTexture(slot.handle);
    slot.handle = -1;
    if (slot.description.memory != 0) pc::SglReleaseMap(&slot.description);
    slot.age = 0;
  }
  for (uint8_t& f : PageFlags) f = 0;
  for (int32_t i = 0; i < ObjectTextureCount; ++i) {
    ObjectTexture& t = ObjectTextureTable[i];
    InsetTextureCoordinates(t);
    if (t.texture_page < kTransparentSlots) {
      PageFlags[t.texture_page] |= t.draw_attribute == 1 ? kPageTransparent : kPageOpaque;
    }
  }
  for (int32_t i = 0; i < SpriteTextureCount; ++i) {
    const SpriteTexture& s = SpriteTextureTable[i];
    if (s.texture_page < kTransparentSlots) PageFlags[s.texture_page] |= kPageSprites;
  }
  MarkAnimatedTextures();
  uint8_t* map = static_cast<uint8_t*>(std::malloc(kMapBytes));
  if (map == nullptr) FatalExit("ERROR: Could not allocate enough memory to run (0)");
  for (int32_t n = 0; n < count && n < kTransparentSlots; ++n) {
    const int32_t transparent =
        ConvertTexturePage(TexturePageTable[n], &GamePalette[0][0], map);
    for (int32_t i = 0; i < ObjectTextureCount; ++i) {
      ObjectTexture& t = ObjectTextureTable[i];
      // A face marked transparent that covers only opaque texels becomes an opaque one. Its page
      // then needs an opaque map, so this must run before the flags are tested below.
      if (t.texture_page == n && t.draw_attribute == 1 && IsTextureAreaOpaque(map, t)) {
        t.draw_attribute = 0;
        PageFlags[n] |= kPageOpaque;
      }
    }
    // The opaque map is made first because the bleeding below recolours the shared buffer.
    if (PageFlags[n] & kPageOpaque) CreateTextureMap(map, 0, n);
    if (PageFlags[n] & kPageTransparent) {
      if (transparent) BleedTransparentTexels(map);
      CreateTextureMap(map, transparent, n + kTransparentSlots);
    }
  }
  std::free(map);
}

// Returns 1 when memory is sufficient after the picture tiles went or when at least one slot was
// released, and 0 when no slot could be released.
int32_t EvictOldestTextures() {
  if (!PictureShownThisFrame) {
    // Without a picture its tiles go first.
    for (int32_t& tile : PictureTiles) {
      if (tile != -1) pc::SglDeleteTexture(tile);
      tile = -1;
    }
    // In play the level's own textures must make room too when the tiles did not, or the
    // faces of a new view would be drawn without theirs.
    if (pc::SglFreeTextureMemory() >= kTextureMemoryThreshold) return 1;
  }
  int32_t released = 0;
  for (int k = 0; k < kEvictedAtOnce; ++k) {
    int oldest = -1;
    for (int s = 0; s < kTextureSlotCount; ++s) {
      const TextureSlot& slot = TextureSlots[s];
      // Slots used in this frame have the full age and are never evicted, since faces already
      // drawn may refer to them. Among the rest the lowest age is the least recently used.
      if (slot.handle == -1 || slot.age >= kSlotUsedAge) continue;
      if (oldest == -1 || slot.age < TextureSlots[oldest].age) oldest = s;
    }
    if (oldest == -1) break;
    pc::SglDeleteTexture(TextureSlots[oldest].handle);
    TextureSlots[oldest].handle = -1;
    released = 1;
  }
  return released;
}

// The first attempt is made only with enough free memory. If there is no handle after it,
// qualities 2, 1 and 0 are tried in turn until one succeeds.
int32_t UploadTextureSlot(int32_t slot) {
  TextureSlot& s = TextureSlots[slot];
  if (pc::SglFreeTextureMemory() < kTextureMemoryThreshold) EvictOldestTextures();
  int32_t handle = -1;
  if (pc::SglFreeTextureMemory() >= kTextureMemoryThreshold) {
    handle = pc::SglCreateTexture(0, 0, 0, 0, &s.description, nullptr);
  }
  // Cheaper forms of the same map, whatever the free memory says.
  for (uint8_t quality = 2; handle < 0; --quality) {
    s.description.quality = quality;
    handle = pc::SglCreateTexture(0, 0, 0, 0, &s.description, nullptr);
    // Leaving at 0 keeps the unsigned counter from wrapping round to 255.
    if (quality == 0) break;
  }
  s.handle = handle < 0 ? -1 : handle;
  return s.handle;
}

int32_t UseTextureSlot(int32_t slot) {
  if (slot < 0 || slot >= kTextureSlotCount) return -1;
  TextureSlot& s = TextureSlots[slot];
  if (s.handle == -1) UploadTextureSlot(slot);
  // The age is set even when creation failed; the handle is then still -1, so the next use tries
  // again.
  s.age = kSlotUsedAge;
  return s.handle;
}

// Deletes only the board's copies; the map descriptions and ages stay, so slots fill again as they
// are used.
void FreeAllTextures() {
  for (int32_t& tile : PictureTiles) {
    if (tile != -1) pc::SglDeleteTexture(tile);
    tile = -1;
  }
  for (TextureSlot& slot : TextureSlots) {
    if (slot.handle != -1) pc::SglDeleteTexture(slot.handle);
    slot.handle = -1;
  }
}
