/*
 * Runs the laundry basket down a chute of straight lines, each laid between two locators, and lets
 * the player hop between lanes. Messages choose the state; boarding starts the first line and
 * turns updates on, and Update then feeds the clock and the input to Step. Step sets the speed,
 * advances progress (the fraction of the line covered), changes lines and steers, after which
 * Place moves the basket and its rider and a sweep looks for laundry and stoppers. StartLine alone
 * replaces the line's start, direction and length here, and the rest reads them. The stoppers at
 * the end of the file reel when struck and then recover.
 */
#include "levels/sewers/basketcase/LaundryCarMain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/math/MathFunctions.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "levels/sewers/basketcase/LaundryBitsHud.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(LaundryCarMain);
TORVA_REGISTER_SCRIPT(BasketStopperPanMain);

namespace {

constexpr float kBasketHudFade = 0.25f;
constexpr float kBasketJumpBlendTime = 0.1f;
constexpr float kBasketIdleBlendTime = 1.0f;
// A line dropping this much a unit, or more, runs at the top speed.
constexpr float kBasketSteepDrop = 0.3f;
// Both prefixes are in lower case because BasketNameStarts lowers the name but not the prefix.
constexpr const char* kBasketStopperPrefix = "basketstopper";
constexpr const char* kBasketLaundryPrefix = "laundry";

// Ignores the case of the name: "Laundry07" matches "laundry". The size is tested first, so a name
// shorter than the prefix fails.
bool BasketNameStarts(const std::string& name, std::string_view prefix) {
  return name.size() >= prefix.size() && ToLower(std::string_view(name).substr(0, prefix.size())) == prefix;
}

bool BasketFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 BasketLerp(const Vector3& from, const Vector3& to, float t) { return to * t + from * (1.0f - t); }

// The pieces and the stoppers stand in the basket's way: solid props, which take its contact.
void BasketMakeSolid(TorvaSceneNode* node) {
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->kind = kCritterProp;
}

}  // namespace

// Keeps x and z of the old place and takes the new height: from (1, 10, 0) to (2, 8, 5) the start
// is (1, 8, 0).
Vector3 BasketLevelStart(const Vector3& from, const Vector3& to) { return Vector3(from.x, to.y, from.z); }

// Writes the line only when it returns true, so the caller's value is untouched on failure. For
// ends (0, 0, 0) and (3, 0, 4) the square is 25, the inverse about 0.2, the length about 5 and the
// direction about (0.6, 0, 0.8).
bool MeasureBasketLine(const Vector3& begin, const Vector3& end, BasketRailLine& line) {
  if (!BasketFinite(begin) || !BasketFinite(end)) return false;
  const Vector3 d = end - begin;
  const float squared = d.LengthSquared();
  // Coinciding ends (or a distance past what a float holds) make no line to run.
  if (!(squared > 1e-12f) || !std::isfinite(squared)) return false;
  const float inverse = ReciprocalSqrtFast(squared);
  const float length = squared * inverse;
  if (!std::isfinite(inverse) || !(length > 0.0f) || !std::isfinite(length)) return false;
  line.start = begin;
  line.direction = d * inverse;
  line.length = length;
  return true;
}

std::string BasketLineLocator(int32_t line, int32_t lane, bool end) {
  return FormatString("locator_line%d%c_%c", lane + 1, static_cast<char>('A' + line), end ? 'e' : 'b');
}

// --- LaundryCarMain ---

LaundryCarMain::LaundryCarMain(TorvaSceneNode* node)
    : CritterMain(node),
      rideClip(level_common::Clip("laundrycar_ride")),
      jumpClip(level_common::Clip("laundrycar_jump")),
      turnRightClip(level_common::Clip("laundrycar_turnR")),
      turnLeftClip(level_common::Clip("laundrycar_turnL")) {
  Critter* basket = GetCritter();
  const GatorModel* model = basket != nullptr ? basket->GetModel().Get() : nullptr;
  // Stays -1 without a model or a seat bone, which Place tests before asking for the bone's
  // transform.
  seatBone = model != nullptr ? model->FindBone(kSeatBone) : -1;
  if (basket != nullptr) basket->ResetToHome();
  state = kStateHome;
  if (basket != nullptr) {
    basket->SetAnimation(basket->GetIdleAnimation(), true, false);
    basket->ResetToHome();
  }
}

LaundryCarMain::~LaundryCarMain() = default;

void LaundryCarMain::DropSlideSound() {
  // The pointer is cleared after the destroy, so the many states that call this can do so again
  // without touching a dead sound.
  if (slideSound != nullptr) slideSound->Destroy();
  slideSound = nullptr;
}

void LaundryCarMain::DropHud() {
  if (TorvaSceneNode* counter = hud.Get()) counter->Destroy();
  hud.Clear();
}

// Goes to the script on the hero, not to the node in rider; that link serves just to carry the
// rider along. Without a hero or a script on him the message is dropped.
void LaundryCarMain::TellRider(int32_t number, MessageArgument argument) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (TorvaScript* script = hero != nullptr ? hero->GetScript() : nullptr) Deliver(*script, this, number, argument);
}

void LaundryCarMain::SetState(int32_t newState) {
  state = newState;
  Critter* basket = GetCritter();
  switch (newState) {
    case kStateHome:
      DropSlideSound();
      if (basket != nullptr) {
        basket->SetAnimation(basket->GetIdleAnimation(), true, false);
        basket->ResetToHome();
      }
      break;
    case kStateRiding:
      if (basket != nullptr) basket->SetAnimation(rideClip, true, false);
      progress = 0.0f;
      speed = GetGlobals().basketcaseMinspeed;
      StartLine(0, 1, kModeStart);
      break;
    case kStateCrashed:
      DropSlideSound();
      // The hero comments on a crash once for the life of this script; later crashes are silent.
      if (!crashLineSaid) {
        if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
          hero->QueueVoiceLine("zumbo_r_bc_02", "");
        }
        crashLineSaid = true;
      }
      if (basket != nullptr) basket->BlendToAnimation(basket->GetIdleAnimation(), kBasketIdleBlendTime, true, false);
      break;
    case kStateStopped:
      DropSlideSound();
      if (basket != nullptr) basket->BlendToAnimation(basket->GetIdleAnimation(), kBasketIdleBlendTime, true, false);
      break;
    case kStateFinished:
      DropSlideSound();
      if (basket != nullptr) basket->SetAnimation(basket->GetIdleAnimation(), true, false);
      break;
    case kStateParkedAtEnd:
      DropSlideSound();
      // StartLine is used here for its measurements, to put the basket at the far end of the last
      // line. If that line is absent the basket stays where it is.
      if (StartLine(kLineLast, kLaneLast, kModeStart) && basket != nullptr) {
        basket->SetWorldPosition(lineStart + lineDirection * lineLength);
        const Vector3 flat(lineDirection.x, 0.0f, lineDirection.z);
        if (flat.LengthSquared() > 1e-12f) basket->SetRotation(Quaternion::FromDirection(flat * (1.0f / std::sqrt(flat.LengthSquared()))));
      }
      // Has to follow StartLine, whose start mode sets the ride clip that this idle replaces.
      if (basket != nullptr) basket->SetAnimation(basket->GetIdleAnimation(), true, false);
      break;
    default:
      break;
  }
}

// Changes nothing until the indices, both locators and the measured length have passed, so false
// leaves the basket on its old line. Steer relies on this to try lane after lane, and Step to tell
// a missing next line, which is a crash. Progress is left to the caller.
bool LaundryCarMain::StartLine(int32_t newLine, int32_t newLane, int32_t mode) {
  if (newLine < 0 || newLine >= basketcase::kLineCount || newLane < 0 || newLane >= basketcase::kLaneCount) return false;
  const Locator* begin = level_common::FindLocator(BasketLineLocator(newLine, newLane, false));
  if (begin == nullptr) return false;
  // A line without its end, or whose ends coincide, is absent: nothing to run.
  const Locator* end = level_common::FindLocator(BasketLineLocator(newLine, newLane, true));
  BasketRailLine measured;
  if (end == nullptr || !MeasureBasketLine(begin->location, end->location, measured)) return false;
  lane = newLane;
  line = newLine;
  // Taken before the fields are overwritten: the lane jump needs the old start, the turn the old
  // direction.
  const Vector3 oldStart = lineStart;
  const Vector3 oldDirection = lineDirection;
  lineStart = measured.start;
  lineLength = measured.length;
  lineDirection = measured.direction;
  Critter* basket = GetCritter();
  switch (mode) {
    case kModeStart:
      if (basket != nullptr) basket->SetAnimation(rideClip, true, false);
      break;
    case kModeLaneJump:
      if (basket != nullptr) {
        basket->BlendToAnimation(jumpClip, kBasketJumpBlendTime, false, false);
        basket->SetAnimationSpeed(GetGlobals().basketcaseJumpAdjust);
      }
      // Place blends from this start to the new one; progress is kept, so the basket goes on from
      // the same fraction of the line.
      previousLaneStart = oldStart;
      jumpBlend = 0.0f;
      jumping = true;
      break;
    case kModeNextLine: {
      const Vector3& d = lineDirection;
      const Vector3& o = oldDirection;
      // The sign of the cross product in the level plane picks the clip. Turning from (0, 0, 1) to
      // (1, 0, 0) gives 1 * 1 - 0 * 0 = 1 and the right clip; zero, a line straight on, takes the
      // left one.
      if (basket != nullptr) basket->SetAnimation(d.x * o.z - d.z * o.x > 0.0f ? turnRightClip : turnLeftClip, false, false);
      // A jump under way ends here, since its saved start belongs to the line just left and would
      // pull the basket back.
      if (jumping) {
        jumpBlend = 1.0f;
        jumping = false;
      }
      break;
    }
    default:
      break;
  }
  return true;
}

void LaundryCarMain::ResetLaundry() {
  if (CritterManager* critters = GetCritterManager()) {
    std::vector<Critter*> pieces;
    critters->CollectCrittersByPrefix(pieces, kBasketLaundryPrefix, 0);
    for (Critter* piece : pieces) {
      piece->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      // The basket's own name, "laundrycar", has the laundry prefix too, so it can be among the
      // pieces and must not become a prop.
      if (piece != GetNode()) BasketMakeSolid(piece);
    }
  }
  // The count is the fixed total, not the number of pieces found, and Finish wants it down to 0.
  laundryLeft = basketcase::kLaundryTotal;
}

// Shows the hero, gives him the ride's state script and stills him: no contacts, no animation
// speed and no speed of his own.
void LaundryCarMain::HeroArrived() {
  if (HUDUI* screen = HUDUI::Get()) screen->SetFadeTime(kBasketHudFade);
  auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
  if (hero == nullptr) return;
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  hero->AttachScriptByName(basketcase::kRideStateClass);
  hero->idleReady = false;
  hero->SetFlags(CollidableNode::kFlagCollidable, false, false);
  hero->frozen = true;
  hero->SetAnimationSpeed(0.0f);
  hero->currentSpeed = 0.0f;
}

void LaundryCarMain::Board(TorvaSceneNode* riderNode) {
  rider = riderNode;
  SetState(kStateRiding);
  // Step turns updates off in any state but riding and finished, so a new ride has to turn them on
  // again.
  EnableUpdate();
  ResetLaundry();
  // A reset leaves the counter standing, so boarding again keeps the one already there.
  if (hud.Get() == nullptr) {
    auto* counter = new LaundryBitsHud();
    if (SceneManager* scene = SceneServices::GetSceneManager()) {
      scene->AddNode(counter, 0);
      hud = counter;
    } else {
      // With no scene to take the node, nothing else holds it, so it is freed here.
      delete counter;
    }
  }
  if (instructionsPending) {
    instructionsPending = false;
    CoreServices::GetGameUi().AddOnScreenText("bcinstructions", 0);
  }
  // The old loop goes first; replacing the pointer alone would leave it playing beside the new
  // one.
  DropSlideSound();
  slideSound = CreateSoundNode("rbc_slide", SoundFlags::kLoop | SoundFlags::kStart, GetNode(), true);
}

void LaundryCarMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6: {
      // The base class hears the message first, then the shared values and the laundry are reset,
      // and last the solved flag decides whether the basket is parked at the end or waits at home.
      CritterMain::HandleMessage(sender, number, argument);
      // A new visit: the ride is neither halted nor paused on a line.
      basketcase::GetRideShared() = basketcase::RideShared();
      ResetLaundry();
      SetState(SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase) ? kStateParkedAtEnd : kStateHome);
      return;
    }
    case 15:
      HeroArrived();
      return;
    case basketcase::kBasketBoard:
      Board(argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr);
      return;
    case basketcase::kBasketRiderLeft:
      rider.Clear();
      SetState(kStateParkedAtEnd);
      DropHud();
      return;
    case basketcase::kBasketReset:
      // Sends the basket home but leaves the counter and the laundry as they are; boarding refills
      // the laundry.
      rider.Clear();
      SetState(kStateHome);
      return;
    case basketcase::kBasketStop:
      SetState(kStateStopped);
      return;
    case basketcase::kBasketAskLaundry:
      // The type is tested before writing, so a caller that passes anything but a 32-bit integer
      // gets no answer.
      if (argument.PointsTo<int32_t>()) argument.WriteInt(laundryLeft);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void LaundryCarMain::OnAnimationFinished() {
  // The jump and turn clips play once; when one ends, the looping ride clip takes over again.
  if (Critter* basket = GetCritter()) basket->SetAnimation(rideClip, true, false);
}

BasketSteer LaundryCarMain::ReadSteering() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr || input->inputBlocked) return BasketSteer::kNone;
  const InputDevice* device = input->GetActiveDevice();
  const auto pressed = [device](int32_t button) { return device != nullptr && device->WasPressed(button); };
  const TaddoGameOptions& options = GetGameOptions();
  // Left is tested first, so it wins when both sides are pressed in one frame. The keys count even
  // without an active device.
  if (pressed(kPadLeftTrigger) || pressed(kPadLeft) || input->KeyWasPressed(options.keyLeft)) return BasketSteer::kLeft;
  if (pressed(kPadRightTrigger) || pressed(kPadRight) || input->KeyWasPressed(options.keyRight)) {
    return BasketSteer::kRight;
  }
  return BasketSteer::kNone;
}

void LaundryCarMain::Update() { Step(GatorNode::GetClock().GetStep(), ReadSteering()); }

void LaundryCarMain::Steer(BasketSteer steer) {
  bool jumped = false;
  if (steer == BasketSteer::kLeft) {
    // Left goes to higher lane numbers and right to lower ones. A lane absent on this line is
    // skipped: from lane 1, left tries 2 and then 3, and the first that StartLine accepts ends the
    // search.
    for (int32_t candidate = lane + 1; candidate < basketcase::kLaneCount && !jumped; ++candidate) {
      jumped = StartLine(line, candidate, kModeLaneJump);
    }
  } else if (steer == BasketSteer::kRight) {
    for (int32_t candidate = lane - 1; candidate >= 0 && !jumped; --candidate) {
      jumped = StartLine(line, candidate, kModeLaneJump);
    }
  }
  if (jumped) TellRider(basketcase::kRideLaneSwitched);
}

void LaundryCarMain::Finish() {
  // Pins the basket to the very end of the line, where Place keeps it while the state is finished.
  progress = 1.0f;
  // Asked before the solve is sent, which would make the answer true.
  const bool solvedBefore = SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase);
  // The ride simply ends for the rider if a single piece is left or the trial was solved earlier;
  // the solve and the level change below are for a first full collection.
  if (laundryLeft != 0 || solvedBefore) {
    TellRider(basketcase::kRideOver);
    return;
  }
  SewersLevelMain::Tell(this, SewersLevelMain::kSolveBasketCase);
  LevelManager* levels = LevelManager::Get();
  // A chapter replay skips the entry locator, though the level change below is still requested.
  if (levels == nullptr || !levels->IsChapterReplay()) {
    if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
      hero->SetNextEntryLocator("loadInFrontOfEthel", false);
    }
  }
  if (levels != nullptr) {
    levels->RequestLevelChange(basketcase::kSewersLevel, "wrathofjanice", true, ScriptManager::GetGameTime(), true);
  }
}

void LaundryCarMain::Step(float dt, BasketSteer steer) {
  // After a crash or a stop, the next step ends the updates here. A finished ride goes on, so that
  // the rider and the camera stay with the basket.
  if (state != kStateRiding && state != kStateFinished) {
    DisableUpdate();
    return;
  }
  Critter* basket = GetCritter();
  if (basket == nullptr) return;
  // Read once at the top, so the frame that crashes or finishes still makes its sweep below.
  const bool riding = state == kStateRiding;
  // Without a line under it (its first one absent) the basket has nowhere to run.
  if (riding && line >= 0 && lineLength > 0.0f) {
    const Globals& globals = GetGlobals();
    // The direction has unit length, so -y is the drop per unit: a drop of 0.15 gives 0.5 and a
    // target halfway between the least and the greatest speed. Level and rising lines give 0.
    const float factor = std::clamp(-lineDirection.y / kBasketSteepDrop, 0.0f, 1.0f);
    const float target = globals.basketcaseMinspeed + (globals.basketcaseMaxspeed - globals.basketcaseMinspeed) * factor;
    // The speed moves toward the target by the acceleration instead of jumping to it, held between
    // the two global limits.
    if (target > speed) {
      speed = std::min(globals.basketcaseMaxspeed, speed + globals.basketcaseAcceleration * dt);
    } else {
      speed = std::max(globals.basketcaseMinspeed, speed - globals.basketcaseAcceleration * dt);
    }
    // Dividing by the length turns distance into a fraction: speed 20 for 0.02 s on a line of 40
    // adds 0.01.
    progress += speed * dt / lineLength;
    // However long the step, one line at most a frame; nothing that is no number runs on.
    if (!std::isfinite(progress)) progress = 1.0f;
    if (progress >= 1.0f) {
      if (line + 1 < basketcase::kLineCount) {
        if (StartLine(line + 1, lane, kModeNextLine)) {
          // Keeps the overshoot as a fraction of the new line: 1.05 becomes 0.05, and 2.3 becomes
          // 0.3 with just one line passed.
          progress -= std::floor(progress);
          TellRider(basketcase::kRideNextLine);
        } else {
          // StartLine changed nothing, so the basket is set at the end of the line it ran out of,
          // and Place puts it there this frame.
          progress = 1.0f;
          PlaySound("rbc_post", SoundFlags::kNotify, basket, false, 0.0f, 0.0f);
          TellRider(basketcase::kRideCrashed);
          SetState(kStateCrashed);
        }
      } else {
        Finish();
        SetState(kStateFinished);
      }
    }
    // No new lane can be chosen in mid-jump. A line change above has already ended any jump, so a
    // press in that same frame counts on the new line.
    if (!jumping) Steer(steer);
  }
  // Read before Place moves the basket, as the sweep needs both the old and the new position.
  const Vector3 from = basket->GetWorldPosition();
  const Vector3 at = Place(dt);
  if (riding) SweepFrom(from, at);
  FocusHeroCamera(at);
}

Vector3 LaundryCarMain::Place(float dt) {
  Critter* basket = GetCritter();
  const float h = lineLength * progress;
  Vector3 p = lineStart + lineDirection * h;
  if (jumping) {
    const AnimationClip* clip = jumpClip.Get();
    // The clip plays at the same adjusted speed, so the basket lands as the clip ends: 0.6 s at an
    // adjustment of 1.5 gives 0.4 s.
    const float seconds = clip != nullptr ? clip->GetDuration() / GetGlobals().basketcaseJumpAdjust : 0.0f;
    // A jump clip of no length (or none) lands at once.
    jumpBlend = seconds > 0.0f && std::isfinite(seconds) ? jumpBlend + dt / seconds : 1.0f;
    if (!(jumpBlend < 1.0f)) {
      jumpBlend = 1.0f;
      jumping = false;
    }
    // Lanes a float's range apart would blend to no number: land on the new one.
    const Vector3 blended = BasketLerp(previousLaneStart + lineDirection * h, p, jumpBlend);
    if (BasketFinite(blended)) p = blended;
  }
  basket->SetWorldPosition(p);
  const Vector3 flat(lineDirection.x, 0.0f, lineDirection.z);
  const float flatSquared = flat.LengthSquared();
  // The basket faces along the line but stays upright, since the slope is left out. A line with
  // almost no level part keeps the previous rotation.
  if (flatSquared > 1e-12f) basket->SetRotation(Quaternion::FromDirection(flat * (1.0f / std::sqrt(flatSquared))));
  Quaternion seatTurn;
  Vector3 seatAt;
  if (seatBone < 0 || !basket->GetBoneTransform(seatBone, seatTurn, seatAt)) {
    // A basket without its seat carries the rider at its origin.
    seatTurn = Quaternion();
    seatAt = Vector3();
  }
  Quaternion turn = basket->GetWorldRotation();
  // The bone's offset is in the basket's own space, so it is turned by the basket's rotation
  // before being added. This comes before the next line folds the seat's own turn into the same
  // quaternion.
  const Vector3 seat = p + turn.Rotate(seatAt);
  turn.Multiply(seatTurn);
  if (TorvaSceneNode* riding = rider.Get()) {
    riding->SetWorldPosition(seat);
    riding->SetRotation(turn);
  }
  return p;
}

void LaundryCarMain::SweepFrom(const Vector3& from, const Vector3& to) {
  // Level, at the new height: a critter takes no contact from a mover other than the hero
  // that is also rising or falling, and the chute's lines fall.
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  Collide(hit, BasketLevelStart(from, to), to, kSweepRadius, GetNode(), kCollideNoWorld);
}

void LaundryCarMain::FocusHeroCamera(const Vector3& at) const {
  TaddoCam* camera = FindHeroCamera();
  const Critter* basket = GetCritter();
  if (camera == nullptr || basket == nullptr) return;
  // The camera looks at a point shifted from the basket's origin by a share of its height, set in
  // the globals.
  camera->fixedTarget = Vector3(at.x, at.y - basket->GetHeight() * GetGlobals().basketcaseCameraFocusPos, at.z);
  camera->fixedTargetActive = true;
}

void LaundryCarMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (other != nullptr) {
    const std::string& name = other->GetName();
    if (BasketNameStarts(name, kBasketLaundryPrefix)) {
      TellRider(basketcase::kRideLaundry);
      other->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      // Stops at 0, so extra contacts cannot make the count negative, a value the counter reads as
      // no basket.
      if (laundryLeft > 0) --laundryLeft;
      PlaySound("intmotepup", SoundFlags::kNotify, GetCritterManagerInterface().GetHero(), false, 0.0f, 0.0f);
      TorvaParticleManager* particles = TorvaParticleManager::Get();
      const TorvaSceneNode* node = GetNode();
      if (FireFlyNode* dust = particles != nullptr && node != nullptr
                                   ? particles->SpawnEffectInZone("", "dustClusterPickup", node->GetZoneId(), true)
                                   : nullptr) {
        dust->SetWorldPosition(other->GetWorldPosition());
        dust->SetRemoveWhenDone(true);
      }
    } else if (BasketNameStarts(name, kBasketStopperPrefix)) {
      // Jumping, the basket clears the stopper.
      if (jumping) return;
      // The prefix "basketstopper" has 13 letters, and the rest without its closing digits names
      // the sound: "basketstopperPan2" gives "pan" and plays "rbc_pan". A name with nothing left
      // makes no sound.
      const std::string kind = ToLower(StripTrailingDigits(std::string_view(name).substr(13)));
      if (!kind.empty()) PlaySound("rbc_" + kind, 0, GetNode(), false, 0.0f, 0.0f);
      if (TorvaScript* stopper = other->GetScript()) stopper->Activate();
      HitInfo blow;
      blow.source = basketcase::kAreaName;
      blow.attackKind = "bump";
      // The blow is a local and is passed by address, so it is valid just for the length of this
      // call.
      TellRider(basketcase::kRideHit, &blow);
    }
  }
  CritterMain::OnCollision(flag, other, hit);
}

// --- the stoppers ---

BasketStopperMain::BasketStopperMain(TorvaSceneNode* node) : TorvaScript(node) { BasketMakeSolid(node); }

BasketStopperMain::~BasketStopperMain() = default;

// Called by the basket's collision handler on contact. The hit clip plays once, and its end brings
// OnAnimationFinished, which restores the idle and the contact.
void BasketStopperMain::Activate() {
  TorvaSceneNode* node = GetNode();
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(hitClip, false, false);
  // The basket passes while the stopper reels.
  if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, false, false);
}

void BasketStopperMain::OnAnimationFinished() {
  TorvaSceneNode* node = GetNode();
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(idleClip, true, false);
  // Solid again from here on, so the stopper can be struck in a later pass.
  if (node != nullptr) node->SetFlags(CollidableNode::kFlagCollidable, true, false);
}

// The base constructor has already made the node solid; a kind of stopper adds just its two clips
// and starts its idle loop.
BasketStopperPanMain::BasketStopperPanMain(TorvaSceneNode* node) : BasketStopperMain(node) {
  idleClip = level_common::Clip("basketStopperPan_idle");
  hitClip = level_common::Clip("basketStopperPan_hit");
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(idleClip, true, false);
}
