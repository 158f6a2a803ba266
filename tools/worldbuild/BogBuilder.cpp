#include "tools/worldbuild/BogBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace {

constexpr uint32_t kHeaderSize = 72;
constexpr uint32_t kVertexSize = 64;
constexpr uint32_t kPrimitiveSize = 28;
constexpr uint32_t kPlaneSize = 16;
constexpr uint32_t kNodeHeaderSize = 16;
constexpr uint32_t kSortItemSize = 8;

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& out, size_t at, float value) { Put32(out, at, std::bit_cast<uint32_t>(value)); }

void PutVector3(std::vector<uint8_t>& out, size_t at, const Vector3& v) {
  PutF32(out, at, v.x);
  PutF32(out, at + 4, v.y);
  PutF32(out, at + 8, v.z);
}

void Align4(std::vector<uint8_t>& out) { out.resize((out.size() + 3) & ~size_t{3}); }

uint32_t Grow(std::vector<uint8_t>& out, size_t bytes) {
  const auto at = static_cast<uint32_t>(out.size());
  out.resize(out.size() + bytes);
  return at;
}

}  // namespace

void BogBuilder::Chunk::AddQuad(const Vector3 (&corners)[4], uint32_t material) {
  const auto base = static_cast<uint16_t>(vertices.size());
  static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    Vertex vertex;
    vertex.position = corners[i];
    vertex.u = kU[i];
    vertex.v = kV[i];
    vertices.push_back(vertex);
  }
  Primitive primitive;
  primitive.material = static_cast<uint16_t>(material);
  primitive.triangleCount = 2;
  primitive.firstIndex = static_cast<uint16_t>(indices.size());
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + i));
  primitives.push_back(primitive);
}

void BogBuilder::Chunk::AddTriangles(const std::vector<Vector3>& corners, uint16_t material) {
  Primitive primitive;
  primitive.material = material;
  primitive.triangleCount = static_cast<uint16_t>(corners.size() / 3);
  primitive.firstIndex = static_cast<uint16_t>(indices.size());
  for (size_t i = 0; i < size_t{primitive.triangleCount} * 3; ++i) {
    indices.push_back(static_cast<uint16_t>(vertices.size()));
    Vertex vertex;
    vertex.position = corners[i];
    vertices.push_back(vertex);
  }
  primitives.push_back(primitive);
}

void BogBuilder::Chunk::AddBillboard(const Vector3& anchor, const Vector3 (&corners)[4], uint16_t material,
                                     const Vector3& colour) {
  const size_t before = primitives.size();
  AddQuad(corners, material);
  for (size_t i = vertices.size() - 4; i < vertices.size(); ++i) vertices[i].colour = colour;
  Primitive& primitive = primitives[before];
  primitive.anchor = anchor;
  primitive.flags |= 1u;
}

std::vector<uint8_t> BogBuilder::Chunk::Build(Layout* layoutOut) const {
  Layout layout;
  std::vector<uint8_t> out(kHeaderSize, 0);
  out[0] = 'B';
  out[1] = 'O';
  out[2] = 'G';
  out[3] = ' ';
  Put32(out, 4, 3);

  layout.vertices = Grow(out, vertices.size() * kVertexSize);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    const size_t at = layout.vertices + i * kVertexSize;
    PutVector3(out, at, v.position);
    PutVector3(out, at + 12, v.normal);
    PutVector3(out, at + 24, v.colour);
    PutF32(out, at + 36, v.u);
    PutF32(out, at + 40, v.v);
    Put32(out, at + 60, v.textureSlot);
  }

  layout.primitives = Grow(out, primitives.size() * kPrimitiveSize);
  for (size_t i = 0; i < primitives.size(); ++i) {
    const Primitive& p = primitives[i];
    const size_t at = layout.primitives + i * kPrimitiveSize;
    PutVector3(out, at, p.anchor);
    Put32(out, at + 12, p.flags);
    Put16(out, at + 16, p.material);
    Put16(out, at + 18, p.triangleCount);
    Put16(out, at + 20, p.firstIndex);
    Put16(out, at + 24, p.nameIndex);
  }

  layout.indices = Grow(out, indices.size() * 2);
  for (size_t i = 0; i < indices.size(); ++i) Put16(out, layout.indices + 2 * i, indices[i]);
  Align4(out);

  layout.planes = Grow(out, planes.size() * kPlaneSize);
  for (size_t i = 0; i < planes.size(); ++i) {
    const size_t at = layout.planes + i * kPlaneSize;
    PutF32(out, at, planes[i].x);
    PutF32(out, at + 4, planes[i].y);
    PutF32(out, at + 8, planes[i].z);
    PutF32(out, at + 12, planes[i].w);
  }

  // Nodes in pre-order from the root, so every child lies after its parent.
  layout.nodeOffsets.assign(nodes.size(), 0);
  uint32_t written = 0;
  uint64_t yield = 0;
  std::function<uint32_t(int)> writeNode = [&](int index) -> uint32_t {
    // A node named twice is written once; a later reference points back at it (wrapping).
    if (layout.nodeOffsets[static_cast<size_t>(index)] != 0) return layout.nodeOffsets[static_cast<size_t>(index)];
    const SortNode& node = nodes[static_cast<size_t>(index)];
    const uint32_t at = Grow(out, kNodeHeaderSize + (node.front.size() + node.back.size()) * kSortItemSize);
    layout.nodeOffsets[static_cast<size_t>(index)] = at;
    ++written;
    yield += std::max(node.front.size(), node.back.size());
    Put32(out, at, node.plane);
    Put16(out, at + 4, static_cast<uint32_t>(node.front.size()));
    Put16(out, at + 6, static_cast<uint32_t>(node.back.size()));
    size_t item = at + kNodeHeaderSize;
    for (const std::vector<SortItem>* list : {&node.front, &node.back}) {
      for (const SortItem& s : *list) {
        Put16(out, item, s.material);
        Put16(out, item + 2, s.indices[0]);
        Put16(out, item + 4, s.indices[1]);
        Put16(out, item + 6, s.indices[2]);
        item += kSortItemSize;
      }
    }
    // The children lie after the parent, so these offsets are positive for a real tree.
    if (node.frontChild >= 0) {
      const uint32_t child = writeNode(node.frontChild);
      Put32(out, at + 8, child - at);
    }
    if (node.backChild >= 0) {
      const uint32_t child = writeNode(node.backChild);
      Put32(out, at + 12, child - at);
    }
    return at;
  };
  const uint32_t rootOffset = root >= 0 ? writeNode(root) : 0;

  Put32(out, 16, sortItemCount.value_or(static_cast<uint32_t>(yield)));
  Put32(out, 24, static_cast<uint32_t>(vertices.size()));
  Put32(out, 32, static_cast<uint32_t>(primitives.size()));
  Put32(out, 36, static_cast<uint32_t>(indices.size()));
  Put32(out, 40, layout.vertices);
  Put32(out, 44, layout.planes);
  Put32(out, 48, rootOffset);
  Put32(out, 56, layout.primitives);
  Put32(out, 60, layout.indices);
  Put32(out, 64, sortNodeCount.value_or(written));
  Put32(out, 68, flags.value_or(root >= 0 ? 1u : 0u));
  if (layoutOut != nullptr) *layoutOut = std::move(layout);
  return out;
}

BogBuilder::Chunk& BogBuilder::AddChunk() { return chunks_.emplace_back(); }

std::vector<uint8_t> BogBuilder::Build() const {
  std::vector<std::vector<uint8_t>> images;
  images.reserve(chunks_.size());
  for (const Chunk& chunk : chunks_) images.push_back(chunk.Build());
  return BuildContainer(images);
}

std::vector<uint8_t> BogBuilder::BuildContainer(const std::vector<std::vector<uint8_t>>& chunkImages) {
  std::vector<uint8_t> out(16 + 4 * chunkImages.size(), 0);
  out[0] = 'B';
  out[1] = 'O';
  out[2] = 'G';
  out[3] = 'C';
  Put32(out, 4, 1);
  Put32(out, 12, static_cast<uint32_t>(chunkImages.size()));
  for (size_t i = 0; i < chunkImages.size(); ++i) {
    Align4(out);
    Put32(out, 16 + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), chunkImages[i].begin(), chunkImages[i].end());
  }
  return out;
}
