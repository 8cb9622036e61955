// Full-screen pictures on the PowerVR board: the background (the title picture, or the
// frozen game screen behind the ring and the statistics) as six 256 x 256 textures drawn
// behind everything each frame, the picture saved when the device first opens, and the
// corner logo.
#pragma once

#include <cstdint>

constexpr int kPictureTileCount = 6;
extern int32_t PictureTiles[kPictureTileCount];  // -1 none
extern int32_t LogoTexture;
extern uint8_t* SavedPicture;         // 640 x 480 8-bit
extern uint8_t* SavedPicturePalette;  // 256 x 4 bytes

// 0 shows the tiles this frame; 1 rebuilds them first.
void S_ShowPicture(int32_t command);
void SaveScreenPicture();
int32_t BuildPictureTilesFromScreen();
int32_t BuildPictureTilesFromPicture();
void DrawPictureTiles();
void CreateLogoTexture();
void DrawCornerLogo();
void DrawCornerQuad();
// Gives back the saved picture (the fatal exit's clean-up).
void FreeSavedPicture();
