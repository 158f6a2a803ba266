#pragma once

// The health counter: one bag per 4 units of the hero's maximum health, the
// bag holding the last units drawn big. It steps its shown health towards the
// target, beats and flashes while health is low, refills to the full bags for
// the dust clusters' bonus bag and grows a new bag when that bag arrives.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "render/assets/TextureAsset.h"
#include "scene/ScriptRef.h"
#include "ui/UINode.h"

class HealthUI : public UINode {
 public:
  static constexpr int32_t kUnitsPerBag = 4;
  // Drawing more bags than fit on a screen says nothing more: a bigger saved
  // maximum draws this many.
  static constexpr int32_t kMaxDrawnBags = 40;
  static constexpr float kStepPerSecond = 10.0f;

  HealthUI();
  ~HealthUI() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The bag textures: the big bag of 0 to 4 units, the caution flash of 1 to 4,
  // and the small empty and full bags.
  TextureHandle bags[5];
  TextureHandle cautionBags[5];
  TextureHandle smallEmpty;
  TextureHandle smallFull;

  float displayedHealth = 0.0f;
  int32_t targetHealth = 0;
  int32_t maxHealth = 0;
  float growScale = 1.0f;
  float growAlpha = 0.0f;
  float cautionFlash = 0.0f;
  float bouncePhase = -1.0f;
  bool refilling = false;
  int32_t lowHealthBeats = 100;
  float lowHealthTimer = 0.0f;
  // Shared with the flying health icons, which draw it.
  TorvaSceneNode* dustMote = nullptr;

 private:
  void StepLowHealth();
  void StepDisplayedHealth(float dt);
};

class HealthUIMain : public UIMain {
 public:
  explicit HealthUIMain(TorvaSceneNode* node);

  // Hands the new bag back to whoever asked for the refill once it is done.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  HealthUI* GetWidget() const;
  ScriptRef refillRequester;
};
