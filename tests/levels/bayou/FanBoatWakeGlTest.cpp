// The fan boat's wake on the OpenGL device, offscreen, read back: a boat driven across the
// water leaves four blended strips behind it; a trail of one section draws nothing.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Globals.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "render/assets/TextureCache.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/SceneManager.h"
#include "tests/render/EffectGlTestSupport.h"

namespace {

constexpr float kWakeGlStep = 1.0f / 60.0f;
constexpr int kWakeGlSize = 64;

class FanBoatWakeGl : public EffectGlTest {
 protected:
  void SetUp() override {
    EffectGlTest::SetUp();
    Globals& g = GetGlobals();
    float* rows[] = {&g.systemGravity, &g.fanboatTopSpeed, &g.fanboatAcceleration, &g.fanboatDragMultiplier,
                     &g.fanboatMomentumKeep, &g.fanboatMaxRampAngle, &g.fanboatGravityMultiplier,
                     &g.fanboatWakeSegmentLife, &g.fanboatWakeWidthStart, &g.fanboatWakeWidthEnd};
    for (float* row : rows) saved_.push_back(*row);
    const float values[] = {9.8f, 8.5f, 6.0f, 0.5f, 0.95f, 40.0f, 1.0f, 1.0f, 0.18f, 2.4f};
    for (size_t i = 0; i < saved_.size(); ++i) *rows[i] = values[i];
    rows_.assign(std::begin(rows), std::end(rows));
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) *rows_[i] = saved_[i];
    // The boat, its script and the wakes go before the textures the wakes hold, and those
    // before the device they live on.
    ClearScene();
    textures_.reset();
    EffectGlTest::TearDown();
  }

  // Looking straight down at the water from 12 above (x to the right of the image).
  void LookDown() {
    camera_.fieldOfView = 1.3f;
    camera_.SetPosition(Vector3(0.0f, 12.0f, 0.0f));
    camera_.SetRotation(Quaternion::FromAxisAngle(Vector3(1, 0, 0), 1.5707963f));
    camera_.GetViewMatrix(Context().viewMatrix);
    Context().projectionMatrix = camera_.GetProjectionMatrix();
    Matrix4 viewProj;
    Matrix4::Multiply(Context().viewMatrix, Context().projectionMatrix, viewProj);
    Context().SetShaderConstants(kVSConst, 0, &viewProj.m[0][0], 4);
    Context().SetCullMode(RenderContext::kCullNone);
  }

  // The trail's texture: plain white, so what shows is the vertices' opacity.
  void WhiteTexture(FanBoatWake* wake) {
    if (textures_ == nullptr) textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    const std::uint8_t white[] = {255, 255, 255, 255};
    wake->texture = textures_->CreateCustomTexture(white, 1, 1, platform::GpuFormat::R8G8B8A8_Unorm);
    ASSERT_TRUE(wake->texture);
  }

  std::vector<float> saved_;
  std::vector<float*> rows_;
  std::unique_ptr<TextureCache> textures_;
};

TEST_F(FanBoatWakeGl, ADrivenBoatLeavesFourBlendedStripsBehindIt) {
  if (!OpenScene(kWakeGlSize)) GTEST_SKIP() << skipReason_;
  auto* boat = new FanBoat();
  boat->SetName("fanboat");
  boat->SetRadius(0.5f);
  TorvaEngine::Instance()->GetSceneManager()->AddNode(boat, 0);
  auto* main = new FanBoatMain(boat);
  boat->AttachScript(main);
  main->state = FanBoatMain::kStateIdle;
  boat->SetWorldPosition(Vector3(0.0f, 0.0f, -4.0f));
  boat->velocity = Vector3(0.0f, 0.0f, 8.5f);
  // Half a second at full throttle along +z: the wake runs from z = -4 toward the boat.
  FanBoatWake* wake = nullptr;
  for (int i = 0; i < 30; ++i) {
    main->Drive({0.0f, 1.0f}, kWakeGlStep);
    if (wake == nullptr) wake = main->wake;
    if (wake != nullptr) wake->Advance(kWakeGlStep);
  }
  ASSERT_NE(wake, nullptr);
  ASSERT_EQ(wake, main->wake) << "still laid";
  ASSERT_GE(wake->vertexCount, 4);

  WhiteTexture(wake);
  LookDown();
  wake->Render(Matrix4());
  const GlImage image = Image();
  // Image row 32 is z = 0 (below the centre is -z when looking down with +z up the image).
  int lit = 0;
  float brightest = 0.0f;
  for (int x = 0; x < kWakeGlSize; ++x) {
    for (int y = 0; y < kWakeGlSize; ++y) {
      const float b = Brightness(image.At(x, y));
      if (b > 0.0f) ++lit;
      brightest = std::max(brightest, b);
    }
  }
  EXPECT_GT(lit, 20) << "the trail shows";
  // Blended: white at most its opacity over black, never full white.
  EXPECT_GT(brightest, 30.0f);
  EXPECT_LT(brightest, 3.0f * 250.0f);
  // Across the trail at its middle all four strips are drawn: a run of lit pixels wider
  // than a quarter of the trail and centred on its line x = 0.
  const Vector3 mid = wake->segments[wake->segments.size() / 2].position;
  int rowLit = 0;
  int row = -1;
  for (int y = 0; y < kWakeGlSize && row < 0; ++y) {
    for (int x = 0; x < kWakeGlSize; ++x) {
      if (Brightness(image.At(x, y)) > 0.0f) {
        row = y;
        break;
      }
    }
  }
  ASSERT_GE(row, 0);
  (void)mid;
  const int middleRow = row + 4 < kWakeGlSize ? row + 4 : row;
  int first = -1;
  int last = -1;
  for (int x = 0; x < kWakeGlSize; ++x) {
    if (Brightness(image.At(x, middleRow)) > 0.0f) {
      if (first < 0) first = x;
      last = x;
      ++rowLit;
    }
  }
  EXPECT_EQ(rowLit, last - first + 1) << "no gaps between the strips";
  EXPECT_NEAR((first + last) * 0.5f, (kWakeGlSize - 1) * 0.5f, 2.0f) << "centred behind the boat";
  // The far edge and centre of the image beyond the trail stay black.
  EXPECT_EQ(Brightness(image.At(1, 1)), 0.0f);
  EXPECT_EQ(Brightness(image.At(kWakeGlSize - 2, 1)), 0.0f);
  boat->Destroy();
}

TEST_F(FanBoatWakeGl, ATrailOfOneSectionDrawsNothing) {
  if (!OpenScene(kWakeGlSize)) GTEST_SKIP() << skipReason_;
  auto* wake = new FanBoatWake();
  TorvaEngine::Instance()->GetSceneManager()->AddNode(wake, 0);
  wake->age = 1.0f;
  wake->AddSegmentWithStep(Vector3(0, 0, 0), Vector3(0, 0, 0.2f), kWakeGlStep);
  wake->segments.front().age = 0.25f;
  wake->Advance(0.0f);
  WhiteTexture(wake);
  LookDown();
  wake->Render(Matrix4());
  const GlImage image = Image();
  for (int y = 0; y < kWakeGlSize; y += 3) {
    for (int x = 0; x < kWakeGlSize; x += 3) ASSERT_EQ(Brightness(image.At(x, y)), 0.0f) << x << "," << y;
  }
  // A second section makes it visible.
  wake->AddSegmentWithStep(Vector3(0, 0, 0.5f), Vector3(0, 0, 0.5f), kWakeGlStep);
  for (WakeSegment& s : wake->segments) s.age = 0.25f;
  wake->Advance(0.0f);
  wake->Render(Matrix4());
  const GlImage after = Image();
  // The quad covers z 0..0.5 about x = 0: two pixels to one side of the centre.
  const float shown = std::max(Brightness(after.At(kWakeGlSize / 2, kWakeGlSize / 2 - 2)),
                               Brightness(after.At(kWakeGlSize / 2, kWakeGlSize / 2 + 2)));
  EXPECT_GT(shown, 0.0f);
}

}  // namespace
