#include "host/png_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/png_file.h"
#include "tests/support/byte_damage.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::PutChunk;

// A PNG of any kind libpng writes, made here with libpng itself so that the reader is checked
// against files it did not write.
struct Kind {
  const char* name;
  int colorType;
  int bitDepth;
  int interlace;
};

struct Rgba {
  uint8_t r, g, b, a;
};

bool HasAlpha(const Kind& kind) {
  return (kind.colorType & PNG_COLOR_MASK_ALPHA) || kind.colorType == PNG_COLOR_TYPE_PALETTE;
}

// The colours a kind's pictures are drawn in: each one the kind holds exactly, one of them
// see-through where the kind has alpha.
std::vector<Rgba> Colours(const Kind& kind) {
  const uint8_t clear = HasAlpha(kind) ? 0 : 255;
  if (kind.colorType & PNG_COLOR_MASK_COLOR || kind.colorType == PNG_COLOR_TYPE_PALETTE)
    return {{255, 0, 0, 255}, {0, 128, 255, 255}, {10, 20, 30, clear}, {200, 100, 50, 255}};
  if (kind.bitDepth == 1) return {{0, 0, 0, 255}, {255, 255, 255, 255}};
  return {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, clear}, {255, 255, 255, 255}};
}

Rgba ColourAt(const std::vector<Rgba>& colours, int x, int y) {
  return colours[static_cast<size_t>(x + 2 * y) % colours.size()];
}

// One sample at `depth` bits, appended big-endian; below eight bits, packed from the top.
void PutSample(std::vector<uint8_t>& row, int& bit, int depth, int value8) {
  if (depth == 16) {
    row.push_back(static_cast<uint8_t>(value8));
    row.push_back(static_cast<uint8_t>(value8));  // value8 * 257
  } else if (depth == 8) {
    row.push_back(static_cast<uint8_t>(value8));
  } else {
    if (bit % 8 == 0) row.push_back(0);
    row.back() |= static_cast<uint8_t>((value8 >> (8 - depth)) << (8 - depth - bit % 8));
    bit += depth;
  }
}

void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + size);
}

void NoFlush(png_structp) {}

bool WriteRows(const Kind& kind, int width, int height, const std::vector<Rgba>& colours,
               std::vector<png_bytep>& rows, std::vector<uint8_t>* bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, bytes, Append, NoFlush);
  png_set_IHDR(png, info, width, height, kind.bitDepth, kind.colorType, kind.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 4> palette{};
  std::array<png_byte, 4> alphas{};
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (size_t i = 0; i < colours.size(); ++i) {
      palette[i] = {colours[i].r, colours[i].g, colours[i].b};
      alphas[i] = colours[i].a;
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(colours.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> EncodeKind(const Kind& kind, int width, int height) {
  const std::vector<Rgba> colours = Colours(kind);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    int bit = 0;
    for (int x = 0; x < width; ++x) {
      const Rgba c = ColourAt(colours, x, y);
      std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
      if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        PutSample(row, bit, kind.bitDepth,
                  ((x + 2 * y) % static_cast<int>(colours.size())) << (8 - kind.bitDepth));
        continue;
      }
      PutSample(row, bit, kind.bitDepth, c.r);
      if (kind.colorType & PNG_COLOR_MASK_COLOR) {
        PutSample(row, bit, kind.bitDepth, c.g);
        PutSample(row, bit, kind.bitDepth, c.b);
      }
      if (kind.colorType & PNG_COLOR_MASK_ALPHA) PutSample(row, bit, kind.bitDepth, c.a);
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(WriteRows(kind, width, height, colours, pointers, &bytes)) << kind.name;
  return bytes;
}

// Every kind is read as 8-bit RGB with its colours as they were; a see-through pixel is
// white.
TEST(PngRead, ReadsEveryKindAsEightBitRgbOverWhite) {
  const Kind kinds[] = {
      {"palette, 8-bit, with transparency", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
      {"palette, 2-bit", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE},
      {"palette, 4-bit, interlaced", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_ADAM7},
      {"grey, 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
      {"grey, 2-bit", PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE},
      {"grey, 8-bit", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
      {"grey, 16-bit", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE},
      {"grey and alpha, 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
      {"grey and alpha, 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE},
      {"RGB, 8-bit", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
      {"RGB, 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
      {"RGB, 8-bit, interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
      {"RGBA, 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
      {"RGB, 16-bit, interlaced", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_ADAM7},
      {"RGBA, 16-bit, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_ADAM7},
  };
  constexpr int kWidth = 11, kHeight = 9;  // every pass of an interlaced picture has pixels
  testsupport::TempDir dir;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::vector<uint8_t> bytes = EncodeKind(kind, kWidth, kHeight);
    const auto path = dir.Write("kind.png", std::string(bytes.begin(), bytes.end()));
    host::PngReader reader;
    const pc::Picture* picture = reader.Read(path);
    ASSERT_TRUE(picture) << reader.why();
    ASSERT_EQ(picture->width, kWidth);
    ASSERT_EQ(picture->height, kHeight);
    const std::vector<Rgba> colours = Colours(kind);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba c = ColourAt(colours, x, y);
        const std::array<uint8_t, 3> expected =
            c.a == 0 ? std::array<uint8_t, 3>{255, 255, 255} : std::array{c.r, c.g, c.b};
        const uint8_t* got = picture->rgb.data() + (y * kWidth + x) * 3;
        ASSERT_EQ((std::array{got[0], got[1], got[2]}), expected) << "at " << x << ", " << y;
      }
    }
  }
}

// Half see-through black over white is a grey between the two.
TEST(PngRead, PartAlphaIsLaidOverWhite) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 1;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  const uint8_t pixel[] = {0, 0, 0, 128};
  std::vector<uint8_t> bytes(256);
  png_alloc_size_t size = bytes.size();
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixel, 0, nullptr));
  bytes.resize(size);
  host::PngReader reader;
  const pc::Picture* picture = reader.Decode(bytes);
  ASSERT_TRUE(picture) << reader.why();
  const auto& rgb = picture->rgb;
  EXPECT_GT(rgb[0], 0);
  EXPECT_LT(rgb[0], 255);
  EXPECT_EQ(rgb[1], rgb[0]);
  EXPECT_EQ(rgb[2], rgb[0]);
}

// A file laid out byte by byte from the format's table, not by any writer: the signature,
// IHDR (2 x 1, 8-bit RGB), one IDAT holding a zlib stream of one stored block (each row a
// filter byte and its samples) and IEND, each chunk with its length and CRC.
TEST(PngRead, ReadsAFileLaidOutByHand) {
  std::vector<uint8_t> file = testsupport::PngSignature();
  PutChunk(file, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  const std::vector<uint8_t> raw = {0, 10, 20, 30, 250, 240, 230};
  std::vector<uint8_t> zlib = {0x78, 0x01, 0x01, 7, 0, 0xF8, 0xFF};
  zlib.insert(zlib.end(), raw.begin(), raw.end());
  const uint32_t adler = static_cast<uint32_t>(adler32(1, raw.data(), 7));
  for (int shift = 24; shift >= 0; shift -= 8) zlib.push_back(static_cast<uint8_t>(adler >> shift));
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});
  testsupport::TempDir dir;
  host::PngReader reader;
  const pc::Picture* picture =
      reader.Read(dir.Write("hand.png", std::string(file.begin(), file.end())));
  ASSERT_TRUE(picture) << reader.why();
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->height, 1);
  EXPECT_EQ(picture->rgb, (std::vector<uint8_t>{10, 20, 30, 250, 240, 230}));
}

pc::Picture Gradient(int width, int height) {
  pc::Picture picture{width, height, {}};
  for (int i = 0; i < width * height * 3; ++i) picture.rgb.push_back(static_cast<uint8_t>(i * 7));
  return picture;
}

std::string AsString(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::chrono::nanoseconds ThreadProcessorTime() {
  timespec now{};
  EXPECT_EQ(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now), 0);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                               bytes[at + 3]);
}

// A file's chunks before its image data (the signature first), and its image data inflated:
// the rows as filtered, each pass of an interlaced picture in turn.
struct ImageData {
  std::vector<uint8_t> head, rows;
};

ImageData SplitAtImageData(const std::vector<uint8_t>& file) {
  ImageData split{{file.begin(), file.begin() + 8}, {}};
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian32(file, at);
    const std::string_view type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    if (type == "IDAT") {
      stream.insert(stream.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    } else if (stream.empty()) {
      split.head.insert(split.head.end(), file.begin() + at, file.begin() + at + 12 + length);
    }
    at += 12 + length;
  }
  split.rows.resize(1 << 16);
  uLongf size = split.rows.size();
  EXPECT_EQ(uncompress(split.rows.data(), &size, stream.data(), stream.size()), Z_OK);
  split.rows.resize(size);
  return split;
}

// A zlib stream of `rows` and after them `zeroMiB` mebibytes of zeros, its checksum true. One
// mebibyte of zeros is deflated once, standing alone after a full flush, and repeated: a
// gibibyte of them costs the test a millisecond.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& rows, int zeroMiB) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const auto deflateFlushed = [&z](const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::vector<uint8_t> stream = deflateFlushed(rows);
  const std::vector<uint8_t> zeros(1 << 20);
  const std::vector<uint8_t> zeroBlocks = deflateFlushed(zeros);
  deflateEnd(&z);
  uLong adler = adler32(1, rows.data(), static_cast<uInt>(rows.size()));
  const uLong zerosAdler = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
  for (int i = 0; i < zeroMiB; ++i) {
    stream.insert(stream.end(), zeroBlocks.begin(), zeroBlocks.end());
    adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
  }
  stream.insert(stream.end(), {0x03, 0x00});  // the last block: fixed codes, and at once its end
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.push_back(static_cast<uint8_t>(adler >> shift));
  return stream;
}

// The file of `head`, then `textChunks` zTXt chunks of eight megabytes of zeros each, then
// `stream` as its image data in IDAT chunks of at most `idatBytes`, then IEND.
std::vector<uint8_t> WithImageData(const std::vector<uint8_t>& head,
                                   const std::vector<uint8_t>& stream, size_t idatBytes = 1 << 30,
                                   int textChunks = 0) {
  std::vector<uint8_t> file = head;
  if (textChunks > 0) {
    const std::vector<uint8_t> zeros(8000000);
    std::vector<uint8_t> text = {'k', 0, 0};  // a keyword, its end, deflate
    uLongf size = compressBound(zeros.size());
    text.resize(text.size() + size);
    EXPECT_EQ(compress2(text.data() + 3, &size, zeros.data(), zeros.size(), 9), Z_OK);
    text.resize(3 + size);
    for (int i = 0; i < textChunks; ++i) PutChunk(file, "zTXt", text);
  }
  for (size_t at = 0; at < stream.size(); at += idatBytes) {
    const size_t end = std::min(stream.size(), at + idatBytes);
    PutChunk(file, "IDAT", {stream.begin() + at, stream.begin() + end});
  }
  PutChunk(file, "IEND", {});
  return file;
}

// What is refused, and why in its first words; the limits on and one past their edge.
TEST(PngRead, RefusesWhatIsNoPngOrOverItsLimits) {
  const std::vector<uint8_t> good = host::EncodePng(Gradient(16, 16), 1);
  const uint64_t size = good.size();
  const ImageData parts = SplitAtImageData(good);
  const std::vector<uint8_t> oneRowShort(parts.rows.begin(), parts.rows.end() - (1 + 16 * 3));
  const ImageData interlaced = SplitAtImageData(
      EncodeKind({"RGB, interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7}, 11, 9));
  const std::vector<uint8_t> oneByteShort(interlaced.rows.begin(), interlaced.rows.end() - 1);
  struct Case {
    const char* name;
    std::string bytes;
    host::PngLimits limits;
    std::string why;  // empty: read
  };
  const Case cases[] = {
      {"on every limit", AsString(good), {16, 16, size}, ""},
      {"one pixel too wide",
       AsString(good),
       {15, 16, size},
       "16x16 pixels, over the limit of 15x16"},
      {"one pixel too tall",
       AsString(good),
       {16, 15, size},
       "16x16 pixels, over the limit of 16x15"},
      {"one byte too large",
       AsString(good),
       {16, 16, size - 1},
       std::to_string(size) + " bytes, over the limit of " + std::to_string(size - 1)},
      {"empty", "", {}, "not a PNG file"},
      {"text", "not a picture at all\n", {}, "not a PNG file"},
      {"the signature alone", AsString(good).substr(0, 8), {}, "damaged or cut short"},
      {"cut in IHDR", AsString(good).substr(0, 20), {}, "damaged or cut short"},
      {"cut after IHDR", AsString(good).substr(0, 33), {}, "damaged or cut short"},
      {"cut in IDAT", AsString(good).substr(0, size / 2), {}, "damaged or cut short"},
      {"cut one byte short of IDAT's end",
       AsString(good).substr(0, size - 13),
       {},
       "damaged or cut short"},
      {"cut in IEND, every pixel there",
       AsString(good).substr(0, size - 4),
       {},
       "damaged or cut short"},
      {"image data of every row",
       AsString(WithImageData(parts.head, Deflated(parts.rows, 0))),
       {},
       ""},
      {"image data one row short",
       AsString(WithImageData(parts.head, Deflated(oneRowShort, 0))),
       {},
       "damaged or cut short (not enough image data)"},
      {"interlaced image data of every row",
       AsString(WithImageData(interlaced.head, Deflated(interlaced.rows, 0))),
       {},
       ""},
      {"interlaced image data one byte short",
       AsString(WithImageData(interlaced.head, Deflated(oneByteShort, 0))),
       {},
       "damaged or cut short"},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::PngReader reader(c.limits);
    const bool read = reader.Read(dir.Write("case.png", c.bytes)) != nullptr;
    EXPECT_EQ(read, c.why.empty());
    if (!read) {
      EXPECT_TRUE(reader.why().starts_with(c.why)) << reader.why();
    }
  }
}

// What no row needs is passed over without being inflated, however much it holds: compressed
// data after the last row (here half a gibibyte of zeros, in the image data's last chunk or in
// chunks of its own), and compressed text. The picture is read as it is without them, in a
// few milliseconds of processor time where inflating it all would take seconds.
TEST(PngRead, WhatNoRowNeedsIsNotInflated) {
  const std::vector<uint8_t> plain = host::EncodePng(Gradient(16, 16), 1);
  const std::vector<uint8_t> interlaced =
      EncodeKind({"RGB, interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7}, 11, 9);
  struct Case {
    const char* name;
    const std::vector<uint8_t>& file;
    int zeroMiB;
    size_t idatBytes;
    int textChunks;
  };
  const Case cases[] = {
      {"half a gibibyte of zeros after the rows", plain, 512, 1 << 30, 0},
      {"the same, interlaced, in chunks of 8 KiB", interlaced, 512, 8192, 0},
      {"a hundred text chunks of eight megabytes", plain, 0, 1 << 30, 100},
  };
  constexpr auto kBound = std::chrono::milliseconds(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::PngReader reader;
    const pc::Picture* expected = reader.Decode(c.file);
    ASSERT_TRUE(expected) << reader.why();
    const pc::Picture want = *expected;
    const ImageData parts = SplitAtImageData(c.file);
    const std::vector<uint8_t> file =
        WithImageData(parts.head, Deflated(parts.rows, c.zeroMiB), c.idatBytes, c.textChunks);
    const auto before = ThreadProcessorTime();
    const pc::Picture* picture = reader.Decode(file);
    const auto worked = ThreadProcessorTime() - before;
    ASSERT_TRUE(picture) << reader.why();
    EXPECT_EQ(picture->width, want.width);
    EXPECT_EQ(picture->height, want.height);
    EXPECT_TRUE(picture->rgb == want.rgb) << "the pixels differ";
    EXPECT_LE(worked, kBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(worked).count()
        << " ms of processor time";
  }
}

// Only a regular file is read: a folder is not, and a pipe is not waited on.
TEST(PngRead, RefusesWhatIsNoRegularFile) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.png");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
  for (const auto& [name, why] : {std::pair{"folder.png", "not a regular file"},
                                  {"pipe.png", "not a regular file"},
                                  {"missing.png", "cannot be opened: No such file or directory"}}) {
    host::PngReader reader;
    EXPECT_EQ(reader.Read(dir.path() / name), nullptr) << name;
    EXPECT_EQ(reader.why(), why) << name;
  }
  // From a descriptor too: a pipe's is refused, never read from.
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  host::PngReader reader;
  EXPECT_EQ(reader.Read(pipe[0]), nullptr);
  EXPECT_EQ(reader.why(), "not a regular file");
  for (const int fd : pipe) ::close(fd);
}

// Sets every chunk's CRC right again after damage, walking the chunks while their lengths
// stay inside the file, so that damage reaches past the CRC checks into the decoder.
void FixCrcs(std::vector<uint8_t>& bytes) {
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = static_cast<uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 |
                                                  bytes[at + 2] << 8 | bytes[at + 3]);
    if (length > bytes.size() - at - 12) return;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i)
      bytes[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

// Damaged and cut-short files of several kinds never crash the reader: each is read, within
// its limits, or refused with a reason.
TEST(PngRead, DamagedFilesAreReadOrRefusedWithAReason) {
  const std::vector<std::vector<uint8_t>> goods = {
      host::EncodePng(Gradient(13, 7), 1),
      EncodeKind({"palette", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_ADAM7}, 9, 9),
      EncodeKind({"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE}, 6, 5),
  };
  const host::PngLimits limits{64, 64, 1 << 16};
  constexpr uint32_t kSeed = 20240611;
  testsupport::ByteDamage damage(kSeed);
  host::PngReader reader(limits);
  int read = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes = goods[static_cast<size_t>(i) % goods.size()];
    switch (damage.Below(4)) {
      case 0:
        bytes.resize(damage.Below(bytes.size()));
        break;
      case 1:
        damage.Flip(bytes, [&] { return damage.Below(bytes.size()); });
        break;
      default:
        damage.Flip(bytes, [&] { return 8 + damage.Below(bytes.size() - 8); });
        FixCrcs(bytes);
        break;
    }
    const pc::Picture* picture = reader.Decode(bytes);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", iteration " + std::to_string(i));
    if (picture) {
      ++read;
      ASSERT_LE(picture->width, limits.width);
      ASSERT_LE(picture->height, limits.height);
      ASSERT_EQ(picture->rgb.size(), static_cast<size_t>(picture->width) * picture->height * 3);
    } else {
      ASSERT_FALSE(reader.why().empty());
    }
  }
  // Some damage leaves a readable picture (a flipped sample), and the fuzz reaches that far.
  EXPECT_GT(read, 0);
}

}  // namespace
