// The WAV writer on a disk that fills: a file size limit (as `ulimit -f` sets it) stands in
// for the full disk, with its signal set aside as the host sets it aside for the programs.
// And its header while it grows, for a program killed before it closes the file.
#include "host/wav_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "pc/faults.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FileSizeLimit;

std::vector<pc::AudioFrame> Ramp(size_t count) {
  std::vector<pc::AudioFrame> frames(count);
  for (size_t i = 0; i < count; ++i) {
    frames[i] = {static_cast<int16_t>(i), static_cast<int16_t>(-static_cast<int>(i))};
  }
  return frames;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The header's two sizes against the file's length, and the ramp's frames in the data.
void ExpectHeaderMatchesFile(const std::filesystem::path& path, uint32_t frames) {
  const std::vector<uint8_t> wav = ReadFile(path);
  ASSERT_EQ(wav.size(), 44u + frames * 4u);
  ByteReader r(wav);
  r.Skip(4);
  EXPECT_EQ(r.U32(), wav.size() - 8);
  r.Skip(32);
  EXPECT_EQ(r.U32(), frames * 4u);
  for (uint32_t i = 0; i < frames; ++i) {
    ASSERT_EQ(r.I16(), static_cast<int16_t>(i)) << i;
    ASSERT_EQ(r.I16(), static_cast<int16_t>(-static_cast<int>(i))) << i;
  }
  EXPECT_TRUE(r.ok());
}

// The disk fills on a frame's edge, inside a frame and one byte short of it: the file keeps
// the whole frames that reached it, the header says so, and nothing is written after the
// first failure. So it is too when the header is made true at once, before the close.
TEST(WavFile, ADiskThatFillsKeepsTheWholeFramesWrittenUnderAMatchingHeader) {
  struct Case {
    rlim_t limit;
    uint32_t framesKept;
  };
  const Case cases[] = {
      {44 + 4 * 1000, 1000},
      {44 + 4 * 1000 + 2, 1000},
      {44 + 4 * 1000 - 1, 999},
      {RLIM_INFINITY, 3010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesKept);
    testsupport::TempDir dir;
    const auto path = dir.path() / "out.wav";
    const std::vector<pc::AudioFrame> frames = Ramp(3010);
    FileSizeLimit limit(c.limit);
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(path));
    const bool fits = c.framesKept == 3010;
    EXPECT_EQ(wav.Append(std::span(frames).first(3000)), fits);
    EXPECT_EQ(wav.writeError(), fits ? 0 : EFBIG);
    EXPECT_EQ(wav.Append(std::span(frames).subspan(3000)), fits);
    // A program that ends at once from a signal handler leaves the file as a close would.
    wav.MakeHeaderTrueAtOnce();
    ExpectHeaderMatchesFile(path, c.framesKept);
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    EXPECT_DOUBLE_EQ(wav.seconds(), c.framesKept / 22050.0);
    ExpectHeaderMatchesFile(path, c.framesKept);
  }
}

// A disk that fills just as the header is rewritten in place: the sound stops there, as at a
// failed write of the sound, with the system's reason. One frame short of the second no
// rewrite comes, so nothing fails; the frame that makes the second brings the rewrite. The
// sound written up to it stays, and the header is fixed to it at the close.
TEST(WavFile, AHeaderUpdateThatFailsStopsTheSoundWithItsReason) {
  constexpr size_t kSecond = host::WavFile::kHeaderUpdateBytes / 4;
  testsupport::TempDir dir;
  const auto path = dir.path() / "out.wav";
  const std::vector<pc::AudioFrame> frames = Ramp(kSecond + 10);
  host::WavFile wav;
  ASSERT_TRUE(wav.Open(path));
  pc::SetFault("wav-header-full");
  EXPECT_TRUE(wav.Append(std::span(frames).first(kSecond - 1)));
  EXPECT_EQ(wav.writeError(), 0);
  EXPECT_FALSE(wav.Append(std::span(frames).subspan(kSecond - 1, 1)));
  EXPECT_EQ(wav.writeError(), ENOSPC);
  EXPECT_DOUBLE_EQ(wav.seconds(), 1.0);
  EXPECT_FALSE(wav.Append(std::span(frames).subspan(kSecond)));
  EXPECT_EQ(std::filesystem::file_size(path), 44 + kSecond * 4);
  pc::ClearFaults();
  EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
  ExpectHeaderMatchesFile(path, kSecond);
}

// A RIFF file counts its bytes in 32 bits: the largest holds kMaxDataBytes of sound, in whole
// frames. Here a smaller file stands in for it. The sound stops there, on a frame's
// edge, with no write failed; the file says it is full and takes nothing more.
TEST(WavFile, TheSoundStopsWhereTheFileCanHoldNoMore) {
  // One frame more and the file's length would pass 32 bits.
  EXPECT_EQ(host::WavFile::kMaxDataBytes, 4'294'967'248u);
  struct Case {
    size_t first, second;  // frames appended, in two parts
    bool firstFits, secondFits;
    uint32_t framesKept;
  };
  const Case cases[] = {
      {999, 1, true, true, 1000},    // to the last frame that fits
      {999, 2, true, false, 1000},   // one frame past it, in the same append
      {1000, 1, true, false, 1000},  // one frame past it, in the next
      {1001, 5, false, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
    testsupport::TempDir dir;
    const auto path = dir.path() / "out.wav";
    const std::vector<pc::AudioFrame> frames = Ramp(c.first + c.second);
    host::WavFile wav(4 * 1000);
    ASSERT_TRUE(wav.Open(path));
    EXPECT_EQ(wav.Append(std::span(frames).first(c.first)), c.firstFits);
    EXPECT_EQ(wav.full(), !c.firstFits);
    EXPECT_EQ(wav.Append(std::span(frames).subspan(c.first)), c.secondFits);
    EXPECT_EQ(wav.full(), !c.secondFits);
    EXPECT_EQ(wav.writeError(), 0);
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    ExpectHeaderMatchesFile(path, c.framesKept);
  }
}

TEST(WavFile, AFileWhoseHeaderCannotBeWrittenIsRemoved) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "out.wav";
  {
    FileSizeLimit limit(43);
    host::WavFile wav;
    EXPECT_FALSE(wav.Open(path));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(wav.IsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // The sizes cannot be put in: a limit below them once the sound is written.
  host::WavFile wav;
  ASSERT_TRUE(wav.Open(path));
  EXPECT_TRUE(wav.Append(Ramp(10)));
  {
    FileSizeLimit limit(4);
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Removed);
  }
  EXPECT_EQ(wav.closeError(), EFBIG);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The sizes the header gives, read from the file as a player would find it at this moment.
std::pair<uint32_t, uint32_t> HeaderSizes(const std::filesystem::path& path) {
  const std::vector<uint8_t> wav = ReadFile(path);
  ByteReader r(wav);
  r.Skip(4);
  const uint32_t riff = r.U32();
  r.Skip(32);
  const uint32_t data = r.U32();
  EXPECT_TRUE(r.ok());
  return {riff, data};
}

// A file never closed (its program killed) gives in its header the sound it held at the
// last second of sound: one frame short of a second leaves the header where it was, the
// frame that makes the second brings it up to date, however the sound came in.
TEST(WavFile, TheHeaderIsBroughtUpToDateAtEverySecondOfSound) {
  constexpr uint32_t kSecond = 22050;
  EXPECT_EQ(host::WavFile::kHeaderUpdateBytes, kSecond * 4);
  struct Case {
    const char* name;
    std::vector<size_t> appends;  // frames, one append each
    uint32_t headerFrames;        // what the header gives after the last of them
  };
  const Case cases[] = {
      {"nothing yet", {}, 0},
      {"one frame short of a second", {kSecond - 1}, 0},
      {"a second in two parts", {kSecond - 1, 1}, kSecond},
      {"a second at once", {kSecond}, kSecond},
      {"past a second at once", {kSecond + 7}, kSecond + 7},
      {"in small parts, one frame short of the second second",
       {1000, kSecond - 1000, kSecond - 1},
       kSecond},
      {"in small parts, to the second second", {1000, kSecond - 1000, kSecond}, 2 * kSecond},
      {"a second and a half, then one frame short of a second more",
       {kSecond * 3 / 2, kSecond - 1},
       kSecond * 3 / 2},
      {"a second and a half, then a second more", {kSecond * 3 / 2, kSecond}, kSecond * 5 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto path = dir.path() / "out.wav";
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(path));
    uint32_t total = 0;
    for (const size_t frames : c.appends) {
      ASSERT_TRUE(wav.Append(Ramp(frames)));
      total += static_cast<uint32_t>(frames);
    }
    if (total == 0) {
      // The file takes its name at its first sound, and without one never does.
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
      continue;
    }
    ASSERT_EQ(ReadFile(path).size(), 44u + total * 4u);  // every frame is in the file
    EXPECT_EQ(HeaderSizes(path), std::pair(36 + c.headerFrames * 4, c.headerFrames * 4));
    // Made true at once, or closed, it gives the whole of it.
    wav.MakeHeaderTrueAtOnce();
    EXPECT_EQ(HeaderSizes(path), std::pair(36 + total * 4, total * 4));
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    EXPECT_EQ(HeaderSizes(path), std::pair(36 + total * 4, total * 4));
  }
}

// Once closed, the file's descriptor may be another file's: making the header true at once
// then writes nowhere.
TEST(WavFile, AClosedFileIsNotMadeTrueAgain) {
  testsupport::TempDir dir;
  host::WavFile wav;
  ASSERT_TRUE(wav.Open(dir.path() / "out.wav"));
  EXPECT_TRUE(wav.Append(Ramp(10)));
  EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
  const auto other = dir.path() / "other";
  const std::vector<uint8_t> bytes(100, 0xAA);
  std::ofstream(other, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
  const int fd = ::open(other.c_str(), O_RDWR | O_CLOEXEC);  // the lowest free, as the WAV's was
  ASSERT_GE(fd, 0);
  wav.MakeHeaderTrueAtOnce();
  ::close(fd);
  EXPECT_EQ(ReadFile(other), bytes);
}

// A device is written through and never cut or removed.
TEST(WavFile, ADeviceIsWrittenAndLeftInPlace) {
  host::WavFile wav;
  ASSERT_TRUE(wav.Open("/dev/null"));
  EXPECT_TRUE(wav.Append(Ramp(100)));
  EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A pipe (a player's KREL_WAV=/dev/stdout into another program) takes the header as it is at
// the start and the sound after it, and closes whole: there is no header to go back to.
TEST(WavFile, APipeTakesTheSoundAsItComesAndClosesWhole) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  host::WavFile wav;
  ASSERT_TRUE(wav.Open("/proc/self/fd/" + std::to_string(ends[1])));
  ::close(ends[1]);
  EXPECT_TRUE(wav.Append(Ramp(100)));
  EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
  std::vector<uint8_t> taken(1024);
  const ssize_t n = ::read(ends[0], taken.data(), taken.size());
  ::close(ends[0]);
  ASSERT_EQ(n, 44 + 100 * 4);
  ByteReader r(taken);
  r.Skip(40);
  EXPECT_EQ(r.U32(), 0u);  // the data's size, unknown as the header went
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(r.I16(), static_cast<int16_t>(i)) << i;
    ASSERT_EQ(r.I16(), static_cast<int16_t>(-i)) << i;
  }
}

// The size, mode and bytes of a file, to tell whether it changed.
struct Kept {
  std::vector<uint8_t> bytes;
  mode_t mode;
};

Kept KeptOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {ReadFile(path), status.st_mode & 07777};
}

// Until its first sound the run's file is a draft beside the name: what was there stays as it
// was, and a run that ends before its first sound (no frames at all, or an append of none)
// leaves it so, its draft gone. The first frame puts the file in its place, where a link leads
// too, with the mode of the file it replaces, the link left a link.
TEST(WavFile, WhatWasThereStaysUntilTheFirstSound) {
  struct Case {
    const char* name;
    bool earlier;     // an earlier file of 100,000 bytes, mode 0600, is there
    const char* out;  // "link" leads to "there/out.wav"
    std::vector<size_t> appends;
    uint32_t frames;  // the sound in the file at the end; 0 for none
  };
  const Case cases[] = {
      {"an earlier file, no sound", true, "there/out.wav", {}, 0},
      {"an earlier file, an append of no sound", true, "there/out.wav", {0}, 0},
      {"an earlier file through a link, no sound", true, "link", {0}, 0},
      {"an earlier file, one frame", true, "there/out.wav", {1}, 1},
      {"an earlier file through a link, one frame", true, "link", {0, 1}, 1},
      {"nothing there, no sound", false, "there/out.wav", {0}, 0},
      {"nothing there, one frame", false, "there/out.wav", {1}, 1},
  };
  const std::vector<uint8_t> earlier(100000, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto path = dir.path() / "there/out.wav";
    std::filesystem::create_directory(dir.path() / "there");
    if (c.earlier) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(earlier.data()), earlier.size());
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    std::filesystem::create_symlink("there/out.wav", dir.path() / "link");
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(dir.path() / c.out));
    for (const size_t frames : c.appends) {
      EXPECT_EQ(std::filesystem::exists(path), c.earlier);
      if (c.earlier) {
        EXPECT_TRUE(ReadFile(path) == earlier) << "changed before its first sound";
      }
      EXPECT_TRUE(wav.Append(Ramp(frames)));
    }
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
    if (c.frames > 0) {
      ExpectHeaderMatchesFile(path, c.frames);
      if (c.earlier) {
        EXPECT_EQ(KeptOf(path).mode, 0600u);
      }
    } else if (c.earlier) {
      const Kept kept = KeptOf(path);
      EXPECT_TRUE(kept.bytes == earlier) << "the earlier file changed";
      EXPECT_EQ(kept.mode, 0600u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    for (const std::string& name : testsupport::Listing(dir.path() / "there"))
      EXPECT_FALSE(name.ends_with(".part")) << "a draft left: " << name;
  }
}

// The name of a descriptor the run was handed that leads to a file (KREL_WAV=/dev/stdout with
// the output sent to a file): an empty one (the shell's `>`) takes the sound, its header only at
// the first sound, so that a run that ends before it leaves the file empty; one that holds
// something (the shell's `>>` onto a log) is refused at once and left as it was.
TEST(WavFile, ADescriptorsFileIsWrittenOnlyWhereItIsEmpty) {
  struct Case {
    const char* name;
    const char* earlier;  // what the file holds when the run starts
    std::vector<size_t> appends;
    bool opens;
  };
  const Case cases[] = {
      {"empty, no sound", "", {}, true},
      {"empty, an append of no sound", "", {0}, true},
      {"empty, ten frames", "", {0, 10}, true},
      {"one byte", "x", {}, false},
      {"a log", "line one\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto file = dir.Write("out.log", c.earlier);
    const int handed = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(handed, 0);
    host::WavFile wav;
    std::string why;
    const bool opened = wav.Open("/proc/self/fd/" + std::to_string(handed), &why);
    EXPECT_EQ(opened, c.opens);
    uint32_t frames = 0;
    for (const size_t count : c.appends) {
      EXPECT_EQ(std::filesystem::file_size(file), 0u) << "written before the first sound";
      EXPECT_TRUE(wav.Append(Ramp(count)));
      frames += static_cast<uint32_t>(count);
    }
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    ::close(handed);
    if (!c.opens) {
      EXPECT_EQ(why, "it names an open descriptor of a file that holds " +
                         std::to_string(std::string(c.earlier).size()) +
                         " bytes already, which the sound would overwrite");
      EXPECT_EQ(testsupport::Contents(file), c.earlier);
    } else if (frames == 0) {
      EXPECT_EQ(std::filesystem::file_size(file), 0u);
    } else {
      ExpectHeaderMatchesFile(file, frames);
    }
  }
}

// A failure removes only what the run made: never a link, never the file a link leads to that
// the run has not yet replaced, never a file behind a descriptor it was handed.
TEST(WavFile, AFailureRemovesOnlyWhatTheRunMade) {
  testsupport::TempDir dir;
  const auto target = dir.path() / "there/out.wav";
  dir.Write("there/out.wav", "the earlier sound");
  std::filesystem::create_symlink(target, dir.path() / "link");
  {
    // The header cannot be written: the draft goes, and all else stays.
    FileSizeLimit limit(43);
    host::WavFile wav;
    std::string why;
    EXPECT_FALSE(wav.Open(dir.path() / "link", &why));
    EXPECT_EQ(why, "File too large");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
  EXPECT_EQ(ReadFile(target), std::vector<uint8_t>({'t', 'h', 'e', ' ', 'e', 'a', 'r', 'l', 'i',
                                                    'e', 'r', ' ', 's', 'o', 'u', 'n', 'd'}));
  EXPECT_EQ(testsupport::Listing(dir.path() / "there"), std::vector<std::string>{"out.wav"});
  {
    // The sound took the earlier file's place, and its header cannot be finished: the run's
    // file goes, and the link stays.
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(dir.path() / "link"));
    EXPECT_TRUE(wav.Append(Ramp(10)));
    FileSizeLimit limit(4);
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::Removed);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "there"));
  // A link to the name of a descriptor the run was handed, to a file: the sound goes into that
  // file, which is not the run's to remove, nor is the link.
  const int handed = ::open(dir.Write("handed.wav", "").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(handed, 0);
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(handed), dir.path() / "stdout");
  {
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(dir.path() / "stdout"));
    EXPECT_TRUE(wav.Append(Ramp(10)));
    FileSizeLimit limit(4);
    EXPECT_EQ(wav.Close(), host::WavFile::Closing::NotRemoved);
  }
  ::close(handed);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "stdout"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "handed.wav"), 44u + 40u);
}

// As root, a sound file's name in a folder like /tmp: another user's link there leads nowhere,
// and the file it would lead to (root's alone, in a folder only root may enter) stays as it was;
// root's own link there is followed, and the file it leads to keeps its mode.
TEST(WavFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << testsupport::kOnlyRootGivesLinks;
  for (const uid_t owner : {testsupport::kOtherUser, ::geteuid()}) {
    const bool others = owner != ::geteuid();
    SCOPED_TRACE(others ? "another user's link" : "root's own link");
    testsupport::TempDir dir;
    const auto victim = dir.Write("victim/important", "root's own");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(::chmod((dir.path() / "victim").c_str(), 0700), 0);
    testsupport::MakeSharedFolder(dir.path() / "shared");
    testsupport::MakeLink(victim, dir.path() / "shared/sound.wav", owner);
    host::WavFile wav;
    std::string why;
    EXPECT_EQ(wav.Open(dir.path() / "shared/sound.wav", &why), !others);
    if (others) {
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(why, (dir.path() / "shared/sound.wav").string() +
                         " is another user's link in a sticky folder that others may write, "
                         "which is not followed");
    } else {
      EXPECT_TRUE(wav.Append(Ramp(10)));
      EXPECT_EQ(wav.Close(), host::WavFile::Closing::Whole);
    }
    const Kept kept = KeptOf(victim);
    EXPECT_EQ(kept.bytes.size(), others ? 10u : 84u);
    EXPECT_EQ(kept.mode, 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "shared/sound.wav"));
    EXPECT_EQ(testsupport::Listing(dir.path() / "shared"), std::vector<std::string>{"sound.wav"});
  }
}

}  // namespace
