/*
 * Answers callers' questions about an open movie from its stream state and header. Most getters
 * return a stored field as it stands; total frames, frames buffered and length are worked out on
 * each call. The two setters change the frame rate, which is checked first, and the drift step in
 * the sound's sync record. The texts are returned as references into the state, so they must not
 * be used after it is gone.
 */
#include "movie/rpl_info.h"

#include "movie/rpl_sound.h"
#include "movie/rpl_stream.h"

const std::string& RPL_GetName(const RplState* state) {
  return state->header.name;
}

const std::string& RPL_GetDate(const RplState* state) {
  return state->header.date;
}

const std::string& RPL_GetSoundType(const RplState* state) {
  return state->header.soundType;
}

const std::string& RPL_GetAuthor(const RplState* state) {
  return state->header.author;
}

int32_t RPL_GetVideoFormat(const RplState* state) {
  return state->header.videoFormat;
}

int32_t RPL_GetWidth(const RplState* state) {
  return state->header.width;
}

int32_t RPL_GetHeight(const RplState* state) {
  return state->header.height;
}

int32_t RPL_GetDepth(const RplState* state) {
  return state->header.depth;
}

int32_t RPL_GetSoundRate(const RplState* state) {
  return state->header.soundRate;
}

int32_t RPL_GetChannels(const RplState* state) {
  return state->header.channels;
}

int32_t RPL_GetPrecision(const RplState* state) {
  return state->header.precision;
}

int32_t RPL_GetFramesPerChunk(const RplState* state) {
  return state->header.framesPerChunk;
}

int32_t RPL_GetLastChunk(const RplState* state) {
  return state->header.lastChunk;
}

float RPL_GetFramesPerSecond(const RplState* state) {
  return state->header.framesPerSecond;
}

int32_t RPL_SetFramesPerSecond(RplState* state, float framesPerSecond) {
  // The limit depends on the movie's length: 30000 frames at 0.002 a second would take
  // 3,000,000,000 ticks and are refused.
  if (!RplFrameRateUsable(state->header, framesPerSecond)) return kRplBadFrameRate;
  state->header.framesPerSecond = framesPerSecond;
  return 0;
}

int32_t RPL_GetTotalFrames(const RplState* state) {
  // The open refuses a movie whose frame count does not fit.
  return static_cast<int32_t>(RplTotalFrames(state->header));
}

int32_t RPL_GetFramesShown(const RplState* state) {
  return state->framesShown;
}

int32_t RPL_GetFramesBuffered(const RplState* state) {
  // Both counts are running totals: 40 available and 25 shown leave 15.
  return state->framesAvailable - state->framesShown;
}

int32_t RPL_GetVideoChunk(const RplState* state) {
  return state->videoChunkIndex;
}

int32_t RPL_GetSoundChunk(const RplState* state) {
  return state->soundChunkIndex;
}

float RPL_GetLength(const RplState* state) {
  // In seconds: 2500 frames at 12.5 a second last 200.
  return static_cast<float>(RPL_GetTotalFrames(state)) / state->header.framesPerSecond;
}

int32_t RPL_GetDriftStep(const RplSoundHandle* sound) {
  return sound->sync ? sound->sync->driftStep : 0;
}

void RPL_SetDriftStep(RplSoundHandle* sound, int32_t step) {
  // Without a sync record the step is dropped, and RPL_GetDriftStep goes on returning 0.
  if (sound->sync) sound->sync->driftStep = step;
}
