/*
 * Lets the hero leave the light at a crypt and switches the crypt between its open and closed
 * looks. Activate takes the light out of his hands, floats it at the crypt's locator and reports
 * the crypt's node to the light's script, which then answers those who ask for it. Messages from
 * outside open or close the crypt and play its absorb clip, after which it returns to idle. The
 * costume classes differ in names only.
 */
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"

#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "objects/CarriedObject.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(CryptBaker);
TORVA_REGISTER_NODE_TYPE(CryptBelle);
TORVA_REGISTER_NODE_TYPE(CryptClown);
TORVA_REGISTER_NODE_TYPE(CryptFootball);
TORVA_REGISTER_NODE_TYPE(CryptHula);
TORVA_REGISTER_SCRIPT(CryptBakerMain);
TORVA_REGISTER_SCRIPT(CryptBelleMain);
TORVA_REGISTER_SCRIPT(CryptClownMain);
TORVA_REGISTER_SCRIPT(CryptFootballMain);
TORVA_REGISTER_SCRIPT(CryptHulaMain);

ZombieCryptMain::ZombieCryptMain(TorvaSceneNode* node) : CritterMain(node) {
  // Clip names are built from the node's name: "crypthula" loads "crypthula_idle" and
  // "crypthula_absorb".
  const std::string name = node != nullptr ? node->GetName() : std::string();
  idleClip = level_common::Clip(name + "_idle");
  absorbClip = level_common::Clip(name + "_absorb");
  SetClosed(true);
  if (Critter* critter = GetCritter()) {
    critter->SetAnimation(idleClip, false, false);
    // SetClosed ran before the idle clip was set, so its stop did not reach this animation; the
    // speed is set to zero again here.
    if (const auto animation = critter->GetAnimation()) animation->SetSpeed(0.0f);
  }
}

ZombieCryptMain::~ZombieCryptMain() = default;

void ZombieCryptMain::SetClosed(bool close) {
  closed = close;
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  critter->SetTextureSwapByName(kOpenTexture, close ? kClosedTexture : "");
  if (const auto animation = critter->GetAnimation()) animation->SetSpeed(close ? 0.0f : 1.0f);
}

bool ZombieCryptMain::IsActivatable() {
  const Taddo* hero = level_common::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return carried != nullptr && carried->GetName() == zgc::kLight;
}

void ZombieCryptMain::Activate() {
  Taddo* hero = level_common::Hero();
  CarriedObject* light = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  if (light == nullptr || light->GetName() != zgc::kLight) return;
  // The drop comes first, so the hero has let go before the light is moved. Its pointer was taken
  // beforehand, as he may hold nothing afterwards. The argument 0 means it is not sent home.
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, zgc::kHeroDrop, 0);
  PlaySound(kSetDownSound, 0, light, false, 0.0f, 0.0f);
  if (const Locator* spot = level_common::FindLocator(GetLightLocatorName())) light->SetWorldPosition(spot->location);
  // Any speed left from being carried would make the light drift off its spot.
  light->velocity = Vector3();
  if (TorvaScript* script = light->GetScript()) TorvaScript::Deliver(*script, this, zgc::kLightSetPlace, GetNode());
  PlaySound(kSetDownSound, kAttachedSoundFlags, light, true, 0.0f, 0.0f);
}

void ZombieCryptMain::OnAnimationFinished() {
  if (Critter* critter = GetCritter()) critter->SetAnimation(idleClip, false, false);
}

void ZombieCryptMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case zgc::kCryptAbsorb:
      if (Critter* critter = GetCritter()) critter->SetAnimation(absorbClip, false, false);
      return;
    case zgc::kCryptWake: SetClosed(false); return;
    case zgc::kCryptClose: SetClosed(true); return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}
