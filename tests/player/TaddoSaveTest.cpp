// The hero's saved block, how a load reads it back, and his beads and powers.

#include <gtest/gtest.h>

#include <string>

#include "player/HeroTestSupport.h"

namespace {

using hero_test::HeroFixture;

using TaddoSave = HeroFixture;

// The lines after the critter's own, for a new hero who learned two doll powers (the
// second twice) with whammies left in two chapters.
constexpr const char* kHeroLines =
    "\t\tPowers = 59;\n"
    "\t\tMaxHealth = 12;\n"
    "\t\tHealth = 12;\n"
    "\t\tLives = 3;\n"
    "\t\tTargetLocation = loadFromZumboShop;\n"
    "\t\tRidingTrolley = 0;\n"
    "\t\tClusters = 90;\n"
    "\t\tBeads = 0;\n"
    "\t\tMaxBeads = 50;\n"
    "\t\tWhammyReady = 0;\n"
    "\t\tMovesUsed = 0;\n"
    "\t\tVehicle = ;\n"
    "\t\tTargetVehicle = ;\n"
    "\t\tMaxSkulls = 1;\n"
    "\t\tWhammySkill = fireball;\n"
    "\t\tWhammySkill = mudslide;\n"
    "\t\tNextWhammy = ;\n"
    "\t\tplayedbeadhint = 0;\n"
    "\t\tplayeddustbaghint = 1;\n"
    "\t\tplayedhearthint = 0;\n"
    "\t\tplayeddrowncomment = 1;\n"
    "\t\tplayedfirehints = 0;\n"
    "\t\tplayedPageHintFirst = 0;\n"
    "\t\tplayedPageHintLast = 1;\n"
    "\t\tplayedSkullHint = 0;\n"
    "\t\twhammysleft_dock = 1;\n"
    "\t\twhammysleft_pier = 2;\n"
    "\t\tdustbagsleft_pier = 7;\n";

TEST_F(TaddoSave, TheBlockFollowsTheCrittersLinesByteForByte) {
  Taddo* hero = MakeHero();
  // Names are stored in lower case and compared that way, so the third call adds no second
  // mudslide line.
  hero->AddPower("FireBall", false);
  hero->AddPower("mudslide", false);
  hero->AddPower("MUDSLIDE", false);
  hero->playedDustBagHint = true;
  hero->fields.playedDrownComment = true;
  hero->playedPageHintLast = true;
  // The maps are ordered by key, so dock is saved before pier whatever order they are given in.
  hero->fields.whammysLeft = {{"pier", 2}, {"dock", 1}};
  hero->dustBagsLeft = {{"pier", 7}};
  // The qualified call yields only the critter's part for this same hero, so the test pins his own
  // lines and their order without repeating the critter's.
  EXPECT_EQ(hero->SaveProperties(), hero->Critter::SaveProperties() + kHeroLines);
}

TEST_F(TaddoSave, AnyTextComesBackWholeAndAnUnsavableChapterIsLeftOut) {
  Taddo* hero = MakeHero();
  // A semicolon ends a value in the block. Written raw, this name would be cut to "boat" and the
  // rest read as a Lives line, so it is saved as %3B and turned back on loading.
  hero->fields.vehicle = "boat;Lives = 99";
  // Here the semicolon sits in the chapter name, which becomes part of the key, and such an entry
  // is dropped instead of escaped.
  hero->fields.whammysLeft = {{"bad;name", 1}};
  const std::string saved = hero->SaveProperties();
  EXPECT_NE(saved.find("\t\tVehicle = boat%3BLives = 99;\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("bad;name"), std::string::npos);
  EXPECT_NE(saved.find("\t\tTargetVehicle = ;\n"), std::string::npos);
  Taddo* loaded = MakeHero();
  loaded->LoadProperties(*Block(saved));
  EXPECT_EQ(loaded->fields.vehicle, "boat;Lives = 99");
  EXPECT_EQ(loaded->fields.lives, hero->fields.lives);

  // A text read from a block that runs over a line end is taken as it stands, and the
  // lines it saves read back the same.
  Taddo* other = MakeHero();
  other->LoadProperties(*Block("TargetVehicle =plane1\nMaxSkulls = 2;"));
  EXPECT_EQ(other->fields.targetVehicle, "plane1\nMaxSkulls = 2");
  const std::string lines = other->SaveProperties();
  Taddo* again = MakeHero();
  again->LoadProperties(*Block(lines));
  EXPECT_EQ(again->SaveProperties(), lines);
}

TEST_F(TaddoSave, LoadThenSaveGivesTheSameLines) {
  // The totals differ from the counts set below (4 against 3 icons, 20 against 11 bags in dock),
  // so a load that fell back to the totals would show.
  LoadChapters("[dock] { level = bayou; zumboicons = 4; dustbags = 20; }\n[pier] { level = bayou; }\n");
  levels->currentLevel->levelWhammys = {"fireball"};
  Taddo* first = MakeHero();
  first->AddPower("fireball", false);
  first->AddPower("mudslide", false);
  first->fields.beads = 60;
  first->SetWhammyReady(true);
  first->fields.lives = 5;
  // Values away from a new hero's own, such as 7 health of 12 and 5 lives instead of 3, prove that
  // they came from the block.
  first->health = 7;
  // A new hero starts with loadFromZumboShop, so an empty target must be saved as an empty value
  // and must replace that default on loading.
  first->fields.targetLocation = "";
  first->fields.vehicle = "plane";
  first->fields.whammysLeft = {{"dock", 3}, {"pier", 0}};
  first->dustBagsLeft = {{"dock", 11}, {"pier", 0}};
  const std::string saved = first->SaveProperties();

  Taddo* second = MakeHero();
  second->LoadProperties(*Block(saved));
  // Comparing whole blocks covers each saved line at once; the checks after it look at state
  // worked out from the skills, the level and the beads.
  EXPECT_EQ(second->SaveProperties(), saved);
  EXPECT_EQ(second->whammySkills, (std::vector<std::string>{"fireball", "mudslide"}));
  // Only the power the level offers is available; with a bar of beads it is ready.
  EXPECT_EQ(second->availableWhammies, (std::deque<std::string>{"fireball"}));
  EXPECT_TRUE(second->whammyReady);

  // The level set-up grants the chapter's powers again after the load: nothing grows.
  second->AddPower("fireball", false);
  EXPECT_EQ(second->SaveProperties(), saved);
}

TEST_F(TaddoSave, TheNextEntryLocatorIsSavedWithBothItsKeys) {
  Taddo* hero = MakeHero();
  // His own name handed back keeps it; only the flag changes.
  hero->SetNextEntryLocator("loadFromScareHouse", false);
  // The argument is the hero's own field, so a setter that cleared the field before reading its
  // argument would lose the name.
  hero->SetNextEntryLocator(hero->fields.targetLocation, true);
  EXPECT_EQ(hero->fields.targetLocation, "loadFromScareHouse");
  EXPECT_TRUE(hero->fields.ridingTrolley);
  struct Case {
    const char* name;
    bool trolley;
    const char* targetLine;
    const char* trolleyLine;
  };
  const Case cases[] = {
      {"loadFromScareHouse", false, "\t\tTargetLocation = loadFromScareHouse;\n", "\t\tRidingTrolley = 0;\n"},
      {"trolleyA", true, "\t\tTargetLocation = trolleyA;\n", "\t\tRidingTrolley = 1;\n"},
      {"", false, "\t\tTargetLocation = ;\n", "\t\tRidingTrolley = 0;\n"},
  };
  // The same hero goes through the cases in turn, so the first one also shows the trolley flag,
  // left on above, being switched off again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->SetNextEntryLocator(c.name, c.trolley);
    const std::string saved = hero->SaveProperties();
    // Searching for both lines joined together also checks that RidingTrolley directly follows
    // TargetLocation.
    EXPECT_NE(saved.find(std::string(c.targetLine) + c.trolleyLine), std::string::npos) << saved;
    Taddo* loaded = MakeHero();
    loaded->LoadProperties(*Block(saved));
    EXPECT_EQ(loaded->fields.targetLocation, c.name);
    EXPECT_EQ(loaded->fields.ridingTrolley, c.trolley);
  }
}

// One block to load, whether the level is the shop, and the values the hero must end with.
struct LoadCase {
  const char* name;
  bool shop;
  const char* lines;
  int32_t lives;
  int32_t health;
  int32_t maxHealth;
};

TEST_F(TaddoSave, LoadingClampsLivesAndHealthAndTheShopRestoresThem) {
  // Lives are held to 0 to 99 and health to 0 to the maximum. The shop also lifts lives to at
  // least 3 and fills health, so 1 life becomes 3, while 150 still becomes 99. Without a MaxHealth
  // line the new hero's 12 stands.
  const LoadCase cases[] = {
      {"shop with one life", true, "Lives = 1; Health = 5; MaxHealth = 12;", 3, 12, 12},
      {"shop with many", true, "Lives = 150; Health = 5; MaxHealth = 12;", 99, 12, 12},
      {"too many lives", false, "Lives = 150; Health = 5; MaxHealth = 12;", 99, 5, 12},
      {"health above max", false, "Lives = 2; Health = 20; MaxHealth = 12;", 2, 12, 12},
      {"no lives left", false, "Lives = 0; Health = 3; MaxHealth = 12;", 0, 3, 12},
      {"negative values", false, "Lives = -4; Health = -3; MaxHealth = 10;", 0, 0, 10},
      {"no MaxHealth line", false, "Lives = 2; Health = 7;", 2, 7, 12},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    levels->currentLevel->isShop = c.shop;
    Taddo* hero = MakeHero();
    hero->LoadProperties(*Block(c.lines));
    EXPECT_EQ(hero->fields.lives, c.lives);
    EXPECT_EQ(hero->health, c.health);
    EXPECT_EQ(hero->maxHealth, c.maxHealth);
  }
}

TEST_F(TaddoSave, LoadingLearnsSkillsInFileOrderAndReplacesANextPowerTheLevelLacks) {
  // The level offers mudslide and lightning but not fireball. He may still learn fireball, yet it
  // cannot be his next power here.
  levels->currentLevel->levelWhammys = {"mudslide", "lightning"};
  Taddo* hero = MakeHero();
  hero->LoadProperties(*Block(
      "WhammySkill = Fireball; WhammySkill = lightning; WhammySkill = mudslide; WhammySkill = fireball;"
      " NextWhammy = fireball; Beads = 10;"));
  // Order is that of first appearance; the second fireball differs only in case from the first and
  // is ignored.
  EXPECT_EQ(hero->whammySkills, (std::vector<std::string>{"fireball", "lightning", "mudslide"}));
  EXPECT_EQ(hero->availableWhammies.size(), 2u);
  // Either offered power will do as the replacement, so the test does not depend on which is
  // chosen.
  EXPECT_TRUE(hero->nextWhammy == "lightning" || hero->nextWhammy == "mudslide") << hero->nextWhammy;
  // Ten beads are short of a bar of 50, so having powers available is not enough to be ready.
  EXPECT_FALSE(hero->whammyReady);

  Taddo* known = MakeHero();
  // The next power is matched without regard to case and kept in lower case.
  known->LoadProperties(*Block("WhammySkill = mudslide; NextWhammy = MudSlide;"));
  EXPECT_EQ(known->nextWhammy, "mudslide");

  // With nothing offered there is no replacement to choose, so the next power becomes empty even
  // though he has learned mudslide.
  levels->currentLevel->levelWhammys.clear();
  Taddo* none = MakeHero();
  none->LoadProperties(*Block("WhammySkill = mudslide; NextWhammy = mudslide;"));
  EXPECT_EQ(none->nextWhammy, "");
  EXPECT_TRUE(none->availableWhammies.empty());
}

TEST_F(TaddoSave, ANewHeroHasEveryChaptersTotalsAndSavesThem) {
  LoadChapters("[dock] { level = bayou; zumboicons = 4; dustbags = 20; }\n[pier] { level = bayou; zumboicons = 2; }\n");
  Taddo* hero = MakeHero();
  EXPECT_EQ(hero->fields.whammysLeft, (std::map<std::string, int32_t>{{"dock", 4}, {"pier", 2}}));
  // Pier names no dust bags, yet it gets an entry of 0 and a saved line instead of being left out.
  EXPECT_EQ(hero->dustBagsLeft, (std::map<std::string, int32_t>{{"dock", 20}, {"pier", 0}}));
  const std::string saved = hero->SaveProperties();
  for (const char* line : {"\t\twhammysleft_dock = 4;\n", "\t\twhammysleft_pier = 2;\n", "\t\tdustbagsleft_dock = 20;\n",
                           "\t\tdustbagsleft_pier = 0;\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
}

TEST_F(TaddoSave, ChaptersMissingFromTheBlockTakeTheirTotals) {
  LoadChapters("[dock] { level = bayou; zumboicons = 4; dustbags = 20; }\n[pier] { level = bayou; zumboicons = 2; }\n");
  Taddo* hero = MakeHero();
  // Each count is filled in by itself: dock has a saved icon count but takes its 20 bags from the
  // chapter. Attic is no known chapter, so its line is dropped, and pier's 3 bags are kept
  // although its total is 0.
  hero->LoadProperties(*Block("whammysleft_dock = 1; dustbagsleft_pier = 3; whammysleft_attic = 9;"));
  EXPECT_EQ(hero->fields.whammysLeft, (std::map<std::string, int32_t>{{"dock", 1}, {"pier", 2}}));
  EXPECT_EQ(hero->dustBagsLeft, (std::map<std::string, int32_t>{{"dock", 20}, {"pier", 3}}));
}

TEST_F(TaddoSave, ALoadPlacesHimAtHisTargetLocatorUnlessHeRidesATrolley) {
  Taddo* hero = MakeHero();
  // This position differs from the block's Location, so the respawn point checked below can only
  // have come from the load.
  hero->SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
  // No locator of that name: he stays where the critter lines put him, which becomes his
  // respawn point.
  hero->LoadProperties(*Block("TargetLocation = nowhere; Location = 4 5 6;"));
  EXPECT_EQ(hero->fields.targetLocation, "nowhere");
  EXPECT_FLOAT_EQ(hero->fields.respawnPosition.x, 4.0f);
  EXPECT_FLOAT_EQ(hero->fields.respawnPosition.z, 6.0f);
}

struct FillCase {
  int32_t beads;
  int32_t after;
  bool message;
};

TEST_F(TaddoSave, FillingBeadsReachesTheNextBarAndTellsTheWidget) {
  // Each result equals the beads plus one bar of 50, rounded up to a whole bar and held to the
  // maximum: 49 gives 99 and so 100, 120 gives 170 and so 150. At 150 nothing changes and no
  // message is sent.
  const FillCase cases[] = {{0, 50, true}, {49, 100, true}, {50, 100, true}, {120, 150, true}, {150, 150, false}};
  Taddo* hero = MakeHero();
  hero->SetMaxBeads(150);
  EXPECT_EQ(hero->beadBars, 3);
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.beads);
    // Messages pile up in the list, so it is emptied to leave only this case's own.
    hud->messages.clear();
    hero->fields.beads = c.beads;
    hero->FillBeadsToNextBar();
    EXPECT_EQ(hero->fields.beads, c.after);
    if (c.message) {
      EXPECT_EQ(hud->messages, (std::vector<std::string>{"beads 25 " + std::to_string(c.after)}));
    } else {
      EXPECT_TRUE(hud->messages.empty());
    }
  }
  // Only whole bars count: 120 / 50 gives 2. The other way round, 4 bars set the maximum to 4 * 50
  // = 200.
  hero->SetMaxBeads(120);
  EXPECT_EQ(hero->beadBars, 2);
  hero->SetBeadBarCount(4);
  EXPECT_EQ(hero->maxBeads, 200);
}

TEST_F(TaddoSave, FillingMakesAHeroWithAnAvailablePowerReadyAndABarOfZeroChangesNothing) {
  levels->currentLevel->levelWhammys = {"fireball"};
  Taddo* hero = MakeHero();
  hero->AddPower("fireball", true);
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_TRUE(hero->powerGlow);
  EXPECT_EQ(hero->fields.beads, 50);

  // This is the size of a bar, which the bar count divides by. At zero the fill must leave the 3
  // beads alone and the count must come out as 0.
  GetGlobals().whammyBeads = 0;
  hero->fields.beads = 3;
  hero->FillBeadsToNextBar();
  hero->SetMaxBeads(120);
  EXPECT_EQ(hero->fields.beads, 3);
  EXPECT_EQ(hero->beadBars, 0);
}

TEST_F(TaddoSave, PowersReadTheirBitsOrAllWithTheSwitch) {
  Taddo* hero = MakeHero();
  // The argument is a bit number, not a mask. A new hero's powers are 59, binary 111011, so bit 0
  // is set while bits 2 and 6 are clear.
  EXPECT_TRUE(hero->HasPower(0));
  EXPECT_FALSE(hero->HasPower(2));
  EXPECT_FALSE(hero->HasPower(6));
  hero->fields.powers |= kMoveBoomerang;
  EXPECT_TRUE(hero->HasPower(2));
  // The switch overrides the bits: power 6 reads as owned although its bit was never set.
  GetGlobals().taddoAllPowers = 1;
  EXPECT_TRUE(hero->HasPower(6));
}

}  // namespace
