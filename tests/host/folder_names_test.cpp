// A folder's names, and its entries opened only where they are regular files.
#include "host/folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "pc/faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderNames, ListsEveryNameButTheDotsAndRefusesWhatIsNoFolder) {
  testsupport::TempDir dir;
  dir.Write("a", "");
  fs::create_directory(dir.path() / "b");
  fs::create_symlink("nowhere", dir.path() / "c");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::vector<std::string> names;
  int error = -1;
  EXPECT_TRUE(host::FolderNames(folder, &names, &error));
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(error, 0);
  // The caller's descriptor stays open, and reads the same again.
  EXPECT_TRUE(host::FolderNames(folder, &names, &error));
  EXPECT_EQ(names.size(), 3u);
  ::close(folder);
  const int file = ::open((dir.path() / "a").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(host::FolderNames(file, &names, &error));
  EXPECT_EQ(error, ENOTDIR);
  ::close(file);
}

// Only a regular file is opened, and what is opened is read: a link is refused, not followed,
// though it leads to a regular file; a folder and a pipe are refused unopened (a pipe with no
// writer would hold an open); what is not there cannot be looked at. So it is where the
// process file system is not there to open the file looked at again by its descriptor.
TEST(FolderNames, OpensAnEntryOnlyWhereItIsARegularFile) {
  testsupport::TempDir dir;
  dir.Write("file", "a regular file");
  fs::create_symlink("file", dir.path() / "link");
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  dir.Write("locked", "for no one");
  ASSERT_EQ(::chmod((dir.path() / "locked").c_str(), 0), 0);
  // Root reads a file whatever its mode.
  const bool rootReads = ::geteuid() == 0;
  struct Case {
    const char* name;
    const char* why;  // empty: opened, holding "a regular file" or "for no one"
  };
  const Case cases[] = {
      {"file", ""},
      {"link", "a link, not a regular file"},
      {"folder", "not a regular file"},
      {"pipe", "not a regular file"},
      {"missing", "cannot be looked at: No such file or directory"},
      {"locked", rootReads ? "" : "cannot be opened: Permission denied"},
  };
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const bool withoutProc : {false, true}) {
    pc::SetFault("no-proc-fd", withoutProc);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withoutProc ? ", without /proc" : ""));
      std::string why;
      const host::Descriptor file = host::OpenRegularEntry(folder, c.name, &why);
      EXPECT_EQ(file.valid(), *c.why == '\0');
      if (!file.valid()) {
        EXPECT_EQ(why, c.why);
        continue;
      }
      char bytes[32] = {};
      const ssize_t got = ::read(file.get(), bytes, sizeof bytes);
      EXPECT_GT(got, 0);
      EXPECT_EQ(std::string(bytes),
                c.name == std::string("file") ? "a regular file" : "for no one");
    }
  }
  pc::ClearFaults();
  ::close(folder);
}

}  // namespace
