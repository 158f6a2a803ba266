// The scare house's spawn locators and monsters: bursts read from the zone's Locators
// section (their timing, a start ignored while one runs, rates and counts the data gets
// wrong), the monsters they release (their look, their clip, the needles they take, the
// car they bump) and the hero's comment every so many kills.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/GatorNodeTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace {

constexpr float kAttackSeconds = 3.0f;

// Remembers the names of the effects made while it listens.
class MonsterEffectLog final : public TorvaParticleManager::CreateListener {
 public:
  void OnEffectCreated(FireFlyNode* node) override { names.push_back(ToLower(node->GetName())); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& made : names) n += made.rfind(ToLower(name), 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> names;
};

class ScareHouseMonsterTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"monsterghost_attack0", "monsterghost_attack2"}) {
      AnimBuilder builder;
      builder.duration = kAttackSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    locators = std::make_unique<LocatorManager>();
    particles = TorvaParticleManager::Get();
    ASSERT_NE(particles, nullptr);
    particles->AddCreateListener(&effects);
    scarehouse::GetRideShared() = scarehouse::RideShared();
  }

  void TearDown() override {
    particles->RemoveCreateListener(&effects);
    scarehouse::GetRideShared() = scarehouse::RideShared();
    locators.reset();
    SwitchFixture::TearDown();
  }

  // The zone's Locators section with one spawn locator of these keys, read as the zone
  // load reads it; the locator's script.
  MonsterSpawnLocatorMain* ReadSpawner(const std::string& keys) {
    const std::string text =
        "[Locators]{ [locator_monsterSpawn01]{ Location = 1 0 5; Rotation = 0 0 0 1; " + keys + " } }";
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);  // loaded by hand: the locators' section alone
    Locator* locator = locators->FindLocator("locator_monsterSpawn01");
    return locator != nullptr ? dynamic_cast<MonsterSpawnLocatorMain*>(locator->GetScript()) : nullptr;
  }

  // The ride car, with a script that records what it hears.
  switch_test::RecordingTarget* MakeCar() {
    switch_test::RecordingTarget* car = Make<switch_test::RecordingTarget>("carride");
    car->GetCritter()->SetRadius(1.0f);
    car->GetCritter()->SetHeight(2.0f);
    return car;
  }

  std::vector<ScareHouseMonsterMain*> Monsters() const {
    std::vector<Critter*> critters;
    manager.CollectCrittersByPrefix(critters, "ghost", 0);
    std::vector<ScareHouseMonsterMain*> list;
    for (Critter* critter : critters) {
      if (auto* script = dynamic_cast<ScareHouseMonsterMain*>(critter->GetScript())) list.push_back(script);
    }
    return list;
  }

  // A monster of the locator, of that health, its cylinder 0.5 wide and 2 high (its
  // model would give it one).
  ScareHouseMonsterMain* Spawn(MonsterSpawnLocatorMain* spawner, int32_t health = 1) {
    ScareHouseMonsterMain* monster = spawner->SpawnMonster();  // spawned by hand: one monster alone
    if (monster == nullptr) return nullptr;
    Critter* critter = monster->GetCritter();
    critter->SetRadius(0.5f);
    critter->SetHeight(2.0f);
    critter->health = critter->maxHealth = health;
    return monster;
  }

  // A needle as the ride fires one, two units in front of the point, flying at it.
  SewingBulletMain* FireAt(const Vector3& target) {
    // spawned by hand: the needle alone, as the ride fires one
    Critter* needle = manager.SpawnCritter("sewingbullet", "sewingbullet", SewingBulletMain::kBulletType,
                                           ModelHandle(), target + Vector3(0.0f, 1.0f, -2.0f), Quaternion(), 0);
    auto* script = dynamic_cast<SewingBulletMain*>(needle->GetScript());
    script->speed = 40.0f;
    for (int i = 0; i < 10 && script->IsAlive(); ++i) Frame({script});
    return script;
  }

  std::unique_ptr<LocatorManager> locators;
  TorvaParticleManager* particles = nullptr;
  MonsterEffectLog effects;
};

TEST_F(ScareHouseMonsterTest, ABurstOfThreeAtTwoASecondComesAtHalfSecondsAndIgnoresAnotherStart) {
  MonsterSpawnLocatorMain* spawner =
      ReadSpawner("monstername = ghost; monsterfrequency = 2; monstercount = 3; monsteranim = 2; monsterspeed = 1.5;");
  ASSERT_NE(spawner, nullptr);
  spawner->HandleMessage(nullptr, MonsterSpawnLocatorMain::kMessageStartBurst, 0);  // sent by hand: the burst alone
  std::vector<float> spawnedAt;
  float t = 0.0f;
  bool restarted = false;
  while (t < 2.5f) {
    Frame({});
    t += switch_test::kStep;
    while (spawnedAt.size() < Monsters().size()) spawnedAt.push_back(t);
    if (!restarted && t > 0.7f) {
      restarted = true;
      spawner->HandleMessage(nullptr, MonsterSpawnLocatorMain::kMessageStartBurst, 0);  // sent by hand: a second start
    }
  }
  ASSERT_EQ(spawnedAt.size(), 3u);
  const float expected[] = {0.5f, 1.0f, 1.5f};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(spawnedAt[i], expected[i], switch_test::kStep * 1.01f) << i;
  EXPECT_FALSE(spawner->active);

  // Each at the locator, with the look of the house's monsters, playing its clip.
  for (ScareHouseMonsterMain* monster : Monsters()) {
    Critter* critter = monster->GetCritter();
    EXPECT_EQ(critter->GetTypeName(), "scarehouse");
    EXPECT_EQ(critter->kind, 2);
    EXPECT_TRUE(critter->TestFlags(16) && critter->TestFlags(512));
    EXPECT_EQ(critter->GetParamInt(0), 204u) << "opacity 0.8";
    EXPECT_NE(critter->GetSpookyEffect(), nullptr);
    EXPECT_NEAR(critter->GetWorldPosition().z, 5.0f, 1e-5f);
    EXPECT_EQ(monster->rootBone, -1) << "no model, no root bone";
    ASSERT_TRUE(critter->GetAnimation());
    EXPECT_EQ(ToLower(critter->GetAnimation()->GetClip()->name).find("monsterghost_attack2"), 0u);
    EXPECT_EQ(critter->GetAnimationSpeed(), 1.5f);
    EXPECT_EQ(monster->GetSpawner(), spawner);
  }

  // Once the burst is over a start makes a new one.
  spawner->HandleMessage(nullptr, MonsterSpawnLocatorMain::kMessageStartBurst, 0);  // sent by hand: a new burst
  Run(0.55f, {});
  EXPECT_EQ(Monsters().size(), 4u);
}

TEST_F(ScareHouseMonsterTest, RatesAndCountsTheDataGetsWrongStillMakeAFiniteBurst) {
  struct Case {
    const char* keys;
    float delay;
    int32_t size;
  };
  const Case cases[] = {
      {"monsterfrequency = 4; monstercount = 2;", 0.25f, 2},
      {"monsterfrequency = 0; monstercount = 0;", 1.0f, 1},
      {"monsterfrequency = -3; monstercount = -7;", 1.0f, 1},
      {"monsterfrequency = nan; monstercount = 1000000;", 1.0f, MonsterSpawnLocatorMain::kMaxBurst},
      {"monsterfrequency = 1e-45; monstercount = 5;", 1.0f, 5},
      {"", 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    locators->Clear();
    MonsterSpawnLocatorMain* spawner = ReadSpawner(std::string("monstername = ghost; ") + c.keys);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->GetSpawnDelay(), c.delay);
    EXPECT_EQ(spawner->GetBurstSize(), c.size);
  }
  // A rate of 0 releases its monster after a second.
  locators->Clear();
  MonsterSpawnLocatorMain* spawner = ReadSpawner("monstername = ghost; monsterfrequency = 0;");
  spawner->HandleMessage(nullptr, MonsterSpawnLocatorMain::kMessageStartBurst, 0);  // sent by hand: the burst alone
  Run(0.9f, {});
  EXPECT_TRUE(Monsters().empty());
  Run(0.2f, {});
  EXPECT_EQ(Monsters().size(), 1u);
  EXPECT_FALSE(spawner->active);
}

TEST_F(ScareHouseMonsterTest, AMonsterOfHealthTwoTakesTwoNeedlesAndADyingOneTakesNoMore) {
  MonsterSpawnLocatorMain* spawner = ReadSpawner("monstername = ghost;");
  ScareHouseMonsterMain* monster = Spawn(spawner, 2);
  ASSERT_NE(monster, nullptr);
  Critter* critter = monster->GetCritter();
  const Vector3 at = critter->GetWorldPosition();

  EXPECT_FALSE(FireAt(at)->IsAlive());
  EXPECT_EQ(effects.Count(ScareHouseMonsterMain::kHitEffect), 1);
  EXPECT_EQ(critter->health, 1);
  EXPECT_EQ(monster->state, ScareHouseMonsterMain::kStateAlive);
  EXPECT_GT(monster->GetUpdateCount(), 0);

  EXPECT_FALSE(FireAt(at)->IsAlive());
  EXPECT_EQ(effects.Count(ScareHouseMonsterMain::kHitEffect), 2);
  EXPECT_EQ(critter->health, 0);
  EXPECT_EQ(monster->state, ScareHouseMonsterMain::kStateDying);
  EXPECT_EQ(monster->GetUpdateCount(), 0);
  EXPECT_EQ(critter->GetAnimationSpeed(), 0.0f);
  EXPECT_EQ(critter->GetParamInt(0), 102u);

  // A needle reaching it while it dies ends there and changes nothing.
  EXPECT_FALSE(FireAt(at)->IsAlive());
  EXPECT_EQ(effects.Count(ScareHouseMonsterMain::kHitEffect), 2);
  EXPECT_EQ(critter->health, 0);

  // One flicker at 0.1 s, gone at 0.25 s from the killing needle.
  Run(0.2f - 3 * switch_test::kStep, {monster});
  ASSERT_TRUE(monster->IsAlive());
  EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden)) << "the flicker hid it";
  Run(0.1f, {monster});
  EXPECT_FALSE(monster->IsAlive());
}

TEST_F(ScareHouseMonsterTest, TheFirstKillOfARideSpeaksAndTheNextSpeechComesTenToTwentyFourKillsLater) {
  MonsterSpawnLocatorMain* spawner = ReadSpawner("monstername = ghost;");
  // spawned by hand: a needle to kill with
  Critter* needle = manager.SpawnCritter("sewingbullet", "sewingbullet", SewingBulletMain::kBulletType, ModelHandle(),
                                         Vector3(), Quaternion(), 0);
  // The kills of 120 monsters that spoke, for a seed.
  auto speeches = [&](uint64_t seed) {
    scarehouse::RideShared& ride = scarehouse::GetRideShared();
    ride = scarehouse::RideShared();
    for (int line = 2; line <= 6; ++line) {
      ride.voiceLines.push_back(FormatString(scarehouse::kVoiceLineFormat, line));
    }
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
    std::vector<int> spoke;
    for (int kill = 0; kill < 120; ++kill) {
      ScareHouseMonsterMain* monster = Spawn(spawner, 1);
      hero->ClearVoiceQueue();
      monster->OnCollidedBy(0, needle, nullptr);  // sent by hand: the kill alone
      if (!hero->voiceLines.GetLines().empty()) {
        EXPECT_EQ(hero->voiceLines.GetLines().back().cue.rfind("taddo_cd_rss_0", 0), 0u);
        spoke.push_back(kill);
      }
      EXPECT_EQ(monster->state, ScareHouseMonsterMain::kStateDying);
      monster->GetCritter()->Destroy();
    }
    scene_delete_test::FlushSceneDeletes();
    return spoke;
  };
  const std::vector<int> first = speeches(7);
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(first[0], 0) << "the first kill speaks";
  bool varied = false;
  for (size_t i = 1; i < first.size(); ++i) {
    const int gap = first[i] - first[i - 1];
    EXPECT_GE(gap, 10);
    EXPECT_LE(gap, 24);
    varied = varied || gap != first[1] - first[0];
  }
  EXPECT_TRUE(varied);
  EXPECT_EQ(speeches(7), first) << "the same seed, the same comments";
}

TEST_F(ScareHouseMonsterTest, AMonsterThatReachesTheCarBumpsItOnceAndGoes) {
  switch_test::RecordingTarget* car = MakeCar();
  MonsterSpawnLocatorMain* spawner = ReadSpawner("monstername = ghost;");

  // Made before the locator saw the zone load: no car to reach, nothing happens.
  ScareHouseMonsterMain* early = Spawn(spawner);
  hero->SetWorldPosition(Vector3(1.0f, 0.0f, 5.0f));  // placed by hand: the hero on the car, by the locator
  Frame({early});
  EXPECT_TRUE(early->IsAlive());
  EXPECT_TRUE(car->log.empty());

  locators->BroadcastMessage(nullptr, MonsterSpawnLocatorMain::kMessageZoneLoaded, 0);  // sent by hand: the zone load
  Frame({early});
  EXPECT_FALSE(early->IsAlive());
  EXPECT_EQ(car->log, std::vector<std::string>{"ghost 23"});
  EXPECT_TRUE(early->GetCritter()->TestFlags(TorvaSceneNode::kFlagHidden));

  // One out of reach plays its clip to the end and goes without a bump.
  hero->SetWorldPosition(Vector3(20.0f, 0.0f, 5.0f));  // placed by hand: the car far off
  ScareHouseMonsterMain* far = Spawn(spawner);
  Run(kAttackSeconds - 0.2f, {far});
  EXPECT_TRUE(far->IsAlive());
  Run(0.3f, {far});
  EXPECT_FALSE(far->IsAlive());
  EXPECT_EQ(car->log.size(), 1u);
}

TEST_F(ScareHouseMonsterTest, AMonsterReachesTheCarFromItsRootBoneTurnedWithIt) {
  switch_test::RecordingTarget* car = MakeCar();
  MonsterSpawnLocatorMain* spawner = ReadSpawner("monstername = ghost;");
  locators->BroadcastMessage(nullptr, MonsterSpawnLocatorMain::kMessageZoneLoaded, 0);  // sent by hand: the zone load
  // A model whose root bone stands 2.5 ahead of the node.
  ModelBuilder m = gator_node_test::ChainModel(1);
  ModelBuilder::Bone root;
  root.name = ScareHouseMonsterMain::kRootBone;
  root.bind = Matrix4::FromTranslation(Vector3(0.0f, 0.0f, 2.5f));
  root.inverseBind = Matrix4::FromTranslation(Vector3(0.0f, 0.0f, -2.5f));
  m.bones.push_back(root);
  m.skinnedBones = static_cast<uint16_t>(m.bones.size());
  GatorModel model("game:/models/monsterghost_base.gator");
  ASSERT_TRUE(model.LoadFromImage(m.Build(), nullptr));
  // The monster turned a quarter about +y at (1, 0, 5), as its model would come.
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  auto* node = new Critter();
  node->SetName("ghost");
  node->SetModel(ModelHandle(&model));
  node->SetPosition(Vector3(1.0f, 0.0f, 5.0f));  // placed by hand: the monster alone
  node->SetRotation(turn);  // placed by hand: the monster turned
  node->SetRadius(0.5f);
  node->SetHeight(2.0f);
  node->health = node->maxHealth = 1;
  Scene().AddNode(node, 0);
  manager.RegisterCritter("ghost", node);
  auto* monster = new ScareHouseMonsterMain(node);
  node->AttachScript(monster);
  monster->SetSpawner(spawner);
  ASSERT_GE(monster->rootBone, 0);

  // Where the bone would be unturned: out of reach.
  hero->SetWorldPosition(Vector3(1.0f, 0.0f, 7.5f));  // placed by hand: the car there
  Frame({monster});
  Frame({monster});
  EXPECT_TRUE(car->log.empty());
  // placed by hand: the car at the turned bone
  hero->SetWorldPosition(Vector3(1.0f, 0.0f, 5.0f) + turn.Rotate(Vector3(0.0f, 0.0f, 2.5f)));
  Frame({monster});
  EXPECT_EQ(car->log, std::vector<std::string>{"ghost 23"});
  EXPECT_FALSE(monster->IsAlive());
  node->SetModel(ModelHandle());
}

TEST(ScareHouseCylinderTest, CylindersOverlapWithinTheSumOfTheirRadiiAndHalfHeights) {
  struct Case {
    const char* what;
    Vector3 b;
    bool overlap;
  };
  // A: radius 1, half height 1 at the origin; B: radius 0.5, half height 0.5.
  const Case cases[] = {
      {"same centre", {0.0f, 0.0f, 0.0f}, true},
      {"touching across", {1.5f, 0.0f, 0.0f}, true},
      {"just apart across", {1.0f, 0.0f, 1.2f}, false},
      {"touching above", {0.0f, 1.5f, 0.0f}, true},
      {"just apart below", {0.0f, -1.51f, 0.0f}, false},
      {"across and above within both", {1.0f, 1.4f, 1.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TestCylinderOverlap(Vector3(), 1.0f, 1.0f, c.b, 0.5f, 0.5f), c.overlap);
    EXPECT_EQ(TestCylinderOverlap(c.b, 0.5f, 0.5f, Vector3(), 1.0f, 1.0f), c.overlap);
  }
}

}  // namespace
