/*
 * Turns the hero's steps on the clock tower's turntable into the square's time of day. His riding
 * script keeps him in place and writes the platform's spin. The platform's update turns that spin
 * into hours and hands them to SetTimeOfDay, which drives the sky, the clock figures, the hands
 * and the store doors. The HUD clock reads the same timeOfDay through a back pointer that the
 * platform clears as it goes. A collision from above starts a ride; a fall or a knock from a
 * figure ends it through SetRiding, which must undo what the start set up.
 */
#include "levels/frenchquarter/thesquare/ClockPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "core/RandomFloatInRange.h"
#include "foundation/LanguageText.h"
#include "foundation/TextData.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/thesquare/ClockFigures.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "objects/CameraManager.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "render/effects/TorvaSky.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_NODE_TYPE(ClockPlatform);
TORVA_REGISTER_SCRIPT(ClockPlatformMain);
// SetRiding pushes this script by its name as a string and checks for the lower-case form when the
// ride ends, so renaming the class means changing both strings.
TORVA_REGISTER_SCRIPT(TaddoClockPlatform);
TORVA_REGISTER_SCRIPT(Sky_TheSquare_DayNightSkyMain);

namespace {

constexpr float kDayHours = 24.0f;
// Below this distance from the axis the hero's steps give no spin.
constexpr float kAxisEpsilon = 1e-4f;
// The first chime comes 5 to 20 seconds after the platform first turns; later ones follow 5 to 15
// seconds apart.
constexpr float kFirstBellMin = 5.0f;
constexpr float kFirstBellMax = 20.0f;
constexpr float kBellMin = 5.0f;
constexpr float kBellMax = 15.0f;
constexpr uint32_t kHandFlag = 0x100000;

// A door's critter name with pointers to the members of Globals that hold its hours, so the hours
// are read afresh at each check and not copied here.
struct StoreHours {
  const char* door;
  float Globals::*open;
  float Globals::*close;
};

// The index of an entry also picks its link in storeDoors_, so a new store needs a larger array
// there too.
constexpr StoreHours kStoreHours[] = {
    {"DoorMovieTheater", &Globals::thesquareMovietheaterOpenTime, &Globals::thesquareMovietheaterCloseTime},
    {"DoorBurlesqueClub", &Globals::thesquareBurlesqueOpenTime, &Globals::thesquareBurlesqueCloseTime},
    {"DoorCostumeBall", &Globals::thesquareCostumeballOpenTime, &Globals::thesquareCostumeballCloseTime},
    {"DoorJazzClub", &Globals::thesquareJazzclubOpenTime, &Globals::thesquareJazzclubCloseTime},
    {"DoorPawnShop", &Globals::thesquarePawnshopOpenTime, &Globals::thesquarePawnshopCloseTime},
};

// Depth-first search that tries the node itself before its children and returns the first living
// sky. A dead node is passed over, but its children are still searched.
TorvaSky* FindSky(TorvaSceneNode* node) {
  if (node == nullptr) return nullptr;
  if (node->IsAlive() && node->GetKind() == TorvaSceneNode::kKindSky) {
    if (auto* sky = dynamic_cast<TorvaSky*>(node)) return sky;
  }
  for (TorvaSceneNode* child : node->GetChildren()) {
    if (TorvaSky* sky = FindSky(child)) return sky;
  }
  return nullptr;
}

// With no HUD at all the answer rests on the hero alone; a HUD counts against it when it is
// hidden.
bool HeroHasHud() {
  const Taddo* hero = thesquare::Hero();
  const HUDUIBase* hud = CoreServices::GetCurrentHud();
  return hero != nullptr && hero->controlEnabled && (hud == nullptr || !hud->IsHidden());
}

bool HasActiveInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr && input->GetActiveDevice() != nullptr;
}

}  // namespace

bool IsStoreOpenAt(float t, float open, float close) {
  if (close > open) return open <= t && t < close;
  // Hours that run past midnight: open 20 and close 2 give open at 23 and at 1, closed at 12.
  // Equal hours also land here and leave the store closed at that exact hour alone.
  return (t < kDayHours && t > open) || (t >= 0.0f && t < close);
}

float WrapHours(float hours, float fallback) {
  if (!std::isfinite(hours)) return fallback;
  float wrapped = std::fmod(hours, kDayHours);
  // fmod keeps the sign of its input, so -1 stays -1 and becomes 23 here. A tiny negative value
  // can round up to 24 itself, which the last line turns into 0 to keep the range half open.
  if (wrapped < 0.0f) wrapped += kDayHours;
  return wrapped >= kDayHours ? 0.0f : wrapped;
}

// Standing exactly on an hour counts as already past it, so arriving at 6 forwards or leaving 6
// backwards crosses it, while leaving it forwards or arriving backwards does not. This keeps small
// turns to and fro from counting one passage twice.
bool IsHourCrossed(float before, float after, float hour) {
  float delta = after - before;
  if (delta == 0.0f || !std::isfinite(delta)) return false;
  // The short way round: a step of more than half a day went the other way over midnight.
  if (delta > kDayHours * 0.5f) delta -= kDayHours;
  if (delta < -kDayHours * 0.5f) delta += kDayHours;
  // From 23.5 to 0.25 the raw difference is -23.25, which becomes 0.75. Hour 0 lies 0.5 ahead,
  // within the step, so it is crossed.
  if (delta > 0.0f) {
    const float ahead = WrapHours(hour - before, 0.0f);
    return ahead > 0.0f && ahead <= delta;
  }
  // From 6.2 back to 5.9, hour 6 lies 0.2 behind, less than the 0.3 turned, so it is crossed.
  return WrapHours(before - hour, 0.0f) < -delta;
}

int32_t FindCrossedFigure(float before, float after) {
  for (int32_t i = kClockFigureCount - 1; i >= 0; --i) {
    if (IsHourCrossed(before, after, ClockFigureTable()[i].hour)) return i;
  }
  return -1;
}

DigitalClockHud::DigitalClockHud() : TorvaSceneNode(kKindInterface) {
  SetName("digitalclockhud");
  font = FontManager::Get().GetFont("menus");
}

DigitalClockHud::~DigitalClockHud() = default;

// The fade moves by the clock's step, a full fade taking one unit of it. When the hero loses
// control or the HUD is hidden the display drops to zero at once, and fades in from nothing
// afterwards.
void DigitalClockHud::LateUpdate() {
  if (!HeroHasHud()) {
    clockAlpha = 0.0f;
    return;
  }
  const float step = GatorNode::GetClock().GetStep();
  clockAlpha = showClock ? std::min(1.0f, clockAlpha + step) : std::max(0.0f, clockAlpha - step);
}

void DigitalClockHud::Render(const Matrix4& /*world*/) {
  if (!(clockAlpha > 0.0f) || font == nullptr || platform == nullptr || !HeroHasHud()) return;
  const float hours = platform->timeOfDay;
  const int whole = static_cast<int>(hours);
  // The fraction of the hour gives the minutes, cut off and not rounded: 13.75 shows 13 and 45.
  const int minute = static_cast<int>((hours - static_cast<float>(whole)) * 60.0f);
  if (whole != shownHour_ || minute != shownMinute_) {
    timeText_ = FormatClockTime(whole, minute, -1);
    shownHour_ = whole;
    shownMinute_ = minute;
  }
  // The opacity goes into the top byte with the colour bits zero, so the outline is black. Adding
  // 0xFFFFFF below fills those bits for white text without carrying into the opacity.
  const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(clockAlpha * 255.0f)) << 24;
  const char16_t* title = GetLocalizedStrings().GetString("curtime", false);
  const char16_t* lines[2] = {title != nullptr ? title : u"", timeText_.c_str()};
  font->SetScale(1.0f, 1.0f);
  const float size = font->GetFontHeight();
  const float lineHeight = font->GetLineAdvance() > 0.0f ? font->GetLineAdvance() : size;
  // The block starts two text heights, each with one unit of spacing, above kLineTop: a height of
  // 30 puts the first line at 786.25.
  float y = kLineTop - 2.0f * (size + 1.0f);
  static constexpr float kOutline[4][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
  for (const char16_t* line : lines) {
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureText(line, &width, &height, false);
    const float x = (kScreenWidth - width) * 0.5f;
    for (const auto& offset : kOutline) font->DrawText(x + offset[0], y + offset[1], alpha, line, 0, 0.0f);
    font->DrawText(x, y, alpha + 0xFFFFFFu, line, 0, 0.0f);
    y += lineHeight;
  }
}

ClockPlatformMain::ClockPlatformMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  clockHud = new DigitalClockHud();
  clockHud->platform = this;
  // Without a scene manager the display stays without a parent, and the destructor then deletes it
  // directly.
  if (TorvaEngine* engine = TorvaEngine::Instance(); engine != nullptr && engine->GetSceneManager() != nullptr) {
    engine->GetSceneManager()->AddNode(clockHud, 0);
  }
}

ClockPlatformMain::~ClockPlatformMain() {
  if (clockHud != nullptr && clockHud->IsAlive()) {
    // Render stops on a null platform, so the link is cleared before the display is destroyed and
    // can't be followed back to this script.
    clockHud->platform = nullptr;
    if (clockHud->GetParent() != nullptr) {
      clockHud->Destroy();
    } else {
      delete clockHud;
    }
  }
  clockHud = nullptr;
}

void ClockPlatformMain::Update() {
  // While the platform stands still nothing below runs, so the time, the hands and the doors stay
  // as they are.
  if (platformSpin == 0.0f) return;
  const float t = GatorNode::GetClock().GetStep();
  const Globals& globals = GetGlobals();
  const float step = platformSpin * t;
  // The spin loses a share of itself: a deceleration of 2 over a step of 0.1 takes off a fifth.
  // The share is capped at 1 so that a long frame stops the platform and can't reverse it. This
  // frame's turn was already taken from the old spin.
  platformSpin -= std::min(1.0f, globals.thesquareClockPlatformDeceleration * t) * platformSpin;
  platformAngle += step;
  if (platformAngle > kTwoPi) platformAngle -= kTwoPi;
  if (platformAngle < 0.0f) platformAngle += kTwoPi;
  // Setting the time turns the platform and the hands with it.
  SetTimeOfDay(WrapHours(globals.thesquareClockspeed * step + timeOfDay, timeOfDay));
}

// Expects hours already wrapped to 0 up to 24. The old time is kept for the crossing test, and the
// new one is stored before the hands and doors are updated because both read the member.
void ClockPlatformMain::SetTimeOfDay(float hours) {
  // The chimes start with the first turn; from then on OnTimer posts the next one itself.
  if (firstTurn) {
    firstTurn = false;
    PostTimedMessage(kTimerBell, RandomFloatInRange(kFirstBellMin, kFirstBellMax), false);
  }
  const float before = timeOfDay;
  timeOfDay = hours;
  if (skyNode != nullptr) skyNode->dayNightPhase = hours / kDayHours;
  // Only a figure that is there comes out; the walk goes on past a missing one.
  for (int32_t i = kClockFigureCount - 1; i >= 0; --i) {
    const ClockFigureEntry& entry = ClockFigureTable()[i];
    if (!IsHourCrossed(before, hours, entry.hour)) continue;
    if (TorvaScript* script = thesquare::TopScriptOf(entry.name)) {
      TorvaScript::Deliver(*script, this, ClockFigureMain::kMessageComeOut, 0);
      OpenClockDoors();
      // At most one figure is called out per change of time, even if a large step passes several
      // hours.
      break;
    }
  }
  UpdateHands();
  UpdateStoreDoors();
}

void ClockPlatformMain::UpdateHands() {
  if (TorvaSceneNode* node = GetNode()) {
    const Vector3 facing = Quaternion::FromEulerAngles(0.0f, platformAngle, 0.0f).Rotate(Vector3(1.0f, 0.0f, 0.0f));
    node->SetRotation(Quaternion::FromDirection(facing));
  }
  constexpr const char* kHands[2] = {"ClockHandBig", "ClockHandLittle"};
  for (int i = 0; i < 2; ++i) {
    Critter* critter = thesquare::HeldCritter(hands_[i], kHands[i]);
    if (critter == nullptr) continue;
    critter->SetFlags(kHandFlag, true, false);
    if (TorvaScript* script = critter->GetScript()) {
      // Both hands get the little hand's message number, which works because the big hand's
      // constant has the same value; the two must stay equal. The argument points at the member
      // itself.
      TorvaScript::Deliver(*script, this, ClockHandLittleMain::kMessageSetTime, &timeOfDay);
    }
  }
}

void ClockPlatformMain::UpdateStoreDoors() {
  const Globals& globals = GetGlobals();
  static_assert(std::size(kStoreHours) == std::extent_v<decltype(storeDoors_)>);
  for (size_t i = 0; i < std::size(kStoreHours); ++i) {
    const StoreHours& store = kStoreHours[i];
    const Critter* critter = thesquare::HeldCritter(storeDoors_[i], store.door);
    // The door must have a StoreDoorMain as its current script; otherwise it is left alone until a
    // later update.
    auto* door = critter != nullptr ? dynamic_cast<StoreDoorMain*>(critter->GetScript()) : nullptr;
    if (door == nullptr) continue;
    door->SetState(IsStoreOpenAt(timeOfDay, globals.*store.open, globals.*store.close) ? 1 : 0);
  }
}

void ClockPlatformMain::OpenClockDoors() {
  for (const char* door : {"ClockDoorLeft", "ClockDoorRight"}) thesquare::SendTo(door, this, 20);
}

// Takes the sender as a parameter, so the doors see the caller's script as the source and not the
// platform.
void ClockPlatformMain::CloseClockDoors(TorvaScript* sender) {
  for (const char* door : {"ClockDoorLeft", "ClockDoorRight"}) thesquare::SendTo(door, sender, 21);
}

// Starting doesn't check for a ride in progress, so callers must; a second start would push the
// riding script and the song again. Without a hero nothing changes, heroRiding included.
void ClockPlatformMain::SetRiding(bool riding) {
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr) return;
  if (riding) {
    thesquare::PlaceHeroAt("locator_taddo_clockPlatform");
    hero->PushStateScript("TaddoClockPlatform");
    SetCameraSwitchNotifiesHud(false);
    SwitchToCamera("cutaway_clockCam", 0.0f, false, 0.0f);
    hero->EnableControl();
    if (MusicManager* music = MusicManager::Get()) music->PushSongVariant("clockPuzzleTune", true, nullptr);
    TorvaScript::Deliver(*this, this, kMessageShowClock, 0);
    hero->whammyCastingAllowed = false;
  } else {
    TorvaScript* top = hero->GetScript();
    // Ending a ride needs the riding script on top of the hero's scripts. With another on top the
    // call returns before the camera, music and clock are touched, and heroRiding keeps its value.
    if (top == nullptr || top->GetClassName() != "taddoclockplatform") return;
    top->Kill();
    GiveViewBack(false, nullptr);
    if (MusicManager* music = MusicManager::Get()) music->PopSong("");
    SetCameraSwitchNotifiesHud(true);
    TorvaScript::Deliver(*this, this, kMessageHideClock, 0);
    hero->whammyCastingAllowed = true;
  }
  heroRiding = riding;
}

void ClockPlatformMain::KnockOffHero() {
  GiveViewBack(false, nullptr);
  // Ending the ride first kills the riding script, so the hit below goes to the script that was
  // beneath it.
  SetRiding(false);
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr) return;
  if (TorvaScript* top = hero->GetScript()) {
    // The hit lives on this stack frame, so a receiver must not keep the pointer.
    const HitInfo hit{"clockfigure", "bump", 1.0f, 1};
    TorvaScript::Deliver(*top, this, 0, &hit);
  }
  if (TorvaSceneNode* node = GetNode()) {
    const Vector3 offset = hero->GetWorldPosition() - node->GetWorldPosition();
    // Throws him outwards from the axis, faster the further out he stood: an offset of 0.5 gives
    // 0.6. Set after the hit so that its handler can't override the push; his vertical speed is
    // kept.
    hero->velocity = Vector3(offset.x * kKnockOffScale, hero->velocity.y, offset.z * kKnockOffScale);
  }
}

void ClockPlatformMain::OnTimer(int32_t id) {
  if (id == kTimerBell) {
    // The chime is silent during a ride, but the next one is still posted, so the bells resume
    // afterwards.
    if (!heroRiding) PlaySound("BellChime", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
    PostTimedMessage(kTimerBell, RandomFloatInRange(kBellMin, kBellMax), false);
  } else if (id == kTimerHideClock && clockHud != nullptr) {
    clockHud->showClock = false;
  }
}

void ClockPlatformMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    // Until this has found a day-night sky, SetTimeOfDay has no sky to drive. The phase is the
    // share of the day gone, 6 hours giving 0.25.
    case 6: {
      TorvaEngine* engine = TorvaEngine::Instance();
      SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
      TorvaSky* sky = scene != nullptr ? FindSky(scene->GetRoot()) : nullptr;
      if (sky == nullptr) return;
      sky->dayNightPhase = timeOfDay / kDayHours;
      if (sky->dayNight) skyNode = sky;
      return;
    }
    case kMessageShowClock:
      if (clockHud != nullptr) clockHud->showClock = true;
      // A float argument is the number of seconds to show the clock. The earlier countdown is
      // cancelled so that it can't cut the new one short.
      if (argument.PointsTo<float>()) {
        CancelTimedMessage(kTimerHideClock);
        PostTimedMessage(kTimerHideClock, *argument.As<const float>(), false);
      }
      return;
    case kMessageHideClock:
      if (clockHud != nullptr) clockHud->showClock = false;
      return;
    case kMessageTouchedOnce:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(touchedonce);
      return;
    default:
      return;
  }
}

void ClockPlatformMain::OnCollidedBy(int32_t kind, TorvaSceneNode* mover, CollisionHit* hit) {
  if (heroRiding || hit == nullptr || kind != 1) return;
  const Taddo* hero = thesquare::Hero();
  // An upward normal means he landed on top; touching the side doesn't start a ride.
  if (hero == nullptr || mover != hero || hero->health <= 0 || !(hit->Normal().y > 0.0f)) return;
  touchedonce = 1;
  SetRiding(true);
}

void ClockPlatformMain::LoadVariables(const TextData& section) {
  const float start = GetGlobals().thesquareTimeOfDayStart;
  // Sets the time directly and not through SetTimeOfDay, so loading brings out no figure and
  // starts no bell. A missing entry takes the start time, and so does one that isn't finite.
  timeOfDay = WrapHours(static_cast<float>(section.GetFloat("timeofday", start)), WrapHours(start, 0.0f));
}

std::string ClockPlatformMain::SaveVariables() {
  char line[64];
  std::snprintf(line, sizeof line, "timeofday = %f;\n", static_cast<double>(timeOfDay));
  return line;
}

TaddoClockPlatform::TaddoClockPlatform(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) {
  EnableUpdate();
  ResetIdleCountdown();
  SetState(kStopped);
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // Lowers his minimum walking speed for the ride, a radius of 0.5 giving 0.1; Kill restores the
  // global value.
  hero->minWalkSpeed = kMinWalkRadiusShare * hero->GetRadius();
  hero->CreateShadow();
  LoadMoveAnimations();
}

void TaddoClockPlatform::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || hero->GetScript() != this) return;
  const Critter* held = thesquare::HeldCritter(platformNode_, thesquare::kClockPlatform);
  auto* platform = held != nullptr ? dynamic_cast<ClockPlatformMain*>(held->GetScript()) : nullptr;
  TorvaSceneNode* platformNode = platform != nullptr ? platform->GetNode() : nullptr;
  Vector3 tangent;
  float distance = 0.0f;
  if (platformNode != nullptr) {
    const Vector3 r = hero->GetWorldPosition() - platformNode->GetWorldPosition();
    // The unit direction along the circle he stands on, level with the ground: an offset of (2, 0,
    // 0) gives (0, 0, -1).
    distance = std::sqrt(r.x * r.x + r.z * r.z);
    // On the axis itself a step turns nothing.
    if (distance > kAxisEpsilon) tangent = Vector3(r.z / distance, 0.0f, -r.x / distance);
  }
  hero->UpdateMovement(GatorNode::GetClock().GetStep());
  const float radius = hero->GetRadius();
  // The radius is enlarged just while the action buttons look for something to use, and restored
  // before anything can return.
  hero->SetRadius(radius * kUseReachScale);
  UpdateActionButtons();
  hero->SetRadius(radius);
  // Using something may have put another script in charge of him, which must not be moved from
  // here; the same test follows the jump and hit handling.
  if (hero->GetScript() != this) return;
  if (HasActiveInput()) {
    UpdateJumpAndHits();
    if (!hero->onGround && hero->velocity.y < kDismountFallSpeed) {
      // This kills the running script, so the function must return at once.
      if (platform != nullptr) platform->SetRiding(false);
      return;
    }
  }
  if (hero->GetScript() != this) return;
  const Vector3 kept = hero->GetWorldPosition();
  if (hero->onGround && distance > kAxisEpsilon) {
    // Keeps the part of his velocity along the circle. At distance 2 a velocity of (1, 0, -3)
    // gives s = 3 and becomes (0, 0, -3), and the spin is -3: twice his angular speed, against his
    // steps. With s at 0 the platform stops at once, so its slowdown shows when he is off the
    // ground or gone.
    const float s = hero->velocity.x * tangent.x + hero->velocity.z * tangent.z;
    hero->velocity = Vector3(tangent.x * s, hero->velocity.y, tangent.z * s);
    if (platform != nullptr) platform->platformSpin = -2.0f * s / distance;
  }
  UpdateMotion();
  const Vector3 moved = hero->GetWorldPosition();
  // He keeps the height the motion gave him but returns to his old x and z, so he walks in place.
  hero->SetWorldPosition(Vector3(kept.x, moved.y, kept.z));
}

void TaddoClockPlatform::Kill() {
  SetState(kStopped);
  if (Taddo* hero = GetTaddo()) hero->minWalkSpeed = GetGlobals().taddoMinWalkSpeed;
  TorvaScript::Kill();
}

void Sky_TheSquare_DayNightSkyMain::LoadVariables(const TextData& /*section*/) { Kill(); }
