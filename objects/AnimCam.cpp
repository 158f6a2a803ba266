/*
 * Holds the view for a limited time and can fly a path meanwhile: Activate arms the timer and
 * starts the clip, and LateUpdate counts down while isCurrent is set, then hands the view back
 * through RestorePlayerCamera. Both duration and animationSpeed must be set before Activate runs,
 * since it reads them there.
 */
#include "objects/AnimCam.h"

#include <algorithm>

#include "core/HeroInterface.h"
#include "foundation/AssetCache.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "render/models/GatorNode.h"
#include "scene/SceneAnimation.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/AnimationCache.h"

namespace {

AnimationCache* GetAnimationCache() {
  const TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

}  // namespace

AnimCam::AnimCam() = default;

AnimCam::~AnimCam() = default;

void AnimCam::Activate() {
  timer = duration;
  if (playsPath) {
    AssetHandle<CachedAsset> clip;
    if (AnimationCache* cache = GetAnimationCache()) clip = cache->GetAsset(AddExtensionIfMissing(GetName(), ".campath"));
    // A missing path leaves the camera where the zone data placed it.
    path = SetAnimation(clip, false, animationSpeed < 0.0f);
  }
  if (TorvaScript* script = GetScript()) script->Activate();
}

void AnimCam::LateUpdate() {
  GameCam::LateUpdate();
  if (!isCurrent || duration == 0.0f) return;
  if (timer > 0.0f) {
    // Clamped at zero: with 0.02 left and a step of 0.03 the view goes back this frame.
    timer = std::max(timer - GatorNode::GetClock().GetStep(), 0.0f);
    if (timer > 0.0f) return;
  }
  // Only a return to the hero's own camera lets him move again.
  if (GetSavedCameraName() == "taddocam") {
    HeroInterface& hero = CoreServices::GetHero();
    hero.SetFrozen(false);
    hero.SetAnimationSpeed(1.0f);
  }
  if (playsPath) {
    SetAnimation(AssetHandle<CachedAsset>(), false, false);
    path.Release();
  }
  // Must follow the saved-name test above, because restoring clears that name.
  RestorePlayerCamera(0.0f);
}
