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
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<uint8_t> kBytes(5000, 0xAB);
const std::string kText(kBytes.begin(), kBytes.end());

// Writes kBytes to `path` as the programs do: where it lands is found, then written.
bool Write(const std::filesystem::path& path, bool flush = false,
           host::DraftFailure* failure = nullptr) {
  host::WritePlace place;
  return host::FindWritePlace(path, &place, failure) &&
         host::WriteWhole(place, kBytes, flush, failure);
}

struct stat StatusOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

// A new file is whole under its name, with the mode any new file gets, and nothing is left
// beside it.
TEST(DraftFile, ANewFileTakesItsModeFromTheUmask) {
  testsupport::TempDir dir;
  const mode_t saved = ::umask(0);
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{0, 0666}, {022, 0644}, {077, 0600}}) {
    ::umask(mask);
    for (const bool flush : {false, true}) {
      const auto path = dir.path() / ("new-" + std::to_string(mask) + "-" + std::to_string(flush));
      EXPECT_TRUE(Write(path, flush));
      EXPECT_EQ(StatusOf(path).st_mode & 07777, mode) << "umask " << std::oct << mask;
      EXPECT_TRUE(testsupport::Contents(path) == kText) << "not written whole";
    }
  }
  ::umask(saved);
  EXPECT_EQ(testsupport::Listing(dir.path()).size(), 6u);
}

// The file replaced, under its name or where a link leads, is replaced whole by one with its
// permission bits, whatever the umask (never the set-user or set-group bit), and with its owner
// and group, which root gives any file and a user his own; another name of it (a hard link)
// keeps the earlier bytes, and a link stays a link.
TEST(DraftFile, TheFileReplacedKeepsItsModeOwnerAndGroup) {
  struct Case {
    const char* name;
    mode_t earlier, umask, mode;
    bool throughALink;
  };
  const Case cases[] = {
      {"for its owner alone", 0600, 022, 0600, false},
      {"for its owner alone, through a link", 0600, 022, 0600, true},
      {"for all, past the umask", 0666, 077, 0666, false},
      {"for all to run, through a link", 0777, 022, 0777, true},
      {"for no one", 0000, 022, 0000, false},
      {"a program that ran as its owner", 04755, 022, 0755, false},
      {"a program that ran as its group", 02750, 022, 0750, true},
  };
  // Root gives the new file to another; a user's own file keeps its owner, him.
  const uid_t owner = ::geteuid() == 0 ? testsupport::kOtherUser : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? testsupport::kThirdUser : ::getegid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const auto earlier = dir.Write("there/earlier", "the earlier file");
    std::filesystem::create_hard_link(earlier, dir.path() / "there/other-name");
    ASSERT_EQ(::chown(earlier.c_str(), owner, group), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(earlier.c_str(), c.earlier), 0);
    std::filesystem::create_symlink("there/earlier", dir.path() / "link");
    const mode_t saved = ::umask(c.umask);
    EXPECT_TRUE(Write(c.throughALink ? dir.path() / "link" : earlier));
    ::umask(saved);
    const struct stat status = StatusOf(earlier);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    // Readable again, for a user who is not root, to read what each name holds.
    for (const char* name : {"there/earlier", "there/other-name"})
      ASSERT_EQ(::chmod((dir.path() / name).c_str(), 0600), 0);
    EXPECT_TRUE(testsupport::Contents(earlier) == kText) << "the file was not replaced";
    EXPECT_EQ(testsupport::Contents(dir.path() / "there/other-name"), "the earlier file");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
    EXPECT_EQ(testsupport::Listing(dir.path() / "there"),
              (std::vector<std::string>{"earlier", "other-name"}));
  }
}

// The write lands where the look found, held from the look on: a link changed since, or the
// folder renamed, does not move it.
TEST(DraftFile, AWriteLandsWhereTheLookFound) {
  testsupport::TempDir dir;
  const auto& path = dir.path();
  dir.Write("there/target", "the earlier file");
  dir.Write("elsewhere/target", "another file");
  std::filesystem::create_symlink("there/target", path / "link");
  host::WritePlace place;
  ASSERT_TRUE(host::FindWritePlace(path / "link", &place));
  std::filesystem::remove(path / "link");
  std::filesystem::create_symlink("elsewhere/target", path / "link");
  std::filesystem::rename(path / "there", path / "moved");
  std::filesystem::create_directory(path / "there");
  EXPECT_TRUE(host::WriteWhole(place, kBytes, false));
  EXPECT_TRUE(testsupport::Contents(path / "moved/target") == kText) << "not written there";
  EXPECT_EQ(testsupport::Contents(path / "elsewhere/target"), "another file");
  EXPECT_TRUE(std::filesystem::is_empty(path / "there"));
}

// Two drafts may be there at once, a whole file's and the sound file's, and no third; the
// handlers' call takes every one away, and a draft taken away is no longer placed.
TEST(DraftFile, TwoDraftsAtOnceAndAllTakenAwayAtOnce) {
  testsupport::TempDir dir;
  host::WritePlace place;
  ASSERT_TRUE(host::FindWritePlace(dir.path() / "out.bin", &place));
  host::Draft first, second, third;
  const int fds[] = {first.Make(place), second.Make(place)};
  EXPECT_GE(fds[0], 0);
  EXPECT_GE(fds[1], 0);
  EXPECT_EQ(third.Make(place), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(testsupport::Listing(dir.path()).size(), 2u);
  host::TakeDraftsAway();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(first.Place());
  EXPECT_EQ(errno, ENOENT);
  for (const int fd : fds) ::close(fd);
  first.Drop();
  second.Drop();
  const int fd = third.Make(place);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(third.Place());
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
      EXPECT_FALSE(Write(dir.path() / c.out, true, &failure));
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
    host::WritePlace place;
    EXPECT_FALSE(host::FindWritePlace(path / c.out, &place, &failure));
    EXPECT_EQ(place.shown, path / c.stoppedAt);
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
    EXPECT_TRUE(Write(path / "here" / c.out, false, &failure)) << std::strerror(failure.error);
    EXPECT_TRUE(testsupport::Contents(path / c.written) == kText) << "not written there";
    for (const char* link : {"link", "link-to-link", "absolute", "dangling"})
      EXPECT_TRUE(std::filesystem::is_symlink(path / "here" / link)) << link;
    for (const char* folder : {"here", "there"}) {
      for (const std::string& name : testsupport::Listing(path / folder))
        EXPECT_FALSE(name.ends_with(".part")) << "a draft left: " << name;
    }
  }
}

}  // namespace
