#pragma once

// What the HUD's counters share: the HUD-space spots of their icons, the small
// 3D icons that fly from a collected pickup's screen spot to a counter, the
// icons resting beside a counter, and the drawing and asset helpers they all
// use. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "render/assets/TextureAsset.h"
#include "render/models/ModelCache.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class AnimationClip;
class GatorNode;

namespace counter_icons {

// Messages between counters and their icons.
constexpr int32_t kMessageEffectNode = 20;  // health: the shared dust mote; beads: the kind
constexpr int32_t kMessageCollected = 21;
constexpr int32_t kMessageDamage = 22;
constexpr int32_t kMessageFly = 23;
// Not CritterMain::kMessageArrived (1), which the icon scripts would see first.
constexpr int32_t kMessageIconArrived = 24;
constexpr int32_t kMessageSetCount = 25;
constexpr int32_t kMessageRefill = 26;
constexpr int32_t kMessageNewBag = 27;
constexpr int32_t kMessageStepBeads = 28;

// The depth of every icon spot in the HUD scene.
constexpr float kIconDepth = -5.75f;
// Health icons and the arrival effect of health and skulls.
const Vector3 kHealthSpot(1.7f, 1.12f, kIconDepth);
const Vector3 kHeartSpot(-1.7f, -0.55f, kIconDepth);
const Vector3 kPageSpot(-1.7f, -0.02f, kIconDepth);
const Vector3 kClusterSpot(-1.7f, 0.365f, kIconDepth);
const Vector3 kBonusBagSpot(1.3f, 0.937f, kIconDepth);

// The bead wheel's spot for that many bead bars.
Vector3 BeadSpot(int32_t beadBars);

// The HUD and the UI clock, each of which may be absent.
// The real-time step of the level's GameUI (0 without one).
float UiStep();
// The script of the current HUD's widget; null without a HUD, widget or script.
TorvaScript* FindWidgetScript(std::string_view name);
// Shows the current HUD's widget; nothing without it.
void FlyOnWidget(std::string_view name);

// A world point seen by the current camera, placed in the HUD scene; the point
// itself when there is no camera or HUD.
Vector3 ProjectToHud(const Vector3& world);

// A flying icon: a critter of the type (its script is "<type>Main") spawned with
// the model at the HUD spot, its scripts popped to the base, put under the HUD
// scene root and told to fly to `notify` (message 23). Null when none was made.
Critter* SpawnFlyingIcon(const std::string& type, const std::string& modelName, const Vector3& hudSpot,
                         TorvaScript* notify);
// The flying dust bag: a plain model node of "dustBag_base" with a UIClusterMain
// script, under the HUD scene root, told to fly to `notify`.
TorvaSceneNode* SpawnClusterIcon(const Vector3& hudSpot, TorvaScript* notify);
// A resting icon of a counter: a critter of the type with the model and its idle
// clip, made a hidden child of the widget, which draws it.
Critter* SpawnRestingIcon(const std::string& type, const std::string& modelName, const std::string& idleClip,
                          const Vector3& hudSpot, TorvaSceneNode* widget);

// The child while it is a live child of the parent, else null. A counter's resting
// icons are critters: a zone unload may take them before the HUD goes.
Critter* LiveIcon(const TorvaSceneNode& parent, Critter* child);

// Assets by name; empty handles when there is no cache or no such asset. Textures
// are the HUD's own, kept by the cache across levels.
ModelHandle FindModel(std::string_view name);
AssetHandle<AnimationClip> FindClip(std::string_view name);
TextureHandle FindTexture(std::string_view name);
// Plays the clip on a model node; nothing when either is missing.
void PlayClip(TorvaSceneNode* node, std::string_view clipName, bool loop);

// A one-shot effect under the parent at the local spot and scale, removed when done.
TorvaSceneNode* AddArrivalEffect(TorvaSceneNode* parent, std::string_view effect, const Vector3& at, float scale);
// An effect made hidden and not started, under the HUD scene root when there is one.
TorvaSceneNode* CreateHiddenEffect(std::string_view nodeName, std::string_view effect);

// Draws the texture as an axis-aligned quad of the screen, with u and v from 0 to
// the given ends, in the ARGB colour (the caller sets the blend states).
void DrawTexturedQuad(const TextureHandle& texture, float left, float top, float width, float height, float uEnd,
                      float vEnd, uint32_t argb);
// White in ARGB at the alpha, from 0 to 255 (clamped).
uint32_t WhiteWithAlpha(float alpha);
// Draws a model node at a spot of the HUD scene through the HUD camera.
void DrawHudModel(TorvaSceneNode* node, const Vector3& hudSpot);

// Counts a bounce phase towards its end at the rate; past the end it is -1.
void StepBounce(float& phase, float rate, float end, float dt);
// A counter number's scale at a bounce phase: it swells over the first half-turn.
float NumberBounceScale(float phase);

}  // namespace counter_icons

// The flight of every flying icon: from where it was made to its target over
// UI_ZOOMON_TIME on the UI clock, in a straight line; on arrival the counter
// that sent message 23 gets message 24 and the icon goes.
class UIIconMain : public CritterMain {
 public:
  explicit UIIconMain(TorvaSceneNode* node);
  ~UIIconMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  virtual Vector3 GetTarget() const = 0;
  // What the arrival tells the counter.
  virtual int32_t GetArrivalValue() const { return 1; }

  Vector3 start;
  float duration = 0.0f;
  float elapsed = 0.0f;
  ScriptRef notify;
};

class UIHealthMain : public UIIconMain {
 public:
  explicit UIHealthMain(TorvaSceneNode* node) : UIIconMain(node) {}
  Vector3 GetTarget() const override { return counter_icons::kHealthSpot; }
};

class UIBeadMain : public UIIconMain {
 public:
  explicit UIBeadMain(TorvaSceneNode* node) : UIIconMain(node) {}
  // Message 28 gives the bead's value.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  Vector3 GetTarget() const override;
  int32_t GetArrivalValue() const override { return value; }
  int32_t value = 1;
};

class UIHeartMain : public UIIconMain {
 public:
  explicit UIHeartMain(TorvaSceneNode* node) : UIIconMain(node) {}
  Vector3 GetTarget() const override { return counter_icons::kHeartSpot; }
};

class UIPageMain : public UIIconMain {
 public:
  explicit UIPageMain(TorvaSceneNode* node) : UIIconMain(node) {}
  Vector3 GetTarget() const override { return counter_icons::kPageSpot; }
};

// The flying dust bag: a plain model node rather than a critter.
class UIClusterMain : public TorvaScript {
 public:
  explicit UIClusterMain(TorvaSceneNode* node);
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  Vector3 start;
  float duration = 0.0f;
  float elapsed = 0.0f;
  ScriptRef notify;
};

// The bag that 100 dust clusters buy: it shows off at the clusters counter, then,
// once the health counter has refilled (message 27), flies to the health bags
// and gives them a new bag.
class UIBonusBagMain : public CritterMain {
 public:
  explicit UIBonusBagMain(TorvaSceneNode* node);
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  Vector3 start;
  float duration = 0.0f;
  float elapsed = 0.0f;
  bool clipDone = false;
  bool refilled = false;
  bool flying = false;
  ScriptRef notify;
};

// The icons resting beside a counter restart their idle clip, once, each time it ends.
class UIRestingIconMain : public CritterMain {
 public:
  UIRestingIconMain(TorvaSceneNode* node, const char* idleClip);
  void OnAnimationFinished() override;

 private:
  const char* idleClip_;
};

class UIBagIconMain : public UIRestingIconMain {
 public:
  explicit UIBagIconMain(TorvaSceneNode* node) : UIRestingIconMain(node, "dustBag_idle") {}
};
class UIBoxIconMain : public UIRestingIconMain {
 public:
  explicit UIBoxIconMain(TorvaSceneNode* node) : UIRestingIconMain(node, "interfaceMysteryBox_idle") {}
};
class UIHeartIconMain : public UIRestingIconMain {
 public:
  explicit UIHeartIconMain(TorvaSceneNode* node) : UIRestingIconMain(node, "extraLife_idle") {}
};
class UIPageIconMain : public UIRestingIconMain {
 public:
  explicit UIPageIconMain(TorvaSceneNode* node) : UIRestingIconMain(node, "interfacecharmpage_idle") {}
};

// A flying health icon's node: it draws the health counter's shared dust mote
// (asked for with message 20 when it is made) instead of a model.
class UIHealth : public Critter {
 public:
  UIHealth();
  void Render(const Matrix4& world) override;

  TorvaSceneNode* mote = nullptr;
};
