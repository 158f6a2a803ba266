#include "objects/DialogueRegionMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

namespace {

using Log = std::vector<std::string>;

// The hero's think-aloud state as the hero's own is: message 20 names the cue and
// queues it; the cue reported finished ends the state and gives the view back.
class ThinkAloudStandIn final : public TorvaScript {
 public:
  explicit ThinkAloudStandIn(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number != 20 || argument.AsString() == nullptr) return;
    // Kept so that OnSoundFinished can tell the end of this line from the end of another.
    cue = argument.AsString();
    // Lets a test check which script sent the message.
    from = sender != nullptr ? sender->GetClassName() : "none";
    CoreServices::GetHero().QueueVoiceLine(cue, "");
  }
  void OnSoundFinished(const std::string& name) override {
    // The end of another line must not cut this one short.
    if (name != cue) return;
    Kill();
    RestorePlayerCamera(0.0f);
  }
  std::string cue;
  std::string from;
};

// Logs what the regions and the cameras ask of the hero, in one list.
class HintHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override {
    // The bar separates cue and key, so an empty key still shows, as in "voice vo_hint|".
    log.push_back("voice " + cue + "|" + hintKey);
  }
  void TakeControlForCamera() override { log.push_back("take control"); }
  void RestoreControlAfterCamera() override { log.push_back("restore control"); }
  bool PushStateScript(const std::string& className) override {
    // Logged before the decision, so a refused push appears in the log too.
    log.push_back("push " + className);
    // The hero's refusal: what he answers for a state he has no class for.
    if (!acceptsThinkAloud || node == nullptr) return false;
    node->AttachScript(new ThinkAloudStandIn(node));
    return true;
  }
  float GetVoiceLineLength(const std::string&) const override { return lineLength; }

  // Set by the fixture and not owned here; while it is null, every push is refused.
  TorvaSceneNode* node = nullptr;
  bool acceptsThinkAloud = true;
  // Zero stands for a length that is not known.
  float lineLength = 0.0f;
  Log log;
};

class HintUi final : public GameUiInterface {
 public:
  explicit HintUi(Log& log) : log_(log) {}
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    log_.push_back(FormatString("text %s %d", key.c_str(), tag));
  }
  void ClearOnScreenText(bool notify) override { log_.push_back(notify ? "clear notify" : "clear"); }

 private:
  Log& log_;
};

// The player's camera is current; "hintcam" waits for the hint to cut to it.
class DialogueRegionTest : public camera_test::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    CoreServices::SetHero(&hintHero);
    CoreServices::SetGameUi(&ui);
    heroNode = MakeHero();
    // His main script stays under the states.
    heroNode->AttachScript(new TorvaScript(heroNode));
    hintHero.node = heroNode;
    AddCamera("taddocam");
    AddCamera("hintcam");
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    frog = new Critter();
    frog->SetName("pitfrog");
    Scene().AddNode(frog, 0);
  }

  void TearDown() override {
    // The services point at members of this fixture, so they are cleared before those members are
    // destroyed.
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(nullptr);
    CameraFixture::TearDown();
  }

  // Joins a fixed box with the caller's keys and creates a "Dialogue" region from them. The
  // counter gives each region its own name, so one test can make several. A wrong script type
  // yields null with only a non-fatal failure, since ASSERT cannot be used in a function that
  // returns a value; callers must therefore check the pointer before using it.
  DialogueRegionMain* MakeRegion(const std::string& keys) {
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        "type = cube; Location = 0 0 0; Scale = 2 2 2; Rotation = 0 0 0 1; " + keys, "hint");
    RegionTrigger* region = engine->GetRegionManager()->CreateRegion(
        FormatString("hint%d", ++regionCount_), "Dialogue", section.get());
    auto* script = dynamic_cast<DialogueRegionMain*>(region->GetScript());
    EXPECT_NE(script, nullptr);
    return script;
  }

  // Looks at the node's current script; null means that no think-aloud state is on top.
  ThinkAloudStandIn* ThinkAloud() const { return dynamic_cast<ThinkAloudStandIn*>(heroNode->GetScript()); }

  HintHero hintHero;
  // Must stay below hintHero: members are built in declaration order, and this one binds a
  // reference to its log.
  HintUi ui{hintHero.log};
  Critter* heroNode = nullptr;
  Critter* frog = nullptr;

 private:
  int regionCount_ = 0;
};

TEST_F(DialogueRegionTest, HintIsGivenOnceAndOnlyForTheHero) {
  DialogueRegionMain* region = MakeRegion("onscreentext = HINT_JUMP;");
  ASSERT_NE(region, nullptr);
  // Neither another critter nor a null one may use up the hint.
  region->OnEnter(frog);
  region->OnEnter(nullptr);
  EXPECT_FALSE(region->hintdone);
  EXPECT_TRUE(hintHero.log.empty());

  region->OnEnter(heroNode);
  // The second entry must add nothing to the log.
  region->OnEnter(heroNode);
  EXPECT_TRUE(region->hintdone);
  EXPECT_EQ(hintHero.log, (Log{"clear", "text HINT_JUMP 0"}));

  // Saved once given, it stays given after a reload.
  const std::unique_ptr<TextData> saved = TextData::CreateFromText(region->SaveVariables(), "saved");
  // Made without keys, so both the text and the done flag can only come from the saved variables.
  // Without the flag, entering would log the text again.
  DialogueRegionMain* reloaded = MakeRegion("");
  ASSERT_NE(reloaded, nullptr);
  reloaded->LoadVariables(*saved);
  hintHero.log.clear();
  reloaded->OnEnter(heroNode);
  EXPECT_TRUE(hintHero.log.empty());

  // Message 20 before he arrives suppresses it for good.
  DialogueRegionMain* suppressed = MakeRegion("dialogue = vo_hint; camera = hintcam; onscreentext = HINT_JUMP;");
  ASSERT_NE(suppressed, nullptr);
  suppressed->HandleMessage(nullptr, DialogueRegionMain::kMessageHintDone, MessageArgument());
  suppressed->OnEnter(heroNode);
  EXPECT_TRUE(hintHero.log.empty());
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
}

TEST_F(DialogueRegionTest, WithoutAHeldLineCameraAndHeroAreLeftAlone) {
  struct Case {
    const char* keys;
    Log log;
  };
  const Case cases[] = {
      {"onscreentext = HINT_JUMP;", {"clear", "text HINT_JUMP 0"}},
      // He speaks on the move.
      {"dialogue = vo_hint;", {"voice vo_hint|"}},
      {"dialogue = vo_hint; onscreentext = HINT_JUMP;", {"voice vo_hint|", "clear", "text HINT_JUMP 0"}},
      // A camera without a line would have nothing to end the hold: no cut.
      {"camera = hintcam; onscreentext = HINT_JUMP;", {"clear", "text HINT_JUMP 0"}},
      {"camera = hintcam;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    hintHero.log.clear();
    // A region gives its hint only once, so each case needs its own.
    DialogueRegionMain* region = MakeRegion(c.keys);
    ASSERT_NE(region, nullptr);
    region->OnEnter(heroNode);
    // Holds even for the camera alone, where nothing was shown or spoken.
    EXPECT_TRUE(region->hintdone);
    EXPECT_EQ(hintHero.log, c.log);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    // An empty saved name shows that no view was stored to return to.
    EXPECT_EQ(GetSavedCameraName(), "");
    EXPECT_EQ(ThinkAloud(), nullptr);
  }
}

TEST_F(DialogueRegionTest, CameraAndLineCutHoldAndReturnWhenTheLineEnds) {
  // The time limit lies beyond these 2 seconds, so after the 1 second run below only the finished
  // report can end the hold.
  hintHero.lineLength = 2.0f;
  DialogueRegionMain* region = MakeRegion("dialogue = vo_hint; camera = hintcam; onscreentext = HINT_JUMP;");
  ASSERT_NE(region, nullptr);
  region->OnEnter(heroNode);

  EXPECT_EQ(cameras->GetCurrentName(), "hintcam");
  ThinkAloudStandIn* thinking = ThinkAloud();
  ASSERT_NE(thinking, nullptr);
  EXPECT_EQ(thinking->cue, "vo_hint");
  EXPECT_EQ(thinking->from, "dialogueregionmain");
  // Control is taken before the state is pushed. The voice line is queued by the think-aloud state
  // when message 20 reaches it, and the text comes last.
  EXPECT_EQ(hintHero.log, (Log{"take control", "push TaddoThinkAloud", "voice vo_hint|", "clear", "text HINT_JUMP 0"}));

  Run(1.0f, 0.1f);
  EXPECT_EQ(cameras->GetCurrentName(), "hintcam");
  hintHero.log.clear();
  // Posting only queues the report; PumpMessages delivers it. This one names another line, so the
  // state must survive it.
  thinking->PostSoundFinished("vo_other");
  thinking->PumpMessages();
  EXPECT_TRUE(thinking->IsAlive());
  thinking->PostSoundFinished("vo_hint");
  thinking->PumpMessages();
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  EXPECT_EQ(hintHero.log, Log{"restore control"});

  // The release that would have come later finds him free and does nothing.
  Run(3.0f, 0.1f);
  // Still a single entry: control is not given back a second time.
  EXPECT_EQ(hintHero.log, Log{"restore control"});
  EXPECT_EQ(ThinkAloud(), nullptr);
}

// No finished report is posted here, so only the passing of time can free the hero.
TEST_F(DialogueRegionTest, ALineNeverReportedFinishedReleasesTheHero) {
  struct Case {
    float lineLength;
    float heldUntil;  // seconds after the cut
  };
  // An unknown length holds him a few seconds.
  const Case cases[] = {{2.0f, 2.0f + DialogueRegionMain::kReleaseGrace}, {0.0f, DialogueRegionMain::kUnknownLineHold}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineLength);
    hintHero.lineLength = c.lineLength;
    hintHero.log.clear();
    DialogueRegionMain* region = MakeRegion("dialogue = vo_lost; camera = hintcam;");
    ASSERT_NE(region, nullptr);
    region->OnEnter(heroNode);
    ThinkAloudStandIn* thinking = ThinkAloud();
    ASSERT_NE(thinking, nullptr);

    // The checks sit 0.2 s before and 0.2 s after the limit, two frames to each side, so the
    // rounding of frame times cannot decide the result.
    Run(c.heldUntil - 0.2f, 0.1f);
    EXPECT_TRUE(thinking->IsAlive());
    EXPECT_EQ(cameras->GetCurrentName(), "hintcam");
    Run(0.4f, 0.1f);
    EXPECT_EQ(ThinkAloud(), nullptr);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    // Only the last entry matters, because the log still holds those from the cut.
    EXPECT_EQ(hintHero.log.back(), "restore control");
  }
}

TEST_F(DialogueRegionTest, RefusedThinkAloudSpeaksInHisOwnView) {
  hintHero.acceptsThinkAloud = false;
  DialogueRegionMain* region = MakeRegion("dialogue = vo_hint; camera = hintcam;");
  ASSERT_NE(region, nullptr);
  region->OnEnter(heroNode);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  // Control was already taken when the push was refused, so it is given back first; then the
  // region queues the line itself, without a cut.
  EXPECT_EQ(hintHero.log, (Log{"take control", "push TaddoThinkAloud", "restore control", "voice vo_hint|"}));
  EXPECT_TRUE(region->hintdone);
}

TEST_F(DialogueRegionTest, LoadResetsMissingKeysAndSavesAllFour) {
  DialogueRegionMain* region =
      MakeRegion("onscreentext = HINT_JUMP; dialogue = vo_hint; camera = hintcam; hintdone = 1;");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->SaveVariables(),
            "\t\tonscreentext = HINT_JUMP;\n\t\tdialogue = vo_hint;\n\t\tcamera = hintcam;\n\t\thintdone = 1;\n");
  // Keys missing from the text are reset and do not keep their old values, so loading an empty
  // text clears all four.
  region->LoadVariables(*TextData::CreateFromText("", "empty"));
  EXPECT_EQ(region->SaveVariables(), "\t\tonscreentext = ;\n\t\tdialogue = ;\n\t\tcamera = ;\n\t\thintdone = 0;\n");
}

}  // namespace
