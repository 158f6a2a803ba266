/*
 * Covers the heavy props the hero carries and the things he uses them on. The well bucket takes
 * the bowling ball, moves it along with one of its bones while opening, and once open sends the
 * open message to another critter. The striker accepts the ball or the weight: Activate sets up
 * the swing and OnAnimationFinished settles it. After a miss the ball goes back to the hero's
 * hand; after a hit the weight is destroyed, the glass shop is replaced by its broken version and
 * the linked critter is told to open.
 */
#include "levels/carnival/midway/HiStrikerMain.h"

#include <cstdio>

#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(BowlingBall);
TORVA_REGISTER_NODE_TYPE(HiStrkerWeight);
TORVA_REGISTER_SCRIPT(BowlingBallMain);
TORVA_REGISTER_SCRIPT(HiStrkerWeightMain);
TORVA_REGISTER_SCRIPT(DoorPulleyBucketMain);
TORVA_REGISTER_SCRIPT(HiStrikerMain);
TORVA_REGISTER_SCRIPT(GlassShopBrokenMain);
TORVA_REGISTER_SCRIPT(BreakableWindowMain);

namespace {

// Flag 32: the script hears when the sound ends.
constexpr uint32_t kStrikerSoundFlags = 32;

Taddo* StrikerHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void StrikerPlayClip(TorvaSceneNode* node, const char* clip, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr) return;
  model->SetAnimation(FindHeroClip(clip), loop, false);
}

void StrikerClearClip(TorvaSceneNode* node) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->ClearAnimation();
}

// Popped to his bottom script, his clip cleared: the prop's own scripts take him next.
void StrikerPlainHero(Taddo* hero) {
  // Popping first means exactly one plain script lies above his base script, however many were
  // there before.
  hero->PopScriptsToBase();
  hero->AttachScript(new TorvaScript(hero));
  hero->ClearAnimation();
}

// Called from both props' constructors, so ball and weight share the slope limit and both count as
// heavy; only the carry clip differs.
void SetUpHeavyProp(HeavyObjectMain& script, const char* carryClip) {
  script.carryClip = FindHeroClip(carryClip);
  if (Critter* critter = script.GetCritter()) critter->slopeLimit = BowlingBallMain::kSlopeLimit;
  if (CarriedObject* object = script.GetCarriedObject()) object->heavy = true;
}

}  // namespace

// No hero and empty hands both give an empty string, so callers can compare names without null
// checks.
std::string MidwayCarriedName(const Taddo* hero) {
  if (hero == nullptr) return {};
  const CarriedObject* object = hero->carriedObject.Get();
  return object != nullptr ? object->GetName() : std::string();
}

BowlingBallMain::BowlingBallMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  SetUpHeavyProp(*this, "bowlingball_walk");
}

HiStrkerWeightMain::HiStrkerWeightMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  SetUpHeavyProp(*this, "histrkerweight_walk");
}

DoorPulleyBucketMain::DoorPulleyBucketMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("doorpulleybucket_open");
  openCamera = "camera_well";
}

bool DoorPulleyBucketMain::IsActivatable() { return MidwayCarriedName(StrikerHero()) == kBowlingBallName; }

void DoorPulleyBucketMain::Activate() {
  Taddo* hero = StrikerHero();
  if (hero == nullptr) return;
  // Fetched before the drop, since the hero's link to it may be gone afterwards.
  CarriedObject* ball = hero->carriedObject.Get();
  hero->PopScriptsToBase();
  StrikerPlayClip(hero, "taddo_idle01", true);
  hero->DropCarriedObject(false);
  if (ball != nullptr) {
    ball->ClearAnimation();
    ball->PopScriptsToBase();
    // The ball's own script stops updating, leaving its position to this bucket's Update.
    if (TorvaScript* script = ball->GetScript()) script->DisableUpdate();
  }
  BasicDoorMain::Activate();
  PlaySound("cjm_wellbucketdrop", kStrikerSoundFlags, GetNode(), false, 0.0f, 0.0f);
  EnableUpdate();
}

// Runs from Activate until the open state and puts the ball on the bucket's bone. The bone
// position is relative to the bucket, so it is turned by the bucket's rotation and then moved:
// with an unturned bucket at (10, 0, 0) and the bone at (0, 2, 0), the ball lands at (10, 2, 0).
void DoorPulleyBucketMain::Update() {
  auto* bucket = dynamic_cast<GatorNode*>(GetNode());
  Critter* ball = GetCritterManagerInterface().FindCritter(kBowlingBallName);
  if (bucket == nullptr || ball == nullptr) return;
  Quaternion boneRotation;
  Vector3 bonePosition;
  if (!bucket->GetBoneTransformByName(kBallBone, boneRotation, bonePosition)) return;
  ball->SetWorldPosition(bucket->GetWorldRotation().Rotate(bonePosition) + bucket->GetWorldPosition());
}

void DoorPulleyBucketMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  // The rest is only for the final state; while the bucket is still opening, Update must go on
  // moving the ball.
  if (newState != kStateOpen) return;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  if (Critter* activator = critters.FindCritter(kActivatorName)) {
    if (TorvaScript* script = activator->GetScript()) TorvaScript::Deliver(*script, this, kMessageOpen, 0);
  }
  if (Critter* ball = critters.FindCritter(kBowlingBallName)) {
    // Where the ball now rests becomes its home. With its script idle and attaching switched off,
    // it is meant to stay there.
    ball->homePosition = ball->GetWorldPosition();
    if (TorvaScript* script = ball->GetScript()) script->DisableUpdate();
    if (auto* object = dynamic_cast<CarriedObject*>(ball)) object->attachEnabled = false;
    ball->SetShadow(false, 0.0f);
  }
  DisableUpdate();
}

HiStrikerMain::HiStrikerMain(TorvaSceneNode* node) : CritterMain(node) {}

bool HiStrikerMain::IsActivatable() {
  const std::string carried = MidwayCarriedName(StrikerHero());
  return carried == kBowlingBallName || carried == kStrikerWeightName;
}

// Alternates two lines: an odd count such as 1 gives "taddo_cd_mw_03", an even one such as 2 gives
// "taddo_cd_mw_02".
std::string HiStrikerMain::BallTryLine(int32_t attempts) {
  char line[32];
  std::snprintf(line, sizeof line, "taddo_cd_mw_%02d", attempts % 2 != 0 ? 3 : 2);
  return line;
}

// Sets up the swing: hero and prop are both placed at the striker with its rotation, so their
// clips line up with the striker's own.
void HiStrikerMain::Activate() {
  Taddo* hero = StrikerHero();
  TorvaSceneNode* striker = GetNode();
  if (hero == nullptr || striker == nullptr) return;
  CarriedObject* object = hero->carriedObject.Get();
  if (object == nullptr) return;
  SwitchToCamera("camera_histriker", 0.0f, false, 0.0f);
  swingWithBall = object->GetName() == kBowlingBallName;
  // Saved before he is moved to the striker; OnAnimationFinished puts him back here.
  heroPosition = hero->GetWorldPosition();
  hero->DropCarriedObject(false);
  // Taken once it is back under the scene root.
  objectNode = object;
  StrikerPlainHero(hero);
  PlaySound("cjm_histrikernoring", kStrikerSoundFlags, striker, false, 0.0f, 0.0f);
  const Vector3 place = striker->GetWorldPosition();
  const Quaternion turn = striker->GetWorldRotation();
  object->SetWorldPosition(place);
  object->SetRotation(turn);
  // Keeps the prop's own script from running during the swing. After a miss it is popped again;
  // after a hit the prop is destroyed with it.
  object->AttachScript(new TorvaScript(object));
  if (swingWithBall) {
    PlaySound("cjm_ball", kStrikerSoundFlags, striker, false, 0.0f, 0.0f);
    StrikerPlayClip(hero, "taddo_histriker_halfway", false);
    StrikerPlayClip(striker, "histriker_miss", false);
    StrikerPlayClip(object, "bowlingBall_hit", false);
  } else {
    PlaySound("cjm_anvildrop", kStrikerSoundFlags, striker, false, 0.0f, 0.0f);
    StrikerPlayClip(striker, "HiStriker_hit", false);
    StrikerPlayClip(hero, "taddo_histriker_allway", false);
    StrikerPlayClip(object, "hiStrkerWeight_hit", false);
  }
  hero->SetWorldPosition(place);
  hero->SetRotation(turn);
  swinging = true;
}

void HiStrikerMain::OnAnimationFinished() {
  // Clips that end outside a swing are ignored, and clearing the flag at once means each swing is
  // settled only once.
  if (!swinging) return;
  swinging = false;
  RestorePlayerCamera(0.0f);
  Taddo* hero = StrikerHero();
  if (hero != nullptr) {
    hero->PopScriptsToBase();
    hero->ClearAnimation();
    hero->SetWorldPosition(heroPosition);
  }
  TorvaSceneNode* object = objectNode.Get();
  objectNode.Clear();
  CritterManagerInterface& critters = GetCritterManagerInterface();
  // Miss: the ball loses its plain script and clip before the hero's top script, his own again
  // after the pop above, is asked to take it in hand.
  if (swingWithBall) {
    if (object != nullptr) {
      object->PopScript();
      StrikerClearClip(object);
      if (hero != nullptr) {
        if (TorvaScript* top = hero->GetScript()) {
          TorvaScript::Deliver(*top, this, kMessageTakeInHand, static_cast<TorvaSceneNode*>(object));
        }
      }
    }
    // Raised first, so the line is chosen by the number of this try.
    ++bowlingAttempts;
    CoreServices::GetHero().QueueVoiceLine(BallTryLine(bowlingAttempts), "");
    return;
  }
  // Hit: the whole shop is removed and the broken one, hidden until now, is shown and told to
  // open, which plays its break clip.
  if (Critter* shop = critters.FindCritter("glassshop")) shop->Destroy();
  if (Critter* broken = critters.FindCritter("glassshopbroken")) {
    broken->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    if (TorvaScript* script = broken->GetScript()) TorvaScript::Deliver(*script, this, kMessageOpen, 0);
  }
  if (object != nullptr) object->Destroy();
  if (Critter* linked = linkedName.empty() ? nullptr : critters.FindCritter(linkedName)) {
    if (TorvaScript* script = linked->GetScript()) TorvaScript::Deliver(*script, this, kMessageOpen, 0);
  }
  if (hero != nullptr) StrikerPlayClip(hero, "taddo_idle01", false);
}

void HiStrikerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLink && sender != nullptr && sender->GetNode() != nullptr) {
    // Only the name is kept; the critter is looked up when a hit needs it, and the message still
    // goes on to the base.
    linkedName = sender->GetNode()->GetName();
  }
  CritterMain::HandleMessage(sender, number, argument);
}

GlassShopBrokenMain::GlassShopBrokenMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("glassshopbroken_break");
  openCamera = "camera_breakablewindow";
}

BreakableWindowMain::BreakableWindowMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("breakablewindow_shatter");
  openCamera = "camera_breakableWindow";
}

void BreakableWindowMain::OnAnimationFinished() {
  // The base completes its door handling before Kill ends the window.
  BasicDoorMain::OnAnimationFinished();
  Kill();
}
