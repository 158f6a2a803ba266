/*
 * Changes the hero camera's field of view while he is in the region and shows how many zombies
 * were saved and lost. The display asks the light's script for both counts in LateUpdate, starts a
 * pulse for a count that changed, and draws icons and numbers in Render. The exit door just gets
 * its own opening clip.
 */
#include "levels/cryptcity/zombieguidancecounselor/ZombieGuidanceCounselorRegionMain.h"

#include <cmath>
#include <cstdio>

#include "core/FontManager.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "objects/CameraManager.h"
#include "player/TaddoCam.h"
#include "render/assets/BitmapFont.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_SCRIPT(ZombieGuidanceCounselorRegionMain);
TORVA_REGISTER_SCRIPT(DoorExitZGCMain);

namespace {

}  // namespace

ZombieGuidanceCounselorRegionMain::ZombieGuidanceCounselorRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

ZombieGuidanceCounselorRegionMain::~ZombieGuidanceCounselorRegionMain() = default;

void ZombieGuidanceCounselorRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsPaused()) return;
  if (TaddoCam* camera = ZgcHeroCamera()) {
    // Kept so OnExit can put back the exact value instead of dividing by the scale. A paused
    // script returns before this and changes nothing.
    savedFieldOfView = camera->fieldOfView;
    camera->SetFieldOfView(savedFieldOfView * kFieldOfViewScale, 0.0f);
  }
  LevelScript::OnEnter(node);
}

void ZombieGuidanceCounselorRegionMain::OnExit(TorvaSceneNode* node) {
  LevelScript::OnExit(node);
  if (TaddoCam* camera = ZgcHeroCamera()) camera->SetFieldOfView(savedFieldOfView, 0.0f);
}

void ZombieGuidanceCounselorRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == 20) return;
  LevelScript::HandleMessage(sender, number, argument);
}

ZombieGuidanceCounselorHud::ZombieGuidanceCounselorHud() : TorvaSceneNode(kKindInterface) {
  SetName("zgchud");
  font = FontManager::Get().GetFont(kFontName);
  impHead.SetTextureByName("ZGCImpHeadIcon");
  impHead.x = static_cast<int32_t>(kImpHeadX);
  impHead.y = static_cast<int32_t>(kHeadY);
  taddoHead.SetTextureByName("ZGCTaddoHeadIcon");
  taddoHead.x = static_cast<int32_t>(kTaddoHeadX);
  taddoHead.y = static_cast<int32_t>(kHeadY);
}

ZombieGuidanceCounselorHud::~ZombieGuidanceCounselorHud() = default;

// A negative pulse means at rest. From 0 the sine swells the number, for instance to kScale +
// kPulseScale at a pulse of pi/2.
float ZombieGuidanceCounselorHud::ScaleFor(float pulse) {
  return pulse < 0.0f ? kScale : kScale + kPulseScale * std::sin(pulse);
}

void ZombieGuidanceCounselorHud::LateUpdate() {
  // The win takes the light away; a late frame finds none and shows what it had.
  if (FindLightScript() != nullptr) {
    const int32_t lost = AskLightCount(nullptr, zgc::kLightGetLost);
    // A changed count restarts its pulse at 0, even when one is still running. The shown value is
    // updated after the comparison, so each change triggers it once.
    if (lost != lostShown) lostPulse = 0.0f;
    lostShown = lost;
    const int32_t saved = AskLightCount(nullptr, zgc::kLightGetSaved);
    if (saved != savedShown) savedPulse = 0.0f;
    savedShown = saved;
  }
  const float step = GatorNode::GetClock().GetStep() * kPulseRate;
  for (float* pulse : {&savedPulse, &lostPulse}) {
    if (*pulse < 0.0f) continue;
    *pulse += step;
    // Back to the resting value, which the check above skips until the count changes again.
    if (*pulse > kPulseEnd) *pulse = -1.0f;
  }
}

void ZombieGuidanceCounselorHud::DrawCount(int32_t count, float pulse, float x) {
  if (font == nullptr) return;
  // The longest 32-bit value, with its sign, takes 11 characters and the terminator, so 16 is
  // enough.
  char text[16];
  std::snprintf(text, sizeof text, "%i", count);
  const float scale = ScaleFor(pulse);
  font->SetScale(scale, scale);
  font->DrawTextNarrow(x, kCountY, kColour, text, 0, 0.0f);
}

void ZombieGuidanceCounselorHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  // Nothing is drawn during a screen fade, but LateUpdate does not check for it and goes on
  // counting and pulsing.
  if (hud != nullptr && hud->fadeActive) return;
  taddoHead.Draw();
  DrawCount(savedShown, savedPulse, kSavedX);
  impHead.Draw();
  DrawCount(lostShown, lostPulse, kLostX);
  // Others draw with the same font.
  if (font != nullptr) font->SetScale(1.0f, 1.0f);
}

DoorExitZGCMain::DoorExitZGCMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("doorAreaExit_open");
}
