// The midway, where the hero arrives in the carnival, played as a player meets it: the
// carnival's chapter starts him there, and from then on the real hero is moved by the pad (an
// autopilot reads where he is and steers the stick) and once by the keyboard. The entrance
// cutscene plays as he steps in and hands him back; the games give up their coins; the gate
// in the north fence takes him to the land of rides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaScript.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/ZumboShopLevelMain.h"

namespace {
constexpr std::uint64_t kMidwaySeed = 64;

class KitCarnivalMidway : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kMidwaySeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kMidwaySeed);
  }

  // The carnival's chapter, which starts on the midway: started by hand as the chapter that
  // leads on (no zone of the bayou leads to the carnival, and the chapter book's replay leads
  // only back to the shop); from here on only the pad.
  void StartTheChapter() {
    // started by hand: nothing in play leads from the bayou to the carnival yet
    kit.Levels()->StartChapter("game:\\levels\\carnival", "midway", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
  }

  void TearDown() override { kit.Shutdown(); }

  // After a load: the hero found again, shown and under his own control.
  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    return FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        cameras != nullptr ? cameras->GetCurrentName().c_str() : "-");
  }

  std::string CameraName() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }

  // The critters whose names begin with the prefix, living, in every zone.
  static std::vector<Critter*> Named(const char* prefix) {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, prefix, 0);
    return found;
  }

  // The first arrival's entrance cutscene watched through: the shots it shows, in order, and
  // whether, while they show, the killer dillos stayed away and the plain armadillo in view
  // all along. True once the hero has control again, seen through his own camera.
  bool WatchTheEntrance(std::vector<std::string>& shots, bool& dillosAway, bool& armadilloShown) {
    if (!kit.StepUntil([&] { return CameraName().rfind("camera_", 0) == 0; }, 600)) return false;
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    if (hero == nullptr) return false;
    dillosAway = true;
    armadilloShown = true;
    return kit.StepUntil(
        [&] {
          const std::string shot = CameraName();
          if (shot.rfind("camera_", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
          for (Critter* dillo : Named("killerdillo")) {
            const TorvaScript* script = dillo->GetScript();
            if (shot.rfind("camera_", 0) == 0 &&
                (!dillo->TestFlags(TorvaSceneNode::kFlagHidden) || (script != nullptr && !script->IsPaused()))) {
              dillosAway = false;
            }
          }
          const Critter* armadillo = kit.FindCritter("armadillo1");
          if (armadillo == nullptr || armadillo->TestFlags(TorvaSceneNode::kFlagHidden)) armadilloShown = false;
          return hero->controlEnabled && CameraName() == "taddocam";
        },
        60 * 30);
  }


  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }

  Vector3 At(const char* name) const {
    Critter* critter = kit.FindCritter(name);
    return critter != nullptr ? critter->GetWorldPosition() : Vector3(0.0f, -100.0f, 0.0f);
  }

  // Steers at the point, slowing as he nears it, until `done` holds; the stick let go then.
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      const Vector3 d = point - hero->GetWorldPosition();
      const float scale = std::clamp(std::hypot(d.x, d.z) / 0.3f, 0.25f, 1.0f);
      platform::GamePadState state = kitcarnival::StickToward(kit, *hero, point);
      state.thumbLX = static_cast<std::int16_t>(state.thumbLX * scale);
      state.thumbLY = static_cast<std::int16_t>(state.thumbLY * scale);
      kit.Pad(0, state);
      if (!kit.Step()) return false;
      Listen();
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }

  bool InReach(const char* name) const {
    const auto* main = dynamic_cast<const TaddoMain*>(hero->GetScript());
    const CarriedObject* target = main != nullptr ? main->FindPickupTarget() : nullptr;
    return target != nullptr && ToLower(target->GetName()) == ToLower(name);
  }

  bool Carrying(const char* name) const {
    const Critter* carried = hero->carriedObject.Get();
    return carried != nullptr && ToLower(carried->GetName()) == ToLower(name);
  }

  // Walks up to the object along the points given, then onto it, and picks it up.
  bool PickUp(const char* name, std::vector<Vector3> way = {}) {
    // Up to it, then onto it until it is what the pickup button would take.
    if (!way.empty() && !WalkThrough(way, {}, 60 * 30)) return false;
    if (!Creep(At(name), [&] { return InReach(name); }, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60)) return false;
    for (int tries = 0; tries < 5 && !Carrying(name); ++tries) {
      Press(1u << TaddoMain::kPadPickup);
      kit.StepUntil([&] { return Carrying(name) && hero->handsFree; }, 90);
    }
    return Carrying(name) && kit.StepUntil([&] { return hero->handsFree; }, 120);
  }

  // Walks onto the use pad along the points given and uses what it serves.
  bool UseFromPad(const char* pad, std::vector<Vector3> way = {}) {
    const auto onPad = [&] {
      return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!';
    };
    if (!way.empty() && !WalkThrough(way, {}, 60 * 30)) return false;
    if (!Creep(At(pad), onPad, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60)) return false;
    Press(1u << TaddoMain::kPadAttack);
    return true;
  }

  bool WaitForControl(int limit = 60 * 20) {
    return kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, limit);
  }

  static bool Alive(const Critter* critter) {
    return critter != nullptr && critter->IsAlive() && !critter->killDone && critter->health > 0;
  }

  // Fights the creatures named until none is left: steers at the nearest and slaps it when
  // close. False when the frames run out or he loses a life doing it.
  bool Fight(const std::vector<std::string>& names, int limit) {
    int frame = 0;
    const int32_t lives = hero->fields.lives;
    while (frame < limit) {
      Critter* nearest = nullptr;
      float best = 1e9f;
      for (const std::string& name : names) {
        Critter* c = kit.FindCritter(name);
        if (!Alive(c)) continue;
        const Vector3 d = c->GetWorldPosition() - hero->GetWorldPosition();
        const float distance = std::hypot(d.x, d.z);
        if (distance < best) {
          best = distance;
          nearest = c;
        }
      }
      if (nearest == nullptr) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      if (hero->fields.lives < lives) return false;
      platform::GamePadState state = kitcarnival::StickToward(kit, *hero, nearest->GetWorldPosition());
      if (best < 0.2f) {
        state.thumbLX = static_cast<std::int16_t>(state.thumbLX / 8);
        state.thumbLY = static_cast<std::int16_t>(state.thumbLY / 8);
        if (frame % 10 < 2) state.buttons = 1u << TaddoMain::kPadAttack;
      }
      kit.Pad(0, state);
      if (!kit.Step()) return false;
      Listen();
      ++frame;
    }
    kit.Pad(0, platform::GamePadState{});
    return false;
  }

  // What plays this frame, kept by the sound's name: the fights' and the walks' frames listen.
  void Listen() {
    for (const KitSound& sound : kit.PlayingSounds()) {
      const std::string name = ToLower(sound.name);
      const size_t slash = name.find_last_of("/\\");
      const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
      heard.insert(file.substr(0, file.rfind(".wav")));
    }
  }

  // What a save keeps of the midway's games, and a continue must give back: each game's
  // objects, living or gone, shown or hidden, with their saved variables, and the trap
  // region's. (The hero comes back at the zone's start, and the killer dillos go on
  // patrolling while the zone loads, so their places are left out.)
  std::string GamesState() const {
    std::string state;
    for (const char* name :
         {"glassshop", "glassshopbroken", "Fortuneteller", "fortuneTellerDoor", "fortunecoin01", "fortunecoin02",
          "bubbacoin", "trailercoin", "mysterycoin", "bubbaGatorDoors", "trapbubbagator01", "trapbubbagator02",
          "trapbubbagator03", "cageBubba", "FiveLeggedChair", "trailerFrogs", "trailerfrog01", "trailerfrog02",
          "trailerfrog03", "switch_TrailerFrogs", "WheelOfMystery", "WheelOfMysteryDoors", "doorPulleyBucket",
          "histrkerweight", "bowlingball"}) {
      const Critter* critter = kit.FindCritter(name);
      state += name;
      if (critter == nullptr) {
        state += ": gone\n";
        continue;
      }
      state += critter->TestFlags(TorvaSceneNode::kFlagHidden) ? ": hidden\n" : ": shown\n";
      state += kit.SavedVariables(*critter);
    }
    const TorvaSceneNode* trap = kit.FindNode("bubbatrap");
    state += trap != nullptr && trap->GetScript() != nullptr ? trap->GetScript()->SaveVariables() : "no trap";
    return state;
  }

  bool Shown(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    return critter != nullptr && !critter->TestFlags(TorvaSceneNode::kFlagHidden);
  }

  bool Usable(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr;
    return script != nullptr && script->IsActivatable();
  }

  // A door's state (0 shut, 1 open, 2 opening, 3 closing); -1 without the door.
  int32_t DoorState(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    const auto* door = critter != nullptr ? dynamic_cast<const BasicDoorMain*>(critter->GetScript()) : nullptr;
    return door != nullptr ? door->state : -1;
  }

  // The pause menu's quit, which saves, and the title's continue: the game as the save left it.
  bool QuitToTheTitleAndContinue() {
    hero = nullptr;
    failure = kitcarnival::QuitToTheTitleAndContinue(kit, "midway");
    if (!failure.empty()) return false;
    Arrive();
    return hero != nullptr && hero->controlEnabled;
  }

  bool Failed(const char* why) {
    failure = why;
    return false;
  }

  int32_t Coins() const {
    const Critter* teller = kit.FindCritter("Fortuneteller");
    if (teller == nullptr) return -1;
    const std::string saved = kit.SavedVariables(*teller);
    const size_t at = saved.find("CoinCount = ");
    return at == std::string::npos ? -1 : std::atoi(saved.c_str() + at + 12);
  }

  GameKit kit;
  Taddo* hero = nullptr;
  std::set<std::string> heard;
  std::string failure;
};

TEST_F(KitCarnivalMidway, TheHeroArrivesToTheEntranceCutsceneWhichHandsHimBackWhereItEnds) {
  StartTheChapter();
  if (HasFatalFailure()) return;
  EXPECT_EQ(kit.CurrentZone(), "midway");
  std::vector<std::string> shots;
  bool dillosAway = false;
  bool armadilloShown = false;
  ASSERT_TRUE(WatchTheEntrance(shots, dillosAway, armadilloShown)) << Where();
  // The chapter's start: every attack and the frost doll.
  EXPECT_EQ(hero->health, 12);
  EXPECT_EQ(hero->nextWhammy, "whammyfrostdoll");
  const std::vector<std::string> expected = {"camera_01", "camera_02", "camera_03", "camera_04",
                                             "camera_05", "camera_06", "camera_07", "camera_08",
                                             "camera_09", "camera_010", "camera_011", "camera_012"};
  EXPECT_EQ(shots, expected);
  EXPECT_TRUE(dillosAway);
  EXPECT_TRUE(armadilloShown);

  // Handed back at the cutscene's end place, the killer dillos back and awake.
  const Locator* end = kit.FindLocator("locator_taddoend");
  ASSERT_NE(end, nullptr);
  const Vector3 e = hero->GetWorldPosition() - end->location;
  EXPECT_LT(std::hypot(e.x, e.z), 0.35f) << Where();
  const std::vector<Critter*> dillos = Named("killerdillo");
  EXPECT_EQ(dillos.size(), 2u);
  for (const Critter* dillo : dillos) {
    EXPECT_FALSE(dillo->TestFlags(TorvaSceneNode::kFlagHidden)) << dillo->GetName();
    ASSERT_NE(dillo->GetScript(), nullptr);
    EXPECT_FALSE(dillo->GetScript()->IsPaused()) << dillo->GetName();
  }

  // Handed back once: no walk-in after it, he goes where the keys take him, up the walk.
  EXPECT_EQ(kit.ScriptStack(*hero).back(), "taddomain");
  const Vector3 from = hero->GetWorldPosition();
  // His camera looks down the walk, the way he faces.
  const Vector3 view = kit.CurrentCamera()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_LT(view.z, -0.8f) << Where();
  const int forward = GetGameOptions().keyForward;
  kit.Key(forward, true);
  ASSERT_TRUE(kit.Step(60));
  kit.Key(forward, false);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 120));
  EXPECT_LT(hero->GetWorldPosition().z, from.z - 0.5f) << Where();
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CameraName(), "taddocam");
}

// The whole midway by the pad: the coin in the open, the weight on the high striker for the
// coin in the glass shop, the gator trap, a save and a continue through the title, the frogs'
// trailer, the wheel of mystery, each coin put in the fortune teller's booth until the fifth
// opens its door; then out through the gate in the north fence to the land of rides and back
// through its gate to the midway, which a continue gives back as he came to it. The
// pad's recording up to the save, played in a fresh game, comes to the same state.
TEST_F(KitCarnivalMidway, ThePadPlaysTheMidwayToTheFifthCoinOutToTheLandOfRidesAndBackAndItsRecordingReplays) {
  // The carnival's arrival on the midway, loaded once as the game loads a zone it is sent to
  // (a chapter's start is never saved, and the save and continue below are part of the line);
  // from here on only the pad, recorded.
  // loaded by hand: nothing in play leads from the bayou to the carnival yet
  ASSERT_TRUE(kit.LoadLevel("carnival", "midway")) << kit.Error();
  FileTestFolder folder;
  const std::string recording = folder / "midway.rec";
  ASSERT_TRUE(kit.Record(recording));
  const long firstFrame = kit.Frames();
  std::vector<std::string> shots;
  bool dillosAway = false;
  bool armadilloShown = false;
  ASSERT_TRUE(WatchTheEntrance(shots, dillosAway, armadilloShown)) << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  // The fortune teller's coin counter, on the HUD while coins are missing.
  EXPECT_NE(kit.FindNode("fortunecoinhud"), nullptr);

  // The coin in the open into the booth.
  ASSERT_TRUE(PickUp("fortunecoin01")) << Where();
  ASSERT_TRUE(UseFromPad("activator_fortuneteller")) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_fortuneteller"; }, 60)) << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  EXPECT_EQ(Coins(), 1);

  // The weight on the striker smashes the glass shop; its coin into the booth.
  ASSERT_TRUE(PickUp("histrkerweight", {Vector3(-1.0f, 0.0f, 2.0f)})) << Where();
  ASSERT_TRUE(UseFromPad("activator_hiStriker")) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("glassshop") == nullptr; }, 60 * 5)) << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  const Critter* broken = kit.FindCritter("glassshopbroken");
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(PickUp("fortunecoin02", {Vector3(-4.0f, 0.0f, -3.0f)})) << Where();
  ASSERT_TRUE(UseFromPad("activator_fortuneteller", {Vector3(-3.0f, 0.0f, -3.0f), Vector3(0.0f, 0.0f, 0.0f),
                                                     Vector3(2.0f, 0.0f, 4.0f)}))
      << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  EXPECT_EQ(Coins(), 2);

  // Into the gator pen: its doors shut behind him and the gators wake; the last one's death
  // opens them and shows the coin.
  ASSERT_TRUE(WalkThrough({Vector3(2.0f, 0.0f, -1.0f), Vector3(3.0f, 0.0f, -4.0f), Vector3(4.8f, 0.0f, -4.0f)}, {},
                          60 * 30))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("bubbaGatorDoors") == 0; }, 120)) << Where();
  ASSERT_TRUE(Fight({"trapbubbagator01", "trapbubbagator02", "trapbubbagator03"}, 60 * 90)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Shown("bubbacoin"); }, 300)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("bubbaGatorDoors") == 1; }, 300)) << Where();
  ASSERT_TRUE(PickUp("bubbacoin")) << Where();
  ASSERT_TRUE(UseFromPad("activator_fortuneteller", {Vector3(5.0f, 0.0f, -4.0f), Vector3(3.3f, 0.0f, -4.0f),
                                                     Vector3(2.5f, 0.0f, 0.0f), Vector3(2.2f, 0.0f, 3.5f)}))
      << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  EXPECT_EQ(Coins(), 3);

  // A save, then the pause menu's quit to the title and its continue: the midway as it was.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
  kit.Save();  // saved by hand, as a save point does: this tests the midway's state across a save alone
  const long saveFrame = kit.Frames() - firstFrame;
  const std::uint64_t atSave = kit.StateHash();
  const std::string savedState = GamesState();
  ASSERT_TRUE(QuitToTheTitleAndContinue()) << failure << ", " << kit.CurrentZone();
  EXPECT_EQ(kit.CurrentZone(), "midway");
  EXPECT_EQ(GamesState(), savedState);
  EXPECT_EQ(Coins(), 3);
  EXPECT_EQ(kit.FindCritter("glassshop"), nullptr);
  ASSERT_NE(kit.FindCritter("glassshopbroken"), nullptr);
  EXPECT_FALSE(kit.FindCritter("glassshopbroken")->TestFlags(TorvaSceneNode::kFlagHidden));

  // The trailer, heard from its switch; its frogs come out fighting; the last one's death
  // shows the coin.
  ASSERT_TRUE(UseFromPad("activator_switchTrailerFrogs", {Vector3(3.0f, 0.0f, 3.2f), Vector3(6.0f, 0.0f, 3.4f)}))
      << Where();
  ASSERT_TRUE(Fight({"trailerfrog01", "trailerfrog02", "trailerfrog03"}, 60 * 90)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Shown("trailercoin"); }, 300)) << Where();
  ASSERT_TRUE(PickUp("trailercoin")) << Where();
  ASSERT_TRUE(UseFromPad("activator_fortuneteller", {Vector3(5.0f, 0.0f, 3.5f), Vector3(2.3f, 0.0f, 3.5f)})) << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  EXPECT_EQ(Coins(), 4);

  // The wheel of mystery, spun until its coin comes up: a prize frog fought, an extra life
  // taken on the way.
  ASSERT_TRUE(WalkThrough({Vector3(1.5f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, -8.5f),
                           Vector3(-4.8f, 0.0f, -8.5f), Vector3(-6.0f, 0.0f, -9.8f)},
                          {}, 60 * 40))
      << Where();
  int spins = 0;
  for (; spins < 12 && !Shown("mysterycoin"); ++spins) {
    ASSERT_TRUE(kit.StepUntil([&] { return Usable("WheelOfMystery") && Usable("switch_wheelOfMystery"); }, 60 * 20))
        << Where();
    ASSERT_TRUE(UseFromPad("activator_switchWheel")) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_wheelofmystery"; }, 120)) << Where();
    ASSERT_TRUE(WaitForControl(60 * 60)) << Where();
    if (kit.FindCritter("frogofmystery") != nullptr) {
      EXPECT_EQ(DoorState("WheelOfMysteryDoors"), 0) << "a prize frog shuts the room";
      ASSERT_TRUE(Fight({"frogofmystery"}, 60 * 60)) << Where();
      ASSERT_TRUE(WalkThrough({Vector3(-6.0f, 0.0f, -9.8f)}, {}, 60 * 20)) << Where();
    }
    if (Critter* life = kit.FindCritter("extralifeofmystery")) {
      const int32_t lives = hero->fields.lives;
      ASSERT_TRUE(Creep(life->GetWorldPosition(), [&] { return hero->fields.lives > lives; }, 60 * 20)) << Where();
      ASSERT_TRUE(WalkThrough({Vector3(-6.0f, 0.0f, -9.8f)}, {}, 60 * 20)) << Where();
    }
  }
  ASSERT_TRUE(Shown("mysterycoin")) << spins << " spins";
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("WheelOfMysteryDoors") == 1; }, 300)) << Where();
  ASSERT_TRUE(PickUp("mysterycoin", {Vector3(-6.5f, 0.0f, -7.5f)})) << Where();

  // The fifth coin: the booth's hatch, its door opened, the counter gone.
  ASSERT_TRUE(UseFromPad("activator_fortuneteller", {Vector3(-4.8f, 0.0f, -8.5f), Vector3(-1.0f, 0.0f, -8.5f),
                                                     Vector3(1.0f, 0.0f, 0.0f), Vector3(2.2f, 0.0f, 3.5f)}))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_fortunehatch"; }, 60)) << Where();
  ASSERT_TRUE(WaitForControl()) << Where();
  EXPECT_EQ(Coins(), 5);
  EXPECT_EQ(DoorState("fortuneTellerDoor"), 1);
  EXPECT_EQ(kit.FindNode("fortunecoinhud"), nullptr);

  // Heard on the way: the gators, the frogs and the trailer's racket.
  for (const char* prefix : {"bub", "frog"}) {
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const std::string& name) {
      return name.rfind(prefix, 0) == 0;
    })) << prefix;
  }
  EXPECT_TRUE(heard.contains("froghovdam") || heard.contains("froglaugh")) << "the trailer's racket";

  // Out through the gate to the land of rides.
  ASSERT_TRUE(WalkThrough({Vector3(1.5f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, -14.2f)},
                          [&] { return kit.CurrentZone() == "landorides"; }, 60 * 40))
      << Where();
  hero = nullptr;
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(kit.CurrentZone(), "landorides");
  EXPECT_EQ(ToLower(hero->fields.targetLocation), "loadfrommidway");
  const Locator* arrival = kit.FindLocator("locator_loadFromMidway");
  ASSERT_NE(arrival, nullptr);
  const Vector3 d = hero->GetWorldPosition() - arrival->location;
  EXPECT_LT(std::hypot(d.x, d.z), 1.0f) << Where();

  // Vexmo's head speaks on this first visit; then back through the gate behind him, which
  // saves the rides as he leaves them, into the midway inside its gate: five coins make no
  // counter, and the booth stays open.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("VexmoAppearsLORCutscene") != nullptr; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] { return kit.FindNode("VexmoAppearsLORCutscene") == nullptr && hero->controlEnabled && hero->onGround; },
      60 * 60))
      << Where();
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 6.5f), Vector3(0.0f, 0.0f, 9.3f)},
                          [&] { return kit.CurrentZone() == "midway"; }, 60 * 20))
      << Where();
  hero = nullptr;
  Arrive();
  EXPECT_EQ(kit.CurrentZone(), "midway");
  EXPECT_EQ(ToLower(hero->fields.targetLocation), "loadfromlandorides");
  const Locator* back = kit.FindLocator("locator_loadFromLandORides");
  ASSERT_NE(back, nullptr);
  const Vector3 fromGate = hero->GetWorldPosition() - back->location;
  EXPECT_LT(std::hypot(fromGate.x, fromGate.z), 1.0f) << Where();
  EXPECT_GT(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z, 0.9f) << "facing into the midway";
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(Coins(), 5);
  EXPECT_EQ(kit.FindNode("fortunecoinhud"), nullptr);
  EXPECT_EQ(DoorState("fortuneTellerDoor"), 1);
  const KitStateParts cameBack = kit.StateParts();

  // Continued from the save list: the midway as he came back to it.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "midway");
  hero = nullptr;
  Arrive();
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, cameBack.saved);
  EXPECT_EQ(continued.placed, cameBack.placed);
  EXPECT_EQ(Coins(), 5);
  EXPECT_EQ(kit.FindNode("fortunecoinhud"), nullptr);
  EXPECT_EQ(DoorState("fortuneTellerDoor"), 1);

  // The recording played in a fresh game from the same start comes to the same state where
  // the line saved (from the quit to the title on, a replay parts from the line: the title
  // does not take the replayed press).
  kit.StopRecording();
  hero = nullptr;
  kit.Shutdown();
  GameKit replay;
  KitOptions options;
  options.seed = kMidwaySeed;
  ASSERT_TRUE(replay.Start(options)) << replay.Error();
  ASSERT_TRUE(replay.NewGame()) << replay.Error();
  replay.Reseed(kMidwaySeed);
  // Loaded by hand as the recorded line was.
  ASSERT_TRUE(replay.LoadLevel("carnival", "midway")) << replay.Error();
  ASSERT_TRUE(replay.Play(recording));
  ASSERT_TRUE(replay.Step(static_cast<int>(saveFrame))) << replay.Error();
  EXPECT_EQ(replay.CurrentZone(), "midway");
  EXPECT_EQ(replay.StateHash(), atSave);
}

}  // namespace
