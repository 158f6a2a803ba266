/*
 * Fades a head puppet by lowering a stored opacity each update and writing it to the node.
 * CreateHead links the node, the timer or a direct StartFade sets the fade going, and Update steps
 * it by the clock.
 */
#include "levels/common/VexmoHeadCutscene.h"

#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"

VexmoHeadCutscene::VexmoHeadCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {}

void VexmoHeadCutscene::Update() {
  CutsceneDriver::Update();
  if (headFading) AdvanceFade(GatorNode::GetClock().GetStep());
}

void VexmoHeadCutscene::OnTimer(int32_t id) {
  if (id != kFadeTimer) return;
  StartFade(kFadeStart, kFadeRate);
}

void VexmoHeadCutscene::StartFade(float start, float rate) {
  headFade = start;
  headFadeRate = rate;
  headFading = true;
}

void VexmoHeadCutscene::AdvanceFade(float seconds) {
  if (!headFading) return;
  headFade -= seconds * headFadeRate;
  // The link may be empty; the countdown goes on regardless, so the fade still ends.
  TorvaSceneNode* head = headNode.Get();
  if (headFade <= 0.0f) {
    headFading = false;
    if (head != nullptr) head->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    return;
  }
  // With the default start and rate, one second leaves 0.4, sent as 102 (0.4 * 255.5 = 102.2, cut
  // to a whole number); the fade ends after two seconds.
  if (head != nullptr) head->SetParamInt(0, static_cast<int32_t>(headFade * kOpacityScale), false);
}

GatorNode* VexmoHeadCutscene::CreateHead(int32_t actor, const char* model) {
  GatorNode* head = CreateAnimatedNode(actor);
  if (head == nullptr) return nullptr;
  if (ModelCache* models = GetModelCache()) head->SetModel(models->Get(model));
  head->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  MakeBillboard(head, 0.015f, 0.02f, 0.0f);
  headNode = head;
  return head;
}
