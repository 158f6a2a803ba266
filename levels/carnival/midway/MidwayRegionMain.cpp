/*
 * Decides on first entry which version of the glass shop is seen, then starts the entrance music.
 */
#include "levels/carnival/midway/MidwayRegionMain.h"

#include "core/CutsceneMusic.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MidwayRegionMain);

MidwayRegionMain::MidwayRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void MidwayRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  CritterManagerInterface& critters = GetCritterManagerInterface();
  const bool shopWhole = critters.FindCritter("glassshop") != nullptr;
  if (Critter* broken = critters.FindCritter("glassshopbroken")) {
    // The flag is written both ways: a whole shop hides the broken one, a missing one reveals it.
    broken->SetFlags(TorvaSceneNode::kFlagHidden, shopWhole, false);
  }
  PlayCutsceneMusic("CarnivalEntranceCutscene", false);
}
