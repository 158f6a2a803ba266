/*
 * Starts a tremble clip on its node at construction, waits on a timer, then unhides the node and
 * raises its opacity step by step until it reaches the target and the script kills itself. Updates
 * are asked for when the timer fires, so the fade starts from there.
 */
#include "levels/frenchquarter/courtyard/VexmoEnter.h"

#include <algorithm>

#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(VexmoEnter);

VexmoEnter::VexmoEnter(TorvaSceneNode* node) : TorvaScript(node) {
  tremble_ = FindHeroClip(kTremble);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && tremble_) {
    model->SetAnimation(tremble_, false, false);
  }
  PostTimedMessage(kShowTimer, kShowDelay, false);
}

VexmoEnter::~VexmoEnter() = default;

void VexmoEnter::OnTimer(int32_t id) {
  if (id != kShowTimer) return;
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  EnableUpdate();
}

void VexmoEnter::Update() {
  if (opacity != target) {
    const float move = GatorNode::GetClock().GetStep() * rate;
    // The step is clamped to the target, so the exact comparison that ends the fade does come
    // true.
    opacity = opacity < target ? std::min(target, opacity + move) : std::max(target, opacity - move);
  }
  // At the target this is 0.8 * 255.5 = 204.4, cut to 204.
  if (TorvaSceneNode* node = GetNode()) node->SetParamInt(0, static_cast<int32_t>(opacity * kOpacityScale), false);
  if (opacity == target) Kill();
}

void VexmoEnter::OnAnimationFinished() {
  // Only a clip played after the tremble ends the entrance.
  const auto* model = dynamic_cast<GatorNode*>(GetNode());
  const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
  if (playing && tremble_ && playing->GetClip().Get() == tremble_.Get()) return;
  Kill();
}
