// Pick-ups taken on land and under water at their one frame of the player's animation, the
// pick-up trigger, the shotgun on the back, the artefact and the scene pick-up with the
// camera path round the player, and the transmuter's exchange and touch.
#include "world/objects/pickups.h"

#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "platform/input.h"
#include "render/fixed_math.h"
#include "render/overlay.h"
#include "tests/world/player/player_level.h"
#include "tools/object_figures.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;

constexpr int16_t kDoorObject = 57;
constexpr int16_t kShotgunPickup = 85;
constexpr int16_t kSmallMedipackPickup = 93;
constexpr int16_t kKey1Pickup = 129;
constexpr int16_t kArtefact = 143;
constexpr int16_t kScenePickup = 146;
constexpr int16_t kTransmuter = 128;
constexpr int16_t kLeadBar = 127;
constexpr int16_t kTransmutedRing = 114;  // object 110 carried
// Sector floors are stored in height steps, so kNoHeight is divided by the step before it is
// compared with a sector's floor.
constexpr int8_t kSolid = kNoHeight / kHeightStep;

// The alternate body: a figure whose first animations are the player's scenes.
tools::TwoStateFigure AlternateBody() {
  tools::TwoStateFigure figure;
  figure.object = kAlternateBodyObject;
  // The box runs from y -500 to 0. Since y grows downward, the figure stands on its origin and
  // reaches 500 up.
  figure.mesh = tools::SlabMesh({-50, -500, -50}, {50, 0, 50}, 40);
  return figure;
}

// Eight meshes for the shotgun's object; the eighth is the torso with the gun on its back.
void AddShotgunObject(tools::LevelDescription& level) {
  // The start of each block this object uses (meshes, bones, frames, animation) is read before
  // anything is appended to it, because the object record refers to them by these offsets. Reading
  // a size after the push would point past the data.
  const auto first = static_cast<int16_t>(level.mesh_pointers.size());
  for (int i = 0; i < 8; ++i) {
    // The upper y bound grows with i, from 20 to 27, so no two of the eight meshes have the same
    // shape.
    level.AddMesh(tools::SlabMesh({-20, -20, -20}, {20, static_cast<int16_t>(20 + i), 20}, 50));
  }
  const auto bones = static_cast<int32_t>(level.bones.size());
  // Eight meshes hang together by seven joints of four values each, so 28 zeros put every part at
  // its parent's origin.
  for (int i = 0; i < 7 * 4; ++i) level.bones.push_back(0);
  // The frame offset is counted in bytes while level.frames holds 16-bit words, hence the
  // doubling.
  const auto frame_bytes = static_cast<int32_t>(level.frames.size() * 2);
  // One frame takes 26 words: ten at its head and two for each of the eight meshes.
  for (int i = 0; i < 10 + 2 * 8; ++i) level.frames.push_back(0);
  const auto anim = static_cast<int16_t>(level.anims.size());
  // The animation names itself as its successor, so its index has to be taken before the push.
  level.anims.push_back(Anim{frame_bytes, 1, 0, 0, 0, 0, 0, anim, 0, 0, 0, 0, 0});
  level.objects.push_back(ObjectRecord{kShotgunObject, 8, first, bones, frame_bytes, anim});
}

// Room 0, 6 x 6, floor 0 (a water room when asked). The pick-up lies in the middle of
// (2, 2), whose square holds a pick-up trigger that opens the door on (4, 2); the door
// walls up (3, 2).
class Pickups : public testing::Test {
 protected:
  // Builds and loads a fresh level, and can be called several times in one test. The order
  // matters: the trigger needs the indices of both items, so their records are pushed first, and
  // the global tables are reset before the level is loaded. References to the player or to items
  // should be taken again after each call.
  void Load(int16_t object, bool water = false, bool alternate_body = true) {
    tools::LevelDescription level =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 6, 6, water ? 8 : 0, -8)});
    if (water) level.rooms[0].flags |= kRoomUnderWater;
    tools::AddTwoStateFigure(level, tools::DoorFigure(kDoorObject));
    if (alternate_body) tools::AddTwoStateFigure(level, AlternateBody());
    AddShotgunObject(level);
    tools::AddPickupSprite(level, object, 0);
    // Room heights are in steps of 256, so the water room's floor of 8 lies at y 2048, and both
    // items are set down there.
    const int32_t floor = water ? 8 * 256 : 0;
    // The size before the push is the index the record is about to get. The same number serves in
    // the trigger's actions and later in Items.
    item_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(
        ItemRecord{object, 0, SquareMiddle(0, 2), floor, SquareMiddle(0, 2), 0, 0, 0});
    door_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(ItemRecord{kDoorObject, 0, SquareMiddle(0, 4), floor, SquareMiddle(0, 2),
                                     static_cast<int16_t>(0x4000), 0, 0});
    // Append adds the finished trigger to the level's floor data and gives back where it starts,
    // which becomes the square's index. The pick-up itself is the first action and the door the
    // second.
    level.rooms[0].At(2, 2).floor_data_index =
        FloorList()
            .Trigger(kTriggerPickup, TriggerSetupWord(0, false, 0x1f),
                     {{kActionObject, item_}, {kActionObject, door_}})
            .Append(level.floor_data);
    // Inventory, pick-up display and pick-up count are globals that outlive a level. Without these
    // resets the second case of a looping test would start with the first one's objects, and a
    // count expected to be 1 would be 2.
    ResetInventoryItems();
    ResetPickupDisplay();
    SaveGame.pickups = 0;
    // As a level start does: no row keeps an earlier level's objects.
    for (ObjectType& row : ObjectTypeTable) row.flags &= static_cast<uint16_t>(~kObjectLoaded);
    // A failed assertion here leaves Load alone; the test that called it runs on.
    ASSERT_TRUE(level_.Load(level));
    InventoryChoice.chosen_object = -1;
  }

  // The player `dz` in front of the item (toward -z), facing it, `dx` to the side.
  void PlacePlayer(int32_t dz, int32_t dx = 0, int32_t dy = 0) {
    // Positions are relative to the item, so a test that raises the item must do so before calling
    // this. As y grows downward, a positive dy puts the player below it: an item at -640 with dy
    // 640 leaves the player at y 0. The heading is reset to 0, so any other heading has to be set
    // afterwards.
    Item& player = level_.player();
    player.pos.x = Items[item_].pos.x + dx;
    player.pos.y = Items[item_].pos.y + dy;
    player.pos.z = Items[item_].pos.z - dz;
    player.pos.y_rot = 0;
  }

  // The door moves in RunActiveControls, so running the player's frame alone would leave its
  // square walled up however often the trigger fired.
  void Frame(int32_t input) {
    level_.Frame(input);
    RunActiveControls();
  }

  bool InRoom(int16_t item) const {
    // Follows the room's linked list of items from its head until kNoItem ends it.
    for (int16_t n = Rooms[0].item_number; n != kNoItem; n = Items[n].next_item) {
      if (n == item) return true;
    }
    return false;
  }
  bool DoorSquareOpen() const { return RoomSector(Rooms[0], 3, 2).floor != kSolid; }
  // Both conditions are needed: the item must be out of the room's list, and its status must have
  // left inactive, which is what the pick-up trigger goes by.
  bool Taken() const { return !InRoom(item_) && ItemStatusField(Items[item_]) != kItemInactive; }

  testsupport::PlayerLevel level_;
  int16_t item_ = 0;
  int16_t door_ = 0;
};

TEST_F(Pickups, OnLandTheObjectIsCarriedAndItsTriggerFires) {
  struct Case {
    int16_t object;
    const RingList* ring;
  };
  for (const Case& c : {Case{kKey1Pickup, &KeyRing}, Case{kSmallMedipackPickup, &ItemRing}}) {
    SCOPED_TRACE(c.object);
    Load(c.object);
    const int16_t ring_count = c.ring->count;  // the start equipment is in the item ring
    // Starts 140 before the item and 30 to the side, within reach but off the exact spot, so the
    // checks on x and z below show that the player was moved to 100 before it and straight in
    // line.
    PlacePlayer(140, 30);
    Frame(kInputAction);
    Item& player = level_.player();
    EXPECT_EQ(player.current_anim_state, kStatePickUp);
    EXPECT_EQ(player.pos.z, Items[item_].pos.z - 100);  // put in its place
    EXPECT_EQ(player.pos.x, Items[item_].pos.x);
    EXPECT_EQ(Player.gun_status, kHandsBusy);
    EXPECT_FALSE(Taken());

    for (int i = 0; i < 60 && !Taken(); ++i) {
      // Checked before each further frame: while the object still lies there, the animation must
      // be short of the taking frame. The frame that reaches kLandPickupFrame must therefore also
      // take the object. The limit of 60 keeps a failure from looping forever.
      EXPECT_LT(player.frame_number, kLandPickupFrame);
      Frame(0);
    }
    EXPECT_TRUE(Taken());
    EXPECT_EQ(CountInventoryItem(c.object), 1);
    EXPECT_EQ(c.ring->count, ring_count + 1);
    EXPECT_EQ(SaveGame.pickups, 1);
    // A sprite object keeps its sprite index in first_mesh. Load emptied the display, so this
    // pick-up is in the first entry.
    EXPECT_EQ(PickupDisplayTable[0].sprite, ObjectTypeTable[c.object].first_mesh);
    EXPECT_GT(PickupDisplayTable[0].frames_left, 0);
    // The trigger fires once, the frame after; the door opens.
    for (int i = 0; i < 40 && !DoorSquareOpen(); ++i) Frame(0);
    EXPECT_TRUE(DoorSquareOpen());
    EXPECT_EQ(ItemStatusField(Items[item_]), kItemDeactivated);
    for (int i = 0; i < 60 && player.current_anim_state != kStateStop; ++i) Frame(0);
    EXPECT_EQ(Player.gun_status, kHandsFree);
    // The trigger also names the pick-up among its actions; firing it must not hand the object
    // over a second time.
    EXPECT_EQ(CountInventoryItem(c.object), 1);
  }
}

TEST_F(Pickups, OnlyTheOneFrameOfThePickUpTakesTheObject) {
  for (const int16_t frame :
       {int16_t(kLandPickupFrame - 1), int16_t(kLandPickupFrame + 1), kLandPickupFrame}) {
    SCOPED_TRACE(frame);
    Load(kShotgunPickup);
    PlacePlayer(100);
    Item& player = level_.player();
    // State and frame are set by hand and the collision routine is called directly, so no
    // animation step can shift the frame under test.
    player.current_anim_state = kStatePickUp;
    player.frame_number = frame;
    // Read before the collision call, to compare with when the frame is a wrong one and the torso
    // has to stay as it was.
    const int32_t torso = Player.meshes[kTorsoSlot];
    CollisionRecord coll{};
    PickupCollision(item_, &player, &coll);
    const bool taken = frame == kLandPickupFrame;
    EXPECT_EQ(Taken(), taken);
    EXPECT_EQ(CountInventoryItem(kShotgunPickup), taken ? 1 : 0);
    // The shotgun goes onto the back at once.
    const ObjectType& gun = ObjectTypeTable[kShotgunObject];
    EXPECT_EQ(Player.meshes[kTorsoSlot], taken ? MeshPointers[gun.first_mesh + kTorsoSlot] : torso);
  }
}

TEST_F(Pickups, NothingHappensUnlessThePlayerStandsReadyAtThePickUp) {
  struct Case {
    const char* name;
    int32_t dz, dx, dy;
    int16_t gun_status;
    int32_t input;
    bool starts;
    int16_t water = kOnLand;
  };
  // Each later row differs from the first in one value, so a failure points to the condition that
  // was missed. A dy of -150 places the player 150 above the item, and a dz of -150 places them
  // past it.
  const Case cases[] = {
      {"in place", 100, 0, 0, kHandsFree, kInputAction, true},
      {"without action", 100, 0, 0, kHandsFree, 0, false},
      {"hands busy", 100, 0, 0, kGunReady, kInputAction, false},
      {"too far off", 300, 0, 0, kHandsFree, kInputAction, false},
      {"beyond it", -150, 0, 0, kHandsFree, kInputAction, false},
      {"too high", 100, 0, -150, kHandsFree, kInputAction, false},
      {"at the water surface", 100, 0, 0, kHandsFree, kInputAction, false, kAtSurface},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(kKey1Pickup);
    PlacePlayer(c.dz, c.dx, c.dy);
    Player.gun_status = c.gun_status;
    Player.water_status = c.water;
    InputFlags = c.input;
    CollisionRecord coll{};
    PickupCollision(item_, &level_.player(), &coll);
    EXPECT_EQ(level_.player().current_anim_state == kStatePickUp, c.starts);
    // This holds for the first row too: starting the animation does not yet take the object.
    EXPECT_FALSE(Taken());
  }
}

// The pick-up turns to the player's heading before the reach is measured, so it is taken
// from whichever side the player comes.
TEST_F(Pickups, APickUpIsReachedFromAnySide) {
  for (const uint16_t heading :
       {uint16_t{0}, uint16_t{0x4000}, uint16_t{0x8000}, uint16_t{0xC000}, uint16_t{0x2000}}) {
    SCOPED_TRACE(heading);
    Load(kKey1Pickup);
    Item& player = level_.player();
    const Item& item = Items[item_];
    // Stepping back 100 along the heading leaves the item straight ahead. For 0x4000, a quarter
    // turn, the sine is one and the cosine zero, so the player stands 100 off in x alone; 0x2000
    // gives about 71 in both x and z and covers a heading between the quarters.
    player.pos.x = item.pos.x - FracMul(FixedSin(heading), 100);
    player.pos.y = item.pos.y;
    player.pos.z = item.pos.z - FracMul(FixedCos(heading), 100);
    player.pos.y_rot = heading;
    InputFlags = kInputAction;
    CollisionRecord coll{};
    PickupCollision(item_, &player, &coll);
    EXPECT_EQ(item.pos.y_rot, heading);
    EXPECT_EQ(player.current_anim_state, kStatePickUp);
  }
}

TEST_F(Pickups, UnderWaterThePlayerSwimsToItAndTakesIt) {
  Load(kKey1Pickup, true);
  Item& player = level_.player();
  ASSERT_EQ(Player.water_status, kUnderWater);
  // The place to take it from is 350 before and 200 above it; start a little further off.
  PlacePlayer(350 + 64, 0, -200);
  // Current and goal state are set together, so the player starts at rest in the water with no
  // change of state pending.
  player.current_anim_state = player.goal_anim_state = kStateUnderwaterStop;
  int frames = 0;
  while (player.current_anim_state != kStatePickUp && frames < 20) {
    // Action stays held during the approach. The state changes once the player has arrived, and
    // closing the extra 64 must take more than one frame.
    Frame(kInputAction);
    ++frames;
  }
  ASSERT_EQ(player.current_anim_state, kStatePickUp);
  EXPECT_GT(frames, 1);  // swum there first
  EXPECT_FALSE(Taken());
  // The angle is stored unsigned, so -4550, about 25 degrees, reads back as 60986.
  EXPECT_EQ(Items[item_].pos.x_rot, static_cast<uint16_t>(-4550));
  for (int i = 0; i < 60 && !Taken(); ++i) {
    EXPECT_LT(player.frame_number, kUnderwaterPickupFrame);
    Frame(0);
  }
  EXPECT_TRUE(Taken());
  EXPECT_EQ(CountInventoryItem(kKey1Pickup), 1);
  EXPECT_EQ(SaveGame.pickups, 1);
  for (int i = 0; i < 60 && player.current_anim_state != kStateUnderwaterStop; ++i) Frame(0);
  EXPECT_EQ(player.current_anim_state, kStateUnderwaterStop);
  EXPECT_EQ(Player.water_status, kUnderWater);
}

TEST_F(Pickups, TheArtefactIsTakenInTheScene) {
  Load(kArtefact);
  Item& player = level_.player();
  // The artefact stands on a pedestal 640 above the player's place before it.
  Items[item_].pos.y = -640;
  // The player starts at 280 and is expected at 310 below, so the routine must have moved them
  // into the scene's exact place.
  PlacePlayer(280, 0, 640);
  InputFlags = kInputAction;
  CollisionRecord coll{};
  SpecialPickupCollision(item_, &player, &coll);
  const ObjectType& body = ObjectTypeTable[kAlternateBodyObject];
  EXPECT_EQ(player.anim_number, body.anim_index);
  // Frame numbers run through all animations, so the scene starts at its animation's first_frame
  // and not at 0.
  EXPECT_EQ(player.frame_number, Anims[body.anim_index].first_frame);
  EXPECT_EQ(player.current_anim_state, kStatePickUp);
  EXPECT_EQ(player.goal_anim_state, kStatePickUp);
  EXPECT_EQ(player.pos.z, Items[item_].pos.z - 310);
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_EQ(Camera.type, kCameraCinematic);
  EXPECT_EQ(Camera.path_frame, 0);
  EXPECT_EQ(Camera.origin_x, player.pos.x);
  EXPECT_EQ(Camera.origin_y, player.pos.y);
  EXPECT_EQ(Camera.origin_z, player.pos.z);
  EXPECT_EQ(Camera.origin_angle, static_cast<int16_t>(player.pos.y_rot));

  const int16_t first = Anims[player.anim_number].first_frame;
  // The matching frame comes last because taking the object cannot be undone: the frames on both
  // sides must first have left it in place.
  for (const int into : {43, 45, 44}) {
    player.frame_number = static_cast<int16_t>(first + into);
    SpecialPickupCollision(item_, &player, &coll);
    EXPECT_EQ(Taken(), into == kSpecialPickupFrame) << into;
  }
  EXPECT_EQ(CountInventoryItem(kArtefact), 1);
}

TEST_F(Pickups, TheScenePickUpStartsItsSceneTurnedAndLeavesTheObject) {
  Load(kScenePickup);
  Item& player = level_.player();
  Items[item_].pos.y = -280;
  PlacePlayer(407, 0, 280);
  // Set after PlacePlayer, which turns the player to 0. Item and player share the heading 0x1000,
  // so the camera's origin angle is expected at 0x1000 - 0x4000, or -0x3000: a quarter turn from
  // the player.
  player.pos.y_rot = 0x1000;
  Items[item_].pos.y_rot = 0x1000;
  InputFlags = kInputAction;
  CollisionRecord coll{};
  CutscenePickupCollision(item_, &player, &coll);
  EXPECT_EQ(player.current_anim_state, kStatePickUp);
  EXPECT_EQ(player.anim_number, ObjectTypeTable[kAlternateBodyObject].anim_index);
  EXPECT_EQ(Camera.type, kCameraCinematic);
  EXPECT_EQ(Camera.origin_angle, static_cast<int16_t>(0x1000 - 0x4000));
  // 44 frames in is where the artefact is taken; the same frame must leave this object alone.
  player.frame_number = static_cast<int16_t>(Anims[player.anim_number].first_frame + 44);
  CutscenePickupCollision(item_, &player, &coll);
  EXPECT_FALSE(Taken());
  EXPECT_EQ(CountInventoryItem(kScenePickup), 0);
}

TEST_F(Pickups, TheTransmuterExchangesALeadBarAndTransformsWhoTouchesIt) {
  Load(kTransmuter);
  Item& player = level_.player();
  // The transmuter hangs 640 above the floor; the player reaches up to it from 600 off.
  Items[item_].pos.y = -640;
  AddInventoryItem(kLeadBar);
  AddInventoryItem(kLeadBar);
  PlacePlayer(600, 0, 640);
  player.pos.y_rot = 0x0800;  // turned a little: the transmuter faces the quadrant
  InventoryChoice.chosen_object = kLeadBar;
  CollisionRecord coll{};
  // No action is pressed: the object already chosen is enough to start the exchange.
  InputFlags = 0;
  TransmuterCollision(item_, &player, &coll);
  // 0x0800 is an eighth of a quarter turn, so the nearest quadrant is 0.
  EXPECT_EQ(Items[item_].pos.y_rot, 0);
  EXPECT_EQ(CountInventoryItem(kLeadBar), 1);
  EXPECT_EQ(CountInventoryItem(kTransmutedRing), 1);
  EXPECT_EQ(player.current_anim_state, kStateTransmuteItem);
  EXPECT_EQ(player.anim_number, ObjectTypeTable[kAlternateBodyObject].anim_index);
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_GT(player.hit_points, 0);

  // Any other object chosen is not taken.
  Load(kTransmuter);
  Items[item_].pos.y = -640;
  AddInventoryItem(kKey1Pickup);
  PlacePlayer(600, 0, 640);
  // 133 is the ring object that the key pick-up is carried as.
  InventoryChoice.chosen_object = 133;
  TransmuterCollision(item_, &level_.player(), &coll);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
  EXPECT_EQ(CountInventoryItem(kKey1Pickup), 1);

  // Walking into it, whatever is carried, ends in the transformation.
  for (const int32_t dz : {511, -511}) {
    SCOPED_TRACE(dz);
    Load(kTransmuter);
    Items[item_].pos.y = -640;
    AddInventoryItem(kLeadBar);
    PlacePlayer(dz, 300, 640);
    Item& p = level_.player();
    TransmuterCollision(item_, &p, &coll);
    EXPECT_EQ(p.current_anim_state, kStateTransformDeath);
    // The transformation is the alternate body's second animation, one after the exchange.
    EXPECT_EQ(p.anim_number, ObjectTypeTable[kAlternateBodyObject].anim_index + 1);
    EXPECT_EQ(p.hit_points, -1);
    EXPECT_EQ(Player.air, -1);
    EXPECT_EQ(Player.gun_type, 0);
    EXPECT_EQ(Camera.type, kCameraCinematic);
    EXPECT_EQ(CountInventoryItem(kLeadBar), 1);
  }
  // 512 off is not touching it.
  Load(kTransmuter);
  PlacePlayer(512);
  TransmuterCollision(item_, &level_.player(), &coll);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
}

TEST_F(Pickups, AScenePickUpInALevelWithoutTheAlternateBodyStopsTheGame) {
  // This relies on Load clearing the loaded flags; otherwise the alternate body of an earlier
  // test's level would still count as present.
  Load(kArtefact, false, false);
  Items[item_].pos.y = -640;
  PlacePlayer(310, 0, 640);
  InputFlags = kInputAction;
  CollisionRecord coll{};
  // The call runs in a child process, so its exit does not end the test run. Both the exit code
  // and the message on stderr must match.
  EXPECT_EXIT(SpecialPickupCollision(item_, &level_.player(), &coll), testing::ExitedWithCode(1),
              "Player: scene animation 0 missing");
}

TEST(Hidden, ItemsStartOutOfSight) {
  Item items[1]{};
  // The global table points at a local array here, so it is set back to null before the array goes
  // out of scope.
  Items = items;
  InitialiseHidden(0);
  EXPECT_EQ(ItemStatusField(items[0]), kItemInvisible);
  Items = nullptr;
}

}  // namespace
