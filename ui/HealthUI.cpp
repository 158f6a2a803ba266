/*
 * Counts the hero's health up or down on screen as a row of bags. HealthUIMain turns messages into
 * new values of targetHealth and the animation fields, LateUpdate moves displayedHealth towards
 * that target and runs the timers, and Render draws from the result. A refill spans both classes:
 * the message stores the requester and raises the target, the widget counts up, and Update answers
 * the requester once shown and target health are equal.
 */
#include "ui/HealthUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/Strings.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SoundManager.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("health", HealthUI);

namespace {

void Play(const char* sound) { PlaySound(sound, 0, nullptr, false, 0.0f, 0.0f); }

// The beats between two low-health warnings at that much health.
int32_t BeatsBetweenWarnings(int32_t health) {
  // The caller warns once its count exceeds this number, so at 4 units a warning comes on every
  // sixth beat and at 1 unit on every second.
  switch (health) {
    case 4:
      return 5;
    case 3:
      return 3;
    case 2:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

HealthUI::HealthUI() {
  for (int units = 0; units <= kUnitsPerBag; ++units) {
    bags[units] = FindTexture(FormatString("healthbag%02d", units));
    // There is no caution picture for 0 units; Render reads indexes 1 to 4 of this array.
    if (units > 0) cautionBags[units] = FindTexture(FormatString("healthBagCaution%02d", units));
  }
  smallEmpty = FindTexture("healthBagSmall00");
  smallFull = FindTexture("healthBagSmall04");
  if (const Taddo* hero = FindHeroTaddo()) {
    targetHealth = std::max(hero->health, 0);
    // Starting at the target keeps a new counter from counting up and chiming.
    displayedHealth = static_cast<float>(targetHealth);
    maxHealth = std::max(hero->maxHealth, 0);
  }
  dustMote = CreateHiddenEffect("dustMote", "dustMote");
  AttachScript(new HealthUIMain(this));
}

HealthUI::~HealthUI() = default;

void HealthUI::LateUpdate() {
  UINode::LateUpdate();
  const float dt = UiStep();
  StepBounce(bouncePhase, 10.0f, std::numbers::pi_v<float>, dt);
  cautionFlash = std::max(cautionFlash - dt, 0.0f);
  lowHealthTimer = std::max(lowHealthTimer - dt, 0.0f);
  StepLowHealth();
  StepDisplayedHealth(dt);
  if (growAlpha > 0.0f) {
    growAlpha = std::max(growAlpha - 0.75f * dt, 0.0f);
    growScale += 1.5f * dt;
  }
}

void HealthUI::StepLowHealth() {
  // The beat belongs to the last bag: above 4 units neither the count nor the timer is touched
  // here.
  if (displayedHealth > static_cast<float>(kUnitsPerBag)) return;
  if (displayedHealth > 0.0f && lowHealthTimer <= 0.0f) {
    // The count starts at 100, above any gap, so the first low beat warns at once.
    ++lowHealthBeats;
    const auto health = static_cast<int32_t>(std::ceil(displayedHealth));
    if (lowHealthBeats > BeatsBetweenWarnings(health)) {
      // Without a controllable hero the sound is left out, but the flash and the new count still
      // start.
      const Taddo* hero = FindHeroTaddo();
      if (hero != nullptr && hero->controlEnabled) Play("intlowheal");
      lowHealthBeats = 0;
      cautionFlash = 1.0f;
    }
    lowHealthTimer = 1.0f;
  }
  // Low health keeps the bags in view, the dead hero's empty bag too.
  FlyOn();
}

void HealthUI::StepDisplayedHealth(float dt) {
  const auto target = static_cast<float>(targetHealth);
  // Exact comparison works because the steps below are clamped to the target and so land on it
  // exactly.
  if (displayedHealth == target) {
    refilling = false;
    return;
  }
  const float before = displayedHealth;
  if (displayedHealth < target) {
    displayedHealth = std::min(displayedHealth + kStepPerSecond * dt, target);
    // A refill chimes once a bag, any other gain once a unit.
    const float unit = refilling ? static_cast<float>(kUnitsPerBag) : 1.0f;
    // Going from 5.9 to 6.1 crosses a whole unit and chimes for a normal gain, but in a refill
    // both lie in the second bag and it stays silent until 8.
    if (std::floor(displayedHealth / unit) != std::floor(before / unit)) Play("intgainheal");
  } else {
    displayedHealth = std::max(displayedHealth - kStepPerSecond * dt, target);
  }
  if (displayedHealth == target) refilling = false;
  if (displayedHealth != before) FlyOn();
}

void HealthUI::Render(const Matrix4& /*world*/) {
  if (remainingTime < 0.0f) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  float x = screen.safeLeft + at.x + 20.0f;
  const float centreY = screen.safeTop + at.y + 84.0f;
  const float opacity = static_cast<float>(GetParamInt(0));
  const int32_t bagCount = std::min(maxHealth / kUnitsPerBag, kMaxDrawnBags);
  // Parts of a unit are cut off: 3.7 draws as 3 units, though StepLowHealth counts it as 4.
  const auto shown = static_cast<int32_t>(displayedHealth);
  // A negative phase means no bounce. At a phase of half pi the scale is 2, so the big bag is 256
  // high instead of 128.
  const float bounceScale = bouncePhase >= 0.0f ? std::sin(bouncePhase) + 1.0f : 1.0f;
  // Units not yet given to a bag. With 6 of 12 health the first bag sees 6 and is small and full,
  // the second sees 2 and is big, the third sees 0 and is small and empty.
  int32_t left = shown;
  for (int32_t bag = 0; bag < bagCount; ++bag) {
    const TextureHandle* texture = &smallEmpty;
    float width = 40.0f;
    float scale = 1.0f;
    if (left >= kUnitsPerBag + 1) {
      texture = &smallFull;
    } else if (left >= 1 || (bag == 0 && shown <= 0)) {
      // With no health at all the first bag is the big empty one.
      const int32_t units = std::max(left, 0);
      texture = &bags[units];
      width = 60.0f;
      scale = bounceScale;
    }
    // Each quad is 2 units wider than its bag; the bounce stretches it upwards and downwards.
    const float quadWidth = width + 2.0f;
    const float height = 128.0f * scale;
    DrawTexturedQuad(*texture, x, centreY - height * 0.5f, quadWidth, height, quadWidth / 128.0f, 1.0f,
                     WhiteWithAlpha(opacity));
    // Only the first bag can still have all the shown units left, so the flash covers that one.
    if (shown >= 1 && shown <= kUnitsPerBag && shown == left) {
      DrawTexturedQuad(cautionBags[left], x, centreY - height * 0.5f, quadWidth, height, quadWidth / 128.0f, 1.0f,
                       WhiteWithAlpha(cautionFlash * 255.0f));
    }
    // The new bag's enlarged copy lies over the last drawn bag, centred on its 60-unit width. It
    // fades out in about 1.3 seconds, by when it is three times the size.
    if (bag == bagCount - 1 && growAlpha > 0.0f) {
      const float growWidth = 60.0f * growScale;
      const float growHeight = 128.0f * growScale;
      DrawTexturedQuad(bags[kUnitsPerBag], x + 30.0f - growWidth * 0.5f, centreY - growHeight * 0.5f, growWidth,
                       growHeight, 62.0f / 128.0f, 1.0f, WhiteWithAlpha(growAlpha * 255.0f));
    }
    left = std::max(left - kUnitsPerBag, 0);
    x += width + 1.0f;
  }
}

HealthUIMain::HealthUIMain(TorvaSceneNode* node) : UIMain(node) { EnableUpdate(); }

HealthUI* HealthUIMain::GetWidget() const { return dynamic_cast<HealthUI*>(GetNode()); }

void HealthUIMain::Update() {
  HealthUI* widget = GetWidget();
  if (widget == nullptr || !refillRequester.IsSet()) return;
  if (widget->displayedHealth != static_cast<float>(widget->targetHealth)) return;
  TorvaScript* requester = refillRequester.Get();
  // Cleared before the call, so the answer goes out once and a request made during the call is not
  // wiped.
  refillRequester = ScriptRef();
  if (requester != nullptr) Deliver(*requester, this, kMessageNewBag, MessageArgument());
}

void HealthUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  HealthUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageEffectNode:
      argument.Write<TorvaSceneNode*>(widget->dustMote);
      break;
    case kMessageCollected:
      if (argument.PointsTo<Vector3>()) {
        // Health does not rise yet; that happens when the flying icon reports its arrival.
        SpawnFlyingIcon("UIHealth", "", ProjectToHud(*argument.As<const Vector3>()), this);
        widget->FlyOn();
      }
      break;
    case kMessageDamage:
      // More damage than health leaves none, never less.
      widget->targetHealth = std::max(widget->targetHealth - argument.AsInt32(), 0);
      widget->FlyOn();
      break;
    case kMessageIconArrived: {
      const Taddo* hero = FindHeroTaddo();
      const int32_t most = hero != nullptr ? hero->maxHealth : widget->maxHealth;
      const int32_t next = widget->targetHealth + 1;
      // At full health the target stays, but the arrival effect and the bounce still play.
      if (next <= most) widget->targetHealth = next;
      AddArrivalEffect(widget, "interface_gethealth",
                       Vector3(1.7f - static_cast<float>(next) * 0.01f, 1.12f, kIconDepth), 2.0f);
      widget->bouncePhase = 0.0f;
      break;
    }
    case kMessageSetCount:
      widget->targetHealth = std::max(argument.AsInt32(), 0);
      // Setting both values makes the counter jump there without counting or chiming.
      widget->displayedHealth = static_cast<float>(widget->targetHealth);
      widget->FlyOn();
      break;
    case kMessageRefill:
      // If the health is already full, Update finds the two values equal and answers at its next
      // run.
      widget->targetHealth = widget->maxHealth;
      widget->refilling = true;
      refillRequester = ScriptRef(sender);
      break;
    case kMessageNewBag:
      widget->maxHealth += HealthUI::kUnitsPerBag;
      widget->targetHealth = widget->maxHealth;
      // The shown health jumps along with the maximum, so the new bag appears full while its
      // enlarged copy fades.
      widget->displayedHealth = static_cast<float>(widget->maxHealth);
      widget->growScale = 1.0f;
      widget->growAlpha = 1.0f;
      Play("intgetbag");
      widget->FlyOn();
      break;
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
