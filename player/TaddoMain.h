#pragma once

// The hero's main script, at the bottom of his script stack for the whole
// level: his numbered states with their clips, the reaction to messages, and
// his idles. State scripts pushed above it stop him where he stands (state 23);
// once they are gone the locomotion update brings him back to idle.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "player/TaddoShared.h"
#include "world/AnimationClip.h"

class CarriedObject;
class Critter;
class FireFlyNode;
class SoundNode;

class TaddoMain : public TaddoShared {
 public:
  using ClipHandle = AssetHandle<AnimationClip>;

  enum State : int32_t {
    kIdle = 0,
    kWalk = 1,
    kRun = 3,
    kJumpStart = 4,
    kAirborne = 5,
    kDoubleJump = 6,
    kFreeFall = 7,
    kFloat = 8,
    kHurt = 13,
    kFallOfDoom = 14,
    kSlap = 15,
    kSpin = 16,
    kHeadslamStart = 17,
    kHeadslamFall = 18,
    kHeadslamImpact = 19,
    kThrow = 20,
    kPickUp = 21,
    kPutDown = 22,
    kStopped = 23,
  };

  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageHeroArrived = 15;
  // From the boomerang when a throw ends.
  static constexpr int32_t kMessageBoomerangBack = 20;
  // Argument: the object node. 21 picks it up (the pick-up state); 22 takes it in hand now.
  static constexpr int32_t kMessagePickUp = 21;
  static constexpr int32_t kMessageTakeInHand = 22;
  // Argument: whether the object goes back home.
  static constexpr int32_t kMessageDrop = 23;
  static constexpr int32_t kMessageCarriedStateChanged = 24;
  static constexpr int32_t kMessagePinsAndHair = 24;
  // The attack press, as the attack button gives it.
  static constexpr int32_t kMessageAttack = 25;
  static constexpr int32_t kMessageGoIdle = 26;
  // The hover (throw) button of the pad: the left trigger.
  static constexpr int kPadHover = 18;
  static constexpr int kPadJump = 12;
  static constexpr int kPadSpin = 13;
  static constexpr int kPadAttack = 14;
  static constexpr int kPadPickup = 15;
  // Both triggers past this (of 255) cast a whammy.
  static constexpr int kWhammyTriggerLevel = 128;

  // The hero's set-up: minimum walk speed, glow quad, idle clip name, clips, state 0.
  explicit TaddoMain(TorvaSceneNode* node);

  // The movement input (not while slapping), then while this is the top script the
  // jump input and the motion step.
  void Update() override;
  void OnAnimationFinished() override;
  // The upper-body clip is done or replaced: his hands are free.
  void OnSecondaryAnimationFinished() override;
  void OnSecondaryAnimationReplaced() override;
  // "triggerend" and "triggerstart" time the attacks; "step" plays a footstep (and the
  // surface's step effect); the rest is TaddoShared's.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  // The cannot-sound may play again once it has finished.
  void OnSoundFinished(const std::string& name) override;
  // Always accepts, after stopping the hero where he is (state 23).
  bool AcceptScript(const std::string& className) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  // Walking into a monster or a vehicle (contact kind 1) pushes him off it for a moment,
  // during which he takes no input and cannot be hurt.
  void OnCollision(int32_t kind, TorvaSceneNode* other, CollisionHit* hit) override;
  // Runs the exit actions of the state left and the entry actions of the new one when
  // the state changes; leaving the throw for the float while hover is held is refused.
  // Every call not refused sets the hero's idle-ready flag to (not frozen, state 0).
  void SetState(int32_t newState) override;

  // Idle, walk and run by speed on the ground (walk above the minimum walk speed, run
  // above 3/4 of the run speed, back to walk below half of it), airborne states
  // ending on landing, and the stopped state ending. Only while this is the top
  // script and he is not falling to doom.
  void UpdateLocomotionState();
  // The locomotion update, then, while he may take input (control and no eye camera,
  // or killed, or falling to doom), the jump input of his state: a jump within
  // TADDO_SLOP_TIME of leaving the ground, the double jump while rising, the float
  // while hover is held. Without input he stands idle.
  void UpdateJumpAndHits();
  // One frame of motion while this is the top script: the turn toward the wanted
  // heading, the velocity from his speed, the outside push and the knockback, the
  // gravity of his state (a slow constant fall while floating), the fall capped at the
  // hard landing speed, the collision move, then head bumps, kill surfaces, free fall,
  // the landing (soft or hard past their speeds) and the airborne time.
  MoveResult UpdateMotion();
  // A requested celebration starts (once, whatever the number of requests): the
  // celebration script, the next celebration clip and song.
  void StartCelebration();
  // A slow walker (below TADDO_MAX_GRAB_SPEED, or slapping) who has just stepped off an
  // edge with nothing close below turns round and catches the edge when it is grabbable
  // (true: he hangs); otherwise he is left where he was and walks on over it.
  bool TryWalkOffGrab(float startHeight);
  // The boomerang has been thrown: the throw state.
  void SetThrowState() { SetState(kThrow); }
  // Up at the standing take-off speed, raised toward the running one with his speed.
  void StartJump();
  // Pad button 12 or the jump key pressed this frame.
  static bool IsJumpPressed();
  // The idle clip for the end of the last one, an ambient idle when one is due.
  void ChooseIdle();
  // Idle loops before the next ambient idle: MIN + random mod (MAX - MIN), MIN when
  // MAX is not above MIN.
  void ResetIdleCountdown();
  void LoadMoveAnimations();
  // Pad button 18 or the hover key held.
  static bool IsHoverHeld();
  // The clip of that name from the engine's clip cache; empty without one.
  static ClipHandle LoadClip(const char* name);

  // Carrying. The nearest resting object he stands at (debris, carried or heavy), or null.
  CarriedObject* FindPickupTarget() const;
  // Unless already lifting: takes the object, and while this is his top script lifts it
  // (state 21).
  void PickUp(CarriedObject* object);
  // Unless already putting down: state 22 and lets go of what he carries (home with reset).
  void PutDownCarried(bool reset);

  // The four action buttons, once a frame while this is the top script, after the jump
  // input: attack (or use the pad he stands on), spin, pick up or put down, and cast the
  // next whammy, which refused shows why ("findpowericon", "morebeads"). Nothing while
  // a movement lock runs, frozen, without control or looking through the eye camera.
  void UpdateActionButtons();
  // The attack press: the next slap of a combo inside its window, the use of what he
  // carries, a headslam in the air or a slap on the ground.
  void Attack();
  // The cannot-sound, unless it is still playing.
  void PlayCantSound();

  int32_t idleCountdown = 0;
  ClipHandle jumpStartClip;
  ClipHandle jumpFloatClip;
  ClipHandle walkClip;
  ClipHandle runClip;
  ClipHandle damageClips[2];
  ClipHandle airDamageClips[2];
  ClipHandle flipClip;
  ClipHandle tumbleFallClip;
  ClipHandle freeFallClip;
  ClipHandle weaponWalkClip;
  ClipHandle injuredWeaponWalkClip;
  ClipHandle weaponRunClip;
  ClipHandle injuredWalkClip;
  ClipHandle weaponIdleClip;
  ClipHandle injuredWeaponIdleClip;
  ClipHandle idleClip;
  ClipHandle injuredIdleClip;
  Vector3 headslamStart;
  int32_t slapCount = 0;
  bool comboWindowOpen = false;
  bool wasCarrying = false;
  FireFlyNode* floatEffect = nullptr;
  SoundNode* hoverSound = nullptr;
  float airborneTime = 0.0f;
  bool attackTriggerEnded = true;
  bool attackInProgress = false;
  bool cannotSoundPlaying = false;
  std::u16string pickupPrompt;
  bool eyecamWasActive = false;
  // Targets already hit by the current attack.
  std::vector<Critter*> hitTargets;

 protected:
  // For subclasses that set the hero up themselves: the fields only.
  struct BaseOnly {};
  TaddoMain(TorvaSceneNode* node, BaseOnly);

  void StartFloatEffect();
  void StopFloatEffect();
  // The entry actions of the attack states 15 to 20.
  void EnterAttackState(int32_t newState);
  // A clip the state ends with; a missing one ends the state at the next message pump
  // (false).
  bool PlayAttackClip(const char* name, float blend);
  // The slap's and the spin's hits of this frame; movement input ends them once their
  // clip allows.
  void UpdateAttackHits();
  // A monster met in the headslam's take-off or fall is hit; the impact follows.
  void OnHeadslamContact(Critter& other);

 private:
  void EnterState(int32_t newState, int32_t previous);
  // The zone is loaded: he rejoins the trolley or the vehicle he arrived with.
  void OnZoneLoaded();
  void OnArrived();
  // Something in the hands other than the boomerang.
  bool IsHolding() const;
  bool IsInjured() const;
  void PlayClip(const ClipHandle& clip, float blend, bool loop);

  // The pick-up search's critters in reach, kept from frame to frame.
  mutable std::vector<Critter*> pickupNear_{};
};
