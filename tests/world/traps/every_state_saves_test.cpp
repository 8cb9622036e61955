// Every state the game puts the player, a creature or a trap into writes a save the game
// takes back: each hit reaction, a lightning flinch of every direction it draws, the crush
// of the hammer, a fall, a scene of the alternate body, a creature attacking, fleeing,
// falling, dying and in its other form, a hammer in each of its states, a bolt shown. Each
// case is reached through the routines that reach it in play, saved, and loaded over a fresh
// copy of the level; what the save keeps comes back as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "tests/world/traps/trap_level.h"
#include "tools/creature_figure.h"
#include "tools/object_figures.h"
#include "world/collision.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_slots.h"
#include "world/item_collision.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/pickups.h"
#include "world/player/player.h"
#include "world/player/player_image.h"
#include "world/player/player_states.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using testsupport::TrapLevel;

constexpr int16_t kAlternateBody = 5;
constexpr int16_t kGunman = 27;
constexpr int16_t kSmallLand = 16, kSmallWater = 17;
// These two are positions in the gunman's animation list below, counted from zero. They have to
// move with that list: position 4 holds the entry whose state is 7 and position 6 the entry whose
// state is 5.
constexpr int kGunmanShootAnim = 4, kGunmanDeathAnim = 6;
constexpr int16_t kGunmanShoot = 7, kGunmanAim = 4, kGunmanDeath = 5;

tools::CreatureFigure GunmanFigure() {
  return tools::KindFigure(kGunman, 1,
                           {{1}, {2, 15}, {3, 40}, {4}, {7, 0, 4, 3}, {6}, {5, 0, 8, -1, true}});
}

// A draw of the control generator that makes the lightning's flinch `direction`.
int32_t SeedForFlinch(int direction) {
  // The search has no upper limit, so a direction outside 1 to kLastHitDirection would never
  // return. With five directions the formula gives 1 for draws 0 to 8191, but 5 only for the
  // single draw 32767, so that seed takes the longest to find.
  for (int32_t seed = 0;; ++seed) {
    // The draw that is tested uses up the generator's first number, so a caller has to seed again
    // with the result before the flinch draws.
    SeedControlRandom(seed);
    if (1 + NextControlRandom() * (kLastHitDirection - 1) / 32767 == direction) return seed;
  }
}

// The cases reach into the fixture from their own routines, so all of it is open.
class EveryStateSaves : public testing::Test {
 public:
  // A bolt leaves the map flipped; tests that follow in the same process start unflipped.
  void TearDown() override {
    FlipStatus = 0;
    for (int32_t& flags : FlipGroupFlags) flags = 0;
  }
  void Load() {
    // The old level goes before the new one is built. Assigning straight away would construct the
    // new level first and run the old one's destructor after it, while both work on the same
    // global tables.
    level_.reset();
    level_ = std::make_unique<TrapLevel>();
    FlipStatus = 0;
    for (int32_t& flags : FlipGroupFlags) flags = 0;
    // Each load adds the same figures and items in the same order, so an item keeps its number
    // across the two loads of a case. The restored save and the stored item numbers both count on
    // that.
    ASSERT_TRUE(level_->Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::HammerFigure(kHammerObject));
      tools::AddStateFigure(level, tools::HammerFigure(kHammerHeadObject));
      tools::AddStateFigure(level, tools::LightningFigure(kLightningObject, 2));
      tools::TwoStateFigure body;
      body.object = kAlternateBody;
      body.mesh = tools::SlabMesh({-50, -500, -50}, {50, 0, 50}, 40);
      tools::AddTwoStateFigure(level, body);
      tools::AddCreatureFigure(level, GunmanFigure());
      tools::AddCreatureFigure(level, tools::KindFigure(kSmallLand, 1, {{1}, {2, 10}}));
      // Nothing is placed in the water form; its figure is here because one case turns the land
      // creature into it.
      tools::AddCreatureFigure(level, tools::KindFigure(kSmallWater, 1, {{1}, {2, 10}}));
      hammer_ = TrapLevel::AddItem(level, kHammerObject, 4, 2);
      emitter_ = TrapLevel::AddItem(level, kLightningObject, 2, 1, -500);
      gunman_ = TrapLevel::AddItem(level, kGunman, 6, 6);
      amphibian_ = TrapLevel::AddItem(level, kSmallLand, 7, 3);
    }));
    FlipStatus = 0;
    // Runs on each load, the one before a restore included, because waking a creature needs a slot
    // to give it.
    SetupCreatureSlots();
  }
  Item& player() const { return level_->player(); }
  Item& gunman() const { return Items[gunman_]; }
  Item& hammer() const { return Items[hammer_]; }
  // The cases that follow read the creature's slot without checking it for null, so waking has to
  // succeed: UnpauseBaddie must answer 1.
  void WakeGunman() const {
    ActivateItem(gunman_);
    SetItemStatusField(gunman(), kItemActive);
    ASSERT_EQ(UnpauseBaddie(gunman_, 1), 1);
  }
  // Stops on the first frame that shows the state. The limit of 200 frames ends the loop for a
  // hammer that does not get there, and the case's own check then fails.
  void RunHammerTo(int16_t state) const {
    TrapLevel::Trigger(hammer_, true);
    TrapLevel::Start(hammer_);
    for (int f = 0; f < 200 && hammer().current_anim_state != state; ++f) {
      TrapLevel::Control(hammer_);
    }
  }
  // A bolt that strikes the player: the emitter's first triggered frame.
  void Zap() const {
    TrapLevel::Trigger(emitter_, true);
    TrapLevel::Start(emitter_);
    TrapLevel::Control(emitter_);
  }
  // Needs a bolt that struck first, as the emitter's collision leaves an unstruck player alone.
  // Seeding just before the call makes the wanted direction the first number drawn.
  void Flinch(int direction) const {
    SeedControlRandom(SeedForFlinch(direction));
    CollisionRecord coll = TrapLevel::PlayerRecord();
    LightningEmitterCollision(emitter_, &player(), &coll);
  }
  // The offset is in world axes from the player's position. The player starts facing +z, so a
  // source at dz -1000 lies behind and one at dx 1000 to the right.
  void HitFrom(int32_t dx, int32_t dz) const {
    Position3D source = player().pos;
    source.x += dx;
    source.z += dz;
    Player.hit_effect_source = &source;
    Player.hit_effect_count = 1;
    CollisionRecord coll = TrapLevel::PlayerRecord();
    PlayerHitReaction(&player(), &coll);
    // The source lives in this call's own frame, so the pointer is dropped before returning; left
    // set, it would point at memory that is gone.
    Player.hit_effect_source = nullptr;
  }

  // What a save keeps of every level item, by its object's save groups, and the player's
  // record and the map.
  static std::string Kept() {
    std::string out;
    char line[256];
    for (int i = 0; i < LevelItemCount; ++i) {
      const Item& t = Items[i];
      // The groups come from the item's present object number, so a creature in its other form is
      // read by that form's groups.
      const uint16_t groups = ObjectTypeTable[t.object_number].flags;
      out += std::to_string(i) + ":";
      if (groups & kObjectSavePosition) {
        std::snprintf(line, sizeof line, " %d %d %d %u %u %u r%d s%d f%d", t.pos.x, t.pos.y,
                      t.pos.z, t.pos.x_rot, t.pos.y_rot, t.pos.z_rot, t.room_number, t.speed,
                      t.fall_speed);
        out += line;
      }
      if (groups & kObjectSaveAnim) {
        std::snprintf(line, sizeof line, " st%d/%d/%d a%d:%d", t.current_anim_state,
                      t.goal_anim_state, t.required_anim_state, t.anim_number, t.frame_number);
        out += line;
      }
      if (groups & kObjectSaveHitPoints) out += " hp" + std::to_string(t.hit_points);
      if (groups & kObjectSaveFlags) {
        // A killed item gives one fixed mark in place of its status, so leftover status bits of a
        // dead item do not count as a difference. For the others only the listed bits are
        // compared.
        const unsigned status = t.flags & kItemKilled
                                    ? 0xdead
                                    : t.status & (kStatusActive | kStatusFieldMask |
                                                  kStatusGravity | kStatusCollidable);
        std::snprintf(line, sizeof line, " fl%x t%d s%x", t.flags & 0xff00, t.timer, status);
        out += line;
        // An item with no slot adds nothing here, so a slot lost or gained in loading changes the
        // text as surely as a wrong value does.
        if (const CreatureSlot* slot = CreatureSlotOf(&t)) {
          std::snprintf(line, sizeof line, " ai%d/%d/%d/%u/%u", slot->head_rotation,
                        slot->neck_rotation, slot->maximum_turn, slot->flags, slot->mood);
          out += line;
        }
      }
      out += "\n";
    }
    // The player is compared in encoded form, which leaves out whatever the encoding does not
    // carry.
    const PlayerImage image = EncodePlayerData(Player);
    for (const uint8_t byte : image) {
      std::snprintf(line, sizeof line, "%02x", byte);
      out += line;
    }
    return out + " flip " + std::to_string(FlipStatus);
  }

  std::unique_ptr<TrapLevel> level_;
  int16_t hammer_ = 0, emitter_ = 0, gunman_ = 0, amphibian_ = 0;
};

// Each case is brought about on a fresh level, described as text, saved, and restored over a
// second fresh level, whose text must then match. The second load puts the items back at their
// starting values, so a field the restore misses shows up.
TEST_F(EveryStateSaves, AndLoadsBack) {
  struct Case {
    const char* what;
    std::function<void(EveryStateSaves&)> reach;
    // Guards against a case that passes without having reached its state, since an untouched level
    // would also save and load back.
    std::function<bool(EveryStateSaves&)> reached;
  };
  using T = EveryStateSaves;
  const auto hit = [](const char* what, int32_t dx, int32_t dz, int16_t side) {
    // Captures by value, because the routine runs long after the helper's arguments are gone.
    return Case{what, [=](T& t) { t.HitFrom(dx, dz); },
                [=](T&) { return Player.hit_direction == side && Player.hit_frame == 1; }};
  };
  const auto flinch = [](const char* what, int direction) {
    return Case{what,
                [=](T& t) {
                  t.Zap();
                  t.Flinch(direction);
                },
                [=](T&) { return Player.hit_direction == direction; }};
  };
  const Case cases[] = {
      hit("hit from behind", 0, -1000, 0),
      hit("hit from the right", 1000, 0, 1),
      hit("hit from ahead", 0, 1000, 2),
      hit("hit from the left", -1000, 0, 3),
      flinch("lightning flinch 1", 1),
      flinch("lightning flinch 2", 2),
      flinch("lightning flinch 3", 3),
      flinch("lightning flinch 4", 4),
      flinch("lightning flinch 5", 5),
      {"flinched the longest",
       [](T& t) {
         t.Zap();
         // Forty flinches overshoot the highest frame, so the count is held at its limit. The
         // direction runs 1, 2, 3, 4, 5, 1 and so on, which shows that changing it does not start
         // the count again.
         for (int f = 0; f < 40; ++f) t.Flinch(1 + f % kLastHitDirection);
       },
       [](T&) { return Player.hit_frame == kMaxHitFrame; }},
      {"crushed by the hammer",
       [](T& t) {
         t.player().pos.x = t.hammer().pos.x;
         // Three squares of 1024 ahead of the hammer, in the middle of the square it strikes.
         t.player().pos.z = t.hammer().pos.z + 3072;
         t.RunHammerTo(3);
       },
       [](T& t) {
         return t.player().hit_points == -1 && t.player().current_anim_state == kStateSpecialDeath;
       }},
      {"falling",
       [](T& t) {
         // Up is negative y, so this lifts the player 2048 off the floor; the four frames let the
         // fall gather speed.
         t.player().pos.y -= 2048;
         t.level_->Frames(4, 0);
       },
       [](T& t) { return (t.player().status & kStatusGravity) && t.player().fall_speed > 0; }},
      {"in a scene of the alternate body",
       [](T& t) {
         // The player then runs an animation that belongs to another object, so the saved number
         // lies in that object's run of animations and has to come back unchanged.
         SetAlternateBodyAnim(&t.player(), 2);
         t.player().current_anim_state = t.player().goal_anim_state = kStatePickUp;
       },
       [](T& t) {
         return t.player().anim_number == ObjectTypeTable[kAlternateBody].anim_index + 2;
       }},
      {"a creature mid-attack",
       [](T& t) {
         t.WakeGunman();
         Item& g = t.gunman();
         SetCreatureAnim(&g, kGunmanShootAnim, "gunman");
         // Setting the animation is followed by a step of two frames, so the save holds a frame
         // inside the animation. The required state differs from the current and goal states, so a
         // mix-up of the fields would show.
         g.frame_number = static_cast<int16_t>(g.frame_number + 2);
         g.current_anim_state = g.goal_anim_state = kGunmanShoot;
         g.required_anim_state = kGunmanAim;
         CreatureSlot* slot = CreatureSlotOf(&g);
         slot->mood = kMoodAttack;
         // Head and neck get different values of opposite sign, so swapping them or losing the
         // sign would change the text.
         slot->head_rotation = 2000;
         slot->neck_rotation = -1500;
         slot->maximum_turn = 1092;
         slot->flags = 3;
       },
       [](T& t) { return CreatureSlotOf(&t.gunman()) != nullptr; }},
      {"a creature fleeing",
       [](T& t) {
         t.WakeGunman();
         CreatureSlotOf(&t.gunman())->mood = kMoodEscape;
       },
       [](T& t) { return CreatureSlotOf(&t.gunman())->mood == kMoodEscape; }},
      {"a creature stalking",
       [](T& t) {
         t.WakeGunman();
         CreatureSlotOf(&t.gunman())->mood = kMoodStalk;
       },
       [](T& t) { return CreatureSlotOf(&t.gunman())->mood == kMoodStalk; }},
      {"a creature falling",
       [](T& t) {
         t.WakeGunman();
         Item& g = t.gunman();
         g.pos.y -= 1500;
         g.fall_speed = 60;
         g.status |= kStatusGravity;
       },
       [](T& t) { return (t.gunman().status & kStatusGravity) != 0; }},
      {"a creature dying",
       [](T& t) {
         t.WakeGunman();
         Item& g = t.gunman();
         g.hit_points = -16384;
         SetCreatureAnim(&g, kGunmanDeathAnim, "gunman");
         g.frame_number = static_cast<int16_t>(g.frame_number + 5);
         g.current_anim_state = g.goal_anim_state = kGunmanDeath;
       },
       [](T& t) { return t.gunman().hit_points < 0; }},
      {"a creature killed",
       [](T& t) {
         t.WakeGunman();
         KillItem(t.gunman_);
       },
       [](T& t) { return (t.gunman().flags & kItemKilled) != 0; }},
      {"an amphibian in its water form",
       [](T& t) {
         Item& a = Items[t.amphibian_];
         // The kind is changed first, so the animation is set on an item that is already in its
         // water form; the state is then read from that animation.
         a.object_number = kSmallWater;
         SetCreatureAnim(&a, 1, "amphibian");
         a.current_anim_state = a.goal_anim_state = Anims[a.anim_number].state;
       },
       [](T& t) { return Items[t.amphibian_].object_number == kSmallWater; }},
      {"a hammer raised", [](T& t) { t.RunHammerTo(1); },
       [](T& t) { return t.hammer().current_anim_state == 1; }},
      {"a hammer mid-strike",
       [](T& t) {
         t.RunHammerTo(2);
         // The blow lands once the strike has run more than 30 frames, so 35 frames put the save
         // after the blow but before the hammer leaves state 2.
         TrapLevel::Control(t.hammer_, 35);
       },
       [](T& t) {
         return t.hammer().current_anim_state == 2 &&
                t.hammer().frame_number - Anims[t.hammer().anim_number].first_frame > 30;
       }},
      {"a hammer struck",
       [](T& t) {
         t.RunHammerTo(3);
         // Entering state 3 is not yet the end: the hammer is deactivated by the frame run after
         // it.
         TrapLevel::Control(t.hammer_);
       },
       [](T& t) { return ItemStatusField(t.hammer()) == kItemDeactivated; }},
      {"a bolt shown", [](T& t) { t.Zap(); }, [](T&) { return FlipStatus == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    c.reach(*this);
    ASSERT_TRUE(c.reached(*this));
    const std::string saved = Kept();
    CreateSaveGame();
    // SaveGame is a global, so a copy is held across the second load and put back. The restore
    // then reads what was saved, whatever the load does to the global.
    const SaveGameBlock block = SaveGame;
    Load();
    SaveGame = block;
    ASSERT_EQ(RestoreSaveGame(), 1);
    EXPECT_EQ(Kept(), saved);
  }
}

}  // namespace
