/*
 * Draws the cones of light and hides them while the lantern is unlit. All beams share one mesh,
 * built for the first beam and freed with the last, so a beam itself holds little more than its
 * colour. Render moves the eye into the beam's own space, decides whether it sits inside the cone,
 * and picks the culling and shader constants to match. The mesh is then added onto the picture
 * with blending, and the render states are set back for whatever draws next.
 */
#include "levels/cryptcity/mausoleum/LightBeam.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "foundation/TorvaSettings.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(LightBeamMain);

namespace {

constexpr float kTwoPi = 6.28318530718f;

// The mesh exists while beams is above zero. The builds count only rises, so it shows how often
// the mesh was made anew.
struct BeamMeshOwner {
  std::unique_ptr<LightBeamMesh> mesh;
  int32_t beams = 0;
  int32_t builds = 0;
};

BeamMeshOwner& Owner() {
  static BeamMeshOwner owner;
  return owner;
}

}  // namespace

// Similar triangles give apexOffset, the distance behind z = 0 at which the sloping sides would
// meet. With a first radius a quarter of the last, it is a third of kLength. The first radius must
// stay smaller than the last, or the division fails.
LightBeamGeometry LightBeamGeometry::Build() {
  LightBeamGeometry g;
  const float half = kConeAngle * 0.5f;
  const float s = std::sin(half);
  const float last = s * kLength;
  const float first = kFirstRadiusShare * s * kLength;
  g.cosHalfAngle = std::cos(half);
  g.apexOffset = first * kLength / (last - first);
  const int segments = kRings - 1;
  const float grow = (last - first) / static_cast<float>(segments);
  g.vertices.reserve(static_cast<size_t>(kRings * kSides));
  for (int ring = 0; ring < kRings; ++ring) {
    const float radius = first + grow * static_cast<float>(ring);
    const float z = kLength / static_cast<float>(segments) * static_cast<float>(ring);
    for (int j = 0; j < kSides; ++j) {
      // The sign of the angle sets the winding of the triangles, and Render's culling depends on
      // it.
      const float a = -kTwoPi / static_cast<float>(kSides) * static_cast<float>(j);
      const float c = std::cos(a);
      const float sn = std::sin(a);
      g.vertices.push_back(LightBeamVertex{{radius * c, radius * sn, z}, {c, sn, 0.0f}, kAlpha});
    }
  }
  for (int a = 0; a < segments; ++a) {
    const auto lower = static_cast<std::uint16_t>(a * kSides);
    const auto upper = static_cast<std::uint16_t>((a + 1) * kSides);
    if (a > 0) {
      // The previous pair's last index, twice: degenerate triangles join the strips.
      const std::uint16_t previous = g.indices.back();
      // With 8 sides the first strip ends on 0, 8, the join adds 8, 8 and the next strip opens
      // with 8, 16. Adding two indices keeps the count even, so every strip starts with the same
      // winding.
      g.indices.push_back(previous);
      g.indices.push_back(previous);
    }
    for (int j = 0; j < kSides; ++j) {
      g.indices.push_back(static_cast<std::uint16_t>(lower + j));
      g.indices.push_back(static_cast<std::uint16_t>(upper + j));
    }
    // Repeating the first pair closes the gap between the last side and the first.
    g.indices.push_back(lower);
    g.indices.push_back(upper);
  }
  return g;
}

LightBeamMesh::LightBeamMesh() : geometry(LightBeamGeometry::Build()) {
  ++Owner().builds;
  // Without a renderer the geometry is still built and only the buffers stay empty. The vertex
  // buffer is sized in bytes, the index buffer in indices.
  if (TorvaRenderer* renderer = GetRenderer()) {
    vertexBuffer = renderer->CreateVertexBuffer(
        static_cast<std::uint32_t>(geometry.vertices.size() * sizeof(LightBeamVertex)), geometry.vertices.data(), false);
    indexBuffer =
        renderer->CreateIndexBuffer(static_cast<std::uint32_t>(geometry.indices.size()), geometry.indices.data(), false);
  }
}

LightBeamMesh::~LightBeamMesh() = default;

LightBeamMesh* LightBeamMesh::Get() { return Owner().mesh.get(); }

int32_t LightBeamMesh::GetBeamCount() { return Owner().beams; }

int32_t LightBeamMesh::GetBuildCount() { return Owner().builds; }

LightBeam::LightBeam() : TorvaSceneNode(kKindEffect) {
  SetName("LightBeam");
  colour = NormalisedColour(GetGlobals().fireflyLightLanternColor);
  SetFlags(kBeamFlags, true, false);
  BeamMeshOwner& owner = Owner();
  if (owner.beams++ == 0 || owner.mesh == nullptr) owner.mesh = std::make_unique<LightBeamMesh>();
  AttachScript(new LightBeamMain(this));
}

LightBeam::~LightBeam() {
  BeamMeshOwner& owner = Owner();
  if (owner.beams > 0 && --owner.beams == 0) owner.mesh.reset();
}

// Scales the largest channel to 1 and keeps the hue: (0.5, 0.25, 0) becomes (1, 0.5, 0). Strength
// is sent to the shader separately.
Vector3 LightBeam::NormalisedColour(const float rgb[3]) {
  const float largest = std::max({rgb[0], rgb[1], rgb[2]});
  // A black lantern colour, or one of no number, would divide by nothing.
  if (!(largest > 0.0f) || !std::isfinite(largest)) return Vector3(0.0f, 0.0f, 0.0f);
  return Vector3(rgb[0] / largest, rgb[1] / largest, rgb[2] / largest);
}

// Expects the eye in beam space. It compares the cosine of the angle off the axis, measured from
// the apex: with an offset of 1 and a limit of 0.9, an eye at (0, 0, 1) gives 1 and is inside,
// while (2, 0, 1) gives 0.71 and is outside. The far end isn't tested, so an eye beyond kLength
// can still count as inside.
bool LightBeam::EyeInside(const Vector3& eye, float apexOffset, float cosHalfAngle) {
  if (eye.x == 0.0f && eye.y == 0.0f && eye.z == 0.0f) return true;
  const Vector3 fromApex(eye.x, eye.y, eye.z + apexOffset);
  const float length = std::sqrt(fromApex.LengthSquared());
  return length > 0.0f && fromApex.z / length >= cosHalfAngle;
}

std::array<float, 4> LightBeam::OutsideEyeDirection(const Vector3& eye) {
  std::array<float, 4> out = {eye.x, eye.y, 0.0f, 1.0f};
  const float across = eye.x * eye.x + eye.y * eye.y;
  // An eye almost on the axis has no usable sideways direction, so it is left unscaled to avoid
  // dividing by nearly zero. Otherwise (3, 4, 10) gives (0.6, 0.8, 0, 1).
  if (across >= 1e-9f) {
    const float inverse = 1.0f / std::sqrt(across);
    out[0] *= inverse;
    out[1] *= inverse;
  }
  return out;
}

void LightBeam::Render(const Matrix4& world) {
  RenderContext* context = GetRenderContext();
  LightBeamMesh* mesh = LightBeamMesh::Get();
  if (context == nullptr || mesh == nullptr) return;

  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  context->SetVertexMatrix(kRegViewProj, viewProj);
  context->SetVertexMatrix(kRegWorld, world);

  Vector3 eye;
  TorvaEngine* engine = TorvaEngine::Instance();
  if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
    camera->GetEyePosition(eye);
    Matrix4 inverse;
    world.InvertGeneral(inverse);
    eye = inverse.TransformPoint(eye);
  }
  const bool inside = EyeInside(eye, mesh->geometry.apexOffset, mesh->geometry.cosHalfAngle);

  const float a = kTimeRate * ScriptManager::GetGameTime();
  std::array<float, 4> camera = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!inside) camera = OutsideEyeDirection(eye);
  // Four registers in order: colour and strength, noise offset and weight, eye direction, alpha
  // range. The noise offset circles in x and z while sliding steadily along y. An inside eye sends
  // four zeros as its direction.
  const float constants[16] = {colour.x,
                               colour.y,
                               colour.z,
                               GetTorvaSettings().spotbeamAlpha,
                               kNoiseScale * std::sin(a),
                               -kNoiseScale * a,
                               kNoiseScale * std::cos(a),
                               kNoiseWeight,
                               camera[0],
                               camera[1],
                               camera[2],
                               camera[3],
                               kAlphaRange[0],
                               kAlphaRange[1],
                               kAlphaRange[2],
                               kAlphaRange[3]};
  context->SetShaderConstants(kVSConst, kRegColour, constants, 4);
  // From inside, the walls show their back faces, which the usual culling would drop.
  if (inside) context->SetCullMode(RenderContext::kCullNone);

  context->SetStreamSource(0, mesh->vertexBuffer.get(), static_cast<int>(sizeof(LightBeamVertex)), 0);
  // The beam is transparent, so it must not write depth and hide things drawn after it.
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SelectTechnique(kTechniqueSpotlightCone);
  context->SelectPixelShader(kPixelShaderSpotlightCone);
  context->BindDefaultTexture(0);
  if (TextureCache* cache = GetTextureCache()) context->SetTexture(kNoiseSlot, cache->GetNoiseVolumeTexture());
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  // A destination factor of one only adds light, so overlapping beams look the same in any drawing
  // order.
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::One);
  context->SetConstColor(kConstColour);
  if (platform::GpuDeviceContext* device = context->GetDeviceContext()) {
    device->IASetIndexBuffer(mesh->indexBuffer.get(), platform::GpuFormat::R16_Uint, 0);
  }
  context->DrawIndexed(platform::GpuTopology::TriangleStrip, 0, static_cast<int>(mesh->geometry.indices.size()));
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);

  // These are fixed values, not the ones found on entry, so a caller that had set others must set
  // them again.
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetCullMode(RenderContext::kCullCounterClockwise);
  context->SetDefaultTexture(kNoiseSlot);
  context->SetStreamSource(0, nullptr, 0, 0);
}

LightBeamMain::LightBeamMain(TorvaSceneNode* node) : TorvaScript(node) { EnableUpdate(); }

// The lantern is asked on each update, so the beam follows it both ways without needing a message.
void LightBeamMain::Update() {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, !mausoleum::LanternLit(this), true);
}
