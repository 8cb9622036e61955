/*
 * Turns what the 2D screen routines produced into values a test can compare. Primitives reads the
 * sort list and copies each entry's words, while FakeBoard puts recording routines in the board's
 * hooks, which write each call as a line of text. The recorded calls are static, so only one
 * FakeBoard should exist at a time.
 */
#include "tests/render/screen_capture.h"

#include <initializer_list>

#include "display/display_layer.h"
#include "render/sort_list.h"

namespace screentest {

std::vector<std::string> FakeBoard::calls;

namespace {

void Note(const char* name, std::initializer_list<int32_t> args) {
  std::string s = name;
  for (int32_t a : args) s += " " + std::to_string(a);
  FakeBoard::calls.push_back(s);
}

}  // namespace

std::vector<Primitive> Primitives() {
  std::vector<Primitive> out;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    int words = 0;
    switch (p[0]) {
      case kPrimLine:
        words = 6;
        break;
      case kPrimDarken:
        // Word 2 is the number of points, two words each: four corners make 3 + 2 * 4 = 11.
        words = 3 + 2 * p[2];
        break;
      case kPrimSprite:
        words = 7;
        break;
      default:
        // The length of other kinds is not worked out here, so copying stops.
        return out;
    }
    out.push_back(Primitive{SortList[i].key, std::vector<int16_t>(p, p + words)});
  }
  return out;
}

FakeBoard::FakeBoard() {
  // Drops calls recorded by an earlier board.
  calls.clear();
  BoardActive = 1;
  BoardDrawSprite = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                       int32_t sprite, int32_t shade) {
    Note("sprite", {x0, y0, x1, y1, depth, sprite, shade});
  };
  BoardDrawLine = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                     int32_t colour) {
    Note("line", {x0, y0, x1, y1, depth, colour});
  };
  BoardDrawBox = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour) {
    Note("box", {x0, y0, x1, y1, depth, colour});
  };
  FadeOutBoard = [] { Note("fade", {}); };
}

FakeBoard::~FakeBoard() {
  BoardActive = 0;
  BoardDrawSprite = nullptr;
  BoardDrawLine = nullptr;
  BoardDrawBox = nullptr;
  FadeOutBoard = nullptr;
}

}  // namespace screentest
