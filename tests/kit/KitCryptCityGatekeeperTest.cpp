// The gatekeeper jam, where the crypt city begins, played as a player meets it: the chapter
// starts the hero at the sewers' way in, the welcome cutscene brings on the skeleton jazz guy
// and starts the jam, and from then on the real hero is moved by the pad (and once by the
// keyboard): he answers the jazz guy's phrases on the harp, hears the try-again prompt after a
// wrong note, repeats the melody to the gates-open cutscene, clears the mole yard beside the
// gate, and goes up the passage behind the opened harp into the mausoleum. The harp's cues end
// on the audio device's own clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"
#include "levels/cryptcity/gatekeeperjam/MondoMolePuzzleRegionMain.h"
#include "levels/cryptcity/gatekeeperjam/SkeletonJazzGuyCCMain.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kGatekeeperSeed = 69;
constexpr std::uint16_t kButtonA = 1u << PadButtonNumber::A;
constexpr std::uint16_t kDPadLeft = 1u << PadButtonNumber::DPadLeft;
constexpr std::uint16_t kDPadRight = 1u << PadButtonNumber::DPadRight;
constexpr std::uint16_t kButtonB = 1u << PadButtonNumber::B;

using Jam = TaddoGatekeeperJam;

class KitCryptCityGatekeeper : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kGatekeeperSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kGatekeeperSeed);
  }

  void TearDown() override { kit.Shutdown(); }

  // The crypt city entered at the gatekeeper jam's way in from the sewers, as the sewers'
  // boss exit asks for it: a level change the game saves across.
  void EnterFromTheSewers() {
    // loaded by hand: the sewers' boss exit requests it, played in KitSewersArena
    ASSERT_TRUE(kit.LoadLevel("cryptcity", "gatekeeperjam")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "gatekeeperjam");
  }

  std::string CameraName() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  Jam* JamScript() const {
    Taddo* hero = Hero();
    return hero != nullptr ? dynamic_cast<Jam*>(hero->GetScript()) : nullptr;
  }
  SkeletonJazzGuyCCMain* JazzGuy() const { return BaseScriptOf<SkeletonJazzGuyCCMain>(kit, "SkeletonJazzGuyCC"); }

  std::string Where() const {
    const Taddo* hero = Hero();
    if (hero == nullptr) return "no hero";
    const Vector3 at = const_cast<Taddo*>(hero)->GetWorldPosition();
    const Jam* jam = JamScript();
    return FormatString("%s at %.2f %.2f %.2f camera %s jam %d", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        CameraName().c_str(), jam != nullptr ? jam->state : -1);
  }

  // A tap of pad buttons: down for a frame, then up for a frame.
  bool Tap(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    kit.Pad(0, press);
    if (!kit.Step()) return false;
    kit.Pad(0, platform::GamePadState{});
    return kit.Step();
  }

  // The welcome watched through: the shots it shows, in order, until the jam has the hero.
  bool WatchTheWelcome(std::vector<std::string>& shots) {
    return kit.StepUntil(
        [&] {
          const std::string shot = CameraName();
          if (shot.rfind("camera_", 0) == 0 && shot != "camera_harppuzzle" && (shots.empty() || shots.back() != shot)) {
            shots.push_back(shot);
          }
          return JamScript() != nullptr;
        },
        2400);
  }

  // Waits for the hero's turn at the harp.
  bool AwaitTurn(int limit = 900) {
    return kit.StepUntil([&] { return JamScript() != nullptr && JamScript()->state == Jam::kPlaying; }, limit);
  }

  // Steps to the bar by the d-pad, held until he stands there, then strikes it with A.
  bool StrikeBar(int32_t bar) {
    Jam* jam = JamScript();
    if (jam == nullptr) return false;
    for (int frames = 0; frames < 240 && (jam->position != bar || jam->state != Jam::kPlaying); ++frames) {
      platform::GamePadState hold;
      if (jam->state == Jam::kPlaying && jam->position != bar) hold.buttons = jam->position > bar ? kDPadLeft : kDPadRight;
      kit.Pad(0, hold);
      if (!kit.Step()) return false;
      jam = JamScript();
      if (jam == nullptr) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    if (!kit.Step()) return false;
    jam = JamScript();
    if (jam == nullptr || jam->position != bar || jam->state != Jam::kPlaying) return false;
    return Tap(kButtonA);
  }

  // Plays phrase n of the melody on the harp: every note from the melody's start to the
  // phrase's end, each after the last strike has landed.
  bool PlayPhrase(size_t phrase) {
    const GatekeeperMelody& melody = GetGatekeeperMelody();
    if (phrase >= melody.phraseEnds.size()) return false;
    for (size_t note = 0; note < melody.phraseEnds[phrase]; ++note) {
      if (!AwaitTurn()) return false;
      if (!StrikeBar(melody.notes[note])) return false;
    }
    return true;
  }

  // The try-again prompt while it is up; null otherwise.
  static GatekeeperTryAgainMenu* Menu() {
    TorvaEngine* engine = TorvaEngine::Instance();
    SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
    if (scene == nullptr) return nullptr;
    for (TorvaSceneNode* node : scene->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<GatekeeperTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  // A key pressed for a frame, then let go for a frame.
  bool PressKey(int code) {
    kit.Key(code, true);
    if (!kit.Step()) return false;
    kit.Key(code, false);
    return kit.Step();
  }

  int32_t HarpState() const {
    Critter* harp = kit.FindCritter("GateHarp");
    auto* script = harp != nullptr ? dynamic_cast<GateHarpMain*>(harp->GetBaseScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  std::vector<int32_t> BarStates() const {
    std::vector<int32_t> states;
    for (int i = 0; i < 6; ++i) {
      Critter* bar = kit.FindCritter("bar" + std::to_string(i));
      auto* script = bar != nullptr ? dynamic_cast<BarMain*>(bar->GetBaseScript()) : nullptr;
      states.push_back(script != nullptr ? script->state : -1);
    }
    return states;
  }

  // Every phrase of the melody played in turn, then the gates-open cutscene watched to its end.
  bool PlayTheMelody() {
    for (size_t phrase = 0; phrase < GetGatekeeperMelody().phraseEnds.size(); ++phrase) {
      if (!PlayPhrase(phrase)) return false;
    }
    return kit.StepUntil([&] { return CameraName() == "camera_tgo01"; }, 600) &&
           kit.StepUntil([&] { return CameraName() == "taddocam" && Hero() != nullptr && Hero()->controlEnabled; }, 1200);
  }

  // The live gate moles of the yard.
  static std::vector<Critter*> Moles() {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, "gatemole", 0);
    return found;
  }

  // Notes each mole sound the yard plays while it fights.
  void NoteMoleSounds() {
    for (const KitSound& sound : kit.PlayingSounds()) {
      const std::string name = ToLower(sound.name);
      const size_t slash = name.find_last_of("/\\");
      const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
      if (file.rfind("mole", 0) == 0) moleSounds.insert(file.substr(0, file.rfind(".wav")));
    }
  }

  // Fights the mole by the pad as a player does: in front of it while it is up, slapping;
  // off beyond its alert while it lies ducked, so that it comes up again; waiting while a
  // tomb's cut holds him. True once it has gone.
  bool Beat(const std::string& name, int limit) {
    Taddo* hero = Hero();
    if (hero == nullptr) return false;
    const auto inYard = [](Vector3 p) {
      p.x = std::clamp(p.x, 1.7f, 4.4f);
      p.z = std::clamp(p.z, -2.3f, 4.3f);
      return p;
    };
    for (int frame = 0; frame < limit; ++frame) {
      NoteMoleSounds();
      Critter* mole = kit.FindCritter(name);
      if (mole == nullptr) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      auto* script = dynamic_cast<GateMoleMain*>(mole->GetBaseScript());
      if (script == nullptr || hero->frozen || !hero->controlEnabled || hero->health <= 0) {
        kit.Pad(0, platform::GamePadState{});
        if (!kit.Step()) return false;
        continue;
      }
      const Vector3 molePos = mole->GetWorldPosition();
      const Vector3 at = hero->GetWorldPosition();
      Vector3 away(at.x - molePos.x, 0.0f, at.z - molePos.z);
      float distance = std::hypot(away.x, away.z);
      if (distance < 1e-3f) {
        away = Vector3(-1.0f, 0.0f, 0.0f);
        distance = 1.0f;
      }
      away = away * (1.0f / distance);
      platform::GamePadState pad;
      if (script->state == MondoMoleMain::kHidden || script->state == MondoMoleMain::kDisappearing ||
          script->state == MondoMoleMain::kDamaged) {
        // Off beyond its alert, on the side of the yard with the most room.
        Vector3 target = inYard(molePos + away * 1.6f);
        if (std::hypot(target.x - molePos.x, target.z - molePos.z) < 1.4f) target = inYard(molePos - away * 1.6f);
        pad = kitcarnival::StickToward(kit, *hero, target);
      } else if (distance > 0.16f) {
        pad = kitcarnival::StickToward(kit, *hero, molePos + away * 0.12f);
      } else if (script->state == MondoMoleMain::kAppeared || script->state == MondoMoleMain::kWatching ||
                 script->state == MondoMoleMain::kResting || script->state == MondoMoleMain::kLaughing ||
                 script->state == MondoMoleMain::kPreAttack) {
        // Face it with a touch of the stick, then slap.
        kit.Pad(0, kitcarnival::StickToward(kit, *hero, molePos));
        if (!kit.Step()) return false;
        platform::GamePadState slap;
        slap.buttons = 1u << TaddoMain::kPadAttack;
        kit.Pad(0, slap);
        if (!kit.Step()) return false;
        kit.Pad(0, platform::GamePadState{});
        if (!kit.Step(12)) return false;
        continue;
      }
      kit.Pad(0, pad);
      if (!kit.Step()) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    return false;
  }

  std::set<std::string> moleSounds;
  GameKit kit;
};

TEST_F(KitCryptCityGatekeeper, TheWelcomeStartsTheJamAndThePlayerRepeatsTheMelodyToTheOpenGate) {
  EnterFromTheSewers();
  std::vector<std::string> shots;
  ASSERT_TRUE(WatchTheWelcome(shots)) << Where();
  EXPECT_EQ(shots, (std::vector<std::string>{"camera_01", "camera_02", "camera_03", "camera_04", "camera_05",
                                             "camera_06", "camera_07", "camera_08", "camera_09", "camera_10"}));
  SkeletonJazzGuyCCMain* jazz = JazzGuy();
  ASSERT_NE(jazz, nullptr);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  EXPECT_EQ(CameraName(), "camera_harppuzzle");

  // The first phrase is played to him; its horn's end gives him the turn.
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(PlayPhrase(0)) << Where();

  // In the second phrase a wrong bar: the jazz guy puts up the prompt; A tries again.
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_EQ(JamScript()->phrase, 1);
  ASSERT_TRUE(StrikeBar(5)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Menu() != nullptr; }, 300)) << Where();
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  EXPECT_EQ(JamScript()->state, Jam::kListening);
  ASSERT_TRUE(Tap(kButtonA));
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kTryAgainDialogue);
  EXPECT_EQ(CameraName(), "camera_sjgcomments");
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_harppuzzle"; }, 600)) << Where();
  EXPECT_EQ(jazz->phraseIndex, 0);

  // From the first phrase again; one note of the second is struck from the keyboard.
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(PlayPhrase(0)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(StrikeBar(0)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_EQ(JamScript()->position, 0);
  ASSERT_TRUE(PressKey(GetGameOptions().keyJump)) << Where();
  ASSERT_EQ(JamScript()->playedIndex, 2);
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(StrikeBar(1)) << Where();
  for (size_t phrase = 2; phrase < GetGatekeeperMelody().phraseEnds.size(); ++phrase) {
    ASSERT_TRUE(PlayPhrase(phrase)) << "phrase " << phrase << " " << Where();
  }
  // The melody repeated: the gates-open cutscene plays and ends with the harp open.
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_tgo01"; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_tgo02"; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 1200)) << Where();
  EXPECT_TRUE(jazz->solved);
  EXPECT_EQ(HarpState(), GateHarpMain::kHeldOpen);
  EXPECT_EQ(BarStates(), std::vector<int32_t>(6, BarMain::kHeldOpen));
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(kit.FindCritter("taddopinhit"), nullptr);
  // Handed back before the gate, facing it.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
  EXPECT_NEAR(at.z, -4.0f, 0.05f);
  const Vector3 facing = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_LT(facing.z, -0.99f);

  // A save, the way in from the sewers taken again, and a continue from the save list: both
  // bring back the same zone, the gate open and the jazz guy done.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  EnterFromTheSewers();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts cameBack = kit.StateParts();
  EXPECT_EQ(HarpState(), GateHarpMain::kHeldOpen);
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "gatekeeperjam");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, cameBack.saved);
  EXPECT_EQ(continued.placed, cameBack.placed);
  EXPECT_EQ(HarpState(), GateHarpMain::kHeldOpen);
  EXPECT_EQ(BarStates(), std::vector<int32_t>(6, BarMain::kHeldOpen));
  ASSERT_NE(JazzGuy(), nullptr);
  EXPECT_TRUE(JazzGuy()->solved);
  EXPECT_EQ(JazzGuy()->state, SkeletonJazzGuyCCMain::kCollapsed);
  // Solved, the use pad starts no jam.
  EXPECT_EQ(JamScript(), nullptr);
}

TEST_F(KitCryptCityGatekeeper, TheMoleYardShutsOnHimAndOpensOnceHeHasBeatenItsSevenMoles) {
  EnterFromTheSewers();
  std::vector<std::string> shots;
  ASSERT_TRUE(WatchTheWelcome(shots)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(PlayTheMelody()) << Where();
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  // The moles swipe straight and never block: the fight here is about the hero's side.
  struct StraightMoles {
    StraightMoles() {
      GetGlobals().mondomolePctBlockFirst = 0;
      GetGlobals().mondomoleChanceAltAttack = 0;
    }
    ~StraightMoles() {
      GetGlobals().mondomolePctBlockFirst = block;
      GetGlobals().mondomoleChanceAltAttack = alternate;
    }
    int32_t block = GetGlobals().mondomolePctBlockFirst;
    int32_t alternate = GetGlobals().mondomoleChanceAltAttack;
  } straight;

  // Into the yard by its west gate: both gates slam and the tombs send out their moles.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.8f, 0.0f, -3.4f), Vector3(0.9f, 0.0f, 1.0f), Vector3(2.4f, 0.0f, 1.0f)},
                                       60 * 30, [&] { return CameraName() == "camera_molegatesclose"; }))
      << Where();
  Critter* gateA = kit.FindCritter("molegate_a");
  Critter* gateB = kit.FindCritter("molegate_b");
  ASSERT_NE(gateA, nullptr);
  ASSERT_NE(gateB, nullptr);
  EXPECT_EQ(dynamic_cast<MoleGateMain*>(gateA->GetBaseScript())->state, MoleGateMain::kShut);
  EXPECT_EQ(dynamic_cast<MoleGateMain*>(gateB->GetBaseScript())->state, MoleGateMain::kShut);
  EXPECT_TRUE(hero->frozen);
  std::vector<Critter*> moles = Moles();
  ASSERT_EQ(moles.size(), 7u);
  std::set<std::string> names;
  std::set<std::pair<int, int>> cells;
  for (Critter* mole : moles) {
    names.insert(mole->GetName());
    auto* script = dynamic_cast<GateMoleMain*>(mole->GetBaseScript());
    ASSERT_NE(script, nullptr);
    cells.insert({script->cellRow, script->cellColumn});
  }
  EXPECT_EQ(names, (std::set<std::string>{"gatemole0", "gatemole1", "gatemole2", "gatemole3", "gatemole4",
                                          "gatemole5", "gatemole6"}));
  EXPECT_EQ(cells.size(), 7u);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam" && !hero->frozen; }, 300)) << Where();

  // Each mole beaten in turn, nearest first; each brings the cut to its own tomb, which
  // rises while he is held.
  std::set<std::string> risen;
  for (int round = 0; round < 7 && !Moles().empty(); ++round) {
    std::vector<Critter*> left = Moles();
    const Vector3 at = hero->GetWorldPosition();
    std::sort(left.begin(), left.end(), [&](Critter* a, Critter* b) {
      const Vector3 pa = a->GetWorldPosition();
      const Vector3 pb = b->GetWorldPosition();
      return std::hypot(pa.x - at.x, pa.z - at.z) < std::hypot(pb.x - at.x, pb.z - at.z);
    });
    const std::string name = left.front()->GetName();
    auto* script = dynamic_cast<GateMoleMain*>(left.front()->GetBaseScript());
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->tomb.Get(), nullptr);
    const std::string tomb = ToLower(script->tomb.Get()->GetName());
    ASSERT_TRUE(Beat(name, 60 * 120)) << name << " " << Where() << " health " << hero->health;
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_moletomb_" + tomb.substr(tomb.size() - 1); }, 200))
        << name << " " << Where();
    EXPECT_TRUE(hero->frozen);
    EXPECT_FALSE(hero->controlEnabled);
    risen.insert(tomb);
  }
  EXPECT_EQ(risen.size(), 7u);
  // The last cut over, the gates open once and he celebrates.
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_molegatesopen"; }, 60 * 30)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 300)) << Where();
  EXPECT_TRUE(kit.StepUntil(
      [&] { return hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddocelebrate"; }, 60));
  EXPECT_EQ(dynamic_cast<MoleGateMain*>(gateA->GetBaseScript())->state, MoleGateMain::kOpen);
  EXPECT_EQ(dynamic_cast<MoleGateMain*>(gateB->GetBaseScript())->state, MoleGateMain::kOpen);
  EXPECT_TRUE(dynamic_cast<MoleGateMain*>(gateA->GetBaseScript())->solved);
  for (const char* tomb : {"moletomb_a", "moletomb_b", "moletomb_c", "moletomb_d", "moletomb_e", "moletomb_f", "moletomb_g"}) {
    Critter* node = kit.FindCritter(tomb);
    ASSERT_NE(node, nullptr) << tomb;
    EXPECT_EQ(dynamic_cast<MoleTombMain*>(node->GetBaseScript())->state, MoleTombMain::kRisen) << tomb;
  }
  // The moles were heard: their idle chatter and their hurt.
  EXPECT_TRUE(moleSounds.contains("moleidle01")) << moleSounds.size();
  EXPECT_TRUE(moleSounds.contains("moledamage")) << moleSounds.size();
}

// Given up, the jam leaves the harp shut: its grille bars the passage behind it. Played
// again from the jazz guy's pad, the melody opens it, and the passage leads into the
// mausoleum, where a save and a continue bring him back.
TEST_F(KitCryptCityGatekeeper, TheOpenedHarpLetsHimUpThePassageBehindItIntoTheMausoleum) {
  EnterFromTheSewers();
  std::vector<std::string> shots;
  ASSERT_TRUE(WatchTheWelcome(shots)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(StrikeBar(5)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Menu() != nullptr; }, 300)) << Where();
  ASSERT_TRUE(Tap(kButtonB));
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam" && hero->controlEnabled; }, 600)) << Where();
  EXPECT_EQ(HarpState(), GateHarpMain::kClosed);

  // Straight at the shut harp for four seconds: he gets no farther than its grille.
  float farthest = hero->GetWorldPosition().z;
  for (int frame = 0; frame < 240; ++frame) {
    kit.Pad(0, kitcarnival::StickToward(kit, *hero, Vector3(0.0f, 0.0f, -8.0f)));
    ASSERT_TRUE(kit.Step());
    farthest = std::min(farthest, hero->GetWorldPosition().z);
  }
  kit.Pad(0, platform::GamePadState{});
  EXPECT_GT(farthest, -5.2f) << Where();
  EXPECT_LT(farthest, -4.9f) << Where();

  // Back onto the jazz guy's pad: a use starts the jam again, and the melody opens the harp.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, -3.6f)}, 60 * 10)) << Where();
  ASSERT_TRUE(kitcarnival::Creep(kit, *hero, Vector3(1.0f, 0.0f, -3.85f),
                                 [&] { return ToLower(hero->fields.activatorTarget) == "skeletonjazzguycc"; }, 60 * 10))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
  ASSERT_TRUE(Tap(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return JamScript() != nullptr; }, 300)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  ASSERT_TRUE(PlayTheMelody()) << Where();
  ASSERT_EQ(HarpState(), GateHarpMain::kHeldOpen);

  // Under the lifted grille and up the passage, out of the gatekeeper jam.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, -5.6f), Vector3(0.0f, 0.0f, -8.6f)}, 60 * 20,
                                       [&] { return kit.CurrentZone() == "gwistlethorpemausoleum"; }))
      << Where();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = Hero();
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  // At the mausoleum's way in from the jam, facing into the hall.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.3f);
  EXPECT_NEAR(at.z, 3.5f, 0.4f);
  EXPECT_LT(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z, -0.9f);

  // Entered in play, the mausoleum is where a continue brings him back to.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  const KitStateParts saved = kit.StateParts();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "gwistlethorpemausoleum");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_EQ(kit.StateParts().saved, saved.saved);
}

// A player who walks the harp's bars by the keys and strikes by the pad: the A that goes
// down as he lets go of the key that brought him there strikes the bar in its own frame.
TEST_F(KitCryptCityGatekeeper, ThePadsFirstPressAfterTheKeysStrikesTheBar) {
  EnterFromTheSewers();
  std::vector<std::string> shots;
  ASSERT_TRUE(WatchTheWelcome(shots)) << Where();
  ASSERT_TRUE(AwaitTurn()) << Where();
  const int32_t bar = GetGatekeeperMelody().notes[0];
  ASSERT_NE(JamScript()->position, bar);
  const int key = JamScript()->position > bar ? GetGameOptions().keyLeft : GetGameOptions().keyRight;
  while (JamScript()->position != bar + (key == GetGameOptions().keyLeft ? 1 : -1)) {
    ASSERT_TRUE(PressKey(key));
    ASSERT_TRUE(AwaitTurn()) << Where();
  }
  // The last step held until he stands at the bar.
  kit.Key(key, true);
  ASSERT_TRUE(kit.StepUntil([&] { return JamScript()->position == bar && JamScript()->state == Jam::kPlaying; }, 60))
      << Where();
  const InputManager& input = *TorvaEngine::Instance()->GetInputManager();
  ASSERT_TRUE(input.IsKeyboardMouseActive());

  kit.Key(key, false);
  platform::GamePadState press;
  press.buttons = kButtonA;
  kit.Pad(0, press);
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(JamScript()->state, Jam::kStriking);
  EXPECT_FALSE(input.IsKeyboardMouseActive());
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.Step());
}

}  // namespace

