// Where a write to a name lands: the walk a name at a time, the links it follows and the ones it
// does not, in folders of our own and in shared ones like /tmp.
#include "host/write_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/seeded_draws.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::DraftFailure;
using testsupport::kOtherUser;
using testsupport::kThirdUser;

// The rule alone, on its edges: the sticky bit and others' write, each without the other, and
// each owner the link may have.
TEST(WritePlace, ALinkInASharedFolderIsFollowedOnlyAsItsOwnersOrTheFoldersOwners) {
  struct Case {
    mode_t folderMode;
    uid_t folderOwner, linkOwner, follower;
    bool followed;
  };
  const Case cases[] = {
      {01777, 0, 100, 0, false},   // another's link in root's /tmp
      {01777, 0, 100, 100, true},  // the follower's own
      {01777, 100, 100, 0, true},  // the folder owner's
      {01777, 100, 200, 300, false},
      {01777, 100, 200, 100, false},  // the folder's owner follows no one else's either
      {01776, 0, 100, 0, false},      // others may write though not search: shared all the same
      {01775, 0, 100, 0, true},       // sticky, others may not write
      {01770, 0, 100, 0, true},       // sticky, only the group may write
      {00777, 0, 100, 0, true},       // anyone may write, not sticky
      {01002, 0, 100, 0, false},      // sticky and others' write, nothing else
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << c.folderMode << std::dec << " owner " << c.folderOwner << ", link "
                 << c.linkOwner << ", follower " << c.follower);
    EXPECT_EQ(
        host::LinkMayBeFollowed(c.folderMode | S_IFDIR, c.folderOwner, c.linkOwner, c.follower),
        c.followed);
  }
}

// The folder's device and inode.
std::pair<dev_t, ino_t> Identity(int fd) {
  struct stat status {};
  EXPECT_EQ(::fstat(fd, &status), 0);
  return {status.st_dev, status.st_ino};
}

std::pair<dev_t, ino_t> Identity(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_dev, status.st_ino};
}

// The walk ends in the folder and at the name the system would write, however the name is
// spelt, through links at its end or on its way; it says how the user would spell where it
// landed and every name it passed through to get there.
TEST(WritePlace, FindsTheFolderAndNameAWriteLandsAt) {
  struct Case {
    const char* name;
    std::string out;     // within the test's folder (see below)
    const char* folder;  // where it lands, within the test's folder
    const char* last;
    mode_t found;
    std::string shown;                                        // within the test's folder
    std::vector<std::pair<const char*, const char*>> passed;  // folder, name
  };
  const Case cases[] = {
      {"nothing there yet", "here/new", "here", "new", 0, "here/new", {{"here", "new"}}},
      {"a file", "there/target", "there", "target", S_IFREG, "there/target", {{"there", "target"}}},
      {"a link",
       "here/link",
       "there",
       "target",
       S_IFREG,
       "here/../there/target",
       {{"here", "link"}, {"there", "target"}}},
      {"a link to a link",
       "here/link-to-link",
       "there",
       "target",
       S_IFREG,
       "here/../there/target",
       {{"here", "link-to-link"}, {"here", "link"}, {"there", "target"}}},
      {"a link to nowhere",
       "here/dangling",
       "there",
       "new",
       0,
       "here/../there/new",
       {{"here", "dangling"}, {"there", "new"}}},
      {"a link to a folder on the way",
       "here/folder-link/target",
       "there",
       "target",
       S_IFREG,
       "here/folder-link/target",
       {{"here", "folder-link"}, {"there", "target"}}},
      {"up from where a link to a folder leads",
       "here/folder-link/../here/new",
       "here",
       "new",
       0,
       "here/folder-link/../here/new",
       {{"here", "folder-link"}, {"here", "new"}}},
      {"dots",
       "here/./../there//target",
       "there",
       "target",
       S_IFREG,
       "here/./../there//target",
       {{"there", "target"}}},
  };
  testsupport::TempDir dir;
  const fs::path& root = dir.path();
  dir.Write("there/target", "the earlier file");
  fs::create_directory(root / "here");
  fs::create_symlink("../there/target", root / "here/link");
  fs::create_symlink("link", root / "here/link-to-link");
  fs::create_symlink("../there/new", root / "here/dangling");
  fs::create_symlink("../there", root / "here/folder-link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::WritePlace place;
    DraftFailure failure;
    ASSERT_TRUE(host::FindWritePlace(root / c.out, &place, &failure))
        << std::strerror(failure.error);
    EXPECT_EQ(Identity(place.folder.get()), Identity(root / c.folder));
    EXPECT_EQ(place.name, c.last);
    EXPECT_EQ(place.found.st_mode & S_IFMT, c.found);
    EXPECT_FALSE(place.descriptor);
    EXPECT_EQ(place.shown, root / c.shown);
    std::vector<host::FolderName> passed;
    for (const auto& [folder, name] : c.passed) {
      const auto [device, inode] = Identity(root / folder);
      passed.push_back({device, inode, name});
    }
    EXPECT_EQ(place.passed, passed);
  }
  // A link's words that name the root lead there.
  fs::create_symlink("/", root / "here/top");
  host::WritePlace place;
  ASSERT_TRUE(host::FindWritePlace(root / "here/top/tmp/../new", &place));
  EXPECT_EQ(Identity(place.folder.get()), Identity("/"));
}

// A chain of `count` links in `folder`, "0" to the file "end", "1" to "0", and so on.
void MakeChain(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i)
    fs::create_symlink(i == 0 ? "end" : std::to_string(i - 1), folder / std::to_string(i));
}

// What is no place for a new file is refused at the look, and said by its kind; a folder on the
// way that cannot be reached is said as the making of a file there would say it. Forty links in
// a row are followed, as the system follows them; one more is not.
TEST(WritePlace, RefusesWhatIsNoPlaceForANewFile) {
  struct Case {
    const char* name;
    const char* out;  // within the test's folder (see below)
    DraftFailure::Step step;
    int error;
    mode_t found;
    const char* shown;
  };
  using Step = DraftFailure::Step;
  const Case cases[] = {
      {"a folder", "folder", Step::kLook, EISDIR, S_IFDIR, "folder"},
      {"a name that ends in /", "missing/", Step::kLook, EISDIR, S_IFDIR, "missing/"},
      {"a name of .", "folder/.", Step::kLook, EISDIR, S_IFDIR, "folder/."},
      {"a name of ..", "folder/..", Step::kLook, EISDIR, S_IFDIR, "folder/.."},
      {"a link whose words end in /", "to-folder", Step::kLook, EISDIR, S_IFDIR, "folder/"},
      {"a pipe", "pipe", Step::kLook, EEXIST, S_IFIFO, "pipe"},
      {"a device through a link", "to-null", Step::kLook, EEXIST, S_IFCHR, "/dev/null"},
      {"a link to itself", "loop", Step::kLook, ELOOP, 0, "loop"},
      {"41 links in a row", "chain/40", Step::kLook, ELOOP, 0, "chain/0"},
      {"a file on the way", "file/new", Step::kMake, ENOTDIR, 0, "file/new"},
      {"a missing folder on the way", "missing/deeper/new", Step::kMake, ENOENT, 0,
       "missing/deeper/new"},
      {"a link on the way to a missing folder", "to-missing/new", Step::kMake, ENOENT, 0,
       "to-missing/new"},
  };
  testsupport::TempDir dir;
  const fs::path& root = dir.path();
  fs::create_directory(root / "folder");
  dir.Write("file", "a file");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  fs::create_symlink("folder/", root / "to-folder");
  fs::create_symlink("/dev/null", root / "to-null");
  fs::create_symlink("loop", root / "loop");
  fs::create_symlink("missing", root / "to-missing");
  fs::create_directory(root / "chain");
  dir.Write("chain/end", "the end");
  MakeChain(root / "chain", 41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::WritePlace place;
    DraftFailure failure;
    EXPECT_FALSE(host::FindWritePlace(root / c.out, &place, &failure));
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.error, c.error) << std::strerror(failure.error);
    EXPECT_EQ(failure.found, c.found);
    EXPECT_EQ(failure.link, DraftFailure::Link::kNone);
    EXPECT_EQ(place.shown, c.shown[0] == '/' ? fs::path(c.shown) : root / c.shown);
  }
  host::WritePlace place;
  ASSERT_TRUE(host::FindWritePlace(root / "chain/39", &place));
  EXPECT_EQ(place.name, "end");
  EXPECT_EQ(place.passed.size(), 41u);
}

// The system's own names of an open descriptor, however reached, name no place for a new file:
// one to a regular file is refused as such, one to anything else by its kind, and the place is
// the descriptor's own name, for a caller that opens it as the system does. On the way to a
// further name, such a link leads where the system says: into the folder the descriptor is open
// on.
TEST(WritePlace, ADescriptorsNameIsNoPlaceForANewFile) {
  testsupport::TempDir dir;
  const fs::path& root = dir.path();
  const int file = ::open(dir.Write("held.txt", "a file held open").c_str(), O_RDONLY | O_CLOEXEC);
  const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(folder, 0);
  const std::string fileNumber = std::to_string(file), pid = std::to_string(::getpid());
  fs::create_symlink("/proc/self/fd/" + fileNumber, root / "to-descriptor");
  struct Case {
    std::string out;
    mode_t found;
    DraftFailure::Link link;
  };
  const Case cases[] = {
      {"/proc/self/fd/" + fileNumber, 0, DraftFailure::Link::kDescriptor},
      {"/dev/fd/" + fileNumber, 0, DraftFailure::Link::kDescriptor},
      {"/proc/" + pid + "/fd/" + fileNumber, 0, DraftFailure::Link::kDescriptor},
      {"/proc/thread-self/fd/" + fileNumber, 0, DraftFailure::Link::kDescriptor},
      {(root / "to-descriptor").string(), 0, DraftFailure::Link::kDescriptor},
      {"/proc/self/fd/" + std::to_string(pipe[1]), S_IFIFO, DraftFailure::Link::kNone},
      {"/proc/self/cwd", S_IFDIR, DraftFailure::Link::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    host::WritePlace place;
    DraftFailure failure;
    EXPECT_FALSE(host::FindWritePlace(c.out, &place, &failure));
    EXPECT_EQ(failure.step, DraftFailure::Step::kLook);
    EXPECT_EQ(failure.found, c.found);
    EXPECT_EQ(failure.link, c.link);
    EXPECT_TRUE(place.descriptor);
    EXPECT_EQ(place.shown, c.out);
    if (c.link == DraftFailure::Link::kDescriptor) {
      EXPECT_EQ(place.name, fileNumber);
    }
  }
  host::WritePlace place;
  ASSERT_TRUE(host::FindWritePlace("/proc/self/fd/" + std::to_string(folder) + "/new", &place));
  EXPECT_EQ(Identity(place.folder.get()), Identity(root));
  EXPECT_EQ(place.name, "new");
  EXPECT_FALSE(place.descriptor);
  // The links in the process file system's top folder are words like any other link's: they
  // lead to a folder, or to a file, not to a descriptor.
  DraftFailure failure;
  EXPECT_FALSE(host::FindWritePlace("/proc/self", &place, &failure));
  EXPECT_EQ(failure.found, S_IFDIR);
  EXPECT_FALSE(place.descriptor);
  ASSERT_TRUE(host::FindWritePlace("/proc/mounts", &place));
  EXPECT_EQ(place.found.st_mode & S_IFMT, S_IFREG);
  EXPECT_FALSE(place.descriptor);
  for (const int fd : {file, folder, pipe[0], pipe[1]}) ::close(fd);
}

// In a folder like /tmp, a link this user left, or the folder's owner, is followed, on the way as
// at the end. Another user's is not, wherever it is met: at the name, on the way, or where an
// earlier link led; the walk stops there and names it. A folder where only its owner may write
// is not shared, whoever left the link.
TEST(WritePlace, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  const uid_t me = ::geteuid();
  if (me != 0) GTEST_SKIP() << testsupport::kOnlyRootGivesLinks;
  struct Case {
    const char* name;
    uid_t folderOwner, linkOwner;
    mode_t folderMode;
    const char* out;      // within the test's folder: "shared/link" leads to "there/target", and
                          // "shared/folder" to "there"
    const char* refused;  // the link the walk stopped at, within the test's folder; "" for none
  };
  const Case cases[] = {
      {"another user's link at the name", me, kOtherUser, 01777, "shared/link", "shared/link"},
      {"another user's link on the way", me, kOtherUser, 01777, "shared/folder/target",
       "shared/folder"},
      {"reached through our own link", me, kOtherUser, 01777, "own", "shared/link"},
      {"a third user's in another's folder", kOtherUser, kThirdUser, 01777, "shared/link",
       "shared/link"},
      {"the folder owner's", kOtherUser, kOtherUser, 01777, "shared/link", ""},
      {"our own in another's folder", kOtherUser, me, 01777, "shared/link", ""},
      {"our own on the way", kOtherUser, me, 01777, "shared/folder/target", ""},
      {"another's in a folder only its owner may write", me, kOtherUser, 01755, "shared/link", ""},
      {"another's in a folder anyone may write, not sticky", me, kOtherUser, 0777, "shared/link",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path& root = dir.path();
    dir.Write("there/target", "the earlier file");
    testsupport::MakeSharedFolder(root / "shared", c.folderOwner);
    ASSERT_EQ(::chmod((root / "shared").c_str(), c.folderMode), 0);
    testsupport::MakeLink(root / "there/target", root / "shared/link", c.linkOwner);
    testsupport::MakeLink("../there", root / "shared/folder", c.linkOwner);
    fs::create_symlink("shared/link", root / "own");
    host::WritePlace place;
    DraftFailure failure;
    const bool found = host::FindWritePlace(root / c.out, &place, &failure);
    if (*c.refused) {
      EXPECT_FALSE(found);
      EXPECT_EQ(failure.step, DraftFailure::Step::kLook);
      EXPECT_EQ(failure.error, EACCES);
      EXPECT_EQ(failure.link, DraftFailure::Link::kOthers);
      EXPECT_EQ(place.shown, root / c.refused);
      EXPECT_FALSE(place.folder.valid());
    } else {
      EXPECT_TRUE(found) << std::strerror(failure.error);
      EXPECT_EQ(Identity(place.folder.get()), Identity(root / "there"));
      EXPECT_EQ(place.name, "target");
    }
  }
}

// Words for the links not followed, with the link's name.
TEST(WritePlace, SaysWhyALinkIsNotFollowed) {
  EXPECT_EQ(host::RefusedLinkWords(DraftFailure::Link::kOthers, "/tmp/shared/sheet.png"),
            "/tmp/shared/sheet.png is another user's link in a sticky folder that others may "
            "write, which is not followed");
  EXPECT_EQ(host::RefusedLinkWords(DraftFailure::Link::kDescriptor, "/dev/stdout"),
            "/dev/stdout names an open descriptor, not a file");
}

// A file is removed only where it is still the one looked at: not one put in its place since,
// nor a link to it.
TEST(WritePlace, RemovesOnlyTheFileLookedAt) {
  testsupport::TempDir dir;
  const fs::path& root = dir.path();
  const int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  struct stat looked {};
  ASSERT_EQ(::stat(dir.Write("file", "looked at").c_str(), &looked), 0);
  fs::create_symlink("file", root / "link");
  EXPECT_FALSE(host::RemoveIfStill(folder, "link", looked));
  fs::rename(root / "file", root / "moved");
  dir.Write("file", "put there since");
  EXPECT_FALSE(host::RemoveIfStill(folder, "file", looked));
  EXPECT_EQ(testsupport::Listing(root), (std::vector<std::string>{"file", "link", "moved"}));
  EXPECT_TRUE(host::RemoveIfStill(folder, "moved", looked));
  EXPECT_EQ(testsupport::Listing(root), (std::vector<std::string>{"file", "link"}));
  ::close(folder);
}

// Links of drawn words among a few folders and files: however they lead, round or nowhere, the
// walk ends, and it ends where the system's own walk of the same name ends. A regular file the
// system finds is the one the walk finds, unless the walk ran out of links; a file the walk
// finds the system finds too, and where the walk finds nothing, so does the system.
TEST(WritePlace, LinksOfAnyWordsLeadTheWalkWhereTheSystemGoes) {
  constexpr uint32_t kSeed = 20250611;
  testsupport::SeededDraws draws{kSeed};
  const char* const kParts[] = {"..", ".", "d0", "d1", "f0", "f1", "l0", "l1", "l2", "gone", ""};
  int files = 0, nothing = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    testsupport::TempDir dir;
    const fs::path& root = dir.path();
    for (const char* folder : {"d0", "d1"}) {
      for (const char* file : {"f0", "f1"}) dir.Write(std::string(folder) + "/" + file, file);
      for (const char* link : {"l0", "l1", "l2"}) {
        std::string words;
        for (int part = 0, parts = 1 + draws.Next(4); part < parts; ++part)
          words += (part ? "/" : "") + std::string(kParts[draws.Next(std::size(kParts))]);
        if (words.empty()) words = ".";
        fs::create_symlink(words, root / folder / link);
      }
    }
    for (int name = 0; name < 8; ++name) {
      fs::path path = root / (draws.Next(2) ? "d0" : "d1");
      for (int part = 0, parts = 1 + draws.Next(3); part < parts; ++part)
        path /= kParts[draws.Next(std::size(kParts) - 1)];
      SCOPED_TRACE(path.string());
      host::WritePlace place;
      DraftFailure failure;
      const bool found = host::FindWritePlace(path, &place, &failure);
      struct stat system {};
      const bool systemFound = ::stat(path.c_str(), &system) == 0;
      const int systemError = systemFound ? 0 : errno;
      if (found) {
        EXPECT_TRUE(place.folder.valid());
        EXPECT_FALSE(place.name.empty());
        EXPECT_EQ(place.name.find('/'), std::string::npos);
        struct stat there {};
        const bool somethingThere =
            ::fstatat(place.folder.get(), place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        EXPECT_EQ(somethingThere, S_ISREG(place.found.st_mode));
        if (S_ISREG(place.found.st_mode)) {
          ++files;
          ASSERT_TRUE(systemFound) << std::strerror(systemError);
          EXPECT_EQ(std::pair(system.st_dev, system.st_ino), std::pair(there.st_dev, there.st_ino));
        } else {
          ++nothing;
          EXPECT_EQ(systemError, ENOENT);
        }
      } else if (systemFound && S_ISREG(system.st_mode)) {
        EXPECT_EQ(failure.error, ELOOP);
      }
    }
  }
  // The draws reach files and places where nothing is yet, not only refusals.
  EXPECT_GT(files, 0);
  EXPECT_GT(nothing, 0);
}

}  // namespace
