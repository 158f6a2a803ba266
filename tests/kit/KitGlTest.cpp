// The first frames of the shop the game boots into and of the demo level, on the OpenGL
// device offscreen, loaded through the kit and seen from the game's own camera, read back
// from the scene target: the world is there, not an empty clear. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"
#include "platform/ScopedEnv.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

GlImage ReadSceneTarget(TorvaRenderer& renderer) {
  return ReadGpuTexture(renderer, renderer.GetSceneTarget()->GetColorTexture());
}

// A clear is one colour; the sky, the ground and the buildings are many. Colours are
// counted in coarse steps so dithering and lighting noise add none.
void ExpectAWorld(const GlImage& image) {
  ASSERT_GT(image.width, 0);
  std::set<std::tuple<int, int, int>> colours;
  int lit = 0;
  for (const GlPixel& pixel : image.pixels) {
    colours.insert({int(pixel.r) / 16, int(pixel.g) / 16, int(pixel.b) / 16});
    if (pixel.r + pixel.g + pixel.b > 60.0f) ++lit;
  }
  EXPECT_GE(colours.size(), 8u);
  EXPECT_GT(lit, static_cast<int>(image.pixels.size()) / 4);
}

TEST(KitGl, TheShopAndTheDemoLevelsFirstFramesShowTheirWorlds) {
  FileTestFolder shaderCache;
  ScopedEnv videoDriver("SDL_VIDEODRIVER", "offscreen");
  ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
  ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", shaderCache.Path().c_str());
  GameKit kit;
  KitOptions options;
  options.onScreen = true;
  const bool started = kit.Start(options);
  auto* renderer = TorvaEngine::Instance() != nullptr
                       ? dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer())
                       : nullptr;
  if (!started && renderer == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  ASSERT_TRUE(started) << kit.Error();
  ASSERT_TRUE(kit.Session().GetResult().onScreen);
  // The shop the game boots into, then the demo level reached by name.
  for (const char* level : {"zumboshop", "frenchQuarter"}) {
    SCOPED_TRACE(level);
    if (std::string(level) == "frenchQuarter") {
      ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
    }
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(kit.Step(1));
    // The game's camera draws it, not one of the test's.
    ASSERT_NE(kit.CurrentCamera(), nullptr);
    ExpectAWorld(ReadSceneTarget(*renderer));
  }
}

}  // namespace
