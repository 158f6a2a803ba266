#pragma once

// The base of the HUD and its widgets: a scene node of kind 3 that slides in from
// an off-screen offset, stays for a display time and slides out again, plus the two
// drawing helpers every widget shares (screen quads and numbers).
//
// Motion runs on two clocks: a widget flies on with GameUI's real-time step (so it
// still arrives while the game is paused) and flies off with the game clock's step
// (so it stays put while paused). Its remaining time doubles as its state:
//   below 0 (-1)  off-screen and at rest;
//   exactly 0     flying off;
//   above 0       shown or flying on.
// Widgets live under the HUD node, outside the main scene: the HUD runs their late
// updates and draws them (see HUDUI).

#include <cstdint>
#include <string_view>

#include "foundation/math/Vector3.h"
#include "scene/TorvaScript.h"
#include "scene/TorvaSceneNode.h"

// Opaque white, the colour of most interface text.
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The menus' button click ("frontbutton").
void PlayFrontButton();

class BitmapFont;

class UINode : public TorvaSceneNode {
 public:
  // Where a widget waits off-screen until it is first shown.
  static constexpr Vector3 kDefaultOffset{0.0f, -225.0f, 0.0f};
  // A widget held on-screen by the pause leaves this long after it closes.
  static constexpr float kPauseHoldSeconds = 0.1f;

  UINode();
  ~UINode() override;

  // Moves the widget's off-screen place (and the widget there) and works out the
  // acceleration that brings it to rest at the origin after UI_ZOOMON_TIME.
  void SetFlyInOffset(const Vector3& offset);
  // Shows the widget for its display time; nothing while the HUD is hidden. From
  // off-screen it plays "intflyon" and launches towards the screen; a widget on its
  // way out keeps its velocity. Returns the display time.
  float FlyOn();
  // The fly-on and fly-off motion; widgets that replace it call it first.
  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // Draws the value ("%d") with the shared font at (x, y), with BitmapFont's
  // alignment flags and no wrap width.
  static void DrawNumber(int32_t value, float x, float y, float scale, uint32_t colour, uint32_t alignment);
  // The shared font of the widgets' numbers: "counters" until the credits name their
  // own for the rest of the run. Asked of the font manager by name each time, so a
  // font manager emptied at an engine shutdown leaves nothing dangling.
  static BitmapFont* GetSharedFont();
  static void SetSharedFontName(std::string_view name);

  bool IsOffScreen() const { return remainingTime < 0.0f; }
  bool IsFlyingOff() const { return remainingTime == 0.0f; }
  const Vector3& GetFlyInOffset() const { return offset_; }
  const Vector3& GetVelocity() const { return velocity_; }
  const Vector3& GetAcceleration() const { return acceleration_; }

  // Seconds a shown widget stays before it flies off (UI_ONSCREEN_TIME).
  float displayTime = 0.0f;
  // The state, see above.
  float remainingTime = -1.0f;
  // While set, the widget's opacity follows the hero's (his fade-out and fade-in).
  bool followHeroOpacity = false;
  // While set, the widget and its subtree carry the hidden flag whenever it is
  // off-screen.
  bool hideWhenOffScreen = false;

 private:
  Vector3 offset_;
  Vector3 velocity_;
  Vector3 acceleration_;
};

// The script base of the counter widgets: activating it shows the widget.
class UIMain : public TorvaScript {
 public:
  explicit UIMain(TorvaSceneNode* node) : TorvaScript(node) {}
  bool IsActivatable() override { return false; }
  void Activate() override;
};

// The 1920 x 1080 layout space the interface draws in, with its title-safe area:
// the renderer's, or without one the same space with a 99% safe area.
struct UiLayout {
  float width = 1920.0f;
  float height = 1080.0f;
  float safeLeft = 0.0f;
  float safeTop = 0.0f;
  float safeWidth = 1920.0f;
  float safeHeight = 1080.0f;
};
UiLayout GetUiLayout();

// One corner of a screen quad, in 1920 x 1080 layout units: x, y, z, w (callers pass
// 0 and 1), the packed ARGB colour and the texture coordinates. Seven 32-bit values.
struct ScreenQuadCorner {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(ScreenQuadCorner) == 28, "a screen quad corner is seven 32-bit values");

// Draws the four corners as one triangle list (0, 1, 2 then 2, 3, 0) through the 2D
// orthographic path, x and y truncated to whole units. The caller sets the texture,
// the blend states and the pixel shader first.
void DrawScreenQuad(const ScreenQuadCorner (&corners)[4]);
// A filled rectangle of one colour with the default texture and alpha blending; the
// flashes, bars and darkenings of the HUD.
void DrawScreenRectangle(float x, float y, float width, float height, uint32_t colour);
