#include "levels/common/ShrunkCannonFlight.h"

#include "player/Taddo.h"

ShrunkCannonFlight::ShrunkCannonFlight(TorvaSceneNode* node) : TaddoFlying(node) {
  flightSound = "ccsh_vfly";
  splatSound = "ccsh_vwall";
  waitSound = "ccsh_vslide";
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // Kept exactly, so that scaling down and back up cannot drift.
  savedHeight_ = hero->GetHeight();
  savedRadius_ = hero->GetRadius();
  hero->SetHeight(savedHeight_ * kShrink);
  hero->SetRadius(savedRadius_ * kShrink);
  shrunk_ = true;
}

ShrunkCannonFlight::~ShrunkCannonFlight() = default;

void ShrunkCannonFlight::Kill() {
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
