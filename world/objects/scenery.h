// Scenery that moves or reacts: animations that follow their trigger, objects stepped
// through a few states, a breakable object that bursts when shot, and a hidden source of
// rumbling that shakes the camera.
#pragma once

#include <cstdint>

inline constexpr int16_t kBreakableObject = 145;
inline constexpr int16_t kStagedObject = 162;
inline constexpr int16_t kOnePassObject = 182;
inline constexpr int16_t kRumbleObject = 183;

// Frames a breakable object bursts for, and every how many frames a blast goes off.
inline constexpr int16_t kBurstFrames = 90;
inline constexpr int16_t kBurstEvery = 10;

void TriggeredAnimationControl(int16_t item_number);
void AnimationOnlyControl(int16_t item_number);
void StagedObjectControl(int16_t item_number);
void OnePassControl(int16_t item_number);
void BreakableObjectControl(int16_t item_number);
void RumbleControl(int16_t item_number);
