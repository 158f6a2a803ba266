#pragma once

// The floured part of the bakery's floor: the hero's steps raise flour dust inside it.

#include "scene/TorvaScript.h"

class InFlourRegionMain : public TorvaScript {
 public:
  static constexpr const char* kStepEffect = "dustburstmed";

  explicit InFlourRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};
