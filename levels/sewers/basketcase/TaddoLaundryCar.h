#pragma once

// The hero's state while he rides the laundry basket: seated in it, the hero camera
// following tightly along the ride, taking the stoppers' blows, falling out when the ride
// is lost and then asking whether to try again (a life spent) or to give up for the stealth
// room. The basket pushes it on him when he arrives in the ride's zone. Its CritterMain
// state: 0 waiting, 1 riding, 2 falling, 3 out, 4 leaving, 5 asking.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaSceneNode.h"
#include "world/AnimationClip.h"

class BitmapFont;
class Taddo;
struct HitInfo;

class TaddoLaundryCar : public CritterMain {
 public:
  enum State : int32_t {
    kStateWaiting = 0,
    kStateRiding = 1,
    kStateFalling = 2,
    kStateOut = 3,
    kStateLeaving = 4,
    kStateAsking = 5,
  };
  // The hero camera follows this much tighter than its defaults while he rides, pair by
  // pair: vertical, horizontal and turn stiffness with their top speeds.
  static constexpr float kVerticalStiffness = 32.0f;
  static constexpr float kVerticalMaxSpeed = 16.0f;
  static constexpr float kHorizontalStiffness = 128.0f;
  static constexpr float kHorizontalMaxSpeed = 8.0f;
  static constexpr float kTurnStiffness = 512.0f;
  static constexpr float kTurnMaxSpeed = 8.0f;

  explicit TaddoLaundryCar(TorvaSceneNode* node);
  ~TaddoLaundryCar() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void Update() override;
  void OnAnimationFinished() override;
  void Kill() override;

  // The basket's blow, or any hit.
  void TakeHit(const HitInfo& hit);

  NodeLink basket;
  int32_t cameraFrames = 2;
  bool rideEnded = false;
  bool savedWhammyReady = false;
  // Set while giving up: the hero's reset after a death sends his top script 23, its
  // "drop what you carry", which here would read as trying again.
  bool givingUp = false;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> fallClip;

 private:
  Taddo* GetHero() const;
  void Board();
  void TellBasket(int32_t number, MessageArgument argument = {});
  void TryAgain();
  void GiveUp();
};

// The question after a lost ride: A tries again, B gives up. Made by the ride state and
// added under the scene root; it destroys itself once answered.
class BasketCaseTryAgainMenu : public TorvaSceneNode {
 public:

  explicit BasketCaseTryAgainMenu(TorvaScript* ride);
  ~BasketCaseTryAgainMenu() override;

  // "bctryagain" centred on the screen.
  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  BitmapFont* font = nullptr;
  // Held by reference: a level change may end the ride state before the menu.
  ScriptRef ride;
};
