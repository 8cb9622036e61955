// Files written whole or not at all. The bytes go first into a draft of their own beside the
// final name ("<path>.XXXXXX.part", the X's a random part), made anew with the mode any new
// file gets (0666 less the umask), and the draft is renamed onto the final name only once
// whole: whoever looks sees the earlier file or the whole new one, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace host {

struct DraftFailure {
  enum class Step { kMake, kWrite, kPlace };
  Step step = Step::kMake;  // making the draft, writing it, or renaming it into place
  int error = 0;            // the system's error number
};

// Writes `bytes` to `path` through a draft; `flush` has them reach the disk (fsync) before the
// rename, so that a machine that stops just after still holds one file or the other whole.
// False when it cannot, with the step and the reason in `failure` when given: the draft is
// gone and `path` is as it was. One draft at a time: the program writes from one thread.
bool WriteWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes, bool flush,
                DraftFailure* failure = nullptr);

// From here on SIGINT, SIGQUIT, SIGTERM and SIGHUP, whenever they come (blocked or ignored
// before, too), take away the draft of a WriteWhole under way and end the program by that
// signal, as if it had no handler of its own (SIGQUIT without a core file): its parent sees
// it killed by the signal.
void TakeDraftAwayOnSignals();

}  // namespace host
