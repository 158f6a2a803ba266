#pragma once

// The whole game in a test: the program's own start-up (GameSession, as main() runs it)
// on the headless backends, stepped one frame at a time through the frame loop's own
// frame, driven by scripted input and inspected by name. Every clock the game reads is
// the kit's, moving 1/60 s a frame, and every generator starts from the options' seed,
// so the same input gives the same state. One kit at a time in a process; main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameMain.h"
#include "kit/KitStandIns.h"
#include "platform/GamePad.h"
#include "scene/TorvaScript.h"

class Critter;
class GameCam;
class LevelManager;
class LightNode;
class TorvaCamera;
class TorvaSceneNode;
struct Locator;
struct SaveSlot;

struct KitOptions {
  // The data folder ("game:"); empty takes the generated test data.
  std::string dataRoot;
  // Runs on a copy of the generated test data under the kit's folder. The game writes its
  // tuning table back to the data at the end of every level: a test that changes tuning
  // values asks for it, so that the shared data keeps its table.
  bool copyData = false;
  // Threads of the work queue: 0 runs its jobs on the main thread.
  int workers = 0;
  // Starts NextRandom, the particle generator and the wave-noise generator.
  std::uint64_t seed = 1;
  // Saves, the per-user folder and temporary files go under it; empty makes one that
  // the kit removes at Shutdown.
  std::string folder;
  // The bundle arena; small, so a test process reserves little.
  std::uint64_t bundleArenaBytes = 24u << 20;
  // On the OpenGL device (offscreen where SDL_VIDEODRIVER says so) instead of the recorder.
  bool onScreen = false;
  // The recording stand-in (GameKit::Hero) answers the game's calls to the hero in place of
  // the real one; his node is still the one the level spawns.
  bool standInHero = false;
  // The recording stand-in (GameKit::Ui) takes the game's interface calls in place of the
  // real GameUI and HUD.
  bool standInUi = false;
  // Passed on to GameMainOptions::trace.
  std::function<void(std::string_view step)> trace;
};

// A sound voice that is playing.
struct KitSound {
  std::string name;
  float volume = 0.0f;
  bool looping = false;
};

// A delivered script or timed message. Scripts are named by their node, or by their class
// when they have none; a timed message carries its id as the number and has no sender.
struct KitMessage {
  std::string sender;
  std::string receiver;
  std::int32_t number = 0;
  std::intptr_t argument = 0;
  bool timed = false;
};

// The parts of StateHash, for a test that compares only some of them.
struct KitStateParts {
  // What a save would write: the hero, the level progress, the level script's variables,
  // the objects, regions and locators of the zone, and where the game is.
  std::uint64_t saved = 0;
  // Every scene node's name and position, rotation and scale, quantized.
  std::uint64_t transforms = 0;
  // The same of the critters alone, in any order: the hero and the zone's objects, which a
  // save places.
  std::uint64_t placed = 0;
  // The core, particle and wave-noise generators.
  std::uint64_t generators = 0;
  long frames = 0;
};

class HUDUI;

class GameKit {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  GameKit();
  ~GameKit();  // Shutdown
  GameKit(const GameKit&) = delete;
  GameKit& operator=(const GameKit&) = delete;

  // The start-up and the first level (the shop). False, with Error(), when the program
  // did not start or the shop did not load; Shutdown is still due.
  bool Start(const KitOptions& options = {});
  // Each asks for a level as the game does and returns once it runs: false when it did
  // not load. Level and zone are names: LoadLevel("frenchQuarter", "courtyard").
  bool LoadLevel(const std::string& level, const std::string& zone);
  bool NewGame();
  // Every generator from the seed again, as Start seeds them: a journey that travels on from
  // one zone does not depend on what that zone's objects drew.
  void Reseed(std::uint64_t seed);
  // The chapters menu's replay of a chapter: the zone with the hero as its chapter data
  // starts him.
  bool StartChapter(const std::string& level, const std::string& zone);
  // A slot of the save list, newest first (LevelManager::LoadSaveSlots).
  bool Continue(int slot);
  bool ReturnToShop();
  // Writes a save of the running level, as a save point does.
  void Save();

  // Frames of the frame loop. A frame that ends the level loads what comes next, as the
  // main loop does; false once a level fails to load or the run ends.
  bool Step(int frames = 1);
  // Steps until the predicate holds (checked before each frame); false when it still did
  // not after `limit` frames or the run ended.
  bool StepUntil(const std::function<bool()>& predicate, int limit);
  // Until the load screen has faded out.
  bool StepUntilLoaded(int limit = 600);
  // Steps until the hero has arrived: shown (a first visit's fly-through hides him until
  // it ends) and seen through his own camera, the view's blend to it over.
  bool StepUntilHeroArrived(int limit = 1200);
  // Steps until the hero has arrived and walked in: an arrival's walk-in holds the stick
  // until its clip ends, as it does a player's.
  bool StepUntilHeroWalkedIn(int limit = 1200);

  // Input, taken at the next frame. Keys are virtual-key codes; buttons 0 left, 1 right,
  // 2 middle.
  void Key(int code, bool down);
  void MouseMove(int x, int y);
  void MouseButton(int button, bool down);
  void Pad(int index, const platform::GamePadState& state);
  // The pad recording (24-byte records; the keyboard is not recorded) from the next frame.
  bool Record(const std::string& path);
  void StopRecording();
  bool Play(const std::string& path);

  // The log of delivered messages, from when it is turned on (off at Start: a long run
  // delivers many).
  void LogMessages(bool on);
  const std::vector<KitMessage>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

  // Inspection by name (case ignored where the game ignores it); null when absent.
  TorvaSceneNode* FindNode(const std::string& name) const;
  Critter* FindCritter(const std::string& name) const;
  Locator* FindLocator(const std::string& name) const;
  GameCam* FindCamera(const std::string& name) const;
  TorvaCamera* CurrentCamera() const;
  // Class names of the node's scripts, bottom first, and the top script's saved variables.
  std::vector<std::string> ScriptStack(const TorvaSceneNode& node) const;
  std::string SavedVariables(const TorvaSceneNode& node) const;
  std::vector<KitSound> PlayingSounds() const;
  // The zone song the music manager plays.
  std::string ZoneSong() const;
  // Peak of the mixed output of the last frame (0 silence, 1 full scale).
  float MixedLevel() const;
  LevelManager* Levels() const;
  // The save slot the game plays in; null before a game is started or continued.
  SaveSlot* CurrentSaveSlot() const;
  // A light of a loaded zone's world, by name; null when none has it.
  LightNode* FindWorldLight(const std::string& name) const;
  // The draws of the last frame (headless recorder only); 0 elsewhere.
  std::size_t DrawCount() const;
  // The level path and zone running now.
  std::string CurrentLevel() const;
  std::string CurrentZone() const;

  // The stand-in hero: the game's calls reach him only with KitOptions::standInHero.
  KitHero& Hero() { return hero_; }
  // The recording interface: the game's calls reach it only with KitOptions::standInUi.
  KitUi& Ui() { return ui_; }
  // The real HUD, null without one (or with the stand-in interface); its on-screen lines
  // that still count down and its subtitle queue, in UTF-8.
  HUDUI* Hud() const;
  std::vector<std::string> OnScreenText() const;
  std::vector<std::string> Subtitles() const;
  GameSession& Session() { return session_; }
  long Frames() const;
  double Seconds() const;

  // Nothing timing-dependent goes in: no wall clock, no thread order, no GPU results.
  std::uint64_t StateHash() const;
  KitStateParts StateParts() const;

  // The program's shutdown, then what the kit installed; safe to call twice.
  void Shutdown();

  const std::string& Error() const { return error_; }
  const std::string& Folder() const { return folder_; }

 private:
  class Clock;
  bool NextLevel();
  void BeforeFrame();
  void AfterFrame();

  static void OnMessage(void* kit, const DeliveredMessage& message);

  std::unique_ptr<Clock> clock_;
  std::vector<KitMessage> messages_;
  KitHero hero_;
  KitUi ui_;
  GameSession session_;
  std::string error_;
  std::string folder_;
  bool ownsFolder_ = false;
  bool started_ = false;
  bool running_ = false;
  float mixedLevel_ = 0.0f;
  std::string previousRoot_;
  std::string previousUserData_;
  bool hadUserData_ = false;
};
