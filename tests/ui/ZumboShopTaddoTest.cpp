// The hero's idling in the shop: his shop script on a real hero node, with his plain
// idle and his ambient idles as clips in the engine's clip cache.
#include "ui/ZumboShopTaddoMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/EngineServices.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"

namespace {

class ShopTaddoServices final : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateAnimationCache() override { return std::make_unique<AnimationCache>(); }
};

class ZumboShopTaddoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineServices::Install(&services_);
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    clips = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(clips, nullptr);
    Globals& globals = GetGlobals();
    savedMin_ = globals.zumboshopTaddoAmbientIdleMin;
    savedMax_ = globals.zumboshopTaddoAmbientIdleMax;
    for (const char* name : {"taddo_idle", "taddo_ambienta", "taddo_ambientb"}) AddClip(name);

    hero = new Taddo();
    hero->SetName("taddo");
    engine->GetSceneManager()->AddNode(hero, 0);
    hero->SetIdleClip(clips->Get("taddo_idle"));
    // The level load's drawing state, which the shop puts back to the hero's own.
    hero->SetFlags(0x800, false, false);
    hero->SetFlags(0x10, true, false);
  }

  void TearDown() override {
    critters.reset();
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
    TorvaEngine::Destroy();
    EngineServices::Install(nullptr);
    scene_delete_test::FlushSceneDeletes();
    GetGlobals().zumboshopTaddoAmbientIdleMin = savedMin_;
    GetGlobals().zumboshopTaddoAmbientIdleMax = savedMax_;
  }

  void AddClip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    clips->Insert(std::make_unique<AnimationClip>(clips->NormaliseName(name), builder.Build()));
  }

  ZumboShopTaddoMain* Push() {
    auto* script =
        dynamic_cast<ZumboShopTaddoMain*>(ScriptManager::Instance().CreateScript("ZumboShopTaddoMain", hero));
    EXPECT_NE(script, nullptr);
    if (script != nullptr) hero->AttachScript(script);
    return script;
  }

  std::string Playing() const {
    const AnimationInstanceRef instance = hero->GetAnimation();
    if (!instance || !instance->GetClip()) return "(none)";
    return StripExtension(instance->GetClip()->name);
  }

  // The clips played, the one playing now first, over `ends` clip ends.
  std::vector<std::string> PlayOn(ZumboShopTaddoMain& script, int ends) {
    std::vector<std::string> played = {Playing()};
    for (int i = 0; i < ends; ++i) {
      script.OnAnimationFinished();
      played.push_back(Playing());
    }
    return played;
  }

  TorvaEngine* engine = nullptr;
  AnimationCache* clips = nullptr;
  std::unique_ptr<CritterManager> critters = std::make_unique<CritterManager>();
  Taddo* hero = nullptr;

 private:
  ShopTaddoServices services_;
  int32_t savedMin_ = 0;
  int32_t savedMax_ = 0;
};

TEST_F(ZumboShopTaddoTest, HePlaysHisIdleTwoToFourTimesBetweenAmbientIdles) {
  struct Case {
    int32_t min;
    int32_t max;
    std::set<int> runs;
  };
  const Case cases[] = {
      {2, 5, {2, 3, 4}},  // the shop's own settings
      {3, 4, {3}},
      // A range with MAX not above MIN keeps to MIN.
      {5, 5, {5}},
      {4, 1, {4}},
      {1, 2, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    GetGlobals().zumboshopTaddoAmbientIdleMin = c.min;
    GetGlobals().zumboshopTaddoAmbientIdleMax = c.max;
    hero->anyIdles = {clips->Get("taddo_ambienta"), clips->Get("taddo_ambientb")};
    ZumboShopTaddoMain* script = Push();
    ASSERT_NE(script, nullptr);
    // 200 rounds draw each count of the shop's range many times over.
    const std::vector<std::string> played = PlayOn(*script, 200 * 5);
    std::set<int> runs;
    std::set<std::string> ambients;
    // He starts on his plain idle, so the first run is a whole one too.
    int run = 0;
    for (const std::string& clip : played) {
      if (clip == "taddo_idle") {
        ++run;
        continue;
      }
      ASSERT_NE(clip, "(none)");
      ambients.insert(clip);
      runs.insert(run);
      run = 0;
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(ambients, (std::set<std::string>{"taddo_ambienta", "taddo_ambientb"}));
    script->Kill();
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(ZumboShopTaddoTest, WithNoAmbientIdlesHeKeepsPlayingHisPlainIdle) {
  GetGlobals().zumboshopTaddoAmbientIdleMin = 2;
  GetGlobals().zumboshopTaddoAmbientIdleMax = 5;
  hero->anyIdles.clear();
  ZumboShopTaddoMain* script = Push();
  ASSERT_NE(script, nullptr);
  for (const std::string& clip : PlayOn(*script, 40)) EXPECT_EQ(clip, "taddo_idle");
  // Each clip plays once, so that its end brings the next.
  ASSERT_TRUE(hero->GetAnimation());
  EXPECT_FALSE(hero->GetAnimation()->IsLooping());
}

TEST_F(ZumboShopTaddoTest, HeStartsIdlingWithCloseSoundsAndHisOwnDrawingFlags) {
  ZumboShopTaddoMain* script = Push();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(Playing(), "taddo_idle");
  EXPECT_EQ(hero->GetSoundFlags(), 8u);
  EXPECT_EQ(hero->GetSoundDistance(), 1.0f);
  EXPECT_EQ(hero->GetFlags() & 0x810u, 0x800u);
}

}  // namespace
