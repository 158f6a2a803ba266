#pragma once

// Writes "BOGC" version 1 chunk containers of "BOG " version 3 chunks: 64-byte vertices,
// 28-byte primitives (triangle runs and billboards), 16-bit indices and an optional sort
// tree (planes, nodes with their front and back items). Build writes exactly what it was
// given, valid or not; tests patch the image afterwards to make broken ones.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

class BogBuilder {
 public:
  struct Vertex {
    Vector3 position;
    Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 colour{1.0f, 1.0f, 1.0f};
    float u = 0.0f;
    float v = 0.0f;
    uint32_t textureSlot = 0;
  };

  struct Primitive {
    Vector3 anchor;
    uint32_t flags = 0;  // bit 0: billboard
    uint16_t material = 0;
    uint16_t triangleCount = 0;
    uint16_t firstIndex = 0;
    uint16_t nameIndex = 0;
  };

  struct SortItem {
    uint16_t material = 0;
    uint16_t indices[3] = {0, 0, 0};
  };

  struct SortNode {
    uint32_t plane = 0;
    std::vector<SortItem> front;
    std::vector<SortItem> back;
    int frontChild = -1;  // index into nodes, -1 for none
    int backChild = -1;
  };

  struct Chunk {
    std::vector<Vertex> vertices;
    std::vector<Primitive> primitives;
    std::vector<uint16_t> indices;
    std::vector<Vector4> planes;  // normal x, y, z and d
    std::vector<SortNode> nodes;
    int root = -1;  // index into nodes; -1: no sort tree
    // Written as given when set; otherwise the largest number of items one walk can return,
    // the number of nodes written, and bit 0 when there is a root.
    std::optional<uint32_t> sortItemCount;
    std::optional<uint32_t> sortNodeCount;
    std::optional<uint32_t> flags;

    // A flat quad, corners in order around it: four vertices and one primitive of two
    // triangles (0, 1, 2) and (0, 2, 3).
    void AddQuad(const Vector3 (&corners)[4], uint32_t material);
    // One primitive of the given triangles, each three new vertices.
    void AddTriangles(const std::vector<Vector3>& corners, uint16_t material);
    // A billboard primitive at anchor over a quad of corners (six indices: two triangles);
    // texture coordinates run 0..1 across the quad.
    void AddBillboard(const Vector3& anchor, const Vector3 (&corners)[4], uint16_t material,
                      const Vector3& colour = Vector3{1.0f, 1.0f, 1.0f});

    // Offsets Build gave the tables and the nodes (in the order written: pre-order from
    // the root).
    struct Layout {
      uint32_t vertices = 0;
      uint32_t primitives = 0;
      uint32_t indices = 0;
      uint32_t planes = 0;
      std::vector<uint32_t> nodeOffsets;  // by node index; 0 for a node not written
    };
    // The "BOG " image of this chunk.
    std::vector<uint8_t> Build(Layout* layout = nullptr) const;
  };

  // The reference stays good while the builder lives (later chunks do not move it).
  Chunk& AddChunk();
  std::deque<Chunk>& GetChunks() { return chunks_; }

  // The "BOGC" container of every chunk added.
  std::vector<uint8_t> Build() const;
  // A container over chunk images made elsewhere.
  static std::vector<uint8_t> BuildContainer(const std::vector<std::vector<uint8_t>>& chunkImages);

 private:
  std::deque<Chunk> chunks_;
};
