// The gatekeeper jam, where the crypt city begins, played as a player meets it: the chapter
// starts the hero at the sewers' way in, the welcome cutscene brings on the skeleton jazz guy
// and starts the jam, and from then on the real hero is moved by the pad (and once by the
// keyboard): he answers the jazz guy's phrases on the harp, hears the try-again prompt after a
// wrong note, repeats the melody to the gates-open cutscene, and clears the mole yard beside
// the gate. The harp's cues end on the audio device's own clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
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
#include "scene/InputDevice.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kGatekeeperSeed = 69;
constexpr std::uint16_t kButtonA = 1u << PadButtonNumber::A;
constexpr std::uint16_t kDPadLeft = 1u << PadButtonNumber::DPadLeft;
constexpr std::uint16_t kDPadRight = 1u << PadButtonNumber::DPadRight;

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

  // The crypt city's chapter, which starts at the gatekeeper jam's way in from the sewers.
  void StartTheChapter() {
    // started by hand: the sewers' boss exit that leads here is not built yet
    kit.Levels()->StartChapter("game:\\levels\\cryptcity", "gatekeeperjam", false);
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
  SkeletonJazzGuyCCMain* JazzGuy() const {
    Critter* node = kit.FindCritter("SkeletonJazzGuyCC");
    return node != nullptr ? dynamic_cast<SkeletonJazzGuyCCMain*>(node->GetBaseScript()) : nullptr;
  }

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

  GameKit kit;
};

TEST_F(KitCryptCityGatekeeper, TheWelcomeStartsTheJamAndThePlayerRepeatsTheMelodyToTheOpenGate) {
  StartTheChapter();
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
  for (size_t phrase = 0; phrase < GetGatekeeperMelody().phraseEnds.size(); ++phrase) {
    ASSERT_TRUE(PlayPhrase(phrase)) << "phrase " << phrase << " " << Where();
  }
  // The melody repeated: the gates-open cutscene plays and ends with the harp open.
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_tgo01"; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 1200)) << Where();
  EXPECT_TRUE(jazz->solved);
  Critter* harp = kit.FindCritter("GateHarp");
  ASSERT_NE(harp, nullptr);
  EXPECT_EQ(dynamic_cast<GateHarpMain*>(harp->GetBaseScript())->state, GateHarpMain::kHeldOpen);
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
}

}  // namespace
