#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/write_all.h"

namespace testsupport {
namespace {

// A folder made new under the machine's temporary folder, `stem` and six random letters: no name
// another user could make first, none already there (mkdtemp takes another), and 0700, so that
// nobody else can put anything inside while a test writes, reads or runs what is there.
std::filesystem::path MakeOwnFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("cannot make a folder of the test's own", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  return pattern;
}

// The test output folder of a program run by hand, without KREL_TEST_OUT: one of its own, made at
// the first ask. At the end it goes if nothing was left in it; otherwise its name is said, for a
// person to find the pictures. Only the process that made it speaks for it: a test's child that
// ends by exit() runs the same end.
class OwnOutputFolder {
 public:
  OwnOutputFolder() : path_(MakeOwnFolder("krel-test-out-")), maker_(::getpid()) {}
  ~OwnOutputFolder() {
    if (::getpid() != maker_) return;
    std::error_code error;
    const bool empty = std::filesystem::is_empty(path_, error);
    if (error) return;
    if (empty) {
      std::filesystem::remove(path_, error);
    } else {
      std::fprintf(stderr, "the tests left files to look at in %s\n", path_.c_str());
    }
  }
  OwnOutputFolder(const OwnOutputFolder&) = delete;
  OwnOutputFolder& operator=(const OwnOutputFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  pid_t maker_;
};

}  // namespace

TempDir::TempDir() : path_(MakeOwnFolder("krel-test-")) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

std::string Contents(const std::filesystem::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

std::filesystem::path TestOutputDir() {
  if (const char* env = std::getenv("KREL_TEST_OUT")) {
    std::filesystem::create_directories(env);
    return env;
  }
  static const OwnOutputFolder own;
  return own.path();
}

bool WriteNewFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  // O_EXCL makes the file new: a file or a link already under the name is refused, a link never
  // followed. What had the name then goes, a link as a link, and the file is made new once more;
  // whatever took the name in between is refused in turn.
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(file.c_str(), kNew, 0644);
  if (fd < 0 && errno == EEXIST && ::unlink(file.c_str()) == 0)
    fd = ::open(file.c_str(), kNew, 0644);
  if (fd < 0) return false;
  const bool whole = host::WriteAll(fd, bytes.data(), bytes.size()) == 0;
  if (::close(fd) == 0 && whole) return true;
  ::unlink(file.c_str());
  return false;
}

}  // namespace testsupport
