// "Continue" on the title menu, pressed on a pad, with save folders that are damaged or
// crafted: the game resumes the latest save of the data's own levels, and a save it cannot
// trust is refused as corrupt, without waiting on a pipe and without a huge read.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/LevelManager.h"
#include "core/SaveDiary.h"
#include "foundation/SaveArchive.h"
#include "foundation/Strings.h"
#include "foundation/Xdf.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "platform/FifoWatch.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "render/device/LoadScreen.h"
#include "ui/FrontEndMenu.h"
#include "ui/TaddoLoadScreen.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

constexpr int kContinueMenuFrames = 900;
constexpr const char* kCourtyard = "level = game:\\levels\\frenchQuarter;\narea = courtyard;\ngametime = 30;\n";
constexpr const char* kMarketStreet =
    "level = game:\\levels\\taddo_market;\narea = marketstreet;\ngametime = 60;\n";

class KitSaveContinueTest : public ::testing::Test {
 protected:
  void SetUp() override { FirstTitle() = true; }
  void TearDown() override { kit.Shutdown(); }

  // A save folder in the save root the game will start with; `time` is its folder's
  // last write in seconds. An empty diary leaves the zone as the data has it.
  std::string PutSave(const std::string& name, const std::string& progress, int64_t time) {
    const std::string path = folder_ / ("saves/" + name);
    folder_.Write("saves/" + name + "/progress.tdf", MakeXdfEnvelope(progress));
    EXPECT_TRUE(SaveArchive().Save(path + "/save.diary"));
    SetTime(path, time);
    return path;
  }
  static void SetTime(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  bool PressButton(int number) {
    platform::GamePadState state;
    state.buttons = static_cast<uint16_t>(1u << number);
    kit.Pad(0, state);
    if (!kit.Step(1)) return false;
    kit.Pad(0, platform::GamePadState{});
    return kit.Step(1);
  }
  bool ReachMenu(int32_t state) {
    return kit.StepUntil([state] { return CurrentMenuState() == state && !MenuCameraMoving(); },
                         kContinueMenuFrames);
  }

  // The title, start, and A on "continue", as a player does.
  void PressContinue() {
    KitOptions options;
    options.folder = folder_.Path();
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(ReachMenu(ZumboShopLevelMain::kWaitForStart));
    ASSERT_TRUE(PressButton(PadButtonNumber::Start));
    ASSERT_TRUE(ReachMenu(ZumboShopLevelMain::kContinue));
    ASSERT_TRUE(PressButton(PadButtonNumber::A));
  }

  // The zone the continue led to, once loaded; the shop's when it led nowhere.
  std::string ZoneAfterContinue() {
    kit.StepUntil([this] { return kit.CurrentZone() != "zumboshop"; }, 300);
    if (kit.CurrentZone() != "zumboshop" && !kit.StepUntilLoaded()) return "<not loaded>";
    return kit.CurrentZone();
  }

  // Refused as a corrupt save: the shop stays, with the player told.
  void ExpectRefused() {
    EXPECT_EQ(ZoneAfterContinue(), "zumboshop");
    const ZumboShopLevelMain* shop = ShopMain();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->pendingError, ZumboShopLevelMain::kCorruptSaveError);
  }
  static const ZumboShopLevelMain* ShopMain() {
    const LevelManager* levels = LevelManager::Get();
    if (levels == nullptr || levels->currentLevel == nullptr) return nullptr;
    return dynamic_cast<const ZumboShopLevelMain*>(levels->currentLevel->levelScript);
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  FanBoatMain* Boat() const { return FirstScriptOf<FanBoatMain>(kit, "fanboat"); }
  bool Control() {
    return kit.StepUntil([this] { return Hero() != nullptr && Hero()->controlEnabled; }, 60 * 30);
  }

  // Steers the boat through the points, then on toward the last until `done` holds.
  bool Drive(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kit_autopilot::DriveFanBoat(kit, points, done, limit);
  }

  // From the hub: onto dock B's pad and aboard, west by water to earth-wood-and-water, out
  // at its dock B, the sausage door's two gators fought until they lie still, and through
  // the opened door on foot into the works.
  void PlayToTheSausageWorks() {
    const uint16_t use = 1u << TaddoMain::kPadAttack;
    const Vector3 pad = kit.FindCritter("fanBoatDockB")->GetWorldPosition();
    ASSERT_TRUE(Control());
    ASSERT_TRUE(kit_autopilot::Walk(kit, {{6.8f, 0.0f, 0.6f}, pad},
                                    [&] { return Hero()->onGround && Hero()->fields.activatorTarget == "fanboat"; }, 1200));
    ASSERT_TRUE(kit.Step(5));
    ASSERT_TRUE(PressButton(TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return Boat() != nullptr && Boat()->state == FanBoatMain::kStateIdle; }, 600));
    ASSERT_TRUE(Drive({{3.0f, -0.05f, 6.8f}, {0.5f, -0.05f, 6.8f}, {-2.8f, -0.05f, 6.8f}},
                      [&] { return ToLower(kit.CurrentZone()) == "earthwoodandwater"; }, 2400));
    ASSERT_TRUE(kit.StepUntil([&] { return Boat() != nullptr && Boat()->state == FanBoatMain::kStateIdle; }, 1200));
    ASSERT_TRUE(kit.StepUntilLoaded());
    // Into the region before its dock B until the prompt shows, the use button.
    const Vector3 front = Boat()->GetDockExitPosition("dockB") + Vector3(0.0f, 0.0f, 0.55f);
    ASSERT_TRUE(Drive({front + Vector3(0.0f, 0.0f, 1.0f), front},
                      [&] {
                        const Vector3 at = kit.FindCritter("fanboat")->GetWorldPosition();
                        return std::fabs(at.x - front.x) < 0.5f && std::fabs(at.z - front.z) < 0.6f &&
                               !kit.OnScreenText().empty();
                      },
                      1800));
    ASSERT_TRUE(PressButton(TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->GetScriptStack().size() == 1 && Hero()->controlEnabled; }, 900));
    // The nearer gator each time, struck whenever in reach.
    const auto guard = [&]() -> Critter* {
      Critter* target = nullptr;
      for (const char* name : {"sausageGator1", "sausageGator2"}) {
        Critter* gator = kit.FindCritter(name);
        if (gator == nullptr || !gator->IsAlive() || gator->health <= 0) continue;
        const Vector3 h = Hero()->GetWorldPosition();
        const auto away = [&](Critter* c) {
          return std::hypot(c->GetWorldPosition().x - h.x, c->GetWorldPosition().z - h.z);
        };
        if (target == nullptr || away(gator) < away(target)) target = gator;
      }
      return target;
    };
    int frame = 0;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          Critter* target = guard();
          if (target == nullptr) return true;
          if (Hero() == nullptr || !Hero()->controlEnabled) {
            kit.Pad(0, platform::GamePadState{});
            return false;
          }
          const Vector3 d = target->GetWorldPosition() - Hero()->GetWorldPosition();
          platform::GamePadState state = kit_autopilot::StickToward(kit, d.x, d.z);
          if (std::hypot(d.x, d.z) < 0.2f && (++frame % 12) < 2) state.buttons = use;
          kit.Pad(0, state);
          return false;
        },
        60 * 300))
        << "the sausage door's gators still stand";
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(Control());
    ASSERT_TRUE(kit_autopilot::Walk(kit, {{11.4f, 0.0f, 2.0f}, {13.8f, 0.0f, 2.0f}},
                                    [&] { return ToLower(kit.CurrentZone()) == "sausageworks"; }, 60 * 60));
    ASSERT_TRUE(kit.StepUntilHeroArrived());
    ASSERT_TRUE(kit.StepUntilLoaded());
  }

  FileTestFolder folder_;
  GameKit kit;
};

// A save whose progress names a level by a path of its own (here the very folder of the
// data's level, reached from outside the "game:" root) is damage: continue resumes the
// latest save that leads into the data's levels.
TEST_F(KitSaveContinueTest, ContinueNeverFollowsASaveOutOfTheDataLevels) {
  PutSave("courtyard_older", kCourtyard, 1000);
  const std::string outside = (GeneratedDataRoot() / "levels" / "frenchQuarter").string();
  PutSave("marketstreet_crafted", "level = " + outside + ";\narea = marketstreet;\ngametime = 90;\n", 2000);
  PressContinue();
  EXPECT_EQ(ZoneAfterContinue(), "courtyard");
  EXPECT_EQ(kit.CurrentLevel(), "game:\\levels\\frenchQuarter");
}

// Two saves of one game in folders of the same time: continue resumes the later one, as
// each save numbers itself, whatever the folders' names.
TEST_F(KitSaveContinueTest, ContinueResumesTheLaterOfTwoSavesOfTheSameTime) {
  const std::string game = "gameid = 0123456789abcdef;\n";
  PutSave("courtyard_first", kCourtyard + game + "savenumber = 1;\n", 1000);
  const std::string later = PutSave("marketstreet_second", kMarketStreet + game + "savenumber = 2;\n", 1000);
  // Its removal of the first was cut short.
  folder_.Write("saves/marketstreet_second/supersedes.txt", "courtyard_first\n");
  SetTime(later, 1000);
  PressContinue();
  EXPECT_EQ(ZoneAfterContinue(), "marketstreet");
  EXPECT_EQ(folder_.Names("saves"), std::set<std::string>{"marketstreet_second"});
}

// Saves from before games were told apart, and a first save of another game dropped in
// beside them whose note names the older game's newer save: the note proves nothing of it,
// so the start keeps it and continue resumes it, the latest. Nor does a later save of
// another game take an older save by its note.
TEST_F(KitSaveContinueTest, ANoteDroppedInBesideSavesWithoutAGameTakesNoneOfThem) {
  PutSave("courtyard_older", kCourtyard, 1000);
  PutSave("marketstreet_newer", kMarketStreet, 1500);
  const std::string dropped =
      PutSave("courtyard_dropped", std::string(kCourtyard) + "gameid = 0123456789abcdef;\nsavenumber = 1;\n", 1200);
  folder_.Write("saves/courtyard_dropped/supersedes.txt", "marketstreet_newer\n");
  SetTime(dropped, 1200);
  const std::string third =
      PutSave("courtyard_third", std::string(kCourtyard) + "gameid = fedcba9876543210;\nsavenumber = 3;\n", 1100);
  folder_.Write("saves/courtyard_third/supersedes.txt", "courtyard_older\n");
  SetTime(third, 1100);
  PressContinue();
  EXPECT_EQ(ZoneAfterContinue(), "marketstreet");
  EXPECT_EQ(folder_.Names("saves"), (std::set<std::string>{"courtyard_older", "marketstreet_newer",
                                                            "courtyard_dropped", "courtyard_third"}));
}

// A save the game cannot write, met at a zone's exit: one line says so, the saving screen
// claims no save, and play goes on in the next zone; the save before it stays.
TEST_F(KitSaveContinueTest, AnExitsSaveThatCannotBeWrittenIsSaidAndTheScreenClaimsNoSave) {
  KitOptions options;
  options.folder = folder_.Path();
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  // Loaded by hand: the street's north door into the bakery is an exit that saves.
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "mainstreet")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  const std::set<std::string> saves = folder_.Names("saves");
  ASSERT_EQ(saves.size(), 1u);
  // From here the save folder is a plain file.
  const std::string blocked = folder_.Write("blocked", "a file");
  SaveDiary::SetSaveRootOverride(blocked);

  Critter* hero = kit.FindCritter("taddo");
  ASSERT_NE(hero, nullptr);
  testing::internal::CaptureStderr();
  const bool walked = kitcarnival::WalkThrough(kit, *hero, {Vector3(5.5f, 0.0f, 6.5f), Vector3(5.5f, 0.0f, 10.5f)},
                                               1800, [&] { return kit.CurrentZone() == "bakery"; });
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(walked) << kit.Error();
  const std::string line = "taddo: the game could not be saved to " + blocked + "/";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
  auto* screen = dynamic_cast<TaddoLoadScreen*>(GetFadingLoadScreen());
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->IsSaveIndicatorShown());
  ASSERT_TRUE(kit.Step(60));
  EXPECT_EQ(kit.CurrentZone(), "bakery");
  EXPECT_EQ(folder_.Names("saves"), saves);
  EXPECT_EQ(folder_.Read("blocked"), "a file");
}

// A named pipe in place of a save's files: the start lists the saves without waiting on
// one, and continue refuses the save whose diary is one.
TEST_F(KitSaveContinueTest, APipeInASaveNeverHoldsTheGame) {
  PutSave("courtyard_good", kCourtyard, 1000);
  PutSave("piped_progress", kCourtyard, 3000);
  std::filesystem::remove(folder_ / "saves/piped_progress/progress.tdf");
  FifoWatch progress(folder_ / "saves/piped_progress/progress.tdf");
  PutSave("piped_diary", kMarketStreet, 2000);
  std::filesystem::remove(folder_ / "saves/piped_diary/save.diary");
  FifoWatch diary(folder_ / "saves/piped_diary/save.diary");
  SetTime(folder_ / "saves/piped_progress", 3000);
  SetTime(folder_ / "saves/piped_diary", 2000);
  ASSERT_TRUE(progress.Made() && diary.Made());

  PressContinue();
  ExpectRefused();
  progress.Stop();
  diary.Stop();
  EXPECT_EQ(progress.Released(), 0) << "the save list waited on a pipe";
  EXPECT_EQ(diary.Released(), 0) << "continue waited on a pipe";
}

// A small diary whose entry inflates far beyond any save of the game is refused as damage
// when the player continues it, before anything of it is inflated.
TEST_F(KitSaveContinueTest, ContinueRefusesASaveThatInflatesBeyondAnySave) {
  // 16 MB of text in a file of some kilobytes.
  std::string text = "[taddo]\n{\n\tpad = " + std::string(16u << 20, 'x') + ";\n}\n";
  std::vector<uint8_t> packed(compressBound(uLong(text.size() + 1)));
  uLongf packedSize = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.c_str()), uLong(text.size() + 1)),
            Z_OK);
  packed.resize(packedSize);
  // The archive's bytes, written by hand: the game itself never stores such an entry.
  std::string diary = std::string("DEAR") + std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12);
  std::string record(64, '\0');
  record.replace(0, 12, "savedata.tdf");
  const auto put = [&record](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + size_t(i)] = static_cast<char>(value >> (8 * i));
  };
  put(48, uint32_t(packed.size()));
  put(52, uint32_t(text.size() + 1));
  put(56, 16 + 64);
  diary += record;
  diary.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  ASSERT_LT(diary.size(), 64u * 1024);

  PutSave("courtyard_older", kCourtyard, 1000);
  const std::string crafted = PutSave("marketstreet_crafted", kMarketStreet, 2000);
  folder_.Write("saves/marketstreet_crafted/save.diary", diary);
  SetTime(crafted, 2000);
  PressContinue();
  ExpectRefused();
}

// The bound on a save's entries leaves a wide margin over what the game saves: a new game
// played from the hub into the bayou's largest zone (by boat to earth-wood-and-water, the
// sausage door's gators fought, through it on foot), played a while and saved, then
// continued.
TEST_F(KitSaveContinueTest, TheGamesOwnSavesStayFarWithinTheBound) {
  KitOptions options;
  options.folder = folder_.Path();
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  // The bayou's first zone.
  ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  PlayToTheSausageWorks();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.Step(120));
  kit.Save();

  const std::set<std::string> saves = folder_.Names("saves");
  ASSERT_EQ(saves.size(), 1u);
  const std::string bytes = folder_.Read("saves/" + *saves.begin() + "/save.diary");
  ASSERT_GE(bytes.size(), 16u);
  const auto u32 = [&bytes](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
  };
  uint32_t largest = 0;
  std::string largestName;
  for (uint32_t i = 0; i < u32(8) && 16 + 64 * (size_t(i) + 1) <= bytes.size(); ++i) {
    const size_t record = 16 + 64 * size_t(i);
    if (u32(record + 52) > largest) {
      largest = u32(record + 52);
      largestName = bytes.substr(record, 48).c_str();
    }
  }
  EXPECT_GT(largest, 0u);
  EXPECT_LT(largest, SaveArchive::kMaxUncompressedSize / 64) << largestName;
  EXPECT_LT(bytes.size(), SaveArchive::kMaxFileSize / 64);

  ASSERT_TRUE(kit.ReturnToShop());
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  EXPECT_EQ(kit.CurrentZone(), "sausageworks");
}

}  // namespace
