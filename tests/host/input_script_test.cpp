/*
 * Tests the text script that feeds keyboard and joystick input to the emulated PC, first its
 * parsing and then its playback. The parsing tests give ParseInputScript a whole script and
 * compare either the resulting events or the start of the error string it fills in. The playback
 * test moves parsed events into an InputScriptPlayer and observes them only through the machine's
 * I/O ports, so the machine must be installed first.
 */
#include "host/input_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/game_port.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

using Kind = host::InputEvent::Kind;

TEST(InputScript, ParsesEveryKindOfLine) {
  std::string error;
  const auto events = host::ParseInputScript(
      "# start\n"
      "\n"
      "0 down Esc\n"
      "10 up esc   # names ignore case\n"
      "10\tdown\tRightCtrl\r\n"
      "250 joy -32768 32767 15\n"
      "300 nojoy\n"
      "300 down F1",
      error);
  ASSERT_TRUE(events) << error;
  ASSERT_EQ(events->size(), 6u);
  struct Expect {
    uint64_t time;
    Kind kind;
    uint8_t scancode;
    bool extended;
  };
  // Events sharing a time, here 10 and 300, must stay in script order. RightCtrl has the same
  // scancode as the left key, 0x1D, so only the extended flag tells them apart.
  const Expect expected[] = {
      {0, Kind::KeyDown, 0x01, false},   {10, Kind::KeyUp, 0x01, false},
      {10, Kind::KeyDown, 0x1D, true},   {250, Kind::Joystick, 0, false},
      {300, Kind::NoJoystick, 0, false}, {300, Kind::KeyDown, 0x3B, false},
  };
  for (size_t i = 0; i < 6; ++i) {
    const host::InputEvent& e = (*events)[i];
    EXPECT_EQ(e.timeMs, expected[i].time) << i;
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    if (e.key) {
      EXPECT_EQ(e.key->scancode, expected[i].scancode) << i;
      EXPECT_EQ(e.key->extended, expected[i].extended) << i;
    }
  }
  EXPECT_EQ((*events)[3].x, -32768);
  EXPECT_EQ((*events)[3].y, 32767);
  EXPECT_EQ((*events)[3].buttons, 15);
}

TEST(InputScript, RejectsMalformedLinesNamingLineAndReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"10 down Foo", "line 1: unknown key name 'Foo'"},
      {"# c\nx down A", "line 2: 'x' is not a time in milliseconds"},
      {"-5 down A", "line 1: '-5' is not a time in milliseconds"},
      {"10 down", "line 1: expected '<time> down <key>'"},
      {"10 up A B", "line 1: expected '<time> up <key>'"},
      {"10 press A", "line 1: expected 'down', 'up', 'joy' or 'nojoy' after the time"},
      {"10", "line 1: expected 'down', 'up', 'joy' or 'nojoy' after the time"},
      {"10 nojoy 1", "line 1: expected 'down', 'up', 'joy' or 'nojoy' after the time"},
      {"10 joy 0 0", "line 1: expected '<time> joy <x> <y> <buttons>'"},
      {"10 joy 40000 0 0", "line 1: expected '<time> joy <x> <y> <buttons>'"},
      {"10 joy 0 0 16", "line 1: expected '<time> joy <x> <y> <buttons>'"},
      {"20 down A\n10 up A", "line 2: time 10 is earlier than the line before"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::ParseInputScript(c.text, error)) << c.text;
    // Only the start is compared, so a message may continue after the expected text.
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << " gave: " << error;
  }
}

// A binary file given by mistake: what the refusal quotes reaches the terminal escaped, and
// a long word only in part.
TEST(InputScript, RefusalsQuoteBytesThatCannotBePrintedEscapedAndLongWordsCut) {
  using namespace std::string_literals;
  // Forty characters is the longest word quoted whole: 40 sevens plus x is cut and marked with
  // dots after the quote, while 39 plus x appears complete.
  const std::string forty(40, '7');
  struct Case {
    std::string text;
    std::string error;
  };
  // The s suffix keeps the embedded zero bytes, which a plain C string would end at. A backslash
  // is itself escaped, as \x5c, so it can't be mistaken for the start of an escape.
  const Case cases[] = {
      {"\x7f\x45LF\x02\x01\x01\0\0 x"s,
       "line 1: '\\x7fELF\\x02\\x01\\x01\\x00\\x00' is not a time in milliseconds"},
      {"10 down \x1b[2J\xc3\xa9\\", "line 1: unknown key name '\\x1b[2J\\xc3\\xa9\\x5c'"},
      {forty + "x down A", "line 1: '" + forty + "'... is not a time in milliseconds"},
      {forty.substr(1) + "x down A", "line 1: '" + forty.substr(1) + "x' is not a time"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::ParseInputScript(c.text, error)) << c.error;
    EXPECT_TRUE(error.starts_with(c.error)) << error;
  }
}

TEST(InputScript, PlayerSendsDueEventsOnce) {
  pc::InstallMachine();
  pc::OutPort(0x21, 0x02);  // hold the keyboard interrupt off so the bytes stay readable
  std::string error;
  auto events = host::ParseInputScript(
      "5 down Up\n"
      "5 joy 0 0 2\n"
      "9 up Up\n"
      "20 nojoy\n",
      error);
  ASSERT_TRUE(events) << error;
  host::InputScriptPlayer player(std::move(*events));
  // Bit 0 of status port 0x64 says a byte is waiting, and reading port 0x60 takes it, so each call
  // returns only what arrived since the last.
  auto drain = [] {
    std::vector<uint8_t> bytes;
    while (pc::InPort(0x64) & 0x01) bytes.push_back(pc::InPort(0x60));
    return bytes;
  };
  player.PlayUntil(4);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(pc::InPort(0x201), 0xFF);  // no joystick yet
  player.PlayUntil(5);
  // Up is an extended key: prefix 0xE0, then 0x48 for the press, or 0xC8 (0x48 with bit 7 set) for
  // the release.
  EXPECT_EQ(drain(), (std::vector<uint8_t>{0xE0, 0x48}));
  // Buttons occupy the high four bits and read 0 when pressed, so mask 2 gives binary 1101.
  EXPECT_EQ(pc::InPort(0x201) >> 4, 0x0D);  // button 2 down
  player.PlayUntil(19);
  // Repeating the same time must send nothing more, or the release would show up twice in the
  // drain.
  player.PlayUntil(19);
  EXPECT_EQ(drain(), (std::vector<uint8_t>{0xE0, 0xC8}));
  player.PlayUntil(100);
  EXPECT_EQ(pc::InPort(0x201), 0xFF);
}

}  // namespace
