/*
 * Turns the tumbler room's three floors in steps of 45 degrees. The hero's touch presses a switch;
 * when the press clip ends, the switch sends kMessageTurn to its floor, or to all three, and cuts
 * to its camera, while timers take the hero's control and later return it with the view. A floor
 * goes from idle through turning to settling and back, and takes a turn message only when idle.
 * Area-load locators skip the turning and set a floor straight to a given step, so the room is
 * laid out to suit the entrance used.
 */
#include "levels/manorhouse/tumblerroom/TumblerFloors.h"

#include <cmath>
#include <numbers>

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/SwitchMain.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(TumblerRoomRegionMain);
TORVA_REGISTER_SCRIPT(FloorAMain);
TORVA_REGISTER_SCRIPT(FloorBMain);
TORVA_REGISTER_SCRIPT(FloorCMain);
TORVA_REGISTER_SCRIPT(SwitchAMain);
TORVA_REGISTER_SCRIPT(SwitchBMain);
TORVA_REGISTER_SCRIPT(SwitchCMain);
TORVA_REGISTER_SCRIPT(AreaLoadTumblerLocatorMain);

namespace {

// Pi / 4 is 45 degrees, an eighth of a full turn.
constexpr float kQuarterHalfTurn = std::numbers::pi_v<float> / 4.0f;

bool TumblerIndexValid(int64_t index) { return index >= 0 && index < static_cast<int64_t>(TumblerFloorAngles.size()); }

}  // namespace

// Entry i is the angle at which step i comes to rest, (i + 1) * 45 degrees: index 0 is 45 degrees,
// index 3 is 180 and index 7 is the full 360. Turn relies on the values rising.
const std::array<float, 8> TumblerFloorAngles = {1 * kQuarterHalfTurn, 2 * kQuarterHalfTurn, 3 * kQuarterHalfTurn,
                                                 4 * kQuarterHalfTurn, 5 * kQuarterHalfTurn, 6 * kQuarterHalfTurn,
                                                 7 * kQuarterHalfTurn, 8 * kQuarterHalfTurn};

TumblerRoomRegionMain::TumblerRoomRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void TumblerRoomRegionMain::OnEnter(TorvaSceneNode* node) {
  // Asked before the base class handles the entry, so the music does not start again while the
  // room already counts as entered.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  PlayCutsceneMusic("vexmoAppearsTumbler", false);
}

// Takes the sixth character as the floor's letter, in either case: "FloorA" gives 0 and "FloorC"
// gives 2. A shorter name gives -1, which later means no turning sound.
int32_t TumblerRoomFloorMain::FloorNumberOf(std::string_view name) {
  if (name.size() < 6) return -1;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
  return letter - 'a';
}

TumblerRoomFloorMain::TumblerRoomFloorMain(TorvaSceneNode* node) : CritterMain(node) {
  floorNumber = FloorNumberOf(node != nullptr ? node->GetName() : std::string());
  // At rest from the start: a floor with no saved lines still turns.
  state = kStateIdle;
}

void TumblerRoomFloorMain::ApplyRotation() {
  if (TorvaSceneNode* node = GetNode()) node->SetRotation(Quaternion::FromEulerAngles(0.0f, angle, 0.0f));
}

void TumblerRoomFloorMain::SetState(int32_t newState) {
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateIdle:
      DisableUpdate();
      if (model != nullptr) model->SetMovingPlatform(false);
      break;
    case kStateTurning:
      // The index moves on before the turn, so while turning it names the target and at rest the
      // step reached. From index 2, at 135 degrees, it becomes 3 and the floor heads for 180.
      ++index;
      // 360 degrees and 0 are one pose: the floor goes on from 0 to 45 degrees.
      if (index >= static_cast<int32_t>(TumblerFloorAngles.size())) {
        angle = 0.0f;
        index = 0;
      }
      EnableUpdate();
      if (model != nullptr) model->SetMovingPlatform(true);
      // Sounds are numbered from one, so floor 0 plays "bmt_flr01". The limits keep the number
      // within two digits and leave out names without a usable letter.
      if (floorNumber >= 0 && floorNumber < 99) {
        PlaySound(FormatString("bmt_flr%02d", floorNumber + 1), kCueFlags, GetNode(), false, 0.0f, 0.0f);
      }
      break;
    case kStateSettling:
      // The floor has stopped but remains a moving platform until the timer brings it to idle, and
      // turn messages are still refused during this pause.
      DisableUpdate();
      PostTimedMessage(kSettleTimer, kSettleSeconds, false);
      break;
    default:
      break;
  }
}

void TumblerRoomFloorMain::Turn(float dt) {
  // Done while the node still has the rotation of the previous step, before the new angle is
  // applied below.
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->UpdateCachedTransform();
  // The step is added unscaled, so the floor turns one radian a second and 45 degrees take about
  // 0.785 seconds.
  angle += dt;
  if (TumblerIndexValid(index) && angle >= TumblerFloorAngles[static_cast<size_t>(index)]) {
    // A long step can overshoot, so the angle is put exactly on the table's value; the error would
    // otherwise build up from turn to turn. ApplyRotation must still run afterwards to show the
    // corrected angle.
    angle = TumblerFloorAngles[static_cast<size_t>(index)];
    SetState(kStateSettling);
  }
  ApplyRotation();
}

void TumblerRoomFloorMain::Update() {
  if (state == kStateTurning) Turn(GatorNode::GetClock().GetStep());
}

void TumblerRoomFloorMain::OnTimer(int32_t id) {
  if (id == kSettleTimer && state == kStateSettling) SetState(kStateIdle);
}

// Jumps to a step without sound or settling, even out of a running turn. An index outside 0 to 7
// changes nothing and returns false. A settle timer still pending does no harm, as OnTimer checks
// the state.
bool TumblerRoomFloorMain::SetOrientation(int64_t orientation) {
  if (!TumblerIndexValid(orientation)) return false;
  index = static_cast<int32_t>(orientation);
  angle = TumblerFloorAngles[static_cast<size_t>(index)];
  ApplyRotation();
  SetState(kStateIdle);
  return true;
}

void TumblerRoomFloorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageTurn:
      if (state == kStateIdle) SetState(kStateTurning);
      return;
    case kMessageOrient:
      SetOrientation(argument.AsInt());
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void TumblerRoomFloorMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  const float savedAngle = static_cast<float>(section.GetFloat("angle", angle));
  // A saved angle that is infinite or not a number would never compare or turn properly, so the
  // present one is kept.
  if (std::isfinite(savedAngle)) angle = savedAngle;
  // A saved index outside the table keeps the one the floor has.
  const int32_t savedIndex = section.GetInt("index", index);
  if (TumblerIndexValid(savedIndex)) index = savedIndex;
  // A floor saved in the middle of a turn is loaded at rest, whatever state the base class read.
  SetState(kStateIdle);
}

std::string TumblerRoomFloorMain::SaveVariables() {
  return CritterMain::SaveVariables() + FormatString("\t\tangle = %f;\n", static_cast<double>(angle)) +
         FormatString("\t\tindex = %i;\n", index);
}

TumblerRoomSwitchMain::TumblerRoomSwitchMain(TorvaSceneNode* node) : CritterMain(node) {
  if (node != nullptr) pressClip = level_common::Clip(node->GetName() + "_press");
  // Up from the start, or no touch would ever press it.
  state = kStateUp;
}

TumblerRoomSwitchMain::~TumblerRoomSwitchMain() = default;

void TumblerRoomSwitchMain::SetState(int32_t newState) {
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kStatePressed) {
    if (model != nullptr && pressClip) model->SetAnimation(pressClip, false, false);
  } else if (newState == kStateUp) {
    DisableUpdate();
    if (model != nullptr && pressClip) {
      model->SetAnimation(pressClip, false, true);
      if (const AnimationInstanceRef playing = model->GetAnimation()) playing->SetRate(1.0f);
    }
  }
}

void TumblerRoomSwitchMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover == nullptr || mover != GetCritterManagerInterface().GetHero()) return;
  if (state == kStateUp) {
    SetState(kStatePressed);
    PostTimedMessage(kHoldTimer, kHoldDelay, false);
    PostTimedMessage(kReturnTimer, kShowSeconds, false);
  }
  // Renewed on each contact, not just the first, so the delay before the switch rises counts from
  // the hero's last touch.
  releaseTimer = kReleaseSeconds;
}

void TumblerRoomSwitchMain::OnTimer(int32_t id) {
  if (id == kHoldTimer) {
    if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
  } else if (id == kReturnTimer && state == kStatePressed) {
    RestorePlayerCamera(0.0f);
    if (Taddo* hero = level_common::Hero()) hero->EnableControl();
    // The release countdown runs in Update, so it is started once the view and control are back;
    // SetState(kStateUp) turns the updates off again.
    EnableUpdate();
  }
}

void TumblerRoomSwitchMain::OnAnimationFinished() {
  // The end of the clip played in the up state arrives here too; without this check it would turn
  // the floors a second time.
  if (state != kStatePressed) return;
  const std::string floor = GetFloorName();
  // An empty floor name means the switch works all three floors. Each floor decides for itself, so
  // one still turning ignores the message while the others go.
  if (floor.empty()) {
    for (const char* name : {"FloorA", "FloorB", "FloorC"}) level_common::SendTo(name, this, TumblerRoomFloorMain::kMessageTurn);
  } else {
    level_common::SendTo(floor, this, TumblerRoomFloorMain::kMessageTurn);
  }
  const std::string camera = GetCameraName();
  if (!camera.empty()) SwitchToCamera(camera, 0.0f, false, 0.0f);
}

void TumblerRoomSwitchMain::Update() {
  if (state != kStatePressed) return;
  // Standing still he makes no contacts, yet he is still on it.
  if (Critter* button = GetCritter(); button != nullptr && HeroStandsOnSwitch(*button)) {
    releaseTimer = kReleaseSeconds;
  }
  // While the hero stands on the switch the timer was refilled just above, so it runs out only
  // after he has been off it for kReleaseSeconds.
  releaseTimer -= GatorNode::GetClock().GetStep();
  if (releaseTimer <= 0.0f) {
    releaseTimer = 0.0f;
    SetState(kStateUp);
  }
}

AreaLoadTumblerLocatorMain::AreaLoadTumblerLocatorMain(TorvaSceneNode* node) : AreaLoadLocatorMain(node) {
  // The initial "?.?" fails ParseOrientation, so a locator given no orientation leaves the floors
  // alone.
  RegisterStringVariable("floororientation", &floorOrientation, "?.?");
}

AreaLoadTumblerLocatorMain::~AreaLoadTumblerLocatorMain() = default;

// Reads a floor digit 0 to 2 and a step digit 0 to 8, at the first and third places; the character
// between them is not checked and later ones are ignored. On failure both outputs keep their
// values.
bool AreaLoadTumblerLocatorMain::ParseOrientation(std::string_view text, std::string& floor, int32_t& orientation) {
  if (text.size() < 3) return false;
  const char f = text[0];
  const char o = text[2];
  if (f < '0' || f > '2' || o < '0' || o > '8') return false;
  // Adding 17 takes the digit '0' (48) to 'A' (65), so "1.3" names FloorB.
  floor = std::string("Floor") + static_cast<char>(f + 17);
  // The step digit counts eighths of a turn, while the table starts at 45 degrees: '3' gives index
  // 2, 135 degrees. Both '0' and '8' give index 7, as 0 and 360 degrees are the same pose.
  orientation = o == '0' ? 7 : o - '1';
  return true;
}

void AreaLoadTumblerLocatorMain::Activate() {
  std::string floor;
  int32_t orientation = 0;
  if (ParseOrientation(floorOrientation, floor, orientation)) {
    // The floor is set before the base class carries out the activation.
    level_common::SendTo(floor, this, TumblerRoomFloorMain::kMessageOrient, orientation);
  }
  AreaLoadLocatorMain::Activate();
}
