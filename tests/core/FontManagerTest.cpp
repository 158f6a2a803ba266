// The font manager on font packs written into a data folder of the test's own: one object
// per name in any case, language packs fitted by their conversions, the fonts freed at
// their place in the engine's shutdown, and a localized line drawn on the OpenGL device.
#include "core/FontManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameEngineServices.h"
#include "core/LocalizedStrings.h"
#include "core/LocalizedStringsTestSupport.h"
#include "foundation/FileSystem.h"
#include "foundation/StringBlob.h"
#include "platform/FileTestFolder.h"
#include "platform/ScopedEnv.h"
#include "render/FontPackTestSupport.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/TextureCache.h"
#include "scene/TorvaEngine.h"

namespace {

// A data root of the test's own, in English.
class FontDataTest : public FontPackDataTest {
 protected:
  ScopedEnv locale_{"LC_ALL", "en_GB.UTF-8"};
};

struct Measured {
  float width = 0.0f;       // of "X"
  float twoLines = 0.0f;    // height of "X\nX"
};

Measured Measure(const BitmapFont& font) {
  Measured m;
  float ignored = 0.0f;
  font.MeasureText(u"X", &m.width, &ignored, false);
  font.MeasureText(u"X\nX", &ignored, &m.twoLines, false);
  return m;
}

const char kConversions[] = R"(
[FontConversions]
{
  [Menus]
  {
    [EN] { Xscaling = 2; Yscaling = 0.5; VerticalSpacing = 6; }
    [de] { Xscaling = 3; }
  }
  [hints]
  {
    [fr] { Yscaling = 2; }
  }
}
)";

using FontManagerTest = FontDataTest;

TEST_F(FontManagerTest, ANameInAnyCaseIsOneFont) {
  WritePack("Media/pausecounters.xpr", 20.0f);
  FontManager fonts;
  BitmapFont* font = fonts.GetFont("pauseCounters");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsLoaded());
  EXPECT_EQ(fonts.GetFont("pausecounters"), font);
  EXPECT_EQ(fonts.GetFont("PAUSECOUNTERS"), font);
  EXPECT_EQ(fonts.GetFontCount(), 1u);
}

TEST_F(FontManagerTest, ConversionsApplyOnlyToTheLanguagePack) {
  data_.Write("localization.tdf", kConversions);
  WritePack("Media/menus.xpr", 20.0f);
  WritePack("Media/hints.xpr", 20.0f);
  {
    // No English pack: each font from its own pack, unscaled, although "menus" has a row.
    FontManager fonts;
    ASSERT_NE(fonts.FindConversion("menus", "en"), nullptr);
    const Measured menus = Measure(*fonts.GetFont("menus"));
    EXPECT_FLOAT_EQ(menus.width, 10.0f);
    EXPECT_FLOAT_EQ(menus.twoLines, 20.0f + 24.0f);
  }
  WritePack("Media/en.xpr", 40.0f);
  FontManager fonts;
  // The English pack stands in for both; "menus" gets its English row, not the German one.
  const Measured menus = Measure(*fonts.GetFont("Menus"));
  EXPECT_FLOAT_EQ(menus.width, 2.0f * 10.0f);
  EXPECT_FLOAT_EQ(menus.twoLines, 0.5f * (40.0f + 24.0f + 6.0f));
  // "hints" has a row for French only.
  const Measured hints = Measure(*fonts.GetFont("hints"));
  EXPECT_FLOAT_EQ(hints.width, 10.0f);
  EXPECT_FLOAT_EQ(hints.twoLines, 40.0f + 24.0f);
}

TEST_F(FontManagerTest, ConversionDefaultsAndMissingFiles) {
  data_.Write("localization.tdf", "[FontConversions]\n{\n  [credits]\n  {\n    [es] { }\n  }\n}\n");
  FontManager fonts;
  const FontConversion* conversion = fonts.FindConversion("CREDITS", "ES");
  ASSERT_NE(conversion, nullptr);
  EXPECT_FLOAT_EQ(conversion->Xscaling, 1.0f);
  EXPECT_FLOAT_EQ(conversion->Yscaling, 1.0f);
  EXPECT_FLOAT_EQ(conversion->VerticalSpacing, 0.0f);
  EXPECT_EQ(fonts.FindConversion("credits", "en"), nullptr);
  // A pack that does not load gives an empty font, still one object per name.
  BitmapFont* missing = fonts.GetFont("nothing");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->IsLoaded());
  EXPECT_EQ(fonts.GetFont("Nothing"), missing);

  data_.Write("localization.tdf", "[Other]\n{\n  [credits] { [es] { Xscaling = 2; } }\n}\n");
  EXPECT_EQ(FontManager().FindConversion("credits", "es"), nullptr);
}

TEST_F(FontManagerTest, AFolderQualifiedNameLoadsItsFilePartUnderTheWholeName) {
  WritePack("Media/menus.xpr", 20.0f);
  FontManager fonts;
  BitmapFont* qualified = fonts.GetFont("UI\\Fonts\\Menus");
  EXPECT_TRUE(qualified->IsLoaded());
  EXPECT_NE(fonts.GetFont("menus"), qualified);
  EXPECT_EQ(fonts.GetFont("ui\\fonts\\menus"), qualified);
  EXPECT_EQ(fonts.GetFontCount(), 2u);
  fonts.FreeFonts();
  EXPECT_EQ(fonts.GetFontCount(), 0u);
}

// Caches whose destruction the log records with the number of fonts still held.
class RecordedCache : public EngineService {
 public:
  RecordedCache(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~RecordedCache() override {
    log_->push_back(name_ + " freed, fonts " + std::to_string(FontManager::Get().GetFontCount()));
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class RecordingGameServices : public GameEngineServices {
 public:
  std::unique_ptr<RendererService> CreateRenderer() override { return nullptr; }
  std::unique_ptr<DebugGeometryService> CreateDebugGeometry() override { return nullptr; }
  std::unique_ptr<EngineService> CreateTextureCache() override {
    return std::make_unique<RecordedCache>(&log, "texture cache");
  }
  std::unique_ptr<EngineService> CreateMaterialCache() override {
    return std::make_unique<RecordedCache>(&log, "material cache");
  }
  std::unique_ptr<EngineService> CreateModelCache() override { return nullptr; }
  std::unique_ptr<EngineService> CreateAnimationCache() override { return nullptr; }
  std::unique_ptr<SoundService> CreateSoundManager() override { return nullptr; }

  std::vector<std::string> log;
};

TEST_F(FontManagerTest, TheEngineShutdownUnloadsTheFontsBetweenTheMaterialAndTextureCaches) {
  WritePack("Media/counters.xpr", 20.0f);
  FontManager::UnloadAll();
  RecordingGameServices services;
  EngineServices::Install(&services);
  ASSERT_NE(TorvaEngine::Create("", false), nullptr);
  EXPECT_TRUE(FontManager::Get().GetFont("counters")->IsLoaded());
  FontManager::Get().GetFont("hints");
  TorvaEngine::Destroy();
  EngineServices::Install(nullptr);
  EXPECT_EQ(services.log, (std::vector<std::string>{"material cache freed, fonts 2", "texture cache freed, fonts 0"}));
  EXPECT_EQ(FontManager::Get().GetFontCount(), 0u);
}

// A localized line whose [A] becomes the pad's button glyph, drawn with a font from the
// manager on the OpenGL device and read back from the back buffer. Skipped where no GL
// 4.5 context can be made.
class FontManagerGl : public RenderGlTest {
 protected:
  void SetUp() override {
    RenderGlTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
  }
  void TearDown() override {
    fonts_.reset();
    cache_.reset();
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // A point of the 1920 x 1080 2D space in the 640 x 480 window's letterbox.
  GlPixel AtScreen(float x, float y) const {
    return image_.At(static_cast<int>(x / 3.0f), 60 + static_cast<int>(y / 3.0f));
  }

  FileTestFolder data_;
  std::string previousRoot_;
  ScopedEnv locale_{"LC_ALL", "en_US.UTF-8"};
  std::unique_ptr<TextureCache> cache_;
  std::unique_ptr<FontManager> fonts_;
  GlImage image_;
};

TEST_F(FontManagerGl, ALocalizedLineWithAPadGlyphReadsBackInPlace) {
  if (!OpenRenderer(2, 640, 480)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());

  // Block glyphs 90 x 120, 120 apart: 'I' white, the pad's A button (U+0100) green, every
  // other code clear.
  FontPackDesc desc;
  desc.textureWidth = 3;
  desc.textureHeight = 1;
  desc.pixels = {0xFFFFFFFFu, 0xFF00FF00u, 0x00000000u};
  desc.height = 120.0f;
  desc.lineAdvance = 150.0f;
  desc.glyphIndex.assign(0x101, 2);
  desc.glyphIndex['I'] = 0;
  desc.glyphIndex[0x100] = 1;
  FontPackGlyph block;
  block.topV = 0.1f;
  block.bottomV = 0.9f;
  block.width = 90;
  block.advance = 120;
  desc.glyphs = {block, block, block};
  for (int i = 0; i < 3; ++i) {
    desc.glyphs[i].leftU = (static_cast<float>(i) + 0.2f) / 3.0f;
    desc.glyphs[i].rightU = (static_cast<float>(i) + 0.8f) / 3.0f;
  }
  ASSERT_TRUE(WriteFontPackFile(data_.Write("Media/hints.xpr", ""), desc));
  fonts_ = std::make_unique<FontManager>();
  BitmapFont* font = fonts_->GetFont("hints");
  ASSERT_TRUE(font->IsLoaded());

  LocalizedStrings strings("[strings]\n{\n  jumpHint = 1;\n  A = 2;\n}\n");
  const std::vector<std::uint8_t> blob = BuildStringBlobImage({{1, u"I[A]I"}, {2, u"\u0100"}});
  strings.SetGameBlob(StringBlob::LoadFromMemory(blob.data(), blob.size()));
  const char16_t* line = strings.GetString("jumpHint", false);  // no engine: the pad is active
  ASSERT_EQ(std::u16string(line), u"I\u0100I");

  renderer_->BeginFrame(true);
  ASSERT_EQ(font->DrawText(300.0f, 450.0f, 0xFFFFFFFFu, line, 0, 0.0f), BitmapFont::kOk);
  ASSERT_TRUE(renderer_->EndFrame());
  image_ = ReadTexture(renderer_->GetSwapChain()->GetBuffer(0));
  ASSERT_EQ(image_.width, 640);

  // Blocks at x 300..390, 420..510 and 540..630, y 450..570.
  const auto isWhite = [](const GlPixel& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  const auto isGreen = [](const GlPixel& c) { return c.r < 48 && c.g > 200 && c.b < 48; };
  const auto isBlack = [](const GlPixel& c) { return c.r < 8 && c.g < 8 && c.b < 8; };
  EXPECT_TRUE(isWhite(AtScreen(345.0f, 510.0f))) << AtScreen(345.0f, 510.0f);
  EXPECT_TRUE(isGreen(AtScreen(465.0f, 510.0f))) << AtScreen(465.0f, 510.0f);
  EXPECT_TRUE(isWhite(AtScreen(585.0f, 510.0f))) << AtScreen(585.0f, 510.0f);
  for (const float x : {270.0f, 405.0f, 525.0f, 660.0f}) {
    EXPECT_TRUE(isBlack(AtScreen(x, 510.0f))) << x << " is " << AtScreen(x, 510.0f);
  }
  EXPECT_TRUE(isBlack(AtScreen(465.0f, 600.0f))) << AtScreen(465.0f, 600.0f);
}

}  // namespace
