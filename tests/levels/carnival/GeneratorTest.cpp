// The generator: which starts and stops it takes, the spin up and down over its spin time
// with the run loop's pitch and the texture scroll following the speed, the states a zone
// loads, the messages it ignores, and the sound nodes made for a held sound.

#include "levels/carnival/GeneratorMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "platform/HeadlessAudioDevice.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace {

class GeneratorTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
    bundle.AddStored("generator_active.anim", builder.Build());
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    for (const char* name : {"chm_genact", "chm_genrun"}) AddSound(name);
  }

  void TearDown() override {
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    sound.reset();
    SwitchFixture::TearDown();
  }

  void AddSound(const std::string& name) {
    auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
    ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
    sound->Insert(std::move(wave));
  }

  GeneratorMain* MakeGenerator(const std::string& name = "generator") { return Make<GeneratorMain>(name); }

  static void Load(GeneratorMain& generator, const std::string& text) {
    const std::unique_ptr<TextData> data = TextData::CreateFromText("[s] { " + text + " }", "zone");
    generator.LoadVariables(*data->FindSection("s"));
  }

  // One frame of the generator's own update with the frame time.
  void Step(GeneratorMain* generator, float dt) {
    clock.step = dt;
    clock.time += dt;
    if (generator->GetUpdateCount() > 0 && generator->IsAlive()) generator->Update();
  }

  static GatorNode* Model(const GeneratorMain* generator) { return dynamic_cast<GatorNode*>(generator->GetNode()); }
  static float Speed(const GeneratorMain* generator) { return Model(generator)->GetAnimationSpeed(); }

  // The live sound nodes under the generator with that name.
  static std::vector<SoundNode*> Sounds(const GeneratorMain* generator, const std::string& name) {
    std::vector<SoundNode*> out;
    for (TorvaSceneNode* child : generator->GetNode()->GetChildren()) {
      auto* node = dynamic_cast<SoundNode*>(child);
      if (node != nullptr && child->IsAlive() && node->GetName() == name) out.push_back(node);
    }
    return out;
  }

  // The speed shows on the animation, forwards, and on both scroll axes alike.
  static void ExpectSpeed(const GeneratorMain* generator, float speed) {
    GatorNode* model = Model(generator);
    ASSERT_TRUE(model->GetAnimation());
    EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), speed);
    EXPECT_TRUE(model->GetAnimation()->IsForward());
    EXPECT_FLOAT_EQ(model->GetUVScrollScale(0), speed);
    EXPECT_FLOAT_EQ(model->GetUVScrollScale(1), speed);
  }

  std::unique_ptr<SoundManager> sound;
};

TEST_F(GeneratorTest, StartsAndStopsAreTakenOnlyInTheirStates) {
  struct Case {
    const char* name;
    int32_t from;  // loaded state; -1 a generator as constructed
    int32_t message;
    int32_t state;  // afterwards
    int cues;       // activation cues played
  };
  const Case cases[] = {
      {"start when new", -1, 20, 1, 1},
      {"start when still", 0, 20, 1, 1},
      {"start while spinning up", 1, 20, 1, 0},
      {"start while running", 2, 20, 2, 0},
      {"start while spinning down", 3, 20, 1, 1},
      {"stop when still", 0, 21, 0, 0},
      {"stop while spinning up", 1, 21, 3, 0},
      {"stop while running", 2, 21, 3, 0},
      {"stop while spinning down", 3, 21, 3, 0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneratorMain* generator = MakeGenerator("generator" + std::to_string(serial++));
    if (c.from >= 0) Load(*generator, "state = " + std::to_string(c.from) + ";");
    EXPECT_EQ(generator->state, c.from);
    generator->HandleMessage(nullptr, c.message, 0);
    EXPECT_EQ(generator->state, c.state);
    const std::vector<SoundNode*> cues = Sounds(generator, "chm_genact");
    EXPECT_EQ(int(cues.size()), c.cues);
    for (SoundNode* cue : cues) {
      EXPECT_NE(cue->GetSoundFlags() & SoundFlags::kNotify, 0u);
      EXPECT_EQ(cue->GetSoundFlags() & SoundFlags::kLoop, 0u);
    }
  }
}

TEST_F(GeneratorTest, UsingTheGeneratorStartsItLikeMessageTwenty) {
  GeneratorMain* generator = MakeGenerator();
  generator->Activate();
  EXPECT_EQ(generator->state, GeneratorMain::kStateSpinningUp);
  EXPECT_EQ(Sounds(generator, "chm_genact").size(), 1u);
  generator->Activate();
  EXPECT_EQ(Sounds(generator, "chm_genact").size(), 1u);
}

// Up over the spin time with the loop's pitch following, running once the speed passes
// 1, then down from full speed to still; the loop keeps on at rest.
TEST_F(GeneratorTest, SpinsUpAndDownOverTheSpinTimeWithThePitchFollowing) {
  GeneratorMain* generator = MakeGenerator();
  float spin = 1.0f;
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, &spin);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  ExpectSpeed(generator, 0.0f);
  ASSERT_EQ(Sounds(generator, "chm_genrun").size(), 1u);
  SoundNode* loop = Sounds(generator, "chm_genrun")[0];
  EXPECT_NE(loop->GetSoundFlags() & SoundFlags::kLoop, 0u);
  EXPECT_FLOAT_EQ(loop->GetPitch(), -1.25f);

  for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
    Step(generator, 0.25f);
    EXPECT_EQ(generator->state, GeneratorMain::kStateSpinningUp);
    ExpectSpeed(generator, expected);
    EXPECT_FLOAT_EQ(loop->GetPitch(), expected - 1.25f);
  }
  // Only a speed past 1 counts as running; the speed stays 1.
  Step(generator, 0.25f);
  EXPECT_EQ(generator->state, GeneratorMain::kStateRunning);
  ExpectSpeed(generator, 1.0f);
  EXPECT_FLOAT_EQ(loop->GetPitch(), -0.25f);
  Step(generator, 0.25f);
  EXPECT_EQ(generator->GetUpdateCount(), 0);

  generator->HandleMessage(nullptr, GeneratorMain::kMessageStop, 0);
  EXPECT_GT(generator->GetUpdateCount(), 0);
  for (float expected : {0.75f, 0.5f, 0.25f}) {
    Step(generator, 0.25f);
    EXPECT_EQ(generator->state, GeneratorMain::kStateSpinningDown);
    ExpectSpeed(generator, expected);
  }
  Step(generator, 0.25f);
  EXPECT_EQ(generator->state, GeneratorMain::kStateStill);
  ExpectSpeed(generator, 0.0f);
  EXPECT_FLOAT_EQ(loop->GetPitch(), -1.25f);
  ASSERT_EQ(Sounds(generator, "chm_genrun").size(), 1u);
  EXPECT_EQ(Sounds(generator, "chm_genrun")[0], loop);
  Step(generator, 0.25f);
  EXPECT_EQ(generator->GetUpdateCount(), 0);
}

// A stop part way up turns down from the speed reached, a start part way down turns up
// again from there with a fresh cue, and only one run loop is ever left.
TEST_F(GeneratorTest, TurnsAboutFromTheSpeedReachedWithOneRunLoop) {
  GeneratorMain* generator = MakeGenerator();
  float spin = 2.0f;
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, &spin);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  for (int frame = 0; frame < 3; ++frame) Step(generator, 0.5f);
  ExpectSpeed(generator, 0.75f);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStop, 0);
  Step(generator, 0.5f);
  ExpectSpeed(generator, 0.5f);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  EXPECT_EQ(Sounds(generator, "chm_genact").size(), 2u);
  EXPECT_EQ(Sounds(generator, "chm_genrun").size(), 1u);
  Step(generator, 0.5f);
  ExpectSpeed(generator, 0.75f);
  EXPECT_FLOAT_EQ(Sounds(generator, "chm_genrun")[0]->GetPitch(), -0.5f);
}

// No spin time, a negative one or one that is no number at all: the whole spin happens
// on the next frame, whatever that frame's length (even none).
TEST_F(GeneratorTest, ASpinTimeOfNothingCompletesOnTheNextFrame) {
  struct Case {
    const char* name;
    float spinTime;
    float frame;
  };
  const Case cases[] = {
      {"zero", 0.0f, 1.0f / 30.0f},
      {"zero, a frame of no time", 0.0f, 0.0f},
      {"negative", -3.0f, 1.0f / 30.0f},
      {"negative, a frame of no time", -3.0f, 0.0f},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 1.0f / 30.0f},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneratorMain* generator = MakeGenerator("generator" + std::to_string(serial++));
    float spin = c.spinTime;
    generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, &spin);
    EXPECT_EQ(generator->spinTime, 0.0f);
    generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
    Step(generator, c.frame);
    EXPECT_EQ(generator->state, GeneratorMain::kStateRunning);
    ExpectSpeed(generator, 1.0f);
    EXPECT_FLOAT_EQ(Sounds(generator, "chm_genrun")[0]->GetPitch(), -0.25f);
    generator->HandleMessage(nullptr, GeneratorMain::kMessageStop, 0);
    Step(generator, c.frame);
    EXPECT_EQ(generator->state, GeneratorMain::kStateStill);
    ExpectSpeed(generator, 0.0f);
    EXPECT_FLOAT_EQ(Sounds(generator, "chm_genrun")[0]->GetPitch(), -1.25f);
  }
}

TEST_F(GeneratorTest, TheSpinTimeIsTakenOnlyFromAFloatItPointsTo) {
  GeneratorMain* generator = MakeGenerator();
  EXPECT_EQ(generator->spinTime, 5.0f);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, 3);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, nullptr);
  EXPECT_EQ(generator->spinTime, 5.0f);
  float spin = 2.5f;
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, &spin);
  EXPECT_EQ(generator->spinTime, 2.5f);
}

TEST_F(GeneratorTest, LoadedStatesShowWithoutTheirFrames) {
  // Running: full speed and scroll at once, but no loop and nothing to update.
  GeneratorMain* running = MakeGenerator("running");
  Load(*running, "state = 2;");
  EXPECT_EQ(running->state, GeneratorMain::kStateRunning);
  ExpectSpeed(running, 1.0f);
  EXPECT_TRUE(Sounds(running, "chm_genrun").empty());
  EXPECT_TRUE(Sounds(running, "chm_genact").empty());
  EXPECT_EQ(running->GetUpdateCount(), 0);

  // Spinning up: from rest with the loop, no cue.
  GeneratorMain* spinning = MakeGenerator("spinning");
  Load(*spinning, "state = 1;");
  EXPECT_EQ(spinning->state, GeneratorMain::kStateSpinningUp);
  ExpectSpeed(spinning, 0.0f);
  EXPECT_EQ(Sounds(spinning, "chm_genrun").size(), 1u);
  EXPECT_TRUE(Sounds(spinning, "chm_genact").empty());
  EXPECT_GT(spinning->GetUpdateCount(), 0);
  Step(spinning, 1.0f);
  ExpectSpeed(spinning, 0.2f);

  // Still, and the radii or other keys of the bases are not read.
  GeneratorMain* still = MakeGenerator("still");
  Load(*still, "Leash = 4; PatrolRadius = 2;");
  EXPECT_EQ(still->state, GeneratorMain::kStateStill);
  EXPECT_EQ(still->leashRadius, 0.0f);
  EXPECT_EQ(still->patrolRadius, 0.0f);
  EXPECT_FALSE(Model(still)->GetAnimation());
  EXPECT_EQ(still->GetUpdateCount(), 0);

  // A state of no meaning is kept and does nothing else.
  GeneratorMain* odd = MakeGenerator("odd");
  Load(*odd, "state = 7;");
  EXPECT_EQ(odd->state, 7);
  EXPECT_FALSE(Model(odd)->GetAnimation());
  EXPECT_EQ(odd->GetUpdateCount(), 0);
  odd->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  EXPECT_EQ(odd->state, GeneratorMain::kStateSpinningUp);
}

// Pause and resume and every other number leave a generator as it was: spinning up, it
// keeps spinning, unpaused.
TEST_F(GeneratorTest, OtherMessagesHaveNoEffect) {
  GeneratorMain* generator = MakeGenerator();
  float spin = 1.0f;
  generator->HandleMessage(nullptr, GeneratorMain::kMessageSetSpinTime, &spin);
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  Step(generator, 0.25f);
  for (int32_t number : {0, 1, 2, 6, 9, 10, 12, 13, 14, 19, 23, 24, 25}) {
    SCOPED_TRACE(number);
    generator->HandleMessage(nullptr, number, 0);
    EXPECT_EQ(generator->state, GeneratorMain::kStateSpinningUp);
    EXPECT_FALSE(generator->IsPaused());
    ExpectSpeed(generator, 0.25f);
  }
  Step(generator, 0.25f);
  ExpectSpeed(generator, 0.5f);
}

// With no sound of the carnival's own names, the scare house's are used.
TEST_F(GeneratorTest, TheScareHousesSoundsServeWhenTheCarnivalHasNone) {
  sound.reset();
  sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
  ASSERT_TRUE(sound->Init(16, 1));
  AddSound("css_genact");
  AddSound("css_genrun");
  GeneratorMain* generator = MakeGenerator();
  generator->HandleMessage(nullptr, GeneratorMain::kMessageStart, 0);
  EXPECT_EQ(Sounds(generator, "css_genact").size(), 1u);
  EXPECT_EQ(Sounds(generator, "css_genrun").size(), 1u);
}

TEST_F(GeneratorTest, SoundNodesForAHeldSoundAreNamedAfterItAndStartOnlyWhenAsked) {
  TorvaSceneNode* parent = MakeGenerator()->GetNode();
  parent->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
  const AssetHandle<WaveAsset> run = sound->Get("chm_genrun");
  ASSERT_TRUE(run);

  SoundNode* held = CreateSoundNodeForSound(parent, run, SoundFlags::kLoop, true);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetName(), "chm_genrun");
  EXPECT_TRUE(parent->HasLiveChild(held));
  EXPECT_FALSE(held->IsPlayingFlag());

  SoundNode* started = CreateSoundNodeForSound(parent, run, SoundFlags::kLoop | SoundFlags::kStart, true);
  ASSERT_NE(started, nullptr);
  EXPECT_TRUE(started->IsPlayingFlag());

  // Not attached: under the scene's root, where the parent stands.
  SoundNode* loose = CreateSoundNodeForSound(parent, run, 0, false);
  ASSERT_NE(loose, nullptr);
  EXPECT_FALSE(parent->HasLiveChild(loose));
  EXPECT_EQ(loose->GetPosition()->y, 2.0f);

  SoundNode* silent = CreateSoundNodeForSound(parent, AssetHandle<WaveAsset>(), SoundFlags::kLoop, true);
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->GetName(), "");
  EXPECT_FALSE(silent->GetAsset());
}

}  // namespace
