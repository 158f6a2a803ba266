/*
 * Runs the hero through three states, each moved on by a message or by the end of a clip. SetState
 * places him and starts a clip; OnAnimationFinished reports the end of the jump, leads from the
 * selection idle into the idling, and then keeps the idling going by starting the next clip each
 * time one ends. The idle count decides when an ambient idle takes the place of the plain one.
 */
#include "ui/E3WrapperTaddoMain.h"

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(E3WrapperTaddoMain);

namespace {

constexpr uint32_t kEventSoundFlags = 8;
constexpr float kEventSoundDistance = 1.0f;
const Vector3 kFacing{0.0f, 0.0f, 1.0f};

AssetHandle<AnimationClip> GetClip(const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

}  // namespace

E3WrapperTaddoMain::E3WrapperTaddoMain(TorvaSceneNode* node) : CritterMain(node) {
  jumpClip_ = GetClip("taddo_bookshelf_jump");
  selectionIdleClip_ = GetClip("taddo_e3selectionscreenidle");
  if (Critter* critter = GetCritter()) {
    // Home has to be read before the SetState below, which moves him to the origin.
    critter->homePosition = critter->GetWorldPosition();
    critter->homeRotation = critter->GetWorldRotation();
    critter->SetSoundSettings(kEventSoundDistance, critter->GetSoundVolume(), kEventSoundFlags);
  }
  SetState(kStateJump);
}

E3WrapperTaddoMain::~E3WrapperTaddoMain() = default;

// MAX itself is never drawn: with MIN 3, MAX 6 and a random number of 10 the result is 3 + 10 mod
// 3 = 4, and only 3, 4 or 5 can come out.
int32_t E3WrapperTaddoMain::DrawIdleCount(uint32_t random) {
  const Globals& globals = GetGlobals();
  const int32_t low = globals.zumboshopTaddoAmbientIdleMin;
  const int32_t high = globals.zumboshopTaddoAmbientIdleMax;
  // A settings file with MAX at or below MIN would divide by zero or wrap round.
  return high > low ? low + static_cast<int32_t>(random % static_cast<uint32_t>(high - low)) : low;
}

void E3WrapperTaddoMain::PlayOnce(const AssetHandle<AnimationClip>& clip) {
  if (Critter* critter = GetCritter()) critter->SetAnimation(clip, false, false);
}

void E3WrapperTaddoMain::SetState(int32_t newState) {
  Critter* critter = GetCritter();
  switch (newState) {
    case kStateJump:
    case kStateSelectionIdle:
      // The clips carry the hero from the origin.
      if (critter != nullptr) {
        critter->SetWorldPosition(Vector3());
        critter->SetRotationFromDirection(kFacing);
      }
      PlayOnce(newState == kStateJump ? jumpClip_ : selectionIdleClip_);
      state = newState;
      break;
    case kStateIdling: {
      LocatorManager* locators = GetLocatorManager();
      const Locator* spot = locators != nullptr ? locators->FindLocator("locator_taddoselect") : nullptr;
      if (critter != nullptr) {
        // Without the locator he idles wherever he is.
        if (spot != nullptr) {
          critter->SetWorldPosition(spot->location);
          critter->SetRotationFromDirection(spot->k);
        }
        critter->ClearAnimation();
      }
      state = kStateIdling;
      // The state has to be set before the call, as OnAnimationFinished switches on it. There the
      // count drops from 0 to -1, which starts the plain idle and draws the first real count.
      idleCount_ = 0;
      OnAnimationFinished();
      break;
    }
    default:
      state = newState;
      break;
  }
}

void E3WrapperTaddoMain::OnAnimationFinished() {
  Critter* critter = GetCritter();
  switch (state) {
    case kStateJump:
      if (TorvaScript* camera = cameraWrapper_.Get()) TorvaScript::Deliver(*camera, this, kMessageJumpDone, {});
      break;
    case kStateSelectionIdle:
      SetState(kStateIdling);
      break;
    case kStateIdling: {
      const AssetHandle<AnimationClip> idle =
          critter != nullptr ? critter->GetIdleAnimation() : AssetHandle<AnimationClip>();
      // A drawn count of 3 gives three plain idles, the first at the draw and two more as the
      // count falls to 2 and 1, then the ambient idle at 0. The next end takes it to -1 and a new
      // count is drawn. A drawn 0 goes straight to -1, so it plays another plain idle and draws
      // again.
      --idleCount_;
      if (idleCount_ < 0) {
        PlayOnce(idle);
        idleCount_ = DrawIdleCount(NextRandom());
      } else if (idleCount_ == 0) {
        // An empty bag plays the plain idle: a missing clip would stop him for good.
        auto* hero = dynamic_cast<Taddo*>(critter);
        AssetHandle<AnimationClip> ambient = hero != nullptr ? TakeNextShuffledHandle(hero->anyIdles) : idle;
        PlayOnce(ambient ? ambient : idle);
      } else {
        PlayOnce(idle);
      }
      break;
    }
    default:
      break;
  }
}

void E3WrapperTaddoMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      CritterMain::HandleMessage(sender, number, argument);
      SetState(kStateJump);
      break;
    case 7:
      cameraWrapper_ = ScriptRef(sender);
      break;
    case 20:
      SetState(kStateJump);
      break;
    case 21:
      SetState(kStateSelectionIdle);
      break;
    case 22:
      // Only states other than these two are cut short. The selection idle reaches the idling by
      // itself when its clip ends, and entering the idling again would restart its clip and count.
      if (state != kStateSelectionIdle && state != kStateIdling) SetState(kStateIdling);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}
