#pragma once

// The Vexmo eggs of the playroom and tin toy terror. An egg keeps its monsters coming:
// when one dies it spawns a hidden, dormant replacement and, every 3 to 5 s, opens and
// hatches the oldest one waiting. Only a blast (a powder keg, dynamite) destroys it; the
// eggs of a zone are counted in ActiveVexmoEggCount, and the last one destroyed sets its
// zone's flag in the level script and tells the zone's exits to record the chapter.

#include <cstdint>
#include <deque>
#include <list>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/HitInfo.h"
#include "render/assets/SpriteImage.h"
#include "player/NodeLink.h"
#include "ui/UINode.h"
#include "world/AnimationClip.h"

class Critter;
class LevelScript;
struct ProgressHint;

// The started, undestroyed eggs of the current zone.
extern int32_t ActiveVexmoEggCount;
// The number the next replacement name is tried with, shared by every egg.
extern int32_t VexmoEggNameCounter;
// Both counters back to 0: a zone's start and a test's.
void ResetVexmoEggCounters();

namespace vexmoegg {

// Between an egg and its monsters.
inline constexpr int32_t kMessageStart = 6;
inline constexpr int32_t kMessageLink = 7;
inline constexpr int32_t kMessageMonsterActive = 120;
inline constexpr int32_t kMessageMonsterDied = 121;
inline constexpr int32_t kMessageHatch = 121;
inline constexpr int32_t kMessageDestroyed = 122;
inline constexpr int32_t kMessageDormant = 123;
// To the level script: the last egg of tin toy terror, of the playroom.
inline constexpr int32_t kLevelSolvedUG = 24;
inline constexpr int32_t kLevelSolvedTR = 26;
// To the area exits: record the chapter when the hero leaves.
inline constexpr int32_t kAreaExitActivateChapter = 20;
// The egg monsters' classes and species; nothing else is spawned from a saved queue.
inline constexpr const char* kFireBugBase = "EggFireBug";
inline constexpr const char* kImpBase = "EggImp";
inline constexpr const char* kFireBugSpecies = "firebug";
inline constexpr const char* kImpSpecies = "imp";
inline constexpr const char* kEggType = "vexmoegg";
// Replacement names tried before an egg gives up.
inline constexpr int32_t kMaxNameTries = 1000;

// The blast every egg, keg and stick deals: source "diediedie", kind "egg".
HitInfo ExplosionHit();
// Message 0 with the blast to the critter's top script when it is alive.
void SendExplosionHit(Critter* critter, TorvaScript* sender);
// The blast radius (TROPHYROOM_TNT_EXPLOSION_RADIUS).
float ExplosionRadius();
// True for a base name and species an egg may spawn ("EggFireBug" with "firebug",
// "EggImp" with "imp", in any case).
bool IsEggMonster(const std::string& baseName, const std::string& species);
// The current zone's eggs all gone: the zone's flag, then the exits told.
void ReportZoneCleared();

}  // namespace vexmoegg

class VexmoEggMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateOpening = 1 };
  static constexpr int32_t kTimerOpen = 0;
  static constexpr int32_t kTimerHatch = 1;
  static constexpr float kHatchDelay = 0.5f;
  static constexpr float kWaitMin = 3.0f;
  static constexpr float kWaitMax = 5.0f;

  explicit VexmoEggMain(TorvaSceneNode* node);
  ~VexmoEggMain() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  // The broken model, no clips, no timers, blowedUp.
  void BreakEgg();
  // Cancels the timers and posts the next open in 3 to 5 s.
  void ScheduleHatch();
  // The replacement for a monster that died; its new name, or empty when none was made.
  std::string SpawnReplacement(Critter& dying);
  // The next free "<base>%03d" name, or empty after kMaxNameTries taken names.
  static std::string NextFreeName(const std::string& base);

  std::list<std::string> liveMonsters;
  std::deque<std::string> hatchQueue;
  AssetHandle<AnimationClip> openClip;
  AssetHandle<AnimationClip> idleClip;
  bool blowedUp = false;

 private:
  // Spawns a hidden, dormant monster of the egg at its home; null when it cannot.
  Critter* SpawnDormant(const std::string& name, const std::string& registryType, const std::string& species);
  void Hatch();
  void Destroy(TorvaScript* sender);
};

// The egg counter on the HUD: the icon and the count of eggs left, hidden while the
// screen fades. Its zone script owns it.
class VexmoEggHud : public UINode {
 public:
  static constexpr float kIconX = 1600.0f;
  static constexpr float kIconY = 900.0f;
  static constexpr float kCountX = 1750.0f;
  static constexpr float kCountY = 915.0f;
  static constexpr float kCountScale = 2.0f;

  VexmoEggHud();
  ~VexmoEggHud() override;
  void Render(const Matrix4& world) override;

  SpriteImage icon;
};

// The first start of an egg zone: the script's own, the counters from 0 and the egg HUD
// (held in `hud`; the zone script takes it down with itself). Later calls do nothing.
void EnterEggZone(LevelScript& script, TorvaSceneNode* node, NodeLink& hud);
// The zone's HUD gone, when it is still there.
void LeaveEggZone(NodeLink& hud);
// The hints of an egg zone: silent (and shown) below `fewest` eggs, else spoken; the third
// keeps coming back.
bool ShowEggZoneHint(int32_t fewest, int32_t index, const ProgressHint& hint);

