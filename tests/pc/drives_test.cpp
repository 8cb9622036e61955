/*
 * Checks how DOS paths are mapped onto host folders and how the file calls behave on the result.
 * Each test builds a tree in a temporary folder, maps it as a drive or as the current directory,
 * opens DOS paths and compares what comes back with the host's files. Names match in any case, and
 * a path may not leave its folder, by dots or by links. A refused open gives -1 with the reason in
 * errno, and faults set by name make opens and reads fail on demand.
 */
#include "pc/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dosfile.h"
#include "pc/faults.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Drives, MapsLettersCaseInsensitivelyIntoTheirFolder) {
  testsupport::TempDir dir;
  dir.Write("disc/data/Level1.kvd", "abc");
  // Mapped with a small letter and used with both, since the case of the drive letter does not
  // count either.
  pc::MapDrive('d', dir.path() / "disc");
  const auto host = pc::ResolveDosPath("D:\\DATA\\LEVEL1.KVD");
  ASSERT_TRUE(host);
  // The result has the spelling found on the host, not the one asked for.
  EXPECT_EQ(*host, dir.path() / "disc/data/Level1.kvd");

  const int h = pc::DosOpen("d:/data/level1.KVD", pc::DosOpenMode::Read);
  ASSERT_GE(h, 0);
  char buf[8] = {};
  // The buffer has room for 8 bytes but the file has 3, so the read returns the shorter count.
  EXPECT_EQ(pc::DosRead(h, buf, sizeof buf), 3);
  EXPECT_EQ(pc::DosFileLength(h), 3);
  EXPECT_EQ(pc::DosClose(h), 0);
}

TEST(Drives, RefusesEscapesAndUnmappedDrives) {
  testsupport::TempDir dir;
  dir.Write("disc/a.txt", "x");
  dir.Write("secret.txt", "y");
  pc::MapDrive('D', dir.path() / "disc");
  pc::SetCurrentDirectoryFolder(dir.path() / "disc");
  // These climb out of the drive, climb out through a folder that does not exist, climb out of the
  // current directory, and name an unmapped letter and a drive that is no letter. The last would
  // lead to a file that exists, but a "." part is refused as well.
  const char* refused[] = {
      "D:\\..\\secret.txt", "D:\\sub\\..\\..\\secret.txt",
      "..\\secret.txt",     "E:\\a.txt",
      "1:\\a.txt",          "D:\\.\\a.txt",
  };
  for (const char* path : refused) {
    EXPECT_FALSE(pc::ResolveDosPath(path)) << path;
    EXPECT_EQ(pc::DosOpen(path, pc::DosOpenMode::Read), -1) << path;
  }
  // An absolute host path is just a name inside the current directory, never the host's file.
  const auto abs = pc::ResolveDosPath((dir.path() / "secret.txt").string());
  ASSERT_TRUE(abs);
  // Searching backwards from position 0 can match only at the start, so this asks whether the path
  // begins with the disc folder.
  EXPECT_EQ(abs->string().rfind((dir.path() / "disc").string(), 0), 0u);
}

TEST(Drives, LinksAreFollowedOnlyWhileTheyStayInsideTheFolder) {
  testsupport::TempDir dir;
  dir.Write("disc/data/real.kvd", "in");
  dir.Write("outside/secret.txt", "y");
  const auto disc = dir.path() / "disc";
  std::filesystem::create_symlink(disc / "data" / "real.kvd", disc / "data" / "alias.kvd");
  std::filesystem::create_symlink(dir.path() / "outside" / "secret.txt", disc / "leak.txt");
  std::filesystem::create_directory_symlink(dir.path() / "outside", disc / "Out");
  std::filesystem::create_directory_symlink(disc / "data", disc / "more");
  pc::MapDrive('D', disc);
  struct Case {
    const char* path;
    bool allowed;
  };
  // Where a link leads decides, not that it is a link: alias.kvd and more stay inside the disc,
  // leak.txt and Out do not. The rows in another case make sure that the search for a matching
  // name applies the same rule.
  const Case cases[] = {
      {"D:\\data\\real.kvd", true},   {"D:\\data\\alias.kvd", true},  {"D:\\DATA\\ALIAS.KVD", true},
      {"D:\\more\\real.kvd", true},   {"D:\\leak.txt", false},        {"D:\\LEAK.TXT", false},
      {"D:\\Out\\secret.txt", false}, {"D:\\out\\SECRET.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::ResolveDosPath(c.path).has_value(), c.allowed) << c.path;
    // The open is checked beside the resolved path because both have to keep the rule.
    const int h = pc::DosOpen(c.path, pc::DosOpenMode::Read);
    EXPECT_EQ(h >= 0, c.allowed) << c.path;
    if (h >= 0) pc::DosClose(h);
  }
}

TEST(Drives, CurrentDirectoryIsItsOwnFolderAndNewFilesKeepTheirSpelling) {
  testsupport::TempDir dir;
  pc::SetCurrentDirectoryFolder(dir.path());
  const int h = pc::DosOpen("settings.dat", pc::DosOpenMode::Write);
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::DosWrite(h, "12345", 5), 5);
  pc::DosClose(h);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "settings.dat"));
  // 0 means that the file would open; otherwise the result is the errno value, as at the end of
  // this test.
  EXPECT_EQ(pc::DosOpenProblem("SETTINGS.DAT"), 0);
  EXPECT_TRUE(pc::DosRename("settings.dat", "other.dat"));
  EXPECT_TRUE(pc::DosRemove("OTHER.DAT"));
  EXPECT_EQ(pc::DosOpenProblem("other.dat"), ENOENT);
}

TEST(Drives, OnlyRegularFilesOpenAndAWriteKeepsTheSpellingFound) {
  testsupport::TempDir dir;
  dir.Write("disc/data/Save.0", "old");
  // Opening a pipe for reading normally blocks until a writer comes, so an open that did not check
  // the kind of file would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir.path() / "disc/data/pipe").c_str(), 0600), 0);
  pc::MapDrive('D', dir.path() / "disc");
  for (const auto mode : {pc::DosOpenMode::Read, pc::DosOpenMode::ReadWrite}) {
    for (const char* path : {"D:\\data", "D:\\DATA", "D:\\data\\pipe", "D:\\data\\none"})
      EXPECT_EQ(pc::DosOpen(path, mode), -1) << path;  // never waits on the pipe
  }
  // The name on disk is Save.0, so this must write to that file and not make a second one called
  // SAVE.0.
  const int h = pc::DosOpen("D:\\DATA\\SAVE.0", pc::DosOpenMode::Write);
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::DosWrite(h, "new!", 4), 4);
  EXPECT_EQ(pc::DosFileLength(h), 4);
  EXPECT_EQ(pc::DosSeek(h, 1, pc::DosSeekFrom::Start), 1);
  EXPECT_EQ(pc::DosClose(h), 0);
  // The handle is no longer valid after the first close.
  EXPECT_EQ(pc::DosClose(h), -1);
  // The two entries are Save.0 and the pipe; a file made under the other spelling would be a
  // third.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "disc/data"), {}), 2);
  // Each spelling: as it stands, another for the file, another for its folder only.
  for (const char* path : {"D:\\data\\Save.0", "d:\\data\\save.0", "D:\\DATA\\Save.0"}) {
    const int r = pc::DosOpen(path, pc::DosOpenMode::Read);
    char buf[8] = {};
    EXPECT_EQ(pc::DosRead(r, buf, sizeof buf), 4) << path;
    // The buffer is zeroed and longer than the four bytes read, so the string ends right after
    // them.
    EXPECT_EQ(std::string(buf), "new!") << path;
    pc::DosClose(r);
  }
}

// "Create new file" makes a file only where nothing has the name, in any spelling, and
// leaves what is there as it was.
TEST(Drives, CreateNewMakesOnlyAFileWhereNothingIs) {
  testsupport::TempDir dir;
  dir.Write("cwd/Save.0~1", "kept");
  dir.Write("cwd/folder~1/inside", "x");
  dir.Write("outside", "y");
  const auto cwd = dir.path() / "cwd";
  std::filesystem::create_symlink(dir.path() / "outside", cwd / "link~1");
  std::filesystem::create_symlink(cwd / "nowhere", cwd / "dangling~1");
  pc::SetCurrentDirectoryFolder(cwd);
  struct Case {
    const char* path;
    int error;  // 0 when the file is made
  };
  // Both links are refused, for different reasons: link~1 leads out of the folder and gives ELOOP,
  // while dangling~1 points to a missing name inside it and so only counts as a name already
  // taken.
  const Case cases[] = {
      {"save.0~1", EEXIST}, {"SAVE.0~1", EEXIST},   {"folder~1", EEXIST},
      {"link~1", ELOOP},    {"dangling~1", EEXIST}, {"save.0~2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared so that a value left by an earlier case cannot pass for this one's.
    errno = 0;
    const int h = pc::DosOpen(c.path, pc::DosOpenMode::CreateNew);
    if (c.error) {
      EXPECT_EQ(h, -1);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::DosWrite(h, "new", 3), 3);
    EXPECT_EQ(pc::DosClose(h), 0);
  }
  EXPECT_EQ(ReadHostFile(cwd / "Save.0~1"), "kept");
  EXPECT_EQ(ReadHostFile(cwd / "save.0~2"), "new");
  EXPECT_EQ(ReadHostFile(dir.path() / "outside"), "y");
  // Creating through the dangling link would have made this file.
  EXPECT_FALSE(std::filesystem::exists(cwd / "nowhere"));
  // The file made above now holds the name, so the same request fails the second time.
  EXPECT_EQ(pc::DosOpen("save.0~2", pc::DosOpenMode::CreateNew), -1);
}

// A file that does not open says why, in errno and in the words the game's messages use:
// the system's own, but for the refusals of our own, whose system words name the wrong thing.
TEST(Drives, AFileThatDoesNotOpenSaysWhy) {
  testsupport::TempDir dir;
  dir.Write("disc/data/good.kvd", "x");
  // Writing a file below folder.kvd makes that name a directory, although it looks like a data
  // file.
  dir.Write("disc/data/folder.kvd/inside", "x");
  dir.Write("outside/secret.kvd", "y");
  const auto disc = dir.path() / "disc";
  ASSERT_EQ(::mkfifo((disc / "data" / "pipe.kvd").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.path() / "outside" / "secret.kvd",
                                  disc / "data" / "leak.kvd");
  std::filesystem::create_directory_symlink(dir.path() / "outside", disc / "out");
  std::filesystem::create_symlink(disc / "data" / "good.kvd", disc / "data" / "alias.kvd");
  pc::MapDrive('D', disc);
  const std::string kLinkWords =
      "Leads out of its folder through a symbolic link, which the game does not follow";
  struct Case {
    const char* path;
    int error;  // 0: it opens
    std::string words;
  };
  // An unmapped drive and a path with ".." look like missing files, ENOENT, while a link that
  // leads outside gives ELOOP. A regular file used as a folder is ENOTDIR, and a pipe gets ENODEV
  // with words of our own.
  const Case cases[] = {
      {"D:\\data\\good.kvd", 0, ""},
      {"D:\\data\\alias.kvd", 0, ""},
      {"D:\\data\\none.kvd", ENOENT, "No such file or directory"},
      {"D:\\nowhere\\good.kvd", ENOENT, "No such file or directory"},
      {"E:\\data\\good.kvd", ENOENT, "No such file or directory"},
      {"D:\\..\\outside\\secret.kvd", ENOENT, "No such file or directory"},
      {"D:\\data\\folder.kvd", EISDIR, "Is a directory"},
      {"D:\\DATA\\FOLDER.KVD", EISDIR, "Is a directory"},
      {"D:\\data\\good.kvd\\inside", ENOTDIR, "Not a directory"},
      {"D:\\data\\pipe.kvd", ENODEV, "Is not a regular file"},
      {"D:\\data\\leak.kvd", ELOOP, kLinkWords},
      {"D:\\DATA\\LEAK.KVD", ELOOP, kLinkWords},
      {"D:\\out\\secret.kvd", ELOOP, kLinkWords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Asked before the open, whose errno must then give the same reason.
    EXPECT_EQ(pc::DosOpenProblem(c.path), c.error);
    errno = 0;
    const int h = pc::DosOpen(c.path, pc::DosOpenMode::Read);
    if (c.error == 0) {
      EXPECT_GE(h, 0);
      pc::DosClose(h);
      continue;
    }
    EXPECT_EQ(h, -1);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(pc::DosErrorText(c.error), c.words);
  }
  errno = 0;
  // Resolving alone sets errno too, with the same values as an open.
  EXPECT_FALSE(pc::ResolveDosPath("D:\\out\\secret.kvd"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(pc::ResolveDosPath("E:\\data\\good.kvd"));
  EXPECT_EQ(errno, ENOENT);
}

// The failing disc of the failure injection: opens and reads fail with an I/O error.
TEST(Drives, InjectedFailuresAreInputOutputErrors) {
  testsupport::TempDir dir;
  dir.Write("f.bin", "abc");
  pc::MapDrive('D', dir.path());
  // Opened before the fault is set, so that the read fails and not the open.
  const int h = pc::DosOpen("D:\\f.bin", pc::DosOpenMode::Read);
  ASSERT_GE(h, 0);
  char buf[4];
  pc::SetFault("dos-read");
  errno = 0;
  EXPECT_EQ(pc::DosRead(h, buf, sizeof buf), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(pc::DosReadTwo(h, buf, 1, buf + 1, 1), -1);
  pc::ClearFaults();
  // All three bytes are still there, so the failed reads did not move the file position.
  EXPECT_EQ(pc::DosRead(h, buf, sizeof buf), 3);
  pc::DosClose(h);
  errno = 0;
  // With no fault set, a closed handle gives EBADF, which keeps it apart from the injected EIO.
  EXPECT_EQ(pc::DosRead(h, buf, sizeof buf), -1);
  EXPECT_EQ(errno, EBADF);
  pc::SetFault("dos-open");
  errno = 0;
  EXPECT_EQ(pc::DosOpen("D:\\f.bin", pc::DosOpenMode::Read), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(pc::DosOpenProblem("D:\\f.bin"), EIO);
  pc::ClearFaults();
  EXPECT_EQ(pc::DosOpenProblem("D:\\f.bin"), 0);
}

// One read into two places gives what two reads in a row give: every split of files of
// several sizes, the second part reaching past the end or not, the first ending short.
TEST(Drives, ReadIntoTwoPlacesAsTwoReadsAndTheLengthFoundOnOpening) {
  testsupport::TempDir dir;
  pc::MapDrive('D', dir.path());
  for (const int size : {0, 1, 7, 300}) {
    std::string bytes(static_cast<size_t>(size), '\0');
    // The step of 37 is odd, so values repeat only after 256 bytes, and bytes read into the wrong
    // place show up.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    dir.Write("f.bin", bytes);
    for (uint32_t first = 0; first <= static_cast<uint32_t>(size) + 2; ++first) {
      for (const uint32_t second : {0u, 1u, 5u, static_cast<uint32_t>(size) + 3}) {
        SCOPED_TRACE(testing::Message()
                     << "size " << size << " parts " << first << " + " << second);
        // Both sides start from the same filler, so bytes a read must not touch are seen.
        std::vector<char> a(first + 4, '#'), b(second + 4, '#');
        std::vector<char> a2 = a, b2 = b;
        // 99 is none of the sizes used, so a length that the open did not fill in would be
        // noticed.
        int32_t length = 99;
        const int h = pc::DosOpen("D:\\F.BIN", pc::DosOpenMode::Read, &length);
        ASSERT_GE(h, 0);
        EXPECT_EQ(length, size);
        EXPECT_EQ(pc::DosFileLength(h), length);
        const int32_t got = pc::DosReadTwo(h, a.data(), first, b.data(), second);
        pc::DosClose(h);
        const int h2 = pc::DosOpen("D:\\F.BIN", pc::DosOpenMode::Read);
        ASSERT_GE(h2, 0);
        const int32_t one = pc::DosRead(h2, a2.data(), first);
        const int32_t two = pc::DosRead(h2, b2.data(), second);
        pc::DosClose(h2);
        EXPECT_EQ(got, one + two);
        // With 7 bytes split as 5 and 5, the reads give 5 and 2, and the smaller of 7 and 10 is 7.
        EXPECT_EQ(got, std::min<int32_t>(size, static_cast<int32_t>(first + second)));
        EXPECT_EQ(a, a2);
        EXPECT_EQ(b, b2);
      }
    }
  }
  // No length where the open fails or the file is opened to be written.
  int32_t length = 99;
  EXPECT_EQ(pc::DosOpen("D:\\none.bin", pc::DosOpenMode::Read, &length), -1);
  // A failed open still writes the length, replacing the 99 with -1.
  EXPECT_EQ(length, -1);
  const int w = pc::DosOpen("D:\\F.BIN", pc::DosOpenMode::Write, &length);
  ASSERT_GE(w, 0);
  EXPECT_EQ(length, -1);
  pc::DosClose(w);
  // A bad handle is an error even when no bytes are asked for, where a count of 0 would look like
  // success.
  EXPECT_EQ(pc::DosReadTwo(-1, nullptr, 0, nullptr, 0), -1);
}

// Until a file on a lettered drive opens, the first path on each drive that did not open is
// kept, mapped drive or not; files of the current directory do not count.
TEST(Drives, PathsNotFoundAreKeptUntilAFileOnADriveOpens) {
  testsupport::TempDir dir;
  dir.Write("e/data/title.kvd", "x");
  dir.Write("e/data/folder.kvd/x", "x");
  pc::MapDrive('E', dir.path() / "e");
  pc::SetCurrentDirectoryFolder(dir.path());
  const char* const missing[] = {"settings.dat",         "e:\\data\\none.kvd",
                                 "E:\\DATA\\FOLDER.KVD", "D:\\DATA\\TITLE.KVD",
                                 "d:\\data\\level1.kvd", "C:\\DATA\\TITLE.KVD"};
  for (const char* path : missing) EXPECT_EQ(pc::DosOpen(path, pc::DosOpenMode::Read), -1) << path;
  // The answer is in order of drive letter, not of the attempts, and keeps the spelling used.
  // settings.dat names no drive, and FOLDER.KVD and level1.kvd come second on theirs, so those
  // three are left out.
  EXPECT_EQ(pc::DrivePathsNotFound(),
            (std::vector<std::string>{"C:\\DATA\\TITLE.KVD", "D:\\DATA\\TITLE.KVD",
                                      "e:\\data\\none.kvd"}));
  const int h = pc::DosOpen("E:\\DATA\\TITLE.KVD", pc::DosOpenMode::Read);
  ASSERT_GE(h, 0);
  pc::DosClose(h);
  EXPECT_TRUE(pc::DrivePathsNotFound().empty());
  // F has no entry yet, so before the successful open this path would have been kept.
  EXPECT_EQ(pc::DosOpen("F:\\LEVEL1.KVD", pc::DosOpenMode::Read), -1);
  EXPECT_TRUE(pc::DrivePathsNotFound().empty()) << "nothing is kept once a file was found";
}

}  // namespace
