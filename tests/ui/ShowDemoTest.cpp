// The show's demo-selection scene: its picture frames, hero and camera wrappers driven by
// the messages a selection driver sends, on critters with a model of named meshes and
// clips in the engine's clip cache.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DescriptionBuildSupport.h"
#include "core/Globals.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "scene/EngineServices.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tools/animbuild/AnimBuilder.h"
#include "tools/modelbuild/ModelDescription.h"
#include "ui/E3CameraWrapperMain.h"
#include "ui/E3PictureFrameMain.h"
#include "ui/E3WrapperTaddoMain.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"

namespace {

// Supplies the animation cache alone and leaves the other services to the base class. The fixture
// casts the engine's cache back to this type to insert its own clips.
class AnimationServices final : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateAnimationCache() override { return std::make_unique<AnimationCache>(); }
};

// Remembers what it is sent.
class Driver final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  // The argument is read as a string only for 25 and 26, which carry an event's name. Other
  // numbers add an empty name, so the three lists stay in step and index n describes one message
  // in all of them.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    messages.push_back(number);
    senders.push_back(sender);
    names.push_back(number == 25 || number == 26 ? argument.AsString() : "");
  }
  std::vector<int32_t> messages;
  std::vector<TorvaScript*> senders;
  std::vector<std::string> names;
};

// A frame with its letter's plain and lit meshes and a part that is neither.
constexpr const char* kFrameModel = R"(
[Bones] { [root] { Position = 0 0 0; } }
[Meshes]
{
	[B] { Bone = root; Box = 0 0 0 1 1 0.1; }
	[Bglow] { Bone = root; Box = 0 0 0 1 1 0.2; }
	[border] { Bone = root; Box = -0.1 -0.1 0 1.1 1.1 0.1; }
}
)";

// Runs the scripts without level data: the clips are empty ones made here and the model is built
// from text. The tests send messages and clip ends by hand, so no frames have to pass.
class ShowDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the engine is created, since the engine gets its animation cache through
    // the installed services.
    EngineServices::Install(&services_);
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    clips = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(clips, nullptr);
    Globals& globals = GetGlobals();
    savedMin_ = globals.zumboshopTaddoAmbientIdleMin;
    savedMax_ = globals.zumboshopTaddoAmbientIdleMax;
    // The scripts look their clips up by name, so each one a test expects to see playing has to be
    // in the cache. The frame's clips carry its letter, here b.
    for (const char* name : {"e3pictureframeb_selected", "e3pictureframeb_pick", "taddo_bookshelf_jump",
                             "taddo_e3selectionscreenidle", "taddo_idle", "taddo_ambient"}) {
      AddClip(name);
    }
  }

  void TearDown() override {
    // The managers let go of their objects first, then the scene is emptied and the scripts'
    // pending deletes run while the engine is still there. The services are uninstalled only after
    // the engine is gone, and before the fixture that owns them is.
    locators.reset();
    critters.reset();
    engine->GetSceneManager()->Reset();
    ScriptManager::Instance().FlushDeletes();
    TorvaEngine::Destroy();
    EngineServices::Install(nullptr);
    scene_delete_test::FlushSceneDeletes();
    GetGlobals().zumboshopTaddoAmbientIdleMin = savedMin_;
    GetGlobals().zumboshopTaddoAmbientIdleMax = savedMax_;
  }

  // One second long with a single track, which is enough for a script to start it and be told of
  // its end. The name goes through the cache's own normalising, so that a later lookup by the
  // plain name finds it.
  AssetHandle<AnimationClip> AddClip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    return AssetHandle<AnimationClip>(static_cast<AnimationClip*>(
        clips->Insert(std::make_unique<AnimationClip>(clips->NormaliseName(name), builder.Build()))));
  }

  // Builds the model's bytes from the description and loads them as a model file's would be. The
  // fixture owns the model and the handle is made from a bare pointer, so call this once a test: a
  // second call deletes the model of the first.
  ModelHandle FrameModel() {
    const DescriptionBuild built = BuildDescriptionText(&BuildModelDescription, kFrameModel);
    EXPECT_TRUE(built.built) << built.error.message;
    model_ = std::make_unique<GatorModel>("frame.gator");
    EXPECT_TRUE(model_->LoadFromImage(built.bytes, nullptr));
    return ModelHandle(model_.get());
  }

  // Goes through the script registry by class name, as opposed to calling a constructor, so the
  // registration is tested as well. A wrong type is reported and gives null with nothing attached;
  // callers assert on the result before using it.
  template <class Script>
  Script* Attach(Critter* node, const char* className) {
    auto* script = dynamic_cast<Script*>(ScriptManager::Instance().CreateScript(className, node));
    EXPECT_NE(script, nullptr);
    if (script != nullptr) node->AttachScript(script);
    return script;
  }

  Driver* MakeDriver() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    engine->GetSceneManager()->AddNode(node, 0);
    auto* driver = new Driver(node);
    node->AttachScript(driver);
    return driver;
  }

  // A node without an animation and an animation without a clip both give "(none)". The extension
  // is cut off so that the result compares with the plain clip names.
  static std::string Playing(const GatorNode& node) {
    const AnimationInstanceRef instance = node.GetAnimation();
    if (!instance || !instance->GetClip()) return "(none)";
    return StripExtension(instance->GetClip()->name);
  }

  TorvaEngine* engine = nullptr;
  AnimationCache* clips = nullptr;
  std::unique_ptr<CritterManager> critters = std::make_unique<CritterManager>();
  std::unique_ptr<LocatorManager> locators;

 private:
  // The engine services point at this member, so TearDown has to uninstall them before the fixture
  // is destroyed.
  AnimationServices services_;
  std::unique_ptr<GatorModel> model_;
  int32_t savedMin_ = 0;
  int32_t savedMax_ = 0;
};

TEST(ShowDemoFrames, ThePlaceholderIsTheMovieFileNameWithoutItsUnderscores) {
  struct Case {
    const char* picture;
    const char* placeholder;
  };
  // Both kinds of slash end the folder part, and only the file name counts: the underscore in
  // "mov_ies" plays no role. A name without an extension still gets .dds, so "e3_movie" becomes
  // "e3movie.dds".
  const Case cases[] = {
      {"game:\\movies\\e3_movie_mainstreet.xmv", "e3moviemainstreet.dds"},
      {"game:\\movies\\e3_movie_backstoop.xmv", "e3moviebackstoop.dds"},
      {"game:/movies/e3_movie_zgc.xmv", "e3moviezgc.dds"},
      {"game:\\mov_ies/e3_movie", "e3movie.dds"},
      {"plain.xmv", "plain.dds"},
  };
  for (const Case& c : cases) EXPECT_EQ(E3PictureFrameMain::PlaceholderName(c.picture), c.placeholder) << c.picture;
}

TEST_F(ShowDemoTest, TheFrameStatesShowTheirMeshesAndPlayTheirClips) {
  Critter* node = critters->SpawnCritter("frameB", "plain", nullptr, FrameModel(), Vector3(), Quaternion(), 0);
  ASSERT_NE(node, nullptr);
  auto* frame = Attach<E3PictureFrameMain>(node, "E3PictureFrameBMain");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetLetter(), 'B');
  // No movie plays here: the frame keeps its own picture.
  EXPECT_FALSE(frame->GetPicture());
  EXPECT_EQ(node->GetTextureSwaps(), nullptr);
  EXPECT_TRUE(node->GetFlags() & 0x4);
  EXPECT_FALSE(node->GetFlags() & 0x10);

  // A message of -1 sends nothing and checks the state as it stands. A negative rate means the
  // clip runs backwards, and 0 means there is no animation to ask.
  struct Step {
    int32_t message;
    int32_t state;
    bool plain;
    bool glow;
    const char* clip;
    float rate;
  };
  // The steps build on each other, since one frame goes through them all. 21 comes after the pick
  // here, yet it plays the selected clip backwards at double speed and not the pick clip.
  const Step steps[] = {
      {-1, 0, true, false, "(none)", 0.0f},  // as made
      {20, 2, false, true, "e3pictureframeb_selected", 1.0f},
      {22, 3, false, true, "e3pictureframeb_pick", 1.0f},
      {21, 1, true, false, "e3pictureframeb_selected", -2.0f},  // settling back
      {20, 2, false, true, "e3pictureframeb_selected", 1.0f},
      {6, 1, true, false, "(none)", 0.0f},  // the level loaded: settled and still
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.message);
    if (s.message >= 0) frame->HandleMessage(nullptr, s.message, {});
    EXPECT_EQ(frame->state, s.state);
    const std::vector<bool>& visible = node->GetMeshVisibility();
    // The order is that of the model description: the plain letter, the lit letter, then the
    // border, which belongs to neither and stays visible in each state.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[0], s.plain);
    EXPECT_EQ(visible[1], s.glow);
    EXPECT_TRUE(visible[2]);
    EXPECT_NE(Playing(*node).find(s.clip), std::string::npos) << Playing(*node);
    if (s.rate != 0.0f) {
      // The instance keeps speed and direction apart, so -2 reads back as a rate of 2 that is not
      // forward.
      EXPECT_FLOAT_EQ(node->GetAnimation()->GetRate(), std::fabs(s.rate));
      EXPECT_EQ(node->GetAnimation()->IsForward(), s.rate > 0.0f);
    }
  }
}

TEST_F(ShowDemoTest, ARepeatedMessageRestartsNothingAndTheDriverHearsTheClipEnd) {
  Critter* node = critters->SpawnCritter("frameB", "plain", nullptr, FrameModel(), Vector3(), Quaternion(), 0);
  auto* frame = Attach<E3PictureFrameMain>(node, "E3PictureFrameBMain");
  ASSERT_NE(frame, nullptr);
  // Each number differs from the state before it, so the first sending starts an animation and the
  // second finds the frame already there.
  for (int32_t message : {20, 21, 22}) {
    SCOPED_TRACE(message);
    frame->HandleMessage(nullptr, message, {});
    const AnimationInstance* first = node->GetAnimation().Get();
    ASSERT_NE(first, nullptr);
    frame->HandleMessage(nullptr, message, {});
    // The same instance means the clip kept its place; a restart would have put a new one on the
    // node.
    EXPECT_EQ(node->GetAnimation().Get(), first);
  }

  frame->OnAnimationFinished();  // no driver yet: nobody to tell
  Driver* driver = MakeDriver();
  // Message 7 makes its sender the listener for the end of the clip.
  frame->HandleMessage(driver, 7, {});
  frame->OnAnimationFinished();
  // The frame was left in the picked state by the loop above, and the end of that clip goes to the
  // driver as 22.
  EXPECT_EQ(driver->messages, std::vector<int32_t>{22});
  EXPECT_EQ(driver->senders, std::vector<TorvaScript*>{frame});
  // A driver that goes first is forgotten.
  driver->Kill();
  ScriptManager::Instance().FlushDeletes();
  frame->OnAnimationFinished();
  // The frame's hold on the driver does not keep it alive and turns null once the flush has
  // deleted it, so the clip end just before had nobody to reach.
  EXPECT_EQ(frame->GetListener(), nullptr);
}

TEST_F(ShowDemoTest, EveryFrameAndWrapperIsRegisteredByName) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name : {"E3CameraWrapperMain", "E3PictureFrameAMain", "E3PictureFrameBMain", "E3PictureFrameCMain",
                           "E3PictureFrameDMain", "E3WrapperTaddoMain"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
  // The class the four lettered frames share has no name of its own in the registry, because a
  // frame needs its letter.
  EXPECT_FALSE(scripts.IsClassRegistered("E3PictureFrameMain"));
  // Frame C alone carries the extra flag.
  Critter* node = critters->SpawnCritter("frameC", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  ASSERT_NE(Attach<E3PictureFrameMain>(node, "E3PictureFrameCMain"), nullptr);
  EXPECT_EQ(node->GetFlags() & 0x14, 0x14u);
}

TEST(ShowDemoHero, TheIdleCountStaysWithinTheSettings) {
  struct Case {
    int32_t min;
    int32_t max;
    uint32_t random;
    int32_t count;
  };
  // The count is MIN plus the random number modulo MAX - MIN, so MAX itself is not reached: with 2
  // and 5, random 2 gives 4 and random 3 is back at 2. The largest random number is a multiple of
  // 3 and gives 2, which holds only if the arithmetic is unsigned.
  const Case cases[] = {
      {2, 5, 0, 2}, {2, 5, 1, 3}, {2, 5, 2, 4}, {2, 5, 3, 2}, {2, 5, 0xFFFFFFFFu, 2},
      // MAX not above MIN takes MIN.
      {5, 5, 7, 5}, {6, 2, 9, 6}, {0, 1, 12345, 0},
  };
  // There is no fixture here, so the test saves and restores the global settings itself.
  Globals& globals = GetGlobals();
  const int32_t savedMin = globals.zumboshopTaddoAmbientIdleMin;
  const int32_t savedMax = globals.zumboshopTaddoAmbientIdleMax;
  for (const Case& c : cases) {
    globals.zumboshopTaddoAmbientIdleMin = c.min;
    globals.zumboshopTaddoAmbientIdleMax = c.max;
    EXPECT_EQ(E3WrapperTaddoMain::DrawIdleCount(c.random), c.count) << c.min << " " << c.max << " " << c.random;
  }
  globals.zumboshopTaddoAmbientIdleMin = savedMin;
  globals.zumboshopTaddoAmbientIdleMax = savedMax;
}

TEST_F(ShowDemoTest, TheHeroJumpsDownIdlesAtHisSpotAndPlaysAnAmbientIdleBetweenLoops) {
  locators = std::make_unique<LocatorManager>();
  const std::unique_ptr<TextData> world =
      TextData::CreateFromText("[Locators]{ [locator_taddoselect] { Location = 4 0 9; K = 1 0 0; } }", "world");
  locators->ReadLocators(*world, nullptr);
  Globals& globals = GetGlobals();
  // Equal limits fix the count at 2 whatever the random number is, and the single ambient clip
  // below leaves nothing to chance either. The exact order of clips can then be checked.
  globals.zumboshopTaddoAmbientIdleMin = 2;
  globals.zumboshopTaddoAmbientIdleMax = 2;

  auto* hero = new Taddo();
  hero->SetName("taddo");
  engine->GetSceneManager()->AddNode(hero, 0);
  hero->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
  hero->SetIdleClip(clips->Get("taddo_idle"));
  hero->anyIdles.push_back(clips->Get("taddo_ambient"));
  auto* wrapper = Attach<E3WrapperTaddoMain>(hero, "E3WrapperTaddoMain");
  ASSERT_NE(wrapper, nullptr);
  // He remembers where he was put, then the jump carries him from the origin.
  EXPECT_EQ(hero->homePosition.z, 3.0f);
  EXPECT_EQ(hero->GetWorldPosition().z, 0.0f);
  EXPECT_EQ(hero->GetSoundFlags(), 8u);
  EXPECT_EQ(hero->GetSoundDistance(), 1.0f);
  EXPECT_EQ(Playing(*hero), "taddo_bookshelf_jump");

  auto* cameraNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  engine->GetSceneManager()->AddNode(cameraNode, 0);
  auto* camera = new E3CameraWrapperMain(cameraNode);
  cameraNode->AttachScript(camera);
  Driver* driver = MakeDriver();
  // This makes the driver the camera's listener and the next line makes the camera the hero's, so
  // reports pass from the hero to the camera and from there to the driver.
  camera->HandleMessage(driver, 0, {});
  wrapper->HandleMessage(camera, 7, {});
  wrapper->OnAnimationFinished();  // the jump has ended: the camera wrapper is told
  camera->OnAnimationFinished();
  camera->OnAnimationEvent("frame_light", 1.0f, 0.0f, 0);
  camera->OnAnimationEvent("frame_light", 0.0f, 1.0f, 0);
  // The two clip ends together give the driver a single 24. The event sent with 1 and 0 arrives as
  // 25, the one with 0 and 1 as 26, both with the event's name.
  EXPECT_EQ(driver->messages, (std::vector<int32_t>{24, 25, 26}));
  EXPECT_EQ(driver->names, (std::vector<std::string>{"", "frame_light", "frame_light"}));

  // 22 while jumping sends him to his spot, facing along it.
  wrapper->HandleMessage(nullptr, 22, {});
  EXPECT_EQ(wrapper->state, E3WrapperTaddoMain::kStateIdling);
  EXPECT_EQ(hero->GetWorldPosition().x, 4.0f);
  EXPECT_EQ(hero->GetWorldPosition().z, 9.0f);
  // The locator's K axis is 1 0 0, so the hero's forward z axis has to point along x after the
  // turn.
  EXPECT_NEAR(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-5f);
  // Two more idles, one ambient idle, and round again.
  std::vector<std::string> played = {Playing(*hero)};
  for (int i = 0; i < 7; ++i) {
    wrapper->OnAnimationFinished();
    played.push_back(Playing(*hero));
  }
  // The idle begun on arrival counts as the first of the two in its round. Seven clip ends
  // therefore give idle, idle, ambient twice over, and then two idles of a third round.
  EXPECT_EQ(played, (std::vector<std::string>{"taddo_idle", "taddo_idle", "taddo_ambient", "taddo_idle", "taddo_idle",
                                              "taddo_ambient", "taddo_idle", "taddo_idle"}));
  // With no ambient idles left to draw from he keeps to the plain one.
  hero->anyIdles.clear();
  // The round above stopped after its second idle, so the first of these clip ends is an ambient
  // idle's turn and meets the empty list.
  for (int i = 0; i < 3; ++i) wrapper->OnAnimationFinished();
  EXPECT_EQ(Playing(*hero), "taddo_idle");
  EXPECT_TRUE(hero->GetAnimation());

  // 22 again changes nothing; 21 plays the selection idle from the origin and ends at his spot.
  wrapper->HandleMessage(nullptr, 22, {});
  EXPECT_EQ(wrapper->state, E3WrapperTaddoMain::kStateIdling);
  wrapper->HandleMessage(nullptr, 21, {});
  EXPECT_EQ(Playing(*hero), "taddo_e3selectionscreenidle");
  // Like the jump, this clip is played from the origin, and the hero is put back on the locator
  // only when it ends.
  EXPECT_EQ(hero->GetWorldPosition().x, 0.0f);
  wrapper->OnAnimationFinished();
  EXPECT_EQ(wrapper->state, E3WrapperTaddoMain::kStateIdling);
  EXPECT_EQ(hero->GetWorldPosition().x, 4.0f);
}

}  // namespace
