/*
 * Takes the sub through its states with messages, boarding calls and clip ends, and checks what
 * each change does to the sub, the hero and the saved variables. A ride goes from parked to
 * climbing in, driving, gliding to a dock and parked again, while a hit leads from driving to
 * damaged or destroyed. Messages and Activate start changes; calling OnAnimationFinished on the
 * sub's or the hero's script stands for a clip's end, so no test waits for one. State, dock name,
 * home position and the hero's vehicle name link the steps, and tests that begin midway set them
 * directly.
 */
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <typeinfo>

#include "ShrimpSubTestSupport.h"
#include "core/ZoneNameMap.h"
#include "levels/bayou/shrimpsub/Activator_ShrimpSubMain.h"
#include "objects/HitInfo.h"
#include "render/effects/HeatShimmer.h"
#include "world/CollidableNode.h"

namespace {

using shrimpsub_test::kSubFrame;
using shrimpsub_test::SubNear;
using switch_test::RecordingTarget;

// A turn about the vertical axis in radians; a positive angle swings +z toward +x.
Quaternion SubYaw(float angle) { return Quaternion::FromAxisAngle(Vector3(0, 1, 0), angle); }

// A quaternion and its negative describe the same turn, so the sign of the dot product is dropped.
// Both must have unit length. The tolerance lets through a difference of about 0.028 radians.
bool SubSameTurn(const Quaternion& a, const Quaternion& b) { return std::fabs(std::fabs(a.Dot(b)) - 1.0f) < 1e-4f; }

// The turn a docked sub should have: a quarter turn on top of the dock's own. For a dock turned by
// 0.7 this is 0.7 + 1.571 = 2.271 radians. Turns about one axis add up in either order.
Quaternion SubDocked(const Quaternion& dock) {
  Quaternion q = SubYaw(std::numbers::pi_v<float> * 0.5f);
  q.Multiply(dock);
  return q;
}

// Starts each test with the sub at its home and the hero at full health with three lives. Tests
// that look for a return home must first move the sub away.
class ShrimpSubMainTest : public shrimpsub_test::SubFixture {
 protected:
  void SetUp() override {
    SubFixture::SetUp();
    sub->SetWorldPosition(Vector3(1, -0.5f, 1));
    sub->homePosition = Vector3(1, -0.5f, 1);
    hero->health = 5;
    hero->maxHealth = 5;
    hero->fields.lives = 3;
  }

  // Clip ends are delivered to the script on top of the stack, so its class name tells which clip
  // the hero is in. A node without a script gives an empty string.
  std::string TopScript(TorvaSceneNode* node) {
    TorvaScript* top = node->GetScript();
    return top != nullptr ? top->GetClassName() : std::string();
  }

  // The hero at the sub, boarding from a linked pad, then seated by the climb-in's end.
  void BoardAndSeat() {
    main->dockName = "subPadA";
    main->state = ShrimpSubMain::kStateParked;
    // Activate does nothing when the hero is too far away, so he is put right at the sub.
    hero->SetWorldPosition(sub->GetWorldPosition());
    main->Activate();
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
    // check HasFatalFailure before going on.
    ASSERT_EQ(TopScript(hero), "taddoentersub");
    hero->GetScript()->OnAnimationFinished();
    ASSERT_EQ(main->state, ShrimpSubMain::kStateDriving);
  }
};

TEST_F(ShrimpSubMainTest, AHitCostsTheHerosHealthUnlessTheSubIsAlreadyDamagedOrDestroyed) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t health;
    const char* attack;
    int32_t expectedHealth;
    int32_t expectedState;
  };
  // A claw costs 2, so 5 becomes 3, 2 becomes 0 and 1 becomes -1, with no stop at zero. Zero or
  // less destroys the sub. An attack without a record costs nothing but still damages the sub, and
  // a sub already damaged or destroyed ignores the hit.
  const Case cases[] = {
      {"a claw while driving", ShrimpSubMain::kStateDriving, 5, "claw", 3, ShrimpSubMain::kStateDamaged},
      {"down to exactly 0", ShrimpSubMain::kStateDriving, 2, "claw", 0, ShrimpSubMain::kStateDestroyed},
      {"below 0", ShrimpSubMain::kStateDriving, 1, "claw", -1, ShrimpSubMain::kStateDestroyed},
      {"no record heals nothing", ShrimpSubMain::kStateDriving, 4, "nosuchattack", 4, ShrimpSubMain::kStateDamaged},
      {"while the damage clip plays", ShrimpSubMain::kStateDamaged, 5, "claw", 5, ShrimpSubMain::kStateDamaged},
      {"while the death clip plays", ShrimpSubMain::kStateDestroyed, 5, "claw", 5, ShrimpSubMain::kStateDestroyed},
  };
  // The vehicle name is what marks the hero as aboard; without it the hits below would be ignored.
  hero->SetVehicleName("shrimpsub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->state = c.state;
    hero->health = c.health;
    HitInfo hit;
    hit.source = "crawdaddy";
    hit.attackKind = c.attack;
    main->HandleMessage(nullptr, ShrimpSubMain::kMessageHit, &hit);
    EXPECT_EQ(hero->health, c.expectedHealth);
    EXPECT_EQ(main->state, c.expectedState);
  }
  // A plain number in the argument is no hit.
  main->state = ShrimpSubMain::kStateDriving;
  hero->health = 5;
  // The argument can carry a number or a pointer, and 7 must not be read as the address of a hit.
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageHit, 7);
  EXPECT_EQ(hero->health, 5);
  EXPECT_EQ(main->state, ShrimpSubMain::kStateDriving);
  // Nor is a claw at the sub while he is not aboard: it would set the empty sub driving.
  hero->SetVehicleName("");
  main->state = ShrimpSubMain::kStateParked;
  HitInfo claw;
  claw.source = "crawdaddy";
  claw.attackKind = "claw";
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageHit, &claw);
  EXPECT_EQ(hero->health, 5);
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
}

TEST_F(ShrimpSubMainTest, TheEndOfTheDamageClipDrivesOnAndTheEndOfTheDeathClipRespawnsTheHero) {
  main->state = ShrimpSubMain::kStateDamaged;
  // The end of the same clip call means different things by state: damaged goes back to driving,
  // destroyed goes to the respawn.
  main->OnAnimationFinished();
  EXPECT_EQ(main->state, ShrimpSubMain::kStateDriving);

  struct Case {
    int32_t lives;
    bool hiddenAfter;
  };
  // With one life left the respawn takes over the hidden hero.
  for (const Case& c : {Case{3, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.lives);
    hero->fields.lives = c.lives;
    hero->fields.respawnPending = false;
    hero->controlEnabled = false;
    // Hidden and without control is how each case begins, so the checks below show what the end of
    // the clip itself changes.
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    // Away from home, so that the position check proves a move back.
    sub->SetWorldPosition(Vector3(7, -3, 7));
    main->state = ShrimpSubMain::kStateDestroyed;
    main->OnAnimationFinished();
    EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
    EXPECT_EQ(hero->TestFlags(TorvaSceneNode::kFlagHidden), c.hiddenAfter);
    EXPECT_TRUE(hero->fields.respawnPending);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(SubNear(sub->GetWorldPosition(), Vector3(1, -0.5f, 1))) << "back home";
  }
  // Other clips' ends change nothing.
  for (int32_t s : {0, 1, 2, 3, 6, 7, 8, 9}) {
    main->state = s;
    main->OnAnimationFinished();
    EXPECT_EQ(main->state, s);
  }
}

TEST_F(ShrimpSubMainTest, OnlyAParkedSubCanBeBoardedAndItsPadsOnlyWithTheSubWithinTwo) {
  // 0 to 9 is the full range of states that a load accepts.
  for (int32_t s = 0; s <= 9; ++s) {
    main->state = s;
    EXPECT_EQ(main->IsActivatable(), s == ShrimpSubMain::kStateParked) << "state " << s;
  }
  Critter* padA = Make<RecordingTarget>("subPadA", Vector3())->GetCritter();
  Critter* padB = Make<RecordingTarget>("subPadB", Vector3())->GetCritter();
  Critter* padPlain = Make<RecordingTarget>("subPad", Vector3())->GetCritter();
  auto* a = new Activator_ShrimpSubAMain(padA);
  auto* b = new Activator_ShrimpSubBMain(padB);
  auto* plain = new Activator_ShrimpSubMain(padPlain);
  padA->AttachScript(a);
  padB->AttachScript(b);
  padPlain->AttachScript(plain);
  struct Case {
    float distance;
    bool usable;
  };
  for (const Case& c : {Case{0.0f, true}, Case{1.99f, true}, Case{2.01f, false}}) {
    sub->SetWorldPosition(Vector3(0, 0, c.distance));
    // A braced list needs one element type, so the three different pad scripts are cast to their
    // common base. All three must follow the same distance rule.
    for (ActivatorMain* pad : {static_cast<ActivatorMain*>(a), static_cast<ActivatorMain*>(b),
                               static_cast<ActivatorMain*>(plain)}) {
      EXPECT_EQ(pad->IsActivatable(), c.usable) << c.distance;
    }
  }
}

TEST_F(ShrimpSubMainTest, BoardingFromAPadClimbsInThenSeatsTheHeroHiddenWithTheSubDriving) {
  // Too far from the sub: nothing at all.
  main->dockName = "subPadA";
  main->state = ShrimpSubMain::kStateParked;
  // 2.1 away is just out of reach and 1.9, used below, is just within it, so the limit lies
  // between them.
  hero->SetWorldPosition(sub->GetWorldPosition() + Vector3(2.1f, 0, 0));
  main->Activate();
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
  EXPECT_FALSE(main->TaddoHasUsed);
  EXPECT_TRUE(hero->fields.vehicle.empty());

  // A velocity left from earlier must be cleared by boarding, or the sub would start off drifting.
  sub->velocity = Vector3(1, 2, 3);
  hero->SetWorldPosition(sub->GetWorldPosition() + Vector3(1.9f, 0, 0));
  main->Activate();
  EXPECT_EQ(main->state, ShrimpSubMain::kStateClimbingIn);
  EXPECT_TRUE(main->TaddoHasUsed);
  EXPECT_EQ(hero->fields.vehicle, "shrimpsub");
  // The hero stops colliding as soon as he climbs in, while he is moved to the sub's own position.
  EXPECT_FALSE(hero->TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_TRUE(SubNear(sub->velocity, Vector3()));
  EXPECT_GT(main->GetUpdateCount(), 0);
  ASSERT_EQ(TopScript(hero), "taddoentersub");
  EXPECT_TRUE(SubNear(hero->GetWorldPosition(), sub->GetWorldPosition())) << "he climbs in where the sub is";
  // A seat message before the climb ends, or in any other state, does nothing.
  main->state = ShrimpSubMain::kStateParked;
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageSeat, 0);
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
  main->state = ShrimpSubMain::kStateClimbingIn;

  // The test sends no seat message here: the end of the hero's own clip must bring the sub to
  // driving.
  hero->GetScript()->OnAnimationFinished();
  EXPECT_EQ(main->state, ShrimpSubMain::kStateDriving);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NE(TopScript(hero), "taddoentersub") << "the climb-in is over";
  EXPECT_TRUE(hero->controlEnabled);
  // A parked sub does not collide, so seating the hero has to switch collision on for the drive.
  EXPECT_TRUE(sub->TestFlags(CollidableNode::kFlagCollidable));
  ASSERT_NE(main->shimmer, nullptr);
  EXPECT_TRUE(main->shimmer->TestFlags(TorvaSceneNode::kFlagHidden)) << "above the water at first";
}

TEST_F(ShrimpSubMainTest, PadsParkTheSubAndTheNearestBecomesItsDockWhereTheZoneLoadPlacesIt) {
  main->state = ShrimpSubMain::kStateIdle;
  sub->SetWorldPosition(Vector3(9, -2, 9));
  struct Link {
    const char* pad;
    Vector3 at;
    const char* dock;
  };
  // The first link sends the sub home (1, -0.5, 1) and parks it.
  const Link links[] = {{"subPadFar", Vector3(1, 0, 9), "subPadFar"},
                        {"subPadNear", Vector3(1, 0, 3), "subPadNear"},
                        {"subPadSame", Vector3(3, 0, 1), "subPadNear"}};
  Critter* near = nullptr;
  // Distances are measured from the home at (1, -0.5, 1). The far pad is about 8 away and the near
  // one about 2.06, so the near one takes over. The third is just as far as the near one, and a
  // tie keeps the dock already chosen.
  for (const Link& link : links) {
    SCOPED_TRACE(link.pad);
    RecordingTarget* pad = Make<RecordingTarget>(link.pad, link.at);
    if (std::string(link.pad) == "subPadNear") near = pad->GetCritter();
    main->HandleMessage(pad, ShrimpSubMain::kMessageLink, 0);
    EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
    EXPECT_EQ(main->dockName, link.dock);
  }
  EXPECT_TRUE(SubNear(sub->GetWorldPosition(), Vector3(1, -0.5f, 1)));
  ASSERT_NE(near, nullptr);
  // The pad is turned only after it was linked, so the zone load must read its turn afresh and not
  // use one remembered from the link.
  near->SetRotation(SubYaw(0.7f));

  Make<RecordingTarget>("water", Vector3(0, 0.25f, 0));
  // The water is looked up through the name map, so the node alone would not be enough. Its height
  // of 0.25 becomes the water level.
  AddCritterToNameMap("water", "water");
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageZoneLoaded, 0);
  EXPECT_FLOAT_EQ(main->waterLevel, 0.25f);
  ASSERT_NE(main->floatyBits, nullptr);
  EXPECT_TRUE(sub->HasLiveChild(main->floatyBits));
  // The dock point lies kDockOffset along the pad's forward direction, which for a turn of 0.7 is
  // about (0.644, 0, 0.765). Only x and z come from the pad; the height stays that of the home.
  const Vector3 dockAt = Vector3(1, 0, 3) + SubYaw(0.7f).Rotate(Vector3(0, 0, 1)) * ShrimpSubMain::kDockOffset;
  EXPECT_TRUE(SubNear(sub->GetWorldPosition(), Vector3(dockAt.x, -0.5f, dockAt.z))) << "at the home's height";
  EXPECT_TRUE(SubSameTurn(*sub->GetRotation(), SubDocked(SubYaw(0.7f))));
  // A second load keeps the one set of floating bits.
  TorvaSceneNode* bits = main->floatyBits;
  // The zone load can arrive more than once, and a second set of bits would be left hanging on the
  // sub beside the first.
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(main->floatyBits, bits);
}

TEST_F(ShrimpSubMainTest, ADockRegionSendsTheSubHomeWhereTheHeroClimbsOut) {
  Critter* dock = Make<RecordingTarget>("subPadB", Vector3(6, 0, 1))->GetCritter();
  dock->SetRotation(SubYaw(-0.5f));
  BoardAndSeat();
  // The helper's ASSERT cannot end this test, and the checks below make no sense without a seated
  // hero.
  if (HasFatalFailure()) return;

  // An empty dock name (a region without a target) keeps him driving.
  const std::string empty;
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageGoToDock, empty.c_str());
  EXPECT_EQ(main->state, ShrimpSubMain::kStateDriving);
  // The dock name from boarding is replaced even though the sub drives on.
  EXPECT_TRUE(main->dockName.empty());

  // Turned well away from the docked heading of -0.5 + 1.571 = 1.071 radians, so the glide has to
  // turn the sub as well as move it.
  sub->SetRotation(SubYaw(2.0f));
  const std::string name = "subPadB";
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageGoToDock, name.c_str());
  EXPECT_EQ(main->state, ShrimpSubMain::kStateGliding);
  EXPECT_EQ(main->motorSound, nullptr);
  const Vector3 dockAt = Vector3(6, 0, 1) + SubYaw(-0.5f).Rotate(Vector3(0, 0, 1)) * ShrimpSubMain::kDockOffset;
  const Vector3 expected(dockAt.x, -0.5f, dockAt.z);
  // The goal is fixed when the message arrives, before the first frame of the glide.
  EXPECT_TRUE(SubNear(main->exitToPosition, expected));
  int frames = 0;
  // The limit of 600 frames, ten seconds, makes a glide that never ends fail the state check below
  // instead of hanging the test.
  while (main->state == ShrimpSubMain::kStateGliding && frames < 600) {
    main->Step({}, kSubFrame);
    // Asked again after the step, because the frame that parks the sub also lets the hero out, and
    // he need not be at its position then.
    if (main->state == ShrimpSubMain::kStateGliding) {
      EXPECT_TRUE(SubNear(hero->GetWorldPosition(), sub->GetWorldPosition())) << "he rides along";
    }
    ++frames;
  }
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
  EXPECT_TRUE(SubNear(sub->GetWorldPosition(), expected));
  EXPECT_TRUE(SubSameTurn(*sub->GetRotation(), SubDocked(SubYaw(-0.5f))));
  // Docking moves the home too. A sub destroyed later goes back to its home, and so to this dock
  // rather than the first one.
  EXPECT_TRUE(SubNear(sub->homePosition, expected));
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(sub->TestFlags(CollidableNode::kFlagCollidable));
  ASSERT_EQ(TopScript(hero), "taddoexitsub");
  for (TorvaScript* script : hero->GetScriptStack()) {
    // The hold is a plain TorvaScript, so the exact type is compared; a dynamic_cast would match
    // every script derived from it. A hold left on the stack would stay beneath the climb-out.
    EXPECT_FALSE(typeid(*script) == typeid(TorvaScript)) << "the hold he drove under was popped";
  }
  // Moved away from the sub, so the check below shows that the respawn point is taken from where
  // the hero stands when the climb-out ends.
  hero->SetWorldPosition(Vector3(5, 0.5f, 2));
  hero->GetScript()->OnAnimationFinished();
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(SubNear(hero->fields.respawnPosition, hero->GetWorldPosition()));
}

TEST_F(ShrimpSubMainTest, ADockThatNamesNoCritterKeepsTheSubsTurnAndPlace) {
  BoardAndSeat();
  if (HasFatalFailure()) return;
  sub->SetRotation(SubYaw(0.8f));
  sub->SetWorldPosition(Vector3(4, -2, 4));
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageGoToDock, "nosuchdock");
  EXPECT_EQ(main->state, ShrimpSubMain::kStateGliding);
  EXPECT_TRUE(SubSameTurn(main->exitToRotation, SubYaw(0.8f)));
  // Without a dock critter the sub keeps its own x and z but still rises from -2 to the home's
  // height of -0.5.
  EXPECT_TRUE(SubNear(main->exitToPosition, Vector3(4, -0.5f, 4)));
  // The zone load's placement at such a dock keeps the turn too.
  main->state = ShrimpSubMain::kStateParked;
  // The dock name is still the unknown one, so this load also has to do without a critter to take
  // a turn from.
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageZoneLoaded, 0);
  EXPECT_TRUE(SubSameTurn(*sub->GetRotation(), SubYaw(0.8f)));
}

TEST_F(ShrimpSubMainTest, TheSubAnswersWhetherTheHeroHasUsedItAndClearsHisVehicleOnARespawn) {
  for (bool used : {false, true}) {
    main->TaddoHasUsed = used;
    // Starts as the opposite of the expected answer, so a message that writes nothing fails the
    // check.
    bool answer = !used;
    main->HandleMessage(nullptr, ShrimpSubMain::kMessageHasUsed, &answer);
    EXPECT_EQ(answer, used);
  }
  // A number in the word is no place to write.
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageHasUsed, 1);

  hero->SetVehicleName("fanboat");
  // A respawn clears the name only if it is the sub's own, since the hero may be using another
  // vehicle.
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageRespawn, 0);
  EXPECT_EQ(hero->fields.vehicle, "fanboat") << "another vehicle stays his";
  hero->SetVehicleName("shrimpsub");
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageRespawn, 0);
  EXPECT_TRUE(hero->fields.vehicle.empty());
}

TEST_F(ShrimpSubMainTest, TheStateAndUseSurviveASaveAndABadOrMissingStateParksTheSub) {
  main->state = ShrimpSubMain::kStateDriving;
  main->TaddoHasUsed = true;
  const std::string saved = main->SaveVariables();
  // The state is saved as its number, and driving is 1. The tabs and the line end are part of the
  // expected text.
  EXPECT_NE(saved.find("\t\tState = 1;\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\t\tTaddoHasUsed = 1;\n"), std::string::npos) << saved;
  struct Case {
    std::string block;
    int32_t state;
    bool used;
  };
  // Both ends of the range, 0 and 9, load as they are. A missing state, or one at 10, -1 or the
  // largest 32-bit value, becomes parked. A missing TaddoHasUsed reads as false.
  const Case cases[] = {
      {saved, ShrimpSubMain::kStateDriving, true},
      {"", ShrimpSubMain::kStateParked, false},
      {"State = 9; TaddoHasUsed = 1;", ShrimpSubMain::kStateGliding, true},
      {"State = 0;", ShrimpSubMain::kStateIdle, false},
      {"State = 10;", ShrimpSubMain::kStateParked, false},
      {"State = -1;", ShrimpSubMain::kStateParked, false},
      {"State = 2147483647;", ShrimpSubMain::kStateParked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    // Each case loads into a new sub, so nothing from the case before can pass for a loaded value.
    // The fixture's own sub stays in the scene under its own name.
    auto* other = new ShrimpSub();
    other->SetName("othersub");
    Scene().AddNode(other, 0);
    auto* copy = new ShrimpSubMain(other);
    other->AttachScript(copy);
    // The saved text holds only the lines inside a section, so it is wrapped in one before it can
    // be parsed and found by name.
    const std::unique_ptr<TextData> text = TextData::CreateFromText("[s] { " + c.block + " }", "saved");
    ASSERT_TRUE(text->IsLoaded());
    const TextData* section = text->FindSection("s", true);
    ASSERT_NE(section, nullptr);
    copy->LoadVariables(*section);
    EXPECT_EQ(copy->state, c.state);
    EXPECT_EQ(copy->TaddoHasUsed, c.used);
    // Loading ran the state's entry: a parked sub is not collidable.
    if (c.state == ShrimpSubMain::kStateParked) {
      EXPECT_FALSE(other->TestFlags(CollidableNode::kFlagCollidable));
    }
    other->Destroy();
  }
}

}  // namespace
