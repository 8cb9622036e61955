// The tests' own folders and files: made new under names nobody can make first, ours alone, and
// never written through a link or into a folder that another user left.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/golden_image.h"

namespace {

namespace fs = std::filesystem;

// What another user's folder would hold, and what a write through a link would have replaced.
const std::string kTheirs = "theirs";

// A folder made for one test alone: a directory, mode 0700, owned by whoever runs the test.
void ExpectOurOwn(const fs::path& folder) {
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
  EXPECT_TRUE(S_ISDIR(status.st_mode)) << folder;
  EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
  EXPECT_EQ(status.st_uid, ::geteuid()) << folder;
}

// Sets TMPDIR to `folder` for as long as it lives.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const fs::path& folder) {
    const char* was = std::getenv("TMPDIR");
    if (was != nullptr) before_ = was;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderAt() {
    if (before_) {
      ::setenv("TMPDIR", before_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

 private:
  std::optional<std::string> before_;
};

// Another user who knows how test folders were once named (the process number and a count) made
// them all first, open to anyone: no TempDir is one of them, and none of theirs is touched.
TEST(TempDir, IsANewFolderOfItsOwnNeverOneMadeFirst) {
  const testsupport::TempDir temp;
  std::vector<std::string> made;
  // More than this program makes in one run.
  for (int n = 0; n < 256; ++n) {
    made.push_back("krel-test-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    ASSERT_EQ(::mkdir((temp.path() / made.back()).c_str(), 0777), 0);
    temp.Write(made.back() + "/file", kTheirs);
  }
  const TemporaryFolderAt here(temp.path());
  const testsupport::TempDir first, second;
  EXPECT_NE(first.path(), second.path());
  for (const auto* dir : {&first, &second}) {
    EXPECT_EQ(dir->path().parent_path(), temp.path());
    EXPECT_EQ(std::ranges::count(made, dir->path().filename().string()), 0) << dir->path();
    ExpectOurOwn(dir->path());
    EXPECT_TRUE(testsupport::Listing(dir->path()).empty()) << dir->path();
  }
  for (const auto& name : made)
    EXPECT_EQ(testsupport::Contents(temp.path() / name / "file"), kTheirs);
}

// Where no folder can be made, the test stops there, never going on in some other one: /proc is
// a folder where nobody, root included, may make one.
TEST(TempDir, FailsWhereNoFolderCanBeMade) {
  const TemporaryFolderAt there("/proc");
  EXPECT_THROW(testsupport::TempDir(), fs::filesystem_error);
}

struct Ended {
  int status = -1;
  std::string said;  // its error output
};

// Runs `body` in a child process as a test program run by hand runs, without KREL_TEST_OUT (or
// with the `out` given) and with TMPDIR at `temp`; the child ends by exit(), so that what runs at
// a program's end runs.
Ended InChild(const fs::path& temp, const char* out, const std::function<void()>& body) {
  const testsupport::TempDir record;
  const fs::path err = record.path() / "err";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen(err.c_str(), "w", stderr) == nullptr) std::_Exit(2);
    if (out != nullptr) {
      ::setenv("KREL_TEST_OUT", out, 1);
    } else {
      ::unsetenv("KREL_TEST_OUT");
    }
    ::setenv("TMPDIR", temp.c_str(), 1);
    try {
      body();
    } catch (...) {
      std::_Exit(3);
    }
    std::exit(0);
  }
  Ended ended;
  if (pid < 0 || ::waitpid(pid, &ended.status, 0) != pid) return ended;
  ended.said = testsupport::Contents(err);
  return ended;
}

// A test program run by hand keeps its pictures in a folder of its own, made new, never the name
// every run once shared, which another user has made a link to a folder of theirs. It goes at the
// end if nothing was left in it, and is named on the error output if something was.
TEST(TestOutputDir, WithoutTheTestCommandIsAFolderOfTheProgramsOwn) {
  struct Case {
    const char* name;
    const char* out;  // KREL_TEST_OUT, within the test's folder; none where null
    bool write;       // a file is left in it
    bool childFirst;  // a child of the program, forked once the folder is there, ends first
  };
  const Case cases[] = {
      {"a picture left", nullptr, true, false},
      {"nothing left", nullptr, false, false},
      {"a child of the program ends first", nullptr, true, true},
      {"KREL_TEST_OUT set", "chosen", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::TempDir temp, theirs;
    fs::create_directory_symlink(theirs.path(), temp.path() / "krel-test-out");
    const std::string out = c.out ? (temp.path() / c.out).string() : "";
    const Ended ended = InChild(temp.path(), c.out ? out.c_str() : nullptr, [&c] {
      const fs::path folder = testsupport::TestOutputDir();
      if (c.childFirst) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) std::exit(0);
        ::waitpid(pid, nullptr, 0);
      }
      if (c.write) {
        const std::vector<uint8_t> bytes = {'p', 'n', 'g'};
        if (!testsupport::WriteNewFile(folder / "frame.png", bytes)) std::_Exit(4);
      }
    });
    ASSERT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status;
    EXPECT_TRUE(testsupport::Listing(theirs.path()).empty());
    std::vector<std::string> names = testsupport::Listing(temp.path());
    std::erase(names, "krel-test-out");
    if (c.out) {
      EXPECT_EQ(names, std::vector<std::string>{c.out});
      EXPECT_EQ(testsupport::Contents(temp.path() / c.out / "frame.png"), "png");
      EXPECT_EQ(ended.said, "");
    } else if (!c.write) {
      EXPECT_EQ(names, std::vector<std::string>{});
      EXPECT_EQ(ended.said, "");
    } else {
      ASSERT_EQ(names.size(), 1u);
      const fs::path own = temp.path() / names.front();
      ExpectOurOwn(own);
      EXPECT_EQ(testsupport::Contents(own / "frame.png"), "png");
      EXPECT_EQ(ended.said, "the tests left files to look at in " + own.string() + "\n");
    }
  }
}

// A file for a person to look at is made new under its name: whatever was there goes, and a link
// is taken away, never written through. A folder in the way is refused and stays; a write cut
// short (a full disk) leaves nothing.
TEST(WriteNewFile, TakesTheNamesPlaceAndNeverWritesThroughALink) {
  enum class Left { kNewFile, kFolder, kNothing };
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> put;
    rlim_t limit;  // the file size limit of the write
    Left left;
  };
  const auto nothing = [](const fs::path&, const fs::path&) {};
  const Case cases[] = {
      {"nothing there", nothing, RLIM_INFINITY, Left::kNewFile},
      {"an earlier file",
       [](const fs::path& file, const fs::path&) { std::ofstream(file) << "earlier"; },
       RLIM_INFINITY, Left::kNewFile},
      {"a link to their file",
       [](const fs::path& file, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "their-file", file);
       },
       RLIM_INFINITY, Left::kNewFile},
      {"a link to nothing",
       [](const fs::path& file, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "nothing", file);
       },
       RLIM_INFINITY, Left::kNewFile},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
       RLIM_INFINITY, Left::kFolder},
      {"a disk full one byte short", nothing, 2, Left::kNothing},
  };
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::TempDir dir, elsewhere;
    elsewhere.Write("their-file", kTheirs);
    const fs::path file = dir.path() / "picture.png";
    c.put(file, elsewhere.path());
    bool written = false;
    {
      const testsupport::FileSizeLimit limit(c.limit);
      written = testsupport::WriteNewFile(file, bytes);
    }
    EXPECT_EQ(written, c.left == Left::kNewFile);
    EXPECT_EQ(testsupport::Listing(elsewhere.path()), std::vector<std::string>{"their-file"});
    EXPECT_EQ(testsupport::Contents(elsewhere.path() / "their-file"), kTheirs);
    const fs::file_status found = fs::symlink_status(file);
    switch (c.left) {
      case Left::kNewFile:
        EXPECT_TRUE(fs::is_regular_file(found));
        EXPECT_EQ(testsupport::Contents(file), "new");
        break;
      case Left::kFolder:
        EXPECT_TRUE(fs::is_directory(found));
        break;
      case Left::kNothing:
        EXPECT_FALSE(fs::exists(found));
        break;
    }
  }
}

// A golden picture's mismatch that says its picture was written to `path`.
bool SaysWritten(const ::testing::AssertionResult& result, const fs::path& path) {
  return !result &&
         std::string(result.message()).ends_with("; picture written to " + path.string());
}

// A picture a test writes to look at (a drawn frame, a golden picture that does not match, drawn
// or of the adapter), where another user left a link to a file of theirs under its name: the link
// goes and the picture takes its name; their file is as it was.
TEST(WriteNewFile, APictureNeverReplacesTheFileALinkLeadsTo) {
  const uint8_t pixels[4] = {0, 1, 1, 0};
  testsupport::Palette palette{};
  palette[1][0] = 255;
  pc::Picture picture;
  picture.width = picture.height = 2;
  picture.rgb.assign(12, 0x80);
  struct Case {
    const char* name;
    std::function<bool(const fs::path& dir)> write;  // true where it says the picture is written
  };
  const Case cases[] = {
      {"a drawn frame",
       [&](const fs::path& dir) {
         return testsupport::WritePalettedPng(dir / "frame.png", pixels, 2, 2, 2, palette);
       }},
      {"a drawn golden picture",
       [&](const fs::path& dir) {
         return SaysWritten(testsupport::MatchesGolden("frame", pixels, 2, 2, 2, palette, 0),
                            dir / "frame.png");
       }},
      {"an adapter's golden picture",
       [&](const fs::path& dir) {
         return SaysWritten(testsupport::MatchesGoldenPicture("frame", picture, 0),
                            dir / "frame.png");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::TempDir dir, elsewhere;
    ::setenv("KREL_TEST_OUT", dir.path().c_str(), 1);
    elsewhere.Write("their-file", kTheirs);
    const fs::path frame = dir.path() / "frame.png";
    fs::create_symlink(elsewhere.path() / "their-file", frame);
    EXPECT_TRUE(c.write(dir.path()));
    EXPECT_EQ(testsupport::Contents(elsewhere.path() / "their-file"), kTheirs);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(frame)));
    EXPECT_EQ(testsupport::Contents(frame).substr(1, 3), "PNG");
  }
}

}  // namespace
