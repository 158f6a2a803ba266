// The opening cutscene of a new game in the shop, on fifteen path cameras with short
// paths, the hero standing in the shop under his shop script, the cutscene song in a
// data folder of the test's own and a level manager whose saves go to the test's folder.
#include "ui/ZumboShopCutscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"
#include "foundation/FileSystem.h"
#include "objects/AnimCam.h"
#include "objects/CameraTestSupport.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "platform/HeadlessAudioDevice.h"
#include "player/Taddo.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/WaveTestSupport.h"
#include "ui/PictureFrameMain.h"
#include "ui/ZumboShopTaddoMain.h"

namespace {

using camera_test::CameraFixture;

// Plays the shop cutscene script frame by frame on the engine's camera fixture and checks what is
// on screen at each step and what is left behind at the end. The fixture builds sound, music, a
// level manager with one save slot, path cameras and a hero. A fixture test then snapshots the
// scene root's children where it needs them, calls Start and steps frames. ExpectNewGameStarted
// compares the root with that snapshot, so the snapshot has to be taken before Start. The last two
// tests use no fixture and check script registration and camera naming.
constexpr char kShopCutsceneClass[] = "ZumboShopCutscene";
constexpr float kShopCutFrame = 0.05f;
// A path lasts 0.2 s and a frame 0.05 s, so a shot needs at least four frames; the frame limits in
// the tests below are worked out from this ratio and must change with it.
constexpr float kShopCutPathSeconds = 0.2f;

// The hero and the shop's two named critters.
class ShopCritters final : public CritterManagerInterface {
 public:
  Critter* GetHero() const override { return hero; }
  // The match is exact, letter case included, and any other name gives null. The nodes SetUp adds
  // therefore have to carry these same two names.
  Critter* FindCritter(const std::string& name) const override {
    if (name == "shopFrontNonGlow") return shopFront;
    if (name == "streetCrack") return crack;
    return nullptr;
  }
  void UnregisterCritter(const std::string&, const Critter*) override {}
  Critter* SpawnCritter(const std::string&, const std::string&, const char*, const ModelHandle&, const Vector3&,
                        const Quaternion&, int32_t) override {
    return nullptr;
  }
  Critter* hero = nullptr;
  Critter* shopFront = nullptr;
  Critter* crack = nullptr;
};

class ZumboShopCutsceneTest : public CameraFixture {
 protected:
  // The order matters: the critter interface, sound and data root are in place before the level
  // manager, cameras and hero that may use them. A failed ASSERT leaves SetUp early and the test
  // body is not run, but TearDown still is.
  void SetUp() override {
    CameraFixture::SetUp();
    SetCritterManagerInterface(&shop);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
    ASSERT_TRUE(sound->Init(8, 1));
    music = std::make_unique<MusicManager>();
    CreateCutsceneMusicStreamer();

    previousRoot_ = GetFileSystem().GetDataRoot();
    // At 48000 samples a second this is thirty seconds of zero samples. Fifteen paths of 0.2 s
    // take about three seconds, so the song outlasts the cutscene and it is the cutscene that has
    // to stop it.
    const std::vector<uint8_t> wave = MakeConstantWave(30 * 48000, 0);
    // Write creates the empty file and gives its path, and the temporary stream then fills it. The
    // stream closes at the end of this statement, so the file is complete before the data root is
    // pointed at it.
    std::ofstream(folder_.Write("data/music/zumboShopCutscene.wav", ""), std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    GetFileSystem().SetDataRoot(folder_ / "data/");
    SaveDiary::SetSaveRootOverride(folder_ / "saves");
    // The clock gives the same number at each call, so a name made from it does not vary between
    // runs. It is set before AddSaveSlot, and TearDown replaces it with an empty one.
    SetSaveNameClock([] { return int64_t{1492787710}; });

    levels = LevelManager::Create();
    // The new slot's index becomes the current one; the skip test uses it to index saveSlots, so
    // it must be a real slot and not -1.
    levels->currentSlot = levels->AddSaveSlot();

    AddCamera("TADDOCAM");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    // One bundle holds every shot's path: the camera moves along +x.
    AnimBuilder path;
    path.duration = kShopCutPathSeconds;
    path.tracks.resize(1);
    path.tracks[0].translation[0] =
        AnimBuilder::Channel::Curve({0.0f, kShopCutPathSeconds}, {{0.0f, 0.0f, kShopCutPathSeconds, 0.0f}});
    const std::vector<uint8_t> pathBytes = path.Build();
    HotBuilder bundle;
    // Each step's camera gets a path entry under its own name plus ".campath", all with the same
    // bytes, so the shots differ in name only and last equally long.
    for (int32_t n = 0; n < ZumboShopCutscene::kStepCount; ++n) {
      const std::string name = ZumboShopCutscene::StepCameraName(n);
      bundle.AddStored(name + ".campath", pathBytes);
      AddCamera<AnimCam>(name)->playsPath = true;
    }
    anims->AddBundle(MakeBundle(bundle), false);

    shop.shopFront = AddCritter("shopFrontNonGlow");
    shop.crack = AddCritter("streetCrack");
    heroNode = new Taddo();
    heroNode->SetName("taddo");
    Scene().AddNode(heroNode, 0);
    shop.hero = heroNode;
    // The pointer is kept because the cutscene puts a script of its own on the hero; the end
    // checks compare the hero's script with this one to see that it was given back.
    shopHero =
        dynamic_cast<ZumboShopTaddoMain*>(ScriptManager::Instance().CreateScript("ZumboShopTaddoMain", heroNode));
    ASSERT_NE(shopHero, nullptr);
    heroNode->AttachScript(shopHero);
  }

  // The scene's nodes and scripts are flushed away while the sound and music objects still exist.
  // The critter interface goes back to the base fixture's manager before its tear-down runs, since
  // shop is a member of this object and must not stay installed after it.
  void TearDown() override {
    LevelManager::Destroy();
    Scene().Reset();
    ScriptManager::Instance().FlushDeletes();
    scene_delete_test::FlushSceneDeletes();
    SetSaveNameClock({});
    SaveDiary::SetSaveRootOverride({});
    GetFileSystem().SetDataRoot(previousRoot_);
    DestroyCutsceneMusicStreamer();
    music.reset();
    sound.reset();
    engine->GetInputManager()->smoothing = true;
    SetCritterManagerInterface(&critters);
    CameraFixture::TearDown();
  }

  // The fixture never deletes the node itself: it is left to the scene, which TearDown resets, so
  // the returned pointer is good only until then.
  Critter* AddCritter(const std::string& name) {
    auto* node = new Critter();
    node->SetName(name);
    Scene().AddNode(node, 0);
    return node;
  }

  // What the shop's front end does: the song is made ready, then the cutscene made by name.
  ZumboShopCutscene* Start() {
    PlayCutsceneMusic("zumboShopCutscene", false);
    // A second song is started in the music manager so that the end has something to silence;
    // without it the empty-song check in ExpectNewGameStarted would prove little.
    music->PlaySong("shopTune", false);
    TorvaScript* made = ScriptManager::Instance().CreateScript(kShopCutsceneClass, nullptr);
    auto* cutscene = dynamic_cast<ZumboShopCutscene*>(made);
    // EXPECT is used because ASSERT cannot return from a function with a result. Callers get null
    // on failure and have to check it.
    EXPECT_NE(cutscene, nullptr);
    return cutscene;
  }

  // Nodes that are dead but still hang in the tree are left out, so a comparison does not depend
  // on when their deletion is carried out. As a set, the result ignores the order of the children.
  std::set<TorvaSceneNode*> RootChildren() {
    std::set<TorvaSceneNode*> nodes;
    for (TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
      if (node->IsAlive()) nodes.insert(node);
    }
    return nodes;
  }

  // Frames until the cutscene plays another step (at most a second's worth).
  int FramesUntilStepChanges(const ZumboShopCutscene& cutscene) {
    // The result is 20 when the step never changed, and also when it changed only on the twentieth
    // frame, so callers treat anything below 20 as success.
    const int32_t step = cutscene.step;
    int frames = 0;
    while (cutscene.step == step && frames < 20) {
      Frame(kShopCutFrame);
      ++frames;
    }
    return frames;
  }

  // A frame with the pad's A pressed.
  void FramePressingA() {
    InputManager& input = *engine->GetInputManager();
    InputDevice* pad = input.devices[0].get();
    input.SetActiveDevice(pad);
    pad->current.buttons = platform::PadButton::A;
    Frame(kShopCutFrame);
    // The press is cleared after its one frame and the button let go, so the next frame does not
    // see A pressed again.
    input.ClearFrameEdges();
    pad->current.buttons = 0;
  }

  // What the end of the cutscene, reached or skipped, must have done.
  void ExpectNewGameStarted(const std::set<TorvaSceneNode*>& before) {
    // The music is silent and the song of the cutscene stopped.
    EXPECT_TRUE(music->GetSingleSong().empty());
    EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSilence);
    EXPECT_FALSE(GetCutsceneMusicStreamer()->IsPlaying());
    // The actors and the cutscene's own node are gone; nothing else is.
    EXPECT_EQ(RootChildren(), before);
    // The two critters belong to the shop and stay in the scene, so the comparison of nodes says
    // nothing about them; they must also have let go of the animation they were given.
    EXPECT_FALSE(shop.shopFront->GetAnimation());
    EXPECT_FALSE(shop.crack->GetAnimation());
    // The hero is the shop's again, without the glow the cutscene held.
    EXPECT_EQ(heroNode->GetScript(), shopHero);
    EXPECT_FALSE(heroNode->powerGlow);
    EXPECT_FALSE(heroNode->powerGlowOverride);
    // This flag bit goes with powerGlow: the event test below expects the two to change together,
    // so both have to be off here.
    EXPECT_EQ(heroNode->GetFlags() & 0x10u, 0u);
    // The new game is under way.
    EXPECT_TRUE(levels->newGame);
    EXPECT_TRUE(levels->changeRequested);
    EXPECT_EQ(levels->nextArea, "courtyard");
  }

  ShopCritters shop;
  FileTestFolder folder_;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<MusicManager> music;
  // Made by LevelManager::Create and ended by LevelManager::Destroy, so it is a plain pointer that
  // nothing here deletes.
  LevelManager* levels = nullptr;
  Taddo* heroNode = nullptr;
  ZumboShopTaddoMain* shopHero = nullptr;

 private:
  std::string previousRoot_;
};

TEST_F(ZumboShopCutsceneTest, TheFifteenShotsPlayInTurnAndTheEndStartsTheNewGame) {
  const std::set<TorvaSceneNode*> before = RootChildren();
  ZumboShopCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);
  EXPECT_TRUE(GetCutsceneMusicStreamer()->IsActive());
  // The hero lies at the origin under the cutscene's script, his glow held off.
  EXPECT_NE(heroNode->GetScript(), shopHero);
  EXPECT_TRUE(heroNode->powerGlowOverride);
  EXPECT_FALSE(heroNode->powerGlow);
  EXPECT_EQ(heroNode->GetWorldPosition().x, 0.0f);

  using A = ZumboShopCutscene::Actor;
  // Which actors show during each step.
  struct Shot {
    int32_t step;
    std::vector<A> shown;
  };
  // The table has one row for each step in playing order. An actor missing from a row must be
  // hidden: the box, for example, is listed for step 4 alone, so it is checked as hidden in the
  // other fourteen.
  const std::vector<Shot> shots = {
      {0, {}},
      {1, {A::kTruck}},
      {2, {A::kTruck, A::kJeb, A::kFingers}},
      {3, {A::kTruck, A::kJeb, A::kFingers}},
      {4, {A::kTruck, A::kJeb, A::kFingers, A::kBox}},
      {5, {A::kTruck, A::kJeb, A::kFingers, A::kGlow}},
      {6, {A::kTruck, A::kJeb, A::kFingers, A::kDebris}},
      {7, {A::kTruck, A::kJeb, A::kFingers, A::kDebris}},
      {8, {A::kTruck, A::kJeb, A::kFingers, A::kDebris, A::kDustHit}},
      {9, {A::kTruck, A::kJeb, A::kFingers, A::kDebris, A::kCurio}},
      {10, {A::kTruck, A::kJeb, A::kFingers, A::kCurio}},
      {11, {A::kTruck, A::kJeb, A::kFingers, A::kCurio, A::kDustBag}},
      {12, {A::kTruck, A::kDustBag}},
      {13, {A::kTruck, A::kDustBag}},
      {14, {A::kTruck, A::kDustBag}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.step);
    ASSERT_EQ(cutscene->step, shot.step);
    EXPECT_EQ(cameras->GetCurrentName(), ZumboShopCutscene::StepCameraName(shot.step));
    for (int32_t i = 0; i < ZumboShopCutscene::kActorCount; ++i) {
      const auto which = static_cast<A>(i);
      const bool expected = std::find(shot.shown.begin(), shot.shown.end(), which) != shot.shown.end();
      // Actors exist for the whole cutscene and are only shown or hidden, so a null one is a
      // failure even in a shot that does not list it.
      GatorNode* actor = cutscene->GetActor(which);
      ASSERT_NE(actor, nullptr);
      EXPECT_EQ((actor->GetFlags() & TorvaSceneNode::kFlagHidden) == 0, expected) << "actor " << i;
    }
    // Both figures are scaled to 0.8 in steps 7 to 10 and are at full size at the steps on either
    // side, 6 and 11.
    const float trembling = shot.step >= 7 && shot.step <= 10 ? 0.8f : 1.0f;
    EXPECT_FLOAT_EQ(cutscene->GetActor(A::kJeb)->GetScale()->x, trembling);
    EXPECT_FLOAT_EQ(cutscene->GetActor(A::kFingers)->GetScale()->y, trembling);
    // The last step has no next one to wait for. Its end is the end of the cutscene, which is run
    // after the loop.
    if (shot.step == 14) break;
    // Each shot lasts its camera's path.
    const int frames = FramesUntilStepChanges(*cutscene);
    // Four frames cover the 0.2 s path; up to two more are allowed before the next step is seen.
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 6);
  }
  EXPECT_EQ(cameras->GetCurrentName(), "camera_15");
  // This runs 0.3 s, the last path and two frames more. The cutscene's node is expected to be gone
  // afterwards, so its pointer is not used again.
  Run(kShopCutPathSeconds + 2 * kShopCutFrame, kShopCutFrame);
  ExpectNewGameStarted(before);
}

TEST_F(ZumboShopCutsceneTest, ASkipAtAnyStepStopsTheMusicRemovesTheActorsAndStartsTheNewGame) {
  // A save that has seen the cutscene may skip it.
  levels->saveSlots[static_cast<size_t>(levels->currentSlot)].MarkCutsceneSeen(kShopCutsceneClass);
  const std::set<TorvaSceneNode*> before = RootChildren();
  for (int32_t skipAt = 0; skipAt < ZumboShopCutscene::kStepCount; ++skipAt) {
    SCOPED_TRACE(skipAt);
    // All the rounds share one level manager, and the end of each round sets these three. Without
    // clearing them a skip that did nothing would pass on the values of the round before.
    levels->newGame = false;
    levels->changeRequested = false;
    levels->nextArea.clear();
    ZumboShopCutscene* cutscene = Start();
    ASSERT_NE(cutscene, nullptr);
    ASSERT_TRUE(cutscene->skippable);
    while (cutscene->step < skipAt) ASSERT_LT(FramesUntilStepChanges(*cutscene), 20);
    ASSERT_EQ(cutscene->step, skipAt);
    // Halfway through the shot.
    Frame(kShopCutFrame);
    EXPECT_TRUE(GetCutsceneMusicStreamer()->IsActive());
    EXPECT_FALSE(levels->changeRequested);
    // The end state is checked straight after this one frame, so a skip has to clean up and
    // request the new area within the frame that reads the button.
    FramePressingA();
    ExpectNewGameStarted(before);
  }
}

TEST_F(ZumboShopCutsceneTest, AShotWithoutItsCameraGivesWayToTheNextOneAndTheNewGameStillStarts) {
  struct Case {
    std::vector<int32_t> missing;
    // Frames until the new game: a missing shot takes one, a present one its path.
    int fewest;
    int most;
  };
  // In the first case thirteen shots keep their cameras: at least 13 * 4 + 2 = 54 frames and at
  // most 13 * 6 + 3 = 81. In the second no shot has one, so fifteen shots take fifteen frames, or
  // one more.
  const std::vector<Case> cases = {
      {{5, 14}, 13 * 4 + 2, 13 * 6 + 3},  // the shot that switches first, and the last one
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 15, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing.size());
    // Cameras are not put back between the cases. The second case therefore asks again for the
    // removal of those for steps 5 and 14, which are already gone.
    for (int32_t n : c.missing) cameras->RemoveCamera(ZumboShopCutscene::StepCameraName(n));
    scene_delete_test::FlushSceneDeletes();
    const std::set<TorvaSceneNode*> before = RootChildren();
    levels->newGame = false;
    levels->changeRequested = false;
    ZumboShopCutscene* cutscene = Start();
    ASSERT_NE(cutscene, nullptr);
    int frames = 0;
    // The limit of 200 frames lies well above the largest expected count, 81, and only keeps a
    // cutscene that never ends from hanging the test.
    while (!levels->changeRequested && frames < 200) {
      Frame(kShopCutFrame);
      ++frames;
    }
    EXPECT_GE(frames, c.fewest);
    EXPECT_LE(frames, c.most);
    Frame(kShopCutFrame);
    ExpectNewGameStarted(before);
  }
}

TEST_F(ZumboShopCutsceneTest, TheGlowAndTheSwirlingDebrisFollowTheirActorsEvents) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  // The effect is made under its name before the cutscene starts, so it is already there when the
  // cutscene needs it. The child added to it shows whether hiding and showing reach the nodes
  // below.
  FireFlyNode* debris = particles->CreateEffect("debrisspin", "debrisspin", false);
  ASSERT_NE(debris, nullptr);
  auto* child = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  debris->AddChild(child);
  debris->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  ZumboShopCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);

  struct Event {
    int32_t actor;
    const char* name;
    float value;
    bool glow;
    bool debrisShown;
  };
  // The rows run in order on one cutscene, so each expectation builds on the rows before it. The
  // debris shows for a value above zero (0.5) and hides for 0 and for -1.
  const Event events[] = {
      {ZumboShopCutscene::kHeroActor, "trigger_glow", 0.0f, false, false},
      {ZumboShopCutscene::kHeroActor, "trigger_glow", 1.0f, true, false},
      // A glow is only ever switched on by its event.
      {ZumboShopCutscene::kHeroActor, "trigger_glow", 0.0f, true, false},
      {ZumboShopCutscene::kDebrisActor, "trigger_swirldebris", 0.5f, true, true},
      // Another actor's event of the same name does nothing.
      {1, "trigger_swirldebris", 0.0f, true, true},
      {ZumboShopCutscene::kDebrisActor, "trigger_glow", 1.0f, true, true},
      {ZumboShopCutscene::kDebrisActor, "trigger_swirldebris", 0.0f, true, false},
      {ZumboShopCutscene::kDebrisActor, "trigger_swirldebris", -1.0f, true, false},
  };
  for (const Event& e : events) {
    SCOPED_TRACE(std::to_string(e.actor) + " " + e.name + " " + std::to_string(e.value));
    cutscene->OnAnimationEvent(e.actor, e.name, e.value, 0.0f, 0);
    EXPECT_EQ(heroNode->powerGlow, e.glow);
    EXPECT_EQ((heroNode->GetFlags() & 0x10u) != 0, e.glow);
    EXPECT_EQ((debris->GetFlags() & TorvaSceneNode::kFlagHidden) == 0, e.debrisShown);
    EXPECT_EQ((child->GetFlags() & TorvaSceneNode::kFlagHidden) == 0, e.debrisShown);
  }
  // The events still reach the driver's own handling.
  cutscene->OnAnimationEvent(ZumboShopCutscene::kDebrisActor, "screenshake", 0.3f, 0.0f, 0);
  EXPECT_FLOAT_EQ(cutscene->shakeValue, 0.3f);
  // The standing-up step puts the glow out again.
  while (cutscene->step < 13) ASSERT_LT(FramesUntilStepChanges(*cutscene), 20);
  // The events above left the glow on, so finding it off here is the work of the steps up to 13
  // and not just its starting value.
  EXPECT_FALSE(heroNode->powerGlow);
  particles->DestroyEffect(debris);
}

TEST(ZumboShopScripts, EachShopScriptIsRegisteredByNameAndEachFrameAnswersItsNumber) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name : {"ZumboShopCutscene", "ZumboShopTaddoMain"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
  // Only the four lettered frame classes can be made by name; the class they are cast to below is
  // not registered itself.
  EXPECT_FALSE(scripts.IsClassRegistered("PictureFrameMain"));
  struct Frame {
    const char* className;
    int32_t number;
  };
  // The numbers do not follow the letters: B answers 2 and C answers 1.
  const Frame frames[] = {
      {"PictureFrameAMain", 0}, {"PictureFrameBMain", 2}, {"PictureFrameCMain", 1}, {"PictureFrameDMain", 3}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.className);
    // The node is declared before the script that is made on it, so the script is destroyed first
    // and never outlives its node.
    TorvaSceneNode node(TorvaSceneNode::kKindPlain);
    std::unique_ptr<TorvaScript> made(scripts.CreateScript(f.className, &node));
    auto* frame = dynamic_cast<PictureFrameMain*>(made.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFrameNumber(), f.number);
  }
}

TEST(ZumboShopScripts, TheShotsUseCamerasOneToFifteen) {
  struct Case {
    int32_t step;
    const char* camera;
  };
  // Steps count from 0 and cameras from 1, with two digits: step 8 gives camera_09 and step 9
  // gives camera_10, the place where the leading zero goes.
  const Case cases[] = {{0, "camera_01"}, {5, "camera_06"}, {8, "camera_09"}, {9, "camera_10"}, {14, "camera_15"}};
  for (const Case& c : cases) EXPECT_EQ(ZumboShopCutscene::StepCameraName(c.step), c.camera) << c.step;
}

}  // namespace
