#pragma once

// What the game core and the object framework ask of the hero, who sits above
// them (player/). The hero's library installs its own at start-up; with none
// installed every call does nothing, and tests install recording ones.

#include <cstdint>
#include <string>

#include "scene/MessageArgument.h"

class TorvaSceneNode;

class HeroInterface {
 public:
  virtual ~HeroInterface() = default;
  // Queues a voice line (a sound cue, and a hint key or empty text); the lines
  // play one after another.
  virtual void QueueVoiceLine(const std::string& cue, const std::string& hintKey) = 0;

  // The rest default to the answers of a level without a hero, so a hero that
  // does not override one still behaves as the framework expects.

  // Whether monsters may hurt him now: control enabled, health at least 1, no
  // movement lock running, not frozen, second push timer at 0.
  virtual bool CanBeDamaged() const { return false; }
  // The node name of the vehicle he rides; empty when he rides none.
  virtual std::string GetVehicleName() const { return {}; }
  // HandleMessage of his top script, with no sender; nothing when he has no
  // script. 11 tells him a monster was killed.
  virtual void SendMessageToTopScript(int32_t /*number*/, MessageArgument /*argument*/) {}
  // His node (the critter manager's hero); null when there is none.
  virtual TorvaSceneNode* GetHeroNode() const { return nullptr; }

  // Cameras. While a scripted camera runs he takes no control input (his fire
  // and power charge end too); the restore gives control back.
  virtual void TakeControlForCamera() {}
  virtual void RestoreControlAfterCamera() {}
  // His control-enabled flag, and its companion flag that the vehicles set.
  virtual void SetControlEnabled(bool /*enabled*/) {}
  virtual void SetVehicleControlEnabled(bool /*enabled*/) {}
  // No movement, attacks or damage while frozen.
  virtual void SetFrozen(bool /*frozen*/) {}
  // The play rate of his animations (0 holds them).
  virtual void SetAnimationSpeed(float /*speed*/) {}
  // The class name of the arrival cutscene waiting to start; empty for none.
  virtual void SetPendingCutscene(const std::string& /*className*/) {}
  // The clip he walks in with when he arrives; empty for none.
  virtual void SetWalkInName(const std::string& /*clipName*/) {}
  // Puts his camera at the node's position, looking along its forward axis,
  // with its field of view, and stops any blend.
  virtual void SnapCameraToNode(TorvaSceneNode* /*node*/) {}
};

namespace CoreServices {

// Installing null restores the default, which ignores every call.
HeroInterface& GetHero();
void SetHero(HeroInterface* hero);

}  // namespace CoreServices
