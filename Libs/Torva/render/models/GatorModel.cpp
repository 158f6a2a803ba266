#include "render/models/GatorModel.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "platform/GpuDevice.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "world/AnimationClip.h"
#include "world/ArtSettings.h"
#include "world/collision/CollisionBsp.h"

namespace {

constexpr std::uint32_t kHeaderSize = 128;
constexpr std::uint32_t kMeshSize = 48;
constexpr std::uint32_t kMaterialSize = 64;
constexpr std::uint32_t kMeshNameSize = 8;
constexpr std::uint32_t kBoneSize = 288;
constexpr std::uint32_t kPaletteEntrySize = 8;
constexpr std::uint32_t kNoParent = 0xFFFF;

// Reads checked against the bytes present; offsets and sizes are 64-bit so that no sum
// of 32-bit fields can wrap.
class ImageReader {
 public:
  explicit ImageReader(std::span<const std::uint8_t> image) : image_(image) {}

  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= image_.size() && size <= image_.size() - offset;
  }
  // count records of size bytes at offset.
  bool Table(std::uint64_t offset, std::uint64_t count, std::uint64_t size) const { return Has(offset, count * size); }
  const std::uint8_t* At(std::uint64_t offset) const { return image_.data() + offset; }
  std::uint8_t U8(std::uint64_t offset) const { return image_[offset]; }
  std::uint16_t U16(std::uint64_t offset) const { return ReadU16(At(offset)); }
  std::uint32_t U32(std::uint64_t offset) const { return ReadU32(At(offset)); }
  float F32(std::uint64_t offset) const { return ReadF32(At(offset)); }
  Vector3 Vec3(std::uint64_t offset) const { return {F32(offset), F32(offset + 4), F32(offset + 8)}; }
  Matrix4 Matrix(std::uint64_t offset) const {
    Matrix4 m;
    Matrix4::FromBytes(At(offset), 64, m);
    return m;
  }
  // String i: the zero-terminated text at pool + the table's word i.
  bool String(std::uint32_t table, std::uint32_t pool, std::uint32_t index, std::string& out) const {
    const std::uint64_t entry = table + std::uint64_t{4} * index;
    if (!Has(entry, 4)) return false;
    const std::uint64_t start = std::uint64_t{pool} + U32(entry);
    if (start >= image_.size()) return false;
    const void* end = std::memchr(At(start), 0, image_.size() - start);
    if (end == nullptr) return false;
    out.assign(reinterpret_cast<const char*>(At(start)), static_cast<const std::uint8_t*>(end) - At(start));
    return true;
  }
  std::size_t Size() const { return image_.size(); }

 private:
  std::span<const std::uint8_t> image_;
};

GatorVertex ReadVertex(const ImageReader& r, std::uint64_t at) {
  GatorVertex v;
  v.position = r.Vec3(at);
  for (int i = 0; i < 4; ++i) {
    v.weights[i] = r.U8(at + 12 + i);
    v.bones[i] = r.U8(at + 16 + i);
  }
  v.normal = r.Vec3(at + 20);
  v.tangent = r.Vec3(at + 32);
  v.colour = r.U32(at + 44);
  v.uv0[0] = r.F32(at + 48);
  v.uv0[1] = r.F32(at + 52);
  v.uv1[0] = r.F32(at + 56);
  v.uv1[1] = r.F32(at + 60);
  return v;
}

void PutVec3(std::uint8_t* p, const Vector3& v) {
  WriteF32(p, v.x);
  WriteF32(p + 4, v.y);
  WriteF32(p + 8, v.z);
}

// The vertex buffer's bytes: the file's 64-byte layout, little-endian.
std::vector<std::uint8_t> PackVertices(const std::vector<GatorVertex>& vertices) {
  std::vector<std::uint8_t> bytes(vertices.size() * GatorModel::kVertexStride);
  std::uint8_t* p = bytes.data();
  for (const GatorVertex& v : vertices) {
    PutVec3(p, v.position);
    for (int i = 0; i < 4; ++i) {
      p[12 + i] = v.weights[i];
      p[16 + i] = v.bones[i];
    }
    PutVec3(p + 20, v.normal);
    PutVec3(p + 32, v.tangent);
    WriteU32(p + 44, v.colour);
    WriteF32(p + 48, v.uv0[0]);
    WriteF32(p + 52, v.uv0[1]);
    WriteF32(p + 56, v.uv1[0]);
    WriteF32(p + 60, v.uv1[1]);
    p += GatorModel::kVertexStride;
  }
  return bytes;
}

std::unique_ptr<platform::GpuBuffer> CreateBuffer(platform::GpuDevice* device, std::uint32_t bind,
                                                  const std::vector<std::uint8_t>& bytes) {
  if (device == nullptr || bytes.empty()) return nullptr;
  platform::GpuBufferDesc desc;
  desc.byteWidth = static_cast<std::uint32_t>(bytes.size());
  desc.usage = platform::GpuUsage::Default;
  desc.bindFlags = bind;
  platform::GpuSubresourceData initial;
  initial.data = bytes.data();
  return device->CreateBuffer(desc, &initial);
}

bool NearlyEqual(const Vector3& a, const Vector3& b) {
  return std::fabs(static_cast<double>(a.x) - b.x) <= 1e-9 && std::fabs(static_cast<double>(a.y) - b.y) <= 1e-9 &&
         std::fabs(static_cast<double>(a.z) - b.z) <= 1e-9;
}

std::array<float, GatorModel::kMaxSkinBones * 12>& SkinConstants() {
  static std::array<float, GatorModel::kMaxSkinBones * 12> constants{};
  return constants;
}

Vector3 Lerp(const Vector3& a, float wa, const Vector3& b, float wb) { return a * wa + b * wb; }

}  // namespace

// Everything read from an image, kept apart until the whole image has passed the check.
struct GatorModel::Parsed {
  std::uint32_t skinned = 0;
  std::uint32_t following = 0;
  std::uint32_t locators = 0;
  BoundingBox bounds;
  GatorCylinder cylinder;
  std::vector<GatorVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<GatorMesh> meshes;
  std::vector<GatorBone> bones;
  std::vector<GatorMeshName> meshNames;
  std::vector<std::unique_ptr<CollisionBsp>> trees;
  bool hasTrees = false;
};

GatorModel::GatorModel(std::string modelName) : CachedAsset(std::move(modelName)) {}

GatorModel::~GatorModel() { Unload(); }

bool GatorModel::Load(const AssetCache& cache, platform::GpuDevice* device) {
  const std::string fileName = GetFileName(name);
  const BundleLookup lookup = cache.FindInBundles(fileName);
  if (lookup.primary == nullptr) return false;
  if (!lookup.compressed) return LoadFromImage(std::span(lookup.primary, lookup.size), device);
  // A compressed entry is read through its inflated copy.
  std::unique_ptr<File> file = cache.OpenInBundles(fileName);
  if (file == nullptr) return false;
  const std::int32_t size = file->GetSize();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
  const bool read = size > 0 && file->Read(bytes.data(), size) == size;
  file->Close();
  return read && LoadFromImage(bytes, device);
}

bool GatorModel::Parse(std::span<const std::uint8_t> image, Parsed& out) const {
  const ImageReader r(image);
  if (!r.Has(0, kHeaderSize) || std::memcmp(image.data(), "GATR", 4) != 0 || r.U32(4) != kVersion) return false;

  const std::uint32_t vertexCount = r.U32(16);
  const std::uint32_t indexCount = r.U32(20);
  const std::uint32_t meshCount = r.U32(24);
  const std::uint32_t materialCount = r.U32(28);
  const std::uint32_t boneCount = r.U32(32);
  out.skinned = r.U16(36);
  out.following = r.U16(38);
  out.locators = r.U16(40);
  const std::uint32_t meshNameCount = r.U16(42);
  const std::uint32_t vertexAt = r.U32(48);
  const std::uint32_t indexAt = r.U32(52);
  const std::uint32_t meshAt = r.U32(56);
  const std::uint32_t materialAt = r.U32(60);
  const std::uint32_t meshNameAt = r.U32(64);
  const std::uint32_t boneAt = r.U32(68);
  const std::uint32_t paletteTable = r.U32(72);
  const std::uint32_t stringTable = r.U32(76);
  const std::uint32_t stringPool = r.U32(80);
  out.bounds = BoundingBox(r.Vec3(84), r.Vec3(96));
  for (int i = 0; i < 3; ++i) out.cylinder.unused[i] = r.F32(108 + 4 * i);
  out.cylinder.radius = r.F32(120);
  out.cylinder.halfHeight = r.F32(124);

  if (!r.Table(vertexAt, vertexCount, kVertexStride) || !r.Table(indexAt, indexCount, 2) ||
      !r.Table(meshAt, meshCount, kMeshSize) || !r.Table(materialAt, materialCount, kMaterialSize) ||
      !r.Table(meshNameAt, meshNameCount, kMeshNameSize) || !r.Table(boneAt, boneCount, kBoneSize)) {
    return false;
  }
  // The bone groups lie inside the skeleton.
  if (std::uint64_t{out.skinned} + out.following + out.locators > boneCount) return false;

  out.vertices.resize(vertexCount);
  for (std::uint32_t i = 0; i < vertexCount; ++i) out.vertices[i] = ReadVertex(r, vertexAt + std::uint64_t{i} * 64);
  out.indices.resize(indexCount);
  for (std::uint32_t i = 0; i < indexCount; ++i) out.indices[i] = r.U16(indexAt + std::uint64_t{i} * 2);

  // Meshes take consecutive runs of the index array; every index of a run names a vertex.
  std::uint64_t nextIndex = 0;
  out.meshes.resize(meshCount);
  for (std::uint32_t i = 0; i < meshCount; ++i) {
    const std::uint64_t at = meshAt + std::uint64_t{i} * kMeshSize;
    GatorMesh& mesh = out.meshes[i];
    mesh.indexCount = r.U32(at);
    mesh.colour = r.U32(at + 4);
    mesh.addressU = r.U16(at + 8);
    mesh.addressV = r.U16(at + 10);
    mesh.materialSlot = r.U16(at + 20);
    mesh.paletteIndex = r.U16(at + 22);
    mesh.flags = r.U8(at + 24);
    if (nextIndex + mesh.indexCount > indexCount) return false;
    mesh.firstIndex = static_cast<std::uint32_t>(nextIndex);
    nextIndex += mesh.indexCount;
    for (std::uint32_t k = 0; k < mesh.indexCount; ++k) {
      if (out.indices[mesh.firstIndex + k] >= vertexCount) return false;
    }
    if (materialCount != 0 && mesh.materialSlot >= materialCount) return false;
  }

  out.meshNames.resize(meshNameCount);
  for (std::uint32_t i = 0; i < meshNameCount; ++i) {
    const std::uint64_t at = meshNameAt + std::uint64_t{i} * kMeshNameSize;
    GatorMeshName& entry = out.meshNames[i];
    entry.mesh = r.U32(at);
    entry.nameIndex = r.U32(at + 4);
    if (entry.mesh >= meshCount || !r.String(stringTable, stringPool, entry.nameIndex, entry.name)) return false;
  }

  // Where each collision tree ends: at the next known part of the image after it, else at
  // the image's end (the tree's own header gives no total size).
  std::vector<std::uint64_t> starts = {vertexAt, indexAt,      meshAt,      materialAt, meshNameAt,
                                       boneAt,   paletteTable, stringTable, stringPool, r.Size()};
  for (std::uint32_t i = 0; i < boneCount; ++i) starts.push_back(r.U32(boneAt + std::uint64_t{i} * kBoneSize + 4));
  std::sort(starts.begin(), starts.end());

  out.bones.resize(boneCount);
  out.trees.resize(boneCount);
  for (std::uint32_t i = 0; i < boneCount; ++i) {
    const std::uint64_t at = boneAt + std::uint64_t{i} * kBoneSize;
    GatorBone& bone = out.bones[i];
    if (!r.String(stringTable, stringPool, r.U16(at), bone.name)) return false;
    const std::uint32_t parent = r.U16(at + 2);
    // A parent always precedes its child; anything else would read an unbuilt matrix.
    if (parent != kNoParent && parent >= i) return false;
    bone.parent = parent == kNoParent ? -1 : static_cast<std::int32_t>(parent);
    const Vector3 boxMin = r.Vec3(at + 8);
    bone.hasBox = boxMin.x != FLT_MAX;
    bone.box = BoundingBox(boxMin, r.Vec3(at + 20));
    bone.bind = r.Matrix(at + 32);
    bone.inverseBind = r.Matrix(at + 96);
    bone.preRotation = r.Matrix(at + 160);
    bone.postRotation = r.Matrix(at + 224);

    const std::uint32_t tree = r.U32(at + 4);
    if (tree != 0) {
      if (tree >= r.Size()) return false;
      const std::uint64_t end = *std::upper_bound(starts.begin(), starts.end(), std::uint64_t{tree});
      auto part = std::make_unique<CollisionBsp>(r.At(tree), static_cast<std::size_t>(end - tree));
      if (!part->IsLoaded()) return false;
      out.trees[i] = std::move(part);
      out.hasTrees = true;
    }
  }

  // The remap reads one byte array per palette entry it uses, at each vertex's bone byte.
  const bool remap = r.U8(12) != 0 && out.skinned <= 255;
  if (remap) {
    std::vector<bool> done(vertexCount, false);
    for (const GatorMesh& mesh : out.meshes) {
      const std::uint64_t entry = paletteTable + std::uint64_t{mesh.paletteIndex} * kPaletteEntrySize;
      if (mesh.indexCount != 0 && !r.Has(entry, kPaletteEntrySize)) return false;
      for (std::uint32_t k = 0; k < mesh.indexCount; ++k) {
        const std::uint16_t index = out.indices[mesh.firstIndex + k];
        if (done[index]) continue;
        done[index] = true;
        const std::uint32_t palette = r.U32(entry + 4);
        for (std::uint8_t& b : out.vertices[index].bones) {
          if (!r.Has(std::uint64_t{palette} + b, 1)) return false;
          b = r.U8(std::uint64_t{palette} + b);
        }
      }
    }
  }
  // Every bone a vertex names exists.
  if (boneCount != 0) {
    for (const GatorVertex& v : out.vertices) {
      for (const std::uint8_t b : v.bones) {
        if (b >= boneCount) return false;
      }
    }
  }
  return true;
}

bool GatorModel::LoadFromImage(std::span<const std::uint8_t> image, platform::GpuDevice* device) {
  Reset();
  Parsed parsed;
  if (!Parse(image, parsed)) return false;

  skinnedBones_ = parsed.skinned;
  followingBones_ = parsed.following;
  locatorBones_ = parsed.locators;
  bounds_ = parsed.bounds;
  cylinder_ = parsed.cylinder;
  vertices_ = std::move(parsed.vertices);
  indices_ = std::move(parsed.indices);
  meshes_ = std::move(parsed.meshes);
  bones_ = std::move(parsed.bones);
  meshNames_ = std::move(parsed.meshNames);

  const std::string key = ArtSettingsKey(name);
  std::uint32_t override = 0;
  if (FindColorOverride(key, override)) SetMeshColors(override);

  // Prelit models keep their baked colours, opaque; the rest are lit from plain white.
  prelit_ = ::IsPrelit(key);
  for (GatorVertex& v : vertices_) v.colour = prelit_ ? (v.colour | 0xFF000000u) : 0xFFFFFFFFu;

  CreateBuffers(device);
  ResolveMaterials(image);
  if (::IsRenderLast(key)) renderFlags_ |= kRenderLast;

  collisionParts_ = std::move(parsed.trees);
  hasCollisionParts_ = parsed.hasTrees;
  DeriveMirrorMeshes();
  loaded_ = true;
  return true;
}

void GatorModel::CreateBuffers(platform::GpuDevice* device) {
  vertexBuffer_ = CreateBuffer(device, platform::GpuBind::VertexBuffer, PackVertices(vertices_));
  std::vector<std::uint8_t> indexBytes(indices_.size() * 2);
  for (std::size_t i = 0; i < indices_.size(); ++i) {
    indexBytes[2 * i] = static_cast<std::uint8_t>(indices_[i]);
    indexBytes[2 * i + 1] = static_cast<std::uint8_t>(indices_[i] >> 8);
  }
  indexBuffer_ = CreateBuffer(device, platform::GpuBind::IndexBuffer, indexBytes);
}

void GatorModel::ResolveMaterials(std::span<const std::uint8_t> image) {
  renderFlags_ = 0;
  const std::uint32_t slots = ReadU32(image.data() + 28);
  MaterialCache* cache = GetMaterialCache();
  const std::string baseName = StripExtension(GetFileName(name));
  materials_.resize(slots);
  for (std::uint32_t i = 0; i < slots; ++i) {
    if (cache != nullptr) materials_[i] = cache->GetModelMaterial(baseName, image, i);
    const Material* material = materials_[i].Get();
    if (material == nullptr) continue;
    if (const TextureAsset* base = material->base.Get()) {
      if (base->staticPart && (base->staticPart->flags & TextureData::kFlagRenderLast) != 0) {
        renderFlags_ |= kRenderLast;
      }
      if (base->animatedPart) animatedTexture_ = material->base;
      if (base->IsTranslucent()) hasTranslucentTextures_ = true;
    }
    if (material->detail && material->detail->animatedPart) animatedTexture_ = material->detail;
  }
  for (std::size_t i = 0; i < meshes_.size(); ++i) {
    if ((meshes_[i].flags & kFlaggedMeshMask) != 0) {
      firstFlaggedMesh_ = static_cast<std::int32_t>(i);
      break;
    }
  }
}

void GatorModel::DeriveMirrorMeshes() {
  for (std::size_t i = 0; i < meshes_.size(); ++i) {
    const GatorMesh& mesh = meshes_[i];
    if ((mesh.flags & kFlaggedMeshMask) == 0 || mesh.indexCount == 0) continue;
    GatorMirrorMesh mirror;
    mirror.mesh = static_cast<std::int32_t>(i);
    const GatorVertex& first = vertices_[indices_[mesh.firstIndex]];
    mirror.bone = first.bones[0] < bones_.size() ? first.bones[0] : 0;
    for (std::uint32_t k = 0; k < mesh.indexCount; ++k)
      mirror.box.AddPoint(vertices_[indices_[mesh.firstIndex + k]].position);
    // The plane of the first strip triangle with an area, facing the way ContainsPoint's do.
    mirror.plane = Vector4(0.0f, 1.0f, 0.0f, -first.position.y);
    for (std::uint32_t k = 0; k + 2 < mesh.indexCount; ++k) {
      const Vector3& a = vertices_[indices_[mesh.firstIndex + k]].position;
      const Vector3& b = vertices_[indices_[mesh.firstIndex + k + 1]].position;
      const Vector3& c = vertices_[indices_[mesh.firstIndex + k + 2]].position;
      Vector3 normal = (c - a).Cross(c - b);
      if ((k & 1) != 0) normal = -normal;
      if (normal.LengthSquared() <= 1e-18f) continue;
      const Vector3 unit = normal.Normalized();
      mirror.plane = Vector4(unit, -unit.Dot(c));
      break;
    }
    mirrorMeshes_.push_back(mirror);
  }
}

void GatorModel::Unload() {
  Reset();
  name.clear();
}

void GatorModel::Reset() {
  collisionParts_.clear();
  hasCollisionParts_ = false;
  animatedTexture_.Reset();
  materials_.clear();
  vertexBuffer_.reset();
  indexBuffer_.reset();
  vertices_.clear();
  indices_.clear();
  meshes_.clear();
  bones_.clear();
  meshNames_.clear();
  mirrorMeshes_.clear();
  skinnedBones_ = followingBones_ = locatorBones_ = 0;
  bounds_ = BoundingBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  cylinder_ = GatorCylinder();
  prelit_ = false;
  hasTranslucentTextures_ = false;
  firstFlaggedMesh_ = -1;
  renderFlags_ = 0;
  loaded_ = false;
}

std::int32_t GatorModel::FindBone(std::string_view boneName) const {
  const std::string wanted = ToLower(boneName);
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    if (ToLower(bones_[i].name) == wanted) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool GatorModel::GetBoneTransform(std::int32_t bone, const Matrix4& pose, Quaternion& rotation,
                                  Vector3& position) const {
  if (bone < 0 || static_cast<std::size_t>(bone) >= bones_.size()) {
    rotation = Quaternion();
    position = Vector3();
    return false;
  }
  Matrix4 m;
  Matrix4::Multiply(bones_[static_cast<std::size_t>(bone)].bind, pose, m);
  rotation = Quaternion::FromMatrix(m);
  position = Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  return true;
}

void GatorModel::SetMeshVisibilityByName(std::vector<bool>& visible, std::string_view meshName, bool show) const {
  const auto apply = [&](const GatorMeshName& entry) {
    if (entry.mesh < visible.size()) visible[entry.mesh] = show;
  };
  if (meshName.empty()) {
    for (const GatorMeshName& entry : meshNames_) apply(entry);
    return;
  }
  const std::string wanted = ToLower(meshName);
  const auto found = std::find_if(meshNames_.begin(), meshNames_.end(),
                                  [&](const GatorMeshName& entry) { return ToLower(entry.name) == wanted; });
  if (found == meshNames_.end()) return;
  for (const GatorMeshName& entry : meshNames_) {
    if (entry.nameIndex == found->nameIndex) apply(entry);
  }
}

void GatorModel::SetMeshColors(std::uint32_t colour) {
  for (GatorMesh& mesh : meshes_) {
    if (mesh.colour != 0) mesh.colour = colour;
  }
}

bool GatorModel::ContainsPoint(const Vector3& point) const {
  if (!loaded_) return false;
  if (point.x < bounds_.min.x || point.y < bounds_.min.y || point.z < bounds_.min.z || point.x > bounds_.max.x ||
      point.y > bounds_.max.y || point.z > bounds_.max.z) {
    return false;
  }
  for (const GatorMesh& mesh : meshes_) {
    for (std::uint32_t k = 0; k + 2 < mesh.indexCount; ++k) {
      const Vector3& a = vertices_[indices_[mesh.firstIndex + k]].position;
      const Vector3& b = vertices_[indices_[mesh.firstIndex + k + 1]].position;
      const Vector3& c = vertices_[indices_[mesh.firstIndex + k + 2]].position;
      if (NearlyEqual(c, a) || NearlyEqual(c, b)) continue;
      const double ux = static_cast<double>(c.x) - a.x, uy = static_cast<double>(c.y) - a.y,
                   uz = static_cast<double>(c.z) - a.z;
      const double vx = static_cast<double>(c.x) - b.x, vy = static_cast<double>(c.y) - b.y,
                   vz = static_cast<double>(c.z) - b.z;
      const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      if (std::fabs(nx) <= 1e-9 && std::fabs(ny) <= 1e-9 && std::fabs(nz) <= 1e-9) continue;
      double side = (static_cast<double>(point.x) - c.x) * nx + (static_cast<double>(point.y) - c.y) * ny +
                    (static_cast<double>(point.z) - c.z) * nz;
      if ((k & 1) != 0) side = -side;
      if (side >= 0.0) return false;
    }
  }
  return true;
}

void GatorModel::DrawGeometry(bool keepFirstStream) const {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || context->GetDeviceContext() == nullptr || !vertexBuffer_ || !indexBuffer_) return;
  if (!keepFirstStream) context->SetStreamSource(0, vertexBuffer_.get(), kVertexStride, 0);
  context->GetDeviceContext()->IASetIndexBuffer(indexBuffer_.get(), platform::GpuFormat::R16_Uint, 0);
  for (const GatorMesh& mesh : meshes_) {
    context->DrawIndexed(platform::GpuTopology::TriangleStrip, static_cast<int>(mesh.firstIndex),
                         static_cast<int>(mesh.indexCount));
  }
  if (!keepFirstStream) context->SetStreamSource(0, nullptr, 0, 0);
}

std::uint32_t GatorModel::PoseCount(std::size_t poseSize, std::size_t sampleSize, std::uint32_t count) const {
  std::size_t n = count == 0 ? bones_.size() : std::min<std::size_t>(count, bones_.size());
  n = std::min({n, poseSize, sampleSize});
  return static_cast<std::uint32_t>(n);
}

void GatorModel::ComposeBone(std::span<Matrix4> pose, std::uint32_t i, const Matrix4& rotation, const Vector3& scale,
                             const Vector3& translation, Vector3 parentScale) const {
  const GatorBone& bone = bones_[i];
  Matrix4 m;
  Matrix4::MultiplyAffine(bone.preRotation, rotation, m);
  Matrix4::MultiplyAffine(m, bone.postRotation, m);
  if (parentScale.LengthSquared() == 0.0f) parentScale = Vector3(1.0f, 1.0f, 1.0f);
  const float rowScale[3] = {scale.x, scale.y, scale.z};
  const float inverseParent[3] = {1.0f / parentScale.x, 1.0f / parentScale.y, 1.0f / parentScale.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = m.m[r][c] * rowScale[r] * inverseParent[c];
    m.m[r][3] = 0.0f;
  }
  m.m[3][0] += translation.x;
  m.m[3][1] += translation.y;
  m.m[3][2] += translation.z;
  if (bone.parent >= 0) {
    Matrix4::Multiply(m, pose[static_cast<std::size_t>(bone.parent)], pose[i]);
  } else {
    pose[i] = m;
  }
}

void GatorModel::ApplyInverseBind(std::span<Matrix4> pose, std::uint32_t count) const {
  for (std::uint32_t i = 0; i < count; ++i) Matrix4::Multiply(bones_[i].inverseBind, pose[i], pose[i]);
}

void GatorModel::BuildPose(std::span<Matrix4> pose, std::span<const TrackSample> samples, std::uint32_t count) const {
  const std::uint32_t n = PoseCount(pose.size(), samples.size(), count);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TrackSample& s = samples[i];
    const std::int32_t parent = bones_[i].parent;
    const Vector3 parentScale =
        parent >= 0 ? samples[static_cast<std::size_t>(parent)].scale : Vector3(1.0f, 1.0f, 1.0f);
    // Single precision: every animated model's every bone pays for these sines each frame,
    // and the pose is float anyway.
    ComposeBone(pose, i, Matrix4::FromEulerAnglesFloat(s.rotation.x, s.rotation.y, s.rotation.z), s.scale,
                s.translation, parentScale);
  }
  ApplyInverseBind(pose, n);
}

// Bone i from the two samples weighted wa and wb (the parent's scale mixed with the bone's
// weights, as both pose builders want).
void GatorModel::ComposeMixedBone(std::span<Matrix4> pose, std::uint32_t i, std::span<const TrackSample> a,
                                  std::span<const TrackSample> b, float wa, float wb) const {
  const Quaternion qa = Quaternion::FromEulerAngles(a[i].rotation.x, a[i].rotation.y, a[i].rotation.z);
  const Quaternion qb = Quaternion::FromEulerAngles(b[i].rotation.x, b[i].rotation.y, b[i].rotation.z);
  const std::int32_t parent = bones_[i].parent;
  const Vector3 parentScale =
      parent >= 0 ? Lerp(a[static_cast<std::size_t>(parent)].scale, wa, b[static_cast<std::size_t>(parent)].scale, wb)
                  : Vector3(1.0f, 1.0f, 1.0f);
  ComposeBone(pose, i, Matrix4::FromQuaternion(Quaternion::Slerp(qa, qb, wb)), Lerp(a[i].scale, wa, b[i].scale, wb),
              Lerp(a[i].translation, wa, b[i].translation, wb), parentScale);
}

void GatorModel::BuildLayeredPose(std::span<Matrix4> pose, std::span<const TrackSample> a,
                                  std::span<const TrackSample> b, std::uint32_t count) const {
  const std::uint32_t n = PoseCount(pose.size(), std::min(a.size(), b.size()), count);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float g = b[i].extra;
    ComposeMixedBone(pose, i, a, b, 1.0f - g, g);
  }
  ApplyInverseBind(pose, n);
}

void GatorModel::BuildBlendedPose(std::span<Matrix4> pose, std::span<const TrackSample> a,
                                  std::span<const TrackSample> b, float weightA, std::uint32_t count) const {
  const std::uint32_t n = PoseCount(pose.size(), std::min(a.size(), b.size()), count);
  for (std::uint32_t i = 0; i < n; ++i) ComposeMixedBone(pose, i, a, b, weightA, 1.0f - weightA);
  ApplyInverseBind(pose, n);
}

void GatorModel::WriteSkinMatrices(const Matrix4& world, std::span<const Matrix4> pose) const {
  std::array<float, kMaxSkinBones* 12>& out = SkinConstants();
  const std::size_t n = std::min<std::size_t>({skinnedBones_, kMaxSkinBones, pose.size()});
  for (std::size_t i = 0; i < n; ++i) {
    Matrix4 k;
    Matrix4::MultiplyAffine(pose[i], world, k);
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 4; ++r)
        out[i * 12 + static_cast<std::size_t>(c) * 4 + static_cast<std::size_t>(r)] = k.m[r][c];
    }
  }
}

std::span<float> GatorModel::GetSkinConstants() { return SkinConstants(); }

AssetHandle<Material> GatorModel::GetMaterial(std::uint32_t slot) const {
  return slot < materials_.size() ? materials_[slot] : AssetHandle<Material>();
}

Material* GatorModel::PeekMaterial(std::uint32_t slot) const {
  return slot < materials_.size() ? materials_[slot].Get() : nullptr;
}

const CollisionBsp* GatorModel::GetCollisionPart(std::uint32_t bone) const {
  return bone < collisionParts_.size() ? collisionParts_[bone].get() : nullptr;
}
