#pragma once

// The scare house without its zone files: the shared switch fixture (a clocked engine, a
// critter manager, the hero) with the ride's clips, its cameras, a locator manager, a
// level manager whose level main is the carnival's, a HUD whose widgets record what they
// are sent, a recording on-screen text, the ride's tuning at its defaults, and every
// delivered message recorded as "<sender> > <receiver> <number>". The ride makes its own
// camera, the real ShootingCam.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/scarehouse/CarRideMain.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseDoor.h"
#include "levels/carnival/scarehouse/ScareHouseRegionMain.h"
#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"
#include "levels/carnival/scarehouse/ShootingCam.h"
#include "levels/carnival/scarehouse/TaddoCarRide.h"
#include "levels/carnival/scarehouse/TargetSwitchMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "shared/SwitchTestSupport.h"

namespace scarehouse_ride_test {

// Each path of the car lasts this long; the other clips half a second.
constexpr float kPathSeconds = 3.0f;
constexpr float kClipSeconds = 0.5f;

class TextUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t /*tag*/) override { lines.push_back(key); }
  std::vector<std::string> lines;
};

// Records "<from> <number>" for each message; the hero's stand-in below the ride.
class MessageLog : public CritterMain {
 public:
  explicit MessageLog(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) override {
    const std::string from = sender != nullptr && sender->GetNode() != nullptr ? sender->GetNode()->GetName() : "-";
    log.push_back(from + " " + std::to_string(number));
  }
  void Activate() override { log.push_back("activate"); }
  std::vector<std::string> log;
};

class ScareHouseAreaFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    clock.step = switch_test::kStep;
    Globals& g = GetGlobals();
    saved_ = {g.scarehouseFireRate, g.scarehouseBulletSpeed, g.scarehouseCoolingRate, g.scarehouseOverheatLevel,
              g.scarehouseOverheatTime};
    savedImmortal_ = g.taddoImmortal;
    g.scarehouseFireRate = 0.25f;
    g.scarehouseBulletSpeed = 40.0f;
    g.scarehouseCoolingRate = 5.0f;
    g.scarehouseOverheatLevel = 50.0f;
    g.scarehouseOverheatTime = 5.0f;
    g.taddoImmortal = 0;

    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    std::vector<std::string> clips(std::begin(CarRideMain::kPathClips), std::end(CarRideMain::kPathClips));
    for (const char* name : {"targetswitch_hit", "taddo_idle01", "doorA_open", "doorB_open", "doorC_open",
                             "doorD_open", "doorE_open"}) {
      clips.emplace_back(name);
    }
    for (const std::string& name : clips) {
      AnimBuilder builder;
      builder.duration = name.rfind("carRide_", 0) == 0 ? kPathSeconds : kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      if (auto events = clipEvents.find(name); events != clipEvents.end()) builder.events = events->second;
      bundle.AddStored(name + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_rideBegin", "camera_rideEnd", "camera_generator"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new CarnivalLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;

    previousUi_ = &CoreServices::GetGameUi();
    CoreServices::SetGameUi(&ui);
    hud = std::make_unique<hero_test::RecordingHud>();
    // The hero's own state below the ride, recording what reaches it once the ride is gone.
    heroBase = new MessageLog(hero);
    hero->AttachScript(heroBase);
    hero->health = hero->maxHealth = 6;
    hero->fields.lives = 3;
    scarehouse::GetRideShared() = scarehouse::RideShared();
    delivered.clear();
    TorvaScript::SetMessageObserver(&ScareHouseAreaFixture::Observe, this);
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
    scarehouse::GetRideShared() = scarehouse::RideShared();
    Globals& g = GetGlobals();
    g.scarehouseFireRate = saved_[0];
    g.scarehouseBulletSpeed = saved_[1];
    g.scarehouseCoolingRate = saved_[2];
    g.scarehouseOverheatLevel = saved_[3];
    g.scarehouseOverheatTime = saved_[4];
    g.taddoImmortal = savedImmortal_;
    SwitchFixture::TearDown();
  }

  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<ScareHouseAreaFixture*>(context);
    if (message.timed) return;
    const auto name = [](const TorvaScript* script) -> std::string {
      if (script == nullptr) return "-";
      if (!script->GetClassName().empty()) return script->GetClassName();
      return script->GetNode() != nullptr ? script->GetNode()->GetName() : "?";
    };
    self->delivered.push_back(name(message.sender) + " > " + name(message.receiver) + " " +
                              std::to_string(message.number));
  }

  // The delivered messages with that receiver, as "<sender> <number>".
  std::vector<std::string> To(const std::string& receiver) const {
    std::vector<std::string> out;
    const std::string tail = " > " + receiver + " ";
    for (const std::string& line : delivered) {
      const size_t at = line.find(tail);
      if (at != std::string::npos) out.push_back(line.substr(0, at) + " " + line.substr(at + tail.size()));
    }
    return out;
  }

  // A model of a root bone and the named bones placed so in model space.
  ModelHandle BoneModel(const std::vector<std::pair<std::string, Vector3>>& bones) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    for (const auto& [name, at] : bones) {
      ModelBuilder::Bone b;
      b.name = name;
      b.parent = 0xFFFF;
      b.bind = Matrix4::FromTranslation(at);
      b.inverseBind = Matrix4::FromTranslation(Vector3() - at);
      m.bones.push_back(b);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>(FormatString("game:/models/ride%zu.gator", models_.size())));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // The zone's objects: the car (with the model when given), both switches and the five doors.
  void MakeZone(const ModelHandle& carModel = ModelHandle()) {
    auto* carNode = new Critter();
    carNode->SetName("carride");
    if (carModel) carNode->SetModel(carModel);
    Scene().AddNode(carNode, 0);
    manager.RegisterCritter("carride", carNode);
    car = new CarRideMain(carNode);
    carNode->AttachScript(car);
    switchA = Make<TargetSwitchMain>("scareSwitchA");
    switchB = Make<TargetSwitchMain>("scareSwitchB");
    doors[0] = Make<DoorAMain>("doorA");
    doors[1] = Make<DoorBMain>("doorB");
    doors[2] = Make<DoorCMain>("doorC");
    doors[3] = Make<DoorDMain>("doorD");
    doors[4] = Make<DoorEMain>("doorE");
  }

  // The area entered as the level's start does it: the ride state on the hero.
  TaddoCarRide* EnterArea() {
    auto* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindZone);
    regionNode->SetName("scarehouseRegion");
    Scene().AddNode(regionNode, 0);
    region = new ScareHouseRegionMain(regionNode);
    regionNode->AttachScript(region);
    region->OnEnter(hero);  // entered by hand: the ride's set-up alone
    return Ride();
  }

  TaddoCarRide* Ride() const { return dynamic_cast<TaddoCarRide*>(hero->GetScript()); }
  ShootingCam* RideCamera() const {
    return dynamic_cast<ShootingCam*>(GetCameraManager()->FindCamera(ShootingCam::kName));
  }

  // A frame of the ride: the car, both switches, the doors and the hero's top script.
  void RideFrame(float dt = switch_test::kStep) {
    std::vector<TorvaScript*> scripts = {car, switchA, switchB};
    for (TorvaScript* door : doors) scripts.push_back(door);
    if (TorvaScript* top = hero->GetScript()) scripts.push_back(top);
    Frame(scripts, dt);
  }
  void RideFor(float seconds) {
    for (float t = 0.0f; t < seconds - switch_test::kStep * 0.5f; t += switch_test::kStep) RideFrame();
  }

  // A needle striking the switch.
  void Strike(TargetSwitchMain* target) {
    target->OnCollidedBy(0, hero, nullptr);  // sent by hand: a needle striking the switch alone
  }

  void ReadLocatorsText(const char* text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);
  }

  std::string CurrentCamera() const { return ToLower(GetCameraManager()->GetCurrentName()); }

  // The try-again menu under the scene root, or null.
  ScareHouseTryAgainMenu* Menu() const {
    for (TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<ScareHouseTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  // Event tracks of the clips, by clip name; a fixture that wants them sets them before SetUp.
  std::map<std::string, std::vector<AnimBuilder::EventTrack>> clipEvents;
  std::unique_ptr<LocatorManager> locators;
  LevelManager* levels = nullptr;
  CarnivalLevelMain* level = nullptr;
  TextUi ui;
  std::unique_ptr<hero_test::RecordingHud> hud;
  MessageLog* heroBase = nullptr;
  ScareHouseRegionMain* region = nullptr;
  CarRideMain* car = nullptr;
  TargetSwitchMain* switchA = nullptr;
  TargetSwitchMain* switchB = nullptr;
  TorvaScript* doors[5] = {};
  std::vector<std::string> delivered;

 private:
  GameUiInterface* previousUi_ = nullptr;
  std::vector<float> saved_;
  int32_t savedImmortal_ = 0;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace scarehouse_ride_test
