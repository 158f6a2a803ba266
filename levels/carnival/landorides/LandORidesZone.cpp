/*
 * Asks the level script which of the carnival's two houses are solved and turns the count into
 * voice lines and hints when the hero enters, and into the look and motion of the rides when the
 * zone-loaded message arrives. The region script also picks the cutscene music, from whether the
 * flythrough from the midway has been done. The chopper leaves in two stages: using it starts a
 * cutscene, and message 20, sent at its end, opens the service door, kills the activator pad and
 * requests the next level.
 */
#include "levels/carnival/landorides/LandORidesZone.h"

#include <algorithm>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "objects/ActivatorMain.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorMain.h"
#include "objects/LocatorManager.h"
#include "platform/GpuTypes.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(LandORidesRegionMain);
TORVA_REGISTER_SCRIPT(FerrisWheelMain);
TORVA_REGISTER_SCRIPT(LandORidesLightsMain);
TORVA_REGISTER_SCRIPT(RoundAMain);
TORVA_REGISTER_SCRIPT(ShrimpBoatMain);
TORVA_REGISTER_SCRIPT(SlingShotMain);
TORVA_REGISTER_SCRIPT(SwingCatsMain);
TORVA_REGISTER_SCRIPT(TrucksMain);
TORVA_REGISTER_SCRIPT(ZipperMain);
TORVA_REGISTER_SCRIPT(ChopperMain);
TORVA_REGISTER_SCRIPT(DoorServiceMain);

namespace landorides {

namespace {

// The level script writes its answer through the message argument into a bool that starts false.
// With no level manager, level or level script, or with a script that leaves the argument alone,
// the house therefore counts as unsolved.
bool LandORidesAskLevelMain(int32_t number) {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  bool answer = false;
  if (level != nullptr && level->levelScript != nullptr) level->levelScript->HandleMessage(nullptr, number, &answer);
  return answer;
}

// Null stands both for a critter that is not found and for one without a script, so callers need a
// single test.
TorvaScript* LandORidesTopScript(const char* name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

}  // namespace

// Nothing is cached: each call asks the level script twice. With the house of mirrors solved and
// the scare house not, the sum is 1 + 0 = 1.
int32_t CountSolvedHouses() {
  return (LandORidesAskLevelMain(kAskHouseOfMirrorsSolved) ? 1 : 0) + (LandORidesAskLevelMain(kAskScareHouseSolved) ? 1 : 0);
}

}  // namespace landorides

LandORidesRegionMain::LandORidesRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  RegisterBoolVariable("vo1done", &vo1done, false);
  RegisterBoolVariable("vo2done", &vo2done, false);
}

void LandORidesRegionMain::OnEnter(TorvaSceneNode* node) {
  // While the region counts as entered, another call stops here, so the voice lines, hints and
  // music are not started again.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  // Stays false when the locator or its script is missing, which selects the "vexmoAppearsLOR"
  // music at the end.
  bool midwayFlownThrough = false;
  LocatorManager* locators = GetLocatorManager();
  if (Locator* midway = locators != nullptr ? locators->FindLocator("locator_loadFromMidway") : nullptr) {
    if (TorvaScript* script = midway->GetScript()) {
      TorvaScript::Deliver(*script, this, AreaLoadLocatorMain::kMessageQueryFlythrough, &midwayFlownThrough);
    }
  }
  const LevelManager* levels = LevelManager::Get();
  if (levels != nullptr && levels->IsChapterReplay()) {
    // A chapter replay marks both comments as made, so neither is queued, and the hints go on from
    // index 6.
    vo1done = true;
    vo2done = true;
    RaiseHintIndex(kHintAfterSecondLine);
    if (locators != nullptr) {
      locators->SendMessageByPrefix("locator_loadFrom", this, AreaLoadLocatorMain::kMessageFlythroughDoneToo, 0);
    }
    // The query above ran before the locators were told that the flythrough is done, so its result
    // has to be set by hand here.
    midwayFlownThrough = true;
  } else {
    // The branches test for an exact count. If both houses were solved before the first visit, the
    // count is 2, so the first line is skipped and just the second is queued; with 0 neither
    // branch runs.
    const int32_t solved = landorides::CountSolvedHouses();
    if (solved == 1 && !vo1done) {
      vo1done = true;
      CoreServices::GetHero().QueueVoiceLine("taddo_cd_lor_04", "");
      RaiseHintIndex(kHintAfterFirstLine);
    } else if (solved == 2 && !vo2done) {
      // The first comment is past too: it is never heard after this one.
      vo1done = true;
      vo2done = true;
      CoreServices::GetHero().QueueVoiceLine("taddo_cd_lor_05", "");
      RaiseHintIndex(kHintAfterSecondLine);
      // Sits behind the vo2done test, so a later entry with the flag set does not send the event
      // again, and neither does a replay.
      if (auto achievements = AchievementsManager::GetInstance()) {
        achievements->OnGameEvent(kAchievementAllGenerators, 1);
      }
    }
  }
  PlayCutsceneMusic(midwayFlownThrough ? "taddoRidesChopper" : "vexmoAppearsLOR", false);
}

// Returns true when the hint is passed and false when it is to be said again.
bool LandORidesRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  LevelManager* levels = LevelManager::Get();
  // The slot is tested for a negative value before the cast, since -1 as a size_t would become a
  // huge index. A replay skips this block, so its hints are spoken even in a finished save.
  if (levels != nullptr && !levels->IsChapterReplay() && levels->currentSlot >= 0 &&
      static_cast<size_t>(levels->currentSlot) < levels->saveSlots.size()) {
    // A save that has finished the zone's chapter passes its hints unheard.
    if (levels->saveSlots[static_cast<size_t>(levels->currentSlot)].FindLevelSummary("landorides") != nullptr) {
      return true;
    }
  }
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  // Index 3 is not in the list, so the search reaches the end and the hint is passed; index 5 is
  // found, the result is false and the hint stays.
  return std::find(std::begin(kRepeatedHints), std::end(kRepeatedHints), index) == std::end(kRepeatedHints);
}

// An empty name turns that sound off: ApplySolvedHouses tests the loop sound and OnAnimationEvent
// the event sound.
CarnivalRideMain::CarnivalRideMain(TorvaSceneNode* node, const char* loopSoundName, const char* eventSoundName)
    : CritterMain(node), loopSound(loopSoundName), eventSound(eventSoundName) {
  if (Critter* ride = GetCritter()) ride->pausable = true;
}

CarnivalRideMain::~CarnivalRideMain() = default;

TextureHandle CarnivalRideMain::GetBlackTexture() {
  TextureCache* cache = GetTextureCache();
  // Without a cache the handle is empty, and ApplySolvedHouses then leaves the light textures as
  // they are.
  if (cache == nullptr) return TextureHandle();
  // 0xFF000000 as the device reads it: blue, green, red, then the unused byte.
  const uint8_t black[4] = {0x00, 0x00, 0x00, 0xFF};
  return cache->GetOrCreateCustomTexture(kBlackTextureName, black, 1, 1, platform::GpuFormat::B8G8R8X8_Unorm);
}

// The cases build on each other: 0 swaps the lights to black and then falls into the next block,
// which also freezes the animation; 1 just freezes it; 2 leaves it running and adds the loop
// sound. Nothing here takes back a swap or restores the rate, so a second call with a higher count
// would not bring a dark ride to life.
void CarnivalRideMain::ApplySolvedHouses(int32_t solved) {
  auto* ride = dynamic_cast<GatorNode*>(GetNode());
  if (ride == nullptr) return;
  if (solved <= 0) {
    const TextureHandle black = GetBlackTexture();
    TextureCache* cache = GetTextureCache();
    if (black && cache != nullptr) {
      for (const char* name : kLightTextures) {
        // A texture not in the cache is drawn nowhere: nothing to swap.
        if (TextureAsset* lit = cache->Find(cache->NormaliseName(name))) ride->SetTextureSwap(TextureHandle(lit), black);
      }
    }
  }
  if (solved <= 1) {
    if (const AnimationInstanceRef primary = ride->GetAnimation()) {
      // Going back to time 0 before stopping the rate holds the ride in its first pose instead of
      // wherever it had got to.
      primary->SetTime(0.0f);
      primary->SetRate(0.0f);
    }
    return;
  }
  if (loopSound.empty()) return;
  if (SoundNode* loop = CreateSoundNode(loopSound, SoundFlags::kLoop | SoundFlags::kPositional, ride, true)) {
    loop->SetMaxDistance(30.0f);
    loop->SetMinDistance(15.0f);
    loop->Play();
  }
}

// The count is read when this message arrives, so a house solved afterwards does not change the
// ride until the message comes again.
void CarnivalRideMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kMessageZoneLoaded) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  ApplySolvedHouses(landorides::CountSolvedHouses());
}

void CarnivalRideMain::OnAnimationEvent(const std::string& name, float value, float, int32_t) {
  if (value <= 0.0f || name != "playsound" || eventSound.empty()) return;
  PlaySound(eventSound, SoundFlags::kPositional, GetNode(), true, 20.0f, 30.0f);
}

ChopperMain::ChopperMain(TorvaSceneNode* node) : TorvaScript(node) {}
ChopperMain::~ChopperMain() = default;

// If the cutscene class is not registered, the chopper sends itself message 20 at once, so the
// exit works without the cutscene.
void ChopperMain::Activate() {
  ScriptManager& scripts = ScriptManager::Instance();
  if (scripts.IsClassRegistered(kCutscene)) {
    // Its end sends this script message 20.
    scripts.CreateScript(kCutscene, nullptr);
    return;
  }
  TorvaScript::Deliver(*this, this, kMessageGo, 0);
}

void ChopperMain::HandleMessage(TorvaScript*, int32_t number, MessageArgument) {
  // The alive test pairs with the Kill at the end: once the chopper has gone, a repeated message
  // 20 does not request the level change again.
  if (number != kMessageGo || !IsAlive()) return;
  if (TorvaScript* door = landorides::LandORidesTopScript("doorservice")) {
    TorvaScript::Deliver(*door, this, BasicDoorMain::kMessageSetOpen, 0);
  }
  if (TorvaScript* pad = landorides::LandORidesTopScript("activator_chopper")) {
    TorvaScript::Deliver(*pad, this, ActivatorMain::kMessageKill, 0);
  }
  // Set before the level change is requested, so the hero already carries his entry point when the
  // change begins.
  if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    hero->SetNextEntryLocator("loadFromLandORides", false);
  }
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange("game:\\levels\\carnival", "bumpercarbumpoff", true, ScriptManager::GetGameTime(), true);
  }
  Kill();
}

DoorServiceMain::DoorServiceMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("doorservice_open");
}
DoorServiceMain::~DoorServiceMain() = default;
