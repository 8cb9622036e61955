/*
 * Plays a movie against its own clock: a timer routine counts ticks, the clock is worked out from
 * them, and a frame is stepped and shown once the clock has passed it. Sound runs from two buffers
 * that trade places, and its position nudges the clock so that the picture follows the sound. The
 * timer has to be started before the clock, which refuses to run without it, and before the audio,
 * which needs the driver handle passed in with it.
 */
#include "movie/fmv_player.h"

#include <new>
#include <span>
#include <utility>

#include "movie/rpl_graph.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_timer.h"

uint32_t FmvTickCounter = 0;

namespace {

int32_t driverHandle = -1;
pc::DriverRecord* driverRecord = nullptr;
// Negative while no timer event is registered; FmvStartClock and FmvStopTimer both test for that.
int clockEvent = -1;
// The end routine is handed only a sample record, so FmvAudioSwap finds the stream to refill
// through this pointer. Stopping or freeing the sound clears it.
RplSoundHandle* currentSound = nullptr;

// Length of one clock tick; it has to stay the reciprocal of kFmvClockHz, the rate the timer is
// registered at.
constexpr float kTickSeconds = 0.005f;

// The picture a due frame goes to: the out-of-place frame on the general path.
std::span<uint16_t> OutOfPlaceFrame(RplVideoHandle* video) {
  // An empty span makes FmvPlayFrame pass a null frame to the step and skip GRAPH_ShowFrame.
  if (!video->frameBuffer || !video->frameBuffer->generalPath) return {};
  return video->frameBuffer->frame;
}

// Both buffers full: the clock is compared with where the sound has got to.
int32_t SyncToSound(RplState* state, RplSoundHandle* sound) {
  const FmvAudioSync* sync = sound->sync;
  const pc::SampleRecord* voice = pc::KitGetSampleRecord(driverHandle, sync->link->voice);
  if (!voice || !voice->data) return 0;
  const int32_t size = sound->stream->bytesLeft;
  const int64_t played = voice->playPointer - voice->data;
  // Sound position in clock ticks: whole buffers counted plus the played part of one. With
  // buffersFilled 3, a quarter played and 100 ticks per buffer, it is 3.25 x 100 = 325.
  const float position = (static_cast<float>(played % size) / static_cast<float>(size) +
                          static_cast<float>(sync->buffersFilled)) *
                         sync->ticksPerBuffer;
  const RplHeader& h = state->header;
  // The whole movie's length: the sound may run to the end of the last chunk.
  const float length = static_cast<float>(h.framesPerChunk * (h.lastChunk + 1)) / h.framesPerSecond;
  if (position * kTickSeconds >= length) return kFmvSoundPastMovie;
  const int32_t clock = FmvClockTicks(state);
  const auto target = static_cast<int32_t>(position);
  // The clock moves by one driftStep per call instead of jumping to the target, so a difference is
  // worked off over several calls.
  if (clock < target) state->clockOffset += sync->driftStep;
  if (clock > target) state->clockOffset -= sync->driftStep;
  return 0;
}

}  // namespace

int32_t FmvStartTimer(int32_t handle, pc::DriverRecord* driver) {
  driverHandle = handle;
  driverRecord = driver;
  if (pc::TimerRegisterEvent(kFmvClockHz, FmvTimerTick, &clockEvent) != 0) {
    // Without the clock no frame would ever fall due.
    clockEvent = -1;
    return kFmvNoClock;
  }
  return 0;
}

void FmvTimerTick() {
  FmvTickCounter += 1;
}

int32_t FmvStopTimer() {
  if (clockEvent >= 0) pc::TimerRemoveEvent(clockEvent);
  clockEvent = -1;
  return 0;
}

int32_t FmvOpen(RplState** state, RplProgressRoutine progress, int32_t progressInterval,
                const std::string& path, int32_t ringSize) {
  // No memory for the ring is said as such; whatever else stops the open, as the open failing.
  if (const int32_t error = RPL_Open(state, progress, progressInterval, path, ringSize)) {
    return error == kRplNoMemory ? kRplNoMemory : kFmvOpenFailed;
  }
  RplState* s = *state;
  // Starting out paused and not started lets the first FmvStartClock through its paused test and
  // makes it take its ticks from the counter at that moment.
  s->clockStartTick = s->clockOffset = s->clockReferenceTick = s->clockPauseTick = 0;
  s->clockStarted = 0;
  s->clockPaused = 1;
  return 0;
}

int32_t FmvClose(RplState* state) {
  if (state) RPL_Close(state);
  return 0;
}

int32_t FmvCreateVideo(RplVideoHandle** video, int32_t width, int32_t height, int32_t x, int32_t y,
                       int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight,
                       int32_t frameBufferRequest, uint32_t flags) {
  *video = nullptr;
  // The general path and the frame buffer go together: the flag without a buffer is refused, and a
  // buffer request sets the flag.
  if ((flags & kVideoGeneralPath) && !frameBufferRequest) return kFmvGeneralWithoutBuffer;
  if (frameBufferRequest) flags |= kVideoGeneralPath;
  auto* handle = new (std::nothrow) RplVideoHandle{};
  if (!handle) return kFmvNoVideoMemory;
  int32_t outWidth = 0, outHeight = 0;
  if (const int32_t error = RPL_VideoSetup(handle->decoder, width, height, x, y, clipX, clipY,
                                           clipWidth, clipHeight, flags, &outWidth, &outHeight);
      error != 0) {
    delete handle;
    return error;
  }
  // Both the buffer object and its pixels may throw. The handle is still owned here then, so the
  // catch frees it with its decoder, and the caller's pointer stays null.
  try {
    handle->frameBuffer = std::make_unique<RplVideoFrameBuffer>();
    handle->frameBuffer->generalPath = frameBufferRequest ? 1 : 0;
    if (frameBufferRequest) {
      // A picture placed off the 8-pixel grid reaches up to 7 rows past the output.
      handle->frameBuffer->frame.assign(
          static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight + 8), 0);
    }
  } catch (const std::bad_alloc&) {
    FmvFreeVideo(handle);
    return kFmvNoVideoMemory;
  }
  *video = handle;
  return 0;
}

int32_t FmvFreeVideo(RplVideoHandle* video) {
  if (!video) return 0;
  RPL_VideoFree(video->decoder);
  delete video;
  return 0;
}

int32_t FmvCreateAudio(RplSoundHandle** sound, int32_t bufferBytes, int32_t unitSize, int32_t raw,
                       int32_t unitsPerCall, int32_t channels, int32_t rate, int32_t bits) {
  *sound = nullptr;
  // The stream fills a buffer in whole units (4 bytes for decoded sound): a buffer that is
  // not a whole number of them would never be full.
  const int32_t unit = raw ? 1 : 4;
  if (bufferBytes <= 0 || bufferBytes % unit != 0 || unitsPerCall <= 0 || rate <= 0 ||
      (bits != 8 && bits != 16) || (channels != 1 && channels != 2)) {
    return kFmvBadSoundLayout;
  }
  if (const int32_t error = RPL_SoundNewAudio(FmvAudioFilled, sound, bufferBytes, unitSize, raw,
                                              unitsPerCall, channels);
      error != 0) {
    return error;
  }
  RplSoundHandle* s = *sound;
  s->sync = new (std::nothrow) FmvAudioSync{};
  // The link is tried only if the sync block was allocated, so one test covers both. FmvFreeAudio
  // accepts a handle at any of these half-built stages.
  FmvSampleLink* link = s->sync ? new (std::nothrow) FmvSampleLink{} : nullptr;
  if (!link) {
    FmvFreeAudio(s);
    *sound = nullptr;
    return kFmvNoSyncMemory;
  }
  s->sync->link = link;
  for (uint8_t*& buffer : s->stream->buffers) {
    buffer = new (std::nothrow) uint8_t[static_cast<size_t>(bufferBytes)]();
    if (!buffer) {
      FmvFreeAudio(s);
      *sound = nullptr;
      return kFmvNoSoundBuffer;
    }
  }
  s->sync->buffersFilled = 0;
  // Clock ticks one buffer lasts, counting every channel.
  s->sync->ticksPerBuffer = static_cast<float>(bufferBytes) /
                            (static_cast<float>(rate) * (static_cast<float>(bits) * 0.125f) *
                             static_cast<float>(channels)) *
                            static_cast<float>(kFmvClockHz);
  s->sync->driftStep = 1;
  auto* record = new (std::nothrow) pc::SampleRecord{};
  if (!record) {
    FmvFreeAudio(s);
    *sound = nullptr;
    return kFmvNoSampleMemory;
  }
  // Linked before it is filled in, so that FmvFreeAudio can reach and delete it.
  link->sample = record;
  record->bits = static_cast<uint32_t>(bits);
  record->channels = static_cast<uint32_t>(channels);
  record->format = bits == 8 ? pc::kKitUnsigned8 : 0;
  record->rate = static_cast<uint32_t>(rate);
  record->pan = pc::kKitPanCentre;
  record->volume = pc::kKitVolumeFull | uint32_t{pc::kKitVolumeFull} << 16;
  record->endRoutine = FmvAudioSwap;
  // The record only borrows the buffers; FmvFreeAudio deletes them through the stream.
  record->buffers[0] = s->stream->buffers[0];
  record->buffers[1] = s->stream->buffers[1];
  record->data = record->buffers[0];
  record->length = static_cast<uint32_t>(bufferBytes);
  return 0;
}

// Does not stop the voice, so a playing sound needs FmvStopAudio first. The buffers go before
// RPL_SoundFreeAudio because they are reached through the sound's stream.
int32_t FmvFreeAudio(RplSoundHandle* sound) {
  if (!sound) return 0;
  if (sound == currentSound) currentSound = nullptr;
  if (sound->sync) {
    if (sound->sync->link) delete sound->sync->link->sample;
    delete sound->sync->link;
    delete sound->sync;
  }
  for (uint8_t* buffer : sound->stream->buffers) delete[] buffer;
  RPL_SoundFreeAudio(sound);
  return 0;
}

int32_t FmvStartAudio(RplSoundHandle* sound) {
  FmvSampleLink* link = sound->sync->link;
  link->voice = pc::KitStartSample(driverHandle, link->sample);
  if (link->voice < 0) return kFmvNoVoice;
  currentSound = sound;
  return 0;
}

int32_t FmvStopAudio(RplSoundHandle* sound) {
  FmvSampleLink* link = sound->sync->link;
  if (link->voice >= 0) pc::KitStopSample(driverHandle, link->voice);
  // A negative voice makes a second stop harmless and keeps FmvPlayFrame from syncing to this
  // sound.
  link->voice = -1;
  if (sound == currentSound) currentSound = nullptr;
  return 0;
}

void FmvAudioFilled(RplSoundHandle* sound) {
  sound->stream->lastFilled = sound->stream->fillBuffer;
  sound->sync->buffersFilled += 1;
}

// End routine of the sample record: puts the other buffer first and hands the played one back for
// filling. If buffer 1 was filled last, buffer 0 is the next to fill, and the other way round.
void FmvAudioSwap(pc::SampleRecord* record) {
  if (!currentSound) return;
  std::swap(record->buffers[0], record->buffers[1]);
  record->data = record->buffers[0];
  record->length = static_cast<uint32_t>(currentSound->stream->bytesLeft);
  // The buffer that has just been played is the one to fill next.
  RPL_SoundSetFillBuffer(currentSound, currentSound->stream->lastFilled == 0 ? 1 : 0);
}

int32_t FmvPrebuffer(RplState* state, RplVideoHandle* video, RplSoundHandle* sound) {
  return RPL_Prebuffer(state, video, sound);
}

int32_t FmvEnterVideoMode() {
  return RPL_VideoEnterVideoMode();
}

int32_t FmvLeaveVideoMode() {
  return RPL_VideoLeaveVideoMode();
}

int32_t FmvSetupVideoOutput(RplVideoHandle* video, int32_t extra) {
  return RPL_VideoSetupOutput(*video->decoder, OutOfPlaceFrame(video), extra);
}

int32_t FmvStartClock(RplState* s) {
  if (clockEvent < 0) return kFmvNoClock;
  if (!s->clockPaused) return 0;
  if (!s->clockStarted) {
    s->clockStartTick = s->clockReferenceTick = s->clockPauseTick =
        static_cast<int32_t>(FmvTickCounter);
    s->clockStarted = 1;
  }
  // Banks the ticks run before the pause, leaving out the paused time. With reference 100 and
  // pause 300 the offset grows by 200; restarted at 500, the clock reads 250 at tick 550. On a
  // first start the ticks are equal and nothing is added.
  s->clockOffset += s->clockPauseTick - s->clockReferenceTick;
  s->clockReferenceTick = static_cast<int32_t>(FmvTickCounter);
  s->clockPaused = 0;
  return 0;
}

void FmvPauseClock(RplState* s) {
  s->clockPauseTick = static_cast<int32_t>(FmvTickCounter);
  s->clockPaused = 1;
}

int32_t FmvClockTicks(const RplState* s) {
  const int32_t now = s->clockPaused ? s->clockPauseTick : static_cast<int32_t>(FmvTickCounter);
  return now - s->clockReferenceTick + s->clockOffset;
}

// Positive when more frames were shown than are due, negative when playback is late. At 15 frames
// per second, 500 ticks make 37.5, cut to 37, so 40 shown frames are 3 ahead.
int32_t FmvFramesAhead(const RplState* s) {
  const float due = static_cast<float>(FmvClockTicks(s)) * s->header.framesPerSecond * kTickSeconds;
  return s->framesShown - static_cast<int32_t>(due);
}

// A frame is due once the clock is past framesShown, compared without rounding: at 15 frames per
// second with 3 shown, tick 39 gives 2.925 and waits, tick 41 gives 3.075 and plays. The step is
// called in every case, so a call with no video or no due frame still reaches it.
int32_t FmvPlayFrame(RplState* state, RplVideoHandle* video, RplSoundHandle* sound, void* surface,
                     int32_t x, int32_t y) {
  int32_t result = 0;
  if (!video) {
    result = RPL_Step(state, nullptr, sound, surface, 0, nullptr, x, y);
  } else if (static_cast<float>(state->framesShown) < static_cast<float>(FmvClockTicks(state)) *
                                                          state->header.framesPerSecond *
                                                          kTickSeconds) {
    const std::span<uint16_t> frame = OutOfPlaceFrame(video);
    // Kept from before the step, so that FramePresented is called only if the step changed the
    // count.
    const int32_t shown = state->framesShown;
    result =
        RPL_Step(state, video, sound, surface, 1, reinterpret_cast<uint8_t*>(frame.data()), x, y);
    if (!frame.empty()) {
      const RplVideoDecoder& d = *video->decoder;
      // The double request wins when both flags are set.
      const int32_t mode = (d.flags & kVideoDoubleRequest) ? 2
                           : (d.flags & kVideoDoubleSize)  ? 1
                                                           : 0;
      GRAPH_ShowFrame(0, reinterpret_cast<const uint8_t*>(frame.data()),
                      static_cast<int32_t>(d.outputWidth), static_cast<int32_t>(d.outputHeight), x,
                      y, mode);
    }
    // The monitor shows what the frame left on the screen.
    if (state->framesShown != shown) pc::FramePresented();
  } else {
    result = RPL_Step(state, video, sound, surface, 0, nullptr, x, y);
  }
  // Syncing needs a started voice and no buffer waiting to be filled. Sound past the movie's end
  // replaces the step's own result.
  if (sound && sound->sync && sound->sync->link->voice >= 0 && sound->stream->fillBuffer == -1) {
    if (const int32_t past = SyncToSound(state, sound); past != 0) return past;
  }
  return result;
}
