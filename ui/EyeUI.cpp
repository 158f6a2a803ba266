/*
 * Takes over the screen for as long as the node lives. The constructor hides the other interface
 * nodes and notes those that were hidden already; Destroy uses that list to undo only its own
 * hiding. In between, LateUpdate collects the critters to reveal and Render darkens the screen and
 * draws them on top, so each frame's drawing depends on the list built by the update before it.
 */
#include "ui/EyeUI.h"

#include <algorithm>

#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/HUDUI.h"

namespace {

TorvaSceneNode* SceneRoot() {
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

// Every interface node at or below the node, depth first.
template <class Visit>
void ForEachInterfaceNode(TorvaSceneNode* node, const Visit& visit) {
  // Children are visited whatever kind their parent is, so interface nodes below ordinary scene
  // nodes are found too.
  if (node == nullptr) return;
  if (node->GetKind() == TorvaSceneNode::kKindInterface) visit(node);
  for (TorvaSceneNode* child : node->GetChildren()) ForEachInterfaceNode(child, visit);
}

// The interface nodes of the main scene and the HUD with its widgets, which live
// outside it.
template <class Visit>
void ForEachInterfaceNode(const Visit& visit) {
  ForEachInterfaceNode(SceneRoot(), visit);
  // A HUD with a parent is not walked here. If it hung in the main scene, a second visit by the
  // constructor would find the nodes it had just hidden, note them as hidden from the start, and
  // they would stay hidden afterwards.
  if (HUDUI* hud = HUDUI::Get(); hud != nullptr && hud->GetParent() == nullptr) ForEachInterfaceNode(hud, visit);
}

}  // namespace

EyeUI::EyeUI() {
  SetName("eyeui");
  ForEachInterfaceNode([this](TorvaSceneNode* node) {
    if (node == this) return;
    if (node->TestFlags(kFlagHidden)) {
      keptHidden.push_back(node);
    } else {
      node->SetFlags(kFlagHidden, true, false);
    }
  });
}

EyeUI::~EyeUI() = default;

void EyeUI::Destroy() {
  ShowHiddenNodes();
  UINode::Destroy();
}

void EyeUI::ShowHiddenNodes() {
  // Only the first call acts, so a repeated Destroy doesn't show nodes that were hidden again
  // since.
  if (restored_) return;
  restored_ = true;
  ForEachInterfaceNode([this](TorvaSceneNode* node) {
    if (node == this || std::find(keptHidden.begin(), keptHidden.end(), node) != keptHidden.end()) return;
    node->SetFlags(kFlagHidden, false, false);
  });
}

void EyeUI::LateUpdate() {
  revealed.clear();
  if (CritterManager* critters = GetCritterManager()) {
    // The lambda captures nothing, so the list travels through the untyped argument and is cast
    // back inside.
    critters->ForEachCritter(
        [](Critter* critter, void* list) {
          if (critter->IsAlive() && !critter->TestFlags(kFlagHidden) && critter->eyeVisible) {
            static_cast<std::vector<Critter*>*>(list)->push_back(critter);
          }
        },
        &revealed);
  }
  UINode::LateUpdate();
}

void EyeUI::Render(const Matrix4& /*world*/) {
  RenderContext* context = GetRenderContext();
  if (!IsAlive() || context == nullptr) return;
  context->Clear(0, false, true, true);

  // The darkening: the circle texture's alpha keeps a round hole bright.
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectBasicPixelShader();
  TextureCache* textures = GetTextureCache();
  context->SetTexture(0, textures != nullptr ? textures->GetCircleTexture() : TextureHandle());
  // These factors are the reverse of the usual ones: the result is source x (1 - alpha) + screen x
  // alpha. With a black source, an alpha of 1 leaves the screen as it is and an alpha of 0.25
  // keeps a quarter of its brightness.
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const bool depthTest = context->SetDepthTest(false);
  // The whole screen, in the layout units screen quads are drawn in.
  const UiLayout layout = GetUiLayout();
  const float width = layout.width;
  const float height = layout.height;
  const ScreenQuadCorner corners[4] = {{0.0f, 0.0f, 0.0f, 1.0f, kDarkening, 0.0f, 0.0f},
                                       {width, 0.0f, 0.0f, 1.0f, kDarkening, 1.0f, 0.0f},
                                       {width, height, 0.0f, 1.0f, kDarkening, 1.0f, 1.0f},
                                       {0.0f, height, 0.0f, 1.0f, kDarkening, 0.0f, 1.0f}};
  DrawScreenQuad(corners);
  // The earlier depth test is put back before the critters are drawn, since they rely on it to
  // sort among themselves.
  context->SetDepthTest(depthTest);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);

  // With the depth buffer cleared the pickups stand in front of everything.
  TorvaEngine* engine = TorvaEngine::Instance();
  const uint32_t frame = engine != nullptr ? engine->GetFrameCount() : 0;
  for (Critter* node : revealed) {
    // A critter can die between LateUpdate and this draw, so it is checked again.
    if (!node->IsAlive()) continue;
    Matrix4 world;
    node->GetWorldMatrix(world);
    node->Render(world);
    node->SetLastDrawnFrame(frame);
  }
}
