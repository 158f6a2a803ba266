#pragma once

// The kit's stand-in hero (for tests that ask for him in place of the real one) and user
// interface: they implement the game core's seams. Each records what the game asked of it. They override
// only what they record or answer; the rest keeps the interfaces' defaults, so they keep
// compiling as the interfaces grow.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"

class Critter;

class KitHero : public HeroInterface {
 public:
  // Every call the game made, in order: its name, then its text argument if it has one
  // ("AddPower boomerang").
  std::vector<std::string> calls;
  // What CanBeDamaged answers.
  bool damageable = true;
  // His health, which a real hero keeps on his node.
  int32_t health = 0;
  int32_t maxHealth = 0;

  // Tests' hands on him. Move steps his node (the critter manager's hero) there, through
  // the regions on the way; Hurt takes health and, at none left, asks for a respawn as
  // his death would.
  void Move(const Vector3& position);
  void Hurt(int32_t damage);
  void GivePower(HeroMove move);
  // The critter manager's hero; null without a level.
  TorvaSceneNode* GetHeroNode() const override;
  // The number of recorded calls that start with the name.
  int CountCalls(const std::string& name) const;

  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override;
  // His hands, as his own code uses them. Punch sends a slap ("punch1" to "punch3") as a
  // hit (message 0 with a HitInfo) from his top script to the critter's. Use presses the
  // use button: the critter his pad names is activated when its script allows it; false
  // when there was nothing to use. PickUp takes a carried object onto his node (false
  // when it is none or he carries something); PutDown lets it go where its script puts it.
  void Punch(Critter& target, int slap = 1);
  bool Use();
  bool PickUp(Critter& object);
  void PutDown();
  TorvaSceneNode* GetCarriedObject() const override;

  bool CanBeDamaged() const override { return damageable; }
  void SendMessageToTopScript(int32_t number, MessageArgument argument) override;
  void TakeControlForCamera() override;
  void RestoreControlAfterCamera() override;
  void SetControlEnabled(bool enabled) override;
  void SetFrozen(bool frozen) override;
  void SetHealth(int32_t newHealth, int32_t newMaxHealth) override;
  void SetPendingCutscene(const std::string& className) override;
  void SnapCameraToNode(TorvaSceneNode* node) override;
  void Respawn(bool flag) override;
  // His values as text-data lines, read back by LoadProperties: a save carries them.
  void SaveProperties(std::string& text) const override;
  void LoadProperties(const TextData& section) override;
  void AddPower(const std::string& name, int32_t flag) override;
  void SetBeadBarCount(int32_t bars) override;
  bool CreateHeroCamera(const Vector3& entryPosition, const Quaternion& entryRotation) override;

 private:
  // Only read while it is a live child of his node: it may be destroyed under him.
  Critter* carried_ = nullptr;
  int32_t carriedZone_ = 0;
};

// The level's HUD: remembers how often it was drawn and whether it is hidden.
class KitHud : public HUDUIBase {
 public:
  void Render() override { ++renders; }
  void LateUpdate() override { ++updates; }
  int renders = 0;
  int updates = 0;
};

class KitUi : public GameUiInterface {
 public:
  struct LoadScreenRequest {
    std::string levelPath;
    std::string areaName;
    bool saving = false;
  };
  // An on-screen text line the HUD shows.
  struct OnScreenLine {
    std::string key;
    int32_t tag = 0;
    float secondsLeft = 0.0f;
  };

  std::unique_ptr<GameUIBase> CreateGameUI() override;
  std::unique_ptr<HUDUIBase> CreateHud() override;
  LoadScreen* CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) override;
  void EndSaving(LoadScreen& screen, bool written) override;
  void AddOnScreenText(const std::string& key, int32_t tag) override;
  void ClearOnScreenText(bool destroyEffects) override;
  void QueueSubtitle(const std::string& key, float seconds) override;
  void DropSubtitle() override;
  // By key: the stand-in shows keys, not their localized words.
  bool HasOnScreenText(const std::string& key) const override;
  void SetOnScreenTextHold(bool hold) override { textHold = hold; }
  void FlyOnWidget(const std::string& name) override;
  void SetWidgetFollowsHeroOpacity(const std::string& name, bool follow) override;
  void ShowActionPrompt(const std::u16string& text) override;
  void HideActionPrompt() override;
  // The kit shows no map: the trolley registry travels when the test asks it.
  TorvaSceneNode* CreateTrolleyScreen() override;
  void SetHudOverrideNode(TorvaSceneNode* node) override;

  // A frame's time passes for the on-screen lines, as the HUD counts them down.
  void Tick(float seconds);

  // The current HUD when it is the kit's; null otherwise.
  KitHud* Hud() const;

  int gameUis = 0;
  int huds = 0;
  int savesEnded = 0;
  std::vector<LoadScreenRequest> loadScreens;
  // Every text call the game made, in order: "AddOnScreenText key tag",
  // "ClearOnScreenText 1", "QueueSubtitle key", "DropSubtitle".
  std::vector<std::string> textCalls;
  // What shows now: the on-screen lines, oldest first, and the subtitle queue by key.
  std::vector<OnScreenLine> onScreen;
  std::vector<std::string> subtitles;
  bool textHold = false;
  // Every widget and prompt call, in order: "FlyOnWidget lives", "SetWidgetFollowsHeroOpacity
  // health 1", "ShowActionPrompt <text as UTF-8>", "HideActionPrompt", "CreateTrolleyScreen",
  // "SetHudOverrideNode 1" (0 when cleared).
  std::vector<std::string> hudCalls;
  // The widgets that follow the hero's opacity now, and the prompt shown now (empty: none).
  std::set<std::string> followingHeroOpacity;
  std::u16string actionPrompt;
  bool actionPromptShown = false;
};

// Stand-ins for classes the test levels place that no game level has: the pad doors
// ("PadDoorsMain") and the heavy sack (node type "HeavySack", script "HeavySackMain"), a
// plain heavy prop unlike the bakery's flour sack. Each name is registered only while its
// registry lacks it.
void RegisterKitStandInClasses();
