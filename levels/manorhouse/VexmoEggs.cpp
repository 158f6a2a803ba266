/*
 * Keeps each egg supplied with monsters until a blast ends it. A monster's death message makes
 * SpawnReplacement build a hidden stand-by monster and queue its name; one timer then opens the
 * egg and a second hatches the front of the queue. SetState pairs each state's clip with its
 * timer, and every path back to idle restarts the wait. Monsters are held by name and looked up at
 * each use, so one that has gone is skipped. kMessageStart counts an egg in and Destroy counts it
 * out of ActiveVexmoEggCount, which the HUD draws and the zone's end depends on.
 */
#include "levels/manorhouse/VexmoEggs.h"

#include <vector>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/LevelScript.h"
#include "core/LevelManager.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(VexmoEggMain);

int32_t ActiveVexmoEggCount = 0;
// Going back to 0 is harmless while numbered monsters exist, because NextFreeName passes over
// names in use.
int32_t VexmoEggNameCounter = 0;

void ResetVexmoEggCounters() {
  ActiveVexmoEggCount = 0;
  VexmoEggNameCounter = 0;
}

namespace vexmoegg {

HitInfo ExplosionHit() {
  HitInfo hit;
  hit.source = "diediedie";
  hit.attackKind = "egg";
  hit.damageFactor = 1.0f;
  return hit;
}

// The hit is a local handed over by pointer, so it is valid only while Deliver runs; a receiver
// that needs it later has to copy it.
void SendExplosionHit(Critter* critter, TorvaScript* sender) {
  if (critter == nullptr || !critter->IsAlive()) return;
  TorvaScript* script = critter->GetScript();
  if (script == nullptr) return;
  HitInfo hit = ExplosionHit();
  TorvaScript::Deliver(*script, sender, 0, &hit);
}

float ExplosionRadius() { return GetGlobals().trophyroomTntExplosionRadius; }

// The species constants are compared as they stand, so they must stay lower case or no species
// would match. Class and species must belong together: "eggimp" with "IMP" passes, "EggImp" with
// "firebug" does not.
bool IsEggMonster(const std::string& baseName, const std::string& species) {
  const std::string base = ToLower(baseName);
  const std::string kind = ToLower(species);
  return (base == ToLower(kFireBugBase) && kind == kFireBugSpecies) || (base == ToLower(kImpBase) && kind == kImpSpecies);
}

void ReportZoneCleared() {
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level == nullptr) return;
  if (level->areaName == "tintoyterror") {
    ManorHouseLevelMain::Set(kLevelSolvedUG);
  } else if (level->areaName == "playroom") {
    ManorHouseLevelMain::Set(kLevelSolvedTR);
  } else {
    // Any other area has no flag of its own, so its exits are not told either.
    return;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->BroadcastMessageByPrefix("areaload_", nullptr, kAreaExitActivateChapter, 0);
  }
}

}  // namespace vexmoegg

VexmoEggMain::VexmoEggMain(TorvaSceneNode* node) : CritterMain(node) {
  openClip = level_common::Clip("vexmoegg_open");
  idleClip = level_common::Clip("vexmoegg_idle");
  if (Critter* critter = GetCritter()) {
    critter->pausable = true;
    // Solid: the hero walks round it.
    critter->kind = kCritterProp;
  }
}

VexmoEggMain::~VexmoEggMain() = default;

// A broken egg ignores state changes, so a late clip or message cannot start its timers again.
// Without a GatorNode the clips are skipped but the timers still run.
void VexmoEggMain::SetState(int32_t newState) {
  if (blowedUp) return;
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kStateIdle) {
    if (model != nullptr) model->SetAnimation(idleClip, true, false);
    ScheduleHatch();
  } else if (newState == kStateOpening) {
    // The open clip has to last longer than kHatchDelay: its end sets the idle state, whose
    // ScheduleHatch would cancel this timer before the monster came out.
    PostTimedMessage(kTimerHatch, kHatchDelay, false);
    if (model != nullptr) model->SetAnimation(openClip, false, false);
  }
}

// Cancelling everything keeps a single open timer however often this is called. It drops a pending
// hatch too, so a monster dying while the egg opens puts the hatch off to a later opening.
void VexmoEggMain::ScheduleHatch() {
  CancelAllTimedMessages();
  PostTimedMessage(kTimerOpen, RandomFloatInRange(kWaitMin, kWaitMax), false);
}

void VexmoEggMain::OnTimer(int32_t id) {
  if (blowedUp) {
    CancelAllTimedMessages();
    return;
  }
  if (id == kTimerOpen) {
    // With nothing queued no timer is posted again; the egg rests until SpawnReplacement calls
    // ScheduleHatch.
    if (!hatchQueue.empty()) SetState(kStateOpening);
  } else if (id == kTimerHatch) {
    Hatch();
  }
}

// Hatches one monster per opening. Names whose critter no longer exists are thrown away until a
// living entry is found, so a stale name does not cost a whole wait.
void VexmoEggMain::Hatch() {
  while (!hatchQueue.empty()) {
    const std::string name = hatchQueue.front();
    hatchQueue.pop_front();
    Critter* monster = level_common::FindCritter(name);
    if (monster == nullptr) continue;
    monster->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Out of the egg it is a monster of the zone's like any other: saved with it.
    monster->savedInZoneState = true;
    // Undoes the dormant state from SpawnDormant. The script is told only after the node is
    // visible again.
    if (TorvaScript* script = monster->GetScript()) TorvaScript::Deliver(*script, this, vexmoegg::kMessageHatch, 0);
    liveMonsters.push_back(name);
    PlaySound("bmug_eggspn", SoundFlags::kPositional | SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
    ScheduleHatch();
    return;
  }
}

void VexmoEggMain::OnAnimationFinished() {
  // Returning to idle also starts the next wait, even when Hatch found nothing to release.
  if (state == kStateOpening) SetState(kStateIdle);
}

void VexmoEggMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case vexmoegg::kMessageStart:
      // A wreck restored by LoadVariables gets its broken look here and is not counted, so the
      // zone's total holds only eggs that can still be destroyed. A second start would count a
      // whole egg twice.
      if (blowedUp) {
        BreakEgg();
      } else {
        ++ActiveVexmoEggCount;
        SetState(kStateIdle);
      }
      return;
    case vexmoegg::kMessageMonsterActive:
      if (sender != nullptr && sender->GetNode() != nullptr) liveMonsters.push_back(sender->GetNode()->GetName());
      return;
    // The same number as kMessageHatch, told apart by direction: monster to egg here, egg to
    // monster there. Once blowedUp is set the report is ignored, so the deaths Destroy causes make
    // no replacements.
    case vexmoegg::kMessageMonsterDied: {
      if (blowedUp || sender == nullptr || sender->GetNode() == nullptr) return;
      // Removes every equal entry, which matters because a name can be listed twice, by Hatch and
      // by kMessageMonsterActive.
      liveMonsters.remove(sender->GetNode()->GetName());
      if (auto* dying = dynamic_cast<Critter*>(sender->GetNode())) SpawnReplacement(*dying);
      return;
    }
    case vexmoegg::kMessageDestroyed:
      // The guard lets each egg leave the count only once, however many blasts reach it.
      if (!blowedUp) Destroy(sender);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
  }
}

// The counter moves on before each try, so from 0 the first name for "EggImp" is "EggImp001". It
// wraps only after a taken name above 999; %03d pads but does not cut, so "EggImp1000" is
// possible. From 0, 1000 tries cover 001 to 1000 once.
std::string VexmoEggMain::NextFreeName(const std::string& base) {
  for (int32_t tries = 0; tries < vexmoegg::kMaxNameTries; ++tries) {
    ++VexmoEggNameCounter;
    const std::string name = base + FormatString("%03d", VexmoEggNameCounter);
    if (level_common::FindCritter(name) == nullptr) return name;
    if (VexmoEggNameCounter > 999) VexmoEggNameCounter = 0;
  }
  return "";
}

Critter* VexmoEggMain::SpawnDormant(const std::string& name, const std::string& registryType,
                                    const std::string& species) {
  Critter* egg = GetCritter();
  if (egg == nullptr) return nullptr;
  const ModelHandle model = level_common::Model(species + "_base");
  Critter* monster = GetCritterManagerInterface().SpawnCritter(name, registryType, species.c_str(), model,
                                                               egg->homePosition, egg->homeRotation, egg->GetZoneId());
  if (monster == nullptr) return nullptr;
  // The monster learns its egg before it is told to lie dormant.
  if (TorvaScript* script = monster->GetScript()) TorvaScript::Deliver(*script, this, vexmoegg::kMessageLink, 0);
  monster->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  monster->SetFlags(CollidableNode::kFlagCollidable, false, false);
  // SpawnReplacement and SaveVariables read the species back through GetTypeName, so it must be
  // set here for the next generation and the save to work.
  monster->SetTypeName(species);
  if (TorvaScript* script = monster->GetScript()) TorvaScript::Deliver(*script, this, vexmoegg::kMessageDormant, 0);
  return monster;
}

std::string VexmoEggMain::SpawnReplacement(Critter& dying) {
  // "EggImp007" gives the base "EggImp", which the replacement's name is built from. The class
  // comes from the instance name and falls back to that base when nothing is left after the
  // digits.
  const std::string base = StripTrailingDigits(dying.GetName());
  std::string registryType = StripTrailingDigits(dying.GetInstanceName());
  if (registryType.empty()) registryType = base;
  const std::string species = dying.GetTypeName();
  // Only the egg's own monsters: any other class or model is not the egg's to make.
  if (!vexmoegg::IsEggMonster(registryType, species)) return "";
  const std::string name = NextFreeName(base);
  if (name.empty()) return "";
  Critter* monster = SpawnDormant(name, registryType, species);
  if (monster == nullptr) return "";
  // Written with the zone's objects once it hatches; until then the queue brings it back.
  monster->SetDataNames(species + "_base", base);
  monster->savedInZoneState = false;
  hatchQueue.push_back(monster->GetName());
  ScheduleHatch();
  return monster->GetName();
}

// Serves both a fresh blast and a wreck restored from a save, so it leaves the count and the
// monster lists alone. If the broken model cannot be loaded the old one stays, without clips.
void VexmoEggMain::BreakEgg() {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    const ModelHandle broken = level_common::Model("vexmoeggdestroyed_base");
    if (broken) model->SetModel(broken);
    model->ClearAnimation();
    model->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  }
  CancelAllTimedMessages();
  blowedUp = true;
}

void VexmoEggMain::Destroy(TorvaScript* /*sender*/) {
  // Has to come first: blowedUp stops the deaths below from queueing new monsters.
  BreakEgg();
  // Out of the lists before each hit: a dying monster reports back to this egg.
  while (!liveMonsters.empty()) {
    const std::string name = liveMonsters.front();
    liveMonsters.pop_front();
    vexmoegg::SendExplosionHit(level_common::FindCritter(name), this);
  }
  // Monsters still waiting are removed outright, with no hit and so no death to report.
  while (!hatchQueue.empty()) {
    const std::string name = hatchQueue.front();
    hatchQueue.pop_front();
    if (Critter* monster = level_common::FindCritter(name)) monster->Destroy();
  }
  --ActiveVexmoEggCount;
  Critter* egg = GetCritter();
  CritterManager* manager = GetCritterManager();
  if (egg != nullptr && manager != nullptr) {
    std::vector<Critter*> near;
    manager->CollectCrittersNear(egg->GetWorldPosition(), vexmoegg::ExplosionRadius(), near);
    const Critter* hero = GetCritterManagerInterface().GetHero();
    for (Critter* critter : near) {
      // The hero and the egg itself are left out of the sweep. Monsters already killed above are
      // passed over by the IsAlive check in SendExplosionHit.
      if (critter == hero || critter == egg) continue;
      vexmoegg::SendExplosionHit(critter, this);
    }
  }
  if (ActiveVexmoEggCount == 0) vexmoegg::ReportZoneCleared();
}

// Only fills the queue; the wait for the first hatch begins with kMessageStart, so loading has to
// come before it.
void VexmoEggMain::LoadVariables(const TextData& section) {
  blowedUp = section.GetBool("blowedUp", false);
  for (int32_t n = 0;; ++n) {
    const std::string name = section.GetString(FormatString("monster%d", n), "");
    const std::string species = section.GetString(FormatString("monster%dspecies", n), "");
    // A missing number ends the list, while a refused pair below is merely skipped and the numbers
    // after it are still read.
    if (name.empty() || species.empty()) break;
    const std::string registryType = StripTrailingDigits(name);
    // A saved line names a class and a model: only the egg's own pair is taken.
    if (!vexmoegg::IsEggMonster(registryType, species)) continue;
    if (Critter* monster = SpawnDormant(name, registryType, species)) {
      monster->SetDataNames(species + "_base", registryType);
      monster->savedInZoneState = false;
      hatchQueue.push_back(monster->GetName());
    }
  }
}

std::string VexmoEggMain::SaveVariables() {
  std::string out = FormatString("\t\tblowedUp = %d;\n", blowedUp ? 1 : 0);
  // Numbered without gaps: loading stops at the first missing number.
  int32_t n = 0;
  // The class is not written, since loading gets it from the name without its digits. With three
  // names queued and the second one gone, the other two are saved as monster0 and monster1.
  for (const std::string& name : hatchQueue) {
    const Critter* monster = level_common::FindCritter(name);
    if (monster == nullptr) continue;
    out += FormatString("\t\tmonster%d = %s;\n", n, name.c_str());
    out += FormatString("\t\tmonster%dspecies = %s;\n", n, monster->GetTypeName().c_str());
    ++n;
  }
  return out;
}

VexmoEggHud::VexmoEggHud() {
  SetName("vexmoegghud");
  icon.x = static_cast<int32_t>(kIconX);
  icon.y = static_cast<int32_t>(kIconY);
  icon.SetTextureByName("vexmoEggIcon");
}

VexmoEggHud::~VexmoEggHud() = default;

void VexmoEggHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  // Without a HUDUI there is no fade to respect, and the counter is drawn.
  if (hud != nullptr && hud->fadeActive) return;
  icon.Draw();
  UINode::DrawNumber(ActiveVexmoEggCount, kCountX, kCountY, kCountScale, kOpaqueWhite, 0);
}

void EnterEggZone(LevelScript& script, TorvaSceneNode* node, NodeLink& hud) {
  if (script.IsEntered()) return;
  // The qualified call runs the base version directly; a virtual call would come back here from a
  // zone script whose own OnEnter calls this function.
  script.LevelScript::OnEnter(node);
  // Takes down a counter left from before, which would otherwise lose its only link when hud is
  // overwritten.
  LeaveEggZone(hud);
  auto* counter = new VexmoEggHud();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    scene->AddNode(counter, 0);
    hud = counter;
  } else {
    // With no scene root to add it to, the new node would have no owner.
    counter->Destroy();
  }
  // Wipes anything counted earlier, so the eggs' kMessageStart must arrive after this.
  ResetVexmoEggCounters();
}

void LeaveEggZone(NodeLink& hud) {
  if (TorvaSceneNode* counter = hud.Get()) counter->Destroy();
  hud.Clear();
}

// True means the hint is done with. With fewest 3 and 2 eggs left it returns true unspoken; with 3
// left, index 0 is spoken and done, while index 2 is spoken and returns false.
bool ShowEggZoneHint(int32_t fewest, int32_t index, const ProgressHint& hint) {
  if (ActiveVexmoEggCount < fewest) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return index != 2;
}

