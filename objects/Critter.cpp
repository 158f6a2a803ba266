#include "objects/Critter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Vector4.h"
#include "objects/BeadName.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/ModelCache.h"
#include "scene/RegionManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"
#include "world/CollisionQueries.h"

namespace {

// Steeper limits make the step height run away and the lifted capsule vanish.
constexpr float kMaxSlopeLimit = 85.0f * std::numbers::pi_v<float> / 180.0f;
// Below this radius every sweep degenerates and a slide ends touching the wall.
constexpr float kMinRadius = 0.01f;
constexpr uint32_t kKillSurface = 0x400;

void AppendVector(std::string& out, const char* key, const Vector3& v) {
  out += "\t\t";
  out += key;
  out += " = ";
  AppendFixedFloat(out, v.x);
  out += ' ';
  AppendFixedFloat(out, v.y);
  out += ' ';
  AppendFixedFloat(out, v.z);
  out += ";\n";
}

void AppendQuaternion(std::string& out, const char* key, const Quaternion& q) {
  out += "\t\t";
  out += key;
  out += " = ";
  AppendFixedFloat(out, q.x);
  out += ' ';
  AppendFixedFloat(out, q.y);
  out += ' ';
  AppendFixedFloat(out, q.z);
  out += ' ';
  AppendFixedFloat(out, q.w);
  out += ";\n";
}

bool HasBoneCollision(const TorvaSceneNode* node) {
  const auto* model = dynamic_cast<const GatorNode*>(node);
  return model != nullptr && model->HasCollisionParts();
}

RegionManager* Regions() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetRegionManager() : nullptr;
}

// The vehicle the hero rides, known by its name.
bool IsTheHerosVehicle(const TorvaSceneNode& node) {
  const std::string vehicle = CoreServices::GetHero().GetVehicleName();
  return !vehicle.empty() && vehicle == node.GetName();
}

}  // namespace

Critter::Critter() : slopeLimit(GetGlobals().systemWallThreshold) {}

Critter::~Critter() { GetCritterManagerInterface().UnregisterCritter(GetName(), this); }

void Critter::Update(int pass) {
  GatorNode::Update(pass);
  // Pass 1 is the pose refresh after the scripts: the timer runs once a frame.
  if (pass != 0 || hitTimer == 0.0f) return;
  hitTimer = std::max(hitTimer - GetClock().GetStep(), 0.0f);
}

bool Critter::AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) {
  const Critter* hero = GetCritterManagerInterface().GetHero();
  const bool moverIsHero = mover != nullptr && mover == hero;
  bool heroLike = moverIsHero;
  // A pickup is collected by the vehicle the hero rides.
  if (!heroLike && hero != nullptr && kind == kCritterPickup && mover != nullptr) heroLike = IsTheHerosVehicle(*mover);
  if (motion.y != 0.0f && !heroLike) return false;
  if (heroLike && kind == kCritterPickup) return true;
  const auto* moverCritter = dynamic_cast<const Critter*>(mover);
  const int32_t moverKind = moverCritter != nullptr ? moverCritter->kind : kCritterPlain;
  const bool blocking = (kind & (kCritterCreature | kCritterProp | kCritterVehicle)) != 0;
  const bool heroPassesCarried = moverIsHero && (kind & kCritterCarried) != 0;
  const bool moverPasses = (moverKind & (kCritterCarried | kCritterHeavy)) != 0;
  return blocking && !heroPassesCarried && !moverPasses;
}

bool Critter::LeadsVerticalContacts() {
  // As AcceptsContact tells the hero and his vehicle from other movers.
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return false;
  return this == hero || IsTheHerosVehicle(*this);
}

bool Critter::ShouldCollideWith(CollidableNode* candidate, bool /*horizontal*/) {
  const auto* other = dynamic_cast<const Critter*>(candidate);
  if (other != nullptr && (other->kind & kCritterPickup) != 0) return false;
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (candidate != nullptr && candidate == hero && (kind & (kCritterCreature | kCritterVehicle)) != 0) return false;
  return true;
}

void Critter::LoadProperties(const TextData& block) {
  Vector3 p;
  if (block.FindValue("Location", true) != nullptr) {
    p = block.GetVector3("Location", p);
    GatorNode::SetWorldPosition(p);
  }
  Quaternion q;
  if (block.FindValue("Rotation", true) != nullptr) {
    const Vector4 r = block.GetVector4("Rotation", Vector4(q.x, q.y, q.z, q.w));
    q = Quaternion(r.x, r.y, r.z, r.w);
    SetRotation(q);
  }
  // Home falls back to what was read above, or the origin and identity.
  p = block.GetVector3("homePosition", p);
  homePosition = p;
  const Vector4 h = block.GetVector4("homeRotation", Vector4(q.x, q.y, q.z, q.w));
  homeRotation = Quaternion(h.x, h.y, h.z, h.w);
  const bool platform = block.GetBool("MovingPlatform", false);
  SetMovingPlatform(platform);
  if (platform) SetPlatformReference(p);
  nonRandomIdle = block.GetBool("NonRandomIdle", false);
}

std::string Critter::SaveProperties() {
  std::string out;
  if (!instanceName_.empty()) out += "\t\tinstancename = " + instanceName_ + ";\n";
  out += "\t\tZone = " + std::to_string(GetZoneId()) + ";\n";
  // Carried, the node's own pose is relative to its carrier; the loader places it in the world.
  const bool carried = dynamic_cast<const Critter*>(GetParent()) != nullptr;
  AppendVector(out, "Location", carried ? GetWorldPosition() : *GetPosition());
  AppendQuaternion(out, "Rotation", carried ? GetWorldRotation() : *GetRotation());
  AppendVector(out, "homePosition", homePosition);
  AppendQuaternion(out, "homeRotation", homeRotation);
  out += IsMovingPlatform() ? "\t\tMovingPlatform = 1;\n" : "\t\tMovingPlatform = 0;\n";
  out += nonRandomIdle ? "\t\tNonRandomIdle = 1;\n" : "\t\tNonRandomIdle = 0;\n";
  // The bottom script holds the object's state; a pushed state script is not saved.
  const std::vector<TorvaScript*>& scripts = GetScriptStack();
  if (!scripts.empty() && scripts.front() != nullptr) out += scripts.front()->SaveVariables();
  return out;
}

void Critter::SetHitTimer(float seconds) { hitTimer = seconds; }

float Critter::GetGravity() { return GetGlobals().systemGravity; }

int32_t Critter::ResetToHome() {
  GatorNode::SetWorldPosition(homePosition);
  SetRotation(homeRotation);
  SetCachedPosition(homePosition);
  SetFlags(kFlagHidden, false, false);
  velocity = Vector3();
  return 0;
}

void Critter::Kill(bool notifyHero) {
  if ((kind & kCritterCreature) != 0 && notifyHero) {
    const Critter* hero = GetCritterManagerInterface().GetHero();
    if (hero != nullptr && hero->GetScript() != nullptr) {
      CoreServices::GetHero().SendMessageToTopScript(kMessageMonsterKilled, 0);
    }
  }
  killDone = true;
  if (!keepAfterDeath) {
    Destroy();
    return;
  }
  PopScriptsToBase();
  if (TorvaScript* script = GetScript()) {
    script->DisableUpdate();
    script->CancelAllTimedMessages();
    script->ClearMessages();
  }
  ClearAnimation();
  SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  ResetToHome();
  SetFlags(kFlagHidden, true, false);
}

void Critter::SpawnDrops(int32_t count, int32_t beadKind) {
  if (count <= 0) return;
  const std::string type(GetBeadName(beadKind));
  ModelHandle model;
  if (ModelCache* cache = GetModelCache()) model = cache->Get(type + "_base");
  const Vector3 at = GetWorldPosition() + centreOffset;
  const Quaternion rotation = *GetRotation();
  const int32_t zone = GetZoneId();
  CritterManagerInterface& manager = GetCritterManagerInterface();
  for (int32_t i = 0; i < count; ++i) manager.SpawnCritter("", type, "", model, at, rotation, zone);
}

Critter* Critter::SpawnDustMote() {
  return GetCritterManagerInterface().SpawnCritter("", "DustMote", "", ModelHandle(), GetWorldPosition() + centreOffset,
                                                   *GetRotation(), GetZoneId());
}

float Critter::GetAngleToPoint(const Vector3& point) {
  const Vector3 position = GetWorldPosition();
  Vector3 d(point.x - position.x, 0.0f, point.z - position.z);
  d.NormalizeFast();
  Vector3 f = GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  f.y = 0.0f;
  f.NormalizeFast();
  const float angle = std::acos(std::clamp(f.Dot(d), -1.0f, 1.0f));
  return f.z * d.x - f.x * d.z <= 0.0f ? angle : -angle;
}

void Critter::TouchRegions() {
  RegionManager* regions = Regions();
  if (regions == nullptr) return;
  const Vector3 position = GetWorldPosition();
  regions->TestObject(this, position, position, true);
}

void Critter::SetIdleClip(const AssetHandle<AnimationClip>& clip) { idleClip_ = clip; }

void Critter::SetDataNames(std::string_view blockName, std::string_view instanceName) {
  savedInZoneState = true;
  blockName_ = blockName;
  instanceName_ = instanceName;
}

void Critter::TurnDuringMove(const Vector3& facing) {
  if (!turnKnown_ || std::memcmp(&turnFacing_, &facing, sizeof(Vector3)) != 0) {
    turnFacing_ = facing;
    turnRotation_ = Quaternion::FromDirection(facing);
    turnKnown_ = true;
  }
  const Quaternion turned = turnRotation_;
  // A platform that does not turn gives back the rotation the node has: nothing moves,
  // and the node's placement stays valid.
  if (std::memcmp(&turned, GetRotation(), sizeof(Quaternion)) == 0) return;
  // The turn moves this node and what hangs below it; the queries never sweep the mover,
  // so only a node below it can make what they read of the others stale.
  std::optional<CollisionQueryBatch::Pause> pause;
  if (!GetChildren().empty()) pause.emplace();
  SetRotation(turned);
}

MoveResult Critter::MoveWithCollision(float gravity, int32_t flags) {
  MoveResult result{MakeEmptyHit(), MakeEmptyHit()};
  const float dt = GetClock().GetStep();
  const float height = GetHeight();
  const float radius = std::max(GetRadius(), kMinRadius);
  const float limit = std::clamp(slopeLimit, 0.0f, kMaxSlopeLimit);
  // Asked only at a contact: a creature in free flight never needs it.
  float cosLimitValue = 0.0f;
  bool cosLimitKnown = false;
  const auto cosLimit = [&] {
    if (!cosLimitKnown) {
      cosLimitValue = std::cos(limit);
      cosLimitKnown = true;
    }
    return cosLimitValue;
  };
  const float step = std::tan(limit) * radius;
  const float liftedHeight = std::max(height - step, 0.0f);
  const float skin = radius * 0.25f;
  const uint32_t queryFlags = skipFilteredTriangles ? kCollideAllTriangles : 0u;
  TorvaScript* script = GetScript();

  const Vector3 start = GetWorldPosition();
  const Vector3 v = velocity;
  float vy = v.y - dt * gravity;
  Vector3 motion(v.x * dt, 0.0f, v.z * dt);
  float dY = vy * dt;
  const bool wasOnGround = onGround;
  onGround = false;
  onPlatform = false;
  platformDisplacement = Vector3();
  Vector3 p = start;
  const Vector3 base = start + Vector3(0.0f, step, 0.0f);
  const Quaternion startRotation = *GetRotation();
  // Set, and turned to, only by a platform that carries the critter.
  Vector3 facing;
  bool rotated = false;
  float nvx = v.x;
  float nvz = v.z;

  // The passes' queries share what they read of the platforms; the mover's own
  // callbacks and turns pause that, as anything may move while they run.
  std::optional<CollisionQueryBatch> batch(std::in_place, this);
  for (int pass = 0; pass < 2; ++pass) {
    bool platformMoved = false;
    Vector3 allowed;
    RefHandle<CollisionHit> hit1;
    RefHandle<CollisionHit> hitV;
    bool verticalSwept = false;
    if ((flags & kMoveVerticalOnly) == 0) {
      if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
        // Standing: the vertical sweep from where a clear capsule leaves the critter asks
        // the models in the same pass.
        verticalSwept = CollideStillCapsuleThenVertical(hit1, hitV, base, liftedHeight, radius, p + motion * 1.0f,
                                                        height, dY, skin, this, queryFlags);
      } else {
        CollideCapsule(hit1, base, liftedHeight, radius, motion, this, queryFlags);
      }
      allowed = motion * hit1->fraction;
    } else {
      hit1 = MakeEmptyHit();
    }
    if (hit1->IsHit() && (pass == 0 || !hit1->moving)) {
      result.obstacle = hit1;
      if (rotated) TurnDuringMove(facing);
      if (hit1->node == nullptr && script != nullptr) {
        const CollisionQueryBatch::Pause pause;
        script->OnCollision(0, nullptr, hit1.Get());
      }
      const Vector3 normal = hit1->Normal();
      if (pass == 0 && (flags & kMoveNoWallSlide) == 0 && std::fabs(normal.y) < cosLimit()) {
        Vector3 rest = motion - allowed;
        Vector3 n(normal.x, 0.0f, normal.z);
        n.NormalizeFast();
        rest -= n * n.Dot(rest);
        if (rest.LengthSquared() > 0.0f) {
          // Pushed 4.5 % of the radius out of the wall, so the next move starts clear of it.
          const Vector3 motion2 = allowed + rest + n * (radius * 0.045f);
          RefHandle<CollisionHit> hit2;
          CollideCapsule(hit2, base, liftedHeight, radius, motion2, this, queryFlags);
          allowed = motion2 * hit2->fraction;
        }
        const float into = n.x * nvx + n.z * nvz;
        nvx -= n.x * into;
        nvz -= n.z * into;
        speedAfterSlide = std::sqrt(nvx * nvx + nvz * nvz);
      }
    }
    p += allowed;
    if (pass == 0 && hit1->IsHit() && hit1->moving) {
      p += hit1->displacement;
      platformDisplacement = hit1->displacement;
      platformMoved = true;
    }

    if (!verticalSwept) CollideCapsuleVertical(hitV, p, height, dY, skin, this, queryFlags);
    if (!hitV->IsHit() || (pass == 1 && hitV->moving)) {
      p.y += dY;
    } else {
      result.floor = hitV;
      const Vector3 normal = hitV->Normal();
      const float fraction = hitV->fraction;
      if (dY < 0.0f || (flags & kMoveRisingHitIsGround) != 0) {
        if (normal.y >= cosLimit() || (flags & kMoveVerticalOnly) != 0) {
          onGround = true;
          slideTime = 0.0f;
          slideVector = Vector3();
          p.y += fraction * dY;
          vy = fraction > 0.0f ? fraction * vy : 0.0f;
          if (((hitV->flags & kKillSurface) != 0 || !wasOnGround) && script != nullptr && hitV->node == nullptr) {
            const CollisionQueryBatch::Pause pause;
            script->OnCollision(1, nullptr, hitV.Get());
          }
        } else {
          // Too steep: slide downhill by the horizontal share of the fall the floor stopped.
          Vector3 nh(normal.x, 0.0f, normal.z);
          if (nh.LengthSquared() > 0.0f) nh.NormalizeFast();
          const float k = std::min(1.0f - fraction, 1.0f);
          const float rest = (1.0f - fraction) * dY;
          const float s = std::sqrt(std::max(1.0f - normal.y * normal.y, 0.0f));
          const Vector3 slide = nh * (-s * rest);
          RefHandle<CollisionHit> hitS;
          CollideCapsule(hitS, Vector3(p.x, p.y + step, p.z), liftedHeight, radius, slide, this, queryFlags);
          const Vector3 moved = slide * hitS->fraction;
          if (moved.LengthSquared() > 1e-7f) {
            p += moved;
            RefHandle<CollisionHit> hitD;
            CollideCapsuleVertical(hitD, p, height, dY, skin, this, queryFlags);
            if (hitD->fraction <= 0.0f && normal.Dot(hitD->Normal()) < 0.0f) {
              // A crease between two opposing slopes holds the critter.
              onGround = true;
              result.floor = hitD;
            } else {
              p.y += hitD->fraction * dY;
              if (hitD->fraction < 1.0f && hitD->plane.y >= cosLimit()) {
                onGround = true;
                result.floor = hitD;
              }
            }
            vy = k * vy;
          } else {
            onGround = true;
            vy = 0.0f;
          }
          if (hitV->node == nullptr || HasBoneCollision(hitV->node)) {
            slideTime += dt;
            slideVector = slideVector * 0.98f + nh;
          }
        }
      } else {
        // A ceiling.
        vy = 0.0f;
        if (fraction > 0.0f) p.y += fraction * dY;
      }
    }

    bool rode = false;
    if (pass == 0 && hitV->IsHit() && hitV->moving) {
      onPlatform = onGround;
      platformDisplacement = hitV->displacement;
      p += hitV->displacement;
      // The facing as the node has it now; a callback may have turned it since the start.
      const Quaternion now = *GetRotation();
      const bool unturned = std::memcmp(&now, &startRotation, sizeof(Quaternion)) == 0;
      facing = hitV->rotation.Rotate((unturned ? startRotation : now).Rotate(Vector3(0.0f, 0.0f, 1.0f)));
      rotated = true;
      rode = true;
      if (std::fabs(facing.x) >= 1e-9f || std::fabs(facing.y) >= 1e-9f || std::fabs(facing.z) >= 1e-9f) {
        TurnDuringMove(facing);
      }
    }
    if (pass == 1 || (!platformMoved && !rode)) break;
    // Again from the start with the combined move, the platform itself left out.
    motion = Vector3(p.x - start.x, 0.0f, p.z - start.z);
    dY = p.y - start.y;
    p = start;
  }

  batch.reset();
  if ((p - start).LengthSquared() > 1e-7f && GetWorldPosition() == start) {
    // A script that placed the node from a callback keeps its placement.
    GatorNode::SetWorldPosition(p);
  }
  if (velocity == v) {
    if (std::fabs(p.y - start.y) < 1e-9f) vy = 0.0f;
    velocity = Vector3(nvx, vy, nvz);
  }
  if (RegionManager* regions = Regions()) regions->TestObject(this, start, p, false);
  OnMoved(result);
  return result;
}

Vector3 ComputeLobVelocity(const Vector3& from, const Vector3& to, float gravity, float blend) {
  constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;
  // Closer than this horizontally the throw is straight up: the general form divides
  // by a cosine that vanishes there.
  constexpr float kStraightUp = 1e-3f;
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  const float dy = to.y - from.y;
  const float e = dx * dx + dz * dz;
  const float inverse = ReciprocalSqrtFast(e);
  const float h = e * inverse;
  if (h < kStraightUp) {
    return Vector3(0.0f, std::sqrt(std::max(2.0f * gravity * dy, 0.0f)), 0.0f);
  }
  const float base = std::atan(dy / h);
  const float theta = base + (kHalfPi - base) * blend;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float denominator = (c * dy - s * h) * c;
  const float v2 = gravity * -0.5f * h * h / denominator;
  // Aimed along the line to the target, or straight up, no speed is enough.
  if (!(v2 >= 0.0f) || !std::isfinite(v2)) return Vector3(dx, dy, dz);
  const float v = std::sqrt(v2);
  return Vector3(dx * inverse * c * v, v * s, dz * inverse * c * v);
}

void RemoveChildSoundNodes(TorvaSceneNode* node) {
  if (node == nullptr) return;
  // Destroy may change the list.
  const std::vector<TorvaSceneNode*> children = node->GetChildren();
  for (TorvaSceneNode* child : children) {
    if (child != nullptr && child->GetKind() == TorvaSceneNode::kKindSound) child->Destroy();
  }
}
