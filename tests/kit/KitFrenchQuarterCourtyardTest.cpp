// The courtyard from a new game, played by the pad: the music the zone readies, the first
// power icon's cutscene that grants the power, the meeting with Vexmo that leaves the hero
// at his end locator, and the training frogs whose groups open the two doors, with the
// whammy hint at the third kill of group B; saved on the way out and continued as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCourtyardWalk.h"
#include "kit/KitSounds.h"
#include "levels/frenchquarter/courtyard/FirstZumboIconCutscene.h"
#include "levels/frenchquarter/courtyard/TaddoMeetsVexmoCutscene.h"
#include "levels/frenchquarter/courtyard/TrainingFrogMain.h"
#include "levels/frenchquarter/courtyard/VexmoEnter.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "objects/CameraManager.h"
#include "render/world/WorldSettings.h"
#include "scene/ScriptManager.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaSceneNode.h"

namespace {

using kit_autopilot::Walk;
using kit_courtyard::CutsceneSong;
using kit_courtyard::FlatDistance;
using kit_courtyard::Frogs;
using kit_courtyard::Running;

class KitFrenchQuarterCourtyard : public testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.standInUi = true;
    ASSERT_TRUE(kit_.Start(options)) << kit_.Error();
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_EQ(kit_.CurrentZone(), "courtyard");
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    ASSERT_NE(hero_, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->controlEnabled; }, 240));
  }
  void TearDown() override { kit_.Shutdown(); }

  bool WalkTo(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 1200) {
    return Walk(kit_, points, done, limit);
  }

  bool Fight(const std::string& name, int limit = 40 * 60, std::set<std::string>* heard = nullptr) {
    return kit_courtyard::Fight(kit_, *hero_, name, limit, heard);
  }
  void PlayIconAndMeeting() { kit_courtyard::PlayIconAndMeeting(kit_, *hero_); }
  void ArriveInControl() { kit_courtyard::ArriveInControl(kit_, hero_); }

  int32_t DoorState(const char* name) const {
    Critter* door = kit_.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }

  long HintsShown() {
    const std::vector<std::string>& calls = kit_.Ui().textCalls;
    return std::count(calls.begin(), calls.end(), "AddOnScreenText whammyhint 0");
  }

  // A press of Space for one frame, then released.
  bool PressSpace() {
    kit_.Key(platform::VK_SPACE, true);
    const bool stepped = kit_.Step(1);
    kit_.Key(platform::VK_SPACE, false);
    return stepped && kit_.Step(1);
  }

  // A press of A for one frame, then released.
  bool PressA() {
    platform::GamePadState pad;
    pad.buttons = platform::PadButton::A;
    kit_.Pad(0, pad);
    const bool stepped = kit_.Step(1);
    kit_.Pad(0, platform::GamePadState{});
    return stepped && kit_.Step(1);
  }

  // After a skip: he stays on the ground, no jump from the press that skipped.
  void ExpectStandsStill(float feet) {
    EXPECT_TRUE(hero_->controlEnabled);
    float highest = hero_->GetWorldPosition().y;
    for (int frame = 0; frame < 30; ++frame) {
      ASSERT_TRUE(kit_.Step(1));
      highest = std::max(highest, hero_->GetWorldPosition().y);
    }
    EXPECT_TRUE(hero_->onGround);
    EXPECT_LT(highest, feet + 0.01f) << "he jumped on the skip";
  }

  GameKit kit_;
  Taddo* hero_ = nullptr;
};

TEST_F(KitFrenchQuarterCourtyard, TheIconGrantsThePowerAndTheMeetingLeavesHimAtItsEnd) {
  // The zone readied the first icon's music: its region has not fired.
  EXPECT_EQ(CutsceneSong(), "firstzumboicon.wav");
  EXPECT_EQ(TrainingFrogMain::groupACount, 2);
  EXPECT_EQ(TrainingFrogMain::groupBCount, 4);
  // The training frogs are small, but for the alternate one.
  Critter* alt = kit_.FindCritter("TrainingFrogBAlt");
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->GetTypeName(), "pitfrog");
  for (const std::string& name : Frogs("trainingfrog")) {
    if (name == "trainingfrogbalt") continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(kit_.FindCritter(name)->GetTypeName(), "TrainingFrog");
    EXPECT_FLOAT_EQ(kit_.FindCritter(name)->GetScale()->x, 0.6f * alt->GetScale()->x);
  }
  EXPECT_TRUE(hero_->whammySkills.empty());

  ASSERT_NO_FATAL_FAILURE(PlayIconAndMeeting());
}

TEST_F(KitFrenchQuarterCourtyard, EachGroupsLastDeathOpensItsDoorsAndTheThirdOfBShowsTheHint) {
  ASSERT_NO_FATAL_FAILURE(PlayIconAndMeeting());
  // Group B: the third kill shows the whammy hint, as he could cast one; the last kill opens
  // the courtyard doors.
  ASSERT_TRUE(hero_->CanUseWhammy());
  const std::vector<std::string> groupB = Frogs("trainingfrogb");
  ASSERT_EQ(groupB.size(), 4u);
  std::set<std::string> heard;
  for (const std::string& name : groupB) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Fight(name, 40 * 60, &heard)) << "he stopped at " << hero_->GetWorldPosition().x << " "
                                              << hero_->GetWorldPosition().z << " with health " << hero_->health;
    const int killed = 4 - TrainingFrogMain::groupBCount;
    EXPECT_EQ(HintsShown(), killed >= 3 ? 1 : 0);
    if (killed < 4) {
      EXPECT_EQ(DoorState("DoorsCourtyard"), BasicDoorMain::kStateClosed);
    }
  }
  EXPECT_NE(DoorState("DoorsCourtyard"), BasicDoorMain::kStateClosed);
  EXPECT_EQ(DoorState("DoorsHallway"), BasicDoorMain::kStateClosed);

  // Group A opens the hallway doors. He runs straight at each frog: first out east of the
  // courtyard doors' open leaves, into the middle of the yard.
  const Vector3 yard(-8.0f, 0.0f, 12.0f);
  ASSERT_TRUE(WalkTo({Vector3(-8.5f, 0.0f, 8.0f), yard}, [&] {
    ListenTo(kit_, heard);
    return FlatDistance(hero_->GetWorldPosition(), yard) < 0.15f;
  }));
  for (const std::string& name : Frogs("trainingfroga")) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Fight(name, 40 * 60, &heard));
  }
  // Zumbo's word at group B's first hit was heard, and the line as the courtyard doors
  // opened.
  EXPECT_EQ(heard.count("zumbo_q_cy_03"), 1u);
  EXPECT_EQ(heard.count("vquip_mdeath_07"), 1u);
  ASSERT_TRUE(kit_.StepUntil([&] { return DoorState("DoorsHallway") == BasicDoorMain::kStateOpen; }, 240));
  EXPECT_EQ(DoorState("DoorsCourtyard"), BasicDoorMain::kStateOpen);

  // Out through the gatehouse onto main street, which saves the courtyard as he leaves it,
  // and back by the pad, which saves the street: the courtyard comes back from its save.
  ASSERT_NO_FATAL_FAILURE(kit_courtyard::WalkOutToMainStreet(kit_, hero_));
  platform::GamePadState back;
  back.thumbLY = -32767;
  kit_.Pad(0, back);
  // Held until the way out takes him; main street's hero is gone once the courtyard loads.
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        const auto* hero = dynamic_cast<const Taddo*>(kit_.FindCritter("taddo"));
        return hero == nullptr || !hero->controlEnabled || kit_.CurrentZone() == "courtyard";
      },
      900));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.CurrentZone() == "courtyard"; }, 900)) << kit_.Error();
  ASSERT_NO_FATAL_FAILURE(ArriveInControl());
  const KitStateParts saved = kit_.StateParts();

  // Continued from the save list: the same courtyard, the doors open, the frogs and the icon
  // gone, no cutscene to come again; all that a save holds and where every object stands as
  // he left them.
  ASSERT_TRUE(kit_.Continue(0)) << kit_.Error();
  ASSERT_EQ(kit_.CurrentZone(), "courtyard");
  ASSERT_NO_FATAL_FAILURE(ArriveInControl());
  const KitStateParts continued = kit_.StateParts();
  EXPECT_EQ(continued.saved, saved.saved);
  EXPECT_EQ(continued.placed, saved.placed);
  EXPECT_EQ(DoorState("DoorsCourtyard"), BasicDoorMain::kStateOpen);
  EXPECT_EQ(DoorState("DoorsHallway"), BasicDoorMain::kStateOpen);
  EXPECT_TRUE(Frogs("trainingfrog").empty());
  EXPECT_EQ(TrainingFrogMain::groupACount, 0);
  EXPECT_EQ(TrainingFrogMain::groupBCount, 0);
  EXPECT_EQ(kit_.FindCritter("pinPowerIcon"), nullptr);
  EXPECT_EQ(CutsceneSong(), "taddomeetsvexmocutscene.wav");
}

TEST_F(KitFrenchQuarterCourtyard, ASaveThatHasSeenThemSkipsTheIconByPadAAndTheMeetingBySpace) {
  ASSERT_NO_FATAL_FAILURE(PlayIconAndMeeting());
  // loaded by hand: the zone afresh from its first state in the slot that has seen both
  // cutscenes; this tests the skips alone
  ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilHeroArrived());
  // The load made him anew, as it made the icon.
  hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
  ASSERT_NE(hero_, nullptr);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->controlEnabled; }, 240));
  EXPECT_EQ(CutsceneSong(), "firstzumboicon.wav");
  // Nothing was saved: he starts without the icon's power.
  ASSERT_EQ(std::find(hero_->whammySkills.begin(), hero_->whammySkills.end(), "shrinkdoll"), hero_->whammySkills.end());

  // The icon, skipped before its pickup event: the power is still his, without the closing shot.
  FirstZumboIconCutscene* icon = nullptr;
  ASSERT_TRUE(WalkTo({Vector3(1.0f, 0.0f, 12.0f), Vector3(-3.0f, 0.0f, 12.0f)}, [&] {
    return (icon = Running<FirstZumboIconCutscene>(kit_, "FirstZumboIconCutscene")) != nullptr;
  }));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(icon->skippable);
  ASSERT_TRUE(kit_.Step(10));
  ASSERT_TRUE(icon->icon.IsSet()) << "the pickup event came before the skip";
  ASSERT_TRUE(PressA());
  EXPECT_EQ(Running<FirstZumboIconCutscene>(kit_, "FirstZumboIconCutscene"), nullptr);
  EXPECT_NE(std::find(hero_->whammySkills.begin(), hero_->whammySkills.end(), "shrinkdoll"), hero_->whammySkills.end());
  EXPECT_EQ(kit_.FindCritter("pinPowerIcon"), nullptr);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
  EXPECT_LT(FlatDistance(hero_->GetWorldPosition(), Vector3(-4.2f, 0.0f, 12.0f)), 0.01f);
  EXPECT_EQ(CutsceneSong(), "taddomeetsvexmocutscene.wav");
  ASSERT_NO_FATAL_FAILURE(ExpectStandsStill(hero_->GetWorldPosition().y));

  // The meeting, skipped partway by the keyboard: where playing it leaves him, his whammy state back, the
  // puppets gone, alpha nodes first again.
  const bool whammyReady = hero_->whammyReady;
  TaddoMeetsVexmoCutscene* meeting = nullptr;
  ASSERT_TRUE(WalkTo({Vector3(-6.0f, 0.0f, 12.0f)}, [&] {
    return (meeting = Running<TaddoMeetsVexmoCutscene>(kit_, "TaddoMeetsVexmoCutscene")) != nullptr;
  }));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(meeting->skippable);
  ASSERT_TRUE(kit_.Step(120));
  EXPECT_FALSE(GetWorldSettings().renderAlphaNodesFirst);
  ASSERT_NE(kit_.FindNode("vexmo"), nullptr);
  ASSERT_TRUE(PressSpace());
  EXPECT_EQ(Running<TaddoMeetsVexmoCutscene>(kit_, "TaddoMeetsVexmoCutscene"), nullptr);
  EXPECT_TRUE(GetWorldSettings().renderAlphaNodesFirst);
  EXPECT_LT(FlatDistance(hero_->GetWorldPosition(), Vector3(-7.5f, 0.0f, 12.0f)), 0.01f);
  EXPECT_EQ(hero_->whammyReady, whammyReady);
  EXPECT_EQ(kit_.FindNode("vexmo"), nullptr);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
  ASSERT_NO_FATAL_FAILURE(ExpectStandsStill(hero_->GetWorldPosition().y));
}

}  // namespace
