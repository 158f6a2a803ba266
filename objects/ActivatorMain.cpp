/*
 * Runs a use pad as a small state machine. Each update compares the hero's position with the pad
 * and, when the result changes, switches the texture and the activator target held in the hero's
 * fields. Fading takes over from that check and ends in hiding or removal. While bad or on, the
 * pad has its text in that shared target, so FadeOut and Kill clear it in those two states.
 */
#include "objects/ActivatorMain.h"

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "objects/CritterManagerInterface.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ActivatorMain);

namespace {

// Node flag the pad's node carries besides blending.
constexpr uint32_t kPadNodeFlag = 0x200;

void SetPadOpacity(TorvaSceneNode* node, float alpha) {
  // Maps 0 to 1 onto 0 to 255 and cuts off the fraction: 0.5 gives 127.
  node->SetParamInt(0, static_cast<int32_t>(alpha * 255.0f), true);
}

}  // namespace

void SetActivatorTarget(const std::string& text) { CoreServices::GetHero().GetFields().activatorTarget = text; }

ActivatorMain::ActivatorMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kStateOff;
  if (node != nullptr) {
    node->SetFlags(TorvaSceneNode::kFlagTranslucent | kPadNodeFlag, true, false);
    node->SetParamInt(0, 255, false);
  }
  EnableUpdate();
}

ActivatorMain::~ActivatorMain() = default;

void ActivatorMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (state == kStateFading) {
    // At 0.5 per second a full fade takes two seconds.
    alpha -= kFadeRate * GatorNode::GetClock().GetStep();
    if (alpha <= 0.0f) {
      // Clamped so that the opacity written below can't go negative.
      alpha = 0.0f;
      if (hideAfterFade) {
        SetState(kStateHidden);
        node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
      } else {
        Kill();
      }
    }
    SetPadOpacity(node, alpha);
    return;
  }

  Critter* hero = GetCritterManagerInterface().GetHero();
  // Returns without a change of state, so the last look and target stay as they were.
  if (node->TestFlags(TorvaSceneNode::kFlagHidden) || state == kStateHidden || hero == nullptr ||
      hero->TestFlags(TorvaSceneNode::kFlagHidden)) {
    return;
  }
  int32_t g = kStateOff;
  const Vector3 offset = hero->GetWorldPosition() - node->GetWorldPosition();
  // Squared lengths save the root: at 0.15 units 0.0225 is within reach, at 0.2 units 0.04 is not.
  if (offset.LengthSquared() < kReachSquared) {
    const Critter* found = GetCritterManagerInterface().FindCritter(target);
    TorvaScript* script = found != nullptr ? found->GetScript() : nullptr;
    // Worked out anew each frame, so a pad under the hero changes its look as soon as its target
    // becomes usable or stops being so.
    const bool usable = enabled && script != nullptr && script->IsActivatable() && IsActivatable();
    g = usable ? kStateOn : kStateBad;
  }
  // Only on a change; otherwise the on-screen text would be cleared and added again every frame.
  if (g != state) ShowState(g);
}

void ActivatorMain::ShowState(int32_t g) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (g == kStateOff) {
    SetActivatorTarget(std::string());
    if (model != nullptr) model->SetTextureSwapByName("activator", "");
  } else if (g == kStateBad) {
    SetActivatorTarget("!");
    if (model != nullptr) model->SetTextureSwapByName("activator", "activatorBad");
  } else {
    SetActivatorTarget(target);
    if (model != nullptr) model->SetTextureSwapByName("activator", "activatorOn");
    GameUiInterface& ui = CoreServices::GetGameUi();
    ui.ClearOnScreenText(false);
    ui.AddOnScreenText("usepad", 0);
  }
  CritterMain::SetState(g);
}

void ActivatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageUse: {
      // The base class handles the use first; then the target's script gets the link message with
      // this pad as sender.
      CritterMain::HandleMessage(sender, number, argument);
      const Critter* found = GetCritterManagerInterface().FindCritter(target);
      if (TorvaScript* script = found != nullptr ? found->GetScript() : nullptr) {
        script->HandleMessage(this, kMessageLink, 0);
      }
      break;
    }
    case kMessageFadeOut:
      FadeOut();
      break;
    case kMessageKill:
      Kill();
      break;
    case kMessageFadeAndHide:
      // Set before the fade starts, since Update reads it when the opacity runs out.
      hideAfterFade = true;
      FadeOut();
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void ActivatorMain::FadeOut() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("activatorLeave", node->GetWorldPosition());
  }
  // Must come before the state changes to fading, which would lose whether this pad held the
  // target.
  if (state == kStateBad || state == kStateOn) SetActivatorTarget(std::string());
  SetState(kStateFading);
  alpha = 1.0f;
  node->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
  SetPadOpacity(node, alpha);
}

// A section without a target leaves the name empty.
void ActivatorMain::LoadVariables(const TextData& section) { target = GetSavedString(section, "target", ""); }

std::string ActivatorMain::SaveVariables() {
  std::string out = CritterMain::SaveVariables();
  out += "\t\ttarget = " + EncodeSavedString(target) + ";\n";
  return out;
}

void ActivatorMain::Kill() {
  // A second call does nothing, so it can't clear a target set since by another pad.
  if (!IsAlive()) return;
  if (state == kStateBad || state == kStateOn) SetActivatorTarget(std::string());
  CritterMain::Kill();
}
