// The collision routines of the land states, reached through PlayerCollisionTable.
#pragma once

// Forward declarations suffice because each routine takes both types only by pointer; a source
// file that reads their fields must include the headers that define them.
struct CollisionRecord;
struct Item;

// The two parameters must stay the same in each state routine, since all of them are stored in
// PlayerCollisionTable and called through it.
void WalkCollision(Item* item, CollisionRecord* coll);
void RunCollision(Item* item, CollisionRecord* coll);
// Fills four entries of PlayerCollisionTable, the fast turn among them, so it cannot assume that
// the item is in the stop state.
void StopCollision(Item* item, CollisionRecord* coll);
void ForwardJumpCollision(Item* item, CollisionRecord* coll);
void HopBackCollision(Item* item, CollisionRecord* coll);
// Handles turning right and turning left alike.
void TurnCollision(Item* item, CollisionRecord* coll);
void DeathCollision(Item* item, CollisionRecord* coll);
void FastFallCollision(Item* item, CollisionRecord* coll);
void HangCollision(Item* item, CollisionRecord* coll);
void ReachCollision(Item* item, CollisionRecord* coll);
void WallBumpCollision(Item* item, CollisionRecord* coll);
void JumpCrouchCollision(Item* item, CollisionRecord* coll);
void WalkBackCollision(Item* item, CollisionRecord* coll);
// The table also uses it for pushing, picking up, switches and keys, so a change here reaches well
// beyond standing.
void StandCollision(Item* item, CollisionRecord* coll);
void StepRightCollision(Item* item, CollisionRecord* coll);
void StepLeftCollision(Item* item, CollisionRecord* coll);
void BackRollCollision(Item* item, CollisionRecord* coll);
void RollCollision(Item* item, CollisionRecord* coll);
void SlideCollision(Item* item, CollisionRecord* coll);
void SlideBackCollision(Item* item, CollisionRecord* coll);
void BackJumpCollision(Item* item, CollisionRecord* coll);
void RightJumpCollision(Item* item, CollisionRecord* coll);
void LeftJumpCollision(Item* item, CollisionRecord* coll);
void UpJumpCollision(Item* item, CollisionRecord* coll);
void FallBackCollision(Item* item, CollisionRecord* coll);
void HangLeftCollision(Item* item, CollisionRecord* coll);
void HangRightCollision(Item* item, CollisionRecord* coll);
void SwanDiveCollision(Item* item, CollisionRecord* coll);
void FastDiveCollision(Item* item, CollisionRecord* coll);
// The bodies the side and back jumps and the two slides share.
void JumpCollisionCommon(Item* item, CollisionRecord* coll);
void SlideCollisionCommon(Item* item, CollisionRecord* coll);
