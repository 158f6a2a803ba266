/*
 * The three contraptions follow one course: Activate switches the camera and starts a clip, and
 * that clip later leads to FinishStrike, which reports to the brain and the partner by name. The
 * hammers and the monkey finish when the clip ends, the slicer on an event inside its clip. The
 * slicer also hides the hero and puts a script on him in Activate, and its closing event has to
 * undo both.
 */
#include "levels/carnival/insidevexmobot/InsideVexmobotContraptions.h"

#include <numbers>

#include "core/LevelManager.h"
#include "render/device/LoadScreen.h"
#include "core/ProgressRecords.h"
#include "foundation/math/Quaternion.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(DollSlicerMain);
TORVA_REGISTER_SCRIPT(HammersMain);
TORVA_REGISTER_SCRIPT(CymbalMonkeyMain);

using insidevexmobot::Hero;

InsideContraptionMain::InsideContraptionMain(TorvaSceneNode* node) : CritterMain(node) {}

InsideContraptionMain::~InsideContraptionMain() = default;

void InsideContraptionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The name is kept, not a pointer, so the partner is looked up afresh at each use.
  if (number == kMessageLink) partnerName = insidevexmobot::SenderNodeName(sender);
  CritterMain::HandleMessage(sender, number, argument);
}

void InsideContraptionMain::FinishStrike(int32_t strike) {
  RestorePlayerCamera(0.0f);
  insidevexmobot::SendToNamed(kBrainName, this, strike, 0);
  insidevexmobot::SendToNamed(partnerName, this, kMessageUsed, 0);
}

// The doll slicer.

DollSlicerMain::DollSlicerMain(TorvaSceneNode* node) : InsideContraptionMain(node) {}

DollSlicerMain::~DollSlicerMain() = default;

GatorNode* DollSlicerMain::GetCutModel() const { return dynamic_cast<GatorNode*>(cutModel_.Get()); }

void DollSlicerMain::Activate() {
  SwitchToCamera(kCamera, 0.0f, false, 0.0f);
  if (Taddo* hero = Hero()) {
    // A plain script on top, so that none of his own acts while he is sawn.
    hero->AttachScript(ScriptManager::Instance().CreatePlainScript(hero));
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  }
  insidevexmobot::PlayClip(GetNode(), kClip, false);
  if (GetNode() != nullptr) PlaySound(kSound, SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  MakeCutModel();
}

void DollSlicerMain::MakeCutModel() {
  // A model left from an earlier slice goes first, so the link never drops one that is still in
  // the scene.
  if (GatorNode* old = GetCutModel()) old->Destroy();
  cutModel_.Clear();
  // The cut hero stands on the pad: with no partner there is nowhere to put him.
  Critter* partner = insidevexmobot::FindNamedCritter(partnerName);
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  // The link is already clear here, so GetCutModel gives null and the slice runs to its end
  // without a model.
  if (partner == nullptr || scene == nullptr) return;
  ModelCache* models = GetModelCache();
  auto* cut = new GatorNode(models != nullptr ? models->Get(kCutModel) : ModelHandle());
  cut->SetName(kCutModel);
  scene->AddNode(cut, 0);
  if (AssetHandle<AnimationClip> clip = FindHeroClip(kCutClip)) cut->SetAnimation(clip, false, false);
  // Speed 0 holds the model at the start of its clip until a "slice" event sets the speed to 1,
  // which keeps the cut in step with the saw.
  cut->SetAnimationSpeed(0.0f);
  if (LevelManager* levels = LevelManager::Get(); levels != nullptr && levels->currentLevel != nullptr) {
    const float* ambient = levels->currentLevel->heroAmbientColour;
    // The level's ambient colour for the hero goes to the model as well, so it is lit like the
    // hero it stands in for.
    cut->SetAmbientOffset(Vector3{ambient[0], ambient[1], ambient[2]});
  }
  cut->SetWorldPosition(partner->GetWorldPosition());
  // The partner's backward direction, turned an eighth of a turn about the vertical.
  const Vector3 forward = partner->GetRotation()->Rotate(Vector3{0.0f, 0.0f, 1.0f});
  const Vector3 back{-forward.x, -forward.y, -forward.z};
  // For an unturned partner, forward is (0, 0, 1) and back is (0, 0, -1); the turn by pi/4 leaves
  // z at about -0.707 and gives x the same size.
  const Quaternion eighth = Quaternion::FromAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 4.0f);
  cut->SetRotation(Quaternion::FromDirection(eighth.Rotate(back)));
  cutModel_.Set(cut);
}

void DollSlicerMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  if (name != kEvent) return;
  // The pair (0, 1) closes the scene and returns, while (1, 0) or (0, 0) falls through to the last
  // line and sets the model moving.
  if (a == 0.0f && b > 0.0f) {
    FinishStrike(kStrike);
    // Takes off the plain script that Activate put on him, so his own scripts act again.
    if (Taddo* hero = Hero()) hero->PopScriptsToBase();
    if (GatorNode* cut = GetCutModel()) cut->Destroy();
    cutModel_.Clear();
    if (Taddo* hero = Hero()) hero->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
    return;
  }
  if (GatorNode* cut = GetCutModel()) cut->SetAnimationSpeed(1.0f);
}

// The hammers.

HammersMain::HammersMain(TorvaSceneNode* node) : InsideContraptionMain(node) {}

HammersMain::~HammersMain() = default;

void HammersMain::Activate() {
  SwitchToCamera(kCamera, 0.0f, false, 0.0f);
  insidevexmobot::PlayClip(GetNode(), kClip, false);
}

void HammersMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (name != kEvent || !(a > 0.0f)) return;
  Taddo* hero = Hero();
  if (hero == nullptr) return;
  hero->AttachScriptByName(kFlatScript);
  // The message goes to whatever script is on top after the attach, and carries the 5 seconds as
  // an integer.
  if (TorvaScript* top = hero->GetTopScript()) TorvaScript::Deliver(*top, this, kMessageGetUp, kFlatSeconds);
}

// The strike waits for the end of the clip and not for a smash, so several smashes in one clip
// still strike the brain once.
void HammersMain::OnAnimationFinished() { FinishStrike(kStrike); }

// The cymbal monkey.

CymbalMonkeyMain::CymbalMonkeyMain(TorvaSceneNode* node) : InsideContraptionMain(node) {}

CymbalMonkeyMain::~CymbalMonkeyMain() = default;

void CymbalMonkeyMain::Activate() {
  SwitchToCamera(kCamera, 0.0f, false, 0.0f);
  insidevexmobot::PlayClip(GetNode(), kClip, false);
}

void CymbalMonkeyMain::OnAnimationFinished() {
  FinishStrike(kStrike);
  // The strike is sent first and does not depend on the node being a GatorNode; only the clearing
  // does.
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
}
