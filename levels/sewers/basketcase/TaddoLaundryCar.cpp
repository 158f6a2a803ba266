/*
 * Carries the hero through a basket ride, from boarding to the decision after a lost one. SetState
 * drives it: riding seats him and sets up the camera, falling plays a clip whose end leads to the
 * out state, and that state either raises the try-again menu or requests the final respawn. The
 * menu is a separate scene node that sends its answer back as a message, which HandleMessage turns
 * into TryAgain or GiveUp. The basket is reached through a link that Board fills, and the ride's
 * shared halted flag is raised when he falls or is asked.
 */
#include "levels/sewers/basketcase/TaddoLaundryCar.h"

#include <algorithm>

#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/RidePausePage.h"
#include "levels/common/TryAgainPrompt.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/UINode.h"

TORVA_REGISTER_SCRIPT(TaddoLaundryCar);

namespace {

constexpr int32_t kLaundryCarHealthDamaged = 22;

}  // namespace

// Takes the hero's whammy readiness away for the ride and keeps the old value, which Kill puts
// back. The halted flag lives outside this object, so a true value left by an earlier ride has to
// be cleared here.
TaddoLaundryCar::TaddoLaundryCar(TorvaSceneNode* node)
    : CritterMain(node), idleClip(FindHeroClip("taddo_idle01")), fallClip(FindHeroClip("taddo_laundryCarFall")) {
  basketcase::GetRideShared().halted = false;
  if (Taddo* hero = GetHero()) {
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
  state = kStateWaiting;
}

TaddoLaundryCar::~TaddoLaundryCar() = default;

Taddo* TaddoLaundryCar::GetHero() const { return dynamic_cast<Taddo*>(GetNode()); }

// Board fills the link, so a message sent before boarding, or after the basket has gone, is
// quietly dropped.
void TaddoLaundryCar::TellBasket(int32_t number, MessageArgument argument) {
  TorvaSceneNode* node = basket.Get();
  if (TorvaScript* script = node != nullptr ? node->GetScript() : nullptr) Deliver(*script, this, number, argument);
}

void TaddoLaundryCar::SetState(int32_t newState) {
  state = newState;
  Taddo* hero = GetHero();
  switch (newState) {
    case kStateRiding:
      Board();
      EnableUpdate();
      break;
    case kStateFalling:
      basketcase::GetRideShared().halted = true;
      if (hero != nullptr && fallClip.Get() != nullptr) {
        hero->SetAnimationSpeed(1.0f);
        hero->SetAnimation(fallClip, false, false);
      } else {
        // Nothing to watch: out at once.
        SetState(kStateOut);
      }
      break;
    case kStateOut:
      // With 2 lives or more one can still be spent on another go, so the question comes up at
      // once, within this same call; with 1 there is nothing to offer.
      if (hero != nullptr && hero->fields.lives > 1) {
        SetState(kStateAsking);
      } else if (hero != nullptr) {
        // The last life: the game update's respawn meets it and ends the game.
        hero->RequestRespawn(true, false);
        hero->fields.respawnAllowed = true;
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      break;
    case kStateLeaving:
      TellBasket(basketcase::kBasketRiderLeft);
      Kill();
      break;
    case kStateAsking: {
      basketcase::GetRideShared().halted = true;
      // The scene takes the menu over once it is added; without a scene manager it is still ours
      // and has to be deleted here.
      auto* menu = new BasketCaseTryAgainMenu(this);
      if (SceneManager* scene = SceneServices::GetSceneManager()) {
        scene->AddNode(menu, 0);
      } else {
        delete menu;
      }
      break;
    }
    default:
      break;
  }
}

void TaddoLaundryCar::Board() {
  Taddo* hero = GetHero();
  if (TaddoCam* camera = FindHeroCamera()) {
    camera->recentreAllowed = false;
    camera->verticalStiffness = kVerticalStiffness;
    camera->verticalMaxSpeed = kVerticalMaxSpeed;
    camera->horizontalStiffness = kHorizontalStiffness;
    camera->horizontalMaxSpeed = kHorizontalMaxSpeed;
    camera->turnStiffness = kTurnStiffness;
    camera->turnMaxSpeed = kTurnMaxSpeed;
    camera->orbitRadius = GetGlobals().basketcaseCameraDist;
  }
  // Looked up by name at each boarding, so a new try links to whichever basket is there now.
  // Without one the hero still gets his idle clip, but stays where he stands.
  Critter* basketNode = level_common::FindCritter(basketcase::kBasketName);
  basket = basketNode;
  if (hero != nullptr) {
    if (basketNode != nullptr) {
      hero->SetWorldPosition(basketNode->GetWorldPosition());
      hero->SetRotation(basketNode->GetWorldRotation());
    }
    hero->SetAnimation(idleClip, true, false);
  }
  TellBasket(basketcase::kBasketBoard, static_cast<TorvaSceneNode*>(hero));
  // Adds to what is left instead of replacing it: the first boarding makes 2 + 3 = 5 camera
  // frames, a later one with none left makes 3.
  cameraFrames += 3;
  rideEnded = false;
}

// Spends one camera frame per call. With 5 to go, the first four calls snap the camera behind the
// hero and also fix its direction; the last one, where before is 1, only fixes the direction.
// After that the camera is left alone until Board or a next-line message gives more frames.
void TaddoLaundryCar::Update() {
  if (state != kStateRiding) {
    DisableUpdate();
    return;
  }
  if (cameraFrames == 0) return;
  // Counted down before the null checks, so a frame without a camera or hero is used up as well.
  const int32_t before = cameraFrames--;
  TaddoCam* camera = FindHeroCamera();
  Taddo* hero = GetHero();
  if (camera == nullptr || hero == nullptr) return;
  if (before != 1) {
    camera->fixedTargetActive = false;
    // Behind him, facing down the chute.
    camera->ResetBehindTaddo(true);
  }
  camera->fixedDirectionActive = false;
  const Vector3 forward = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  camera->FixViewDirection(forward * -1.0f, GetGlobals().basketcaseCameraSpeed);
}

// Works out the damage first, then ignores the blow if he is already down or still invincible. A
// blow he survives ends in a quip or a cry; one that empties his health ends the ride.
void TaddoLaundryCar::TakeHit(const HitInfo& hit) {
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  const CritterManager* critters = GetCritterManager();
  int32_t damage = critters != nullptr ? critters->GetDamageRecord(hit.source, hit.attackKind).damage : -1;
  // No record takes all his health; taken as it stands, -1 would heal him.
  if (damage < 0) damage = std::max(0, hero->health);
  if (hero->health < 1 || hero->invincibilityTime > 0.0f) return;
  // With health 10 and a blow of 3 he keeps 7, and the upper bound holds the result to his
  // maximum. The immortal setting spares only the health: the counter message and the cry still
  // follow.
  if (GetGlobals().taddoImmortal == 0) hero->health = std::min(hero->health - damage, hero->maxHealth);
  SendHudWidgetMessage("health", kLaundryCarHealthDamaged, damage);
  if (hero->health > 0) {
    if (!hero->MaybeSayQuip(Taddo::kQuipDamage)) {
      // Picks one of tdamage01 to tdamage03: a random 1300 gives 1300 / 256 = 5, then 5 % 3 = 2,
      // plus 1 is tdamage03.
      PlaySound(FormatString("tdamage%02d", static_cast<int>((NextRandom() / 256u) % 3u) + 1), 0x120, hero, true,
                0.0f, 0.0f);
    }
    hero->invincibilityTime = 0.0f;
    return;
  }
  // The basket is stopped before the fall begins, as SetState may run on through the out state to
  // the question within this call when there is no fall clip.
  TellBasket(basketcase::kBasketStop);
  SetState(kStateFalling);
}

// Starts the ride over. A life is spent only if the ride was lost; after a ride-over message
// rideEnded is set and the respawn is skipped.
void TaddoLaundryCar::TryAgain() {
  basketcase::GetRideShared().halted = false;
  if (!rideEnded) {
    if (Taddo* hero = GetHero()) {
      // The respawn spends a life; it must be let through, or he rides on with none.
      hero->RequestRespawn(true, false);
      hero->fields.respawnAllowed = true;
    }
  }
  // The basket is reset before the riding state boards it, because Board copies the basket's
  // position and rotation to the hero.
  TellBasket(basketcase::kBasketReset);
  SetState(kStateRiding);
}

// Leaves for the sewers level. A lost ride costs one life here and refills his health, since no
// respawn is requested on this path; a ride that is over costs nothing. The entry locator is set
// before the level change is requested.
void TaddoLaundryCar::GiveUp() {
  Taddo* hero = GetHero();
  if (hero != nullptr && !rideEnded) {
    givingUp = true;
    hero->ResetOnDeath();
    givingUp = false;
    hero->fields.lives = std::min(hero->fields.lives - 1, Taddo::kMaxLives);
    hero->health = hero->maxHealth;
  }
  if (hero != nullptr) hero->SetNextEntryLocator("loadFromBasketCase", false);
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange(basketcase::kSewersLevel, "stealthRoom", true, ScriptManager::GetGameTime(), false);
  }
}

void TaddoLaundryCar::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case basketcase::kRideHit:
      if (argument.PointsTo<HitInfo>()) TakeHit(*argument.As<HitInfo>());
      return;
    case 15:
      SetState(kStateRiding);
      return;
    case basketcase::kRideAsk:
      SetState(kStateAsking);
      return;
    case basketcase::kRideLeave:
      SetState(kStateLeaving);
      return;
    case basketcase::kRideOver:
      rideEnded = true;
      SetState(kStateAsking);
      return;
    case basketcase::kRideTryAgain:
      if (!givingUp) TryAgain();
      return;
    case basketcase::kRideGiveUp:
      GiveUp();
      return;
    case basketcase::kRideCrashed:
      SetState(kStateFalling);
      return;
    case basketcase::kRideLaneSwitched:
      PlaySound("rbc_lineswitch", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
      return;
    // One frame turns the view to the new line without the snap behind the hero that higher counts
    // bring. The assignment also cuts short a longer count still running.
    case basketcase::kRideNextLine:
      cameraFrames = 1;
      return;
    case basketcase::kRideLaundry:
      return;
    case basketcase::kRideRestart:
      TellBasket(basketcase::kBasketReset);
      SetState(kStateRiding);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void TaddoLaundryCar::OnAnimationFinished() {
  // The looping idle clip or any other clip ending in another state must not push him out of the
  // ride.
  if (state == kStateFalling) SetState(kStateOut);
}

void TaddoLaundryCar::Kill() {
  // The guard keeps a second call from writing the saved whammy readiness over whatever the hero
  // has been given since.
  if (!IsAlive()) return;
  if (Taddo* hero = GetHero()) hero->SetWhammyReady(savedWhammyReady);
  TorvaScript::Kill();
}

// --- BasketCaseTryAgainMenu ---

BasketCaseTryAgainMenu::BasketCaseTryAgainMenu(TorvaScript* rideScript)
    : TorvaSceneNode(kKindInterface), ride(rideScript) {
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

BasketCaseTryAgainMenu::~BasketCaseTryAgainMenu() = default;

void BasketCaseTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  const UiLayout screen = GetUiLayout();
  font->SetScale(1.0f, 1.0f);
  font->DrawText(screen.width * 0.5f, screen.height * 0.5f, kOpaqueWhite,
                 GetLocalizedStrings().GetString("bctryagain", true), BitmapFont::kAlignCentre, 0.0f);
}

// Waits for an answer, passes it to the ride script as a message and then removes itself. The
// alive check keeps a menu that is already destroyed from answering twice.
void BasketCaseTryAgainMenu::LateUpdate() {
  if (!IsAlive()) return;
  // Nothing while the window is inactive or the game paused: the menu waits.
  const level_common::PromptAnswer read = level_common::ReadPromptAnswer();
  if (read == level_common::PromptAnswer::kNone) return;
  const int32_t answer = read == level_common::PromptAnswer::kAccept ? basketcase::kRideTryAgain
                                                                      : basketcase::kRideGiveUp;
  if (TorvaScript* script = ride.Get()) TorvaScript::Deliver(*script, nullptr, answer, 0);
  Destroy();
}
