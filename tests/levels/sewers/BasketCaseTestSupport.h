#pragma once

// The basket-case ride without its zone files: the shared switch fixture (a clocked engine,
// a critter manager, the hero) with a locator manager holding a rail grid built in code,
// the ride's clips (the jump half a second long), the hero camera, a level manager whose
// level main is the sewers', a HUD whose widgets record what they are sent, a recording
// on-screen text, the ride's tuning at its defaults, and every delivered message recorded
// as "<sender> > <receiver> <number>".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "levels/sewers/basketcase/LaundryCarMain.h"
#include "levels/sewers/basketcase/TaddoLaundryCar.h"
#include "objects/CameraManager.h"
#include "objects/LocatorManager.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoCam.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "shared/SwitchTestSupport.h"

namespace basketcase_test {

constexpr float kJumpSeconds = 0.5f;
// Pad buttons as bits of the pad's state.
constexpr uint16_t kPadUp = 1u << 0;
constexpr uint16_t kPadDown = 1u << 1;
constexpr uint16_t kPadA = 1u << 12;
constexpr uint16_t kPadB = 1u << 13;
constexpr float kLineLength = 3.0f;

class TextUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t /*tag*/) override { lines.push_back(key); }
  void ClearOnScreenText(bool /*destroyEffects*/) override { lines.clear(); }
  std::vector<std::string> lines;
};

// The rail: line L (0..15) of lane n (0..3) runs from z = 3L to 3L + 3 at x = n, level but
// for the lines given a drop.
struct RailLayout {
  // Lines absent per lane, as "lane:line".
  std::vector<std::pair<int, int>> missing;
  // The drop along each line (y at the end minus y at the start).
  std::vector<float> drops = std::vector<float>(16, 0.0f);
};

inline std::string RailLocators(const RailLayout& layout) {
  std::string text = "[Locators] {\n";
  float y = 10.0f;
  std::vector<float> ys{y};
  for (float drop : layout.drops) ys.push_back(y += drop);
  for (int lane = 0; lane < 4; ++lane) {
    for (int line = 0; line < 16; ++line) {
      bool absent = false;
      for (const auto& [l, n] : layout.missing) absent = absent || (l == lane && n == line);
      if (absent) continue;
      for (bool end : {false, true}) {
        const std::string name = BasketLineLocator(line, lane, end);
        const float z = kLineLength * static_cast<float>(line + (end ? 1 : 0));
        text += FormatString("[%s] { Location = %d %g %g; }\n", name.c_str(), lane, ys[static_cast<size_t>(line + (end ? 1 : 0))], z);
      }
    }
  }
  return text + "}\n";
}

class BasketCaseFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    clock.step = switch_test::kStep;
    Globals& g = GetGlobals();
    saved_ = {g.basketcaseMinspeed, g.basketcaseMaxspeed, g.basketcaseAcceleration, g.basketcaseJumpAdjust,
              g.basketcaseCameraSpeed, g.basketcaseCameraDist, g.basketcaseCameraFocusPos};
    savedImmortal_ = g.taddoImmortal;
    g.basketcaseMinspeed = 2.0f;
    g.basketcaseMaxspeed = 5.0f;
    g.basketcaseAcceleration = 1.0f;
    g.basketcaseJumpAdjust = 1.0f;
    g.basketcaseCameraSpeed = 5.0f;
    g.basketcaseCameraDist = 1.5f;
    g.basketcaseCameraFocusPos = 0.5f;
    g.taddoImmortal = 0;

    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"laundrycar_ride", "laundrycar_jump", "laundrycar_turnR", "laundrycar_turnL",
                             "taddo_idle01", "taddo_laundryCarFall", "basketStopperPan_idle", "basketStopperPan_hit"}) {
      AnimBuilder builder;
      builder.duration = kJumpSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    CreateCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    ASSERT_TRUE(GetCameraManager()->AddCamera("TADDOCAM", heroCamera));
    locators = std::make_unique<LocatorManager>();

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = basketcase::kSewersLevel;
    levels->currentLevel->areaName = basketcase::kAreaName;
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new SewersLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;

    previousUi_ = &CoreServices::GetGameUi();
    CoreServices::SetGameUi(&ui);
    hud = std::make_unique<hero_test::RecordingHud>();
    // His own state below the ride, which stays when the ride state goes.
    hero->AttachScript(new CritterMain(hero));
    hero->health = hero->maxHealth = 6;
    hero->fields.lives = 3;
    basketcase::GetRideShared() = basketcase::RideShared();
    input = engine->GetInputManager();
    pad = input->GetDevice(0);
    input->SetActiveDevice(pad);
    delivered.clear();
    TorvaScript::SetMessageObserver(&BasketCaseFixture::Observe, this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    hud.reset();
    CoreServices::SetGameUi(previousUi_);
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    basketcase::GetRideShared() = basketcase::RideShared();
    Globals& g = GetGlobals();
    g.basketcaseMinspeed = saved_[0];
    g.basketcaseMaxspeed = saved_[1];
    g.basketcaseAcceleration = saved_[2];
    g.basketcaseJumpAdjust = saved_[3];
    g.basketcaseCameraSpeed = saved_[4];
    g.basketcaseCameraDist = saved_[5];
    g.basketcaseCameraFocusPos = saved_[6];
    g.taddoImmortal = savedImmortal_;
    SwitchFixture::TearDown();
  }

  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<BasketCaseFixture*>(context);
    if (message.timed) return;
    const auto name = [](const TorvaScript* script) -> std::string {
      if (script == nullptr) return "-";
      if (!script->GetClassName().empty()) return script->GetClassName();
      return script->GetNode() != nullptr ? script->GetNode()->GetName() : "?";
    };
    self->delivered.push_back(name(message.sender) + " > " + name(message.receiver) + " " +
                              std::to_string(message.number));
  }

  // The numbers delivered to the receiver, in order.
  std::vector<int32_t> To(const std::string& receiver) const {
    std::vector<int32_t> out;
    const std::string tail = " > " + receiver + " ";
    for (const std::string& line : delivered) {
      const size_t at = line.find(tail);
      if (at != std::string::npos) out.push_back(std::stoi(line.substr(at + tail.size())));
    }
    return out;
  }

  void BuildRail(const RailLayout& layout = {}) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(RailLocators(layout), "world");
    locators->ReadLocators(*world, nullptr);
  }

  // The basket at the start of line A on lane 2; the ride state pushed on the hero as the
  // basket's arrival message does.
  LaundryCarMain* MakeBasket() {
    basket = Make<LaundryCarMain>(basketcase::kBasketName, Vector3(1.0f, 10.0f, 0.0f));
    return basket;
  }
  TaddoLaundryCar* Arrive() {
    basket->HandleMessage(nullptr, 15, 0);  // sent by hand: the arrival broadcast's two hearers alone
    TaddoLaundryCar* ride = Ride();
    if (ride != nullptr) ride->HandleMessage(nullptr, 15, 0);  // sent by hand: the arrival broadcast alone
    return ride;
  }
  TaddoLaundryCar* Ride() const { return dynamic_cast<TaddoLaundryCar*>(hero->GetScript()); }

  // A frame of the ride with the steering: the basket's step, then the ride state's frame.
  void RideFrame(BasketSteer steer = BasketSteer::kNone, float dt = switch_test::kStep) {
    clock.step = dt;
    clock.time += dt;
    ++clock.frame;
    ScriptManager::Instance().DispatchTimedMessages();
    if (basket->GetUpdateCount() > 0 && basket->IsAlive()) basket->Step(dt, steer);
    if (TaddoLaundryCar* ride = Ride(); ride != nullptr && ride->GetUpdateCount() > 0) ride->Update();
  }
  // Frames until the basket reaches the line (or the frames run out).
  bool RideToLine(int32_t line, int limit = 2000) {
    for (int i = 0; i < limit && basket->line < line; ++i) {
      if (basket->state != LaundryCarMain::kStateRiding) return false;
      RideFrame();
    }
    return basket->line >= line;
  }

  void LoadBumpDamage(const char* body) {
    const std::string text = std::string("[test] { [basketcase] { [bump] { ") + body + " } } }";
    const std::unique_ptr<TextData> file = TextData::CreateFromText(text, "damage");
    ASSERT_TRUE(file->IsLoaded());
    manager.GetDamageTable().Clear();
    manager.LoadDamageTable(*file, "test");
  }

  // The buttons down this frame (and not the last).
  void Press(uint16_t buttons) {
    pad->previous.buttons = pad->current.buttons;
    pad->current.buttons = buttons;
    pad->pressedMask = static_cast<uint16_t>(buttons & ~pad->previous.buttons);
  }
  void Release() {
    input->ClearFrameEdges();
    Press(0);
    input->ClearFrameEdges();
  }

  // Ready for a table's next case: the ride state off the hero, the basket, its counter and
  // any menu gone, the rail cleared, the hero whole again.
  void NextCase() {
    while (auto* ride = Ride()) ride->Kill();
    std::vector<TorvaSceneNode*> gone;
    for (TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (node->GetKind() == TorvaSceneNode::kKindInterface || (basket != nullptr && node == basket->GetNode()) ||
          ToLower(node->GetName()).rfind("basketstopper", 0) == 0 || ToLower(node->GetName()).rfind("laundry", 0) == 0) {
        gone.push_back(node);
      }
    }
    for (TorvaSceneNode* node : gone) node->Destroy();
    scene_delete_test::FlushSceneDeletes();
    basket = nullptr;
    locators->Clear();
    basketcase::GetRideShared() = basketcase::RideShared();
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->SetFlags(CollidableNode::kFlagCollidable, true, false);
    hero->frozen = false;
    hero->health = hero->maxHealth = 6;
    hero->fields.lives = 3;
    hero->fields.respawnPending = false;
    hero->invincibilityTime = 0.0f;
    delivered.clear();
  }

  template <class Menu>
  Menu* FindMenu() const {
    for (TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<Menu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  std::unique_ptr<LocatorManager> locators;
  LevelManager* levels = nullptr;
  SewersLevelMain* level = nullptr;
  TaddoCam* heroCamera = nullptr;
  TextUi ui;
  std::unique_ptr<hero_test::RecordingHud> hud;
  LaundryCarMain* basket = nullptr;
  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
  std::vector<std::string> delivered;

 private:
  GameUiInterface* previousUi_ = nullptr;
  std::vector<float> saved_;
  int32_t savedImmortal_ = 0;
};

}  // namespace basketcase_test
