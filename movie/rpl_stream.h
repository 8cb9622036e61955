// Streaming a movie from the disc: chunk data are read in 8 KB blocks into a ring, and two
// consumers work through the ring behind the reader: the video consumer (one frame record at
// a time, handed to the decoder) and the sound consumer (portions copied into the two
// alternating sound buffers). Positions in the ring are byte offsets from its start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/rpl_format.h"
#include "movie/rpl_sound.h"

struct RplVideoHandle;
struct RplState;

struct RplListNode {
  int32_t instance;
  RplListNode* next;
  uint8_t status;  // kRplReadIdle, kRplReading or kRplReadDone
};

constexpr uint8_t kRplReadIdle = 0;
constexpr uint8_t kRplReadDone = 1;
constexpr uint8_t kRplReading = 2;

using RplReadDoneRoutine = void (*)(int32_t instance);
using RplProgressRoutine = void (*)(RplState* state);

// The decoder's per-frame entry, given the frame record the stream has reached: the video
// decoder's RPL_VideoStreamDecode. While it is empty frames pass without being drawn.
using RplFrameDecodeRoutine = void (*)(RplVideoHandle* video, const uint8_t* frameRecord,
                                       void* surface, uint8_t* output, int32_t x, int32_t y);
extern RplFrameDecodeRoutine RplFrameDecoder;

constexpr int32_t kRplStepRead = 1;
constexpr int32_t kRplStepVideo = 2;
constexpr int32_t kRplStepSound = 3;
constexpr int32_t kRplAbsent = 999999;  // chunk index of a consumer the movie is played without

// The ring comes from the extender's heap, whose free memory the machine may say is short.
struct RplRingFree {
  void operator()(uint8_t* ring) const;
};

struct RplState {
  std::unique_ptr<uint8_t[], RplRingFree> ring;
  int descriptor;
  RplHeader header;
  std::string fileName;
  int64_t writePos;
  int64_t scanFramePos;   // end of the last complete record of the first incomplete chunk
  int64_t scanChunkBase;  // start of the first incomplete chunk
  int64_t wrappedSoundStart;
  int64_t videoChunkBase;
  int64_t soundChunkBase;
  int64_t ringEnd;
  // Where a chunk moved to the ring start begins; it may lie before the ring start, as only
  // the part past the moved tail is ever read through it.
  int64_t wrappedChunkBase;
  int64_t lowWater;  // read position of the consumer furthest behind
  int64_t videoWrapLimit;
  int64_t soundWrapLimit;
  int32_t clockStartTick;
  int32_t clockOffset;
  int32_t clockReferenceTick;
  int32_t clockPauseTick;
  int32_t frameInChunk;
  int32_t framesAvailable;
  int32_t framesShown;
  int32_t completeChunks;
  int32_t soundChunkIndex;
  int32_t videoChunkIndex;
  int32_t progressInterval;
  int32_t progressCountdown;
  int32_t lastFrame;
  int32_t frameTarget;
  int32_t soundBytesLeft;
  int32_t ringSize;
  int64_t fileBytesLeft;
  int64_t fileBytesTotal;
  int32_t clockPaused;
  RplListNode* node;
  RplReadDoneRoutine readDone;
  RplProgressRoutine progress;
  int32_t stepState;
  int32_t running;
  int32_t blockSize;
  int32_t instance;
  int32_t clockStarted;
  // The video consumer's frame record and the sound consumer's source. The decoder record
  // and the sound stream see them only as pointers made from these when they are used.
  int64_t videoFramePos;
  int64_t soundSourcePos;
};

constexpr int32_t kRplBlockSize = 8192;
constexpr int32_t kRplSectorSize = 2048;

constexpr int32_t kRplNoMemory = 15;
constexpr int32_t kRplOpenFailed = 17;
constexpr int32_t kRplSeekFailed = 23;
constexpr int32_t kRplShortRead = 25;
constexpr int32_t kRplVideoUnderrun = 29;
constexpr int32_t kRplEndOfMovie = 32;
constexpr int32_t kRplSoundPastEnd = 33;
// A frame record or sound portion that does not fit its chunk or the ring.
constexpr int32_t kRplBadChunkData = 36;
// A frame rate the player cannot pace by.
constexpr int32_t kRplBadFrameRate = 37;

RplState* RPL_NewState(int32_t ringSize);
void RPL_FreeState(RplState* state);
int32_t RPL_Open(RplState** stateOut, RplProgressRoutine progress, int32_t progressInterval,
                 const std::string& fileName, int32_t ringSize);
void RPL_Close(RplState* state);
int32_t RPL_Prebuffer(RplState* state, RplVideoHandle* video, RplSoundHandle* sound);
int32_t RPL_Step(RplState* state, RplVideoHandle* video, RplSoundHandle* sound, void* surface,
                 int32_t framesToDecode, uint8_t* output, int32_t x, int32_t y);
void RPL_ScanChunks(RplState* state, int64_t writePos);
void RPL_FillAudio(RplSoundHandle* sound, RplState* state);
int32_t RPL_ReadBlock(RplState* state);
int32_t RPL_ReadRest(RplState* state);
int32_t RPL_ReadToSector(int descriptor, int32_t fileOffset, uint8_t* write, int32_t* bytesRead);
int32_t RPL_OpenFile(int* descriptor, const std::string& fileName);
void RPL_CloseFile(int descriptor);
int32_t RPL_ListAdd(RplState* state, RplListNode** head);
void RPL_ListRemove(RplState* state, RplListNode** head);
void RPL_ReadDone(int32_t instance);

// The library's list of open movies.
extern RplListNode* RplOpenMovies;
