/*
 * Drives a harp frame and its bars as small state machines in which SetState starts the clip of
 * the state entered. Messages enter the states, and the end of a clip moves a struck bar back to
 * idle and an opening bar or harp on to held open. The harp forwards its opening to the bars it
 * finds by name, and each bar then runs on its own. Loading goes through SetState as well, so a
 * loaded state gets its clip or pose too.
 */
#include "levels/cryptcity/gatekeeperjam/BarMain.h"

#include "foundation/TextData.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "objects/Critter.h"
#include "player/TaddoCutScene.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BarMain);
TORVA_REGISTER_SCRIPT(GateHarpMain);

namespace {

using namespace gatekeeper;

// "bar" and the digit that numbers it.
constexpr size_t kBarDigit = 3;

std::string StateLine(int32_t state) { return "\t\tstate = " + std::to_string(state) + ";\n"; }

std::string NodeName(const TorvaSceneNode* node) { return node != nullptr ? node->GetName() : std::string(); }

}  // namespace

void HoldClipEndPose(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr || !clip) return;
  model->SetAnimation(clip, false, true);
  model->SetAnimationSpeed(0.0f);
}

BarMain::BarMain(TorvaSceneNode* node) : CritterMain(node) {
  const std::string name = NodeName(node);
  idleClip = FindHeroClip(name + "_idle");
  hitClip = FindHeroClip(name + "_hit");
  openClip = FindHeroClip(name + "_open");
  if (auto* model = dynamic_cast<GatorNode*>(node)) baseModel = model->GetModel();
  // The length check keeps the index in range. For "bar2" the digit is '2', which gives the model
  // "barGlow2_base" and the cue "ccgj_gate03": the cues count from one, the bars from zero.
  if (name.size() > kBarDigit) {
    const char digit = name[kBarDigit];
    if (ModelCache* models = GetModelCache()) glowModel = models->Get(std::string("barGlow") + digit + "_base");
    cueName = std::string("ccgj_gate0") + static_cast<char>(digit + 1);
  }
}

BarMain::~BarMain() = default;

void BarMain::ShowModel(bool glow) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  // Without a glow model the bar keeps its own. The swap waits for the node's update, so
  // each call asks again: a glow put out in the frame it came on must not stay.
  const ModelHandle& wanted = glow && glowModel ? glowModel : baseModel;
  if (wanted) model->SetModel(wanted);
}

void BarMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kIdle:
      // A strike leaves the glow model on, so idle returns to what the flag says: still lit if the
      // hero is at the bar, else the plain model.
      ShowModel(glowing);
      if (model != nullptr && idleClip) {
        model->SetAnimation(idleClip, true, false);
        model->SetAnimationSpeed(kBarClipSpeed);
      }
      break;
    case kStruck:
      ShowModel(true);
      if (model != nullptr && hitClip) {
        model->SetAnimation(hitClip, false, false);
        model->SetAnimationSpeed(kBarClipSpeed);
      }
      break;
    case kOpening:
      ShowModel(false);
      if (model != nullptr && openClip) model->SetAnimation(openClip, false, false);
      break;
    case kHeldOpen:
      HoldClipEndPose(GetNode(), openClip);
      break;
    default:
      break;
  }
}

// Other states ignore the end of a clip, so a bar held open stays in its pose.
void BarMain::OnAnimationFinished() {
  if (state == kStruck) {
    SetState(kIdle);
  } else if (state == kOpening) {
    SetState(kHeldOpen);
  }
}

void BarMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    case kBarStruck:
      SetState(kStruck);
      if (!cueName.empty()) PlaySound(cueName, 0, GetNode(), true, 0.0f, 0.0f);
      break;
    case kBarFlash:
      SetState(kStruck);
      break;
    case kBarOpen:
      SetState(kOpening);
      break;
    case kBarShownOpen:
      SetState(kHeldOpen);
      break;
    case kBarGlow:
      // Stored as well as shown, because idle reads the flag again after a strike.
      glowing = argument.AsInt() != 0;
      ShowModel(glowing);
      break;
    default:
      break;
  }
}

// The base class's variables are neither read here nor written by SaveVariables; a section without
// "state" enters idle.
void BarMain::LoadVariables(const TextData& section) { SetState(section.GetInt("state", 0)); }

std::string BarMain::SaveVariables() { return StateLine(state); }

GateHarpMain::GateHarpMain(TorvaSceneNode* node) : CritterMain(node), openClip(FindHeroClip("gateHarp_open")) {
  // During construction this runs GateHarpMain's own SetState, which plays nothing for the closed
  // state.
  SetState(kClosed);
}

GateHarpMain::~GateHarpMain() = default;

void GateHarpMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  if (newState == kOpening) {
    if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && openClip) {
      model->SetAnimation(openClip, false, false);
    }
  } else if (newState == kHeldOpen) {
    HoldClipEndPose(GetNode(), openClip);
  }
}

void GateHarpMain::OnAnimationFinished() {
  if (state == kOpening) SetState(kHeldOpen);
}

void GateHarpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kHarpOpen) {
    // A repeated request, while opening or held open, restarts neither the clips nor the sound.
    if (state != kClosed) return;
    SetState(kOpening);
    for (int32_t i = 0; i < kBarCount; ++i) {
      // Harp and bars number their messages separately: 20 opens the harp but strikes a bar, so
      // the harp's number cannot simply be passed on.
      if (Critter* bar = FindBar(i)) Send(bar->GetScript(), this, kBarOpen, 0);
    }
    PlaySound("ccgj_gateop", 0, GetNode(), true, 0.0f, 0.0f);
  } else if (number == kHarpShownOpen) {
    // From closed or opening this jumps to the end pose without the sound. When the harp is
    // already there, the bars need no message: those told to open reach held open by their own
    // clip's end.
    if (state == kHeldOpen) return;
    SetState(kHeldOpen);
    for (int32_t i = 0; i < kBarCount; ++i) {
      if (Critter* bar = FindBar(i)) Send(bar->GetScript(), this, kBarShownOpen, 0);
    }
  } else {
    // Unlike a bar, which drops numbers it does not know, the harp hands them to the base class.
    CritterMain::HandleMessage(sender, number, argument);
  }
}

void GateHarpMain::LoadVariables(const TextData& section) { SetState(section.GetInt("state", 0)); }

std::string GateHarpMain::SaveVariables() { return StateLine(state); }
