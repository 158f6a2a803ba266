// The tumbler room's ghost bridge and ghost butler as the program draws them: the zone from
// our data through the kit on the OpenGL device offscreen, at 16:9 and 4:3, read back from
// the scene target. The bridge shows only inside the disc round the butler, fading at the
// circle's soft edge, and not at all without him; the mask's slot is left as it was for what
// is drawn after; the butler himself is a see-through ghost at 0.4 of his colour. Skipped
// where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "levels/manorhouse/GhostButlers.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/PathHidden.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"

namespace {

float Brightness(const GlPixel& p) { return p.r + p.g + p.b; }

class KitManorTumblerGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(int width, int height) {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, width, height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // Loaded by hand: this tests how the zone's ghost bridge and butler look alone.
    EXPECT_TRUE(kit_.LoadLevel("manorhouse", "tumblerroom")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    butlerNode_ = kit_.FindCritter("ButlerTumblerRoom");
    butler_ = butlerNode_ != nullptr ? dynamic_cast<ButlerTumblerRoomMain*>(butlerNode_->GetScript()) : nullptr;
    bridge_ = dynamic_cast<PathHidden*>(kit_.FindCritter("ghostBridge"));
    EXPECT_TRUE(butler_ != nullptr && bridge_ != nullptr);
    return started && renderer_ != nullptr && butler_ != nullptr && bridge_ != nullptr;
  }

  // The butler waiting at the bridge's south end, as after Dolly's thanks.
  void ButlerOnTheThirdFloor() {
    ManorHouseLevelMain::Set(ManorHouseLevelMain::kThirdFloorUnlocked);  // by hand: Dolly's thanks
    butler_->SetState(ButlerTumblerRoomMain::kStateThirdFloor);          // by hand: as the zone's load then puts him
  }

  // The frame through a camera of the test, and where the points fall in it.
  GlImage Shot(const Vector3& eye, const Vector3& at) {
    camera_ = AimTestCamera(*renderer_, "tumblercam" + std::to_string(++shots_), eye, at);
    EXPECT_TRUE(kit_.Step(2));
    return StillFrame(kit_, *renderer_);
  }
  GlPixel At(const GlImage& image, const Vector3& p) {
    int x = 0;
    int y = 0;
    EXPECT_TRUE(ProjectToScene(*camera_, *renderer_, p, x, y));
    return MeanAround(image, x, y, 1);
  }

  void ExpectTheBridgeOnlyInsideTheDisc() {
    ButlerOnTheThirdFloor();
    // From above the gap: the butler stands at (0, 0, -1.2); the disc reaches 1.5 round him.
    const Vector3 eye(0.3f, 3.0f, -2.6f);
    const Vector3 at(0.3f, 0.0f, -2.7f);
    const Vector3 inside(0.3f, 0.0f, -1.8f);
    const Vector3 edge(0.3f, 0.0f, -2.55f);
    const Vector3 outside(0.3f, 0.0f, -3.6f);
    const GlImage shown = Shot(eye, at);
    EXPECT_TRUE(bridge_->revealed);
    const GlPixel near = At(shown, inside);
    const GlPixel fading = At(shown, edge);
    const GlPixel beyond = At(shown, outside);
    // Later draws do not inherit the mask or its clamp: the slot is left as it was found.
    RenderContext* context = GetRenderContext();
    ASSERT_NE(context, nullptr);
    context->SetSamplerState(PathHidden::kMaskSlot, RenderContext::kSamplerAddressU, 1);
    context->SetSamplerState(PathHidden::kMaskSlot, RenderContext::kSamplerAddressV, 1);
    platform::GpuShaderResourceView* view = context->GetPendingView(PathHidden::kMaskSlot);
    Matrix4 world;
    bridge_->GetWorldMatrix(world);
    bridge_->Render(world);  // by hand: one more draw of the bridge, between two of the frame's
    EXPECT_EQ(context->GetSamplerSlot(PathHidden::kMaskSlot).desc.addressU, 1u);
    EXPECT_EQ(context->GetSamplerSlot(PathHidden::kMaskSlot).desc.addressV, 1u);
    EXPECT_EQ(context->GetPendingView(PathHidden::kMaskSlot), view);

    butler_->SetState(ButlerTumblerRoomMain::kStateAbsent);  // by hand: the butler gone
    const GlImage hidden = Shot(eye, at);
    EXPECT_FALSE(bridge_->revealed);
    const GlPixel pitNear = At(hidden, inside);
    const GlPixel pitEdge = At(hidden, edge);
    const GlPixel pitBeyond = At(hidden, outside);

    // The pale green planks show inside the disc, green above red.
    EXPECT_GT(Brightness(near), Brightness(pitNear) + 60.0f) << near << " over " << pitNear;
    EXPECT_GT(near.g, near.r + 20.0f) << near;
    // At the soft edge part of the way; outside nothing of the bridge.
    EXPECT_GT(Brightness(fading), Brightness(pitEdge) + 3.0f) << fading << " over " << pitEdge;
    EXPECT_LT(Brightness(fading) - Brightness(pitEdge), Brightness(near) - Brightness(pitNear)) << fading;
    EXPECT_NEAR(Brightness(beyond), Brightness(pitBeyond), 3.0f) << beyond << " vs " << pitBeyond;
    // Without the butler nothing of it anywhere: the same as with no bridge at all.
    bridge_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // by hand: the zone without its bridge
    const GlImage none = Shot(eye, at);
    EXPECT_NEAR(Brightness(pitNear), Brightness(At(none, inside)), 3.0f) << pitNear;
    EXPECT_NEAR(Brightness(pitEdge), Brightness(At(none, edge)), 3.0f) << pitEdge;
  }

  void ExpectTheButlerSeeThrough() {
    ButlerOnTheThirdFloor();
    // From the side, against the west wall: his coat at (0, 0.2, -1.2).
    const Vector3 eye(1.2f, 0.25f, -1.2f);
    const Vector3 at(0.0f, 0.2f, -1.2f);
    const Vector3 coat(0.0f, 0.2f, -1.2f);
    const GlImage ghost = Shot(eye, at);
    const GlPixel seen = At(ghost, coat);
    butlerNode_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // by hand: the wall behind him alone
    const GlImage wall = Shot(eye, at);
    const GlPixel behind = At(wall, coat);
    // butler_coat (150, 170, 200), drawn unlit: 0.4 of it over what lies behind.
    const float coatTexel[3] = {150.0f, 170.0f, 200.0f};
    const float seenRgb[3] = {seen.r, seen.g, seen.b};
    const float behindRgb[3] = {behind.r, behind.g, behind.b};
    for (int c = 0; c < 3; ++c) {
      const float share = (seenRgb[c] - behindRgb[c]) / (coatTexel[c] - behindRgb[c]);
      EXPECT_NEAR(share, 0.4f, 0.12f) << "channel " << c << ": " << seen << " over " << behind;
    }
  }

  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  Critter* butlerNode_ = nullptr;
  ButlerTumblerRoomMain* butler_ = nullptr;
  PathHidden* bridge_ = nullptr;
  GameCam* camera_ = nullptr;
  int shots_ = 0;
  OffscreenGl gl_;
};

TEST_F(KitManorTumblerGl, TheGhostBridgeShowsOnlyInsideTheButlersDiscAtSixteenByNine) {
  if (!Start(320, 180)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheBridgeOnlyInsideTheDisc();
}

TEST_F(KitManorTumblerGl, TheGhostBridgeShowsOnlyInsideTheButlersDiscAtFourByThree) {
  if (!Start(320, 240)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheBridgeOnlyInsideTheDisc();
}

TEST_F(KitManorTumblerGl, TheButlerIsASeeThroughGhostAtSixteenByNine) {
  if (!Start(320, 180)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheButlerSeeThrough();
}

TEST_F(KitManorTumblerGl, TheButlerIsASeeThroughGhostAtFourByThree) {
  if (!Start(320, 240)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheButlerSeeThrough();
}

}  // namespace
