#pragma once

// A volume of coloured fog, a box or a model's mesh: the longer the stretch of a viewing ray
// inside it, up to the scene's nearest surface, the thicker the fog. World fog zones come
// from the "Fog" section of a world's "Index.tdf" (the world loader places each under its
// zone node) and are drawn together by RenderFogZones; a model fog zone (a searchlight's
// beam) is an ordinary effect node. Drawing reads the scene's depth as a texture, so the
// target bound while fog zones draw must keep a readable depth buffer.

#include <cstdint>
#include <vector>

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "render/models/ModelCache.h"
#include "scene/TorvaSceneNode.h"

class TextData;

class FogZone : public TorvaSceneNode {
 public:
  static constexpr uint32_t kFogZoneFlags = 0x20010;
  static constexpr uint32_t kHiddenModelFlags = 0x20012;
  // Destination blends (numbered as the render states take them).
  static constexpr int kDestBlendWorld = 6;
  static constexpr int kDestBlendSearchlight = 2;
  static constexpr float kMirrorAlpha = 0.6f;
  // Below this the volume has no usable thickness and is not drawn.
  static constexpr float kMinThicknessDistance = 1e-6f;

  // One box-vertex record of the BasicNoTexture technique (24 bytes).
  struct BoxVertex {
    Vector3 position;
    uint32_t colour = 0xFFFFFFFFu;
    float uv[2] = {};
  };
  static_assert(sizeof(BoxVertex) == 24, "BasicNoTexture vertices are 24 bytes");

  // A world fog zone (kind 15) from its section: Type 0 a box of Scale, Type 1 the Model,
  // any other Type hidden.
  explicit FogZone(const TextData& section);
  // A model fog zone (kind 6); hidden without a model.
  FogZone(ModelHandle model, float red, float green, float blue, float thicknessDistance);
  ~FogZone() override;

  void Render(const Matrix4& world) override;
  // Mode 4 puts the volume's back faces into the depth buffer; any other mode writes the
  // stencil reference 1 where they lie.
  void RenderFogZoneStencil(int mode);
  // Whether the active camera is inside the volume placed at world (taken as rigid).
  bool ContainsCamera(const Matrix4& world) const;
  bool ContainsPoint(const Matrix4& world, const Vector3& point) const;
  // Shown, with a usable thickness and some density.
  bool IsDrawable() const;

  // The bucket of world fog zones: the first zone holding the camera is drawn alone, else
  // every zone, in order.
  static void RenderFogZones(const std::vector<FogZone*>& zones);

  // The run-wide number the next zone's name takes, shared by boxes and model zones.
  static int GetNextZoneNumber();
  static void ResetZoneCounter();

  const ModelHandle& GetModel() const { return model_; }
  const Vector3* GetCorners() const { return corners_; }
  const std::vector<BoxVertex>& GetBoxVertices() const { return boxVertices_; }
  const Vector4& GetColour() const { return colour_; }
  // A searchlight's beam changes its colour and thickness after construction and every frame.
  void SetColour(const Vector4& colour) { colour_ = colour; }
  int GetDestBlend() const { return destBlend_; }
  void SetDestBlend(int blend) { destBlend_ = blend; }
  float GetThicknessDistance() const { return thicknessDistance_; }
  void SetThicknessDistance(float distance) { thicknessDistance_ = distance; }
  float GetNoiseSpeed() const { return noiseSpeed_; }
  float GetNoiseScale() const { return noiseScale_; }
  float GetDensity() const { return density_; }
  void SetDensity(float density) { density_ = density; }
  bool IsCameraInside() const { return cameraInside_; }

 private:
  void BuildBox(const Vector3& min, const Vector3& max);
  void DrawVolume();

  ModelHandle model_;
  Vector3 corners_[8];
  std::vector<BoxVertex> boxVertices_;
  Vector4 colour_{0.0f, 0.0f, 0.0f, 1.0f};
  int destBlend_ = kDestBlendWorld;
  float thicknessDistance_ = 0.0f;
  float noiseSpeed_ = 0.0f;
  float noiseScale_ = 0.0f;
  float density_ = 0.0f;
  bool cameraInside_ = false;
};
