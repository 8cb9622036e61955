#include "movie/rpl_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "movie/video_decoder.h"
#include "pc/dosfile.h"
#include "pc/host_memory.h"

RplFrameDecodeRoutine RplFrameDecoder = RPL_VideoStreamDecode;
RplListNode* RplOpenMovies = nullptr;

namespace {

int32_t instanceCounter = 0;

// Frame records are decoded only when one of these flag bits is set.
constexpr uint32_t kDrawnFrameFlags = 0x004 | 0x010 | 0x100;
constexpr int32_t kFrameRecordHeader = 8;
// The scanner counts a record only when this many bytes past its end are already in the
// ring, so that the next record's header can be read.
constexpr int64_t kScanMargin = 16;

uint32_t RingU32(const RplState* s, int64_t pos) {
  const uint8_t* p = s->ring.get() + pos;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

const RplChunkEntry& Chunk(const RplState* s, int32_t k) {
  return s->header.catalogue[k];
}

// From chunk k - 1's start to chunk k's.
int64_t ChunkStep(const RplState* s, int32_t k) {
  return int64_t{Chunk(s, k).offset} - Chunk(s, k - 1).offset;
}

// The length of the frame record at `pos`, or -1 when the record does not lie whole inside
// both the ring and the video part that ends at `videoEnd`.
int64_t FrameRecordLength(const RplState* s, int64_t pos, int64_t videoEnd) {
  if (pos < 0 || pos + kFrameRecordHeader > s->ringEnd) return -1;
  const int64_t length = RingU32(s, pos + 4);
  if (length < kFrameRecordHeader || pos + length > videoEnd || pos + length > s->ringEnd) {
    return -1;
  }
  return length;
}

// The rest of the fill buffer becomes silence: what is handed over early holds no stale
// bytes from the buffer's previous round.
void SilenceRest(RplSoundStream* st) {
  std::memset(st->buffers[st->fillBuffer] + (st->bufferSize - st->bytesLeft), 0,
              static_cast<size_t>(st->bytesLeft));
  st->bytesLeft = 0;
}

void BufferFull(RplSoundHandle* sound) {
  RplSoundStream* st = sound->stream;
  st->bytesLeft = st->bufferSize;
  st->portionUnits = st->unitsPerCall;
  st->bufferFull(sound);
  st->fillBuffer = -1;
}

// Moves `units` units of sound from the sound consumer's source to where the fill buffer
// stands; false when they would leave the ring.
bool MoveSound(RplState* s, RplSoundHandle* sound, int32_t units) {
  RplSoundStream* st = sound->stream;
  if (units <= 0) return true;
  if (s->soundSourcePos < 0 || s->soundSourcePos + units > s->ringEnd) return false;
  st->source = s->ring.get() + s->soundSourcePos;
  st->destination = st->buffers[st->fillBuffer] + (st->bufferSize - st->bytesLeft);
  st->portionUnits = units;
  RPL_SoundDecodeBlock(sound);
  st->bytesLeft -= units * st->unitSize;
  s->soundSourcePos += units;
  return true;
}

// One portion of sound (at most a chunk's remainder) into the fill buffer; at a chunk's end
// the next chunk is set up, and past the last chunk the buffer is finished with silence.
bool FeedSound(RplState* s, RplSoundHandle* sound) {
  RplSoundStream* st = sound->stream;
  const int32_t n = std::min(st->portionUnits, st->bytesLeft / st->unitSize);
  if (s->soundBytesLeft > n) {
    if (!MoveSound(s, sound, n)) return false;
    s->soundBytesLeft -= n;
    st->portionUnits = std::min(n, st->bytesLeft / st->unitSize);
    return true;
  }
  if (!MoveSound(s, sound, s->soundBytesLeft)) return false;
  s->soundBytesLeft = 0;
  st->portionUnits = std::min(st->unitsPerCall, st->bytesLeft / st->unitSize);
  s->soundChunkIndex += 1;
  if (s->soundChunkIndex > s->header.lastChunk) {
    SilenceRest(st);
    return true;
  }
  s->soundChunkBase += ChunkStep(s, s->soundChunkIndex);
  s->soundBytesLeft = Chunk(s, s->soundChunkIndex).soundBytes;
  s->soundSourcePos = s->soundChunkBase + Chunk(s, s->soundChunkIndex).videoBytes;
  return true;
}

// A consumer that has reached the start of the moved tail continues at the ring start. Only
// a wrap that has been set up counts: before it, a position at or past the ring end belongs
// to a chunk that is not complete yet.
void WrapSound(RplState* s) {
  if (s->soundWrapLimit < s->ringEnd && s->soundSourcePos >= s->soundWrapLimit) {
    s->soundWrapLimit = s->ringEnd;
    s->soundSourcePos = s->wrappedSoundStart;
    s->soundChunkBase = s->wrappedChunkBase;
  }
}

void WrapVideo(RplState* s) {
  if (s->videoWrapLimit < s->ringEnd && s->videoFramePos >= s->videoWrapLimit) {
    s->videoFramePos = 0;
    s->videoChunkBase = s->wrappedChunkBase;
    s->videoWrapLimit = s->ringEnd;
  }
}

// Moves the incomplete chunk's tail (from the last complete record found in it) to the ring
// start, when it fits below the slowest consumer.
void WrapTail(RplState* s) {
  const int64_t tail = s->writePos - s->scanFramePos;
  if (tail >= s->lowWater) return;
  s->wrappedChunkBase = -(s->scanFramePos - s->scanChunkBase);
  s->scanChunkBase = s->wrappedChunkBase;
  s->wrappedSoundStart = s->wrappedChunkBase + Chunk(s, s->completeChunks).videoBytes;
  s->videoWrapLimit = s->soundWrapLimit = s->scanFramePos;
  std::memmove(s->ring.get(), s->ring.get() + s->scanFramePos, static_cast<size_t>(tail));
  s->writePos = tail;
  s->scanFramePos = 0;
}

// Where the sound consumer still needs the ring. While it waits for a chunk that is not
// complete, its source lies ahead of what has been read; the reader must go on up to it, so
// the consumer counts as standing at the start of that chunk.
int64_t SoundLowWater(const RplState* s) {
  if (s->soundChunkIndex >= s->completeChunks) return std::max<int64_t>(s->scanChunkBase, 0);
  return s->soundSourcePos;
}

void ReadStep(RplState* s) {
  // Nothing is left to read once the file's chunk data are in or every chunk is complete.
  if (s->fileBytesLeft <= 0 || s->completeChunks > s->header.lastChunk) return;
  if (s->writePos + s->blockSize < s->ringEnd) {
    if (!(s->writePos + s->blockSize < s->lowWater || s->writePos > s->lowWater ||
          s->node->status == kRplReadDone)) {
      return;
    }
    if (s->node->status == kRplReadIdle) {
      s->node->status = kRplReading;
      if (s->fileBytesLeft > s->blockSize) {
        RPL_ReadBlock(s);
      } else {
        RPL_ReadRest(s);
      }
    }
    if (s->node->status == kRplReadDone) {
      const int64_t got = std::min<int64_t>(s->blockSize, s->fileBytesLeft);
      s->writePos += got;
      s->fileBytesLeft -= got;
      RPL_ScanChunks(s, s->writePos);
      s->node->status = kRplReadIdle;
    }
  } else if (s->writePos > s->lowWater) {
    WrapTail(s);
  }
}

// 0 when a frame has passed or none is due, else the step's result.
int32_t VideoStep(RplState* s, RplVideoHandle* video, void* surface, uint8_t* output, int32_t x,
                  int32_t y) {
  if (!(s->framesAvailable - 1 > s->framesShown || s->framesAvailable >= s->lastFrame)) {
    return kRplVideoUnderrun;
  }
  if (s->framesShown >= s->lastFrame - 1) return kRplEndOfMovie;
  WrapVideo(s);
  const int64_t videoEnd = s->videoChunkBase + Chunk(s, s->videoChunkIndex).videoBytes;
  const int64_t length = FrameRecordLength(s, s->videoFramePos, videoEnd);
  if (length < 0) return kRplBadChunkData;
  const uint8_t* record = s->ring.get() + s->videoFramePos;
  if ((RingU32(s, s->videoFramePos) & kDrawnFrameFlags) && RplFrameDecoder) {
    RplFrameDecoder(video, record, surface, output, x, y);
  }
  s->videoFramePos += length;
  s->framesShown += 1;
  if (s->framesShown == s->frameTarget) s->running = 0;
  s->frameInChunk += 1;
  if (s->frameInChunk == s->header.framesPerChunk || s->videoFramePos >= videoEnd) {
    if (s->videoChunkIndex == s->header.lastChunk) return kRplEndOfMovie;
    s->videoChunkIndex += 1;
    s->videoChunkBase += ChunkStep(s, s->videoChunkIndex);
    s->videoFramePos = s->videoChunkBase;
    s->frameInChunk = 0;
  }
  WrapVideo(s);
  return 0;
}

int32_t SoundStep(RplState* s, RplSoundHandle* sound) {
  RplSoundStream* st = sound->stream;
  if (st->fillBuffer == -1) return 0;
  const int32_t last = s->header.lastChunk;
  // Past the last chunk one more buffer goes out, silent; when the slot after it comes free,
  // the buffer that held the sound's end has played.
  if (s->soundChunkIndex > last + 1) {
    SilenceRest(st);
    BufferFull(sound);
    return kRplSoundPastEnd;
  }
  if (s->soundChunkIndex <= last && s->soundChunkIndex >= s->completeChunks) {
    // Underrun: the chunk is not whole in the ring yet. The buffer goes out with silence
    // after its data, and the sound goes on from the same place into the next buffer.
    SilenceRest(st);
    BufferFull(sound);
    return 0;
  }
  WrapSound(s);
  if (!FeedSound(s, sound)) return kRplBadChunkData;
  WrapSound(s);
  if (st->bytesLeft == 0) BufferFull(sound);
  return 0;
}

}  // namespace

RplState* RPL_NewState(int32_t ringSize) {
  if (ringSize < kRplSectorSize) return nullptr;
  auto* state = new (std::nothrow) RplState{};
  if (!state) return nullptr;
  state->ring.reset(static_cast<uint8_t*>(pc::AllocateHostMemory(static_cast<size_t>(ringSize))));
  if (!state->ring) {
    delete state;
    return nullptr;
  }
  std::memset(state->ring.get(), 0, static_cast<size_t>(ringSize));
  state->descriptor = -1;
  return state;
}

void RplRingFree::operator()(uint8_t* ring) const {
  pc::FreeHostMemory(ring);
}

void RPL_FreeState(RplState* state) {
  delete state;
}

int32_t RPL_OpenFile(int* descriptor, const std::string& fileName) {
  *descriptor = pc::DosOpen(fileName, pc::DosOpenMode::Read);
  return *descriptor < 0 ? kRplOpenFailed : 0;
}

void RPL_CloseFile(int descriptor) {
  if (descriptor >= 0) pc::DosClose(descriptor);
}

int32_t RPL_ListAdd(RplState* state, RplListNode** head) {
  auto* node = new (std::nothrow) RplListNode{state->instance, nullptr, kRplReadIdle};
  if (!node) return kRplOpenFailed;
  RplListNode** link = head;
  while (*link) link = &(*link)->next;
  *link = node;
  state->node = node;
  return 0;
}

void RPL_ListRemove(RplState* state, RplListNode** head) {
  for (RplListNode** link = head; *link; link = &(*link)->next) {
    if (*link == state->node) {
      *link = state->node->next;
      delete state->node;
      state->node = nullptr;
      return;
    }
  }
}

void RPL_ReadDone(int32_t instance) {
  for (RplListNode* node = RplOpenMovies; node; node = node->next) {
    if (node->instance == instance) {
      node->status = kRplReadDone;
      return;
    }
  }
}

int32_t RPL_Open(RplState** stateOut, RplProgressRoutine progress, int32_t progressInterval,
                 const std::string& fileName, int32_t ringSize) {
  *stateOut = nullptr;
  RplState* s = RPL_NewState(ringSize);
  if (!s) return kRplNoMemory;
  s->blockSize = kRplBlockSize;
  s->instance = instanceCounter++;
  s->stepState = kRplStepVideo;
  s->ringSize = ringSize;
  s->progressInterval = s->progressCountdown = progressInterval;
  s->readDone = RPL_ReadDone;
  s->progress = progress;
  s->fileName = fileName;
  if (RPL_OpenHeader(&s->header, fileName) != 0) {
    RPL_FreeState(s);
    return kRplOpenFailed;
  }
  for (std::string* text :
       {&s->header.name, &s->header.date, &s->header.soundType, &s->header.author}) {
    if (!text->empty() && text->back() == '\n') text->pop_back();
  }
  if (RPL_OpenFile(&s->descriptor, fileName) != 0 || RPL_ListAdd(s, &RplOpenMovies) != 0) {
    RPL_CloseFile(s->descriptor);
    RPL_FreeState(s);
    return kRplOpenFailed;
  }
  *stateOut = s;
  return 0;
}

void RPL_Close(RplState* state) {
  RPL_CloseFile(state->descriptor);
  RPL_ListRemove(state, &RplOpenMovies);
  RPL_FreeHeader(&state->header);
  RPL_FreeState(state);
}

int32_t RPL_ReadToSector(int descriptor, int32_t fileOffset, uint8_t* write, int32_t* bytesRead) {
  *bytesRead = 0;
  if (pc::DosSeek(descriptor, fileOffset, pc::DosSeekFrom::Start) != fileOffset) {
    return kRplSeekFailed;
  }
  const int32_t want = kRplSectorSize - fileOffset % kRplSectorSize;
  const int32_t got = pc::DosRead(descriptor, write, static_cast<uint32_t>(want));
  *bytesRead = std::max(got, 0);
  return got == want ? 0 : kRplShortRead;
}

int32_t RPL_ReadBlock(RplState* state) {
  pc::DosRead(state->descriptor, state->ring.get() + state->writePos,
              static_cast<uint32_t>(state->blockSize));
  state->readDone(state->instance);
  return 0;
}

int32_t RPL_ReadRest(RplState* state) {
  pc::DosRead(state->descriptor, state->ring.get() + state->writePos,
              static_cast<uint32_t>(state->fileBytesLeft));
  state->readDone(state->instance);
  return 0;
}

void RPL_ScanChunks(RplState* s, int64_t writePos) {
  const RplHeader& h = s->header;
  int32_t k = s->completeChunks;
  if (k > h.lastChunk) return;
  int64_t size = RplChunkSize(h, k);
  while (k <= h.lastChunk && s->scanChunkBase + size < writePos) {
    s->scanChunkBase += size;
    k += 1;
    if (k <= h.lastChunk) size = RplChunkSize(h, k);
  }
  s->completeChunks = k;
  // After a wrap the chunk base lies before the ring start and the moved tail begins at a
  // record boundary at the ring start.
  s->scanFramePos = std::max<int64_t>(s->scanChunkBase, 0);
  s->framesAvailable = k * h.framesPerChunk;
  if (k > h.lastChunk || s->scanChunkBase <= 0 || writePos - s->scanChunkBase < kScanMargin) {
    return;
  }
  const int64_t videoEnd = s->scanChunkBase + Chunk(s, k).videoBytes;
  for (int32_t counted = 0; counted < h.framesPerChunk - 1; ++counted) {
    const int64_t length = FrameRecordLength(s, s->scanFramePos, videoEnd);
    if (length < 0 || !(s->scanFramePos + length + kScanMargin < writePos)) break;
    s->scanFramePos += length;
    s->framesAvailable += 1;
  }
}

void RPL_FillAudio(RplSoundHandle* sound, RplState* s) {
  RplSoundStream* st = sound->stream;
  for (int32_t buffer = 0; buffer < 2; ++buffer) {
    st->fillBuffer = buffer;
    st->bytesLeft = st->bufferSize;
    st->portionUnits = st->unitsPerCall;
    while (s->soundChunkIndex < s->completeChunks && st->bytesLeft > 0 &&
           s->soundSourcePos < s->ringEnd) {
      if (!FeedSound(s, sound)) break;
    }
    SilenceRest(st);
  }
  st->fillBuffer = 0;
  st->bytesLeft = st->bufferSize;
  st->portionUnits = st->unitsPerCall;
}

int32_t RPL_Prebuffer(RplState* s, RplVideoHandle* video, RplSoundHandle* sound) {
  const RplHeader& h = s->header;
  s->ringEnd = s->ringSize;
  s->writePos = s->scanFramePos = s->scanChunkBase = s->videoChunkBase = s->lowWater = 0;
  s->videoWrapLimit = s->soundWrapLimit = s->ringEnd;
  s->lastFrame = h.framesPerChunk * (h.lastChunk + 1) - 1;
  s->fileBytesTotal = s->fileBytesLeft = int64_t{h.catalogueOffset} - h.catalogue[0].offset;
  int32_t got = 0;
  RPL_ReadToSector(s->descriptor, h.catalogue[0].offset, s->ring.get(), &got);
  s->writePos += got;
  while (s->writePos + s->blockSize < s->ringEnd) {
    s->node->status = kRplReading;
    RPL_ReadBlock(s);
    s->writePos += s->blockSize;
    s->fileBytesLeft -= s->blockSize;
    s->node->status = kRplReadIdle;
    if (s->progressInterval && s->progress) {
      s->progressCountdown -= s->blockSize;
      if (s->progressCountdown < s->blockSize) {
        s->progressCountdown += s->progressInterval;
        s->progress(s);
      }
    }
  }
  RPL_ScanChunks(s, s->writePos);
  if (sound) {
    s->soundChunkBase = 0;
    s->soundSourcePos = h.catalogue[0].videoBytes;
    s->soundBytesLeft = h.catalogue[0].soundBytes;
    RPL_FillAudio(sound, s);
    RPL_SoundSetFillBuffer(sound, -1);
  } else {
    s->soundChunkIndex = kRplAbsent;
  }
  if (video) {
    s->videoFramePos = 0;
  } else {
    s->videoChunkIndex = kRplAbsent;
  }
  return 0;
}

int32_t RPL_Step(RplState* s, RplVideoHandle* video, RplSoundHandle* sound, void* surface,
                 int32_t framesToDecode, uint8_t* output, int32_t x, int32_t y) {
  // Without a video consumer no frame can pass: the step feeds sound and reads once.
  const bool toFrame = framesToDecode != 0 && video;
  s->running = 1;
  s->frameTarget = s->framesShown + framesToDecode;
  if (!toFrame) s->stepState = sound ? kRplStepSound : kRplStepRead;
  while (s->running) {
    s->lowWater = s->soundChunkIndex < s->videoChunkIndex ? SoundLowWater(s) : s->videoFramePos;
    switch (s->stepState) {
      case kRplStepRead:
        ReadStep(s);
        if (toFrame) {
          s->stepState = kRplStepVideo;
        } else {
          s->running = 0;
        }
        break;
      case kRplStepVideo: {
        s->stepState = sound ? kRplStepSound : kRplStepRead;
        const int32_t result = VideoStep(s, video, surface, output, x, y);
        if (result != 0) return result;
        break;
      }
      default: {
        s->stepState = kRplStepRead;
        const int32_t result = SoundStep(s, sound);
        if (result != 0) return result;
        break;
      }
    }
  }
  return 0;
}
