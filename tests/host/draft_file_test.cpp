#include "host/draft_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

namespace {

// Whatever is at the name that is no regular file, nor a link that leads to one or to nowhere,
// is refused before anything is made, and left as it is; so is a name that ends in "/".
TEST(DraftFile, WhatIsNoRegularFileIsLeftAsItIs) {
  struct Case {
    const char* name;
    const char* out;  // within the folder; "pipe", "socket", "folder", "to-pipe" and "loop" are
                      // there (see below)
    int error;
    mode_t found;
    const char* stoppedAt;
  };
  const Case cases[] = {
      {"a folder", "folder", EISDIR, S_IFDIR, "folder"},
      {"a name that ends in /", "folder/", EISDIR, S_IFDIR, "folder/"},
      {"a missing folder's name that ends in /", "missing/", EISDIR, S_IFDIR, "missing/"},
      {"a pipe", "pipe", EEXIST, S_IFIFO, "pipe"},
      {"a socket", "socket", EEXIST, S_IFSOCK, "socket"},
      {"a link to a link to a pipe", "to-to-pipe", EEXIST, S_IFIFO, "pipe"},
      {"a link to itself", "loop", ELOOP, 0, "loop"},
  };
  testsupport::TempDir dir;
  const auto& path = dir.path();
  std::filesystem::create_directory(path / "folder");
  ASSERT_EQ(::mkfifo((path / "pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (path / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_symlink("pipe", path / "to-pipe");
  std::filesystem::create_symlink("to-pipe", path / "to-to-pipe");
  std::filesystem::create_symlink("loop", path / "loop");
  const std::vector<std::string> before = testsupport::Listing(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::DraftFailure failure;
    std::filesystem::path final;
    EXPECT_FALSE(host::FinalPath(path / c.out, &final, &failure));
    EXPECT_EQ(final, path / c.stoppedAt);
    EXPECT_FALSE(host::WriteWhole(path / c.out, kBytes, true, &failure));
    EXPECT_EQ(failure.step, host::DraftFailure::Step::kLook);
    EXPECT_EQ(failure.error, c.error) << std::strerror(failure.error);
    EXPECT_EQ(failure.found, c.found);
    EXPECT_EQ(testsupport::Listing(path), before);
    EXPECT_TRUE(std::filesystem::is_empty(path / "folder"));
    struct stat status {};
    ASSERT_EQ(::lstat((path / "pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
  }
  ::close(sock);
}

// A link is followed, however many in a row and wherever they lead: the file at their end takes
// the bytes, through a draft beside it, and the links stay links. A link to nowhere makes the
// file it names. A name too long to leave room for the draft's ending still gets its draft.
TEST(DraftFile, ALinkIsFollowedToTheFileItLeadsTo) {
  struct Case {
    const char* name;
    std::string out;      // within "here"
    std::string written;  // within the test's folder
  };
  // The draft adds ".XXXXXX.part" to the name: 243 letters leave it room, 244 do not.
  const std::string fits(NAME_MAX - 12, 'n'), cut(NAME_MAX - 11, 'n'), longest(NAME_MAX, 'n');
  const Case cases[] = {
      {"a link to a file in another folder", "link", "there/target"},
      {"a link to a link", "link-to-link", "there/target"},
      {"a link to an absolute name", "absolute", "there/target"},
      {"a link to nowhere", "dangling", "there/new"},
      {"a plain file", "plain", "here/plain"},
      {"a name that leaves the draft room", fits, "here/" + fits},
      {"a name one longer", cut, "here/" + cut},
      {"a name as long as a name may be", longest, "here/" + longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto& path = dir.path();
    dir.Write("there/target", "the earlier file");
    dir.Write("here/plain", "the earlier file");
    std::filesystem::create_symlink("../there/target", path / "here/link");
    std::filesystem::create_symlink("link", path / "here/link-to-link");
    std::filesystem::create_symlink(path / "there/target", path / "here/absolute");
    std::filesystem::create_symlink("../there/new", path / "here/dangling");
    host::DraftFailure failure;
    EXPECT_TRUE(host::WriteWhole(path / "here" / c.out, kBytes, false, &failure))
        << std::strerror(failure.error);
    EXPECT_EQ(testsupport::Contents(path / c.written), std::string(kBytes.begin(), kBytes.end()));
    for (const char* link : {"link", "link-to-link", "absolute", "dangling"})
      EXPECT_TRUE(std::filesystem::is_symlink(path / "here" / link)) << link;
    for (const char* folder : {"here", "there"}) {
      for (const std::string& name : testsupport::Listing(path / folder))
        EXPECT_FALSE(name.ends_with(".part")) << "a draft left: " << name;
    }
  }
}

}  // namespace
