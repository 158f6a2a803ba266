#pragma once

// The hero as the puppet of a scripted scene: he stands idle without control,
// held where he is but still falling, until the scene kills the script, which
// gives control back. The think-aloud and the level puppets build on it.

#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class Taddo;

// The clip of that name from the engine's animation cache; empty when none.
AssetHandle<AnimationClip> FindHeroClip(const std::string& name);

class TaddoCutScene : public CritterMain {
 public:
  explicit TaddoCutScene(TorvaSceneNode* node);
  void Update() override;
  void Kill() override;

 protected:
  Taddo* GetTaddo() const;
};
