/*
 * Serialises a model into one flat little-endian byte image: a zeroed header, then the sections
 * one after another. A section's offset goes into its header field just before the section is
 * appended, so the header is completed as the image grows. Materials, mesh names and bones hand
 * their texts to one Strings table and store the index they get back. The string table must
 * therefore follow all three, and the bones' trees, written last, are patched into bone records
 * that are already in place.
 */
#include "tools/modelbuild/ModelBuilder.h"

#include <bit>
#include <cfloat>
#include <map>

namespace GatorImage {

void PutU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value) {
  // The low byte goes first whatever the host's byte order. The image must already reach past the
  // offset, since nothing here grows it or checks.
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value) {
  PutU32(image, offset, std::bit_cast<uint32_t>(value));
}

uint16_t GetU16(const std::vector<uint8_t>& image, uint32_t offset) {
  return static_cast<uint16_t>(image[offset] | image[offset + 1] << 8);
}

uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= uint32_t{image[offset + i]} << (8 * i);
  return value;
}

}  // namespace GatorImage

namespace {

using namespace GatorImage;

// Appends n zero bytes and answers where they start.
uint32_t Grow(std::vector<uint8_t>& image, size_t n) {
  // An offset is handed back rather than a pointer, because a later resize may move the bytes.
  const auto at = static_cast<uint32_t>(image.size());
  image.resize(image.size() + n, 0);
  return at;
}

// Rounds the size up to a multiple of 4: 14 becomes 16, and 16 stays 16.
void Align4(std::vector<uint8_t>& image) { image.resize((image.size() + 3) & ~size_t{3}, 0); }

void PutVector3(std::vector<uint8_t>& image, uint32_t offset, const Vector3& v) {
  PutF32(image, offset, v.x);
  PutF32(image, offset + 4, v.y);
  PutF32(image, offset + 8, v.z);
}

void PutMatrix(std::vector<uint8_t>& image, uint32_t offset, const Matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) PutF32(image, offset + 4 * (4 * r + c), m.m[r][c]);
  }
}

// One string-table entry per distinct text.
class Strings {
 public:
  // Indices are given in order of first use and do not change afterwards, so a record can store
  // one at once, long before the text's place in the pool is known.
  uint32_t Add(const std::string& text) {
    const auto found = index_.find(text);
    if (found != index_.end()) return found->second;
    const auto index = static_cast<uint32_t>(texts_.size());
    texts_.push_back(text);
    index_.emplace(text, index);
    return index;
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  std::map<std::string, uint32_t> index_;
};

}  // namespace

std::vector<uint8_t> ModelBuilder::Build() const {
  Strings strings;
  std::vector<uint8_t> image(kHeaderSize, 0);
  image[0] = 'G';
  image[1] = 'A';
  image[2] = 'T';
  image[3] = 'R';
  PutU32(image, kVersion, 29);
  image[kRemapFlag] = remapFlag;
  image[kPrelitFlag] = prelitFlag;
  uint32_t indexCount = 0;
  for (const Mesh& mesh : meshes) indexCount += static_cast<uint32_t>(mesh.indices.size());
  PutU32(image, kVertexCount, static_cast<uint32_t>(vertices.size()));
  PutU32(image, kIndexCount, indexCount);
  PutU32(image, kMeshCount, static_cast<uint32_t>(meshes.size()));
  PutU32(image, kMaterialCount, static_cast<uint32_t>(materials.size()));
  PutU32(image, kBoneCount, static_cast<uint32_t>(bones.size()));
  PutU16(image, kSkinnedBoneCount, skinnedBones);
  PutU16(image, kFollowingBoneCount, followingBones);
  PutU16(image, kLocatorBoneCount, locatorBones);
  PutU16(image, kMeshNameCount, static_cast<uint16_t>(meshNames.size()));
  PutVector3(image, kBounds, boundsMin);
  PutVector3(image, kBounds + 12, boundsMax);
  // The twelve bytes at kCylinder stay zero; the radius and half height fill the last eight bytes
  // of the 128-byte header.
  PutF32(image, kCylinder + 12, cylinderRadius);
  PutF32(image, kCylinder + 16, cylinderHalfHeight);

  // Growing by 0 appends nothing and answers the current end, which is where the section starts.
  // For the vertices that is 128, right after the header.
  PutU32(image, kVertices, Grow(image, 0));
  for (const Vertex& v : vertices) {
    const uint32_t at = Grow(image, kVertexSize);
    PutVector3(image, at, v.position);
    for (uint32_t i = 0; i < 4; ++i) {
      image[at + 12 + i] = v.weights[i];
      image[at + kVertexBones + i] = v.bones[i];
    }
    PutVector3(image, at + 20, v.normal);
    PutVector3(image, at + 32, v.tangent);
    PutU32(image, at + kVertexColour, v.colour);
    PutF32(image, at + 48, v.uv0[0]);
    PutF32(image, at + 52, v.uv0[1]);
    PutF32(image, at + 56, v.uv1[0]);
    PutF32(image, at + 60, v.uv1[1]);
  }

  PutU32(image, kIndices, Grow(image, 0));
  // The meshes' indices are joined without separators and a mesh record holds only a count, so a
  // mesh starts where the counts before it end: after meshes of 4 and 10 indices the third starts
  // at index 14. The mesh records must keep this same order.
  for (const Mesh& mesh : meshes) {
    for (const uint16_t index : mesh.indices) PutU16(image, Grow(image, 2), index);
  }
  // An odd number of 16-bit indices would leave the mesh records off a 4-byte boundary.
  Align4(image);

  PutU32(image, kMeshes, Grow(image, 0));
  for (const Mesh& mesh : meshes) {
    const uint32_t at = Grow(image, kMeshSize);
    PutU32(image, at + kMeshIndexCount, static_cast<uint32_t>(mesh.indices.size()));
    PutU32(image, at + kMeshColour, mesh.colour);
    PutU16(image, at + 8, mesh.addressU);
    PutU16(image, at + 10, mesh.addressV);
    PutU16(image, at + kMeshMaterial, mesh.materialSlot);
    PutU16(image, at + kMeshPalette, mesh.palette);
    image[at + kMeshFlags] = mesh.flags;
  }

  PutU32(image, kMaterials, Grow(image, 0));
  for (const Material& material : materials) {
    const uint32_t at = Grow(image, kMaterialSize);
    // The order fixes the field: name i is a 16-bit string index at byte 2 * i, from base at 0 to
    // emissivemap at 12. 0xFFFF marks a texture that is not used, so an empty name takes no string
    // entry.
    const std::string* names[7] = {&material.base,       &material.detail,   &material.bumpmap,    &material.envmap,
                                   &material.reflectmap, &material.lightmap, &material.emissivemap};
    for (uint32_t i = 0; i < 7; ++i) {
      PutU16(image, at + 2 * i, names[i]->empty() ? uint16_t{0xFFFF} : static_cast<uint16_t>(strings.Add(*names[i])));
    }
    PutU16(image, at + 14, material.blend);
    PutF32(image, at + 20, material.reflectivity);
    PutF32(image, at + 24, material.specularPower);
    for (uint32_t i = 0; i < 5; ++i) PutU32(image, at + 28 + 4 * i, material.colours[i]);
    for (uint32_t i = 0; i < 4; ++i) PutF32(image, at + 48 + 4 * i, material.uvRates[i]);
  }

  PutU32(image, kMeshNames, Grow(image, 0));
  for (const auto& [mesh, name] : meshNames) {
    const uint32_t at = Grow(image, kMeshNameSize);
    PutU32(image, at, mesh);
    PutU32(image, at + 4, strings.Add(name));
  }

  PutU32(image, kBones, Grow(image, 0));
  // Remembers where each bone's tree field lies, in bone order, because the trees' offsets are not
  // known until the end. A bone without a tree keeps 0 there.
  std::vector<uint32_t> treeFields;
  for (const Bone& bone : bones) {
    const uint32_t at = Grow(image, kBoneSize);
    PutU16(image, at + kBoneName, static_cast<uint16_t>(strings.Add(bone.name)));
    PutU16(image, at + kBoneParent, bone.parent);
    treeFields.push_back(at + kBoneTree);
    // A bone without a box gets an inverted one, minimum above maximum, which holds no point and
    // takes on the first point it is grown by.
    PutVector3(image, at + 8, bone.hasBox ? bone.boxMin : Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
    PutVector3(image, at + 20, bone.hasBox ? bone.boxMax : Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    PutMatrix(image, at + 32, bone.bind);
    PutMatrix(image, at + 96, bone.inverseBind);
    PutMatrix(image, at + 160, bone.preRotation);
    PutMatrix(image, at + 224, bone.postRotation);
  }

  PutU32(image, kPaletteTable, Grow(image, 0));
  // The whole table is reserved before the palettes' bytes, so that its entries stay adjacent. An
  // entry's offset is its second four bytes; the first four are left zero.
  const uint32_t table = Grow(image, kPaletteEntrySize * palettes.size());
  for (size_t i = 0; i < palettes.size(); ++i) {
    const uint32_t at = Grow(image, palettes[i].size());
    std::copy(palettes[i].begin(), palettes[i].end(), image.begin() + at);
    PutU32(image, table + static_cast<uint32_t>(kPaletteEntrySize * i + 4), at);
  }
  Align4(image);

  // No text may be added from here on: the offset table is sized from the count and the pool
  // follows it directly.
  const std::vector<std::string>& texts = strings.Texts();
  PutU32(image, kStringTable, Grow(image, 0));
  const uint32_t offsets = Grow(image, 4 * texts.size());
  PutU32(image, kStringPool, Grow(image, 0));
  uint32_t poolOffset = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Offsets count from the start of the pool, not of the image. The texts "ab" and "c" get 0 and
    // 3, as the extra byte grown after each text is its terminating zero.
    PutU32(image, offsets + static_cast<uint32_t>(4 * i), poolOffset);
    const uint32_t at = Grow(image, texts[i].size() + 1);
    std::copy(texts[i].begin(), texts[i].end(), image.begin() + at);
    poolOffset += static_cast<uint32_t>(texts[i].size() + 1);
  }
  Align4(image);

  // Trees go last: each runs up to the next one or the end of the image.
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].tree.empty()) continue;
    const uint32_t at = Grow(image, bones[i].tree.size());
    std::copy(bones[i].tree.begin(), bones[i].tree.end(), image.begin() + at);
    PutU32(image, treeFields[i], at);
    Align4(image);
  }
  return image;
}
