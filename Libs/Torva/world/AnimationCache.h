#pragma once

// The engine's cache of ".anim" clips. The level manager points its folder at the level's
// "anims" folder; clips come from the bundles the area load lends it.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "scene/EngineServices.h"
#include "world/AnimationClip.h"

// Told of each sound an animation event starts: the sound's name and its length in seconds.
using AnimationEventCallback = void (*)(std::string_view soundName, float seconds);

class AnimationCache : public TypedAssetCache<AnimationClip>, public EngineService {
 public:
  AnimationCache();
  ~AnimationCache() override;

  // The game's interface code installs it to show subtitles; null for none.
  void SetEventCallback(AnimationEventCallback callback) { eventCallback_ = callback; }
  AnimationEventCallback GetEventCallback() const { return eventCallback_; }

 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override;

 private:
  AnimationEventCallback eventCallback_ = nullptr;
};
