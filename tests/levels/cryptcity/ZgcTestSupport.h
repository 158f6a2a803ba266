#pragma once

// The zombie guidance counselor's objects without their zone: the shared switch fixture
// (a clocked engine, a critter manager, the real hero with his main script) with a camera
// manager holding the hero camera and the zone's views, the zone's locators, and helpers
// that make its critters by their registered node types and script classes, as the level
// load makes them. Messages a test sends by hand are the tests' own business.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/zombieguidancecounselor/CryptImpMain.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCam.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationCache.h"

namespace zgc_test {

// Where the fixture's locators stand.
inline const Vector3 kBakerSpot(5.0f, 0.5f, 0.0f);
inline const Vector3 kImpSpot(0.0f, 0.5f, -8.0f);
inline const Vector3 kImpSpawn(1.0f, 0.0f, -7.0f);
inline const Vector3 kCelebrate(0.0f, 0.0f, 6.0f);

class ZgcFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    CreateCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    GetCameraManager()->AddCamera("taddocam", heroCamera);
    GetCameraManager()->SetDefaultCamera("taddocam");
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    for (const char* name : {"camera_gbcmlBaker", "camera_gbcmlBelle", "camera_gbcmlAppear", "camera_absorbZombie",
                             "camera_absorbBackZombie", "camera_absorbBaker", "camera_absorbBelle"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      GetCameraManager()->AddCamera(name, camera);
    }
    hero->health = 3;
    hero->maxHealth = 3;
    hero->AttachScriptByName("TaddoMain");
    locators_ = std::make_unique<LocatorManager>();
    const std::pair<const char*, Vector3> spots[] = {
        {"locator_gbcmlBaker", kBakerSpot},   {"locator_gbcmlBelle", Vector3(-5.0f, 0.5f, 0.0f)},
        {"locator_gbcmlImp", kImpSpot},       {"locator_impspawn", kImpSpawn},
        {"locator_taddoCelebrate", kCelebrate}};
    std::string text = "[Locators]{";
    for (const auto& [name, at] : spots) {
      text += FormatString(" [%s]{ instancename = %s; Location = %g %g %g; Rotation = 0 0 0 1; K = 0 0 -1; Zone = 1; }",
                           name, name, at.x, at.y, at.z);
    }
    text += " }";
    locators_->ReadLocators(*TextData::CreateFromText(text, "world"), nullptr);
  }

  void TearDown() override {
    locators_.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    SwitchFixture::TearDown();
  }

  // A critter of the registered node type, named and placed, in the scene and the manager,
  // with the script of the registered class (the one the level load would pick).
  template <class Script>
  Script* Spawn(const std::string& type, const std::string& name, const Vector3& at, const std::string& script) {
    auto* node = dynamic_cast<Critter*>(NodeTypeRegistry::Instance().Create(type));
    EXPECT_NE(node, nullptr) << type;
    if (node == nullptr) return nullptr;
    node->SetName(name);
    node->SetPosition(at);  // placed by hand: this case tests one behaviour alone
    node->homePosition = at;
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    TorvaScript* made = ScriptManager::Instance().CreateScript(script, node);
    EXPECT_NE(made, nullptr) << script;
    if (made == nullptr) return nullptr;
    node->AttachScript(made);
    auto* typed = dynamic_cast<Script*>(made);
    EXPECT_NE(typed, nullptr) << script;
    return typed;
  }

  GbcmlMain* SpawnLight(const Vector3& at = Vector3(0.0f, 0.0f, 3.0f)) {
    return Spawn<GbcmlMain>("Gbcml", "gbcml", at, "GbcmlMain");
  }
  ZombieCryptMain* SpawnBakerCrypt() { return Spawn<ZombieCryptMain>("CryptBaker", "cryptbaker", Vector3(5.0f, 0.0f, 0.0f), "CryptBakerMain"); }
  ZombieCryptMain* SpawnBelleCrypt() { return Spawn<ZombieCryptMain>("CryptBelle", "cryptbelle", Vector3(-5.0f, 0.0f, 0.0f), "CryptBelleMain"); }
  CryptImpMain* SpawnImpCrypt() {
    auto* node = new Critter();
    node->SetName("cryptimp");
    node->SetPosition(Vector3(0.0f, 0.0f, -8.0f));  // placed by hand: this case tests one behaviour alone
    Scene().AddNode(node, 0);
    manager.RegisterCritter("cryptimp", node);
    auto* script = dynamic_cast<CryptImpMain*>(ScriptManager::Instance().CreateScript("CryptImpMain", node));
    EXPECT_NE(script, nullptr);
    if (script != nullptr) node->AttachScript(script);
    return script;
  }
  ZombieMain* SpawnBaker(const Vector3& at) { return Spawn<ZombieMain>("ZombieBaker", "zombiebaker", at, "ZombieBakerMain"); }
  ZGCImpMain* SpawnImp(const std::string& name, const Vector3& at) {
    ZGCImpMain* imp = Spawn<ZGCImpMain>("ZGCImp", name, at, "ZGCImpMain");
    if (imp != nullptr) {
      imp->GetCritter()->health = imp->GetCritter()->maxHealth = 2;
    }
    return imp;
  }

  static void Send(TorvaScript* to, TorvaScript* from, int32_t number, MessageArgument argument = {}) {
    ASSERT_NE(to, nullptr);
    TorvaScript::Deliver(*to, from, number, argument);
  }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  std::string HeroTop() const {
    const TorvaScript* top = hero->GetScript();
    return top == nullptr ? "(none)" : top->GetClassName();
  }

  // Timed messages fire and the named scripts update for the seconds.
  void Run(float seconds, const std::vector<TorvaScript*>& scripts = {}) { SwitchFixture::Run(seconds, scripts); }

  TaddoCam* heroCamera = nullptr;
  achievements_test::ScopedRecordingAchievements achievements;

 private:
  std::unique_ptr<LocatorManager> locators_;
};

}  // namespace zgc_test
