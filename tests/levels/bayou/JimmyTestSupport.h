/*
 * Builds and takes down the world that tests derived from JimmyFixture run in. SetUp runs the base
 * fixture first, because the clips go into the cache of the engine it makes, and then adds the
 * level manager, a root node carrying the level script, and the achievements recorder. SetFlags
 * and Ask send messages straight to that level script, and Jimmy himself exists only once a test
 * calls MakeJimmy. TearDown unhooks the recorder and the level script before the level manager and
 * the base scene go.
 */
#pragma once

// Crawdad Jimmy's hub without its zone: the shared-object fixture (a clocked engine,
// a critter manager, the hero) with Jimmy's clips added, a level manager whose level
// script is the bayou's, and the achievements recorded. The tests set the level's
// flags by message, as the other bayou zones do.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/CrawdadJimmyMain.h"
#include "shared/SwitchTestSupport.h"

namespace jimmy_test {

using RecordingAchievements = achievements_test::RecordingAchievements;

class JimmyFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"crawdadjimmy_idle001", "crawdadjimmy_idle002", "crawdadjimmy_askcrawdad",
                             "crawdadjimmy_askonion", "crawdadjimmy_asksausage", "crawdadjimmy_taddohasnothing",
                             "crawdadjimmy_mightyfinegumbo", "TimberGate_open", "grateExit_open",
                             "taddo_FR_02_Hah_InYourFace", "taddo_FR_05_CantImagine", "taddo_FR_fart"}) {
      // Each clip is one track of constant scale with the same length, so tests can work out when
      // a clip ends from kClipSeconds alone.
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new BayouLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;
    achievements = std::make_shared<RecordingAchievements>();
    AchievementsManager::Install(achievements);
  }

  void TearDown() override {
    AchievementsManager::Install(nullptr);
    // The script hangs on a scene node, so the level's plain pointer to it is cleared before the
    // manager goes.
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    SwitchFixture::TearDown();
  }

  void SetFlags(const std::vector<int32_t>& messages) {
    for (int32_t number : messages) level->HandleMessage(nullptr, number, 0);
  }

  bool Ask(int32_t number) {
    // Starts as false, so a question the level leaves unanswered reads as no.
    bool answer = false;
    level->HandleMessage(nullptr, number, &answer);
    return answer;
  }

  CrawdadJimmyMain* MakeJimmy() { return Make<CrawdadJimmyMain>("CrawdadJimmy", Vector3(1.0f, 0.0f, 2.0f)); }

  LevelManager* levels = nullptr;
  BayouLevelMain* level = nullptr;
  std::shared_ptr<RecordingAchievements> achievements;
};

}  // namespace jimmy_test
