#include "render/scene/DebugGeometrySet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/math/Color.h"
#include "platform/GpuTypes.h"
#include "render/scene/DebugGeometryNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A closed triangle strip over the eight corners below.
constexpr std::uint16_t kBoxStrip[14] = {1, 5, 2, 6, 7, 5, 4, 1, 0, 2, 3, 7, 0, 4};
// Corner signs: (-x,+y,+z), (+x,+y,+z), (+x,+y,-z), (-x,+y,-z), then the same at -y.
constexpr float kBoxCorners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  {-1, 1, -1},
                                     {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};

void FillBox(DebugGeometryNode& node, const Vector3& size, std::uint32_t colour) {
  const Vector3 half = size * 0.5f;
  node.vertices.clear();
  for (const auto& corner : kBoxCorners) {
    DebugVertex vertex;
    vertex.position = {corner[0] * half.x, corner[1] * half.y, corner[2] * half.z};
    vertex.colour = colour;
    node.vertices.push_back(vertex);
  }
  node.indices.assign(std::begin(kBoxStrip), std::end(kBoxStrip));
  node.topology = platform::GpuTopology::TriangleStrip;
}

// Two clockwise triangles for each quad of a (rows + 1) x (columns + 1) vertex grid whose
// row 0 is the top.
void AddGridIndices(DebugGeometryNode& node, int rows, int columns) {
  const int stride = columns + 1;
  node.indices.clear();
  node.indices.reserve(static_cast<std::size_t>(rows * columns * 6));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto topLeft = static_cast<std::uint16_t>(row * stride + column);
      const auto topRight = static_cast<std::uint16_t>(topLeft + 1);
      const auto bottomLeft = static_cast<std::uint16_t>(topLeft + stride);
      const auto bottomRight = static_cast<std::uint16_t>(bottomLeft + 1);
      node.indices.insert(node.indices.end(), {topLeft, topRight, bottomLeft, topRight, bottomRight, bottomLeft});
    }
  }
  node.topology = platform::GpuTopology::TriangleList;
}

}  // namespace

DebugGeometrySet::~DebugGeometrySet() {
  if (RegionTrigger::GetDebugGeometry() == &regionShapes_) RegionTrigger::SetDebugGeometry(nullptr);
  Destroy();
}

DebugGeometryNode* DebugGeometrySet::Attach(DebugGeometryNode* node, const Vector3& position, float lifetime) {
  node->SetGeometryData(node->vertices.data(), static_cast<int32_t>(node->vertices.size()));
  node->SetPosition(position);
  // Timed shapes keep a non-negative expiry even at game time 0, so a lifetime of 0 still
  // ends once the clock moves on.
  node->expiry = lifetime >= 0.0f ? SceneServices::GetGameClock().GetGameTime() + lifetime : lifetime;
  if (SceneManager* scene = SceneServices::GetSceneManager(); scene != nullptr) scene->AddNode(node, 0);
  node->owner_ = this;
  shapes_.push_back(node);
  return node;
}

DebugGeometryNode* DebugGeometrySet::AddBox(const Vector3& position, const Vector3& size, const Vector3& colour,
                                            float lifetime) {
  auto* node = new (std::nothrow) DebugGeometryNode();
  if (node == nullptr) return nullptr;
  FillBox(*node, size, Vector3ToColor(colour));
  return Attach(node, position, lifetime);
}

DebugGeometryNode* DebugGeometrySet::AddOrientedBox(const Vector3& position, const Quaternion& rotation,
                                                    const Vector3& size, const Vector3& colour, float lifetime) {
  auto* node = new (std::nothrow) DebugGeometryNode();
  if (node == nullptr) return nullptr;
  FillBox(*node, size, Vector3ToColor(colour));
  *node->GetRotation() = rotation;
  node->InvalidateWorldTransform();
  return Attach(node, position, lifetime);
}

DebugGeometryNode* DebugGeometrySet::AddSphere(const Vector3& position, float radius, const Vector3& colour,
                                               float lifetime) {
  auto* node = new (std::nothrow) DebugGeometryNode();
  if (node == nullptr) return nullptr;
  const std::uint32_t packed = Vector3ToColor(colour);
  node->vertices.reserve((kSphereRings + 1) * (kSphereSegments + 1));
  for (int ring = 0; ring <= kSphereRings; ++ring) {
    const float latitude = static_cast<float>(ring) * (kPi / kSphereRings);
    const float ringRadius = std::sin(latitude);
    const float y = std::cos(latitude);
    for (int segment = 0; segment <= kSphereSegments; ++segment) {
      const float longitude = static_cast<float>(segment) * (2.0f * kPi / kSphereSegments);
      DebugVertex vertex;
      vertex.normal = {ringRadius * std::cos(longitude), y, ringRadius * std::sin(longitude)};
      vertex.position = vertex.normal * radius;
      vertex.colour = packed;
      node->vertices.push_back(vertex);
    }
  }
  AddGridIndices(*node, kSphereRings, kSphereSegments);
  return Attach(node, position, lifetime);
}

DebugGeometryNode* DebugGeometrySet::AddCylinder(const Vector3& position, float height, float radius,
                                                 const Vector3& colour, float lifetime) {
  auto* node = new (std::nothrow) DebugGeometryNode();
  if (node == nullptr) return nullptr;
  const std::uint32_t packed = Vector3ToColor(colour);
  const float bandHeight = height / kCylinderBands;
  node->vertices.reserve((kCylinderBands + 1) * (kCylinderSegments + 1));
  // Top band first, so the grid's row 0 is the top.
  for (int band = kCylinderBands; band >= 0; --band) {
    const float y = -0.5f * height + static_cast<float>(band) * bandHeight;
    for (int segment = 0; segment <= kCylinderSegments; ++segment) {
      const float angle = static_cast<float>(segment) * (2.0f * kPi / kCylinderSegments);
      DebugVertex vertex;
      vertex.normal = {std::cos(angle), 0.0f, std::sin(angle)};
      vertex.position = {vertex.normal.x * radius, y, vertex.normal.z * radius};
      vertex.colour = packed;
      node->vertices.push_back(vertex);
    }
  }
  AddGridIndices(*node, kCylinderBands, kCylinderSegments);
  return Attach(node, position, lifetime);
}

DebugGeometryNode* DebugGeometrySet::AddRectangle(const Vector3& position, const Quaternion& rotation,
                                                  const Vector3& size, const Vector3& colour, float lifetime) {
  auto* node = new (std::nothrow) DebugGeometryNode();
  if (node == nullptr) return nullptr;
  const std::uint32_t packed = Vector3ToColor(colour);
  const float hx = 0.5f * size.x;
  const float hz = 0.5f * size.z;
  const Vector3 corners[5] = {{-hx, 0.0f, -hz}, {hx, 0.0f, -hz}, {hx, 0.0f, hz}, {-hx, 0.0f, hz}, {-hx, 0.0f, -hz}};
  for (const Vector3& corner : corners) {
    DebugVertex vertex;
    vertex.position = corner;
    vertex.colour = packed;
    node->vertices.push_back(vertex);
  }
  node->topology = platform::GpuTopology::LineStrip;
  *node->GetRotation() = rotation;
  node->InvalidateWorldTransform();
  return Attach(node, position, lifetime);
}

void DebugGeometrySet::ExpireShapes() {
  const float now = SceneServices::GetGameClock().GetGameTime();
  std::vector<DebugGeometryNode*> expired;
  auto kept = std::remove_if(shapes_.begin(), shapes_.end(), [&](DebugGeometryNode* node) {
    if (node->expiry >= 0.0f && now > node->expiry) {
      expired.push_back(node);
      return true;
    }
    return false;
  });
  shapes_.erase(kept, shapes_.end());
  for (DebugGeometryNode* node : expired) DeleteShape(node);
}

void DebugGeometrySet::RemoveAll() {
  std::vector<DebugGeometryNode*> all;
  all.swap(shapes_);
  for (DebugGeometryNode* node : all) DeleteShape(node);
}

void DebugGeometrySet::Destroy() {
  RemoveAll();
  shapes_.shrink_to_fit();
}

void DebugGeometrySet::Forget(DebugGeometryNode* node) {
  shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), node), shapes_.end());
}

void DebugGeometrySet::DeleteShape(DebugGeometryNode* node) {
  // Already out of the collection: the node must not call back while it goes.
  node->owner_ = nullptr;
  // Leaves its parent first; during a scene update it is only queued and the flush frees it.
  node->DeleteNow();
}
