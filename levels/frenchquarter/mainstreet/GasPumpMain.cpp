/*
 * Runs two gas-pump critters that answer the hero's blows, and the spinning wrench that one of
 * them throws. Update measures the hero's distance and sends the pump messages about it;
 * HandleMessage turns these into timers and states, and OnTimer and OnAnimationFinished carry the
 * attack on. While the hero is in range, Reggie goes from a random wait to the throw and back to
 * idle, over and over. The wrench aims itself once, in its constructor, and reports a hit on the
 * hero to Reggie. The hint count and hint time are globals that both brothers share.
 */
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/PlaySoundOnNode.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/WaveAsset.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(ReggieMain);
TORVA_REGISTER_SCRIPT(PrimoMain);
TORVA_REGISTER_SCRIPT(WrenchMain);

namespace {

constexpr uint32_t kPumpSoundFlags = SoundFlags::kPositional | SoundFlags::kNotify;

// A random wait in the range, either way round (the tuning does not keep min <= max).
float GasPumpRandomBetween(float a, float b) { return RandomFloatInRange(std::min(a, b), std::max(a, b)); }

float GasPumpDistance(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

}  // namespace

GasPumpMain::GasPumpMain(TorvaSceneNode* node) : CritterMain(node) {
  // Updates are switched on before the null check, so Update can run without a critter and has to
  // test for one itself.
  EnableUpdate();
  Critter* pump = GetCritter();
  if (pump == nullptr) return;
  pump->kind = kCritterCreature;
  pump->pausable = true;
  pump->BlendToAnimation(pump->GetIdleAnimation(), kBlendSeconds, true, false);
  state = kStateIdle;
}

GasPumpMain::~GasPumpMain() = default;

float GasPumpMain::NextClankDelay() { return 8.0f + 7.0f * RandomFloatInRange(0.0f, 1.0f); }

void GasPumpMain::Activate() {
  // The flag keeps a second activation from starting another clank timer alongside the first.
  if (started) return;
  PostTimedMessage(kTimerClank, NextClankDelay(), false);
  started = true;
}

void GasPumpMain::Update() {
  // The countdown runs whether or not the hero is near, and it starts at zero, so his first
  // approach within taunt distance brings a taunt at once.
  tauntTimer -= GatorNode::GetClock().GetStep();
  const Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* pump = GetCritter();
  if (hero == nullptr || pump == nullptr) return;
  // A dead hero counts as out of range, which ends the attack loop: OnAnimationFinished then posts
  // no further attack.
  if (!hero->IsAlive() || hero->health < 1) {
    TorvaScript::Deliver(*this, this, kMessageOutOfRange, 0);
    return;
  }
  const Globals& globals = GetGlobals();
  const float d = GasPumpDistance(const_cast<Critter*>(hero)->GetWorldPosition(), pump->GetWorldPosition());
  // A range message goes out on each of these updates; the inRange flag makes the base
  // HandleMessage act on a change alone.
  TorvaScript::Deliver(*this, this, d <= globals.mainstreetRpRange ? kMessageInRange : kMessageOutOfRange, 0);
  // Delivering a message runs script code, so the pump is checked again before it goes on to
  // taunt.
  if (!IsAlive()) return;
  if (d <= globals.mainstreetRpTauntDistance && tauntTimer <= 0.0f) {
    TorvaScript::Deliver(*this, this, kMessageTaunt, 0);
    tauntTimer = GasPumpRandomBetween(globals.mainstreetRpTauntMinDelay, globals.mainstreetRpTauntMaxDelay);
  }
}

void GasPumpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      SetState(kStateFlinch);
      const float now = ScriptManager::GetGameTime();
      // At most two hints are spoken, more than a second apart. Because the count is shared, a
      // blow to Reggie and a later one to Primo give the first line and then the second, not the
      // first line twice.
      if (GasPumpHintCount < kMaxHitHints && now - GasPumpLastHintTime > kHitHintSpacing) {
        CoreServices::GetHero().QueueVoiceLine(GasPumpHintCount == 0 ? "taddo_q_ms_04" : "taddo_q_ms_05", "");
        GasPumpLastHintTime = now;
        ++GasPumpHintCount;
      }
      // Blows never cost a pump health.
      return;
    }
    case kMessageInRange: {
      if (inRange) return;
      // The flag is set before the partner is told, so a message that the partner passed back
      // would stop at the test above instead of going round forever.
      inRange = true;
      if (Critter* partner = GetPartner()) {
        if (TorvaScript* script = partner->GetScript()) TorvaScript::Deliver(*script, this, kMessageInRange, nullptr);
      }
      // An idle pump needs this timer to start attacking. One that is in an attack gets its next
      // wait from OnAnimationFinished, which sees inRange set.
      if (state == kStateIdle) PostTimedMessage(kTimerAttack, RandomFloatInRange(0.0f, 1.0f), false);
      return;
    }
    case kMessageOutOfRange: {
      if (!inRange) return;
      inRange = false;
      if (Critter* partner = GetPartner()) {
        if (TorvaScript* script = partner->GetScript()) TorvaScript::Deliver(*script, this, kMessageOutOfRange, nullptr);
      }
      return;
    }
    case kMessageWrenchHit: {
      static constexpr const char* kComments[3] = {"taddo_q_ms_07", "taddo_q_ms_08", "taddo_q_ms_09"};
      // The first three hits each draw a line of their own. Later hits are still counted but draw
      // none, and the bounds test keeps the index inside the table.
      if (wrenchHits >= 0 && wrenchHits < 3) CoreServices::GetHero().QueueVoiceLine(kComments[wrenchHits], "");
      ++wrenchHits;
      return;
    }
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void GasPumpMain::SetState(int32_t newState) {
  // Asking for the current state does nothing, so a second blow during a flinch does not restart
  // the clip. Entering an attack starts the clip and two timers: the throw comes after 0.4 seconds
  // and the grunt after 1 second.
  if (newState == state) return;
  Critter* pump = GetCritter();
  switch (newState) {
    case kStateIdle:
      if (pump != nullptr) pump->BlendToAnimation(pump->GetIdleAnimation(), kBlendSeconds, true, false);
      break;
    case kStateAttack:
      if (pump != nullptr) pump->BlendToAnimation(throwClip, kBlendSeconds, false, false);
      PostTimedMessage(kTimerThrow, kThrowDelay, false);
      PostTimedMessage(kTimerGrunt, kGruntDelay, false);
      break;
    case kStateFlinch:
      if (pump != nullptr) pump->BlendToAnimation(damageClip, kBlendSeconds, false, false);
      break;
    default:
      break;
  }
  state = newState;
}

void GasPumpMain::OnAnimationFinished() {
  if (state == kStateAttack) {
    // The next wait is up to 1 second and overlaps the blend back to idle. When the hero has left,
    // nothing is posted and the loop rests until the next kMessageInRange.
    if (inRange) PostTimedMessage(kTimerAttack, RandomFloatInRange(0.0f, 1.0f), false);
    SetState(kStateIdle);
  } else if (state == kStateFlinch) {
    // Reggie answers every blow with a throw.
    SetState(kStateAttack);
  }
}

void GasPumpMain::OnTimer(int32_t id) {
  if (id == kTimerAttack) {
    SetState(kStateAttack);
    return;
  }
  if (id != kTimerThrow) return;
  Critter* pump = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (pump == nullptr) return;
  Matrix4 bone;
  pump->GetBoneMatrixByName(bone, "wrench");
  // The translation row of the bone matrix is used as an offset from the pump, so the pump's
  // position is added. The start then moves 1.5 units toward the hero: from x 10 with the hero at
  // x 20 it becomes 11.5. The length test below avoids a division by zero when the two points
  // coincide.
  Vector3 from = pump->GetWorldPosition() + Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  if (hero != nullptr) {
    const Vector3 toward = hero->GetWorldPosition() - from;
    const float length = std::sqrt(toward.LengthSquared());
    if (length > 1e-6f) from += toward * (kWrenchLead / length);
  }
  GetCritterManagerInterface().SpawnCritter("", "Wrench", "Wrench", mainstreet::Model("wrench_base"), from,
                                            Quaternion(), pump->GetZoneId());
  PlaySound("reggswoosh", kPumpSoundFlags, pump, true, 0.0f, 0.0f);
}

void GasPumpMain::OnCollidedBy(int32_t, TorvaSceneNode* mover, CollisionHit*) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* pump = GetCritter();
  // The hit timer set below blocks another bump while it runs, so a hero pressed against the pump
  // is not hurt again on each contact.
  if (hero == nullptr || pump == nullptr || mover != hero || hero->hitTimer > 0.0f) return;
  PlaySound("vbounce", SoundFlags::kNotify, pump, true, 0.0f, 0.0f);
  Vector3 u = hero->GetWorldPosition() - pump->GetWorldPosition();
  const float length = std::sqrt(u.LengthSquared());
  if (length > 1e-6f) u *= 1.0f / length;
  // Sideways the push is twice the unit direction: a hero 3 away along x and 4 along z has u of
  // 0.6 and 0.8 and leaves at 1.2 and 1.6. The vertical part ignores u and is a fifth of the
  // pump's gravity.
  hero->velocity = Vector3(2.0f * u.x, 2.0f * 0.1f * pump->GetGravity(), 2.0f * u.z);
  hero->SetHitTimer(kBumpTimer);
  // The hit info lives on this stack frame, so the receiver has to read it during the call and
  // must not keep the pointer.
  const HitInfo bump{pump->GetTypeName(), "bump", 1.0f, 1};
  if (TorvaScript* script = hero->GetScript()) TorvaScript::Deliver(*script, this, kMessageHit, &bump);
}

void GasPumpMain::LoadVariables(const TextData&) {}

ReggieMain::ReggieMain(TorvaSceneNode* node) : GasPumpMain(node) {
  damageClip = mainstreet::Clip("reggie_damage");
  throwClip = mainstreet::Clip("reggie_throw");
  for (const int32_t number : kTauntNumbers) {
    char name[32];
    // The number is padded to two digits: 1 gives reggie_q_ms_01 and 10 gives reggie_q_ms_10.
    std::snprintf(name, sizeof(name), "reggie_q_ms_%02i", static_cast<int>(number));
    taunts.push_back(mainstreet::Sound(name));
  }
}

ReggieMain::~ReggieMain() = default;

Critter* ReggieMain::GetPartner() { return mainstreet::FindCritter("Primo"); }

void ReggieMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageTaunt) {
    Critter* hero = GetCritterManagerInterface().GetHero();
    Critter* self = GetCritter();
    // The reach is tested here as well as in Update, so a taunt message from any other sender
    // stays silent when the hero is far off. The sound's two distances scale with it: a reach of
    // 20 gives 10 and 40.
    const float reach = GetGlobals().mainstreetRpTauntDistance;
    if (hero != nullptr && self != nullptr &&
        GasPumpDistance(hero->GetWorldPosition(), self->GetWorldPosition()) <= reach) {
      const AssetHandle<WaveAsset> taunt = TakeNextShuffledHandle(taunts);
      if (taunt) {
        PlaySoundOnNode(self, taunt, SoundFlags::kPositional, true, reach * 0.5f, reach * 2.0f);
        mainstreet::QueueSoundSubtitle(taunt);
      }
    }
  }
  GasPumpMain::HandleMessage(sender, number, argument);
}

void ReggieMain::OnTimer(int32_t id) {
  if (id == kTimerClank) {
    PlaySound("reggding", kPumpSoundFlags, GetNode(), true, 0.0f, 0.0f);
    // Each clank posts the next one, 8 to 15 seconds on, so the single timer from Activate keeps
    // the sound going.
    PostTimedMessage(kTimerClank, NextClankDelay(), false);
  } else if (id == kTimerGrunt) {
    PlaySound("reggwrench", kPumpSoundFlags, GetNode(), true, 0.0f, 0.0f);
  } else {
    GasPumpMain::OnTimer(id);
  }
}

// A save without the key sets the count to zero, and the hints can be heard again. Loading
// replaces the shared count, including what blows to Primo had added.
void ReggieMain::LoadVariables(const TextData& section) { GasPumpHintCount = section.GetInt("hintcount", 0); }

std::string ReggieMain::SaveVariables() {
  // The key has to stay the one that LoadVariables reads.
  return CritterMain::SaveVariables() + "\t\thintcount = " + std::to_string(GasPumpHintCount) + ";\n";
}

PrimoMain::PrimoMain(TorvaSceneNode* node) : GasPumpMain(node) {
  Critter* primo = GetCritter();
  if (const AssetHandle<AnimationClip> idle = mainstreet::Clip("primo_idle"); idle && primo != nullptr) {
    // This clip takes over from the idle that the base constructor blended in; when it is not
    // found, Primo keeps that one.
    primo->SetIdleClip(idle);
    primo->BlendToAnimation(idle, 0.2f, true, false);
    // Out of step with Reggie's idle.
    if (const AnimationInstanceRef playing = primo->GetAnimation()) playing->SetTime(idle->GetDuration() * 0.5f);
  }
  damageClip = mainstreet::Clip("primo_damage");
}

PrimoMain::~PrimoMain() = default;

Critter* PrimoMain::GetPartner() { return mainstreet::FindCritter("Reggie"); }

void PrimoMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Primo never arms an attack.
  if (number == kMessageInRange || number == kMessageOutOfRange) return;
  // Blows still go to the base, so they make Primo flinch and count towards the shared hints.
  GasPumpMain::HandleMessage(sender, number, argument);
}

void PrimoMain::OnTimer(int32_t id) {
  if (id == kTimerClank) {
    PlaySound("reggding", kPumpSoundFlags, GetNode(), true, 0.0f, 0.0f);
    return;
  }
  GasPumpMain::OnTimer(id);
}

// Replaces the base's step from flinch to attack: Primo goes back to idle and throws nothing.
void PrimoMain::OnAnimationFinished() {
  if (state == kStateFlinch) SetState(kStateIdle);
}

// The throw is worked out once, from where the wrench and the hero are at this moment, so the node
// has to be in place before the script is built. Without a hero no size or velocity is set here.
WrenchMain::WrenchMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* wrench = GetCritter();
  if (wrench != nullptr) {
    wrench->slopeLimit = kSlopeLimit;
    wrench->kind = kCritterProp;
  }
  EnableUpdate();
  constexpr float kPi = std::numbers::pi_v<float>;
  Vector3 axis(RandomFloatInRange(-kPi, kPi), RandomFloatInRange(-kPi, kPi), RandomFloatInRange(-kPi, kPi));
  // A draw too close to zero cannot be scaled to length one, so the up axis stands in for it.
  if (axis.LengthSquared() < 1e-9f) axis = Vector3(0.0f, 1.0f, 0.0f);
  spinAxis = axis * (1.0f / std::sqrt(axis.LengthSquared()));
  // Six pi radians are three full turns, so the wrench spins at up to three turns a second either
  // way.
  spinRate = RandomFloatInRange(-6.0f * kPi, 6.0f * kPi);
  gravity = 0.0f;
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || wrench == nullptr) return;
  // A hero radius of 0.5 gives the wrench a radius and a height of 1.5. The aim below is at half
  // the hero's height above his position.
  wrench->SetRadius(3.0f * hero->GetRadius());
  wrench->SetHeight(wrench->GetRadius());
  const Vector3 target = hero->GetWorldPosition() + Vector3(0.0f, hero->GetHeight() * 0.5f, 0.0f);
  wrench->velocity = ComputeThrowVelocity(wrench->GetWorldPosition(), target, hero->velocity,
                                          RandomFloatInRange(-2.0f, 2.0f), Vector3(0.0f, -1.0f, 0.0f));
}

WrenchMain::~WrenchMain() = default;

Vector3 WrenchMain::ComputeThrowVelocity(const Vector3& from, const Vector3& target, const Vector3& heroVelocity,
                                         float lead, const Vector3& fallbackDirection) {
  const Vector3 d = target - from;
  const float t = 0.1f * std::sqrt(d.LengthSquared());
  // At its target the throw would take no time: it goes straight at a fixed speed instead.
  if (!(t > 1e-6f)) return fallbackDirection * kFallbackSpeed;
  // Against a hero who stands still the speed is 5 at any distance: 10 units along z give t of 1,
  // a velocity of 5 and a flight of 2 seconds. The lead term adds half of lead times his velocity.
  // A lead of 2 therefore meets a hero who keeps his course, 0 aims at where he is now and a
  // negative lead aims behind him.
  return (heroVelocity * (t * lead) + d) * (0.5f / t);
}

void WrenchMain::Update() {
  Critter* wrench = GetCritter();
  if (wrench == nullptr) return;
  // Kept from before the move, which may change the velocity; the landing test below needs the
  // fall as it was.
  lastVelocity = wrench->velocity;
  const MoveResult moved = wrench->MoveWithCollision(gravity, Critter::kMoveNoWallSlide | Critter::kMoveRisingHitIsGround);
  // If the move brought on OnCollision, the wrench has already been killed, and going on would
  // play a landing sound and kill it again.
  if (!IsAlive()) return;
  Quaternion turned = Quaternion::FromAxisAngle(spinAxis, spinRate * GatorNode::GetClock().GetStep());
  turned.Multiply(*wrench->GetRotation());
  wrench->SetRotation(turned);
  // This path ends the flight only if the wrench was falling before the move. The low random bit
  // picks reggimp01 or reggimp02.
  if ((moved.obstacle || moved.floor) && lastVelocity.y < 0.0f) {
    char name[16];
    std::snprintf(name, sizeof(name), "reggimp%02d", static_cast<int>(1 + (NextRandom() & 1u)));
    PlaySound(name, SoundFlags::kPositional, wrench, false, 0.0f, 0.0f);
    Kill();
  }
}

void WrenchMain::OnCollision(int32_t, TorvaSceneNode* other, CollisionHit*) {
  // A contact ends in Kill, so this test keeps a further contact from hitting the hero a second
  // time.
  if (!IsAlive()) return;
  Critter* hero = GetCritterManagerInterface().GetHero();
  // A dead hero takes no hit, and Reggie is not told of one, so no comment is used up on him.
  if (other != nullptr && other == hero && hero->health > 0 && hero->IsAlive()) {
    const HitInfo hit{"reggie", "wrench", 1.0f, 1};
    if (TorvaScript* script = hero->GetScript()) TorvaScript::Deliver(*script, this, GasPumpMain::kMessageHit, &hit);
    PlaySound("reggimpv", 0, GetNode(), false, 0.0f, 0.0f);
    mainstreet::SendTo("reggie", this, GasPumpMain::kMessageWrenchHit);
  }
  Kill();
}
