/*
 * Carries the icons of collected pickups across the HUD to their counters, and gives the counters
 * their lookup, effect and drawing helpers. A counter spawns an icon with its own script as the
 * one to notify; the fly message stores that script, Update moves the node along on the UI clock,
 * and on arrival the counter is told before the node is removed. The bonus bag has a longer path:
 * it waits for its clip and for the refill, then flies and reports to two widgets. Missing HUDs,
 * caches or widgets make the helpers return null, empty or zero results.
 */
#include "ui/CounterIcons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "foundation/math/Matrix4.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"
#include "ui/UINode.h"
#include "world/AnimationCache.h"

// Spawning builds a script's name from the critter type plus "Main", so renaming one of these
// classes also breaks the type strings passed to the spawn helpers.
TORVA_REGISTER_SCRIPT(UIHealthMain);
TORVA_REGISTER_SCRIPT(UIBeadMain);
TORVA_REGISTER_SCRIPT(UIHeartMain);
TORVA_REGISTER_SCRIPT(UIPageMain);
TORVA_REGISTER_SCRIPT(UIClusterMain);
TORVA_REGISTER_SCRIPT(UIBonusBagMain);
TORVA_REGISTER_SCRIPT(UIBagIconMain);
TORVA_REGISTER_SCRIPT(UIBoxIconMain);
TORVA_REGISTER_SCRIPT(UIHeartIconMain);
TORVA_REGISTER_SCRIPT(UIPageIconMain);
TORVA_REGISTER_NODE_TYPE(UIHealth);

namespace counter_icons {

namespace {

// The type name every HUD icon is spawned with.
constexpr char kIconTypeName[] = "ui";

// A negative setting counts as zero, which makes a flight arrive on its first step. Each icon
// reads this once, in its constructor, so a changed setting reaches later icons only.
float FlightTime() { return std::max(GetGlobals().uiZoomonTime, 0.0f); }

// Kills a critter (it leaves the registry) or destroys any other node.
void RemoveIcon(TorvaSceneNode* node) {
  // A node that is already dead is left alone, so removing an icon twice is harmless.
  if (node == nullptr || !node->IsAlive()) return;
  if (auto* critter = dynamic_cast<Critter*>(node)) {
    critter->Kill(false);
  } else {
    node->Destroy();
  }
}

// One step of a straight flight; true once it has arrived.
bool Fly(TorvaSceneNode& node, const Vector3& start, const Vector3& target, float duration, float& elapsed) {
  // The time is clamped to the duration so the icon lands on its target instead of overshooting.
  // With a duration of 0.5 and 0.48 elapsed, a step of 0.04 gives 0.52, which is cut back to 0.5,
  // and t becomes 1.
  elapsed += UiStep();
  bool arrived = false;
  if (elapsed >= duration) {
    elapsed = duration;
    arrived = true;
  }
  // A zero duration has also set elapsed to zero, so the division would be 0/0 and put the node at
  // a NaN position.
  const float t = duration > 0.0f ? elapsed / duration : 1.0f;
  node.SetPosition(start + (target - start) * t);
  return arrived;
}

}  // namespace

// Each further bead bar moves the spot 0.125 to the right: one bar gives x = -1.875, four give
// -1.5.
Vector3 BeadSpot(int32_t beadBars) { return {static_cast<float>(beadBars) * 0.125f - 2.0f, 1.0f, kIconDepth}; }

// With a step of 0, an icon that has a flight time left hangs where it is until a GameUI is back.
float UiStep() {
  GameUI* ui = GameUI::Get();
  return ui != nullptr ? ui->frameStep : 0.0f;
}

TorvaScript* FindWidgetScript(std::string_view name) {
  HUDUI* hud = HUDUI::Get();
  UINode* widget = hud != nullptr ? hud->FindUiWidget(name) : nullptr;
  return widget != nullptr ? widget->GetScript() : nullptr;
}

void FlyOnWidget(std::string_view name) {
  HUDUI* hud = HUDUI::Get();
  if (UINode* widget = hud != nullptr ? hud->FindUiWidget(name) : nullptr) widget->FlyOn();
}

// The point goes into the game camera's view space, then out through the inverse of the HUD's
// view. It ends up placed relative to the HUD camera as it was relative to the game camera, so an
// icon made there seems to leave the pickup itself.
Vector3 ProjectToHud(const Vector3& world) {
  HUDUI* hud = HUDUI::Get();
  const CameraManager* cameras = GetCameraManager();
  GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
  if (hud == nullptr || camera == nullptr) return world;
  Matrix4 view;
  camera->GetViewMatrix(view);
  return hud->GetInverseHudView().TransformPoint(view.TransformPoint(world));
}

Critter* SpawnFlyingIcon(const std::string& type, const std::string& modelName, const Vector3& hudSpot,
                         TorvaScript* notify) {
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return nullptr;
  // An empty model name is allowed, for icons whose node draws something other than a model, as
  // UIHealth does.
  const ModelHandle model = modelName.empty() ? ModelHandle() : FindModel(modelName);
  Critter* icon = GetCritterManagerInterface().SpawnCritter("", type, kIconTypeName, model, hudSpot,
                                                            Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.0f), 0);
  if (icon == nullptr) return nullptr;
  icon->PopScriptsToBase();
  hud->GetHudRoot()->AddChild(icon);
  icon->SetPosition(hudSpot);
  // This message is what sets the script's notify. An icon that never gets it still flies and
  // removes itself, but no counter hears of the arrival.
  if (TorvaScript* script = icon->GetScript()) TorvaScript::Deliver(*script, notify, kMessageFly, MessageArgument());
  return icon;
}

TorvaSceneNode* SpawnClusterIcon(const Vector3& hudSpot, TorvaScript* notify) {
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return nullptr;
  auto* icon = new GatorNode(FindModel("dustBag_base"));
  hud->GetHudRoot()->AddChild(icon);
  // The position must be set before the script is made: the UIClusterMain constructor copies it as
  // the start of the flight.
  icon->SetPosition(hudSpot);
  auto* script = new UIClusterMain(icon);
  icon->AttachScript(script);
  TorvaScript::Deliver(*script, notify, kMessageFly, MessageArgument());
  return icon;
}

Critter* SpawnRestingIcon(const std::string& type, const std::string& modelName, const std::string& idleClip,
                          const Vector3& hudSpot, TorvaSceneNode* widget) {
  Critter* icon = GetCritterManagerInterface().SpawnCritter("", type, kIconTypeName, FindModel(modelName), hudSpot,
                                                            Quaternion(), 0);
  if (icon == nullptr) return nullptr;
  if (widget != nullptr) widget->AddChild(icon);
  icon->SetPosition(hudSpot);
  icon->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  PlayClip(icon, idleClip, true);
  return icon;
}

// The parent is asked, not the child, because the stored pointer may belong to a critter that is
// already gone. Call this before each use of a kept icon pointer.
Critter* LiveIcon(const TorvaSceneNode& parent, Critter* child) {
  return parent.HasLiveChild(child) ? child : nullptr;
}

ModelHandle FindModel(std::string_view name) {
  ModelCache* models = GetModelCache();
  return models != nullptr ? models->Get(name) : ModelHandle();
}

AssetHandle<AnimationClip> FindClip(std::string_view name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

TextureHandle FindTexture(std::string_view name) {
  TextureCache* textures = GetTextureCache();
  // The HUD is made again at every level change; its pictures are kept, not read again.
  return textures != nullptr ? textures->GetKept(name) : TextureHandle();
}

void PlayClip(TorvaSceneNode* node, std::string_view clipName, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr) return;
  // A missing clip leaves the node's present animation as it is.
  if (AssetHandle<AnimationClip> clip = FindClip(clipName)) model->SetAnimation(clip, loop, false);
}

TorvaSceneNode* AddArrivalEffect(TorvaSceneNode* parent, std::string_view effect, const Vector3& at, float scale) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr || parent == nullptr) return nullptr;
  // The unique name lets several effects of the same kind run at once, as when pickups arrive
  // close together.
  FireFlyNode* node = particles->CreateEffect(particles->MakeUniqueName(effect), effect, true);
  if (node == nullptr) return nullptr;
  node->SetRemoveWhenDone(true);
  parent->AddChild(node);
  node->SetPosition(at);
  *node->GetScale() = Vector3(scale, scale, scale);
  // The scale was written straight through the pointer, so the world transform has to be marked
  // stale by hand.
  node->InvalidateWorldTransform();
  return node;
}

TorvaSceneNode* CreateHiddenEffect(std::string_view nodeName, std::string_view effect) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr) return nullptr;
  FireFlyNode* node = particles->CreateEffect(nodeName, effect, false);
  if (node == nullptr) return nullptr;
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  if (HUDUI* hud = HUDUI::Get()) hud->GetHudRoot()->AddChild(node);
  return node;
}

void DrawTexturedQuad(const TextureHandle& texture, float left, float top, float width, float height, float uEnd,
                      float vEnd, uint32_t argb) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectBasicPixelShader();
  context->SetTexture(0, texture);
  // These blend states are set for the caller and stay in force after the draw.
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const float right = left + width;
  const float bottom = top + height;
  // The corners run clockwise from the top left. A uEnd of 0.5 shows the left half of the texture
  // across the full width of the quad.
  const ScreenQuadCorner corners[4] = {{left, top, 0.0f, 1.0f, argb, 0.0f, 0.0f},
                                       {right, top, 0.0f, 1.0f, argb, uEnd, 0.0f},
                                       {right, bottom, 0.0f, 1.0f, argb, uEnd, vEnd},
                                       {left, bottom, 0.0f, 1.0f, argb, 0.0f, vEnd}};
  DrawScreenQuad(corners);
}

uint32_t WhiteWithAlpha(float alpha) {
  // Clamping comes before the cast because converting a negative float to an unsigned integer is
  // undefined. The fraction is dropped: 127.9 becomes 127, giving 0x7FFFFFFF.
  const auto a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  return (a << 24) | 0x00FFFFFFu;
}

void DrawHudModel(TorvaSceneNode* node, const Vector3& hudSpot) {
  HUDUI* hud = HUDUI::Get();
  if (node == nullptr || hud == nullptr) return;
  RenderContext* context = GetRenderContext();
  node->SetPosition(hudSpot);
  if (context == nullptr) return;
  // Through the HUD camera, as the HUD scene is drawn; the frame's camera comes back after.
  const Matrix4 view = context->viewMatrix;
  const Matrix4 projection = context->projectionMatrix;
  TorvaCamera& camera = hud->GetHudCamera();
  camera.GetViewMatrix(context->viewMatrix);
  context->projectionMatrix = camera.GetProjectionMatrix();
  Matrix4 world;
  // The local matrix is used as the world matrix, so no parent transform is applied and hudSpot is
  // taken directly in HUD space.
  node->GetLocalMatrix(world);
  node->Render(world);
  context->viewMatrix = view;
  context->projectionMatrix = projection;
}

// A negative phase means no bounce is running; a caller starts one by setting it to 0 or more. At
// rate 10, end 3.14 and steps of 0.1 the phase goes 0, 1, 2, 3, then 4 passes the end and becomes
// -1.
void StepBounce(float& phase, float rate, float end, float dt) {
  if (phase < 0.0f) return;
  phase += rate * dt;
  if (phase > end) phase = -1.0f;
}

// The scale peaks at 1.5 a quarter-turn in, at a phase of about 1.57. Past pi the sine would turn
// negative and shrink the number, so a bounce with a later end shows it at normal size for the
// rest.
float NumberBounceScale(float phase) {
  return phase >= 0.0f && phase < std::numbers::pi_v<float> ? 1.0f + 0.5f * std::sin(phase) : 1.0f;
}

}  // namespace counter_icons

using namespace counter_icons;

UIIconMain::UIIconMain(TorvaSceneNode* node) : CritterMain(node) {
  // The flight starts from where the node stands now; moving the node afterwards does not change
  // the start.
  if (node != nullptr) start = *node->GetPosition();
  duration = FlightTime();
  EnableUpdate();
}

UIIconMain::~UIIconMain() = default;

void UIIconMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageFly) {
    notify = ScriptRef(sender);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void UIIconMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  // The target is asked for on every step, so a target that moves during the flight is still met
  // on arrival.
  if (!Fly(*node, start, GetTarget(), duration, elapsed)) return;
  // The counter is held by reference and may have gone during the flight; then the icon just
  // disappears. Delivery comes before removal because this script is passed as the sender.
  if (TorvaScript* counter = notify.Get()) Deliver(*counter, this, kMessageIconArrived, GetArrivalValue());
  RemoveIcon(node);
}

void UIBeadMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageStepBeads) {
    // The value has to arrive before the flight ends; until then the bead counts as 1.
    value = argument.AsInt32();
    return;
  }
  UIIconMain::HandleMessage(sender, number, argument);
}

Vector3 UIBeadMain::GetTarget() const {
  const Taddo* hero = FindHeroTaddo();
  // Bars gained in mid-flight shift the target along with the wheel. Without a hero the spot for
  // one bar is used.
  return BeadSpot(hero != nullptr ? hero->beadBars : 1);
}

UIClusterMain::UIClusterMain(TorvaSceneNode* node) : TorvaScript(node) {
  if (node != nullptr) start = *node->GetPosition();
  duration = FlightTime();
  EnableUpdate();
}

void UIClusterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageFly) notify = ScriptRef(sender);
}

// Repeats the flight of UIIconMain, which cannot be the base here because it is a critter's script
// and this node is a plain model.
void UIClusterMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  if (!Fly(*node, start, kClusterSpot, duration, elapsed)) return;
  if (TorvaScript* counter = notify.Get()) Deliver(*counter, this, kMessageIconArrived, 1);
  RemoveIcon(node);
}

// The start is not taken here, since the bag first waits at the counter; Update takes it when the
// flight begins.
UIBonusBagMain::UIBonusBagMain(TorvaSceneNode* node) : CritterMain(node) {
  duration = FlightTime();
  PlayClip(node, "dustBag_get100th", false);
  EnableUpdate();
}

void UIBonusBagMain::OnAnimationFinished() { clipDone = true; }

void UIBonusBagMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageFly) {
    notify = ScriptRef(sender);
  } else if (number == kMessageNewBag) {
    refilled = true;
  } else {
    CritterMain::HandleMessage(sender, number, argument);
  }
}

void UIBonusBagMain::Update() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  // A bag with no clip to show has nothing to wait for.
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr && !model->GetAnimation()) clipDone = true;
  if (!flying) {
    // The clip's end and the refill message may come in either order; the bag leaves on the first
    // update after both.
    if (!clipDone || !refilled) return;
    flying = true;
    start = *node->GetPosition();
  }
  // Asked on each step of the flight, so the health widget is called up for as long as the bag is
  // on its way.
  FlyOnWidget("health");
  if (!Fly(*node, start, kBonusBagSpot, duration, elapsed)) return;
  // Both scripts are looked up on arrival, not stored, so the message goes to the widgets of the
  // current HUD.
  if (TorvaScript* health = FindWidgetScript("health")) Deliver(*health, this, kMessageNewBag, MessageArgument());
  if (TorvaScript* clusters = FindWidgetScript("clusters")) Deliver(*clusters, this, kMessageNewBag, MessageArgument());
  RemoveIcon(node);
}

// Only the pointer is kept, so the name must outlive the script; the derived classes pass string
// literals.
UIRestingIconMain::UIRestingIconMain(TorvaSceneNode* node, const char* idleClip)
    : CritterMain(node), idleClip_(idleClip) {}

// Played without looping, so that the clip ends and this is called again.
void UIRestingIconMain::OnAnimationFinished() { PlayClip(GetNode(), idleClip_, false); }

UIHealth::UIHealth() {
  if (TorvaScript* health = FindWidgetScript("health")) {
    TorvaSceneNode* shared = nullptr;
    // The health script answers by writing through the address of a local, so the message must be
    // handled before Deliver returns. Without a health widget the mote stays null.
    TorvaScript::Deliver(*health, nullptr, kMessageEffectNode, &shared);
    mote = shared;
  }
}

void UIHealth::Render(const Matrix4& world) {
  // The mote lives in the HUD scene, which a level's effects clean-up may have emptied.
  const HUDUI* hud = HUDUI::Get();
  // The shared mote is drawn with this icon's matrix, so one node can appear at several flying
  // icons in the same frame.
  if (hud != nullptr && hud->GetHudRoot() != nullptr && hud->GetHudRoot()->HasLiveChild(mote)) mote->Render(world);
}
