#pragma once

// The engine's short-lived debug shapes: boxes, spheres, cylinders and flat rectangles put
// under the scene root with a colour and a lifetime on the game clock. The set drops the
// shapes whose time has run out once per frame and all of them at a level change. It holds
// its shapes weakly: a shape deleted with the scene leaves the set on its own.

#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "scene/EngineServices.h"
#include "scene/RegionTrigger.h"

class DebugGeometryNode;

class DebugGeometrySet : public DebugGeometryService {
 public:
  static constexpr int kSphereRings = 16;
  static constexpr int kSphereSegments = 16;
  static constexpr int kCylinderSegments = 16;
  static constexpr int kCylinderBands = 8;

  DebugGeometrySet() = default;
  // Deletes the shapes that are still there.
  ~DebugGeometrySet() override;
  DebugGeometrySet(const DebugGeometrySet&) = delete;
  DebugGeometrySet& operator=(const DebugGeometrySet&) = delete;

  // Colours are RGB 0..1; the lifetime is in game seconds, negative for ever. Each returns
  // the new shape, already under the scene root when there is a scene.
  DebugGeometryNode* AddBox(const Vector3& position, const Vector3& size, const Vector3& colour, float lifetime);
  DebugGeometryNode* AddOrientedBox(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                                    const Vector3& colour, float lifetime);
  DebugGeometryNode* AddSphere(const Vector3& position, float radius, const Vector3& colour, float lifetime);
  DebugGeometryNode* AddCylinder(const Vector3& position, float height, float radius, const Vector3& colour,
                                 float lifetime);
  // size.x by size.z in the node's y = 0 plane.
  DebugGeometryNode* AddRectangle(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                                  const Vector3& colour, float lifetime);

  // Deletes every shape whose expiry has passed on the game clock.
  void ExpireShapes() override;
  void RemoveAll();
  // Engine teardown: the shapes go and the collection is freed.
  void Destroy();

  const std::vector<DebugGeometryNode*>& GetShapes() const { return shapes_; }

  // What region outlines draw into (RegionTrigger::SetDebugGeometry).
  RegionDebugGeometry& ForRegions() { return regionShapes_; }

 private:
  class RegionShapes final : public RegionDebugGeometry {
   public:
    explicit RegionShapes(DebugGeometrySet& set) : set_(set) {}
    void AddBox(const Vector3& position, const Vector3& size, const Vector3& colour, float lifetime) override {
      set_.AddBox(position, size, colour, lifetime);
    }
    void AddOrientedBox(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                        const Vector3& colour, float lifetime) override {
      set_.AddOrientedBox(position, rotation, size, colour, lifetime);
    }
    void AddSphere(const Vector3& position, float radius, const Vector3& colour, float lifetime) override {
      set_.AddSphere(position, radius, colour, lifetime);
    }
    void AddCylinder(const Vector3& position, float height, float radius, const Vector3& colour,
                     float lifetime) override {
      set_.AddCylinder(position, height, radius, colour, lifetime);
    }
    void AddRectangle(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                      const Vector3& colour, float lifetime) override {
      set_.AddRectangle(position, rotation, size, colour, lifetime);
    }

   private:
    DebugGeometrySet& set_;
  };

  friend class DebugGeometryNode;

  DebugGeometryNode* Attach(DebugGeometryNode* node, const Vector3& position, float lifetime);
  // A shape being deleted leaves the collection.
  void Forget(DebugGeometryNode* node);
  static void DeleteShape(DebugGeometryNode* node);

  std::vector<DebugGeometryNode*> shapes_;
  RegionShapes regionShapes_{*this};
};
