#pragma once

// The needle hat the hero wears on the scare-house ride. The node is drawn on the hero's
// "head" bone whatever its own placement; its script keeps the hero's pins and hair shown
// exactly while the hat is hidden, so the two are never seen together.

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"

class NeedleHat : public Critter {
 public:
  static constexpr const char* kHeadBone = "head";

  // Unless hidden, drawn with the hero's head bone placed by the given matrix.
  void Render(const Matrix4& world) override;
  // The matrix the hat is drawn with: the head bone's model matrix, then the given one.
  static Matrix4 PlaceOnHead(const Matrix4& headBone, const Matrix4& world);
};

class NeedleHatMain : public CritterMain {
 public:
  static constexpr int32_t kMessageZoneLoaded = 6;
  // Sent after the hat is hidden or shown.
  static constexpr int32_t kMessageShownChanged = 20;

  // Hidden at first, and the hero's pins and hair shown.
  explicit NeedleHatMain(TorvaSceneNode* node);
  ~NeedleHatMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

 private:
  void ShowPinsWhileHidden();
};
