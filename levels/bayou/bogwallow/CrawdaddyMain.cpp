/*
 * Drives the crawdaddy, which patrols, chases the sub, claws at it and can be caught. Update
 * measures the sub's depth, distance and visibility, changes state by them, then steers and moves
 * the body. SetState gives each state its clip, sound and steering mode, and the end of the attack
 * clip leads back to the chase. HandleMessage sets up the home place and tuning values at a zone
 * start and takes the trap's news of a catch. Contact with the hero or his ride goes through
 * OnCollidedBy, whichever side ran into the other.
 */
#include "levels/bayou/bogwallow/CrawdaddyMain.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "levels/bayou/BayouLevelMain.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(CrawdaddyMain);

namespace {

// Positional, reporting its end; the other sounds only report it.
constexpr uint32_t kCrawdaddyPositionalSound = 40;
constexpr uint32_t kCrawdaddyPlainSound = 32;

Taddo* CrawdaddyHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

// The numbered sound "<base>NN" with NN from 1 to count at random.
void PlayCrawdaddyNumbered(const char* base, int32_t count, uint32_t flags, TorvaSceneNode* node) {
  // The remainder runs from 0 to count - 1, so 1 is added. With a count of 3, a random 7 gives 7 %
  // 3 + 1 = 2 and a sound name ending in "02". The count must match the numbered sounds that exist
  // and must not be 0.
  const int32_t n = static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(count)) + 1;
  PlaySound(FormatString("%s%02d", base, n), flags, node, true, 0.0f, 0.0f);
}

// |v| as the game measures it: v times the fast reciprocal square root of v.v.
float CrawdaddyDistance(const Vector3& v) {
  // A zero vector returns 0 without a reciprocal being taken; a squared length of 9 gives about 9
  // * 1/3 = 3.
  const float squared = v.LengthSquared();
  return squared > 0.0f ? squared * ReciprocalSqrtFast(squared) : 0.0f;
}

// Whether the node is the hero or the critter he rides.
bool IsCrawdaddyHeroOrRide(const TorvaSceneNode* node) {
  if (node == nullptr) return false;
  const Taddo* hero = CrawdaddyHero();
  if (hero == nullptr) return false;
  // The vehicle name is checked first, so a hero on foot is matched by his own node alone.
  return node == hero || (!hero->fields.vehicle.empty() && node == hero->GetVehicle());
}

void SendCrawdaddyHit(TorvaSceneNode* target, TorvaScript* sender, const char* attack) {
  TorvaScript* script = target != nullptr ? target->GetScript() : nullptr;
  if (script == nullptr) return;
  HitInfo hit;
  hit.source = "crawdaddy";
  hit.attackKind = attack;
  hit.damageFactor = 1.0f;
  hit.blockable = 1;
  // The hit lives on this stack frame, so a receiver must copy what it wants to keep.
  TorvaScript::Deliver(*script, sender, CrawdaddyMain::kMessageHit, &hit);
}

}  // namespace

CrawdaddyMain::CrawdaddyMain(TorvaSceneNode* node) : CritterMain(node) {
  // The pattern pads the number to three digits, so 1 reads crawdaddy_attack001.
  CollectNumberedAnimations(attackClips, "crawdaddy_attack", "%s%003i", 1);
  CollectNumberedAnimations(swimClips, "crawdaddy_idleswim", "%s%003i", 1);
  if (Critter* critter = GetCritter()) critter->kind = kCritterVehicle;
}

CrawdaddyMain::~CrawdaddyMain() = default;

void CrawdaddyMain::PlayNext(ClipList& list, bool loop) {
  // Drawing from the shuffled list varies the clips. Attacks are played without looping, because
  // the end of the clip is what finishes the attack.
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(TakeNextShuffledHandle(list), loop, false);
}

void CrawdaddyMain::PlayClank(TorvaSceneNode* sub) { PlaySound("subclank", kCrawdaddyPlainSound, sub, true, 0.0f, 0.0f); }

void CrawdaddyMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  TorvaSceneNode* node = GetNode();
  switch (newState) {
    case kStatePatrol:
      speed = cruiseSpeed;
      mode = kModeWander;
      PlayNext(swimClips, true);
      PlayCrawdaddyNumbered("crawdist", 4, kCrawdaddyPositionalSound, node);
      break;
    case kStateChase:
      speed = cruiseSpeed;
      mode = kModeChase;
      chaseTargetName = kSubName;
      PlayNext(swimClips, true);
      PlayCrawdaddyNumbered("crawrush", 3, kCrawdaddyPositionalSound, node);
      break;
    case kStateAttack:
      PlayNext(attackClips, false);
      // The speed and the target name are left as the chase set them; Update enters the attack
      // only from there.
      mode = kModeChase;
      PlayCrawdaddyNumbered("crawroar", 3, kCrawdaddyPlainSound, node);
      break;
    case kStateCaught:
      // The crawdaddy vanishes while the trap shuts. Update has no movement for this state, so it
      // stays where the trap put it.
      if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      break;
    default:
      break;
  }
}

bool CrawdaddyMain::SeesSub(const Vector3& sub, const Vector3& self) {
  // A sub at or above the depth line counts as seen without a sweep. With a depth of 3, a sub at y
  // = -2 passes here, but the separate submerged test in Update still turns the chase down.
  if (sub.y >= -GetGlobals().crawdaddyDepthMin) return true;
  Vector3 toward = self - sub;
  const float squared = toward.LengthSquared();
  // If both are at the same point the direction stays zero, and the sweep below has no length.
  if (squared > 0.0f) toward *= ReciprocalSqrtFast(squared);
  // Without a mover only the world and the models' own trees stand in the way: neither
  // the sub nor the crawdaddy hides the one from the other.
  RefHandle<CollisionHit> hit;
  // The sweep starts at the sub and runs a fixed kSightLength towards the crawdaddy, whatever the
  // real distance between them is.
  Collide(hit, sub, sub + toward * kSightLength, kSightRadius, nullptr, kCollideAllTriangles);
  return !hit->IsHit();
}

void CrawdaddyMain::ClawSub(Critter& sub) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  const Globals& globals = GetGlobals();
  const Vector3 at = model->GetWorldPosition();
  const Vector3 subAt = sub.GetWorldPosition();
  bool touching = false;
  for (const char* bone : kClawBones) {
    Matrix4 matrix;
    // A model without the bone has no such claw.
    if (!model->GetBoneMatrixByName(matrix, bone)) continue;
    const Vector3 claw =
        at + model->GetWorldRotation().Rotate(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
    // The flag gathers the result for the claw bones, so two claws touching in one frame still
    // make a single hit.
    if (CrawdaddyDistance(subAt - claw) < globals.crawdaddyClawSize) touching = true;
  }
  if (!touching) return;
  // The cooldown spaces out the sound only; the hit below is sent in each frame that a claw
  // touches.
  if (clankCooldown <= 0.0f) {
    PlayClank(&sub);
    clankCooldown = kClankSeconds;
  }
  SendCrawdaddyHit(&sub, this, "claw");
}

void CrawdaddyMain::Update() {
  Critter* self = GetCritter();
  Critter* sub = GetCritterManagerInterface().FindCritter(kSubName);
  // Nothing to chase, nothing to aim at: the frame is skipped.
  if (self == nullptr || sub == nullptr) return;
  const Globals& globals = GetGlobals();
  const float dt = GatorNode::GetClock().GetStep();
  const Vector3 at = self->GetWorldPosition();
  const Vector3 subAt = sub->GetWorldPosition();
  Vector3 d = subAt - at;
  // The aim point lies kSubAimDrop below the sub's position. This offset counts in the range test
  // as well as in the climb or dive.
  d.y -= kSubAimDrop;
  if (clankCooldown > 0.0f) clankCooldown -= dt;

  const bool seen = SeesSub(subAt, at);
  const bool submerged = subAt.y <= -globals.crawdaddyDepthMin;
  const Taddo* hero = CrawdaddyHero();
  const bool alive = hero != nullptr && hero->health >= 1;
  const bool damageable = hero != nullptr && hero->CanBeDamaged();

  // These tests follow one another without else, so a single frame can pass from patrol through
  // chase to attack and already claw.
  if (state == kStatePatrol) {
    // A sub at the surface would start a chase that ends in the same frame: the
    // crawdaddy sets out only after a sub it can follow down.
    if (hero != nullptr && hero->controlEnabled && alive && damageable && seen && submerged && CanChaseTo(subAt)) {
      SetState(kStateChase);
    } else {
      cruiseSpeed = globals.crawdaddySpeed;
    }
  }
  if (state == kStateChase) {
    // Control and CanChaseTo are asked only when setting out; a chase under way ends when the hero
    // is dead or cannot be damaged, or the sub is out of sight or near the surface.
    if (!(alive && damageable && seen && submerged)) {
      SetState(kStatePatrol);
    } else {
      const float ahead = self->GetForwardVector().Dot(d);
      const float range = globals.crawdaddyAttackRange;
      // The sub must be in front as well as near. With a range of 6, a sub 4 ahead and 3 to the
      // side is 5 away and is attacked; at 5 to the side it is about 6.4 away and is not.
      if (ahead > 0.0f && ahead < range && CrawdaddyDistance(d) < range) SetState(kStateAttack);
      // Puts back the tuned speed, which the attack wears down frame by frame.
      cruiseSpeed = globals.crawdaddySpeed;
    }
  }
  if (state == kStateAttack) {
    // Surfacing breaks off an attack at once. The hero's health and the line of sight are not
    // looked at until the clip ends and the chase resumes.
    if (subAt.y > -globals.crawdaddyDepthMin) {
      SetState(kStatePatrol);
    } else {
      ClawSub(*sub);
    }
  }

  float error = 0.0f;
  switch (state) {
    case kStatePatrol:
      UpdateSteering();
      // On patrol the crawdaddy seeks its home height; in the other moving states it seeks the
      // height of the aim point.
      error = home.y - at.y;
      break;
    case kStateChase:
      UpdateSteering();
      error = d.y;
      break;
    case kStateAttack:
      // Slows the lunge according to the frame time: at a step of 0.25, a speed of 10 becomes 10 /
      // 1.25 = 8.
      cruiseSpeed = cruiseSpeed / (dt + 1.0f);
      speed = cruiseSpeed;
      UpdateSteering();
      error = d.y;
      break;
    default:
      // A caught crawdaddy is neither steered nor moved, and its home height stays as it was.
      return;
  }
  const float ascent = globals.crawdaddyAscentMax;
  // The vertical speed is the square of the height error with its sign kept, so it eases off near
  // the target and is capped far from it. With a cap of 4, an error of 0.5 gives 0.25 and an error
  // of -3 gives -4 instead of -9. It is set after steering and before MoveNode.
  self->velocity.y = error > 0.0f ? std::min(error * error, ascent) : std::max(-error * error, -ascent);
  MoveNode(0.0f);

  const float y = self->GetWorldPosition().y;
  // Patrol aims at home.y, so storing the height just reached lets it carry on at the depth where
  // a chase ended. Outside these bounds the old height is kept and draws the crawdaddy back.
  if (y > kHomeFloor && y < globals.crawdaddyDepthMin) home.y = y;
}

void CrawdaddyMain::OnAnimationFinished() {
  // Ends of clips in other states are ignored. The chase then decides in the next Update whether
  // to attack again or give up.
  if (state == kStateAttack) SetState(kStateChase);
}

void CrawdaddyMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  if (name == "tail") {
    PlayCrawdaddyNumbered("crawtail", 2, kCrawdaddyPositionalSound, GetNode());
  } else if (name == "pincer") {
    PlayCrawdaddyNumbered("crawpince", 3, kCrawdaddyPlainSound, GetNode());
  } else if (name == "swim") {
    PlayCrawdaddyNumbered("crawdist", 4, kCrawdaddyPositionalSound, GetNode());
  }
}

void CrawdaddyMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessageRespawn:
      if (critter != nullptr) critter->ResetToHome();
      SetState(kStatePatrol);
      break;
    case kMessageZoneStart: {
      // Starts as false, so without a level script to answer the crawdaddy is taken as not yet
      // found.
      bool found = false;
      const LevelManager* levels = LevelManager::Get();
      const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
      if (level != nullptr && level->levelScript != nullptr) {
        level->levelScript->HandleMessage(this, BayouLevelMain::kAskCrawdadFound, &found);
      }
      if (found) {
        if (TorvaSceneNode* node = GetNode()) node->Destroy();
        // Leaves before the set-up below, which would otherwise start a patrol on a destroyed
        // node.
        break;
      }
      if (critter != nullptr) critter->ResetToHome();
      SetState(kStatePatrol);
      EnableUpdate();
      const Globals& globals = GetGlobals();
      leashRadius = globals.crawdaddyLeashRadius;
      // Taken after ResetToHome, so home is the starting place and not where the last chase left
      // the crawdaddy.
      if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
      patrolRadius = globals.crawdaddyPatrolRadius;
      speed = cruiseSpeed;
      turnRate = globals.crawdaddyTurnRate;
      ledgeCheck = false;
      if (const TorvaSceneNode* node = GetNode()) heading = node->GetForwardVector();
      break;
    }
    case kMessageTargetLost:
    case kMessageLeashReached:
      SetState(kStatePatrol);
      break;
    case kMessageCaught:
      // Sent by the trap once it has moved the crawdaddy to its trap point.
      SetState(kStateCaught);
      break;
    default:
      break;
  }
}

void CrawdaddyMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  // Running into the hero or his ride counts the same as being run into, so both directions
  // deliver the bump.
  if (IsCrawdaddyHeroOrRide(other)) OnCollidedBy(flag, other, hit);
  // The base still handles contacts with no node or with a collidable one; other nodes stop here,
  // after any bump has been sent.
  if (other == nullptr || (other->GetFlags() & CollidableNode::kFlagCollidable) != 0) {
    CritterMain::OnCollision(flag, other, hit);
  }
}

void CrawdaddyMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // The hit goes to the node that made contact, either the hero or the critter he rides, and other
  // movers are ignored.
  if (IsCrawdaddyHeroOrRide(mover)) SendCrawdaddyHit(mover, this, "bump");
}
