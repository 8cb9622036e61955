// hold_flush.so, loaded into a program a test starts (LD_PRELOAD): the program's flush of a
// file whose name ends in KREL_HOLD_FLUSH (".part", a draft) notes "PID PATH" on a line of
// KREL_HOLD_NOTE and waits there for a signal, for good. The draft is then written whole and not
// yet in place, a moment a test could otherwise only hope to look in on; every other flush, and
// every flush where the two are not set, is the library's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name of the file `fd` is open on, in `path`; false where it cannot be read or does not end
// in `ending`.
bool NamedWithEnding(int fd, const char* ending, char (&path)[4096]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const size_t endingLength = std::strlen(ending);
  return static_cast<size_t>(length) >= endingLength &&
         std::strcmp(path + length - endingLength, ending) == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  const char* ending = std::getenv("KREL_HOLD_FLUSH");
  const char* note = std::getenv("KREL_HOLD_NOTE");
  char path[4096];
  if (ending && note && NamedWithEnding(fd, ending, path)) {
    const int out = ::open(note, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out >= 0) {
      ::dprintf(out, "%d %s\n", static_cast<int>(::getpid()), path);
      ::close(out);
    }
    for (;;) ::pause();
  }
  using Flush = int (*)(int);
  static const Flush next = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fsync"));
  return next(fd);
}
