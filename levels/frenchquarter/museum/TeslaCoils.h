#pragma once

// The museum's two tesla coils, doors whose "open" is the raised or switched-on pose.
// The upper coil rises with switch a and is wrecked by the victory; the lower coil turns
// on with switch c, and once all three switches are thrown the hero wearing the zap hat
// fires it, which starts the victory cutscene.

#include <cstdint>
#include <string>

#include "objects/BasicDoorMain.h"

class TeslaCoilPartMain : public BasicDoorMain {
 public:
  explicit TeslaCoilPartMain(TorvaSceneNode* node);

  // A level load first clears the blow-up leftovers.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class TeslaCoilLowerMain : public TeslaCoilPartMain {
 public:
  static constexpr float kRadius = 0.35f;
  static constexpr int32_t kAchievementEvent = 20;
  static constexpr const char* kHatName = "zaphat";

  explicit TeslaCoilLowerMain(TorvaSceneNode* node);

  // Three switches thrown and the zap hat in his hands.
  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  std::string linkedName;
};

class TeslaCoilUpperMain : public TeslaCoilPartMain {
 public:
  static constexpr int32_t kMessageWreck = 26;
  static constexpr const char* kBaseModel = "teslaCoilUpper_base";
  static constexpr const char* kWreckedModel = "teslaCoilDestroyed_base";

  explicit TeslaCoilUpperMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The door's variables and state, then the saved model: only one of its own two.
  void LoadVariables(const TextData& section) override;

  std::string modelName;
};
