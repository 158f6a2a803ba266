/*
 * Counts two groups of frogs in and out through static counters and opens a group's door when its
 * count falls to zero. Message 6 counts a frog in, message 20 counts it out, and the frog's own
 * counted flag pairs the two. Group B adds a voice line and a countdown to an on-screen hint, both
 * shared by the whole group. The statics outlive a zone, so ResetCounts has to run before message
 * 6 reaches the new frogs.
 */
#include "levels/frenchquarter/courtyard/TrainingFrogMain.h"

#include <strings.h>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(TrainingFrogAMain);
TORVA_REGISTER_SCRIPT(TrainingFrogBMain);
TORVA_REGISTER_SCRIPT(TrainingFrogBAltMain);

int32_t TrainingFrogMain::groupACount = 0;
int32_t TrainingFrogMain::groupBCount = 0;
bool TrainingFrogMain::firstHitSaid = false;
// Zero means spent: the hint has been shown or a whammy was cast. Message 6 to a group B frog sets
// it back to three.
int32_t TrainingFrogMain::whammyHintCountdown = TrainingFrogBMain::kHintKills;

namespace {

// A text shorter than the prefix does not match, while case is ignored: "trainingfrogbalt1"
// matches "TrainingFrogBAlt".
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

TrainingFrogMain::TrainingFrogMain(TorvaSceneNode* node) : PitFrogMain(node) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // The critter's name decides, not the script's class.
  if (!StartsWithNoCase(critter->GetName(), kAltPrefix)) {
    critter->SetTypeName(kTypeName);
    const CritterManager* critters = GetCritterManager();
    // Looked up under the new type name; without a critter manager the frog gets 1.
    const int32_t start = critters != nullptr ? critters->GetStartHealth(kTypeName) : 1;
    critter->maxHealth = start;
    critter->health = start;
    // s takes in the node's own scale as well as the global factor: a scale of 2 with a factor of
    // 0.5 gives 1, and radius and height then stay as they were.
    const float s = critter->GetScale()->x * GetGlobals().trainingfrogScale;
    *critter->GetScale() = Vector3(s, s, s);
    critter->InvalidateWorldTransform();
    critter->SetRadius(critter->GetRadius() * s);
    critter->SetHeight(critter->GetHeight() * s);
    altSkin = true;
    tongueAttacks = false;
  }
  // A dead training frog is gone, not kept hidden at home.
  critter->keepAfterDeath = false;
}

void TrainingFrogMain::ResetCounts() {
  groupACount = 0;
  groupBCount = 0;
  firstHitSaid = false;
}

bool TrainingFrogMain::CountIn(int32_t& count) {
  if (counted) return false;
  counted = true;
  ++count;
  return true;
}

// Three counted frogs leave 2, 1 and 0, and just the last call returns true. The flag is cleared
// on the way, so a repeated message 20 can't count one frog twice.
bool TrainingFrogMain::CountOut(int32_t& count) {
  if (!counted) return false;
  counted = false;
  return --count == 0;
}

void TrainingFrogMain::OpenDoor(const char* name) {
  Critter* door = GetCritterManagerInterface().FindCritter(name);
  if (TorvaScript* script = door != nullptr ? door->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kMessageOpen, MessageArgument());
  }
}

TrainingFrogAMain::TrainingFrogAMain(TorvaSceneNode* node) : TrainingFrogMain(node) {}

// Message 20 has two meanings: received by a frog it counts that frog out, sent to a door it tells
// the door to open.
void TrainingFrogAMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded) CountIn(groupACount);
  if (number == kMessageOpen && CountOut(groupACount)) OpenDoor(kDoor);
  PitFrogMain::HandleMessage(sender, number, argument);
}

TrainingFrogBMain::TrainingFrogBMain(TorvaSceneNode* node) : TrainingFrogMain(node) {}

void TrainingFrogBMain::SayFirstHit() {
  if (firstHitSaid) return;
  firstHitSaid = true;
  CoreServices::GetHero().QueueVoiceLine(kFirstHitLine, "");
}

void TrainingFrogBMain::CountKillTowardHint() {
  const Critter* critter = GetCritter();
  // Runs after the base class has handled the hit, so no health left means that this hit killed.
  if (critter == nullptr || critter->health > 0) return;
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  if (hero == nullptr || !hero->CanUseWhammy() || hero->whammySkills.empty()) return;
  // From 3 the kills leave 2, 1 and 0, and the third goes on to the hint. At 0 the first test
  // returns before the decrement, so later kills change nothing.
  if (whammyHintCountdown <= 0 || --whammyHintCountdown > 0) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.ClearOnScreenText(false);
  ui.AddOnScreenText(kWhammyHint, 0);
}

void TrainingFrogBMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      SayFirstHit();
      // Health is read before the base class handles the hit; otherwise hits on a dead frog would
      // count as further kills toward the hint.
      const Critter* critter = GetCritter();
      // A frog already down takes no more hits.
      if (critter == nullptr || critter->health <= 0) return;
      PitFrogMain::HandleMessage(sender, number, argument);
      CountKillTowardHint();
      return;
    }
    case kMessageZoneLoaded:
      CountIn(groupBCount);
      PitFrogMain::HandleMessage(sender, number, argument);
      whammyHintCountdown = kHintKills;
      return;
    case kMessageWhammyPause:
      // He has cast one: the hint has nothing left to teach this stay.
      whammyHintCountdown = 0;
      PitFrogMain::HandleMessage(sender, number, argument);
      return;
    case kMessageOpen:
      SayFirstHit();
      if (CountOut(groupBCount)) OpenDoor(kDoor);
      PitFrogMain::HandleMessage(sender, number, argument);
      return;
    default:
      PitFrogMain::HandleMessage(sender, number, argument);
      return;
  }
}

TrainingFrogBAltMain::TrainingFrogBAltMain(TorvaSceneNode* node) : TrainingFrogBMain(node) {}
