/*
 * Shows the hero's beads as a wheel that fills up, keeping its own displayedBeads apart from the
 * hero's real count so that the picture can catch up gradually. The script receives the messages:
 * arriving icons add their value at once, while a step message starts a timer that moves the shown
 * count by one each time. Render turns that count into a fraction of the current skull and crops
 * the full texture to it. The script also drives the widget's scale through bouncePhase.
 */
#include "ui/BeadsUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "objects/BeadName.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("beads", BeadsUI);

namespace {

// Whether the hero's whammy is ready to cast: the wheel glows charged.
bool WhammyCharged(const Taddo& hero) {
  return hero.whammyReady && hero.whammyCastingAllowed && hero.GetVehicle() == nullptr;
}

}  // namespace

BeadsUI::BeadsUI() {
  hideWhenOffScreen = true;
  SetFlags(kFlagHidden, true, true);
  meter = FindTexture("powerskullmeter");
  meterFull = FindTexture("powerskullmeterfull");
  beadsPerSkull = GetGlobals().whammyBeads;
  if (const Taddo* hero = FindHeroTaddo()) displayedBeads = hero->fields.beads;
  chargeEffect = CreateHiddenEffect("UI Bead Wheel charge effect", "interface_beadWheelCharged");
  AttachScript(new BeadsUIMain(this));
}

BeadsUI::~BeadsUI() = default;

void BeadsUI::LateUpdate() {
  UINode::LateUpdate();
  const Taddo* hero = FindHeroTaddo();
  const bool now = hero != nullptr && WhammyCharged(*hero);
  // A wheel that stops glowing lingers a moment before it flies off.
  if (charged && !now) remainingTime = 0.3f;
  charged = now;
}

// Drops the whole skulls and maps the rest onto the part of the texture the wheel fills, from
// 5/128 to 92/128 of its width. With 50 beads per skull, 120 beads are 2.4 skulls, so f is 0.4 and
// the result is 39.8/128, about 0.31. A skull size of zero or less would break the division and
// gives 0.
float BeadsUI::FullFraction() const {
  if (beadsPerSkull <= 0) return 0.0f;
  const float filled = static_cast<float>(displayedBeads) / static_cast<float>(beadsPerSkull);
  const float f = filled - std::floor(filled);
  return f == 0.0f ? 0.0f : f * 87.0f / 128.0f + 5.0f / 128.0f;
}

void BeadsUI::Render(const Matrix4& /*world*/) {
  const Taddo* hero = FindHeroTaddo();
  // The shown count is compared, not the hero's, so the wheel stays until its own steps have
  // reached the maximum.
  if (remainingTime < 0.0f || hero == nullptr || displayedBeads == hero->maxBeads) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  // Each bead bar pushes the wheel 53 pixels further left: with two bars the centre lies 184
  // pixels in from the safe right edge.
  const float centreX = screen.safeLeft + at.x + screen.safeWidth - (static_cast<float>(hero->beadBars) * 53.0f + 28.0f) - 50.0f;
  const float centreY = screen.safeTop + at.y + 85.0f;
  const float half = 64.0f * scale;
  const uint32_t colour = 0xFFFFFFFFu;
  DrawTexturedQuad(meter, centreX - half, centreY - half, 2.0f * half, 2.0f * half, 1.0f, 1.0f, colour);
  if (const float f = FullFraction(); f != 0.0f) {
    // Width and texture extent are cut by the same f, so the full picture is cropped from the
    // right and not squeezed.
    DrawTexturedQuad(meterFull, centreX - half, centreY - half, 2.0f * half * f, 2.0f * half, f, 1.0f, colour);
  }
}

BeadsUIMain::BeadsUIMain(TorvaSceneNode* node) : UIMain(node) { EnableUpdate(); }

BeadsUI* BeadsUIMain::GetWidget() const { return dynamic_cast<BeadsUI*>(GetNode()); }

void BeadsUIMain::Update() {
  StepBounce(bouncePhase, 4.0f * std::numbers::pi_v<float>, std::numbers::pi_v<float>, UiStep());
  // The scale peaks at 1.5 when the phase is pi / 2; a negative phase means the wheel is at rest.
  if (BeadsUI* widget = GetWidget()) widget->scale = bouncePhase >= 0.0f ? 1.0f + 0.5f * std::sin(bouncePhase) : 1.0f;
}

// Moves the shown count one bead up or down and posts the timer again only while a difference is
// left, so the chain ends by itself. Going from 12 to 15 takes three calls.
void BeadsUIMain::OnTimer(int32_t id) {
  BeadsUI* widget = GetWidget();
  const Taddo* hero = FindHeroTaddo();
  if (id != kStepTimer || widget == nullptr || hero == nullptr) return;
  const int32_t wanted = hero->fields.beads;
  if (widget->displayedBeads == wanted) return;
  widget->displayedBeads += widget->displayedBeads < wanted ? 1 : -1;
  if (widget->displayedBeads != wanted) PostTimedMessage(kStepTimer, kStepSeconds, false);
}

void BeadsUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BeadsUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageCollected: {
      auto* bead = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
      if (bead == nullptr) break;
      int32_t kind = 0;
      // The bead's script answers through the pointer; kind stays 0 for a bead that has no script.
      if (TorvaScript* beadScript = bead->GetScript()) Deliver(*beadScript, this, kMessageEffectNode, &kind);
      const std::string model = std::string(GetBeadName(kind)) + "_base";
      if (Critter* icon = SpawnFlyingIcon("UIBead", model, ProjectToHud(bead->GetWorldPosition()), this)) {
        if (TorvaScript* iconScript = icon->GetScript()) {
          Deliver(*iconScript, this, kMessageStepBeads, GetBeadValue(kind));
        }
      }
      widget->FlyOn();
      break;
    }
    case kMessageIconArrived: {
      widget->FlyOn();
      const Taddo* hero = FindHeroTaddo();
      // The timer may already have counted some of these beads, so the sum is capped at the hero's
      // count: 48 shown plus 5 arriving with 50 held gives 50. Without a hero the cap equals the
      // sum and has no effect.
      const int32_t most = hero != nullptr ? hero->fields.beads : widget->displayedBeads + argument.AsInt32();
      widget->displayedBeads = std::min(widget->displayedBeads + argument.AsInt32(), most);
      AddArrivalEffect(widget, "interface_getbead", BeadSpot(hero != nullptr ? hero->beadBars : 1), 1.0f);
      bouncePhase = 0.0f;
      break;
    }
    case kMessageSetCount:
      widget->displayedBeads = argument.AsInt32();
      // A count on a whole skull is the skulls' to show.
      if (widget->beadsPerSkull <= 0 || widget->displayedBeads % widget->beadsPerSkull != 0) widget->FlyOn();
      break;
    case kMessageStepBeads:
      // Cancelling first makes a repeated message restart the wait; otherwise two step chains
      // could run side by side.
      CancelTimedMessage(kStepTimer);
      PostTimedMessage(kStepTimer, kStepSeconds, false);
      break;
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
