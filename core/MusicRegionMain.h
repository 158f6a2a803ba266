#pragma once

// The script of a music region: the hero entering or leaving it changes the
// music. Every other node passes unheard.

#include "scene/TorvaScript.h"

class MusicRegionMain : public TorvaScript {
 public:
  explicit MusicRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};
