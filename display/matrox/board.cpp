#include "display/matrox/board.h"

#include <cstdlib>

#include "display/display_layer.h"
#include "display/matrox/frame_pacing.h"
#include "frontend/level_sequence.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "render/view.h"

int32_t BoardActive = 0;
int32_t BoardLowResolution = 0;
int32_t BoardNeverClosed = -1;
int32_t PendingPaletteReload = 1;
int32_t PendingFadeIn = -1;

pc::MsiInfo* BoardInfo = nullptr;
pc::MsiAddress DisplayPageA;
pc::MsiAddress DisplayPageB;
pc::MsiAddress PictureStore;
uint16_t* FullSizePicture = nullptr;
RenderStateWords RenderStateCache;
// Filled from the start: a palette reload may come before the first render-state reset.
pc::MsiParameters BoardParameters = RenderParameters();

BoardFaceRoutine BoardDrawTexturedQuads = DrawBoardTexturedQuads;
BoardFaceRoutine BoardDrawTexturedTriangles = DrawBoardTexturedTriangles;
BoardFaceRoutine BoardDrawColouredQuads = DrawBoardColouredQuads;
BoardFaceRoutine BoardDrawColouredTriangles = DrawBoardColouredTriangles;
void (*BoardDrawSprite)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t) = DrawBoardSprite;
void (*BoardDrawShadow)(const ScreenVertex*, int32_t) = DrawBoardShadow;
void (*BoardDrawLine)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = DrawBoardLine;
void (*BoardDrawBox)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = DrawBoardBox;
void (*ConvertPictureToBoard)() = ConvertBoardPicture;
void (*DarkenCapturedScreen)() = DarkenBoardScreen;
void (*BlitPicture)() = BlitBoardPicture;
void (*FadeOutBoard)() = FadeBoardOut;

namespace {

constexpr int32_t kFullWidth = 640;
constexpr int32_t kFullHeight = 480;
constexpr int32_t kLowWidth = 512;
constexpr int32_t kLowHeight = 384;
constexpr uint32_t kFullFrameBytes = kFullWidth * kFullHeight * 2;
constexpr uint32_t kLowFrameBytes = kLowWidth * kLowHeight * 2;
// A board with less memory cannot hold two full-size pages, their depth and the textures.
constexpr int32_t kLowMemoryLimit = 1000000;
constexpr uint32_t kFullStorePages = 151;
constexpr uint32_t kLowStorePages = 97;
constexpr int32_t kMinimumFrameTicks = 2;
constexpr int32_t kTitleLevel = 20;
constexpr int32_t kPaletteReloadBytes = 512;

bool LowResolutionAsked() {
  const char* setting = std::getenv("MTX_LOWRES");
  return setting != nullptr && setting[0] == '1';
}

// Gives back what a start took, when a later step of the start fails.
void ReleaseBoardBuffers() {
  if (!(PictureStore == pc::MsiAddress{})) pc::msiFreeTextureHeap(PictureStore);
  PictureStore = pc::MsiAddress{};
  std::free(FullSizePicture);
  FullSizePicture = nullptr;
}

}  // namespace

void EnterDirectAccess() {
  if (!pc::msiSetParameters(nullptr)) FatalExit("msiSetParameters(NULL) failed ...\n");
}

void LeaveDirectAccess() {
  if (!pc::msiSetParameters(pc::kMsiLeaveDirectAccess))
    FatalExit("msiSetParameters(-1) failed ...\n");
}

int32_t S_InitBoard() {
  UserResolutionMode = ResolutionMode = 1;
  UserWindowScale = WindowScale = 1.0;
  RenderStateCache = RenderStateWords{-1, -1};
  const bool asked = LowResolutionAsked();
  BoardInfo = BoardLowResolution ? pc::msiInit(kLowWidth, kLowHeight, 16, 1, 0)
                                 : pc::msiInit(kFullWidth, kFullHeight, 16, 1, 0);
  if (BoardInfo == nullptr) return 0;
  if (BoardNeverClosed == -1) pc::msiSplashScreen();
  EnterDirectAccess();
  DisplayPageA = BoardInfo->drawPage;
  if (BoardInfo->memorySize < kLowMemoryLimit || asked) BoardLowResolution = 1;
  DisplayPageB = DisplayPageA;
  DisplayPageB.offset -= BoardLowResolution ? kLowFrameBytes : kFullFrameBytes;
  LeaveDirectAccess();
  if (BoardNeverClosed != -1) {
    if (BoardLowResolution) {
      FullSizePicture = static_cast<uint16_t*>(std::malloc(kFullFrameBytes));
      if (FullSizePicture == nullptr) {
        pc::msiExit();
        return 0;
      }
    }
    PictureStore = pc::msiAllocTextureHeap(BoardLowResolution ? kLowStorePages : kFullStorePages);
    if (PictureStore == pc::MsiAddress{}) {
      ReleaseBoardBuffers();
      pc::msiExit();
      return 0;
    }
  }
  BoardActive = 1;
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  return 1;
}

void S_CloseBoard() {
  if (BoardActive) {
    // Cleared first: a refusal below stops the program, whose exit closes the board again.
    BoardActive = 0;
    LeaveDirectAccess();
    pc::msiEndFrame(0, 0, 0);
    if (BoardNeverClosed != -1) ReleaseBoardBuffers();
    pc::msiExit();
    BoardInfo = nullptr;
  }
  BoardActive = 0;
  BoardNeverClosed = 0;
  RenderStateCache.page = -1;
}

void S_PrepareLevelScreen() {
  if (CurrentLevel != kTitleLevel) RestoreGameWindow();
  if (!BoardActive) S_InitBoard();
}

pc::MsiParameters RenderParameters() {
  pc::MsiParameters p;
  p.depthTest = 1;
  p.textureWidth = 256;
  p.textureHeight = 256;
  p.texelBits = 8;
  p.textureStride = 8192;
  p.depthWrite = 1;
  p.colourKey = 1;
  p.writeMask = 0xFFFF;
  p.perspective = 1;
  p.depthCompare = pc::kMsiGreaterEqual;
  p.opacityBlend = 1;
  return p;
}

void ResetRenderState() {
  BoardParameters = RenderParameters();
  pc::msiSetParameters(&BoardParameters);
  RenderStateCache.mode = 1;
  RenderStateCache.page = -1;
}

int32_t FlipFrame() {
  pc::msiEndFrame(0, 0, 0);
  // The drawn page is on the screen: a presented frame for the machine and its host.
  pc::FramePresented();
  pc::msiStartFrame(0, 0, 0, 0, 1, 0);
  if (PendingPaletteReload) {
    BoardParameters.paletteLoadBytes = kPaletteReloadBytes;
    pc::msiSetParameters(&BoardParameters);
    ResetRenderState();
    PendingPaletteReload = 0;
  }
  if (PendingFadeIn) {
    PendingFadeIn = 0;
    pc::msiFadePalette(0);
  }
  const int32_t ticks = PaceFrame(kMinimumFrameTicks);
  WavePhase = (WavePhase + ticks / 2) & 31;
  return ticks;
}

void SetGouraudState() {
  if (RenderStateCache.mode == -1) ResetRenderState();
  if (RenderStateCache.mode != 0) {
    pc::msiSetGouraud();
    RenderStateCache.mode = 0;
  }
}

void SetTexturedState() {
  if (RenderStateCache.mode == -1) ResetRenderState();
  if (RenderStateCache.mode != 1) {
    pc::msiSetTextured();
    RenderStateCache.mode = 1;
  }
}

void SelectTexturePage(int32_t page) {
  if (RenderStateCache.page != page) {
    pc::msiSetTextureOffset(static_cast<uint32_t>(page) * 65536 + 512);
    RenderStateCache.page = page;
  }
}
