#include "host/draft_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<uint8_t> kBytes(5000, 0xAB);

// A new file takes the place of an earlier one whole, with the mode any new file gets, and
// nothing is left beside it.
TEST(DraftFile, AWholeFileTakesTheEarlierOnesPlace) {
  testsupport::TempDir dir;
  dir.Write("out.bin", "earlier");
  const mode_t saved = ::umask(0);
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{0, 0666}, {022, 0644}, {077, 0600}}) {
    ::umask(mask);
    for (const bool flush : {false, true}) {
      EXPECT_TRUE(host::WriteWhole(dir.path() / "out.bin", kBytes, flush));
      struct stat status {};
      ASSERT_EQ(::stat((dir.path() / "out.bin").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, mode) << "umask " << std::oct << mask;
    }
  }
  ::umask(saved);
  EXPECT_EQ(testsupport::Contents(dir.path() / "out.bin"),
            std::string(kBytes.begin(), kBytes.end()));
  EXPECT_EQ(testsupport::Listing(dir.path()), std::vector<std::string>{"out.bin"});
}

// Every way a write fails: the step and the reason said, the earlier file as it was, no draft.
TEST(DraftFile, AFailedWriteLeavesTheEarlierFileAndNoDraft) {
  struct Case {
    const char* name;
    const char* out;  // within the folder, which holds "earlier" and "file"
    rlim_t fileSizeLimit;
    host::DraftFailure::Step step;
    int error;
  };
  const Case cases[] = {
      {"no such folder", "missing/out.bin", RLIM_INFINITY, host::DraftFailure::Step::kMake, ENOENT},
      {"a file in the folder's place", "file/out.bin", RLIM_INFINITY,
       host::DraftFailure::Step::kMake, ENOTDIR},
      {"a full disk", "earlier", 0, host::DraftFailure::Step::kWrite, EFBIG},
      {"a disk that fills one byte short", "earlier", kBytes.size() - 1,
       host::DraftFailure::Step::kWrite, EFBIG},
      {"a folder in the way", "folder", RLIM_INFINITY, host::DraftFailure::Step::kPlace, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    dir.Write("earlier", "the earlier file");
    dir.Write("file", "a file");
    std::filesystem::create_directory(dir.path() / "folder");
    host::DraftFailure failure;
    {
      const testsupport::FileSizeLimit limit(c.fileSizeLimit);
      EXPECT_FALSE(host::WriteWhole(dir.path() / c.out, kBytes, true, &failure));
    }
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.error, c.error) << std::strerror(failure.error);
    EXPECT_EQ(testsupport::Contents(dir.path() / "earlier"), "the earlier file");
    EXPECT_EQ(testsupport::Listing(dir.path()),
              (std::vector<std::string>{"earlier", "file", "folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
  }
}

}  // namespace
