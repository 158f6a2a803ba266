// The hero's fighting and action buttons: the slap combo, the spin, the headslam and
// the weapon it leaves where he lands, the use of a pad or of what he carries, picking
// up and putting down, and casting a whammy.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

namespace {

constexpr const char* kAttackCannotSound = "intnowhammy";
constexpr const char* kHeroSource = "taddo";
constexpr int32_t kMaxSlaps = 3;
constexpr float kComboBlend = 0.1f;
// The slap's lunge slows by this much a second.
constexpr float kSlapDeceleration = 2.25f;
// Reach of the slap and the spin, in hero radii.
constexpr float kSlapReach = 1.5f;
constexpr float kSpinReach = 2.0f;
// A fall longer than this leaves the high headslam weapon.
constexpr float kHighHeadslamDrop = 6.5f;
// Upward speed of the rebound after a headslam. The impact pairs it with one unit of speed
// backwards, so a hero facing +z leaves with velocity (0, 1.5, -1).
constexpr float kHeadslamBounce = 1.5f;
// These numbers mean something only to the script that receives them: 23 hands a radius to the
// headslam weapon here, while the same number asks a carried object for its attack clip.
constexpr int32_t kMessageWeaponRadius = 23;
constexpr int32_t kMessageWhammyName = 20;
constexpr int32_t kMessageBeadsDown = 28;
constexpr int32_t kCastEvent = 1;
constexpr int32_t kOnScreenTag = 0;
// Bit numbers for HasPower, not masks; the kMove values that go into movesUsed are the ones
// combined with |=.
constexpr uint32_t kPowerPunch = 3;
constexpr uint32_t kPowerSpin = 4;
constexpr uint32_t kPowerHeadslam = 5;

TorvaEngine* Engine() { return TorvaEngine::Instance(); }

// Gives an empty handle when there is no engine or its animation cache is not an AnimationCache,
// so a caller that depends on the clip must test the handle.
AssetHandle<AnimationClip> AttackClip(const char* name) {
  TorvaEngine* engine = Engine();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

void Rumble(float level, float rate, float seconds) {
  TorvaEngine* engine = Engine();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->SetRumble(level, rate, level, rate, seconds);
  }
}

// What the four buttons did this frame.
struct ActionPresses {
  bool attack = false;
  bool spin = false;
  bool pickup = false;
  bool whammy = false;
};

// Merges keyboard and pad, so either can trigger an action. Without an input manager nothing
// counts as pressed.
ActionPresses ReadActionPresses() {
  ActionPresses presses;
  TorvaEngine* engine = Engine();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return presses;
  const TaddoGameOptions& options = GetGameOptions();
  presses.attack = input->KeyWasPressed(options.keyAttack);
  presses.spin = input->KeyWasPressed(options.keySpin);
  presses.pickup = input->KeyWasPressed(options.keyPickup);
  presses.whammy = input->KeyWasPressed(options.keyWhammy);
  if (const InputDevice* device = input->GetActiveDevice()) {
    presses.attack = presses.attack || device->WasPressed(TaddoMain::kPadAttack);
    presses.spin = presses.spin || device->WasPressed(TaddoMain::kPadSpin);
    presses.pickup = presses.pickup || device->WasPressed(TaddoMain::kPadPickup);
    const auto both = [](const platform::GamePadState& pad) {
      return pad.leftTrigger > TaddoMain::kWhammyTriggerLevel && pad.rightTrigger > TaddoMain::kWhammyTriggerLevel;
    };
    // The triggers report levels, so the press is worked out from two frames: both above the level
    // now and not both before. Holding left and then pulling right counts once; keeping both down
    // gives nothing more until one has dropped back to the level or below.
    presses.whammy = presses.whammy || (both(device->current) && !both(device->previous));
  }
  return presses;
}

bool IsEyecamLooking() {
  const CameraManager* cameras = GetCameraManager();
  return cameras != nullptr && ToLower(cameras->GetCurrentName()) == "eyecam";
}

// An on-screen hint line, shown once however often it is asked for.
void ShowHint(const char* key) {
  GameUiInterface& ui = CoreServices::GetGameUi();
  if (!ui.HasOnScreenText(key)) ui.AddOnScreenText(key, kOnScreenTag);
}

TorvaSceneNode* AttackSceneRoot() {
  TorvaEngine* engine = Engine();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

Vector3 Forward(const Taddo& hero) { return hero.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

}  // namespace

// The flag is raised before the sound starts and stays up when this returns, so repeated refusals
// don't stack sounds. The whammy branch of UpdateActionButtons reads the same flag to hold back
// its hints.
void TaddoMain::PlayCantSound() {
  if (cannotSoundPlaying) return;
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  cannotSoundPlaying = true;
  PlaySound(kAttackCannotSound, SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
}

// Handles at most one button a frame, in the order attack, spin, pickup, whammy. An attack press
// uses up the frame even when nothing comes of it, but a spin press while the spin is spent or an
// attack is running lets the later buttons be looked at.
void TaddoMain::UpdateActionButtons() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || hero->movementLockTime > 0.0f || hero->frozen || !hero->controlEnabled || IsEyecamLooking()) {
    return;
  }
  GameUiInterface& ui = CoreServices::GetGameUi();
  CarriedObject* carried = hero->carriedObject;  // null unless still his live child

  // The prompt offers what he could pick up now.
  if (carried == nullptr && state != kPickUp && state != kPutDown) {
    if (FindPickupTarget() != nullptr) {
      const char16_t* text = GetLocalizedStrings().GetString("pickup", false);
      pickupPrompt = text != nullptr ? text : u"";
      ui.ShowActionPrompt(pickupPrompt);
    } else {
      ui.HideActionPrompt();
    }
  } else {
    ui.HideActionPrompt();
  }

  const ActionPresses presses = ReadActionPresses();
  if (presses.attack) {
    // Three cases: an empty name means the button fights, a leading '!' means a pad that refuses
    // him, and anything else names the critter to activate. The empty test must come first because
    // front() needs at least one character.
    const std::string& target = hero->fields.activatorTarget;
    if (target.empty()) {
      if (carried != nullptr) {
        // An object with allowsSwitchUse is not asked at all; the others get message 22. A usable
        // object in free hands falls through to Attack() below.
        const bool usable = carried->allowsSwitchUse || hero->AskCarriedObjectUse();
        if (!hero->handsFree || !usable) {
          PlayCantSound();
          return;
        }
      } else if (state == kSpin && !hero->onGround) {
        // A headslam out of the spin.
        SetState(kHeadslamStart);
        return;
      }
    } else if (target.front() == '!') {
      PlayCantSound();
      // While the hint is still showing, further presses leave it alone; otherwise the other lines
      // are cleared first to make room for it.
      if (!ui.HasOnScreenText("nousepad")) {
        ui.ClearOnScreenText(false);
        ui.AddOnScreenText("nousepad", kOnScreenTag);
      }
      return;
    } else {
      // The press ends here whether or not the critter is found or can be activated, so the button
      // doesn't turn into a slap while a pad target is set.
      Critter* activator = GetCritterManagerInterface().FindCritter(target);
      TorvaScript* script = activator != nullptr ? activator->GetScript() : nullptr;
      if (script != nullptr && script->IsActivatable()) {
        // Activate() may turn the hero. Copies of the rotation from both sides of the call reveal
        // that, and the wanted heading is then moved along with him; otherwise TurnTowardTarget
        // would turn him back to the old one.
        const Quaternion before = *hero->GetRotation();
        script->Activate();
        const Quaternion after = *hero->GetRotation();
        // For unit quaternions the absolute dot product is 1 when the orientation is the same,
        // also when the signs are opposite. A turn of one degree gives cos(0.5 degrees), about
        // 0.99996, which is under the limit; the small margin absorbs rounding.
        if (std::fabs(before.Dot(after)) < 1.0f - 1e-7f) hero->targetRotation = after;
      }
      return;
    }
    Attack();
  } else if (presses.spin && hero->spinAvailable && !attackInProgress) {
    // Here kind is tested as a set of bits, so an object counts as heavy through either its own
    // flag or its kind.
    if (carried != nullptr && (carried->heavy || (carried->kind & kCritterHeavy) != 0)) {
      PlayCantSound();
    } else if (hero->HasPower(kPowerSpin)) {
      SetState(kSpin);
    }
  } else if (presses.pickup) {
    if (carried == nullptr) {
      if (CarriedObject* target = FindPickupTarget(); target != nullptr && target->attachEnabled) PickUp(target);
    } else if (static_cast<Critter*>(carried) != hero->boomerang && hero->handsFree) {
      PutDownCarried(false);
    }
  } else if (presses.whammy) {
    if (hero->CanUseWhammy() && state != kThrow && state != kPickUp && state != kPutDown) {
      // Hands are emptied before the cast script goes on top of the stack, so the object is let go
      // while the scripts are still as they were.
      hero->DropCarriedObject(false);
      hero->CastWhammy();
    } else if (!cannotSoundPlaying) {
      // Only a refusal that starts the sound may add a hint. No whammy available comes before too
      // few beads; a refusal for another reason, such as being in the middle of a throw, gets the
      // sound alone.
      PlayCantSound();
      if (hero->availableWhammies.empty()) {
        ShowHint("findpowericon");
      } else if (hero->fields.beads < GetGlobals().whammyBeads) {
        ShowHint("morebeads");
      }
    }
  }
}

// Tries the possible attacks in turn: the next slap of a running combo, the attack of what he
// carries, the headslam in the air, the slap on the ground. An object with allowsSwitchUse that
// offers no clip leaves him fighting as if empty-handed.
void TaddoMain::Attack() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (state == kSlap) {
    // Entering the slap counts as 1, so presses inside the window give 2 and then 3, and a fourth
    // is ignored. Each accepted press shuts the window again, which keeps one opening from
    // yielding two slaps.
    if (slapCount < kMaxSlaps && comboWindowOpen) {
      // Reads the stick now so the next slap has a fresh heading. It also changes the speed, so
      // the lunge speed has to be set after it.
      hero->UpdateMovement(GatorNode::GetClock().GetStep());
      ++slapCount;
      PlayClip(AttackClip(slapCount == 2 ? "taddo_attack_punch2" : "taddo_attack_punch3"), kComboBlend, false);
      PlaySound(FormatString("vpunchsws%02d", slapCount), SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      // Each slap may hit the same critters again, so the record of the previous one is dropped.
      hitTargets.clear();
      hero->currentSpeed = hero->runSpeed;
      comboWindowOpen = false;
    }
    return;
  }
  if (attackInProgress) return;

  CarriedObject* carried = hero->carriedObject;  // null unless still his live child
  if (carried != nullptr && hero->handsFree) {
    // Asked only with free hands, because the question has an effect: the boomerang takes it as
    // the start of its throw.
    const std::string clipName = hero->AskCarriedObjectAttackClip();
    if (!clipName.empty()) {
      hero->handsFree = false;
      hero->SetSecondAnimation(AttackClip(clipName.c_str()), false, false);
      ResetIdleCountdown();
    }
  }
  // Catches both hands that were busy already and hands made busy by the clip just started, so one
  // press can't start an object's attack and a slap together.
  if (!hero->handsFree) return;
  const bool emptyHanded = carried == nullptr || carried->allowsSwitchUse;
  if (!emptyHanded) return;
  if (!hero->onGround) {
    if (hero->HasPower(kPowerHeadslam) &&
        (state == kJumpStart || state == kAirborne || state == kDoubleJump || state == kFloat)) {
      SetState(kHeadslamStart);
    }
  } else if (hero->HasPower(kPowerPunch) && state != kJumpStart) {
    SetState(kSlap);
    // Starts the lunge, which UpdateAttackHits then slows by 2.25 a second; after 0.4 s it has
    // lost 0.9, and it stops at 0.
    hero->currentSpeed = hero->runSpeed;
  }
}

bool TaddoMain::PlayAttackClip(const char* name, float blend) {
  const AssetHandle<AnimationClip> clip = AttackClip(name);
  if (clip) {
    PlayClip(clip, blend, false);
    return true;
  }
  // Only the clip's end leaves these states: without the clip he would be held in them.
  PostMessage(ScriptMessage::kAnimationFinished);
  return false;
}

// Does the work of entering an attack state. The slap, the spin and the start of the headslam
// raise attackInProgress; the fall and the impact leave it as they find it. Other states pass
// through untouched.
void TaddoMain::EnterAttackState(int32_t newState) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  switch (newState) {
    case kSlap:
      PlayAttackClip("taddo_attack_slap", kComboBlend);
      PlaySound("vpunchsws01", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      hero->fields.movesUsed |= kMovePunch;
      hitTargets.clear();
      // Must be down at the start: if it were left up from an earlier slap, a held stick would
      // send UpdateAttackHits to idle on the first frame.
      attackTriggerEnded = false;
      attackInProgress = true;
      comboWindowOpen = false;
      slapCount = 1;
      break;
    case kSpin:
      if (!hero->spinAvailable) break;
      PlayAttackClip("taddo_attack_spin", kComboBlend);
      PlaySound(TakeNextShuffledLine(hero->spinCues), SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      // Cancels any rise or fall at the moment the spin begins; sideways motion is kept.
      hero->velocity.y = 0.0f;
      hitTargets.clear();
      hero->fields.movesUsed |= kMoveSpinKick;
      hero->spinAvailable = false;
      attackInProgress = true;
      break;
    case kHeadslamStart:
      PlayAttackClip("taddo_headSlamAttack_start", kComboBlend);
      hero->velocity = Vector3();
      hero->currentSpeed = 0.0f;
      PlaySound("vslamstart", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      attackInProgress = true;
      // Kept for the impact, which measures the drop from this height.
      headslamStart = hero->GetWorldPosition();
      hero->fields.movesUsed |= kMoveHeadSlam;
      break;
    case kHeadslamFall: {
      // Skips PlayAttackClip, so a missing clip posts no animation end: the fall is not meant to
      // end with its clip. OnHeadslamContact is one way on to the impact.
      PlayClip(AttackClip("taddo_headSlamAttack_fall"), 0.0f, false);
      // attackEffect holds a single node, so the old effect must go before the pointer is
      // overwritten.
      hero->DestroyAttackEffect();
      TorvaParticleManager* particles = TorvaParticleManager::Get();
      if (FireFlyNode* trail = particles != nullptr ? particles->CreateEffect("taddofire", "headSlam", true) : nullptr) {
        hero->AddChild(trail);
        const ModelHandle& model = hero->GetModel();
        trail->SetBoneIndex(model ? model->FindBone("toeR") : -1);
        hero->attackEffect = trail;
      }
      break;
    }
    case kHeadslamImpact: {
      PlayAttackClip("taddo_headSlamAttack_hit", kComboBlend);
      PlaySound("vslamimp", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      const Vector3 forward = Forward(*hero);
      hero->velocity = Vector3(-forward.x, kHeadslamBounce, -forward.z);
      const Vector3 at = hero->GetWorldPosition();
      // The trail stays where he landed and fades out there.
      if (auto* trail = hero->HasLiveChild(hero->attackEffect) ? dynamic_cast<FireFlyNode*>(hero->attackEffect)
                                                               : nullptr) {
        // Given up before the trail is moved, so that a later DestroyAttackEffect or the hero's
        // own end doesn't take the fading trail with it. The trail then removes itself.
        hero->attackEffect = nullptr;
        trail->SetBoneIndex(-1);
        if (TorvaSceneNode* root = AttackSceneRoot()) {
          root->AddChild(trail);
          trail->SetWorldPosition(at);
          trail->StopEmitting();
          trail->SetRemoveWhenDone(true);
        } else {
          trail->Destroy();
        }
      }
      const Globals& globals = GetGlobals();
      // Positive when he landed lower than he started. The weapon's type uses this signed value,
      // while its radius uses the distance alone.
      const float drop = headslamStart.y - at.y;
      // A superslam height of 0 makes every drop a full one.
      const float height = globals.taddoHeadslamSuperslamHeight;
      // Share of a full superslam, capped at 1. With a height of 10 and a drop of 5 it is 0.5, so
      // radii from 1 to 3 would give 2.
      const float share = height > 0.0f ? std::min(1.0f, std::fabs(drop) / height) : 1.0f;
      float radius =
          globals.taddoHeadslamMinradius + (globals.taddoHeadslamMaxradius - globals.taddoHeadslamMinradius) * share;
      const char* type = drop > kHighHeadslamDrop ? "highheadslamweapon" : "headslamweapon";
      Critter* weapon = GetCritterManagerInterface().SpawnCritter(type, type, nullptr, ModelHandle(), at, Quaternion(), 0);
      if (TorvaScript* script = weapon != nullptr ? weapon->GetScript() : nullptr) {
        weapon->SetWorldPosition(at);
        // The radius is a local passed by address, so the weapon's script must copy it during the
        // call.
        script->HandleMessage(this, kMessageWeaponRadius, &radius);
      }
      break;
    }
    case kThrow:
      // Halves the stored run speed itself, so it has to be restored after each throw: two entries
      // without that would leave a quarter.
      hero->runSpeed *= 0.5f;
      hero->currentSpeed = 0.0f;
      hero->fields.movesUsed |= kMoveBoomerang;
      hero->handsFree = false;
      // Without the clip no "throw" event comes to let the boomerang go: it goes now.
      if (!PlayAttackClip("taddo_throw", kComboBlend)) ReleaseBoomerang();
      break;
    default:
      break;
  }
}

// One frame of hit testing for a slap or a spin. hitTargets carries over between frames, so a
// critter in reach for many frames is struck once per swing.
void TaddoMain::UpdateAttackHits() {
  Taddo* hero = GetTaddo();
  const CritterManager* critters = GetCritterManager();
  if (hero == nullptr) return;
  const bool slap = state == kSlap;
  if (slap) hero->currentSpeed = std::max(0.0f, hero->currentSpeed - kSlapDeceleration * GatorNode::GetClock().GetStep());
  if (critters != nullptr) {
    const Vector3 at = hero->GetWorldPosition();
    const Vector3 forward = Forward(*hero);
    std::vector<Critter*> near;
    // Reach scales with the hero's radius: at 0.5 a slap reaches 0.75 and a spin 1.0.
    critters->CollectCrittersNear(at, (slap ? kSlapReach : kSpinReach) * hero->GetRadius(), near);
    bool hitAny = false;
    for (Critter* target : near) {
      // Never himself or what he holds.
      if (target == hero || target == static_cast<Critter*>(hero->carriedObject)) continue;
      if (std::find(hitTargets.begin(), hitTargets.end(), target) != hitTargets.end()) continue;
      const Vector3 toward = target->GetWorldPosition() - at;
      // A slap strikes only what lies in front. A critter exactly to the side, or at his very
      // position, has a dot product of 0 and is missed; a spin strikes all round.
      if (slap && forward.x * toward.x + forward.y * toward.y + forward.z * toward.z <= 0.0f) continue;
      // Recorded even if the target has no script, and it still counts for the sound and rumble,
      // which come once a frame however many were struck.
      hitTargets.push_back(target);
      HitInfo hit;
      hit.source = kHeroSource;
      hit.attackKind = slap ? FormatString("punch%d", slapCount) : std::string("spin");
      if (TorvaScript* script = target->GetScript()) script->HandleMessage(this, kMessageHit, &hit);
      hitAny = true;
    }
    if (hitAny) {
      if (slap) {
        Rumble(1.0f, -0.05f, 0.25f);
        PlaySound(FormatString("vpunchimp%02d", slapCount), SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
      } else {
        PlaySound("vspinimp", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
        Rumble(1.0f, -0.1f, 0.25f);
      }
    }
  }
  // Once the striking part is over, any stick or key input cuts the rest of the clip short. It
  // comes last, so this frame's hits are still dealt with the right state and slap count.
  if (attackTriggerEnded && (std::fabs(hero->inputX) >= 1e-9f || std::fabs(hero->inputY) >= 1e-9f)) SetState(kIdle);
}

// Compares the whole kind, so a critter with any further bit set is passed over. The state isn't
// checked here: the caller must call this only during a headslam. The impact follows even when the
// creature has no script.
void TaddoMain::OnHeadslamContact(Critter& other) {
  if (other.kind != kCritterCreature) return;
  HitInfo hit;
  hit.source = kHeroSource;
  hit.attackKind = "headslam";
  if (TorvaScript* script = other.GetScript()) script->HandleMessage(this, kMessageHit, &hit);
  SetState(kHeadslamImpact);
}

// Checks only that a whammy is chosen. Beads and readiness are the caller's business, which is why
// UpdateActionButtons asks CanUseWhammy first.
void Taddo::CastWhammy() {
  if (nextWhammy.empty()) return;
  velocity = Vector3();
  PutOutFire();
  DestroyAttackEffect();
  // Done before the cast script is pushed, so that no message timed earlier by this script comes
  // due in the middle of the cast.
  if (TorvaScript* top = GetScript()) top->CancelAllTimedMessages();
  // The name goes by value: the next whammy is chosen before the cast script is done with it.
  const std::string name = nextWhammy;
  if (TorvaScript* cast = PushStateScript("TaddoWhammyMain")) cast->HandleMessage(GetScript(), kMessageWhammyName, name.c_str());
  if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kCastEvent, 1);
  nextWhammy = TakeNextShuffledLine(availableWhammies);
  SendHudWidgetMessage("beads", kMessageBeadsDown, 0);
  const int32_t perBar = GetGlobals().whammyBeads;
  // No lower limit is applied, so at least one bar must be there beforehand. With 100 beads a bar,
  // 250 become 150 and the next whammy is ready; a second cast leaves 50 and it is not.
  fields.beads -= perBar;
  powerGlow = false;
  // Ready flag and glow are set together from the beads left. With nothing available the glow
  // stays off and whammyReady keeps its value.
  if (!availableWhammies.empty()) whammyReady = powerGlow = fields.beads >= perBar;
}
