#include "objects/Clone.h"

Clone::Clone(GatorNode** leaderSlot) : leaderSlot_(leaderSlot) {
  SetSkeletonLink(leaderSlot);
  sharesPose = true;
}

Clone::~Clone() {
  if (IsLeader()) *leaderSlot_ = nullptr;
}

void Clone::Destroy() {
  if (IsLeader()) *leaderSlot_ = nullptr;
  Critter::Destroy();
}

Clone* Clone::GetLeader() const { return static_cast<Clone*>(*leaderSlot_); }

Clone* Clone::Lead() {
  // A dead member never takes the lead: it would hold the slot until it is deleted.
  if (*leaderSlot_ == nullptr && IsAlive()) *leaderSlot_ = this;
  return GetLeader();
}

void Clone::Render(const Matrix4& world) {
  Clone* leader = Lead();
  if (leader == nullptr || leader == this) {
    Critter::Render(world);
    return;
  }
  // The leader draws with this clone's flags (its own dead flag stays). The scene renderer
  // draws nodes only once its pose jobs, which read the flags, are done.
  const uint32_t swapped = ~kFlagDead;
  const uint32_t kept = leader->GetFlags();
  const uint32_t mine = GetFlags();
  leader->SetFlags(swapped & ~mine, false, false);
  leader->SetFlags(swapped & mine, true, false);
  leader->GatorNode::Render(world);
  leader->SetFlags(swapped & ~kept, false, false);
  leader->SetFlags(swapped & kept, true, false);
}

void Clone::UpdatePose(int pass) {
  Clone* leader = GetLeader();
  if (leader == this) {
    Critter::Update(pass);
    return;
  }
  if (leader == nullptr) return;
  const AnimationInstanceRef mine = GetAnimation();
  const AnimationInstanceRef theirs = leader->GetAnimation();
  if (!mine || !theirs) return;
  // Advanced only to keep its clock reading fresh, so that it moves on at once should
  // it take the lead; the leader's time replaces the result.
  mine->Advance(nullptr);
  mine->SetTime(theirs->GetTime());
}

void Clone::Update(int pass) {
  Lead();
  UpdatePose(pass);
}
