// Mesh lighting, the bounds test of objects, blob shadows, animated textures and the
// water switches of each drawn room.
#pragma once

#include <cstdint>

struct Item;

// Shade of an unlit vertex (0 brightest, 8191 darkest), set before every mesh is drawn.
extern int32_t LightAmbient;
// 0: no directional light.
extern int32_t LightDivisor;
// Direction of the brightest light in view space, length 16384, and its angles.
extern int32_t LightDirection[3];
extern int32_t LightAngleX, LightAngleY;

// Ticks not yet spent on turning the animated textures.
extern int32_t TextureTickAccumulator;
// Read by the board layers: every colour and light is tinted for water.
extern int32_t WaterTint;

// box: x min, x max, y min, y max, z min, z max in the current matrix's frame.
// 0 not visible, 1 wholly inside the window, -1 partly visible.
int32_t TestBoundsVisible(const int16_t* box);
void DrawItemShadow(int32_t size, const int16_t* box, const Item* item);
void CalculateLight(int32_t x, int32_t y, int32_t z, int16_t room_number);
void CalculateStaticLight(int16_t shade);
void SetLightDirection(int32_t x_angle, int32_t y_angle);
// From the mesh's light count: shades of the mesh's ScreenVertex rows; the word after.
const int16_t* LightMeshVertices(const int16_t* list);
void AnimateTextures(int32_t ticks);
void SetUnderwater(int32_t camera_in_water);
void SetAboveWater(int32_t camera_in_water);
void AdvanceWaveAndTextures(int32_t ticks);
