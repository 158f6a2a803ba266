// The hero's attacks and action buttons, pressed through the game's keys: the slap
// combo, who the slap and the spin hit, the headslam's weapon, the use pad, what he
// carries, and the whammy button's refusals.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/GameUiInterface.h"
#include "core/TaddoGameOptions.h"
#include "objects/CarriedObject.h"
#include "objects/HeavyObject.h"
#include "objects/HitInfo.h"
#include "objects/MonsterMain.h"
#include "player/HeadslamWeapon.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"

namespace {

// The on-screen lines and the prompt as the HUD would show them.
class HintUi final : public GameUiInterface {
 public:
  // Each call lands in both containers: added keeps repeats and their order, shown holds a key
  // once. A test can therefore tell a line that was added again from one that was merely still on
  // display.
  void AddOnScreenText(const std::string& key, int32_t) override {
    added.push_back(key);
    shown.insert(key);
  }
  // Empties what is shown but leaves added alone, so the history of lines survives a clear and can
  // be compared at the end of a test.
  void ClearOnScreenText(bool) override {
    shown.clear();
    ++clears;
  }
  bool HasOnScreenText(const std::string& key) const override { return shown.count(key) != 0; }
  void ShowActionPrompt(const std::u16string&) override { prompt = true; }
  void HideActionPrompt() override { prompt = false; }
  bool prompt = false;
  std::vector<std::string> added;
  std::set<std::string> shown;
  int clears = 0;
};

// Every hit's kind, in order.
class HitLog final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  // Both the number and the argument's type are checked before the cast, so a message 0 that
  // carries something else is passed over. The kind is stored as a string of the log's own, which
  // stays readable after the hit is gone.
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    if (number == 0 && argument.PointsTo<HitInfo>()) hits.push_back(argument.As<HitInfo>()->attackKind);
  }
  std::vector<std::string> hits;
};

// A carried object's script that answers the use question and names an upper-body clip.
class UsableScript final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  // Answers by writing through the pointer in the message: 22 fills the asker's bool, 23 its
  // string. With the defaults the answers are false and an empty clip, which is the refusing
  // object the test below starts from.
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
    if (number == 22 && argument.PointsTo<bool>()) argument.WriteBool(usable);
    if (number == 23 && argument.PointsTo<std::string>()) *argument.As<std::string>() = clip;
  }
  bool usable = false;
  std::string clip;
};

// A use pad's target that may be used and counts its uses.
class UsableTarget final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  bool IsActivatable() override { return true; }
  void Activate() override { ++uses; }
  int uses = 0;
};

class TaddoAttackTest : public hero_test::HeroMainFixture {
 protected:
  // The base fixture runs first because it makes the hero whose fields are set here. He starts on
  // the ground, so an attack press gives a slap and not a headslam.
  void SetUp() override {
    HeroMainFixture::SetUp();
    CoreServices::SetGameUi(&hints);
    hero->onGround = true;
    // Punch, spin and headslam learned.
    hero->fields.powers = (1u << 3) | (1u << 4) | (1u << 5);
    // The globals outlive a single test, so their values are saved here and put back in TearDown.
    // With these numbers a drop of 1 is half of the superslam height and gives a radius of 0.25 +
    // 0.75 * 0.5 = 0.625.
    Globals& g = GetGlobals();
    savedRadii_[0] = g.taddoHeadslamMinradius;
    savedRadii_[1] = g.taddoHeadslamMaxradius;
    savedRadii_[2] = g.taddoHeadslamSuperslamHeight;
    g.taddoHeadslamMinradius = 0.25f;
    g.taddoHeadslamMaxradius = 1.0f;
    g.taddoHeadslamSuperslamHeight = 2.0f;
  }
  void TearDown() override {
    Globals& g = GetGlobals();
    g.taddoHeadslamMinradius = savedRadii_[0];
    g.taddoHeadslamMaxradius = savedRadii_[1];
    g.taddoHeadslamSuperslamHeight = savedRadii_[2];
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    CoreServices::SetGameUi(nullptr);
    HeroMainFixture::TearDown();
  }

  // One frame of the buttons with the key pressed.
  void Press(int32_t key) {
    // The key is down just for the one call and released straight after, so two Press calls in a
    // row are two separate presses. Only the buttons are updated: hits, animation events and
    // queued messages have to be driven by the test itself.
    InputManager* input = engine->GetInputManager();
    input->keyPressed[static_cast<size_t>(key)] = true;
    main->UpdateActionButtons();
    input->keyPressed[static_cast<size_t>(key)] = false;
  }

  // A monster of the manager's at the point, small enough to stand beside him.
  HitLog* Monster(const std::string& name, const Vector3& at) {
    // Returns the log and not the critter, because the tests read the hits. The critter can still
    // be reached through the script's GetNode.
    Critter* critter = Spawn(name, "crab", at);
    critter->kind = kCritterCreature;
    critter->SetRadius(0.01f);
    critter->SetHeight(0.2f);
    auto* log = new HitLog(critter);
    critter->AttachScript(log);
    return log;
  }

  // Name, size and parent are set before the pick-up, so the hero takes an object that is already
  // part of the scene. Returning the argument lets a caller create the object in the call and
  // still keep a pointer to it.
  CarriedObject* Carry(CarriedObject* object) {
    object->SetName("held");
    object->SetRadius(0.02f);
    object->SetHeight(0.05f);
    root->AddChild(object);
    hero->PickUpObject(object);
    return object;
  }

  const TaddoGameOptions& keys = GetGameOptions();
  HintUi hints;

 private:
  float savedRadii_[3] = {};
};

// The expected counts read in order: 1 for the first press, 1 again for the press outside the
// window, then 2 and 3 as the window opens, and 3 once more because the combo has no fourth slap.
TEST_F(TaddoAttackTest, ThreePressesInsideTheWindowsGiveTheWholeComboAndAFourthNothing) {
  std::vector<int32_t> slaps;
  Press(keys.keyAttack);
  EXPECT_EQ(main->state, TaddoMain::kSlap);
  EXPECT_TRUE(main->attackInProgress);
  EXPECT_FLOAT_EQ(hero->currentSpeed, hero->runSpeed);
  slaps.push_back(main->slapCount);
  // Before the clip opens the window a press is lost.
  Press(keys.keyAttack);
  slaps.push_back(main->slapCount);
  // The event comes before the press in each round, since it is what opens the window. Three
  // rounds are one more than the combo can use, and that last one proves the limit.
  for (int press = 0; press < 3; ++press) {
    main->OnAnimationEvent("triggerstart", 1.0f, 0.0f, 0);
    Press(keys.keyAttack);
    slaps.push_back(main->slapCount);
  }
  EXPECT_EQ(slaps, (std::vector<int32_t>{1, 1, 2, 3, 3}));
  EXPECT_EQ(main->state, TaddoMain::kSlap);
  EXPECT_NE(hero->fields.movesUsed & kMovePunch, 0u);
  // Message 25 is the same press.
  main->OnAnimationFinished();
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  main->HandleMessage(nullptr, TaddoMain::kMessageAttack, 0);
  EXPECT_EQ(main->state, TaddoMain::kSlap);
}

// The monster behind stands 0.05 away, inside the slap's reach of 0.06, so distance cannot be what
// spares it; only the facing test can. The far one at 0.3 is outside both reaches.
TEST_F(TaddoAttackTest, TheSlapHitsOnlyInFrontTheSpinAllRoundAndEachOncePerAttack) {
  // He faces +z with radius 0.04: the slap reaches 0.06, the spin 0.08.
  HitLog* front = Monster("front", Vector3(0.0f, 0.0f, 0.05f));
  HitLog* behind = Monster("behind", Vector3(0.0f, 0.0f, -0.05f));
  HitLog* far = Monster("far", Vector3(0.3f, 0.0f, 0.0f));
  Press(keys.keyAttack);
  // Five frames of hit checks run within one slap, yet the log gains a single entry. The second
  // press must forget who was already hit, or "punch2" would be missing.
  for (int frame = 0; frame < 5; ++frame) main->UpdateJumpAndHits();
  main->OnAnimationEvent("triggerstart", 1.0f, 0.0f, 0);
  Press(keys.keyAttack);
  for (int frame = 0; frame < 5; ++frame) main->UpdateJumpAndHits();
  EXPECT_EQ(front->hits, (std::vector<std::string>{"punch1", "punch2"}));
  EXPECT_TRUE(behind->hits.empty());

  main->OnAnimationFinished();
  Press(keys.keySpin);
  ASSERT_EQ(main->state, TaddoMain::kSpin);
  // Starting the spin uses it up. Finishing the clip does not give it back, so the press further
  // down leaves him idle.
  EXPECT_FALSE(hero->spinAvailable);
  for (int frame = 0; frame < 5; ++frame) main->UpdateJumpAndHits();
  EXPECT_EQ(front->hits.back(), "spin");
  EXPECT_EQ(front->hits.size(), 3u);
  EXPECT_EQ(behind->hits, (std::vector<std::string>{"spin"}));
  EXPECT_TRUE(far->hits.empty());
  // No second spin until he lands again.
  main->OnAnimationFinished();
  Press(keys.keySpin);
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

// The press alone still enters the attack state; the pump is what notices that no clip will ever
// finish and ends it. The combo test does not pump, which is why it can hold the slap state over
// several presses.
TEST_F(TaddoAttackTest, AnAttackWhoseClipIsMissingEndsAtTheNextPump) {
  Press(keys.keyAttack);
  ASSERT_EQ(main->state, TaddoMain::kSlap);
  main->PumpMessages();
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  EXPECT_FALSE(main->attackInProgress);
  Press(keys.keySpin);
  ASSERT_EQ(main->state, TaddoMain::kSpin);
  main->PumpMessages();
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

TEST_F(TaddoAttackTest, MovingAfterTheClipsTriggerEndCutsTheAttack) {
  Press(keys.keyAttack);
  // Stick input alone does not end the slap. The first update, with the stick already pushed,
  // stays in kSlap, and the same update after "triggerend" goes to idle, so both conditions are
  // needed.
  hero->inputY = 1.0f;
  main->UpdateJumpAndHits();
  EXPECT_EQ(main->state, TaddoMain::kSlap);
  main->OnAnimationEvent("triggerend", 1.0f, 0.0f, 0);
  main->UpdateJumpAndHits();
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

TEST_F(TaddoAttackTest, TheHeadslamsDropSizesItsWeapon) {
  struct Case {
    const char* label;
    float drop;
    float superslam;
    float radius;
    const char* effect;
    float damage;
    bool high;
  };
  // The radius runs from 0.25 to 1.0 with drop / superslam height and stops at 1.0. The larger
  // effect and the damage of 2 come only with the full radius. The high weapon depends on the drop
  // itself: 6.5 is not enough, 7.0 is. The last row covers a height of 0, where that ratio has no
  // usable value.
  const Case cases[] = {
      {"no drop", 0.0f, 2.0f, 0.25f, "areaeffect_headslam", 1.0f, false},
      {"half the superslam height", 1.0f, 2.0f, 0.625f, "areaeffect_headslam", 1.0f, false},
      {"the superslam height", 2.0f, 2.0f, 1.0f, "areaeffect_headslambig", 2.0f, false},
      {"just short of the high fall", 6.5f, 2.0f, 1.0f, "areaeffect_headslambig", 2.0f, false},
      {"beyond the high fall", 7.0f, 2.0f, 1.0f, "areaeffect_headslambig", 2.0f, true},
      {"a superslam height of 0 makes any drop full", 0.5f, 0.0f, 1.0f, "areaeffect_headslambig", 2.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GetGlobals().taddoHeadslamSuperslamHeight = c.superslam;
    // He stays at height 10 through both the start and the fall state, then is moved down by the
    // row's drop just before the impact. The weapon can thus be sized only from the difference
    // between the two heights.
    hero->SetWorldPosition(Vector3(1.0f, 10.0f, 2.0f));
    hero->onGround = false;
    main->SetState(TaddoMain::kAirborne);
    Press(keys.keyAttack);
    ASSERT_EQ(main->state, TaddoMain::kHeadslamStart);
    EXPECT_NE(hero->fields.movesUsed & kMoveHeadSlam, 0u);
    main->OnAnimationFinished();
    ASSERT_EQ(main->state, TaddoMain::kHeadslamFall);
    hero->SetWorldPosition(Vector3(1.0f, 10.0f - c.drop, 2.0f));
    main->SetState(TaddoMain::kHeadslamImpact);
    // The impact throws him back up a little, so his vertical speed is positive although he was
    // falling.
    EXPECT_FLOAT_EQ(hero->velocity.y, 1.5f);

    const char* type = c.high ? "highheadslamweapon" : "headslamweapon";
    Critter* weapon = manager.FindCritter(type);
    ASSERT_NE(weapon, nullptr);
    auto* script = dynamic_cast<HeadslamWeaponMain*>(weapon->GetScript());
    ASSERT_NE(script, nullptr);
    // The high script and the high weapon derive from the plain ones, so the casts to the plain
    // types succeed in both cases. The casts to the high types, compared with c.high, are what
    // tell the two apart.
    EXPECT_EQ(dynamic_cast<HighHeadslamWeaponMain*>(script) != nullptr, c.high);
    EXPECT_EQ(dynamic_cast<HighHeadslamWeapon*>(weapon) != nullptr, c.high);
    EXPECT_NE(dynamic_cast<HeadslamWeapon*>(weapon), nullptr);
    // The script's lifetime is set to the radius, not to a fixed time, so a larger slam also lasts
    // longer.
    EXPECT_FLOAT_EQ(script->lifetime, c.radius);
    EXPECT_EQ(script->effectName, c.effect);
    EXPECT_FLOAT_EQ(script->damage, c.damage);
    EXPECT_EQ(script->attackKind, "Headslam");
    EXPECT_EQ(script->state, WeaponMain::kStateFiring);
    EXPECT_EQ(weapon->GetWorldPosition().y, 10.0f - c.drop);
    // The old weapon has to be gone before the next row, or FindCritter could return it in place
    // of the new one of the same name. Going back to idle lets the next row enter the air afresh.
    weapon->Destroy();
    Flush();
    main->SetState(TaddoMain::kIdle);
  }
}

TEST_F(TaddoAttackTest, AMonsterMetInTheHeadslamIsHitAndEndsTheFall) {
  HitLog* crab = Monster("crab", Vector3(0.0f, -0.1f, 0.0f));
  hero->SetWorldPosition(Vector3(0.0f, 1.0f, 0.0f));
  main->SetState(TaddoMain::kHeadslamStart);
  main->SetState(TaddoMain::kHeadslamFall);
  // The collision is reported by hand, with no physics step. The log then holds the touch's own
  // hit, "headslam" in lower case; the spawned weapon deals its hits as "Headslam" and has not had
  // an update yet.
  main->OnCollision(0, crab->GetNode(), nullptr);
  EXPECT_EQ(crab->hits, (std::vector<std::string>{"headslam"}));
  EXPECT_EQ(main->state, TaddoMain::kHeadslamImpact);
  EXPECT_NE(manager.FindCritter("headslamweapon"), nullptr);
}

TEST_F(TaddoAttackTest, TheHeadslamWeaponHitsEachMonsterOnceAndTheHighOneCountsItsKills) {
  std::unique_ptr<TextData> damage =
      TextData::CreateFromText("[test] { [crab] { [Headslam] { damage = 1; } } }", "damage");
  manager.LoadDamageTable(*damage, "test");
  struct KillCounter final : HighHeadslamWeaponMain {
    using HighHeadslamWeaponMain::HighHeadslamWeaponMain;
    // Counts first and then passes the victim on, so the base class still does its own work for a
    // kill and the achievement check below remains meaningful.
    void OnVictimKilled(Critter* victim) override {
      ++kills;
      HighHeadslamWeaponMain::OnVictimKilled(victim);
    }
    int kills = 0;
  };
  auto* weapon = new HighHeadslamWeapon();
  root->AddChild(weapon);
  auto* script = new KillCounter(weapon);
  weapon->AttachScript(script);
  // Two monsters the monster base damages: one dies of the hit, one does not.
  std::vector<Critter*> crabs;
  // The health value also sets the place: 0.1 and 0.3 along x, both within the radius of 0.5 fired
  // below. At 1 damage a hit, healths of 1 and 3 must end at 0 and 2; a second hit would leave the
  // stronger crab at 1.
  for (const int32_t health : {1, 3}) {
    Critter* crab = Spawn(FormatString("crab%d", health), "crab", Vector3(0.1f * health, 0.0f, 0.0f));
    crab->kind = kCritterCreature;
    crab->SetRadius(0.01f);
    crab->health = crab->maxHealth = health;
    crab->AttachScript(new MonsterMain(crab));
    crabs.push_back(crab);
  }
  achievements_test::ScopedRecordingAchievements achievements;
  // The message carries the radius by pointer, so it needs a variable that lives through the call.
  // At 20 a second the 0.5 is reached after 0.025 seconds; the limit of ten frames keeps a weapon
  // that fails to end from hanging the test.
  float radius = 0.5f;
  script->HandleMessage(nullptr, WeaponMain::kMessageFire, &radius);
  // Without its effect it grows 20 a second to its radius and ends there.
  for (int frame = 0; frame < 10 && script->IsAlive(); ++frame) script->Update();
  EXPECT_FALSE(script->IsAlive());
  EXPECT_EQ(crabs[0]->health, 0);
  EXPECT_EQ(crabs[1]->health, 2);
  EXPECT_EQ(script->kills, 1);
  // The kill, and only the kill, is reported.
  EXPECT_EQ(achievements->AmountsOf(HighHeadslamWeaponMain::kKillEvent), (std::vector<int32_t>{1}));
}

TEST_F(TaddoAttackTest, TheWhammyButtonsRefusalsSayWhyOnce) {
  struct Case {
    const char* label;
    bool learned;
    int32_t beads;
    bool soundStillPlaying;
    std::vector<std::string> hints;
    // After the sound has finished, a second press; a line still shown is not repeated.
    std::vector<std::string> hintsAfterSecondPress;
  };
  // A bar is 50 beads, so 49 is the largest amount that is refused, while the first row has plenty
  // and is refused for the missing whammy alone. In the last row the sound already playing
  // silences the first press, so its line appears only with the second.
  const Case cases[] = {
      {"no whammy this level knows", false, 100, false, {"findpowericon"}, {"findpowericon"}},
      {"beads below a bar", true, 49, false, {"morebeads"}, {"morebeads"}},
      {"the cannot-sound still playing", true, 49, true, {}, {"morebeads"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both records are emptied for each row. A line left in shown would count as still on display
    // and suppress the next row's hint.
    hints.added.clear();
    hints.shown.clear();
    hero->availableWhammies.clear();
    if (c.learned) hero->availableWhammies.push_back("whammyfire");
    hero->fields.beads = c.beads;
    hero->whammyReady = false;
    main->cannotSoundPlaying = c.soundStillPlaying;
    Press(keys.keyWhammy);
    EXPECT_EQ(hints.added, c.hints);
    EXPECT_TRUE(main->cannotSoundPlaying);
    // The end of this sound is what lowers the flag. Without it the second press would be silenced
    // by the sound, and the rows could not show that a line still on display is not repeated.
    main->OnSoundFinished("intnowhammy");
    EXPECT_FALSE(main->cannotSoundPlaying);
    Press(keys.keyWhammy);
    EXPECT_EQ(hints.added, c.hintsAfterSecondPress);
    main->OnSoundFinished("intnowhammy");
  }
}

// From 120 beads the first cast leaves 70, still a full bar, so he stays ready and glowing. The
// second leaves 20 and both go out. The next whammy moves to "whammyfire", the one entry in his
// list.
TEST_F(TaddoAttackTest, ACastSpendsABarAndTakesTheNextWhammy) {
  hero->availableWhammies = {"whammyfire"};
  hero->nextWhammy = "whammyice";
  hero->fields.beads = 120;
  hero->whammyReady = true;
  hero->powerGlow = true;
  Press(keys.keyWhammy);
  EXPECT_TRUE(hints.added.empty());
  EXPECT_EQ(hero->fields.beads, 70);
  EXPECT_EQ(hero->nextWhammy, "whammyfire");
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_TRUE(hero->powerGlow);
  EXPECT_EQ(hud->messages, (std::vector<std::string>{"beads 28 0"}));
  // With less than a bar left the glow goes out.
  Press(keys.keyWhammy);
  EXPECT_EQ(hero->fields.beads, 20);
  EXPECT_FALSE(hero->whammyReady);
  EXPECT_FALSE(hero->powerGlow);
}

TEST_F(TaddoAttackTest, TheSpinIsRefusedUnderAHeavyObjectButNotALightOne) {
  Carry(new HeavyObject());
  Press(keys.keySpin);
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  EXPECT_TRUE(main->cannotSoundPlaying);
  // The heavy object is put down before the light one is taken, and the flag is lowered by hand;
  // otherwise the first refusal would still show in the last check.
  hero->DropCarriedObject(false);
  main->cannotSoundPlaying = false;
  Carry(new CarriedObject());
  Press(keys.keySpin);
  EXPECT_EQ(main->state, TaddoMain::kSpin);
  EXPECT_FALSE(main->cannotSoundPlaying);
}

TEST_F(TaddoAttackTest, TheUsePadActsOnItsTargetOrSaysItCannot) {
  Critter* door = Spawn("door", "door", Vector3(0.0f, 0.0f, 3.0f));
  auto* target = new UsableTarget(door);
  door->AttachScript(target);
  // A target on the pad turns the attack press into a use: the door counts one and the hero stays
  // idle, with no slap begun.
  hero->fields.activatorTarget = "door";
  Press(keys.keyAttack);
  EXPECT_EQ(target->uses, 1);
  EXPECT_EQ(main->state, TaddoMain::kIdle);

  hero->fields.activatorTarget = "!door";
  // Another line is put on display first, to show that the refusal clears the screen once before
  // it adds its own. On the next press that line is still shown and the sound still marked as
  // playing, so nothing is added.
  hints.shown.insert("something else");
  Press(keys.keyAttack);
  EXPECT_TRUE(main->cannotSoundPlaying);
  EXPECT_EQ(hints.added, (std::vector<std::string>{"nousepad"}));
  EXPECT_EQ(hints.clears, 1);
  Press(keys.keyAttack);
  EXPECT_EQ(hints.added.size(), 1u);
  EXPECT_EQ(target->uses, 1);
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

TEST_F(TaddoAttackTest, WhatHeCarriesAnswersWhetherItCanBeUsedAndWhichClipItPlays) {
  CarriedObject* held = Carry(new CarriedObject());
  auto* script = new UsableScript(held);
  held->AttachScript(script);
  // The script still holds its defaults, so the object says it cannot be used: the refusal sound
  // starts and his hands stay free. The flag is then lowered by hand so that the next press is
  // judged by itself.
  Press(keys.keyAttack);
  EXPECT_TRUE(main->cannotSoundPlaying);
  EXPECT_TRUE(hero->handsFree);
  main->cannotSoundPlaying = false;
  script->usable = true;
  script->clip = "taddo_swing";
  Press(keys.keyAttack);
  EXPECT_FALSE(main->cannotSoundPlaying);
  EXPECT_FALSE(hero->handsFree);
  // Busy hands refuse the next use.
  Press(keys.keyAttack);
  EXPECT_TRUE(main->cannotSoundPlaying);
  EXPECT_EQ(main->state, TaddoMain::kIdle);
}

TEST_F(TaddoAttackTest, ThePickupButtonTakesTheNearerRestingObjectAndPutsItDownAgain) {
  std::vector<CarriedObject*> objects;
  // The farther box is created and registered first, so taking the first one found would fail the
  // test. The number in the name only has to make the two names differ.
  for (const float x : {0.07f, 0.05f}) {
    auto* object = new CarriedObject();
    object->SetName(FormatString("box%d", static_cast<int>(x * 100.0f)));
    object->SetPosition(Vector3(x, 0.0f, 0.0f));
    object->SetRadius(0.02f);
    object->SetHeight(0.05f);
    object->onGround = true;
    root->AddChild(object);
    manager.RegisterCritter(object->GetName(), object);
    objects.push_back(object);
  }
  // An update with no key down is enough to raise the prompt; the pick-up then takes it away
  // again.
  main->UpdateActionButtons();
  EXPECT_TRUE(hints.prompt);
  Press(keys.keyPickup);
  EXPECT_EQ(hero->carriedObject, objects[1]);
  EXPECT_EQ(main->state, TaddoMain::kPickUp);
  EXPECT_FALSE(hints.prompt);
  main->OnAnimationFinished();
  Press(keys.keyPickup);
  EXPECT_EQ(main->state, TaddoMain::kPutDown);
  // The object leaves his hands as soon as the put-down state begins, before its clip has
  // finished, and is back under the root.
  EXPECT_EQ(hero->carriedObject, nullptr);
  EXPECT_EQ(objects[1]->GetParent(), root);
  // An object that is not resting is not offered.
  main->OnAnimationFinished();
  for (CarriedObject* object : objects) object->onGround = false;
  main->UpdateActionButtons();
  EXPECT_FALSE(hints.prompt);
}

}  // namespace
