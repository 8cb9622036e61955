// The movie player on the stand-in machine: the kit's timer service running, optionally a
// sound driver mixing at 120 Hz, a data drive in a fresh folder, and written movies whose
// pictures and sound can be traced: each frame paints a known picture (kept in a reference
// model) and the sound counts up sample by sample.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "movie/fmv_player.h"
#include "pc/audio_out.h"
#include "pc/sound_kit.h"
#include "tests/support/temp_dir.h"
#include "tools/format124_writer.h"
#include "tools/movie_writer.h"

namespace fmvtest {

struct MoviePlan {
  int32_t width = 64, height = 48;
  int32_t chunks = 4;
  int32_t framesPerChunk = 15;
  std::string framesPerSecond = "15.0";
  int32_t channels = 0;  // 0: no sound
  int32_t precision = 16;
  int32_t rate = 22050;
  uint32_t seed = 1;
  int32_t modelFrames = -1;  // frames the reference model takes in; -1 all
};

// Sample i of channel c (0 left, 1 right) of the counting signal; never 0.
int16_t SignalSample(int64_t i, int c);

struct WrittenMovie {
  tools::MovieDescription description;
  tools::Format124Model model;
};

WrittenMovie MakeTracedMovie(const MoviePlan& plan);

// What one play of a movie through the Fmv operations left.
struct PlayRecord {
  int32_t setupError = 0;  // the first failing set-up step's result
  int32_t endResult = 0;   // what ended the frame loop (0: the frame count)
  int32_t framesShown = 0;
  std::vector<uint32_t> presentTicks;  // movie tick counter at each presented frame
  uint32_t clockStartTick = 0;
  std::vector<pc::AudioFrame> audio;   // from the clock start on
  std::vector<size_t> audioAtPresent;  // audio frames heard when each frame was presented
  bool escaped = false;
};

struct PlayOptions {
  bool sound = false;
  bool doubled = true;
  bool general = false;  // the out-of-place frame
  int32_t escAfterFrames = -1;
  int64_t maxPasses = 1'000'000;  // a bound on the frame loop for damaged files
};

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void StartSoundDriver();

  // Writes the movie as D:\FMV\<name> and answers its path; the bytes as they are.
  std::string PlaceBytes(const std::vector<uint8_t>& bytes, const std::string& name);
  // Writes the movie as D:\FMV\<name> and answers its path.
  std::string Place(const tools::MovieDescription& movie, const std::string& name = "TEST.RPL");
  // The movie request's road through the Fmv operations, with the loop's waits.
  PlayRecord Play(const std::string& path, const PlayOptions& options);

  testsupport::TempDir drive_;
  pc::DriverRecord driver_;
  int driverHandle_ = -1;
  int driverEvent_ = -1;
};

}  // namespace fmvtest
