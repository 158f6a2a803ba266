/*
 * Builds a boat's foam trail from a queue of cross-sections and draws it as textured strips.
 * AddSegment pushes a section to the front with its direction, texture coordinate and strength
 * fixed at that moment. Once per frame Advance then drops expired sections, works out width and
 * opacity from age, and rewrites the vertex arrays, and Render only submits what Advance left
 * there. The queue stays ordered from youngest to oldest, and the expiry step relies on that
 * order. Setting finished stops a trail from brightening and lets it destroy itself once fewer
 * than two sections remain.
 */
#include "levels/bayou/fanboat/FanBoatWake.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "foundation/math/BoundingBox.h"
#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "render/shaders/BuiltInShaders.h"

namespace {

constexpr const char* kWakeNodeName = "_FANBOAT_WAKE_";
constexpr const char* kWakeTextureName = "fanBoatWake400";
// Opacity rises over the first 1/16 s of a section's life.
constexpr float kWakeFadeInRate = 16.0f;
constexpr float kWakeAcross[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// The clamp comes before the cast because converting a negative or oversized float to an integer
// is undefined or would spill into the colour bits. An alpha of 127.5 truncates to 127 and gives
// 0x7FFFFFFF.
uint32_t WakeColour(float alpha) {
  const auto a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  return (a << 24) | 0x00FFFFFFu;
}

}  // namespace

FanBoatWake::FanBoatWake() : TorvaSceneNode(kKindDebugGeometry) {
  SetName(kWakeNodeName);
  SetFlags(kFlagFixedKey, true, false);
  if (TextureCache* textures = GetTextureCache()) texture = textures->Get(kWakeTextureName);
}

FanBoatWake::~FanBoatWake() = default;

void FanBoatWake::AddSegment(const Vector3& position, const Vector3& d) {
  AddSegmentWithStep(position, d, GatorNode::GetClock().GetStep());
}

void FanBoatWake::AddSegmentWithStep(const Vector3& position, const Vector3& d, float dt) {
  const float length = std::sqrt(d.LengthSquared());
  // The movement turned by a right angle in the water plane: d = (3, 0, 4) gives (4, 0, -3),
  // normalized to (0.8, 0, -0.6). Without horizontal movement it stays zero, which gives the
  // section no width.
  Vector3 side(d.z, 0.0f, -d.x);
  if (side.LengthSquared() > 0.0f) side = side.Normalized();
  WakeSegment segment;
  segment.position = position;
  segment.side = side;
  segment.v = textureV;
  // The coordinate runs with the distance travelled and stays with the section, so the foam
  // pattern rests on the water instead of sliding along behind the boat.
  textureV -= length;
  // A trail fades in over its first moments, and a fast boat leaves a stronger one.
  const float speedFactor = dt > 0.0f ? length * 0.06f / dt : 1.0f;
  // At 10 units per second the speed factor is 0.6, so a trail 0.25 s old gives 2 * 0.25 * 0.6 =
  // 0.3. The section keeps this value for life.
  segment.intensity = std::min(1.0f, 2.0f * age * speedFactor);
  segments.push_front(segment);
}

void FanBoatWake::LateUpdate() {
  Advance(GatorNode::GetClock().GetStep());
}

void FanBoatWake::Advance(float dt) {
  const Globals& globals = GetGlobals();
  const float life = globals.fanboatWakeSegmentLife;
  age += dt;

  size_t kept = 0;
  while (kept < segments.size() && !(segments[kept].age > life + dt)) ++kept;
  // Ages never fall from front to back, so everything behind the first expired section has expired
  // too. The extra dt in the test leaves a section in place for a frame at zero opacity before it
  // goes.
  segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(kept), segments.end());

  if (segments.size() < 2) {
    vertexCount = 0;
    if (finished) Destroy();
    return;
  }

  BoundingBox bounds = GetBounds();
  const size_t count = std::min(segments.size(), static_cast<size_t>(kMaxSegmentsDrawn));
  Vector3 newerLeft;
  Vector3 newerRight;
  Vector3 newerPosition;
  for (size_t i = 0; i < count; ++i) {
    WakeSegment& s = segments[i];
    // The strength is squared, so weak foam spreads far less: at the end of its life a section of
    // intensity 0.5 has gone only a quarter of the way from the start width to the end width.
    const float f = life > 0.0f ? s.intensity * s.intensity * s.age / life : 1.0f;
    const float halfWidth = (1.0f - f) * globals.fanboatWakeWidthStart + f * globals.fanboatWakeWidthEnd;
    const float lifeShare = life > 0.0f ? std::min(1.0f, s.age / life) : 1.0f;
    // At half its life, past the fade-in, a section of intensity 0.8 gets 0.5 * 1 * 0.8 * 255 =
    // 102.
    const float a = (1.0f - lifeShare) * std::min(1.0f, s.age * kWakeFadeInRate) * s.intensity * 255.0f;
    // A let-go trail never brightens again.
    s.alpha = finished ? std::min(s.alpha, a) : a;

    Vector3 left = s.position - s.side * halfWidth;
    Vector3 right = s.position + s.side * halfWidth;
    bounds.AddPoint(left);
    bounds.AddPoint(right);
    if (i > 0) {
      // In a tight turn an edge point behind the newer one would fold the strip over.
      const Vector3 c = s.position - newerPosition;
      // c points back along the trail, so a negative product means this edge runs forwards.
      // Reusing the newer point makes that edge pivot on the spot until the trail has passed the
      // turn.
      if ((right - newerRight).Dot(c) < 0.0f) right = newerRight;
      if ((left - newerLeft).Dot(c) < 0.0f) left = newerLeft;
    }
    const uint32_t colour = WakeColour(s.alpha);
    for (int k = 0; k < kStripCount; ++k) {
      for (int e = 0; e < 2; ++e) {
        // Strip k spans k/4 to (k + 1)/4 of the width, so neighbouring strips meet at identical
        // points and leave no gap. Section i fills vertices 2i and 2i + 1, and the limit of 64
        // drawn sections keeps the last index at 127.
        const float t = kWakeAcross[k + e];
        const Vector3 p = left + (right - left) * t;
        WakeVertex& vertex = strips[static_cast<size_t>(k)][i * 2 + static_cast<size_t>(e)];
        vertex = {p.x, p.y, p.z, colour, t, s.v};
      }
    }
    newerLeft = left;
    newerRight = right;
    newerPosition = s.position;
    s.age += dt;
  }
  // Sections past the drawn ones still age, so that they expire: at a high frame rate more
  // of them are alive than are drawn, and the trail would otherwise grow without end.
  for (size_t i = count; i < segments.size(); ++i) segments[i].age += dt;
  SetBounds(bounds);
  vertexCount = static_cast<int32_t>(count * 2);
}

void FanBoatWake::Render(const Matrix4& /*world*/) {
  // A strip needs two sections, and so four vertices, to cover any area.
  if (vertexCount < 4) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetTexture(0, texture);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SelectTechnique(kTechniqueBoatWake);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  for (const auto& strip : strips) {
    context->DrawPrimitiveUP(platform::GpuTopology::TriangleStrip, static_cast<uint32_t>(vertexCount), strip.data(),
                             sizeof(WakeVertex));
  }
  context->SetDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
}
