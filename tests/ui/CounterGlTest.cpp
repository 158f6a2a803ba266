// The counters and the eye's overlay drawn on the OpenGL device offscreen and read back
// from the scene target: the health bags stand where the layout puts them, drawn from our
// data's pictures, the bead wheel is filled by the share of the current skull, the lives
// number is drawn with our data's counters font, and the eye darkens the screen around its
// circle. Skips where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <memory>

#include "CounterTestSupport.h"
#include "UiGlSupport.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/BeadsUI.h"
#include "ui/EyeUI.h"
#include "ui/HealthUI.h"
#include "ui/LivesUI.h"

namespace {

using counter_test::CounterFixture;

class CounterGl : public ui_gl_test::UiGlFixture<CounterFixture> {
 protected:
  // Half the layout's size keeps the bags' details.
  CounterGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }

  // The wheel's textures stand in as one colour each, so the fill shows.
  void OnDeviceOpen() override {
    AddTexture("powerskullmeter", 0xFFFF0000u);
    AddTexture("powerskullmeterfull", 0xFF00FF00u);
  }

  // A 1 x 1 texture of the ARGB colour under the name.
  void AddTexture(const std::string& name, uint32_t argb) {
    auto asset = std::make_unique<TextureAsset>(textures_->NormaliseName(name));
    asset->staticPart = std::make_unique<TextureData>();
    const uint8_t bgra[4] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
    ASSERT_TRUE(asset->staticPart->Create2D(renderer_->GetDevice(), bgra, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm,
                                            TextureData::EmptyFill::Magenta));
    asset->loaded = true;
    textures_->Insert(std::move(asset));
  }

  // One frame with only the node drawn (over a full-screen rectangle of the colour when
  // one is given), as the HUD layer draws it, read back.
  GlImage Draw(UINode& node, uint32_t behind = 0) {
    renderer_->BeginFrame(true);
    RenderContext& context = *renderer_->GetContext();
    context.SelectTechnique(kTechniqueOrthographic);
    context.SelectBasicPixelShader();
    const bool depthTest = context.SetDepthTest(false);
    if (behind != 0) DrawScreenRectangle(0.0f, 0.0f, 1920.0f, 1080.0f, behind);
    Matrix4 local;
    node.GetLocalMatrix(local);
    node.Render(local);
    context.SetDepthTest(depthTest);
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

};

TEST_F(CounterGl, NoHealthShowsTheBigEmptyBagThenTheSmallOnesInARow) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* health = Widget<HealthUI>("health");
  health->maxHealth = 16;
  Send("health", 25, 0);
  // Flown on and at rest.
  for (int i = 0; i < 30; ++i) Frame(0.1f);
  ASSERT_EQ(*health->GetPosition(), Vector3());

  const GlImage image = Draw(*health);
  ASSERT_GT(image.width, 0);
  const UiLayout layout = GetUiLayout();
  const auto pixel = [&](float x, float y) { return At(image, x, y); };
  const float left = layout.safeLeft + 20.0f;
  const float centreY = layout.safeTop + 84.0f;
  // Big bag 62 wide, then three small ones 42 wide, each a unit over the last, each quad
  // 128 high: drawn from our data's bags (a burlap sack, dark hollows where points are
  // missing), see-through above the sack.
  const float centres[4] = {left + 31.0f, left + 61.0f + 21.0f, left + 102.0f + 21.0f, left + 143.0f + 21.0f};
  const auto burlap = [](const GlPixel& p) {
    return p.r > 150.0f && p.r < 235.0f && p.g > 110.0f && p.g < 195.0f && p.b > 50.0f && p.b < 140.0f && p.r > p.g &&
           p.g > p.b;
  };
  const auto hollow = [](const GlPixel& p) { return p.r > 60.0f && p.r < 130.0f && p.r > p.g && p.g > p.b; };
  EXPECT_TRUE(burlap(pixel(centres[0], centreY + 16.0f))) << pixel(centres[0], centreY + 16.0f);
  EXPECT_TRUE(hollow(pixel(left + 20.0f, centreY + 6.0f))) << pixel(left + 20.0f, centreY + 6.0f);
  for (float x : {centres[1], centres[2], centres[3]}) {
    EXPECT_TRUE(hollow(pixel(x, centreY + 24.0f))) << "an empty small bag at " << x << ": " << pixel(x, centreY + 24.0f);
    EXPECT_TRUE(burlap(pixel(x, centreY + 7.0f))) << "its sack at " << x << ": " << pixel(x, centreY + 7.0f);
  }
  for (float x : centres) {
    const GlPixel top = pixel(x, centreY - 56.0f);
    EXPECT_LT(top.r + top.g + top.b, 30.0f) << "see-through above the sack at " << x << ": " << top;
  }
  for (const auto& [x, y] : {std::pair{left + 185.0f + 12.0f, centreY}, std::pair{left + 31.0f, centreY - 80.0f},
                             std::pair{left + 31.0f, centreY + 80.0f}, std::pair{left - 12.0f, centreY}}) {
    const GlPixel p = pixel(x, y);
    EXPECT_LT(p.r + p.g + p.b, 30.0f) << "nothing at " << x << ", " << y << ": " << p;
  }
}

TEST_F(CounterGl, TheBeadWheelIsFilledByTheShareOfTheCurrentSkull) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* beads = Widget<BeadsUI>("beads");
  taddo->fields.beads = 25;
  Send("beads", 25, 25);
  for (int i = 0; i < 30; ++i) Frame(0.1f);
  ASSERT_EQ(*beads->GetPosition(), Vector3());

  const GlImage image = Draw(*beads);
  ASSERT_GT(image.width, 0);
  const UiLayout layout = GetUiLayout();
  // Two bead bars: the wheel's centre stands 2 x 53 + 28 + 50 in from the safe right edge.
  const float left = layout.safeLeft + layout.safeWidth - 184.0f - 64.0f;
  const float centreY = layout.safeTop + 85.0f;
  // Half a skull fills 0.5 x 87 / 128 + 5 / 128 of the 128 units.
  const float fillEnd = left + 128.0f * (0.5f * 87.0f / 128.0f + 5.0f / 128.0f);
  const GlPixel filled = At(image, left + 16.0f, centreY);
  const GlPixel empty = At(image, fillEnd + 16.0f, centreY);
  const GlPixel outside = At(image, left + 128.0f + 16.0f, centreY);
  EXPECT_GT(filled.g, 200.0f) << filled;
  EXPECT_LT(filled.r, 40.0f) << filled;
  EXPECT_GT(empty.r, 200.0f) << empty;
  EXPECT_LT(empty.g, 40.0f) << empty;
  EXPECT_LT(outside.r + outside.g + outside.b, 30.0f) << outside;

  // At the hero's maximum no wheel is drawn.
  taddo->fields.beads = taddo->maxBeads;
  Send("beads", 25, taddo->maxBeads);
  const GlImage full = Draw(*beads);
  const GlPixel gone = At(full, left + 16.0f, centreY);
  EXPECT_LT(gone.r + gone.g + gone.b, 30.0f) << gone;
}

TEST_F(CounterGl, TheLivesNumberIsDrawnBelowTheOtherCounters) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* lives = Widget<LivesUI>("lives");
  Send("lives", 25, 7);
  lives->FlyOn();
  for (int i = 0; i < 30; ++i) Frame(0.1f);
  ASSERT_EQ(*lives->GetPosition(), Vector3());

  const GlImage image = Draw(*lives);
  ASSERT_GT(image.width, 0);
  const UiLayout layout = GetUiLayout();
  const float anchorX = layout.safeLeft + layout.safeWidth - 96.0f;
  const float anchorY = layout.safeTop + 711.0f;
  // Lit pixels around the number's anchor, and only there.
  const float scale = static_cast<float>(image.width) / layout.width;
  int near = 0;
  int far = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const GlPixel p = image.At(x, y);
      if (p.r + p.g + p.b < 150.0f) continue;
      const float lx = static_cast<float>(x) / scale;
      const float ly = static_cast<float>(y) / scale;
      (std::abs(lx - anchorX) < 60.0f && std::abs(ly - anchorY) < 60.0f ? near : far) += 1;
    }
  }
  EXPECT_GT(near, 4);
  EXPECT_EQ(far, 0);
}

TEST_F(CounterGl, TheEyeDarkensTheScreenAroundItsCircle) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  auto* eye = new EyeUI();
  root->AddChild(eye);
  // A grey wall fills the view; 0xB2 of the circle's alpha keeps it, none outside it.
  const GlImage image = Draw(*eye, 0xFF808080u);
  ASSERT_GT(image.width, 0);
  const GlPixel centre = At(image, 960.0f, 540.0f);
  const GlPixel corner = At(image, 20.0f, 20.0f);
  EXPECT_NEAR(centre.r, 128.0f * 178.0f / 255.0f, 4.0f) << centre;
  EXPECT_NEAR(centre.g, centre.r, 1.0f) << centre;
  EXPECT_LT(corner.r + corner.g + corner.b, 6.0f) << corner;
  eye->Detach();
  eye->Destroy();
}

}  // namespace
