/*
 * Draws the hero's skull slots as a row near the right safe edge. LateUpdate copies the slot and
 * bead counts from the hero and steps the animations, and Render reads the results. SkullUIMain,
 * attached in the constructor, writes to the same fields when a message arrives, so a count set
 * that way holds until a LateUpdate finds a hero and works it out again.
 */
#include "ui/SkullUI.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "ui/CounterIcons.h"
#include "ui/HudWidgets.h"

using namespace counter_icons;

TORVA_REGISTER_HUD_WIDGET("skulls", SkullUI);

SkullUI::SkullUI() {
  empty = FindTexture("powerskullsmall00");
  full = FindTexture("powerskullsmall04");
  current = FindTexture("powerskull04");
  AttachScript(new SkullUIMain(this));
}

SkullUI::~SkullUI() = default;

void SkullUI::LateUpdate() {
  UINode::LateUpdate();
  const float dt = UiStep();
  const Taddo* hero = FindHeroTaddo();
  if (hero != nullptr) {
    skullSlots = hero->beadBars;
    const int32_t perSkull = GetGlobals().whammyBeads;
    // Part skulls are dropped: at 50 beads a skull, 120 beads make 2. A whammyBeads of 0 gives no
    // skulls instead of a division by zero.
    fullSkulls = perSkull > 0 ? hero->fields.beads / perSkull : 0;
  }
  StepBounce(bouncePhase, 10.0f, std::numbers::pi_v<float>, dt);
  if (growAlpha > 0.0f) {
    growAlpha = std::max(growAlpha - 0.75f * dt, 0.0f);
    growScale += 1.5f * dt;
  }
  if (hero != nullptr && fullSkulls >= 1 && hero->whammyReady && hero->whammyCastingAllowed &&
      hero->GetVehicle() == nullptr) {
    FlyOn();
  }
}

void SkullUI::Render(const Matrix4& /*world*/) {
  if (remainingTime < 0.0f) return;
  const UiLayout screen = GetUiLayout();
  const Vector3& at = *GetPosition();
  // The start is set back from the right edge by the row's length: 3 slots at position 0 begin 3 *
  // 53 + 28 + 20 = 207 left of it.
  float x = screen.safeLeft + screen.safeWidth + at.x - 20.0f - (static_cast<float>(skullSlots) * 53.0f + 28.0f);
  const float centreY = screen.safeTop + at.y + 84.0f;
  const uint32_t colour = (GetParamInt(0) << 24) | 0x00FFFFFFu;
  const int32_t slots = std::min(skullSlots, kMaxDrawnSlots);
  // Counts down along the row: 3 skulls in 5 slots draw as full, full, current, empty, empty.
  int32_t left = fullSkulls;
  for (int32_t slot = 0; slot < slots; ++slot) {
    const TextureHandle* texture = &empty;
    float width = 52.0f;
    float scale = 1.0f;
    if (left >= 2) {
      texture = &full;
    } else if (left == 1) {
      texture = &current;
      width = 79.0f;
      // A negative phase means no bounce. At half of pi the sine is 1, so the skull stands 256
      // high while its width stays 79.
      scale = bouncePhase >= 0.0f ? std::sin(bouncePhase) + 1.0f : 1.0f;
    }
    const float height = 128.0f * scale;
    DrawTexturedQuad(*texture, x, centreY - height * 0.5f, width, height, width / 128.0f, 1.0f, colour);
    if (slot == slots - 1 && growAlpha > 0.0f) {
      const float growWidth = 79.0f * growScale;
      const float growHeight = 128.0f * growScale;
      DrawTexturedQuad(current, x + width * 0.5f - growWidth * 0.5f, centreY - growHeight * 0.5f, growWidth,
                       growHeight, 79.0f / 128.0f, 1.0f, WhiteWithAlpha(growAlpha * 255.0f));
    }
    left = std::max(left - 1, 0);
    x += width - 1.0f;
  }
}

SkullUIMain::SkullUIMain(TorvaSceneNode* node) : UIMain(node) { EnableUpdate(); }

SkullUI* SkullUIMain::GetWidget() const { return dynamic_cast<SkullUI*>(GetNode()); }

void SkullUIMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  SkullUI* widget = GetWidget();
  if (widget == nullptr) return;
  switch (number) {
    case kMessageIconArrived:
      AddArrivalEffect(widget, "interface_gethealth",
                       Vector3(1.7f - static_cast<float>(widget->fullSkulls + 1) * 0.01f, 1.12f, kIconDepth), 2.0f);
      // Zero starts the bounce again from its beginning, even if one is running.
      widget->bouncePhase = 0.0f;
      break;
    case kMessageSetCount:
      widget->fullSkulls = argument.AsInt32();
      widget->FlyOn();
      break;
    default:
      UIMain::HandleMessage(sender, number, argument);
      break;
  }
}
