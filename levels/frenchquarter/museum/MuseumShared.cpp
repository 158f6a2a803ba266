/*
 * Small helpers the museum's scripts share for sounds, camera shakes, lightning, effects, models
 * and the hero's camera. Those that need a manager fetch it on each call and do nothing, or return
 * null, when it is absent, so callers need no check beforehand.
 */
#include "levels/frenchquarter/museum/MuseumShared.h"

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoCam.h"
#include "render/effects/TorvaLightningFlash.h"
#include "render/models/GatorNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "ui/FrontEndMenu.h"

namespace museum {

// Alive means only that a critter of that name can still be found; its health is not read.
bool BossAlive() { return FindCritter(kBoss) != nullptr; }

void PlayCue(std::string_view name, TorvaSceneNode* at, uint32_t flags) {
  PlaySound(name, flags, at, at != nullptr, 0.0f, 0.0f);
}

void ShakeCurrentCamera(float magnitude, float duration) {
  CameraManager* cameras = GetCameraManager();
  if (GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
    current->StartShake(magnitude, duration);
  }
}

void AddLightningFlash(float rise, float fall, float x, float y) {
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr) return;
  auto* flash = new TorvaLightningFlash(0xFFFFFF, rise, fall);
  flash->SetScreenPosition(x, y);
  scene->AddNode(flash, 0);
}

FireFlyNode* SpawnEffectAtLocator(std::string_view uniqueName, std::string_view effect, std::string_view locator) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  // A null result goes back to the caller, who has to test it before using the effect.
  FireFlyNode* node = particles != nullptr ? particles->SpawnEffectInZone(uniqueName, effect, 0, true) : nullptr;
  if (node != nullptr) PlaceAt(node, FindLocator(locator));
  return node;
}

bool SetModelByName(TorvaSceneNode* node, const std::string& modelName) {
  auto* model = dynamic_cast<GatorNode*>(node);
  // The name is checked before a model handle is made from it, so a rejected name never reaches
  // Model().
  if (model == nullptr || !IsPlainName(modelName)) return false;
  model->SetModel(Model(modelName));
  return true;
}

void SnapHeroCameraToCurrent() {
  CameraManager* cameras = GetCameraManager();
  if (cameras == nullptr) return;
  GameCam* current = cameras->FindCamera(cameras->GetCurrentName());
  // Needs both cameras, and has to be called while the camera to copy is still current; after a
  // switch it would copy the wrong pose.
  if (auto* heroCamera = dynamic_cast<TaddoCam*>(cameras->FindCamera(kHeroCamera)); heroCamera != nullptr && current != nullptr) {
    heroCamera->SnapToNode(current);
  }
}

Vector3 ForwardOf(const TorvaSceneNode* node) {
  // The same +z axis NodeHeadingAngle measures; a null node gives that axis unrotated.
  return node != nullptr ? node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) : Vector3(0.0f, 0.0f, 1.0f);
}

}  // namespace museum
