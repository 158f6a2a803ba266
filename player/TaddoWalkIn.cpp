#include "player/TaddoWalkIn.h"

#include "core/HudInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorModel.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoWalkIn);

TaddoWalkIn::TaddoWalkIn(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip(hero->walkInName)) {
    hero->SetAnimation(clip, false, false);
    clipPlaying = true;
  }
  hero->controlEnabled = false;
  savedPivotBone = hero->GetPivotBone();

  // Onto the ground by his feet, before he pivots on his body: placed by the body bone he
  // would walk in sunk by its height and pop up when the walk-in ends.
  // His radius swept from half his height up to well below him.
  const float radius = hero->GetRadius();
  const Vector3 position = hero->GetWorldPosition();
  const Vector3 start = position + Vector3(0.0f, hero->GetHeight() * 0.5f, 0.0f);
  const Vector3 end = position - Vector3(0.0f, kGroundSearch, 0.0f);
  RefHandle<CollisionHit> hit;
  Collide(hit, start, end, radius, hero, 0);
  const float centreY = hit->IsHit() ? start.y + (end.y - start.y) * hit->fraction : start.y;
  hero->SetWorldPosition(Vector3(position.x, centreY - radius, position.z));
  const ModelHandle& model = hero->GetModel();
  hero->SetPivotBone(model ? model->FindBone("body") : -1);
  EnableUpdate();
}

void TaddoWalkIn::Update() {
  if (!clipPlaying && IsAlive()) OnAnimationFinished();
}

void TaddoWalkIn::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  Kill();
  if (hero == nullptr) return;
  hero->idleReady = true;
  hero->EnableControl();
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
  hero->SetPivotBone(savedPivotBone);
  HudInterface& hud = CoreServices::GetHud();
  if (hud.IsScreenFadeActive()) hud.SetFadeTime(kHudFadeSeconds);
}

bool TaddoWalkIn::AcceptScript(const std::string& /*className*/) { return false; }
