// The zombie guidance counselor played as a player meets it: its chapter is started by hand
// (the zone alone; the way in is played in KitCryptCityPlayThrough), and from then on the
// real hero is moved by the pad (an autopilot reads where he is and steers the stick) and once
// by the keyboard. He carries the floating light from crypt to crypt until three zombies are
// home, or lets the imps have it until three are lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/FontManager.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/cryptcity/CryptCityLevelMain.h"
#include "levels/cryptcity/zombieguidancecounselor/CryptImpMain.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieGuidanceCounselorRegionMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoMain.h"
#include "render/assets/BitmapFont.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/RegionTrigger.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kZgcSeed = 66;

class KitCryptCityZgc : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kZgcSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kZgcSeed);
    // started by hand: the zone alone; the way in is played in KitCryptCityPlayThrough
    kit.Levels()->StartChapter("game:\\levels\\cryptcity", "zombieguidancecounselor", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    Arrive();
  }

  void TearDown() override { kit.Shutdown(); }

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
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  static std::vector<Critter*> Named(const char* prefix) {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, prefix, 0);
    return found;
  }

  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }

  Vector3 At(const char* name) const {
    Critter* critter = kit.FindCritter(name);
    return critter != nullptr ? critter->GetWorldPosition() : Vector3(0.0f, -100.0f, 0.0f);
  }

  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    return kitcarnival::Creep(kit, *hero, point, done, limit, [&] { Listen(); });
  }

  bool Carrying(const char* name) const {
    const Critter* carried = hero->carriedObject.Get();
    return carried != nullptr && ToLower(carried->GetName()) == ToLower(name);
  }

  bool InReach(const char* name) const {
    const auto* main = dynamic_cast<const TaddoMain*>(hero->GetScript());
    const CarriedObject* target = main != nullptr ? main->FindPickupTarget() : nullptr;
    return target != nullptr && ToLower(target->GetName()) == ToLower(name);
  }

  bool PickUpLight() {
    if (!Creep(At("gbcml"), [&] { return InReach("gbcml"); }, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60)) return false;
    for (int tries = 0; tries < 5 && !Carrying("gbcml"); ++tries) {
      Press(1u << TaddoMain::kPadPickup);
      kit.StepUntil([&] { return Carrying("gbcml") && hero->handsFree; }, 90);
    }
    return Carrying("gbcml") && kit.StepUntil([&] { return hero->handsFree; }, 120);
  }

  // Onto the pad and the use button: the light is set down at its crypt.
  bool SetDownAt(const char* pad, std::vector<Vector3> way = {}) {
    const auto onPad = [&] {
      return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!';
    };
    if (!way.empty() && !kitcarnival::WalkThrough(kit, *hero, way, 60 * 30)) return false;
    if (!Creep(At(pad), onPad, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60)) return false;
    Press(1u << TaddoMain::kPadAttack);
    return !Carrying("gbcml");
  }

  // What plays this frame, by name, into `heard`.
  void Listen() {
    for (const KitSound& sound : kit.PlayingSounds()) heard.insert(ToLower(StripExtension(GetFileName(sound.name))));
  }
  bool Heard(const char* name) const { return heard.count(name) > 0; }

  GbcmlMain* Light() const { return FindLightScript(); }
  int32_t Saved() const { return AskLightCount(nullptr, zgc::kLightGetSaved); }
  int32_t Lost() const { return AskLightCount(nullptr, zgc::kLightGetLost); }

  ZombieCryptMain* Crypt(const char* name) const { return ScriptOf<ZombieCryptMain>(kit, name); }

  GameKit kit;
  Taddo* hero = nullptr;
  std::set<std::string> heard;
};

TEST_F(KitCryptCityZgc, TheZoneStartsWithOneLevelScriptAWiderViewAndTheCounters) {
  // One level script, saving only its hint line at 0.
  ASSERT_NE(kit.Levels()->currentLevel, nullptr);
  auto* level = dynamic_cast<CryptCityLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  int levelScripts = 0;
  for (const std::string& name : kit.ScriptStack(*TorvaEngine::Instance()->GetSceneManager()->GetRoot())) {
    levelScripts += name == "cryptcitylevelmain";
  }
  EXPECT_EQ(levelScripts, 1);
  EXPECT_EQ(level->SaveVariables(), "\t\tprogresshintlevel=0;\n");

  // The zone widens the hero camera's view.
  auto* camera = dynamic_cast<TaddoCam*>(kit.FindCamera("taddocam"));
  ASSERT_NE(camera, nullptr);
  RegionTrigger* zoneNode = TorvaEngine::Instance()->GetRegionManager()->FindRegion("zombieguidancecounselor");
  ASSERT_NE(zoneNode, nullptr);
  auto* zone = dynamic_cast<ZombieGuidanceCounselorRegionMain*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_FLOAT_EQ(camera->fieldOfView, zone->savedFieldOfView * 1.05f);

  // The start: pads shown, crypts open, the reward hidden, the counters made.
  for (Critter* pad : Named("activator_gbcml")) EXPECT_FALSE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(Named("activator_gbcml").size(), 5u);
  for (const char* crypt : zgc::kCrypts) {
    ASSERT_NE(Crypt(crypt), nullptr) << crypt;
    EXPECT_FALSE(Crypt(crypt)->IsClosed()) << crypt;
  }
  EXPECT_TRUE(kit.FindCritter("rewardzgc")->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_NE(Light(), nullptr);
  auto* counters = dynamic_cast<ZombieGuidanceCounselorHud*>(Light()->GetHud());
  ASSERT_NE(counters, nullptr);
  ASSERT_NE(counters->font, nullptr);
  ASSERT_TRUE(kit.Step(2));
  // Drawn at scale 2, the font is left at 1 for its other users: what it measures now is
  // what it measures at 1, and not what it measures at 2.
  float width = 0.0f;
  float height = 0.0f;
  counters->font->MeasureTextNarrow("0", &width, &height, true);
  counters->font->SetScale(2.0f, 2.0f);
  float doubled = 0.0f;
  counters->font->MeasureTextNarrow("0", &doubled, &height, true);
  counters->font->SetScale(1.0f, 1.0f);
  float plain = 0.0f;
  counters->font->MeasureTextNarrow("0", &plain, &height, true);
  EXPECT_GT(doubled, plain);
  EXPECT_FLOAT_EQ(width, plain);

  // Walked a little by the keyboard: the keys move him as the stick does.
  const Vector3 from = hero->GetWorldPosition();
  const int forward = GetGameOptions().keyForward;
  kit.Key(forward, true);
  ASSERT_TRUE(kit.Step(60));
  kit.Key(forward, false);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 120));
  EXPECT_GT(std::hypot(hero->GetWorldPosition().x - from.x, hero->GetWorldPosition().z - from.z), 0.2f) << Where();
}

TEST_F(KitCryptCityZgc, ThreeZombiesHerdedHomeWinTheZone) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_TRUE(PickUpLight()) << Where();
  EXPECT_EQ(kit.ScriptStack(*hero).back(), "taddocarrylight");

  struct Stop {
    const char* pad;
    const char* zombie;
    std::vector<Vector3> way;
  };
  const Stop stops[] = {
      {"activator_gbcmlhula", "zombiehulagirl", {Vector3(0.0f, 0.0f, 6.8f)}},
      {"activator_gbcmlfootball", "zombiefootball", {Vector3(3.0f, 0.0f, 6.0f), Vector3(6.8f, 0.0f, 4.0f)}},
      {"activator_gbcmlbelle", "zombiebelle", {Vector3(6.5f, 0.0f, 1.0f), Vector3(6.8f, 0.0f, -3.0f)}},
  };
  int32_t saved = 0;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.pad);
    ASSERT_TRUE(SetDownAt(stop.pad, stop.way)) << Where();
    ++saved;
    // Its zombie walks to the crypt and hops in while the crypt's camera watches.
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName().rfind("camera_absorb", 0) == 0; }, 60 * 10)) << Where();
    if (saved == 3) break;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          Listen();
          return Saved() == saved && hero->controlEnabled;
        },
        60 * 10))
        << Where();
    const Critter* zombie = kit.FindCritter(stop.zombie);
    ASSERT_NE(zombie, nullptr);
    EXPECT_TRUE(zombie->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_TRUE(kit.FindCritter(stop.pad)->TestFlags(TorvaSceneNode::kFlagHidden));
    ASSERT_TRUE(PickUpLight()) << Where();
  }
  // The third hop ends in the win.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("gbcml") == nullptr; }, 60 * 10)) << Where();
  ASSERT_TRUE(kit.Step(2));
  EXPECT_TRUE(Named("zombie").empty());
  EXPECT_TRUE(Named("zgcimp").empty());
  EXPECT_EQ(kit.FindNode("zgchud"), nullptr);
  for (const char* crypt : zgc::kCrypts) EXPECT_TRUE(Crypt(crypt)->IsClosed()) << crypt;
  EXPECT_FALSE(kit.FindCritter("rewardzgc")->TestFlags(TorvaSceneNode::kFlagHidden));
  const auto* door = dynamic_cast<BasicDoorMain*>(kit.FindCritter("doorExitZGC")->GetScript());
  ASSERT_NE(door, nullptr);
  EXPECT_NE(door->state, BasicDoorMain::kStateClosed);
  const std::vector<std::string> text = kit.OnScreenText();
  EXPECT_NE(std::find(text.begin(), text.end(), "Every zombie is home. Well counselled!"), text.end());
  EXPECT_EQ(achievements->AmountsOf(35), (std::vector<int32_t>{1}));
  EXPECT_EQ(achievements->AmountsOf(9), (std::vector<int32_t>{3}));
  const Vector3 celebrate = kit.FindLocator("locator_taddoCelebrate")->location;
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - celebrate.x, hero->GetWorldPosition().z - celebrate.z), 0.3f)
      << Where();
  EXPECT_EQ(kit.ScriptStack(*hero).back(), "taddocelebrate");

}

TEST_F(KitCryptCityZgc, LightLeftToTheImpsLosesThreeZombiesAndTheRespawnResetsThePuzzle) {
  ASSERT_TRUE(PickUpLight()) << Where();
  // Towards the imps' corner, and down with it in the open.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(-1.0f, 0.0f, -4.0f), Vector3(-3.0f, 0.0f, -10.0f)}, 60 * 30)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
  Press(1u << TaddoMain::kPadPickup);
  ASSERT_TRUE(kit.StepUntil([&] { return !Carrying("gbcml"); }, 120)) << Where();
  // Away from it, listening: the imps may have it before he is there.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 1.0f)}, 60 * 30, [&] {
    Listen();
    const Vector3 at = hero->GetWorldPosition();
    return std::hypot(at.x, at.z - 1.0f) < 0.15f;
  })) << Where();

  // An imp snatches it into the imp crypt; the zombies walk in one after another.
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Listen();
        return Light() != nullptr && Light()->GetPlace() == kit.FindCritter("cryptimp");
      },
      60 * 40))
      << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Listen();
        return Lost() >= 1;
      },
      60 * 40))
      << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        Listen();
        return kit.ScriptStack(*hero).back() == "taddodeath";
      },
      60 * 150))
      << Where() << " lost " << Lost();
  EXPECT_EQ(Lost(), 3);
  // Each lost zombie told by the voice line, the zombies heard moaning as they went.
  for (const char* sound : {"zumbo_cc_zgc_03", "cczg_zlost"}) EXPECT_TRUE(Heard(sound)) << sound;
  // The light heard going into the imp crypt and coming out again; the imps heard idling and
  // fighting him.
  for (const char* sound : {"gbcmldisappear", "gbcmlappear", "impidle", "impattackslash"}) {
    EXPECT_TRUE(Heard(sound)) << sound;
  }

  // The respawn starts the puzzle again: every zombie home and shown, the counts at 0.
  ASSERT_TRUE(kit.StepUntil([&] { return Lost() == 0 && hero->controlEnabled; }, 60 * 20)) << Where();
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(Saved(), 0);
  EXPECT_EQ(Named("zombie").size(), 5u);
  for (Critter* zombie : Named("zombie")) {
    EXPECT_FALSE(zombie->TestFlags(TorvaSceneNode::kFlagHidden)) << zombie->GetName();
    const auto* script = dynamic_cast<ZombieMain*>(zombie->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_LT(script->state, ZombieMain::kStateHeadHome) << zombie->GetName();
  }
  for (const char* crypt : zgc::kCrypts) EXPECT_FALSE(Crypt(crypt)->IsClosed()) << crypt;
  for (Critter* pad : Named("activator_gbcml")) EXPECT_FALSE(pad->TestFlags(TorvaSceneNode::kFlagHidden));
}

}  // namespace
