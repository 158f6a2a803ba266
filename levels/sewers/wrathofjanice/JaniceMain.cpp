/*
 * Runs the sewer boss as a state machine, with messages from other scripts and the ends of her
 * clips moving it from state to state. Loading the zone sets the arena up, an appear message takes
 * her from hidden to idle, and a start message takes her from idle to searching. Each update moves
 * the eye beams' glow, and while she hunts it also deals damage, sets laser volume and drives the
 * hurt effects. A hit from the nail box leads either to a head-hit clip, whose end hands the hero
 * back and resumes the search, or to the defeat. The won-battle message opens the arena and then
 * kills this script, so nothing of hers may be used after it.
 */
#include "levels/sewers/wrathofjanice/JaniceMain.h"

#include <algorithm>
#include <cmath>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/stealthroom/StealthRoom.h"
#include "levels/sewers/wrathofjanice/ArenaNames.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(JaniceMain);

namespace {

constexpr float kJanicePi = 3.14159265358979f;
const char* const kHeadHitClips[] = {"janice_LHead_Damage001", "janice_LHead_Damage002", "janice_RHead_Damage001",
                                     "janice_RHead_Damage002"};
const char* const kRoars[] = {"janroara1", "janroara2", "janroarb1", "janroarb2"};

// Null when there is no camera manager or the named camera is of another class, so callers test
// the result before using it.
TaddoCam* JaniceHeroCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

void DestroyEffectNode(TorvaSceneNode* node) {
  if (node == nullptr) return;
  auto* fly = dynamic_cast<FireFlyNode*>(node);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && fly != nullptr) {
    particles->DestroyEffect(fly);
  }
  // The particle manager may already have disposed of the effect, so the node is destroyed here
  // only if it is still alive.
  if (node->IsAlive()) node->Destroy();
}

void AddToSceneRoot(TorvaSceneNode* node) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(node, 0);
}

}  // namespace

float JaniceMain::BeamCosine(const Vector3& forward, const Vector3& toHero) {
  // One square root of the product of the squared lengths gives the product of the lengths, so
  // neither vector has to be normalized first. With forward (0, 0, 2) and toHero (3, 0, 4) this is
  // sqrt(4 * 25) = 10, and the dot product 8 gives a cosine of 0.8.
  const float lengths = std::sqrt(forward.LengthSquared() * toHero.LengthSquared());
  // The hero right at the beam's source lies in no direction of it.
  if (!(lengths > 0.0f) || !std::isfinite(lengths)) return 0.0f;
  // Rounding can push the quotient just past 1, where acos is undefined, so it is clamped.
  return std::clamp(forward.Dot(toHero) / lengths, -1.0f, 1.0f);
}

bool JaniceMain::InsideCone(float cosine, float halfAngleDegrees) {
  // The cosine test rejects a hero beside or behind the beam, and also the 0 that BeamCosine
  // returns when there is no direction. A cosine of 0.9 is about 25.8 degrees, so it is inside a
  // half-angle of 30 but outside one of 20.
  return cosine > 0.0f && std::acos(std::clamp(cosine, -1.0f, 1.0f)) < halfAngleDegrees * kJanicePi / 180.0f;
}

// The ramp covers the last 0.05 of the cosine: 0.975 gives 0.025 * 20 = 0.5, half volume. This is
// independent of the hurting cone, so the laser can be silent while the beam hurts, or heard
// before it does, depending on the tuned angle.
float JaniceMain::LaserVolume(float cosine) { return std::clamp((cosine - 0.95f) * 20.0f, 0.0f, 1.0f); }

// Counts hits left, not hits taken, so the stages run against the number: 3 left is stage 0, 2
// left is stage 1, and anything else is stage 2.
float JaniceMain::SearchSpeed(int32_t hits) {
  const Globals& globals = GetGlobals();
  if (hits == 3) return globals.janiceSpeedStage0;
  if (hits == 2) return globals.janiceSpeedStage1;
  return globals.janiceSpeedStage2;
}

// Moves each channel in a straight line from (0.8, 1, 0.5) at glow 0 to (1, 0.125, 0.125) at glow
// 1, so glow must stay within 0 to 1. Halfway it is (0.9, 0.5625, 0.3125).
Vector4 JaniceMain::BeamColour(float glow) {
  return Vector4{0.8f + 0.2f * glow, 1.0f - 0.875f * glow, 0.5f - 0.375f * glow, 1.0f};
}

JaniceMain::JaniceMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectNumberedAnimations(idleClips, "janice_idle", "%s%003i", 1);
  for (const char* name : kHeadHitClips) {
    // A clip that fails to load is left out, so the list drawn from on a head hit holds only
    // usable handles.
    if (AssetHandle<AnimationClip> clip = level_common::Clip(name)) headHitClips.push_back(clip);
  }
  searchClip = level_common::Clip("janice_search_floor");
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    // The hero standing on her is carried along.
    model->SetMovingPlatform(true);
    model->SetCollisionEnabled(true);
    model->SetCastsShadow(true);
    model->SetLightOption(0);
    model->SetFlags(kNodeFlags, true, false);
  }
  MakeBeams();
  SetState(kStateHidden);
  for (int i = 1; i <= 5; ++i) ouchCues.push_back(FormatString("jantaddoouch%d", i));
  ShuffleLines(ouchCues);
  for (const char* roar : kRoars) roarCues.push_back(roar);
  ShuffleLines(roarCues);
  EnableUpdate();
}

JaniceMain::~JaniceMain() { DestroyOwnedNodes(); }

// Builds one searchlight, one glow value and one laser sound per eye, all under the same index,
// which UpdateBeams relies on. Without a model node she has no beams, and UpdateBeams skips the
// empty links.
void JaniceMain::MakeBeams() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  for (int32_t i = 0; i < kBeams; ++i) {
    const std::string bone = std::string("eyeCone") + (i == 0 ? "A" : "B");
    const int32_t boneIndex = model->GetModel() ? model->GetModel()->FindBone(bone) : -1;
    // The second beam is turned half a circle about the vertical axis relative to its bone, while
    // the first follows its bone unchanged.
    const Quaternion offset = i == 0 ? Quaternion() : Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), kJanicePi);
    auto* beam = new SearchlightBeam(boneIndex, offset);
    *beam->GetScale() = Vector3(kBeamScaleAcross, kBeamScaleAcross, kBeamScaleLength);
    beam->InvalidateWorldTransform();
    beam->SetThicknessDistance(kBeamThickness);
    model->AddChild(beam);
    eyeBeams[i] = beam;
    eyeGlow[i] = 0.0f;
    // The cone mesh the model carries gives way to the fog volume.
    if (model->GetModel()) model->GetModel()->SetMeshVisibilityByName(model->GetMeshVisibility(), "p" + bone, false);
    if (SoundNode* laser = CreateSoundNode("janlaseremitter", kLaserFlags, model, false)) {
      // The laser plays from the start at zero volume, and UpdateBeams only raises and lowers it,
      // so the sound never has to be restarted during the fight.
      laser->SetVolume(0.0f);
      laser->Play();
      laserSounds[i] = laser;
    }
  }
}

void JaniceMain::SetState(int32_t newState) {
  // Kept so that the search case can tell a start from idle from a restart of its own clip.
  // Setting the same state again is allowed and restarts that state's work.
  previousState = state;
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateHidden: level_common::SetHidden(GetNode(), true, true); break;
    case kStateIdle: {
      const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(idleClips);
      if (model != nullptr && clip) model->SetAnimation(clip, false, false);
      break;
    }
    case kStateSearching: {
      if (model == nullptr) break;
      // Coming from idle the poses differ, so the search is blended in. When the search follows
      // itself or a head hit, the clip starts directly.
      if (previousState == kStateIdle) {
        model->BlendToAnimation(searchClip, kSearchBlendSeconds, false, false);
      } else {
        model->SetAnimation(searchClip, false, false);
      }
      const float speed = SearchSpeed(hitsLeft);
      // The speed is set after the clip is chosen. A tuned value of zero is not applied, since it
      // would stop the clip and with it the end-of-clip call that keeps the search looping.
      if (speed != 0.0f) model->SetAnimationSpeed(speed);
      break;
    }
    case kStateFrozen:
      // Stops the sweep in place. UpdateBeams still counts this state as hunting, so the held
      // beams go on hurting.
      if (model != nullptr && model->GetAnimation()) model->SetAnimationSpeed(0.0f);
      break;
    case kStateHeadHit: {
      if (Taddo* hero = level_common::Hero()) {
        level_common::SetHidden(hero, true);
        hero->controlEnabled = false;
        hero->AttachScriptByName("noscript");
        // Taken right after the push, while the new script is on top, so that the end of the clip
        // can remove exactly this one and no other.
        heldHero = ScriptRef(hero->GetScript());
      }
      if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && GetNode() != nullptr) {
        particles->SpawnEffectAt("areaEffect_JaniceSpikePit",
                                 GetNode()->TorvaSceneNode::GetWorldPosition() + Vector3(0.0f, 1.0f, 0.0f));
      }
      const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(headHitClips);
      if (model != nullptr && clip) model->SetAnimation(clip, false, false);
      PlaySound("jandamage", kCueFlags, GetNode(), false, 0.0f, 0.0f);
      SwitchToCamera("camera_janicedamage", 0.0f, false, 0.0f);
      break;
    }
    case kStateDefeated:
      if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementJaniceBeaten, 1);
      // The defeat scene is used if its class is registered. Otherwise she sends herself the
      // won-battle message at once, so the arena opens either way.
      if (ScriptManager::Instance().IsClassRegistered("JaniceDefeatCutscene")) {
        ScriptManager::Instance().CreateScript("JaniceDefeatCutscene", nullptr);
      } else {
        HandleMessage(this, wrathofjanice::kJaniceBattleWon, 0);
      }
      break;
    default: break;
  }
}

void JaniceMain::Update() {
  const float dt = GatorNode::GetClock().GetStep();
  // The clamp lands on exactly 0, which the comparison in UpdateBeams needs before it allows the
  // next damage. It runs first, so a cooldown that ends in this step can already hurt in the same
  // step.
  if (eyeDamageCooldown > 0.0f) eyeDamageCooldown = std::max(0.0f, eyeDamageCooldown - dt);
  UpdateBeams(dt);
}

// Tests each eye against the hero, deals at most one beam's damage per cooldown period, then
// updates the hurt effects and both beam colours. The detection part needs a living hero and a
// searching or frozen state, but the glow fades in every state.
void JaniceMain::UpdateBeams(float dt) {
  const bool hunting = state == kStateSearching || state == kStateFrozen;
  bool seen[kBeams] = {};
  bool hit = false;
  Taddo* hero = level_common::Hero();
  if (hunting && hero != nullptr && hero->health >= 1) {
    const Globals& globals = GetGlobals();
    for (int32_t i = 0; i < kBeams; ++i) {
      SearchlightBeam* beam = eyeBeams[i].Get();
      if (beam == nullptr) continue;
      Vector3 toHero = hero->GetWorldPosition() - beam->GetWorldPosition();
      // Aims half his height above his position, so the cone is tested against his middle.
      toHero.y += 0.5f * hero->GetHeight();
      const Vector3 forward = beam->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      const float c = BeamCosine(forward, toHero);
      if (auto* laser = dynamic_cast<SoundNode*>(laserSounds[i].Get())) laser->SetVolume(LaserVolume(c));
      if (!InsideCone(c, globals.janiceEyeConeAngle)) continue;
      seen[i] = true;
      // At 4 per second a dark beam is fully lit after a quarter of a second; a step of 0.05
      // seconds adds 0.2. The glow rises even while the cooldown holds the damage back.
      eyeGlow[i] = std::min(1.0f, eyeGlow[i] + kGlowRate * dt);
      // Both eyes can see him in one step, and this lets only the first of them take health.
      if (hit || eyeDamageCooldown != 0.0f) continue;
      eyeDamageCooldown = globals.janiceEyeDamagePeriod;
      hit = true;
      const int32_t damage = globals.janiceEyeDamage;
      const int32_t before = hero->health;
      const int32_t after = before - damage;
      if (before > 0) SendHudWidgetMessage("health", kHealthDamaged, damage);
      // The upper bound keeps health within its maximum even if the tuned damage is negative.
      hero->health = std::min(after, hero->maxHealth);
      if (after <= 0) {
        hero->StartDeath();
        // A killing blow counts as no hit for the effects, so the sizzle and crackle are taken
        // down and no cry is played over the death.
        hit = false;
      }
    }
  }
  if (hunting) {
    ouchTimer = std::max(0.0f, ouchTimer - dt);
    UpdateHurtEffects(hit, hero);
  }
  // Runs for both beams whatever the state, so a beam that was red when the hunt stopped still
  // fades back to its resting colour.
  for (int32_t i = 0; i < kBeams; ++i) {
    if (!seen[i]) eyeGlow[i] = std::max(0.0f, eyeGlow[i] - kGlowRate * dt);
    if (SearchlightBeam* beam = eyeBeams[i].Get()) beam->SetColour(BeamColour(eyeGlow[i]));
  }
}

// Creates the sizzle and the crackle when first needed, then moves them along with the hero on
// later calls. A call without a hit, or without a hero, removes both.
void JaniceMain::UpdateHurtEffects(bool hit, Taddo* hero) {
  if (!hit || hero == nullptr) {
    DestroyHurtEffects();
    return;
  }
  if (ouchTimer <= 0.0f) {
    // Leaves one to two seconds between cries: a draw of 2147483648 is half of the divisor and
    // gives 1.5 seconds. The division is done in double because a float cannot hold every 32-bit
    // value.
    ouchTimer = 1.0f + static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0);
    PlaySound(TakeNextShuffledLine(ouchCues), kOuchFlags, hero, false, 0.0f, 0.0f);
  }
  const Vector3 at = hero->GetWorldPosition();
  TorvaSceneNode* sizzle = sizzleEffect.Get();
  if (sizzle == nullptr) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      if (FireFlyNode* made = particles->CreateEffect("sunbeamsizzle", "sunbeamsizzle", true)) {
        AddToSceneRoot(made);
        sizzleEffect = made;
        sizzle = sizzleEffect.Get();
      }
    }
  }
  if (sizzle != nullptr) sizzle->SetWorldPosition(at);
  TorvaSceneNode* crackle = crackleSound.Get();
  if (crackle == nullptr) {
    crackleSound = CreateSoundNode("jantaddocrackle", kCrackleFlags, hero, false);
    crackle = crackleSound.Get();
  }
  if (crackle != nullptr) crackle->SetWorldPosition(at);
}

void JaniceMain::DestroyHurtEffects() {
  DestroyEffectNode(sizzleEffect.Get());
  sizzleEffect.Clear();
  if (TorvaSceneNode* crackle = crackleSound.Get()) crackle->Destroy();
  crackleSound.Clear();
}

// Called from both Kill and the destructor. Clearing every link after its node is destroyed makes
// the second call find nothing to do.
void JaniceMain::DestroyOwnedNodes() {
  DestroyHurtEffects();
  for (NodeLink& laser : laserSounds) {
    if (TorvaSceneNode* node = laser.Get()) node->Destroy();
    laser.Clear();
  }
}

void JaniceMain::Kill() {
  DestroyOwnedNodes();
  CritterMain::Kill();
}

void JaniceMain::OnAnimationFinished() {
  switch (state) {
    case kStateIdle: {
      const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(idleClips);
      if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && clip) model->SetAnimation(clip, false, false);
      break;
    }
    // The search clip is not looped by the animation system; each end sets the state again, which
    // also picks up the current speed.
    case kStateSearching: SetState(kStateSearching); break;
    case kStateHeadHit: {
      if (Taddo* hero = level_common::Hero()) {
        // Only the "noscript" she pushed comes off, wherever it stands now.
        if (TorvaScript* held = heldHero.Get()) {
          if (held == hero->GetScript()) {
            hero->PopScript();
          } else {
            held->Kill();
          }
        }
        hero->EnableControl();
        level_common::SetHidden(hero, false);
      }
      heldHero = ScriptRef();
      RestorePlayerCamera(0.0f);
      // She is searching again before the box is told to close. The box answers that message by
      // notifying its linked scripts to start the search, and StartSearch ignores it in any state
      // but idle.
      SetState(kStateSearching);
      if (TaddoCam* camera = JaniceHeroCamera()) camera->ResetBehindTaddo(true);
      level_common::SendTo(wrathofjanice::kNailBox, this, BasicDoorMain::kMessageSetClosed);
      break;
    }
    default: break;
  }
}

void JaniceMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  // Events whose value is zero or negative are ignored, so a step or roar sounds only on a
  // positive one.
  if (!(a > 0.0f)) return;
  if (name == "step") {
    footsteps.PlayStep(GetNode());
  } else if (name == "roar") {
    PlaySound(TakeNextShuffledLine(roarCues), kCueFlags, GetNode(), false, 0.0f, 0.0f);
  }
}

void JaniceMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  if (state != kStateIdle && state != kStateSearching) return;
  Taddo* hero = level_common::Hero();
  if (hero == nullptr || mover != hero || hero->health <= 0) return;
  if (hit != nullptr && hit->flags != 0) {
    // Her head: a bounce, but only from his own walking state.
    TorvaScript* top = hero->GetScript();
    // During a throw the trampoline script is on top, so repeated contact with her head cannot
    // stack a second throw on the first.
    if (top != nullptr && top->GetClassName() == "taddomain") hero->AttachScriptByName("TaddoJaniceTrampoline");
    return;
  }
  // The hit record lives on the stack and is handed over by pointer, so it is valid only while the
  // delivery runs.
  HitInfo bump;
  bump.source = "janice";
  bump.attackKind = "bump";
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, 0, &bump);
  if (hit != nullptr) hero->velocity = hit->Normal() * kBumpSpeed;
  // A hit timer that is already running is left alone, so bumping her cannot shorten a longer one.
  if (hero->hitTimer <= 0.0f) hero->SetHitTimer(kBumpHitSeconds);
}

void JaniceMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  using namespace wrathofjanice;
  switch (number) {
    case kJaniceHit:
      // While her head-hit clip plays, or once she is beaten, further hits are dropped, so one
      // landing cannot count twice. From 3, a hit leaves 2 and plays the reaction; from 1 it
      // leaves 0 and defeats her.
      if (state == kStateHeadHit || state == kStateDefeated) return;
      --hitsLeft;
      SetState(hitsLeft <= 0 ? kStateDefeated : kStateHeadHit);
      return;
    case kHeroRespawned:
      if (state == kStateHidden) return;
      // She waits in idle for the next start message. The hits left are not reset, so the hero
      // keeps the progress he made before dying.
      SetState(kStateIdle);
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
        model->SetMovingPlatform(true);
        model->SetCollisionEnabled(true);
      }
      // UpdateBeams changes the volume only during a hunt, so without this a laser would hum on at
      // its last level while she idles.
      for (NodeLink& laser : laserSounds) {
        if (auto* sound = dynamic_cast<SoundNode*>(laser.Get())) sound->SetVolume(0.0f);
      }
      return;
    case kZoneLoaded: SetUp(); return;
    case kJaniceStartSearch: StartSearch(); return;
    case kJaniceEndFight:
      if (state != kStateSearching && state != kStateFrozen) return;
      // Leaves one hit and then spends it, so ending the fight early goes through the same defeat
      // path as a real last hit.
      hitsLeft = 1;
      HandleMessage(this, kJaniceHit, 0);
      return;
    case kJaniceAppear: Appear(); return;
    case kJaniceBattleWon: BattleWon(); return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}

void JaniceMain::SetUp() {
  using namespace wrathofjanice;
  level_common::SetHidden(level_common::FindCritter(kReward), true);
  // With no Ethel in the zone there is no one to lead up to the fight, so Janice appears and the
  // platforms start at once.
  if (level_common::FindCritter(kEthel) == nullptr) {
    HandleMessage(this, kJaniceAppear, 0);
    level_common::SendTo(kWallPlatforms, this, kPlatformsMove);
  }
  if (!IsReplay()) return;
  level_common::SendTo(kEthel, this, kEthelLeave);
  if (Taddo* hero = level_common::Hero()) {
    if (const Locator* spot = level_common::FindLocator("locator_taddoJIend")) {
      hero->SetWorldPosition(spot->location);
      // Along the locator's K axis, level, as every placement at a locator.
      const Vector3 flat(spot->k.x, 0.0f, spot->k.z);
      if (flat.LengthSquared() > 0.0f) hero->SetRotationFromDirection(flat);
    }
    // Taken after the move, so a death in a replay brings him back to the arena spot. If the
    // locator is missing, his current place is used.
    hero->fields.respawnPosition = hero->GetWorldPosition();
    hero->fields.respawnRotation = *hero->GetRotation();
  }
  if (TaddoCam* camera = JaniceHeroCamera()) camera->ResetBehindTaddo(true);
  // May be the second appear message in this call; Appear acts only from the hidden state, so the
  // repeat does nothing.
  HandleMessage(this, kJaniceAppear, 0);
}

void JaniceMain::Appear() {
  if (state != kStateHidden) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetPivotBone(model->GetModel() ? model->GetModel()->FindBone("root") : -1);
  }
  level_common::SetHidden(GetNode(), false, true);
  SetState(kStateIdle);
  level_common::SetHidden(level_common::FindCritter(wrathofjanice::kEntranceDebris), false);
}

void JaniceMain::StartSearch() {
  // The box can send the start message at times when she is already searching or reacting, and
  // those are dropped here.
  if (state != kStateIdle) return;
  level_common::SendTo(wrathofjanice::kNailBox, this, wrathofjanice::kBoxShowSwitch);
  SetState(kStateSearching);
  // The search can start again after each respawn, but the line is queued only once in this
  // script's life.
  if (!voiceLinePlayed) {
    CoreServices::GetHero().QueueVoiceLine("zumbo_r_wj_01", "");
    voiceLinePlayed = true;
  }
  if (TaddoCam* camera = JaniceHeroCamera()) {
    const Globals& globals = GetGlobals();
    camera->SetOrbit(globals.janiceCamOrbitRadius, globals.janiceCamElevation, globals.janiceCamLookahead,
                     kCameraBlendSeconds);
    camera->SetFieldOfView(globals.janiceCamFov, kCameraBlendSeconds);
  }
}

void JaniceMain::BattleWon() {
  using namespace wrathofjanice;
  level_common::SendTo(kNailBox, this, kBoxFallApart);
  level_common::SendTo(kBridgeMainTunnel, this, BasicDoorMain::kMessageSetOpen);
  if (Critter* bridge = level_common::FindCritter(kBridgeMainTunnel)) bridge->Update(0);
  level_common::SendTo(kBridgeStealthRoom, this, BasicDoorMain::kMessageOpen);
  level_common::SendTo(kArenaMainBridge, this, BasicDoorMain::kMessageOpen);
  level_common::SendTo(kWallPlatforms, this, kPlatformsStop);
  level_common::SetHidden(level_common::FindCritter(kReward), false);
  level_common::SendTo(kExitCanister, this, kExitEnable);
  if (MusicManager* music = MusicManager::Get()) {
    music->StopAll();
    music->PlaySong(GetGlobals().miscPostbossMusicname, false);
  }
  if (LocatorManager* locators = GetLocatorManager()) {
    locators->SendMessageByPrefix("locator_load", this, kLocatorPostBossMusic, 0);
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->BroadcastMessageByPrefix("areaload_", this, kAreaLoadOpen, 0);
  }
  if (TaddoCam* camera = JaniceHeroCamera()) {
    // Undoes the orbit and field of view that StartSearch set for the fight.
    camera->ResetToTuningDefaults();
    camera->ResetBehindTaddo(true);
  }
  // Must stay last: the messages above name this script as their sender, and Kill destroys her
  // sounds and effects before ending the script.
  Kill();
}
