/*
 * Prepares the jam on the zone's first entry: the melody is parsed before play can read it, and
 * ArrivalFlownThrough picks which cutscene's music to ready.
 */
#include "levels/cryptcity/gatekeeperjam/GatekeeperJamRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GatekeeperJamRegionMain);

GatekeeperJamRegionMain::GatekeeperJamRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

GatekeeperJamRegionMain::~GatekeeperJamRegionMain() = default;

void GatekeeperJamRegionMain::OnEnter(TorvaSceneNode* node) {
  // Later calls stop here, so the melody is not rebuilt and the music is not started again.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  GetGatekeeperMelody().Parse(GetGlobals().gatekeeperNoteSequence);
  gatekeeper::DestroyCritter(gatekeeper::kPinHitName);
  PlayCutsceneMusic(gatekeeper::ArrivalFlownThrough() ? "theGatesOpen" : "gatekeeper_intro", false);
}
