// The house of mirrors after and around the fight: the big mirror that breaks open, the
// generator switch behind it, and the regions that revive the mirror monsters.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HouseOMirrorsTestSupport.h"
#include "levels/carnival/houseomirrors/EvilTaddoMirrorMain.h"
#include "levels/carnival/houseomirrors/MirrorMonsterRegionMain.h"
#include "levels/carnival/houseomirrors/Switch_GeneratorMain.h"
#include "objects/ActivatorMain.h"

namespace {

using hom_test::Delivery;
using hom_test::Log;
using switch_test::RecordingTarget;

// Follows the rewards of the fight through their real scripts. The mirror keeps a hidden broken
// double and swaps places with it on opening; the clip plays on the double, and its end completes
// the mirror's own state. The generator switch chains a pull, a camera view, a celebration and a
// level change, each waiting for the one before. A monster region first finds its critter, then
// acts on entries and resets. Time passes only inside Run, which needs to be given the scripts it
// should step.
class HouseOMirrorsRewardTest : public hom_test::HouseOMirrorsFixture {
 protected:
  // The mirror as the zone load makes it: placed first, then scripted.
  EvilTaddoMirrorMain* MakeMirror(const std::string& name) {
    // Built by hand because the mirror needs its place and rotation before its script exists: the
    // double takes both from it, and a later move would leave the double behind.
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetPosition(Vector3(2.0f, 0.5f, -7.0f));
    // Half the angle has sine and cosine 0.7071, which is a quarter turn about y. An unrotated
    // mirror could not show whether the rotation is copied.
    critter->SetRotation(Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(name, critter);
    auto* script = new EvilTaddoMirrorMain(critter);
    critter->AttachScript(script);
    return script;
  }

  template <class Script>
  Script* MakeRegionScript(const std::string& name) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName(name);
    Scene().AddNode(node, 0);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // Frames over the mirror and its broken double.
  void RunMirror(float seconds, EvilTaddoMirrorMain* mirror) {
    // The clip runs on the double, so its script has to be stepped along with the mirror's for the
    // end of the clip to be noticed. A mirror without a double is stepped alone.
    std::vector<TorvaScript*> scripts{mirror};
    if (Critter* broken = mirror->GetBrokenMirror()) scripts.push_back(broken->GetScript());
    Run(seconds, scripts);
  }
};

// The double is named after the mirror with Broken added and is registered with the manager like
// any other critter. It starts hidden and knows the mirror as its owner.
TEST_F(HouseOMirrorsRewardTest, TheMirrorMakesItsBrokenDoubleHiddenInPlaceAndOwned) {
  EvilTaddoMirrorMain* mirror = MakeMirror("evilTaddoMirror");
  Critter* broken = mirror->GetBrokenMirror();
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(manager.FindCritter("evilTaddoMirrorBroken"), broken);
  EXPECT_EQ(broken->GetTypeName(), "evilTaddoMirrorBroken");
  EXPECT_TRUE(Hidden(broken));
  EXPECT_FALSE(Hidden(mirror->GetNode()));
  EXPECT_EQ(broken->GetWorldPosition().x, 2.0f);
  EXPECT_EQ(broken->GetWorldPosition().z, -7.0f);
  EXPECT_NEAR(broken->GetWorldRotation().y, 0.7071068f, 1e-5f);
  auto* brokenScript = dynamic_cast<EvilTaddoMirrorBrokenMain*>(broken->GetScript());
  ASSERT_NE(brokenScript, nullptr);
  EXPECT_EQ(brokenScript->GetOwner(), mirror);
  EXPECT_EQ(mirror->openCamera, "camera_revealSwitch");
  ASSERT_TRUE(mirror->openClip);

  // Only message 7 changes the owner.
  auto* stranger = Make<RecordingTarget>("stranger");
  // The stranger sends these so that a wrongly accepted message would replace the owner with a
  // script other than the mirror.
  for (int32_t number : {0, 6, 8, 20, 21, 22}) brokenScript->HandleMessage(stranger, number, 0);
  EXPECT_EQ(brokenScript->GetOwner(), mirror);

  // Killing the mirror takes its double with it.
  mirror->Kill();
  // Death shows at once, but the manager forgets the name only after the pending scene deletes are
  // flushed.
  EXPECT_FALSE(broken->IsAlive());
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(manager.FindCritter("evilTaddoMirrorBroken"), nullptr);
}

// The two nodes swap visibility as soon as the opening starts, while the mirror's state stays at
// opening until the double's clip is over.
TEST_F(HouseOMirrorsRewardTest, OpeningBreaksTheMirrorOnItsCameraAndTheClipsEndFinishesIt) {
  EvilTaddoMirrorMain* mirror = MakeMirror("evilTaddoMirror");
  Critter* broken = mirror->GetBrokenMirror();
  ASSERT_NE(broken, nullptr);
  mirror->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(Hidden(mirror->GetNode()));
  EXPECT_FALSE(Hidden(broken));
  // The mirror's own camera name has a capital S; CurrentCamera returns lower case, hence the
  // spelling here.
  EXPECT_EQ(CurrentCamera(), "camera_revealswitch");
  EXPECT_FALSE(hero->controlEnabled);
  AnimationInstance* pose = Pose(broken);
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->GetClip(), mirror->openClip);

  // The first run ends at 1.3 of 1.5 seconds, still opening; the next 0.4 brings it to 1.7 and
  // past the end.
  RunMirror(hom_test::kMirrorClipSeconds - 0.2f, mirror);
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateOpening);
  RunMirror(0.4f, mirror);
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // The pose is fetched again because finishing may have replaced the animation instance.
  pose = Pose(broken);
  ASSERT_NE(pose, nullptr);
  EXPECT_FLOAT_EQ(pose->GetTime(), hom_test::kMirrorClipSeconds);
  // Rate 0 at the clip's full length freezes the last frame, so the mirror stays broken instead of
  // looping or snapping back.
  EXPECT_EQ(pose->GetRate(), 0.0f);
  const std::string saved = mirror->SaveVariables();
  EXPECT_NE(saved.find("state = 1;"), std::string::npos) << saved;

  // Closing puts the whole mirror back at once.
  mirror->SetState(BasicDoorMain::kStateClosing);
  // No time is run here: the closing request ends in the closed state within the call.
  EXPECT_EQ(mirror->state, BasicDoorMain::kStateClosed);
  EXPECT_FALSE(Hidden(mirror->GetNode()));
  EXPECT_TRUE(Hidden(broken));
  mirror->Kill();
}

// Loading state 1 must give the finished look without replaying the event. A state of 0, no state,
// or the unknown value 7 leaves the mirror whole.
TEST_F(HouseOMirrorsRewardTest, AMirrorLoadedOpenShowsTheBrokenPoseWithoutCameraOrControlChange) {
  const struct {
    const char* saved;
    bool open;
  } cases[] = {{"state = 1;", true}, {"state = 0;", false}, {"", false}, {"state = 7;", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    voices.log.clear();
    EvilTaddoMirrorMain* mirror = MakeMirror("evilTaddoMirror");
    Critter* broken = mirror->GetBrokenMirror();
    ASSERT_NE(broken, nullptr);
    mirror->LoadVariables(*TextData::CreateFromText(c.saved, "saved"));
    EXPECT_EQ(Hidden(mirror->GetNode()), c.open);
    EXPECT_EQ(Hidden(broken), !c.open);
    if (c.open) {
      AnimationInstance* pose = Pose(broken);
      ASSERT_NE(pose, nullptr);
      EXPECT_EQ(pose->GetClip(), mirror->openClip);
      // The pose stands at the end of the clip at once, without 1.5 seconds of playing.
      EXPECT_FLOAT_EQ(pose->GetTime(), hom_test::kMirrorClipSeconds);
      EXPECT_EQ(pose->GetRate(), 0.0f);
      // It stays so: no clip end reaches the mirror.
      RunMirror(hom_test::kMirrorClipSeconds + 0.5f, mirror);
      // Running 2.0 seconds, longer than the clip, would show a finish that was still pending.
      EXPECT_EQ(mirror->state, BasicDoorMain::kStateOpen);
    }
    EXPECT_EQ(CurrentCamera(), "taddocam");
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(voices.log.empty());
    // Takes the double along, so the next case can make a new pair under the same names.
    mirror->Kill();
  }
}

// The level hears that the house is solved at the moment of the pull, before the generator has
// started. The rest is a timed chain: clip, generator view, celebration, level change.
TEST_F(HouseOMirrorsRewardTest, TheGeneratorSwitchSolvesTheHouseShowsTheGeneratorAndSendsTheHeroToTheRides) {
  auto* generator = Make<RecordingTarget>("generator");
  auto* lever = Make<Switch_GeneratorMain>("switch_generator");
  EXPECT_TRUE(lever->singleUse);
  EXPECT_EQ(lever->downClipName, "SwitchCarnival_down");
  ASSERT_TRUE(lever->downClip);
  auto* pad = Make<ActivatorMain>("activator_switchGenerator");
  lever->LoadVariables(*TextData::CreateFromText("Target = generator;", "data"));
  // The zone-loaded message and then the pad's link bring the switch to the state it has in a
  // running zone. The messages this causes are cleared before the pull.
  lever->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  delivered.clear();

  lever->Activate();
  const std::vector<Delivery> toLevel = DeliveriesTo(levelScript);
  ASSERT_EQ(toLevel.size(), 1u);
  EXPECT_EQ(toLevel[0].number, Switch_GeneratorMain::kLevelHouseSolved);
  EXPECT_EQ(toLevel[0].sender, lever);
  EXPECT_EQ(lever->state, SwitchMain::kStateGoingDown);
  // The generator's camera must wait for the clip's end, so that the pull itself is seen.
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // The pull's end: the generator's camera and its start.
  Run(switch_test::kClipSeconds + 0.1f, {lever});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  EXPECT_EQ(CurrentCamera(), "camera_generator");
  const std::vector<int32_t> toGenerator = NumbersTo(generator);
  EXPECT_EQ(std::count(toGenerator.begin(), toGenerator.end(), Switch_GeneratorMain::kGeneratorStart), 1);
  EXPECT_FALSE(hero->celebrateRequested);

  // Five seconds on the generator, then the celebration.
  Run(4.8f, {lever});
  // 4.8 seconds falls short of the five; 0.3 more makes 5.1 and brings the hero camera back.
  EXPECT_EQ(CurrentCamera(), "camera_generator");
  Run(0.3f, {lever});
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->celebrateRequested);
  EXPECT_FALSE(levels->changeRequested);

  // Three seconds later, off to the land of rides.
  Run(2.8f, {lever});
  // The same check around the three seconds: nothing after 2.8, the change requested after 3.1.
  EXPECT_FALSE(levels->changeRequested);
  Run(0.3f, {lever});
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\carnival");
  EXPECT_EQ(levels->nextArea, "landorides");
  EXPECT_TRUE(levels->saveOnChange);
  EXPECT_EQ(hero->fields.targetLocation, "loadFromHouseOMirrors");

  // Pulled for good.
  EXPECT_FALSE(lever->IsActivatable());
  // The pull is written to the saved variables, so a used switch can be told from a fresh one
  // after loading.
  EXPECT_NE(lever->SaveVariables().find("Pulled = 1;"), std::string::npos);
  EXPECT_EQ(std::count(toGenerator.begin(), toGenerator.end(), Switch_GeneratorMain::kGeneratorStart), 1);
}

// Whether the monster was alive when the region looked for it decides everything after. If it was,
// a hero's entry revives it once dead and a reset puts it away. If it was already dead, the region
// leaves it alone for good.
TEST_F(HouseOMirrorsRewardTest, ARegionRevivesItsMonsterOnlyWhenDeadAndPutsItAwayOnAReset) {
  const struct {
    const char* name;
    bool deadWhenFound;
    bool deadOnEntry;
    bool heroEnters;
    bool revived;
  } cases[] = {
      {"alive", false, false, true, false},
      {"died after the zone start", false, true, true, true},
      {"dead before the zone start", true, true, true, false},
      {"a monster walks in", false, true, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dead critters are kept, so each case needs its own name or the search could return one from
    // an earlier case.
    const std::string name = "mirrorMonster" + std::to_string(n++);
    auto* monster = Make<RecordingTarget>(name);
    auto* critter = static_cast<Critter*>(monster->GetNode());
    // Without this, the killed critter might not stay around for the region to revive.
    critter->keepAfterDeath = true;
    auto* region = MakeRegionScript<MirrorMonsterRegionMain>("region_" + name);
    region->LoadVariables(*TextData::CreateFromText("monster = " + name + ";", "zone"));
    EXPECT_EQ(region->monsterName, name);
    if (c.deadWhenFound) critter->Kill(false);
    region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageFindMonster, 0);
    // The second condition avoids killing a critter that was already killed before the search.
    if (c.deadOnEntry && !c.deadWhenFound) critter->Kill(false);
    delivered.clear();
    region->OnEnter(c.heroEnters ? static_cast<TorvaSceneNode*>(hero) : critter);
    EXPECT_EQ(NumbersTo(monster), c.revived ? std::vector<int32_t>{MirrorMonsterRegionMain::kMonsterRevive}
                                            : std::vector<int32_t>{});
    delivered.clear();
    region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageReset, 0);
    // The reset depends on the search alone: the monster that was alive all along is put away too,
    // while the one found dead hears nothing.
    EXPECT_EQ(NumbersTo(monster), c.deadWhenFound ? std::vector<int32_t>{}
                                                   : std::vector<int32_t>{MirrorMonsterRegionMain::kMonsterPutAway});
    EXPECT_NE(region->SaveVariables().find(name), std::string::npos);
    region->Kill();
  }
}

TEST_F(HouseOMirrorsRewardTest, ARegionWithoutItsMonsterOrWhoseMonsterIsDestroyedDoesNothing) {
  for (const char* named : {"", "nobodyHere"}) {
    SCOPED_TRACE(named);
    auto* region = MakeRegionScript<MirrorMonsterRegionMain>("region_mirrorMonsterX");
    region->monsterName = named;
    region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageFindMonster, 0);
    EXPECT_EQ(region->GetMonster(), nullptr);
    region->OnEnter(hero);
    region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageReset, 0);
    region->Kill();
  }
  // The tests call HandleMessage directly, which is not logged, so an empty log means that the
  // region itself sent nothing.
  EXPECT_TRUE(delivered.empty());

  // Found, then destroyed with its node: the region no longer holds it.
  auto* monster = Make<RecordingTarget>("mirrorMonsterGone");
  auto* region = MakeRegionScript<MirrorMonsterRegionMain>("region_mirrorMonsterGone");
  region->monsterName = "mirrorMonsterGone";
  region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageFindMonster, 0);
  EXPECT_EQ(region->GetMonster(), monster->GetNode());
  monster->GetNode()->Destroy();
  scene_delete_test::FlushSceneDeletes();
  // The region must drop its hold when the node is deleted, because the entry and reset below
  // would otherwise reach a dead object.
  EXPECT_EQ(region->GetMonster(), nullptr);
  region->OnEnter(hero);
  region->HandleMessage(nullptr, MirrorMonsterRegionMain::kMessageReset, 0);
  region->Kill();
}

}  // namespace
