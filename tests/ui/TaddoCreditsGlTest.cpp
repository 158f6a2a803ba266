// The credits page drawn on the OpenGL device offscreen and read back, with our data's
// menu font: a shadowed line split in two columns shows its two texts either side of the
// centre without a shadow, on a black page. Skips where no OpenGL 4.5 context can be made.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "UiGlSupport.h"
#include "UiTestSupport.h"
#include "core/CutsceneMusic.h"
#include "foundation/FileSystem.h"
#include "platform/FileTestFolder.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "scene/ScriptManager.h"
#include "tools/stringbuild/StringBlobBuilder.h"
#include "ui/CreditsScroll.h"
#include "ui/CreditsText.h"
#include "ui/TaddoCredits.h"

namespace {

class TaddoCreditsGl : public ui_gl_test::UiGlFixture<ui_test::UiFixture> {
 protected:
  TaddoCreditsGl() {
    sceneWidth_ = 960;
    sceneHeight_ = 540;
  }

  void SetUp() override {
    UiGlFixture::SetUp();
    if (renderer_ == nullptr) return;
    // Our data's media, and credits of two lines.
    std::filesystem::create_symlink(GeneratedDataRoot() / "media", folder_.Path() + "/media");
    const std::vector<uint8_t> image =
        BuildStringBlobImage({{1, u"<b>LEFT SIDE<split>RIGHT SIDE"}, {2, u"<b>SHADOWED"}});
    folder_.Write("strings/en/credits.blob", std::string(image.begin(), image.end()));
    GetFileSystem().SetDataRoot(folder_.Path() + "/");
    CreateCutsceneMusicStreamer();
  }

  void TearDown() override {
    FreeCreditsText();
    DestroyCutsceneMusicStreamer();
    UINode::SetSharedFontName("counters");
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
    UiGlFixture::TearDown();
  }

  GlImage Draw(CreditsScroll& scroll) {
    renderer_->BeginFrame(true);
    scroll.Render(Matrix4());
    GlImage image = ReadGpuTexture(*renderer_, renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image;
  }

  template <typename Test>
  int Count(const GlImage& image, float left, float top, float right, float bottom, Test test) {
    int count = 0;
    for (float y = top; y < bottom; y += 1.0f) {
      for (float x = left; x < right; x += 1.0f) count += test(At(image, x, y)) ? 1 : 0;
    }
    return count;
  }

 private:
  FileTestFolder folder_;
};

bool Lit(const GlPixel& p) { return p.r + p.g + p.b > 60.0f; }
bool Blue(const GlPixel& p) { return p.b > 100.0f && p.r < 60.0f && p.g < 60.0f; }

TEST_F(TaddoCreditsGl, AShadowedSplitLineShowsTwoColumnsWithoutItsShadow) {
  if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
  auto* credits = dynamic_cast<TaddoCredits*>(ScriptManager::Instance().CreateScript("TaddoCredits", nullptr));
  ASSERT_NE(credits, nullptr);
  ASSERT_EQ(credits->GetLines().size(), 3u);
  // Lift the roll until the split line's top is at y 400.
  CreditsScroll& scroll = *credits->GetScroll();
  input->step = (1081.0f - 400.0f) / 100.0f;
  scroll.LateUpdate();
  input->step = 0.0f;
  ASSERT_EQ(scroll.GetTop(), 400.0f);
  const float split = 400.0f;
  const float next = split + static_cast<float>(credits->GetLines()[0].height);
  const float end = next + static_cast<float>(credits->GetLines()[1].height);

  const GlImage image = Draw(scroll);
  ASSERT_GT(image.width, 0);
  // The left text ends 4 short of the centre, the right one starts 4 past it.
  EXPECT_GT(Count(image, 500.0f, split, 956.0f, next, Lit), 20);
  EXPECT_GT(Count(image, 964.0f, split, 1420.0f, next, Lit), 20);
  EXPECT_EQ(Count(image, 957.0f, split, 963.0f, next, Lit), 0);
  // No blue shadow under the split line; the whole line under it has one.
  EXPECT_EQ(Count(image, 0.0f, split, 1920.0f, next, Blue), 0);
  EXPECT_GT(Count(image, 800.0f, next, 1120.0f, end + 3.0f, Blue), 5);
  // Black above the lines.
  EXPECT_EQ(Count(image, 0.0f, 0.0f, 1920.0f, 390.0f, Lit), 0);
  credits->Kill();
}

}  // namespace
