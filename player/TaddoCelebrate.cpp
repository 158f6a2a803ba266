/*
 * Takes control from the hero and holds him still sideways while he turns toward the active
 * camera. The end of a clip gives control back and kills the script, and Kill tells the other
 * critters.
 */
#include "player/TaddoCelebrate.h"

#include <algorithm>
#include <cmath>

#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(TaddoCelebrate);

namespace {

constexpr int32_t kMessageCelebrationOver = 17;
// A full turn from start to target takes a quarter of a second, whatever the angle.
constexpr float kTurnPerSecond = 4.0f;

}  // namespace

TaddoCelebrate::TaddoCelebrate(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  if (const AssetHandle<AnimationClip> idle = hero->GetIdleAnimation()) hero->BlendToAnimation(idle, 0.2f, false, false);
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  EnableUpdate();
  startRotation = *hero->GetRotation();
  // Without an active camera, or with one straight above him, the target stays the start and he
  // does not turn.
  targetRotation = startRotation;
  TorvaEngine* engine = TorvaEngine::Instance();
  if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
    Vector3 toCamera = camera->GetWorldPosition() - hero->GetWorldPosition();
    // Flattened so that he turns upright and does not lean toward a high camera.
    toCamera.y = 0.0f;
    const float length = std::sqrt(toCamera.x * toCamera.x + toCamera.z * toCamera.z);
    if (length > 0.0f) targetRotation = Quaternion::FromDirection(toCamera * (1.0f / length));
  }
}

void TaddoCelebrate::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  hero->velocity.x = 0.0f;
  hero->velocity.z = 0.0f;
  turnProgress = std::min(1.0f, turnProgress + kTurnPerSecond * GatorNode::GetClock().GetStep());
  hero->SetRotation(Quaternion::Slerp(startRotation, targetRotation, turnProgress));
  MoveNode(hero->GetGravity());
}

void TaddoCelebrate::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  hero->EnableControl();
  Kill();
  if (const AssetHandle<AnimationClip> idle = hero->GetIdleAnimation()) hero->BlendToAnimation(idle, 0.3f, false, false);
}

// Also gives control back, so an early end from outside does not leave him frozen. The broadcast
// goes out before the base Kill, while this sender is still alive.
void TaddoCelebrate::Kill() {
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  if (CritterManager* critters = GetCritterManager()) critters->BroadcastMessage(this, kMessageCelebrationOver, 0);
  CritterMain::Kill();
}
