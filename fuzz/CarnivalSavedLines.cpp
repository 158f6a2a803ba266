// The saved lines of the carnival's scripts: bytes as a saved block, loaded into each
// class's script on a node of its kind, saved, loaded into a fresh one and saved again;
// the two saves must be the same lines.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "SavedLinesSupport.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"

namespace {

// One class a line.
constexpr fuzz::SavedClass kCarnivalClasses[] = {
    {"CarnivalLevelMain", "-"},
    {"GeneratorMain", ""},
    {"LandORidesRegionMain", "-"},
    {"FerrisWheelMain", ""},
    {"DoorServiceMain", ""},
    {"HouseOMirrorsRegionMain", "-"},
    {"BattleDoorsMain", ""},
    {"EvilTaddoMirrorMain", ""},
    {"Switch_GeneratorMain", ""},
    {"MirrorMonsterRegionMain", "-"},
    {"EvilTaddoMain", ""},
    {"FrogHOMMain", ""},
    {"ImpHOMMain", ""},
    {"CrabHOMMain", ""},
    {"CrabJrHOMMain", ""},
    {"MirrorMonsterAMain", "FireBug"},
    {"CircusCannonMain", "CircusCannon"},
    {"TrickLiftMain", ""},
    {"FinalBridgeMain", ""},
    {"BumperBlockMain", ""},
    {"BumperSwitchMain", ""},
    {"BumpercarBumpoffRegionMain", "-"},
    {"DoorExitBumpoffMain", ""},
    {"AreaLoad_insideVexmobotRegionMain", "-"},
    {"VexmoBotHeadMain", ""},
    {"VexmoBotLegsMain", ""},
    {"VexmoBotMidriffMain", ""},
    {"ControlRoomMain", ""},
    {"MidwayRegionMain", "-"},
    {"BowlingBallMain", "BowlingBall"},
    {"HiStrkerWeightMain", "HiStrkerWeight"},
    {"DoorPulleyBucketMain", ""},
    {"HiStrikerMain", ""},
    {"GlassShopBrokenMain", ""},
    {"BreakableWindowMain", ""},
    {"FortuneCoinMain", "FortuneCoin"},
    {"FortuneTellerMain", ""},
    {"FortuneTellerDoorMain", ""},
};

// The midway's gator trap, trailer frogs and wheel of mystery.
constexpr fuzz::SavedClass kMidwayGameClasses[] = {
    {"BubbaTrapRegionMain", "-"},
    {"TrapBubbaGatorMain", ""},
    {"CageBubbaMain", ""},
    {"BubbaGatorDoorsMain", ""},
    {"FiveLeggedChairMain", ""},
    {"TrailerFrogsMain", ""},
    {"TrailerFrogMain", ""},
    {"Switch_TrailerFrogsMain", ""},
    {"SwitchCarnivalMain", ""},
    {"WheelOfMysteryMain", ""},
    {"switch_wheelOfMysteryMain", ""},
    {"WheelOfMysteryDoorsMain", ""},
    {"FrogOfMysteryMain", ""},
    {"ExtraLifeOfMysteryMain", ""},
};

// The scare house's hat, needles, monsters and spawn locators.
constexpr fuzz::SavedClass kScareHouseClasses[] = {
    {"NeedleHatMain", "NeedleHat"},
    {"SewingBulletMain", ""},
    {"ScareHouseMonsterMain", ""},
    {"MonsterSpawnLocatorMain", "-"},
};

// Whatever the Locators section gives a spawn locator, its bursts come at a finite
// positive interval and hold a bounded number of monsters.
void CheckSpawnerBounded(const uint8_t* bytes, size_t size) {
  const std::unique_ptr<TextData> block =
      TextData::CreateFromText(std::string_view(reinterpret_cast<const char*>(bytes), size), "locator_monsterSpawn");
  if (block == nullptr) return;
  auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  auto* spawner =
      dynamic_cast<MonsterSpawnLocatorMain*>(ScriptManager::Instance().CreateScript("MonsterSpawnLocatorMain", node));
  if (spawner == nullptr) std::abort();
  node->AttachScript(spawner);
  spawner->LoadVariables(*block);
  const float delay = spawner->GetSpawnDelay();
  const int32_t burst = spawner->GetBurstSize();
  const float speed = spawner->GetClipSpeed();
  fuzz::DeleteNode(node);
  if (!std::isfinite(delay) || !(delay > 0.0f)) std::abort();
  if (burst < 1 || burst > MonsterSpawnLocatorMain::kMaxBurst) std::abort();
  if (!std::isfinite(speed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::CheckClassesSettle(bytes, size, "carnival", kCarnivalClasses);
  fuzz::CheckClassesSettle(bytes, size, "carnival", kMidwayGameClasses);
  fuzz::CheckClassesSettle(bytes, size, "carnival", kScareHouseClasses);
  CheckSpawnerBounded(bytes, size);
  return 0;
}
