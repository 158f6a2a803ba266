// The scare-house ride as one system: the car's path event releases a locator's monster,
// the ride state fires real needles through the real ride camera's crosshair and they
// kill it, the first kill of the ride speaks from the list the car filled, the gun's heat
// shows on the camera's meter, a monster that reaches the car hurts the hero through the
// car, and the try-again menu keeps the ride's pause page away.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScareHouseRideTestSupport.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/OverheatUI.h"
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"
#include "levels/carnival/scarehouse/ScareHousePausePage.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/Locator.h"
#include "render/models/ModelCache.h"
#include "ui/UINode.h"

namespace {

// The first path's event naming the locator, 2.5 s in: after the ride camera has taken
// over at 2 s, before the path ends at 3 s.
constexpr const char* kWiredSpawner = "locator_monsterSpawn01";
constexpr float kWiredEventAt = 2.5f;

class ScareHouseWiredRide : public scarehouse_ride_test::ScareHouseAreaFixture {
 protected:
  void SetUp() override {
    clipEvents[CarRideMain::kPathClips[0]] = {
        {kWiredSpawner, 0, 0, {{0.0f, 0.0f}, {kWiredEventAt - 0.01f, 0.0f}, {kWiredEventAt, 1.0f}}}};
    ScareHouseAreaFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    AnimBuilder attack;
    attack.duration = 3.0f;
    attack.tracks.resize(1);
    for (auto& scale : attack.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
    bundle.AddStored("monsterghost_attack0.anim", attack.Build());
    anims->AddBundle(MakeBundle(bundle), false);
    // The ghost's model gives it a cylinder 0.5 wide and 2 high.
    if (GetModelCache() == nullptr) ownModels_ = std::make_unique<ModelCache>(nullptr);
    ModelCache* models = GetModelCache();
    ModelBuilder m = gator_node_test::ChainModel(1);
    m.cylinderRadius = 0.5f;
    m.cylinderHalfHeight = 1.0f;
    auto ghost = std::make_unique<GatorModel>(models->NormaliseName("monsterghost_base"));
    ASSERT_TRUE(ghost->LoadFromImage(m.Build(), nullptr));
    models->Insert(std::move(ghost));
    input = engine->GetInputManager();
    pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    input->SetActiveDevice(pad);
    hero->ClearVoiceQueue();
  }

  void TearDown() override {
    if (pad != nullptr) pad->current = pad->previous = {};
    ScareHouseAreaFixture::TearDown();
    ownModels_.reset();
  }

  // The zone's spawn locator of one ghost, released a tenth of a second after the event.
  void ReadSpawner(const Vector3& at) {
    const std::string text = FormatString(
        "[Locators]{ [%s]{ Location = %g %g %g; Rotation = 0 0 0 1; monstername = ghost; monsterfrequency = 10; } }",
        kWiredSpawner, at.x, at.y, at.z);
    // loaded by hand: the zone's Locators section, where the data puts the spawner
    ReadLocatorsText(text.c_str());
    ASSERT_NE(Spawner(), nullptr);
  }

  MonsterSpawnLocatorMain* Spawner() const {
    Locator* locator = locators->FindLocator(kWiredSpawner);
    return locator != nullptr ? dynamic_cast<MonsterSpawnLocatorMain*>(locator->GetScript()) : nullptr;
  }

  std::vector<Critter*> Critters(const char* prefix) const {
    std::vector<Critter*> list;
    manager.CollectCrittersByPrefix(list, prefix, 0);
    return list;
  }

  // A frame of the whole ride: the car, switches, doors and ride state, the locator, every
  // monster and needle; then the late updates of the car (its path events) and of the ride
  // camera (crosshair and aim).
  void WiredFrame() {
    std::vector<TorvaScript*> scripts = {car, switchA, switchB};
    for (TorvaScript* door : doors) scripts.push_back(door);
    if (TorvaScript* top = hero->GetScript()) scripts.push_back(top);
    if (MonsterSpawnLocatorMain* spawner = Spawner()) scripts.push_back(spawner);
    for (const char* prefix : {"ghost", "sewingbullet"}) {
      for (Critter* critter : Critters(prefix)) {
        if (TorvaScript* script = critter->GetScript(); script != nullptr && script->IsAlive()) {
          scripts.push_back(script);
        }
      }
    }
    Frame(scripts);
    static_cast<GatorNode*>(car->GetCritter())->LateUpdate();
    if (ShootingCam* camera = RideCamera()) camera->LateUpdate();
  }
  void WiredFor(float seconds) {
    for (float t = 0.0f; t < seconds - switch_test::kStep * 0.5f; t += switch_test::kStep) WiredFrame();
  }

  ScareHouseMonsterMain* Ghost() const {
    const std::vector<Critter*> ghosts = Critters("ghost");
    return ghosts.empty() ? nullptr : dynamic_cast<ScareHouseMonsterMain*>(ghosts.front()->GetScript());
  }

  void HoldFire(bool held) {
    pad->current.buttons = pad->previous.buttons = held ? 1u << TaddoCarRide::kFireButton : 0u;
  }

  InputManager* input = nullptr;
  InputDevice* pad = nullptr;

 private:
  std::unique_ptr<ModelCache> ownModels_;
};

TEST_F(ScareHouseWiredRide, HeldFireSendsNeedlesThroughTheCrosshairThatKillTheMonsterThePathReleased) {
  MakeZone();
  const double rideStart = clock.time;
  ASSERT_NE(EnterArea(), nullptr);
  // The ride camera takes over after the begin camera's two seconds.
  WiredFor(2.1f);
  ShootingCam* camera = RideCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(CurrentCamera(), "ridecarcamera");
  ASSERT_NE(camera->GetHeatWidget(), nullptr);
  // The stick pushed right moves the crosshair, and the aim with it, off the car's facing.
  pad->current.thumbLX = 32767;
  WiredFor(0.3f);
  pad->current.thumbLX = 0;
  WiredFrame();
  EXPECT_GT(camera->crosshairX, GetUiLayout().width * 0.5f + 100.0f);
  const Vector3 aim = camera->aimDirection;
  ASSERT_GT(aim.x, 0.05f);
  // The ghost's locator six units along that aim, its middle at the needles' height.
  ReadSpawner(camera->GetWorldPosition() + aim * 6.0f - Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(Ghost(), nullptr);

  // The path's event starts the burst; the ghost comes a tenth of a second later.
  while (Ghost() == nullptr && clock.time < rideStart + kWiredEventAt + 0.3) WiredFrame();
  ScareHouseMonsterMain* ghost = Ghost();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->state, ScareHouseMonsterMain::kStateAlive);

  EXPECT_TRUE(Critters("sewingbullet").empty());
  HoldFire(true);
  int shots = 0;
  for (int frame = 0; frame < 15 && ghost->state == ScareHouseMonsterMain::kStateAlive; ++frame) {
    WiredFrame();
    shots = std::max(shots, static_cast<int>(Critters("sewingbullet").size()));
  }
  HoldFire(false);
  EXPECT_EQ(ghost->state, ScareHouseMonsterMain::kStateDying);
  EXPECT_EQ(ghost->GetCritter()->health, 0);
  // One needle flew, and went with the hit.
  EXPECT_EQ(shots, 1);
  EXPECT_TRUE(Critters("sewingbullet").empty());
  // The first kill of the ride speaks a line of the list the car filled, which moves to
  // the list's end; the next comment is ten to twenty-four kills away.
  const scarehouse::RideShared& shared = scarehouse::GetRideShared();
  ASSERT_EQ(hero->voiceLines.GetLines().size(), 1u);
  const std::string spoken = hero->voiceLines.GetLines().back().cue;
  EXPECT_EQ(spoken.rfind("taddo_cd_rss_0", 0), 0u);
  ASSERT_EQ(shared.voiceLines.size(), 5u);
  EXPECT_EQ(shared.voiceLines.back(), spoken);
  EXPECT_GE(shared.voiceCountdown, 10);
  EXPECT_LE(shared.voiceCountdown, 24);
  WiredFor(0.3f);
  EXPECT_FALSE(ghost->IsAlive());

  // A shot, then a frame of cooling: the ride camera's meter shows heat over the level.
  TaddoCarRide* ride = Ride();
  ASSERT_NE(ride, nullptr);
  HoldFire(true);
  WiredFrame();
  HoldFire(false);
  EXPECT_GE(ride->heat, 1.0f);
  WiredFrame();
  OverheatUI* meter = camera->GetHeatWidget();
  ASSERT_NE(meter, nullptr);
  EXPECT_GT(meter->heat, 0.0f);
  EXPECT_FLOAT_EQ(meter->heat, ride->heat / GetGlobals().scarehouseOverheatLevel);
}

TEST_F(ScareHouseWiredRide, AMonsterThatReachesTheCarHurtsTheHeroThroughTheCar) {
  MakeZone();
  // placed by hand: the car's size, as its model would give it
  car->GetCritter()->SetRadius(1.0f);
  car->GetCritter()->SetHeight(2.0f);
  ReadSpawner(Vector3(0.0f, 0.0f, 0.5f));
  // The type gives the monsters their health and the car's bump its damage.
  const std::unique_ptr<TextData> damage =
      TextData::CreateFromText("[test] { [scarehouse] { startHealth = 1; [bump] { damage = 2; } } }", "damage");
  manager.GetDamageTable().Clear();
  manager.LoadDamageTable(*damage, "test");  // loaded by hand: the level's damage table
  locators->BroadcastMessage(nullptr, MonsterSpawnLocatorMain::kMessageZoneLoaded, 0);  // sent by hand: the zone load
  ASSERT_NE(EnterArea(), nullptr);
  WiredFor(kWiredEventAt + 0.3f);
  // Released beside the seat, the ghost bumps the car at once and goes.
  std::vector<std::string> bumps;
  for (const std::string& line : To("carride")) {
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " 23") == 0) bumps.push_back(ToLower(line));
  }
  EXPECT_EQ(bumps, std::vector<std::string>{"scarehousemonstermain 23"});
  EXPECT_TRUE(Critters("ghost").empty());
  EXPECT_EQ(hero->health, 4);
  EXPECT_EQ(hud->messages, std::vector<std::string>{"health 22 2"});
  EXPECT_EQ(Ride()->state, TaddoCarRide::kStateRiding);
}

TEST_F(ScareHouseWiredRide, TheTryAgainMenuKeepsTheRidesPausePageAwayUntilThePlayerRidesAgain) {
  levels->currentLevel->areaName = scarehouse::kAreaName;  // entered by hand: the area the pause page answers
  MakeZone();
  ASSERT_NE(EnterArea(), nullptr);
  EXPECT_TRUE(ScareHousePausePage::Applies());
  // No switch hit: the short path ends the ride in the menu.
  for (int frame = 0; frame < 400 && Menu() == nullptr; ++frame) WiredFrame();
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(ScareHousePausePage::Applies());
  EXPECT_FALSE(UpdateScareHousePausePage(nullptr));
  // A on the menu rides again, and the ride's page is back.
  ASSERT_TRUE(menu->armed);
  pad->current.buttons = 1u << ScareHouseTryAgainMenu::kPadAccept;
  pad->pressedMask = pad->current.buttons;
  menu->LateUpdate();
  pad->current = pad->previous = {};
  pad->pressedMask = 0;
  EXPECT_EQ(Ride()->state, TaddoCarRide::kStateRiding);
  EXPECT_TRUE(ScareHousePausePage::Applies());
}

}  // namespace
