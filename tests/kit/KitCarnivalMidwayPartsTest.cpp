// The midway's pieces one at a time, played in our midway by the real hero: the carnival's
// chapter starts him there, and the pad (once the keyboard) moves him from then on. The
// entrance cutscene, once seen, skipped at its first, seventh and last step; the striker, the
// bucket and the glass shop; the fortune teller; the trailer; the gator trap and the chair;
// the wheel's prize frog.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/carnival/midway/CarnivalEntranceCutscene.h"
#include "levels/carnival/midway/FortuneTellerMain.h"
#include "levels/carnival/midway/BubbaTrapRegionMain.h"
#include "levels/carnival/midway/TrailerFrogsMain.h"
#include "levels/carnival/midway/WheelOfMysteryMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/NodeLink.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/SoundNode.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kPartsSeed = 64;

// The entrance cutscene's shots, step by step.
const std::vector<std::string> kEntranceShots = {"camera_01", "camera_02",  "camera_03",  "camera_04",
                                                 "camera_05", "camera_06",  "camera_07",  "camera_08",
                                                 "camera_09", "camera_010", "camera_011", "camera_012"};

class KitCarnivalMidwayParts : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kPartsSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kPartsSeed);
    // From here on only the pad, from the carnival's arrival as its chapter data gives it.
    // started by hand: nothing in play leads from the bayou to the carnival yet
    kit.Levels()->StartChapter("game:\\levels\\carnival", "midway", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_NO_FATAL_FAILURE(Arrive());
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
    return FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        CameraName().c_str());
  }

  static std::string CameraName() {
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

  // The entrance cutscene while it runs (its node is named after it); null otherwise.
  CarnivalEntranceCutscene* Entrance() const {
    TorvaSceneNode* node = kit.FindNode("CarnivalEntranceCutscene");
    if (node == nullptr || !node->IsAlive()) return nullptr;
    auto* script = dynamic_cast<CarnivalEntranceCutscene*>(node->GetScript());
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }

  // A press of the pad's A, or of Space, for one frame, then let go.
  bool Press(bool space) {
    if (space) {
      kit.Key(platform::VK_SPACE, true);
    } else {
      platform::GamePadState pad;
      pad.buttons = platform::PadButton::A;
      kit.Pad(0, pad);
    }
    const bool stepped = kit.Step(1);
    if (space) {
      kit.Key(platform::VK_SPACE, false);
    } else {
      kit.Pad(0, platform::GamePadState{});
    }
    return stepped && kit.Step(1);
  }

  // Onto the use pad at the point, and what it answers: its target's name when that takes
  // what he carries, "!" when not.
  std::string PadAnswer(const Vector3& pad) {
    WalkThrough({pad}, {}, 1800);
    kit.Step(5);
    return hero->fields.activatorTarget;
  }

  // Up to the prop and picks it up by the pad's pick-up button.
  void PickUp(const char* name, const std::vector<Vector3>& way) {
    Critter* prop = kit.FindCritter(name);
    ASSERT_NE(prop, nullptr) << name;
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WalkThrough(way, [&] { return main->FindPickupTarget() == prop; }, 2400))
        << Where();
    platform::GamePadState press;
    press.buttons = 1u << TaddoMain::kPadPickup;
    int frame = 0;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          kit.Pad(0, (frame++ / 4) % 2 == 0 ? press : platform::GamePadState{});
          return hero->carriedObject.Get() == prop;
        },
        120))
        << Where();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 240));
  }

  // Taps the pad's use button (the attack button on a use pad) until `done`.
  bool Use(const std::function<bool()>& done) {
    platform::GamePadState press;
    press.buttons = 1u << TaddoMain::kPadAttack;
    int frame = 0;
    const bool used = kit.StepUntil(
        [&] {
          kit.Pad(0, (frame++ / 4) % 2 == 0 ? press : platform::GamePadState{});
          return done();
        },
        120);
    kit.Pad(0, platform::GamePadState{});
    return used;
  }

  bool Shown(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    return critter != nullptr && !critter->TestFlags(TorvaSceneNode::kFlagHidden);
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

// Where the use pads stand, and the props.
const Vector3 kBucketPad(-3.9f, 0.0f, 4.0f);
const Vector3 kStrikerPad(-4.4f, 0.0f, 0.0f);
const Vector3 kFortunePad(2.9f, 0.0f, 4.0f);
const Vector3 kTrailerSwitchPad(7.6f, 0.0f, 4.0f);
const Vector3 kWheelSwitchPad(-6.0f, 0.0f, -10.6f);

// Seen once, the entrance cutscene skips at any step: by the pad's A at its first and last
// step, by Space at its seventh. Each skip leaves the hero at its end place with control and
// his whammy flag as he came in, standing (the press that skipped makes no jump), the
// puppets gone, the killer dillos back and awake; the plain armadillo was never hidden, and
// the shots up to the skip were the steps' by their exact names.
TEST_F(KitCarnivalMidwayParts, TheEntranceSkippedAtItsFirstSeventhAndLastStepHandsTheHeroBack) {
  // The chapter's first arrival played it through (SetUp): he has seen it, and it handed him
  // back with his whammy flag.
  const bool whammy = hero->whammyReady;
  const Locator* end = kit.FindLocator("locator_taddoend");
  ASSERT_NE(end, nullptr);
  const Vector3 endAt = end->location;
  for (const int skipAt : {0, 6, 11}) {
    const bool space = skipAt == 6;
    SCOPED_TRACE(FormatString("skipped at step %d by %s", skipAt, space ? "Space" : "pad A"));
    // The zone afresh in the slot that has seen the cutscene, whose arrival plays it again.
    // loaded by hand: this tests the skips alone
    ASSERT_TRUE(kit.LoadLevel("carnival", "midway")) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return Entrance() != nullptr; }, 600)) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    CarnivalEntranceCutscene* scene = Entrance();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->skippable);
    const std::array<NodeLink, CarnivalEntranceCutscene::kMadeActorCount> puppets = scene->madeNodes;
    for (const NodeLink& puppet : puppets) ASSERT_NE(puppet.Get(), nullptr);

    std::vector<std::string> shots;
    bool dillosAway = true;
    bool armadilloShown = true;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          const std::string shot = CameraName();
          if (shot.rfind("camera_", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
          for (Critter* dillo : Named("killerdillo")) {
            const TorvaScript* script = dillo->GetScript();
            if (!dillo->TestFlags(TorvaSceneNode::kFlagHidden) || (script != nullptr && !script->IsPaused())) {
              dillosAway = false;
            }
          }
          const Critter* armadillo = kit.FindCritter("armadillo1");
          if (armadillo == nullptr || armadillo->TestFlags(TorvaSceneNode::kFlagHidden)) armadilloShown = false;
          return shot == kEntranceShots[static_cast<size_t>(skipAt)];
        },
        60 * 60))
        << Where();
    ASSERT_EQ(Entrance(), scene);
    EXPECT_EQ(scene->step, skipAt);
    EXPECT_EQ(shots, std::vector<std::string>(kEntranceShots.begin(), kEntranceShots.begin() + skipAt + 1));
    EXPECT_TRUE(dillosAway);

    ASSERT_TRUE(Press(space));
    EXPECT_EQ(Entrance(), nullptr);
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_LT(std::hypot(at.x - endAt.x, at.z - endAt.z), 0.01f) << Where();
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_EQ(hero->whammyReady, whammy);
    EXPECT_EQ(CameraName(), "taddocam");
    for (const NodeLink& puppet : puppets) EXPECT_EQ(puppet.Get(), nullptr);
    const std::vector<Critter*> dillos = Named("killerdillo");
    EXPECT_EQ(dillos.size(), 2u);
    for (const Critter* dillo : dillos) {
      EXPECT_FALSE(dillo->TestFlags(TorvaSceneNode::kFlagHidden)) << dillo->GetName();
      ASSERT_NE(dillo->GetScript(), nullptr);
      EXPECT_FALSE(dillo->GetScript()->IsPaused()) << dillo->GetName();
    }
    // He stays on the ground: the press spent on the skip is no jump.
    const float feet = at.y;
    float highest = feet;
    for (int frame = 0; frame < 30; ++frame) {
      ASSERT_TRUE(kit.Step(1));
      highest = std::max(highest, hero->GetWorldPosition().y);
      const Critter* armadillo = kit.FindCritter("armadillo1");
      if (armadillo == nullptr || armadillo->TestFlags(TorvaSceneNode::kFlagHidden)) armadilloShown = false;
    }
    EXPECT_TRUE(hero->onGround);
    EXPECT_LT(highest, feet + 0.01f) << "he jumped on the skip";
    EXPECT_TRUE(armadilloShown);
  }
}

// The bucket and the striker by the pad: with empty hands neither pad takes him; the weight
// is no bucket's, but the striker takes it, and its strike smashes the glass shop (the broken
// shop, hidden while the shop stood, shows); the bucket takes the ball and hoists it.
TEST_F(KitCarnivalMidwayParts, TheStrikersWeightSmashesTheGlassShopAndTheBucketHoistsTheBall) {
  // A chapter's start is never saved; loaded as the game loads a zone it is sent to.
  // loaded by hand: this tests the broken shop across a save alone
  ASSERT_TRUE(kit.LoadLevel("carnival", "midway")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived(60 * 60)) << kit.Error();
  ASSERT_NO_FATAL_FAILURE(Arrive());
  ASSERT_NE(kit.FindCritter("glassshop"), nullptr);
  ASSERT_NE(kit.FindCritter("glassshopbroken"), nullptr);
  EXPECT_FALSE(Shown("glassshopbroken"));

  EXPECT_EQ(PadAnswer(kStrikerPad), "!") << Where();
  EXPECT_EQ(PadAnswer(kBucketPad), "!") << Where();

  ASSERT_NO_FATAL_FAILURE(PickUp("histrkerweight", {Vector3(-2.6f, 0.0f, 1.0f), Vector3(-1.8f, 0.0f, 1.0f)}));
  EXPECT_EQ(PadAnswer(kBucketPad), "!") << Where();
  EXPECT_EQ(PadAnswer(kStrikerPad), "hiStriker") << Where();
  ASSERT_TRUE(Use([&] { return CameraName() == "camera_histriker"; })) << Where();
  EXPECT_FALSE(Shown("glassshopbroken")) << "before the strike";
  ASSERT_TRUE(kit.StepUntil([&] { return Shown("glassshopbroken"); }, 60 * 20)) << Where();
  EXPECT_EQ(kit.FindCritter("glassshop"), nullptr);
  EXPECT_EQ(kit.FindCritter("histrkerweight"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 20)) << Where();

  ASSERT_NO_FATAL_FAILURE(PickUp("bowlingball", {Vector3(-2.5f, 0.0f, 3.0f), Vector3(-2.5f, 0.0f, 4.0f), Vector3(-1.8f, 0.0f, 4.0f)}));
  EXPECT_EQ(PadAnswer(kBucketPad), "doorPulleyBucket") << Where();
  ASSERT_TRUE(Use([&] { return hero->carriedObject.Get() == nullptr; })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 20)) << Where();
  Critter* bucket = kit.FindCritter("doorPulleyBucket");
  ASSERT_NE(bucket, nullptr);
  auto* pulley = dynamic_cast<BasicDoorMain*>(bucket->GetScript());
  ASSERT_NE(pulley, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return pulley->state == BasicDoorMain::kStateOpen; }, 60 * 20));
  // The ball rides in the bucket.
  Critter* ball = kit.FindCritter("bowlingball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_EQ(ball->homePosition, ball->GetWorldPosition());

  // saved by hand, as a save point does: this tests the broken shop across a save alone
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "midway");
  ASSERT_NO_FATAL_FAILURE(Arrive());
  EXPECT_TRUE(Shown("glassshopbroken"));
  EXPECT_EQ(kit.FindCritter("glassshop"), nullptr);
}

// The ball on the striker by the pad: it swings only halfway and comes back to his hands, and
// he says so, by turns "taddo_cd_mw_03" and "taddo_cd_mw_02"; the glass shop stands.
TEST_F(KitCarnivalMidwayParts, TheBallOnTheStrikerSwingsHalfwayWithLines03And02InTurn) {
  ASSERT_NO_FATAL_FAILURE(PickUp("bowlingball", {Vector3(-2.5f, 0.0f, 3.0f), Vector3(-2.5f, 0.0f, 4.0f), Vector3(-1.8f, 0.0f, 4.0f)}));
  Critter* ball = kit.FindCritter("bowlingball");
  ASSERT_NE(ball, nullptr);
  std::vector<std::string> lines;
  const SoundNode* speaking = nullptr;
  const auto listen = [&] {
    if (hero->voiceLineSound != nullptr && hero->voiceLineSound != speaking) {
      const std::string cue = ToLower(hero->voiceLineSound->GetName());
      if (cue.rfind("taddo_cd_mw_", 0) == 0) lines.push_back(cue);
    }
    speaking = hero->voiceLineSound;
  };
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(FormatString("swing %d", attempt));
    ASSERT_EQ(PadAnswer(kStrikerPad), "hiStriker") << Where();
    ASSERT_TRUE(Use([&] { return CameraName() == "camera_histriker"; })) << Where();
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          listen();
          return hero->controlEnabled && CameraName() == "taddocam" && lines.size() == static_cast<size_t>(attempt);
        },
        60 * 20))
        << Where();
    EXPECT_EQ(hero->carriedObject.Get(), ball);
    EXPECT_NE(kit.FindCritter("glassshop"), nullptr);
    EXPECT_FALSE(Shown("glassshopbroken"));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"taddo_cd_mw_03", "taddo_cd_mw_02", "taddo_cd_mw_03", "taddo_cd_mw_02"}));
}

std::string Fortune(int count) {
  const char16_t* text = GetLocalizedStrings().GetString(FormatString("fortune%d", count), false);
  return text != nullptr ? ToNarrow(text) : std::string();
}

// The fortune teller by the pad: with empty hands she only tells the fortune of no coins;
// the first coin, carried to her and put in, turns her to her own shot, lights the booth,
// tells the fortune of one coin and lets him go at her side, the booth shut again; the
// counter stands while coins are missing.
TEST_F(KitCarnivalMidwayParts, TheFortuneTellerTellsTheFortuneOfTheCoinsPutIn) {
  Critter* booth = kit.FindCritter("Fortuneteller");
  ASSERT_NE(booth, nullptr);
  auto* teller = dynamic_cast<FortuneTellerMain*>(booth->GetScript());
  ASSERT_NE(teller, nullptr);
  EXPECT_EQ(teller->coinCount, 0);
  EXPECT_NE(teller->hudNode.Get(), nullptr) << "the coin counter";
  ASSERT_FALSE(Fortune(0).empty());
  ASSERT_NE(Fortune(0), Fortune(1));

  EXPECT_EQ(PadAnswer(kFortunePad), "Fortuneteller") << Where();
  ASSERT_TRUE(Use([&] {
    const std::vector<std::string> lines = kit.OnScreenText();
    return std::find(lines.begin(), lines.end(), Fortune(0)) != lines.end();
  })) << Where();
  EXPECT_EQ(teller->coinCount, 0);
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);

  ASSERT_NO_FATAL_FAILURE(PickUp("fortunecoin01", {Vector3(1.0f, 0.0f, 4.5f), Vector3(1.0f, 0.0f, 3.2f)}));
  EXPECT_EQ(PadAnswer(kFortunePad), "Fortuneteller") << Where();
  // The camera manager keeps its shots by lower-cased name.
  ASSERT_TRUE(Use([&] { return CameraName() == "camera_fortuneteller"; })) << Where();
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const std::vector<std::string> lines = kit.OnScreenText();
        return std::find(lines.begin(), lines.end(), Fortune(1)) != lines.end();
      },
      60 * 20))
      << Where();
  EXPECT_EQ(teller->coinCount, 1);
  EXPECT_EQ(kit.FindCritter("fortunecoin01"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 20)) << Where();
  const Locator* side = kit.FindLocator("locator_afterFortune");
  ASSERT_NE(side, nullptr);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_LT(std::hypot(at.x - side->location.x, at.z - side->location.z), 0.05f) << Where();
  EXPECT_NE(teller->hudNode.Get(), nullptr) << "four coins still missing";
  EXPECT_NE(kit.SavedVariables(*booth).find("CoinCount = 1;"), std::string::npos) << kit.SavedVariables(*booth);
}

// The trailer by the pad: shut, its frogs' racket comes every half to two seconds; its
// switch opens it, its frogs come out awake and the racket stops. Saved so and continued,
// the trailer is open and its frogs awake from the first frame, and no racket comes.
TEST_F(KitCarnivalMidwayParts, TheTrailersSwitchStopsItsRacketAndAContinuedGameFindsItOpen) {
  // A chapter's start is never saved; loaded as the game loads a zone it is sent to.
  // loaded by hand: this tests the trailer across a save alone
  ASSERT_TRUE(kit.LoadLevel("carnival", "midway")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived(60 * 60)) << kit.Error();
  ASSERT_NO_FATAL_FAILURE(Arrive());
  Critter* trailerNode = kit.FindCritter("trailerFrogs");
  ASSERT_NE(trailerNode, nullptr);
  auto* trailer = dynamic_cast<TrailerFrogsMain*>(trailerNode->GetScript());
  ASSERT_NE(trailer, nullptr);
  const auto frogs = [&] {
    std::vector<TrailerFrogMain*> found;
    for (Critter* frog : Named("trailerfrog")) {
      if (auto* script = dynamic_cast<TrailerFrogMain*>(frog->GetScript())) found.push_back(script);
    }
    return found;
  };
  ASSERT_EQ(frogs().size(), 3u);
  for (const TrailerFrogMain* frog : frogs()) EXPECT_FALSE(frog->awake);

  // The racket: the trailer's noise timer, as it comes.
  std::vector<double> racket;
  const auto listen = [&] {
    for (const KitMessage& message : kit.Messages()) {
      if (message.timed && message.receiver == "trailerfrogs" && message.number == TrailerFrogsMain::kNoiseTimer) {
        racket.push_back(kit.Seconds());
      }
    }
    kit.ClearMessages();
  };
  kit.LogMessages(true);
  const double heardFrom = kit.Seconds();
  ASSERT_TRUE(WalkThrough({Vector3(1.0f, 0.0f, 5.5f), Vector3(7.6f, 0.0f, 5.5f), kTrailerSwitchPad},
                          [&] {
                            listen();
                            return hero->fields.activatorTarget == "switch_TrailerFrogs";
                          },
                          60 * 40))
      << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        listen();
        return kit.Seconds() - heardFrom > 6.0;
      },
      60 * 10));
  ASSERT_GE(racket.size(), 4u);
  for (size_t i = 1; i < racket.size(); ++i) {
    const double gap = racket[i] - racket[i - 1];
    EXPECT_GE(gap, 0.5 - 0.02) << i;
    EXPECT_LT(gap, 2.0 + 0.02) << i;
  }

  ASSERT_TRUE(Use([&] {
    listen();
    return trailer->state == BasicDoorMain::kStateOpening || trailer->state == BasicDoorMain::kStateOpen;
  })) << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        listen();
        return trailer->state == BasicDoorMain::kStateOpen;
      },
      60 * 10));
  for (const TrailerFrogMain* frog : frogs()) {
    EXPECT_TRUE(frog->awake);
    EXPECT_FALSE(frog->IsPaused());
  }
  // At most the noise already on its way comes after.
  const size_t heard = racket.size();
  ASSERT_TRUE(kit.Step(60 * 4));
  listen();
  EXPECT_LE(racket.size(), heard + 1);

  // saved by hand, as a save point does: this tests the trailer across a save alone
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "midway");
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("trailerFrogs") != nullptr; }, 600));
  trailerNode = kit.FindCritter("trailerFrogs");
  trailer = dynamic_cast<TrailerFrogsMain*>(trailerNode->GetScript());
  ASSERT_NE(trailer, nullptr);
  EXPECT_EQ(trailer->state, BasicDoorMain::kStateOpen);
  ASSERT_EQ(frogs().size(), 3u);
  for (const TrailerFrogMain* frog : frogs()) {
    EXPECT_TRUE(frog->awake);
    EXPECT_FALSE(frog->IsPaused());
  }
  kit.ClearMessages();
  racket.clear();
  ASSERT_TRUE(kit.Step(60 * 5));
  listen();
  EXPECT_TRUE(racket.empty());
  EXPECT_FLOAT_EQ(trailer->lastNoiseDelay, 0.0f);
  kit.LogMessages(false);
}

// The gator trap by the pad: walking into the pen wakes its gators and shuts its doors behind
// him, shown once from the trap's own shot. He stands there until they have killed him; his
// new life finds the doors open, and walking in again springs it again, without the shot.
TEST_F(KitCarnivalMidwayParts, TheTrapSpringsOnceALifeAndShowsItsShotOnce) {
  Critter* doorsNode = kit.FindCritter("bubbaGatorDoors");
  ASSERT_NE(doorsNode, nullptr);
  auto* doors = dynamic_cast<BasicDoorMain*>(doorsNode->GetScript());
  ASSERT_NE(doors, nullptr);
  const auto shut = [&] {
    return doors->state == BasicDoorMain::kStateClosed || doors->state == BasicDoorMain::kStateClosing;
  };
  EXPECT_FALSE(shut());
  const auto gatorsAwake = [&] {
    int awake = 0;
    for (Critter* gator : Named("trapbubbagator")) {
      const auto* script = dynamic_cast<TrapBubbaGatorMain*>(gator->GetScript());
      awake += script != nullptr && script->awake && !script->IsPaused() ? 1 : 0;
    }
    return awake;
  };
  EXPECT_EQ(gatorsAwake(), 0);

  // Into the pen; the trap's shot comes as he crosses its doors.
  bool shot = false;
  const auto intoThePen = [&] {
    return WalkThrough({Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, -4.0f), Vector3(3.5f, 0.0f, -4.0f),
                        Vector3(4.8f, 0.0f, -4.0f)},
                       [&] {
                         shot = shot || CameraName() == "camera_bubbatrap";
                         return shut();
                       },
                       60 * 40);
  };
  ASSERT_TRUE(intoThePen()) << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        shot = shot || CameraName() == "camera_bubbatrap";
        return shot;
      },
      10));
  EXPECT_EQ(gatorsAwake(), 3);

  // He stands until the gators have had his life; his next finds the doors open.
  const int32_t lives = hero->fields.lives;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Taddo* now = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
        return now != nullptr && now->fields.lives < lives && now->controlEnabled && !shut();
      },
      60 * 180))
      << Where() << " health " << hero->health;
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam" && hero->onGround; }, 600)) << Where();

  shot = false;
  ASSERT_TRUE(intoThePen()) << Where();
  ASSERT_TRUE(kit.Step(30));
  EXPECT_FALSE(shot || CameraName() == "camera_bubbatrap") << "the trap's shot is shown once";
}

// The wheel of mystery by the pad: spun from its switch until a prize frog comes out, which
// shuts the room's doors; while it waits the wheel takes no spin. He keeps by it, never
// striking, until it has had his life: his next finds the frog gone, the doors open and the
// wheel free to spin.
TEST_F(KitCarnivalMidwayParts, APrizeFrogHoldsTheWheelUntilTheHerosDeathTakesItAndOpensTheDoors) {
  Critter* wheelNode = kit.FindCritter("WheelOfMystery");
  ASSERT_NE(wheelNode, nullptr);
  auto* wheel = dynamic_cast<WheelOfMysteryMain*>(wheelNode->GetScript());
  ASSERT_NE(wheel, nullptr);
  Critter* doorsNode = kit.FindCritter("WheelOfMysteryDoors");
  ASSERT_NE(doorsNode, nullptr);
  auto* doors = dynamic_cast<BasicDoorMain*>(doorsNode->GetScript());
  ASSERT_NE(doors, nullptr);
  ASSERT_TRUE(WalkThrough({Vector3(1.5f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, -8.5f),
                           Vector3(-4.8f, 0.0f, -8.5f), Vector3(-6.0f, 0.0f, -9.8f)},
                          {}, 60 * 40))
      << Where();
  int spins = 0;
  for (; spins < 12 && kit.FindCritter("frogofmystery") == nullptr; ++spins) {
    ASSERT_TRUE(kit.StepUntil([&] { return wheel->IsActivatable(); }, 60 * 20)) << Where();
    ASSERT_EQ(PadAnswer(kWheelSwitchPad), "switch_wheelOfMystery") << Where();
    ASSERT_TRUE(Use([&] { return CameraName() == "camera_wheelofmystery"; })) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 60)) << Where();
    // An extra life waiting holds the wheel as well, until he takes it.
    if (Critter* life = kit.FindCritter("extralifeofmystery")) {
      EXPECT_FALSE(wheel->IsActivatable());
      EXPECT_EQ(PadAnswer(kWheelSwitchPad), "!");
      const int32_t lives = hero->fields.lives;
      ASSERT_TRUE(WalkThrough({life->GetWorldPosition()}, [&] { return hero->fields.lives > lives; }, 60 * 20))
          << Where();
      ASSERT_TRUE(WalkThrough({Vector3(-6.0f, 0.0f, -9.8f)}, {}, 60 * 20)) << Where();
    }
  }
  ASSERT_NE(kit.FindCritter("frogofmystery"), nullptr) << spins << " spins";
  EXPECT_NE(doors->state, BasicDoorMain::kStateOpen) << "the frog shuts the room";
  EXPECT_FALSE(wheel->IsActivatable());
  EXPECT_EQ(PadAnswer(kWheelSwitchPad), "!") << Where();

  // He stays by the frog, never striking it, until it has had his life.
  const int32_t lives = hero->fields.lives;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Taddo* now = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
        if (now != nullptr && now->fields.lives < lives) {
          kit.Pad(0, platform::GamePadState{});
          return now->controlEnabled;
        }
        Critter* frog = kit.FindCritter("frogofmystery");
        platform::GamePadState pad;
        if (frog != nullptr && now != nullptr && now->controlEnabled) {
          const Vector3 d = frog->GetWorldPosition() - now->GetWorldPosition();
          if (std::hypot(d.x, d.z) > 0.12f) pad = kitcarnival::StickToward(kit, *now, frog->GetWorldPosition());
        }
        kit.Pad(0, pad);
        return false;
      },
      60 * 300))
      << Where() << " health " << hero->health;
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(kit.FindCritter("frogofmystery"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return doors->state == BasicDoorMain::kStateOpen; }, 60 * 10));
  EXPECT_TRUE(wheel->IsActivatable());
}

// The caged gator fought by the pad: its death brings the chair down over the walk, shown
// from the chair's shot, with the hero out of sight and held until the chair has landed;
// then he is back in play.
TEST_F(KitCarnivalMidwayParts, TheCagedGatorsDeathDropsTheChairWithTheHeroHeldUntilItLands) {
  Critter* gator = kit.FindCritter("cageBubba");
  ASSERT_NE(gator, nullptr);
  Critter* chairNode = kit.FindCritter("FiveLeggedChair");
  ASSERT_NE(chairNode, nullptr);
  auto* chair = dynamic_cast<BasicDoorMain*>(chairNode->GetScript());
  ASSERT_NE(chair, nullptr);
  EXPECT_EQ(chair->state, BasicDoorMain::kStateClosed);
  ASSERT_TRUE(WalkThrough({Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, -6.6f), Vector3(5.0f, 0.0f, -6.6f),
                           Vector3(5.0f, 0.0f, -8.0f)},
                          {}, 60 * 60))
      << Where();

  // In at the cage's gate, slapping whenever it is within reach, until it is gone.
  constexpr std::uint16_t kSlap = 1u << TaddoMain::kPadAttack;
  bool dropped = false;
  int frame = 0;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (chair->state != BasicDoorMain::kStateClosed) {
          dropped = true;
          kit.Pad(0, platform::GamePadState{});
          return true;
        }
        Critter* cage = kit.FindCritter("cageBubba");
        if (cage == nullptr || !hero->controlEnabled) {
          kit.Pad(0, platform::GamePadState{});
          return false;
        }
        const Vector3 d = cage->GetWorldPosition() - hero->GetWorldPosition();
        platform::GamePadState pad = kitcarnival::StickToward(kit, *hero, cage->GetWorldPosition());
        if (std::hypot(d.x, d.z) < 0.3f) {
          pad.thumbLX /= 8;
          pad.thumbLY /= 8;
          if (frame % 15 == 0) pad.buttons = kSlap;
        }
        ++frame;
        kit.Pad(0, pad);
        return false;
      },
      60 * 120))
      << Where() << " health " << hero->health;
  ASSERT_TRUE(dropped);
  EXPECT_EQ(kit.FindCritter("cageBubba"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_chairdrop"; }, 10)) << Where();
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(dynamic_cast<TaddoMain*>(hero->GetScript()), nullptr) << "held by a plain script";
  // Held while the chair falls: the stick moves him nowhere.
  const Vector3 held = hero->GetWorldPosition();
  platform::GamePadState push;
  push.thumbLY = 32000;
  kit.Pad(0, push);
  ASSERT_TRUE(kit.StepUntil([&] { return chair->state == BasicDoorMain::kStateOpen; }, 60 * 20)) << Where();
  kit.Pad(0, platform::GamePadState{});
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - held.x, hero->GetWorldPosition().z - held.z), 0.01f);
  ASSERT_TRUE(kit.Step(2));
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_NE(dynamic_cast<TaddoMain*>(hero->GetScript()), nullptr);
}

// The gator trap fought out by the pad: the pen's coin stays hidden until its third gator
// dies, when the doors open; after that the pen is only a pen: walking in again shuts
// nothing.
TEST_F(KitCarnivalMidwayParts, TheTrapsCoinShowsAfterItsThirdGatorAndThenThePenSpringsNoMore) {
  Critter* doorsNode = kit.FindCritter("bubbaGatorDoors");
  ASSERT_NE(doorsNode, nullptr);
  auto* doors = dynamic_cast<BasicDoorMain*>(doorsNode->GetScript());
  ASSERT_NE(doors, nullptr);
  EXPECT_FALSE(Shown("bubbacoin"));
  ASSERT_TRUE(WalkThrough({Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, -4.0f), Vector3(3.5f, 0.0f, -4.0f),
                           Vector3(4.8f, 0.0f, -4.0f)},
                          [&] { return doors->state == BasicDoorMain::kStateClosing; }, 60 * 40))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 600)) << Where();

  // Each gator in turn, the nearest first, slapped whenever within reach.
  const int32_t lives = hero->fields.lives;
  int killed = 0;
  int frame = 0;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        std::vector<Critter*> gators;
        for (Critter* gator : Named("trapbubbagator")) {
          if (!gator->killDone && gator->health > 0) gators.push_back(gator);
        }
        if (3 - static_cast<int>(gators.size()) != killed) {
          killed = 3 - static_cast<int>(gators.size());
          // The coin waits for the last of them.
          if (killed < 3) {
            EXPECT_FALSE(Shown("bubbacoin")) << killed << " killed";
          }
        }
        if (gators.empty() || hero->fields.lives < lives) {
          kit.Pad(0, platform::GamePadState{});
          return true;
        }
        Critter* nearest = gators.front();
        for (Critter* gator : gators) {
          if ((gator->GetWorldPosition() - hero->GetWorldPosition()).LengthSquared() <
              (nearest->GetWorldPosition() - hero->GetWorldPosition()).LengthSquared()) {
            nearest = gator;
          }
        }
        const Vector3 d = nearest->GetWorldPosition() - hero->GetWorldPosition();
        platform::GamePadState pad = kitcarnival::StickToward(kit, *hero, nearest->GetWorldPosition());
        if (std::hypot(d.x, d.z) < 0.2f) {
          pad.thumbLX = static_cast<std::int16_t>(pad.thumbLX / 8);
          pad.thumbLY = static_cast<std::int16_t>(pad.thumbLY / 8);
          if (frame % 10 < 2) pad.buttons = 1u << TaddoMain::kPadAttack;
        }
        ++frame;
        kit.Pad(0, pad);
        return false;
      },
      60 * 120))
      << Where() << " health " << hero->health;
  ASSERT_EQ(hero->fields.lives, lives) << "he lost a life to the gators";
  ASSERT_EQ(killed, 3);
  ASSERT_TRUE(kit.StepUntil([&] { return Shown("bubbacoin") && doors->state == BasicDoorMain::kStateOpen; }, 300))
      << Where();

  // Out through the doors and in again: nothing springs.
  ASSERT_TRUE(WalkThrough({Vector3(4.8f, 0.0f, -4.0f), Vector3(3.3f, 0.0f, -4.0f), Vector3(4.8f, 0.0f, -4.0f)}, {},
                          60 * 20))
      << Where();
  ASSERT_TRUE(kit.Step(60));
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(CameraName(), "taddocam");
}

}  // namespace
