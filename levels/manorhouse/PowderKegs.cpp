/*
 * Blows up a powder keg when the burning hero runs into it: its egg is told, living critters
 * nearby are hit, the model becomes a wreck and the hero is knocked out for the length of a clip.
 * The blowedUp flag lets this happen once and is saved with the keg. The hero's part is a separate
 * script attached to him, which takes his control away and returns it when the clip ends.
 */
#include "levels/manorhouse/PowderKegs.h"

#include <vector>

#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PowderKegMain);
TORVA_REGISTER_SCRIPT(TaddoBlowedUp);

namespace vexmoegg {

void BlastEffects(const Vector3& at) {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("powderkeg_explode", at);
  CameraManager* cameras = GetCameraManager();
  if (GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
    camera->StartShake(1.5f, -1.0f);
  }
}

void BlowUpHero() {
  Taddo* hero = level_common::Hero();
  if (hero == nullptr) return;
  // Being on fire is what sets kegs off, so putting him out also keeps him from lighting the next
  // one he touches.
  hero->PutOutFire();
  // The string must match the class name registered above; the script's constructor starts the
  // knock-out.
  hero->AttachScriptByName("TaddoBlowedUp");
}

bool IsDeadForBlast(const Critter& critter) {
  if (!critter.IsAlive() || critter.killDone) return true;
  // Health counts only for creatures, so a prop with 0 health that is still alive is hit like the
  // rest.
  return (critter.kind & kCritterCreature) != 0 && critter.health <= 0;
}

}  // namespace vexmoegg

PowderKegMain::PowderKegMain(TorvaSceneNode* node) : CritterMain(node) {
  // Solid: the hero runs into it.
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
}

PowderKegMain::~PowderKegMain() = default;

// Used by the blast and by loading a keg already blown, so it makes no sound and hurts nobody. If
// the wreck model is not found the old one stays, but the keg still counts as blown.
void PowderKegMain::ShowDestroyed() {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    const ModelHandle wreck = level_common::Model("powderkegdestroyed_base");
    if (wreck) model->SetModel(wreck);
    model->ClearAnimation();
    model->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  }
  CancelAllTimedMessages();
  blowedUp = true;
}

void PowderKegMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  Taddo* hero = level_common::Hero();
  if (blowedUp || hero == nullptr || mover != hero || !hero->IsOnFire()) return;
  Critter* keg = GetCritter();
  if (keg == nullptr) return;
  PlaySound("bmug_kegexp", 0, keg, false, 0.0f, 0.0f);
  // A keg whose egg is unnamed or gone has nothing to destroy.
  Critter* egg = eggName.empty() || eggName == "??" ? nullptr : level_common::FindCritter(eggName);
  if (egg != nullptr && egg->GetScript() != nullptr) {
    TorvaScript::Deliver(*egg->GetScript(), this, vexmoegg::kMessageDestroyed, 0);
  }
  const Vector3 at = keg->GetWorldPosition();
  vexmoegg::BlastEffects(at);
  // Sets blowedUp before the hits go out, so a collision they might cause finds this keg already
  // spent.
  ShowDestroyed();
  if (CritterManager* manager = GetCritterManager()) {
    std::vector<Critter*> near;
    manager->CollectCrittersNear(at, vexmoegg::ExplosionRadius(), near);
    for (Critter* critter : near) {
      // The hero is passed over because BlowUpHero deals with him last, in its own way.
      if (critter == hero || critter == keg || vexmoegg::IsDeadForBlast(*critter)) continue;
      vexmoegg::SendExplosionHit(critter, this);
    }
  }
  vexmoegg::BlowUpHero();
}

void PowderKegMain::LoadVariables(const TextData& section) {
  eggName = section.GetString("eggname", "??");
  blowedUp = section.GetBool("blowedUp", false);
  if (blowedUp) ShowDestroyed();
}

std::string PowderKegMain::SaveVariables() {
  return "\t\teggName = " + eggName + ";\n" + (blowedUp ? "\t\tblowedUp = 1;\n" : "\t\tblowedUp = 0;\n");
}

TaddoBlowedUp::TaddoBlowedUp(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  // On a node that is not the hero the script asks for no updates and changes nothing.
  if (hero == nullptr) return;
  hero->currentSpeed = hero->runSpeed;
  hero->SetTextureSwapByName(kSkin, kBlownUpSkin);
  level_common::PlayClip(hero, "taddo_reaction02", false);
  // Without control he cannot look about either: the look asks for it.
  hero->controlEnabled = false;
  EnableUpdate();
}

TaddoBlowedUp::~TaddoBlowedUp() = default;

void TaddoBlowedUp::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  // Sideways speed is cleared on every update while the gravity move still runs, so a hero caught
  // in the air comes down instead of hanging there.
  hero->velocity.x = 0.0f;
  hero->velocity.z = 0.0f;
  hero->MoveWithCollision(hero->GetGravity(), 0);
}

void TaddoBlowedUp::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero != nullptr) hero->SetTextureSwapByName(kSkin, "");
  // The hero's pointer is fetched before the script ends itself, as it is still needed to give
  // control back.
  Kill();
  if (hero == nullptr) return;
  hero->EnableControl();
  // If no active egg is left, the celebration is asked for only now, so it does not cut into the
  // knock-out clip.
  if (ActiveVexmoEggCount == 0) hero->RequestCelebrate();
}
