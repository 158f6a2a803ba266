/*
 * Activates a zone's arrival locators and checks the order of events: the camera flight, the
 * hero's walk-in, the cutscene, the music and the waking of the critters. Locators are read from
 * level text by Arrival(), and AddFlythrough() optionally supplies the camera. With that camera
 * the ending waits for the flight, and without it a first arrival finishes on the next frame.
 * Music and wake-ups are observed through the fixture's music player and wake-up counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocatorTestSupport.h"
#include "objects/AnimCam.h"

namespace {

using locator_test::LocatorFixture;

// The arrival cutscene a level would register.
class LocatorTestArrivalCutscene final : public TorvaScript {
 public:
  explicit LocatorTestArrivalCutscene(TorvaSceneNode* node) : TorvaScript(node) {}
};

class LocatorArrivalTest : public LocatorFixture {
 protected:
  void SetUp() override {
    LocatorFixture::SetUp();
    ScriptManager::Instance().RegisterClass("LocatorTestArrivalCutscene", &MakeScript<LocatorTestArrivalCutscene>);
    // What the start-up installs; the camera fixture takes it away after each test.
    LevelFlythroughCamMain::SetArrivalFallback(&PlayPendingMusicAndWakeCritters);
    AddCamera("TADDOCAM");
    cameras->SetCurrentCamera("taddocam", 0.0f);
  }

  // The zone's fly-through camera, flying a 5 s path.
  LevelFlythroughCamMain* AddFlythrough() {
    LendPath("levelflythroughcam_swamp.campath", 5.0f);
    auto* flight = AddCamera<AnimCam>("levelflythroughcam_swamp");
    flight->playsPath = true;
    auto* script =
        dynamic_cast<LevelFlythroughCamMain*>(ScriptManager::Instance().CreateScript("LevelFlythroughCamMain", flight));
    if (script != nullptr) flight->AttachScript(script);
    return script;
  }

  // The variables are name=value pairs, each closed by a semicolon. The locator has the same name
  // on each call, so tests that loop clear the locators before reading the next one.
  AreaLoadLocatorMain* Arrival(const std::string& variables) {
    Read("[locator_areaload]{" + variables + "}");
    return ScriptOf<AreaLoadLocatorMain>("locator_areaload");
  }

  // The node's name is lowered before comparing, so the name passed in must already be in lower
  // case.
  bool HasNodeNamed(const std::string& name) {
    for (const TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
      if (ToLower(node->GetName()) == name) return true;
    }
    return false;
  }
};

TEST_F(LocatorArrivalTest, MessagesSetTheFlightFlagAndTheMusicAndAnswerTheQuery) {
  AreaLoadLocatorMain* arrival = Arrival("musicname=theme;");
  ASSERT_NE(arrival, nullptr);
  // Starts as true, so the false below proves that the query wrote an answer.
  bool answer = true;
  arrival->HandleMessage(nullptr, AreaLoadLocatorMain::kMessageQueryFlythrough, &answer);
  EXPECT_FALSE(answer);
  for (int32_t number : {AreaLoadLocatorMain::kMessageFlythroughDone, AreaLoadLocatorMain::kMessageFlythroughDoneToo}) {
    // Reset for each number, as the first message would otherwise hide a second one that does
    // nothing.
    arrival->didFlythrough = false;
    arrival->HandleMessage(nullptr, number, 0);
    EXPECT_TRUE(arrival->didFlythrough) << number;
  }
  arrival->HandleMessage(nullptr, AreaLoadLocatorMain::kMessageQueryFlythrough, &answer);
  EXPECT_TRUE(answer);
  // A broadcast of the number with a plain value in its word is no query: nothing is written.
  for (intptr_t value : {intptr_t{1}, intptr_t{3}, intptr_t{-1}}) {
    arrival->HandleMessage(nullptr, AreaLoadLocatorMain::kMessageQueryFlythrough, value);
  }
  arrival->HandleMessage(nullptr, AreaLoadLocatorMain::kMessageMusicName, "night_theme");
  EXPECT_EQ(arrival->musicName, "night_theme");
  arrival->HandleMessage(nullptr, AreaLoadLocatorMain::kMessageClearMusic, 0);
  EXPECT_EQ(arrival->musicName, "");
  // The base's messages still reach the base.
  arrival->HandleMessage(nullptr, LocatorMain::kMessageInstanceName, "gate");
  EXPECT_EQ(arrival->instanceName, "gate");
}

TEST_F(LocatorArrivalTest, DelayedMusicWaitsForTheFlythroughAndUndelayedPlaysAtOnce) {
  for (bool delayed : {true, false}) {
    SCOPED_TRACE(delayed ? "delayed" : "at once");
    LevelFlythroughCamMain* flight = AddFlythrough();
    ASSERT_NE(flight, nullptr);
    AreaLoadLocatorMain* arrival =
        Arrival(std::string("musicname=swamp_theme;hint=hint_swamp;cutscenename=NoSuchCutscene;delaymusic=") +
                (delayed ? "1;" : "0;"));
    ASSERT_NE(arrival, nullptr);
    arrivalHero.log.clear();
    const int32_t wakeUpsBefore = WakeUps();

    arrival->Activate();
    EXPECT_EQ(cameras->GetCurrentName(), "levelflythroughcam_swamp");
    EXPECT_FALSE(CameraSwitchNotifiesHud());
    EXPECT_EQ(flight->cutsceneName, "NoSuchCutscene");
    EXPECT_EQ(flight->hint, "hint_swamp");
    EXPECT_EQ(arrivalHero.log,
              (std::vector<std::string>{"walk-in ''", "pending cutscene 'NoSuchCutscene'", "take control"}));
    // The flag is set when the flight starts, not when it ends.
    EXPECT_TRUE(arrival->didFlythrough);
    EXPECT_EQ(music.GetZoneSong(), delayed ? "" : "swamp_theme");
    // Delayed music is parked as pending and the zone stays silent. Undelayed music is already
    // playing and leaves nothing pending.
    EXPECT_EQ(PendingArrivalMusic(), delayed ? "swamp_theme" : "");
    EXPECT_EQ(WakeUps(), wakeUpsBefore);

    // At 4.5 s the five-second flight is still going and nothing has changed. The next 1.5 s take
    // it past the end, where the unregistered cutscene leads to the fallback: parked music plays
    // and the critters wake once.
    Run(4.5f, 0.5f);
    EXPECT_EQ(music.GetZoneSong(), delayed ? "" : "swamp_theme");
    Run(1.5f, 0.5f);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_EQ(music.GetZoneSong(), "swamp_theme");
    EXPECT_EQ(PendingArrivalMusic(), "");
    EXPECT_EQ(WakeUps(), wakeUpsBefore + 1);

    cameras->RemoveCamera("levelflythroughcam_swamp");
    locators->Clear();
    music.StopAll();
    // Empties the zone song as well. A song left from the delayed pass would satisfy the undelayed
    // one even if its locator played nothing.
    music.PlaySong("", false);
  }
}

TEST_F(LocatorArrivalTest, TheFirstActivationCountsForEveryArrivalLocatorOfTheZone) {
  Read("[locator_areaload]{musicname=theme;}[locator_areaload2]{}[locator_loctest]{}");
  auto* first = ScriptOf<AreaLoadLocatorMain>("locator_areaload");
  auto* second = ScriptOf<AreaLoadLocatorMain>("locator_areaload2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Activate();
  EXPECT_TRUE(second->didFlythrough);
  // No fly-through camera: the arrival waits a frame.
  EXPECT_GT(first->GetUpdateCount(), 0);
  EXPECT_EQ(music.GetZoneSong(), "theme");

  // A later arrival plays its music and wakes the critters at once.
  music.PlaySong("", false);
  const int32_t wakeUpsBefore = WakeUps();
  // Set directly because this locator was read without a song of its own.
  second->musicName = "second_theme";
  second->Activate();
  EXPECT_EQ(music.GetZoneSong(), "second_theme");
  EXPECT_EQ(WakeUps(), wakeUpsBefore + 1);
  EXPECT_EQ(sleeper->received.back().sender, second);
  // With the flag already set there is nothing to wait for, so no update is requested and the
  // camera stays with the hero.
  EXPECT_EQ(second->GetUpdateCount(), 0);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
}

struct WalkInCase {
  const char* name;
  bool shop;
  const char* variables;
  const char* walkIn;
};

TEST_F(LocatorArrivalTest, TheWalkInIsLeftOutInTheShopAndBeforeAFirstVisitCutscene) {
  // didflythrough=1 marks the zone as already visited. It brings the default walk-in back when a
  // cutscene is named, but makes no difference in the shop.
  const WalkInCase cases[] = {
      {"default", false, "", "taddo_walkstop"},
      {"named", false, "taddowalkin=taddo_walkin_door;", "taddo_walkin_door"},
      {"none in any case", false, "taddowalkin=NoNe;", ""},
      {"shop", true, "", ""},
      {"shop after the flight", true, "didflythrough=1;", ""},
      {"first-visit cutscene", false, "cutscenename=LocatorTestArrivalCutscene;", ""},
      {"cutscene seen", false, "cutscenename=LocatorTestArrivalCutscene;didflythrough=1;", "taddo_walkstop"},
  };
  for (const WalkInCase& c : cases) {
    level.shop = c.shop;
    AreaLoadLocatorMain* arrival = Arrival(c.variables);
    ASSERT_NE(arrival, nullptr) << c.name;
    // A marker that no row expects, so an empty result shows that the locator set an empty walk-in
    // and did not just leave the field alone.
    arrivalHero.walkIn = "unset";
    arrival->Activate();
    EXPECT_EQ(arrivalHero.walkIn, c.walkIn) << c.name;
    locators->Clear();
  }
}

TEST_F(LocatorArrivalTest, WithoutAFlythroughTheNextFrameStartsTheCutsceneOrElsePlaysTheMusicAndWakes) {
  for (bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "registered cutscene" : "unregistered cutscene");
    AreaLoadLocatorMain* arrival = Arrival(std::string("musicname=swamp_theme;delaymusic=1;cutscenename=") +
                                           (registered ? "LocatorTestArrivalCutscene;" : "NoSuchCutscene;"));
    ASSERT_NE(arrival, nullptr);
    music.PlaySong("", false);
    const int32_t wakeUpsBefore = WakeUps();
    arrival->Activate();
    // Activation alone starts nothing here: the delayed song, the wake-up and the cutscene all
    // wait for the next frame.
    EXPECT_EQ(music.GetZoneSong(), "");
    EXPECT_EQ(WakeUps(), wakeUpsBefore);
    EXPECT_FALSE(HasNodeNamed("locatortestarrivalcutscene"));

    arrivalHero.walkIn = "unset";
    Frame(0.1f);
    EXPECT_EQ(arrival->GetUpdateCount(), 0);
    EXPECT_EQ(HasNodeNamed("locatortestarrivalcutscene"), registered);
    // A cutscene plays the music and wakes the critters when it ends.
    EXPECT_EQ(music.GetZoneSong(), registered ? "" : "swamp_theme");
    EXPECT_EQ(WakeUps(), wakeUpsBefore + (registered ? 0 : 1));
    // Starting the cutscene clears the walk-in, while the fallback leaves the marker untouched.
    EXPECT_EQ(arrivalHero.walkIn, registered ? "" : "unset");
    // A further frame must not wake the critters again, as the arrival finishes only once.
    Frame(0.1f);
    EXPECT_EQ(WakeUps(), wakeUpsBefore + (registered ? 0 : 1));
    locators->Clear();
  }
}

}  // namespace
