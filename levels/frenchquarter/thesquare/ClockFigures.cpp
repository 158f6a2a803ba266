/*
 * Turns the town clock's hands and sends its figures round the platform. The hands take the hour
 * by message, store an angle and write it into their root bone on each update. A figure stays
 * hidden until kMessageComeOut, then SetActive fixes its orbit and posts the timers that drive the
 * whack, the bell and the return home. Update moves it along the arc and knocks the hero off if he
 * is in the way, at most once per outing.
 */
#include "levels/frenchquarter/thesquare/ClockFigures.h"

#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(ClockHandBig);
TORVA_REGISTER_NODE_TYPE(ClockHandLittle);
TORVA_REGISTER_NODE_TYPE(ClockFigureDay);
TORVA_REGISTER_NODE_TYPE(ClockFigureNight);
TORVA_REGISTER_SCRIPT(ClockHandBigMain);
TORVA_REGISTER_SCRIPT(ClockHandLittleMain);
TORVA_REGISTER_SCRIPT(ClockFigureDayMain);
TORVA_REGISTER_SCRIPT(ClockFigureNightMain);
TORVA_REGISTER_SCRIPT(ClockDoorMain);

namespace {

constexpr float kTwoPi = 6.28318531f;
// Hours on a 24-hour clock, three apart and starting at 6. Midnight is written as 0, not 24.
constexpr ClockFigureEntry kTable[kClockFigureCount] = {
    {"ClockFigureDay", 6.0f},     {"ClockFigureDay", 9.0f},     {"ClockFigureDay", 12.0f},
    {"ClockFigureDay", 15.0f},    {"ClockFigureNight", 18.0f},  {"ClockFigureNight", 21.0f},
    {"ClockFigureNight", 0.0f},   {"ClockFigureNight", 3.0f},
};
constexpr uint32_t kClkFigSoundFlags = 5;

void SetHandAngle(TorvaScript& script, MessageArgument argument, float (*angle)(float)) {
  auto* hand = dynamic_cast<ClockHand*>(script.GetNode());
  // The payload is checked to be a float before it is read; anything else leaves the hand where it
  // was.
  if (hand == nullptr || !argument.PointsTo<float>()) return;
  hand->handAngle = angle(*argument.As<const float>());
}

}  // namespace

const ClockFigureEntry* ClockFigureTable() { return kTable; }

// One turn per 12 hours, not wrapped: 15 gives 1.25 turns, about 7.85 radians, which points the
// same way as 3.
float LittleHandAngle(float hours) { return hours / 12.0f * kTwoPi; }

// Only the fraction of the hour counts, so 3.25 gives a quarter turn, about 1.57 radians.
float BigHandAngle(float hours) { return (hours - std::floor(hours)) * kTwoPi; }

void ClockHand::Update(int pass) {
  // The base update runs first, so the root matrix written below is not overwritten by it in the
  // same pass.
  Critter::Update(pass);
  const GatorModel* model = GetModel().Get();
  // The bone is looked up again only when the model changes; -1 marks a hand with no model.
  if (model != boneModel_) {
    boneModel_ = model;
    rootBone_ = model != nullptr ? model->FindBone("root") : -1;
  }
  const int32_t root = rootBone_;
  std::vector<Matrix4>& pose = GetMutablePose();
  // The pose can be shorter than the bone index, so the index is checked against it before
  // writing.
  if (root < 0 || static_cast<size_t>(root) >= pose.size()) return;
  pose[static_cast<size_t>(root)] = Matrix4::FromEulerAngles(0.0f, 0.0f, handAngle);
}

void ClockHandBigMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageSetTime) SetHandAngle(*this, argument, &BigHandAngle);
}

void ClockHandLittleMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageSetTime) SetHandAngle(*this, argument, &LittleHandAngle);
}

ClockFigure::ClockFigure() {
  kind = kFigureKind;
  SetFlags(kFlagHidden, true, false);
  SetRadius(kRadius);
  SetHeight(kHeight);
}

ClockFigureMain::ClockFigureMain(TorvaSceneNode* node, const char* whackClipName)
    : TorvaScript(node), whackClip(thesquare::Clip(whackClipName)) {}

// The looping of the outing's sound is not left to the node: the script owns it and destroys it
// along with itself.
ClockFigureMain::~ClockFigureMain() { DropSound(); }

void ClockFigureMain::DropSound() {
  if (TorvaSceneNode* node = sound.Get()) node->Destroy();
  sound.Clear();
}

void ClockFigureMain::SetActive(bool active) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (!active) {
    // Going home matters for the next outing, which measures its orbit from wherever the figure
    // then stands.
    if (auto* critter = dynamic_cast<Critter*>(node)) critter->ResetToHome();
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    DisableUpdate();
    figureActive = 0;
    return;
  }
  node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  const Critter* platform = thesquare::FindCritter(thesquare::kClockPlatform);
  const Vector3 at = node->GetWorldPosition();
  const Vector3 axis = platform != nullptr ? const_cast<Critter*>(platform)->GetWorldPosition() : at;
  // The centre takes the platform's x and z but the figure's height, keeping the orbit level. A
  // platform at (10, 0, 5) and a figure at (13, 2, 9) give centre (10, 2, 5) and offset (3, 0, 4).
  // With no platform the offset is zero and the figure stays in place.
  orbitCentre = Vector3(axis.x, at.y, axis.z);
  orbitOffset = at - orbitCentre;
  orbitAngle = 0.0f;
  EnableUpdate();
  const Globals& globals = GetGlobals();
  PostTimedMessage(kTimerHammer, globals.thesquareClockFigureHammerTime, false);
  // The outing lasts as long as kOutingAngle takes at this speed, so halving a positive speed
  // doubles the time and keeps the arc. The fallback of 1 avoids dividing by zero.
  const float speed = globals.thesquareClockFigureSpeed > 0.0f ? globals.thesquareClockFigureSpeed : 1.0f;
  PostTimedMessage(kTimerHome, kOutingAngle / speed, false);
  canHit = true;
  // Any earlier sound node goes first, because the handle holds just one and the old node would
  // otherwise be lost.
  DropSound();
  sound = CreateSoundNode("qsq_clkfig", kClkFigSoundFlags, node, true);
  figureActive = 1;
}

void ClockFigureMain::Update() {
  auto* figure = dynamic_cast<Critter*>(GetNode());
  if (figure == nullptr) return;
  orbitAngle += GatorNode::GetClock().GetStep() * GetGlobals().thesquareClockFigureSpeed;
  // The starting offset is rotated by the total angle each time, so rounding errors do not build
  // up in the radius.
  const Vector3 o = Quaternion::FromEulerAngles(0.0f, orbitAngle, 0.0f).Rotate(orbitOffset);
  figure->SetPosition(orbitCentre + o);
  // On the axis itself there is no way to face.
  if (o.LengthSquared() > 0.0f) figure->SetRotation(Quaternion::FromDirection((Vector3() - o) * (1.0f / std::sqrt(o.LengthSquared()))));
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr) return;
  const Vector3 h = hero->GetWorldPosition();
  const Vector3 f = figure->GetWorldPosition();
  const float reach = hero->GetRadius() + figure->GetRadius();
  const float dx = h.x - f.x;
  // Compares squares to avoid a root. With a combined radius of 1, offsets of 0.6 and 0.7 give
  // 0.85, which is a hit if the height test also passes.
  const float dz = h.z - f.z;
  // No lower bound: a hero below the figure's base is in its way too.
  if (figure->GetHeight() > h.y - f.y && reach * reach > dx * dx + dz * dz) HitHero();
}

void ClockFigureMain::HitHero() {
  if (!canHit) return;
  if (ClockPlatformMain* platform = thesquare::FindClockPlatform()) platform->KnockOffHero();
  PlaySound("qsq_figtaddo", SoundFlags::kNotify, thesquare::Hero(), true, 0.0f, 0.0f);
  // Clearing this limits the figure to one hit per outing and also silences a bell still to come.
  canHit = false;
}

void ClockFigureMain::OnTimer(int32_t id) {
  auto* figure = dynamic_cast<GatorNode*>(GetNode());
  switch (id) {
    case kTimerHammer:
      if (figure != nullptr && whackClip) {
        figure->SetAnimation(whackClip, false, false);
        figure->SetAnimationSpeed(kWhackSpeed);
      }
      // Posted even when there is no clip to play, so the bell does not depend on the whack
      // animation.
      PostTimedMessage(kTimerBell, kBellDelay, false);
      return;
    case kTimerHome:
      if (figureActive != 0) SetActive(false);
      // The doors are told to close whether or not the figure was still active.
      if (ClockPlatformMain* platform = thesquare::FindClockPlatform()) platform->CloseClockDoors(platform);
      DropSound();
      return;
    case kTimerBell:
      if (canHit) PlaySound("qsq_figbell", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
      return;
    default:
      return;
  }
}

void ClockFigureMain::OnAnimationFinished() {
  if (auto* figure = dynamic_cast<GatorNode*>(GetNode())) figure->ClearAnimation();
}

void ClockFigureMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  // Ignored while the figure is out: a second start would post the timers again and measure the
  // orbit from a point partway round.
  if (number == kMessageComeOut && figureActive == 0) SetActive(true);
}

ClockDoorMain::ClockDoorMain(TorvaSceneNode* node) : BasicDoorMain(node) { openClip = thesquare::Clip("clockDoor_open"); }

void ClockDoorMain::SetState(int32_t newState) {
  // The base call comes first so that the rate set below has the last word. Closing uses the same
  // rate negated, giving both directions equal speed.
  BasicDoorMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (newState == kStateOpening) model->SetAnimationSpeed(kRate);
  if (newState == kStateClosing) model->SetAnimationSpeed(-kRate);
}
