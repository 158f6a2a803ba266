// The museum's dinosaur in its test hall "dinotest": stand-ins under the museum's names
// answer what the boss asks (the hall's zone script files the walkway pieces, the pieces
// answer IsActivatable and break on 20, the upper coil answers 24, the zap hat sends
// hits). They are registered here only; the museum's own classes take their place in the
// museum zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/frenchquarter/museum/DinoBossMain.h"
#include "levels/frenchquarter/museum/MuseumForDino.h"
#include "levels/frenchquarter/museum/TeslaCoils.h"
#include "levels/frenchquarter/museum/ZapHat.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSector = kPi / 16.0f;

float HeadingOf(const TorvaSceneNode& node) {
  Vector3 f = node.GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return std::atan2(f.x, f.z);
}

}  // namespace

// The hall's zone script: the museum's walkway table, filed and looked up by heading.
class DinotestRegionMain : public TorvaScript, public MuseumForDino {
 public:
  explicit DinotestRegionMain(TorvaSceneNode* node) : TorvaScript(node) { SetLoadedMuseum(this); }
  ~DinotestRegionMain() override {
    if (GetLoadedMuseum() == this) SetLoadedMuseum(nullptr);
  }

  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    if (number == 6) File();
  }

  Critter* FindWalkwayPieceAt(float angle) const override {
    if (angle < 0.0f) {
      angle += 2.0f * kPi;
    } else if (angle >= 2.0f * kPi) {
      angle -= 2.0f * kPi;
    }
    const int32_t i = std::min(static_cast<int32_t>(angle / kSector), 31);
    return slots[(i + 1) % 32];
  }

  void File() {
    std::fill(std::begin(slots), std::end(slots), nullptr);
    std::vector<Critter*> pieces;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(pieces, "walkwayintact", 0);
    for (Critter* piece : pieces) {
      float theta = HeadingOf(*piece) - kPi / 32.0f;
      if (theta < 0.0f) theta += 2.0f * kPi;
      slots[std::min(static_cast<int32_t>(theta / kSector), 31)] = piece;
    }
  }

  Critter* slots[32] = {};
};
TORVA_REGISTER_SCRIPT(DinotestRegionMain);

// A walkway piece: whole until bitten.
class DinoTestPieceMain : public TorvaScript {
 public:
  explicit DinoTestPieceMain(TorvaSceneNode* node) : TorvaScript(node) {}
  bool IsActivatable() override { return !eaten; }
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    if (number != 20) return;
    ++bites;
    eaten = true;
  }
  bool eaten = false;
  int32_t bites = 0;
};
TORVA_REGISTER_SCRIPT(DinoTestPieceMain);

// How often the upper coil is asked whether it is up (24), by any sender.
struct CoilAsks {
  const TorvaScript* coil;
  int32_t asked = 0;
  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<CoilAsks*>(context);
    if (!message.timed && message.receiver == self->coil && message.number == 24) ++self->asked;
  }
  // Heard only while it lives.
  explicit CoilAsks(const TorvaScript* c) : coil(c) { TorvaScript::SetMessageObserver(&CoilAsks::Observe, this); }
  ~CoilAsks() { TorvaScript::SetMessageObserver(nullptr, nullptr); }
};

// The zap hat's script sends the boss a hit of its kind.
void Zap(TorvaScript* hat, const std::string& kind, const std::string& source = "zaphat") {
  const HitInfo hit{source, kind, 1.0f, 1};
  Critter* boss = GetCritterManager() != nullptr ? GetCritterManager()->FindCritter("DinoBoss") : nullptr;
  if (boss != nullptr && boss->GetScript() != nullptr) TorvaScript::Deliver(*boss->GetScript(), hat, 0, &hit);
}

// Pushed on the hero: a state the bite can pop, and a record of the hits he takes.
class DinoTestHeroStateMain : public TorvaScript {
 public:
  explicit DinoTestHeroStateMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    if (number == 0 && argument.PointsTo<HitInfo>()) hits.push_back(*argument.As<const HitInfo>());
  }
  std::vector<HitInfo> hits;
};
TORVA_REGISTER_SCRIPT(DinoTestHeroStateMain);

namespace {

class KitFrenchQuarterDino : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the dinosaur's stand-in hall alone; the museum's zone brings the battle in play.
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "dinotest")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    boss = kit.FindCritter("DinoBoss");
    ASSERT_NE(boss, nullptr);
    dino = dynamic_cast<DinoBossMain*>(boss->GetScript());
    ASSERT_NE(dino, nullptr);
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    museum = dynamic_cast<DinotestRegionMain*>(GetLoadedMuseum());
    ASSERT_NE(museum, nullptr);
  }

  std::string Clip() const {
    AnimationInstanceRef playing = boss->GetAnimation();
    if (playing == nullptr) return std::string();
    std::string name = ToLower(playing->GetName());
    name = name.substr(name.find_last_of("/\\") + 1);
    return name.substr(0, name.rfind(".anim"));
  }

  // The boss's aim in the chomp: the target straight along the heading.
  void AimAt(float heading) {
    dino->target = boss->GetWorldPosition() + Vector3(std::sin(heading), 0.0f, std::cos(heading)) * 6.0f;
  }

  bool Playing(const std::string& name) const {
    const std::vector<KitSound> sounds = kit.PlayingSounds();
    return std::any_of(sounds.begin(), sounds.end(),
                       [&](const KitSound& sound) { return ToLower(sound.name).find(name) != std::string::npos; });
  }

  DinoTestHeroStateMain* PushHeroState() {
    hero->AttachScriptByName("DinoTestHeroStateMain");
    return dynamic_cast<DinoTestHeroStateMain*>(hero->GetScript());
  }

  GameKit kit;
  Critter* boss = nullptr;
  DinoBossMain* dino = nullptr;
  Taddo* hero = nullptr;
  DinotestRegionMain* museum = nullptr;
};

TEST_F(KitFrenchQuarterDino, TheHallHandsTheBossItsBlockedDirectionsAndWalkway) {
  ASSERT_EQ(dino->blockedDirections.size(), 4u);
  EXPECT_EQ(dino->state, DinoBossMain::kNotStarted);
  const Vector3 fixed = dino->blockedDirections.back();
  EXPECT_FLOAT_EQ(fixed.x, -27.41f);
  EXPECT_FLOAT_EQ(fixed.y, -3.29f);
  EXPECT_FLOAT_EQ(fixed.z, -56.2f);
  // The numbered roars and then the plain one.
  EXPECT_EQ(dino->roarList.size(), 3u);
  // The slot after the sector: 0 gives slot 1 (piece 2), just below 2 pi and -0.1 give slot 0.
  EXPECT_EQ(museum->FindWalkwayPieceAt(0.0f), kit.FindCritter("walkwayintact02"));
  EXPECT_EQ(museum->FindWalkwayPieceAt(2.0f * kPi - 0.001f), kit.FindCritter("walkwayintact01"));
  EXPECT_EQ(museum->FindWalkwayPieceAt(-0.1f), kit.FindCritter("walkwayintact01"));

  // by hand: the load's message again with "b" gone; its direction is left out.
  Critter* b = kit.FindCritter("b");
  ASSERT_NE(b, nullptr);
  b->Kill(false);
  dino->blockedDirections.clear();
  TorvaScript::Deliver(*dino, nullptr, DinoBossMain::kMessageLevelLoaded, MessageArgument());
  EXPECT_EQ(dino->blockedDirections.size(), 3u);
}

TEST_F(KitFrenchQuarterDino, OnlyTheZapHatTouchesItAndDeathSilencesEverything) {
  auto* hat = ScriptOf<ZapHatMain>(kit, "zaphat");
  ASSERT_NE(hat, nullptr);
  dino->GoToState(DinoBossMain::kWaiting);
  struct Case {
    const char* source;
    const char* kind;
    int32_t expected;
  };
  for (const Case& c : {Case{"taddo", "punch", DinoBossMain::kWaiting}, Case{"taddo", "death", DinoBossMain::kWaiting},
                        Case{"zaphat", "zap", DinoBossMain::kReeling}}) {
    Zap(hat, c.kind, c.source);
    EXPECT_EQ(dino->state, c.expected) << c.source << " " << c.kind;
  }
  // A plain number where the hit record should be changes nothing.
  dino->GoToState(DinoBossMain::kWaiting);
  TorvaScript::Deliver(*dino, nullptr, DinoBossMain::kMessageHit, MessageArgument(7));
  EXPECT_EQ(dino->state, DinoBossMain::kWaiting);

  Zap(hat, "death");
  ASSERT_EQ(dino->state, DinoBossMain::kDying);
  EXPECT_EQ(Clip(), "dinoboss_death");
  dino->attackDelay = 0.0f;
  Zap(hat, "zap");
  TorvaScript::Deliver(*dino, nullptr, DinoBossMain::kMessageResetDelay, MessageArgument());
  TorvaScript::Deliver(*dino, nullptr, DinoBossMain::kMessagePause, MessageArgument());
  EXPECT_EQ(dino->state, DinoBossMain::kDying);
  EXPECT_EQ(dino->attackDelay, 0.0f);
  EXPECT_GT(boss->GetAnimationSpeed(), 0.0f);
  // The death clip ends the script.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("DinoBoss") == nullptr || !dino->IsAlive(); }, 300));
}

TEST_F(KitFrenchQuarterDino, AChompPicksItsClipByWhatIsLeftOfTheWalkway) {
  // Straight at "c": blocked, so it waits with its spin still set.
  const Vector3 c = kit.FindCritter("c")->GetWorldPosition();
  dino->target = c;
  dino->spin = false;
  dino->GoToState(DinoBossMain::kChomp);
  EXPECT_EQ(dino->state, DinoBossMain::kWaiting);
  EXPECT_TRUE(dino->spin);

  // North-east, clear of the markers: the piece bitten is the one behind the heading + pi.
  const float heading = 0.7f;
  Critter* piece = DinoBossMain::WalkwayPieceAt(heading + kPi);
  ASSERT_NE(ScriptOf<DinoTestPieceMain>(piece), nullptr);
  const char* expected[] = {"dinoboss_chomp_attack", "dinoboss_chompattack003", "dinoboss_chomp_attack"};
  for (const char* clip : expected) {
    dino->GoToState(DinoBossMain::kWaiting);
    AimAt(heading);
    dino->GoToState(DinoBossMain::kChomp);
    EXPECT_EQ(dino->state, DinoBossMain::kChomp);
    EXPECT_EQ(Clip(), clip);
  }
  // Broken, or no museum at all: the miss.
  ScriptOf<DinoTestPieceMain>(piece)->eaten = true;
  dino->GoToState(DinoBossMain::kWaiting);
  dino->GoToState(DinoBossMain::kChomp);
  EXPECT_EQ(Clip(), "dinoboss_chompattack002");
  ScriptOf<DinoTestPieceMain>(piece)->eaten = false;
  SetLoadedMuseum(nullptr);
  dino->GoToState(DinoBossMain::kWaiting);
  dino->GoToState(DinoBossMain::kChomp);
  EXPECT_EQ(Clip(), "dinoboss_chompattack002");
  SetLoadedMuseum(museum);
  EXPECT_EQ(dino->chompCount, 3);
}

TEST_F(KitFrenchQuarterDino, TheChompBitesOnItsRisingEdgeOnly) {
  const float yaw = HeadingOf(*boss);
  const float first = yaw + kPi - kPi / 64.0f;
  DinoTestPieceMain* left = ScriptOf<DinoTestPieceMain>(DinoBossMain::WalkwayPieceAt(first));
  DinoTestPieceMain* right = ScriptOf<DinoTestPieceMain>(DinoBossMain::WalkwayPieceAt(first + kPi / 32.0f));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  dino->spin = true;
  // by hand: the clip's events, to look at each edge alone.
  dino->OnAnimationEvent("chomp", 1.0f, 0.5f, 0);
  EXPECT_EQ(left->bites + right->bites, 0);
  EXPECT_TRUE(dino->spin);
  // by hand: the falling edge alone.
  dino->OnAnimationEvent("chomp", 1.0f, 0.0f, 0);
  EXPECT_FALSE(dino->spin);
  EXPECT_EQ(left->bites + right->bites, left == right ? 1 : 2);
  EXPECT_TRUE(Playing("dinobite0"));
  EXPECT_FALSE(Playing("dinobiteair"));
  // Nothing left to break there: the teeth close on air (by hand: the clip's edges again, alone).
  dino->OnAnimationEvent("chomp", 0.0f, 1.0f, 0);
  dino->OnAnimationEvent("chomp", 1.0f, 0.0f, 0);
  EXPECT_EQ(left->bites + right->bites, left == right ? 1 : 2);
  EXPECT_TRUE(Playing("dinobiteair"));
}

TEST_F(KitFrenchQuarterDino, ABiteNearTheJawPointPopsTheHerosStates) {
  const Vector3 forward = boss->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  Quaternion rotation;
  Vector3 jaw;
  ASSERT_TRUE(boss->GetBoneTransformByName("lower_jaw", rotation, jaw));
  const Vector3 jawPoint = boss->GetWorldRotation().Rotate(jaw) + boss->GetWorldPosition() + forward * 2.0f;
  struct Case {
    float away;
    bool popped;
  };
  for (const Case& c : {Case{0.95f, true}, Case{1.05f, false}}) {
    ASSERT_NE(PushHeroState(), nullptr);
    ASSERT_TRUE(hero->CanBeDamaged());
    // by hand: the hero held beside the jaw for the bite's one call.
    hero->SetWorldPosition(jawPoint + Vector3(c.away, 0.0f, 0.0f));
    // by hand: one bite's rising and falling edge alone.
    dino->OnAnimationEvent("chomp", 0.0f, 1.0f, 0);
    dino->OnAnimationEvent("chomp", 1.0f, 0.0f, 0);
    const bool popped = dynamic_cast<DinoTestHeroStateMain*>(hero->GetScript()) == nullptr;
    EXPECT_EQ(popped, c.popped) << c.away;
    hero->PopScriptsToBase();
  }
}

TEST_F(KitFrenchQuarterDino, ItHurtsAndThrowsTheHeroByWhatItIsDoing) {
  DinoTestHeroStateMain* record = PushHeroState();
  ASSERT_NE(record, nullptr);
  // by hand: the hero set beside the boss; each way it hurts him is looked at alone.
  hero->SetWorldPosition(boss->GetWorldPosition() + Vector3(0.0f, 0.0f, 2.0f));
  dino->target = hero->GetWorldPosition();
  struct Case {
    int32_t state;
    const char* kind;
  };
  for (const Case& c : {Case{DinoBossMain::kChomp, "chomp"}, Case{DinoBossMain::kTailSweep, "tail"},
                        Case{DinoBossMain::kWaiting, "bump"}}) {
    dino->state = c.state;
    // by hand: the contact alone.
    dino->OnCollidedBy(0, hero, nullptr);
    ASSERT_FALSE(record->hits.empty());
    EXPECT_EQ(record->hits.back().source, "dinoboss");
    EXPECT_EQ(record->hits.back().attackKind, c.kind);
    EXPECT_FLOAT_EQ(record->hits.back().damageFactor, 1.0f);
    EXPECT_NEAR(hero->velocity.x, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(hero->velocity.y, 2.0f);
    EXPECT_NEAR(hero->velocity.z, 2.0f, 1e-4f);
  }
  // Anything else touching it is no hit.
  const size_t hits = record->hits.size();
  dino->OnCollision(0, kit.FindCritter("teslacoilupper"), nullptr);
  EXPECT_EQ(record->hits.size(), hits);
}

TEST_F(KitFrenchQuarterDino, ItRoarsAtTheRaisedCoilItFaces) {
  auto* coil = ScriptOf<TeslaCoilUpperMain>(kit, "teslacoilupper");
  ASSERT_NE(coil, nullptr);
  CoilAsks asks(coil);
  // by hand: the coil raised and lowered without its switch; the roar's answer alone.
  coil->SetState(TeslaCoilUpperMain::kStateOpen);
  dino->GoToState(DinoBossMain::kRoar);
  EXPECT_EQ(asks.asked, 1);
  EXPECT_EQ(Clip(), "dinoboss_roar");
  // Down: the next of the roar list, which moves round.
  coil->SetState(TeslaCoilUpperMain::kStateClosed);
  const std::deque<AssetHandle<AnimationClip>> before = dino->roarList;
  dino->GoToState(DinoBossMain::kWaiting);
  dino->GoToState(DinoBossMain::kRoar);
  EXPECT_EQ(asks.asked, 2);
  EXPECT_NE(dino->roarList, before);
  // Facing away, or with the coil gone, nobody is asked and the answer stays 0.
  boss->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  dino->GoToState(DinoBossMain::kWaiting);
  dino->GoToState(DinoBossMain::kRoar);
  boss->SetRotation(Quaternion());
  kit.FindCritter("teslacoilupper")->Kill(false);
  dino->GoToState(DinoBossMain::kWaiting);
  dino->GoToState(DinoBossMain::kRoar);
  EXPECT_EQ(asks.asked, 2);
  EXPECT_EQ(dino->state, DinoBossMain::kRoar);
}

TEST_F(KitFrenchQuarterDino, ItTurnsNoFasterThanItsRateAndStopsShortOfItsAim) {
  const float dt = GatorNode::GetClock().GetStep();
  ASSERT_GT(dt, 0.0f);
  const Vector3 at = boss->GetWorldPosition();
  dino->state = DinoBossMain::kWaiting;
  dino->CancelAllTimedMessages();
  dino->EnableUpdate();
  struct Case {
    float aim;  // radians off its facing, towards +x
    float expectedTurn;
  };
  for (const Case& c : {Case{0.03f, 0.0f}, Case{1.5f, DinoBossMain::kTurnRate * dt},
                        Case{-1.5f, -DinoBossMain::kTurnRate * dt}}) {
    boss->SetRotation(Quaternion());
    // With the hero on the floor it turns its tail to the target: the aim is its mirror.
    const Vector3 aim = at + Vector3(std::sin(c.aim), 0.0f, std::cos(c.aim)) * 5.0f;
    dino->target = at * 2.0f - aim;
    dino->spin = true;
    ASSERT_TRUE(kit.Step());
    dino->spin = false;
    EXPECT_NEAR(HeadingOf(*boss), c.expectedTurn, 1e-3f) << c.aim;
  }
}

TEST_F(KitFrenchQuarterDino, TheHeroCountsAsUpFromTheBosssLevelPlusHisHeight) {
  dino->state = DinoBossMain::kWaiting;
  dino->CancelAllTimedMessages();
  dino->EnableUpdate();
  ASSERT_TRUE(kit.Step(10));
  const Vector3 heroAt = hero->GetWorldPosition();
  const float h = hero->GetHeight();
  const Vector3 bossAt = boss->GetWorldPosition();
  // by hand: the boss set to exact heights against the hero; the level test alone.
  // Exactly level with his feet less his height: above.
  float level = heroAt.y - h;
  for (int ulp = 0; ulp < 8 && level + h != heroAt.y; ++ulp) level = std::nextafter(level, level + h < heroAt.y ? 1.0f : -1.0f);
  // by hand: the boss set to the exact level alone
  boss->SetWorldPosition(Vector3(bossAt.x, level, bossAt.z));
  ASSERT_EQ(boss->GetWorldPosition().y + h, heroAt.y);
  dino->timeAbove = 0.0f;
  ASSERT_TRUE(kit.Step());
  ASSERT_EQ(hero->GetWorldPosition().y, heroAt.y);
  EXPECT_GT(dino->timeAbove, 0.0f);
  // A hair higher: below, and the deck state drops back (by hand: the boss's height alone).
  dino->deckState = 2;
  boss->SetWorldPosition(Vector3(bossAt.x, heroAt.y - h + 0.001f, bossAt.z));
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(dino->timeAbove, 0.0f);
  EXPECT_EQ(dino->deckState, 0);
}

TEST(KitFrenchQuarterDinoLead, TheTailLeadShrinksInsideItsWindow) {
  const float lead = 0.314f;
  struct Case {
    float e;  // the hero's lead angle less the tail lead
    float expected;
  };
  for (const Case& c : {Case{-0.2f, lead}, Case{0.1f, lead - 0.53f}, Case{0.62f, lead - 0.01f}, Case{0.64f, lead},
                        Case{1.0f, lead}}) {
    const float angle = c.e + lead;
    const Vector3 d(std::cos(angle) * 4.0f, 0.0f, std::sin(angle) * 4.0f);
    EXPECT_NEAR(DinoBossMain::TailLead(lead, d), c.expected, 1e-4f) << c.e;
  }
  // The window is open at 0: straight along +x with no lead stays, a hair past it shrinks.
  EXPECT_EQ(DinoBossMain::TailLead(0.0f, Vector3(1.0f, 0.0f, 0.0f)), 0.0f);
  EXPECT_NEAR(DinoBossMain::TailLead(0.0f, Vector3(1.0f, 0.0f, 0.001f)), -0.629f, 1e-4f);
}

TEST_F(KitFrenchQuarterDino, OnTheFloorItRoarsWhileItWaitsThenHopsAndSweepsItsTail) {
  // by hand: the battle's start, which the museum's region gives; the hero stays on the floor.
  dino->Activate();
  std::vector<int32_t> states{dino->state};
  bool shook = false;
  int dust = 0;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (states.back() != dino->state) states.push_back(dino->state);
        CameraManager* cameras = GetCameraManager();
        GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
        if (dino->state == DinoBossMain::kHop && current != nullptr && current->shakeRemaining > 0.0f) shook = true;
        std::vector<FireFlyNode*> found;
        if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->FindEffectsMatching("landdust", found);
        dust = std::max(dust, static_cast<int>(found.size()));
        return states.size() >= 2 && states.back() == DinoBossMain::kWaiting &&
               std::find(states.begin(), states.end(), DinoBossMain::kTailSweep) != states.end();
      },
      60 * 30));
  // Roars while the delay runs, then the hop (shake and dust) and the sweep, then waits again.
  EXPECT_EQ(states.front(), DinoBossMain::kRoar);
  const auto hop = std::find(states.begin(), states.end(), DinoBossMain::kHop);
  ASSERT_NE(hop, states.end());
  EXPECT_EQ(*(hop + 1), DinoBossMain::kTailSweep);
  EXPECT_EQ(std::find(states.begin(), states.end(), DinoBossMain::kChomp), states.end());
  EXPECT_TRUE(shook);
  EXPECT_GE(dust, 20);
  EXPECT_FALSE(dino->spin);
  // The delay starts again as the sweep ends (a frame of it gone since).
  EXPECT_NEAR(dino->attackDelay, GetGlobals().museumDinoAttackdelay, 0.05f);
}

TEST_F(KitFrenchQuarterDino, OnTheDeckUnderItsCameraItChompsTheWalkway) {
  // by hand: the hero set on the north deck and the deck's camera taken, as the museum's
  // upper-deck region does; the climb is the museum's.
  hero->SetWorldPosition(Vector3(0.0f, 3.05f, 6.0f));
  ASSERT_TRUE(kit.Step(30));
  ASSERT_GE(hero->GetWorldPosition().y, 2.9f);
  CameraManager* cameras = GetCameraManager();
  ASSERT_NE(cameras, nullptr);
  cameras->SetCurrentCamera("upperdeckcam", 0.0f);
  ASSERT_EQ(ToLower(cameras->GetCurrentName()), "upperdeckcam");
  // by hand: the battle's start, which the museum's region gives.
  dino->Activate();
  EXPECT_EQ(dino->state, DinoBossMain::kRoar);
  int32_t eaten = 0;
  auto countEaten = [&] {
    std::vector<Critter*> pieces;
    GetCritterManager()->CollectCrittersByPrefix(pieces, "walkwayintact", 0);
    eaten = 0;
    for (Critter* piece : pieces) {
      if (DinoTestPieceMain* script = ScriptOf<DinoTestPieceMain>(piece); script != nullptr && script->eaten) ++eaten;
    }
    return eaten > 0;
  };
  ASSERT_TRUE(kit.StepUntil(countEaten, 60 * 20));
  EXPECT_EQ(dino->deckState, 2);
  EXPECT_GE(dino->chompCount, 1);

  // Leaving the deck's camera mid-chomp ends the chomp.
  ASSERT_TRUE(kit.StepUntil([&] { return dino->state == DinoBossMain::kChomp; }, 60 * 20));
  cameras->SetCurrentCamera("taddocam", 0.0f);
  ASSERT_TRUE(kit.Step());
  EXPECT_NE(dino->state, DinoBossMain::kChomp);
}

}  // namespace
