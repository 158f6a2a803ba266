// The gas-pump brothers and the thrown wrench, each pump driven alone: blows and bumps are
// sent by hand and the hero is placed by hand, so each test covers one behaviour of the
// pumps by themselves.

#include "levels/frenchquarter/mainstreet/GasPumpMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"

namespace {

using mainstreet_test::MainstreetFixture;

class GasPumpMainTest : public MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    reggie = Make<ReggieMain>("Reggie");
    primo = Make<PrimoMain>("Primo", Vector3(2.0f, 0.0f, 0.0f));
    // Far beyond the taunt distance unless a test brings him in.
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(100.0f, 0.0f, 0.0f));
  }

  std::vector<Critter*> Wrenches() {
    std::vector<Critter*> all;
    std::vector<Critter*> wrenches;
    manager.CollectCrittersByPrefix(all, "", 0);
    for (Critter* critter : all) {
      if (dynamic_cast<WrenchMain*>(critter->GetScript()) != nullptr) wrenches.push_back(critter);
    }
    return wrenches;
  }

  ReggieMain* reggie = nullptr;
  PrimoMain* primo = nullptr;
};

TEST_F(GasPumpMainTest, PrimoFlinchesAndIdlesReggieFlinchesAndThrows) {
  const HitInfo blow{"taddo", "punch", 1.0f, 1};
  primo->HandleMessage(nullptr, GasPumpMain::kMessageHit, &blow);  // sent by hand: the flinch alone
  reggie->HandleMessage(nullptr, GasPumpMain::kMessageHit, &blow);  // sent by hand: the flinch alone
  EXPECT_EQ(primo->state, GasPumpMain::kStateFlinch);
  EXPECT_EQ(reggie->state, GasPumpMain::kStateFlinch);
  EXPECT_EQ(ClipOf(primo->GetNode()), "primo_damage");
  EXPECT_EQ(ClipOf(reggie->GetNode()), "reggie_damage");
  // Blows cost no health.
  EXPECT_EQ(reggie->GetCritter()->health, 0);
  ASSERT_TRUE(RunUntil([&] { return primo->state != GasPumpMain::kStateFlinch; }, 2.0f, {reggie, primo}));
  EXPECT_EQ(primo->state, GasPumpMain::kStateIdle);
  EXPECT_EQ(reggie->state, GasPumpMain::kStateAttack);
  EXPECT_EQ(ClipOf(reggie->GetNode()), "reggie_throw");
  EXPECT_TRUE(Wrenches().empty());
  Run(GasPumpMain::kThrowDelay + 0.05f, {reggie, primo});
  ASSERT_EQ(Wrenches().size(), 1u);
  // Thrown from the pump 1.5 towards the hero.
  const Vector3 at = Wrenches().front()->GetWorldPosition();
  EXPECT_NEAR(at.x, GasPumpMain::kWrenchLead, 1e-3f);
  ASSERT_TRUE(RunUntil([&] { return reggie->state == GasPumpMain::kStateIdle; }, 2.0f, {reggie, primo}));
  // Out of range nothing comes after the answer to the blow.
  Run(3.0f, {reggie, primo});
  EXPECT_EQ(Wrenches().size(), 1u);
  EXPECT_EQ(primo->state, GasPumpMain::kStateIdle);
}

TEST_F(GasPumpMainTest, HitHintsComeTwiceOverTheGameAndNeverWithinASecond) {
  const HitInfo blow{"taddo", "punch", 1.0f, 1};
  struct Case {
    float wait;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {5.0f, {"taddo_q_ms_04"}}, {0.5f, {}}, {0.6f, {"taddo_q_ms_05"}}, {5.0f, {}}, {5.0f, {}}};
  for (const Case& c : cases) {
    Run(c.wait, {});
    voice.lines.clear();
    reggie->HandleMessage(nullptr, GasPumpMain::kMessageHit, &blow);  // sent by hand: the hint alone
    EXPECT_EQ(voice.lines, c.lines) << clock.time;
  }
  // The count is Reggie's to save: a reloaded game stays quiet.
  const std::string saved = reggie->SaveVariables();
  EXPECT_NE(saved.find("\t\thintcount = 2;\n"), std::string::npos) << saved;
  GasPumpHintCount = 0;
  const std::unique_ptr<TextData> block = TextData::CreateFromText("[reggie] {" + saved + "}", "zone.tdf");
  ASSERT_NE(block, nullptr);
  reggie->LoadVariables(*block->GetChildren().front());
  EXPECT_EQ(GasPumpHintCount, 2);
  const std::unique_ptr<TextData> empty = TextData::CreateFromText("[reggie] { health = 3; }", "zone.tdf");
  reggie->LoadVariables(*empty->GetChildren().front());
  EXPECT_EQ(GasPumpHintCount, 0);
}

TEST_F(GasPumpMainTest, TheFirstThreeWrenchHitsAreCommentedOn) {
  for (int i = 0; i < 5; ++i) reggie->HandleMessage(nullptr, GasPumpMain::kMessageWrenchHit, 0);  // sent by hand
  EXPECT_EQ(voice.lines, (std::vector<std::string>{"taddo_q_ms_07", "taddo_q_ms_08", "taddo_q_ms_09"}));
  EXPECT_EQ(reggie->wrenchHits, 5);
}

TEST_F(GasPumpMainTest, InRangeReggieThrowsAgainAndAgainButNotAtADeadHero) {
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 4.0f));  // placed by hand: the range test alone
  Run(6.0f, {reggie, primo});
  EXPECT_TRUE(reggie->inRange);
  EXPECT_GE(Wrenches().size(), 2u);
  // Primo is told but never arms an attack.
  EXPECT_EQ(primo->state, GasPumpMain::kStateIdle);
  EXPECT_FALSE(primo->inRange);

  for (Critter* wrench : Wrenches()) wrench->Destroy();
  Frame({});
  hero->health = 0;
  deliveries.clear();
  Run(0.5f, {reggie, primo});
  EXPECT_FALSE(reggie->inRange);
  // Told every frame; the throw under way, if any, is the last.
  EXPECT_GE(CountDeliveries(reggie, GasPumpMain::kMessageOutOfRange), 14u);
  Run(3.0f, {reggie, primo});
  const size_t thrown = Wrenches().size();
  Run(5.0f, {reggie, primo});
  EXPECT_EQ(Wrenches().size(), thrown);
  EXPECT_EQ(reggie->state, GasPumpMain::kStateIdle);
}

TEST_F(GasPumpMainTest, TheFirstTauntComesAsSoonAsTheHeroStepsWithinTheTauntDistance) {
  // Away long enough for the taunt timer to run out: no taunt out there.
  Run(12.0f, {reggie, primo});
  EXPECT_TRUE(ui.subtitles.empty());
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 9.0f));  // placed by hand: the taunt distance alone
  Frame({reggie, primo});
  ASSERT_EQ(ui.subtitles.size(), 1u);
  EXPECT_EQ(ui.subtitles[0].first.rfind("reggie_q_ms_", 0), 0u) << ui.subtitles[0].first;
  EXPECT_GT(ui.subtitles[0].second, 0.0f);
  // The next waits 5 to 10 s.
  Run(4.9f, {reggie, primo});
  EXPECT_EQ(ui.subtitles.size(), 1u);
  Run(5.2f, {reggie, primo});
  EXPECT_EQ(ui.subtitles.size(), 2u);
  // Primo never taunts.
  for (const auto& subtitle : ui.subtitles) EXPECT_NE(subtitle.first.find("reggie"), std::string::npos);
}

TEST_F(GasPumpMainTest, TheSubtitleKeyIsTheSoundsFileNameWithoutFolderOrExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"game:\\sounds\\voice\\reggie_q_ms_03.wav", "reggie_q_ms_03"},
      {"game:/sounds/voice/reggie_q_ms_03.wav", "reggie_q_ms_03"},
      {"sounds\\mixed/reggie_q_ms_10.WAV", "reggie_q_ms_10"},
      {"reggie_q_ms_04", "reggie_q_ms_04"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(mainstreet::SubtitleKey(path), key) << path;
}

TEST_F(GasPumpMainTest, RunningIntoAPumpBouncesTheHeroOnceWhileHisHitTimerRuns) {
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 1.0f));  // placed by hand: the bump alone
  reggie->GetCritter()->SetTypeName("reggie");
  reggie->OnCollidedBy(0, hero, nullptr);
  EXPECT_NEAR(hero->velocity.x, 0.0f, 1e-5f);
  EXPECT_NEAR(hero->velocity.z, 2.0f, 1e-5f);
  EXPECT_NEAR(hero->velocity.y, 0.2f * reggie->GetCritter()->GetGravity(), 1e-5f);
  EXPECT_FLOAT_EQ(hero->hitTimer, GasPumpMain::kBumpTimer);
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0].source, "reggie");
  EXPECT_EQ(heroHits[0].attackKind, "bump");
  hero->velocity = Vector3();
  reggie->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(hero->velocity, Vector3());
}

TEST_F(GasPumpMainTest, AWrenchFliesAtTheHeroAndAtItsTargetStraightAtAFixedSpeed) {
  struct Case {
    Vector3 from;
    Vector3 heroVelocity;
    float lead;
    Vector3 expected;
  };
  const Case cases[] = {
      // 10 away: T = 1, covered in 2 s.
      {Vector3(0.0f, 0.0f, -10.0f), Vector3(), 0.7f, Vector3(0.0f, 0.0f, 5.0f)},
      // Leading a running hero by the lead times T.
      {Vector3(0.0f, 0.0f, -10.0f), Vector3(2.0f, 0.0f, 0.0f), 1.0f, Vector3(1.0f, 0.0f, 5.0f)},
      // At the target: no time to fly in, so straight down at the fixed speed.
      {Vector3(), Vector3(3.0f, 0.0f, 0.0f), 1.5f, Vector3(0.0f, -WrenchMain::kFallbackSpeed, 0.0f)},
  };
  for (const Case& c : cases) {
    const Vector3 v = WrenchMain::ComputeThrowVelocity(c.from, Vector3(), c.heroVelocity, c.lead, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
  }
  // Spawned right at his middle, as a pump beside him throws.
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 0.0f));  // placed by hand: the spawn alone
  Critter* wrench = manager.SpawnCritter("", "Wrench", "Wrench", ModelHandle(), Vector3(0.0f, 0.5f, 0.0f), Quaternion(), 0);
  ASSERT_NE(wrench, nullptr);
  ASSERT_NE(dynamic_cast<WrenchMain*>(wrench->GetScript()), nullptr);
  EXPECT_NEAR(std::sqrt(wrench->velocity.LengthSquared()), WrenchMain::kFallbackSpeed, 1e-4f);
  EXPECT_FLOAT_EQ(wrench->GetRadius(), 3.0f * hero->GetRadius());
}

TEST_F(GasPumpMainTest, AWrenchThatHitsTheHeroHurtsHimTellsReggieAndGoes) {
  Critter* wrench = manager.SpawnCritter("", "Wrench", "Wrench", ModelHandle(), Vector3(0.0f, 0.5f, -5.0f), Quaternion(), 0);
  ASSERT_NE(wrench, nullptr);
  auto* script = dynamic_cast<WrenchMain*>(wrench->GetScript());
  ASSERT_NE(script, nullptr);
  script->OnCollision(0, hero, nullptr);  // sent by hand: the wrench's hit alone
  ASSERT_EQ(heroHits.size(), 1u);
  EXPECT_EQ(heroHits[0].source, "reggie");
  EXPECT_EQ(heroHits[0].attackKind, "wrench");
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_q_ms_07"});
  EXPECT_FALSE(script->IsAlive());
  // Against a dead hero it only goes.
  Critter* second = manager.SpawnCritter("", "Wrench", "Wrench", ModelHandle(), Vector3(0.0f, 0.5f, -5.0f), Quaternion(), 0);
  hero->health = 0;
  auto* other = dynamic_cast<WrenchMain*>(second->GetScript());
  ASSERT_NE(other, nullptr);
  other->OnCollision(0, hero, nullptr);
  EXPECT_EQ(heroHits.size(), 1u);
  EXPECT_FALSE(other->IsAlive());
}

}  // namespace
