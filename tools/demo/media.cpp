#include "tools/demo/media.h"

#include <cmath>
#include <numbers>

#include "tools/format124_writer.h"
#include "tools/movie_writer.h"
#include "tools/wav_writer.h"

namespace tools::demo {

const char* const kMovieFiles[kMovieCount] = {
    "fmv\\cafe.rpl",   "fmv\\mansion.rpl", "fmv\\snow.rpl",    "fmv\\lift.rpl",
    "fmv\\vision.rpl", "fmv\\canyon.rpl",  "fmv\\pyramid.rpl", "fmv\\prison.rpl",
    "fmv\\end.rpl",    "fmv\\vemo.rpl",    "fmv\\escape.rpl"};

namespace {

constexpr uint32_t kMovieWidth = 320, kMovieHeight = 160;
constexpr int kFramesPerChunk = 15, kChunks = 2, kKeyEvery = 5;
constexpr int kSoundRate = 22050;

uint16_t Rgb555(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

// Diagonal bands whose colours turn with the movie number and move with the frame; every
// 2x2 block is one colour, as the frame coder needs.
std::vector<uint16_t> MoviePicture(int number, int frame) {
  std::vector<uint16_t> image(kMovieWidth * kMovieHeight);
  for (uint32_t y = 0; y < kMovieHeight; y += 2) {
    for (uint32_t x = 0; x < kMovieWidth; x += 2) {
      const int band = static_cast<int>((x + y * 2) / 32 + static_cast<uint32_t>(frame)) % 8;
      const int r = (band * 4 + number * 3) % 32, g = (band * 2 + 8) % 32,
                b = (31 - band * 3 + number * 5) % 32;
      // A lighter frame around the picture.
      const bool edge = x < 8 || y < 8 || x >= kMovieWidth - 8 || y >= kMovieHeight - 8;
      const uint16_t c = edge ? Rgb555(28, 28, 28) : Rgb555(r, g, b);
      image[y * kMovieWidth + x] = image[y * kMovieWidth + x + 1] = c;
      image[(y + 1) * kMovieWidth + x] = image[(y + 1) * kMovieWidth + x + 1] = c;
    }
  }
  return image;
}

// A tone that glides with the picture, 16-bit signed mono.
std::vector<uint8_t> MovieSound(int number, int chunk) {
  std::vector<int16_t> samples(kSoundRate);
  const double base = 220.0 * std::pow(2.0, number / 12.0);
  for (int i = 0; i < kSoundRate; ++i) {
    const double t = (chunk * kSoundRate + i) / static_cast<double>(kSoundRate);
    const double f = base * (1.0 + 0.25 * t);
    samples[static_cast<size_t>(i)] =
        static_cast<int16_t>(6000.0 * std::sin(2.0 * std::numbers::pi * f * t));
  }
  return Pcm16Bytes(samples);
}

}  // namespace

std::vector<uint8_t> DemoMovie(int number) {
  MovieDescription movie;
  movie.name = std::string("Krel Zandor ") + kMovieFiles[number];
  movie.width = kMovieWidth;
  movie.height = kMovieHeight;
  movie.framesPerSecond = "15.0";
  movie.soundRate = kSoundRate;
  movie.channels = 1;
  movie.precision = 16;
  movie.framesPerChunk = kFramesPerChunk;
  const uint32_t superblocks = (kMovieWidth / 8) * (kMovieHeight / 8);
  Depths124 depths{};
  for (int c = 0; c < kChunks; ++c) {
    MovieChunk chunk;
    for (int f = 0; f < kFramesPerChunk; ++f) {
      const int frame = c * kFramesPerChunk + f;
      MovieFrame out;
      if (frame % kKeyEvery == 0) {
        const FrameCode code = ExactImageFrame(MoviePicture(number, frame / kKeyEvery), kMovieWidth,
                                               kMovieHeight, static_cast<uint32_t>(frame + number));
        out = DrawnFrame(WriteFrame124(code, superblocks, depths));
      } else {
        out.flags = 0;  // the picture stays
      }
      chunk.frames.push_back(std::move(out));
    }
    chunk.sound = MovieSound(number, c);
    movie.chunks.push_back(std::move(chunk));
  }
  return WriteMovie(movie);
}

std::vector<uint8_t> DemoTrack(int track) {
  WavFormat format;
  format.rate = kSoundRate;
  format.bits = 8;
  if (track == 1) return MakeWav(format, std::vector<uint8_t>(kSoundRate, 0x80));
  // Notes of a pentatonic scale, picked by the track number, each a quarter second with a
  // soft start and end, over six seconds. Only the game loop starts an ended track again, so
  // the title's track (2) lasts as long as a player may sit at the title: three minutes.
  static constexpr int kScale[5] = {0, 2, 4, 7, 9};
  constexpr int kTitleTrack = 2;
  constexpr int kNoteSamples = kSoundRate / 4;
  const int notes = track == kTitleTrack ? 3 * 60 * 4 : 6 * 4;
  std::vector<uint8_t> data(static_cast<size_t>(notes * kNoteSamples));
  uint32_t seed = static_cast<uint32_t>(track) * 2654435761u;
  for (int n = 0; n < notes; ++n) {
    seed = seed * 1103515245u + 12345u;
    const int step = kScale[(seed >> 16) % 5] + 12 * static_cast<int>((seed >> 20) % 2);
    const double f = 196.0 * std::pow(2.0, step / 12.0);
    for (int i = 0; i < kNoteSamples; ++i) {
      const double envelope = std::min(1.0, std::min(i, kNoteSamples - i) / 600.0);
      const double v = std::sin(2.0 * std::numbers::pi * f * i / kSoundRate);
      data[static_cast<size_t>(n * kNoteSamples + i)] =
          static_cast<uint8_t>(128 + std::lround(60.0 * envelope * v));
    }
  }
  return MakeWav(format, data);
}

std::string DemoSoundSettings() {
  return "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\nDeviceDMA=1\r\nDeviceIRQ=7\r\n";
}

}  // namespace tools::demo
