#pragma once

// The hero's scene node. A critter (kind 2) carrying everything about the hero
// that must outlive the scripts pushed on top of it: the counters the HUD
// shows, his powers and the moves he has used, the doll powers he has learned,
// his burning, his voice lines and quips, his animation and cue bags, and the
// lines he saves. TaddoMain at the bottom of his script stack drives him; the
// state scripts above it come and go. One exists while a level is loaded.
// Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/HeroInterface.h"
#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "player/FootstepSoundSet.h"
#include "player/NodeLink.h"
#include "player/VoiceLineQueue.h"
#include "scene/WaveAsset.h"
#include "world/AnimationClip.h"

class CarriedObject;
class SoundNode;
class TextData;
class TorvaScript;
struct HitInfo;

// The take-off, run and landing speeds of the jump tuning (see ComputeJumpSpeeds).
struct JumpSpeeds {
  float standing = 0.0f;
  float running = 0.0f;
  float doubleJump = 0.0f;
  float run = 0.0f;
  float softLanding = 0.0f;
  float hardLanding = 0.0f;
};

// For gravity g: take-off speeds sqrt(2 H g); run speed = running distance over
// the running jump's air time (2 v / g); landing speeds sqrt(2 H / g) g. A gravity
// or running height that is not positive gives run speed 0 rather than a NaN.
JumpSpeeds ComputeJumpSpeeds(float gravity, float standingHeight, float runningHeight, float runningDistance,
                             float doubleJumpHeight, float softLandingHeight, float hardLandingHeight);

enum class LandingKind { kNone, kSoft, kHard };

// A landing at that vertical speed (falling is negative): hard from the hard
// landing speed, soft from the soft one, else none.
LandingKind ClassifyLanding(float verticalSpeed, float softLandingSpeed, float hardLandingSpeed);

// A collection share as the achievements take it: found / total in percent, a
// positive share raised to at least 1 when raiseSmall is set, plus 0.1,
// truncated. False (nothing to send) when the total is not positive.
bool ComputeProgressAmount(int64_t found, int64_t total, bool raiseSmall, int32_t& amount);

class Taddo : public Critter {
 public:
  using ClipHandle = AssetHandle<AnimationClip>;
  using SoundHandle = AssetHandle<WaveAsset>;

  // Quip kinds.
  enum QuipKind : int32_t { kQuipDamage = 0, kQuipPickup = 1, kQuipResurrect = 2, kQuipMonsterKilled = 3 };

  // The power glow's colour.
  static constexpr Vector3 kGlowColour{0.0f, 0.372f, 0.968f};
  // Health at or below this counts as injured.
  static constexpr int32_t kInjuredHealth = 4;
  static constexpr int32_t kMaxLives = 99;

  Taddo();
  ~Taddo() override;

  // Every 60 s the play-time event; the invincibility blink; the push timers; the
  // power glow; the voice lines.
  void LateUpdate() override;

  // His boomerang, fire and attack effect go with him.
  void Destroy() override;
  // Keeps the node his last move stood him on.
  void OnMoved(const MoveResult& result) override;
  // The node under his feet after his last move: null on the world's own ground, in the
  // air, or once that node has gone.
  TorvaSceneNode* GetGroundNode() const { return groundNode.Get(); }
  // Forgets whatever of his own the child was (the carried object, an effect, a sound).
  void OnChildDestroyed(TorvaSceneNode* child) override;

  // Critter's keys, then his own in the order they are written.
  void LoadProperties(const TextData& block) override;
  std::string SaveProperties() override;

  // Powers and beads.
  // The bit of the Powers mask (0 float ... 6 all-seeing eye); every bit with
  // TADDO_ALL_POWERS set.
  bool HasPower(int32_t bit) const;
  // Learns the doll power (lower-cased) unless he knows it already; when the
  // current level offers it, it joins the available ones and becomes the next, and
  // with fill the beads fill to the next bar.
  void AddPower(const std::string& name, bool fill);
  // MaxBeads and the bead bars (WHAMMY_BEADS each).
  void SetMaxBeads(int32_t count);
  void SetBeadBarCount(int32_t bars);
  void SetWhammyReady(bool ready);
  // Beads up to the next whole bar (at most MaxBeads); the "beads" widget is told.
  void FillBeadsToNextBar();
  bool CanUseWhammy() const;
  // Casts the next whammy: the cast state script takes its name, the beads of one bar
  // are spent and the next whammy is taken from the available ones. Nothing without a
  // next whammy.
  void CastWhammy();
  // The critter his Vehicle names; null for none.
  Critter* GetVehicle() const;
  // Leaving also clears the vehicle of his next load, so that a game saved after leaving
  // continues on foot. Boarding leaves it as his arrival set it: a continue seats him at
  // his entry point only when he reached it aboard, never on the bank he walked in by.
  void SetVehicleName(const std::string& name) {
    fields.vehicle = name;
    if (name.empty()) fields.targetVehicle.clear();
  }
  // Where he appears in the next area loaded: the locator "locator_" + TargetLocation, or
  // when he arrives riding a trolley, the trolley of that name. Both are saved with him.
  void SetNextEntryLocator(const std::string& name, bool ridingTrolley);
  // The locator "locator_" + TargetLocation; false when there is none.
  bool FindTargetLocator(LocatorPlace& place) const;
  bool IsOnFire() const { return flameEffect != nullptr; }
  // The meshes "pinA", "pinB", "pinC" and "hair" of his model.
  void SetPinsAndHairVisible(bool visible);
  // Carrying. Takes the object into his hands (nothing when it is carried already); the
  // object's script hears 20.
  void PickUpObject(CarriedObject* object);
  // Lets go of what he carries: its script hears 21, it goes back under the scene root
  // where it was, shown and opaque (home again with reset); a heavy one gives him his run
  // speed back. An object sitting right inside him moves him, not it, to the freest of
  // eight directions.
  void DropCarriedObject(bool reset);
  // Whether his hands are free; they become so once his upper-body clip has finished.
  bool IsHandsFree();
  // Asks what he carries whether it can be used now (message 22); false for nothing.
  bool AskCarriedObjectUse();
  // Asks what he carries for its attack clip (message 23; the boomerang takes it as the
  // start of its throw); empty for nothing.
  std::string AskCarriedObjectAttackClip();
  // His blob shadow on, of his cylinder's radius, with the texture "taddoShadow", under
  // his bone "body".
  void CreateShadow();

  // Control. Level scripts clear controlEnabled to take it; these give it back (and
  // hide the arrow cursor). A scripted camera taking over puts out his fire and ends
  // his attack effect first.
  void EnableControl();
  void TakeControlForCamera();
  void RestoreControlAfterCamera();
  // A request while he celebrates is spent on that celebration.
  void RequestCelebrate();

  // Motion.
  // Speed 0, jump speeds anew, no fire, no doom, no invincibility, no ledge, not
  // frozen, hands free, full health.
  void ResetMotionState();
  // The jump and landing speeds from the tuning variables and his gravity.
  void ComputeJumpVelocities();
  // One frame of input and speed: the stick or the movement keys, turned into a
  // wanted heading relative to the camera, speed up or braking, and the burn
  // countdown. Without control (frozen, a movement lock, control off or the eye
  // camera looking) he stops and reads nothing.
  void UpdateMovement(float frameTime);
  // The speed step for input of that size (0..1): up by TADDO_ACCEL, at most the
  // run speed times the input and at least the minimum walk speed; without input
  // braking by the floor's or the air's deceleration.
  void UpdateSpeed(float inputMagnitude, float frameTime);
  // Turns him toward the wanted heading at TADDO_TURN_RATE radians a second.
  void TurnTowardTarget(float frameTime);

  // Looks for a grabbable edge in front of his head: room above him and ahead of his
  // head, then an edge (triangle flag 0x200, normal y at least 0.8) within half his
  // height below. On success he is put against the wall under it, facing the wall, and
  // the edge's node and bone are recorded. Gives up after 8 sweeps toward the wall.
  bool ProbeLedge();

  // Hits.
  // Control, health at least 1, no movement lock, not frozen, second push timer 0.
  bool CanBeDamaged() const;
  // Message 0 to his main script: the damage intake. sender may be null. A hit he
  // ignores (none, no control, a bump while he attacks, no health, invincible or
  // frozen) changes nothing at all. A hit without a damage record takes all his health.
  void TakeHit(TorvaScript* sender, const HitInfo* hit);
  // Pushed away from the node for TADDO_BLOCK_KICKBACK seconds.
  void KickBackFrom(TorvaSceneNode* other);
  // Burns for at least that long; a hero burning longer keeps his time.
  void SetOnFire(float seconds, bool withSong);
  void PutOutFire();
  // The burn countdown of one frame (only while he has control).
  void UpdateBurn(float frameTime);
  // Fire out, the death song, nothing carried, no beads, no whammy ready.
  void ResetOnDeath();
  // Into a bottomless pit: no health, the fall-of-doom script, the clip looping.
  void StartFallOfDoom(const ClipHandle& clip);
  // Back at his respawn pose (his vehicle there instead when he rides one), dropped to
  // the ground below it, with the hero camera behind him, fire and effects gone, motion
  // reset and full health; full also tells the HUD, tries a resurrection quip and kills
  // any monster standing on the spot. Everyone hears 3; the fade-in follows when asked.
  void Respawn(bool full);
  // The game update spends a life and respawns him (with the fade-in when asked); his
  // own model comes back if another was set.
  void RequestRespawn(bool requested, bool fadeIn);
  // Pops every script above the bottom one, pushes the death script, health 0.
  void StartDeath();
  void DestroyAttackEffect();

  // Voice lines and quips.
  // The line is dropped when the last queued line has the same cue or the same
  // hint key (two empty keys count as the same: a different line with no key
  // queued behind another keyless one is lost, as the game has always done), or
  // when the line playing now has that cue.
  void QueueVoiceLine(const std::string& cue, const std::string& hintKey);
  void ClearVoiceQueue();
  void StopVoiceLine();
  void UpdateVoiceLines(float frameTime);
  // True when a quip of the kind started.
  bool MaybeSayQuip(int32_t kind);
  // The level's quip and idle bags from damage.tdf.
  void LoadQuipLists(const std::string& levelPath);
  void LoadIdleLists(const std::string& levelPath);
  bool IsSpeaking() const;

  // Progress reports.
  void OnDustBagPickedUp();
  void ReportDustBagPercent();
  void ReportJuneBugPercent();
  void ReportPagePercent();
  void ReportWhammyIconPercent();
  // One word a line: "/recharge", "/metrics.on", "/metrics.off".
  void HandleChatLine(std::string_view line);

  // The top script of his stack, or null.
  TorvaScript* GetTopScript() const;
  // Pushes the state script of that class, asking the top script once whether it
  // accepts it (its answer may act on the hero). Null when the class is not
  // registered or the top script refuses.
  TorvaScript* PushStateScript(const std::string& className);
  // Poses his bones from the clips now, not at his next update.
  void UpdatePoseNow() { Animate(); }

  // The values the game core shares with him (lives, counters, masks, respawn
  // pose, target names, vehicle, hint flags the core sets, drowned...).
  HeroFields fields;

  // 1. The clip of his walk-in at arrival; empty for none. The cutscene class
  // waiting to start when he arrives; empty for none.
  std::string walkInName;
  std::string pendingCutscene;
  // 2.
  bool celebrateRequested = false;
  bool controlEnabled = true;
  bool idleReady = true;
  // 3. (respawn requested and allowed are fields.respawnPending and respawnAllowed)
  bool respawnWithFadeIn = false;
  bool fallingToDoom = false;
  bool handsFree = true;
  // The power glow (node flag 0x10 follows it), and level scripts' hold on it.
  bool powerGlow = false;
  bool powerGlowOverride = false;
  // 4. What he carries, held so that an object destroyed or taken from him reads as gone.
  ChildLink<CarriedObject> carriedObject{this};
  Critter* boomerang = nullptr;
  // 5.
  float standingJumpSpeed = 0.0f;
  float runningJumpSpeed = 0.0f;
  float doubleJumpSpeed = 0.0f;
  // 6. (drowned is fields.waterDeath)
  bool frozen = false;
  // 8. The forward speed along his facing and its top.
  float currentSpeed = 0.0f;
  float runSpeed = 0.0f;
  float minWalkSpeed = 0.0f;
  float savedRunSpeed = 0.0f;
  // 9. Burning: the flame is present exactly while he burns.
  TorvaSceneNode* flameEffect = nullptr;
  float burnTime = 0.0f;
  SoundNode* burnLoopSound = nullptr;
  TorvaSceneNode* heatShimmer = nullptr;
  SoundNode* burnTickSound = nullptr;
  // 10.
  float softLandingSpeed = 0.0f;
  float hardLandingSpeed = 0.0f;
  // 11.
  float invincibilityTime = 0.0f;
  float firstPushTimer = 0.0f;
  float secondPushTimer = 0.0f;
  // 12. Stick or keys, each -1..1.
  float inputX = 0.0f;
  float inputY = 0.0f;
  Quaternion targetRotation;
  // 14. The camera region to re-enter at a respawn (not owned; gone with its zone).
  NodeLink respawnCameraRegion;
  // 15. (TargetLocation, TargetVehicle and the use-pad target are in fields)
  std::string idleClipName;
  // 16. (Clusters and Beads are in fields)
  int32_t maxBeads = 0;
  // Saved as MaxSkulls.
  int32_t beadBars = 1;
  // 17. Every doll power learned, lower-cased, in learning order.
  std::vector<std::string> whammySkills;
  // 18.
  std::deque<std::string> availableWhammies;
  std::string nextWhammy;
  // 19.
  bool whammyReady = false;
  bool whammyCastingAllowed = true;
  bool quipsEnabled = true;
  // 20. By QuipKind.
  std::deque<SoundHandle> quips[4];
  // 21. (quiet time and voice busy live in the queue)
  SoundNode* quipSound = nullptr;
  SoundNode* voiceLineSound = nullptr;
  VoiceLineQueue voiceLines;
  // 23. The headslam trail or a whammy charge.
  TorvaSceneNode* attackEffect = nullptr;
  // 24.
  std::deque<ClipHandle> injuredIdles;
  std::deque<ClipHandle> backIdles;
  std::deque<ClipHandle> anyIdles;
  std::deque<ClipHandle> celebrateClips;
  // 25. The particle effect each step spawns on the current surface; empty for none.
  FootstepSoundSet footsteps{"v"};
  std::string footstepSurfaceName;
  // 26. The node of the ledge he hangs from (unset for the world's geometry) and its
  // triangle index.
  NodeLink hangLedge;
  // What his last move stood him on (unset for the world or no floor).
  NodeLink groundNode;
  uint8_t ledgeIndex = 0;
  bool doubleJumpAvailable = true;
  bool spinAvailable = true;
  bool cameraHoldsHero = false;
  // 28. Added to his motion for one frame; the knockback and its time.
  Vector3 externalVelocity;
  Vector3 knockback;
  float knockbackTime = 0.0f;
  // 29. Per level name (whammies left are fields.whammysLeft); only the dust bags
  // are saved with them.
  std::map<std::string, int32_t> dustBagsLeft;
  std::map<std::string, int32_t> juneBugs;
  std::map<std::string, int32_t> pagesLeft;
  // 30.
  std::deque<std::string> jumpCues;
  std::deque<std::string> spinCues;
  // 31. (the bead and drown hints are in fields)
  bool playedDustBagHint = false;
  bool playedHeartHint = false;
  bool playedFireHints = false;
  bool playedPageHintFirst = false;
  bool playedPageHintLast = false;
  bool playedSkullHint = false;
  bool resurrectQuipForced = true;
  // 32.
  std::deque<std::string> celebrateSongs;
  // The flights' launch and splat voice lines, filled at his first flight: each level's
  // hero draws them afresh, so what was flown before in the process cannot change a game.
  std::deque<std::string> flightLaunchLines;
  std::deque<std::string> flightSplatLines;

  // Flags that level scripts read and write; no hero code acts on them.
  bool holdFlag = false;
  bool grabbed = false;
  bool clipFinished = false;
  bool coinInserted = false;
  bool hitReaction = false;

 private:
  enum class Share { kDustBags, kJuneBugs, kPages, kWhammyIcons };
  // Stores the area's counts, files the kind's count under the level, and sends the
  // player's share of the kind over all chapters as its events.
  void ReportShare(Share kind);
  void StepClearOf(CarriedObject& object);
  // The all-seeing eye's camera, "EYECAM", in the camera manager and the scene.
  void AddEyeCamera();
  void StartTickSound();
  void StopTickSound();
  float lastPlayTimeReport_ = 0.0f;
};
