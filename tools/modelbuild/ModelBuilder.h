#pragma once

// Writes "GATR" version 29 model images: vertices, 16-bit strip indices, meshes, 64-byte
// material records, mesh names, bones with their matrices and collision trees, bone
// palettes and the string table. Build writes exactly what it was given, valid or not;
// tests patch the image afterwards to make broken ones (GatorImage has the field offsets).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"

namespace GatorImage {
// Header fields.
constexpr uint32_t kMagic = 0;
constexpr uint32_t kVersion = 4;
constexpr uint32_t kRemapFlag = 12;
constexpr uint32_t kPrelitFlag = 13;
constexpr uint32_t kVertexCount = 16;
constexpr uint32_t kIndexCount = 20;
constexpr uint32_t kMeshCount = 24;
constexpr uint32_t kMaterialCount = 28;
constexpr uint32_t kBoneCount = 32;
constexpr uint32_t kSkinnedBoneCount = 36;    // 16 bits
constexpr uint32_t kFollowingBoneCount = 38;  // 16 bits
constexpr uint32_t kLocatorBoneCount = 40;    // 16 bits
constexpr uint32_t kMeshNameCount = 42;       // 16 bits
constexpr uint32_t kVertices = 48;
constexpr uint32_t kIndices = 52;
constexpr uint32_t kMeshes = 56;
constexpr uint32_t kMaterials = 60;
constexpr uint32_t kMeshNames = 64;
constexpr uint32_t kBones = 68;
constexpr uint32_t kPaletteTable = 72;
constexpr uint32_t kStringTable = 76;
constexpr uint32_t kStringPool = 80;
constexpr uint32_t kBounds = 84;
constexpr uint32_t kCylinder = 108;
constexpr uint32_t kHeaderSize = 128;

constexpr uint32_t kVertexSize = 64;
constexpr uint32_t kMeshSize = 48;
constexpr uint32_t kMaterialSize = 64;
constexpr uint32_t kMeshNameSize = 8;
constexpr uint32_t kBoneSize = 288;
constexpr uint32_t kPaletteEntrySize = 8;
// Fields of a vertex, a mesh record and a bone record.
constexpr uint32_t kVertexBones = 16;
constexpr uint32_t kVertexColour = 44;
constexpr uint32_t kMeshIndexCount = 0;
constexpr uint32_t kMeshColour = 4;
constexpr uint32_t kMeshMaterial = 20;
constexpr uint32_t kMeshPalette = 22;
constexpr uint32_t kMeshFlags = 24;
constexpr uint32_t kBoneName = 0;
constexpr uint32_t kBoneParent = 2;
constexpr uint32_t kBoneTree = 4;

void PutU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value);
void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value);
uint16_t GetU16(const std::vector<uint8_t>& image, uint32_t offset);
uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset);
}  // namespace GatorImage

class ModelBuilder {
 public:
  struct Vertex {
    Vector3 position;
    uint8_t weights[4] = {255, 0, 0, 0};
    uint8_t bones[4] = {0, 0, 0, 0};
    Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 tangent{1.0f, 0.0f, 0.0f};
    uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB
    float uv0[2] = {0.0f, 0.0f};
    float uv1[2] = {0.0f, 0.0f};
  };
  // A run of the index array, drawn as a triangle strip.
  struct Mesh {
    std::vector<uint16_t> indices;
    uint32_t colour = 0;
    uint16_t addressU = 1;
    uint16_t addressV = 1;
    uint16_t materialSlot = 0;
    uint16_t palette = 0;
    uint8_t flags = 0;
  };
  // Texture names (empty for none) of a material record, in the record's order.
  struct Material {
    std::string base, detail, bumpmap, envmap, reflectmap, lightmap, emissivemap;
    uint16_t blend = 0;
    float reflectivity = 0.0f;
    float specularPower = 0.0f;
    uint32_t colours[5] = {};  // diffuse, ambient, specular, emissive, reflective
    float uvRates[4] = {};
  };
  struct Bone {
    std::string name;
    uint16_t parent = 0xFFFF;
    bool hasBox = false;
    Vector3 boxMin;
    Vector3 boxMax;
    Matrix4 bind;
    Matrix4 inverseBind;
    Matrix4 preRotation;
    Matrix4 postRotation;
    // A "BSP " image, written after everything else; empty for none.
    std::vector<uint8_t> tree;
  };

  uint8_t remapFlag = 0;
  uint8_t prelitFlag = 0;
  uint16_t skinnedBones = 0;
  uint16_t followingBones = 0;
  uint16_t locatorBones = 0;
  Vector3 boundsMin;
  Vector3 boundsMax;
  float cylinderRadius = 0.0f;
  float cylinderHalfHeight = 0.0f;

  std::vector<Vertex> vertices;
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
  std::vector<Bone> bones;
  // Palette byte arrays, one table entry each.
  std::vector<std::vector<uint8_t>> palettes;
  // Mesh index and name.
  std::vector<std::pair<uint32_t, std::string>> meshNames;

  std::vector<uint8_t> Build() const;
};
