// Folders like /tmp, where anyone may leave a link, for the rows about links others leave.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {

// A user no test machine has, to whom a row gives a link or a folder.
constexpr uid_t kOtherUser = 61234;
constexpr uid_t kThirdUser = 61235;

// Why a row that needs another user's link is passed over for a user who is not root: only
// root may give a link to another user.
constexpr char kOnlyRootGivesLinks[] =
    "only root may give a link to another user (lchown), as another user would have left it";

// Makes `folder` as /tmp is: the sticky bit, and anyone may write in it; owned by `owner` where
// that is not this user (root only).
void MakeSharedFolder(const std::filesystem::path& folder, uid_t owner = ::geteuid());

// A link at `at` to `words`, owned by `owner` where that is not this user (root only), as that
// user would have left it.
void MakeLink(const std::filesystem::path& words, const std::filesystem::path& at,
              uid_t owner = ::geteuid());

}  // namespace testsupport
