// The player's keys on their way to the keyboard controller. A slow host can take a press
// and its release from the window together, and the game, which reads its key table once a
// frame, would never see the key. A real keyboard never does that: the key is down for as
// long as the finger holds it. So a release is held back until the key has been down for
// the whole of a frame: two frames presented since the press reached the machine (the one
// it arrived in and the next, whose input was read with the key down), or, on pages that
// present nothing, kLongestHold of machine time. Later events of the same key wait behind
// it in their order; other keys go on. Scripted input does not pass through here: its
// times are the script's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "pc/scheduler.h"

namespace host {

class KeyReleaseHold {
 public:
  // A press held longer than a finger ever would lets its release go on a page without frames.
  static constexpr pc::Nanos kLongestHold = 250'000'000;

  // A key event from the window, with the frames presented so far and the machine time.
  void Key(uint8_t scancode, bool extended, bool down, uint64_t frames, pc::Nanos now);
  // Sends every event whose time has come into the keyboard controller.
  void Deliver(uint64_t frames, pc::Nanos now);
  // Events still held back.
  size_t Waiting() const { return waiting_.size(); }

 private:
  using KeyId = std::pair<uint8_t, bool>;
  struct Event {
    KeyId key;
    bool down;
  };
  struct Press {
    uint64_t frames;
    pc::Nanos time;
  };
  std::deque<Event> waiting_;
  std::map<KeyId, Press> down_;  // keys the machine has as down, with when they went down
};

}  // namespace host
