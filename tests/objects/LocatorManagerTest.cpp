/*
 * Gives a locator manager short texts of locator blocks and checks the records and scripts that
 * come of them. Each fixture test first fills the shared manager with Read, then looks records up
 * by name, index or predicate and goes from a record to its script for the class, the variables
 * and the messages. The saving test also clears the manager and loads its own output over a
 * changed world. The last test uses managers of its own, without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LocatorTestSupport.h"
#include "objects/LocatorManager.h"

namespace {

using locator_test::LocatorFixture;
using locator_test::LocTestLocatorMain;

class LocatorManagerTest : public LocatorFixture {};

TEST_F(LocatorManagerTest, FindsLocatorsByNameInAnyCaseAndInNameOrder) {
  Read(
      "[Locator_Start]{Location=1 2 3;Rotation=0.1 0.2 0.3 0.9;I=1 0 0;J=0 1 0;K=0 0 1;Zone=4;}"
      "[block_b]{instancename=Bridge_End;Location=5 6;}"
      "[AAA]{}");

  // The block writes Locator_Start; upper and lower case must both lead to the same record.
  const Locator* start = locators->FindLocator("LOCATOR_START");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(locators->FindLocator("locator_start"), start);
  EXPECT_EQ(start->location, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(start->rotation.x, 0.1f);
  EXPECT_EQ(start->rotation.w, 0.9f);
  EXPECT_EQ(start->k, Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(start->zone, 4);

  // The instance name names it; a short value leaves the rest zero.
  const Locator* bridge = locators->FindLocator("bridge_END");
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->location, Vector3(5.0f, 6.0f, 0.0f));
  EXPECT_EQ(bridge->zone, 0);
  EXPECT_EQ(locators->FindLocator("block_b"), nullptr);
  EXPECT_EQ(locators->FindLocator("nowhere"), nullptr);

  // Name order is aaa, Bridge_End, Locator_Start, the reverse of the order in the text, so reading
  // order cannot pass by chance. An index past the last gives null.
  EXPECT_EQ(locators->LocatorAt(0), locators->FindLocator("aaa"));
  EXPECT_EQ(locators->LocatorAt(1), bridge);
  EXPECT_EQ(locators->LocatorAt(2), start);
  EXPECT_EQ(locators->LocatorAt(3), nullptr);
  // Both Bridge_End with x = 5 and Locator_Start with x = 1 match; the first in name order is
  // returned.
  EXPECT_EQ(locators->FindLocatorIf([](const Locator& l) { return l.location.x > 0.0f; }), bridge);
  EXPECT_EQ(locators->FindLocatorIf([](const Locator& l) { return l.zone == 9; }), nullptr);
}

struct ClassCase {
  const char* block;
  const char* instanceName;   // empty for none
  const char* expectedClass;  // empty for no script
};

TEST_F(LocatorManagerTest, TheScriptClassComesFromTheNameThenFromTheBlock) {
  // The part of a name after the underscore, less its digits, is joined to locatormain:
  // door_LocTest17 gives loctestlocatormain, and locator_ gives plain locatormain. In the
  // fall_back row no class backlocatormain is found, so the block name decides; in the
  // door_LocTest17 row the instance name wins over areaload.
  const ClassCase cases[] = {
      {"locator_areaload2", "", "arealoadlocatormain"},
      {"Locator_AreaLoad", "", "arealoadlocatormain"},
      {"locator_plain", "", ""},
      {"x_areaload", "door_LocTest17", "loctestlocatormain"},
      {"locator_areaload", "fall_back", "arealoadlocatormain"},
      {"LocTest", "", "loctestlocatormain"},
      {"locator_", "", "locatormain"},
  };
  std::string blocks;
  for (const ClassCase& c : cases) {
    blocks += std::string("[") + c.block + "]{";
    if (*c.instanceName != '\0') blocks += std::string("instancename=") + c.instanceName + ";";
    blocks += "}";
  }
  Read(blocks);
  for (const ClassCase& c : cases) {
    const std::string name = *c.instanceName != '\0' ? c.instanceName : c.block;
    const Locator* locator = locators->FindLocator(name);
    ASSERT_NE(locator, nullptr) << name;
    const TorvaScript* script = locator->GetScript();
    EXPECT_EQ(script != nullptr ? script->GetClassName() : std::string(), c.expectedClass) << name;
    if (const auto* main = dynamic_cast<const LocatorMain*>(script)) {
      EXPECT_EQ(main->locator, locator) << name;
      // Both names keep the case they were written in, unlike the class name.
      EXPECT_EQ(main->blockName, c.block) << name;
      EXPECT_EQ(main->instanceName, c.instanceName) << name;
    }
  }
}

TEST_F(LocatorManagerTest, TheScriptTakesItsVariablesFromTheBlock) {
  Read(
      "[locator_loctest]{colour=red;}"
      "[locator_areaload]{musicname=bayou_theme;cutscene=IntroCutscene;delaymusic=1;}"
      "[locator_areaload2]{cutscenename=Named;cutscene=Ignored;taddowalkin=none;}");
  EXPECT_EQ(ScriptOf<LocTestLocatorMain>("locator_loctest")->colour, "red");
  const auto* first = ScriptOf<AreaLoadLocatorMain>("locator_areaload");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->musicName, "bayou_theme");
  EXPECT_EQ(first->cutsceneName, "IntroCutscene");
  EXPECT_TRUE(first->delayMusic);
  EXPECT_EQ(first->taddoWalkIn, "taddo_walkstop");
  const auto* second = ScriptOf<AreaLoadLocatorMain>("locator_areaload2");
  ASSERT_NE(second, nullptr);
  // The key cutscene also sets the cutscene name, but loses to cutscenename when a block has both.
  EXPECT_EQ(second->cutsceneName, "Named");
  EXPECT_EQ(second->taddoWalkIn, "none");
}

TEST_F(LocatorManagerTest, MessagesReachTheScriptedLocatorsWithThePrefixInNameOrder) {
  ScriptManager::Instance().RegisterClass("ProbeLocatorMain", &MakeScript<locator_test::LocatorTestProbe>);
  // The block locator_loadFrom_b goes by b_probe, so the prefix LOCATOR_LOADFROM must miss it and
  // match only locator_loadFromA, whose class comes from its block x_probe. The block plain has no
  // script to receive anything.
  Read(
      "[locator_loadFrom_b]{instancename=b_probe;}[x_probe]{instancename=locator_loadFromA;}"
      "[plain]{}[c_probe]{}");
  auto received = [&](const std::string& name) -> std::vector<int32_t> {
    std::vector<int32_t> numbers;
    const Locator* locator = locators->FindLocator(name);
    if (auto* probe = dynamic_cast<locator_test::LocatorTestProbe*>(locator->GetScript())) {
      for (const auto& r : probe->received) {
        if (r.number >= 30) numbers.push_back(r.number);
      }
    }
    return numbers;
  };

  int32_t marker = 7;
  locators->SendMessageByPrefix("", nullptr, 30, &marker);
  locators->SendMessageByPrefix("LOCATOR_LOADFROM", nullptr, 31, 0);
  locators->SendMessageByPrefix("b_", nullptr, 32, 0);
  locators->BroadcastMessage(nullptr, 33, 0);
  // 30 went to the empty prefix, which fits every name, 32 to b_ and 33 to all; 31 passed b_probe
  // by.
  EXPECT_EQ(received("b_probe"), (std::vector<int32_t>{30, 32, 33}));
  EXPECT_EQ(received("locator_loadFromA"), (std::vector<int32_t>{30, 31, 33}));
  EXPECT_EQ(received("c_probe"), (std::vector<int32_t>{30, 33}));
  const auto* probe = dynamic_cast<locator_test::LocatorTestProbe*>(locators->FindLocator("c_probe")->GetScript());
  EXPECT_EQ(probe->received.back().argument, MessageArgument(0));
  EXPECT_EQ(probe->received[probe->received.size() - 2].argument, MessageArgument(&marker));

  // A killed script hears nothing more.
  probe->GetNode()->GetScript()->Kill();
  locators->BroadcastMessage(nullptr, 34, 0);
  // b_probe still hears 34, so the silence of c_probe comes from the kill and not from a lost
  // broadcast.
  EXPECT_EQ(received("b_probe").back(), 34);
  EXPECT_EQ(probe->received.back().number, 33);
}

TEST_F(LocatorManagerTest, TheSavedSectionHoldsTheScriptsWithInstanceNamesAndReadsBack) {
  // Three of the five records must stay out of the saved text: locator_areaload2 has no instance
  // name, plain_one has no script, and the bracket in a]b_loctest would end its header early on
  // reading back.
  Read(
      "[locator_areaload]{instancename=gate_areaload;musicname=theme;}"
      "[locator_areaload2]{}"
      "[c_loctest]{instancename=b_loctest;colour=blue;}"
      "[plain]{instancename=plain_one;}"
      "[bad_loctest]{instancename=a]b_loctest;}");
  ScriptOf<AreaLoadLocatorMain>("gate_areaload")->didFlythrough = true;

  std::string text;
  locators->WriteLocatorsSection(text);
  // The whole text is compared, so name order, tabs and empty or default values count too;
  // b_loctest comes first although it was read later.
  EXPECT_EQ(text,
            "[Locators]\n{\n"
            "\t[b_loctest]\n\t{\n\t\tcolour = blue;\n\t}\n"
            "\t[gate_areaload]\n\t{\n"
            "\t\tdidflythrough = 1;\n\t\tchapterstart = 0;\n\t\tdelaymusic = 0;\n\t\tmusicname = theme;\n"
            "\t\tcutscenename = ;\n\t\thint = ;\n\t\ttaddowalkin = taddo_walkstop;\n"
            "\t}\n"
            "}\n");

  // The next visit restores the saved state over what the world gives.
  locators->Clear();
  // The new world says musicname=other and gives no colour, so theme and blue below can only come
  // from the saved text.
  Read("[locator_areaload]{instancename=gate_areaload;musicname=other;}[c_loctest]{instancename=b_loctest;}");
  const std::unique_ptr<TextData> state = TextData::CreateFromText(text, "zone");
  ASSERT_TRUE(state->IsLoaded());
  locators->LoadLocatorScripts(*state);
  EXPECT_TRUE(ScriptOf<AreaLoadLocatorMain>("GATE_AREALOAD")->didFlythrough);
  EXPECT_EQ(ScriptOf<AreaLoadLocatorMain>("gate_areaload")->musicName, "theme");
  EXPECT_EQ(ScriptOf<LocTestLocatorMain>("b_loctest")->colour, "blue");
}

TEST_F(LocatorManagerTest, ATakenNameKeepsTheFirstLocatorAndClearMakesEveryScriptForgetItsRecord) {
  // The two instance names differ only in case and count as one: the record at x = 1 is kept, and
  // with locator_areaload the count is 2.
  Read(
      "[one]{instancename=door_loctest;Location=1 0 0;}"
      "[two]{instancename=DOOR_LOCTEST;Location=2 0 0;}"
      "[locator_areaload]{}");
  const Locator* kept = locators->FindLocator("door_loctest");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->location.x, 1.0f);
  EXPECT_EQ(locators->GetCount(), 2u);

  // The second record is not listed, but its script still runs and may read it.
  std::vector<LocatorMain*> scripts;
  // Script nodes hang under the scene root, so this walk also reaches the script of the unlisted
  // record. The sleeper's probe is no LocatorMain and drops out in the cast.
  for (TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
    if (auto* script = dynamic_cast<LocatorMain*>(node->GetScript())) scripts.push_back(script);
  }
  ASSERT_EQ(scripts.size(), 3u);
  const LocatorMain* second = nullptr;
  for (const LocatorMain* script : scripts) {
    if (script->blockName == "two") second = script;
  }
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->locator, nullptr);
  EXPECT_NE(second->locator, kept);
  EXPECT_EQ(second->locator->location.x, 2.0f);

  // The scripts outlive the records here, so Clear has to null the pointer in each script, listed
  // or not, or it would dangle.
  locators->Clear();
  EXPECT_EQ(locators->GetCount(), 0u);
  EXPECT_EQ(locators->FindLocator("door_loctest"), nullptr);
  for (const LocatorMain* script : scripts) EXPECT_EQ(script->locator, nullptr) << script->blockName;
}

// Replacing a manager (make the new one, then end the old) leaves the one before both
// current once the new one ends, not the freed old one.
TEST(LocatorManagerChain, AManagerEndingOutOfTurnIsUnlinked) {
  LocatorManager* before = GetLocatorManager();
  {
    auto first = std::make_unique<LocatorManager>();
    auto second = std::make_unique<LocatorManager>();
    // first is no longer the current manager, so its end must leave second current and also make
    // second fall back to before.
    first.reset();
    EXPECT_EQ(GetLocatorManager(), second.get());
  }
  EXPECT_EQ(GetLocatorManager(), before);
}

}  // namespace
