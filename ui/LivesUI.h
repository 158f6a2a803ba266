#pragma once

// The lives counter: a heart icon and the hero's lives. The game update sets
// the count when a life is spent; an extra life flying in adds one.

#include <cstdint>

#include "ui/UINode.h"

class Critter;

class LivesUI : public UINode {
 public:
  LivesUI();
  ~LivesUI() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  Critter* heartIcon = nullptr;
  int32_t count = 0;
  float bouncePhase = -1.0f;
};

class LivesUIMain : public UIMain {
 public:
  explicit LivesUIMain(TorvaSceneNode* node);
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  LivesUI* GetWidget() const;
};
