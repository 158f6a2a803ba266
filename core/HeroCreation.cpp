// The hero of each level load, with the powers a replayed chapter prescribes,
// and the hero interface's answers while the hero's own library is absent.

#include <algorithm>
#include <memory>
#include <string>

#include "core/FrameworkInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelFramework.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"

namespace {

constexpr int32_t kMaxStartLives = 99;
// Data may ask for anything; a hero keeps sane limits.
constexpr int32_t kMaxStartHealth = 1000;
constexpr int32_t kMaxBeadBars = 16;
// The plain hero camera stands this far behind and above the entry point.
constexpr float kCameraDistance = 6.0f;
constexpr float kCameraHeight = 3.0f;

// Cuts after the last slash of either kind, so "game:\levels/bayou" gives "bayou"; a path without
// a slash comes back whole, and one ending in a slash gives an empty name.
std::string LevelFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct PowerKey {
  const char* key;
  uint32_t bit;
  // When true, the bit goes into the hero's powers mask as well as movesUsed.
  bool alsoPower;
};

constexpr PowerKey kChapterPowers[] = {
    {"chapterPowerPunch", kMovePunch, false},
    {"chapterPowerSpinKick", kMoveSpinKick, false},
    {"chapterPowerHeadSlam", kMoveHeadSlam, false},
    {"chapterPowerFloat", kMoveFloat, false},
    {"chapterPowerDoubleJump", kMoveDoubleJump, false},
    {"chapterPowerBoomerang", kMoveBoomerang, true},
    {"chapterPowerAllSeeingEye", kMoveAllSeeingEye, true},
};

// The chapter's start values from the damage data and its doll powers.
void ApplyChapter(HeroInterface& hero, const std::string& levelName, const std::string& chapterKey) {
  HeroFields& fields = hero.GetFields();
  // Zeroed before the data is looked up, so a level without a damage section still starts the
  // chapter with no clusters or beads.
  fields.clusters = 0;
  fields.beads = 0;

  const std::shared_ptr<const TextData> damage = TextData::ReadShared("game://damage.tdf");
  const TextData* levelSection = damage != nullptr ? damage->FindSection(levelName, true) : nullptr;
  if (levelSection == nullptr) return;
  const TextData& chapter = *levelSection->FindSection("taddo")->FindSection(chapterKey);
  for (const PowerKey& power : kChapterPowers) {
    if (!chapter.GetBool(power.key, false)) continue;
    // Bits are only added: a move the hero already has stays, even if the chapter does not list
    // it.
    fields.movesUsed |= power.bit;
    if (power.alsoPower) fields.powers |= power.bit;
  }
  // Zero means "not given" here and for lives. A missing or negative value clamps to 0 and leaves
  // the hero's own, while 5000 becomes 1000 for both health and maximum.
  const int32_t health = std::clamp(chapter.GetInt("chapterStartHealth", 0), 0, kMaxStartHealth);
  if (health != 0) hero.SetHealth(health, health);
  const int32_t lives = std::clamp(chapter.GetInt("chapterStartLives", 0), 0, kMaxStartLives);
  if (lives != 0) fields.lives = lives;
  // Unlike health and lives, a 0 in the data is passed on; only a missing key gives one bar, and
  // 40 gives 16.
  hero.SetBeadBarCount(std::clamp(chapter.GetInt("chapterMaxSkulls", 1), 0, kMaxBeadBars));
  // The sense flips: the data says whether to play the hint, the field whether it has been played.
  // A missing key therefore counts as already played.
  fields.playedBeadHint = !chapter.GetBool("chapterPlayBeadHint", false);
  fields.playedDrownComment = !chapter.GetBool("chapterPlayDrownComment", false);

  const std::unique_ptr<TextData> whammys = TextData::CreateFromFile("game://chapterwhammys.tdf");
  if (whammys == nullptr) return;
  // The values belong to whammys, which must outlive this loop. The name may repeat, and each
  // entry gives one more power.
  for (const TextDataValue* value : whammys->FindSection(chapterKey)->GetValues()) {
    if (ToLower(value->GetName()) == "chapterwhammy") hero.AddPower(value->GetText(), 0);
  }
}

}  // namespace

// LoadLevel calls this before it picks the entry locator, so the place given here is provisional:
// a locator found later moves the hero.
TorvaSceneNode* LevelManager::CreateHero(CurrentLevel& level, const TextData& saveData) {
  HeroInterface& heroService = CoreServices::GetHero();
  const TextData* saved = saveData.FindSection("taddo", true);
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get("taddo_base") : ModelHandle();

  TorvaSceneNode* hero = nullptr;
  if (saved != nullptr) {
    // The saved hero is restored as he was: no chapter values apply.
    hero = CoreServices::GetFramework().SpawnCritterFromData("Taddo", "Taddo", "Taddo", model, *saved);
    heroService.LoadProperties(*saved);
  } else {
    hero = CoreServices::GetLevelFramework().SpawnCritter("Taddo", "Taddo", "Taddo", model, level.heroStartPosition,
                                                          level.heroStartRotation, level.heroStartZone);
    HeroFields& fields = heroService.GetFields();
    fields.respawnPosition = level.heroStartPosition;
    fields.respawnRotation = level.heroStartRotation;
    // Reached only when the save has no "taddo" section. A zone without a name uses the level's
    // file name as its chapter key.
    if (loadKind == kLoadChapter) {
      const std::string levelName = LevelFileName(level.levelPath);
      ApplyChapter(heroService, levelName, ToLower(level.areaName.empty() ? levelName : level.areaName));
    }
  }
  // The area's hero ambient lights the hero's model beside the lights chosen for it.
  if (auto* model = dynamic_cast<GatorNode*>(hero)) {
    model->SetAmbientOffset(
        Vector3{level.heroAmbientColour[0], level.heroAmbientColour[1], level.heroAmbientColour[2]});
  }
  if (hero != nullptr) CoreServices::GetLevelFramework().TouchRegions(hero);
  heroService.LoadQuipLists(level.levelPath);
  heroService.LoadIdleLists(level.levelPath);
  return hero;
}

bool HeroInterface::FindTargetLocator(LocatorPlace& place) {
  const std::string& target = GetFields().targetLocation;
  // False sends LoadLevel on to the chapter start locator, then to the first locator.
  if (target.empty()) return false;
  return CoreServices::GetLevelFramework().FindLocator("locator_" + target, place);
}

bool HeroInterface::CreateHeroCamera(const Vector3& entryPosition, const Quaternion& entryRotation) {
  const Vector3 forward = entryRotation.Rotate(Vector3{0.0f, 0.0f, 1.0f});
  // Only the facing's x and z count; the height is fixed. From an entry at the origin facing +z,
  // the eye is at (0, 3, -6) and look is (0, -3, 6), aimed down at the entry point.
  const Vector3 eye{entryPosition.x - forward.x * kCameraDistance, entryPosition.y + kCameraHeight,
                    entryPosition.z - forward.z * kCameraDistance};
  const Vector3 look{entryPosition.x - eye.x, entryPosition.y - eye.y, entryPosition.z - eye.z};
  return CoreServices::GetLevelFramework().AddPlainCamera("TADDOCAM", eye, Quaternion::FromDirection(look));
}
