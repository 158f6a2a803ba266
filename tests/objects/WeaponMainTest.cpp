// The area weapon base: who its growing sphere hits, how often, and when it ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CarriedObjectTestSupport.h"
#include "foundation/TextData.h"
#include "objects/HitInfo.h"
#include "objects/MonsterMain.h"
#include "objects/Weapon.h"
#include "objects/WeaponMain.h"

namespace {

// A monster that keeps the kind of every hit it takes before the monster base's damage.
class CountingMonster final : public MonsterMain {
 public:
  using MonsterMain::MonsterMain;
  // A hit whose argument is not a HitInfo is left out of the records but still passed on to the
  // base. The fields are copied, so the records do not depend on how long the HitInfo lives.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == kMessageHit && argument.PointsTo<HitInfo>()) {
      hits.push_back(argument.As<HitInfo>()->attackKind);
      factors.push_back(argument.As<HitInfo>()->damageFactor);
    }
    MonsterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> hits;
  std::vector<float> factors;
};

// Records every hit it is sent; used for the hero and the props, which must get none.
class HitRecorder final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    if (number == 0) ++hits;
  }
  int hits = 0;
};

// A weapon that counts the victims its hook is told of.
class CountingWeapon final : public WeaponMain {
 public:
  using WeaponMain::WeaponMain;
  void OnVictimKilled(Critter* victim) override { killed.push_back(victim); }
  std::vector<Critter*> killed;
};

// One point of damage for a "blast" on a "crab". The names must match the set loaded in SetUp, the
// type AddMonster spawns and the attackKind AddWeapon gives, or the health checks below fail.
constexpr const char* kWeaponDamage = "[test] { [crab] { [blast] { damage = 1; } } }";

class WeaponMainTest : public carried_test::CarriedWorld {
 protected:
  void SetUp() override {
    CarriedWorld::SetUp();
    const std::unique_ptr<TextData> file = TextData::CreateFromText(kWeaponDamage, "damage");
    manager.LoadDamageTable(*file, "test");
  }

  // A "crab" monster of the manager's with that much health, 1 high with radius 0.1.
  CountingMonster* AddMonster(const std::string& name, const Vector3& at, int32_t health) {
    Critter* critter = manager.SpawnCritter(name, "crab", nullptr, ModelHandle(), at, Quaternion(), 0);
    critter->kind = kCritterCreature;
    critter->SetHeight(1.0f);
    critter->SetRadius(0.1f);
    // Set after the spawn, so the test's figure wins over whatever the spawn gave. Zero is allowed
    // and makes a monster that is already dead.
    critter->health = critter->maxHealth = health;
    auto* script = new CountingMonster(critter);
    critter->AttachScript(script);
    return script;
  }

  // A weapon node at the origin with the script S, growing `rate` per second to `lifetime`.
  template <class Script = WeaponMain>
  Script* AddWeapon(float rate, float lifetime) {
    auto* node = Add(new Weapon(), "weapon", Vector3());
    auto* script = new Script(node);
    node->AttachScript(script);
    // The damage table is looked up by this word, so it must stay the same as the one in
    // kWeaponDamage.
    script->attackKind = "blast";
    script->rate = rate;
    script->lifetime = lifetime;
    return script;
  }

  // Frames until the script ends or the count is spent; the frames run.
  int Run(WeaponMain* weapon, int frames) {
    // A frame that reports the end is not counted, so a result equal to the limit means the weapon
    // was still going when the frames ran out.
    int ran = 0;
    while (ran < frames && weapon->IsAlive() && Frame(weapon)) ++ran;
    return ran;
  }
};

TEST_F(WeaponMainTest, EachMonsterIsHitOncePerFiringAndNeverTheHeroOrAProp) {
  Critter* taddo = AddCarrier(Vector3(0.3f, 0.0f, 0.0f));
  manager.RegisterCritter("taddo", taddo);
  auto* heroHits = new HitRecorder(taddo);
  taddo->AttachScript(heroHits);
  Critter* prop = manager.SpawnCritter("crate", "crate", nullptr, ModelHandle(), Vector3(0.0f, 0.0f, 0.4f),
                                       Quaternion(), 0);
  // At 0.4 from the origin the prop is well within reach, as is the hero at 0.3, so distance
  // cannot be why they are spared.
  prop->kind = kCritterProp;
  prop->SetHeight(1.0f);
  prop->SetRadius(0.1f);
  auto* propHits = new HitRecorder(prop);
  prop->AttachScript(propHits);
  CountingMonster* nearMonster = AddMonster("crab1", Vector3(0.5f, 0.0f, 0.0f), 5);
  CountingMonster* farMonster = AddMonster("crab2", Vector3(0.0f, 0.0f, -1.5f), 5);
  CountingMonster* outside = AddMonster("crab3", Vector3(5.0f, 0.0f, 0.0f), 5);

  // Scale 2 doubles the reach: progress 1 covers the far monster at 1.5.
  WeaponMain* weapon = AddWeapon(2.0f, 1.0f);
  weapon->GetNode()->GetScale()->x = 2.0f;
  weapon->GetNode()->GetScale()->y = 2.0f;
  weapon->GetNode()->GetScale()->z = 2.0f;
  weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
  EXPECT_EQ(weapon->state, WeaponMain::kStateFiring);
  // Ten frames give progress 2 x 10 / 30 = 0.667, and scale 2 makes that a reach of 1.33: past the
  // near monster at 0.5 but short of the far one at 1.5.
  Run(weapon, 10);
  // 2 per second at 30 frames: 15 frames to the lifetime.
  EXPECT_NEAR(weapon->progress, 2.0f / 3.0f, 1e-5f);
  EXPECT_EQ(nearMonster->hits, (std::vector<std::string>{"blast"}));
  EXPECT_TRUE(farMonster->hits.empty());
  // More frames than needed. At the end the reach is 2, which takes in the far monster and leaves
  // out the one at 5.
  Run(weapon, 100);
  EXPECT_FALSE(weapon->IsAlive());
  // The near monster stayed inside the sphere for the rest of the firing without a second hit.
  EXPECT_EQ(nearMonster->hits.size(), 1u);
  EXPECT_EQ(farMonster->hits, (std::vector<std::string>{"blast"}));
  EXPECT_EQ(farMonster->factors, (std::vector<float>{1.0f}));
  EXPECT_TRUE(outside->hits.empty());
  EXPECT_EQ(heroHits->hits, 0);
  EXPECT_EQ(propHits->hits, 0);
  EXPECT_EQ(nearMonster->GetCritter()->health, 4);
}

TEST_F(WeaponMainTest, PuttingItDownForgetsTheVictimsSoTheNextFiringHitsAgain) {
  CountingMonster* monster = AddMonster("crab1", Vector3(0.2f, 0.0f, 0.0f), 5);
  // Without a rate the sphere keeps the size it is given.
  WeaponMain* weapon = AddWeapon(0.0f, 0.0f);
  weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
  // Set by hand after each fire message, as no rate will grow it; 0.5 reaches the monster at 0.2.
  weapon->progress = 0.5f;
  Frame(weapon);
  Frame(weapon);
  // Two frames with the monster inside make one hit, because hitList remembers it for the length
  // of the firing.
  EXPECT_EQ(monster->hits.size(), 1u);
  weapon->HandleMessage(nullptr, CarriedObjectMain::kMessagePutDown, 0);
  EXPECT_TRUE(weapon->hitList.empty());
  weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
  weapon->progress = 0.5f;
  Frame(weapon);
  EXPECT_EQ(monster->hits.size(), 2u);
}

TEST_F(WeaponMainTest, WithNeitherEffectNorPositiveRateItNeverEnds) {
  for (const float rate : {0.0f, -1.0f}) {
    SCOPED_TRACE(rate);
    WeaponMain* weapon = AddWeapon(rate, 0.0f);
    weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
    // 3000 frames are 100 seconds at 30 a second. The lifetime is 0, so progress equals it from
    // the start, and that alone must not end the weapon.
    EXPECT_EQ(Run(weapon, 3000), 3000);
    EXPECT_TRUE(weapon->IsAlive());
    // A negative rate does not shrink the sphere below nothing either.
    EXPECT_EQ(weapon->progress, 0.0f);
    // Killed and flushed so that the next rate starts without this weapon in the world.
    weapon->Kill();
    Flush();
  }
}

TEST_F(WeaponMainTest, TheKilledVictimHookRunsOncePerKill) {
  CountingMonster* dies = AddMonster("crab1", Vector3(0.2f, 0.0f, 0.0f), 1);
  CountingMonster* survives = AddMonster("crab2", Vector3(-0.2f, 0.0f, 0.0f), 3);
  // Already without health: its hit kills nothing new.
  CountingMonster* dead = AddMonster("crab3", Vector3(0.0f, 0.0f, 0.2f), 0);
  auto* weapon = AddWeapon<CountingWeapon>(1.0f, 1.0f);
  weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
  Run(weapon, 100);
  // One damage takes the first monster from 1 to 0, which is the only kill. The second goes from 3
  // to 2, and the third is hit at 0 but had no health to lose.
  EXPECT_EQ(weapon->killed, (std::vector<Critter*>{dies->GetCritter()}));
  EXPECT_EQ(survives->GetCritter()->health, 2);
  EXPECT_EQ(dead->hits.size(), 1u);
}

TEST_F(WeaponMainTest, StoppingTheFiringTellsTheOwnerWhenAsked) {
  struct Listener final : TorvaScript {
    using TorvaScript::TorvaScript;
    void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
      heard.push_back(std::to_string(number) + " " + std::to_string(argument.AsInt()));
    }
    std::vector<std::string> heard;
  };
  auto* ownerNode = Add(new TorvaSceneNode(0), "blender", Vector3());
  auto* listener = new Listener(ownerNode);
  ownerNode->AttachScript(listener);
  WeaponMain* weapon = AddWeapon(0.0f, 0.0f);
  weapon->owner = ownerNode;
  // Not firing: nothing to stop.
  weapon->HandleMessage(nullptr, CarriedObjectMain::kMessageStopBreaking, 0);
  // Even with the notice asked for, a weapon that is not firing has nothing to report, so the list
  // stays empty after both stops.
  weapon->notifyOwner = true;
  weapon->HandleMessage(nullptr, CarriedObjectMain::kMessageStopBreaking, 0);
  EXPECT_TRUE(listener->heard.empty());
  weapon->HandleMessage(nullptr, WeaponMain::kMessageFire, 0);
  // Put in by hand at a distance of 9, so the list has something to lose without any frame being
  // run.
  weapon->hitList.push_back(AddMonster("crab1", Vector3(9.0f, 0.0f, 0.0f), 1)->GetCritter());
  weapon->HandleMessage(nullptr, CarriedObjectMain::kMessageStopBreaking, 0);
  // A single entry, which comes from the one stop made while firing.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"23 1"}));
  EXPECT_TRUE(weapon->hitList.empty());
  EXPECT_NE(weapon->state, WeaponMain::kStateFiring);
}

TEST_F(WeaponMainTest, TheWeaponNodeShowsNoGlowAndIsNeverOfferedAsAPickUp) {
  WeaponMain* weapon = AddWeapon(1.0f, 1.0f);
  auto* object = static_cast<Weapon*>(weapon->GetNode());
  EXPECT_FALSE(object->IsDrawModeEnabled());
  // Lying on the ground is granted here, so the refusal below must come from the weapon itself.
  object->onGround = true;
  EXPECT_FALSE(object->IsResting());
}

}  // namespace
