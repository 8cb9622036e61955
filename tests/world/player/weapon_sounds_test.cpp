// The guns' sounds on a running sound driver: the click of an empty gun, the shot of a
// hand gun, and the hurt cry of a hit target that lives on.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/input.h"
#include "tests/world/sound_world.h"
#include "world/items.h"
#include "world/line_of_sight.h"
#include "world/player/player.h"
#include "world/player/weapons.h"
#include "world/sound_effects.h"

namespace {

using testsupport::SoundWorld;

constexpr int16_t kClick = 48, kPistolShot = 8, kWolfHurt = 20;
constexpr uint16_t kOne = 1 << kSampleAlternativeShift;

class WeaponSounds : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    Start({SampleInfo{0, 0x7FFF, 0, kPlayOneShot | kOne},
           SampleInfo{1, 0x7FFF, 0, kPlayOneShot | kOne},
           SampleInfo{2, 0x7FFF, 0, kPlayOneShot | kOne}},
          {{kClick, 0}, {kPistolShot, 1}, {kWolfHurt, 2}});
    PlayerItem->hit_points = 1000;
  }

  // The sample a sound of `effect` at `key` plays, -1 when none does.
  static int SampleAt(int effect, const void* key) {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == effect && slot.position.key == key) {
        return SampleOf(slot.voice);
      }
    }
    return -1;
  }
};

TEST_F(WeaponSounds, AnEmptyGunClicks) {
  Player.magnum_ammo.ammo = 0;
  const int16_t angles[2] = {0, 0};
  EXPECT_EQ(FireWeapon(kGunMagnums, nullptr, PlayerItem, angles), 0);
  EXPECT_EQ(SampleAt(kClick, &PlayerItem->pos), 0);
  EXPECT_EQ(SampleAt(kPistolShot, &PlayerItem->pos), -1);
}

TEST_F(WeaponSounds, AFiringHandGunSoundsItsShotAndFlashes) {
  Player.gun_type = Player.request_gun_type = kGunPistols;
  Player.gun_status = kGunReady;
  Player.left_arm.frame_number = Player.right_arm.frame_number = 4;
  InputFlags = kInputAction;
  GunControl();
  EXPECT_EQ(SampleAt(kPistolShot, &PlayerItem->pos), 1);
  EXPECT_EQ(SampleAt(kClick, &PlayerItem->pos), -1);
  EXPECT_EQ(Player.left_arm.flash, 3);
  EXPECT_EQ(Player.right_arm.flash, 3);
  EXPECT_EQ(Player.pistol_ammo.misses, 2);
}

TEST_F(WeaponSounds, AHitTargetCriesOutOnlyWhileItLives) {
  struct Case {
    int16_t object, hit_points;
    int sample;
  };
  const Case cases[] = {{7, 6, 2}, {7, 1, -1}, {9, 6, -1}};
  // Each its own item: a sound follows its source's address.
  Item victims[std::size(cases)] = {};
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(n);
    Item& victim = victims[n];
    victim.object_number = c.object;
    victim.hit_points = c.hit_points;
    victim.room_number = kDryRoom;
    victim.pos = Near(0, 0, 1024);
    const GameVector point{victim.pos.x, victim.pos.y - 300, victim.pos.z - 100, kDryRoom};
    HitTarget(&victim, &point, 1);
    EXPECT_EQ(SampleAt(kWolfHurt, &victim.pos), c.sample);
  }
}

}  // namespace
