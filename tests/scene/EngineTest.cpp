/*
 * Follows TorvaEngine from Create through its frames to Destroy, and checks the order in which
 * members are built, run and freed. The fixture's services log each call with a bracketed suffix
 * naming the members present at that moment, so one comparison covers both the order and the
 * state. BeginFrame and PumpMessages form a pair: the first opens a frame, and the second deletes
 * what was marked, updates sound and reads, and closes it. The version file and the command line
 * are read during Create, so tests of those set them up first and build a new engine for each
 * case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "SceneNodeTestSupport.h"
#include "scene/InputManager.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"

namespace {

using EngineLifecycle = EngineFixture;

TEST_F(EngineLifecycle, StartupCreatesTheMembersInOrder) {
  TorvaEngine* engine = TorvaEngine::Create("", false);
  ASSERT_EQ(engine, TorvaEngine::Instance());
  EXPECT_EQ(log, (EngineLog{
                     "create renderer [I]",
                     "create debug geometry [I]",
                     "create immediate renderer [I]",
                     "create texture cache [ID]",
                     "create material cache [ID]",
                     "create model cache [ID]",
                     "create animation cache [ID]",
                     "create sound manager [ID]",
                     "create particle cache [IDR]",
                 }));
  // The rumble cache follows the particle cache.
  ASSERT_NE(engine->GetRumbleCache(), nullptr);
  EXPECT_EQ(engine->GetRumbleCache()->GetExtension(), ".rbl");
  // The scene manager comes last and is the one the scene reaches.
  ASSERT_NE(engine->GetSceneManager(), nullptr);
  // Scene code reaches the manager through SceneServices, so startup has to publish the same
  // object that the engine returns.
  EXPECT_EQ(SceneServices::GetSceneManager(), engine->GetSceneManager());
  EXPECT_NE(engine->GetSceneManager()->GetRoot(), nullptr);
  // The engine's own empty listeners.
  EXPECT_EQ(engine->GetKeyboardEvent().GetCount(), 1u);
  EXPECT_EQ(engine->GetMouseEvent().GetCount(), 1u);
  EXPECT_EQ(engine->GetWmMsgProcEvent().GetCount(), 0u);
  EXPECT_EQ(GetDebugConsole(), nullptr);

  // A second Create hands back the same engine and builds nothing again.
  log.clear();
  EXPECT_EQ(TorvaEngine::Create("again", false), engine);
  EXPECT_TRUE(log.empty());
}

// The engine object exists, but its members do not. A later Create that does not skip startup
// fills in that same object, giving the nine service calls of a normal start.
TEST_F(EngineLifecycle, SkippedStartupBuildsNothingUntilAskedFor) {
  TorvaEngine* engine = TorvaEngine::Create("", true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine->GetInputManager(), nullptr);
  EXPECT_EQ(engine->GetSceneManager(), nullptr);
  EXPECT_EQ(engine->GetKeyboardEvent().GetCount(), 0u);
  EXPECT_EQ(TorvaEngine::Create("", false), engine);
  EXPECT_EQ(log.size(), 9u);
}

TEST_F(EngineLifecycle, ShutdownDestroysTheMembersInOrder) {
  TorvaEngine& engine = Start();
  // Registered so that shutdown has a pointer to clear, which must happen before the particle
  // cache it refers to is destroyed.
  TorvaEngine::SetParticleCachePointer(engine.GetParticleEffectCache());
  // The deleter below is a lambda without captures, so it can reach the log only through a static.
  // The pointer is assigned separately because a static initializer runs just once, while the
  // fixture's log is new for each test.
  static EngineLog* treeLog = nullptr;
  treeLog = &log;
  // Only its address is used, as a non-null tree; the deleter ignores its argument.
  static char treeToken = 0;
  engine.SetWorldCollisionTree(CollisionTreeOwner(reinterpret_cast<CollisionBsp*>(&treeToken),
                                                  [](CollisionBsp*) { treeLog->push_back("destroy collision tree" + EngineMembers()); }));
  // Leaves an event undelivered, so that shutdown also has to cope with a queue that is not empty.
  engine.QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(27, 1));

  TorvaEngine::Destroy();
  EXPECT_EQ(TorvaEngine::Instance(), nullptr);
  // Materials go before textures, fonts are unloaded while the texture cache still exists, and the
  // renderer is destroyed last.
  EXPECT_EQ(log, (EngineLog{
                     "particle pointer cleared",
                     "destroy particle cache [IDRUS]",
                     // the rumble cache and the region manager go here
                     "free music streamers [IDS]",
                     "destroy sound manager [IDS]",
                     "destroy model cache [ID]",
                     "destroy material cache [ID]",
                     "unload fonts [ID]",
                     "destroy texture cache [ID]",
                     "destroy animation cache [ID]",
                     "destroy collision tree [ID]",
                     "destroy debug geometry [ID]",
                     "destroy immediate renderer [ID]",
                     "destroy renderer [I]",
                 }));
  EXPECT_EQ(SceneServices::GetSceneManager(), nullptr);
  // Destroying again is harmless.
  TorvaEngine::Destroy();
}

TEST_F(EngineLifecycle, WithNoServicesInstalledTheEngineRunsOnItsOwnMembers) {
  // Takes away the services that the fixture installed, before Create can ask them for anything.
  EngineServices::Install(nullptr);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  EXPECT_EQ(engine->GetRenderer(), nullptr);
  EXPECT_EQ(engine->GetSoundManager(), nullptr);
  EXPECT_NE(engine->GetInputManager(), nullptr);
  EXPECT_NE(engine->GetRegionManager(), nullptr);
  EXPECT_NE(engine->GetSceneManager(), nullptr);
  // A full frame must run even though the renderer and the sound manager are null.
  engine->BeginFrame();
  engine->PumpMessages();
  EXPECT_EQ(engine->GetFrameCount(), 1u);
}

struct VersionCase {
  const char* file;  // null: no file
  const char* name;
  const char* version;
};

TEST_F(EngineLifecycle, VersionFileGivesNameAndVersionWithDefaults) {
  // A file that can be read gets defaults for what it lacks. With no file, or with a block comment
  // that is never closed, both strings stay empty instead. In the last case the comment opens
  // behind "//" and still counts.
  const VersionCase cases[] = {
      {nullptr, "", ""},
      {"", "Untitled", "0.0.0 (FINAL)"},
      {"Other = 1;", "Untitled", "0.0.0 (FINAL)"},
      {"GameName = Taddo; GameVersionPC = 1.0.4;", "Taddo", "1.0.4 (FINAL)"},
      {"GameVersionPC = 2.1;", "Untitled", "2.1 (FINAL)"},
      {"// /* never closed\nGameName = Taddo;", "", ""},
  };
  // The case without a file has to come first: each later case overwrites version.tdf, and nothing
  // here deletes it.
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "(missing)");
    if (c.file != nullptr) data.Write("version.tdf", c.file);
    TorvaEngine* engine = TorvaEngine::Create("", false);
    EXPECT_EQ(engine->GetGameName(), c.name);
    EXPECT_EQ(engine->GetGameVersion(), c.version);
    TorvaEngine::Destroy();
  }
}

TEST_F(EngineLifecycle, VersionFileIsFoundWhateverItsLetterCase) {
  data.Write("Version.TDF", "GameName = Taddo;");
  EXPECT_EQ(TorvaEngine::Create("", false)->GetGameName(), "Taddo");
}

struct GameDataCase {
  const char* commandLine;
  const char* root;  // null: unchanged
};

TEST_F(EngineLifecycle, GameDataOptionTakesTheFirstPositionalArgument) {
  // One or two dashes, any letter case and a longer name such as GAMEDATAFOLDER are accepted, but
  // the shorter "gamedat" is not. The path may stand before or after the option, the first of two
  // wins, and the program name does not count as one.
  const GameDataCase cases[] = {
      {"taddo -gamedata /games/taddo/", "/games/taddo/"},
      {"taddo --gamedata /games/taddo/", "/games/taddo/"},
      {"taddo -GAMEDATAFOLDER /games/taddo/", "/games/taddo/"},
      {"taddo /games/taddo/ -gamedata", "/games/taddo/"},
      {"taddo -gamedata first/ second/", "first/"},
      // The option's own value is not read; only a positional argument counts.
      {"taddo -gamedata=/elsewhere/ /games/taddo/", "/games/taddo/"},
      {"taddo -gamedata=/elsewhere/", nullptr},
      {"taddo -gamedata", nullptr},
      {"taddo -gamedat /games/taddo/", nullptr},
      {"taddo /games/taddo/", nullptr},
  };
  const std::string unchanged = GetFileSystem().GetDataRoot();
  for (const GameDataCase& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // The data root belongs to the file system and outlives the engine, so without this a case
    // that expects no change would see the previous case's folder.
    GetFileSystem().SetDataRoot(unchanged);
    TorvaEngine::SetCommandLine(CommandLine(c.commandLine));
    TorvaEngine::Create("", false);
    EXPECT_EQ(GetFileSystem().GetDataRoot(), c.root != nullptr ? std::string(c.root) : unchanged);
    TorvaEngine::Destroy();
  }
}

TEST_F(EngineLifecycle, FrameRunsItsStepsInOrder) {
  TorvaEngine& engine = Start();
  EXPECT_EQ(TorvaEngine::GetFramePhase(), 0);

  engine.BeginFrame();
  EXPECT_EQ(TorvaEngine::GetFramePhase(), 1);
  EXPECT_EQ(engine.GetFrameCount(), 1u);
  EXPECT_GE(engine.GetFrameStartTime(), 0.0);
  EXPECT_EQ(log, (EngineLog{"expire shapes"}));

  // A killed script and a destroyed node are deleted by the pump, scripts first, then
  // the sound and the read scheduler have their frames.
  log.clear();
  // Kill and Destroy only mark their objects; the deletions appear in the log once PumpMessages
  // runs. Both objects are made with plain new and are deleted by the engine's side, not by the
  // test.
  auto* script = new RecordingScript(nullptr, &log, "script");
  auto* node = new RecordingNode(&log, "node");
  engine.GetSceneManager()->AddNode(node, 0);
  script->Kill();
  node->Destroy();
  ReadSchedulerProbe probe(engine, data.Path(), &log);
  EXPECT_EQ(probe.GetStatus(), 1);
  engine.PumpMessages();
  EXPECT_EQ(TorvaEngine::GetFramePhase(), 0);
  EXPECT_EQ(log, (EngineLog{"script:deleted", "node:deleted", "sound update", "read scheduler update"}));
  // The status was 1 before the pump and is 0 now, so the pump drove the read scheduler and did
  // not merely log it.
  EXPECT_EQ(probe.GetStatus(), 0);

  const double firstStart = engine.GetFrameStartTime();
  engine.BeginFrame();
  EXPECT_EQ(engine.GetFrameCount(), 2u);
  // Not strictly greater, as the clock may not have moved between two frames this close together.
  EXPECT_GE(engine.GetFrameStartTime(), firstStart);
  engine.PumpMessages();
}

TEST_F(EngineLifecycle, PumpClearsTheInputEdgesAndTheSceneRunsOnTheInputClock) {
  TorvaEngine& engine = Start();
  InputManager& input = *engine.GetInputManager();
  // Pressed and released last for one frame and are cleared by the pump; held lasts until the key
  // or button changes.
  input.keyPressed['A'] = input.keyReleased['B'] = input.keyHeld['C'] = true;
  input.mousePressed[0] = input.mouseReleased[2] = input.mouseHeld[1] = true;
  input.wheel = 240.0f;
  engine.PumpMessages();
  EXPECT_FALSE(input.keyPressed['A']);
  EXPECT_FALSE(input.keyReleased['B']);
  EXPECT_FALSE(input.mousePressed[0]);
  EXPECT_FALSE(input.mouseReleased[2]);
  EXPECT_EQ(input.wheel, 0.0f);
  // Held state is not an edge.
  EXPECT_TRUE(input.keyHeld['C']);
  EXPECT_TRUE(input.mouseHeld[1]);

  // The scene's clock has no time of its own here: it reads these fields, so a change shows at
  // once without a pump.
  input.gameTimeF = 12.5f;
  input.paused = true;
  EXPECT_EQ(SceneServices::GetGameClock().GetGameTime(), 12.5f);
  EXPECT_TRUE(SceneServices::GetGameClock().IsPaused());
  TorvaEngine::Destroy();
  // With the input manager gone, the clock must fall back to zero rather than read from the
  // destroyed object.
  EXPECT_EQ(SceneServices::GetGameClock().GetGameTime(), 0.0f);
}

TEST_F(EngineLifecycle, WorldCollisionTreeIsReplacedAndFreed) {
  TorvaEngine& engine = Start();
  // Static so that the release lambda can stay without captures. It is reset on the next line
  // because the initializer would not run again if the test were repeated in one process.
  static int freed = 0;
  freed = 0;
  static char first = 0;
  static char second = 0;
  const auto release = [](CollisionBsp*) { ++freed; };
  engine.SetWorldCollisionTree(CollisionTreeOwner(reinterpret_cast<CollisionBsp*>(&first), release));
  engine.SetWorldCollisionTree(CollisionTreeOwner(reinterpret_cast<CollisionBsp*>(&second), release));
  // Setting the second tree freed the first and left the second alone. Destroy then frees that
  // one, which brings the count to 2.
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(engine.GetWorldCollisionTree(), reinterpret_cast<CollisionBsp*>(&second));
  TorvaEngine::Destroy();
  EXPECT_EQ(freed, 2);
}

}  // namespace
