/*
 * Drives one picture frame as a small state machine: messages choose a state, and SetState turns
 * it into visible meshes and a clip. The constructor gathers the clips, the shadow texture and the
 * picture, then enters the idle state. Finished clips are reported to the registered listener.
 * Without a critter the state still changes, but nothing is shown.
 */
#include "ui/E3PictureFrameMain.h"

#include "foundation/Strings.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(E3PictureFrameAMain);
TORVA_REGISTER_SCRIPT(E3PictureFrameBMain);
TORVA_REGISTER_SCRIPT(E3PictureFrameCMain);
TORVA_REGISTER_SCRIPT(E3PictureFrameDMain);

namespace {

constexpr uint32_t kFrameFlag = 0x4;
constexpr uint32_t kFrameCFlag = 0x10;

AssetHandle<AnimationClip> GetClip(const std::string& name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

TextureHandle GetTexture(const std::string& name) {
  TextureCache* cache = GetTextureCache();
  return cache != nullptr ? cache->Get(name) : TextureHandle();
}

}  // namespace

E3PictureFrameMain::E3PictureFrameMain(TorvaSceneNode* node, char letter, std::string_view picture)
    : CritterMain(node), letter_(letter) {
  // The clip names use the small letter while the mesh names in ShowMeshes use the capital one:
  // 'C' gives "e3pictureframec_selected" here.
  const auto lower = static_cast<char>(letter - 'A' + 'a');
  selectedClip_ = GetClip(std::string("e3pictureframe") + lower + "_selected");
  pickClip_ = GetClip(std::string("e3pictureframe") + lower + "_pick");

  Critter* critter = GetCritter();
  if (critter != nullptr) {
    ModelCache* models = GetModelCache();
    // Frames A, B and C share one shadow model and only D has its own. If it is missing, the
    // frame's own model supplies the material instead.
    ModelHandle shadow =
        models != nullptr ? models->Get(letter == 'D' ? "e3pictureframed_shadow_base" : "e3pictureframea_shadow_base")
                          : ModelHandle();
    if (!shadow) shadow = critter->GetModel();
    // The shadow model's picture is the frame's second texture, as the hero's is his.
    const AssetHandle<Material> material = shadow ? shadow->GetMaterial(0) : AssetHandle<Material>();
    if (material) critter->SetSecondTexture(material->base);
  }
  if (node != nullptr) {
    node->SetFlags(kFrameFlag, true, false);
    if (letter == 'C') node->SetFlags(kFrameCFlag, true, false);
  }

  picture_ = GetTexture(std::string(picture));
  if (picture_ && critter != nullptr) {
    // The swap needs both textures; when either is missing none is set.
    const TextureHandle placeholder = GetTexture(PlaceholderName(picture));
    if (placeholder) critter->SetTextureSwap(placeholder, picture_);
  }
  SetState(kStateIdle);
}

E3PictureFrameMain::~E3PictureFrameMain() = default;

// For example "game:\movies\e3_movie_zgc.xmv" becomes "e3_movie_zgc", then "e3moviezgc", then
// "e3moviezgc.dds".
std::string E3PictureFrameMain::PlaceholderName(std::string_view picture) {
  std::string name = StripExtension(GetFileName(picture));
  std::erase(name, '_');
  return name + ".dds";
}

// Swaps between two meshes named after the letter: frame B shows "B" when plain and "Bglow" when
// lit. The visibility list is taken by reference from the critter, so writing to it takes effect
// without setting it back.
void E3PictureFrameMain::ShowMeshes(bool lit) {
  Critter* critter = GetCritter();
  if (critter == nullptr || !critter->GetModel()) return;
  const std::string mesh(1, letter_);
  std::vector<bool>& visible = critter->GetMeshVisibility();
  critter->GetModel()->SetMeshVisibilityByName(visible, mesh, !lit);
  critter->GetModel()->SetMeshVisibilityByName(visible, mesh + "glow", lit);
}

void E3PictureFrameMain::SetState(int32_t newState) {
  Critter* critter = GetCritter();
  switch (newState) {
    case kStateIdle:
      ShowMeshes(false);
      if (critter != nullptr) critter->ClearAnimation();
      break;
    case kStateUnselected:
      ShowMeshes(false);
      if (critter != nullptr) {
        // The frame settles back: its selection clip backwards at twice the speed.
        critter->SetAnimation(selectedClip_, false, true);
        critter->SetAnimationSpeed(-2.0f);
      }
      break;
    case kStateSelected:
      ShowMeshes(true);
      if (critter != nullptr) critter->SetAnimation(selectedClip_, false, false);
      break;
    case kStatePicked:
      ShowMeshes(true);
      if (critter != nullptr) critter->SetAnimation(pickClip_, false, false);
      break;
    default:
      break;
  }
  // Stored for every number, including one the switch has no case for.
  state = newState;
}

void E3PictureFrameMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLevelLoaded:
      CritterMain::HandleMessage(sender, number, argument);
      SetState(kStateUnselected);
      // SetState has just started the settling clip backwards. Dropping it keeps the frames still
      // when the level starts, and as the state stays unselected, an unselect message that comes
      // first does nothing.
      if (Critter* critter = GetCritter()) critter->ClearAnimation();
      break;
    case kMessageListen:
      listener_ = ScriptRef(sender);
      break;
    case kMessageSelect:
      // A message that asks for the current state is ignored, so repeating it doesn't restart the
      // clip.
      if (state != kStateSelected) SetState(kStateSelected);
      break;
    case kMessageUnselect:
      if (state != kStateUnselected) SetState(kStateUnselected);
      break;
    case kMessagePick:
      if (state != kStatePicked) SetState(kStatePicked);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void E3PictureFrameMain::OnAnimationFinished() {
  // Nothing here checks the state or names the clip, so the listener has to know which one it is
  // waiting for.
  if (TorvaScript* listener = listener_.Get()) TorvaScript::Deliver(*listener, this, kMessageClipDone, {});
}
