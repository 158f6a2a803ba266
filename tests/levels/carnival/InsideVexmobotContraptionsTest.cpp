// The contraptions inside the robot: the partner learnt from 7, the slicer's events and
// its cut model, the hammers' smash, the cymbal monkey, and the strikes they send.

#include <cmath>
#include <numbers>

#include "InsideVexmobotTestSupport.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotContraptions.h"
#include "render/models/GatorNode.h"

namespace {

using inside_test::InsideFixture;
using switch_test::RecordingTarget;

// Drives each contraption through its whole scene from outside and reads the results back from the
// hero, the cameras and the message log. MakeLinked puts the contraption, its pad and a brain into
// the scene and links them; a test then activates the contraption and either hands it animation
// events itself or runs the clock until the clip is over. The recording pad and brain stand in for
// the real receivers, so the closing messages show up as log lines. The log is shared by all cases
// of a test, so it is cleared between them.
class InsideVexmobotContraptionsTest : public InsideFixture {
 protected:
  // The contraption with its pad linked, and a recording brain.
  template <class Contraption>
  Contraption* MakeLinked(const std::string& name) {
    auto* contraption = Make<Contraption>(name, Vector3(0.0f, 0.0f, 3.0f));
    pad = Make<RecordingTarget>("activator_" + name, Vector3(1.0f, 0.0f, 2.0f));
    // The tables call this once per row, so the brain is made on the first call and kept for the
    // rest; a single "mainbrain" then answers to that name.
    if (brain == nullptr) brain = Make<RecordingTarget>("mainbrain", Vector3(0.0f, 10.0f, 0.0f));
    // The pad goes in as the sender, and its node name becomes the contraption's partner:
    // "hammers" is linked to "activator_hammers".
    contraption->HandleMessage(pad, InsideContraptionMain::kMessageLink, 0);
    // Starts the caller with an empty log, so a later check for no messages covers only what the
    // contraption does after linking.
    log.clear();
    return contraption;
  }

  RecordingTarget* pad = nullptr;
  RecordingTarget* brain = nullptr;
};

// The same three contraptions take every link message in turn, so each new sender also has to
// replace the partner of the row before.
TEST_F(InsideVexmobotContraptionsTest, TheLinkMessageNamesThePartnerOfEachContraption) {
  struct Case {
    const char* sender;  // null: no sender
    const char* partner;
  };
  const Case cases[] = {{"activator_saw", "activator_saw"}, {"pad2", "pad2"}, {nullptr, ""}};
  auto* slicer = Make<DollSlicerMain>("dollslicer");
  auto* hammers = Make<HammersMain>("hammers");
  auto* monkey = Make<CymbalMonkeyMain>("cymbalmonkey");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partner);
    RecordingTarget* sender = c.sender != nullptr ? Make<RecordingTarget>(c.sender) : nullptr;
    for (InsideContraptionMain* contraption : std::vector<InsideContraptionMain*>{slicer, hammers, monkey}) {
      // A value no row expects. Without it the last row could not tell a name emptied by the
      // message from one that was never written.
      contraption->partnerName = "old";
      contraption->HandleMessage(sender, InsideContraptionMain::kMessageLink, 0);
      EXPECT_EQ(contraption->partnerName, c.partner);
      // Also holds for the row without a sender: an empty partner name does not keep a contraption
      // from being activated.
      EXPECT_TRUE(contraption->IsActivatable());
    }
  }
}

TEST_F(InsideVexmobotContraptionsTest, TheSlicerHoldsAndHidesTheHeroAndStandsTheCutModelOnThePadTurned) {
  auto* slicer = MakeLinked<DollSlicerMain>("dollslicer");
  pad->GetNode()->SetRotation(Quaternion());  // facing +z
  // Three different values, so that swapped channels would show in the ambient offset checked
  // below.
  levels->currentLevel->heroAmbientColour[0] = 0.25f;
  levels->currentLevel->heroAmbientColour[1] = 0.5f;
  levels->currentLevel->heroAmbientColour[2] = 0.75f;
  slicer->Activate();
  EXPECT_EQ(cameras->GetCurrentName(), "camera_dollslicer");
  EXPECT_TRUE(HeroHeld());
  // An empty class name tells this holding script from the "taddoflat" one that a hammer's smash
  // puts on him.
  EXPECT_EQ(hero->GetTopScript()->GetClassName(), "") << "a plain script holds him";
  GatorNode* cut = slicer->GetCutModel();
  ASSERT_NE(cut, nullptr);
  // The pad stands at x 1, z 2 and the slicer at x 0, z 3, so these two values prove that the
  // model was placed by the pad.
  EXPECT_NEAR(cut->GetWorldPosition().x, 1.0f, 1e-5f);
  EXPECT_NEAR(cut->GetWorldPosition().z, 2.0f, 1e-5f);
  EXPECT_EQ(cut->GetAnimationSpeed(), 0.0f) << "its clip waits for the first slice event";
  EXPECT_EQ(cut->GetAmbientOffset(), Vector3(0.25f, 0.5f, 0.75f));
  // Backward (-z) turned by a quarter of pi about +y.
  const Vector3 facing = cut->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  // Turning (0, 0, -1) by 45 degrees about +y gives (-sin 45, 0, -cos 45). Sine and cosine are
  // equal there, about 0.7071, so one value serves for both x and z.
  const float s = std::sin(std::numbers::pi_v<float> / 4.0f);
  EXPECT_NEAR(facing.x, -s, 1e-4f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-4f);
  EXPECT_NEAR(facing.z, -s, 1e-4f);
}

// A "slice" ends the scene only when its first value is 0 and its second is above 0, so (0, 0.001)
// ends it while (0, 0) and (-1, 2) start the cut clip at speed 1. The name must match in full:
// "slices" leaves the clip standing at speed 0.
TEST_F(InsideVexmobotContraptionsTest, SliceEventsStartTheCutClipOrEndTheSliceByTheirValues) {
  struct Case {
    const char* event;
    float a;
    float b;
    bool ends;
    float cutSpeed;  // when the slice goes on
  };
  const Case cases[] = {
      {"slice", 0.0f, 1.0f, true, 0.0f},   {"slice", 0.0f, 0.001f, true, 0.0f},
      {"slice", 0.0f, 0.0f, false, 1.0f},  {"slice", 0.0f, -1.0f, false, 1.0f},
      {"slice", 1.0f, 1.0f, false, 1.0f},  {"slice", -1.0f, 2.0f, false, 1.0f},
      {"slices", 0.0f, 1.0f, false, 0.0f}, {"smash", 1.0f, 0.0f, false, 0.0f},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    // The running index gives every row a slicer and a pad with names of their own, such as
    // "dollslicer3" and "activator_dollslicer3", so a lookup by name cannot land on those of an
    // earlier row.
    auto* slicer = MakeLinked<DollSlicerMain>("dollslicer" + std::to_string(index++));
    slicer->Activate();
    GatorNode* cut = slicer->GetCutModel();
    ASSERT_NE(cut, nullptr);
    slicer->OnAnimationEvent(c.event, c.a, c.b, 0);
    const std::string name = slicer->GetNode()->GetName();
    if (c.ends) {
      EXPECT_EQ(slicer->GetCutModel(), nullptr);
      EXPECT_FALSE(HeroHeld());
      EXPECT_EQ(hero->GetTopScript(), heroBase);
      EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
      EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
      // Both the brain and the pad are told of the end with message 22, argument 0.
      EXPECT_TRUE(Logged(name + " > mainbrain 22 0"));
      EXPECT_TRUE(Logged(name + " > activator_" + name + " 22 0"));
    } else {
      // Stops the test here if the model was replaced or dropped, because the next line reads
      // through the old pointer.
      ASSERT_EQ(slicer->GetCutModel(), cut);
      EXPECT_EQ(cut->GetAnimationSpeed(), c.cutSpeed);
      EXPECT_TRUE(HeroHeld());
      EXPECT_EQ(cameras->GetCurrentName(), "camera_dollslicer");
      EXPECT_TRUE(log.empty());
      // Ends it, for the next case.
      slicer->OnAnimationEvent("slice", 0.0f, 1.0f, 0);
    }
    // Checked after both branches, since the next row's Activate needs a hero who is back on his
    // base script and visible.
    EXPECT_FALSE(HeroHeld());
    log.clear();
  }
}

// The slicer is made without MakeLinked, so there is neither a pad nor a brain. The hero must
// still be held and, above all, released again.
TEST_F(InsideVexmobotContraptionsTest, WithoutPartnerOrBrainTheSlicerMakesNoCutModelAndStillEnds) {
  auto* slicer = Make<DollSlicerMain>("dollslicer");
  slicer->Activate();
  EXPECT_EQ(slicer->GetCutModel(), nullptr);
  EXPECT_TRUE(HeroHeld());
  // This event would start the cut clip; with no model to start it has to pass without effect and
  // leave the scene running for the ending event.
  slicer->OnAnimationEvent("slice", 0.0f, 0.0f, 0);
  slicer->OnAnimationEvent("slice", 0.0f, 1.0f, 0);
  EXPECT_FALSE(HeroHeld());
  EXPECT_TRUE(log.empty()) << "no brain and no partner to tell";
  // A partner named but gone.
  slicer->partnerName = "activator_gone";
  // The second scene on the same slicer. This time the partner has a name but no node answers to
  // it, which must come out the same as having no name.
  slicer->Activate();
  EXPECT_EQ(slicer->GetCutModel(), nullptr);
  slicer->OnAnimationEvent("slice", 0.0f, 1.0f, 0);
  EXPECT_FALSE(HeroHeld());
}

TEST_F(InsideVexmobotContraptionsTest, OnlyASmashAboveZeroFlattensTheHeroForFiveSeconds) {
  struct Case {
    const char* event;
    float a;
    bool flattens;
  };
  const Case cases[] = {{"smash", 1.0f, true},  {"smash", 0.01f, true}, {"smash", 0.0f, false},
                        {"smash", -1.0f, false}, {"slice", 1.0f, false}, {"Smash", 1.0f, false}};
  auto* hammers = MakeLinked<HammersMain>("hammers");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.a));
    // A flattened hero keeps his "taddoflat" script into the next row, where it would make a
    // harmless event look like a hit.
    hero->PopScriptsToBase();
    log.clear();
    // The event is handed over without an Activate before it, so the smash does not depend on a
    // running scene.
    hammers->OnAnimationEvent(c.event, c.a, 0.0f, 0);
    if (c.flattens) {
      ASSERT_NE(hero->GetTopScript(), heroBase);
      EXPECT_EQ(hero->GetTopScript()->GetClassName(), "taddoflat");
      // Message 20 to the hero carries the number of seconds as its argument, here 5.
      EXPECT_TRUE(Logged("hammers > taddo 20 5"));
    } else {
      EXPECT_EQ(hero->GetTopScript(), heroBase);
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST_F(InsideVexmobotContraptionsTest, EachContraptionPlaysUnderItsCameraThenStrikesTheBrainAndTellsItsPad) {
  struct Case {
    const char* name;
    const char* camera;
    const char* clip;
    int strike;
  };
  const Case cases[] = {{"hammers", "camera_hammers", "hammers_pound", 21},
                        {"cymbalmonkey", "camera_cymbalmonkey", "cymbalmonkey_crash", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two branches yield different pointer types, and the cast on the first gives the
    // conditional the common base type.
    InsideContraptionMain* contraption = std::string(c.name) == "hammers"
                                             ? static_cast<InsideContraptionMain*>(MakeLinked<HammersMain>(c.name))
                                             : MakeLinked<CymbalMonkeyMain>(c.name);
    auto* model = dynamic_cast<GatorNode*>(contraption->GetNode());
    ASSERT_NE(model, nullptr);
    contraption->Activate();
    EXPECT_EQ(cameras->GetCurrentName(), c.camera);
    // Makes sure a clip is playing at the start; otherwise the check for a cleared clip at the end
    // would prove nothing.
    ASSERT_NE(model->GetAnimation().Get(), nullptr);
    // Clips last 0.5 s here, so 0.6 s carries the contraption past the end of its clip and into
    // the closing messages.
    Run(inside_test::kInsideClipSeconds + 0.1f, {contraption});
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    // The strike number differs by contraption, 21 for the hammers and 20 for the monkey, while
    // the pad gets 22 from both.
    EXPECT_TRUE(Logged(std::string(c.name) + " > mainbrain " + std::to_string(c.strike) + " 0"));
    EXPECT_TRUE(Logged(std::string(c.name) + " > activator_" + c.name + " 22 0"));
    if (std::string(c.name) == "cymbalmonkey") {
      EXPECT_EQ(model->GetAnimation().Get(), nullptr) << "its clip is cleared";
    }
    log.clear();
  }
}

}  // namespace
