// The museum drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back, the pad's
// moves played headless and recorded, then replayed on screen: the arrival's first strike
// and the dome's strike, once switch b opens it, each brighten the frame while they flash;
// the zap hat reads its copper at full brightness on the ledge, and lit by the hall, darker,
// once he picks it up and wears it. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "levels/frenchquarter/museum/MuseumSwitches.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/effects/TorvaLightningFlash.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"

namespace {

// The hat's copper (data-src/levels/frenchQuarter/textures/zapHat_copper.dds.tdf) and the
// spread of its noise.
constexpr KitRgb kCopper{200.0f, 130.0f, 60.0f};
constexpr float kCopperSpread = 17.0f;
// The top of the hat's cap (zapHat_base.model.tdf: a box 0.3 across, 0.12 high).
constexpr float kCapTop = 0.12f;
// On switch b's pad, and beside the hat.
constexpr Vector3 kBeforeSwitchB{0.0f, 0.0f, -9.15f};
constexpr Vector3 kBesideTheHat{-8.4f, 0.0f, 8.75f};

float MuseumFrameBrightness(const GlImage& image) {
  double sum = 0.0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const GlPixel& p = image.At(x, y);
      sum += p.r + p.g + p.b;
    }
  }
  const double pixels = static_cast<double>(image.width) * image.height;
  return pixels > 0.0 ? static_cast<float>(sum / (3.0 * pixels)) : 0.0f;
}

class KitFrenchQuarterMuseumGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The museum loaded and the hero walked in from the corridor's end, with the random
  // generators started afresh so that a replay finds the game as its record did.
  void EnterTheMuseum() {
    // by hand: the museum alone; its way in is the square's gate, played with the square.
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "museum")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilHeroWalkedIn()) << kit_.Error();
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    ASSERT_NE(hero_, nullptr);
    kit_.Reseed(1);
  }

  // The pad reaches only the headless game, so each journey is played there by pad and
  // recorded, and the record played back to the game on screen.
  void StartHeadless() {
    kit_.Shutdown();
    KitOptions options;
    options.folder = records_.Path();
    ASSERT_TRUE(kit_.Start(options)) << kit_.Error();
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
    ASSERT_NO_FATAL_FAILURE(EnterTheMuseum());
  }

  // Records what `play` does by pad into `name`, and returns how many frames it took.
  int Record(const std::string& name, const std::function<void()>& play) {
    const long from = kit_.Frames();
    EXPECT_TRUE(kit_.Record(records_.Path() + "/" + name));
    play();
    kit_.StopRecording();
    return static_cast<int>(kit_.Frames() - from);
  }

  // Plays the record back for its frames; `frame` runs after each one.
  void Replay(const std::string& name, int frames, const std::function<void()>& frame = {}) {
    ASSERT_TRUE(kit_.Play(records_.Path() + "/" + name));
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(kit_.Step(1)) << kit_.Error();
      if (frame) frame();
    }
  }

  // North up the corridor until the arrival takes him.
  void WalkIntoTheArrival() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit_, *hero_, {Vector3(0.0f, 0.0f, 12.0f)}, 600,
                                         [&] { return !hero_->controlEnabled; }))
        << kit_.Error();
  }

  // by hand: placed on the ledge facing `ahead`, for the drawing there alone; the walks round
  // the hall, a long replay on screen, are played in KitFrenchQuarterMuseum.
  void PlaceHero(const Vector3& at, const Vector3& ahead) {
    hero_->SetWorldPosition(at);
    hero_->SetRotation(Quaternion::FromDirection(ahead));
    hero_->velocity = Vector3();
    hero_->InvalidateWorldTransform();
  }

  // The flash over the screen, while one lasts.
  static TorvaLightningFlash* Flash() {
    SceneManager* scene = SceneServices::GetSceneManager();
    TorvaSceneNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
    if (root == nullptr) return nullptr;
    for (TorvaSceneNode* child : root->GetChildren()) {
      if (auto* flash = dynamic_cast<TorvaLightningFlash*>(child); flash != nullptr && flash->IsAlive()) return flash;
    }
    return nullptr;
  }

  // A flash seen on screen: the frame's mean brightness before it began and at its height,
  // and the camera it was seen through.
  struct SeenFlash {
    const TorvaLightningFlash* flash = nullptr;
    float before = -1.0f;
    float atPeak = -1.0f;
    std::string camera;
  };

  // After each frame on screen: the frame before a flash is kept, and the frame at its height.
  void WatchForFlashes() {
    TorvaLightningFlash* flash = Flash();
    if (flash == nullptr) {
      lastFrame_ = ReadSceneTarget(*renderer_);
      return;
    }
    if (flashes_.empty() || flashes_.back().flash != flash) {
      flashes_.push_back({flash, MuseumFrameBrightness(lastFrame_), -1.0f, {}});
    }
    SeenFlash& seen = flashes_.back();
    if (seen.atPeak < 0.0f && InputManager::EngineGameTime() >= flash->GetPeakTime()) {
      seen.atPeak = MuseumFrameBrightness(ReadSceneTarget(*renderer_));
      seen.camera = GetCameraManager()->GetCurrentName();
      for (char& c : seen.camera) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }

  static void ExpectBrighter(const SeenFlash& seen) {
    SCOPED_TRACE("through " + seen.camera + ": before " + std::to_string(seen.before) + ", at its height " +
                 std::to_string(seen.atPeak));
    ASSERT_GE(seen.before, 0.0f);
    ASSERT_GE(seen.atPeak, 0.0f) << "the flash ended before its height";
    EXPECT_GT(seen.atPeak, seen.before + 40.0f);
  }

  // The cap's top, off the coil in its middle, seen from above through a camera of the
  // test's: the median of a small patch, with no game time passing.
  KitRgb CapTop(Critter& hat) {
    const Quaternion turn = hat.GetWorldRotation();
    const Vector3 at = hat.GetWorldPosition() + turn.Rotate(Vector3(0.09f, kCapTop, 0.0f));
    const Vector3 up = turn.Rotate(Vector3(0.0f, 1.0f, 0.0f));
    const std::string before = GetCameraManager()->GetCurrentName();
    const KitRgb seen = LookedAtCentre(kit_, *renderer_, shots_, at + up * 0.6f + Vector3(0.05f, 0.0f, 0.05f), at);
    GetCameraManager()->SetCurrentCamera(before, 0.0f);
    return seen;
  }

  // Two frames with no game time passing, as a shot through a camera of the test's takes: the
  // record made headless sees the frames the replay on screen spends on its shot.
  void TwoStillFrames() {
    InputManager* input = TorvaEngine::Instance()->GetInputManager();
    input->timeScale = 0.0f;
    EXPECT_TRUE(kit_.Step(2));
    input->timeScale = 1.0f;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  FileTestFolder records_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  Taddo* hero_ = nullptr;
  GlImage lastFrame_;
  std::vector<SeenFlash> flashes_;
  int shots_ = 0;
};

TEST_F(KitFrenchQuarterMuseumGl, TheArrivalsStrikeAndTheDomesStrikeBrightenTheFrame) {
  // Into the arrival by the pad; then, the museum loaded again, switch b pulled by the pad
  // until the dome's strike has flashed.
  ASSERT_NO_FATAL_FAILURE(StartHeadless());
  const int intoTheArrival = Record("arrival.rec", [&] { ASSERT_NO_FATAL_FAILURE(WalkIntoTheArrival()); });
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(EnterTheMuseum());
  PlaceHero(kBeforeSwitchB, Vector3(0.0f, 0.0f, -1.0f));  // by hand: the dome's strike alone
  Critter* node = kit_.FindCritter("switchmuseum_b");
  auto* lever = node != nullptr ? dynamic_cast<SwitchMuseumMain*>(node->GetScript()) : nullptr;
  ASSERT_NE(lever, nullptr);
  const int pullB = Record("switchb.rec", [&] {
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fields.activatorTarget == "switchMuseum_b"; }, 60))
        << hero_->fields.activatorTarget;
    ASSERT_TRUE(kit_autopilot::PressUntil(kit_, TaddoMain::kPadAttack, [&] { return lever->state != SwitchMuseumMain::kUp; }))
        << kit_.Error();
    // The strike falls while the dome opens under its camera.
    bool struck = false;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          struck = struck || Flash() != nullptr;
          return struck && Flash() == nullptr;
        },
        600))
        << kit_.Error();
  });
  if (HasFatalFailure()) return;

  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!StartNewGameOnScreen(kit_, folder_, window, 1, renderer_)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ASSERT_NO_FATAL_FAILURE(EnterTheMuseum());
    flashes_.clear();
    lastFrame_ = ReadSceneTarget(*renderer_);
    ASSERT_NO_FATAL_FAILURE(Replay("arrival.rec", intoTheArrival, [&] { WatchForFlashes(); }));
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          WatchForFlashes();
          return !flashes_.empty() && flashes_.front().atPeak >= 0.0f;
        },
        900))
        << kit_.Error();
    {
      SCOPED_TRACE("the arrival's first strike");
      ExpectBrighter(flashes_.front());
    }

    ASSERT_NO_FATAL_FAILURE(EnterTheMuseum());
    PlaceHero(kBeforeSwitchB, Vector3(0.0f, 0.0f, -1.0f));  // by hand: as recorded
    flashes_.clear();
    lastFrame_ = ReadSceneTarget(*renderer_);
    ASSERT_NO_FATAL_FAILURE(Replay("switchb.rec", pullB, [&] { WatchForFlashes(); }));
    ASSERT_EQ(flashes_.size(), 1u);
    SCOPED_TRACE("the dome's strike");
    EXPECT_EQ(flashes_.front().camera, "camera_domeopen");
    ExpectBrighter(flashes_.front());
  }
}

TEST_F(KitFrenchQuarterMuseumGl, TheZapHatIsFullBrightOnTheLedgeAndLitOnceWorn) {
  // Beside the hat, its pick-up by the pad.
  ASSERT_NO_FATAL_FAILURE(StartHeadless());
  Critter* hat = kit_.FindCritter("zaphat");
  ASSERT_NE(hat, nullptr);
  PlaceHero(kBesideTheHat, Vector3(-1.0f, 0.0f, 0.0f));  // by hand: the hat's drawing alone
  TwoStillFrames();
  const int pickUp = Record("pickup.rec", [&] {
    ASSERT_TRUE(kit_autopilot::PressUntil(kit_, TaddoMain::kPadPickup, [&] { return hero_->carriedObject.Get() == hat; }))
        << kit_.Error();
    ASSERT_TRUE(kit_.Step(30)) << kit_.Error();
  });
  if (HasFatalFailure()) return;

  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!StartNewGameOnScreen(kit_, folder_, window, 1, renderer_)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ASSERT_NO_FATAL_FAILURE(EnterTheMuseum());
    PlaceHero(kBesideTheHat, Vector3(-1.0f, 0.0f, 0.0f));  // by hand: as recorded
    hat = kit_.FindCritter("zaphat");
    ASSERT_NE(hat, nullptr);
    EXPECT_NE(hat->GetFlags() & museum::kFlagFullBright, 0u);
    const KitRgb onTheLedge = CapTop(*hat);
    SCOPED_TRACE("on the ledge " + std::to_string(onTheLedge.r) + "," + std::to_string(onTheLedge.g) + "," +
                 std::to_string(onTheLedge.b));
    EXPECT_NEAR(onTheLedge.r, kCopper.r, kCopperSpread + 4.0f);
    EXPECT_NEAR(onTheLedge.g, kCopper.g, kCopperSpread + 4.0f);
    EXPECT_NEAR(onTheLedge.b, kCopper.b, kCopperSpread + 4.0f);

    ASSERT_NO_FATAL_FAILURE(Replay("pickup.rec", pickUp));
    ASSERT_EQ(hero_->carriedObject.Get(), hat);
    EXPECT_EQ(hat->GetFlags() & museum::kFlagFullBright, 0u);
    const KitRgb worn = CapTop(*hat);
    const Vector3 up = hat->GetWorldRotation().Rotate(Vector3(0.0f, 1.0f, 0.0f));
    const LightNode* lamp = kit_.FindWorldLight("Lamp");
    const LightNode* ambient = kit_.FindWorldLight("Ambient");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(ambient, nullptr);
    const KitRgb lit = LitTexel(kCopper, up, *lamp, *ambient);
    SCOPED_TRACE("worn " + std::to_string(worn.r) + "," + std::to_string(worn.g) + "," + std::to_string(worn.b) +
                 ", lit copper " + std::to_string(lit.r) + "," + std::to_string(lit.g) + "," + std::to_string(lit.b));
    EXPECT_NEAR(worn.r, lit.r, kCopperSpread + 6.0f);
    EXPECT_NEAR(worn.g, lit.g, kCopperSpread + 6.0f);
    EXPECT_NEAR(worn.b, lit.b, kCopperSpread + 6.0f);
    EXPECT_LT(worn.r + worn.g + worn.b, onTheLedge.r + onTheLedge.g + onTheLedge.b - 40.0f) << "no darker once worn";
  }
}

}  // namespace
