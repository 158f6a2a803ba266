// The market street test level's cutscene and area exit played through the kit: the town
// crier's announcement halfway up the lane (its region, cameras, clip and music are the
// level's data; its class is this file's, as a level's own cutscene class would be), and
// the exit from the market street into the courtyard, which loads the next zone and saves.
// Only the tests reach the market street: each loads it by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/SaveDiary.h"
#include "foundation/TextData.h"
#include "kit/GameKit.h"
#include "objects/CameraManager.h"
#include "objects/CutsceneDriver.h"
#include "objects/GameCam.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "world/AnimationCache.h"

namespace {

constexpr char kCutsceneClass[] = "MarketIntroCutscene";
constexpr char kCrierName[] = "marketIntroCrier";
constexpr float kMusicOffset = 1.5f;
// The market street's start, and the middle of the crier's region.
const Vector3 kMarketArrival{2.0f, 0.0f, 5.0f};
const Vector3 kCrierRegion{14.0f, 0.0f, 5.0f};
const Vector3 kCrierSpot{15.5f, 0.0f, 2.5f};
// The exit: a thin wall across the way, the hero sent on as he leaves it.
const Vector3 kExitToCourtyard{0.5f, 1.5f, 5.0f};
// Where the courtyard's "fromMarket" locator brings him.
const Vector3 kCourtyardFromMarket{22.0f, 0.0f, 12.0f};
// The whole cutscene is 3.5 s of camera paths.
constexpr int kCutsceneFrameLimit = 300;

// Two shots on the market street's cameras "marketIntroCam0" and "marketIntroCam1";
// actor 1 is the crier, ringing and calling out; his own music plays from its offset.
class MarketIntroCutscene final : public CutsceneDriver {
 public:
  explicit MarketIntroCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

  void Begin() override {
    CutsceneDriver::Begin();
    crier = CreateAnimatedNode(1);
    crier->SetName(kCrierName);
    crier->SetPosition(kCrierSpot);
    if (ModelCache* models = GetModelCache()) crier->SetModel(models->Get("marketIntroCrier_base"));
    const TorvaEngine* engine = TorvaEngine::Instance();
    if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
      crier->SetAnimation(clips->Get("marketIntroCrier_announce.anim"), false, false);
    }
    PlayCutsceneMusic("marketIntro", false);
    StartCutsceneMusic(kMusicOffset);
    PlayStep(0);
  }
  void PlayStep(int32_t n) override {
    UseCamera(n == 0 ? "marketIntroCam0" : "marketIntroCam1");
    step = n;
  }
  void OnStepAnimationFinished(int32_t actor) override { AdvanceStep(actor, 2); }
  void End() override {
    CutsceneDriver::End();
    if (crier != nullptr) crier->Destroy();
    crier = nullptr;
    RestorePlayerCamera(0.0f);
    Kill();
  }

  GatorNode* crier = nullptr;
};

TORVA_REGISTER_SCRIPT(MarketIntroCutscene);

MarketIntroCutscene* Running(const GameKit& kit) {
  TorvaSceneNode* node = kit.FindNode(kCutsceneClass);
  if (node == nullptr || !node->IsAlive()) return nullptr;
  auto* script = dynamic_cast<MarketIntroCutscene*>(node->GetScript());
  return script != nullptr && script->IsAlive() ? script : nullptr;
}

std::string CurrentCameraName() {
  const CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? cameras->GetCurrentName() : std::string();
}

InputManager& Input() { return *TorvaEngine::Instance()->GetInputManager(); }

SaveSlot* CurrentSlot(GameKit& kit) {
  LevelManager* levels = kit.Levels();
  if (levels == nullptr || levels->currentSlot < 0 || size_t(levels->currentSlot) >= levels->saveSlots.size()) {
    return nullptr;
  }
  return &levels->saveSlots[size_t(levels->currentSlot)];
}

// The hero's last camera hand-over: he must end with his control back.
std::string LastControlCall(const KitHero& hero) {
  std::string last;
  for (const std::string& call : hero.calls) {
    if (call == "TakeControlForCamera" || call == "RestoreControlAfterCamera") last = call;
  }
  return last;
}

enum class Press { kPadA, kSpace, kEnter };

struct PressCase {
  const char* name;
  Press press;
};
constexpr PressCase kSkipPresses[] = {{"A", Press::kPadA}, {"Space", Press::kSpace}, {"Enter", Press::kEnter}};

// A press of one frame, let go the next. A pad press counts even after keyboard play: the
// game hands itself to the pad on the press that moved it.
bool PressOnce(GameKit& kit, Press press) {
  if (press == Press::kPadA) {
    platform::GamePadState pad;
    pad.buttons = platform::PadButton::A;
    kit.Pad(0, pad);
    const bool stepped = kit.Step(1);
    kit.Pad(0, platform::GamePadState{});
    return stepped && kit.Step(1);
  }
  const int key = press == Press::kSpace ? platform::VK_SPACE : platform::VK_RETURN;
  kit.Key(key, true);
  const bool stepped = kit.Step(1);
  kit.Key(key, false);
  return stepped && kit.Step(1);
}

// Until the view is back with the hero's camera, after a zone's first-visit fly-through
// (the courtyard's runs 12 s).
::testing::AssertionResult StepUntilHeroCamera(GameKit& kit) {
  const auto settled = [] {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr && cameras->GetCurrentName() == "taddocam" && cameras->GetBlendRemaining() <= 0.0f;
  };
  if (!kit.StepUntilLoaded() || !kit.StepUntil(settled, 900)) {
    return ::testing::AssertionFailure() << "the view stays with " << CurrentCameraName();
  }
  return ::testing::AssertionSuccess();
}

// Loads the market street test level by hand (no zone of the game leads there) and waits
// out its fly-through; the hero stands at its start.
::testing::AssertionResult EnterMarket(GameKit& kit) {
  if (!kit.LoadLevel("taddo_market", "marketstreet")) return ::testing::AssertionFailure() << kit.Error();
  return StepUntilHeroCamera(kit);
}

// The hero walks up the lane into the crier's region.
::testing::AssertionResult WalkIntoCrier(GameKit& kit) {
  kit.Hero().Move(kMarketArrival);
  kit.Hero().Move(kCrierRegion);
  if (!kit.Step(1)) return ::testing::AssertionFailure() << kit.Error();
  return ::testing::AssertionSuccess();
}

// Walks him in and out through an exit, and steps until the next zone has faded in.
::testing::AssertionResult WalkThroughExit(GameKit& kit, const Vector3& exit, const Vector3& beyond,
                                           const std::string& nextZone) {
  kit.Hero().Move(exit);
  if (!kit.Step(1)) return ::testing::AssertionFailure() << kit.Error();
  kit.Hero().Move(beyond);
  if (!kit.StepUntil([&] { return kit.CurrentZone() == nextZone; }, 120)) {
    return ::testing::AssertionFailure() << "still in " << kit.CurrentZone() << " " << kit.Error();
  }
  if (!kit.StepUntilLoaded()) return ::testing::AssertionFailure() << "did not fade in";
  return ::testing::AssertionSuccess();
}

// What the cutscene took while it ran.
void ExpectCutsceneHolds(GameKit& kit) {
  EXPECT_NE(Running(kit), nullptr);
  EXPECT_EQ(CurrentCameraName().rfind("marketintrocam", 0), 0u) << CurrentCameraName();
  EXPECT_TRUE(MusicManager::Get()->IsPaused());
  EXPECT_TRUE(SoundManager::Instance()->muted);
  EXPECT_TRUE(GetCutsceneMusicStreamer()->IsActive());
  EXPECT_EQ(LastControlCall(kit.Hero()), "TakeControlForCamera");
}

// What a cutscene that ended, was skipped or went with its zone must have given back:
// the player's camera, the zone's music and the game's sounds, and nothing of it left in
// the scene. `song` empty: any of the zone's songs.
void ExpectEverythingGivenBack(GameKit& kit, const std::string& song, const char* how) {
  SCOPED_TRACE(how);
  EXPECT_EQ(Running(kit), nullptr);
  EXPECT_EQ(CurrentCameraName(), "taddocam");
  EXPECT_EQ(kit.CurrentCamera(), static_cast<TorvaCamera*>(kit.FindCamera("taddocam")));
  EXPECT_FALSE(MusicManager::Get()->IsPaused());
  if (song.empty()) {
    EXPECT_NE(kit.ZoneSong(), "");
  } else {
    EXPECT_EQ(kit.ZoneSong(), song);
  }
  EXPECT_FALSE(SoundManager::Instance()->muted);
  EXPECT_FALSE(GetCutsceneMusicStreamer()->IsActive());
  EXPECT_TRUE(Input().smoothing);
  EXPECT_TRUE(kit.Ui().subtitles.empty());
  EXPECT_TRUE(TorvaParticleManager::Get()->GetCreateListeners().empty());
  const TorvaSceneNode* crier = kit.FindNode(kCrierName);
  EXPECT_TRUE(crier == nullptr || !crier->IsAlive());
  for (const char* name : {"marketIntroCam0", "marketIntroCam1"}) {
    if (const GameCam* camera = kit.FindCamera(name)) {
      EXPECT_EQ(dynamic_cast<CutsceneAnimationScript*>(camera->GetScript()), nullptr) << name;
    }
  }
}

// In the zone it played in, the hero has his control back and the game is heard again.
void ExpectHeroAndSoundBack(GameKit& kit) {
  EXPECT_EQ(LastControlCall(kit.Hero()), "RestoreControlAfterCamera");
  ASSERT_TRUE(kit.Step(30));
  EXPECT_GT(kit.MixedLevel(), 0.0f);
}

class KitCutscene : public ::testing::Test {
 protected:
  void SetUp() override {
    options.folder = folder.Path();
    options.standInHero = true;
    options.standInUi = true;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
  }

  FileTestFolder folder;
  KitOptions options;
  GameKit kit;
};

TEST_F(KitCutscene, TheCrierPlaysHisTwoShotsWithSubtitlesShakeAndMusic) {
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_EQ(CurrentCameraName(), "taddocam");
  ASSERT_EQ(Running(kit), nullptr);

  ASSERT_TRUE(WalkIntoCrier(kit));
  MarketIntroCutscene* cutscene = Running(kit);
  ASSERT_NE(cutscene, nullptr);
  ExpectCutsceneHolds(kit);
  EXPECT_EQ(CurrentCameraName(), "marketintrocam0");
  EXPECT_FALSE(cutscene->skippable);
  const SoundStreamer* streamer = GetCutsceneMusicStreamer();
  EXPECT_EQ(streamer->GetName(), "game:\\music/marketIntro.wav");
  // The music starts from its offset, 22050 16-bit samples a second in.
  EXPECT_GE(streamer->GetReadPosition(), streamer->GetDataStart() + uint32_t(kMusicOffset * 44100.0f));

  // The crier's clip: his first line, a sustained shake that then fades, his second line.
  KitUi& ui = kit.Ui();
  ASSERT_TRUE(kit.StepUntil([&] { return !ui.subtitles.empty(); }, 60));
  EXPECT_EQ(ui.subtitles, std::vector<std::string>{"subtitle_12"});
  GameCam* shot = kit.FindCamera("marketIntroCam0");
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return shot->shakeMagnitude < 0.0f; }, 60));
  EXPECT_FLOAT_EQ(shot->shakeMagnitude, -0.6f);
  ASSERT_TRUE(kit.StepUntil([&] { return shot->shakeMagnitude > 0.0f; }, 60));
  EXPECT_FLOAT_EQ(shot->shakeMagnitude, 0.6f);
  ASSERT_TRUE(kit.StepUntil([&] { return ui.subtitles == std::vector<std::string>{"subtitle_13"}; }, 60));
  // The music plays on while the game's sounds are muted. (Its reader thread fills the
  // voice in real time, so the mixed level would depend on the machine's timing.) The
  // reader thread marks the stream playing once it has opened it and made its voice: on a
  // busy machine that can come after these frames, so the check waits for it.
  const auto started = std::chrono::steady_clock::now();
  while (!streamer->IsPlaying() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(streamer->IsPlaying());
  EXPECT_NE(streamer->GetVoice(), nullptr);
  EXPECT_GT(streamer->GetEffectiveVolume(), 0.0f);

  // The first shot's path ends at 2 s, the second's 1.5 s later.
  ASSERT_TRUE(kit.StepUntil([] { return CurrentCameraName() == "marketintrocam1"; }, 60));
  EXPECT_EQ(cutscene->step, 1);
  EXPECT_EQ(dynamic_cast<CutsceneAnimationScript*>(kit.FindCamera("marketIntroCam0")->GetScript()), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return Running(kit) == nullptr; }, kCutsceneFrameLimit));
  ExpectEverythingGivenBack(kit, "market_theme", "ended");
  ExpectHeroAndSoundBack(kit);
  ASSERT_NE(CurrentSlot(kit), nullptr);
  EXPECT_TRUE(CurrentSlot(kit)->HasSeenCutscene(kCutsceneClass));

  // Once only: walking in again starts nothing.
  kit.Hero().Move(kMarketArrival);
  ASSERT_TRUE(WalkIntoCrier(kit));
  ASSERT_TRUE(kit.Step(5));
  EXPECT_EQ(Running(kit), nullptr);
}

TEST_F(KitCutscene, OnlyACutsceneThisSaveHasSeenIsSkippedByAOrSpaceOrEnter) {
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_TRUE(WalkIntoCrier(kit));
  ASSERT_NE(Running(kit), nullptr);
  ASSERT_TRUE(kit.Step(20));
  for (const PressCase& press : kSkipPresses) {
    SCOPED_TRACE(press.name);
    ASSERT_TRUE(PressOnce(kit, press.press));
    EXPECT_NE(Running(kit), nullptr);
    EXPECT_EQ(CurrentCameraName(), "marketintrocam0");
  }
  ASSERT_TRUE(kit.StepUntil([&] { return Running(kit) == nullptr; }, kCutsceneFrameLimit));
  ASSERT_TRUE(CurrentSlot(kit)->HasSeenCutscene(kCutsceneClass));

  // Seen: the same cutscene, in the zone loaded afresh, is skipped in its second shot.
  for (const PressCase& press : kSkipPresses) {
    SCOPED_TRACE(press.name);
    ASSERT_TRUE(EnterMarket(kit));
    kit.Hero().calls.clear();
    ASSERT_TRUE(WalkIntoCrier(kit));
    MarketIntroCutscene* cutscene = Running(kit);
    ASSERT_NE(cutscene, nullptr);
    EXPECT_TRUE(cutscene->skippable);
    ASSERT_TRUE(kit.StepUntil([] { return CurrentCameraName() == "marketintrocam1"; }, 180));
    ASSERT_TRUE(kit.Step(20));
    ExpectCutsceneHolds(kit);
    ASSERT_TRUE(PressOnce(kit, press.press));
    ExpectEverythingGivenBack(kit, "market_theme", "skipped");
    ExpectHeroAndSoundBack(kit);
  }
}

// With no save slot in play (a level reached from the front end) the seen record of
// another slot counts for nothing, and playing it through records nothing.
TEST_F(KitCutscene, WithNoSaveSlotNothingIsSkippableOrRecorded) {
  LevelManager* levels = kit.Levels();
  ASSERT_NE(levels, nullptr);
  levels->saveSlots.assign(1, SaveSlot{});
  levels->saveSlots[0].MarkCutsceneSeen("SomeOtherCutscene");
  levels->saveSlots.emplace_back().MarkCutsceneSeen(kCutsceneClass);
  levels->currentSlot = -1;
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_EQ(levels->currentSlot, -1);

  ASSERT_TRUE(WalkIntoCrier(kit));
  MarketIntroCutscene* cutscene = Running(kit);
  ASSERT_NE(cutscene, nullptr);
  EXPECT_FALSE(cutscene->skippable);
  ASSERT_TRUE(kit.Step(20));
  for (const PressCase& press : kSkipPresses) {
    SCOPED_TRACE(press.name);
    ASSERT_TRUE(PressOnce(kit, press.press));
    EXPECT_NE(Running(kit), nullptr);
  }
  ASSERT_TRUE(kit.StepUntil([&] { return Running(kit) == nullptr; }, kCutsceneFrameLimit));
  ExpectEverythingGivenBack(kit, "market_theme", "ended");
  ExpectHeroAndSoundBack(kit);
  EXPECT_EQ(levels->saveSlots[0].seenCutscenes, std::vector<std::string>{"someothercutscene"});
  EXPECT_EQ(levels->saveSlots[1].seenCutscenes, std::vector<std::string>{"marketintrocutscene"});
}

// The zone goes while the crier is mid-line: the kit loads another, or the hero walks
// out through the market's exit. Nothing of the cutscene may outlive it (the address
// sanitizer build runs this), and the courtyard has its own camera, music and sound. The
// market street is loaded afresh each time, after its fly-through the first.
TEST_F(KitCutscene, UnloadingTheZoneMidCutsceneGivesEverythingBack) {
  enum class Leave { kLoadAnotherZone, kWalkOut };
  struct LeaveCase {
    const char* name;
    Leave leave;
  };
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  for (const LeaveCase& leave : {LeaveCase{"the kit loads the courtyard", Leave::kLoadAnotherZone},
                                 LeaveCase{"the hero walks out", Leave::kWalkOut}}) {
    SCOPED_TRACE(leave.name);
    ASSERT_TRUE(EnterMarket(kit));
    ASSERT_TRUE(WalkIntoCrier(kit));
    ASSERT_NE(Running(kit), nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return !kit.Ui().subtitles.empty(); }, 60));
    if (leave.leave == Leave::kLoadAnotherZone) {
      ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
    } else {
      ASSERT_TRUE(WalkThroughExit(kit, kExitToCourtyard, Vector3{-1.5f, 0.0f, 5.0f}, "courtyard"));
    }
    EXPECT_EQ(kit.CurrentZone(), "courtyard");
    ASSERT_TRUE(StepUntilHeroCamera(kit));
    // The next zone's hero is a new one: what the old one was told does not carry over.
    ExpectEverythingGivenBack(kit, "", "unloaded");
    // It did not end: not seen.
    EXPECT_FALSE(CurrentSlot(kit)->HasSeenCutscene(kCutsceneClass));
  }
}

// The press that skips a cutscene is spent on the skip: the real hero, whose control comes
// back in that frame, stays on the ground; his next press is a jump. Space is his jump key
// as well as a skip.
TEST(KitCutsceneSkip, ThePressThatSkipsIsSpentAndTheNextOneJumps) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_NE(CurrentSlot(kit), nullptr);
  CurrentSlot(kit)->MarkCutsceneSeen(kCutsceneClass);
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn());

  for (const PressCase& how : {PressCase{"A", Press::kPadA}, PressCase{"Space", Press::kSpace}}) {
    SCOPED_TRACE(how.name);
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("Taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->controlEnabled; }, 120));
    const float feet = hero->GetWorldPosition().y;
    ASSERT_NE(ScriptManager::Instance().CreateScript(kCutsceneClass, nullptr), nullptr);
    ASSERT_NE(Running(kit), nullptr);
    ASSERT_TRUE(Running(kit)->skippable);
    ASSERT_TRUE(kit.Step(20));
    ASSERT_FALSE(hero->controlEnabled);

    ASSERT_TRUE(PressOnce(kit, how.press));
    EXPECT_EQ(Running(kit), nullptr);
    EXPECT_TRUE(hero->controlEnabled);
    float highest = hero->GetWorldPosition().y;
    for (int frame = 0; frame < 30; ++frame) {
      ASSERT_TRUE(kit.Step(1));
      highest = std::max(highest, hero->GetWorldPosition().y);
    }
    EXPECT_TRUE(hero->onGround);
    EXPECT_LT(highest, feet + 0.01f) << "he jumped on the skip";

    ASSERT_TRUE(PressOnce(kit, how.press));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->GetWorldPosition().y > feet + 0.5f; }, 30)) << "no jump";
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround; }, 240));
  }
}

// What the save folder holds, read back as the front end and a continued game read it.
struct SavedGame {
  SaveSlot slot;
  SaveDiary diary;
};

::testing::AssertionResult ReadOnlySave(GameKit& kit, SavedGame& saved) {
  LevelManager* levels = kit.Levels();
  levels->LoadSaveSlots();
  if (levels->saveSlots.size() != 1 || levels->currentSlot != 0) {
    return ::testing::AssertionFailure() << levels->saveSlots.size() << " saves, current " << levels->currentSlot;
  }
  saved.slot = levels->saveSlots[0];
  std::string folder;
  if (!saved.diary.OpenFromSave(saved.slot.folderName, folder)) {
    return ::testing::AssertionFailure() << "the save's diary did not open in " << folder;
  }
  return ::testing::AssertionSuccess();
}

std::string SavedText(const SavedGame& saved, const std::string& entry, const std::string& section,
                      const std::string& key) {
  TextData data;
  if (!saved.diary.ReadTextData(entry, data)) return "<no " + entry + ">";
  const TextData* found = section.empty() ? &data : data.FindSection(section, true);
  return found != nullptr ? found->GetString(key, "<none>") : "<no " + section + ">";
}

float Distance(const Vector3& a, const Vector3& b) {
  const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// From the market street through its exit into the courtyard: the exit loads the next
// zone, brings the hero to its arrival, and saves the zone he left, his values and where the
// game now is.
TEST(KitAreaExit, AnExitLoadsTheNextZoneAndSavesTheZoneLeft) {
  FileTestFolder folder;
  KitOptions options;
  options.folder = folder.Path();
  options.standInHero = true;
  options.standInUi = true;
  GameKit kit;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_TRUE(kit.Step(10));
  kit.Hero().GetFields().beads = 17;
  const int savesBefore = kit.Ui().savesEnded;

  // The crier's cutscene plays once, then out through the market's exit.
  ASSERT_TRUE(WalkIntoCrier(kit));
  ASSERT_NE(Running(kit), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return Running(kit) == nullptr; }, kCutsceneFrameLimit));
  ASSERT_TRUE(WalkThroughExit(kit, kExitToCourtyard, Vector3{-1.5f, 0.0f, 5.0f}, "courtyard"));
  ASSERT_TRUE(StepUntilHeroCamera(kit));
  EXPECT_EQ(kit.Ui().savesEnded, savesBefore + 1);
  ASSERT_FALSE(kit.Ui().loadScreens.empty());
  EXPECT_TRUE(kit.Ui().loadScreens.back().saving);
  ASSERT_NE(kit.Hero().GetHeroNode(), nullptr);
  EXPECT_LT(Distance(kit.Hero().GetHeroNode()->GetWorldPosition(), kCourtyardFromMarket), 0.5f);
  {
    SavedGame saved;
    ASSERT_TRUE(ReadOnlySave(kit, saved));
    EXPECT_EQ(saved.slot.level, "game:\\levels\\frenchQuarter");
    EXPECT_EQ(saved.slot.area, "courtyard");
    // This exit finishes no chapter; the seen cutscene and the triggered region are saved.
    EXPECT_TRUE(saved.slot.chaptersFinished.empty());
    EXPECT_EQ(SavedText(saved, "saveData.tdf", "taddo", "Beads"), "17");
    EXPECT_TRUE(saved.slot.HasSeenCutscene(kCutsceneClass));
    EXPECT_EQ(SavedText(saved, "taddo_market_marketstreet.tdf", "Regions/marketIntro", "triggered"), "1");
  }

  // Into the market street once more: the saved zone remembers the cutscene ran.
  ASSERT_TRUE(EnterMarket(kit));
  ASSERT_TRUE(WalkIntoCrier(kit));
  ASSERT_TRUE(kit.Step(5));
  EXPECT_EQ(Running(kit), nullptr);
}

}  // namespace
