#pragma once

// A critter that shares one animated pose with the other members of its group
// (beads, dust and other objects shown by the dozen). Only the group's leader
// runs the animation and builds the pose; the others follow its animation time
// and are drawn with its pose at their own places. Each group is one slot
// (a process-wide variable, initially null) that holds its leader; the first
// member to update or draw while the slot is empty takes the lead and keeps it
// until it is destroyed. Main thread only.

#include "objects/Critter.h"

class Clone : public Critter {
 public:
  // slot: the group's leader slot; it must outlive every member.
  explicit Clone(GatorNode** leaderSlot);
  // Leaves the slot empty when this clone leads.
  ~Clone() override;
  void Destroy() override;
  // The leader's model drawn with this clone's flag word, at this clone's place.
  void Render(const Matrix4& world) override;
  // The leader runs the critter update; any other member only follows the leader's
  // animation time (not even its hit timer runs).
  void Update(int pass) override;

  bool IsLeader() const { return *leaderSlot_ == this; }
  Clone* GetLeader() const;

 private:
  // Takes the lead when the slot is empty; the leader after that.
  Clone* Lead();
  void UpdatePose(int pass);

  GatorNode** leaderSlot_;
};
