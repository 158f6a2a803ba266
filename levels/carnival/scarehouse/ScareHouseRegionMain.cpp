/*
 * Prepares the area for a ride in one pass through OnEnter, with later steps leaning on earlier
 * ones. The car is looked up once and then serves as the targets' message argument, the source of
 * the hat's zone and the script that is activated. A hero, car, target or script that cannot be
 * found skips only the steps that need it.
 */
#include "levels/carnival/scarehouse/ScareHouseRegionMain.h"

#include "levels/carnival/scarehouse/NeedleHat.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/TargetSwitchMain.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ScareHouseRegionMain);

ScareHouseRegionMain::ScareHouseRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void ScareHouseRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* hero = critters.GetHero();
  // The ride's end sends him back to where he came in.
  if (hero != nullptr) {
    hero->homePosition = hero->GetWorldPosition();
    hero->homeRotation = *hero->GetRotation();
  }
  // The targets are told even when the car was not found; the pointer they then receive is null.
  Critter* car = critters.FindCritter(scarehouse::kCarName);
  for (const char* name : {"scareSwitchA", "scareSwitchB"}) {
    const Critter* target = critters.FindCritter(name);
    if (TorvaScript* script = target != nullptr ? target->GetScript() : nullptr) {
      Deliver(*script, this, TargetSwitchMain::kMessageCar, static_cast<TorvaSceneNode*>(car));
    }
  }
  Critter* hat = critters.FindCritter("needlehat");
  if (hat == nullptr) {
    ModelCache* models = GetModelCache();
    const ModelHandle model = models != nullptr ? models->Get("needlehat_base") : ModelHandle();
    hat = critters.SpawnCritter("needlehat", "needlehat", "needlehat", model, Vector3(), Quaternion(),
                                car != nullptr ? car->GetZoneId() : 0);
  }
  if (hat != nullptr) {
    // The hat leaves its old parent before it goes under the hero. The hidden flag is set before
    // the message, which carries no value of its own.
    hat->Detach();
    hat->SetPosition(Vector3());
    hat->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    if (TorvaScript* script = hat->GetScript()) Deliver(*script, this, NeedleHatMain::kMessageShownChanged, 0);
    if (hero != nullptr) hero->AddChild(hat);
  }
  if (TorvaScript* ride = car != nullptr ? car->GetScript() : nullptr) ride->Activate();
}
