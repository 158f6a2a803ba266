#pragma once

// A loaded ".gator" model ("GATR" version 29): a skinned, textured mesh with a skeleton,
// shared through the model cache. The file is read field by field into the records below
// and checked completely before anything is derived from it; the bundle's bytes are never
// written. The bone remap, the art settings' colour override and prelit colours are applied
// to the records, which then fill the GPU buffers.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "render/assets/Material.h"
#include "render/assets/TextureAsset.h"

namespace platform {
class GpuBuffer;
class GpuDevice;
}  // namespace platform

class CollisionBsp;
class TextureSwapList;
struct ModelDrawRequest;
struct TrackSample;

// One vertex as the file and the vertex buffer hold it (64 bytes).
struct GatorVertex {
  Vector3 position;
  std::uint8_t weights[4] = {};
  std::uint8_t bones[4] = {};
  Vector3 normal;
  Vector3 tangent;
  std::uint32_t colour = 0;  // 0xAARRGGBB
  float uv0[2] = {};
  float uv1[2] = {};
};

struct GatorMesh {
  std::uint32_t firstIndex = 0;  // start of the mesh's run in the index array
  std::uint32_t indexCount = 0;
  std::uint32_t colour = 0;  // 0xAARRGGBB, 0 for none
  std::uint16_t addressU = 0;
  std::uint16_t addressV = 0;
  std::uint16_t materialSlot = 0;
  std::uint16_t paletteIndex = 0;
  std::uint8_t flags = 0;
};

struct GatorBone {
  std::string name;
  std::int32_t parent = -1;  // always below the bone's own index
  bool hasBox = false;
  BoundingBox box;  // bind-pose model space
  Matrix4 bind;
  Matrix4 inverseBind;
  Matrix4 preRotation;
  Matrix4 postRotation;
};

struct GatorMeshName {
  std::uint32_t mesh = 0;
  std::uint32_t nameIndex = 0;  // string index: entries that share one share a name
  std::string name;
};

struct GatorCylinder {
  float unused[3] = {};
  float radius = 0.0f;
  float halfHeight = 0.0f;
};

// A flagged mesh the mirror pass reflects in: the bone its first vertex follows, its
// bind-pose box and the plane of its first proper triangle (front side outward).
struct GatorMirrorMesh {
  std::int32_t mesh = -1;
  std::int32_t bone = 0;
  BoundingBox box;
  Vector4 plane;
};

class GatorModel : public CachedAsset {
 public:
  static constexpr std::uint32_t kVersion = 29;
  static constexpr std::uint32_t kVertexStride = 64;
  static constexpr std::uint8_t kFlaggedMeshMask = 0x6;
  static constexpr std::uint32_t kRenderLast = 0x1;
  // Bones the shared skin-constant array has room for (three float4 values each).
  static constexpr std::uint32_t kMaxSkinBones = 60;

  // Empty; Load fills it.
  explicit GatorModel(std::string name);
  ~GatorModel() override;

  // The name's file from the cache's lent bundles, loaded with buffers on the device (none
  // without one). False, and the model empty, when there is no file or it fails the check.
  bool Load(const AssetCache& cache, platform::GpuDevice* device);
  // The same from file bytes; they are copied as needed and need not outlive the model.
  bool LoadFromImage(std::span<const std::uint8_t> image, platform::GpuDevice* device);
  // Frees the collision parts, the materials, the animated texture and the name.
  void Unload();

  bool IsLoaded() const { return loaded_; }

  std::uint32_t GetBoneCount() const { return static_cast<std::uint32_t>(bones_.size()); }
  std::uint32_t GetSkinnedBoneCount() const { return skinnedBones_; }
  std::uint32_t GetFollowingBoneCount() const { return followingBones_; }
  std::uint32_t GetLocatorBoneCount() const { return locatorBones_; }
  // The first locator bone's index.
  std::uint32_t GetFirstLocatorBone() const { return skinnedBones_ + followingBones_; }
  // The first bone named so, ignoring case; -1 when none.
  std::int32_t FindBone(std::string_view name) const;
  // M = bind matrix x pose matrix as a rotation and a position; false (identity, origin)
  // for a bone the model lacks.
  bool GetBoneTransform(std::int32_t bone, const Matrix4& pose, Quaternion& rotation, Vector3& position) const;
  const BoundingBox& GetBoundingBox() const { return bounds_; }
  const GatorCylinder& GetCollisionCylinder() const { return cylinder_; }

  // Sets or clears the bits of the meshes named so (an empty name: every entry's mesh).
  void SetMeshVisibilityByName(std::vector<bool>& visible, std::string_view name, bool show) const;
  // Every mesh whose colour is nonzero takes this one; shared by every user of the model.
  void SetMeshColors(std::uint32_t colour);
  // Inside the closed geometry: in the box and behind every strip triangle's plane.
  bool ContainsPoint(const Vector3& point) const;
  // Draws every mesh's strip with the caller's shaders; binds stream 0 unless told to keep it.
  void DrawGeometry(bool keepFirstStream) const;

  // Pose building: samples one per bone in bone order; count 0 means every bone. The pose
  // holds one matrix per bone; bones beyond the pose or the samples are left alone.
  void BuildPose(std::span<Matrix4> pose, std::span<const TrackSample> samples, std::uint32_t count) const;
  // Per bone, B's extra value weighs B against A.
  void BuildLayeredPose(std::span<Matrix4> pose, std::span<const TrackSample> a, std::span<const TrackSample> b,
                        std::uint32_t count) const;
  // One weight of A for every bone.
  void BuildBlendedPose(std::span<Matrix4> pose, std::span<const TrackSample> a, std::span<const TrackSample> b,
                        float weightA, std::uint32_t count) const;
  // pose x world of each skinned bone, as three float4 columns, into the shared array.
  void WriteSkinMatrices(const Matrix4& world, std::span<const Matrix4> pose) const;
  // The shared skin-constant array: kMaxSkinBones x 3 float4 values.
  static std::span<float> GetSkinConstants();

  // Draws the model with the skinned Phong technique as the request asks (GatorModelDraw.cpp).
  void Draw(const ModelDrawRequest& request) const;
  // Binds the material's maps the draw flags do not exclude; answers the bits of those bound
  // (base 1, detail 2, bump 4, environment 8, reflection 16, light 32, emissive 64).
  // Reads no model state, so world geometry binds its materials with it too.
  static std::uint32_t BindMaterial(const Material& material, std::uint32_t drawFlags,
                                    const TextureSwapList* swaps);
  // Map 0..6 of the material, through the swaps, into the texture slot; false (slot reset)
  // when the context disables the map or there is no texture.
  static bool BindMaterialMap(const Material& material, int map, int slot, const TextureSwapList* swaps);

  // The records, after the remap, the colour override and the prelit pass.
  const std::vector<GatorVertex>& GetVertices() const { return vertices_; }
  const std::vector<std::uint16_t>& GetIndices() const { return indices_; }
  const std::vector<GatorMesh>& GetMeshes() const { return meshes_; }
  const std::vector<GatorBone>& GetBones() const { return bones_; }
  const std::vector<GatorMeshName>& GetMeshNames() const { return meshNames_; }
  const std::vector<GatorMirrorMesh>& GetMirrorMeshes() const { return mirrorMeshes_; }
  bool IsPrelit() const { return prelit_; }

  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }
  platform::GpuBuffer* GetIndexBuffer() const { return indexBuffer_.get(); }

  std::uint32_t GetMaterialCount() const { return static_cast<std::uint32_t>(materials_.size()); }
  // Empty for a slot the model lacks or a material that did not resolve.
  AssetHandle<Material> GetMaterial(std::uint32_t slot) const;
  // The same without taking a reference, for callers that hold the model meanwhile.
  Material* PeekMaterial(std::uint32_t slot) const;
  const TextureHandle& GetAnimatedTexture() const { return animatedTexture_; }
  bool HasTranslucentTextures() const { return hasTranslucentTextures_; }
  bool HasFlaggedMeshes() const { return firstFlaggedMesh_ >= 0; }
  std::int32_t GetFirstFlaggedMesh() const { return firstFlaggedMesh_; }
  std::uint32_t GetRenderFlags() const { return renderFlags_; }

  bool HasCollisionParts() const { return hasCollisionParts_; }
  // The bone's collision tree; null when it has none.
  const CollisionBsp* GetCollisionPart(std::uint32_t bone) const;

 private:
  struct Parsed;
  // Back to empty, keeping the name.
  void Reset();
  bool Parse(std::span<const std::uint8_t> image, Parsed& out) const;
  void CreateBuffers(platform::GpuDevice* device);
  void ResolveMaterials(std::span<const std::uint8_t> image);
  void DeriveMirrorMeshes();
  // Composes bone i of a pose (pre x R x post, scaled, translated, under its parent).
  void ComposeMixedBone(std::span<Matrix4> pose, std::uint32_t i, std::span<const TrackSample> a,
                        std::span<const TrackSample> b, float wa, float wb) const;
  void ComposeBone(std::span<Matrix4> pose, std::uint32_t i, const Matrix4& rotation, const Vector3& scale,
                   const Vector3& translation, Vector3 parentScale) const;
  void ApplyInverseBind(std::span<Matrix4> pose, std::uint32_t count) const;
  std::uint32_t PoseCount(std::size_t poseSize, std::size_t sampleSize, std::uint32_t count) const;

  bool loaded_ = false;
  bool prelit_ = false;
  std::uint32_t skinnedBones_ = 0;
  std::uint32_t followingBones_ = 0;
  std::uint32_t locatorBones_ = 0;
  BoundingBox bounds_{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
  GatorCylinder cylinder_;
  std::vector<GatorVertex> vertices_;
  std::vector<std::uint16_t> indices_;
  std::vector<GatorMesh> meshes_;
  std::vector<GatorBone> bones_;
  std::vector<GatorMeshName> meshNames_;
  std::vector<GatorMirrorMesh> mirrorMeshes_;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
  std::unique_ptr<platform::GpuBuffer> indexBuffer_;
  std::vector<AssetHandle<Material>> materials_;
  TextureHandle animatedTexture_;
  bool hasTranslucentTextures_ = false;
  std::int32_t firstFlaggedMesh_ = -1;
  std::uint32_t renderFlags_ = 0;
  bool hasCollisionParts_ = false;
  std::vector<std::unique_ptr<CollisionBsp>> collisionParts_;
};
