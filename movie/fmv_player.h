// The game's movie operations: a 200 Hz movie clock on the sound kit's timer service, the
// movie's sound as one sample of the game's sound driver fed from two alternating buffers,
// the movie screen mode, and the pacing step that decodes a frame when the clock says it is
// due and nudges the clock toward the sound.
#pragma once

#include <cstdint>
#include <string>

#include "movie/rpl_sound.h"
#include "movie/rpl_stream.h"
#include "movie/video_decoder.h"
#include "pc/sound_kit.h"

// The sample playing the movie's sound buffers and the voice the kit gave it.
struct FmvSampleLink {
  pc::SampleRecord* sample = nullptr;
  int32_t voice = -1;
};

// Errors of this layer; the stream's and the decoder's own pass through.
constexpr int32_t kFmvNoVideoMemory = 1001;
constexpr int32_t kFmvNoFrameBuffer = 1003;
constexpr int32_t kFmvNoSampleMemory = 1008;
constexpr int32_t kFmvNoVoice = 1009;
constexpr int32_t kFmvNoSyncMemory = 1015;
constexpr int32_t kFmvBadSoundLayout = 1016;
constexpr int32_t kFmvOpenFailed = 1018;
constexpr int32_t kFmvNoClock = 1019;
constexpr int32_t kFmvSoundPastMovie = 1020;
constexpr int32_t kFmvGeneralWithoutBuffer = 1023;
constexpr int32_t kFmvNoSoundBuffer = 34;

constexpr uint32_t kFmvClockHz = 200;

// Incremented by FmvTimerTick, 200 times a second.
extern uint32_t FmvTickCounter;

int32_t FmvStartTimer(int32_t driverHandle, pc::DriverRecord* driver);
void FmvTimerTick();
int32_t FmvStopTimer();

int32_t FmvOpen(RplState** state, RplProgressRoutine progress, int32_t progressInterval,
                const std::string& path, int32_t ringSize);
int32_t FmvClose(RplState* state);

int32_t FmvCreateVideo(RplVideoHandle** video, int32_t width, int32_t height, int32_t x, int32_t y,
                       int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight,
                       int32_t frameBufferRequest, uint32_t flags);
int32_t FmvFreeVideo(RplVideoHandle* video);

int32_t FmvCreateAudio(RplSoundHandle** sound, int32_t bufferBytes, int32_t unitSize, int32_t raw,
                       int32_t unitsPerCall, int32_t channels, int32_t rate, int32_t bits);
int32_t FmvFreeAudio(RplSoundHandle* sound);
int32_t FmvStartAudio(RplSoundHandle* sound);
int32_t FmvStopAudio(RplSoundHandle* sound);
void FmvAudioFilled(RplSoundHandle* sound);
void FmvAudioSwap(pc::SampleRecord* record);

int32_t FmvPrebuffer(RplState* state, RplVideoHandle* video, RplSoundHandle* sound);
int32_t FmvEnterVideoMode();
int32_t FmvLeaveVideoMode();
int32_t FmvSetupVideoOutput(RplVideoHandle* video, int32_t extra);

int32_t FmvStartClock(RplState* state);
void FmvPauseClock(RplState* state);
int32_t FmvClockTicks(const RplState* state);
// Frames shown less the whole frames due by the clock.
int32_t FmvFramesAhead(const RplState* state);

// One pacing step: 0, the stream's result, or 1020 when the sound has run past the movie.
int32_t FmvPlayFrame(RplState* state, RplVideoHandle* video, RplSoundHandle* sound, void* surface,
                     int32_t x, int32_t y);
