// The zombies of the zombie guidance counselor in a small scene: where they go for each
// place of the light, the hop, the saved and lost counts with their voice lines, the
// hero's death on the third lost, the win, and the reset. The light's place is set by hand
// where a crypt or an imp would set it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZgcTestSupport.h"
#include "objects/BasicDoorMain.h"

namespace {

using zgc_test::ZgcFixture;

// Follows a zombie from its choice of target through its hop to what the hop brings about. The
// light links the parts: the zombie asks it for a place, and a finished hop raises its saved count
// at the zombie's own crypt or its lost count at the imp crypt. The third saved wins and the third
// lost kills the hero. Tick updates one zombie by hand, while the win case runs the whole scene,
// since there the zombie deletes objects during its own update. Looping cases share the hero, the
// cameras and the crypts, so each round has to clean up after itself.
class ZgcZombieTest : public ZgcFixture {
 protected:
  void SetUp() override {
    ZgcFixture::SetUp();
    light = SpawnLight();
    baker = SpawnBakerCrypt();
    belle = SpawnBelleCrypt();
    impCrypt = SpawnImpCrypt();
    ASSERT_TRUE(light && baker && belle && impCrypt);
    // The baker's rescue hides this critter. It is registered under its name because the case
    // gives the zombie no other link to it.
    pad = new Critter();
    pad->SetName("activator_gbcmlbaker");
    Scene().AddNode(pad, 0);
    manager.RegisterCritter("activator_gbcmlbaker", pad);
  }

  ZombieMain* Zombie(const Vector3& at) {
    ZombieMain* zombie = SpawnBaker(at);
    // With no zone in the scene, the message that follows its loading is sent here.
    if (zombie != nullptr) Send(zombie, nullptr, zgc::kMessageZoneLoaded);
    return zombie;
  }

  void PlaceLight(ZombieCryptMain* crypt) { Send(light, crypt, zgc::kLightSetPlace, crypt->GetNode()); }
  void PlaceLightInImpCrypt() {
    Send(light, nullptr, zgc::kLightSetPlace, impCrypt->GetNode());
    light->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);  // as after its reappearing
    // The snatch posted timers that would switch the camera and hold the hero, and the zombie
    // cases read both of these.
    light->CancelAllTimedMessages();
  }

  void Tick(ZombieMain* zombie, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock.step = switch_test::kStep;
      clock.time += switch_test::kStep;
      ++clock.frame;
      ScriptManager::Instance().DispatchTimedMessages();
      // A zombie that is gone is simply skipped, so a case may ask for more frames than the hop
      // takes.
      if (zombie->IsAlive() && zombie->GetUpdateCount() > 0) zombie->Update();
    }
  }

  std::vector<std::string> Voices() const {
    std::vector<std::string> cues;
    for (const VoiceLine& line : hero->voiceLines.GetLines()) cues.push_back(line.cue);
    return cues;
  }

  GbcmlMain* light = nullptr;
  ZombieCryptMain* baker = nullptr;
  ZombieCryptMain* belle = nullptr;
  CryptImpMain* impCrypt = nullptr;
  Critter* pad = nullptr;
};

TEST_F(ZgcZombieTest, OnlyItsOwnCryptOrTheImpCryptDrawsAZombie) {
  struct Case {
    const char* name;
    int place;  // 0 none, 1 own crypt, 2 another's crypt, 3 the imp crypt
    Vector3 at;
    int32_t state;
  };
  // Reach is measured on the ground. The fourth row is 3.9 away from the crypt across the floor
  // but about 6 above it, and still hops; the last row stands 3 below the imp crypt and 3.5 away.
  const Case cases[] = {
      {"no place: it idles", 0, Vector3(5.0f, 0.0f, 10.0f), ZombieMain::kStateIdle},
      {"another's crypt: not drawn", 2, Vector3(-5.0f, 0.0f, 8.0f), ZombieMain::kStateIdle},
      {"its own crypt, far: it heads there", 1, Vector3(5.0f, 0.0f, 10.0f), ZombieMain::kStateHeadHome},
      {"its own crypt, in reach though high above: the hop", 1, Vector3(5.0f, 6.0f, 3.9f), ZombieMain::kStateHopHome},
      {"the imp crypt, far: it heads there", 3, Vector3(0.0f, 0.0f, 3.0f), ZombieMain::kStateHeadHome},
      {"the imp crypt in reach: lost", 3, Vector3(0.0f, -3.0f, -4.5f), ZombieMain::kStateHopImpCrypt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the place left by the row before, which would otherwise draw the new zombie too.
    Send(light, nullptr, zgc::kLightReset);
    if (c.place == 1) PlaceLight(baker);
    if (c.place == 2) PlaceLight(belle);
    if (c.place == 3) PlaceLightInImpCrypt();
    ZombieMain* zombie = Zombie(c.at);
    ASSERT_NE(zombie, nullptr);
    // A single update is enough for the zombie to ask for the place and choose its state.
    Tick(zombie);
    EXPECT_EQ(zombie->state, c.state);
    if (c.state == ZombieMain::kStateHeadHome) {
      EXPECT_EQ(zombie->chaseTargetName, c.place == 1 ? "cryptbaker" : "cryptimp");
      EXPECT_TRUE(zombie->GetNode()->TestFlags(ZombieMain::kFlagFullyLit));  // drawn fully lit
      // Takes the target away in mid-walk; the next update must give up the chase and the full
      // lighting with it.
      Send(light, nullptr, zgc::kLightReset);
      Tick(zombie);
      EXPECT_EQ(zombie->state, ZombieMain::kStateWander);  // no target: back to wandering
      EXPECT_FALSE(zombie->GetNode()->TestFlags(ZombieMain::kFlagFullyLit));
    }
    if (c.state == ZombieMain::kStateHopHome) {
      EXPECT_EQ(CurrentCamera(), "camera_absorbbaker");
    }
    if (c.state == ZombieMain::kStateHopImpCrypt) {
      EXPECT_EQ(CurrentCamera(), "camera_absorbzombie");
    }
    // Relies on both hop states being numbered at or above the hop home, and on idling and heading
    // home being below it.
    if (c.state >= ZombieMain::kStateHopHome) {
      EXPECT_FALSE(hero->controlEnabled);
    }
    zombie->GetNode()->Destroy();
    manager.UnregisterCritter("zombiebaker", dynamic_cast<Critter*>(zombie->GetNode()));
    // A row can end in the middle of a hop, with the view and the control still taken. The
    // destroyed zombie will not give them back, so the case does.
    RestorePlayerCamera(0.0f);
    hero->EnableControl();
    switch_test::SwitchFixture::Frame({});
  }
}

TEST_F(ZgcZombieTest, TheHopArcsTwoUnitsHighAtItsMiddleAndFadesTheZombie) {
  const Vector3 start(1.0f, 0.0f, 2.0f);
  const Vector3 end(3.0f, 1.0f, 6.0f);
  const Vector3 mid = ZombieMain::HopPoint(start, end, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 2.0f);
  // The straight line between the ends is at 0.5 halfway, and the arc adds 2. At both ends the arc
  // adds nothing.
  EXPECT_FLOAT_EQ(mid.y, 0.5f + 2.0f);
  EXPECT_FLOAT_EQ(mid.z, 4.0f);
  EXPECT_FLOAT_EQ(ZombieMain::HopPoint(start, end, 0.0f).y, 0.0f);
  EXPECT_FLOAT_EQ(ZombieMain::HopPoint(start, end, 1.0f).y, 1.0f);

  PlaceLight(baker);
  ZombieMain* zombie = Zombie(Vector3(5.0f, 0.0f, 2.0f));
  Tick(zombie);
  ASSERT_EQ(zombie->state, ZombieMain::kStateHopHome);
  // Thirty frames are one second, so the whole hop takes sixty.
  Tick(zombie, 30);  // half of its two seconds
  TorvaSceneNode* node = zombie->GetNode();
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagTranslucent));
  // Halfway through, the value has come down to about half of 255; the tolerance allows for a
  // frame more or less.
  EXPECT_NEAR(node->GetParam(0), 127.0f, 2.0f);
  // The hop runs between two points at height 0. Ending at the crypt's locator, 0.5 high, would
  // give 2.25 here.
  EXPECT_NEAR(node->GetWorldPosition().y, 2.0f, 0.05f);
}

TEST_F(ZgcZombieTest, TheFirstSavedZombieSpeaksEveryLostOneToo) {
  // The first saved: its line, its pad hidden, its crypt closed, and it is gone.
  PlaceLight(baker);
  ZombieMain* zombie = Zombie(Vector3(5.0f, 0.0f, 2.0f));
  // A crypt starts closed, so it is opened first; otherwise its being closed afterwards would
  // prove nothing.
  Send(baker, nullptr, zgc::kCryptWake);
  // Well past the sixty frames of the hop, which leaves time for what follows it.
  Tick(zombie, 125);
  EXPECT_EQ(zombie->state, ZombieMain::kStateGone);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetSaved), 1);
  EXPECT_EQ(Voices(), (std::vector<std::string>{"zumbo_cc_zgc_05"}));
  EXPECT_TRUE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(baker->IsClosed());
  EXPECT_TRUE(zombie->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // The second saved says nothing.
  hero->voiceLines.Clear(false, 0.0f);
  Send(zombie, nullptr, zgc::kZombieReset);
  // The light ignores a place it already has, so the place is cleared before the same crypt is set
  // again.
  Send(light, nullptr, zgc::kLightSetPlace, nullptr);
  PlaceLight(baker);
  Tick(zombie, 125);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetSaved), 2);
  EXPECT_TRUE(Voices().empty());

  // Each lost one does.
  Send(light, nullptr, zgc::kLightSetPlace, nullptr);
  // Stops at two, since a third lost zombie would kill the hero.
  for (int32_t lost = 1; lost <= 2; ++lost) {
    hero->voiceLines.Clear(false, 0.0f);
    Send(zombie, nullptr, zgc::kZombieReset);
    PlaceLightInImpCrypt();
    // Three units from the imp crypt, so the hop starts without a walk.
    zombie->GetNode()->SetPosition(Vector3(0.0f, 0.0f, -5.0f));  // placed by hand: this case tests one behaviour alone
    Tick(zombie, 125);
    EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetLost), lost);
    EXPECT_EQ(Voices(), (std::vector<std::string>{"zumbo_cc_zgc_03"}));
    Send(light, nullptr, zgc::kLightSetPlace, nullptr);
  }
}

TEST_F(ZgcZombieTest, TheThirdLostKillsALivingHeroOnlyAndNoZombieLooksAfterIt) {
  for (const bool alive : {true, false}) {
    SCOPED_TRACE(alive ? "alive" : "already dead");
    Send(light, nullptr, zgc::kLightReset);
    int32_t two = 2;
    // Starting from two, a single hop reaches the third lost.
    Send(light, nullptr, zgc::kLightSetLost, &two);
    PlaceLightInImpCrypt();
    ZombieMain* zombie = Zombie(Vector3(0.0f, 0.0f, -5.0f));
    Send(baker, nullptr, zgc::kCryptWake);
    Tick(zombie);
    ASSERT_EQ(zombie->state, ZombieMain::kStateHopImpCrypt);
    // Health goes to 0 only once the hop has begun, so the hero is already dead when the third
    // lost is counted.
    if (!alive) hero->health = 0;
    Tick(zombie, 125);
    EXPECT_EQ(zombie->state, ZombieMain::kStateGone);
    EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetLost), 3);
    // The death state must be on top exactly when the hero was alive; a dead hero is not killed
    // again.
    EXPECT_EQ(HeroTop() == "taddodeath", alive);
    // A dying hero's zombie leaves its crypt open; otherwise it closes it.
    EXPECT_EQ(baker->IsClosed(), !alive);

    // With three lost nobody asks for the light any more.
    Send(zombie, nullptr, zgc::kZombieReset);
    // The hero is given his health back, so it is the count of three and not his death that keeps
    // the zombie from looking.
    hero->health = 3;
    Tick(zombie, 3);
    EXPECT_NE(zombie->state, ZombieMain::kStateHeadHome);
    EXPECT_NE(zombie->state, ZombieMain::kStateHopImpCrypt);
    zombie->GetNode()->Destroy();
    manager.UnregisterCritter("zombiebaker", dynamic_cast<Critter*>(zombie->GetNode()));
    // Removes the death state of the first round, so that the second starts with the hero's base
    // script.
    hero->PopScriptsToBase();
    RestorePlayerCamera(0.0f);
    hero->EnableControl();
    switch_test::SwitchFixture::Frame({});
  }
}

// A door that records the messages it gets.
class RecordedDoor : public BasicDoorMain {
 public:
  explicit RecordedDoor(TorvaSceneNode* node) : BasicDoorMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    // Noted first and then passed on, so the door still acts as an ordinary one.
    numbers.push_back(number);
    BasicDoorMain::HandleMessage(sender, number, argument);
  }
  std::vector<int32_t> numbers;
};

TEST_F(ZgcZombieTest, TheThirdSavedWinsDeletesTheZoneCastFromInsideItsOwnUpdate) {
  // The win is played once without a whammy and once with one, as one of the two recorded events
  // depends on it.
  for (const int32_t whammies : {0, 1}) {
    SCOPED_TRACE(whammies);
    achievements->events.clear();
    // The first win deletes the light made by SetUp, so the second round needs a new one and must
    // not touch the member any more.
    GbcmlMain* theLight = whammies == 0 ? light : SpawnLight();
    for (int32_t i = 0; i < whammies; ++i) Send(theLight, nullptr, zgc::kMessageWhammyStarted);
    int32_t two = 2;
    Send(theLight, nullptr, zgc::kLightSetSaved, &two);
    // Sent by hand because PlaceLight would use the member, which no longer points to a living
    // light in the second round.
    Send(theLight, baker, zgc::kLightSetPlace, baker->GetNode());
    ZombieMain* zombie = Zombie(Vector3(5.0f, 0.0f, 2.0f));
    ZombieMain* other = Spawn<ZombieMain>("ZombieBelle", "zombiebelle", Vector3(-8.0f, 0.0f, 0.0f), "ZombieBelleMain");
    ZGCImpMain* imp = SpawnImp("zgcimp01", Vector3(8.0f, 0.0f, 8.0f));
    auto* door = Make<RecordedDoor>("doorExitZGC");
    auto* reward = new Critter();
    reward->SetName("rewardzgc");
    // Hidden at the start, so that the win can be seen to show it.
    reward->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    Scene().AddNode(reward, 0);
    manager.RegisterCritter("rewardzgc", reward);
    ASSERT_TRUE(zombie && other && imp && door);
    Send(impCrypt, imp, zgc::kImpCryptImpDied, imp->GetNode());  // one waits in the imp crypt

    // Frames as the scene runs them, so the deleting zombie is inside its own update.
    for (int i = 0; i < 130 && manager.FindCritter("gbcml") != nullptr; ++i) {
      clock.step = switch_test::kStep;
      clock.time += switch_test::kStep;
      Scene().Update();
    }
    // Carries out the deletions still pending before anything is looked up.
    scene_delete_test::FlushSceneDeletes();
    EXPECT_EQ(manager.FindCritter("zombiebaker"), nullptr);
    EXPECT_EQ(manager.FindCritter("zombiebelle"), nullptr);
    EXPECT_EQ(manager.FindCritter("zgcimp01"), nullptr);
    EXPECT_EQ(manager.FindCritter("gbcml"), nullptr);
    EXPECT_EQ(std::count(door->numbers.begin(), door->numbers.end(), 20), 1);
    EXPECT_FALSE(reward->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_TRUE(baker->IsClosed() && belle->IsClosed());
    EXPECT_FLOAT_EQ(hero->GetWorldPosition().z, zgc_test::kCelebrate.z);
    // Event 35 is recorded only when no whammy was used, while event 9 comes with the amount 3 in
    // both rounds.
    EXPECT_EQ(achievements->AmountsOf(35), whammies == 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    EXPECT_EQ(achievements->AmountsOf(9), (std::vector<int32_t>{3}));
    // The imp deleted while it waited is passed over by a reset.
    Send(impCrypt, nullptr, zgc::kImpCryptReset);
    EXPECT_TRUE(impCrypt->queue.empty());
    // The crypts outlive the win and were closed by it. Opening them lets the second round show
    // the closing again.
    Send(baker, nullptr, zgc::kCryptWake);
    Send(belle, nullptr, zgc::kCryptWake);
    // The win leaves the door and the reward in place, so they are removed by hand to free their
    // names for the next round.
    door->GetNode()->Destroy();
    manager.UnregisterCritter("doorexitzgc", dynamic_cast<Critter*>(door->GetNode()));
    reward->Destroy();
    manager.UnregisterCritter("rewardzgc", reward);
    scene_delete_test::FlushSceneDeletes();
    hero->PopScriptsToBase();
    RestorePlayerCamera(0.0f);
    hero->EnableControl();
  }
}

}  // namespace
