#pragma once

// The museum's walkway pieces, which the dinosaur bites away: the camera shakes, the
// piece takes its broken model, fifteen pieces of debris fly off for five seconds and a
// hero standing on it loses his footing. A level load while the boss lives mends them.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"

class WalkWayIntactMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageBite = 20;
  static constexpr int32_t kDebrisCount = 15;
  static constexpr float kDebrisHeight = -3.24f;
  static constexpr float kDebrisReach = 5.5f;
  static constexpr float kShakeMagnitude = 1.5f;

  explicit WalkWayIntactMain(TorvaSceneNode* node);

  bool IsActivatable() override { return !eaten; }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;

  // Letters, digits and '_' only: it becomes part of model names.
  static bool IsPieceName(const std::string& name);
  // The piece's model for its state, formatted with its name; empty for a bad name.
  std::string ModelName(const char* format) const;

  bool eaten = false;
  std::string pieceName;

 private:
  void Bite();
};

class WalkwayDebrisMain : public TorvaScript {
 public:
  static constexpr float kLifeSeconds = 5.0f;

  explicit WalkwayDebrisMain(TorvaSceneNode* node);

  // Spins, falls and moves through everything.
  void Update() override;
  void OnTimer(int32_t id) override;

  void RandomizeSpin();

  Vector3 spinAxis{0.0f, 1.0f, 0.0f};
  float spinSpeed = 0.0f;
};
