#pragma once

// The things the hero trades in the square: the money, the popcorn, the masquerade mask
// and the horn, carried props that remember whether they are out, and the beret he wears
// with the jazz musician's horn, which hides his hair and pins while it is shown.

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"

// A carried prop saved with its visibility ("visible").
class SquareObject : public CarriedObject {
 public:
  void LoadProperties(const TextData& block) override;
  std::string SaveProperties() override;
};

class Money : public SquareObject {};
class Popcorn : public SquareObject {};

class MasqueradeMask : public SquareObject {
 public:
  // Worn on his head.
  std::string_view GetAttachBone() const override { return "head"; }
};

class Horn : public SquareObject {
 public:
  void LoadProperties(const TextData& block) override;
  std::string SaveProperties() override;
  void ShowAsBillboard(const TextureHandle& texture, float size) override;

  // Played at the jazz club's jam: the jazz musician's horn now.
  bool isjazzcat = false;
};

class Beret : public Critter {
 public:
  Beret();
  void LoadProperties(const TextData& block) override;
  std::string SaveProperties() override;
};

// Shows or hides the beret alone and tells its script, which shows the hero's hair and
// pins exactly while the beret is hidden.
void SetBeretVisible(TorvaSceneNode* beret, bool visible);
// The beret onto the hero's head, shown.
void PutBeretOnHero();

class MoneyMain : public CarriedObjectMain {
 public:
  explicit MoneyMain(TorvaSceneNode* node);
};

class PopcornMain : public CarriedObjectMain {
 public:
  explicit PopcornMain(TorvaSceneNode* node);
};

class MasqueradeMaskMain : public CarriedObjectMain {
 public:
  explicit MasqueradeMaskMain(TorvaSceneNode* node);
};

class HornMain : public CarriedObjectMain {
 public:
  static constexpr float kRadius = 0.02f;
  static constexpr float kHeight = 0.05f;

  explicit HornMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class BeretMain : public CritterMain {
 public:
  static constexpr int32_t kMessageUpdateHero = 20;

  explicit BeretMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
