/*
 * Runs the race as a small state machine around Jimmy's path clip. Activate places the hero's boat
 * and enters the start state, the countdown timer moves on to racing, and lap messages lead to one
 * of three finished states. SetState does the one-time work of a change; Advance does the work of
 * each update: region tests, wake, clocks, taunts and easing the clip's speed toward targetSpeed.
 * The leader, the gap and the other boat's lap come from the shared FanboatRaceState, and the HUD
 * is fed by messages and its race-time field.
 */
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/ZoneNameMap.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "levels/bayou/fanboatrace/FanboatRaceRecords.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/FanboatRaceTryAgainMenu.h"
#include "levels/bayou/fanboatrace/RacingHud.h"
#include "levels/bayou/fanboatrace/RacingOpponent.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(RacingOpponentMain);

namespace {

constexpr const char* kRaceStartLocator = "locator_taddo_race_begin";
constexpr const char* kRaceBoatName = "fanboat";
constexpr const char* kRaceShortcutGate = "gaterace";
constexpr const char* kRaceFinishName = "raceend";
constexpr const char* kRaceDanceCutscene = "JimmyVictoryDanceCutscene";
// One-shot, started at once, a dialogue line, not positional.
constexpr uint32_t kRaceLineFlags = SoundFlags::kOneShot | SoundFlags::kStart | SoundFlags::kDialogue;
// Close the shortcut gate at once.
constexpr int32_t kRaceGateSetClosed = 23;
// The level script: record the win, and ask whether the race was won before.
constexpr int32_t kRaceLevelWon = 30;
constexpr int32_t kRaceLevelAskWon = 31;
// How far the boat must move in x or z in a frame to lay wake.
constexpr float kRaceWakeMove = 0.005f;
constexpr float kRaceSurfaceLift = 0.1f;

// The name is lowered before the lookup, so callers may write it in any case.
Critter* RaceCritter(const char* name) { return GetCritterManagerInterface().FindCritter(ToLower(name)); }

// A missing critter or script is passed over, so callers can hand in a lookup's result unchecked.
void RaceSend(Critter* critter, TorvaScript* sender, int32_t number, MessageArgument argument = 0) {
  if (critter != nullptr && critter->GetScript() != nullptr) {
    TorvaScript::Deliver(*critter->GetScript(), sender, number, argument);
  }
}

Taddo* RaceHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

const Locator* RaceStartLocator() {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(kRaceStartLocator) : nullptr;
}

// Under the scene root; with no scene to hold it the node goes again. False then.
bool RaceAddUnderRoot(TorvaSceneNode* node) {
  // On false the node has already been told to destroy itself, so the caller must not keep or use
  // the pointer.
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    scene->AddNode(node, 0);
    return true;
  }
  node->Destroy();
  return false;
}

// Value names are lowered before the comparison, so name itself must be given in lower case. New
// lines are added to what the list holds, and then the whole list is shuffled.
void RaceFillLines(const TextData& quips, const char* name, std::deque<std::string>& lines) {
  for (const TextDataValue* value : quips.GetValues()) {
    if (ToLower(value->GetName()) == name) lines.push_back(value->GetText());
  }
  ShuffleLines(lines);
}

// False when no dance plays: the class is not registered, or its name has no factory
// (which makes a plain script, taken away again with its node).
bool StartRaceDance() {
  ScriptManager& scripts = ScriptManager::Instance();
  if (!scripts.IsClassRegistered(kRaceDanceCutscene)) return false;
  TorvaScript* script = scripts.CreateScript(kRaceDanceCutscene, nullptr);
  if (script == nullptr) return false;
  if (script->GetClassName() == ToLower(kRaceDanceCutscene)) return true;
  if (TorvaSceneNode* node = script->GetNode()) {
    if (node->GetScript() != script) node->AttachScript(script);
    node->Destroy();
  }
  return false;
}

// The game step without the game's time scale.
float RaceRealStep(float step) {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  // At a time scale of 0.5 a step of 0.01 comes back as 0.02. A scale of zero, or no input
  // manager, returns the step as it is, which also avoids dividing by zero.
  return input != nullptr && input->timeScale > 0.0f ? step / input->timeScale : step;
}

}  // namespace

RacingOpponentMain::RacingOpponentMain(TorvaSceneNode* node) : CritterMain(node) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    idleClip = clips->Get("RacingOpponent_idle");
  }
  auto* hud = new RacingHud();
  // Linked only once the scene has taken it; otherwise hud_ stays empty and the HUD messages are
  // dropped.
  if (RaceAddUnderRoot(hud)) hud_ = hud;
  const std::unique_ptr<TextData> damage = TextData::CreateFromFile("game:\\damage.tdf");
  // The lines are copied into the lists as strings, so the file's data can go when the constructor
  // ends. A file that failed to load arrives as null and leaves the lists empty.
  LoadQuips(damage.get());
}

RacingOpponentMain::~RacingOpponentMain() = default;

void RacingOpponentMain::LoadQuips(const TextData* damage) {
  // Cleared before the sections are looked up, so a missing section leaves empty lists and not the
  // lines of an earlier load.
  taddoWinningLines.clear();
  jimmyWinningLines.clear();
  jimmyLosingLines.clear();
  const TextData* level = damage != nullptr ? damage->FindSection("bayou", true) : nullptr;
  const TextData* zone = level != nullptr ? level->FindSection("jimmysfanboat", true) : nullptr;
  const TextData* quips = zone != nullptr ? zone->FindSection("quips", true) : nullptr;
  if (quips == nullptr) return;
  RaceFillLines(*quips, "jimmywinning", jimmyWinningLines);
  RaceFillLines(*quips, "jimmylosing", jimmyLosingLines);
  RaceFillLines(*quips, "taddowinning", taddoWinningLines);
}

RacingHud* RacingOpponentMain::GetHud() const { return dynamic_cast<RacingHud*>(hud_.Get()); }

void RacingOpponentMain::SendHud(int32_t number, MessageArgument argument) {
  RacingHud* hud = GetHud();
  if (hud != nullptr && hud->GetScript() != nullptr) TorvaScript::Deliver(*hud->GetScript(), this, number, argument);
}

// Runs on zone load and again on each restart. The two clocks are reset here and not in SetState,
// so a new race has to come through this method. The water level is read first because the hero's
// boat is placed at that height.
void RacingOpponentMain::Activate() {
  if (TorvaSceneNode* water = FindNodeInNameMap("water")) waterLevel = water->GetWorldPosition().y;
  // A restart finds updates already enabled and must not enable them a second time.
  if (GetUpdateCount() == 0) EnableUpdate();
  if (TorvaSceneNode* node = GetNode()) lastPosition = node->GetWorldPosition();
  raceClock = 0.0f;
  lapClock = 0.0f;
  // A course without its start or the hero's boat still races; nothing is placed.
  if (Critter* boat = RaceCritter(kRaceBoatName)) {
    RaceSend(boat, this, FanBoatMain::kMessageHoldEngine);
    if (const Locator* start = RaceStartLocator()) {
      boat->SetWorldPosition(Vector3(start->location.x, waterLevel, start->location.z));
      const Quaternion facing = Quaternion::FromDirection(start->k);
      boat->SetRotation(facing);
      // The boat's script keeps a heading of its own, so it is set to the same facing as the node.
      if (auto* driver = dynamic_cast<FanBoatMain*>(boat->GetScript())) driver->boatHeading = facing;
      boat->velocity = Vector3();
    }
  }
  if (CameraManager* cameras = GetCameraManager()) {
    if (auto* camera = dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam"))) camera->ResetBehindTaddo(true);
  }
  SetState(kStateStart);
  // Advance counts this down during the countdown too, so of the 10 seconds about 6 are left when
  // racing begins.
  quipCooldown = kStartQuipCooldown;
}

void RacingOpponentMain::StopFanfare() {
  if (auto* fanfare = dynamic_cast<SoundNode*>(startSound_.Get())) {
    fanfare->Stop(0.0f);
    fanfare->Destroy();
  }
  startSound_.Clear();
}

void RacingOpponentMain::ReleaseWake() {
  // The trail is only marked as finished, not destroyed. With the link cleared, the next move on
  // water starts a new trail instead of joining the old one across a jump or a stop.
  if (auto* wake = dynamic_cast<FanBoatWake*>(wake_.Get())) wake->finished = true;
  wake_.Clear();
}

// The base class takes the new state first. Start and racing return from inside the switch; the
// three finished states share the code after it.
void RacingOpponentMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  FanboatRaceState& race = GetFanboatRaceState();
  Critter* boat = RaceCritter(kRaceBoatName);
  switch (newState) {
    case kStateStart: {
      if (Critter* critter = GetCritter()) {
        critter->ClearAnimation();
        critter->SetAnimation(idleClip, true, false);
        // The node follows the path's root bone.
        const GatorModel* model = critter->GetModel() ? critter->GetModel().Get() : nullptr;
        critter->SetPivotBone(model != nullptr ? model->FindBone("root") : -1);
        if (const AnimationInstanceRef path = critter->GetAnimation()) path->SetTime(kPathStartTime);
        // The clip stands still through the countdown; Advance raises the speed from here once
        // targetSpeed is above zero.
        critter->SetAnimationSpeed(0.0f);
        critter->Update(1);
        // The first racing frame's move starts here, not where the last race left the
        // boat: a jump across the course would cross its gates and finish line.
        lastPosition = critter->GetWorldPosition();
      }
      targetSpeed = 0.0f;
      SetHeroLap(0);
      CoreServices::GetGameUi().ClearOnScreenText(false);
      // A restart may come while a countdown is still running; the old timer goes before the new
      // one is posted.
      CancelTimedMessage(kCountdownTimer);
      PostTimedMessage(kCountdownTimer, 1.0f, true);
      countdown = kCountdownSeconds;
      // Ends a fanfare left from an earlier start, so that two never play over each other and the
      // link can take the new one.
      StopFanfare();
      if (SoundNode* fanfare = CreateSoundNode("bfr_trumpet", SoundFlags::kStart, nullptr, false)) {
        startSound_ = fanfare;
      }
      heroLapsDone = 0;
      opponentLapsDone = 0;
      ResetFanboatRaceState();
      SendHud(RacingHudMain::kMessageNewRace, 0);
      CountRaceGates();
      if (Taddo* hero = RaceHero()) hero->EnableControl();
      if (TorvaSceneNode* finish = FindNodeInNameMap(kRaceFinishName); finish != nullptr && finish->GetScript()) {
        finish->GetScript()->Activate();
      }
      RaceSend(RaceCritter(kRaceShortcutGate), this, kRaceGateSetClosed);
      RaceSend(boat, this, FanBoatMain::kMessageReseat);
      // Takes down a wrong-way sign that the last race may have left up.
      ShowWrongWay(false);
      return;
    }
    case kStateRacing:
      if (TorvaSceneNode* finish = FindNodeInNameMap(kRaceFinishName); finish != nullptr && finish->GetScript()) {
        finish->GetScript()->Activate();
      }
      // Only the target jumps to full speed; Advance brings the boat up to it gradually.
      targetSpeed = GetGlobals().jimmysfanboatJimmyMaxSpeed;
      return;
    case kStateJimmyWon:
    case kStateWonAgain:
    case kStateFirstWin:
      break;
    default:
      return;
  }
  RaceSend(boat, this, FanBoatMain::kMessageSilence);
  RaceSend(boat, this, FanBoatMain::kMessageRaceEnd);
  // Jimmy's boat is not stopped dead: Advance keeps running in the finished states and slows the
  // clip down to zero.
  targetSpeed = 0.0f;
  if (newState == kStateFirstWin) {
    if (Taddo* hero = RaceHero()) {
      // Set before the level change is requested, so the entry point is in place when the new
      // level needs it.
      hero->SetNextEntryLocator("loadInFrontOfJimmy", false);
      hero->SetVehicleName("");
    }
    if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementRaceWon, 1);
    if (LevelManager* levels = LevelManager::Get()) {
      levels->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), true);
    }
    // The first win leaves the level, so it opens no try-again menu and does not set raceOver.
    return;
  }
  race.raceOver = true;
  if (newState == kStateWonAgain) {
    RaceAddUnderRoot(new FanboatRaceTryAgainMenu(this, true));
    return;
  }
  // Without the dance the try-again screen comes at once.
  if (!StartRaceDance()) TorvaScript::Deliver(*this, this, kMessageLost, 0);
}

// Fires once a second. From a countdown of 4 the first three calls show 3, 2 and 1, and the fourth
// reaches 0 and starts the race.
void RacingOpponentMain::OnTimer(int32_t id) {
  if (id != kCountdownTimer) return;
  countdown -= 1;
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.ClearOnScreenText(false);
  if (countdown != 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", countdown);
    std::u16string text;
    // The digits are plain ASCII, so widening each character by itself gives valid UTF-16.
    for (const char* c = digits; *c != '\0'; ++c) text.push_back(static_cast<char16_t>(*c));
    ui.AddOnScreenWideText(text, 1);
    return;
  }
  StopFanfare();
  PlaySound("bfr_go", 0, nullptr, false, 0.0f, 0.0f);
  SetState(kStateRacing);
  ui.AddOnScreenText("racego", 0);
  // The timer repeats, so without this it would go on firing and count below zero.
  CancelTimedMessage(kCountdownTimer);
  Critter* boat = RaceCritter(kRaceBoatName);
  RaceSend(boat, this, FanBoatMain::kMessageRaceStart);
  RaceSend(boat, this, FanBoatMain::kMessageSeat);
}

void RacingOpponentMain::FinishWon() {
  SubmitRaceTime(raceClock);
  bool wonBefore = false;
  LevelManager* levels = LevelManager::Get();
  // A chapter replay counts as won before, and the level script is neither asked nor told about
  // the win.
  if (levels != nullptr && levels->IsChapterReplay()) {
    wonBefore = true;
  } else if (levels != nullptr && levels->currentLevel != nullptr && levels->currentLevel->levelScript != nullptr) {
    TorvaScript& level = *levels->currentLevel->levelScript;
    // The level script answers by writing through the pointer, and the answer is read on the next
    // line, so this relies on the message being handled within the call. With no level script the
    // win counts as the first.
    TorvaScript::Deliver(level, this, kRaceLevelAskWon, &wonBefore);
    if (!wonBefore) TorvaScript::Deliver(level, this, kRaceLevelWon, 0);
  }
  CoreServices::GetGameUi().ClearOnScreenText(false);
  SetState(wonBefore ? kStateWonAgain : kStateFirstWin);
}

void RacingOpponentMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  FanboatRaceState& race = GetFanboatRaceState();
  switch (number) {
    case kMessageZoneLoaded:
      Activate();
      CountRaceGates();
      return;
    case kMessageHeroLap: {
      heroLapsDone += 1;
      PlaySound("bfr_lap", 0, nullptr, false, 0.0f, 0.0f);
      // Zero means no best lap yet. A first lap of 42 seconds is stored as it is; a later 40
      // replaces it and a later 45 does not.
      if (race.bestLap == 0.0f || race.bestLap > lapClock) race.bestLap = lapClock;
      float lap = lapClock;
      // Sent before lapClock is zeroed, from a copy that lives until the call is over.
      SendHud(RacingHudMain::kMessageLapTime, &lap);
      lapClock = 0.0f;
      // The hero wins only if Jimmy has not finished by now; the opponent's lap message makes the
      // mirrored test against the hero's lap.
      if (race.opponentLap < kRaceLaps && heroLapsDone == kRaceLaps) {
        FinishWon();
        return;
      }
      GameUiInterface& ui = CoreServices::GetGameUi();
      ui.ClearOnScreenText(false);
      char key[32];
      // The number of laps left is part of the text key: after the first of three laps it is
      // "jfb2lapsleft".
      std::snprintf(key, sizeof key, "jfb%dlapsleft", kRaceLaps - heroLapsDone);
      ui.AddOnScreenText(key, 0);
      return;
    }
    case kMessageOpponentLap:
      opponentLapsDone += 1;
      if (opponentLapsDone == kRaceLaps && race.heroLap < kRaceLaps) SetState(kStateJimmyWon);
      return;
    case kMessageShowGap:
      SendHud(RacingHudMain::kMessageGap, argument);
      return;
    case kMessageLost:
      // Reached directly from SetState when no dance plays, where raceOver is already set; setting
      // it again does no harm.
      race.raceOver = true;
      RaceAddUnderRoot(new FanboatRaceTryAgainMenu(this, false));
      return;
    case kMessageRestart:
      if (HUDUI* hud = HUDUI::Get()) hud->ClosePause();
      // Starts the whole race over, countdown included, in the same zone.
      Activate();
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// The cue is both the sound's name and the subtitle's key. The subtitle stays up for the length of
// the wave, so a sound without its asset gets no subtitle.
void RacingOpponentMain::PlayLine(std::deque<std::string>& lines) {
  const std::string cue = TakeNextShuffledLine(lines);
  if (!cue.empty()) {
    if (SoundNode* line = CreateSoundNode(cue, kRaceLineFlags, nullptr, false)) {
      if (const AssetHandle<WaveAsset> wave = line->GetAsset()) {
        CoreServices::GetGameUi().QueueSubtitle(cue, wave->duration);
      }
    }
  }
  // Drawn even when no line was played, so an empty list is not tried again on each update. The
  // random value is divided by 2^32: 2147483648 gives 0.5 and so a wait of 10 seconds, within a
  // range of 5 to 15.
  quipCooldown = 5.0f + 10.0f * static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0);
}

void RacingOpponentMain::Update() {
  const float step = GatorNode::GetClock().GetStep();
  Advance(step, RaceRealStep(step));
}

// The game step drives the clocks and the taunt wait; the real step is used only for the speed
// change at the end. lastPosition has to keep the previous position until the region test, the
// splash test and the wake have used it.
void RacingOpponentMain::Advance(float step, float realStep) {
  quipCooldown = std::max(0.0f, quipCooldown - step);
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  auto* opponent = dynamic_cast<RacingOpponent*>(critter);
  FireFlyNode* wakeEffect = opponent != nullptr ? opponent->GetWakeEffect() : nullptr;
  FireFlyNode* dripEffect = opponent != nullptr ? opponent->GetDripEffect() : nullptr;
  const Globals& globals = GetGlobals();
  if (state == kStateStart) {
    critter->SetMovingPlatform(false);
    // Where the boat waits: the first racing move starts here.
    lastPosition = critter->GetWorldPosition();
    if (wakeEffect != nullptr) wakeEffect->StopEmitting();
    if (dripEffect != nullptr) dripEffect->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
    // The hero's boat waits facing down the course.
    Critter* boat = RaceCritter(kRaceBoatName);
    if (const Locator* start = RaceStartLocator(); start != nullptr && boat != nullptr) {
      const Quaternion facing = Quaternion::FromDirection(start->k);
      boat->SetRotation(facing);
      if (auto* driver = dynamic_cast<FanBoatMain*>(boat->GetScript())) driver->boatHeading = facing;
    }
  } else {
    critter->SetMovingPlatform(true);
    Vector3 pos = critter->GetWorldPosition();
    if (state == kStateRacing) {
      TorvaEngine* engine = TorvaEngine::Instance();
      if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
        // Tests the path from the last position to this one, not just the end point, so a fast
        // boat cannot skip a thin gate. If this ends the race, the state test further down sees it
        // and the clocks stop.
        regions->TestObject(critter, lastPosition, pos, false);
      }
    }
    const float surface = waterLevel + kRaceSurfaceLift;
    const bool onWater = pos.y <= surface;
    if (onWater) {
      // Only this copy is lifted, not the boat. With water at 2 the surface is 2.1, so a boat at
      // 2.05 is taken as being at 2.1.
      pos.y = surface;
      // True only in the frame of landing: the last position was above the surface and this one is
      // not. From then on lastPosition holds the surface height, so the splash does not repeat.
      if (lastPosition.y > surface) {
        if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("fanboatSplash", pos);
      }
      if (std::fabs(pos.x - lastPosition.x) > kRaceWakeMove || std::fabs(pos.z - lastPosition.z) > kRaceWakeMove) {
        auto* wake = dynamic_cast<FanBoatWake*>(wake_.Get());
        if (wake == nullptr) {
          wake = new FanBoatWake();
          if (RaceAddUnderRoot(wake)) {
            wake_ = wake;
          } else {
            // The node has already been destroyed here, so the pointer must not reach AddSegment.
            wake = nullptr;
          }
        }
        if (wake != nullptr) wake->AddSegment(pos, pos - lastPosition);
      } else {
        ReleaseWake();
      }
    } else {
      ReleaseWake();
    }
    const bool running = onWater && critter->GetAnimationSpeed() > 0.0f;
    if (wakeEffect != nullptr) {
      if (running) {
        wakeEffect->ResumeEmitting();
      } else {
        wakeEffect->StopEmitting();
      }
    }
    // The drips are hidden while the boat runs on the water, and shown when it is in the air or
    // standing still.
    if (dripEffect != nullptr) dripEffect->SetFlags(TorvaSceneNode::kFlagHidden, running, true);
    lastPosition = pos;
    if (state == kStateRacing) {
      raceClock += step;
      lapClock += step;
      if (RacingHud* hud = GetHud()) hud->hudRaceTime = raceClock;
      FanboatRaceState& race = GetFanboatRaceState();
      race.raceTime = raceClock;
      float adjust = 0.0f;
      if (quipCooldown <= 0.0f) {
        if (race.leader == 1) {
          // A random bit chooses between the hero's boast and Jimmy's complaint.
          PlayLine((NextRandom() & 1u) != 0 ? taddoWinningLines : jimmyLosingLines);
          lastQuip = kQuipHeroLeads;
          adjust = globals.jimmysfanboatJimmyMaxAdjust;
        } else if (race.leader == 2) {
          // With Jimmy 3 seconds ahead he gloats only if the last taunt was about the hero
          // leading. Otherwise nothing plays, the wait stays at zero, and the test is made again
          // on the next update until the gap drops below 2 or the lead changes.
          if (std::fabs(race.gap) < kGloatGap || lastQuip == kQuipHeroLeads) {
            PlayLine(jimmyWinningLines);
            lastQuip = kQuipJimmyLeads;
          }
          adjust = -globals.jimmysfanboatJimmyMaxAdjust;
        }
      }
      targetSpeed = globals.jimmysfanboatJimmyMaxSpeed + adjust;
    }
  }
  const float current = critter->GetAnimationSpeed();
  // The most the speed may change in this update. With an acceleration of 0.5 and a real step of
  // 0.02 it is 0.01, so 0.6 heading for 1.0 becomes 0.61. The real step keeps slow motion from
  // stretching the change.
  const float limit = realStep * globals.jimmysfanboatJimmyAcceleration;
  float next = targetSpeed;
  // Within the limit the speed lands exactly on the target, so it never swings around it.
  if (std::fabs(targetSpeed - current) > limit) next = current + (targetSpeed > current ? limit : -limit);
  critter->SetAnimationSpeed(next);
}
