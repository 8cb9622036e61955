/*
 * Opens and closes the board's 16-bit screen device and runs each frame on it. While a device is
 * open, one of its pages stands in for the software back buffer in ScreenRecord, and closing puts
 * the old buffer back. S_BeginFrame prepares the constants and flag words, the polygon code fills
 * the batches, S_FlushFrame sends them with logo and picture and renders, and S_PresentFrame
 * counts the ticks. S_InitRenderContext has to come before all of this, as it empties the texture
 * tables.
 */
#include "display/powervr/screen_device.h"

#include <algorithm>
#include <vector>

#include "display/display_layer.h"
#include "display/powervr/batches.h"
#include "display/powervr/pictures.h"
#include "display/powervr/texture_cache.h"
#include "frontend/inventory.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/sort_list.h"
#include "render/view.h"

int32_t DeviceHandle = -1;
int32_t DisplayPageCount = 2;
int32_t PageIndex = 1;
uint8_t* DisplayPages[2] = {};
int32_t DeviceWidth = 640;
int32_t DeviceHeight = 480;
ModeSize ModeList[kModeListSize];
int32_t ModeCount = 0;
int32_t CurrentModeIndex = 0;
int32_t FirstOpenDone = 0;
pc::SglContext SglContext;
uint32_t FlagWords[5] = {};
int32_t PictureShownThisFrame = 0;
int32_t PictureShownLastFrame = 0;
int32_t LogoFadeLevel = 0;
int32_t CornerLogoOn = 0;
DeviceFrameConstants DeviceFrame;
uint8_t* SavedBackBuffer = nullptr;
uint32_t PreviousFrameTick = 0;

namespace {

constexpr const char* kNoMode = "SGL could not set up a valid video mode...?";
constexpr int32_t kMaxModeSide = 1024;
constexpr int32_t kLogoFadeStep = 2;
constexpr int32_t kLogoFadeFull = 256;


// The library is asked twice for each list, first with null for the count, then for the entries.
// With no controller the old list stays; on a first open that is an empty one, which ends the
// program.
void BuildModeList(int32_t width, int32_t height) {
  const int32_t controllers = pc::SglVesaControllers(nullptr);
  if (controllers <= 0) return;
  std::vector<pc::SglVesaController> list(static_cast<size_t>(controllers));
  pc::SglVesaControllers(list.data());
  pc::SglVbeControllerInfo info;
  pc::SglVesaControllerInformation(list[0].id, &info);
  // The controller reports memory in 64 KB blocks: 32 blocks are 2 MB.
  const int64_t videoMemory = int64_t{info.totalMemory} * 65536;
  const int32_t count = pc::SglVesaModes(list[0].id, nullptr);
  std::vector<pc::SglVesaMode> modes(static_cast<size_t>(count < 0 ? 0 : count));
  if (count > 0) pc::SglVesaModes(list[0].id, modes.data());
  ModeCount = 0;
  for (const pc::SglVesaMode& m : modes) {
    if (m.bitsPerPixel != 16 || m.width > kMaxModeSide || m.height > kMaxModeSide ||
        ModeCount >= kModeListSize) {
      continue;
    }
    pc::SglVbeModeInfo mode;
    if (pc::SglVesaModeInformation(m.mode, &mode) != 0) continue;
    // The page readers take pixels apart as 5:6:5, so a 16-bit mode with other masks would give
    // wrong colours.
    if (mode.redMaskSize != 5 || mode.greenMaskSize != 6 || mode.blueMaskSize != mode.redMaskSize) {
      continue;
    }
    // All pages must fit. With 2 MB, 1024 x 768 needs 3145728 bytes for two pages and is left out,
    // but fits with one.
    if (int64_t{DisplayPageCount} * m.width * m.height * 2 > videoMemory) continue;
    // The index moves only for an open at 640 x 480. At other sizes it keeps the place the mode
    // keys gave it.
    if (width == 640 && height == 480 && m.width == 640 && m.height == 480) {
      CurrentModeIndex = ModeCount;
    }
    ModeList[ModeCount++] = ModeSize{m.width, m.height};
  }
}

void SetFlagWords(bool picture) {
  FlagWords[kW0] = 0x80001;
  // A picture adds 0x400 to this word and to kW3; the other three are the same in both states.
  FlagWords[kW1] = picture ? 0x80403 : 0x80003;
  FlagWords[kW2] = 0;
  FlagWords[kW3] = picture ? 0x80402 : 0x80002;
  FlagWords[kW4] = 0x80000;
}

}  // namespace

int32_t S_InitRenderContext() {
  SglContext = pc::SglContext{};
  SglContext.tint = 0;
  SglContext.tintColour[0] = 0.1f;
  SglContext.tintColour[1] = 0.2f;
  SglContext.tintColour[2] = 0.5f;
  SglContext.field16 = 8;
  SglContext.field20 = 0;
  SglContext.flags = 0x14001;
  SglContext.field36 = 1;
  SglContext.field68 = 1;
  SglContext.field104 = 1;
  SglContext.field108 = 1;
  // Handles are overwritten here, not deleted, so this belongs at start-up, before textures exist.
  for (TextureSlot& slot : TextureSlots) {
    slot.handle = -1;
    slot.description.memory = 0;
  }
  for (int32_t& tile : PictureTiles) tile = -1;
  CreateLogoTexture();
  return 1;
}

int32_t S_IsDeviceOpen() {
  return DeviceHandle != -1;
}

int32_t NullDeviceCallback() {
  return 0;
}

int32_t S_OpenScreenDevice(int32_t width, int32_t height) {
  // A reopen replaces the device without going through S_CloseScreenDevice, so SavedBackBuffer
  // keeps the software buffer.
  if (S_IsDeviceOpen()) {
    pc::SglRemoveDeviceCallback(0, 0, NullDeviceCallback, 0);
    pc::SglDeleteScreenDevice(DeviceHandle);
    DeviceHandle = -1;
  }
  // The picture has to be saved before the device is created, because the back buffer then becomes
  // a 16-bit page.
  if (!FirstOpenDone) {
    FirstOpenDone = 1;
    SaveScreenPicture();
  }
  BuildModeList(width, height);
  if (ModeCount == 0) FatalExit(kNoMode);
  DeviceHandle = pc::SglCreateScreenDevice(0, width, height, 0, DisplayPageCount - 1);
  if (DeviceHandle < 0) {
    width = 640;
    height = 480;
    DeviceHandle = pc::SglCreateScreenDevice(0, width, height, 0, DisplayPageCount);
    if (DeviceHandle < 0) {
      // Any negative handle becomes -1 before the fatal exit, so S_IsDeviceOpen answers 0 from
      // then on.
      DeviceHandle = -1;
      FatalExit(kNoMode);
    }
    // The record takes the size really opened, since the tile builder uses its width as the page's
    // row length.
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
  }
  pc::SglDeviceInfo info;
  pc::SglDeviceInformation(1, &info);
  DisplayPages[0] = info.pageAddress[0];
  DisplayPages[1] = info.pageAddress[1];
  DeviceWidth = width;
  DeviceHeight = height;
  PageIndex = DisplayPageCount > 1 ? 1 : 0;
  // Only the first open after a close stores the buffer. On a reopen the record already holds a
  // device page, and storing that would lose the software buffer.
  if (SavedBackBuffer == nullptr) SavedBackBuffer = ScreenRecord.back_buffer;
  ScreenRecord.back_buffer = DisplayPages[PageIndex];
  pc::SglInstallDeviceCallback(0, 0, NullDeviceCallback, 0);
  return 1;
}

int32_t S_CloseScreenDevice() {
  if (!S_IsDeviceOpen()) return 0;
  // Rendering is waited for first, as the device and its pages go away next.
  pc::SglRenderWait(&SglContext, 1000);
  pc::SglRemoveDeviceCallback(0, 0, NullDeviceCallback, 0);
  pc::SglDeleteScreenDevice(DeviceHandle);
  DeviceHandle = -1;
  // The software path draws into its own buffer again.
  ScreenRecord.back_buffer = SavedBackBuffer;
  // Null tells the next open to store the software buffer again.
  SavedBackBuffer = nullptr;
  return 1;
}

int32_t BeginDeviceFrame() {
  DeviceFrame.near_z = static_cast<float>(Viewport.near_z);
  // The near plane must not be zero here.
  DeviceFrame.inverse_near = 1.0f / DeviceFrame.near_z;
  DeviceFrame.focal = static_cast<float>(Viewport.focal);
  DeviceFrame.centre_x = static_cast<float>(Viewport.centre_x);
  DeviceFrame.centre_y = static_cast<float>(Viewport.centre_y);
  DeviceFrame.width = static_cast<float>(DeviceWidth);
  DeviceFrame.height = static_cast<float>(DeviceHeight);
  // At 640 pixels wide the two limits are 32 and about 213.3.
  DeviceFrame.small_quad = DeviceFrame.width * 0.05f;
  DeviceFrame.large_quad = DeviceFrame.width * 0.3333333f;
  // The game shows its picture during the frame (after this), so the state known here is a
  // rebuild asked for before the frame or the picture of the frame before.
  const bool picture = PictureShownThisFrame || PictureShownLastFrame;
  SglContext.field100 = picture ? -1 : 0;
  SglContext.field108 = picture ? 2 : 1;
  SetFlagWords(picture);
  SglContext.tint = 0;
  // An age counts down by one a frame and rests at 0.
  for (TextureSlot& slot : TextureSlots) {
    if (slot.age > 0) --slot.age;
  }
  SglContext.flags = FlagWords[kW1];
  pc::SglStartFrame(&SglContext);
  return 1;
}

int32_t EndDeviceFrame() {
  FlushAllBatchQueues();
  const bool shown = PictureShownThisFrame != 0;
  const bool titleRing = shown && InventoryChoice.ring_mode == kRingTitle;
  // The logo moves by 2 a frame, so a full fade from 0 to 256 takes 128 frames.
  if (CornerLogoOn || titleRing) {
    LogoFadeLevel = std::min(LogoFadeLevel + kLogoFadeStep, kLogoFadeFull);
  } else {
    LogoFadeLevel = std::max(LogoFadeLevel - kLogoFadeStep, 0);
  }
  if (LogoFadeLevel > 0) DrawCornerLogo();
  if (shown) {
    DrawPictureTiles();
    // The request lasts one frame; the game has to call S_ShowPicture again to keep the
    // background.
    PictureShownThisFrame = 0;
  }
  DrawCornerQuad();
  // Two pages alternate between 0 and 1; a single page stays at 0.
  PageIndex = PageIndex + 1 == DisplayPageCount ? 0 : PageIndex + 1;
  ScreenRecord.back_buffer = DisplayPages[PageIndex];
  SglContext.flags = FlagWords[kW4];
  pc::SglRenderFrame(&SglContext);
  // The first frame without the picture gives its tiles and every texture back once it is
  // rendered; the game's textures come back on demand.
  if (!shown && PictureShownLastFrame) FreeAllTextures();
  // Stored last, because the test above needs the state of the frame before. BeginDeviceFrame
  // reads it next and keeps the picture's flag words for one more frame.
  PictureShownLastFrame = shown;
  return 1;
}

// ---- The display entry points of this program.

void S_BeginFrame() {
  if (S_IsDeviceOpen()) BeginDeviceFrame();
  ResetSortList();
}

void S_ClearView() {}

void S_FlushFrame() {
  if (S_IsDeviceOpen()) EndDeviceFrame();
}

int32_t S_PresentFrame() {
  if (!S_IsDeviceOpen()) return 1;
  // Ticks since the last present: 103 after 100 gives 3. The unsigned difference stays right when
  // the counter wraps.
  int32_t n = static_cast<int32_t>(TickCounter - PreviousFrameTick);
  PreviousFrameTick = TickCounter;
  if (DisplayPageCount > 1) {
    // With two pages a frame lasts at least one tick, so the result is 1 or more; with one page
    // there is no wait and it can be 0.
    while (n < 1) {
      pc::WaitForInterrupt();
      if (TickCounter != PreviousFrameTick) {
        PreviousFrameTick = TickCounter;
        ++n;
      }
    }
  }
  return n;
}

void S_PrepareLevelScreen() {
  // Opens at the record's size even if a device is already open, which is then replaced.
  S_OpenScreenDevice(ScreenRecord.width, ScreenRecord.height);
  WindowOverridden = 0;
}
