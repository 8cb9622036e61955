/*
 * Checks how host settings are read from environment-style variables, without touching the
 * process's real environment. Each test builds a map of variables, passes it through one helper to
 * host::ReadHostSettings, and looks at the optional result and the error text. Accepted input must
 * give a value with the expected fields; malformed input must give no value and an error that
 * starts with the variable's name.
 */
#include "host/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The lookup hands back nullptr for a name absent from the map, so an unset variable stays
// distinct from one set to an empty string. The pointers it returns point into the map's own
// strings, so they hold only while vars lives.
std::optional<host::HostSettings> Read(const std::map<std::string, std::string>& vars,
                                       std::string& error) {
  return host::ReadHostSettings(
      [&](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
      },
      error);
}

TEST(HostSettings, KindComesFromKrelHostOrTheDisplay) {
  struct Case {
    std::map<std::string, std::string> vars;
    host::HostKind kind;
    bool given;
  };
  // An empty DISPLAY counts as no display, and KREL_HOST wins over a display that is present. The
  // last field is true only where KREL_HOST made the choice.
  const Case cases[] = {
      {{}, host::HostKind::Headless, false},
      {{{"DISPLAY", ":0"}}, host::HostKind::Window, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, host::HostKind::Window, false},
      {{{"DISPLAY", ""}}, host::HostKind::Headless, false},
      {{{"DISPLAY", ":0"}, {"KREL_HOST", "headless"}}, host::HostKind::Headless, true},
      {{{"KREL_HOST", "window"}}, host::HostKind::Window, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto s = Read(c.vars, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->kindGiven, c.given);
  }
}

TEST(HostSettings, ReadsDrivesFilesAndLimits) {
  std::string error;
  const auto s = Read({{"KREL_DRIVE_D", "/data/cd"},
                       {"KREL_DRIVE_Z", "/z"},
                       {"KREL_DRIVE_A", "/floppy"},  // not a drive the host maps
                       {"KREL_CWD", "/game"},
                       {"KREL_INPUT", "in.txt"},
                       {"KREL_CAPTURE", "shots"},
                       {"KREL_CAPTURE_FRAMES", "30,1,600"},
                       {"KREL_WAV", "out.wav"},
                       {"KREL_CD", "music"},
                       {"KREL_RUN_LIMIT_MS", "5000"}},
                      error);
  ASSERT_TRUE(s) << error;
  // Three drive variables go in and two drives come out: A is passed over without failing the
  // read.
  ASSERT_EQ(s->drives.size(), 2u);
  EXPECT_EQ(s->drives[0].first, 'D');
  EXPECT_EQ(s->drives[0].second, "/data/cd");
  EXPECT_EQ(s->drives[1].first, 'Z');
  EXPECT_EQ(s->currentDirectory, "/game");
  EXPECT_EQ(s->inputScript, "in.txt");
  EXPECT_EQ(s->captureFolder, "shots");
  EXPECT_EQ(s->wav, "out.wav");
  EXPECT_EQ(s->cdFolder, "music");
  EXPECT_EQ(s->runLimitMs, 5000u);
  // The list was given as 30,1,600, so the frames need not be in ascending order.
  for (uint64_t frame : {1, 30, 600}) EXPECT_TRUE(s->capture.Wants(frame)) << frame;
  for (uint64_t frame : {2, 29, 601}) EXPECT_FALSE(s->capture.Wants(frame)) << frame;
}

// With every:25 the multiples of 25 are wanted, so 25 and 50 are but their neighbours 24 and 51
// are not.
TEST(HostSettings, PeriodicCapturePlan) {
  std::string error;
  const auto s = Read({{"KREL_CAPTURE", "shots"}, {"KREL_CAPTURE_FRAMES", "every:25"}}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->capture.Wants(24));
  EXPECT_TRUE(s->capture.Wants(25));
  EXPECT_TRUE(s->capture.Wants(50));
  EXPECT_FALSE(s->capture.Wants(51));
}

TEST(HostSettings, BoardsOnTheBus) {
  struct Case {
    const char* value;
    std::vector<int32_t> boards;
  } cases[] = {{"none", {}}, {"pcx2", {0x46}}, {"pcx1,midas3,pcx2", {0x2A, 0x1F, 0x46}}};
  // Boards keep the order they are written in: pcx1,midas3,pcx2 gives 0x2A, 0x1F, 0x46, not a
  // sorted list.
  for (const Case& c : cases) {
    std::string error;
    const auto s = Read({{"KREL_PCI", c.value}}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->pciBoards, c.boards) << c.value;
  }
  std::string error;
  // An unset KREL_PCI leaves the optional empty, whereas "none" gives a list that is present with
  // no boards in it.
  EXPECT_FALSE(Read({}, error)->pciBoards.has_value());
}

TEST(HostSettings, MalformedValuesAreRefusedByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"KREL_HOST", "tty"},
      {"KREL_CAPTURE_FRAMES", "every:60"},  // well formed, but KREL_CAPTURE is not set
      {"KREL_CAPTURE_FRAMES", "every:0"},
      {"KREL_CAPTURE_FRAMES", "1,,2"},
      {"KREL_CAPTURE_FRAMES", "0"},
      {"KREL_CAPTURE_FRAMES", "ten"},
      {"KREL_RUN_LIMIT_MS", "5s"},
      {"KREL_RUN_LIMIT_MS", "-1"},
      {"KREL_RUN_LIMIT_MS", "99999999999999999999"},
      {"KREL_PCI", "pcx3"},
      {"KREL_PCI", "pcx1,"},
      {"KREL_PCI", "none,pcx2"},
  };
  for (const auto& [name, value] : cases) {
    std::string error;
    EXPECT_FALSE(Read({{name, value}}, error)) << name << "=" << value;
    EXPECT_TRUE(error.starts_with(name)) << error;
  }
}

}  // namespace
