#include "ui/ZumboShopTaddoMain.h"

#include "foundation/CoreSystem.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "ui/E3WrapperTaddoMain.h"

TORVA_REGISTER_SCRIPT(ZumboShopTaddoMain);

namespace {

// His animation-event sounds in the shop: close-up, with the extra sound-node flag.
constexpr uint32_t kShopTaddoEventSoundFlags = 8;
constexpr float kShopTaddoEventSoundDistance = 1.0f;
// The hero's own drawing defaults: flag 0x800 on, the power-glow flag 0x10 off.
constexpr uint32_t kShopTaddoDrawFlagOn = 0x800;
constexpr uint32_t kShopTaddoDrawFlagOff = 0x10;

}  // namespace

ZumboShopTaddoMain::ZumboShopTaddoMain(TorvaSceneNode* node) : CritterMain(node) {
  OnAnimationFinished();
  if (Critter* critter = GetCritter()) {
    critter->SetSoundSettings(kShopTaddoEventSoundDistance, critter->GetSoundVolume(), kShopTaddoEventSoundFlags);
  }
  if (node != nullptr) {
    node->SetFlags(kShopTaddoDrawFlagOn, true, false);
    node->SetFlags(kShopTaddoDrawFlagOff, false, false);
  }
}

ZumboShopTaddoMain::~ZumboShopTaddoMain() = default;

void ZumboShopTaddoMain::OnAnimationFinished() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const AssetHandle<AnimationClip> idle = critter->GetIdleAnimation();
  AssetHandle<AnimationClip> clip = idle;
  --idleLoopsLeft_;
  if (idleLoopsLeft_ < 0) {
    // The shop and the show's selection scene share the ambient idle range.
    idleLoopsLeft_ = E3WrapperTaddoMain::DrawIdleCount(NextRandom());
  } else if (idleLoopsLeft_ == 0) {
    // An empty bag plays the plain idle: a missing clip would stop him for good.
    auto* hero = dynamic_cast<Taddo*>(critter);
    AssetHandle<AnimationClip> ambient = hero != nullptr ? TakeNextShuffledHandle(hero->anyIdles) : idle;
    if (ambient) clip = ambient;
  }
  critter->SetAnimation(clip, false, false);
}
