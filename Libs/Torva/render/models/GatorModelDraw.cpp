// GatorModel::Draw, the material binding of model meshes and the constant helpers the model
// code shares with the scene renderer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/assets/Material.h"
#include "render/models/GatorNode.h"
#include "render/lights/LightLists.h"
#include "render/models/ModelDrawRequest.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/models/TextureSwapList.h"
#include "render/device/TorvaRenderer.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr std::uint32_t kNodeFlagTranslucent = 0x8;
// Indexes the context's map switches, not a texture slot: kOrder below sends this map to slot 6.
constexpr int kLightMap = 5;

// First register of a named variable, looked up once per name.
struct ConstantSlot {
  int buffer;
  int reg;
};

// A name the lookup can't place is expected to give a negative register, which Set skips, so a
// shader without the variable costs nothing but the lookup.
ConstantSlot Slot(int buffer, const char* name) { return {buffer, FindShaderConstantRegister(buffer, name)}; }

// The function-local static in these accessors puts the name lookup off until first use and then
// keeps the answer for the rest of the run, a negative one included. A register that changed later
// would not be noticed.
const ConstantSlot& WorldMatrixSlot() { static const ConstantSlot s = Slot(kVSConst, "gWorldMatrix"); return s; }
const ConstantSlot& ViewMatrixSlot() { static const ConstantSlot s = Slot(kVSConst, "gViewMatrix"); return s; }
const ConstantSlot& ProjSlot() { static const ConstantSlot s = Slot(kVSConst, "gMatProj"); return s; }
const ConstantSlot& ViewProjSlot() { static const ConstantSlot s = Slot(kVSConst, "gMatViewProj"); return s; }
const ConstantSlot& T0Slot() { static const ConstantSlot s = Slot(kVSConst, "gT0Scaling"); return s; }
const ConstantSlot& T1Slot() { static const ConstantSlot s = Slot(kVSConst, "gT1Scaling"); return s; }
const ConstantSlot& MiscScalingSlot() { static const ConstantSlot s = Slot(kVSConst, "gMiscScaling"); return s; }
const ConstantSlot& ConstSlot() { static const ConstantSlot s = Slot(kVSConst, "gConst"); return s; }
const ConstantSlot& EyePosVSSlot() { static const ConstantSlot s = Slot(kVSConst, "gEyePosVS"); return s; }
const ConstantSlot& EyeDirVSSlot() { static const ConstantSlot s = Slot(kVSConst, "gEyeDirVS"); return s; }
const ConstantSlot& BonesSlot() { static const ConstantSlot s = Slot(kVSConst, "gBones"); return s; }
const ConstantSlot& EyePosPSSlot() { static const ConstantSlot s = Slot(kPSConst, "gEyePosPS"); return s; }
const ConstantSlot& MaterialSlot() { static const ConstantSlot s = Slot(kPSConst, "gMaterial"); return s; }
const ConstantSlot& AmbientSlot() { static const ConstantSlot s = Slot(kPSConst, "gAmbientColor"); return s; }
const ConstantSlot& SpecularColourSlot() { static const ConstantSlot s = Slot(kPSConst, "gPhongSpecularColor"); return s; }
const ConstantSlot& EmissiveColourSlot() { static const ConstantSlot s = Slot(kPSConst, "gPhongEmissiveColor"); return s; }
const ConstantSlot& FogColourSlot() { static const ConstantSlot s = Slot(kPSConst, "gFogColor"); return s; }
const ConstantSlot& FogParamsSlot() { static const ConstantSlot s = Slot(kPSConst, "gFogParams"); return s; }

void Set(RenderContext& context, const ConstantSlot& slot, const float* data, int registers) {
  if (slot.reg >= 0) context.SetShaderConstants(slot.buffer, slot.reg, data, registers);
}

// Sends one matrix row per register. With the row-vector layout used here the translation sits in
// row 3 and so lands in the fourth register.
void SetMatrix(RenderContext& context, const ConstantSlot& slot, const Matrix4& m) {
  float rows[16];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[r][c];
  }
  Set(context, slot, rows, 4);
}

// 0xAARRGGBB as (R, G, B, A) / 255.
void UnpackColour(std::uint32_t argb, float out[4]) {
  // For example 0x80FF4000 gives red 1.0, green 64/255 = 0.251, blue 0 and alpha 128/255 = 0.502.
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

void SetViewConstants(RenderContext& context, Matrix4* outViewProj) {
  Matrix4 viewProj;
  // Vectors are rows here, so the view transform stands on the left and is applied first.
  Matrix4::Multiply(context.viewMatrix, context.projectionMatrix, viewProj);
  SetMatrix(context, ViewProjSlot(), viewProj);
  SetMatrix(context, ViewMatrixSlot(), context.viewMatrix);
  if (outViewProj != nullptr) *outViewProj = viewProj;
}

// Null when any link of the chain is absent; SetFogConstants then takes its no-fog path.
RootNode* SceneRoot() {
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

// The node's opacity parameter as 0..255; out-of-range values are clamped so that the
// blended alpha and any colour built from it cannot wrap.
std::uint32_t NodeAlpha(const GatorNode& node) {
  const float opacity = node.GetParam(0);
  // Written as a negated comparison so that a NaN ends here too; converting one to an integer
  // would be undefined.
  if (!(opacity > 0.0f)) return 0;
  if (opacity >= 255.0f) return 255;
  return static_cast<std::uint32_t>(opacity);
}

bool MeshVisible(const ModelDrawRequest& request, std::size_t mesh) {
  // A missing list, or one too short to cover the mesh, counts as visible, so a mesh is hidden
  // just by an explicit false.
  return request.visibility == nullptr || mesh >= request.visibility->size() || (*request.visibility)[mesh];
}

void MeshOffset(const std::vector<std::array<float, 2>>* offsets, std::size_t mesh, float& u, float& v) {
  u = 0.0f;
  v = 0.0f;
  // A mesh beyond the end of the list gets no offset, so an empty list from a node that does not
  // scroll works as well as a null one.
  if (offsets != nullptr && mesh < offsets->size()) {
    u = (*offsets)[mesh][0];
    v = (*offsets)[mesh][1];
  }
}

}  // namespace

void InitModelDrawRequest(ModelDrawRequest& request) { request = ModelDrawRequest{}; }

std::uint32_t FloatToPackedColor(const Vector4& colour) {
  // The low byte of the truncated product; done in 64 bits so no value is undefined.
  const auto channel = [](float value) -> std::uint32_t {
    // Values outside 0..1 wrap instead of clamping: 0.5 gives 127.5 and so 0x7F, 2.0 gives 510 =
    // 0x1FE and so 0xFE, and -1.0 gives -255 and so 0x01.
    const float scaled = value * 255.0f;
    // The limit lies just under 2^63, the end of the 64-bit range. The negated form turns NaN and
    // the infinities into 0 as well.
    if (!(std::fabs(scaled) < 9.0e18f)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled)) & 0xFFu;
  };
  // The vector is read as x, y, z, w = red, green, blue, alpha, while the packed form has alpha in
  // the top byte.
  return channel(colour.w) << 24 | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
}

void SetEyeConstants() {
  RenderContext* context = GetRenderContext();
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  // Without a camera the eye registers keep their earlier values.
  if (context == nullptr || camera == nullptr) return;
  Vector3 eye;
  camera->GetEyePosition(eye);
  const float position[4] = {eye.x, eye.y, eye.z, 1.0f};
  Set(*context, EyePosVSSlot(), position, 1);
  Set(*context, EyePosPSSlot(), position, 1);
  // Forward is the camera's local +Z axis turned into the world. Its fourth component is 0 because
  // it is a direction; the eye position above carries 1 as a point.
  const Vector3 forward = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float direction[4] = {forward.x, forward.y, forward.z, 0.0f};
  Set(*context, EyeDirVSSlot(), direction, 1);
}

void SetModelTransformConstants(Matrix4& outViewProj) {
  RenderContext* context = GetRenderContext();
  // Without a context outViewProj is left as the caller had it.
  if (context == nullptr) return;
  // The context keeps no world transform of its own: models place themselves through their
  // bone matrices on this path.
  SetMatrix(*context, WorldMatrixSlot(), Matrix4{});
  SetMatrix(*context, ProjSlot(), context->projectionMatrix);
  SetViewConstants(*context, &outViewProj);
  SetEyeConstants();
}

bool SetFogConstants(bool fogOn) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return false;
  const RootNode* root = SceneRoot();
  // Fog needs the caller's wish, a scene root and both distances nonzero. A near distance of
  // exactly 0 therefore means no fog, and the answer is false although fogOn was true.
  if (fogOn && root != nullptr && root->fogNear != 0.0f && root->fogFar != 0.0f) {
    const float params[4] = {0.0f, 0.0f, root->fogNear, root->fogFar};
    float colour[4];
    UnpackColour(root->fogColor, colour);
    Set(*context, FogParamsSlot(), params, 1);
    Set(*context, FogColourSlot(), colour, 1);
    return true;
  }
  // The off case still writes both registers, otherwise the fog of an earlier draw would stay in
  // force.
  const float params[4] = {0.0f, 0.0f, 0.0f, 10000.0f};
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  Set(*context, FogParamsSlot(), params, 1);
  Set(*context, FogColourSlot(), white, 1);
  return false;
}

void ResetModelLightingConstants() {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  // One zero register clears the material parameters, the specular colour and the emissive colour,
  // so nothing from the last bound material carries over.
  const float zero[4] = {};
  Set(*context, MaterialSlot(), zero, 1);
  Set(*context, SpecularColourSlot(), zero, 1);
  Set(*context, EmissiveColourSlot(), zero, 1);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateAlphaRef, 1);
  context->SetRenderState(RenderContext::kStateAlphaFunc, platform::GpuComparison::Greater);
}

// The map number picks the switch and the feature entry, the slot number picks the material's
// texture and the sampler slot. The two numberings differ, so a caller has to pass a matching pair
// such as those in kOrder.
bool GatorModel::BindMaterialMap(const Material& material, int map, int slot, const TextureSwapList* swaps) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || map < 0 || map >= RenderContext::kMapCount) return false;
  TextureHandle texture;
  // A map that is switched off leaves the handle empty and so takes the same path as a material
  // without that texture.
  if (context->mapEnabled[map]) {
    texture = material.GetTextureSlot(slot);
    if (texture && swaps != nullptr) texture = swaps->Resolve(texture);
  }
  const bool bound = static_cast<bool>(texture);
  if (bound) {
    context->SetTexture(slot, texture);
  } else if (TorvaRenderer* renderer = context->GetRenderer()) {
    // Emptying the slot keeps the texture of the mesh drawn before from showing through.
    renderer->ResetTextureSlot(slot);
  }
  // The dirty mark goes up on a real change alone, so a run of meshes with the same maps does not
  // raise it again.
  if (context->features[map] != (bound ? 1 : 0)) {
    context->features[map] = bound ? 1 : 0;
    context->featuresDirty = true;
  }
  return bound;
}

std::uint32_t GatorModel::BindMaterial(const Material& material, std::uint32_t drawFlags,
                                       const TextureSwapList* swaps) {
  struct MapBinding {
    int map;
    int slot;
    std::uint32_t bit;
    std::uint32_t keepFlag;  // the draw flag that leaves the map to the caller
  };
  // The columns are map, slot, answer bit and keep flag. The second row, for instance, puts map 4
  // into slot 1 and reports bit 2 when it was bound.
  static constexpr MapBinding kOrder[] = {
      {0, 0, 1, kDrawKeepBaseMap},    {4, 1, 2, kDrawKeepDetailMap},   {1, 2, 4, kDrawKeepBumpMap},
      {6, 3, 8, kDrawKeepExtraMaps},  {2, 4, 16, kDrawKeepExtraMaps},  {3, 5, 64, kDrawKeepExtraMaps},
      {kLightMap, 6, 32, kDrawKeepExtraMaps},
  };
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return 0;
  std::uint32_t bound = 0;
  for (const MapBinding& binding : kOrder) {
    // A map left to the caller keeps its texture and its feature entry, and its bit is missing
    // from the answer.
    if ((drawFlags & binding.keepFlag) != 0) continue;
    if (!BindMaterialMap(material, binding.map, binding.slot, swaps)) continue;
    bound |= binding.bit;
    if (binding.map == kLightMap) {
      // With a border colour of 0, light map coordinates outside 0..1 read as nothing instead of
      // repeating the picture. Sampler 6 is the slot in the light map's kOrder row, so the two
      // must change together.
      context->SetSamplerState(6, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Border);
      context->SetSamplerState(6, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Border);
      context->SetSamplerState(6, RenderContext::kSamplerBorderColor, 0);
    }
  }
  if ((drawFlags & kDrawKeepSpecular) == 0) {
    // The reflection map doubles as the specular map.
    const bool specular = (bound & Material::kBindReflectmap) != 0 || material.shaderParams[3] != 0.0f;
    context->SetRenderState(RenderContext::kStateSpecularEnable,
                            specular ? RenderContext::kStateOn : RenderContext::kStateOff);
  }
  Set(*context, MaterialSlot(), material.shaderParams, 1);
  Set(*context, SpecularColourSlot(), material.specular, 1);
  Set(*context, EmissiveColourSlot(), material.emissive, 1);
  return bound;
}

// Sets the state shared by the whole model once, walks the mesh list in one or two passes, then
// puts part of the state back. The kDrawKeep flags each leave one group of state to the caller,
// both while drawing and in the clean-up.
void GatorModel::Draw(const ModelDrawRequest& request) const {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || context->GetDeviceContext() == nullptr) return;
  if (!loaded_ || !vertexBuffer_ || !indexBuffer_ || request.world == nullptr) return;
  // The top byte is the alpha; a fully transparent request ends before any state has been touched.
  if ((request.colour >> 24) == 0) return;

  const std::uint32_t flags = request.drawFlags;
  // Without a node, depth writing stays as the caller set it, just as with the flag.
  const bool keepDepth = request.node == nullptr || (flags & kDrawKeepDepthWrite) != 0;

  context->SetStreamSource(0, vertexBuffer_.get(), static_cast<int>(kVertexStride), 0);

  // The projection register is not written here; SetModelTransformConstants is what fills it.
  if ((flags & kDrawKeepMatrices) == 0) SetViewConstants(*context, nullptr);
  if ((flags & kDrawKeepEyeConstants) == 0) SetEyeConstants();

  if (!request.pose.empty()) {
    WriteSkinMatrices(*request.world, request.pose);
    // WriteSkinMatrices has already multiplied the world into the bone matrices, so the register
    // must hold identity or the placement would count twice.
    SetMatrix(*context, WorldMatrixSlot(), Matrix4{});
  } else {
    SetMatrix(*context, WorldMatrixSlot(), *request.world);
  }
  // The shared array holds kMaxSkinBones; a model with more skinned bones draws its first
  // kMaxSkinBones through it rather than reading past the end.
  const std::uint32_t skinned = std::min(skinnedBones_, kMaxSkinBones);
  // Three registers per bone: 20 skinned bones send 60 registers, and the cap of 60 bones sends
  // 180.
  if (skinned > 0) Set(*context, BonesSlot(), GetSkinConstants().data(), static_cast<int>(skinned * 3));

  SetLightConstants(request.lights, 0, request.lightOption != 0);

  // Used below for the alpha test threshold; it stays 255 unless the node is translucent and
  // blending is left to this method.
  std::uint32_t alpha = 255;
  if ((flags & kDrawKeepBlending) == 0 && request.node != nullptr && request.node->TestFlags(kNodeFlagTranslucent)) {
    alpha = NodeAlpha(*request.node);
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
    context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  }

  if ((flags & kDrawKeepFog) == 0) SetFogConstants((flags & kDrawFogOff) == 0);

  const float miscScaling[4] = {0.0f, 0.0f, 6.0f, 255.1f};
  const float constants[4] = {0.0f, 1.0f, 0.5f, 2.0f};
  Set(*context, MiscScalingSlot(), miscScaling, 1);
  Set(*context, ConstSlot(), constants, 1);

  // A model with translucent textures draws its opaque meshes first, so that the translucent ones
  // of the second pass blend over a finished picture.
  const int passes = hasTranslucentTextures_ ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 0) {
      if ((flags & kDrawKeepAlphaTest) == 0) {
        context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOn);
        // The threshold follows the node's opacity: 255 gives 127, 100 gives 50 and 0 gives 0.
        context->SetRenderState(RenderContext::kStateAlphaRef, alpha / 2);
        context->SetRenderState(RenderContext::kStateAlphaFunc, platform::GpuComparison::Greater);
      }
    } else if ((flags & kDrawKeepBlending) == 0) {
      context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
      context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
      context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
      // Faint texels count in the blended pass, so the alpha test that would drop them is switched
      // off.
      context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
    }

    std::uint32_t position = 0;
    for (std::size_t i = 0; i < meshes_.size(); ++i) {
      const GatorMesh& mesh = meshes_[i];
      // The start is a running sum of the counts and has to move on before any of the skips below.
      // Counts of 12, 8 and 20 start at 0, 12 and 20 even when the second mesh is hidden.
      const std::uint32_t first = position;
      position += mesh.indexCount;
      if (!MeshVisible(request, i)) continue;
      const AssetHandle<Material> material = GetMaterial(mesh.materialSlot);
      // In a two-pass model a mesh matches exactly one pass. A single-pass model skips this test
      // and draws everything in pass 0.
      if (hasTranslucentTextures_ && BaseMapTranslucent(material.Get()) != (pass == 1)) continue;
      if (mesh.indexCount == 0 || first + mesh.indexCount > indices_.size()) continue;

      if (!keepDepth) {
        // Translucent meshes leave the depth buffer alone, so they do not hide what is drawn
        // behind them afterwards.
        context->SetRenderState(RenderContext::kStateZWriteEnable,
                                pass == 0 ? RenderContext::kStateOn : RenderContext::kStateOff);
      }
      if ((flags & kDrawKeepSampler0) == 0) {
        context->SetSamplerState(0, RenderContext::kSamplerAddressU, mesh.addressU);
        context->SetSamplerState(0, RenderContext::kSamplerAddressV, mesh.addressV);
      }
      float u = 0.0f;
      float v = 0.0f;
      MeshOffset(request.uvOffsets0, i, u, v);
      const float t0[4] = {u, v, 0.0f, 6.0f};
      MeshOffset(request.uvOffsets1, i, u, v);
      const float t1[4] = {u, v, 1.0f, 6.0f};
      Set(*context, T0Slot(), t0, 1);
      Set(*context, T1Slot(), t1, 1);
      if (const Material* m = material.Get()) BindMaterial(*m, flags, request.swaps);
      if ((flags & kDrawKeepTechnique) == 0) context->SelectTechnique(kTechniquePhongWeighted);
      if ((flags & kDrawKeepPixelShader) == 0) context->SelectPixelShader(kPixelShaderPhong);
      // Zero stands for no colour of its own, and the ambient register is then left as it is.
      if (mesh.colour != 0) {
        float ambient[4];
        UnpackColour(mesh.colour, ambient);
        Set(*context, AmbientSlot(), ambient, 1);
      }
      context->SetConstColor(request.colour);
      context->GetDeviceContext()->IASetIndexBuffer(indexBuffer_.get(), platform::GpuFormat::R16_Uint, 0);
      // DrawIndexed flushes the pending state and counts the strip's primitives.
      context->DrawIndexed(platform::GpuTopology::TriangleStrip, static_cast<int>(first),
                           static_cast<int>(mesh.indexCount));
    }
  }

  // Lets go of the first four textures and the vertex stream, so that later drawing does not pick
  // them up by accident.
  for (int slot = 0; slot < 4; ++slot) context->BindDefaultTexture(slot);
  context->SetStreamSource(0, nullptr, 0, 0);
  if ((flags & kDrawKeepSampler0) == 0) {
    context->SetSamplerState(0, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
    context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
  }
  if ((flags & kDrawKeepSampler1) == 0) {
    context->SetSamplerState(1, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
    context->SetSamplerState(1, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
  }
  if (!keepDepth) context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  // Blending goes off even if this draw did not switch it on. A caller that has blending running
  // and wants it to last must pass kDrawKeepBlending.
  if ((flags & kDrawKeepBlending) == 0) {
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  }
}
