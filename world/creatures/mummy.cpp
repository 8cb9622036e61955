#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_kinds.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int16_t kMummyStand = 1;
constexpr int16_t kMummyFall = 2;
// Meshes it is made with but never shows.
constexpr uint32_t kMummyWrappings = 0x00007800;  // meshes 11-14
constexpr int16_t kNeverTargeted = -16384;

}  // namespace

void InitMummy(int16_t item_number) {
  Item& item = Items[item_number];
  item.touch_bits = 0;
  item.mesh_bits = ~kMummyWrappings;
  // Not a creature with a slot: its only AI is the turn of its head.
  auto* head = static_cast<int16_t*>(game_malloc(sizeof(int16_t), kArenaMummyHeadTurn));
  *head = 0;
  item.data = head;
}

void MummyControl(int16_t item_number) {
  Item& item = Items[item_number];
  int16_t wanted = 0;
  if (item.current_anim_state == kMummyStand) {
    const int32_t bearing =
        FixedAtan2(PlayerItem->pos.z - item.pos.z, PlayerItem->pos.x - item.pos.x);
    const auto angle = static_cast<int16_t>(bearing - item.pos.y_rot);
    // It watches the player only within 90 degrees of where it faces.
    if (angle >= -kHeadTurnLimit && angle <= kHeadTurnLimit) wanted = angle;
    if (item.hit_points <= 0 || item.touch_bits != 0) item.goal_anim_state = kMummyFall;
  }
  if (item.data != nullptr) EaseHeadRotation(static_cast<int16_t*>(item.data), wanted);
  AnimateItem(&item);
  if (ItemStatusField(item) == kItemDeactivated) {
    DeactivateItem(item_number);
    item.hit_points = kNeverTargeted;
  }
}
