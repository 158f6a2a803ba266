#pragma once

// A prop the hero can pick up, carry, put down, throw and sometimes break: a critter
// that, while attached, follows a bone of its carrier (its parent node) every frame.
// The hero's carry code sets the attach flag and the carry options; the object's
// script (CarriedObjectMain) lets it fall, settle, break and be put down.

#include <string>
#include <string_view>
#include <vector>

#include "objects/Critter.h"
#include "render/assets/TextureAsset.h"

class CarriedObject : public Critter {
 public:
  CarriedObject();
  ~CarriedObject() override;

  // The critter update, then, while attached, the local pose becomes the carrier's
  // attach bone (the carrier's model space is this node's parent space).
  void Update(int pass) override;

  // Whether the hero may be offered the pick-up: it can rest and lies on the ground.
  virtual bool IsResting();
  // The pulsing yellow glow of a free prop; the texture and size are not used.
  virtual void ShowAsBillboard(const TextureHandle& texture, float size);
  // The carrier's bone the object is held at.
  virtual std::string_view GetAttachBone() const;

  // Filled and used by subclasses.
  std::vector<std::string> names;
  // Set and cleared by the carrier's code.
  bool attached = false;
  // While carried the hero's hands count as free (worn things): switches, pull cords and
  // idle clips behave as without an item.
  bool allowsSwitchUse = false;
  // How near a drop target must be for a level's drop test.
  float dropReach = 0.25f;
  bool heavy = false;
  // The hero may pick it up (the boomerang code toggles it).
  bool attachEnabled = true;
  // Weapons clear it: they are never offered as a pick-up.
  bool canRest = true;
  // The hero lifts it with both arms.
  bool twoHandedLift = false;
  // The hero's attack only says he cannot while he carries it.
  bool noAttackWhileCarried = false;
  // The hero cannot cast a whammy while he carries it.
  bool noWhammy = false;
};
