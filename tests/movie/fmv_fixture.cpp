/*
 * Builds test movies from a plan, sets up the machine for each test and plays a movie through the
 * Fmv operations while recording what came out. MakeTracedMovie writes seeded random pictures and
 * a counting sound, and applies the same picture codes to a reference model, so a test can compare
 * the two. Place or PlaceBytes puts a movie on drive D, and Play takes the path they answer.
 * StartSoundDriver is optional and must come before Play, which passes the driver on only when its
 * handle is not -1.
 */
#include "tests/movie/fmv_fixture.h"

#include <random>

#include "movie/rpl_graph.h"
#include "movie/rpl_stream.h"
#include "movie/video_decoder.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_timer.h"
#include "pc/vesa_bios.h"

namespace fmvtest {

namespace {

// Random picture of 2x2 blocks with one or two colours each, as the frame coder needs.
std::vector<uint16_t> BlockImage(std::mt19937& rng, uint32_t w, uint32_t h) {
  // Both sides must be even: an odd width would spill a block into the next row, an odd height
  // past the end of the vector.
  std::vector<uint16_t> image(w * h);
  for (uint32_t y = 0; y < h; y += 2) {
    for (uint32_t x = 0; x < w; x += 2) {
      const uint16_t a = rng() & 0x7FFF, b = rng() % 4 == 0 ? a : rng() & 0x7FFF;
      // k walks the block row by row: k = 3 gives row y + 1, column x + 1.
      for (unsigned k = 0; k < 4; ++k) image[(y + k / 2) * w + x + k % 2] = rng() % 2 ? a : b;
    }
  }
  return image;
}

void DrainAudio(std::vector<pc::AudioFrame>& into) {
  pc::AudioFrame frames[1024];
  while (const size_t n = pc::AudioRead(frames)) into.insert(into.end(), frames, frames + n);
}

}  // namespace

// The values run from 256 to 30255 and repeat after 30000 samples; the second channel is the first
// negated, so swapped channels show up by sign.
int16_t SignalSample(int64_t i, int c) {
  // The top byte is never 0 either, so that 8-bit sound is never silent.
  const auto v = static_cast<int16_t>(0x100 + i % 30000);
  return c == 0 ? v : static_cast<int16_t>(-v);
}

WrittenMovie MakeTracedMovie(const MoviePlan& plan) {
  WrittenMovie out{{},
                   tools::Format124Model(static_cast<uint32_t>(plan.width / 8),
                                         static_cast<uint32_t>(plan.height / 8))};
  tools::MovieDescription& m = out.description;
  m.width = plan.width;
  m.height = plan.height;
  m.framesPerSecond = plan.framesPerSecond;
  m.framesPerChunk = plan.framesPerChunk;
  m.channels = plan.channels;
  m.precision = plan.channels ? plan.precision : 0;
  m.soundRate = plan.channels ? plan.rate : 0;
  m.soundType = plan.channels ? "1" : "0";
  // A superblock is 8x8 pixels, so 64x48 gives 8 * 6 = 48; the division drops any remainder, so
  // sides should be multiples of 8.
  const uint32_t superblocks = static_cast<uint32_t>((plan.width / 8) * (plan.height / 8));
  std::mt19937 rng(plan.seed);
  tools::Depths124 depths{};
  const double fps = std::stod(plan.framesPerSecond);
  int64_t sample = 0;
  for (int32_t c = 0; c < plan.chunks; ++c) {
    tools::MovieChunk chunk;
    for (int32_t f = 0; f < plan.framesPerChunk; ++f) {
      const tools::FrameCode code = tools::ExactImageFrame(
          BlockImage(rng, static_cast<uint32_t>(plan.width), static_cast<uint32_t>(plan.height)),
          static_cast<uint32_t>(plan.width), static_cast<uint32_t>(plan.height), rng());
      tools::MovieFrame frame = tools::DrawnFrame(tools::WriteFrame124(code, superblocks, depths));
      // Frames past the limit are still written to the movie, only the model stops: with 15 frames
      // per chunk and modelFrames 20, it takes chunk 0 and frames 0 to 4 of chunk 1.
      if (plan.modelFrames < 0 || c * plan.framesPerChunk + f < plan.modelFrames) {
        out.model.Apply(code);
      }
      chunk.frames.push_back(std::move(frame));
    }
    // Subtracting two rounded-down running totals keeps rounding from adding up: at 4 fps, one
    // frame per chunk and 22050 Hz, the first chunk gets 5512 samples and the second 11025 - 5512
    // = 5513.
    if (plan.channels) {
      // The chunk's share of the sound: its frames' time.
      const auto samples = static_cast<int64_t>((c + 1) * plan.framesPerChunk / fps * plan.rate) -
                           static_cast<int64_t>(c * plan.framesPerChunk / fps * plan.rate);
      for (int64_t i = 0; i < samples; ++i, ++sample) {
        for (int ch = 0; ch < plan.channels; ++ch) {
          const int16_t v = SignalSample(sample, ch);
          if (plan.precision == 8) {
            // 8-bit sound is unsigned around 0x80: 256 becomes 0x81 and -256 becomes 0x7F.
            chunk.sound.push_back(static_cast<uint8_t>(0x80 + (v >> 8)));
          } else {
            chunk.sound.push_back(static_cast<uint8_t>(v));
            chunk.sound.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
          }
        }
      }
    }
    m.chunks.push_back(std::move(chunk));
  }
  return out;
}

void MoviePlayerTest::SetUp() {
  pc::InstallMachine();
  pc::InstallVesaBios();
  pc::SetClockKind(pc::ClockKind::Virtual);
  pc::TimerStart(pc::kTimerBiosRate);
  pc::MapDrive('D', drive_.path());
  // The player's own frame decoder, whatever a stream test put in its place.
  RplFrameDecoder = RPL_VideoStreamDecode;
  std::vector<pc::AudioFrame> stale;
  DrainAudio(stale);
}

// A failed ASSERT leaves only this function, so the test body goes on with the handle or event
// still at its last value.
void MoviePlayerTest::StartSoundDriver() {
  pc::KitDigitalStart();
  driver_.outputRate = 22050;
  driver_.mixBufferSize = 4096;
  ASSERT_EQ(pc::KitDriverOpen(&driver_, &driverHandle_), 0);
  ASSERT_EQ(pc::TimerRegisterEvent(120, driver_.timerRoutine, &driverEvent_), 0);
}

void MoviePlayerTest::TearDown() {
  RPL_VideoLeaveVideoMode();
  // The event goes first, since its routine belongs to the driver closed next.
  if (driverEvent_ >= 0) pc::TimerRemoveEvent(driverEvent_);
  if (driverHandle_ >= 0) {
    pc::KitDriverClose(driverHandle_, 1);
    pc::KitDigitalStop();
  }
  pc::TimerStop();
  pc::UnmapDrive('D');
  // A test may have marked these modes absent, and that must not reach the next test.
  for (uint16_t mode : {0x110, 0x111}) pc::SetVesaModeAbsent(mode, false);
}

std::string MoviePlayerTest::Place(const tools::MovieDescription& movie, const std::string& name) {
  tools::SaveMovie(drive_.path() / "fmv" / name, movie);
  return "D:\\FMV\\" + name;
}

std::string MoviePlayerTest::PlaceBytes(const std::vector<uint8_t>& bytes,
                                        const std::string& name) {
  drive_.Write("fmv/" + name, std::string(bytes.begin(), bytes.end()));
  return "D:\\FMV\\" + name;
}

// A failing set-up step skips the later ones and the frame loop, but the release calls at the end
// still run.
PlayRecord MoviePlayerTest::Play(const std::string& path, const PlayOptions& o) {
  PlayRecord r;
  RplState* state = nullptr;
  RplVideoHandle* video = nullptr;
  RplSoundHandle* sound = nullptr;
  // Sound is drained before it is counted, so the count includes all that was heard up to this
  // frame.
  pc::SetFramePresenter([&] {
    r.presentTicks.push_back(FmvTickCounter);
    DrainAudio(r.audio);
    r.audioAtPresent.push_back(r.audio.size());
  });
  auto step = [&](int32_t result) {
    if (result != 0 && r.setupError == 0) r.setupError = result;
    return result == 0;
  };
  if (step(FmvStartTimer(driverHandle_, driverHandle_ >= 0 ? &driver_ : nullptr)) &&
      step(FmvOpen(&state, nullptr, 0, path, 0x100000))) {
    const RplHeader& h = state->header;
    // Centres a doubled picture on 480 lines: height 48 gives (480 - 96) / 2 = 192.
    const int32_t y = o.doubled ? (480 - 2 * h.height) >> 1 : 0;
    if (step(FmvCreateVideo(&video, h.width, h.height, 0, o.general ? 0 : y, 0, 0, 640, 480,
                            o.general ? 1 : 0, o.doubled ? 0x45 : 0x05)) &&
        (!o.sound ||
         step(FmvCreateAudio(&sound, 44100, 1, 1, 22050, h.channels, h.soundRate, h.precision))) &&
        step(FmvPrebuffer(state, video, sound)) && step(FmvEnterVideoMode()) &&
        step(FmvSetupVideoOutput(video, 0)) && step(FmvStartClock(state)) &&
        (!sound || step(FmvStartAudio(sound)))) {
      r.clockStartTick = FmvTickCounter;
      // Sound from before the clock start is dropped, so that r.audio begins there.
      DrainAudio(r.audio);
      r.audio.clear();
      // The loop stops two frames short of the total: a lastChunk of 3 with 15 frames per chunk
      // gives 58.
      const int32_t limit = (h.lastChunk + 1) * h.framesPerChunk - 2;
      for (int64_t pass = 0; state->framesShown < limit && pass < o.maxPasses; ++pass) {
        const int32_t shown = state->framesShown;
        r.endResult = FmvPlayFrame(state, video, sound, nullptr, 0, o.general ? y : 0);
        if (r.endResult != 0) break;
        if (o.escAfterFrames >= 0 && state->framesShown >= o.escAfterFrames) {
          r.escaped = true;
          break;
        }
        // A pass that showed nothing new waits for an interrupt instead of spinning; it still
        // counts towards maxPasses.
        if (state->framesShown == shown) pc::WaitForInterrupt();
        DrainAudio(r.audio);
      }
      r.framesShown = state->framesShown;
    }
  }
  if (sound) FmvStopAudio(sound);
  FmvFreeAudio(sound);
  FmvFreeVideo(video);
  FmvClose(state);
  FmvStopTimer();
  // The presenter holds references to this function's locals, so it must be gone before the
  // return.
  pc::SetFramePresenter(nullptr);
  return r;
}

}  // namespace fmvtest
