#pragma once

// A sign or a prompt: while the hero stands in the region its localized text
// stays on the HUD; when anything leaves, the text starts to time out.

#include <string>

#include "scene/TorvaScript.h"

class TextRegionMain : public TorvaScript {
 public:
  explicit TextRegionMain(TorvaSceneNode* node);
  ~TextRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  void LoadVariables(const TextData& section) override;

  // Key of the localized text.
  std::string onscreentext;
};
