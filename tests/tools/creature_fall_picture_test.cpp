// The demo den's creatures drawn standing and at the end of their deaths, from the side, in
// level 1 as the demo data builds it: a dead creature is seen lying, lower and flatter than
// it stood. The creature's pixels are those that change when it is drawn into the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display_layer.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tools/demo/demo_levels.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/object_types.h"
#include "world/player/player.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

// Where the creature shows: the rows its pixels span, from the top.
struct Shown {
  int top = kHeight, bottom = -1, pixels = 0;
  int Rows() const { return bottom - top + 1; }
};

Shown Difference(const std::vector<uint8_t>& without, const std::vector<uint8_t>& with) {
  Shown s;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = static_cast<size_t>(y * kWidth + x);
      if (without[at] == with[at]) continue;
      s.top = std::min(s.top, y);
      s.bottom = std::max(s.bottom, y);
      ++s.pixels;
    }
  }
  return s;
}

struct Case {
  const char* what;
  int16_t object;
  int death;  // animation offset
  // Where the eye stands from the creature: to the side of the way it falls.
  int32_t eye_dx, eye_dz;
};

TEST(CreatureFallPicture, TheDensCreaturesLieDownWhenDead) {
  testsupport::LevelFixture fixture;
  std::vector<uint8_t> screen;
  testsupport::DrawInto(screen, kWidth, kHeight);
  ASSERT_EQ(fixture.Load(tools::demo::MakeDemoLevel(1).level), 1) << MessageBuffer;
  SeedDrawRandom(1);
  BuildWobbleTables();
  pc::AddPeriodicEvent(60, [] { ++TickCounter; });

  // Both face north; the gunman falls on his face (north), the beast on a side (east or
  // west).
  const Case cases[] = {{"gunman", 27, 15, -2600, 0},
                        {"beast", 13, 7, 0, -2600},
                        {"beast, other side", 13, 8, 0, -2600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Item* creature = nullptr;
    for (int n = 0; n < LevelItemCount; ++n) {
      if (Items[n].object_number == c.object) creature = &Items[n];
    }
    ASSERT_NE(creature, nullptr);
    // The others are put out of sight, so only this one changes the picture.
    for (int n = 0; n < LevelItemCount; ++n) {
      if (&Items[n] != PlayerItem) SetItemStatusField(Items[n], kItemInvisible);
    }
    const int32_t eye[3] = {creature->pos.x + c.eye_dx, creature->pos.y - 500,
                            creature->pos.z + c.eye_dz};
    const int32_t target[3] = {creature->pos.x, creature->pos.y - 300, creature->pos.z};
    const auto draw = [&] {
      LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0);
      Camera.pos = GameVector{eye[0], eye[1], eye[2], creature->room_number};
      S_BeginFrame();
      DrawRooms(creature->room_number);
      S_FlushFrame();
      return screen;
    };
    const std::vector<uint8_t> room = draw();
    SetItemStatusField(*creature, kItemInactive);
    const int16_t first = ObjectTypeTable[c.object].anim_index;
    creature->anim_number = first;
    creature->frame_number = Anims[first].first_frame;
    const Shown standing = Difference(room, draw());
    const Anim& death = Anims[first + c.death];
    creature->anim_number = static_cast<int16_t>(first + c.death);
    creature->frame_number = death.last_frame;
    const Shown dead = Difference(room, draw());

    ASSERT_GT(standing.pixels, 200) << "it stands in view";
    ASSERT_GT(dead.pixels, 0) << "its body is still there";
    EXPECT_LE(dead.Rows() * 3, standing.Rows() * 2) << "flatter on the screen";
    EXPECT_GT(dead.top, standing.top + standing.Rows() / 3) << "its top well down";
    EXPECT_NEAR(dead.bottom, standing.bottom, standing.Rows() / 8) << "on the same floor";
  }
}

}  // namespace
