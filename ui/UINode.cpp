/*
 * Moves HUD widgets on and off the screen and supplies the drawing helpers they share.
 * SetFlyInOffset derives a constant outward acceleration from the offset and the zoom-on time;
 * FlyOn launches the widget against it, and LateUpdate integrates position and velocity, with the
 * sign of remainingTime choosing the phase. The rest point is the origin, so a position's length
 * is its distance from rest. The free functions at the end read the layout and draw flat quads
 * through the renderer.
 */
#include "ui/UINode.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/FontManager.h"
#include "core/Globals.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/GpuTypes.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"

namespace {

// Program-wide.
std::string& SharedFontName() {
  // Created on first use, so it is ready even for a caller that runs during static initialisation.
  static std::string name = "counters";
  return name;
}

float Length(const Vector3& v) { return std::sqrt(v.LengthSquared()); }

// Without a HUD the answer is false, so widgets then move as if it were visible.
bool HudHidden() {
  const HUDUI* hud = HUDUI::Get();
  return hud != nullptr && hud->TestFlags(TorvaSceneNode::kFlagHidden);
}

bool PauseOpen() {
  const HUDUI* hud = HUDUI::Get();
  return hud != nullptr && hud->pauseOpen;
}

float RealTimeStep() {
  const GameUI* ui = GameUI::Get();
  return ui != nullptr ? ui->frameStep : 0.0f;
}

float GameClockStep() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->step : 0.0f;
}

const Critter* Hero() {
  const CritterManager* critters = GetCritterManager();
  return critters != nullptr ? critters->GetHero() : nullptr;
}

// The vertex of the orthographic technique: position, colour, two texture coordinates.
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
};
static_assert(sizeof(ScreenVertex) == 28, "the orthographic technique reads 28-byte vertices");

}  // namespace

UINode::UINode() : TorvaSceneNode(kKindInterface) {
  // Loaded with the first widget rather than mid-frame.
  GetSharedFont();
  displayTime = GetGlobals().uiOnscreenTime;
  remainingTime = -1.0f;
  SetFlyInOffset(kDefaultOffset);
}

UINode::~UINode() = default;

void UINode::SetFlyInOffset(const Vector3& offset) {
  offset_ = offset;
  SetPosition(offset);
  const float t = GetGlobals().uiZoomonTime;
  const float distance = Length(offset);
  if (distance > 0.0f && t > 0.0f) {
    // Distance = a * t * t / 2, solved for a. For 225 units and a time of 0.5 s this gives 1800;
    // FlyOn then launches at 900 units a second, which this acceleration brings to a stop after
    // exactly 225 units.
    const float magnitude = distance / (0.5f * t * t);
    acceleration_ = offset * (magnitude / distance);
  } else {
    // Zero distance or time would mean dividing by zero above.
    acceleration_ = Vector3{};
  }
}

float UINode::FlyOn() {
  if (HudHidden()) return displayTime;
  if (hideWhenOffScreen) SetFlags(kFlagHidden, false, true);
  // Has to be tested before remainingTime is overwritten below. A widget already on the screen
  // just has its time renewed, without sound or new launch.
  if (remainingTime < 0.0f) {
    PlaySound("intflyon", 0, nullptr, false, 0.0f, 0.0f);
    velocity_ = -acceleration_ * GetGlobals().uiZoomonTime;
  }
  remainingTime = displayTime;
  return displayTime;
}

void UINode::LateUpdate() {
  if (HudHidden()) return;
  const float dt = RealTimeStep();
  const bool paused = PauseOpen();
  // While paused the countdown is skipped and the time refreshed each frame. This also turns round
  // a widget that was flying off, since its 0 becomes positive again.
  if (paused) {
    if (remainingTime < 0.0f) {
      FlyOn();
    } else {
      remainingTime = kPauseHoldSeconds;
    }
  }

  if (remainingTime > 0.0f) {
    if (!paused) {
      remainingTime -= dt;
      if (remainingTime <= 0.0f) {
        // The subtraction usually passes zero: 0.010 - 0.016 is -0.006, which would read as
        // off-screen. Exactly 0 is what starts the fly-off.
        remainingTime = 0.0f;
        PlaySound("intflyoff", 0, nullptr, false, 0.0f, 0.0f);
        // A small push towards the screen before the acceleration carries it out.
        velocity_ = -acceleration_ * kPauseHoldSeconds;
        // The fly-off motion starts with the next update, and the hero checks at the end are
        // skipped for this frame.
        return;
      }
    }
    const Vector3 p = *GetPosition();
    const float distance = Length(p);
    // A widget at the rest point is left there; otherwise the acceleration would go on building up
    // velocity and carry it away.
    if (distance >= 1e-9f) {
      Vector3 next = p + velocity_ * dt;
      velocity_ += acceleration_ * dt;
      // A step that moves it away from the rest point, or carries it across, ends at
      // the rest point: it never shows past it.
      if (Length(next) > distance || next.Dot(p) <= 0.0f) next = Vector3{};
      SetPosition(next);
    }
  }

  if (remainingTime == 0.0f) {
    const float s = GameClockStep();
    Vector3 next = *GetPosition() + velocity_ * s;
    velocity_ += acceleration_ * s;
    // Once past its offset distance the widget is parked exactly there with no velocity, so
    // rounding does not build up over repeated flights.
    if (Length(next) > Length(offset_)) {
      next = offset_;
      velocity_ = Vector3{};
      remainingTime = -1.0f;
      if (hideWhenOffScreen) SetFlags(kFlagHidden, true, true);
    }
    SetPosition(next);
  }

  const Critter* hero = Hero();
  // With a dead hero the time is cut to 0 after the motion above, so the widget leaves from the
  // next update on, without the sound and the push of a normal fly-off.
  if (hero != nullptr && hero->health <= 0) remainingTime = 0.0f;

  const uint32_t opacity = followHeroOpacity && hero != nullptr ? hero->GetParamInt(0) : 255u;
  SetParamInt(0, static_cast<int32_t>(opacity), true);
}

void UINode::Render(const Matrix4&) {}

void UINode::DrawNumber(int32_t value, float x, float y, float scale, uint32_t colour, uint32_t alignment) {
  BitmapFont* font = GetSharedFont();
  if (font == nullptr) return;
  // The longest value, -2147483648, needs 11 characters and the terminator, so 16 are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  font->SetScale(scale, scale);
  font->DrawTextNarrow(x, y, colour, text, alignment, 0.0f);
}

BitmapFont* UINode::GetSharedFont() { return FontManager::Get().GetFont(SharedFontName()); }
void UINode::SetSharedFontName(std::string_view name) { SharedFontName() = name; }

void UIMain::Activate() {
  // A null node, or one that is not a UINode, gives null here and nothing happens.
  if (auto* widget = dynamic_cast<UINode*>(GetNode())) widget->FlyOn();
}

UiLayout GetUiLayout() {
  UiLayout layout;
  if (const TorvaRenderer* renderer = GetRenderer()) {
    layout.width = static_cast<float>(renderer->GetDefaultWidth());
    layout.height = static_cast<float>(renderer->GetDefaultHeight());
    layout.safeLeft = static_cast<float>(renderer->GetSafeLeft());
    layout.safeTop = static_cast<float>(renderer->GetSafeTop());
    layout.safeWidth = static_cast<float>(renderer->GetSafeWidth());
    layout.safeHeight = static_cast<float>(renderer->GetSafeHeight());
    return layout;
  }
  // Both sizes are cut to whole units before the margins are halved: 1900 by 1069, leaving 10 at
  // the left and 5 at the top.
  const int safeWidth = static_cast<int>(layout.width * 0.99f);
  const int safeHeight = static_cast<int>(layout.height * 0.99f);
  layout.safeWidth = static_cast<float>(safeWidth);
  layout.safeHeight = static_cast<float>(safeHeight);
  layout.safeLeft = static_cast<float>((1920 - safeWidth) / 2);
  layout.safeTop = static_cast<float>((1080 - safeHeight) / 2);
  return layout;
}

void DrawScreenQuad(const ScreenQuadCorner (&corners)[4]) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  // Corners 0 and 2 appear twice because they form the diagonal shared by both triangles; the
  // corners must therefore run round the outline in order.
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  ScreenVertex vertices[6];
  for (int i = 0; i < 6; ++i) {
    const ScreenQuadCorner& c = corners[kOrder[i]];
    // The corner's z and w are not carried over, as the vertex has no place for them, and the
    // second texture coordinates stay 0.
    vertices[i].x = std::trunc(c.x);
    vertices[i].y = std::trunc(c.y);
    vertices[i].colour = c.colour;
    vertices[i].u = c.u;
    vertices[i].v = c.v;
  }
  context->SelectTechnique(kTechniqueOrthographic);
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, vertices, sizeof(ScreenVertex));
}

void DrawScreenRectangle(float x, float y, float width, float height, uint32_t colour) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  // DrawScreenQuad sets only the technique, so shader, texture and blending have to be in place
  // before it is called. They are not restored afterwards.
  context->SelectBasicPixelShader();
  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const ScreenQuadCorner corners[4] = {{x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                       {x + width, y, 0.0f, 1.0f, colour, 1.0f, 0.0f},
                                       {x + width, y + height, 0.0f, 1.0f, colour, 1.0f, 1.0f},
                                       {x, y + height, 0.0f, 1.0f, colour, 0.0f, 1.0f}};
  DrawScreenQuad(corners);
}

void PlayFrontButton() { PlaySound("frontbutton", 0, nullptr, false, 0.0f, 0.0f); }
