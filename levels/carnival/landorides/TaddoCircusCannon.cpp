#include "levels/carnival/landorides/TaddoCircusCannon.h"

#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoCircusCannon);

TaddoCircusCannon::TaddoCircusCannon(TorvaSceneNode* node) : TaddoFlying(node) {
  flightSound = "ccsh_vfly";
  splatSound = "ccsh_vwall";
  waitSound = "ccsh_vslide";
  endOnSplat = true;
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // Kept exactly, so that scaling down and back up cannot drift.
  savedHeight_ = hero->GetHeight();
  savedRadius_ = hero->GetRadius();
  hero->SetHeight(savedHeight_ * kShrink);
  hero->SetRadius(savedRadius_ * kShrink);
  shrunk_ = true;
  Launch();
}

TaddoCircusCannon::~TaddoCircusCannon() = default;

void TaddoCircusCannon::Kill() {
  if (shrunk_) {
    shrunk_ = false;
    if (Taddo* hero = GetTaddo()) {
      hero->SetHeight(savedHeight_);
      hero->SetRadius(savedRadius_);
    }
  }
  // A second end has nothing left to give back.
  if (!IsAlive()) return;
  TaddoFlying::Kill();
}
