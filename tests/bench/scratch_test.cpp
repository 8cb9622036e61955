// The benchmarks' scratch files: a folder of their own under the temporary folder, and a stop
// that names what failed and its one true reason.
#include "bench/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace {

TEST(BenchScratch, FolderIsMadeAnewUnderTheTemporaryFolder) {
  testsupport::TempDir temp;
  const char* const was = std::getenv("TMPDIR");
  const std::string before = was != nullptr ? was : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  const auto first = bench::ScratchFolder("scratch-test");
  const auto second = bench::ScratchFolder("scratch-test");
  EXPECT_EQ(first.parent_path(), temp.path());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  // Nobody else may put anything in it.
  struct stat status {};
  ASSERT_EQ(::lstat(first.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  const char bytes[] = {'a', '\0', 'b'};
  bench::WriteFile(first / "inner" / "file.bin", bytes, sizeof bytes);
  std::ifstream in(first / "inner" / "file.bin", std::ios::binary);
  const std::string read{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(read, std::string(bytes, sizeof bytes));
  if (was != nullptr) {
    ::setenv("TMPDIR", before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// Each failure is said in one line with the reason the system gave for it, never a reason left
// over from an earlier call ("Success").
TEST(BenchScratchDeathTest, StopsNamingTheOneRightReason) {
  testsupport::TempDir temp;
  const auto file = temp.Write("plain-file", "not a folder");
  EXPECT_EXIT(
      {
        ::setenv("TMPDIR", file.c_str(), 1);
        bench::ScratchFolder("scratch-test");
      },
      ::testing::ExitedWithCode(1), "^krel_bench: no temporary folder: Not a directory\n$");
  const auto inside = file / "sheet.bin";
  EXPECT_EXIT(bench::WriteFile(inside, "x", 1), ::testing::ExitedWithCode(1),
              "^krel_bench: cannot write " + inside.string() + ": Not a directory\n$");
}

// What has the name already is no file of this run: a file is refused, not truncated, and a link
// is refused, not written through, whether or not it leads anywhere.
TEST(BenchScratchDeathTest, WritesOnlyAFileMadeNew) {
  struct Case {
    const char* name;
    const char* link;  // where a link at the name leads, within `elsewhere`; a file there if null
  };
  for (const Case& c : {Case{"a file already there", nullptr}, Case{"a link to a file", "file"},
                        Case{"a link to nothing", "nothing"}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir scratch, elsewhere;
    elsewhere.Write("file", "theirs");
    const auto file = scratch.path() / "input.txt";
    if (c.link != nullptr) {
      std::filesystem::create_symlink(elsewhere.path() / c.link, file);
    } else {
      scratch.Write("input.txt", "earlier");
    }
    EXPECT_EXIT(bench::WriteFile(file, "new", 3), ::testing::ExitedWithCode(1),
                "^krel_bench: cannot write " + file.string() + ": File exists\n$");
    EXPECT_EQ(testsupport::Listing(elsewhere.path()), std::vector<std::string>{"file"});
    EXPECT_EQ(testsupport::Contents(elsewhere.path() / "file"), "theirs");
    if (c.link == nullptr) {
      EXPECT_EQ(testsupport::Contents(file), "earlier");
    }
  }
}

}  // namespace
