// The hero's whammy cast: the prop's events, the death area firing skulls at the held
// monsters, the skulls' flight and what the cast gives back when it ends.

#include "player/TaddoWhammy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WhammyTestSupport.h"
#include "objects/GameCam.h"
#include "scene/ScriptRef.h"

namespace {

using whammy_test::LoggingMonster;
using whammy_test::WhammyFixture;

// Tests that call Cast() with no name run on the clip set up here, and their times follow from it:
// past 0.1 s the death area has come, past 1 s the cast is over. Tests needing another reaction,
// or a failing cast, add their own assets and pass a name.
class WhammyCast : public WhammyFixture {
 protected:
  // The cast clip: the death area comes at 0.1 s with the frozen result; it ends at 1 s.
  void SetUp() override {
    WhammyFixture::SetUp();
    AddClip("spell_attack001", 1.0f, {{"monster_react_frozen", 0.1f}});
  }

  // Gives null when there is no cast, when its prop node is gone or when some other script is on
  // top of the prop, so callers assert on the result before using it.
  WhammyPropMain* Prop(TaddoWhammyMain* cast) const {
    TorvaSceneNode* prop = cast != nullptr ? cast->propNode.Get() : nullptr;
    return prop != nullptr ? dynamic_cast<WhammyPropMain*>(prop->GetScript()) : nullptr;
  }

  // The hero is himself again: his main script on top with control, the lens back.
  void ExpectHeroRestored() {
    // Compared by pointer: the very script he had before must be back, not a fresh one of the same
    // class.
    EXPECT_EQ(hero->GetScript(), main);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_FLOAT_EQ(camera->fieldOfViewTarget, whammy_test::kFov);
  }

  // A skull made as the prop makes one, aimed at the critter, launched now.
  WhammyProjectileMain* LaunchSkull(const std::string& target, const std::string& result) {
    Critter* skull = manager.SpawnCritter("whammyProjectile", "whammyProjectile", "whammyProjectile", ModelHandle(),
                                          Vector3(), Quaternion(), 0);
    auto* flight = skull != nullptr ? dynamic_cast<WhammyProjectileMain*>(skull->GetScript()) : nullptr;
    EXPECT_NE(flight, nullptr);
    // EXPECT_NE records the failure but carries on, and the ASSERT macros can't be used in a
    // function that returns a value, so the null has to be handed back by hand.
    if (flight == nullptr) return nullptr;
    TorvaScript::Deliver(*flight, nullptr, WhammyProjectileMain::kMessageTarget, target.c_str());
    TorvaScript::Deliver(*flight, nullptr, WhammyProjectileMain::kMessageResult, result.c_str());
    // Calling the timer directly launches the skull without running frames. Target and result are
    // delivered first, so both are in place when the flight starts.
    flight->OnTimer(0);
    return flight;
  }
};

TEST_F(WhammyCast, TheCastWidensTheLensHoldsEveryMonsterAndTakesControl) {
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  TaddoWhammyMain* cast = Cast();
  ASSERT_NE(cast, nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  // The target of the lens is checked rather than its present value, so no frames have to run
  // first.
  EXPECT_FLOAT_EQ(camera->fieldOfViewTarget, whammy_test::kFov * 1.2f);
  EXPECT_EQ(TopClass(crab->GetNode()), "waitforwhammymain");
  // The prop hangs under the hero, playing the cast with the extra flag.
  WhammyPropMain* prop = Prop(cast);
  ASSERT_NE(prop, nullptr);
  auto* propNode = dynamic_cast<GatorNode*>(prop->GetNode());
  ASSERT_NE(propNode, nullptr);
  EXPECT_EQ(propNode->GetParent(), hero);
  ASSERT_TRUE(propNode->GetAnimation());
  // Masked so that other flags on the animation don't matter.
  EXPECT_EQ(propNode->GetAnimation()->GetFlags() & 0x100u, 0x100u);
  EXPECT_EQ(GetWhammyResultTable().size(), 14u);
}

TEST_F(WhammyCast, EveryMonsterInTheAreaGetsASkullAndAtMostThreeSound) {
  struct Case {
    int monsters;
    int sounds;
  };
  // Three monsters reach the sound limit exactly, five go past it. The count of live sounds is
  // shared by all skulls, so the first case has to bring it back to 0 before the second starts.
  for (const Case c : {Case{3, 3}, Case{5, 3}}) {
    SCOPED_TRACE(c.monsters);
    std::vector<LoggingMonster*> monsters;
    for (int i = 0; i < c.monsters; ++i) {
      // 1.2566 is a fifth of a full turn in radians, so five monsters stand evenly on a circle of
      // radius 1, well within the death radius of 3. Three of them stand at 0, 72 and 144 degrees.
      const float angle = 1.2566f * static_cast<float>(i);
      monsters.push_back(AddMonster("crab" + std::to_string(i), Vector3(std::cos(angle), 0.0f, std::sin(angle))));
    }
    whammy_test::g_deathRadius = 3.0f;
    Cast();
    Run(0.3f);
    EXPECT_EQ(Skulls().size(), static_cast<size_t>(c.monsters));
    for (LoggingMonster* monster : monsters) EXPECT_EQ(TopClass(monster->GetNode()), "waitforwhammyprojectilemain");
    // Launched after their delay; the fourth and fifth fly silent.
    Run(0.4f);
    EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), c.sounds);
    // Long enough for both the end of the clip at 1 s and the flights of the skulls.
    Run(4.0f);
    EXPECT_TRUE(Skulls().empty());
    EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 0);
    for (LoggingMonster* monster : monsters) {
      EXPECT_EQ(TopClass(monster->GetNode()), "whammyresultfrozenmain");
      // The next case uses the names crab0 to crab2 again, so these monsters must be gone by then.
      monster->GetNode()->Destroy();
    }
    ExpectHeroRestored();
    Flush();
  }
}

TEST_F(WhammyCast, AMonsterTheAreaMissesResumesWhenTheCastEnds) {
  LoggingMonster* far = AddMonster("far", Vector3(10.0f, 0.0f, 0.0f));
  whammy_test::g_deathRadius = 2.0f;
  Cast();
  // At 0.5 s the area has come and missed, but the clip still runs: a miss alone doesn't free the
  // monster.
  Run(0.5f);
  EXPECT_EQ(TopClass(far->GetNode()), "waitforwhammymain");
  EXPECT_TRUE(Skulls().empty());
  Run(0.7f);
  EXPECT_EQ(far->GetNode()->GetScript(), far);
  // Being held and let go reaches the monster's own script as two messages, 9 at the hold and 10
  // from the cast at its end.
  EXPECT_EQ(far->log, (std::vector<std::string>{"9 from -", "10 from taddowhammymain"}));
  ExpectHeroRestored();
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

TEST_F(WhammyCast, AMonsterHeldByTwoCastsResumesOnlyWhenBothEnd) {
  LoggingMonster* crab = AddMonster("crab", Vector3(10.0f, 0.0f, 0.0f));
  // Attached directly, one on top of the other, so that both casts are on the hero at once. Each
  // is read from the top of the stack right after it is attached.
  hero->AttachScriptByName("TaddoWhammyMain");
  TorvaScript* first = hero->GetScript();
  hero->AttachScriptByName("TaddoWhammyMain");
  TorvaScript* second = hero->GetScript();
  ASSERT_NE(first, second);
  // The newer cast ends first. The older one still holds the monster, so its own script must not
  // come back yet.
  TorvaScript::Deliver(*second, nullptr, TaddoWhammyMain::kMessageEnd, 0);
  EXPECT_EQ(TopClass(crab->GetNode()), "waitforwhammymain");
  TorvaScript::Deliver(*first, nullptr, TaddoWhammyMain::kMessageEnd, 0);
  EXPECT_EQ(crab->GetNode()->GetScript(), crab);
  ExpectHeroRestored();
}

TEST_F(WhammyCast, ABadNameOrAMissingAssetEndsTheCastAtOnce) {
  // Each of these has half of what a cast needs: noclip has a model without a clip, nomodel a clip
  // without a model.
  AddModel("noclip_base");
  AddClip("nomodel_attack001", 1.0f);
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  // "spell" fails although spell_attack001 exists, because the name lacks the leading "whammy"
  // that is dropped to get the asset names.
  for (const char* name : {"spell", "whammymissing", "whammynoclip", "whammynomodel", ""}) {
    SCOPED_TRACE(name);
    crab->log.clear();
    Cast(name);
    ExpectHeroRestored();
    EXPECT_EQ(crab->GetNode()->GetScript(), crab);
    // Even a cast that fails at once holds the monsters and lets them go again, so both messages
    // arrive. The log is cleared for each name because the same crab serves them all.
    EXPECT_EQ(crab->log, (std::vector<std::string>{"9 from -", "10 from taddowhammymain"}));
    EXPECT_EQ(manager.FindCritter("noclip"), nullptr);
    EXPECT_EQ(manager.FindCritter("nomodel"), nullptr);
    Flush();
  }
}

TEST_F(WhammyCast, ThePropsEndKillsItsOwnCastNotTheScriptOnTop) {
  TaddoWhammyMain* cast = Cast();
  // The cast is gone by the time it is checked, so it is watched through a ScriptRef, which then
  // gives null, and not through the raw pointer.
  const ScriptRef castRef(cast);
  auto* over = new TorvaScript(hero);
  hero->AttachScript(over);
  const ScriptRef overRef(over);
  Run(1.2f);
  EXPECT_EQ(castRef.Get(), nullptr);
  EXPECT_EQ(overRef.Get(), over);
  EXPECT_EQ(hero->GetScript(), over);
  // ExpectHeroRestored can't be used here, as it wants the main script on top; control and lens
  // are checked by themselves.
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FLOAT_EQ(camera->fieldOfViewTarget, whammy_test::kFov);
}

TEST_F(WhammyCast, ResultsWithNoScriptLetTheMonsterFightOn) {
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  AddModel("dazzle_base");
  // A reaction that is known but brings no result script, unlike the frozen one.
  AddClip("dazzle_attack001", 1.0f, {{"monster_react_blindness", 0.1f}});
  whammy_test::g_deathRadius = 3.0f;
  Cast("whammydazzle");
  Run(4.0f);
  EXPECT_EQ(crab->GetNode()->GetScript(), crab);
  EXPECT_FALSE(static_cast<Critter*>(crab->GetNode())->IsDrawModeEnabled());
  // The release comes from the skull's script on arrival, not from the cast's.
  EXPECT_EQ(crab->log.back(), "10 from whammyprojectilemain");
  EXPECT_FALSE(static_cast<Critter*>(crab->GetNode())->killDone);
}

TEST_F(WhammyCast, AnUnknownReactionMakesNoDeathArea) {
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  AddModel("odd_base");
  // Differs from the known "monster_react_frozen" by its capital F alone: reactions are matched by
  // case.
  AddClip("odd_attack001", 1.0f, {{"monster_react_Frozen", 0.1f}});
  whammy_test::g_deathRadius = 3.0f;
  Cast("whammyodd");
  Run(0.5f);
  EXPECT_TRUE(Skulls().empty());
  // With no area there is no skull to take over, so the crab stays held while the cast runs.
  EXPECT_EQ(TopClass(crab->GetNode()), "waitforwhammymain");
}

TEST_F(WhammyCast, ASkullWhoseMonsterGoesStartsNothingAndGivesItsSoundBack) {
  LoggingMonster* crab = AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  whammy_test::g_deathRadius = 3.0f;
  Cast();
  // By 0.7 s the skull has launched and counts as a live sound, but has not arrived.
  Run(0.7f);
  ASSERT_EQ(Skulls().size(), 1u);
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 1);
  crab->GetNode()->Destroy();
  Run(0.1f);
  EXPECT_TRUE(Skulls().empty());
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 0);
}

TEST_F(WhammyCast, ASkullLaunchedWhereItsMonsterStandsArrivesAtOnce) {
  LoggingMonster* crab = AddMonster("crab", Vector3());
  // Equal heights leave the skull no distance to cover, which makes the duration 0.
  static_cast<Critter*>(crab->GetNode())->SetHeight(hero->GetHeight());
  crab->GetNode()->AttachScriptByName("WaitForWhammyProjectileMain");
  WhammyProjectileMain* flight = LaunchSkull("crab", "whammyresultfrozenmain");
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->duration, 0.0f);
  // A frame that takes no time.
  clock.step = 0.0f;
  // With a duration of 0 and a step of 0, time over duration would be 0/0, which is not a number
  // and would spoil the position; hence the finite check below.
  flight->Update();
  EXPECT_FALSE(flight->IsAlive());
  EXPECT_EQ(TopClass(crab->GetNode()), "whammyresultfrozenmain");
  const Vector3 at = flight->GetNode()->GetWorldPosition();
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
}

TEST_F(WhammyCast, SkullSoundsComeBackHoweverTheSkullGoesAndALoadStartsAgain) {
  AddMonster("crab", Vector3(1.0f, 0.0f, 0.0f));
  WhammyProjectileMain* flight = LaunchSkull("crab", "whammyresultfrozenmain");
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 1);
  // Gone with its level.
  flight->GetNode()->Destroy();
  Flush();
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 0);

  // Three of the last level still flying when the next loads leave its skulls their sound.
  std::vector<WhammyProjectileMain*> old;
  for (int i = 0; i < 3; ++i) old.push_back(LaunchSkull("crab", "whammyresultfrozenmain"));
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 3);
  WhammyProjectileMain::ResetLiveSounds();
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 0);
  LaunchSkull("crab", "whammyresultfrozenmain");
  // These three were counted before the reset, so their end must not lower the new count: it stays
  // at the 1 of the newest skull instead of falling to -2.
  for (WhammyProjectileMain* skull : old) skull->GetNode()->Destroy();
  Flush();
  EXPECT_EQ(WhammyProjectileMain::GetLiveSounds(), 1);
}

TEST(WhammyClipVariant, TwoXsAndADigitBecomeANumberedVariant) {
  struct Case {
    const char* name;
    uint32_t draw;
    const char* played;
  };
  // The digit is the number of variants, and the one played is the draw modulo that number, plus
  // one, in three digits. For "taddo_zapxx3" and a draw of 5: 5 % 3 = 2, so 003. Either case of x
  // will do. A digit of 0, a single x or a missing digit leaves the name as it is.
  const Case cases[] = {
      {"taddo_zapxx1", 0, "taddo_zap001"}, {"taddo_zapxx1", 7, "taddo_zap001"},
      {"taddo_zapxx3", 0, "taddo_zap001"}, {"taddo_zapxx3", 1, "taddo_zap002"},
      {"taddo_zapxx3", 5, "taddo_zap003"}, {"taddo_zapXx2", 3, "taddo_zap002"},
      {"taddo_zapx3", 1, "taddo_zapx3"},   {"taddo_zapxx0", 1, "taddo_zapxx0"},
      {"taddo_zapax3", 1, "taddo_zapax3"}, {"xx", 1, "xx"},
      {"xx9", 17, "009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhammyPropMain::PickClipVariant(c.name, c.draw), c.played);
  }
}

TEST_F(WhammyCast, PropEventsPlayTheHerosClipAndModelAndGiveHisModelBack) {
  const AssetHandle<AnimationClip> zap = AddClip("taddo_zap001", 2.0f);
  const ModelHandle own = AddModel("taddo_own");
  const ModelHandle caster = AddModel("taddo_caster");
  // Set before the cast, so that this is the model he must get back at its end.
  hero->SetModel(own);
  TaddoWhammyMain* cast = Cast();
  WhammyPropMain* prop = Prop(cast);
  ASSERT_NE(prop, nullptr);
  // "xx1" allows a single variant, so whatever is drawn the clip is taddo_zap001.
  prop->OnAnimationEvent("taddo_anim_taddo_zapxx1", 1.0f, 0.0f, 0);
  ASSERT_TRUE(hero->GetAnimation());
  EXPECT_EQ(hero->GetAnimation()->GetClip(), zap);
  prop->OnAnimationEvent("taddo_model_taddo_caster", 1.0f, 0.0f, 0);
  // No such model was added, so this event must leave the caster model from the one before in
  // place.
  prop->OnAnimationEvent("taddo_model_nothing", 1.0f, 0.0f, 0);
  // A new model is taken at the node's next update.
  Frame();
  EXPECT_EQ(hero->GetModel(), caster);
  Run(1.2f);
  EXPECT_EQ(hero->GetModel(), own);
}

TEST_F(WhammyCast, AConstantShakeIsReplacedByAFadingOneAndStoppedAtTheEnd) {
  WhammyPropMain* prop = Prop(Cast());
  ASSERT_NE(prop, nullptr);
  // A negative value starts a shake that lasts until it is replaced or the cast ends. The prop
  // keeps its amount and the camera's name so that it can stop it later.
  prop->OnAnimationEvent("screenshake", -2.0f, 0.0f, 0);
  EXPECT_EQ(camera->shakeMagnitude, -2.0f);
  EXPECT_EQ(prop->shakeCamera, "taddocam");
  // A positive value gives a shake of limited length, here 2.0 over 1.0 s. The prop then forgets
  // the constant one, as nothing is left to stop.
  prop->OnAnimationEvent("screenshake", 1.0f, 0.0f, 0);
  EXPECT_EQ(camera->shakeMagnitude, 2.0f);
  EXPECT_EQ(camera->shakeDuration, 1.0f);
  EXPECT_EQ(prop->shakeAmount, 0.0f);
  EXPECT_EQ(prop->shakeCamera, "");

  prop->OnAnimationEvent("screenshake", -3.0f, 0.0f, 0);
  EXPECT_EQ(camera->shakeMagnitude, -3.0f);
  Run(1.2f);
  EXPECT_EQ(camera->shakeMagnitude, 0.0f);
}

TEST_F(WhammyCast, AShakeWithNoCurrentCameraDoesNothing) {
  WhammyPropMain* prop = Prop(Cast());
  ASSERT_NE(prop, nullptr);
  // The prop is fetched while the camera still exists; the fixture's pointer is cleared along with
  // the list so that nothing uses the removed camera.
  cameras->Clear();
  camera = nullptr;
  Flush();
  prop->OnAnimationEvent("screenshake", -2.0f, 0.0f, 0);
  EXPECT_EQ(prop->shakeAmount, 0.0f);
  EXPECT_EQ(prop->shakeCamera, "");
}

TEST_F(WhammyCast, AWaitingMonsterIsPushedAwayFromTheHeroOnlyWhenAllowed) {
  LoggingMonster* crab = AddMonster("crab", Vector3(0.0f, 0.0f, 1.0f));
  LoggingMonster* rooted = AddMonster("rooted", Vector3(0.0f, 0.0f, -1.0f));
  static_cast<Critter*>(rooted->GetNode())->whammyKnockbackAllowed = false;
  // Attached by hand, without a cast, so the push can come from nothing but the waiting script.
  crab->GetNode()->AttachScriptByName("WaitForWhammyProjectileMain");
  rooted->GetNode()->AttachScriptByName("WaitForWhammyProjectileMain");
  EXPECT_TRUE(static_cast<Critter*>(crab->GetNode())->IsDrawModeEnabled());
  Run(0.5f);
  // The crab stands straight along z from the hero, so the push moves it from 1.0 further out on z
  // and leaves x at exactly 0.
  EXPECT_GT(crab->GetNode()->GetWorldPosition().z, 1.1f);
  EXPECT_EQ(crab->GetNode()->GetWorldPosition().x, 0.0f);
  EXPECT_EQ(rooted->GetNode()->GetWorldPosition().z, -1.0f);
}

}  // namespace
