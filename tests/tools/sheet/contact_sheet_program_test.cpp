// The contact sheet program itself, run as a user runs it, on folders of pictures made here
// with our own writer: what it puts on the sheet, what it says, and what it leaves when it
// fails or a signal ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/png_file.h"
#include "host/png_read.h"
#include "tests/support/png_chunks.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"
#include "tools/sheet/contact_sheet.h"

namespace {

namespace fs = std::filesystem;

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string out, err;
  std::chrono::microseconds processorTime{0};  // its user and system time, all told
};

enum class Output { kFile, kClosed, kNoReader };

struct RunOptions {
  rlim_t fileSizeLimit = RLIM_INFINITY;
  Output output = Output::kFile;
  // Started as the play command starts a step: the four signals blocked, so that none is lost
  // before the program has taken them.
  bool signalsHeld = false;
  rlim_t addressSpaceLimit = RLIM_INFINITY;
  // A signal ignored by whoever started it (nohup), and sent to it before it starts, held
  // pending by the four blocked; 0 for none.
  int ignored = 0;
  // The folder it runs in, with the core file limit as high as the user may set it (`ulimit -c
  // unlimited`). Empty: the test's own, and no core file, for a signal that comes before the
  // program has taken it ends it by the signal's own action, which would make one.
  fs::path folder{};
  // Its output appended to this file, as `>> FILE` leaves it; empty: the pipe.
  fs::path appendedTo{};
};

// The program of the build this test program is in, beside it: a build that links another
// build's test objects runs its own program.
std::string Program() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "contact_sheet").string();
}

struct Child {
  pid_t pid;
  int out, err;  // the read ends of its outputs' pipes; -1 where there is none
};

// Starts the program with these arguments, its outputs into pipes (which no file size limit
// stops), as a shell starts it: the signals it has no say over at their defaults, SIGXFSZ too,
// and no core file but in a folder of its own (RunOptions::folder).
// The child makes only calls that a child of a fork may make before exec.
Child Start(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  std::vector<std::string> words = {Program()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  if (options.output == Output::kNoReader) {
    ::close(out[0]);
    out[0] = -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = options.fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &size);
    const rlimit addressSpace{options.addressSpaceLimit, options.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &addressSpace);
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(signal, SIG_DFL);
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    if (!options.folder.empty()) {
      if (::chdir(options.folder.c_str()) != 0) ::_exit(126);
      core.rlim_cur = core.rlim_max;
    }
    ::setrlimit(RLIMIT_CORE, &core);
    if (options.signalsHeld || options.ignored) {
      sigset_t held;
      sigemptyset(&held);
      for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
      ::sigprocmask(SIG_BLOCK, &held, nullptr);
    }
    if (options.ignored) {
      ::signal(options.ignored, SIG_IGN);
      ::raise(options.ignored);
    }
    ::dup2(out[1], STDOUT_FILENO);
    if (!options.appendedTo.empty()) {
      const int file = ::open(options.appendedTo.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(125);
    }
    if (options.output == Output::kClosed) ::close(STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  return {pid, out[0], err[0]};
}

std::string ReadAll(int fd) {
  std::string text;
  char block[4096];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(n));
  if (fd >= 0) ::close(fd);
  return text;
}

// Its outputs are short: the pipes hold them whole until it has ended.
Ended Finish(const Child& child) {
  Ended run;
  rusage used{};
  EXPECT_EQ(::wait4(child.pid, &run.status, 0, &used), child.pid);
  run.processorTime = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                      std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
  run.out = ReadAll(child.out);
  run.err = ReadAll(child.err);
  return run;
}

Ended RunSheet(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  return Finish(Start(arguments, options));
}

bool Exited(const Ended& run, int code) {
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

// How a run ended, in words.
std::string HowItEnded(const Ended& run) {
  if (WIFEXITED(run.status)) return "exited with " + std::to_string(WEXITSTATUS(run.status));
  if (WIFSIGNALED(run.status))
    return std::string("was killed by ") + strsignal(WTERMSIG(run.status));
  return "ended with status " + std::to_string(run.status);
}

// A small picture of one colour that tells picture `number` from every other.
pc::Picture Numbered(int number, int width = 8, int height = 6) {
  pc::Picture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    picture.rgb.insert(picture.rgb.end(),
                       {static_cast<uint8_t>(number), static_cast<uint8_t>(255 - number / 2), 7});
  }
  return picture;
}

void WritePicture(const fs::path& path, const pc::Picture& picture) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(host::WritePng(path, picture)) << path;
}

// The sheet the program should have drawn: these tiles, each a picture or left out (null).
pc::Picture Expected(const std::vector<std::pair<std::string, const pc::Picture*>>& tiles) {
  tools::ContactSheet sheet(static_cast<int>(tiles.size()));
  for (size_t i = 0; i < tiles.size(); ++i)
    sheet.PlaceTile(static_cast<int>(i), tiles[i].first, tiles[i].second);
  return sheet.picture();
}

void ExpectSheet(const fs::path& file, const pc::Picture& expected) {
  host::PngReader reader;
  const pc::Picture* sheet = reader.Read(file);
  ASSERT_TRUE(sheet) << reader.why();
  EXPECT_EQ(sheet->width, expected.width);
  EXPECT_EQ(sheet->height, expected.height);
  EXPECT_TRUE(sheet->rgb == expected.rgb) << "the sheet is not the one expected";
}

// From no picture to four times the tiles a sheet holds: the tiles chosen, in order, the
// sheet's size and the line that says it; with none, no sheet, one line and 1.
TEST(ContactSheetProgram, PutsEveryKthPictureOnTheSheetAndSaysHowMany) {
  for (const int count : {0, 1, 6, 7, 48, 49, 97, 200}) {
    SCOPED_TRACE(std::to_string(count) + " pictures");
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "shots");
    std::vector<pc::Picture> pictures;
    for (int i = 0; i < count; ++i) pictures.push_back(Numbered(i));
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06d.png", i * 60);
      WritePicture(dir.path() / "shots" / name, pictures[static_cast<size_t>(i)]);
    }
    const std::string shots = (dir.path() / "shots").string(),
                      out = (dir.path() / "sheet.png").string();
    const Ended run = RunSheet({shots, out});
    if (count == 0) {
      EXPECT_TRUE(Exited(run, 1));
      EXPECT_EQ(run.err, "No contact sheet: no PNG files in " + shots + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(testsupport::Listing(dir.path()), std::vector<std::string>{"shots"});
      continue;
    }
    const int every = (count + 47) / 48;
    std::vector<std::pair<std::string, const pc::Picture*>> tiles;
    std::vector<std::string> names;
    for (int i = 0; i < count; i += every) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06d.png", i * 60);
      names.emplace_back(name);
    }
    for (size_t t = 0; t < names.size(); ++t)
      tiles.emplace_back(names[t], &pictures[t * static_cast<size_t>(every)]);
    EXPECT_TRUE(Exited(run, 0)) << run.err;
    EXPECT_EQ(run.out, "Contact sheet: " + out + " (" + std::to_string(tiles.size()) + " of " +
                           std::to_string(count) + " pictures)\n");
    EXPECT_EQ(run.err, "");
    ExpectSheet(out, Expected(tiles));
    EXPECT_EQ(testsupport::Listing(dir.path()), (std::vector<std::string>{"sheet.png", "shots"}));
  }
}

// Frames first, then the other pictures, by name; a sheet written into the folder of the
// pictures (however its path is spelt) is not one of them, nor are hidden files, but a picture
// whose name begins with the sheet's is. The sheet replaced keeps its mode, whatever the umask.
TEST(ContactSheetProgram, LeavesItsOwnSheetOutOfTheFolderItIsWrittenTo) {
  testsupport::TempDir dir;
  const char* names[] = {
      "b.png",     "frame_2.png",           "a.png",          "frame_1.png", ".hidden.png",
      "sheet.png", "sheet.png.Qw12er.part", "sheet.png.1.png"};
  std::vector<pc::Picture> pictures;
  for (int i = 0; i < 8; ++i) pictures.push_back(Numbered(10 * i));
  for (int i = 0; i < 8; ++i) WritePicture(dir.path() / names[i], pictures[static_cast<size_t>(i)]);
  ASSERT_EQ(::chmod((dir.path() / "sheet.png").c_str(), 0604), 0);
  const mode_t saved = ::umask(027);
  const std::string out = (dir.path() / "." / "sheet.png").string();
  const Ended run = RunSheet({dir.path().string(), out});
  ::umask(saved);
  EXPECT_TRUE(Exited(run, 0)) << run.err;
  EXPECT_EQ(run.out, "Contact sheet: " + out + " (5 of 5 pictures)\n");
  ExpectSheet(out, Expected({{"frame_1.png", &pictures[3]},
                             {"frame_2.png", &pictures[1]},
                             {"a.png", &pictures[2]},
                             {"b.png", &pictures[0]},
                             {"sheet.png.1.png", &pictures[7]}}));
  struct stat status {};
  ASSERT_EQ(::stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0604u);
  EXPECT_EQ(testsupport::Listing(dir.path()).size(), 8u);
}

// Pictures that cannot be read are named with the reason and left out, their tiles blank and
// labelled so; the sheet is made of the rest, and its line counts them apart. What is no
// regular file is looked at, not opened, and a link is not followed. A name with a new line
// in it is said in one line. A picture on the size limit is read.
TEST(ContactSheetProgram, NamesAndLeavesOutPicturesItCannotRead) {
  testsupport::TempDir dir;
  const fs::path shots = dir.path() / "shots";
  fs::create_directory(shots);
  const pc::Picture first = Numbered(1), widest = Numbered(2, 8192, 1),
                    tallest = Numbered(3, 1, 8192);
  WritePicture(shots / "frame_01.png", first);
  dir.Write("shots/frame_02.png", "a text file\n");
  const std::vector<uint8_t> good = host::EncodePng(Numbered(4), 1);
  dir.Write("shots/frame_03.png", std::string(good.begin(), good.begin() + good.size() / 2));
  WritePicture(shots / "frame_04.png", Numbered(5, 8193, 1));
  WritePicture(shots / "frame_05.png", widest);
  WritePicture(shots / "frame_06.png", Numbered(6, 1, 8193));
  WritePicture(shots / "frame_07.png", tallest);
  fs::create_directory(shots / "frame_08.png");
  ASSERT_EQ(::mkfifo((shots / "frame_09.png").c_str(), 0600), 0);
  fs::create_symlink("nowhere.png", shots / "frame_10.png");
  // Past the file size limit: only its length is looked at, so it may be sparse.
  { std::ofstream(shots / "frame_11.png") << "\x89PNG\r\n\x1A\n"; }
  fs::resize_file(shots / "frame_11.png", (64u << 20) + 1);
  fs::create_symlink("frame_05.png", shots / "frame_12.png");
  dir.Write("shots/frame_13\n.png", "two\nlines\n");
  const std::string out = (dir.path() / "sheet.png").string();
  const Ended run = RunSheet({shots.string(), out});
  EXPECT_TRUE(Exited(run, 0)) << run.err;
  EXPECT_EQ(run.out, "Contact sheet: " + out + " (3 of 13 pictures, 10 left out)\n");
  const std::string left = "Left out of the contact sheet: " + shots.string() + "/";
  const std::string expected =
      left + "frame_02.png: not a PNG file\n" + left +
      "frame_03.png: damaged or cut short (the file ends early)\n" + left +
      "frame_04.png: 8193x1 pixels, over the limit of 8192x8192\n" + left +
      "frame_06.png: 1x8193 pixels, over the limit of 8192x8192\n" + left +
      "frame_08.png: not a regular file\n" + left + "frame_09.png: not a regular file\n" + left +
      "frame_10.png: a link, not a regular file\n" + left +
      "frame_11.png: 67108865 bytes, over the limit of 67108864\n" + left +
      "frame_12.png: a link, not a regular file\n" + left + "frame_13\\n.png: not a PNG file\n";
  EXPECT_EQ(run.err, expected);
  ExpectSheet(out, Expected({{"frame_01.png", &first},
                             {"frame_02.png", nullptr},
                             {"frame_03.png", nullptr},
                             {"frame_04.png", nullptr},
                             {"frame_05.png", &widest},
                             {"frame_06.png", nullptr},
                             {"frame_07.png", &tallest},
                             {"frame_08.png", nullptr},
                             {"frame_09.png", nullptr},
                             {"frame_10.png", nullptr},
                             {"frame_11.png", nullptr},
                             {"frame_12.png", nullptr},
                             {"frame_13\n.png", nullptr}}));
}

// A PNG of width x height black pixels, one bit each: a few kilobytes on disk, whatever its
// size, and four bytes a pixel once read.
std::string BlackPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> file = testsupport::PngSignature();
  std::vector<uint8_t> header;
  for (const uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      header.push_back(static_cast<uint8_t>(side >> shift));
  }
  header.insert(header.end(), {1, 0, 0, 0, 0});  // one-bit grey, not interlaced
  testsupport::PutChunk(file, "IHDR", header);
  const std::vector<uint8_t> rows(static_cast<size_t>(height) * (1 + (width + 7) / 8));
  uLongf size = compressBound(rows.size());
  std::vector<uint8_t> compressed(size);
  EXPECT_EQ(compress2(compressed.data(), &size, rows.data(), rows.size(), 9), Z_OK);
  compressed.resize(size);
  testsupport::PutChunk(file, "IDAT", compressed);
  testsupport::PutChunk(file, "IEND", {});
  return {file.begin(), file.end()};
}

// A picture too large for the memory the program may have (here 8192 x 8192, a quarter of a
// gibibyte once read, under an address space of 200,000 KiB) is left out and named like any
// other that cannot be read, and the sheet is made of the rest. The sanitizers reserve more
// address space than any such limit allows, so there the row cannot be run.
TEST(ContactSheetProgram, APictureTooLargeForTheMemoryIsLeftOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#endif
  testsupport::TempDir dir;
  const fs::path shots = dir.path() / "shots";
  const pc::Picture first = Numbered(1), third = Numbered(3, 640, 480), fourth = Numbered(4);
  WritePicture(shots / "frame_1.png", first);
  dir.Write("shots/frame_2.png", BlackPng(8192, 8192));
  WritePicture(shots / "frame_3.png", third);
  WritePicture(shots / "frame_4.png", fourth);
  const std::string out = (dir.path() / "sheet.png").string();
  const Ended run = RunSheet({shots.string(), out}, {.addressSpaceLimit = 200000 * 1024});
  EXPECT_TRUE(Exited(run, 0)) << run.err;
  EXPECT_EQ(run.err, "Left out of the contact sheet: " + (shots / "frame_2.png").string() +
                         ": 8192x8192 pixels, more than there is memory for\n");
  EXPECT_EQ(run.out, "Contact sheet: " + out + " (3 of 4 pictures, 1 left out)\n");
  ExpectSheet(out, Expected({{"frame_1.png", &first},
                             {"frame_2.png", nullptr},
                             {"frame_3.png", &third},
                             {"frame_4.png", &fourth}}));
}

// Every way the sheet cannot be made: one line that says why, 1, and OUT.png (here an earlier
// sheet) as it was, byte for byte, with nothing beside it; what is at OUT that is no regular
// file is left as it is. A file size limit is met as a full disk, with SIGXFSZ at its default.
TEST(ContactSheetProgram, ASheetThatCannotBeMadeLeavesTheEarlierOne) {
  struct Case {
    const char* name;
    const char* dir;  // within the test's folder, which holds shots/ (three pictures), bad/
                      // (a picture that cannot be read), empty/, a file and out/ (see below)
    const char* out;
    rlim_t fileSizeLimit;
    std::string said;  // after "No contact sheet: "; DIR, OUT and ROOT stand for the paths
  };
  const Case cases[] = {
      {"OUT.png a folder", "shots", "out/folder.png", RLIM_INFINITY,
       "OUT names a folder, not a file"},
      {"OUT the name of a missing folder", "shots", "missing/", RLIM_INFINITY,
       "OUT names a folder, not a file"},
      {"OUT.png a pipe", "shots", "out/pipe.png", RLIM_INFINITY,
       "OUT is a pipe, not a regular file"},
      {"OUT.png a link to a pipe", "shots", "out/to-pipe.png", RLIM_INFINITY,
       "OUT (a link to ROOT/out/pipe.png) is a pipe, not a regular file"},
      {"OUT the test's pipe, through the system's own link", "shots", "/dev/stdout", RLIM_INFINITY,
       "OUT is a pipe, not a regular file"},
      {"OUT.png a link that leads round", "shots", "out/loop.png", RLIM_INFINITY,
       "cannot follow OUT: Too many levels of symbolic links"},
      {"OUT.png under a regular file", "shots", "file/sheet.png", RLIM_INFINITY,
       "cannot make a new file in ROOT/file: Not a directory"},
      {"OUT.png's folder missing", "shots", "missing/sheet.png", RLIM_INFINITY,
       "cannot make a new file in ROOT/missing: No such file or directory"},
      {"a full disk", "shots", "out/sheet.png", 0, "cannot write it beside OUT: File too large"},
      {"a disk that fills part-way", "shots", "out/sheet.png", 1000,
       "cannot write it beside OUT: File too large"},
      {"DIR missing", "missing", "out/sheet.png", RLIM_INFINITY,
       "cannot read the folder DIR: No such file or directory"},
      {"DIR a regular file", "file", "out/sheet.png", RLIM_INFINITY,
       "cannot read the folder DIR: Not a directory"},
      {"no PNG in DIR", "empty", "out/sheet.png", RLIM_INFINITY, "no PNG files in DIR"},
      {"no picture readable", "bad", "out/sheet.png", RLIM_INFINITY,
       "none of the 1 pictures chosen from DIR could be read"},
  };
  const std::string earlier = "an earlier sheet";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    for (int i = 0; i < 3; ++i)
      WritePicture(root.path() / "shots" / ("frame_" + std::to_string(i) + ".png"), Numbered(i));
    root.Write("bad/frame_1.png", "not a picture");
    fs::create_directories(root.path() / "empty");
    root.Write("empty/notes.txt", "no pictures here");
    root.Write("file", "a file");
    root.Write("out/sheet.png", earlier);
    root.Write("out/folder.png/inside", "kept");
    ASSERT_EQ(::mkfifo((root.path() / "out/pipe.png").c_str(), 0600), 0);
    fs::create_symlink("pipe.png", root.path() / "out/to-pipe.png");
    fs::create_symlink("loop.png", root.path() / "out/loop.png");
    const std::string dir = (root.path() / c.dir).string(), out = (root.path() / c.out).string();
    const Ended run = RunSheet({dir, out}, {c.fileSizeLimit});
    EXPECT_TRUE(Exited(run, 1)) << run.status;
    std::string said = "No contact sheet: " + c.said + "\n";
    for (const auto& [word, path] :
         {std::pair<std::string, std::string>{"OUT", out}, {"DIR", dir}, {"ROOT", root.path()}}) {
      for (size_t at; (at = said.find(word)) != std::string::npos;)
        said.replace(at, word.size(), path);
    }
    if (std::string_view(c.dir) == "bad") {
      said = "Left out of the contact sheet: " + dir + "/frame_1.png: not a PNG file\n" + said;
    }
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(testsupport::Contents(root.path() / "out/sheet.png") == earlier)
        << "OUT.png changed";
    EXPECT_EQ(testsupport::Listing(root.path() / "out"),
              (std::vector<std::string>{"folder.png", "loop.png", "pipe.png", "sheet.png",
                                        "to-pipe.png"}));
    EXPECT_EQ(fs::status(root.path() / "out/to-pipe.png").type(), fs::file_type::fifo);
    EXPECT_EQ(testsupport::Listing(root.path() / "out/folder.png"),
              std::vector<std::string>{"inside"});
    EXPECT_EQ(testsupport::Listing(root.path()),
              (std::vector<std::string>{"bad", "empty", "file", "out", "shots"}));
  }
}

// A folder the program may not write in. Root writes in any folder, so there the row cannot
// hold, and is passed over.
TEST(ContactSheetProgram, AFolderThatCannotBeWrittenLeavesTheEarlierSheet) {
  testsupport::TempDir root;
  WritePicture(root.path() / "shots" / "frame_1.png", Numbered(1));
  root.Write("out/sheet.png", "an earlier sheet");
  fs::permissions(root.path() / "out", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access((root.path() / "out").c_str(), W_OK) == 0) {
    fs::permissions(root.path() / "out", fs::perms::owner_all);
    GTEST_SKIP() << "this user may write in a folder without write permission (root)";
  }
  const std::string out = (root.path() / "out" / "sheet.png").string();
  const Ended run = RunSheet({(root.path() / "shots").string(), out});
  fs::permissions(root.path() / "out", fs::perms::owner_all);
  EXPECT_TRUE(Exited(run, 1));
  EXPECT_EQ(run.err, "No contact sheet: cannot make a new file in " +
                         (root.path() / "out").string() + ": Permission denied\n");
  EXPECT_EQ(testsupport::Contents(root.path() / "out/sheet.png"), "an earlier sheet");
  EXPECT_EQ(testsupport::Listing(root.path() / "out"), std::vector<std::string>{"sheet.png"});
}

// Where OUT leads the sheet goes: through a link to the file it leads to, which it replaces,
// the link left a link; under a name as long as a name may be, its draft's name cut to fit;
// under a name without ".png" in the folder of the pictures, where the picture of that name
// and ".png" is still one of them. A link it goes through, or the name it lands at, among the
// pictures is never one of them, however OUT is spelt.
TEST(ContactSheetProgram, TheSheetGoesWhereOUTLeads) {
  struct Case {
    const char* name;
    std::string out;      // within the test's folder, which holds shots/ (frame_1.png, final.png),
                          // out/ (link.png, a link to ../elsewhere/sheet.png) and elsewhere/
    std::string written;  // the file that holds the sheet after
    std::vector<std::pair<const char*, const char*>> links = {};  // more: where, and its words
  };
  const std::string longName(252, 's');
  const Case cases[] = {
      {"a link", "out/link.png", "elsewhere/sheet.png"},
      {"a name of 252 letters", "out/" + longName, "out/" + longName},
      {"a name without .png among the pictures", "shots/final", "shots/final"},
      {"a link among the pictures",
       "shots/sheet.png",
       "elsewhere/sheet.png",
       {{"shots/sheet.png", "../elsewhere/sheet.png"}}},
      {"a link to a link among the pictures",
       "shots/to-sheet.png",
       "elsewhere/sheet.png",
       {{"shots/sheet.png", "../elsewhere/sheet.png"}, {"shots/to-sheet.png", "sheet.png"}}},
      {"a link to a name among the pictures",
       "out/into-shots.png",
       "shots/sheet-here.png",
       {{"out/into-shots.png", "../shots/sheet-here.png"}}},
      {"a picture's name in another folder", "out/frame_1.png", "out/frame_1.png"},
  };
  const pc::Picture frame = Numbered(1), final = Numbered(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    WritePicture(root.path() / "shots/frame_1.png", frame);
    WritePicture(root.path() / "shots/final.png", final);
    root.Write("elsewhere/sheet.png", "an earlier sheet");
    fs::create_directory(root.path() / "out");
    fs::create_symlink("../elsewhere/sheet.png", root.path() / "out/link.png");
    for (const auto& [at, words] : c.links) fs::create_symlink(words, root.path() / at);
    const std::string out = (root.path() / c.out).string();
    const Ended run = RunSheet({(root.path() / "shots").string(), out});
    EXPECT_TRUE(Exited(run, 0)) << run.err;
    EXPECT_EQ(run.out, "Contact sheet: " + out + " (2 of 2 pictures)\n");
    EXPECT_EQ(run.err, "");
    ExpectSheet(root.path() / c.written,
                Expected({{"frame_1.png", &frame}, {"final.png", &final}}));
    EXPECT_TRUE(fs::is_symlink(root.path() / "out/link.png"));
    for (const auto& [at, words] : c.links) EXPECT_TRUE(fs::is_symlink(root.path() / at)) << at;
    for (const char* folder : {"shots", "out", "elsewhere"}) {
      for (const std::string& name : testsupport::Listing(root.path() / folder))
        EXPECT_FALSE(name.ends_with(".part")) << "a draft left: " << name;
    }
  }
}

// OUT the name of an open descriptor to a file (`contact_sheet DIR /dev/stdout >> log`), however
// it is spelt: one line that names it, 1, and the file behind it as it was, not replaced.
TEST(ContactSheetProgram, ADescriptorsNameIsNoPlaceForTheSheet) {
  testsupport::TempDir root;
  WritePicture(root.path() / "shots/frame_1.png", Numbered(1));
  const fs::path log = root.Write("log.txt", "earlier lines\n");
  // The test's own descriptor on the same file, named through its process.
  const int held = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  fs::create_symlink("/dev/stdout", root.path() / "to-stdout.png");
  const std::string names[] = {
      "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1",
      "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(held),
      (root.path() / "to-stdout.png").string()};
  for (const std::string& out : names) {
    SCOPED_TRACE(out);
    const Ended run = RunSheet({(root.path() / "shots").string(), out}, {.appendedTo = log});
    EXPECT_TRUE(Exited(run, 1)) << HowItEnded(run);
    EXPECT_EQ(run.err, "No contact sheet: " + out + " names an open descriptor, not a file\n");
    EXPECT_EQ(testsupport::Contents(log), "earlier lines\n");
    EXPECT_EQ(testsupport::Listing(root.path()),
              (std::vector<std::string>{"log.txt", "shots", "to-stdout.png"}));
  }
  ::close(held);
}

// As root, OUT in a folder like /tmp. Another user's link there, at OUT or on its way, is not
// followed: one line that names it, 1, and the file it would lead to (root's alone, in a folder
// only root may enter) as it was, the link too. Root's own link there is followed, and the file
// it leads to keeps its mode.
TEST(ContactSheetProgram, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << testsupport::kOnlyRootGivesLinks;
  struct Case {
    const char* name;
    uid_t owner;          // of the links in shared/: sheet.png to victim/important, folder to
                          // victim
    const char* out;      // within the test's folder
    const char* refused;  // the link named, within the test's folder; "" for none
  };
  const Case cases[] = {
      {"another user's link at OUT", testsupport::kOtherUser, "shared/sheet.png",
       "shared/sheet.png"},
      {"another user's link on OUT's way", testsupport::kOtherUser, "shared/folder/important",
       "shared/folder"},
      {"root's own link", ::geteuid(), "shared/sheet.png", ""},
  };
  const pc::Picture picture = Numbered(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    WritePicture(root.path() / "shots/frame_1.png", picture);
    const fs::path victim = root.Write("victim/important", "root's own");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(::chmod((root.path() / "victim").c_str(), 0700), 0);
    testsupport::MakeSharedFolder(root.path() / "shared");
    testsupport::MakeLink(victim, root.path() / "shared/sheet.png", c.owner);
    testsupport::MakeLink(root.path() / "victim", root.path() / "shared/folder", c.owner);
    const std::string out = (root.path() / c.out).string();
    const Ended run = RunSheet({(root.path() / "shots").string(), out});
    if (*c.refused) {
      EXPECT_TRUE(Exited(run, 1)) << HowItEnded(run);
      EXPECT_EQ(run.err, "No contact sheet: " + (root.path() / c.refused).string() +
                             " is another user's link in a sticky folder that others may write, "
                             "which is not followed\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(testsupport::Contents(victim), "root's own");
    } else {
      EXPECT_TRUE(Exited(run, 0)) << run.err;
      EXPECT_EQ(run.out, "Contact sheet: " + out + " (1 of 1 pictures)\n");
      ExpectSheet(victim, Expected({{"frame_1.png", &picture}}));
    }
    struct stat status {};
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_symlink(root.path() / "shared/sheet.png"));
    EXPECT_EQ(testsupport::Listing(root.path() / "shared"),
              (std::vector<std::string>{"folder", "sheet.png"}));
    EXPECT_EQ(testsupport::Listing(root.path() / "victim"), std::vector<std::string>{"important"});
  }
}

// A signal that whoever started the program had ignored (nohup for SIGHUP, a shell's job in the
// background for SIGINT and SIGQUIT) stays ignored: sent to it before it starts, it changes
// nothing, and the sheet is made.
TEST(ContactSheetProgram, ASignalItsStarterIgnoredStaysIgnored) {
  testsupport::TempDir root;
  const pc::Picture picture = Numbered(1);
  WritePicture(root.path() / "shots/frame_1.png", picture);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string out = (root.path() / "sheet.png").string();
    const Ended run = RunSheet({(root.path() / "shots").string(), out}, {.ignored = signal});
    EXPECT_TRUE(Exited(run, 0)) << HowItEnded(run) << ": " << run.err;
    EXPECT_EQ(run.out, "Contact sheet: " + out + " (1 of 1 pictures)\n");
    ExpectSheet(out, Expected({{"frame_1.png", &picture}}));
    EXPECT_EQ(testsupport::Listing(root.path()), (std::vector<std::string>{"sheet.png", "shots"}));
  }
}

// Anything but two words: one line, 2.
TEST(ContactSheetProgram, AUsageErrorSaysHowToUseIt) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"shots"}, {"shots", "sheet.png", "more"}, {"", "sheet.png"}, {"shots", ""}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(std::to_string(arguments.size()) + " arguments");
    const Ended run = RunSheet(arguments);
    EXPECT_TRUE(Exited(run, 2));
    EXPECT_EQ(run.err, "usage: contact_sheet DIR OUT.png\n");
    EXPECT_EQ(run.out, "");
  }
}

// The line that says the sheet is made cannot be written: the sheet is made all the same, and
// the program ends well, not by SIGPIPE.
TEST(ContactSheetProgram, AnOutputThatCannotBeWrittenChangesNothing) {
  for (const Output output : {Output::kClosed, Output::kNoReader}) {
    SCOPED_TRACE(output == Output::kClosed ? "closed" : "a pipe with no reader");
    testsupport::TempDir root;
    const pc::Picture picture = Numbered(1);
    WritePicture(root.path() / "shots" / "frame_1.png", picture);
    const std::string out = (root.path() / "sheet.png").string();
    const Ended run = RunSheet({(root.path() / "shots").string(), out}, {RLIM_INFINITY, output});
    EXPECT_TRUE(Exited(run, 0)) << run.status;
    EXPECT_EQ(run.err, "");
    ExpectSheet(out, Expected({{"frame_1.png", &picture}}));
  }
}

// A picture like a capture: shapes and noise, so that it takes a capture's time to read.
pc::Picture Capture(int number) {
  pc::Picture picture{640, 480, {}};
  picture.rgb.reserve(640 * 480 * 3);
  uint32_t seed = static_cast<uint32_t>(number) * 2654435761u;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      seed = seed * 1103515245u + 12345u;
      const auto noise = static_cast<uint8_t>((seed >> 16) & 3);
      picture.rgb.insert(picture.rgb.end(),
                         {static_cast<uint8_t>(x * 3 + y + number * 20 + noise),
                          static_cast<uint8_t>(x / 16 * 16), static_cast<uint8_t>(y + number)});
    }
  }
  return picture;
}

// Waits until a file whose name ends in ".part" (a draft) is made in the folder that `watch`
// (inotify) watches, or until the program ends, whichever comes first: true for the draft.
bool DraftMadeBeforeTheEnd(int watch, pid_t pid) {
  // Through syscall: this C library's header for it lacks C linkage.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  EXPECT_GE(ended, 0) << std::strerror(errno);
  alignas(inotify_event) char events[4096];
  for (;;) {
    pollfd ready[] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(ready, ended >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    if (ready[0].revents & POLLIN) {
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string_view(event->name).ends_with(".part")) {
          if (ended >= 0) ::close(ended);
          return true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    } else if (ready[1].revents) {
      break;
    }
  }
  if (ended >= 0) ::close(ended);
  return false;
}

// The processor time process `pid` has had so far, to the nanosecond; nothing where it cannot be
// read (a kernel that keeps no such count).
std::optional<std::chrono::nanoseconds> ProcessorTimeSoFar(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return std::chrono::nanoseconds(ns);
}

// Each of the four signals at moments drawn at random (the seed said on failure): within two
// milliseconds of the draft's making (waited for however long a loaded machine makes it take,
// and said with the program's words where it ends without one), while it is written, flushed
// and renamed; in the first
// quarter of a run; or anywhere over the whole of it. The program ends by that signal, its draft
// gone and OUT.png either the earlier file or the whole new sheet, whether it was started with
// the signals blocked or not, having worked no more than a tenth of a second after
// it (see kBound): the processor time it had from the kill to its end. Its wall time to the end
// is that and however long a loaded machine kept it waiting, which a test cannot bound; a
// program that waits on something after the signal instead of ending is held to two seconds.
// A run that ended before its signal came has made its sheet. Started with the signals held,
// so that every moment the signal can meet is the program's, no signal leaves a core file,
// though the user's limit would let it (SIGQUIT's is the one that would make one).
TEST(ContactSheetProgram, ASignalAtAnyMomentLeavesOnlyAWholeFile) {
  testsupport::TempDir root;
  for (int i = 0; i < 48; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", i * 60);
    WritePicture(root.path() / "shots" / name, Capture(i));
  }
  const std::string shots = (root.path() / "shots").string();
  const fs::path out = root.path() / "out";
  fs::create_directory(out);
  const auto started = std::chrono::steady_clock::now();
  const Ended whole = RunSheet({shots, (out / "sheet.png").string()});
  const auto runTime = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(Exited(whole, 0)) << whole.err;
  const std::string sheet = testsupport::Contents(out / "sheet.png");
  const std::string earlier = "an earlier sheet";
  // A new seed each run, so that runs try new moments; KREL_SIGNAL_SEED plays one again.
  const char* given = std::getenv("KREL_SIGNAL_SEED");
  const uint32_t seed =
      given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const int64_t runMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<int64_t> anywhere(0, runMicroseconds * 11 / 10);
  // Where the run has surely not ended: it does not go four times as fast as it did.
  std::uniform_int_distribution<int64_t> early(0, runMicroseconds / 4);
  std::uniform_int_distribution<int64_t> afterTheDraft(0, 2000);
  // The program's bound is a tenth of a second of work after the signal. Under the sanitizers
  // its exit alone (their shadow memory given back) took up to 0.13 s: there the bound is
  // three tenths.
#if defined(__SANITIZE_ADDRESS__)
  constexpr auto kBound = std::chrono::milliseconds(300);
#else
  constexpr auto kBound = std::chrono::milliseconds(100);
#endif
  constexpr auto kWaitBound = std::chrono::seconds(2);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    for (int round = 0; round < 8; ++round) {
      // Rounds in turn: after the draft, early in the run, after the draft, anywhere; the
      // first two kinds with the program started with the signals held.
      const int kind = round % 4;
      const bool aimed = kind % 2 == 0, held = kind < 2, surelyRunning = kind == 1;
      const auto wait = std::chrono::microseconds(aimed           ? afterTheDraft(random)
                                                  : surelyRunning ? early(random)
                                                                  : anywhere(random));
      SCOPED_TRACE(std::string(strsignal(signal)) + " " + std::to_string(wait.count()) +
                   " us after " + (aimed ? "the draft was made" : "the start") +
                   (held ? ", the program started with the signals held" : ""));
      { std::ofstream(out / "sheet.png", std::ios::binary | std::ios::trunc) << earlier; }
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
      const Child child = Start({shots, (out / "sheet.png").string()},
                                {.signalsHeld = held, .folder = held ? root.path() : fs::path()});
      const bool draftMade = !aimed || DraftMadeBeforeTheEnd(watch, child.pid);
      ::close(watch);
      if (!draftMade) {
        const Ended run = Finish(child);
        FAIL() << "the program made no draft: it " << HowItEnded(run) << ", saying \"" << run.err
               << "\" and \"" << run.out << "\"";
      }
      std::this_thread::sleep_for(wait);
      const std::optional<std::chrono::nanoseconds> before = ProcessorTimeSoFar(child.pid);
      // The early rounds count on a run that takes about as long as the first one did; a busy
      // machine may have slowed that one. A run that has ended already (left unwaited for, to
      // be looked at) did not go on after the signal: it never met it.
      siginfo_t already{};
      ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid), &already,
                         WEXITED | WNOHANG | WNOWAIT),
                0);
      const bool endedBefore = already.si_pid != 0;
      const auto sent = std::chrono::steady_clock::now();
      ASSERT_EQ(::kill(child.pid, signal), 0);
      const Ended run = Finish(child);
      const auto ended = std::chrono::steady_clock::now() - sent;
      const std::string left = testsupport::Contents(out / "sheet.png");
      if (WIFEXITED(run.status)) {
        EXPECT_FALSE(surelyRunning && !endedBefore) << "the program went on after the signal";
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
        EXPECT_TRUE(left == sheet) << "a finished run left no whole sheet";
      } else {
        ASSERT_TRUE(WIFSIGNALED(run.status));
        EXPECT_EQ(WTERMSIG(run.status), signal);
        if (before) {
          const auto worked = run.processorTime - *before;
          EXPECT_LE(worked, kBound)
              << std::chrono::duration_cast<std::chrono::microseconds>(worked).count()
              << " us of processor time after the signal";
        }
        EXPECT_LE(ended, kWaitBound)
            << std::chrono::duration_cast<std::chrono::microseconds>(ended).count() << " us";
        EXPECT_TRUE(left == earlier || left == sheet) << "OUT.png is neither file whole";
        EXPECT_FALSE(WCOREDUMP(run.status)) << "a core file was made";
      }
      EXPECT_EQ(testsupport::Listing(root.path()), (std::vector<std::string>{"out", "shots"}));
      EXPECT_EQ(testsupport::Listing(out), std::vector<std::string>{"sheet.png"});
    }
  }
}

}  // namespace
