/*
 * Flies a level's arrival camera along a five-second path and checks what happens to the hero
 * before, during and after it. StartFlight() switches to the camera and then sends its script the
 * cutscene name and the hint, and Run() advances time. The fake hero's log records the calls in
 * order, and a recording function takes the place of the arrival fallback.
 */
#include "objects/LevelFlythroughCamMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "objects/AnimCam.h"
#include "scene/RootNode.h"
#include "scene/StaticRegistration.h"

namespace {

using camera_test::CameraFixture;

// The arrival cutscene a level would register.
class CameraTestArrivalCutscene final : public TorvaScript {
 public:
  explicit CameraTestArrivalCutscene(TorvaSceneNode* node) : TorvaScript(node) {}
};

// The fallback is installed as a plain function with no object to write to, so its calls are kept
// in a static list. That list outlives each test, which is why set-up clears it.
std::vector<TorvaScript*>& FallbackCalls() {
  static std::vector<TorvaScript*> calls;
  return calls;
}

void RecordFallback(TorvaScript* sender) { FallbackCalls().push_back(sender); }

class FlythroughTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    ScriptManager::Instance().RegisterClass("CameraTestArrivalCutscene", &MakeScript<CameraTestArrivalCutscene>);
    FallbackCalls().clear();
    LevelFlythroughCamMain::SetArrivalFallback(&RecordFallback);
    heroNode = MakeHero();
    AddCamera("TADDOCAM");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    LendPath("levelflythroughcam_swamp.campath", 5.0f);
    flight = AddCamera<AnimCam>("levelflythroughcam_swamp");
    flight->playsPath = true;
    TorvaScript* made = ScriptManager::Instance().CreateScript("LevelFlythroughCamMain", flight);
    script = dynamic_cast<LevelFlythroughCamMain*>(made);
    ASSERT_NE(script, nullptr);
    flight->AttachScript(script);
  }

  // What the arrival locator does.
  void StartFlight(const char* cutscene, const char* hint) {
    SetCameraSwitchNotifiesHud(false);
    ASSERT_EQ(SwitchToCamera(flight->GetName(), 0.0f, false, 0.0f), flight);
    script->HandleMessage(nullptr, LevelFlythroughCamMain::kMessageCutsceneName, cutscene);
    script->HandleMessage(nullptr, LevelFlythroughCamMain::kMessageHint, hint);
  }

  bool HasNodeNamed(const std::string& name) {
    for (const TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
      if (node->GetName() == name) return true;
    }
    return false;
  }

  Critter* heroNode = nullptr;
  AnimCam* flight = nullptr;
  LevelFlythroughCamMain* script = nullptr;
};

TEST_F(FlythroughTest, TheHeroWaitsFrozenAndHiddenWhileTheCameraFlies) {
  heroNode->speedAfterSlide = 3.0f;
  StartFlight("", "");
  EXPECT_EQ(hero.log, (std::vector<std::string>{"control off", "vehicle control off", "frozen", "animation speed 0",
                                                "take control"}));
  EXPECT_TRUE(heroNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(heroNode->speedAfterSlide, 0.0f);
  EXPECT_GT(script->GetUpdateCount(), 0);
}

struct FlightEndCase {
  const char* cutscene;
  bool cutsceneStarts;
};

TEST_F(FlythroughTest, TheFlightEndsWithTheCutsceneOrElseTheFallback) {
  // The last name is registered with capitals and given here in lower case, so it starts only if
  // the lookup ignores case.
  const FlightEndCase cases[] = {
      {"NoSuchArrivalCutscene", false},
      {"", false},
      {"cameratestarrivalcutscene", true},
  };
  for (const FlightEndCase& c : cases) {
    cameras->SetCurrentCamera("taddocam", 0.0f);
    hero.log.clear();
    FallbackCalls().clear();
    StartFlight(c.cutscene, "");
    // Twelve steps of 0.5 s pass the end of the five-second path.
    Run(6.0f, 0.5f);

    EXPECT_EQ(cameras->GetCurrentName(), "taddocam") << c.cutscene;
    EXPECT_TRUE(CameraSwitchNotifiesHud());
    EXPECT_EQ(script->GetUpdateCount(), 0);
    // The end of the flight gives back control but does not unfreeze him.
    EXPECT_TRUE(hero.frozen);
    std::vector<std::string> ending{"snap camera to levelflythroughcam_swamp", "restore control"};
    if (c.cutsceneStarts) ending.push_back("pending cutscene ''");
    // Only the end of the log is compared, as the start of the flight fills the front: two entries
    // for the fallback and a third when a cutscene starts.
    const std::vector<std::string> tail(hero.log.end() - static_cast<long>(ending.size()), hero.log.end());
    EXPECT_EQ(tail, ending) << c.cutscene;
    EXPECT_EQ(HasNodeNamed("cameratestarrivalcutscene"), c.cutsceneStarts) << c.cutscene;
    EXPECT_EQ(FallbackCalls(), c.cutsceneStarts ? std::vector<TorvaScript*>{} : std::vector<TorvaScript*>{script})
        << c.cutscene;
  }
}

TEST_F(FlythroughTest, TheHeroSaysTheHintTwoSecondsAfterItArrivesEvenInFlight) {
  StartFlight("", "hint_swamp");
  // Seven steps of 0.25 s stop just short of the two-second delay, and one more step reaches it.
  // The path lasts five seconds, so the camera is still flying.
  Run(1.75f, 0.25f);
  EXPECT_EQ(hero.log.back(), "take control");
  Run(0.25f, 0.25f);
  EXPECT_EQ(hero.log.back(), "voice hint_swamp|");
  EXPECT_EQ(cameras->GetCurrentName(), "levelflythroughcam_swamp");

  // An empty hint sets no timer.
  script->HandleMessage(nullptr, LevelFlythroughCamMain::kMessageHint, "");
  const size_t said = hero.log.size();
  // Longer than the two-second delay, so a timer set by the empty hint would have added a line by
  // now.
  Run(3.0f, 0.25f);
  EXPECT_EQ(hero.log.size(), said);
}

}  // namespace
