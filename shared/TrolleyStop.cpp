/*
 * Runs a trolley ride from stop sign to map and back out. A sign is tagged when the hero comes
 * near, which registers its stop; using it calls the linked trolley. The trolley is a state
 * machine stepped by the end of its clips: it arrives, takes the hero aboard, leaves and opens the
 * map. An arrival message runs the other half, in which he gets off and the trolley leaves empty.
 * Two scripts on the hero play his side, and the trolley asks its sign for the pad where he is
 * placed.
 */
#include "shared/TrolleyStop.h"

#include "core/AchievementsManager.h"
#include "core/CurrentLevelSource.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/TrolleyRegistry.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_NODE_TYPE(SignTrolley);
TORVA_REGISTER_NODE_TYPE(Trolley);
TORVA_REGISTER_SCRIPT(SignTrolleyMain);
TORVA_REGISTER_SCRIPT(TrolleyMain);
TORVA_REGISTER_SCRIPT(TaddoBoardTrolley);
TORVA_REGISTER_SCRIPT(TaddoExitTrolley);

namespace {

void PlayAt(const char* sound, TorvaSceneNode* node) { PlaySound(sound, 0, node, false, 0.0f, 0.0f); }

}  // namespace

// --- The stop sign ---

SignTrolleyMain::SignTrolleyMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  activateClip = FindHeroClip("signtrolley_activate");
  // The zone's name in lower case is the key of this stop in the registry.
  stopName = ToLower(CoreServices::GetCurrentLevel().GetZoneName());
  EnableUpdate();
}

Critter* SignTrolleyMain::FindTrolley() const { return GetCritterManagerInterface().FindCritter(trolleyName); }

// The trolley is looked up again although it was found at level load, because it may have gone
// since.
bool SignTrolleyMain::IsActivatable() { return trolleyFound && tagged && FindTrolley() != nullptr; }

void SignTrolleyMain::Activate() {
  // Tag normally adds this sign's own stop, so a count of 1 means there is nowhere else to go, and
  // a text is shown instead of calling the trolley.
  if (TrolleyRegistry::Get().GetStopCount() > 1) {
    const Critter* trolley = FindTrolley();
    if (TorvaScript* script = trolley != nullptr ? trolley->GetScript() : nullptr) {
      TorvaScript::Deliver(*script, this, TrolleyMain::kMessageCall, 0);
    }
    PlayAt("intswitch", GetNode());
  } else {
    GameUiInterface& ui = CoreServices::GetGameUi();
    ui.ClearOnScreenText(false);
    ui.AddOnScreenText("notrolleys", 0);
  }
}

void SignTrolleyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLevelLoaded: {
      const Critter* trolley = FindTrolley();
      // IsActivatable needs this flag, so a sign cannot be used before this message has found its
      // trolley.
      trolleyFound = trolley != nullptr;
      if (TorvaScript* script = trolley != nullptr ? trolley->GetScript() : nullptr) {
        // The trolley keeps the sender as its sign and later asks it for the pad.
        TorvaScript::Deliver(*script, this, TrolleyMain::kMessageLink, 0);
      }
      break;
    }
    case kMessageLink:
      usePad = ScriptRef(sender);
      break;
    case kMessageTag:
      Tag();
      break;
    case kMessagePadNode:
      // The answer goes back through the sender's own pointer, so the argument's type is checked
      // before writing. With no pad linked, or the pad gone, null is written.
      if (argument.PointsTo<TorvaSceneNode*>()) {
        const TorvaScript* pad = usePad.Get();
        argument.Write<TorvaSceneNode*>(pad != nullptr ? pad->GetNode() : nullptr);
      }
      break;
    default:
      break;
  }
}

void SignTrolleyMain::Update() {
  if (tagged) return;
  auto* sign = dynamic_cast<Critter*>(GetNode());
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (sign == nullptr || hero == nullptr) return;
  const Vector3 d = hero->GetWorldPosition() - sign->GetWorldPosition();
  const float h = sign->GetHeight();
  // The radius times 4, not squared: the reach the stops were placed for.
  if (d.y > -0.5f * h && d.y < h && d.x * d.x + d.z * d.z < 4.0f * sign->GetRadius()) {
    PlayAt("inttrolact", sign);
    Tag();
  }
}

void SignTrolleyMain::Tag() {
  if (tagged) return;
  tagged = true;
  // Once tagged the sign has nothing left to watch for; LoadVariables turns updates on again if a
  // loaded save says it is untagged.
  DisableUpdate();
  if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && activateClip) {
    model->SetAnimation(activateClip, true, false);
  }
  const CurrentLevelSource& level = CoreServices::GetCurrentLevel();
  // The registry keeps the first record of a name, so a sign that registers a known stop again
  // does no harm to it.
  TrolleyRegistry::Get().AddStop(stopName, level.GetLevelPath(), level.GetZoneName(), trolleyName);
}

void SignTrolleyMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  tagged = section.GetBool("tagged", false);
  trolleyName = GetSavedString(section, "trolleyname", "trolley");
  // The key is taken from the current zone again, not from the saved section.
  stopName = ToLower(CoreServices::GetCurrentLevel().GetZoneName());
  if (!tagged) {
    EnableUpdate();
    return;
  }
  DisableUpdate();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !activateClip) return;
  model->SetAnimation(activateClip, true, false);
  // A sign tagged in an earlier session is put at the end of its clip, so it looks activated
  // without playing the change again. Tag is not called: there is no sound, and the stop itself
  // comes from the registry's own save section.
  if (const AnimationInstanceRef instance = model->GetAnimation()) instance->SetTime(activateClip->GetDuration());
}

std::string SignTrolleyMain::SaveVariables() {
  return CritterMain::SaveVariables() + FormatString("\t\ttagged = %d;\n", tagged ? 1 : 0) +
         "\t\tstopname = " + EncodeSavedString(stopName) + ";\n" +
         "\t\ttrolleyname = " + EncodeSavedString(trolleyName) + ";\n";
}

// --- The trolley ---

TrolleyMain::TrolleyMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  arriveClip = FindHeroClip("trolley_arrive");
  boardingClip = FindHeroClip("trolley_boarding");
  departClip = FindHeroClip("trolley_depart");
  if (node != nullptr) {
    // Out of sight until a call or an arrival message shows it, and not collidable even then.
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
  state = kStateAway;
}

void TrolleyMain::PlayClip(const AssetHandle<AnimationClip>& clip) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model != nullptr && clip) {
    model->SetAnimation(clip, false, false);
  } else {
    // Without a model or clip the end is reported anyway, or the trolley would stay in its state
    // for good. It is posted, not handled by a direct call, because the callers set the new state
    // after this returns and a direct call would act on the old one.
    PostMessage(ScriptMessage::kAnimationFinished);
  }
}

void TrolleyMain::SpawnEnterExitEffect() {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles != nullptr && GetNode() != nullptr) particles->SpawnEffectAt("trolleyEnterExit", GetNode()->GetWorldPosition());
}

// The state passed in decides what follows the clip: kStateLeavingWithHero opens the map,
// kStateLeavingEmpty hides the trolley.
void TrolleyMain::Depart(int32_t nextState) {
  PlayClip(departClip);
  SpawnEnterExitEffect();
  state = nextState;
  PlayAt("inttroldep", GetNode());
}

void TrolleyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  Taddo* hero = FindHeroTaddo();
  switch (number) {
    case kMessageLink:
      sign = ScriptRef(sender);
      break;
    case kMessageCall:
      SwitchToCamera(camera, 0.0f, false, 0.0f);
      PlayClip(arriveClip);
      if (GetNode() != nullptr) GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      state = kStateArriving;
      SpawnEnterExitEffect();
      if (hero != nullptr) {
        // The order matters: with the scripts popped, GetScript gives the base script, which must
        // get the drop message before the cutscene script goes on top of it.
        hero->PopScriptsToBase();
        if (TorvaScript* base = hero->GetScript()) TorvaScript::Deliver(*base, this, kMessageDropCarried, 1);
        hero->AttachScriptByName("TaddoCutScene");
      }
      break;
    case kMessageDepart:
      Depart(kStateLeavingWithHero);
      break;
    case kMessageArriveWithHero:
      SwitchToCamera(camera, 0.0f, false, 0.0f);
      PlayClip(arriveClip);
      if (GetNode() != nullptr) GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      if (hero != nullptr) {
        hero->PopScriptsToBase();
        // This script does nothing until it gets kMessageGetOff, which is sent when the arrival
        // clip ends; until then he rides along hidden.
        hero->AttachScriptByName("TaddoExitTrolley");
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kArrivalEvent, 1);
      state = kStateArrivingWithHero;
      break;
    case kMessageDepartEmpty:
      Depart(kStateLeavingEmpty);
      break;
    default:
      break;
  }
}

void TrolleyMain::OnAnimationFinished() {
  Taddo* hero = FindHeroTaddo();
  switch (state) {
    case kStateArriving:
      PlayClip(boardingClip);
      state = kStateBoarding;
      if (hero != nullptr) {
        // Removes the cutscene script put on by kMessageCall before the boarding script takes its
        // place.
        hero->PopScriptsToBase();
        hero->AttachScriptByName("TaddoBoardTrolley");
      }
      // Moves him to the pad as both boarding clips begin, wherever he stood when he used the
      // sign.
      PlaceHeroAtPad();
      break;
    case kStateBoarding:
      PlayClip(departClip);
      // The hero is hidden by his own script when his clip ends, not by the trolley.
      state = kStateLeavingWithHero;
      break;
    case kStateLeavingWithHero:
      RestorePlayerCamera(0.0f);
      // The state is left as it is: the next step comes from a message, such as the registry's
      // arrival message when he picks this same stop.
      TrolleyRegistry::Get().OpenMapScreen();
      break;
    case kStateArrivingWithHero: {
      if (hero != nullptr) {
        hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        // The top script is the TaddoExitTrolley attached when the arrival began, so this message
        // starts his clip.
        if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, TaddoExitTrolley::kMessageGetOff, 0);
      }
      TorvaEngine* engine = TorvaEngine::Instance();
      if (TaddoCam* heroCamera = FindHeroCamera(); heroCamera != nullptr && engine != nullptr) {
        heroCamera->SnapToNode(engine->GetActiveCamera());
      }
      PlayAt("inttrolarr", GetNode());
      PlayClip(boardingClip);
      PlaceHeroAtPad();
      state = kStateHeroGetsOff;
      break;
    }
    case kStateHeroGetsOff:
      PlayClip(departClip);
      state = kStateLeavingEmpty;
      break;
    case kStateLeavingEmpty:
      // The round is complete: hidden and away, as the constructor left it.
      state = kStateAway;
      if (GetNode() != nullptr) GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      break;
    default:
      break;
  }
}

void TrolleyMain::PlaceHeroAtPad() {
  TorvaScript* signScript = sign.Get();
  Taddo* hero = FindHeroTaddo();
  if (signScript == nullptr || hero == nullptr) return;
  // Starts as null, so a sign that does not answer counts as having no pad.
  TorvaSceneNode* pad = nullptr;
  TorvaScript::Deliver(*signScript, this, SignTrolleyMain::kMessagePadNode, &pad);
  // A pad that never linked leaves the hero where he is.
  if (pad == nullptr) return;
  const Vector3 position = pad->GetWorldPosition();
  hero->SetWorldPosition(position);
  hero->SetRotation(pad->GetWorldRotation());
  // The pad also becomes his respawn position, on boarding as well as on getting off.
  CoreServices::GetHero().GetFields().respawnPosition = position;
}

void TrolleyMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  camera = GetSavedString(section, "camera", "camera_trolley");
}

std::string TrolleyMain::SaveVariables() {
  return CritterMain::SaveVariables() + "\t\tcamera = " + EncodeSavedString(camera) + ";\n";
}

// --- The hero's states ---

TaddoBoardTrolley::TaddoBoardTrolley(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->PutOutFire();
  if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_trolleyon")) {
    hero->SetAnimation(clip, false, false);
  } else {
    // His clip's end is what hides him, so a missing clip still has to report one.
    PostMessage(ScriptMessage::kAnimationFinished);
  }
}

// Refuses every class name while he boards. TrolleyMain pops his scripts to the base before it
// attaches the next one.
bool TaddoBoardTrolley::AcceptScript(const std::string& /*className*/) { return false; }

void TaddoBoardTrolley::OnAnimationFinished() {
  // The script does not end itself here. He stays hidden under it until an arriving trolley or
  // TravelToBoardingStop pops it.
  if (GetNode() != nullptr) GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

TaddoExitTrolley::TaddoExitTrolley(TorvaSceneNode* node) : TorvaScript(node) {}

void TaddoExitTrolley::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  // A repeated message must not start the clip again.
  if (number != kMessageGetOff || gettingOff_) return;
  gettingOff_ = true;
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_trolleyoff");
  if (hero != nullptr && clip) {
    hero->SetAnimation(clip, false, false);
  } else {
    Finish();
  }
}

void TaddoExitTrolley::OnAnimationFinished() {
  // Only his own clip ends the state; the one that ran before message 20 does not.
  if (gettingOff_) Finish();
}

void TaddoExitTrolley::Finish() {
  // A second call finds the script already killed and does not restore the camera twice.
  if (!IsAlive()) return;
  RestorePlayerCamera(1.0f);
  Kill();
}
