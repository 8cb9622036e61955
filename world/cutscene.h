// Cut-scenes: levels played by the engine with actor items and a camera path, and the
// in-game camera paths that use the same frames.
#pragma once

#include <cstdint>

// Game frames owed to the cut-scene, 16.16; starts at 0 and is never reset.
extern int32_t CutsceneAccumulator;
inline constexpr int32_t CutsceneTickRate = 0x8000;

inline constexpr int kFirstCutscene = 16;
inline constexpr int kLastCutscene = 19;

// Object kinds of the actors.
inline constexpr int16_t kCutscenePlayerObject = 77;
inline constexpr int16_t kCutsceneActor2Object = 78;
inline constexpr int16_t kCutsceneActor3Object = 79;
inline constexpr int16_t kCutsceneObject = 80;

// Plays cut-scene level n; the next game-flow request: 0x140 + n, or 2 when it could not
// start.
int StartCutscene(int n);
// Every room that is not another room's flipped alternate goes on the draw list.
void BuildCutsceneRoomList();
// Runs the game frames the ticks are worth; 1 when the path ended or was skipped.
int RunCutsceneFrames(int32_t ticks);
// The view of the current path frame round the eye position and target angle.
void CutsceneCamera();
// Camera type 4: the next path frame round the stored origin, kept in the camera record.
void CinematicCamera();

void CutsceneActorControl(int16_t item_number);
void CutsceneObjectControl(int16_t item_number);
void InitCutscenePlayer(int16_t item_number);
void InitCutsceneActor(int16_t item_number);
