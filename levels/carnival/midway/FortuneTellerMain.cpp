/*
 * Takes coins from the hero and pays with fortunes. Activate counts the coin and starts the insert
 * clips; when the coin's clip ends, its script messages the teller. Entering the opening state
 * lights the booth, the end of the booth's clip shows the fortune and starts a short hold, and
 * OnTimer frees the hero and closes the booth again while coins are missing. The counter on screen
 * keeps no number of its own but asks the teller by message whenever it draws.
 */
#include "levels/carnival/midway/FortuneTellerMain.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/assets/BitmapFont.h"
#include "render/lights/LightNode.h"
#include "render/models/GatorNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_NODE_TYPE(FortuneCoin);
TORVA_REGISTER_SCRIPT(FortuneCoinMain);
TORVA_REGISTER_SCRIPT(FortuneTellerMain);
TORVA_REGISTER_SCRIPT(FortuneTellerDoorMain);

namespace {

constexpr const char* kTellerName = "fortuneteller";
constexpr const char* kTellerDoorName = "fortuneTellerDoor";
constexpr const char* kTellerLightSpot = "locator_fortuneTellerLight";
constexpr const char* kAfterFortuneSpot = "locator_afterFortune";
// Flag 32: the script hears when the sound ends.
constexpr uint32_t kTellerSoundFlags = 32;
constexpr uint32_t kCounterColour = 0xFFFFFFFFu;

Taddo* TellerHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

// Returns the script now on top of the named critter, or null for an empty name, an unknown
// critter or one without a script. Callers look it up at each use and keep no pointer.
TorvaScript* TellerTopScript(const std::string& name) {
  if (name.empty()) return nullptr;
  Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

void TellerPlayClip(TorvaSceneNode* node, const char* clip, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(FindHeroClip(clip), loop, false);
}

// Takes charge of the node: without a scene root it is destroyed, so after false the caller must
// not touch it. Both callers store their link only after true.
bool AddToScene(TorvaSceneNode* node) {
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene == nullptr || scene->GetRoot() == nullptr) {
    node->Destroy();
    return false;
  }
  scene->AddNode(node, 0);
  return true;
}

LightDefinition BoothLight() {
  LightDefinition light;
  light.type = LightDefinition::kTypePoint;
  light.decay = 1.0f;
  light.colour = Vector3(100.0f, 89.3f, 0.0f);
  light.range = 1.75f;
  light.lightObjects = true;
  light.lightWorld = false;
  return light;
}

}  // namespace

FortuneCoinMain::FortuneCoinMain(TorvaSceneNode* node) : CarriedObjectMain(node) { keepUpdating = true; }

// Other clips of the coin go to the base class. For the insert clip the teller is told first, then
// the coin leaves the hero's hand, and Kill comes last because the steps before it still use this
// script.
void FortuneCoinMain::OnAnimationFinished() {
  if (!inserting) {
    CarriedObjectMain::OnAnimationFinished();
    return;
  }
  inserting = false;
  if (TorvaScript* teller = TellerTopScript(kTellerName)) TorvaScript::Deliver(*teller, this, kMessageCoinIn, 0);
  // Only this coin is dropped; anything else he may hold stays with him.
  if (Taddo* hero = TellerHero(); hero != nullptr && hero->carriedObject.Get() == GetNode()) {
    hero->DropCarriedObject(false);
  }
  CarriedObjectMain::OnAnimationFinished();
  Kill();
}

FortuneTellerMain::FortuneTellerMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("fortuneteller_activated");
}

FortuneTellerMain::~FortuneTellerMain() = default;

// A count of 2 gives 3. A count of 7 gives -2, raised to 0, and a count of -1 gives 6, lowered to
// 5.
int32_t FortuneTellerMain::MissingCoins(int32_t count) { return std::clamp(kCoinsNeeded - count, 0, kCoinsNeeded); }

std::string FortuneTellerMain::FortuneKey(int32_t count) {
  return FormatString("fortune%d", std::clamp(count, 0, kCoinsNeeded));
}

void FortuneTellerMain::ShowFortune() const {
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return;
  hud->ClearOnScreenText(false);
  hud->AddOnScreenText(GetLocalizedStrings().GetString(FortuneKey(coinCount), false), 0);
}

LightNode* FortuneTellerMain::Light() const { return dynamic_cast<LightNode*>(lightNode.Get()); }

void FortuneTellerMain::SetLightOn(bool on) {
  LightNode* light = Light();
  if (light == nullptr) return;
  if (on) {
    light->Enable();
  } else {
    light->Disable();
  }
}

// With a coin in hand this starts the insertion; otherwise it just repeats the fortune for the
// present count. The type name is lowered before the comparison because kCoinType is in lower
// case.
void FortuneTellerMain::Activate() {
  Taddo* hero = TellerHero();
  TorvaSceneNode* booth = GetNode();
  if (hero == nullptr || booth == nullptr) return;
  CarriedObject* coin = hero->carriedObject.Get();
  if (coin != nullptr && ToLower(coin->GetTypeName()) == kCoinType) {
    // Counted at once, before the clip plays, so the camera choice and the check at the end
    // already include this coin.
    ++coinCount;
    // A plain script covers the hero's own scripts during the insertion; OnTimer pops back to his
    // base script.
    hero->AttachScript(new TorvaScript(hero));
    hero->ClearAnimation();
    hero->SetWorldPosition(booth->GetWorldPosition());
    hero->SetRotation(booth->GetWorldRotation());
    TellerPlayClip(hero, "taddo_insertcoin", false);
    hero->coinInserted = true;
    hero->SetShadow(false, 0.0f);
    TellerPlayClip(coin, "fortuneCoin_insert", false);
    // The coin faces the opposite way to the booth: the booth's rotation with a half turn about
    // the vertical axis.
    Quaternion turn = booth->GetWorldRotation();
    turn.Multiply(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float>));
    coin->SetRotation(turn);
    // Without this flag the coin's script would treat the end of the insert clip like that of any
    // other clip and never message the teller.
    if (auto* coinScript = dynamic_cast<FortuneCoinMain*>(coin->GetScript())) coinScript->inserting = true;
    SwitchToCamera(coinCount < kCoinsNeeded ? "camera_fortuneTeller" : "camera_fortuneHatch", 0.0f, false, 0.0f);
  } else {
    ShowFortune();
  }
  // Reached with or without a coin, so once five are in, each further activation sends the open
  // message to the linked critter again.
  if (coinCount >= kCoinsNeeded) {
    if (TorvaScript* linked = TellerTopScript(linkedName)) TorvaScript::Deliver(*linked, this, kMessageOpen, 0);
  }
}

// Light and sound belong to the opening state only; a change to any other state passes straight to
// the base.
void FortuneTellerMain::SetState(int32_t newState) {
  if (newState == kStateOpening) {
    SetLightOn(true);
    PlaySound("cjm_fortunetelleractive", kTellerSoundFlags, GetNode(), false, 0.0f, 0.0f);
  }
  BasicDoorMain::SetState(newState);
}

void FortuneTellerMain::OnAnimationFinished() {
  // Tested before the base handler, which may change the state. At five coins the door opens, the
  // counter goes and the hold is 2.0 instead of 0.1.
  if (state == kStateOpening) {
    float delay = kShortHold;
    if (coinCount >= kCoinsNeeded) {
      if (TorvaScript* door = TellerTopScript(kTellerDoorName)) TorvaScript::Deliver(*door, this, kMessageOpen, 0);
      if (TorvaSceneNode* hud = hudNode.Get()) hud->Destroy();
      hudNode.Clear();
      delay = kHatchHold;
    }
    PostTimedMessage(kReleaseTimer, delay, false);
    ShowFortune();
  }
  BasicDoorMain::OnAnimationFinished();
}

// Ends the hold and releases the hero whom Activate had placed at the booth. Without the locator
// he is left where he stands.
void FortuneTellerMain::OnTimer(int32_t /*id*/) {
  SetLightOn(false);
  BasicDoorMain::OnAnimationFinished();
  RestorePlayerCamera(0.0f);
  if (Taddo* hero = TellerHero()) {
    hero->PopScriptsToBase();
    TellerPlayClip(hero, "taddo_idle01", false);
    hero->coinInserted = false;
    LocatorManager* locators = GetLocatorManager();
    if (const Locator* spot = locators != nullptr ? locators->FindLocator(kAfterFortuneSpot) : nullptr) {
      hero->SetWorldPosition(spot->location);
    }
  }
  CameraManager* cameras = GetCameraManager();
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    heroCamera->ResetBehindTaddo(true);
  }
  // With 4 coins the test is 4 <= 4 and the booth closes, ready for the next one; with 5 it stays
  // open.
  if (coinCount <= kCoinsNeeded - 1) TorvaScript::Deliver(*this, this, kMessageSetClosed, 0);
}

// The cases break rather than return, so the base door also receives each message, the handled
// ones included.
void FortuneTellerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded: {
      // A second zone message finds the link set and makes no second light.
      if (lightNode.Get() != nullptr) break;
      auto* light = new LightNode(BoothLight());
      LocatorManager* locators = GetLocatorManager();
      if (const Locator* spot = locators != nullptr ? locators->FindLocator(kTellerLightSpot) : nullptr) {
        light->SetWorldPosition(spot->location);
      }
      if (AddToScene(light)) {
        lightNode = light;
        light->Disable();
      }
      break;
    }
    case kMessageLink:
      // The name is kept, not a pointer, and is looked up again when the message is sent.
      if (sender != nullptr && sender->GetNode() != nullptr) linkedName = sender->GetNode()->GetName();
      break;
    case kMessageHeroArrived:
      // At most one counter exists at a time, and none is made once five coins are in.
      if (coinCount < kCoinsNeeded && hudNode.Get() == nullptr) {
        auto* hud = new FortuneCoinHud();
        if (AddToScene(hud)) hudNode = hud;
      }
      break;
    case kMessageMissingCoins:
      // The answer is written into the caller's variable, and only if the argument really points
      // to an int32_t.
      if (argument.PointsTo<int32_t>()) argument.WriteInt(MissingCoins(coinCount));
      break;
    default:
      break;
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

void FortuneTellerMain::LoadVariables(const TextData& section) {
  BasicDoorMain::LoadVariables(section);
  // The key must match the one SaveVariables writes; a save without it starts at 0.
  coinCount = section.GetInt("CoinCount", 0);
}

std::string FortuneTellerMain::SaveVariables() {
  return BasicDoorMain::SaveVariables() + FormatString("\t\tCoinCount = %i;\n", coinCount);
}

FortuneTellerDoorMain::FortuneTellerDoorMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("fortuneTellerDoor_open");
}

FortuneCoinHud::FortuneCoinHud() {
  SetName("fortunecoinhud");
  font = FontManager::Get().GetFont("counters");
  icon.SetTextureByName("fortuneCoinIcon");
}

FortuneCoinHud::~FortuneCoinHud() = default;

void FortuneCoinHud::LateUpdate() {
  UINode::LateUpdate();
  icon.x = kIconX;
  icon.y = kIconY;
}

// The teller writes its answer into the local during Deliver. If its top script does not answer,
// the result stays 0, unlike the -1 for no teller.
int32_t FortuneCoinHud::AskMissingCoins() {
  TorvaScript* teller = TellerTopScript(kTellerName);
  if (teller == nullptr) return -1;
  int32_t missing = 0;
  TorvaScript::Deliver(*teller, nullptr, FortuneTellerMain::kMessageMissingCoins, &missing);
  return missing;
}

void FortuneCoinHud::Render(const Matrix4& /*world*/) {
  const HUDUI* hud = HUDUI::Get();
  if (hud != nullptr && hud->fadeActive) return;
  const int32_t missing = AskMissingCoins();
  if (missing < 0) return;
  icon.Draw();
  if (font == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof text, "%i", missing);
  font->SetScale(kTextScale, kTextScale);
  font->DrawTextNarrow(kTextX, kTextY, kCounterColour, text, 0, 0.0f);
  // The font comes from FontManager by name, so the scale is put back for whoever draws with it
  // next.
  font->SetScale(1.0f, 1.0f);
}
