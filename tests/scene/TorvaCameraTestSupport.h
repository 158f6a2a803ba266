#pragma once

// A render source with settable sizes, and comparisons for the camera tests.

#include <gtest/gtest.h>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "scene/SceneServices.h"

class SizedRenderSource final : public SceneRenderSource {
 public:
  bool IsMinimised() const override { return false; }
  void ReturnOcclusionQuery(int, OcclusionQuery*) override {}
  void ReleaseOcclusionQueries() override {}
  void GetRenderSize(int& width, int& height) const override {
    width = renderWidth;
    height = renderHeight;
  }

  int renderWidth = 1920;
  int renderHeight = 1080;
};

// Installs a sized source for the test and restores the default afterwards.
class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override { SceneServices::SetRenderSource(&source); }
  void TearDown() override { SceneServices::SetRenderSource(nullptr); }

  SizedRenderSource source;
};

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}
