/*
 * Runs switches that go down, act on their targets and come back up. Activate starts the down
 * clip, its end activates the targets and posts a return timer, and the end of the return clip
 * makes the switch usable again. The flag mayReturn is the handshake with the targets: it is
 * cleared before they are activated, and the timer keeps polling until a message sets it. The wall
 * switch adds the hero's pose before the pull, and the floor switch starts on the hero's contact
 * and stays down while he stands on it.
 */
#include "shared/SwitchMain.h"

#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(SwitchMain);
TORVA_REGISTER_SCRIPT(BasicWallSwitchMain);
TORVA_REGISTER_SCRIPT(FloorSwitchMain);

namespace {

constexpr int32_t kReturnTimer = 0;

// Accepts null, so the result of a failed FindCritter can be passed straight in.
TorvaScript* TopScriptOf(const Critter* critter) { return critter != nullptr ? critter->GetScript() : nullptr; }

}  // namespace

SwitchMain::SwitchMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kStateUp;
  RegisterStringVariable("Target", &target, "");
  RegisterBoolVariable("Pulled", &pulled, false);
  // Defaults for the plain switch; a derived constructor runs later and can replace them, as the
  // wall switch does.
  SetDownAnimation("Switch_down");
  SetUpAnimation("Switch_up");
  if (node != nullptr) node->SetFlags(kSwitchNodeFlag, true, false);
}

SwitchMain::~SwitchMain() = default;

void SwitchMain::SetDownAnimation(const std::string& name) {
  downClipName = name;
  // An empty name gives an empty handle, which PlayClip refuses; OnTimer also reads an empty up
  // name as a request to reverse the down clip.
  downClip = name.empty() ? AssetHandle<AnimationClip>() : FindHeroClip(name);
}

void SwitchMain::SetUpAnimation(const std::string& name) {
  upClipName = name;
  upClip = name.empty() ? AssetHandle<AnimationClip>() : FindHeroClip(name);
}

// Only a switch that is fully up can be used. A hero with something in his hands is turned away
// unless the object allows switch use or is his boomerang.
bool SwitchMain::IsActivatable() {
  if (state != kStateUp) return false;
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  if (hero == nullptr || hero->carriedObject == nullptr) return true;
  return hero->carriedObject->allowsSwitchUse || static_cast<const Critter*>(hero->carriedObject) == hero->boomerang;
}

void SwitchMain::Activate() {
  if (!IsActivatable()) return;
  // Set before the clip starts, because OnAnimationFinished tells a pull from a return by this
  // state alone.
  SetState(kStateGoingDown);
  PlayClipOrFinish(downClip, false);
}

bool SwitchMain::PlayClip(const AssetHandle<AnimationClip>& clip, bool reverse) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (!clip || model == nullptr) return false;
  model->SetAnimation(clip, false, reverse);
  return true;
}

void SwitchMain::PlayClipOrFinish(const AssetHandle<AnimationClip>& clip, bool reverse) {
  // Stands in for the end of a clip that cannot play; without it the switch would stay in its
  // moving state.
  if (!PlayClip(clip, reverse)) PostMessage(ScriptMessage::kAnimationFinished);
}

// Searches anew on each call, so targets that have come or gone since the last one are accounted
// for. By default target is one exact name; with matchAllTargets it is a prefix that can find
// several critters in the switch's zone.
std::vector<Critter*> SwitchMain::FindTargets() const {
  std::vector<Critter*> found;
  if (target.empty()) return found;
  if (!matchAllTargets) {
    Critter* critter = GetCritterManagerInterface().FindCritter(target);
    if (critter != nullptr && critter->IsAlive()) found.push_back(critter);
    return found;
  }
  if (CritterManager* manager = GetCritterManager()) {
    // Outside any zone the id is 0, which the manager takes as every zone.
    const int32_t zone = GetNode() != nullptr ? GetNode()->GetZoneId() : 0;
    manager->CollectCrittersByPrefix(found, target, zone);
  }
  return found;
}

// True if at least one target had a script to activate. Of two critters found, one without a
// script, the answer is still true; with none found it is false.
bool SwitchMain::ActivateTarget() {
  bool reached = false;
  for (Critter* critter : FindTargets()) {
    if (TorvaScript* script = TopScriptOf(critter)) {
      script->Activate();
      reached = true;
    }
  }
  return reached;
}

bool SwitchMain::SendToTarget(int32_t number) {
  bool reached = false;
  for (Critter* critter : FindTargets()) {
    if (TorvaScript* script = TopScriptOf(critter)) {
      script->HandleMessage(this, number, 0);
      reached = true;
    }
  }
  return reached;
}

void SwitchMain::OnAnimationFinished() {
  // Any clip that ends outside the way down counts as the return, so the switch is up again.
  if (state != kStateGoingDown) {
    SetState(kStateUp);
    return;
  }
  SetState(kStateDown);
  // Cleared before the call, since a target may answer with kMessageMayReturn while it is being
  // activated, and clearing it afterwards would wipe that answer. If no target was reached there
  // is nobody to wait for.
  mayReturn = false;
  if (!ActivateTarget()) mayReturn = true;
  if (singleUse) {
    pulled = true;
    if (TorvaScript* pad = TopScriptOf(GetCritterManagerInterface().FindCritter(usePadName))) {
      pad->HandleMessage(this, kMessagePadFade, 0);
    }
    // No return timer is posted, so a single-use switch stays down; pulled is a registered
    // variable that puts it back in that pose when the zone loads.
    return;
  }
  // A reset time of 0 still posts the timer. A negative one posts none, and the switch stays down
  // until something else does, such as kMessageForceReturn.
  if (resetTime >= 0.0f) PostTimedMessage(kReturnTimer, resetTime, false);
}

void SwitchMain::OnTimer(int32_t id) {
  if (id != kReturnTimer) return;
  if (!mayReturn) {
    PostTimedMessage(kReturnTimer, kReturnPollSeconds, false);
    return;
  }
  if (upClipName.empty()) {
    PlayClipOrFinish(downClip, true);
  } else {
    PlayClipOrFinish(upClip, false);
  }
  SetState(kStateReturning);
  // Tells the targets that the switch is on its way back. If one was reached, mayReturn is cleared
  // again until an answer comes.
  if (SendToTarget(kMessageMayReturn)) mayReturn = false;
}

void SwitchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded:
      CritterMain::HandleMessage(sender, number, argument);
      SendToTarget(kMessageLink);
      if (pulled) {
        SetState(kStateDown);
        // The down pose: the clip held at its end.
        if (PlayClip(downClip, true)) {
          // PlayClip succeeds only on a GatorNode, so the cast needs no check of its own.
          if (const AnimationInstanceRef instance = static_cast<GatorNode*>(GetNode())->GetAnimation()) {
            // Reversed, the clip starts from its last frame, and at rate 0 it stays there. Were it
            // to run out, OnAnimationFinished would put the switch up.
            instance->SetRate(0.0f);
          }
        }
      }
      break;
    case kMessageLink:
      // The sender is kept by name and looked up at each use, so a pad that no longer exists is
      // simply not found.
      if (sender != nullptr && sender->GetNode() != nullptr) usePadName = sender->GetNode()->GetName();
      break;
    case kMessageMayReturn:
      mayReturn = true;
      break;
    case kMessageForceReturn:
      // Overrides a target that has not answered, and works with a negative reset time too.
      mayReturn = true;
      PostTimedMessage(kReturnTimer, kForcedReturnSeconds, false);
      break;
    case kMessageSingleUse:
      singleUse = true;
      break;
    case kMessageQueryState:
      // The state is written through the argument, so a query carrying anything but an int32_t
      // pointer gets no answer.
      if (argument.PointsTo<int32_t>()) argument.WriteInt(state);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

BasicWallSwitchMain::BasicWallSwitchMain(TorvaSceneNode* node) : SwitchMain(node) {
  SetDownAnimation("wallSwitch_down");
  // With no up clip, the return plays the down clip backwards.
  SetUpAnimation("");
}

BasicWallSwitchMain::~BasicWallSwitchMain() = default;

void BasicWallSwitchMain::Activate() {
  Critter* hero = GetCritterManagerInterface().GetHero();
  TorvaSceneNode* node = GetNode();
  if (hero != nullptr && node != nullptr) {
    Critter* pad = GetCritterManagerInterface().FindCritter(usePadName);
    Vector3 facing = node->GetWorldPosition() - hero->GetWorldPosition();
    // Flattened so that the hero turns without tilting; standing exactly above or below the switch
    // leaves no direction, and he keeps his own.
    facing.y = 0.0f;
    if (facing.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(facing));
    // Without its pad the hero pulls from where he stands.
    if (pad != nullptr) hero->SetWorldPosition(pad->GetWorldPosition());
    hero->AttachScriptByName("TaddoSwitch");
    if (auto* taddo = dynamic_cast<Taddo*>(hero)) taddo->handsFree = false;
  }
  SwitchMain::Activate();
}

void BasicWallSwitchMain::OnAnimationFinished() { SwitchMain::OnAnimationFinished(); }

FloorSwitchMain::FloorSwitchMain(TorvaSceneNode* node) : SwitchMain(node) {}

void FloorSwitchMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // Contacts are ignored while a target still holds the switch, so the hero cannot restart the
  // return timer then.
  if (flag == 0 || !mayReturn || mover == nullptr || mover != GetCritterManagerInterface().GetHero()) return;
  // A contact while the plate goes down counts too: the return posted as it lands may
  // fall due before his next contact reaches it.
  lastContact_ = ScriptManager::GetGameTime();
  if (state == kStateDown) {
    // Each contact replaces the pending return with a fresh one, so the delay runs from the latest
    // contact.
    CancelAllTimedMessages();
    PostTimedMessage(kReturnTimer, kForcedReturnSeconds, false);
  } else if (state == kStateUp) {
    Activate();
  }
}

void FloorSwitchMain::OnTimer(int32_t id) {
  if (id == kReturnTimer && mayReturn && state == kStateDown) {
    const float now = ScriptManager::GetGameTime();
    // A hero standing on the plate counts as a contact made now, even if no collision was
    // reported.
    if (Critter* plate = GetCritter(); plate != nullptr && HeroStandsOnSwitch(*plate)) lastContact_ = now;
    // With a hold of 2 seconds, a last contact at 10.0 and a time of 10.5, the timer is posted
    // again for 1.5 seconds. While the hero stays, the wait is the full hold each time; at zero or
    // less the base class starts the return.
    const float wait = lastContact_ + kForcedReturnSeconds - now;
    if (wait > 0.0f) {
      PostTimedMessage(kReturnTimer, wait, false);
      return;
    }
  }
  SwitchMain::OnTimer(id);
}

// Tests two upright cylinders without waiting for a collision. With radii of 0.5 and 1 the reach
// is 1.5, so an offset of 1 on x and 1 on z (2 against 2.25) is on the switch.
bool HeroStandsOnSwitch(Critter& button) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || !hero->IsAlive() || !hero->IsCollisionEnabled() || !button.IsCollisionEnabled()) return false;
  const Vector3 feet = hero->GetWorldPosition();
  const Vector3 base = button.GetWorldPosition();
  const float reach = hero->GetRadius() + button.GetRadius();
  const float dx = feet.x - base.x;
  const float dz = feet.z - base.z;
  if (dx * dx + dz * dz > reach * reach) return false;
  // From his radius below the switch's foot to his radius above its top, as his sweeps meet it.
  const float r = hero->GetRadius();
  // For a base at 0, a height of 0.2 and a hero radius of 0.5, his feet must lie between -0.5 and
  // 0.7, ends excluded.
  return feet.y > base.y - r && feet.y < base.y + button.GetHeight() + r;
}
