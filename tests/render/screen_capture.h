// What the 2D screen routines handed on: the sort-list entries of a frame in the order
// they were added, and the board routines' calls while a board is pretended to run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screentest {

struct Primitive {
  int32_t key;
  std::vector<int16_t> words;  // kind first
  friend bool operator==(const Primitive&, const Primitive&) = default;
};

// Line, darkening polygon and sprite entries as written; other kinds end the list.
std::vector<Primitive> Primitives();

// Installs recorders for the board's sprite, line and box routines and sets BoardActive;
// the destructor takes them away again.
class FakeBoard {
 public:
  FakeBoard();
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  // "sprite x0 y0 x1 y1 depth sprite shade", "line ...", "box ...", "fade".
  static std::vector<std::string> calls;
};

}  // namespace screentest
