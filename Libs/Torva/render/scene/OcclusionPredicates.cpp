#include "render/scene/OcclusionPredicates.h"

#include <cmath>
#include <unordered_map>

#include "platform/GpuDevice.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaSceneNode.h"

namespace {

platform::GpuDevice* g_queryDevice = nullptr;

// Never destroyed: the records hold queries of the device, which is gone by the time static
// destructors run. ReleaseOcclusionQueries empties them while the device lives.
std::vector<OcclusionPredicateRecord*>& PredicatePool() {
  static auto* pool = new std::vector<OcclusionPredicateRecord*>();
  return *pool;
}

std::vector<MirrorQueryRecord*>& MirrorPool() {
  static auto* pool = new std::vector<MirrorQueryRecord*>();
  return *pool;
}

std::unordered_map<const void*, MirrorQueryRecord*>& MirrorMap() {
  static auto* map = new std::unordered_map<const void*, MirrorQueryRecord*>();
  return *map;
}

platform::GpuDevice* QueryDevice() {
  if (g_queryDevice != nullptr) return g_queryDevice;
  TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->GetDevice() : nullptr;
}

std::unique_ptr<platform::GpuQuery> MakeQuery(platform::GpuQueryType type, std::uint32_t misc) {
  platform::GpuDevice* device = QueryDevice();
  if (device == nullptr) return nullptr;
  platform::GpuQueryDesc desc;
  desc.query = type;
  desc.miscFlags = misc;
  return device->CreateQuery(desc);
}

void ResetMirrorRecord(MirrorQueryRecord& record) {
  record.visible = false;
  record.pending = false;
  record.samples = 0;
  record.key = nullptr;
  record.node = nullptr;
}

}  // namespace

OcclusionPredicateRecord::OcclusionPredicateRecord() = default;
OcclusionPredicateRecord::~OcclusionPredicateRecord() = default;
MirrorQueryRecord::MirrorQueryRecord() = default;
MirrorQueryRecord::~MirrorQueryRecord() = default;

void SetOcclusionQueryDevice(platform::GpuDevice* device) { g_queryDevice = device; }

OcclusionPredicateRecord* AcquireOcclusionPredicate() {
  std::vector<OcclusionPredicateRecord*>& pool = PredicatePool();
  OcclusionPredicateRecord* record = nullptr;
  if (!pool.empty()) {
    record = pool.back();
    pool.pop_back();
  } else {
    record = new OcclusionPredicateRecord();
  }
  record->state = OcclusionPredicateRecord::kFresh;
  if (record->predicate == nullptr) {
    record->predicate = MakeQuery(platform::GpuQueryType::OcclusionPredicate, platform::GpuQueryMisc::PredicateHint);
  }
  if (record->predicate == nullptr) record->state = OcclusionPredicateRecord::kCreationFailed;
  return record;
}

void DrawWithOcclusionPredicate(OcclusionPredicateRecord* record, void (*draw)(void* context, bool test),
                                void* context) {
  if (draw == nullptr) return;
  platform::GpuDevice* device = QueryDevice();
  platform::GpuDeviceContext* gpu = device != nullptr ? device->GetImmediateContext() : nullptr;
  if (record == nullptr || record->predicate == nullptr || gpu == nullptr) {
    draw(context, false);
    return;
  }
  platform::GpuQuery* predicate = record->predicate.get();
  gpu->Begin(predicate);
  draw(context, true);
  gpu->End(predicate);
  // Value false: the real draw is skipped when no sample of the test passed.
  gpu->SetPredication(predicate, false);
  draw(context, false);
  gpu->SetPredication(nullptr, false);
  record->state = OcclusionPredicateRecord::kUsed;
}

std::vector<OcclusionPredicateRecord*>& GetQueryPool() { return PredicatePool(); }

void ReleaseOcclusionQueries() {
  std::vector<OcclusionPredicateRecord*>& pool = PredicatePool();
  for (OcclusionPredicateRecord* record : pool) delete record;
  pool.clear();
  ClearMirrorQueries();
  std::vector<MirrorQueryRecord*>& mirrors = MirrorPool();
  for (MirrorQueryRecord* record : mirrors) delete record;
  mirrors.clear();
}

MirrorQueryRecord* FindMirrorQuery(const void* key) {
  auto& map = MirrorMap();
  auto it = map.find(key);
  return it != map.end() ? it->second : nullptr;
}

MirrorQueryRecord* AcquireMirrorQuery(const void* key, TorvaSceneNode* node) {
  if (MirrorQueryRecord* existing = FindMirrorQuery(key)) return existing;
  std::vector<MirrorQueryRecord*>& pool = MirrorPool();
  MirrorQueryRecord* record = nullptr;
  if (!pool.empty()) {
    record = pool.back();
    pool.pop_back();
  } else {
    record = new MirrorQueryRecord();
  }
  ResetMirrorRecord(*record);
  if (record->query == nullptr) record->query = MakeQuery(platform::GpuQueryType::Occlusion, 0);
  record->key = key;
  MirrorMap()[key] = record;
  if (node != nullptr) {
    // A slot already holding a record of another key hands it back first.
    if (auto* old = static_cast<MirrorQueryRecord*>(node->GetOcclusionQuery(1)); old != nullptr && old != record) {
      ReturnMirrorQuery(old);
    }
    record->node = node;
    node->SetOcclusionQuery(1, record);
  }
  return record;
}

void ReturnMirrorQuery(MirrorQueryRecord* record) {
  if (record == nullptr) return;
  auto& map = MirrorMap();
  auto it = map.find(record->key);
  if (it != map.end() && it->second == record) map.erase(it);
  ResetMirrorRecord(*record);
  MirrorPool().push_back(record);
}

void ClearMirrorQueries() {
  auto& map = MirrorMap();
  for (auto& [key, record] : map) {
    // The node lives on (a dead node took its record out of the map already).
    if (record->node != nullptr) record->node->SetOcclusionQuery(1, nullptr);
    ResetMirrorRecord(*record);
    MirrorPool().push_back(record);
  }
  map.clear();
}

std::size_t GetMirrorQueryCount() { return MirrorMap().size(); }
std::size_t GetMirrorQueryPoolSize() { return MirrorPool().size(); }

namespace MirrorMath {

Vector3 ReflectPoint(const Vector4& plane, const Vector3& point) {
  const Vector3 n = plane.XYZ();
  const float distance = n.x * point.x + n.y * point.y + n.z * point.z + plane.w;
  return {point.x - 2.0f * distance * n.x, point.y - 2.0f * distance * n.y, point.z - 2.0f * distance * n.z};
}

Vector4 TransformPlane(const Vector4& plane, const Matrix4& m) {
  // (p × m) · q = p · plane for every point p: q = m⁻¹ × plane (as a column).
  Matrix4 inverse;
  m.InvertGeneral(inverse);
  const float in[4] = {plane.x, plane.y, plane.z, plane.w};
  float out[4] = {};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) out[row] += inverse.m[row][col] * in[col];
  }
  const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (length > 0.0f) {
    for (float& value : out) value /= length;
  }
  return {out[0], out[1], out[2], out[3]};
}

Matrix4 ObliqueProjection(const Matrix4& projection, const Matrix4& parentView, const Vector4& worldPlane,
                          float farClip) {
  Matrix4 out = projection;
  if (!(farClip > 0.0f)) return out;
  const Vector4 plane = TransformPlane(worldPlane, parentView);
  const float values[4] = {plane.x, plane.y, plane.z, plane.w};
  for (int row = 0; row < 4; ++row) out.m[row][2] = -values[row] / farClip;
  return out;
}

}  // namespace MirrorMath
