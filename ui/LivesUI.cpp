/*
 * Shows the hero's lives as a number beside a heart model. The count is read from the hero at
 * construction and afterwards changes through messages to LivesUIMain: a set replaces it, an
 * arriving icon adds one. Collecting a life only launches the icon, so the number waits for it to
 * land.
 */
#include "ui/LivesUI.h"

#include <numbers>

#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("lives", LivesUI);

LivesUI::LivesUI() {
  SetFlyInOffset(Vector3(450.0f, 0.0f, 0.0f));
  heartIcon = SpawnRestingIcon("UIHeartIcon", "extralife_base", "extralife_idle", kHeartSpot, this);
  if (const Taddo* hero = FindHeroTaddo()) count = hero->fields.lives;
  AttachScript(new LivesUIMain(this));
}

LivesUI::~LivesUI() = default;

void LivesUI::LateUpdate() {
  UINode::LateUpdate();
  StepBounce(bouncePhase, std::numbers::pi_v<float>, std::numbers::pi_v<float>, UiStep());
}

void LivesUI::Render(const Matrix4& /*world*/) {
  if (remainingTime < 0.0f) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  const uint32_t opacity = GetParamInt(0);
  // The icon is looked up again before use, since the stored pointer alone does not tell whether
  // it is still there.
  if (Critter* heart = LiveIcon(*this, heartIcon)) {
    heart->SetParamInt(0, static_cast<int32_t>(opacity), true);
    // Turns the widget's screen offset into model space at a hundredth with the sign flipped. The
    // fly-in offset of 450 puts the heart at x -6.2, and at rest it stands at -1.7.
    DrawHudModel(heart, Vector3(at.x * -0.01f - 1.7f, at.y * -0.01f - 0.55f, kIconDepth));
  }
  DrawNumber(count, screen.safeLeft + screen.safeWidth + at.x - 96.0f, screen.safeTop + at.y + 711.0f, 1.0f,
             (opacity << 24) | 0x00FFFFFFu, 6);
}

LivesUIMain::LivesUIMain(TorvaSceneNode* node) : UIMain(node) { EnableUpdate(); }

LivesUI* LivesUIMain::GetWidget() const { return dynamic_cast<LivesUI*>(GetNode()); }

void LivesUIMain::OnAnimationFinished() {
  // Takes the heart back to idling after the bump started by an arrival.
  if (LivesUI* widget = GetWidget()) PlayClip(LiveIcon(*widget, widget->heartIcon), "extralife_idle", true);
}

void LivesUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  LivesUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageCollected:
      if (argument.PointsTo<Vector3>()) {
        SpawnFlyingIcon("UIHeart", "extraLife_base", ProjectToHud(*argument.As<const Vector3>()), this);
        widget->FlyOn();
      }
      break;
    case kMessageIconArrived: {
      widget->FlyOn();
      Critter* heart = LiveIcon(*widget, widget->heartIcon);
      // If the heart is gone, the effect plays at its resting spot instead.
      AddArrivalEffect(widget, "interface_getextralife", heart != nullptr ? *heart->GetPosition() : kHeartSpot, 1.0f);
      ++widget->count;
      PlayClip(heart, "extraLife_bump", false);
      widget->bouncePhase = 0.0f;
      break;
    }
    case kMessageSetCount:
      // Replaces the number without flying the widget on.
      widget->count = argument.AsInt32();
      break;
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
