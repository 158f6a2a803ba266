/*
 * Runs what happens when the hero reaches a locator. LocatorMain stores the record and names it is
 * sent while the locators are read. AreaLoadLocatorMain adds saved variables, and its Activate
 * takes one of three ways: a repeat visit wakes the critters at once, a first visit with a
 * fly-through camera hands the cutscene name and hint to the flight's script, and one without a
 * camera leaves the ending to Update.
 */
#include "objects/LocatorMain.h"

#include "core/CurrentLevelSource.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LevelFlythroughCamMain.h"
#include "objects/LocatorManager.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(LocatorMain);
TORVA_REGISTER_SCRIPT(AreaLoadLocatorMain);

namespace {

std::string LocatorText(MessageArgument argument) {
  const char* text = argument.AsString();
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

LocatorMain::LocatorMain(TorvaSceneNode* node) : TorvaScript(node) {}

LocatorMain::~LocatorMain() = default;

void LocatorMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageLocator) {
    locator = argument.As<Locator>();
  } else if (number == kMessageBlockName) {
    blockName = LocatorText(argument);
  } else if (number == kMessageInstanceName) {
    instanceName = LocatorText(argument);
  }
}

// Registering ties each field to the name it is loaded and saved under, so renaming one of these
// strings cuts it off from existing data.
AreaLoadLocatorMain::AreaLoadLocatorMain(TorvaSceneNode* node) : LocatorMain(node) {
  RegisterBoolVariable("didflythrough", &didFlythrough, false);
  RegisterBoolVariable("chapterstart", &chapterStart, false);
  RegisterBoolVariable("delaymusic", &delayMusic, false);
  RegisterStringVariable("musicname", &musicName, "");
  RegisterStringVariable("cutscenename", &cutsceneName, "");
  RegisterStringVariable("hint", &hint, "");
  RegisterStringVariable("taddowalkin", &taddoWalkIn, "taddo_walkstop");
}

AreaLoadLocatorMain::~AreaLoadLocatorMain() = default;

void AreaLoadLocatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageFlythroughDone:
    case kMessageFlythroughDoneToo:
      didFlythrough = true;
      break;
    case kMessageMusicName:
      musicName = LocatorText(argument);
      break;
    case kMessageQueryFlythrough:
      // Broadcasts carry plain numbers in the same word: only an address takes the answer.
      if (argument.PointsTo<bool>()) argument.WriteBool(didFlythrough);
      break;
    case kMessageClearMusic:
      musicName.clear();
      break;
    default:
      // Messages 20 to 22 reach the base class this way, so new numbers here must not reuse them.
      LocatorMain::HandleMessage(sender, number, argument);
      break;
  }
}

void AreaLoadLocatorMain::LoadVariables(const TextData& section) {
  TorvaScript::LoadVariables(section);
  // "cutscenename" wins. Because this runs again for the saved zone state, a name already set is
  // also kept.
  if (cutsceneName.empty()) cutsceneName = section.GetString("cutscene", "");
}

void AreaLoadLocatorMain::Activate() {
  std::string& pending = PendingArrivalMusic();
  // Drops a song left waiting by an earlier arrival, so that the end of this one cannot play it.
  pending.clear();
  MusicManager* music = MusicManager::Get();
  // With delayMusic set, a first visit plays nothing here and stores the song in pending further
  // down; a repeat visit plays it at once.
  if (!musicName.empty() && (!delayMusic || didFlythrough) && music != nullptr) music->PlaySong(musicName, false);

  HeroInterface& hero = CoreServices::GetHero();
  const CurrentLevelSource& level = CoreServices::GetCurrentLevel();
  // A first-visit cutscene brings the hero on itself; the shop has no walk-in.
  if ((!cutsceneName.empty() && !didFlythrough) || level.IsShopLevel()) taddoWalkIn.clear();
  // "none" in any letter case means no walk-in, the same as an empty name.
  if (ToLower(taddoWalkIn) == "none") taddoWalkIn.clear();
  hero.SetWalkInName(taddoWalkIn);

  if (didFlythrough) {
    // Nothing has been stored in pending on this path, so the call only wakes the critters.
    PlayPendingMusicAndWakeCritters(this);
    return;
  }

  // A zone named "dock" looks for "levelflythroughcam_dock".
  const std::string cameraName = kFlythroughCameraPrefix + level.GetZoneName();
  const CameraManager* cameras = GetCameraManager();
  if (cameras != nullptr && cameras->FindCamera(cameraName) != nullptr) {
    if (!cutsceneName.empty()) hero.SetPendingCutscene(cutsceneName);
    // Turned off before the switch so that the switch itself is covered; the flight's end turns it
    // on again.
    SetCameraSwitchNotifiesHud(false);
    // The switch also takes the hero's control.
    GameCam* camera = SwitchToCamera(cameraName, 0.0f, false, 0.0f);
    if (TorvaScript* flight = camera != nullptr ? camera->GetScript() : nullptr) {
      // The script copies both texts, so passing pointers into this object's strings is enough.
      flight->HandleMessage(this, LevelFlythroughCamMain::kMessageCutsceneName, cutsceneName.c_str());
      flight->HandleMessage(this, LevelFlythroughCamMain::kMessageHint, hint.c_str());
    }
  } else {
    EnableUpdate();
  }

  didFlythrough = true;
  if (!musicName.empty() && delayMusic) pending = musicName;
  if (LocatorManager* locators = GetLocatorManager()) {
    // Marks the zone's other area-load locators as done too, so entering by another of them later
    // does not count as a first visit. Plain LocatorMain scripts ignore the number.
    locators->BroadcastMessage(this, kMessageFlythroughDone, instanceName.c_str());
  }
}

void AreaLoadLocatorMain::Update() {
  // Comes first so that the arrival ends once and not on every frame.
  DisableUpdate();
  ScriptManager& scripts = ScriptManager::Instance();
  if (!cutsceneName.empty() && scripts.IsClassRegistered(cutsceneName)) {
    CoreServices::GetHero().SetWalkInName(std::string());
    // The cutscene plays the pending music and wakes the critters when it ends.
    scripts.CreateScript(cutsceneName, nullptr);
  } else {
    PlayPendingMusicAndWakeCritters(this);
  }
}
