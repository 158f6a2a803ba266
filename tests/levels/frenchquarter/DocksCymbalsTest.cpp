// The docks' cymbals and zone script alone: the hero's carrying, the pad's target, the
// clash event and the regions' crossings are set or sent by hand; the way they come in
// play is played in KitFrenchQuarterDocks.

#include "levels/frenchquarter/docks/Cymbals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocksTestSupport.h"
#include "levels/frenchquarter/docks/BigPigRegionMain.h"

namespace {

using docks_test::DocksFixture;
using switch_test::RecordingTarget;

// Keeps one pair of cymbals ready 3 units from the origin, with its home set to the same spot, and
// lets each test add a pig, doors or regions as it needs them.
class DocksCymbalsTest : public DocksFixture {
 protected:
  void SetUp() override {
    DocksFixture::SetUp();
    cymbals = MakeOn<CymbalsMain, Cymbals>("cymbals", ModelHandle(), Vector3(0.0f, 0.0f, -3.0f));
    auto* node = cymbals->GetCritter();
    node->SetRadius(0.2f);
    node->SetHeight(0.3f);
    node->homePosition = Vector3(0.0f, 0.0f, -3.0f);
  }

  CymbalsMain* cymbals = nullptr;
};

// Takes the conditions one at a time: not carried, carried with the pig asleep, and carried with
// the pig awake. Only the middle one offers the cymbals.
TEST_F(DocksCymbalsTest, TheCymbalsAreOfferedOnlyInTheHeroesHandsWhileThePigSleeps) {
  BigPigMain* pig = MakePig();
  EXPECT_FALSE(cymbals->IsActivatable());
  hero->PickUpObject(dynamic_cast<Cymbals*>(cymbals->GetNode()));  // by hand: the pick-up is played in the kit
  EXPECT_TRUE(cymbals->IsActivatable());
  TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageHit, 0);
  ASSERT_EQ(pig->state, BigPigMain::kStateWoken);
  EXPECT_FALSE(cymbals->IsActivatable());
  // Used, they hand the hero's main script the attack.
  cymbals->Activate();
  EXPECT_EQ(CountDeliveries(heroBase, CymbalsMain::kMessageHeroAttack), 1u);
}

// The start event of the clash does nothing to a woken pig, and the end event does nothing to a
// sleeping one, so the final change can come from the start event alone.
TEST_F(DocksCymbalsTest, TheClashReachesThePigAndWakesItOnlyAsleep) {
  BigPigMain* pig = MakePig();
  TorvaScript::Deliver(*pig, nullptr, BigPigMain::kMessageHit, 0);
  // by hand: the clash's events, each alone
  cymbals->OnAnimationEvent("plixattackcymbal", 0.0f, 0.0f, 0);
  EXPECT_EQ(pig->state, BigPigMain::kStateWoken);
  EndClip(pig);
  // by hand: the clash's end, then its start again, each alone.
  cymbals->OnAnimationEvent("plixcollision", 0.0f, 0.0f, 0);
  EXPECT_EQ(pig->state, BigPigMain::kStateAsleep);
  cymbals->OnAnimationEvent("plixattackcymbal", 0.0f, 0.0f, 0);
  EXPECT_EQ(pig->state, BigPigMain::kStateCymbals);
}

TEST_F(DocksCymbalsTest, TheyBreakOnlyForTheHeroWhosePadTargetsThem) {
  // The "x" is a marker: finding it unchanged shows that the refused break wrote no name.
  std::string breakName = "x";
  hero->fields.activatorTarget = "";
  TorvaScript::Deliver(*cymbals, heroBase, CarriedObjectMain::kMessageBreak, &breakName);
  EXPECT_EQ(breakName, "x");
  // Starts as true so that the refusal has to write false; the second question then starts from
  // that false and has to write true.
  bool usable = true;
  TorvaScript::Deliver(*cymbals, heroBase, CarriedObjectMain::kMessageHasBreakNames, &usable);
  EXPECT_FALSE(usable);
  hero->fields.activatorTarget = "cymbals";
  TorvaScript::Deliver(*cymbals, heroBase, CarriedObjectMain::kMessageHasBreakNames, &usable);
  EXPECT_TRUE(usable);
  TorvaScript::Deliver(*cymbals, heroBase, CarriedObjectMain::kMessageBreak, &breakName);
  EXPECT_EQ(breakName, "taddo_attack_cymbals");
  EXPECT_EQ(ClipOf(cymbals->GetNode()), "cymbals_attack");
}

TEST_F(DocksCymbalsTest, CymbalsComingToRestBesideTheExitDoorsGoHome) {
  struct Case {
    const char* name;
    Vector3 drop;
    bool home;
  };
  Make<RecordingTarget>("bigPigExitDoors", Vector3(4.0f, 0.0f, 4.0f));
  // The doors stand at z 4, so the drops lie 1.7 and 1.9 away on the ground, either side of the
  // 1.8 limit. The height of 1 is gone once the cymbals have landed, which is why the distance
  // counts at rest.
  const Case cases[] = {{"within 1.8", Vector3(4.0f, 1.0f, 5.7f), true}, {"beyond", Vector3(4.0f, 1.0f, 5.9f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Critter* node = cymbals->GetCritter();
    node->SetWorldPosition(c.drop);  // by hand: the landing alone
    // Off the ground and with updates on, the cymbals really fall; 1.5 seconds is enough to land
    // from a height of 1.
    node->onGround = false;
    cymbals->EnableUpdate();
    Run(1.5f, {cymbals});
    const Vector3 at = node->GetWorldPosition();
    if (c.home) {
      EXPECT_EQ(at, node->homePosition);
    } else {
      EXPECT_NEAR(at.z, c.drop.z, 1e-3f);
      EXPECT_NEAR(at.y, 0.0f, 0.05f);
    }
  }
}

TEST_F(DocksCymbalsTest, TheNoDropRegionSendsTheCymbalsToItsLocatorEitherWay) {
  ReadLocators("[Locators]{ [locator_noCymbalDrop]{ Location = 7 0 7; K = 0 0 1; } }");
  RegionTrigger* region = engine->GetRegionManager()->CreateRegion("noCymbalDrop", "noCymbalDrop", nullptr);
  ASSERT_NE(region, nullptr);
  auto* noDrop = new NocymbaldropRegionMain(region);
  region->AttachScript(noDrop);
  RecordingTarget* other = Make<RecordingTarget>("crate", Vector3(1.0f, 0.0f, 1.0f));
  // Another object entering must stay where it is; the region moves the cymbals and not whatever
  // crosses it.
  noDrop->OnEnter(other->GetNode());
  EXPECT_EQ(other->GetNode()->GetWorldPosition(), Vector3(1.0f, 0.0f, 1.0f));
  noDrop->OnEnter(cymbals->GetNode());
  EXPECT_EQ(cymbals->GetNode()->GetWorldPosition(), Vector3(7.0f, 0.0f, 7.0f));
  // by hand: moved out of the region, to see its exit alone
  cymbals->GetNode()->SetWorldPosition(Vector3());
  noDrop->OnExit(cymbals->GetNode());
  EXPECT_EQ(cymbals->GetNode()->GetWorldPosition(), Vector3(7.0f, 0.0f, 7.0f));
}

TEST_F(DocksCymbalsTest, TheZoneHintsFollowTheCymbalsAndStopWithThePig) {
  TorvaSceneNode* zoneNode = Make<RecordingTarget>("zone")->GetNode();
  auto* zone = new BigPigRegionMain(zoneNode);
  zoneNode->AttachScript(zone);
  struct Case {
    bool pig;
    bool carrying;
    int32_t index;
    bool spoken;
    bool moveOn;
  };
  // Without a pig, hints pass in silence. With one, hint 0 is spoken while his hands are empty and
  // moves on either way. Hint 1 is spoken and held until he carries the cymbals, hint 2 is held
  // while he carries them, and hint 3 passes unheard.
  const Case cases[] = {
      {false, false, 0, false, true}, {false, false, 2, false, true}, {true, false, 0, true, true},
      {true, true, 0, false, true},   {true, false, 1, true, false},  {true, true, 1, false, true},
      {true, true, 2, true, false},   {true, false, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pig " << c.pig << " carrying " << c.carrying << " hint " << c.index);
    voice.lines.clear();
    BigPigMain* pig = c.pig ? MakePig() : nullptr;
    if (c.carrying) hero->PickUpObject(dynamic_cast<Cymbals*>(cymbals->GetNode()));  // by hand: the pick-up alone
    EXPECT_EQ(zone->ShowProgressHint(c.index, ProgressHint{"taddo_q_d_hint", 1}), c.moveOn);
    EXPECT_EQ(voice.lines.size(), c.spoken ? 1u : 0u);
    // Empties the hero's hands before the next case, which may expect him to carry nothing.
    if (c.carrying) hero->DropCarriedObject(false);
    if (pig != nullptr) Remove({pig, safeSwitch});
  }
}

}  // namespace
