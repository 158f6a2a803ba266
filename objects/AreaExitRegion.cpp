#include "objects/AreaExitRegion.h"

#include <cmath>

#include "core/CurrentLevelSource.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(AreaLoadRegionMain);

namespace {

// Tags a trolley stop sign's stop as discovered.
constexpr int32_t kMessageTagStop = 20;
// To the hero's top script as he leaves, argument 1.
constexpr int32_t kMessageLeavingArea = 23;
// To the walk-out script: its argument is the clip to play.
constexpr int32_t kMessageWalkOut = 0;
// To the vehicle's exit script.
constexpr int32_t kMessageLink = 7;

// Data written for a drive letter: "d:\levels\x" means the data root.
std::string WithoutDriveLetter(const std::string& path) {
  if (path.size() >= 3 && (path[0] == 'd' || path[0] == 'D') && path[1] == ':' && path[2] == '\\') {
    return "game:" + path.substr(3);
  }
  return path;
}

// The script pushed just now by class name, or null when the top script
// refused it and is still on top.
TorvaScript* PushedScript(const TorvaSceneNode& node, const std::string& className) {
  TorvaScript* top = node.GetScript();
  return top != nullptr && top->GetClassName() == ToLower(className) ? top : nullptr;
}

}  // namespace

AreaLoadRegionMain::AreaLoadRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("nextLevel", &nextLevel, "");
  RegisterStringVariable("nextArea", &nextArea, "");
  RegisterStringVariable("targetLocation", &targetLocation, "");
  RegisterStringVariable("taddoAnimation", &taddoAnimation, "");
  RegisterBoolVariable("activateTrolleys", &activateTrolleys, false);
  RegisterBoolVariable("activateChapter", &activateChapter, false);
}

AreaLoadRegionMain::~AreaLoadRegionMain() = default;

void AreaLoadRegionMain::LoadVariables(const TextData& section) {
  nextLevel = WithoutDriveLetter(GetSavedString(section, "nextLevel", CoreServices::GetCurrentLevel().GetLevelPath()));
  nextArea = GetSavedString(section, "nextArea", "");
  targetLocation = GetSavedString(section, "targetLocation", "");
  taddoAnimation = GetSavedString(section, "taddoAnimation", "");
  activateTrolleys = section.GetBool("activateTrolleys", false);
  activateChapter = section.GetBool("activateChapter", false);
}

void AreaLoadRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageActivateChapter) activateChapter = true;
}

bool AreaLoadRegionMain::SendsOn(const TorvaSceneNode* node) {
  if (node == nullptr) return false;
  const CritterManagerInterface& critters = GetCritterManagerInterface();
  if (node == critters.GetHero()) return true;
  const std::string vehicleName = CoreServices::GetHero().GetVehicleName();
  const Critter* ridden = vehicleName.empty() ? nullptr : critters.FindCritter(vehicleName);
  return ridden != nullptr && ridden == node;
}

void AreaLoadRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr) return;
  const CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* hero = critters.GetHero();
  HeroInterface& heroService = CoreServices::GetHero();
  const std::string vehicleName = heroService.GetVehicleName();
  Critter* vehicle = nullptr;
  if (node != hero) {
    if (!SendsOn(node)) {
      if (auto* critter = dynamic_cast<Critter*>(node)) critter->ResetToHome();
      return;
    }
    vehicle = critters.FindCritter(vehicleName);
  }
  // His vehicle without him: nobody to send on.
  if (hero == nullptr) return;

  if (activateTrolleys) {
    if (CritterManager* manager = GetCritterManager()) {
      manager->SendMessageByPrefix("signtrolley", this, kMessageTagStop, MessageArgument());
    }
  }
  LevelManager* levels = LevelManager::Get();
  if (activateChapter && levels != nullptr && levels->currentSlot >= 0 &&
      static_cast<size_t>(levels->currentSlot) < levels->saveSlots.size()) {
    levels->saveSlots[static_cast<size_t>(levels->currentSlot)].UpdateLevelSummary("", "");
  }

  HeroFields& fields = heroService.GetFields();
  fields.targetLocation = targetLocation;
  fields.ridingTrolley = false;
  fields.targetVehicle = vehicleName;
  if (TorvaScript* top = hero->GetScript()) top->HandleMessage(top, kMessageLeavingArea, 1);

  // Face out along the region's up axis, turned back and laid flat; a region
  // whose up axis is vertical gives no direction.
  if (const TorvaSceneNode* region = GetNode()) {
    const Vector3 up = region->GetRotation()->Rotate(Vector3{0.0f, 1.0f, 0.0f});
    const Vector3 facing{-up.x, 0.0f, -up.z};
    if (std::fabs(facing.x) >= 1e-9f || std::fabs(facing.z) >= 1e-9f) {
      hero->SetRotation(Quaternion::FromDirection(facing));
    }
  }
  hero->PopScriptsToBase();

  if (levels != nullptr) levels->RequestLevelChange(nextLevel, nextArea, true, ScriptManager::GetGameTime(), false);

  if (vehicle != nullptr) {
    const std::string exitClass = vehicle->GetName() + "ExitArea";
    // An unknown class would leave a plain script holding the vehicle.
    if (ScriptManager::Instance().IsClassRegistered(exitClass)) vehicle->AttachScriptByName(exitClass);
    if (TorvaScript* exit = PushedScript(*vehicle, exitClass)) exit->HandleMessage(this, kMessageLink, 0);
  } else if (heroService.PushStateScript("TaddoWalkOut")) {
    if (TorvaScript* walkOut = hero->GetScript()) walkOut->HandleMessage(this, kMessageWalkOut, taddoAnimation.c_str());
  }
}
