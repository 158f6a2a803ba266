/*
 * Fills a bag with the animation clips a text section lists under one key, then shuffles it.
 */
#include "objects/ShuffleBags.h"

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

void LoadAnimationList(const TextData& section, std::string_view key, std::deque<AssetHandle<AnimationClip>>& bag) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  if (clips != nullptr) {
    for (const TextDataValue* value : section.GetValues()) {
      if (value->GetName() != key) continue;
      if (AssetHandle<AnimationClip> clip = clips->Get(value->GetText())) bag.push_back(clip);
    }
  }
  // Runs over the whole bag, so entries it held before the call are mixed in too, even when no
  // cache was found.
  ShuffleHandles(bag);
}
