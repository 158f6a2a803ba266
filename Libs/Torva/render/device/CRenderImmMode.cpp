/*
 * Draws primitives handed over vertex by vertex, plus spheres, cylinders and cones built from
 * them, out of one dynamic vertex buffer used as a ring. ImmBegin maps the buffer, vertices are
 * appended behind earlier ones, and ImmEnd unmaps it and draws through ImmFlush. writeOffset_ is
 * where the undrawn batch starts and pending_ how many vertices it has. When the buffer fills in
 * mid-primitive, Wrap draws what is there and carries the needed vertices to the start.
 * ImmResetState sets the view-projection and colours that later draws rely on, so it comes first.
 */
#include "render/device/CRenderImmMode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "foundation/math/Vector3.h"
#include "platform/GpuDevice.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace plix {

// Vertices are copied into the GPU buffer byte for byte, so the struct's size and field offsets
// are part of the format the GPU reads. Moving a field means changing that format too.
static_assert(sizeof(CRenderImmMode::Vertex) == CRenderImmMode::kVertexSize);
static_assert(offsetof(CRenderImmMode::Vertex, colour) == 36);
static_assert(offsetof(CRenderImmMode::Vertex, uv0) == 40);
static_assert(offsetof(CRenderImmMode::Vertex, uv1) == 48);

namespace {

constexpr int kRegViewProjection = 0;
constexpr int kRegEyePosition = 22;
constexpr float kLightRadius = 10.0f;

// Fans have no topology here: EmitFanTriangles has changed kind_ to a triangle list before
// anything is drawn.
std::uint32_t Topology(int kind) {
  switch (kind) {
    case CRenderImmMode::kTriangleStrip:
      return platform::GpuTopology::TriangleStrip;
    case CRenderImmMode::kLineStrip:
      return platform::GpuTopology::LineStrip;
    default:
      return platform::GpuTopology::TriangleList;
  }
}

}  // namespace

// The GPU buffer is not made here but by the first ImmBegin that finds a renderer, so a null
// renderer is accepted. The circle tables get their full size now, and GetCircleTable only writes
// into them.
CRenderImmMode::CRenderImmMode(TorvaRenderer* renderer, std::uint32_t capacity)
    : renderer_(renderer), capacity_(std::clamp(capacity, kMinCapacity, kDefaultCapacity)) {
  for (int pair = 0; pair < 2; ++pair) {
    sines_[pair].assign(kCircleTableSize, 0.0f);
    cosines_[pair].assign(kCircleTableSize, 0.0f);
  }
  ready_ = true;
}

CRenderImmMode::~CRenderImmMode() {
  if (GetLightDebugDrawer() == this) SetLightDebugDrawer(nullptr);
  Unmap();
}

Matrix4 CRenderImmMode::GetTopMatrix() const {
  return matrixDepth_ > 0 ? matrixStack_[matrixDepth_ - 1] : Matrix4();
}

// Discard gives fresh memory, so the GPU can go on reading the old contents. Without it the caller
// promises not to touch vertices already drawn, which holds because writing starts behind
// writeOffset_ + pending_. On failure the mapped pointers stay as they were, which is null after
// Unmap.
bool CRenderImmMode::Map(bool discard) {
  platform::GpuDeviceContext* device = renderer_ != nullptr ? renderer_->GetDeviceContext() : nullptr;
  if (device == nullptr || buffer_ == nullptr) return false;
  platform::GpuMappedSubresource mapped;
  const platform::GpuMap type = discard ? platform::GpuMap::WriteDiscard : platform::GpuMap::WriteNoOverwrite;
  if (device->Map(buffer_.get(), 0, type, 0, mapped) != platform::GpuResult::Ok || mapped.data == nullptr) {
    return false;
  }
  mapped_ = static_cast<std::uint8_t*>(mapped.data);
  write_ = mapped_ + static_cast<std::size_t>(writeOffset_ + pending_) * kVertexSize;
  // The last two places keep a copy for a wrap: those go through Append.
  fastEnd_ = kind_ != kTriangleFan ? mapped_ + static_cast<std::size_t>(capacity_ - 2) * kVertexSize : nullptr;
  return true;
}

// Does nothing when the buffer is not mapped, so callers need not check first.
void CRenderImmMode::Unmap() {
  if (mapped_ == nullptr) return;
  mapped_ = nullptr;
  write_ = nullptr;
  fastEnd_ = nullptr;
  if (platform::GpuDeviceContext* device = renderer_ != nullptr ? renderer_->GetDeviceContext() : nullptr) {
    device->Unmap(buffer_.get(), 0);
  }
}

// Starts a primitive of the given kind. On an unknown kind, a missing renderer or a failed map,
// active_ stays false and the vertices that follow are dropped. expectedCount only helps to choose
// a start with enough room; a wrong count is handled by Wrap or EmitFanTriangles.
void CRenderImmMode::ImmBegin(int kind, int expectedCount) {
  Unmap();  // a primitive left open is dropped
  active_ = false;
  pending_ = 0;
  carried_ = 0;
  fan_.clear();
  if (kind < kTriangleStrip || kind > kLineStrip) return;
  if (buffer_ == nullptr) {
    if (renderer_ == nullptr) renderer_ = GetRenderer();
    if (renderer_ == nullptr) return;
    buffer_ = renderer_->CreateVertexBuffer(capacity_ * kVertexSize, nullptr, true);
    writeOffset_ = 0;
    if (buffer_ == nullptr) return;
  }
  kind_ = kind;
  // A fan is written as its triangles only, at its end.
  std::uint64_t needed = expectedCount > 0 ? static_cast<std::uint64_t>(expectedCount) : 0;
  // A fan of n vertices becomes n - 2 separate triangles: 34 vertices need 3 * 32 = 96 places.
  if (kind == kTriangleFan) needed = expectedCount > 2 ? 3 * (needed - 2) : 0;
  // At the start of the buffer nothing of this frame is kept, while the GPU may still read
  // the last frame's vertices there.
  bool discard = writeOffset_ == 0;
  // The first test must come first: it keeps the unsigned subtraction in the second from going
  // below zero.
  if (writeOffset_ >= capacity_ || needed > capacity_ - writeOffset_) {
    writeOffset_ = 0;
    discard = true;
  }
  active_ = Map(discard);
}

// Needs a mapped buffer with a free place at write_. The last two places differ in parity, so each
// has its own slot in recent_: with a capacity of 1000, place 998 goes to slot 0 and place 999 to
// slot 1.
void CRenderImmMode::Append(const Vertex& vertex) {
  const std::uint32_t position = writeOffset_ + pending_;
  std::memcpy(write_, &vertex, kVertexSize);
  write_ += kVertexSize;
  // The buffer cannot be read back: the two vertices before a wrap are kept for it.
  if (position + 2 >= capacity_) recent_[position & 1u] = vertex;
  ++pending_;
}

void CRenderImmMode::AppendVertex(const Vertex& vertex) {
  if (!active_) return;
  // Fan vertices wait in memory until ImmEnd, as each triangle needs the first one again and that
  // cannot be read back from the buffer.
  if (kind_ == kTriangleFan) {
    fan_.push_back(vertex);
    return;
  }
  Append(vertex);
  // Wrapping as soon as the last place is filled means the next Append always finds room.
  if (writeOffset_ + pending_ >= capacity_) Wrap();
}

// Draws the full part of the batch and goes on at the start of the buffer. For a triangle list of
// 8 vertices, 6 are drawn and 2 carried. For a line strip the last point is carried, so the line
// continues from it.
void CRenderImmMode::Wrap() {
  const std::uint32_t n = pending_;
  // A wrap comes with the vertex at the buffer's last place.
  const Vertex& last = recent_[(capacity_ - 1) & 1u];
  const Vertex& beforeLast = recent_[(capacity_ - 2) & 1u];
  Vertex carry[3];
  std::uint32_t carryCount = 0;
  std::uint32_t drawn = n;
  if (kind_ == kTriangleList) {
    // Whole triangles are drawn; a started one moves to the new start.
    carryCount = n % 3;
    if (carryCount == 2) carry[0] = beforeLast;
    if (carryCount > 0) carry[carryCount - 1] = last;
    drawn = n - carryCount;
  } else if (kind_ == kLineStrip) {
    if (n < 2) {
      drawn = 0;
      carryCount = n;
      if (n == 1) carry[0] = last;
    } else {
      carryCount = 1;
      carry[0] = last;
    }
  } else if (n < 3) {  // a strip that has no triangle yet
    // A primitive begun close to the buffer's end can get here with one or two vertices. Only its
    // own are carried: with n = 1 the place before belongs to an earlier primitive.
    drawn = 0;
    carryCount = n;
    if (n == 2) carry[0] = beforeLast;
    if (n > 0) carry[n - 1] = last;
  } else {
    // The strip goes on from its last edge. After an odd count the next triangle winds the
    // other way: a repeated vertex keeps that.
    carryCount = n % 2 == 0 ? 2 : 3;
    carry[0] = beforeLast;
    carry[1] = carryCount == 3 ? beforeLast : last;
    carry[2] = last;
  }
  // ImmFlush draws nothing while the buffer is mapped, so it is unmapped first. Both counters must
  // be zero before Map, which works out the write position from them.
  Unmap();
  pending_ = drawn;
  if (drawn > 0) ImmFlush();
  pending_ = 0;
  writeOffset_ = 0;
  carried_ = carryCount;
  if (!Map(true)) {
    active_ = false;
    return;
  }
  for (std::uint32_t i = 0; i < carryCount; ++i) Append(carry[i]);
}

// Turns the collected fan into triangles (0, i + 1, i + 2): five vertices give (0,1,2), (0,2,3)
// and (0,3,4). Fewer than three give nothing. Only whole triangles are written, so going back to
// the start carries no vertices over.
void CRenderImmMode::EmitFanTriangles() {
  kind_ = kTriangleList;
  const std::size_t n = fan_.size();
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (writeOffset_ + pending_ + 3 > capacity_) {
      // No room after what is collected: draw it and go on at the start.
      Unmap();
      if (pending_ > 0) ImmFlush();
      writeOffset_ = 0;
      if (!Map(true)) {
        active_ = false;
        break;
      }
    }
    Append(fan_[0]);
    Append(fan_[i + 1]);
    Append(fan_[i + 2]);
  }
  fan_.clear();
}

void CRenderImmMode::ImmEnd() {
  if (!active_) return;
  if (kind_ == kTriangleFan) {
    EmitFanTriangles();
    if (!active_) return;
  } else if (pending_ <= carried_) {
    pending_ = 0;  // the primitive ended at a wrap: the carried vertices add nothing
  }
  Unmap();
  active_ = false;
  if (pending_ != 0) ImmFlush();
}

// Draws the pending batch and moves writeOffset_ past it, so the next primitive lands behind.
// World matrix and lights are read here and not when vertices are appended: a matrix changed
// between ImmBegin and ImmEnd applies to every vertex still pending.
void CRenderImmMode::ImmFlush() {
  RenderContext* context = renderer_ != nullptr ? renderer_->GetContext() : nullptr;
  platform::GpuDeviceContext* device = renderer_ != nullptr ? renderer_->GetDeviceContext() : nullptr;
  // Nothing is drawn from a buffer that is being written.
  if (context == nullptr || device == nullptr || buffer_ == nullptr || mapped_ != nullptr) return;
  if (matrixDirty_) {
    ImmSetLights(GetTopMatrix());
    matrixDirty_ = false;
  }
  context->SelectTechnique(kTechniquePhong);
  context->SelectPixelShader(kPixelShaderPhong);
  context->BindDefaultTexture(0);
  context->BindDefaultTexture(1);
  context->SetStreamSource(0, buffer_.get(), static_cast<int>(kVertexSize), 0);
  // A mirrored view reverses the winding on screen, so the culled side is swapped with it. After
  // the draw the opposite mode is left set in the context.
  const bool flipped = context->GetMirror();
  context->SetCullMode(flipped ? RenderContext::kCullCounterClockwise : RenderContext::kCullClockwise);
  const std::uint32_t topology = Topology(kind_);
  context->FlushState(topology);
  if (pending_ > 0) {
    device->Draw(pending_, writeOffset_);
    context->CountDrawnPrimitives(topology, pending_);
  }
  context->SetCullMode(flipped ? RenderContext::kCullClockwise : RenderContext::kCullCounterClockwise);
  writeOffset_ += pending_;
  pending_ = 0;
}

// Stores the product of the new matrix and the one on top, so each entry is already the full
// transform and drawing needs only the top. When the stack is full the push is ignored and the top
// stays in force.
void CRenderImmMode::ImmPushMatrix(const Matrix4& matrix) {
  if (matrixDepth_ >= kMatrixStackSize) return;
  if (matrixDepth_ == 0) {
    matrixStack_[0] = matrix;
  } else {
    Matrix4::Multiply(matrix, matrixStack_[matrixDepth_ - 1], matrixStack_[matrixDepth_]);
  }
  ++matrixDepth_;
  matrixDirty_ = true;
}

void CRenderImmMode::ImmResetMatrixStack() {
  matrixDepth_ = 0;
  matrixDirty_ = true;
}

// Sends the world matrix and the lights chosen around the object's origin, which is the matrix's
// translation row.
void CRenderImmMode::ImmSetLights(const Matrix4& matrix) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SetVertexMatrix(kRegWorld, matrix);
  LightSet lights;
  ChooseLightsForObject(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]), kLightRadius, lights, false,
                        nullptr, false);
  SetLightConstants(&lights, 2, true);
}

// Drops any open primitive and empties the matrix stack. With writeOffset_ at zero the next
// ImmBegin maps with discard. The lights are cleared here, but matrixDirty_ makes the next flush
// choose them again along with the world matrix.
void CRenderImmMode::ImmResetState() {
  Unmap();
  active_ = false;
  fan_.clear();
  pending_ = 0;
  writeOffset_ = 0;
  matrixDepth_ = 0;
  matrixDirty_ = true;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectTechnique(kTechniquePhong);
  context->SelectPixelShader(kPixelShaderPhong);
  Matrix4 viewProjection;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProjection);
  context->SetVertexMatrix(kRegViewProjection, viewProjection);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
    Vector3 eye;
    camera->GetEyePosition(eye);
    const float position[4] = {eye.x, eye.y, eye.z, 1.0f};
    context->SetShaderConstants(kVSConst, kRegEyePosition, position, 1);
  }
  context->SetCullMode(context->GetMirror() ? RenderContext::kCullCounterClockwise : RenderContext::kCullClockwise);
  const LightSet none{};
  SetLightConstants(&none, 2, false);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float power[4] = {20.0f, 20.0f, 20.0f, 20.0f};
  context->SetPhongColours(white, white, white, black, power);
}

// Fills one of two tables with the sines and cosines of a full turn and points the caller at it.
// Four segments give cosines of about 1, 0, -1, 0, 1; a negative count runs the other way round.
// The pointers refer to shared tables, so the next call with the same pair overwrites them.
void CRenderImmMode::GetCircleTable(const float*& sines, const float*& cosines, int segments, int pair) {
  pair = pair != 0 ? 1 : 0;
  segments = std::clamp(segments, -kMaxSlices, kMaxSlices);
  std::vector<float>& s = sines_[pair];
  std::vector<float>& c = cosines_[pair];
  const int count = std::abs(segments);
  const double step = 2.0 * std::numbers::pi / (segments == 0 ? 1 : segments);
  s[0] = 0.0f;
  c[0] = 1.0f;
  for (int i = 1; i < count; ++i) {
    s[i] = static_cast<float>(std::sin(step * i));
    c[i] = static_cast<float>(std::cos(step * i));
  }
  // The closing entry is a copy of the first and not computed, so the seam of a ring meets
  // exactly, without a rounding gap.
  s[count] = s[0];
  c[count] = c[0];
  sines = s.data();
  cosines = c.data();
}

// Writes position and normal into current and leaves its other fields alone, so the colour set by
// a shape holds for all its vertices. The last vertex stays in current afterwards.
void CRenderImmMode::AppendRingVertex(float x, float y, float z, float nx, float ny, float nz) {
  current.position[0] = x;
  current.position[1] = y;
  current.position[2] = z;
  current.normal[0] = nx;
  current.normal[1] = ny;
  current.normal[2] = nz;
  ImmVertex(current);
}

// Rings run from the top pole (0) to the bottom pole (stacks). Fans close the ends, and strips
// join rings 1 to stacks - 1: five stacks give three strips, two give none. On a unit sphere the
// normal equals the position, so only the position is scaled.
void CRenderImmMode::DrawImmSphere(float radius, int slices, int stacks) {
  slices = std::clamp(slices, 1, kMaxSlices);
  stacks = std::clamp(stacks, 1, kMaxStacks);
  const float* sin1 = nullptr;
  const float* cos1 = nullptr;
  const float* sin2 = nullptr;
  const float* cos2 = nullptr;
  GetCircleTable(sin1, cos1, slices, 0);
  GetCircleTable(sin2, cos2, 2 * stacks, 1);  // over half a circle
  current.colour = 0xFFFFFFFF;
  const auto ring = [&](int stack, int slice) {
    const float x = cos1[slice] * sin2[stack];
    const float y = sin1[slice] * sin2[stack];
    const float z = cos2[stack];
    AppendRingVertex(x * radius, y * radius, z * radius, x, y, z);
  };

  ImmBegin(kTriangleFan, slices + 2);
  AppendRingVertex(0.0f, 0.0f, radius, 0.0f, 0.0f, 1.0f);
  // This cap runs backwards round the ring and the bottom one forwards, so that both wind the same
  // way seen from outside.
  for (int j = slices; j >= 0; --j) ring(1, j);
  ImmEnd();

  for (int k = 2; k < stacks; ++k) {
    ImmBegin(kTriangleStrip, 2 * slices + 2);
    for (int j = 0; j <= slices; ++j) {
      ring(k, j);
      ring(k - 1, j);
    }
    ImmEnd();
  }

  ImmBegin(kTriangleFan, slices + 2);
  AppendRingVertex(0.0f, 0.0f, -radius, 0.0f, 0.0f, -1.0f);
  for (int j = 0; j <= slices; ++j) ring(stacks - 1, j);
  ImmEnd();
}

// Stands on z = 0 and reaches up to height. Caps and side repeat the rim vertices, because a cap's
// normals point along the axis and the side's point outwards.
void CRenderImmMode::DrawImmCylinder(float radius, float height, int slices, int stacks) {
  slices = std::clamp(slices, 1, kMaxSlices);
  stacks = std::clamp(stacks, 1, kMaxStacks);
  const float* sines = nullptr;
  const float* cosines = nullptr;
  GetCircleTable(sines, cosines, slices, 0);
  current.colour = 0xFFFFFFFF;

  ImmBegin(kTriangleFan, slices + 2);
  AppendRingVertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f);
  for (int j = 0; j <= slices; ++j) AppendRingVertex(cosines[j] * radius, sines[j] * radius, 0.0f, 0.0f, 0.0f, -1.0f);
  ImmEnd();

  ImmBegin(kTriangleFan, slices + 2);
  AppendRingVertex(0.0f, 0.0f, height, 0.0f, 0.0f, 1.0f);
  for (int j = slices; j >= 0; --j) AppendRingVertex(cosines[j] * radius, sines[j] * radius, height, 0.0f, 0.0f, 1.0f);
  ImmEnd();

  const float step = height / static_cast<float>(stacks);
  for (int k = 1; k <= stacks; ++k) {
    const float z0 = static_cast<float>(k - 1) * step;
    // The last ring takes height itself, so rounding in k * step cannot leave a gap below the top
    // cap.
    const float z1 = k == stacks ? height : static_cast<float>(k) * step;
    ImmBegin(kTriangleStrip, 2 * slices + 2);
    for (int j = 0; j <= slices; ++j) {
      AppendRingVertex(cosines[j] * radius, sines[j] * radius, z0, cosines[j], sines[j], 0.0f);
      AppendRingVertex(cosines[j] * radius, sines[j] * radius, z1, cosines[j], sines[j], 0.0f);
    }
    ImmEnd();
  }
}

void CRenderImmMode::DrawImmCone(float radius, float height, int slices, int stacks) {
  slices = std::clamp(slices, 1, kMaxSlices);
  stacks = std::clamp(stacks, 1, kMaxStacks);
  const float* sines = nullptr;
  const float* cosines = nullptr;
  GetCircleTable(sines, cosines, slices, 0);
  current.colour = 0xFFFFFFFF;
  const float slant = std::sqrt(radius * radius + height * height);
  // The side's normal is at right angles to the slope: radius 3 and height 4 give a slant of 5 and
  // a normal of 0.8 outwards and 0.6 up. With both zero it points straight up, which avoids a
  // division by zero.
  const float normalXY = slant > 0.0f ? height / slant : 0.0f;
  const float normalZ = slant > 0.0f ? radius / slant : 1.0f;

  ImmBegin(kTriangleFan, slices + 2);
  AppendRingVertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f);
  for (int j = 0; j <= slices; ++j) AppendRingVertex(cosines[j] * radius, sines[j] * radius, 0.0f, 0.0f, 0.0f, -1.0f);
  ImmEnd();

  const float radiusStep = radius / static_cast<float>(stacks);
  const float heightStep = height / static_cast<float>(stacks);
  float r0 = radius;
  float z0 = 0.0f;
  // Strips cover all stacks but the last, which is the tip. With radius 8, height 4 and four
  // stacks, r0 goes 8, 6, 4, 2 and z0 ends at 3. With one stack the loop is skipped and the tip
  // starts at the base.
  for (int k = 0; k + 1 < stacks; ++k) {
    const float r1 = r0 - radiusStep;
    const float z1 = z0 + heightStep;
    ImmBegin(kTriangleStrip, 2 * slices + 2);
    for (int j = 0; j <= slices; ++j) {
      AppendRingVertex(cosines[j] * r0, sines[j] * r0, z0, cosines[j] * normalXY, sines[j] * normalXY, normalZ);
      AppendRingVertex(cosines[j] * r1, sines[j] * r1, z1, cosines[j] * normalXY, sines[j] * normalXY, normalZ);
    }
    ImmEnd();
    r0 = r1;
    z0 = z1;
  }

  // The tip joins the last ring to the apex, wound as the strips are.
  ImmBegin(kTriangleList, 3 * slices);
  for (int j = 0; j < slices; ++j) {
    AppendRingVertex(cosines[j] * r0, sines[j] * r0, z0, cosines[j] * normalXY, sines[j] * normalXY, normalZ);
    AppendRingVertex(0.0f, 0.0f, height, cosines[j] * normalXY, sines[j] * normalXY, normalZ);
    AppendRingVertex(cosines[j + 1] * r0, sines[j + 1] * r0, z0, cosines[j + 1] * normalXY, sines[j + 1] * normalXY,
                     normalZ);
  }
  ImmEnd();
}

// Null when there is no engine or when its immediate renderer is of another class, so callers must
// check.
CRenderImmMode* GetImmediateRenderer() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<CRenderImmMode*>(engine->GetImmediateRenderer()) : nullptr;
}

}  // namespace plix
