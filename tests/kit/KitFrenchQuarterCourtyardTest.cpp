// The courtyard from a new game, played by the pad: the music the zone readies, the first
// power icon's cutscene that grants the power, the meeting with Vexmo that leaves the hero
// at his end locator, and the training frogs whose groups open the two doors, with the
// whammy hint at the third kill of group B; saved on the way out and continued as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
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

using kit_autopilot::StickToward;
using kit_autopilot::Walk;

constexpr std::uint16_t kSlap = 1u << TaddoMain::kPadAttack;

std::string CutsceneSong() {
  const SoundStreamer* stream = GetCutsceneMusicStreamer();
  return stream != nullptr ? ToLower(GetFileName(stream->GetName())) : "";
}

// The cutscene of the class while it runs (its node is named after it); null otherwise.
template <class Scene>
Scene* Running(const GameKit& kit, const char* name) {
  TorvaSceneNode* node = kit.FindNode(name);
  if (node == nullptr || !node->IsAlive()) return nullptr;
  auto* script = dynamic_cast<Scene*>(node->GetScript());
  return script != nullptr && script->IsAlive() ? script : nullptr;
}

float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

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

  // He runs at the frog and, within reach, slaps at it every third of a second until it is
  // gone.
  bool Fight(const std::string& name, int limit = 40 * 60) {
    Critter* frog = kit_.FindCritter(name);
    if (frog == nullptr) return false;
    for (int frame = 0; frame < limit; ++frame) {
      if (kit_.FindCritter(name) == nullptr) {
        kit_.Pad(0, platform::GamePadState{});
        return true;
      }
      const Vector3 d = frog->GetWorldPosition() - hero_->GetWorldPosition();
      const float apart = std::hypot(d.x, d.z);
      // Up to it at a run, then a touch of the stick to face it; a slap roots him, so only
      // within reach.
      platform::GamePadState pad = StickToward(kit_, d.x, d.z, apart > 0.1f ? kit_autopilot::kFullStick : 3000.0f);
      if (apart < 0.15f && frame % 15 == 0) pad.buttons = kSlap;
      kit_.Pad(0, pad);
      if (!kit_.Step()) return false;
    }
    return false;
  }

  // The names of the live training frogs whose names start so.
  std::vector<std::string> Frogs(const char* prefix) const {
    std::vector<Critter*> found;
    GetCritterManager()->CollectCrittersByPrefix(found, prefix, 0);
    std::vector<std::string> names;
    for (const Critter* frog : found) names.push_back(frog->GetName());
    std::sort(names.begin(), names.end());
    return names;
  }

  int32_t DoorState(const char* name) const {
    Critter* door = kit_.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }

  long HintsShown() {
    const std::vector<std::string>& calls = kit_.Ui().textCalls;
    return std::count(calls.begin(), calls.end(), "AddOnScreenText whammyhint 0");
  }

  // Through the gap in the west wall, the icon's cutscene and on into the meeting, played
  // through; back in his control at its end.
  void PlayIconAndMeeting() {
    FirstZumboIconCutscene* icon = nullptr;
    ASSERT_TRUE(WalkTo({Vector3(1.0f, 0.0f, 12.0f), Vector3(-3.0f, 0.0f, 12.0f)}, [&] {
      return (icon = Running<FirstZumboIconCutscene>(kit_, "FirstZumboIconCutscene")) != nullptr;
    })) << "he stopped at " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z;
    kit_.Pad(0, platform::GamePadState{});
    EXPECT_FALSE(icon->skippable);
    ASSERT_TRUE(kit_.StepUntil([&] { return Running<FirstZumboIconCutscene>(kit_, "FirstZumboIconCutscene") == nullptr; }, 600));
    // The pickup event granted it; the icon is gone.
    EXPECT_NE(std::find(hero_->whammySkills.begin(), hero_->whammySkills.end(), "shrinkdoll"), hero_->whammySkills.end());
    EXPECT_EQ(kit_.FindCritter("pinPowerIcon"), nullptr);
    EXPECT_LT(FlatDistance(hero_->GetWorldPosition(), Vector3(-4.2f, 0.0f, 12.0f)), 0.01f);
    EXPECT_EQ(CutsceneSong(), "taddomeetsvexmocutscene.wav");
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->controlEnabled; }, 240));
      const bool whammyReady = hero_->whammyReady;

    // On into the yard: the meeting.
    TaddoMeetsVexmoCutscene* meeting = nullptr;
    ASSERT_TRUE(WalkTo({Vector3(-6.0f, 0.0f, 12.0f)}, [&] {
      return (meeting = Running<TaddoMeetsVexmoCutscene>(kit_, "TaddoMeetsVexmoCutscene")) != nullptr;
    }));
    kit_.Pad(0, platform::GamePadState{});
    EXPECT_FALSE(GetWorldSettings().renderAlphaNodesFirst);
    EXPECT_FALSE(hero_->whammyReady);
    TorvaSceneNode* head = meeting->vexmoHead.Get();
    ASSERT_NE(head, nullptr);
    const double start = kit_.Seconds();
    // Hidden for nine seconds, then faded in over three.
    ASSERT_TRUE(kit_.StepUntil([&] { return !head->TestFlags(TorvaSceneNode::kFlagHidden); }, 12 * 60));
    EXPECT_NEAR(kit_.Seconds() - start, 9.0, 0.1);
    ASSERT_TRUE(kit_.Step(90));
    EXPECT_NEAR(static_cast<float>(head->GetParamInt(0)), 0.4f * 255.5f, 8.0f);
    ASSERT_TRUE(kit_.Step(100));
    EXPECT_EQ(head->GetParamInt(0), static_cast<uint32_t>(0.8f * 255.5f));
    ASSERT_TRUE(kit_.StepUntil([&] { return Running<TaddoMeetsVexmoCutscene>(kit_, "TaddoMeetsVexmoCutscene") == nullptr; },
                               30 * 60));
    EXPECT_TRUE(GetWorldSettings().renderAlphaNodesFirst);
    EXPECT_LT(FlatDistance(hero_->GetWorldPosition(), Vector3(-7.5f, 0.0f, 12.0f)), 0.01f);
    EXPECT_EQ(hero_->whammyReady, whammyReady);
    EXPECT_EQ(kit_.FindNode("vexmo"), nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->controlEnabled; }, 240));
    // His camera settles behind him.
    ASSERT_TRUE(kit_.Step(120));
  }

  // Into a zone the walk took him to: the hero made anew, walked in and in his control.
  void ArriveInControl() {
    ASSERT_TRUE(kit_.StepUntilHeroWalkedIn()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    ASSERT_NE(hero_, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->controlEnabled; }, 600));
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
  for (const std::string& name : groupB) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Fight(name)) << "he stopped at " << hero_->GetWorldPosition().x << " "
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
  ASSERT_TRUE(WalkTo({Vector3(-8.5f, 0.0f, 8.0f), yard},
                     [&] { return FlatDistance(hero_->GetWorldPosition(), yard) < 0.15f; }));
  for (const std::string& name : Frogs("trainingfroga")) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Fight(name));
  }
  ASSERT_TRUE(kit_.StepUntil([&] { return DoorState("DoorsHallway") == BasicDoorMain::kStateOpen; }, 240));
  EXPECT_EQ(DoorState("DoorsCourtyard"), BasicDoorMain::kStateOpen);

  // Out through the gatehouse onto main street, which saves the courtyard as he leaves it,
  // and back by the pad, which saves the street: the courtyard comes back from its save.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit_, *hero_,
                                       {Vector3(-2.0f, 0.0f, 12.0f), Vector3(1.0f, 0.0f, 12.0f), Vector3(3.0f, 0.0f, 16.5f),
                                        Vector3(21.0f, 0.0f, 16.5f), Vector3(25.0f, 0.0f, 12.0f), Vector3(28.5f, 0.0f, 12.0f)},
                                       8000, [&] { return kit_.CurrentZone() == "mainstreet"; }))
      << kit_.Error();
  ASSERT_NO_FATAL_FAILURE(ArriveInControl());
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
