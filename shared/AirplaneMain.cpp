/*
 * Flies the hero's airplane and its chase camera. A take-off message swaps the parked empty plane
 * for the flying one, hides the hero and plays a start sound, whose end turns on the updates. Each
 * update reads the controls, turns and speeds up the plane, sweeps it through the world and drags
 * the hidden hero along. Contacts cost health or crash the plane, and a timer after the crash
 * parks it again and asks for the hero's respawn. The camera follows the flight orientation, which
 * it gets by message, and an exit area can stop it while its own node glides on.
 */
#include "shared/AirplaneMain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_NODE_TYPE(Airplane);
TORVA_REGISTER_SCRIPT(AirplaneMain);
TORVA_REGISTER_NODE_TYPE(AirplaneCam);

namespace {

constexpr int32_t kCrashTimer = 0;
constexpr float kTiny = 1e-9f;
// A flight message's health widget messages: the damage taken, and the new count.
constexpr int32_t kHealthDamaged = 22;
constexpr int32_t kHealthSetCount = 25;
// Seconds between two bumps that cost health.
constexpr float kBumpInterval = 1.0f;
constexpr float kReflection = 1.2f;
constexpr float kPushOutRadius = 0.001f;
constexpr const char* kCameraName = "airplanecam";

// Takes its left operand by value because Multiply() changes the object it is called on. Nested
// calls therefore read as a product from left to right.
Quaternion Mul(Quaternion a, const Quaternion& b) {
  a.Multiply(b);
  return a;
}

// A rotation about the axis, or none for an input too small to count.
Quaternion Turn(const Vector3& axis, float angle) {
  return std::fabs(angle) < kTiny ? Quaternion() : Quaternion::FromAxisAngle(axis, angle);
}

Taddo* GetHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

float GameTime() { return SceneServices::GetGameClock().GetGameTime(); }

float FrameTime() { return GatorNode::GetClock().GetStep(); }

void DestroyNode(TorvaSceneNode*& node) {
  if (node != nullptr) node->Destroy();
  node = nullptr;
}

// An effect turned to face backwards, carried by the node.
FireFlyNode* AttachFlame(TorvaSceneNode* node, const char* effect) {
  // Null without a particle manager or effect; callers store that null and fly on without the
  // flame.
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  FireFlyNode* flame = particles != nullptr ? particles->SpawnEffectAt(effect, Vector3()) : nullptr;
  if (flame == nullptr) return nullptr;
  flame->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float>));
  node->AddChild(flame);
  return flame;
}

}  // namespace

// --- Airplane ---

Airplane::Airplane() = default;
Airplane::~Airplane() = default;

void Airplane::LateUpdate() {
  Critter::LateUpdate();
  if (jetFlame != nullptr) {
    Matrix4 tail;
    if (tailBone >= 0 && GetBoneMatrix(tail, tailBone)) {
      const Vector3 at(tail.m[3][0], tail.m[3][1], tail.m[3][2]);
      jetFlame->SetPosition(at);
      if (boostFlame != nullptr) boostFlame->SetPosition(at);
    }
  }
  if (engineLoop != nullptr && fastLoop != nullptr) {
    float t = 0.0f;
    TorvaEngine* engine = TorvaEngine::Instance();
    const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
    if (const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
      t = std::max(0.0f, static_cast<float>(device->current.rightTrigger) / 255.0f);
    }
    // The trigger's 0 to 255 becomes t from 0 to 1. At full trigger the fast loop plays at 1 and
    // the engine loop at 0.75; at half the engine is still at 1, because 1.75 - t drops below 1
    // only once t passes 0.75.
    fastLoop->SetVolume(t);
    engineLoop->SetVolume(std::min(1.0f, 1.75f - t));
  }
}

// The plane keeps plain pointers to these children. A flame or sound that is destroyed elsewhere
// must be forgotten here, or LateUpdate() would use a dead node.
void Airplane::OnChildDestroyed(TorvaSceneNode* child) {
  if (child == jetFlame) jetFlame = nullptr;
  if (child == boostFlame) boostFlame = nullptr;
  if (child == engineLoop) engineLoop = nullptr;
  if (child == fastLoop) fastLoop = nullptr;
  Critter::OnChildDestroyed(child);
}

// --- AirplaneMain ---

AirplaneMain::AirplaneMain(TorvaSceneNode* node) : CritterMain(node) { state = kStateParked; }

AirplaneMain::~AirplaneMain() = default;

Airplane* AirplaneMain::GetAirplane() const { return dynamic_cast<Airplane*>(GetNode()); }

// Refused only while the hero's vehicle name is already this plane's, ignoring case. Without a
// hero or a node the answer is true.
bool AirplaneMain::IsActivatable() {
  const Taddo* hero = GetHero();
  return hero == nullptr || GetNode() == nullptr || ToLower(hero->fields.vehicle) != ToLower(GetNode()->GetName());
}

void AirplaneMain::Activate() { HandleMessage(this, kMessageTakeOff, 0); }

void AirplaneMain::ResetFlight() {
  speed = 0.0f;
  bank = 0.0f;
  // Below 0 stands for no bump yet, so the first bump of a flight costs health at once, whatever
  // the game time is.
  lastBumpTime = -1.0f;
  recoveryTime = 0.0f;
  if (GetNode() != nullptr) flightOrientation = *GetNode()->GetRotation();
}

void AirplaneMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaSceneNode* node = GetNode();
  switch (number) {
    case kMessageBump:
      BumpDamage();
      break;
    case kMessageHeroRespawned: {
      const Taddo* hero = GetHero();
      if (hero != nullptr && node != nullptr && ToLower(hero->fields.vehicle) == ToLower(node->GetName())) {
        // A hero who respawns still in this plane starts level with the node and from a
        // standstill; the old heading, speed and bank would otherwise carry over.
        flightOrientation = node->GetWorldRotation();
        speed = 0.0f;
        bank = 0.0f;
      }
      break;
    }
    case kMessageZoneLoaded:
      if (node == nullptr) break;
      // Made once and carried as a child of this node; later zone loads find the pointer set and
      // only park the plane again.
      if (emptyPlane == nullptr) {
        if (CritterManager* manager = GetCritterManager()) {
          ModelCache* models = GetModelCache();
          const ModelHandle model = models != nullptr ? models->Get("airplaneempty_base") : ModelHandle();
          emptyPlane = manager->SpawnCritter("emptyplane", "airplaneempty", nullptr, model, Vector3(), Quaternion(),
                                             node->GetZoneId());
          if (emptyPlane != nullptr) node->AddChild(emptyPlane);
        }
      }
      node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      node->SetFlags(CollidableNode::kFlagCollidable, false, false);
      ResetFlight();
      SetState(kStateParked);
      break;
    case kMessageTakeOff: {
      if (node == nullptr) break;
      ResetFlight();
      node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      if (emptyPlane != nullptr) {
        emptyPlane->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
        emptyPlane->SetFlags(CollidableNode::kFlagCollidable, false, false);
      }
      if (Critter* hero = GetCritterManagerInterface().GetHero()) {
        // The script pushed here keeps the hero passive during the flight; OnTimer() takes it off
        // again by popping his scripts to the base.
        hero->AttachScriptByName("noscript");
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
        hero->SetFlags(CollidableNode::kFlagCollidable, false, false);
      }
      SetState(kStateStarting);
      // The notify flag is what brings OnSoundFinished(), and that call starts the flight. Without
      // it the plane would stay in the starting state.
      PlaySound("planestart", SoundFlags::kNotify, node, true, 0.0f, 0.0f);
      node->SetFlags(CollidableNode::kFlagCollidable, false, false);
      if (Critter* critter = GetCritter()) critter->velocity = Vector3();
      RestorePlayerCamera(0.0f);
      if (CameraManager* cameras = GetCameraManager()) {
        // A camera left from an earlier flight is used again. A new one enters the scene first and
        // is then registered by name; if the registration is refused it is destroyed, so no camera
        // stays in the scene without being managed.
        auto* camera = dynamic_cast<AirplaneCam*>(cameras->FindCamera(kCameraName));
        if (camera == nullptr) {
          camera = new AirplaneCam();
          if (TorvaEngine* engine = TorvaEngine::Instance()) engine->GetSceneManager()->AddNode(camera, 0);
          if (!cameras->AddCamera(kCameraName, camera)) {
            camera->Destroy();
            camera = nullptr;
          }
        }
        if (camera != nullptr) {
          camera->SetTargetPlane(node->GetName());
          cameras->SetCurrentCamera(kCameraName, 0.0f);
        }
      }
      // From here on IsActivatable() is false for this plane, and a respawn message recognises it
      // as the hero's vehicle. The crash timer clears the name.
      if (Taddo* hero = GetHero()) hero->SetVehicleName(node->GetName());
      break;
    }
    case kMessageFlightOrientation:
      // The argument is an out parameter: the answer is written into the caller's quaternion.
      // Callers fill it with a fallback first, which stays if a script does not answer.
      if (argument.PointsTo<Quaternion>()) *argument.As<Quaternion>() = flightOrientation;
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void AirplaneMain::OnSoundFinished(const std::string& /*soundName*/) {
  // The sound's name is not checked. The state is what keeps a sound that ends in flight or after
  // a crash from starting the engines again.
  if (state != kStateStarting) return;
  StartJetEffects();
  EnableUpdate();
  SetState(kStateFlying);
}

void AirplaneMain::StartJetEffects() {
  Airplane* plane = GetAirplane();
  if (plane == nullptr) return;
  if (plane->tailBone < 0 && plane->GetModel()) plane->tailBone = plane->GetModel()->FindBone("tail");
  RemoveJetEffects();
  plane->jetFlame = AttachFlame(plane, "jetflame");
  plane->engineLoop = CreateSoundNode("planefly", SoundFlags::kLoop, plane, true);
  if (plane->engineLoop != nullptr) plane->engineLoop->Play();
  plane->fastLoop = CreateSoundNode("planeflyfast", SoundFlags::kLoop, plane, true);
  if (plane->fastLoop != nullptr) {
    // Starts silent; LateUpdate() raises the volume with the trigger.
    plane->fastLoop->SetVolume(0.0f);
    plane->fastLoop->Play();
  }
}

void AirplaneMain::RemoveJetEffects() {
  Airplane* plane = GetAirplane();
  if (plane == nullptr) return;
  // The pointers are copied and cleared before anything is destroyed, so neither
  // OnChildDestroyed() nor a later call finds a node that is on its way out. Null entries are
  // skipped by DestroyNode(), which lets this run twice, as it does in a crash and again at its
  // timer.
  TorvaSceneNode* nodes[] = {plane->jetFlame, plane->boostFlame, plane->engineLoop, plane->fastLoop};
  plane->jetFlame = nullptr;
  plane->boostFlame = nullptr;
  plane->engineLoop = nullptr;
  plane->fastLoop = nullptr;
  for (TorvaSceneNode*& node : nodes) DestroyNode(node);
  plane->tailBone = -1;
}

// Called on every flight step, so it acts only on a change: an existing flame is neither doubled
// nor restarted.
void AirplaneMain::SetBoost(bool on) {
  Airplane* plane = GetAirplane();
  if (plane == nullptr) return;
  if (on && plane->boostFlame == nullptr) {
    plane->boostFlame = AttachFlame(plane, "jetflameboost");
  } else if (!on && plane->boostFlame != nullptr) {
    TorvaSceneNode* boost = plane->boostFlame;
    plane->boostFlame = nullptr;
    DestroyNode(boost);
  }
}

// Without a device the default input is returned. On keyboard and mouse the throttle is only 0 or
// 1, and the mouse buttons replace the right stick for rolling; with both held the left one wins.
FlightInput AirplaneMain::ReadInput(const InputManager* input) {
  FlightInput in;
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  if (device == nullptr) return in;
  device->GetLeftStick(in.lx, in.ly);
  float ry = 0.0f;
  device->GetRightStick(in.rx, ry);
  in.throttle = static_cast<float>(device->current.rightTrigger) / 255.0f;
  if (device->IsKeyboardMouse()) {
    ApplyMovementKeys(*input, in.lx, in.ly);
    in.throttle = input->KeyIsHeld(GetGameOptions().keyHover) ? 1.0f : 0.0f;
    if (input->KeyIsHeld(InputManager::kMouseLeftKey)) {
      in.rx = -1.0f;
    } else if (input->KeyIsHeld(InputManager::kMouseRightKey)) {
      in.rx = 1.0f;
    }
  }
  return in;
}

void AirplaneMain::Update() {
  const Taddo* hero = GetHero();
  // While the hero has no control the whole step is skipped, so the plane hangs in place and keeps
  // its speed for later. Without a hero it flies on.
  if (hero != nullptr && !hero->controlEnabled) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  Fly(ReadInput(engine != nullptr ? engine->GetInputManager() : nullptr), FrameTime());
}

void AirplaneMain::Fly(const FlightInput& input, float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Globals& g = GetGlobals();
  SetBoost(input.throttle > 0.5f);

  const Quaternion pitch = Turn(Vector3(1.0f, 0.0f, 0.0f), input.ly * g.airplanePitchRate * dt);
  const Quaternion roll = Turn(Vector3(0.0f, 0.0f, 1.0f), -(input.rx * g.airplaneRollRate * dt));
  const Quaternion yaw = Turn(Vector3(0.0f, 1.0f, 0.0f), input.lx * g.airplaneYawRate * dt);

  // The bank eases in near its target and moves fast far from it.
  const float bankTarget = -(input.lx * g.airplaneBankMax);
  const float gap = bankTarget - bank;
  // Angles are in radians. A gap of 0.1 gives 32 * 0.01 = 0.32 of the full rate, and from about
  // 0.18 on the rate is full. The floor of 0.01 keeps the bank moving when the gap is tiny, and
  // the next lines snap to the target instead of stepping past it.
  const float k = std::clamp(32.0f * gap * gap, 0.01f, 1.0f);
  const float bankStep = k * g.airplaneBankRate * dt;
  bank = std::fabs(gap) <= bankStep ? bankTarget : bank + std::copysign(bankStep, gap);
  const Quaternion bankTurn = Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), bank);

  Quaternion recovery;
  if (recoveryTime > 0.0f) {
    // The time is reduced before it is tested, so the step in which it runs out adds no turn.
    recoveryTime -= dt;
    if (recoveryTime > 0.0f) {
      recovery = Quaternion::FromAxisAngle(recoveryAxis, g.airplaneWallRecoverTurnRate * dt);
    } else {
      recoveryTime = 0.0f;
    }
  }

  // Recovery stands on the left and so turns about a world axis; pitch, roll and yaw stand on the
  // right and turn about the plane's own axes. The bank is left out here and goes only into the
  // node's rotation, so that leaning into a curve bends neither the flight path nor the camera.
  flightOrientation = Mul(Mul(Mul(Mul(recovery, flightOrientation), pitch), roll), yaw);
  node->SetRotation(Mul(Mul(Mul(Mul(Mul(recovery, flightOrientation), pitch), roll), bankTurn), yaw));

  // A blend of the two limits: a throttle of 0.25 aims at three quarters of the minimum plus one
  // quarter of the maximum. The speed then moves there by at most one acceleration step and lands
  // exactly on the target.
  const float speedTarget = (1.0f - input.throttle) * g.airplaneSpeedMin + input.throttle * g.airplaneSpeedMax;
  const float speedStep = g.airplaneAccel * dt;
  speed = std::fabs(speedTarget - speed) <= speedStep ? speedTarget
                                                       : speed + std::copysign(speedStep, speedTarget - speed);

  // Kept from before the move, because the region test at the end needs both ends of this step's
  // path.
  const Vector3 before = node->GetWorldPosition();
  if (speed > 0.0f) {
    if (Critter* critter = GetCritter()) critter->velocity = flightOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f)) * speed;
    Move(dt);
  }
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    // The hidden hero travels with the plane, so code that asks for his position, rotation or
    // velocity gets the plane's.
    hero->SetWorldPosition(node->GetWorldPosition());
    hero->SetRotation(*node->GetRotation());
    if (const Critter* critter = GetCritter()) hero->velocity = critter->velocity;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, before, node->GetWorldPosition(), false);
  }
}

// Sweeps a sphere along the velocity and, at each contact, deflects it and spends the remaining
// time in the next pass, up to kMaxMovePasses. Returns the number of contacts. Position and
// velocity are worked on as copies and written back once, after the loop.
int32_t AirplaneMain::Move(float dt) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return 0;
  const float radius = critter->GetRadius();
  Vector3 v = critter->velocity;
  Vector3 p = critter->GetWorldPosition();
  float t = dt;
  int32_t contacts = 0;
  // The death angle lies between the nose and the direction straight into the wall. With 60
  // degrees the limit is -0.5: a head-on hit has a dot product of -1 and crashes, while a graze at
  // -0.2 only bumps.
  const float crashDot = -std::cos(GetGlobals().airplaneDeathAngle * std::numbers::pi_v<float> / 180.0f);
  for (int32_t pass = 0; pass < kMaxMovePasses; ++pass) {
    if (std::fabs(t) < kTiny) break;
    if (std::fabs(v.x) < kTiny && std::fabs(v.y) < kTiny && std::fabs(v.z) < kTiny) {
      v = Vector3();
      break;
    }
    RefHandle<CollisionHit> hit = CollisionHit::Acquire();
    Collide(hit, p, p + v * t, radius, critter, 0);
    if (!hit->IsHit()) {
      p = p + v * t;
      break;
    }
    ++contacts;
    const float f = hit->fraction;
    p = p + v * (t * f);
    // With 0.02 seconds left and a hit at fraction 0.25, the plane uses 0.005 and has 0.015 for
    // the next pass.
    t *= 1.0f - f;
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    const Vector3 nose = critter->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // Strictly past the death angle: a wall met exactly at it only bumps.
    if (n.Dot(nose) < crashDot) {
      Crash();
    } else {
      BumpDamage();
    }
    // A factor of 1 would just cancel the motion into the wall; 1.2 sends a fifth of it back. A
    // speed of -10 along the normal becomes -10 + 12 = 2, and the motion along the wall is
    // untouched.
    v = v - n * (kReflection * n.Dot(v));
    // v x n has no direction when v runs along n: no recovery turn then.
    const Vector3 axis = v.Cross(n);
    const float vLength = std::sqrt(v.LengthSquared());
    if (vLength > kTiny && v.Dot(n) / vLength > -0.999f && axis.LengthSquared() > 1e-12f) {
      // Turning about v x n swings the direction of flight towards the normal, so Fly() steers the
      // plane away from the wall for the set time.
      recoveryAxis = axis.Normalized();
      recoveryTime = GetGlobals().airplaneWallRecoverTurnTime;
    }
    RefHandle<CollisionHit> out = CollisionHit::Acquire();
    // Measures the gap to the surface with an almost pointlike sweep, one radius long, against the
    // normal. With radius 2 and a hit at 0.75 the gap is 1.5, so p moves out by 0.5 and the centre
    // ends a full radius from the wall.
    Collide(out, p, p - n * radius, kPushOutRadius, critter, 0);
    if (out->IsHit()) p = p + n * ((1.0f - out->fraction) * radius);
  }
  critter->SetWorldPosition(p);
  critter->velocity = v;
  return contacts;
}

void AirplaneMain::BumpDamage() {
  if (!crashEnabled) return;
  const float now = GameTime();
  // Bumps within a second of the last one that counted are dropped without sound or damage, so
  // scraping along a wall does not drain the health every frame.
  if (lastBumpTime >= 0.0f && now - lastBumpTime < kBumpInterval) return;
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  PlaySound("plane_wallcol", 0, GetNode(), false, 0.0f, 0.0f);
  CritterManager* manager = GetCritterManager();
  const int32_t recorded = manager != nullptr ? manager->GetDamageRecord("airplane", "bump").damage : -1;
  // A missing record (or any negative damage) takes all his health, never heals him.
  const int32_t damage = recorded < 0 ? std::max(0, hero->health) : recorded;
  // Clamped at 0, which is the value tested below for a crash: health 10 with damage 25 gives 0,
  // not -15.
  const int32_t health = std::max(0, hero->health - damage);
  if (hero->health > 0) SendHudWidgetMessage("health", kHealthDamaged, damage);
  hero->health = std::min(health, hero->maxHealth);
  lastBumpTime = now;
  if (hero->health == 0) Crash();
}

void AirplaneMain::Crash() {
  if (!crashEnabled) return;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("explosionJetPlane", node->GetWorldPosition());
  }
  RemoveJetEffects();
  // Stops the flight while the wreck waits for its timer; the next take-off turns updates on again
  // when its start sound ends.
  DisableUpdate();
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    hero->health = 0;
  }
  SendHudWidgetMessage("health", kHealthSetCount, 0);
  SetState(kStateParked);
  // The remainder is 0 to 3, so one of planeimp01 to planeimp04 plays: a draw of 6 leaves 2 and
  // gives planeimp03.
  PlaySound(FormatString("planeimp%02d", static_cast<int>(NextRandom() % 4u) + 1), 0, node, false, 0.0f, 0.0f);
  // The clean-up waits a second so that the explosion is seen before the respawn.
  PostTimedMessage(kCrashTimer, 1.0f, false);
}

void AirplaneMain::OnTimer(int32_t id) {
  if (id != kCrashTimer) return;
  RemoveJetEffects();
  Taddo* hero = GetHero();
  if (hero != nullptr) {
    // Cleared before the respawn is requested, so the plane no longer counts as the hero's vehicle
    // and can be boarded again.
    hero->SetVehicleName("");
    hero->PopScriptsToBase();
  }
  if (Critter* critter = GetCritter()) {
    // Undoes the swap made at take-off: the flying plane goes home hidden and without collision,
    // and the empty one is shown and solid again.
    critter->ResetToHome();
    critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    critter->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
  if (emptyPlane != nullptr) {
    emptyPlane->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
    emptyPlane->SetFlags(CollidableNode::kFlagCollidable, true, false);
  }
  DisableUpdate();
  if (hero != nullptr) hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(kCameraName);
  if (hero != nullptr) {
    hero->RequestRespawn(true, false);
    hero->fields.respawnAllowed = true;
  }
}

// --- AirplaneCam ---

AirplaneCam::AirplaneCam() = default;

void AirplaneCam::SetTargetPlane(const std::string& planeName) {
  Critter* plane = GetCritterManagerInterface().FindCritter(planeName);
  // An unknown name leaves the old target and the camera's place as they were. For a known one the
  // camera jumps straight to its spot, without the easing of Follow().
  if (plane == nullptr) return;
  targetName = planeName;
  Quaternion orientation = plane->GetWorldRotation();
  if (TorvaScript* script = plane->GetScript()) {
    script->HandleMessage(nullptr, AirplaneMain::kMessageFlightOrientation, &orientation);
  }
  SetRotation(orientation);
  SetWorldPosition(plane->GetWorldPosition() + orientation.Rotate(AirplaneMain::kCameraOffset));
}

void AirplaneCam::LateUpdate() {
  Follow(GatorNode::GetClock().GetStep());
  GameCam::LateUpdate();
}

void AirplaneCam::Follow(float dt) {
  if (stop) return;
  Critter* plane = GetCritterManagerInterface().FindCritter(targetName);
  if (plane == nullptr) return;
  Quaternion q = plane->GetWorldRotation();
  if (TorvaScript* script = plane->GetScript()) {
    script->HandleMessage(nullptr, AirplaneMain::kMessageFlightOrientation, &q);
  }
  const Quaternion c = *GetRotation();
  // The angle between the two rotations. The absolute value is needed because q and -q are the
  // same rotation, and the limit of 1 keeps a rounding error from making acos fail.
  const float a = 2.0f * std::acos(std::min(1.0f, std::fabs(c.Dot(q))));
  // The share shrinks with the root of the angle: at 0.25 radians and a step of 0.02 seconds it is
  // 0.06 / 0.5 = 0.12, a turn of 0.03. Large gaps thus close faster, though not in proportion. A
  // tiny angle takes q directly, which avoids dividing by zero.
  const Quaternion rotation = a < kTiny ? q : Quaternion::Slerp(c, q, std::min(1.0f, 3.0f * dt / std::sqrt(a)));
  SetRotation(rotation);

  const Vector3 planeAt = plane->GetWorldPosition();
  Vector3 m = planeAt + rotation.Rotate(AirplaneMain::kCameraOffset);
  // A point 1.5 below the wanted place, in the camera's own frame. The sweep from there up to m
  // finds anything that the camera would poke into, and a hit lowers it: at fraction 0.4 it ends
  // 0.9 below m.
  const Vector3 u = m + rotation.Rotate(Vector3(0.0f, -1.5f, 0.0f));
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  Collide(hit, u, m, 0.05f, this, kCollideSkipMarkedTriangles);
  if (hit->IsHit()) {
    const std::string name = hit->node != nullptr ? ToLower(hit->node->GetName()) : std::string();
    // Clown missiles pass under the camera without pushing it down.
    if (name.compare(0, 12, "clownmissile") != 0) m = m * hit->fraction + u * (1.0f - hit->fraction);
  }
  RefHandle<CollisionHit> ahead = CollisionHit::Acquire();
  Collide(ahead, planeAt, m, 0.05f, this, kCollideSkipMarkedTriangles);
  // Of everything between plane and camera only this one node pulls the camera in. A hit within
  // the first fifth of the way is ignored, as it would put the camera almost inside the plane.
  if (ahead->IsHit() && ahead->fraction > 0.2f && ahead->node != nullptr &&
      ToLower(ahead->node->GetName()) == "vexmobothead") {
    m = planeAt + (m - planeAt) * ahead->fraction;
  }
  SetWorldPosition(m);
}

// --- AirplaneExitArea ---

AirplaneExitArea::AirplaneExitArea(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  if (Critter* hero = GetCritterManagerInterface().GetHero()) hero->AttachScriptByName("noscript");
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* camera = dynamic_cast<AirplaneCam*>(engine != nullptr ? engine->GetActiveCamera() : nullptr)) {
    // From now on Follow() returns at once, so the camera stays where it is while the node flies
    // out of view.
    camera->stop = true;
  }
}

void AirplaneExitArea::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // Plain motion at the velocity the critter already has, with no collision sweep, so nothing
  // deflects it on the way.
  critter->SetPosition(*critter->GetPosition() + critter->velocity * FrameTime());
}
