// The benchmarks' scratch files: a folder of their own under the temporary folder, and a stop
// that names what failed and its one true reason.
#include "bench/scratch.h"

#include <gtest/gtest.h>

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

}  // namespace
