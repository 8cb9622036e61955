// What the player library tells its callers about an open movie: the header's values and
// how far the stream has come. The game itself reads the header directly.
#pragma once

#include <cstdint>
#include <string>

struct RplState;
struct RplSoundHandle;

const std::string& RPL_GetName(const RplState* state);
const std::string& RPL_GetDate(const RplState* state);
const std::string& RPL_GetSoundType(const RplState* state);
const std::string& RPL_GetAuthor(const RplState* state);
int32_t RPL_GetVideoFormat(const RplState* state);
int32_t RPL_GetWidth(const RplState* state);
int32_t RPL_GetHeight(const RplState* state);
int32_t RPL_GetDepth(const RplState* state);
int32_t RPL_GetSoundRate(const RplState* state);
int32_t RPL_GetChannels(const RplState* state);
int32_t RPL_GetPrecision(const RplState* state);
int32_t RPL_GetFramesPerChunk(const RplState* state);
int32_t RPL_GetLastChunk(const RplState* state);
float RPL_GetFramesPerSecond(const RplState* state);
// 0, or kRplBadFrameRate (the rate is kept) for a rate the player cannot pace by.
int32_t RPL_SetFramesPerSecond(RplState* state, float framesPerSecond);
// Frames per chunk times the number of chunks.
int32_t RPL_GetTotalFrames(const RplState* state);
// Frames the video consumer has passed, drawn or not.
int32_t RPL_GetFramesShown(const RplState* state);
// Frames complete in the ring that have not been shown yet.
int32_t RPL_GetFramesBuffered(const RplState* state);
// The chunk each consumer works in; kRplAbsent for a consumer the movie plays without.
int32_t RPL_GetVideoChunk(const RplState* state);
int32_t RPL_GetSoundChunk(const RplState* state);
// The total frames over the frame rate.
float RPL_GetLength(const RplState* state);
// The step by which the movie clock is nudged toward the sound; 0 for a handle that has no
// sync record.
int32_t RPL_GetDriftStep(const RplSoundHandle* sound);
void RPL_SetDriftStep(RplSoundHandle* sound, int32_t step);
