#pragma once

// The question between two scare-house rides: accept rides again, back leaves for the
// land of rides. Made by the ride state and added under the scene root; it destroys
// itself once the player chooses. It arms only after both buttons have been let go,
// so the button that ended the ride does not answer it.

#include <cstdint>
#include <string>

#include "scene/ScriptRef.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;
class TorvaScript;

class ScareHouseTryAgainMenu : public TorvaSceneNode {
 public:
  static constexpr int32_t kPadAccept = 12;
  static constexpr int32_t kPadBack = 13;

  explicit ScareHouseTryAgainMenu(TorvaScript* ride);
  ~ScareHouseTryAgainMenu() override;

  // "shtryagain" at the middle of the interface layout.
  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  BitmapFont* font = nullptr;
  bool armed = false;
  // Held by reference: the ride may end before the menu does.
  ScriptRef ride;
};
