#pragma once

// A trigger volume in a level: an axis-aligned box, a rotated box, a sphere, a
// vertical cylinder or a one-sided rectangle (plane). A step of a moving node
// that crosses its boundary calls the region's top script OnEnter or OnExit.
// Regions are scene nodes of kind 13 hanging under a zone node or the root;
// the region's centre is its local position.

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaSceneNode.h"

class RegionManager;
class TextData;

// The shapes a region outline asks of the engine's debug-geometry set. The
// renderer installs one; until then DrawDebug draws nothing. Colours are RGB
// 0..1; a negative lifetime keeps the shape until the set is cleared.
class RegionDebugGeometry {
 public:
  virtual ~RegionDebugGeometry() = default;
  virtual void AddBox(const Vector3& position, const Vector3& size, const Vector3& colour, float lifetime) = 0;
  virtual void AddOrientedBox(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                              const Vector3& colour, float lifetime) = 0;
  virtual void AddSphere(const Vector3& position, float radius, const Vector3& colour, float lifetime) = 0;
  virtual void AddCylinder(const Vector3& position, float height, float radius, const Vector3& colour,
                           float lifetime) = 0;
  // Size x by z in the rectangle's own y = 0 plane.
  virtual void AddRectangle(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                            const Vector3& colour, float lifetime) = 0;
};

class RegionTrigger : public TorvaSceneNode {
 public:
  enum Shape : int32_t {
    kShapeBox = 0,
    kShapePlane = 1,
    kShapeSphere = 2,
    kShapeOrientedBox = 3,
    kShapeCylinder = 4,
    kShapeNone = 5,
  };

  RegionTrigger();
  // Leaves the region manager's map, so it never holds a freed region.
  ~RegionTrigger() override;

  // The node-type registry's factory for "RegionTrigger".
  static TorvaSceneNode* Create();

  // The box in the parent's space, centred on the new local position.
  void SetAxisAlignedBox(const Vector3& centre, const Vector3& size);
  // A rotated box (box true, bounds -scale/2..+scale/2 in the region's frame)
  // or a plane of scale.x by scale.z facing the region's +Y.
  void SetOrientedShape(const Vector3& position, const Quaternion& rotation, const Vector3& scale, bool box);
  void SetSphere(const Vector3& centre, float radius);
  void SetCylinder(const Vector3& centre, float radius, float height);

  // Reads one block of a "Regions" section and places the node under its zone
  // (or the scene root).
  virtual void Load(const TextData& section);
  // Appends the region's lines. False, with nothing appended, when the instance
  // name would not read back the same.
  virtual bool Save(std::string& out);
  // Adds the region's outline to the debug geometry.
  virtual void DrawDebug();

  // Calls the top script's OnEnter or OnExit when the step from `previous` to
  // `current` crosses the boundary. forceOutside counts the node as outside
  // before the step (planes excepted).
  void UpdateContents(TorvaSceneNode* node, const Vector3& previous, const Vector3& current, bool forceOutside);
  // False only when UpdateContents would certainly call nothing for the step
  // from `previous` to `current` by `step` (current - previous): a disabled or shapeless
  // region, a volume both ends of the step are outside of, or a plane the step
  // stays on one side of. It reads no script, so a walk over many regions calls
  // out for few of them.
  bool MayCross(const Vector3& previous, const Vector3& current, const Vector3& step) const {
    if (!enabled_ || shape_ == kShapeNone) return false;
    if (shape_ != kShapePlane) return Contains(previous) || Contains(current);
    float ay = 0.0f;
    float my = 0.0f;
    return ChangesPlaneSide(previous, step, ay, my);
  }

  Shape GetShape() const { return shape_; }
  const Vector3& GetSize() const { return size_; }
  const Quaternion& GetInverseRotation() const { return inverseRotation_; }
  const Vector3& GetLocation() const { return location_; }
  const Quaternion& GetLoadedRotation() const { return loadedRotation_; }
  const Vector3& GetLoadedScale() const { return loadedScale_; }
  const std::string& GetInstanceName() const { return instanceName_; }
  void SetInstanceName(const std::string& name) { instanceName_ = name; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // The debug-geometry set DrawDebug draws into; null (the default) draws nothing.
  static void SetDebugGeometry(RegionDebugGeometry* geometry);
  static RegionDebugGeometry* GetDebugGeometry();

 protected:
  // Whether the point is inside the volume; planes have no inside.
  bool Contains(const Vector3& point) const {
    const Vector3& centre = *GetPosition();
    switch (shape_) {
      case kShapeBox:
        return bounds_.min.x <= point.x && point.x <= bounds_.max.x && bounds_.min.y <= point.y &&
               point.y <= bounds_.max.y && bounds_.min.z <= point.z && point.z <= bounds_.max.z;
      case kShapeSphere:
        return (point - centre).LengthSquared() < size_.x * size_.x;
      case kShapeOrientedBox: {
        const Vector3 q = ToLocal(point - centre);
        return bounds_.min.x <= q.x && q.x <= bounds_.max.x && bounds_.min.y <= q.y && q.y <= bounds_.max.y &&
               bounds_.min.z <= q.z && q.z <= bounds_.max.z;
      }
      case kShapeCylinder: {
        const Vector3 d = point - centre;
        return -size_.y <= d.y && d.y < size_.y && d.x * d.x + d.z * d.z < size_.x * size_.x;
      }
      default:
        return false;
    }
  }
  // Whether the step goes from one side of the plane's y = 0 to the other; ay
  // is the start's height over it and my the step's. UpdateContents and
  // MayCross share it, so they agree to the bit.
  bool ChangesPlaneSide(const Vector3& previous, const Vector3& step, float& ay, float& my) const {
    ay = localRowY_.Dot(previous - *GetPosition());
    my = localRowY_.Dot(step);
    const float endY = ay + my;
    return (ay < 0.0f && endY >= 0.0f) || (ay >= 0.0f && endY < 0.0f);
  }
  // An offset turned into the oriented shape's own frame (inverseRotation_ applied).
  Vector3 ToLocal(const Vector3& v) const {
    return Vector3(localRowX_.Dot(v), localRowY_.Dot(v), localRowZ_.Dot(v));
  }

  Shape shape_ = kShapeNone;
  Vector3 size_;
  Quaternion inverseRotation_;
  // inverseRotation_ as the rows of its matrix.
  Vector3 localRowX_{1.0f, 0.0f, 0.0f};
  Vector3 localRowY_{0.0f, 1.0f, 0.0f};
  Vector3 localRowZ_{0.0f, 0.0f, 1.0f};
  // As read from the text data, kept for writing back.
  Vector3 location_;
  Quaternion loadedRotation_;
  Vector3 loadedScale_{1.0f, 1.0f, 1.0f};
  std::string instanceName_;
  bool enabled_ = true;

 private:
  friend class RegionManager;
  RegionManager* manager_ = nullptr;  // the map this region is filed in
};
