// The traps' and scenery's sounds on a running sound driver, each heard at the thing that
// makes it: the sword landing, a dart's puff, the embers, a flame (and its stop), the
// lightning, a breakable object's blasts and the rumble's two shakes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/game_system.h"
#include "tests/world/sound_world.h"
#include "tests/world/traps/trap_level.h"
#include "tools/object_figures.h"
#include "tools/trap_figures.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/scenery.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"

namespace {

using testsupport::SoundWorld;
using testsupport::TrapLevel;

// The numbers by which the checks ask for a sound; SetUp ties them to sample infos by their order
// in its own list.
constexpr int kLightning = 98, kSwordLands = 103, kBlast = 104, kRumble = 147, kJolt = 70,
              kEmbers = 149, kFlame = 150, kDart = 151;
constexpr uint16_t kOne = 1 << kSampleAlternativeShift;

// The items the level edit places, by their number as the loader numbers them.
struct Placed {
  int16_t sword, darts, embers, flames, lightning, pot, rumble;
};
// A global, because AddTraps is handed over as a plain function and has no fixture to write to;
// each SetUp fills it again.
Placed placed;

// Around the listener in the middle of the dry room (square 5, 5).
void AddTraps(tools::LevelDescription& l) {
  // A figure with a mesh of one unit, for objects whose control is all that matters here.
  const auto still = [&](int16_t object) {
    tools::AddStateFigure(l, tools::StillFigure(object, tools::SlabMesh({0, 0, 0}, {1, 1, 1}, 0)));
  };
  tools::AddStateFigure(l, tools::FallingSwordFigure(kFallingSwordObject));
  tools::AddStateFigure(l, tools::DartEmitterFigure(kDartEmitterObject));
  tools::AddStateFigure(l, tools::DartFigure(kDartObject));
  tools::AddStateFigure(l, tools::LightningFigure(kLightningObject, 1));
  still(kEmberEmitterObject);
  still(kFlameEmitterObject);
  still(kBreakableObject);
  still(kRumbleObject);
  // Four copies of the level's first sprite are enough, as the tests look at which effects exist
  // and not at what they show.
  const std::vector<SpriteTexture> sprites(4, l.sprite_textures[0]);
  tools::AddSpriteRun(l, kDartPuffObject, sprites);
  tools::AddSpriteRun(l, kFlameObject, sprites);
  tools::AddSpriteRun(l, kEmberObject, sprites);
  placed.sword = TrapLevel::AddItem(l, kFallingSwordObject, 4, 4, -1024);
  placed.darts = TrapLevel::AddItem(l, kDartEmitterObject, 6, 4, 0, 16384);
  placed.embers = TrapLevel::AddItem(l, kEmberEmitterObject, 4, 6, -1024);
  placed.flames = TrapLevel::AddItem(l, kFlameEmitterObject, 6, 6);
  placed.lightning = TrapLevel::AddItem(l, kLightningObject, 3, 5, -2048);
  placed.pot = TrapLevel::AddItem(l, kBreakableObject, 7, 5);
  placed.rumble = TrapLevel::AddItem(l, kRumbleObject, 5, 3);
}

class TrapSounds : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    // The position in this list is the index of the effect's sample info, so the two vectors below
    // must be filled in the same order.
    const int effects[] = {kLightning, kSwordLands, kBlast, kRumble, kJolt, kEmbers, kFlame, kDart};
    std::vector<SampleInfo> infos;
    std::vector<std::pair<int, int16_t>> map;
    for (size_t n = 0; n < std::size(effects); ++n) {
      // There may be more effects than samples, so the sample numbers wrap round. Two effects can
      // then share a sample, which is why Playing compares effect numbers.
      infos.push_back(SampleInfo{static_cast<int16_t>(n % kSamples), 0x7FFF, 0, kPlayOneShot | kOne});
      map.emplace_back(effects[n], static_cast<int16_t>(n));
    }
    Start(infos, map, {}, AddTraps);
    PlayerItem->hit_points = 1000;
  }
  // Whether effect `effect` plays at `key` (null: with no position).
  static bool Playing(int effect, const void* key) {
    // A slot must be in use, belong to the effect and carry this very address as its key, and its
    // voice must have a sample in the driver. A slot by itself would not show that anything is
    // heard, and another thing at the same coordinates would not match.
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == effect && slot.position.key == key &&
          SampleOf(slot.voice) >= 0) {
        return true;
      }
    }
    return false;
  }
  static int16_t Only(int16_t object) {
    const std::vector<int16_t> found = TrapLevel::EffectsOf(object);
    // Gives -1 for none and also for several, so the callers' check for a number of at least 0
    // fails in both cases.
    return found.size() == 1 ? found[0] : int16_t{-1};
  }
};

TEST_F(TrapSounds, TheSwordSoundsWhereItLands) {
  Item& sword = Items[placed.sword];
  TrapLevel::Start(placed.sword);
  // Set falling by hand 10 above its floor, so a single call lands it without the player having to
  // stand beneath.
  sword.status |= kStatusGravity;
  sword.floor = 0;
  sword.pos.y = -10;
  EXPECT_FALSE(Playing(kSwordLands, &sword.pos));
  FallingSwordControl(placed.sword);
  ASSERT_EQ(sword.pos.y, 10) << "landed";
  EXPECT_TRUE(Playing(kSwordLands, &sword.pos));
}

TEST_F(TrapSounds, ADartSoundsAtItsPuff) {
  TrapLevel::Trigger(placed.darts, true);
  TrapLevel::Start(placed.darts);
  // Two calls, as the emitter does not fire on the first.
  TrapLevel::Control(placed.darts, 2);
  const int16_t puff = Only(kDartPuffObject);
  ASSERT_GE(puff, 0);
  EXPECT_TRUE(Playing(kDart, &Effects[puff].pos));
}

TEST_F(TrapSounds, EmbersSoundAtTheirEmitter) {
  // The ember emitter is started without its trigger: it works as soon as its control runs.
  TrapLevel::Start(placed.embers);
  TrapLevel::Control(placed.embers);
  ASSERT_EQ(TrapLevel::CountEffects(kEmberObject), 1);
  EXPECT_TRUE(Playing(kEmbers, &Items[placed.embers].pos));
}

TEST_F(TrapSounds, AFlameSoundsWhereItBurnsAndStopsWithItsEmitter) {
  TrapLevel::Trigger(placed.flames, true);
  TrapLevel::Start(placed.flames);
  TrapLevel::Control(placed.flames);
  const int16_t flame = Only(kFlameObject);
  ASSERT_GE(flame, 0);
  // The emitter just makes the flame; the flame's own control is what sounds, so it is called here
  // directly.
  FlameControl(flame);
  EXPECT_TRUE(Playing(kFlame, &Effects[flame].pos));
  TrapLevel::Trigger(placed.flames, false);
  TrapLevel::Control(placed.flames);
  // The flame is gone by now, but its slot in the pool still has the same address, so it still
  // serves as the key to look for.
  EXPECT_FALSE(Playing(kFlame, &Effects[flame].pos));
}

TEST_F(TrapSounds, LightningSoundsAtItsEmitterAsABoltStartsAndEnds) {
  Item& emitter = Items[placed.lightning];
  TrapLevel::Trigger(placed.lightning, true);
  TrapLevel::Start(placed.lightning);
  TrapLevel::Control(placed.lightning);
  ASSERT_EQ(static_cast<LightningData*>(emitter.data)->on, 1);
  EXPECT_TRUE(Playing(kLightning, &emitter.pos));
  // Silences the sound of the start and clears the slots, so the check after the bolt has ended
  // can't be met by the old sound.
  StopAllSamples();
  mn_reset_sound_effects();
  // Twenty calls take the bolt through its end; the check of `on` below confirms it.
  TrapLevel::Control(placed.lightning, 20);
  ASSERT_EQ(static_cast<LightningData*>(emitter.data)->on, 0);
  EXPECT_TRUE(Playing(kLightning, &emitter.pos));
}

TEST_F(TrapSounds, ABreakableObjectSoundsAtEachBlast) {
  // At 0 hit points the object is broken, and its first blast comes with the first control call.
  Items[placed.pot].hit_points = 0;
  TrapLevel::Start(placed.pot);
  TrapLevel::Control(placed.pot);
  const int16_t blast = Only(kExplosionObject);
  ASSERT_GE(blast, 0);
  EXPECT_TRUE(Playing(kBlast, &Effects[blast].pos));
}

TEST_F(TrapSounds, TheRumbleShakesWithOneSoundAndJoltsWithAnother) {
  TrapLevel::Trigger(placed.rumble, true);
  TrapLevel::Start(placed.rumble);
  // A drawing number below 256 shakes; otherwise a game number below 1024 jolts.
  int32_t shake = 1, jolt = 1;
  // Gives the first drawing number after a seed; the two loops below try seeds upward until one
  // shakes and one does not.
  const auto draw_after = [](int32_t seed) {
    SeedDrawRandom(seed);
    return NextDrawRandom();
  };
  while (draw_after(shake) >= 256) ++shake;
  while (draw_after(jolt) < 256) ++jolt;
  // The game number is below 1024 in both cases. In the shaking case a jolt would therefore sound
  // as well if the control went on to the game draw, and the check for silence would catch it.
  int32_t low = 1;
  while (TrapLevel::Draws(low, 1)[0] >= 1024) ++low;
  const struct {
    int32_t draw_seed;
    int sound, silent;
  } cases[] = {{shake, kRumble, kJolt}, {jolt, kJolt, kRumble}};
  for (const auto& c : cases) {
    StopAllSamples();
    mn_reset_sound_effects();
    SeedDrawRandom(c.draw_seed);
    SeedControlRandom(low);
    TrapLevel::Control(placed.rumble);
    // The rumble has no place of its own, so its sounds are looked up with a null key.
    EXPECT_TRUE(Playing(c.sound, nullptr)) << c.sound;
    EXPECT_FALSE(Playing(c.silent, nullptr)) << c.silent;
  }
}

}  // namespace
