#pragma once

// A hero on a critter world: the critter manager (with its damage table), a level
// manager with a current level, a HUD whose widgets record the messages they get, the
// tuning values the hero reads set to known ones (and put back after), and a chapter
// list written for the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/GameSummary.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CritterWorldSupport.h"
#include "platform/FileTestFolder.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"

namespace hero_test {

// A widget's script: every message as "<widget> <number> <argument>".
class WidgetScript final : public TorvaScript {
 public:
  WidgetScript(TorvaSceneNode* node, std::vector<std::string>& log) : TorvaScript(node), log_(log) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    log_.push_back(FormatString("%s %d %ld", GetNode()->GetName().c_str(), number, static_cast<long>(argument.AsInt())));
  }

 private:
  std::vector<std::string>& log_;
};

class RecordingHud final : public HUDUIBase {
 public:
  ~RecordingHud() override {
    // Their scripts too: a node deleted at once leaves its scripts to the killed-script flush.
    for (auto& [name, node] : widgets) scene_delete_test::DeleteRootNow(node);
  }
  TorvaSceneNode* FindWidget(const std::string& name) override {
    auto found = widgets.find(name);
    if (found != widgets.end()) return found->second;
    auto* node = new TorvaSceneNode(0);
    node->SetName(name);
    node->AttachScript(new WidgetScript(node, messages));
    widgets[name] = node;
    return node;
  }
  std::map<std::string, TorvaSceneNode*> widgets;
  std::vector<std::string> messages;
};

// The user interface's widget and prompt calls, in order: "FlyOnWidget lives",
// "SetWidgetFollowsHeroOpacity health 1", "ShowActionPrompt", "HideActionPrompt".
class RecordingUi final : public GameUiInterface {
 public:
  void FlyOnWidget(const std::string& name) override { calls.push_back("FlyOnWidget " + name); }
  void SetWidgetFollowsHeroOpacity(const std::string& name, bool follow) override {
    calls.push_back("SetWidgetFollowsHeroOpacity " + name + (follow ? " 1" : " 0"));
  }
  void ShowActionPrompt(const std::u16string&) override { calls.push_back("ShowActionPrompt"); }
  void HideActionPrompt() override { calls.push_back("HideActionPrompt"); }
  size_t Count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }
  std::vector<std::string> calls;
};

// The tuning values the hero reads, as a settings file would set them.
struct Tuning {
  float gravity = 6.5f;
  float standingHeight = 0.9f;
  float runningHeight = 0.9f;
  float runningDistance = 0.9f;
  float doubleJump = 0.5f;
};

class HeroFixture : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    saved_ = std::make_unique<Saved>(GetGlobals());
    Globals& g = GetGlobals();
    g.systemGravity = tuning.gravity;
    g.taddoStandingJumpHeight = tuning.standingHeight;
    g.taddoRunningJumpHeight = tuning.runningHeight;
    g.taddoRunningJumpDist = tuning.runningDistance;
    g.taddoDoubleJump = tuning.doubleJump;
    g.taddoSoftLandingHeight = 1.0f;
    g.taddoHardLandingHeight = 2.0f;
    g.whammyBeads = 50;
    g.taddoStartHealth = 12;
    g.taddoDefaultLives = 3;
    g.taddoStartClusterCount = 90;
    g.taddoStartBeadCount = 0;
    g.taddoDamageInvinicibility = 2.0f;
    g.taddoImmortal = 0;
    g.taddoAllPowers = 0;
    g.taddoQuietTime = 3.5f;
    g.taddoBlockKickback = 0.8f;
    g.taddoMaxGrabSpeed = 1.2f;
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    GameSummary::Get().Clear();
    hud = std::make_unique<RecordingHud>();
    CoreServices::SetGameUi(&ui);
  }

  void TearDown() override {
    CoreServices::SetGameUi(nullptr);
    hud.reset();
    GameSummary::Get().Clear();
    LevelManager::Destroy();
    saved_->Restore(GetGlobals());
    CritterWorld::TearDown();
  }

  // The hero under the root, at the origin, 0.25 high with radius 0.04.
  Taddo* MakeHero() {
    auto* taddo = new Taddo();
    taddo->SetName("taddo");
    taddo->SetHeight(0.25f);
    taddo->SetRadius(0.04f);
    root->AddChild(taddo);
    return taddo;
  }

  void LoadChapters(const std::string& text) {
    ASSERT_TRUE(GameSummary::Get().Load(folder.Write("chapters.tdf", text)));
  }

  static std::unique_ptr<TextData> Block(const std::string& text) { return TextData::CreateFromText(text, "taddo"); }

  Tuning tuning;
  LevelManager* levels = nullptr;
  std::unique_ptr<RecordingHud> hud;
  RecordingUi ui;
  FileTestFolder folder;

 private:
  // Globals cannot be copied; the rows a test may change are kept by value.
  struct Saved {
    explicit Saved(const Globals& g)
        : gravity(g.systemGravity),
          standing(g.taddoStandingJumpHeight),
          running(g.taddoRunningJumpHeight),
          distance(g.taddoRunningJumpDist),
          doubleJump(g.taddoDoubleJump),
          soft(g.taddoSoftLandingHeight),
          hard(g.taddoHardLandingHeight),
          beads(g.whammyBeads),
          health(g.taddoStartHealth),
          lives(g.taddoDefaultLives),
          clusters(g.taddoStartClusterCount),
          startBeads(g.taddoStartBeadCount),
          invincibility(g.taddoDamageInvinicibility),
          immortal(g.taddoImmortal),
          allPowers(g.taddoAllPowers),
          quiet(g.taddoQuietTime),
          kickback(g.taddoBlockKickback),
          maxGrab(g.taddoMaxGrabSpeed),
          quipChances{g.taddoQuipChanceDamage, g.taddoQuipChancePickup, g.taddoQuipChanceResurrect,
                      g.taddoQuipChanceMonsterKilled} {}
    void Restore(Globals& g) const {
      g.systemGravity = gravity;
      g.taddoStandingJumpHeight = standing;
      g.taddoRunningJumpHeight = running;
      g.taddoRunningJumpDist = distance;
      g.taddoDoubleJump = doubleJump;
      g.taddoSoftLandingHeight = soft;
      g.taddoHardLandingHeight = hard;
      g.whammyBeads = beads;
      g.taddoStartHealth = health;
      g.taddoDefaultLives = lives;
      g.taddoStartClusterCount = clusters;
      g.taddoStartBeadCount = startBeads;
      g.taddoDamageInvinicibility = invincibility;
      g.taddoImmortal = immortal;
      g.taddoAllPowers = allPowers;
      g.taddoQuietTime = quiet;
      g.taddoBlockKickback = kickback;
      g.taddoMaxGrabSpeed = maxGrab;
      g.taddoQuipChanceDamage = quipChances[0];
      g.taddoQuipChancePickup = quipChances[1];
      g.taddoQuipChanceResurrect = quipChances[2];
      g.taddoQuipChanceMonsterKilled = quipChances[3];
    }
    float gravity, standing, running, distance, doubleJump, soft, hard;
    int32_t beads, health, lives, clusters, startBeads;
    float invincibility;
    int32_t immortal, allPowers;
    float quiet, kickback, maxGrab;
    int32_t quipChances[4];
  };
  std::unique_ptr<Saved> saved_;
};

// The hero made as above with his main script attached, made by name as the critter
// manager makes it; the hover key is let go after each test.
class HeroMainFixture : public HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    hero = MakeHero();
    main = dynamic_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    ASSERT_NE(main, nullptr);
    hero->AttachScript(main);
  }
  void TearDown() override {
    SetHover(false);
    HeroFixture::TearDown();
  }

  void SetHover(bool held) {
    if (InputManager* input = engine->GetInputManager()) {
      input->keyHeld[static_cast<size_t>(GetGameOptions().keyHover)] = held;
    }
  }

  Taddo* hero = nullptr;
  TaddoMain* main = nullptr;
};

}  // namespace hero_test
