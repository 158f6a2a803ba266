#pragma once

#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

// An upright cylinder: centre, radius and half height; its axis is Y.
struct UprightCylinder {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float radius = 0.0f;
  float halfHeight = 0.0f;
};

// sphere = (centre, radius); direction is a unit vector. From inside the sphere both
// distances are 0. On a hit nearDistance is the entry distance (at least 0) and farDistance
// the exit; on a miss both are left alone.
bool IntersectRaySphere(const Vector4& sphere, const Vector3& origin, const Vector3& direction,
                        float& nearDistance, float& farDistance);
// Touching counts as overlapping.
bool TestCylinderOverlap(const UprightCylinder& a, const UprightCylinder& b);
