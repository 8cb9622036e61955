#include "world/player/weapons.h"

#include <initializer_list>

#include "world/level_data.h"
#include "world/player/player.h"

// Guns are not drawn or fired yet.
void GunControl() {}

// Until the guns are in, the arms pose from the frames of the gun kind's object and aim
// nowhere.
void InitialiseNewWeapon() {
  const int16_t source = Player.gun_type == 4                           ? kShotgunObject
                         : Player.gun_type >= 1 && Player.gun_type <= 3 ? kPistolsObject
                                                                        : kPlayerObject;
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) {
    *arm = ArmState{};
    arm->frame_base = ObjectTypeTable[source].frame_base;
  }
  Player.target = nullptr;
}
