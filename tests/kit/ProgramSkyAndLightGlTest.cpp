// The program's own frames of the shop and the courtyard, started through the kit with the
// game's data on the OpenGL device offscreen, seen through cameras of the test and read back
// from the scene target: the sky above the walls, a floor lit by a point light as the light
// equations say, and the courtyard's paving and the hero in their own colours. Each shot
// reads the pixel the camera looks at, the middle of the frame. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/TorvaSky.h"
#include "render/lights/LightNode.h"
#include "render/models/GatorModel.h"
#include "render/world/ZoneNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"

namespace {

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

// 0xAARRGGBB as 0..255 channels.
Rgb Unpack(std::uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
          static_cast<float>(argb & 0xFF)};
}

class ProgramSkyAndLightGl : public ::testing::Test {
protected:
  void TearDown() override { kit_.Shutdown(); }

  // The game on screen in a window of this size, the shop it boots into faded in; false
  // (and the test skips) where no GL 4.5 device can be made. The software rasterizer draws
  // every frame at the window's size: reads of the frame's middle take a small one.
  bool Start(int width = 480, int height = 270) {
    KitOptions options;
    options.onScreen = true;
    WriteWindowOptions(folder_.Path(), width, height);
    options.folder = folder_.Path();
    const bool started = kit_.Start(options);
    if (!started && Renderer() == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded());
    return started;
  }

  bool LoadCourtyard() {
    return kit_.LoadLevel("frenchQuarter", "courtyard") && kit_.StepUntilLoaded();
  }

  static TorvaRenderer* Renderer() {
    TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  }

  // A frame drawn through a camera at `eye` looking at `at`, read back.
  GlImage Shot(const Vector3& eye, const Vector3& at) {
    auto camera = std::make_unique<GameCam>();
    camera->SetPosition(eye);
    camera->SetRotationFromDirection(at - eye);
    TorvaRenderer& renderer = *Renderer();
    camera->SetAspectRatio(static_cast<float>(renderer.GetSceneWidth()) /
                           static_cast<float>(renderer.GetSceneHeight()));
    CameraManager* cameras = GetCameraManager();
    const std::string name = "skyandlightcam" + std::to_string(++shots_);
    EXPECT_TRUE(cameras->AddCamera(name, camera.get()));
    camera.release();
    cameras->SetCurrentCamera(name, 0.0f);
    EXPECT_TRUE(kit_.Step(2));
    return ReadGpuTexture(renderer, renderer.GetSceneTarget()->GetColorTexture());
  }

  // The world point the camera looks at.
  GlPixel Looked(const Vector3& eye, const Vector3& at) {
    const GlImage image = Shot(eye, at);
    return image.width > 0 ? image.At(image.width / 2, image.height / 2) : GlPixel{};
  }

  // The colour of the scene's sky dome: the mesh colour of its model.
  static Rgb SkyColour() {
    for (TorvaSceneNode* node : SceneServices::GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* sky = dynamic_cast<TorvaSky*>(node); sky != nullptr && sky->skyModel) {
        return Unpack(sky->skyModel->GetMeshes().at(0).colour);
      }
    }
    ADD_FAILURE() << "the scene has no sky";
    return {};
  }

  // Rows of the frame's top quarter, where a camera pitched up over the walls sees only
  // the sky: the dome's colour, or lighter where a cloud layer passes over it.
  static void ExpectSky(const GlImage& image, const Rgb& sky) {
    // The frame is cleared to black before the sky is drawn: a black dome could not be told
    // from no sky at all.
    EXPECT_GT(sky.r + sky.g + sky.b, 30.0f) << "the sky's colour";
    int plain = 0;
    int pixels = 0;
    int notSky = 0;
    int cleared = 0;
    for (int y = 0; y < image.height / 4; y += 4) {
      for (int x = 0; x < image.width; x += 4) {
        const GlPixel p = image.At(x, y);
        ++pixels;
        if (p.r + p.g + p.b < 6.0f) ++cleared;
        if (p.r < sky.r - 3.0f || p.g < sky.g - 3.0f || p.b < sky.b - 3.0f) ++notSky;
        if (std::abs(p.r - sky.r) <= 3.0f && std::abs(p.g - sky.g) <= 3.0f && std::abs(p.b - sky.b) <= 3.0f) ++plain;
      }
    }
    EXPECT_EQ(cleared, 0) << "of " << pixels << " pixels above the walls are left black";
    EXPECT_EQ(notSky, 0) << "of " << pixels << " pixels above the walls; the top left reads " << image.At(0, 0);
    EXPECT_GT(plain, pixels / 5) << "of " << pixels << " pixels above the walls read the sky's " << sky.r << ","
                                 << sky.g << "," << sky.b;
  }

  FileTestFolder folder_;
  GameKit kit_;
  int shots_ = 0;
  OffscreenGl gl_;
};

TEST_F(ProgramSkyAndLightGl, TheSkyFillsTheFrameAboveTheWallsOfTheShopAndTheCourtyard) {
  // The cloud layer's texels read as they do at the game's own sizes.
  if (!Start(960, 540)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  // From the shop's floor, looking up over its back wall (2 units high, 9 away): the shop
  // has no ceiling.
  {
    SCOPED_TRACE("shop");
    const GlImage image = Shot(Vector3{6.0f, 1.0f, 3.0f}, Vector3{6.0f, 1.75f, 12.0f});
    ASSERT_GT(image.width, 0);
    ExpectSky(image, SkyColour());
    // The wall is there below the sky, not sky.
    const GlPixel wall = image.At(image.width / 2, image.height * 3 / 4);
    const Rgb sky = SkyColour();
    EXPECT_GT(std::abs(wall.r - sky.r) + std::abs(wall.g - sky.g) + std::abs(wall.b - sky.b), 20.0f) << wall;
  }
  ASSERT_TRUE(LoadCourtyard()) << kit_.Error();
  {
    SCOPED_TRACE("courtyard");
    // Looking up at 45 degrees over the north wall (6 high, 16 away) and the side walls.
    ExpectSky(Shot(Vector3{12.0f, 1.0f, 8.0f}, Vector3{12.0f, 13.0f, 20.0f}), SkyColour());
  }
}

TEST_F(ProgramSkyAndLightGl, TheCandleLightsTheShopFloorByItsDistanceAsTheLightEquationsSay) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  LightNode* candle = kit_.FindWorldLight("Candles");
  ASSERT_NE(candle, nullptr);
  ASSERT_EQ(candle->type, 1);
  const Vector3 light = candle->GetRegisteredPosition();
  // The floorboards' texture (data-src/levels/zumboshop/textures/shop_floorboards.dds.tdf):
  // the floor's own colour, which every light scales.
  const Rgb floorboards{107.0f, 78.0f, 58.0f};

  // Floor points beside the hero, in front of the counter, at growing distances from the
  // candle; each seen from above and in front, with the candle on and then off.
  const float depths[] = {6.5f, 5.5f, 4.5f, 3.0f};
  GlPixel lit[4];
  GlPixel unlit[4];
  const auto look = [&](float z) {
    const Vector3 at{4.0f, 0.0f, z};
    return Looked(Vector3{at.x, 2.5f, z - 1.5f}, at);
  };
  for (int i = 0; i < 4; ++i) lit[i] = look(depths[i]);
  candle->Disable();
  for (int i = 0; i < 4; ++i) unlit[i] = look(depths[i]);
  candle->Enable();

  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("floor point at z " + std::to_string(depths[i]));
    const Vector3 at{4.0f, 0.0f, depths[i]};
    const Vector3 toLight = light - at;
    const float d2 = toLight.LengthSquared();
    ASSERT_LT(d2, candle->range * candle->range);
    // A point light: N.L times its colour (already times its intensity) times the colour
    // scale 0.01^decay, times the attenuation: 1/d^2 at a colour weight of exactly 1,
    // else (1 - d^2/range^2) times the weight.
    const float nDotL = toLight.y / std::sqrt(d2);
    const float weight = candle->colourWeight;
    const float attenuation = weight == 1.0f ? 1.0f / d2 : (1.0f - d2 / (candle->range * candle->range)) * weight;
    const float scale = nDotL * candle->GetDecayFactor() * attenuation;
    // Nothing saturates on the shop floor: the candle's share is its term times the
    // floor's colour.
    const Rgb expected{floorboards.r * candle->colour.x * scale, floorboards.g * candle->colour.y * scale,
                       floorboards.b * candle->colour.z * scale};
    EXPECT_NEAR(lit[i].r - unlit[i].r, expected.r, 2.5f) << lit[i] << " lit, " << unlit[i] << " unlit";
    EXPECT_NEAR(lit[i].g - unlit[i].g, expected.g, 2.5f) << lit[i] << " lit, " << unlit[i] << " unlit";
    EXPECT_NEAR(lit[i].b - unlit[i].b, expected.b, 2.5f) << lit[i] << " lit, " << unlit[i] << " unlit";
    // Without the candle the floor is one colour: the ambient, the window's light and the
    // light baked into the vertices are the same all over it; that colour is the
    // floorboards' hue, not white.
    EXPECT_NEAR(unlit[i].r, unlit[0].r, 2.0f);
    EXPECT_NEAR(unlit[i].g, unlit[0].g, 2.0f);
    EXPECT_NEAR(unlit[i].b, unlit[0].b, 2.0f);
    EXPECT_GT(unlit[i].r, unlit[i].g + 10.0f);
    EXPECT_GT(unlit[i].g, unlit[i].b + 5.0f);
  }
  // The candle's pool of light is plain to see beside the counter and fades off.
  EXPECT_GT(lit[0].r - unlit[0].r, 15.0f);
  EXPECT_GT(lit[0].r - unlit[0].r, 3.0f * (lit[3].r - unlit[3].r));
}

TEST_F(ProgramSkyAndLightGl, TheCourtyardsPavingAndTheHeroShowTheirOwnColours) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_TRUE(LoadCourtyard()) << kit_.Error();

  // Each channel of what the frame shows over the surface's own colour: the sun, the
  // ambient and the baked light together give the paving most of its colour back, and the
  // hero, facing away from the sun, somewhat less; none washes out to white nor sinks to
  // black, and the hues stay.
  const auto expectShade = [](const GlPixel& seen, const Rgb& own, float least, float most) {
    for (const auto& [channel, value] : {std::pair{seen.r, own.r}, std::pair{seen.g, own.g}, std::pair{seen.b, own.b}}) {
      EXPECT_GE(channel / value, least) << seen << " over " << own.r << "," << own.g << "," << own.b;
      EXPECT_LE(channel / value, most) << seen << " over " << own.r << "," << own.g << "," << own.b;
    }
  };
  {
    SCOPED_TRACE("the paving (data-src/levels/frenchQuarter/textures/court_paving.dds.tdf)");
    const GlPixel paving = Looked(Vector3{6.0f, 2.5f, 1.5f}, Vector3{6.0f, 0.0f, 4.0f});
    expectShade(paving, Rgb{154.0f, 138.0f, 110.0f}, 0.75f, 1.1f);
  }

  // The first visit's fly-through hides him until it ends.
  ASSERT_TRUE(kit_.StepUntilHeroArrived());
  TorvaSceneNode* hero = kit_.FindNode("taddo");
  ASSERT_NE(hero, nullptr);
  const Vector3 feet = hero->GetWorldPosition();
  {
    // The hero's clothes and his head, from data-src/media/taddo_cloth.dds.tdf and
    // taddoSkin.dds.tdf.
    SCOPED_TRACE("the hero's clothes");
    const Vector3 body{feet.x, feet.y + 0.09f, feet.z};
    expectShade(Looked(Vector3{body.x, body.y + 0.1f, body.z - 1.0f}, body), Rgb{58.0f, 94.0f, 156.0f}, 0.35f,
                1.1f);
  }
  {
    SCOPED_TRACE("the hero's head");
    const Vector3 head{feet.x, feet.y + 0.19f, feet.z};
    expectShade(Looked(Vector3{head.x, head.y + 0.05f, head.z - 1.0f}, head), Rgb{224.0f, 176.0f, 136.0f}, 0.35f,
                1.1f);
  }
}

}  // namespace
