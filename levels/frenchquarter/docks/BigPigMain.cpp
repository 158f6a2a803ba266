/*
 * Drives a large pig through sleep, waking, a cymbal clash, a charge at the switch, a halt, a walk
 * backward to its home and sleep again. SetState does the entry work of a state, Update moves the
 * pig while it charges or backs up, and clip ends, timers or messages choose what comes next. A
 * hit of the kind "safe" leads after a delay to the flattened clip and then to Defeat, which
 * destroys the pig and tells the rest of the level. Contact with the hero runs apart from this
 * through OnCollision, which hits him and then flattens him or pushes him away.
 */
#include "levels/frenchquarter/docks/BigPigMain.h"

#include <cmath>

#include "core/AchievementsManager.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(BigPigMain);

namespace {

constexpr const char* kPigChaseSong = "PIGCHASE";
// By state; the flattened clip sits where the defeated state would.
constexpr const char* kPigClips[8] = {"bigPig_snuz",  "bigPig_smWakeUp", "bigPig_cymbals", "bigPig_charge",
                                      "bigPig_halt",  "bigPig_reverse",  "bigPig_back2snuz",
                                      "bigpig_damageflatten001"};
constexpr const char* kPigWakeLines[3] = {"taddo_q_d_02", "taddo_q_d_03", "taddo_q_d_04"};

// The number runs from 1 to count: "pigstep%02d" with 3 gives pigstep01, pigstep02 and pigstep03,
// which are then shuffled.
void PigFillLines(std::deque<std::string>& bag, const char* format, int count) {
  for (int i = 1; i <= count; ++i) bag.push_back(FormatString(format, i));
  ShuffleLines(bag);
}

// Drops the height, so that distances and directions are measured along the ground.
Vector3 PigFlat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

float PigLength(const Vector3& v) { return std::sqrt(v.LengthSquared()); }

}  // namespace

BigPigMain::BigPigMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* pig = GetCritter();
  if (pig != nullptr) {
    pig->SetHeight(kHeight);
    pig->SetRadius(kRadius);
    pig->SetMovingPlatform(true);
    // A platform he rides: landing on its back does not push him off.
    pig->SetNoPush(true);
  }
  for (size_t i = 0; i < clips.size(); ++i) clips[i] = docks::Clip(kPigClips[i]);
  if (pig != nullptr) {
    pig->kind = kCritterCreature;
    pig->slopeLimit = kSlopeLimit;
    pig->pausable = true;
  }
  PigFillLines(wakeSounds, "pigwake%02d", 2);
  PigFillLines(snoreSounds, "pigsnore%02d", 2);
  // Entering sleep plays a clip and starts a snore at once, so the clips and the snore lines have
  // to be filled before this call.
  SetState(kStateAsleep);
  PigFillLines(stepSounds, "pigstep%02d", 3);
  if (pig != nullptr) {
    pig->SetShadow(true, kShadowSize);
    const ModelHandle& model = pig->GetModel();
    pig->SetShadowParameter(model ? model->FindBone("body") : -1);
    TorvaEngine* engine = TorvaEngine::Instance();
    if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
      pig->SetShadowTexture(textures->Get("bigpigshadow"));
    }
  }
}

BigPigMain::~BigPigMain() = default;

// Clearing the link makes a second call do nothing. SetState relies on that, as it can come here
// twice in one change of state.
void BigPigMain::DestroySnore() {
  if (TorvaSceneNode* node = snore.Get()) node->Destroy();
  snore.Clear();
}

void BigPigMain::DestroyBackStep() {
  if (TorvaSceneNode* node = backStep.Get()) node->Destroy();
  backStep.Clear();
}

// Called once as the charge starts and again at each restart of its clip, so that sound and shake
// keep time with the run.
void BigPigMain::Stride() {
  Critter* pig = GetCritter();
  PlaySound(TakeNextShuffledLine(stepSounds), docks::kCueFlags, pig, true, 0.0f, 0.0f);
  docks::ShakeCurrentCamera(docks::kShakeMagnitude);
}

// Branches that break leave the assignment of state to the last line, so the old value still holds
// while they work. The defeat and a charge without a target set it themselves and return.
void BigPigMain::SetState(int32_t newState) {
  Critter* pig = GetCritter();
  if (auto* playing = dynamic_cast<SoundNode*>(snore.Get()); playing != nullptr && playing->IsPlaying()) {
    DestroySnore();
  }
  // By name: the hero's celebration may lie on top of the chase song.
  if (state == kStateCharge && newState != kStateCharge) {
    if (MusicManager* music = MusicManager::Get()) music->PopSong(kPigChaseSong);
  }
  const int32_t previous = state;
  switch (newState) {
    case kStateAsleep:
      if (pig != nullptr) {
        pig->ClearAnimation();
        pig->BlendToAnimation(clips[kStateAsleep], 0.25f, false, false);
      }
      if (previous != kStateAsleep) DestroySnore();
      if (pig != nullptr) {
        snore = CreateSoundNodeForSound(pig, docks::Sound(TakeNextShuffledLine(snoreSounds)), kSnoreFlags, true);
      }
      break;
    case kStateWoken:
      DestroySnore();
      PlaySound(TakeNextShuffledLine(wakeSounds), docks::kCueFlags, pig, true, 0.0f, 0.0f);
      if (pig != nullptr) pig->SetAnimation(clips[kStateWoken], false, false);
      break;
    case kStateCymbals:
      DestroySnore();
      PlaySound("pigshreik", docks::kCueFlags, pig, true, 0.0f, 0.0f);
      if (pig != nullptr) pig->SetAnimation(clips[kStateCymbals], false, false);
      break;
    case kStateCharge: {
      Critter* aim = docks::FindCritter(docks::kSwitch);
      if (pig == nullptr || aim == nullptr) {
        // Nothing to run at: it dozes off again.
        state = newState;
        SetState(kStateAsleep);
        return;
      }
      // Updates stay on through the halt and the way back, until kStateBackToSleep or Defeat turns
      // them off.
      EnableUpdate();
      if (MusicManager* music = MusicManager::Get()) music->PushSongVariant(kPigChaseSong, true, nullptr);
      pig->BlendToAnimation(clips[kStateCharge], 0.1f, false, false);
      const Vector3 from = pig->GetWorldPosition();
      Vector3 to = aim->GetWorldPosition();
      // The switch's height is replaced by the pig's own, which keeps the run level.
      to.y = from.y;
      const Vector3 run = PigFlat(to - from);
      const float length = PigLength(run);
      const Vector3 unit = length > 1e-6f ? run * (1.0f / length) : Vector3();
      // The goal lies past the switch on the same line: with the switch 10 units away and an
      // overshoot of 2, say, the pig runs for a point 12 units away.
      target = to + unit * kOvershoot;
      // A distance used as a time, to match a velocity one unit long: 12 units are given 12
      // seconds.
      timeLeft = PigLength(PigFlat(target - from));
      pig->velocity = unit;
      // A contact from an earlier charge must not end this one at its first clip.
      hitTheHero = false;
      break;
    }
    case kStateHalt:
      if (pig != nullptr) pig->BlendToAnimation(clips[kStateHalt], 0.3f, false, false);
      break;
    case kStateBackUp: {
      if (pig == nullptr) break;
      Matrix4 body;
      if (pig->GetBoneMatrixByName(body, "body")) {
        // The body stays where it is as the reverse clip starts from its own origin.
        const Vector3 offset = pig->GetRotation()->Rotate(Vector3(body.m[3][0], 0.0f, body.m[3][2]));
        // The bone's offset is turned from the pig's own axes into the world's, without its
        // height. A body 4 units ahead of the node's origin moves the node 4 units along its
        // facing.
        pig->SetPosition(*pig->GetPosition() + offset);
      }
      pig->BlendToAnimation(clips[kStateBackUp], 0.5f, true, false);
      DestroyBackStep();
      backStep = CreateSoundNode("pigbackstep", kBackStepFlags, pig, true);
      target = pig->homePosition;
      const Vector3 away = target - pig->GetWorldPosition();
      // Distance serves as time here too, since Update moves the pig by velocity * dt at one unit
      // a second. A pig already at home gets a zero velocity and hardly any time, so the next
      // update ends the walk.
      timeLeft = PigLength(away);
      pig->velocity = timeLeft > 1e-6f ? away * (1.0f / timeLeft) : Vector3();
      break;
    }
    case kStateBackToSleep:
      DisableUpdate();
      if (pig != nullptr) pig->BlendToAnimation(clips[kStateBackToSleep], 0.25f, false, false);
      break;
    case kStateDefeated:
      // Set first, so that whatever Defeat sets off finds the pig already defeated.
      state = newState;
      Defeat();
      return;
    case kStateFlattened:
      // A step message still waiting would find neither charge nor halt and send the flattened pig
      // home to sleep.
      CancelAllTimedMessages();
      if (pig != nullptr) pig->SetAnimation(clips[7], false, false);
      break;
    default:
      break;
  }
  state = newState;
}

// The work that needs the pig's node, such as placing the effect, comes before Destroy. The pad,
// the bridge region, the reward and the exit doors follow after it.
void BigPigMain::Defeat() {
  Critter* pig = GetCritter();
  if (pig != nullptr) {
    pig->SetAnimationSpeed(0.0f);
    pig->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    pig->SetCollisionEnabled(false);
  }
  if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementPigBeaten, 1);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get(); particles != nullptr && pig != nullptr) {
    if (FireFlyNode* boom = particles->SpawnEffectInZone("pigBoom", "pigBoom", 0, true)) {
      boom->SetRemoveWhenDone(true);
      // The pig's position is at its feet, so half the height puts the effect in the middle of its
      // body.
      boom->SetWorldPosition(pig->GetWorldPosition() + Vector3(0.0f, 0.5f * kHeight, 0.0f));
    }
  }
  PlaySound("pigsquash", 0, nullptr, false, 0.0f, 100.0f);
  DestroyBackStep();
  DestroySnore();
  DisableUpdate();
  if (pig != nullptr) pig->Destroy();
  docks::SendTo(docks::kPad, this, 20);
  if (auto* region = dynamic_cast<RegionTrigger*>(FindNodeInNameMap(docks::kBridgeRegion))) region->SetEnabled(false);
  docks::SendTo(docks::kReward, this, 23);
  docks::SendTo(docks::kExitDoors, this, 20);
}

void BigPigMain::Update() {
  Critter* pig = GetCritter();
  if (pig == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  if (state == kStateCharge) {
    pig->MoveWithCollision(pig->GetGravity(), 0);
    // The move can call back into this script through a collision; a state changed there must not
    // be overruled by the halt below.
    if (state != kStateCharge) return;
    timeLeft -= dt;
    if (timeLeft <= 0.0f) {
      timeLeft = 0.0f;
      SetState(kStateHalt);
      // The run ends by time, not by place, so the pig is put exactly on the target to remove the
      // error of the last step.
      pig->SetWorldPosition(target);
    }
  } else if (state == kStateBackUp) {
    const Vector3 from = pig->GetWorldPosition();
    pig->SetWorldPosition(from + pig->velocity * dt);
    timeLeft -= dt;
    if (timeLeft <= 0.0f) {
      timeLeft = 0.0f;
      SetState(kStateBackToSleep);
      DestroyBackStep();
      pig->SetWorldPosition(target);
    }
    // The pig was placed directly, so the regions between its old and final place are tested here,
    // the snap to the target included.
    docks::TestRegions(pig, from, pig->GetWorldPosition());
  }
}

void BigPigMain::OnTimer(int32_t id) {
  if (id == kTimerStep) {
    // The timer goes through the message handler, so that a timed step and one sent from elsewhere
    // take the same path.
    TorvaScript::Deliver(*this, this, kMessageStep, 0);
  } else if (id == kTimerFlatten) {
    SetState(kStateFlattened);
  }
}

void BigPigMain::OnAnimationFinished() {
  switch (state) {
    case kStateAsleep:
    case kStateBackToSleep:
      // Entering sleep again restarts the clip and takes the next snore from the bag.
      SetState(kStateAsleep);
      break;
    case kStateWoken:
      CoreServices::GetHero().QueueVoiceLine(kPigWakeLines[wakeLine], "");
      // The lines are used in turn: 0, 1, 2 and then 0 again.
      wakeLine = (wakeLine + 1) % 3;
      // Waking leads back to sleep. A charge comes by way of the cymbals, which a message starts.
      SetState(kStateAsleep);
      break;
    case kStateCymbals:
      SetState(kStateCharge);
      // SetState falls back to sleep when the switch has gone, so the first stride waits until the
      // charge has really begun.
      if (state == kStateCharge) Stride();
      break;
    case kStateCharge:
      // After a contact the current charge clip still plays to its end; the halt then takes the
      // place of another stride.
      if (hitTheHero) {
        SetState(kStateHalt);
        hitTheHero = false;
      } else {
        if (Critter* pig = GetCritter()) pig->BlendToAnimation(clips[kStateCharge], 0.1f, false, false);
        Stride();
      }
      break;
    case kStateHalt:
      // The end of the clip doesn't end the halt. It starts a pause, and the step message after
      // that sends the pig backward.
      PostTimedMessage(kTimerStep, kHaltPause, false);
      if (Critter* pig = GetCritter()) pig->velocity = Vector3();
      break;
    case kStateFlattened:
      SetState(kStateDefeated);
      break;
    default:
      break;
  }
}

void BigPigMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      // Asleep, a hit of any kind just wakes it, even one that would flatten it in another state.
      if (state == kStateAsleep) {
        SetState(kStateWoken);
        return;
      }
      // Left out are kStateWoken and kStateBackToSleep, in which a hit does nothing.
      const bool hurtable = state == kStateCymbals || state == kStateCharge || state == kStateHalt ||
                            state == kStateBackUp || state == kStateDefeated || state == kStateFlattened;
      const HitInfo* hit = argument.PointsTo<HitInfo>() ? argument.As<const HitInfo>() : nullptr;
      if (hurtable && hit != nullptr && hit->attackKind == "safe") PostTimedMessage(kTimerFlatten, kSafeDelay, false);
      return;
    }
    case kMessageStep: {
      Critter* pig = GetCritter();
      // One message moves the pig on a stage: from charge to halt, from halt to backing up, and
      // from any other state straight home and to sleep.
      if (state == kStateCharge) {
        SetState(kStateHalt);
      } else if (state == kStateHalt) {
        // If this step came from elsewhere, the halt's own timer may still be running; its message
        // would cut the way back short.
        CancelAllTimedMessages();
        SetState(kStateBackUp);
      } else {
        if (pig != nullptr) pig->SetPosition(pig->homePosition);
        DestroyBackStep();
        SetState(kStateBackToSleep);
      }
      return;
    }
    case kMessageZoneLoaded:
      if (Critter* pig = GetCritter()) pig->SetWorldPosition(pig->homePosition);
      return;
    case kMessageAsleep:
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kStateAsleep);
      return;
    case kMessageCymbals:
      // The charge runs at the switch: without one the pig sleeps on.
      if (state == kStateAsleep && docks::FindCritter(docks::kSwitch) != nullptr) SetState(kStateCymbals);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void BigPigMain::OnSoundFinished(const std::string& soundName) {
  TorvaSceneNode* node = snore.Get();
  // The name is compared without regard to case, so that the end of some other sound leaves the
  // current snore alone.
  if (node != nullptr && ToLower(node->GetName()) == ToLower(soundName)) DestroySnore();
}

void BigPigMain::BumpHero(Critter* hero, Critter* pig) {
  // A pig with no type name is reported under docks::kPig.
  const HitInfo bump{pig->GetTypeName().empty() ? std::string(docks::kPig) : pig->GetTypeName(), "bump", 1.0f, 1};
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageHit, &bump);
}

void BigPigMain::FlattenHero(Critter* hero) {
  const Vector3 at = hero->GetWorldPosition();
  RefHandle<CollisionHit> ground;
  const Vector3 top = at + Vector3(0.0f, 0.1f, 0.0f);
  const Vector3 bottom = at - Vector3(0.0f, 3.0f, 0.0f);
  Collide(ground, top, bottom, 0.01f, hero, 0);
  if (ground && ground->IsHit()) {
    // The search runs from 0.1 above him to 3 below, 3.1 in all. A fraction of 0.5 puts him 1.55
    // under the top, which is 1.45 below where he was. Starting a little above his feet lets it
    // find ground he already stands on.
    hero->SetWorldPosition(top + (bottom - top) * ground->fraction);
    docks::TestRegions(hero, at, hero->GetWorldPosition());
  }
  auto* taddo = dynamic_cast<Taddo*>(hero);
  if (taddo == nullptr || taddo->PushStateScript("TaddoFlat") == nullptr) return;
  // Fetched after the push, so that both messages reach the script now on top and not the one he
  // had before.
  if (TorvaScript* flat = hero->GetScript()) {
    TorvaScript::Deliver(*flat, this, kMessageFlatRecover, kFlatSeconds);
    TorvaScript::Deliver(*flat, this, kMessageFlatSay, 0);
  }
}

void BigPigMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) {
  if (flag != kContactSideways) return;
  // Riding its back, his sweeps graze it as it breathes, tilts and settles.
  Critter* pig = GetCritter();
  auto* rider = dynamic_cast<Critter*>(mover);
  if (pig != nullptr && rider != nullptr) {
    const Vector3 at = rider->GetWorldPosition();
    const Vector3 pigAt = pig->GetWorldPosition();
    // He counts as riding when his feet are no more than kBackSag below the top of its back and
    // his centre is within both radii. With a height of 4 and a sag of 1, say, feet at 3.2 are on
    // the back and feet at 2.8 are a sideways contact.
    if (at.y >= pigAt.y + kHeight - kBackSag && PigLength(PigFlat(at - pigAt)) <= kRadius + rider->GetRadius()) return;
  }
  OnCollision(flag, mover, hit);
}

void BigPigMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  Critter* pig = GetCritter();
  if (hero == nullptr || pig == nullptr || other != hero) return;
  if (state == kStateCharge) {
    BumpHero(hero, pig);
    // Tested after the bump, because that hit may have killed him or put another script on top.
    if (hero->health > 0 && docks::HeroOnMainScript()) {
      const Vector3 heroAt = hero->GetWorldPosition();
      const Vector3 pigAt = pig->GetWorldPosition();
      if (std::fabs(heroAt.y - pigAt.y) >= kAirborneGap) {
        Vector3 side = pig->GetRotation()->Rotate(Vector3(1.0f, 0.0f, 0.0f));
        // The side starts as the pig's right and is flipped when he is on its left, so he is
        // pushed away from its path and not across it.
        if (side.Dot(heroAt - pigAt) < 0.0f) side = Vector3() - side;
        hero->velocity = side * kSidePush;
      } else {
        FlattenHero(hero);
      }
    }
    // Set however the contact turned out; the end of the charge clip reads it and halts the pig.
    hitTheHero = true;
    return;
  }
  if (hero->health == 0 || state == kStateDefeated) return;
  BumpHero(hero, pig);
  PlaySound("vbounce", docks::kCueFlags, pig, true, 0.0f, 0.0f);
  const Vector3 pigAt = pig->GetWorldPosition();
  Vector3 direction = PigFlat(hero->GetWorldPosition() - pigAt);
  const float length = PigLength(direction);
  // When he is right above its centre there is no direction to take, and a zero vector avoids a
  // division by zero. Its dot product is 0, so he isn't moved to the front either.
  direction = length > 1e-6f ? direction * (1.0f / length) : Vector3();
  const Vector3 forward = pig->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  if (forward.Dot(direction) < 0.0f) {
    // Behind it he would be pushed into it: out in front instead.
    direction = forward;
    const Vector3 from = hero->GetWorldPosition();
    hero->SetWorldPosition(pigAt + forward * kRadius);
    docks::TestRegions(hero, from, hero->GetWorldPosition());
  }
  hero->velocity = Vector3(direction.x, 0.1f * pig->GetGravity(), direction.z);
  hero->SetHitTimer(kBumpTimer);
  hero->SetWorldPosition(hero->GetWorldPosition() + Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f));
  // Walking into the sleeping pig wakes it just as a hit does.
  if (state == kStateAsleep) SetState(kStateWoken);
}
