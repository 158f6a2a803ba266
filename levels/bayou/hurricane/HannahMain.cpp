/*
 * Runs Hannah's side of the boss fight as a state machine driven by messages, timers and finished
 * clips, all going through SetState. Idle throws debris until the third fan hit stuns her; then
 * either a hit hurts her or the windmill time runs out, and both lead to the attack, the taunt and
 * idle again. fanHits counts the fans of the current round, while phase rises with damage and
 * picks delays, spread and clips. Reaching phase 4 defeats her, and the death cutscene's message
 * leads to EndFight.
 */
#include "levels/bayou/hurricane/HannahMain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/Globals.h"
#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/effects/WindyBits.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(HannahMain);

HannahMain::HannahMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectNumberedAnimations(stunExpressions, "hannah_ambientexpression", "%s%003i", 1);
  tauntClip = TaddoMain::LoadClip("hannah_ambienttaunt");
  reactionClip = TaddoMain::LoadClip("hannah_reaction001");
  // Index 0 holds "hannah_attack01" and index 3 "hannah_attack04".
  for (int32_t i = 0; i < 4; ++i) attackClips[i] = TaddoMain::LoadClip(FormatString("hannah_attack%02d", i + 1).c_str());
  if (node != nullptr) {
    roar = CreateSoundNode("hurrbigroar", SoundFlags::kLoop, node, true);
    if (roar != nullptr) roar->Play();
  }
}

HannahMain::~HannahMain() = default;

float HannahMain::Uniform() { return static_cast<float>(static_cast<double>(random()) / 4294967296.0); }

Taddo* HannahMain::Hero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void HannahMain::PopHeroTopScript() {
  // His main script at the bottom of the stack stays: without it he could not move again.
  Taddo* hero = Hero();
  if (hero != nullptr && hero->GetScriptStack().size() > 1) hero->PopScript();
}

// Looks at the top script alone; a match lower in his stack gives null.
TorvaScript* HannahMain::HeroTopScriptNamed(const char* className) {
  Taddo* hero = Hero();
  TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
  return top != nullptr && top->GetClassName() == className ? top : nullptr;
}

// A model file named "treeA_base" with the suffix "_wind" gives "treeA_wind": the extension goes
// first, then everything from the last '_'.
std::string HannahMain::TreeClipName(const ModelHandle& model, const char* suffix) {
  std::string base = model ? StripExtension(GetFileName(model->name)) : std::string();
  // A model name without '_' is its own base.
  const size_t cut = base.rfind('_');
  if (cut != std::string::npos) base.resize(cut);
  return base + suffix;
}

float HannahMain::WindmillTime() const {
  // The phase runs to 4 once she is beaten; the table has three entries.
  const int32_t index = std::clamp(phase, 1, 3) - 1;
  return GetGlobals().hannahWindmillTimer[index];
}

void HannahMain::SetRoarVolume(float volume) {
  TorvaSceneNode* node = GetNode();
  // The node is asked whether the sound is still its live child before the stored pointer is used,
  // as the sound may have ended on its own.
  if (roar != nullptr && node != nullptr && node->HasLiveChild(roar)) roar->SetVolume(volume);
}

void HannahMain::SetWindmillHidden(bool hidden) {
  CritterManager* critters = GetCritterManager();
  if (Critter* windmill = critters != nullptr ? critters->FindCritter(kWindmillName) : nullptr) {
    windmill->SetFlags(TorvaSceneNode::kFlagHidden, hidden, false);
  }
}

void HannahMain::PlayOnce(const ClipHandle& clip) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(clip, false, false);
}

void HannahMain::BlendToIdleExpression(float seconds, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->BlendToAnimation(TakeNextShuffledHandle(idleExpressions, random), seconds, loop, false);
  }
}

void HannahMain::PlayTreeClips(const char* suffix, bool randomised) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> trees;
  critters->CollectCrittersByPrefix(trees, kTreePrefix, 0);
  for (Critter* tree : trees) {
    const ClipHandle clip = TaddoMain::LoadClip(TreeClipName(tree->GetModel(), suffix).c_str());
    tree->SetAnimation(clip, true, false);
    // Without the random part the trees keep their clip's default speed and start together.
    if (!randomised) continue;
    // Speeds from just above 0.12 to 0.8, each tree at its own point of the sway.
    tree->SetAnimationSpeed(std::fabs(0.8f - 0.68f * Uniform()));
    const AnimationInstanceRef instance = tree->GetAnimation();
    if (instance && clip) instance->SetTime(Uniform() * clip->GetDuration());
  }
}

void HannahMain::Start() {
  // Start runs on each zone-start message, so the lists are emptied first or their entries would
  // double.
  idleExpressions.clear();
  CollectNumberedAnimations(idleExpressions, "hannah_ambientExpression", "%s%003i", 1);
  // Entering idle draws an idle expression at once, so the list has to be filled before this.
  SetState(kIdle);
  debrisNames.clear();
  for (char letter = 'A'; letter <= 'G'; ++letter) debrisNames.push_back(FormatString("hurricanedebris%c", letter));
  ShuffleLines(debrisNames, random);
  // Debris left from an earlier start is cleared away.
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCrittersByPrefix(kDebrisPrefix);
  TorvaSceneNode* node = GetNode();
  if (node != nullptr && !node->HasLiveChild(windyBits)) {
    windyBits = new WindyBits(kWindyBitCount);
    node->AddChild(windyBits);
  }
  PlayTreeClips("_wind", true);
}

// Does the work of entering a state and then passes it to the base. The ticking sound belongs to
// the stun's last seconds, so any state change ends it first. States that need Update must enable
// it here, because Update switches itself off in the others.
void HannahMain::SetState(int32_t newState) {
  TorvaSceneNode* node = GetNode();
  if (tickSound != nullptr) {
    if (node != nullptr && node->HasLiveChild(tickSound)) tickSound->Destroy();
    tickSound = nullptr;
  }
  Taddo* hero = Hero();
  switch (newState) {
    case kIdle:
      // The debris timer posts itself again whenever it fires; a second one left running would
      // double the throws.
      CancelTimedMessage(kTimerDebris);
      PostTimedMessage(kTimerDebris, 2.0f, false);
      BlendToIdleExpression(0.2f, false);
      PostTimedMessage(kTimerIdleExpression, 4.0f + 6.0f * Uniform(), false);
      EnableUpdate();
      break;
    case kTaunt:
      PlayOnce(tauntClip);
      break;
    case kStunned: {
      CancelTimedMessage(kTimerDebris);
      SwitchToCamera("camera_taddoFry", 0.0f, false, 0.0f);
      PlayOnce(TakeNextShuffledHandle(stunExpressions, random));
      const float windmill = WindmillTime();
      // The ticking starts kTickLead seconds before the attack: a windmill time of 10 with a lead
      // of 3 gives 7. A time shorter than the lead starts it at once.
      PostTimedMessage(kTimerTick, std::max(0.0f, windmill - kTickLead), false);
      PostTimedMessage(kTimerAttack, windmill, false);
      PopHeroTopScript();
      if (hero != nullptr) hero->AttachScriptByName("");
      backOffTime = kBackOffSeconds;
      // The windmill is shown for the stun and hidden again by the attack clip's event.
      SetWindmillHidden(false);
      EnableUpdate();
      break;
    }
    case kHurt:
    case kDefeated:
      // This also drops the attack and tick timers posted by the stun, which would otherwise fire
      // during the reaction clip. Control is returned in OnAnimationFinished.
      CancelAllTimedMessages();
      if (hero != nullptr) hero->controlEnabled = false;
      PlayOnce(reactionClip);
      break;
    case kAttack:
      if (hero != nullptr) hero->AttachScriptByName("");
      // Message 20 spins the fans down, and they pass it on to their switches. With fanHits back
      // at 0 a new round of three can begin.
      if (CritterManager* critters = GetCritterManager()) critters->SendMessageByPrefix(kFanPrefix, this, 20, 0);
      fanHits = 0;
      SetRoarVolume(1.0f);
      // The index is the phase itself, so phase 1 plays "hannah_attack02"; the clamp keeps phase 4
      // inside the table.
      PlayOnce(attackClips[std::clamp(phase, 0, 3)]);
      PlaySound(FormatString("hurrwind%02d", 1 + static_cast<int32_t>(random() % 4u)), SoundFlags::kNotify, node, true,
                0.0f, 0.0f);
      EnableUpdate();
      break;
    default:
      break;
  }
  CritterMain::SetState(newState);
}

void HannahMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  if (node->HasLiveChild(windyBits)) {
    // The wind effect fades out at the third fan hit and back in otherwise, at 255 per second, so
    // a full fade takes about a second.
    const float toward = fanHits == 3 ? 0.0f : 255.0f;
    float opacity = static_cast<float>(windyBits->GetParamInt(0));
    opacity = opacity < toward ? std::min(toward, opacity + 255.0f * dt) : std::max(toward, opacity - 255.0f * dt);
    windyBits->SetParamInt(0, static_cast<int32_t>(std::clamp(opacity, 0.0f, 255.0f)), false);
  }
  Taddo* hero = Hero();
  switch (state) {
    case kIdle:
      if (hero != nullptr) {
        Vector3 direction = hero->GetWorldPosition() - node->GetWorldPosition();
        // Her own forward height replaces the difference in height, so she turns after the hero
        // without tilting up or down to him.
        direction.y = node->GetForwardVector().y;
        node->SetRotation(Quaternion::FromDirection(direction));
      }
      break;
    case kStunned:
      // She slides backwards at one unit per second. The step that uses up the time hands back the
      // camera, pops the script that the stun put on the hero and loops an idle expression.
      if (backOffTime > 0.0f) {
        backOffTime -= dt;
        if (backOffTime > 0.0f) {
          node->SetPosition(*node->GetPosition() - node->GetForwardVector() * dt);
        } else {
          backOffTime = 0.0f;
          RestorePlayerCamera(0.0f);
          PopHeroTopScript();
          BlendToIdleExpression(0.2f, true);
        }
      }
      break;
    case kAttack:
      // Set anew on each update of the attack, pushing the hero the way she faces.
      if (hero != nullptr) hero->externalVelocity = node->GetForwardVector() * 1.5f;
      break;
    default:
      DisableUpdate();
      break;
  }
}

// Reads the delay range of the current phase and posts the next throw. With a range of 1 to 3 and
// a draw of 0.25 the wait is 1.5 seconds.
void HannahMain::ScheduleDebris() {
  const int32_t n = std::clamp(phase, 1, 3);
  const Globals& globals = GetGlobals();
  debrisMinDelay = globals.GetFloat(FormatString("HANNAH_DEBRIS_FREQUENCY_%d_MIN", n), 0.0f);
  debrisMaxDelay = globals.GetFloat(FormatString("HANNAH_DEBRIS_FREQUENCY_%d_MAX", n), 2.0f);
  PostTimedMessage(kTimerDebris, debrisMinDelay + Uniform() * (debrisMaxDelay - debrisMinDelay), false);
}

// Throws one piece from her mouth at where the hero is heading. Returns null, with nothing thrown,
// when there is no hero, no model node, no debris name or no critter spawned.
Critter* HannahMain::SpawnDebris() {
  auto* self = dynamic_cast<GatorNode*>(GetNode());
  Taddo* hero = Hero();
  if (self == nullptr || hero == nullptr || debrisNames.empty()) return nullptr;
  Quaternion mouthTurn;
  Vector3 mouth;
  self->GetBoneTransformByName("mouth", mouthTurn, mouth);
  const Vector3 launch = self->GetWorldPosition() + mouth;
  const Vector3 target = hero->GetWorldPosition();
  const std::string name = TakeNextShuffledLine(debrisNames, random);
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(name + "_base") : ModelHandle();
  Critter* debris = GetCritterManagerInterface().SpawnCritter("", "HannahDebris", name.c_str(), model, launch,
                                                              Quaternion::FromDirection(self->GetForwardVector()),
                                                              self->GetZoneId());
  if (debris == nullptr) return nullptr;
  const float g = debris->GetGravity();
  const float lobbiness = GetGlobals().hannahDebrisLobbiness;
  // This first lob only measures the flight: distance over sideways speed. Ten units at 5 per
  // second take 2 seconds, so a hero running at 3 per second is led by 6 units.
  const Vector3 first = ComputeLobVelocity(launch, target, g, lobbiness);
  // A throw with no sideways speed (straight up, or a fallback lob) cannot lead the hero.
  const float across = std::sqrt(first.x * first.x + first.z * first.z);
  const float dx = target.x - launch.x;
  const float dz = target.z - launch.z;
  const float lead = across > 1e-6f ? std::sqrt(dx * dx + dz * dz) / across : 0.0f;
  const Vector3 predicted(target.x + hero->velocity.x * lead, target.y, target.z + hero->velocity.z * lead);
  // The throw is aimed halfway to the predicted spot; the piece keeps its sideways speed when it
  // bounces and so covers the rest along the ground.
  const Vector3 aim = launch + (predicted - launch) * 0.5f;
  const Vector3 second = ComputeLobVelocity(launch, aim, g, lobbiness);
  const int32_t n = std::clamp(phase, 1, 3);
  // Phase 1 throws straight, phase 2 strays up to about 3.6 degrees to either side and phase 3 up
  // to about 7.2.
  const float spread = static_cast<float>(n - 1) * 3.1415927f * 0.02f;
  const float angle = -spread + 2.0f * spread * Uniform();
  const Vector3 turned = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(second);
  // The factor scales the whole velocity, height included, so a value other than 1 also moves the
  // landing point.
  debris->velocity = turned * GetGlobals().GetFloat(FormatString("HANNAH_DEBRIS_SPEED_%d", n), 1.0f);
  PlaySound("hurrspit", SoundFlags::kNotify, self, true, 0.0f, 0.0f);
  return debris;
}

void HannahMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerDebris:
      // The timer keeps going outside the battle and merely throws nothing, so debris starts
      // without a new post when battleActive turns true.
      if (battleActive) SpawnDebris();
      ScheduleDebris();
      break;
    case kTimerTick:
      if (TorvaSceneNode* node = GetNode()) {
        tickSound = CreateSoundNode("timertik", SoundFlags::kLoop | SoundFlags::kStart, node, true);
      }
      break;
    case kTimerAttack:
      // The attack needs the hero's main script on top. A swing is taken off him; with any other
      // script on top the attack is tried again a second later, the stun lasting that much longer.
      if (HeroTopScriptNamed("taddoswing") != nullptr) PopHeroTopScript();
      if (HeroTopScriptNamed("taddomain") != nullptr) {
        SetState(kAttack);
      } else {
        PostTimedMessage(kTimerAttack, 1.0f, false);
      }
      break;
    case kTimerIdleExpression:
      // Outside idle the chain simply lapses, as entering idle posts a new timer.
      if (state == kIdle) {
        BlendToIdleExpression(0.1f, false);
        PostTimedMessage(kTimerIdleExpression, 4.0f + 6.0f * Uniform(), false);
      }
      break;
    default:
      break;
  }
}

void HannahMain::OnAnimationFinished() {
  Taddo* hero = Hero();
  switch (state) {
    case kTaunt:
      CancelTimedMessage(kTimerDebris);
      SetState(kIdle);
      break;
    case kHurt:
      if (hero != nullptr) {
        hero->EnableControl();
        hero->PutOutFire();
      }
      // A hurt Hannah attacks just as one whose stun ran out, so a round ends in the same way with
      // or without damage.
      SetState(kAttack);
      break;
    case kAttack:
      RestorePlayerCamera(2.0f);
      if (battleActive && hero != nullptr) {
        if (HeroTopScriptNamed("") != nullptr) PopHeroTopScript();
        hero->AttachScriptByName("TaddoInWind");
      }
      SetState(kTaunt);
      break;
    case kDefeated:
      if (hero != nullptr) hero->EnableControl();
      RestorePlayerCamera(0.0f);
      // His stack is cleared before the cutscene is created, because its constructor attaches a
      // script to him that this call would remove again.
      if (hero != nullptr) hero->PopScriptsToBase();
      // A misspelt or missing cutscene class ends the fight at once.
      if (ScriptManager::Instance().GetFactory("HannaDeathCutscene") != nullptr) {
        ScriptManager::Instance().CreateScript("HannaDeathCutscene", nullptr);
      } else {
        HandleMessage(this, kMessageEndOfFight, 0);
      }
      break;
    default:
      break;
  }
}

// The blow itself comes from an event inside the attack clip. ResetToHome undoes the distance she
// backed off while stunned, and the hero changes from the attack's script to the blowback one.
void HannahMain::OnAnimationEvent(const std::string& /*name*/, float a, float /*b*/, int32_t /*c*/) {
  if (state != kAttack || !(a > 0.0f)) return;
  SetWindmillHidden(true);
  if (Critter* self = GetCritter()) self->ResetToHome();
  SwitchToCamera("camera_taddoBlowback", 0.0f, false, 0.0f);
  PopHeroTopScript();
  if (Taddo* hero = Hero()) hero->AttachScriptByName("taddoblowback");
}

// Puts the arena back to rest: fans' switches, helper camera, walls, music, locators and trees. It
// is reached through the end-of-fight message, sent by the cutscene or, when that class is not
// registered, by Hannah herself.
void HannahMain::EndFight() {
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr) critters->SendMessageByPrefix("activatorFan", this, 20, 0);
  if (TorvaSceneNode* region = FindNodeInNameMap("camerahelper")) {
    // The trigger is disabled first, and then its script is told that the hero has left.
    if (auto* trigger = dynamic_cast<RegionTrigger*>(region)) trigger->SetEnabled(false);
    if (TorvaScript* script = region->GetScript()) script->OnExit(Hero());
  }
  if (critters != nullptr) {
    if (Critter* wall = critters->FindCritter("entrancewall")) {
      if (TorvaScript* script = wall->GetScript()) TorvaScript::Deliver(*script, this, 20, 0);
    }
    critters->RemoveCritter("hannahSafetyWall");
  }
  if (MusicManager* music = MusicManager::Get()) {
    music->StopAll();
    music->PlaySong(GetGlobals().miscPostbossMusicname, false);
  }
  if (LocatorManager* locators = GetLocatorManager()) locators->SendMessageByPrefix("locator_loadFrom", this, 26, 0);
  PlayTreeClips("_idle", false);
  Kill();
}

// Cases that break also pass their message to the base; a hit returns early. The query cases check
// the argument's type before writing, so an argument of another kind is left untouched.
void HannahMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      // Only the hit while she is stunned counts; nothing else of a hit reaches the base.
      if (fanHits == 3) {
        // The sound uses the phase before it rises. A hit in phase 3 plays "hurrdamag03", makes it
        // 4 and defeats her; lower phases lead to kHurt.
        PlaySound(FormatString("hurrdamag%02d", phase), SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
        ++phase;
        SetState(phase < 4 ? kHurt : kDefeated);
      }
      return;
    case kMessageRespawn:
      battleActive = false;
      break;
    case kMessageZoneStart:
      Start();
      break;
    case kMessageFanHit: {
      ++fanHits;
      // The roar dies down over three hits; later hits keep it silent.
      static constexpr float kRoarVolumes[3] = {0.85f, 0.65f, 0.0f};
      SetRoarVolume(fanHits >= 1 && fanHits <= 3 ? kRoarVolumes[fanHits - 1] : 0.0f);
      // The exact match means a fourth hit does not start the stun and its timers again.
      if (fanHits == 3) SetState(kStunned);
      break;
    }
    case kMessageDebrisHitHero:
      // A taunt may interrupt idle alone; from the stun or the attack it would cut off the round.
      if (state == kIdle) SetState(kTaunt);
      break;
    case kMessageQueryFanHits:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(fanHits);
      break;
    case kMessageBattleStart:
      if (!battleActive && state != kDefeated) {
        battleActive = true;
        // With three fans already counted the wind is down, so the hero is not given the wind
        // script.
        if (fanHits < 3) {
          if (Taddo* hero = Hero()) hero->AttachScriptByName("TaddoInWind");
        }
      }
      break;
    case kMessageBattleStop:
      if (battleActive) {
        battleActive = false;
        // Removed only when it is on top, so another script he is running is not taken away by
        // mistake.
        if (HeroTopScriptNamed("taddoinwind") != nullptr) PopHeroTopScript();
      }
      break;
    case kMessageQueryBattleActive:
      if (argument.PointsTo<bool>()) argument.WriteBool(battleActive);
      break;
    case kMessageQueryPhase:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(phase);
      break;
    case kMessageQueryDefeated:
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kDefeated);
      break;
    case kMessageQueryWind:
      if (argument.PointsTo<bool>()) argument.WriteBool(battleActive && fanHits < 3);
      break;
    case kMessageSkipToDefeat:
      if (battleActive && state != kDefeated) {
        // Sets up the last hit of the last phase and sends it to herself, so the defeat takes its
        // normal path: phase goes from 3 to 4, then the reaction clip and the cutscene.
        fanHits = 3;
        phase = 3;
        HandleMessage(this, kMessageHit, 0);
      }
      break;
    case kMessageEndOfFight:
      EndFight();
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}
