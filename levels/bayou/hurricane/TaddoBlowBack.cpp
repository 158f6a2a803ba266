/*
 * Flies the hero along a cubic curve timed to end before Hannah's gust does. The constructor fixes
 * the whole flight at once: its duration from what is left of her clip, its end from the locator,
 * and two raised control points between. Each update then turns elapsed time into a point on the
 * curve, moves him there, tests the regions along the step and shifts the camera by the same
 * amount. The script ends itself on the update that reaches the end point.
 */
#include "levels/bayou/hurricane/TaddoBlowBack.h"

#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(TaddoBlowBack);

TaddoBlowBack::TaddoBlowBack(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<GatorNode*>(node);
  if (hero != nullptr) hero->SetAnimation(TaddoMain::LoadClip("taddo_flip"), true, true);
  CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* hannah = critters.FindCritter("hannah");
  // Without her gust there is no time to fly: he lands at the first update.
  if (hannah != nullptr) {
    const AnimationInstanceRef gust = hannah->GetAnimation();
    // Takes the share of the time left, not of the whole clip: 1 second into a 6 second gust gives
    // (6 - 1) * 0.8 = 4 seconds.
    if (gust && gust->GetClip()) duration = (gust->GetClip()->GetDuration() - gust->GetTime()) * kFlightShare;
  }
  elapsed = 0.0f;
  EnableUpdate();
  start = node != nullptr ? node->GetWorldPosition() : Vector3();
  end = start;
  LocatorManager* locators = GetLocatorManager();
  if (const Locator* locator = locators != nullptr ? locators->FindLocator("locator_blowback") : nullptr) {
    const Vector3 l = locator->location;
    const Vector3 h = hannah != nullptr ? hannah->GetWorldPosition() : l;
    // A hero already beyond the locator, seen from her, stays where he is.
    if ((h - l).Dot(start - l) > 0.0f) end = l;
  }
  firstControl = start + (end - start) * 0.33f;
  secondControl = start + (end - start) * 0.67f;
  // Both heights count from the end point, not the start. The curve does not reach them: on level
  // ground it peaks at 0.75 * kRise, which is 1.5, halfway through.
  firstControl.y = end.y + kRise;
  secondControl.y = end.y + kRise;
  CameraManager* cameras = GetCameraManager();
  camera = cameras != nullptr ? cameras->FindCamera("taddocam") : nullptr;
}

TaddoBlowBack::~TaddoBlowBack() = default;

Vector3 TaddoBlowBack::Bezier(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
  const float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

void TaddoBlowBack::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  elapsed += GatorNode::GetClock().GetStep();
  // Stays 1 when the time is up or there was none, so the last update lands him exactly on the end
  // point; the rest of the method still runs after Kill.
  float t = 1.0f;
  if (duration > 0.0f && elapsed <= duration) {
    t = elapsed / duration;
  } else {
    elapsed = duration;
    Kill();
  }
  // Both positions are read before the move, because the region test needs the two ends of the
  // step and the camera needs the difference.
  const Vector3 previous = *node->GetPosition();
  const Vector3 previousWorld = node->GetWorldPosition();
  const Vector3 next = Bezier(start, firstControl, secondControl, end, t);
  node->SetPosition(next);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, previousWorld, node->GetWorldPosition(), false);
  }
  CameraManager* cameras = GetCameraManager();
  // The camera may have gone with its zone since the flight began.
  if (camera != nullptr && cameras != nullptr && cameras->FindCamera("taddocam") == camera) {
    camera->SetPosition(*camera->GetPosition() + (next - previous));
  }
}
