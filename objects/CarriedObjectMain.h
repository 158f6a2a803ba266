#pragma once

// The script of a carried object: while free it falls with collision, settles and
// sleeps (a kill surface sends it home); while carried it loops its carry clip; put
// down it looks for a free spot beside the carrier; on demand it plays a break clip.
// The hero's carry code drives it with the messages below. Subclasses set the clips,
// the break names, the landing sound and keepUpdating.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;
class CarriedObject;

class CarriedObjectMain : public CritterMain {
 public:
  enum State : int32_t { kStateFree = 0, kStateCarried = 1, kStateBreaking = 2 };

  static constexpr int32_t kMessageGoHome = 16;
  // The sender's node becomes the carrier.
  static constexpr int32_t kMessagePickedUp = 20;
  static constexpr int32_t kMessagePutDown = 21;
  // Argument: a bool the object sets when it has break names.
  static constexpr int32_t kMessageHasBreakNames = 22;
  // Argument: a string that receives the break name picked (empty without names).
  static constexpr int32_t kMessageBreak = 23;
  static constexpr int32_t kMessageStopBreaking = 24;

  explicit CarriedObjectMain(TorvaSceneNode* node);
  ~CarriedObjectMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The node as a carried object, or null.
  CarriedObject* GetCarriedObject() const;

  // Looped while carried.
  AssetHandle<AnimationClip> carryClip;
  AssetHandle<AnimationClip> breakClip;
  // One is picked at random when the object breaks.
  std::vector<std::string> breakNames;
  // The carrier's node while carried, else null. The object is the carrier's child
  // until it has been put down, so the carrier outlives it.
  TorvaSceneNode* carrier = nullptr;
  // The update keeps running while carried and at rest.
  bool keepUpdating = false;
  // The break clip has ended, or there was none to play.
  bool breakDone = false;
  // The collidable flag the node gets back when it lands.
  bool collidableAtRest = false;
  // The node's glow switch, saved at pick-up and given back at put-down.
  bool glintWasShown = false;
  // Played when the object lands; empty for none.
  std::string landingSound;

 private:
  void PutDown();
  // The landing actions run once per landing: cleared whenever the object leaves the
  // ground or is put down.
  bool landed_ = false;
};
