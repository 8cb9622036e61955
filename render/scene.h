// The draw phase: the rooms seen from the camera's room through the portals, each with the
// screen rectangle it may draw in, then their items, static meshes and effects, the player
// last, and the finished frame handed to the display layer.
#pragma once

#include <cstdint>

struct Item;
struct Room;
struct RoomDoor;

// The rooms to draw this frame, the camera's room first. The collision code reads it too.
constexpr int kRoomDrawListSize = 100;
extern int16_t RoomDrawList[kRoomDrawListSize];
extern int RoomDrawCount;
// The water flag of the camera's room when the frame's walk started.
extern int32_t CameraInWater;
// Ticks the last drawn frame lasted.
extern int32_t FrameTicks;

int32_t DrawGameFrame();
int32_t DrawCutsceneFrame();
void DrawRooms(int16_t camera_room);
void WalkPortals(int16_t room_number);
int32_t ClipPortal(const RoomDoor* door, int16_t child, int16_t parent);
void DrawRoom(int16_t room_number);
void DrawEffect(int16_t fx_number);
void DrawSpriteItem(Item* item);
void DrawNothing(Item* item);

// Turned inside out (left at the window's right limit, top at its bottom limit), so that the
// first rectangle seen through a portal replaces it. Rooms hold it between frames.
void SetEmptyRectangle(Room& room);
