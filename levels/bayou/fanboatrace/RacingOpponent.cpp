/*
 * Ties two particle effects to the boat without making them its children. The constructor creates
 * them under the scene root, LateUpdate moves them to the boat's position, and Destroy removes
 * them together with the boat. Either link may be empty, so its node is checked before use.
 */
#include "levels/bayou/fanboatrace/RacingOpponent.h"

#include <numbers>

#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(RacingOpponent);

namespace {

// Null when the effect could not be made or placed; the constructor then just holds an empty link.
TorvaSceneNode* RacingOpponentEffect(const char* effect) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  FireFlyNode* node = particles != nullptr ? particles->CreateEffect("", effect, true) : nullptr;
  if (node == nullptr) return nullptr;
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr || scene->GetRoot() == nullptr) {
    // Nothing to hang it under: it goes again.
    node->Destroy();
    return nullptr;
  }
  scene->AddNode(node, 0);
  return node;
}

}  // namespace

RacingOpponent::RacingOpponent() {
  wakeEffect_ = RacingOpponentEffect("fanboatwakejimmy");
  dripEffect_ = RacingOpponentEffect("boatdrips");
}

RacingOpponent::~RacingOpponent() = default;

FireFlyNode* RacingOpponent::GetWakeEffect() const { return dynamic_cast<FireFlyNode*>(wakeEffect_.Get()); }

FireFlyNode* RacingOpponent::GetDripEffect() const { return dynamic_cast<FireFlyNode*>(dripEffect_.Get()); }

void RacingOpponent::LateUpdate() {
  // The critter goes first, so the effects take the position it has after its own late update.
  Critter::LateUpdate();
  const Vector3 at = GetWorldPosition();
  if (TorvaSceneNode* wake = wakeEffect_.Get()) {
    wake->SetWorldPosition(at);
    // The spray blows out behind the boat.
    Quaternion rotation = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float>);
    rotation.Multiply(GetWorldRotation());
    wake->SetRotation(rotation);
  }
  if (TorvaSceneNode* drips = dripEffect_.Get()) drips->SetWorldPosition(at);
}

void RacingOpponent::Destroy() {
  for (NodeLink* effect : {&wakeEffect_, &dripEffect_}) {
    // The node may be gone already; clearing the link afterwards leaves nothing for a second call
    // to destroy.
    if (TorvaSceneNode* node = effect->Get()) node->Destroy();
    effect->Clear();
  }
  Critter::Destroy();
}
