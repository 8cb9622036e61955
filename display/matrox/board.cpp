/*
 * Sets the board layer's starting state: both flags zero and each drawing, picture and fade
 * pointer null. None of the pointers is assigned here, so one must be filled in before anything
 * calls through it; while BoardActive is zero, board-only work such as the texture upload returns
 * at once.
 */
#include "display/display_layer.h"

int32_t BoardActive = 0;
int32_t BoardLowResolution = 0;

BoardFaceRoutine BoardDrawTexturedQuads = nullptr;
BoardFaceRoutine BoardDrawTexturedTriangles = nullptr;
BoardFaceRoutine BoardDrawColouredQuads = nullptr;
BoardFaceRoutine BoardDrawColouredTriangles = nullptr;
void (*BoardDrawSprite)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*BoardDrawShadow)(const ScreenVertex*, int32_t) = nullptr;
void (*BoardDrawLine)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*BoardDrawBox)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*ConvertPictureToBoard)() = nullptr;
void (*DarkenCapturedScreen)() = nullptr;
void (*BlitPicture)() = nullptr;
void (*FadeOutBoard)() = nullptr;

// No board is started yet, and closing a board that is not running does nothing.
void S_CloseBoard() {}
