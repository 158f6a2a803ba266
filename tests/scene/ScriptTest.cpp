// The script base: message delivery, covered scripts, Kill, update counts,
// variable save lines and loading them back, and the facing test.

#include <cmath>
#include <memory>
#include <numbers>

#include "ScriptTestSupport.h"
#include "foundation/TextData.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ScriptMessages : public ScriptFixture {};

TEST_F(ScriptMessages, DeliversOldestFirstToTheHandlerOfEachKind) {
  RecordingScript* script = Push(MakeNode(), "s");
  // Plain messages, animation events, sounds and streams are posted through different calls but
  // share one queue, so delivery follows the order of posting and not the kind.
  script->PostMessage(ScriptMessage::kAnimationFinished);
  script->PostAnimationEvent("step", 1.5f, 2.5f, 3);
  script->PostMessage(ScriptMessage::kSecondaryAnimationFinished);
  script->PostMessage(ScriptMessage::kAnimationReplaced);
  script->PostMessage(ScriptMessage::kSecondaryAnimationReplaced);
  script->PostSoundFinished("splash");
  script->PostStreamFinished("music");
  EXPECT_THAT(log, IsEmpty()) << "posting delivers nothing at once";

  script->PumpMessages();
  EXPECT_THAT(log, ElementsAre("s:finished", "s:event step 1.5 2.5 3", "s:finished2", "s:replaced", "s:replaced2",
                               "s:sound splash", "s:stream music"));
  EXPECT_THAT(script->GetMessages(), IsEmpty());
}

TEST_F(ScriptMessages, MessagesQueuedDuringDeliveryArriveInTheSamePump) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->hook = [](RecordingScript& self, const std::string& what) {
    if (what == "finished") {
      // Both go to the end of the queue being pumped, behind "early", which was already waiting.
      // The pump runs until the queue is empty, so a handler that posts a new message on each
      // delivery would keep it going.
      self.PostSoundFinished("late");
      self.PostStreamFinished("later");
    }
  };
  script->PostMessage(ScriptMessage::kAnimationFinished);
  script->PostSoundFinished("early");

  script->PumpMessages();
  EXPECT_THAT(log, ElementsAre("s:finished", "s:sound early", "s:sound late", "s:stream later"));
}

TEST_F(ScriptMessages, AHandlerThatKillsItsScriptDoesNotStopThePump) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* script = Push(node, "s");
  script->hook = [](RecordingScript& self, const std::string& what) {
    if (what == "finished") {
      // Whether the script may receive is settled when the pump starts, so "after" still arrives
      // although the script is dead by then. The object itself lasts until the flush, which lets
      // the pump finish on it.
      self.Kill();
    }
  };
  script->PostMessage(ScriptMessage::kAnimationFinished);
  script->PostSoundFinished("after");

  script->PumpMessages();
  EXPECT_THAT(log, ElementsAre("s:finished", "s:sound after"));
  EXPECT_FALSE(script->IsAlive());
  EXPECT_FALSE(node->IsAlive()) << "its last script gone, the node is destroyed";
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("s:deleted"));
}

TEST_F(ScriptMessages, ACoveredScriptKeepsItsQueueUntilItIsOnTopAgain) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  RecordingScript* above = Push(node, "above");
  below->PostSoundFinished("waiting");

  // The scene pumps only the top script.
  node->GetScript()->PumpMessages();
  EXPECT_EQ(below->GetMessages().size(), 1u);

  above->Kill();
  ASSERT_EQ(node->GetScript(), below);
  node->GetScript()->PumpMessages();
  // The entries tell the script's whole story: it was asked to accept the one above, told when
  // that one went, and only then given its waiting sound. Nothing follows "accept? " because a
  // script made directly has no class name.
  EXPECT_THAT(Only("below:"), ElementsAre("below:accept? ", "below:above removed above", "below:sound waiting"));
}

TEST_F(ScriptMessages, PumpingACoveredOrDeadScriptEmptiesItsQueueUndelivered) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  RecordingScript* above = Push(node, "above");

  below->PostSoundFinished("covered");
  // Pumped directly, which the scene would not do for a covered script. The message is dropped
  // instead of kept, so it cannot turn up later when the script is on top.
  below->PumpMessages();
  EXPECT_THAT(below->GetMessages(), IsEmpty());

  above->Kill();
  above->PostSoundFinished("dead");  // allowed; dropped at the next pump
  // A killed script may still be used until the flush deletes it, and this test relies on that.
  above->PumpMessages();
  EXPECT_THAT(above->GetMessages(), IsEmpty());
  EXPECT_THAT(Only("sound"), IsEmpty());
}

TEST_F(ScriptMessages, RemoveMessagesOfKindAndClearMessages) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->PostMessage(ScriptMessage::kAnimationFinished);
  script->PostSoundFinished("a");
  script->PostMessage(ScriptMessage::kAnimationFinished);
  script->PostStreamFinished("b");

  // The removed entries sit first and third, so the two left over must close up to positions 0 and
  // 1 in their old order.
  script->RemoveMessagesOfKind(ScriptMessage::kAnimationFinished);
  ASSERT_EQ(script->GetMessages().size(), 2u);
  EXPECT_EQ(script->GetMessages()[0].name, "a");
  EXPECT_EQ(script->GetMessages()[1].name, "b");

  script->ClearMessages();
  script->PumpMessages();
  EXPECT_THAT(Only("sound"), IsEmpty());
}

// The queues of all scripts share one store of entries, reused as messages come and go.
TEST_F(ScriptMessages, QueuesPostedInTurnKeepTheirOwnMessagesInOrder) {
  RecordingScript* a = Push(MakeNode(), "a");
  RecordingScript* b = Push(MakeNode(), "b");
  RecordingScript* gone = Push(MakeNode(), "gone");
  // Posting in turn makes the entries of the three queues alternate in the shared store, so a
  // queue that mixed up its links would show another script's message.
  gone->PostSoundFinished("g1");
  a->PostSoundFinished("a1");
  b->PostSoundFinished("b1");
  gone->PostSoundFinished("g2");
  a->PostMessage(ScriptMessage::kAnimationFinished);
  b->PostStreamFinished("b2");
  a->PostSoundFinished("a2");
  gone->Kill();
  Flush();  // its entries go back to the store

  // The queue goes from a1, finished, a2 to just finished, so both its first and its last entry
  // change. The a3 posted next has to be linked behind the entry that is left.
  a->RemoveMessagesOfKind(ScriptMessage::kSoundFinished);  // its first and last
  a->PostSoundFinished("a3");
  // Leaves only b1, after which b3 and b4 must follow it. They may land in entries that other
  // queues have given back.
  b->RemoveMessagesOfKind(ScriptMessage::kStreamFinished);  // its last
  b->PostSoundFinished("b3");
  b->PostSoundFinished("b4");
  // Drops the entries written so far, such as the deletion of "gone", so the comparison sees only
  // what the pumps deliver.
  log.clear();
  a->PumpMessages();
  b->PumpMessages();
  EXPECT_THAT(log, ElementsAre("a:finished", "a:sound a3", "b:sound b1", "b:sound b3", "b:sound b4"));
}

class ScriptKill : public ScriptFixture {};

TEST_F(ScriptKill, ACoveredKillOnlyMarksTheScriptUntilItLeavesTheStack) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  RecordingScript* above = Push(node, "above");

  // The dead script keeps its place on the stack. It is not queued for deletion yet, since the
  // stack still points to it.
  below->Kill();
  EXPECT_FALSE(below->IsAlive());
  EXPECT_EQ(node->GetScriptStack().size(), 2u);
  Flush();
  EXPECT_THAT(Only("deleted"), IsEmpty()) << "still on the stack";

  // The top script leaves the stack when killed, which brings the dead one back to the top. That
  // one is still told of the removal.
  above->Kill();
  ASSERT_EQ(node->GetScriptStack().size(), 1u);
  EXPECT_EQ(node->GetScript(), below);
  EXPECT_THAT(Only("above removed"), ElementsAre("below:above removed above"));
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("above:deleted"));

  // Dead on top: no messages, no update.
  below->PostMessage(ScriptMessage::kAnimationFinished);
  below->PumpMessages();
  below->EnableUpdate();
  EXPECT_EQ(below->GetUpdateCount(), 0);
  EXPECT_THAT(Only("finished"), IsEmpty());

  // Leaving the stack, it is deleted at the next flush, and the emptied node dies.
  EXPECT_TRUE(node->PopScript());
  EXPECT_FALSE(node->IsAlive());
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("above:deleted", "below:deleted"));
}

TEST_F(ScriptKill, KillingTheOnlyScriptDestroysTheNode) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* script = Push(node, "s");
  script->Kill();
  EXPECT_TRUE(node->GetScriptStack().empty());
  EXPECT_FALSE(node->IsAlive());
  // One entry, for the script; it is deleted at the flush and not inside Kill, so a handler that
  // kills its own script can still return into it.
  EXPECT_EQ(ScriptManager::Instance().GetPendingDeleteCount(), 1u);
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("s:deleted"));
}

TEST_F(ScriptKill, ARefusedScriptIsKilledAndDeletedAndTheStackIsUnchanged) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* top = Push(node, "top");
  // The script on top decides whether another may be put over it.
  top->accept = false;
  auto* refused = new RecordingScript(node, &log, "refused");
  refused->SetClassName("refusedmain");
  // The refused script is killed by AttachScript itself, so the caller has nothing to clean up and
  // must not use the pointer after the next flush.
  node->AttachScript(refused);

  EXPECT_FALSE(refused->IsAlive());
  EXPECT_EQ(node->GetScriptStack().size(), 1u);
  EXPECT_EQ(node->GetScript(), top);
  Flush();
  // The question carries the class name of the newcomer, and the refused script is the only one
  // deleted.
  EXPECT_THAT(log, ElementsAre("top:accept? refusedmain", "refused:deleted"));
}

TEST_F(ScriptKill, AScriptWithoutANodeIsQueuedOnceAndDeletedOnce) {
  auto* script = new RecordingScript(nullptr, &log, "free");
  script->Kill();
  script->Kill();
  // The third request for the same script, after two kills. The queue must hold it once, or the
  // flush would delete it twice.
  ScriptManager::Instance().QueueDelete(script);
  EXPECT_EQ(ScriptManager::Instance().GetPendingDeleteCount(), 1u);
  Flush();
  EXPECT_THAT(log, ElementsAre("free:deleted"));
}

TEST_F(ScriptKill, ASecondKillOfAPoppedScriptLeavesTheStackAndTheNodeAlone) {
  // Code that kills its own script and then runs on into a path that kills it again.
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  RecordingScript* above = Push(node, "above");
  above->Kill();
  // By now the script is off the stack and "below" is on top. A kill that simply popped the top
  // would take the wrong script and, with the stack then empty, the node as well.
  above->Kill();
  EXPECT_EQ(node->GetScriptStack().size(), 1u);
  EXPECT_EQ(node->GetScript(), below);
  EXPECT_TRUE(below->IsAlive());
  EXPECT_TRUE(node->IsAlive());
  EXPECT_EQ(ScriptManager::Instance().GetPendingDeleteCount(), 1u);
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("above:deleted"));

  below->Kill();
  // The same with the last script: its first kill already destroyed the node, and the second must
  // not queue the script again.
  below->Kill();
  EXPECT_FALSE(node->IsAlive());
  Flush();
  EXPECT_THAT(Only("deleted"), ElementsAre("above:deleted", "below:deleted"));
}

TEST_F(ScriptKill, UpdateCountAndTimedMessagesOfADeadScript) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  Push(node, "above");

  // A covered script may still count its updates; only a dead one is refused, as the lines after
  // the kill show.
  below->EnableUpdate();
  below->EnableUpdate();
  EXPECT_EQ(below->GetUpdateCount(), 2);
  // Disabling sets the count to zero instead of taking one off, so calls to enable and disable
  // need not be paired.
  below->DisableUpdate();
  EXPECT_EQ(below->GetUpdateCount(), 0) << "enabling twice and disabling once stops the updates";

  below->Kill();
  below->EnableUpdate();
  EXPECT_EQ(below->GetUpdateCount(), 0);
  // Nothing is posted for a dead script, so no timer can come due for it later.
  below->PostTimedMessage(1, 0.0f, false);
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
}

// Counts the messages it takes.
class MessageCounter : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript* /*sender*/, int32_t /*number*/, MessageArgument /*argument*/) override { ++heard; }
  int heard = 0;
};

TEST_F(ScriptKill, AKilledScriptTakesNoFurtherDeliveredMessages) {
  // A sender that held on to it, as a cutscene holds what it grants, still reaches it
  // until the flush.
  TorvaSceneNode* node = MakeNode();
  // Keeps the stack from running empty, so killing the counter does not also destroy the node.
  Push(node, "below");
  auto* counter = new MessageCounter(node);
  node->AttachScript(counter);
  TorvaScript::Deliver(*counter, nullptr, 22, MessageArgument());
  EXPECT_EQ(counter->heard, 1);
  counter->Kill();
  // The handler counts whatever reaches it, so the check for a dead script must lie in Deliver.
  // The pointer is valid until the flush below and is not used after it.
  TorvaScript::Deliver(*counter, nullptr, 22, MessageArgument());
  EXPECT_EQ(counter->heard, 1);
  Flush();
}

// The five-variable script of the save format.
class VariableScript : public TorvaScript {
 public:
  explicit VariableScript(TorvaSceneNode* node) : TorvaScript(node) {
    // Registering keeps the address of the field and writes the default into it at once, so a is 7
    // and not 0 after construction. It has to happen in the constructor body, after the field
    // initialisers, and the object must not be moved or copied while those addresses are in use.
    RegisterIntVariable("a", &a, 7);
    RegisterFloatVariable("b", &b, 0.5f);
    RegisterStringVariable("c", &c, "abc");
    RegisterVectorVariable("d", &d, 1.0f, 2.0f, 3.0f);
    RegisterBoolVariable("e", &e, true);
  }

  int32_t a = 0;
  float b = 0.0f;
  std::string c;
  Vector3 d;
  bool e = false;
};

// Callers pass the result straight on with *Section(...). The temporary lives until the end of
// that full expression, long enough for one LoadVariables call but not for a reference kept beyond
// it.
std::unique_ptr<TextData> Section(const std::string& text) { return TextData::CreateFromText(text, "state"); }

TEST(ScriptVariables, SaveWritesOneLinePerVariableInRegistrationOrder) {
  VariableScript script(nullptr);
  // Saving needs no changed value: the defaults are written too. Each line has two tabs, floats
  // have six decimals and a bool is written as 1.
  EXPECT_EQ(script.SaveVariables(),
            "\t\ta = 7;\n"
            "\t\tb = 0.500000;\n"
            "\t\tc = abc;\n"
            "\t\td = 1.000000 2.000000 3.000000;\n"
            "\t\te = 1;\n");
}

TEST(ScriptVariables, SavedLinesLoadBack) {
  VariableScript saved(nullptr);
  saved.a = -12;
  // The floats used here have exact binary values that fit in six decimals, so they can be
  // compared for equality. A value such as 1/3 would come back as 0.333333.
  saved.b = -3.25f;
  saved.c = "two words";
  saved.d = Vector3(-1.5f, 0.0f, 1000.0f);
  saved.e = false;
  const std::string lines = saved.SaveVariables();

  VariableScript loaded(nullptr);
  loaded.LoadVariables(*Section(lines));
  EXPECT_EQ(loaded.a, -12);
  EXPECT_EQ(loaded.b, -3.25f);
  EXPECT_EQ(loaded.c, "two words");
  EXPECT_EQ(loaded.d, Vector3(-1.5f, 0.0f, 1000.0f));
  EXPECT_FALSE(loaded.e);
  EXPECT_EQ(loaded.SaveVariables(), lines);
}

TEST(ScriptVariables, MissingAndPartialValuesKeepWhatTheyDoNotSupply) {
  struct Case {
    const char* section;
    Vector3 d;
    int32_t a;
  };
  // Each vector starts at its default of 1 2 3 and is filled from the left, stopping at the first
  // part that is not a number. "4 x 6" therefore gives 4 2 3: the 6 is not taken for z. A value
  // that cannot be read does not stop the next variable, as "d = junk; a = 8;" shows.
  const Case cases[] = {
      {"d = 4 5;", {4.0f, 5.0f, 3.0f}, 7},
      {"d = 9;", {9.0f, 2.0f, 3.0f}, 7},
      {"d = 4 x 6;", {4.0f, 2.0f, 3.0f}, 7},
      {"d = junk; a = 8;", {1.0f, 2.0f, 3.0f}, 8},
      {"other = 1;", {1.0f, 2.0f, 3.0f}, 7},
  };
  for (const Case& c : cases) {
    VariableScript script(nullptr);
    script.LoadVariables(*Section(c.section));
    EXPECT_EQ(script.d, c.d) << c.section;
    EXPECT_EQ(script.a, c.a) << c.section;
    EXPECT_EQ(script.c, "abc") << c.section;
    EXPECT_TRUE(script.e) << c.section;
  }
}

TEST(ScriptVariables, ANameRegisteredTwiceIsWrittenAndReadTwice) {
  struct Twice : TorvaScript {
    Twice() : TorvaScript(nullptr) {
      RegisterIntVariable("n", &first, 1);
      RegisterIntVariable("n", &second, 2);
    }
    int32_t first = 0;
    int32_t second = 0;
  } script;
  EXPECT_EQ(script.SaveVariables(), "\t\tn = 1;\n\t\tn = 2;\n");
  // Each registration looks up its name by itself, so a single line feeds both fields. This also
  // means that the two saved values, 1 and 2, cannot be told apart on loading.
  script.LoadVariables(*Section("n = 5;"));
  EXPECT_EQ(script.first, 5);
  EXPECT_EQ(script.second, 5);
}

TEST(ScriptVariables, AStringThatWouldBreakTheLinesIsLeftOut) {
  // Each text holds something that would end the value, open or close a block, break the line or
  // start a comment, and so change how the lines after it are read.
  const char* const unsafe[] = {"semi;colon", "open{", "close}", "line\nbreak", "carriage\rreturn",
                                "rest // comment", "rest /* comment"};
  for (const char* text : unsafe) {
    VariableScript script(nullptr);
    script.c = text;
    const std::string lines = script.SaveVariables();
    // The whole line for c is missing; the text is neither cut nor escaped.
    EXPECT_EQ(lines,
              "\t\ta = 7;\n"
              "\t\tb = 0.500000;\n"
              "\t\td = 1.000000 2.000000 3.000000;\n"
              "\t\te = 1;\n")
        << text;

    VariableScript loaded(nullptr);
    loaded.c = "kept";
    // Set against its default so that the check below proves the variable after the gap is still
    // read, while c keeps what it had.
    loaded.e = false;
    loaded.LoadVariables(*Section(lines));
    EXPECT_EQ(loaded.c, "kept") << text;
    EXPECT_TRUE(loaded.e) << text;
  }
  // An equals sign, a comma and a lone slash or star do no harm; only the two-character comment
  // openings count.
  EXPECT_TRUE(TorvaScript::CanSaveString("a = b, c / d * e"));
  EXPECT_TRUE(TorvaScript::CanSaveString(""));
}

TEST(ScriptVariables, AStringThatCouldNotBeSavedIsNotLoadedSoTheLinesSettle) {
  // A value read from a block can hold what a saved line cannot: a line break inside it.
  const std::unique_ptr<TextData> block = TextData::CreateFromText("\t\tc = two\nlines;\n", "block");
  ASSERT_NE(block, nullptr);
  // Confirms the premise: the block really yields a value that a save would leave out. If it did
  // not, the checks below would prove nothing.
  ASSERT_FALSE(TorvaScript::CanSaveString(block->GetString("c", "")));
  VariableScript first(nullptr);
  first.LoadVariables(*block);
  EXPECT_EQ(first.c, "abc") << "the current value stays";
  const std::string lines = first.SaveVariables();
  // Loading the saved lines and saving again must give the same text. Had the first load taken the
  // broken value, its save would have dropped c and the second script would have written the
  // default in its place.
  VariableScript second(nullptr);
  second.LoadVariables(*Section(lines));
  EXPECT_EQ(second.SaveVariables(), lines);
  // A value that can be saved is taken.
  VariableScript plain(nullptr);
  plain.LoadVariables(*Section("c = xyz;"));
  EXPECT_EQ(plain.c, "xyz");
}

class ScriptFacing : public ScriptFixture {};

TEST_F(ScriptFacing, PointInFrontWithinReachAndDirectionBack) {
  TorvaSceneNode* node = MakeNode();
  node->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
  // The script knows its node but is never attached, so its life ends with this scope and no flush
  // is involved.
  TorvaScript script(node);
  struct Case {
    Vector3 point;
    Vector3 direction;
    float reach;
    bool facing;
  };
  const Case cases[] = {
      {{10, 0, 5}, {0, 0, -1}, 10, true},
      {{10, 0, -5}, {0, 0, -1}, 10, false},     // behind
      {{10, 0, 5}, {0, 0, 1}, 10, false},       // direction away
      {{10, 0, 5}, {0, 0.66f, -0.75f}, 10, true},   // -0.75 is enough
      {{10, 0, 5}, {0, 0.7f, -0.7f}, 10, false},
      {{10, 0, 5}, {0, 0, -0.5f}, 10, false},   // not normalised
      {{10, 0, 5}, {0, 0, -3}, 10, true},
      {{10, 0, 5}, {0, 0, -1}, 5, true},        // exactly at the reach
      {{10, 0, 5}, {0, 0, -1}, 4.9f, false},
      {{12, 3, 0.5f}, {0, 0, -1}, 10, true},
  };
  // Without a rotation the node faces +Z. A point counts as in front when its offset has a
  // positive forward part, however far to the side: (12, 3, 0.5) is 2, 3 and 0.5 away, about 3.6
  // in all, and passes. The direction is used as given, so its product with forward must be -0.75
  // or lower: a length of 0.5 fails and a length of 3 passes.
  for (const Case& c : cases) {
    EXPECT_EQ(script.IsFacingPoint(c.point, c.direction, c.reach), c.facing)
        << c.point.x << " " << c.point.y << " " << c.point.z << " dir " << c.direction.z << " reach " << c.reach;
  }

  // Turned a quarter about +Y, the node faces +X.
  *node->GetRotation() = Quaternion::FromAxisAngle(Vector3(0, 1, 0), std::numbers::pi_v<float> / 2);
  // The rotation was written through a pointer, which the node cannot notice, so its world
  // transform must be marked stale before the forward vector is read.
  node->InvalidateWorldTransform();
  Vector3 forward;
  node->GetWorldForward(forward);
  // Built from the node's own forward vector, so rounding in the quarter turn does not matter. The
  // point is 3 away, within the reach of 4.
  const Vector3 ahead = Vector3(10, 0, 0) + forward * 3.0f;
  EXPECT_TRUE(script.IsFacingPoint(ahead, forward * -1.0f, 4));
  // This point and direction would have passed before the turn. Now the direction is at right
  // angles to forward, so its product is about 0, nowhere near -0.75.
  EXPECT_FALSE(script.IsFacingPoint(Vector3(10, 0, 3), Vector3(0, 0, -1), 4));
}

}  // namespace
