// The software rasteriser: an edge table and the span fillers of each primitive kind,
// lines and sprites, drawn into the 8-bit back buffer at the viewport origin.
#pragma once

#include <cstdint>

// Rows of the edge table: enough for the tallest window.
constexpr int kEdgeTableRows = 500;
// Most vertices a polygon primitive can carry (the clippers' work arrays hold no more).
constexpr int kMaxPolygonVertices = 20;

// Each takes the primitive's words after its kind (layouts in render/sort_list.h).
void DrawAffinePolygon(const int16_t* data);
void DrawAffinePolygonTransparent(const int16_t* data);
void DrawPerspectivePolygon(const int16_t* data);
void DrawPerspectivePolygonTransparent(const int16_t* data);
void DrawLinePrimitive(const int16_t* data);
void DrawFlatPolygon(const int16_t* data);
void DrawGouraudPolygon(const int16_t* data);
void DrawDarkenPolygon(const int16_t* data);
void DrawSpritePrimitive(const int16_t* data);
