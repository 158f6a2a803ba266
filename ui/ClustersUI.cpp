/*
 * Counts dust clusters beside a bag icon and trades each full bag's worth for a bonus bag. Arrival
 * messages only raise pendingArrivals; LateUpdate takes them one by one, each starting a bounce
 * that adds to count part of the way through. The script's Update watches that count, and when it
 * is high enough launches the bag, sends a refill to the health widget and hides the counter. The
 * bag's own message brings the counter back.
 */
#include "ui/ClustersUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("clusters", ClustersUI);

namespace {

// The bounce of one arrival ends here; the count rises half-way up.
constexpr float kBounceEnd = 5.4977875f;

}  // namespace

ClustersUI::ClustersUI() {
  SetFlyInOffset(Vector3(360.0f, 0.0f, 0.0f));
  if (const Taddo* hero = FindHeroTaddo()) count = hero->fields.clusters;
  icon = SpawnRestingIcon("UIBagIcon", "dustbag_base", "dustbag_idle", kClusterSpot, this);
  clusterEffect = CreateHiddenEffect("UI dustcluster", "dustcluster");
  AttachScript(new ClustersUIMain(this));
}

ClustersUI::~ClustersUI() = default;

void ClustersUI::LateUpdate() {
  UINode::LateUpdate();
  const float dt = UiStep();
  // The ready flag returns at phase pi / 2, about an eighth of a second into a bounce, so a queued
  // arrival can restart the bounce before the last one has ended, but not before it was counted.
  if (ready && pendingArrivals > 0) {
    // One arrival at a time: its bounce counts it.
    --pendingArrivals;
    bouncePhase = 0.0f;
    ready = false;
    Critter* bag = LiveIcon(*this, icon);
    AddArrivalEffect(bag, "interface_getBag", Vector3(), 2.0f);
    PlayClip(bag, "dustbag_bump", false);
    return;
  }
  if (bouncePhase >= 0.0f) {
    bouncePhase += 4.0f * std::numbers::pi_v<float> * dt;
    // Testing ready as well makes each bounce count once, though the phase stays above pi / 2 for
    // many frames.
    if (!ready && bouncePhase >= std::numbers::pi_v<float> * 0.5f) {
      ++count;
      ready = true;
    }
    if (bouncePhase > kBounceEnd) bouncePhase = -1.0f;
  }
  const bool bouncing = bouncePhase >= 0.0f;
  numberScale = NumberBounceScale(bouncePhase);
  // The icon follows the number a quarter turn later: it starts at phase pi / 2, is largest at pi
  // with 1.5, and is back to 1 at 3 pi / 2. The clamp holds it there until the bounce ends.
  iconScale = bouncing && bouncePhase >= std::numbers::pi_v<float> * 0.5f ? 1.0f + 0.5f * std::sin(std::min(bouncePhase - std::numbers::pi_v<float> * 0.5f, std::numbers::pi_v<float>))
                                                    : 1.0f;
}

void ClustersUI::Render(const Matrix4& /*world*/) {
  if (remainingTime < 0.0f || TestFlags(kFlagHidden)) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  if (Critter* bag = LiveIcon(*this, icon)) {
    *bag->GetScale() = Vector3(iconScale, iconScale, iconScale);
    // The widget's pixel offset is scaled by -0.01 into model units, so the bag slides along with
    // the number: an offset of 360 puts it at -5.3 instead of -1.7.
    DrawHudModel(bag, Vector3(at.x * -0.01f - 1.7f, at.y * -0.01f + 0.365f, kIconDepth));
  }
  DrawNumber(count, screen.safeLeft + screen.safeWidth + at.x - 96.0f, screen.safeTop + at.y + 327.0f, numberScale,
             0xFFFFFFFFu, 6);
}

ClustersUIMain::ClustersUIMain(TorvaSceneNode* node) : UIMain(node) { EnableUpdate(); }

ClustersUI* ClustersUIMain::GetWidget() const { return dynamic_cast<ClustersUI*>(GetNode()); }

void ClustersUIMain::Update() {
  ClustersUI* widget = GetWidget();
  // A bag still on its way finishes its chain before the next hundred starts one.
  if (widget == nullptr || widget->count < ClustersUI::kClustersPerBag || bonusBag.Get() != nullptr) return;
  Critter* bag = SpawnFlyingIcon("UIBonusBag", "dustBag_base", kClusterSpot, this);
  bonusBag = ScriptRef(bag != nullptr ? bag->GetScript() : nullptr);
  FlyOnWidget("health");
  if (TorvaScript* health = FindWidgetScript("health")) Deliver(*health, this, kMessageRefill, MessageArgument());
  // Only one bag's worth is taken off, so the remainder stays on the counter.
  widget->count -= ClustersUI::kClustersPerBag;
  widget->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

void ClustersUIMain::OnAnimationFinished() {
  // The bump clip does not loop, so the bag is put back to its looping idle clip when it ends.
  if (ClustersUI* widget = GetWidget()) PlayClip(LiveIcon(*widget, widget->icon), "dustbag_idle", true);
}

void ClustersUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  ClustersUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageCollected:
      // An argument that is not a position is ignored, and the counter does not fly on.
      if (argument.PointsTo<Vector3>()) {
        SpawnClusterIcon(ProjectToHud(*argument.As<const Vector3>()), this);
        widget->FlyOn();
      }
      break;
    case kMessageIconArrived:
      ++widget->pendingArrivals;
      break;
    case kMessageSetCount:
      // Sets the count without a bounce; arrivals still pending are added on top of it later.
      widget->count = argument.AsInt32();
      widget->FlyOn();
      break;
    case kMessageRefill:
      if (TorvaScript* health = FindWidgetScript("health")) Deliver(*health, this, kMessageRefill, MessageArgument());
      widget->count -= ClustersUI::kClustersPerBag;
      break;
    case kMessageNewBag:
      // The same message has two meanings: from the bonus bag itself it says the bag has arrived,
      // while from another sender it is passed on to a bag still in flight.
      if (sender != nullptr && sender == bonusBag.Get()) {
        // The bag has arrived: the counter comes back in from its off-screen place.
        bonusBag = ScriptRef();
        widget->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        // Render treats a negative time as off screen, so the time and position are reset together
        // before FlyOn.
        widget->remainingTime = -1.0f;
        widget->SetPosition(widget->GetFlyInOffset());
        widget->FlyOn();
      } else if (TorvaScript* bag = bonusBag.Get()) {
        Deliver(*bag, this, kMessageNewBag, MessageArgument());
      }
      break;
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
