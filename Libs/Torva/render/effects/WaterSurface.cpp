#include "render/effects/WaterSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/GpuDevice.h"
#include "render/assets/Material.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/WaveNoise.h"
#include "render/models/ModelDrawRequest.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/WorldSettings.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRegEyeVS = 22;
constexpr int kRegEyePS = 32;
constexpr int kRegSpecular = 40;
constexpr int kRegEmissive = 41;
constexpr int kRegWaterParams = 51;
constexpr int kEnvMapSlot = 3;
constexpr std::uint32_t kTriangleList = 4;

// Clip-cube edges, by corner index (bit 0 x, bit 1 y, bit 2 z).
constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6},
                               {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}};

float Distance(const Vector4& plane, const Vector3& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

Vector3 Divide(const Vector4& v) {
  if (v.w == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / v.w, v.y / v.w, v.z / v.w};
}

bool Finite(const Vector4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

bool Finite(const Matrix4& m) {
  for (const auto& row : m.m) {
    for (float f : row) {
      if (!std::isfinite(f)) return false;
    }
  }
  return true;
}

void SetVector(RenderContext& context, int buffer, int reg, const Vector4& v) {
  const float data[4] = {v.x, v.y, v.z, v.w};
  context.SetShaderConstants(buffer, reg, data, 1);
}

// One grid row's positions by component.
struct RowSpan {
  float* x;
  float* y;
  float* z;
};

// The row's points left + across x k / (gridX - 1), divided by their w; count is a whole
// number of blocks of four. The blocks do per value what the plain loop does, in its order.
void ProjectRow(const Vector4& left, const Vector4& across, float columnStep, std::size_t count, float* xs,
                float* zs) {
#if defined(__SSE2__)
  const __m128 step = _mm_set1_ps(columnStep);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 leftX = _mm_set1_ps(left.x), leftZ = _mm_set1_ps(left.z), leftW = _mm_set1_ps(left.w);
  const __m128 acrossX = _mm_set1_ps(across.x), acrossZ = _mm_set1_ps(across.z), acrossW = _mm_set1_ps(across.w);
  __m128i column = _mm_setr_epi32(0, 1, 2, 3);
  for (std::size_t k = 0; k < count; k += 4, column = _mm_add_epi32(column, _mm_set1_epi32(4))) {
    const __m128 fk = _mm_mul_ps(_mm_cvtepi32_ps(column), step);
    const __m128 inverseW = _mm_div_ps(one, _mm_add_ps(leftW, _mm_mul_ps(acrossW, fk)));
    _mm_storeu_ps(xs + k, _mm_mul_ps(_mm_add_ps(leftX, _mm_mul_ps(acrossX, fk)), inverseW));
    _mm_storeu_ps(zs + k, _mm_mul_ps(_mm_add_ps(leftZ, _mm_mul_ps(acrossZ, fk)), inverseW));
  }
#else
  for (std::size_t k = 0; k < count; ++k) {
    const float fk = static_cast<float>(k) * columnStep;
    const float inverseW = 1.0f / (left.w + across.w * fk);
    xs[k] = (left.x + across.x * fk) * inverseW;
    zs[k] = (left.z + across.z * fk) * inverseW;
  }
#endif
}

// The noise coordinates of a row: WaveNoise::FixedCoordinate of x and z times the scale.
void FixedRow(const float* xs, const float* zs, float fixedScale, std::size_t count, std::int32_t* fixedX,
              std::int32_t* fixedZ) {
  std::size_t k = 0;
#if defined(__SSE2__)
  // Within a period the coordinate is a plain truncation; a block with any value outside
  // goes the scalar way.
  const __m128 scale = _mm_set1_ps(fixedScale);
  const __m128 period = _mm_set1_ps(static_cast<float>(WaveNoise::kPeriod));
  const __m128 negativePeriod = _mm_set1_ps(-static_cast<float>(WaveNoise::kPeriod));
  for (; k < count; k += 4) {
    const __m128 sx = _mm_mul_ps(_mm_loadu_ps(xs + k), scale);
    const __m128 sz = _mm_mul_ps(_mm_loadu_ps(zs + k), scale);
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(sx, negativePeriod), _mm_cmplt_ps(sx, period)),
                                     _mm_and_ps(_mm_cmpgt_ps(sz, negativePeriod), _mm_cmplt_ps(sz, period)));
    if (_mm_movemask_ps(inside) != 0xF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(fixedX + k), _mm_cvttps_epi32(sx));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(fixedZ + k), _mm_cvttps_epi32(sz));
  }
#endif
  for (; k < count; ++k) {
    fixedX[k] = WaveNoise::FixedCoordinate(xs[k] * fixedScale);
    fixedZ[k] = WaveNoise::FixedCoordinate(zs[k] * fixedScale);
  }
}

// The normals of a row's inner columns 1 .. width - 2 from central differences, as
// ComputeRowNormals makes them; the rows hold at least width + 3 values.
void RowNormals(const RowSpan& above, const RowSpan& row, const RowSpan& below, std::size_t width, float* nx,
                float* ny, float* nz) {
  std::size_t k = 1;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  for (; k + 1 < width; k += 4) {
    const __m128 dxX = _mm_sub_ps(_mm_loadu_ps(row.x + k + 1), _mm_loadu_ps(row.x + k - 1));
    const __m128 dxY = _mm_sub_ps(_mm_loadu_ps(row.y + k + 1), _mm_loadu_ps(row.y + k - 1));
    const __m128 dxZ = _mm_sub_ps(_mm_loadu_ps(row.z + k + 1), _mm_loadu_ps(row.z + k - 1));
    const __m128 dzX = _mm_sub_ps(_mm_loadu_ps(below.x + k), _mm_loadu_ps(above.x + k));
    const __m128 dzY = _mm_sub_ps(_mm_loadu_ps(below.y + k), _mm_loadu_ps(above.y + k));
    const __m128 dzZ = _mm_sub_ps(_mm_loadu_ps(below.z + k), _mm_loadu_ps(above.z + k));
    // n = dz x dx
    const __m128 nX = _mm_sub_ps(_mm_mul_ps(dzY, dxZ), _mm_mul_ps(dzZ, dxY));
    const __m128 nY = _mm_sub_ps(_mm_mul_ps(dzZ, dxX), _mm_mul_ps(dzX, dxZ));
    const __m128 nZ = _mm_sub_ps(_mm_mul_ps(dzX, dxY), _mm_mul_ps(dzY, dxX));
    const __m128 lengthSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nX, nX), _mm_mul_ps(nY, nY)), _mm_mul_ps(nZ, nZ));
    // Zero where the length is not above 0 (a NaN included), as the plain form gives.
    const __m128 keep = _mm_cmpgt_ps(lengthSquared, zero);
    const __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(lengthSquared));
    _mm_storeu_ps(nx + k, _mm_and_ps(keep, _mm_mul_ps(nX, inverse)));
    _mm_storeu_ps(ny + k, _mm_and_ps(keep, _mm_mul_ps(nY, inverse)));
    _mm_storeu_ps(nz + k, _mm_and_ps(keep, _mm_mul_ps(nZ, inverse)));
  }
#else
  for (; k + 1 < width; ++k) {
    const Vector3 dx{row.x[k + 1] - row.x[k - 1], row.y[k + 1] - row.y[k - 1], row.z[k + 1] - row.z[k - 1]};
    const Vector3 dz{below.x[k] - above.x[k], below.y[k] - above.y[k], below.z[k] - above.z[k]};
    const Vector3 n = dz.Cross(dx);
    const float lengthSquared = n.Dot(n);
    const Vector3 unit = lengthSquared > 0.0f ? n * (1.0f / std::sqrt(lengthSquared)) : Vector3{0.0f, 0.0f, 0.0f};
    nx[k] = unit.x;
    ny[k] = unit.y;
    nz[k] = unit.z;
  }
#endif
}

// A clamped grid size: at least 1 quad per side.
std::uint32_t Side(std::int32_t size) { return static_cast<std::uint32_t>(std::max(size, 1)) + 1u; }

}  // namespace

WaterSurface::WaterSurface(const Vector3& centre) : WaterSurface(centre, GetWorldSettings()) {}

WaterSurface::WaterSurface(const Vector3& centre, const WorldSettings& settings)
    : position_{0.0f, centre.y, 0.0f} {
  ApplySettings(settings);
  basePlane_ = Vector4{normal_, 0.0f};
}

WaterSurface::~WaterSurface() = default;

void WaterSurface::ApplySettings(const WorldSettings& settings) {
  colour_ = settings.waterColour;
  // 16-bit indices: keep the grid within kMaxVertices, shrinking the longer side first.
  std::uint32_t x = std::min<std::uint32_t>(Side(settings.gridSizeX), kMaxVertices / 2);
  std::uint32_t y = std::min<std::uint32_t>(Side(settings.gridSizeY), kMaxVertices / 2);
  while (x * y > kMaxVertices) {
    if (x >= y) {
      --x;
    } else {
      --y;
    }
  }
  gridX_ = x;
  gridY_ = y;
  strength_ = settings.waveStrength;
  elevation_ = settings.waveElevation;
  scale_ = settings.waveScale;
  sunPitch_ = settings.sunDirection.x;
  sunYaw_ = settings.sunDirection.y;
  sunShininess_ = settings.sunShininess;
  sunStrength_ = settings.sunStrength;
  sunColour_ = Vector4{settings.sunColour.x, settings.sunColour.y, settings.sunColour.z, 0.0f};
  sunLightDir_ = Vector4{settings.sunLightDirection, 0.0f};
  reflectivity_ = settings.waterReflectivity;
  maskWater_ = settings.maskWater;
  underwater_ = false;
  noise_ = std::make_unique<WaveNoise>(settings.waveFalloff, settings.waveAnimSpeed, settings.waveTimeMultiplier,
                                       settings.waveNoiseNumOctaves, settings.waveStrength);
  upperPlane_ = Vector4{normal_, -strength_};
  lowerPlane_ = Vector4{normal_, strength_};
  BuildIndices();
  // A new grid size needs new vertex storage; the next update makes it.
  vertices_.clear();
  vertexBuffer_.reset();
}

void WaterSurface::BuildIndices() {
  indices_.clear();
  indices_.reserve(static_cast<std::size_t>(gridX_ - 1) * (gridY_ - 1) * 6);
  for (std::uint32_t r = 0; r + 1 < gridY_; ++r) {
    for (std::uint32_t c = 0; c + 1 < gridX_; ++c) {
      const auto a = static_cast<std::uint16_t>(r * gridX_ + c);
      const auto b = static_cast<std::uint16_t>((r + 1) * gridX_ + c);
      const std::uint16_t quad[6] = {a, b, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(b + 1),
                                     static_cast<std::uint16_t>(a + 1)};
      indices_.insert(indices_.end(), quad, quad + 6);
    }
  }
  indexBuffer_.reset();
  indicesUploaded_ = false;
  if (TorvaRenderer* renderer = GetRenderer()) {
    indexBuffer_ = renderer->CreateIndexBuffer(static_cast<std::uint32_t>(indices_.size()), nullptr, true);
  }
}

void WaterSurface::MakeVertices() {
  vertices_.assign(static_cast<std::size_t>(gridX_) * gridY_, WaterVertex{});
  for (std::uint32_t r = 0; r < gridY_; ++r) {
    for (std::uint32_t c = 0; c < gridX_; ++c) {
      WaterVertex& v = vertices_[static_cast<std::size_t>(r) * gridX_ + c];
      v.normal = Vector3{0.0f, 1.0f, 0.0f};
      v.colour = 0xFFFFFFFFu;
      v.uv1[0] = static_cast<float>(c) / static_cast<float>(gridX_ - 1);
      v.uv1[1] = static_cast<float>(r) / static_cast<float>(gridY_ - 1);
    }
  }
  if (TorvaRenderer* renderer = GetRenderer()) {
    vertexBuffer_ =
        renderer->CreateVertexBuffer(static_cast<std::uint32_t>(vertices_.size() * sizeof(WaterVertex)), nullptr, true);
  }
}

WaterSurface::View WaterSurface::ViewOf(TorvaCamera& camera) {
  View view;
  camera.GetEyePosition(view.eye);
  view.forward = camera.GetWorldRotation().Rotate(Vector3{0.0f, 0.0f, 1.0f});
  camera.GetViewMatrix(view.view);
  view.projection = camera.GetProjectionMatrix();
  return view;
}

bool WaterSurface::Update() {
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  if (camera == nullptr) return false;
  return Update(ViewOf(*camera));
}

bool WaterSurface::Update(const View& view) {
  if (vertices_.empty()) MakeVertices();
  Matrix4 projector;
  visible_ = ComputeProjector(view, projector);
  if (!visible_) return false;
  noise_->SetTime(noise_->GetTime() + noise_->GetAnimSpeed() * kNoiseStep);
  noise_->Update();
  BuildGrid(projector, true);
  return true;
}

bool WaterSurface::ComputeProjector(const View& in, Matrix4& projector) {
  // Everything relative to the water: the camera moved by -position.
  const Vector3 c = in.eye - position_;
  const Vector3 f = in.forward;
  Matrix4 view;
  Matrix4::Multiply(Matrix4::FromTranslation(position_), in.view, view);
  Matrix4 viewProj;
  Matrix4::Multiply(view, in.projection, viewProj);
  Matrix4 inverse;
  viewProj.InvertGeneral(inverse);

  Vector3 corners[8];
  for (int k = 0; k < 8; ++k) {
    const Vector4 clip{(k & 1) != 0 ? 1.0f : -1.0f, (k & 2) != 0 ? 1.0f : -1.0f, (k & 4) != 0 ? 1.0f : -1.0f, 1.0f};
    corners[k] = Divide(inverse.TransformVector4(clip));
  }

  Vector3 points[32];
  int count = 0;
  for (const Vector4* plane : {&upperPlane_, &lowerPlane_}) {
    for (const auto& edge : kEdges) {
      const Vector3& start = corners[edge[0]];
      const Vector3& end = corners[edge[1]];
      const float ds = Distance(*plane, start);
      const float de = Distance(*plane, end);
      if (!(ds / de < 0.0f)) continue;
      const Vector3 d = end - start;
      const float length = std::sqrt(d.Dot(d));
      if (length == 0.0f) continue;
      const Vector3 unit = d * (1.0f / length);
      const float along = std::fabs(ds) / std::fabs(normal_.Dot(unit));
      if (along <= length) points[count++] = start + unit * along;
    }
  }
  for (const Vector3& corner : corners) {
    if (Distance(upperPlane_, corner) / Distance(lowerPlane_, corner) < 0.0f) points[count++] = corner;
  }

  // The projector's eye stays above the wave band, mirrored up when the camera is below.
  const float h = normal_.Dot(c);
  underwater_ = h < 0.0f;
  Vector3 eye = c;
  const float top = elevation_ + strength_;
  if (h < top) eye = c + normal_ * (underwater_ ? top - 2.0f * h : top - h);

  const float facing = basePlane_.x * f.x + basePlane_.y * f.y + basePlane_.z * f.z;
  const Vector3 far = (facing < 0.0f) == (Distance(basePlane_, c) < 0.0f)
                          ? c + (f - normal_ * (2.0f * normal_.Dot(f))) * kFarDistance
                          : c + f * kFarDistance;
  Vector3 q = c;
  const float dc = Distance(basePlane_, c);
  const float dfar = Distance(basePlane_, far);
  if (dc * dfar < 0.0f) q = c + (far - c) * (dc / (dc - dfar));
  Vector3 g = c + f * 10.0f;
  g = g - normal_ * normal_.Dot(g);
  const float k = std::fabs(facing);
  const Vector3 aim = q * k + g * (1.0f - k);
  projectorEye_ = eye;
  projectorAim_ = aim;
  aimBlend_ = k;

  Matrix4 w;
  Matrix4::Multiply(Matrix4::LookAt(eye, aim, Vector3{0.0f, 1.0f, 0.0f}), in.projection, w);
  Matrix4 wInverse;
  w.InvertGeneral(wInverse);
  if (count == 0) return false;

  float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (int i = 0; i < count; ++i) {
    const Vector3 p = points[i] - normal_ * normal_.Dot(points[i]);
    const Vector3 s = Divide(w.TransformVector4(Vector4{p, 1.0f}));
    xmin = std::min(xmin, s.x);
    xmax = std::max(xmax, s.x);
    ymin = std::min(ymin, s.y);
    ymax = std::max(ymax, s.y);
  }
  Matrix4 range;
  range.m[0][0] = xmax - xmin;
  range.m[1][1] = ymax - ymin;
  range.m[3][0] = xmin;
  range.m[3][1] = ymin;
  Matrix4::Multiply(range, wInverse, projector);

  // A degenerate view (singular matrices, a corner at w = 0) would fill the grid with
  // infinities: keep the last grid instead.
  if (!Finite(projector)) return false;
  for (const auto& uv : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{1.0f, 1.0f}}) {
    const Vector4 corner = ProjectCorner(uv.first, uv.second, projector);
    if (!Finite(corner) || corner.w == 0.0f) return false;
  }
  return true;
}

Vector4 WaterSurface::ProjectCorner(float u, float v, const Matrix4& projector) {
  const Vector4 p0 = projector.TransformVector4(Vector4{u, v, -1.0f, 1.0f});
  const Vector4 p1 = projector.TransformVector4(Vector4{u, v, 1.0f, 1.0f});
  const float t = -p0.y / (p1.y - p0.y);
  return p0 + (p1 - p0) * t;
}

void WaterSurface::BuildGrid(const Matrix4& projector, bool withNormals) {
  const Vector4 a = ProjectCorner(0.0f, 0.0f, projector);
  const Vector4 b = ProjectCorner(1.0f, 0.0f, projector);
  const Vector4 c = ProjectCorner(0.0f, 1.0f, projector);
  const Vector4 d = ProjectCorner(1.0f, 1.0f, projector);
  const float rowStep = 1.0f / static_cast<float>(gridY_ - 1);
  const float columnStep = 1.0f / static_cast<float>(gridX_ - 1);
  const float fixedScale = scale_ * 4096.0f;
  const WaveNoise& noise = *noise_;
  const float height = position_.y;

  // The rows are built by component, so the divides, truncations and normals run four
  // values at a time; the vertices take the results row by row.
  const std::size_t width = gridX_;
  // Whole blocks of four, and room past the last block for the normals' next column.
  const std::size_t stride = (width + 7) & ~std::size_t{3};
  scratch_.resize(stride * 12);
  fixedScratch_.resize(stride * 2);
  const auto rowAt = [&](std::uint32_t r) {
    float* base = scratch_.data() + (r % 3) * 3 * stride;
    return RowSpan{base, base + stride, base + 2 * stride};
  };
  float* const normalBase = scratch_.data() + 9 * stride;
  const RowSpan normals{normalBase, normalBase + stride, normalBase + 2 * stride};
  std::int32_t* fixedX = fixedScratch_.data();
  std::int32_t* fixedZ = fixedX + stride;

  for (std::uint32_t r = 0; r < gridY_; ++r) {
    const float fr = static_cast<float>(r) * rowStep;
    const Vector4 left = a + (c - a) * fr;
    const Vector4 right = b + (d - b) * fr;
    const RowSpan points = rowAt(r);
    ProjectRow(left, right - left, columnStep, stride, points.x, points.z);
    FixedRow(points.x, points.z, fixedScale, stride, fixedX, fixedZ);
    for (std::size_t k = 0; k < width; ++k) points.y[k] = noise.ValueNoise(fixedX[k], fixedZ[k]) + height;
    WaterVertex* row = &vertices_[r * width];
    for (std::size_t k = 0; k < width; ++k) {
      row[k].position = Vector3{points.x[k], points.y[k], points.z[k]};
      row[k].colour = kGridColour;
    }
    // The row above now has both neighbours.
    if (withNormals && r >= 2 && width >= 3) {
      RowNormals(rowAt(r - 2), rowAt(r - 1), points, width, normals.x, normals.y, normals.z);
      WaterVertex* above = row - width;
      for (std::size_t k = 1; k + 1 < width; ++k) above[k].normal = Vector3{normals.x[k], normals.y[k], normals.z[k]};
    }
  }
}

void WaterSurface::ComputeRowNormals(std::uint32_t r) {
  WaterVertex* row = &vertices_[static_cast<std::size_t>(r) * gridX_];
  const WaterVertex* above = row - gridX_;
  const WaterVertex* below = row + gridX_;
  for (std::uint32_t k = 1; k + 1 < gridX_; ++k) {
    const Vector3 dx = row[k + 1].position - row[k - 1].position;
    const Vector3 dz = below[k].position - above[k].position;
    const Vector3 n = dz.Cross(dx);
    const float lengthSquared = n.Dot(n);
    row[k].normal = lengthSquared > 0.0f ? n * (1.0f / std::sqrt(lengthSquared)) : Vector3{0.0f, 0.0f, 0.0f};
  }
}

void WaterSurface::ComputeNormals() {
  if (gridY_ < 3 || gridX_ < 3) return;
  for (std::uint32_t r = 1; r + 1 < gridY_; ++r) ComputeRowNormals(r);
}

void WaterSurface::Render(const Matrix4& world, const Material* material) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || vertices_.empty()) return;
  platform::GpuDeviceContext* device = context->GetDeviceContext();

  context->SelectTechnique(kTechniqueWater);
  context->SelectPixelShader(kPixelShaderWater);
  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  context->SetVertexMatrix(kRegViewProj, viewProj);
  context->SetVertexMatrix(kRegProjection, context->projectionMatrix);
  context->SetVertexMatrix(kRegView, context->viewMatrix);
  context->SetVertexMatrix(kRegWorld, world);
  Vector3 eye{0.0f, 0.0f, 0.0f};
  TorvaEngine* engine = TorvaEngine::Instance();
  if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) camera->GetEyePosition(eye);
  SetVector(*context, kVSConst, kRegEyeVS, Vector4{eye, 1.0f});
  context->SetConstColorVector({1.0f, 1.0f, 1.0f, 1.0f});

  if (device != nullptr && vertexBuffer_ != nullptr) {
    platform::GpuMappedSubresource mapped;
    if (device->Map(vertexBuffer_.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) == platform::GpuResult::Ok &&
        mapped.data != nullptr) {
      std::memcpy(mapped.data, vertices_.data(), vertices_.size() * sizeof(WaterVertex));
      device->Unmap(vertexBuffer_.get(), 0);
    }
  }
  context->SetVertexBuffer(vertexBuffer_.get(), static_cast<int>(sizeof(WaterVertex)));
  // The indices never change: one upload serves every frame.
  if (device != nullptr && indexBuffer_ != nullptr && !indicesUploaded_) {
    platform::GpuMappedSubresource mapped;
    if (device->Map(indexBuffer_.get(), 0, platform::GpuMap::WriteDiscard, 0, mapped) == platform::GpuResult::Ok &&
        mapped.data != nullptr) {
      std::memcpy(mapped.data, indices_.data(), indices_.size() * sizeof(std::uint16_t));
      device->Unmap(indexBuffer_.get(), 0);
      indicesUploaded_ = true;
    }
  }
  if (device != nullptr) device->IASetIndexBuffer(indexBuffer_.get(), platform::GpuFormat::R16_Uint, 0);

  SetVector(*context, kPSConst, kRegEyePS, Vector4{eye, 1.0f});
  const Vector4 light = sunLightDir_;
  const float lightLength = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
  const float inverse = lightLength > 0.0f ? 1.0f / lightLength : 0.0f;
  const float block[20] = {colour_.x,
                           colour_.y,
                           colour_.z,
                           colour_.w,
                           light.x * inverse,
                           light.y * inverse,
                           light.z * inverse,
                           0.85f,
                           sunColour_.x,
                           sunColour_.y,
                           sunColour_.z,
                           sunColour_.w,
                           std::sin(sunYaw_) * std::cos(sunPitch_),
                           std::sin(sunPitch_),
                           std::cos(sunPitch_) * std::cos(sunYaw_),
                           0.0f,
                           sunShininess_,
                           sunStrength_,
                           reflectivity_,
                           0.0f};
  context->SetShaderConstants(kPSConst, kRegWaterParams, block, 5);

  const TextureHandle* envmap = nullptr;
  if (material != nullptr) {
    SetVector(*context, kPSConst, kRegMaterial, Vector4{material->reflectivity, 0.0f, 0.0f, material->specularPower});
    context->SetShaderConstants(kPSConst, kRegSpecular, material->specular, 1);
    context->SetShaderConstants(kPSConst, kRegEmissive, material->emissive, 1);
    if (material->envmap) envmap = &material->envmap;
  } else {
    SetVector(*context, kPSConst, kRegMaterial, Vector4{0.5f, 0.0f, 0.0f, 20.0f});
    SetVector(*context, kPSConst, kRegSpecular, Vector4{0.5f, 0.5f, 0.5f, 1.0f});
    SetVector(*context, kPSConst, kRegEmissive, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
  }
  if (envmap == nullptr) {
    if (MaterialCache* cache = GetMaterialCache()) envmap = &cache->GetDefaultEnvironmentMap();
  }
  if (envmap != nullptr) {
    context->SetTexture(kEnvMapSlot, *envmap);
  } else {
    context->SetTexture(kEnvMapSlot, TextureHandle{});
  }
  SetFogConstants(true);

  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, 5);
  context->SetRenderState(RenderContext::kStateDestBlend, 6);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateSpecularEnable, RenderContext::kStateOn);
  context->SetCullMode(RenderContext::kCullNone);
  context->DrawIndexed(kTriangleList, 0, static_cast<int>(indices_.size()));

  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetCullMode(RenderContext::kCullCounterClockwise);
  // A cube map left in slot 3 would reach the next 2D sampler there.
  context->SetDefaultTexture(kEnvMapSlot);
}
