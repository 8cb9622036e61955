/*
 * Creates folders and links and changes their owner only when it differs from the effective user,
 * so ordinary use needs no root.
 */
#include "tests/support/shared_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

void MakeSharedFolder(const std::filesystem::path& folder, uid_t owner) {
  std::filesystem::create_directories(folder);
  if (owner != ::geteuid()) {
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0) << std::strerror(errno);
  }
  // Set explicitly because the umask limits the mode a new folder gets.
  EXPECT_EQ(::chmod(folder.c_str(), 01777), 0) << std::strerror(errno);
}

void MakeLink(const std::filesystem::path& words, const std::filesystem::path& at, uid_t owner) {
  std::filesystem::create_symlink(words, at);
  if (owner != ::geteuid()) {
    // lchown changes the link itself, where chown would follow it.
    EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0) << std::strerror(errno);
  }
}

}  // namespace testsupport
