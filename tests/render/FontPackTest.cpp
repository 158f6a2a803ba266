// The immediate-mode renderer's font packs, on packs written into a data folder of the
// test's own: one font per name in any case, the language's pack for every name, folders
// dropped from the file but kept in the name.
#include <gtest/gtest.h>

#include <string>

#include "FontPackTestSupport.h"
#include "platform/ScopedEnv.h"
#include "render/assets/BitmapFont.h"
#include "render/device/CRenderImmMode.h"

namespace {

class FontPackTest : public FontPackDataTest {
 protected:
  ScopedEnv locale_{"LC_ALL", "en_US.UTF-8"};
  plix::CRenderImmMode imm_{nullptr, plix::CRenderImmMode::kMinCapacity};
};

TEST_F(FontPackTest, ANameInAnyCaseLoadsOnce) {
  WritePack("Media/pauseCounters.xpr", 20.0f);
  BitmapFont* font = imm_.LoadFontPack("pauseCounters");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFontHeight(), 20.0f);
  // A second load would read the new pack.
  WritePack("Media/pauseCounters.xpr", 30.0f);
  EXPECT_EQ(imm_.LoadFontPack("PAUSECOUNTERS"), font);
  EXPECT_EQ(imm_.LoadFontPack("pausecounters"), font);
  EXPECT_EQ(font->GetFontHeight(), 20.0f);
  EXPECT_EQ(imm_.GetFontPackCount(), 1u);

  // Without any pack the font is empty, and still one object.
  BitmapFont* missing = imm_.LoadFontPack("nothing");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->IsLoaded());
  EXPECT_EQ(imm_.LoadFontPack("Nothing"), missing);
}

TEST_F(FontPackTest, TheLanguagesPackServesEveryName) {
  ScopedEnv french{"LC_ALL", "fr_FR.UTF-8"};
  WritePack("Media/fr.xpr", 50.0f);
  WritePack("Media/small.xpr", 20.0f);
  EXPECT_EQ(imm_.LoadFontPack("small")->GetFontHeight(), 50.0f);
  EXPECT_EQ(imm_.LoadFontPack("pauseCounters")->GetFontHeight(), 50.0f);
  EXPECT_NE(imm_.LoadFontPack("small"), imm_.LoadFontPack("pauseCounters"));
}

TEST_F(FontPackTest, AFolderNameLoadsItsFilePartUnderTheWholeName) {
  WritePack("Media/small.xpr", 20.0f);
  BitmapFont* qualified = imm_.LoadFontPack("fonts/small");
  EXPECT_EQ(qualified->GetFontHeight(), 20.0f);
  EXPECT_EQ(imm_.LoadFontPack("Fonts/Small"), qualified);
  EXPECT_NE(imm_.LoadFontPack("small"), qualified);
  EXPECT_EQ(imm_.GetFontPackCount(), 2u);
  imm_.ReleaseFontPacks();
  EXPECT_EQ(imm_.GetFontPackCount(), 0u);
}

}  // namespace
