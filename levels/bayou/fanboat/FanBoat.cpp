/*
 * Builds and poses the parts that hang on the fan boat: the blades and the spray are its children,
 * while the drips are added to the scene separately and must be destroyed by hand. The constructor
 * leaves the blades still, the spray stopped and the drips hidden; FanBoatMain switches them as it
 * drives. LateUpdate then places all three from the boat's pose, taking the height of the spray
 * from the speed of the blades. Child pointers are cleared when a child goes, so later uses test
 * for null.
 */
#include "levels/bayou/fanboat/FanBoat.h"

#include <algorithm>
#include <numbers>

#include "core/LevelManager.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "core/ProgressRecords.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/ModelCache.h"
#include "render/models/GatorModel.h"
#include "scene/SceneManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_NODE_TYPE(FanBoat);

namespace {

// The area's hero ambient colour, so the boat is lit as the hero is.
void TakeAreaAmbient(GatorNode* node) {
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr || node == nullptr) return;
  node->SetAmbientOffset(Vector3{level->heroAmbientColour[0], level->heroAmbientColour[1], level->heroAmbientColour[2]});
}

FireFlyNode* MakeBoatEffect(const char* effect) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  return particles != nullptr ? particles->CreateEffect("", effect, true) : nullptr;
}

}  // namespace

FanBoat::FanBoat() {
  ModelCache* models = GetModelCache();
  fanBlades = new GatorNode(models != nullptr ? models->Get("fanblades_base") : ModelHandle());
  fanBlades->SetName("fanblades");
  TorvaEngine* engine = TorvaEngine::Instance();
  if (AnimationCache* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    fanBlades->SetAnimation(clips->Get("fanblades_spin"), true, false);
  }
  fanBlades->SetFlags(CollidableNode::kFlagCollidable, false, false);
  // FanBoatMain::Drive sets this speed from the throttle, and the parked state winds it down
  // again.
  fanBlades->SetAnimationSpeed(0.0f);
  AddChild(fanBlades);
  TakeAreaAmbient(this);
  TakeAreaAmbient(fanBlades);

  wakeEffect = MakeBoatEffect("fanboatwake");
  if (wakeEffect != nullptr) {
    wakeEffect->SetParticleSizeScale(0.2f);
    AddChild(wakeEffect);
    wakeEffect->StopEmitting();
  }
  dripsEffect = MakeBoatEffect("taddodrips");
  if (dripsEffect != nullptr) {
    if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
      scene->AddNode(dripsEffect, 0);
    }
    dripsEffect->SetFlags(kFlagHidden, true, true);
  }
}

FanBoat::~FanBoat() = default;

void FanBoat::Destroy() {
  // The drips hang under the root, not under the boat.
  if (dripsEffect != nullptr) {
    // The member is cleared before the call, so nothing that runs during the destruction can reach
    // the drips through the boat.
    FireFlyNode* drips = dripsEffect;
    dripsEffect = nullptr;
    drips->Destroy();
  }
  Critter::Destroy();
}

void FanBoat::OnChildDestroyed(TorvaSceneNode* child) {
  if (child == fanBlades) fanBlades = nullptr;
  if (child == wakeEffect) wakeEffect = nullptr;
  // The engine sounds hang on the boat; its script must not keep one that has gone.
  for (TorvaScript* script : GetScriptStack()) {
    if (auto* main = dynamic_cast<FanBoatMain*>(script)) {
      if (child == static_cast<TorvaSceneNode*>(main->idleSound)) main->idleSound = nullptr;
      if (child == static_cast<TorvaSceneNode*>(main->moveSound)) main->moveSound = nullptr;
    }
  }
  Critter::OnChildDestroyed(child);
}

void FanBoat::SetModel(const ModelHandle& model) {
  Critter::SetModel(model);
  // Bone numbers belong to one model, so Seat and EndDockExit, which swap models, rely on this
  // lookup; -1 stands for no model.
  fanHousingBone = model ? model->FindBone("fanHousing") : -1;
}

void FanBoat::LateUpdate() {
  Critter::LateUpdate();
  Quaternion q;
  Vector3 p;
  GetBoneTransform(fanHousingBone, q, p);
  if (fanBlades != nullptr) {
    fanBlades->SetRotation(q);
    fanBlades->SetPosition(p);
  }
  if (wakeEffect != nullptr) {
    const float spin = fanBlades != nullptr ? std::min(1.0f, fanBlades->GetAnimationSpeed()) : 0.0f;
    Vector3 at = p - q.Rotate(Vector3(0.0f, 0.0f, 0.25f));
    // The spray rises with the fan: at blade speed 0 it is lowered by 1, at 0.25 by 0.75, and from
    // speed 1 up not at all.
    at.y -= 1.0f - spin;
    wakeEffect->SetPosition(at);
    // Blowing backwards, kept upright.
    Quaternion back = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float>);
    back.Multiply(q);
    Vector3 facing = back.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // Dropping the vertical part keeps the spray level when the boat pitches; if nothing
    // horizontal is left, the unflattened turn is used.
    facing.y = 0.0f;
    wakeEffect->SetRotation(facing.LengthSquared() > 0.0f ? Quaternion::FromDirection(facing) : back);
  }
  if (dripsEffect != nullptr) {
    const Vector3 f = GetForwardVector();
    dripsEffect->SetWorldPosition(GetWorldPosition() + Vector3(0.25f * f.x, -0.1f, 0.25f * f.z));
  }
}
