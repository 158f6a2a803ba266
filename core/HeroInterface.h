#pragma once

// What the game core and the object framework ask of the hero, who sits above
// them (player/). The hero's library installs its own at start-up; with none
// installed every call does nothing, and tests install recording ones.

#include <cstdint>
#include <map>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/MessageArgument.h"

class TextData;
class TorvaSceneNode;
class TorvaScript;
struct HitInfo;
struct LocatorPlace;

// Move bits of the hero's MovesUsed and Powers masks.
enum HeroMove : uint32_t {
  kMoveFloat = 0x1,
  kMoveDoubleJump = 0x2,
  kMoveBoomerang = 0x4,
  kMovePunch = 0x8,
  kMoveSpinKick = 0x10,
  kMoveHeadSlam = 0x20,
  kMoveAllSeeingEye = 0x40,
};

// The hero's values that the game core reads and writes (the level load, the
// respawn, the saves and the chapter powers).
// His health is not among them: it lives on his node (SetHealth).
struct HeroFields {
  // At most 99.
  int32_t lives = 0;
  int32_t clusters = 0;
  int32_t beads = 0;
  uint32_t movesUsed = 0;
  uint32_t powers = 0;
  bool respawnPending = false;
  bool respawnAllowed = false;
  Vector3 respawnPosition;
  Quaternion respawnRotation;
  // The entry locator is "locator_" followed by this.
  std::string targetLocation;
  std::string vehicle;
  std::string targetVehicle;
  // Doll powers left per area (saved as whammysleft_<area>).
  std::map<std::string, int32_t> whammysLeft;
  bool playedBeadHint = false;
  bool playedDrownComment = false;

  // Doors and activators.
  // What the use button acts on: empty for nothing, "!" for a pad that cannot
  // be used, else the instance name of the critter to activate.
  std::string activatorTarget;

  // Area exits, waypoints and dialogue hints.
  // Set while he rides a trolley; leaving through an area exit clears it.
  bool ridingTrolley = false;

  // Shimmer, fire and water regions.
  // Set when he drowns; his death script reads it.
  bool waterDeath = false;
};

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

  // His values. The default keeps its own, so a level without a hero still
  // counts lives and tests can read what the game core wrote.
  virtual HeroFields& GetFields() { return fields_; }
  // His health and its maximum (a replayed chapter's start health sets both).
  virtual void SetHealth(int32_t /*health*/, int32_t /*maxHealth*/) {}
  // Back at the last entry point with his camera, health and HUD reset.
  virtual void Respawn(bool /*flag*/) {}
  // Appends his saved properties as text-data lines; LoadProperties reads them back.
  virtual void SaveProperties(std::string& /*text*/) const {}
  virtual void LoadProperties(const TextData& /*section*/) {}
  // Gives him a doll power.
  virtual void AddPower(const std::string& /*name*/, int32_t /*flag*/) {}
  // Bead bars; the maximum beads follow.
  virtual void SetBeadBarCount(int32_t /*bars*/) {}
  // His quip and idle lists for the level.
  virtual void LoadQuipLists(const std::string& /*levelPath*/) {}
  virtual void LoadIdleLists(const std::string& /*levelPath*/) {}
  // The locator named "locator_" followed by his TargetLocation; false when none.
  virtual bool FindTargetLocator(LocatorPlace& place);
  // Makes his camera and registers it as "TADDOCAM", under the root. Without
  // the hero's own camera a plain camera stands behind the entry point,
  // looking along its facing. False when no camera was made.
  virtual bool CreateHeroCamera(const Vector3& entryPosition, const Quaternion& entryRotation);

  // The all-seeing eye and the jugs of know-how.
  // Pushes one of his state scripts ("TaddoDrinkjug"...) on his node by class
  // name; false when there is no hero or his top script refuses it.
  virtual bool PushStateScript(const std::string& /*className*/) { return false; }
  // Sets his celebrate-pending flag; his main script plays the celebration.
  virtual void RequestCelebrate() {}
  // The node of the object he carries, or null; and whether it is worn on his
  // head (the eye view hides such an object).
  virtual TorvaSceneNode* GetCarriedObject() const { return nullptr; }
  virtual bool IsCarriedObjectWornOnHead() const { return false; }

  // Monsters.
  // A hit on him: message 0 to his top script with the monster's script as
  // sender and the record as argument.
  virtual void ReceiveHit(TorvaScript* /*sender*/, const HitInfo& /*hit*/) {}

  // Cutscenes.
  // His camera works out its default view again (in front of him when the flag
  // is set) and follows him; a skipped cutscene leaves the view there.
  virtual void ResetCameraBehindHero(bool /*inFront*/) {}

  // Area exits, waypoints and dialogue hints.
  // Remembers the camera region that the camera is in now: a respawn leaves
  // the camera's region of that moment and re-enters the remembered one.
  virtual void RememberCameraRegion(TorvaSceneNode* /*camera*/) {}
  // How long the voice line of the cue plays, in seconds; 0 when unknown.
  virtual float GetVoiceLineLength(const std::string& /*cue*/) const { return 0.0f; }

  // Shimmer, fire and water regions.
  // Sets him burning for that long; nothing while he already burns.
  virtual void SetOnFire(float /*seconds*/, int32_t /*flag*/) {}
  // Starts his death script (which reads the water-death field).
  virtual void StartDeath() {}

 private:
  HeroFields fields_;
};

namespace CoreServices {

// Installing null restores the default, which ignores every call.
HeroInterface& GetHero();
void SetHero(HeroInterface* hero);

}  // namespace CoreServices
