/*
 * Key queues each event and runs Deliver at once; a held release leaves only through a later
 * Deliver, so that must be called as frames and time pass.
 */
#include "host/key_release_hold.h"

#include <set>

#include "pc/keyboard_controller.h"

namespace host {

void KeyReleaseHold::Key(uint8_t scancode, bool extended, bool down, uint64_t frames,
                         pc::Nanos now) {
  waiting_.push_back({{scancode, extended}, down});
  Deliver(frames, now);
}

void KeyReleaseHold::Deliver(uint64_t frames, pc::Nanos now) {
  std::set<KeyId> blocked;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const Event e = *it;
    if (blocked.contains(e.key)) {
      ++it;
      continue;
    }
    const auto press = down_.find(e.key);
    // A key pressed at frame 10 may be released from frame 12, or after 250 ms.
    if (!e.down && press != down_.end() && frames < press->second.frames + 2 &&
        now < press->second.time + kLongestHold) {
      blocked.insert(e.key);
      ++it;
      continue;
    }
    // A repeated press keeps the first one's frame and time, so repeats do not prolong the hold.
    if (e.down && press == down_.end()) down_[e.key] = {frames, now};
    if (!e.down && press != down_.end()) down_.erase(press);
    pc::KeyboardPress(e.key.first, e.key.second, e.down);
    it = waiting_.erase(it);
  }
}

}  // namespace host
