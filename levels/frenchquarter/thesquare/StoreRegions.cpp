/*
 * Runs a trade from the moment the hero walks into a store until he is put back outside. OnEnter
 * hides him, takes his control, compares the carried node's name with the store's item and posts
 * one of two timers. OnTimer then either calls the store's FinishTrade or throws him out. Both
 * ways push a state script on him, and that script plays the walk out and returns control and
 * camera. What differs between stores lies in the StoreSettings constants and the virtual
 * overrides.
 */
#include "levels/frenchquarter/thesquare/StoreRegions.h"

#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "levels/frenchquarter/thesquare/TaddoStoreStates.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MovieTheaterRegionMain);
TORVA_REGISTER_SCRIPT(BurlesqueClubRegionMain);
TORVA_REGISTER_SCRIPT(CostumeBallRegionMain);
TORVA_REGISTER_SCRIPT(PawnShopRegionMain);
TORVA_REGISTER_SCRIPT(JazzClubRegionMain);

namespace {

// The regions keep a reference to these settings, not a copy, so they must outlive every region;
// at namespace scope they do. For example, the theater takes a node named "money", sends the level
// message 24 and finishes the trade when a 4.028 timer runs out.
constexpr StoreSettings kMovieTheater{"cutaway_movieTheater", "locator_movieTheater", "dialoguemovie", "money", true,
                                      4.028f, "qsq_movie", 24, "qsq_vboot01"};
constexpr StoreSettings kBurlesqueClub{"cutaway_burlesqueClub", "locator_burlesqueClub", "dialogueburlesque", "money",
                                       true, 7.755f, "qsq_burlesq", 25, "qsq_vboot02"};
constexpr StoreSettings kCostumeBall{"cutaway_costumeBall", "locator_costumeBall", "dialoguecostume", "masquerademask",
                                     false, 5.09f, "qsq_costume", 28, "qsq_vboot01"};
constexpr StoreSettings kPawnShop{"cutaway_pawnShop", "locator_pawnShop", "dialoguepawn", "money", false, 1.017f,
                                  "qsq_pawn", 26, "qsq_vboot02"};
constexpr StoreSettings kJazzClub{"cutaway_jazzClub", "locator_jazzClub", "dialoguejazz", "horn", false, 10.0f,
                                  nullptr, 27, "qsq_vboot01"};

// The message goes to whichever script GetScript() returns at that moment, so it matters whether a
// call stands before or after PushStateScript.
void SendHero(Taddo& hero, TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (TorvaScript* top = hero.GetScript()) TorvaScript::Deliver(*top, sender, number, argument);
}

// Hands him the reward: he takes it up as a pick-up.
void GiveReward(Taddo& hero, TorvaScript* sender, Critter* reward) {
  if (reward == nullptr) return;
  thesquare::SetHidden(reward, false);
  SendHero(hero, sender, TaddoMain::kMessagePickUp, reward);
}

void StartSecondClip(Taddo& hero, const char* name) {
  // Without the clip nothing starts, and the rest of the trade goes on.
  if (const AssetHandle<AnimationClip> clip = thesquare::Clip(name)) hero.SetSecondAnimation(clip, false, false);
}

}  // namespace

StoreRegionMain::StoreRegionMain(TorvaSceneNode* node, const StoreSettings& settings)
    : TorvaScript(node), settings_(settings) {}

void StoreRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = thesquare::Hero();
  if (node == nullptr) return;
  // A missing hero also ends up here, since a non-null node differs from null; below this block
  // hero is therefore not null.
  if (node != hero) {
    // Only a critter has a home to go back to.
    if (auto* critter = dynamic_cast<Critter*>(node)) critter->ResetToHome();
    return;
  }
  thesquare::SetHidden(hero, true);
  hero->ClearAnimation();
  // Control stays off until the pushed state script ends and enables it again, apart from the jazz
  // club's throw-out, which enables it earlier.
  hero->controlEnabled = false;
  SwitchToCamera(settings_.camera, 0.0f, false, 0.0f);
  CarriedObject* carried = hero->carriedObject.Get();
  // Empty hands and the wrong item are treated alike. Carrying "horn" into the costume ball, which
  // takes "masquerademask", leads to the throw-out after 0.1.
  if (carried == nullptr || carried->GetName() != settings_.item) {
    if (carried != nullptr && settings_.hidesOthers) thesquare::SetHidden(carried, true);
    PostTimedMessage(kTimerThrowOut, kThrowOutDelay, false);
  } else {
    // The jazz club leaves the horn in his hands, because its FinishTrade looks for it in
    // carriedObject. The other stores have him drop the item first; the local pointer is still
    // used to hide it.
    if (!IsJazzClub()) SendHero(*hero, this, TaddoMain::kMessageDrop, 1);
    thesquare::SetHidden(carried, true);
    PostTimedMessage(kTimerTrade, settings_.tradePause, false);
    if (IsJazzClub()) {
      SetBeretVisible(thesquare::FindCritter(thesquare::kBeret), false);
      if (MusicManager* music = MusicManager::Get()) music->PushSong("JazzClubJam", false, nullptr);
    } else {
      PlaySound(settings_.tradeSound, SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
    }
    // The level script hears of the trade here, at its start, before the reward is handed over.
    if (TorvaScript* level = CurrentLevelScript()) TorvaScript::Deliver(*level, this, settings_.levelMessage, 0);
  }
  // He was taken out of sight without walking away, so the dialogue region in front is told
  // directly that he left; a StoreDialogueRegionMain hides the clock on this call.
  if (TorvaSceneNode* dialogue = FindNodeInNameMap(settings_.dialogue)) {
    if (TorvaScript* region = dialogue->GetScript()) region->OnExit(hero);
  }
}

void StoreRegionMain::OnTimer(int32_t id) {
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr) return;
  if (id == kTimerTrade) {
    FinishTrade(*hero);
    return;
  }
  if (id != kTimerThrowOut) return;
  // He is moved before he is shown, so he does not appear at the spot where he walked in.
  thesquare::PlaceHeroAt(settings_.locator);
  thesquare::SetHidden(hero, false);
  if (IsJazzClub()) hero->EnableControl();
  hero->PushStateScript("TaddoKickedOut");
  // Must follow the push: the costume ball's message is meant for the TaddoKickedOut script that
  // has just been put on him.
  OnThrownOut(*hero);
  PlaySound(settings_.thrownOutSound, 0, GetNode(), true, 0.0f, 0.0f);
  // Undoes the hiding OnEnter did for the same setting.
  if (settings_.hidesOthers) {
    if (CarriedObject* carried = hero->carriedObject.Get()) thesquare::SetHidden(carried, false);
  }
}

MovieTheaterRegionMain::MovieTheaterRegionMain(TorvaSceneNode* node) : StoreRegionMain(node, kMovieTheater) {}

void MovieTheaterRegionMain::FinishTrade(Taddo& hero) {
  // The reward comes before the push, so the pick-up message reaches his former script and not
  // TaddoLeaveTheater, which has no handler for it. That state later reads the popcorn from
  // carriedObject.
  GiveReward(hero, this, thesquare::FindCritter("popcorn"));
  thesquare::SetHidden(&hero, false);
  hero.PushStateScript("TaddoLeaveTheater");
  thesquare::PlaceHeroAt(settings_.locator);
}

BurlesqueClubRegionMain::BurlesqueClubRegionMain(TorvaSceneNode* node) : StoreRegionMain(node, kBurlesqueClub) {}

void BurlesqueClubRegionMain::FinishTrade(Taddo& hero) {
  thesquare::SetHidden(&hero, false);
  hero.PushStateScript("TaddoLeaveBurlesque");
  SwitchToCamera(settings_.camera, 0.0f, false, 0.0f);
  thesquare::PlaceHeroAt(settings_.locator);
  // Nothing is put into his hands here; the mask is only made visible where it is.
  thesquare::SetHidden(thesquare::FindCritter("masquerademask"), false);
}

CostumeBallRegionMain::CostumeBallRegionMain(TorvaSceneNode* node) : StoreRegionMain(node, kCostumeBall) {}

void CostumeBallRegionMain::FinishTrade(Taddo& hero) {
  GiveReward(hero, this, thesquare::FindCritter("Money"));
  thesquare::SetHidden(&hero, false);
  hero.PushStateScript("TaddoLeaveStore1");
  // The spoken clip is a second animation beside the walking clip that the TaddoLeaveStore1
  // constructor has just set.
  StartSecondClip(hero, "taddo_dialog_costumeBall");
  thesquare::PlaceHeroAt(settings_.locator);
}

void CostumeBallRegionMain::OnThrownOut(Taddo& hero) {
  // Lets TaddoKickedOut choose the costume ball's own line; it has to arrive before that state's
  // walking clip ends, when the line is picked.
  SendHero(hero, this, TaddoKickedOut::kMessageCostumeBall, 0);
}

PawnShopRegionMain::PawnShopRegionMain(TorvaSceneNode* node) : StoreRegionMain(node, kPawnShop) {}

void PawnShopRegionMain::FinishTrade(Taddo& hero) {
  Critter* horn = thesquare::FindCritter("Horn");
  // The effect takes the horn's zone and position before GiveReward, since picking the horn up
  // would move it. The effect removes itself when it is done.
  if (horn != nullptr) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      if (FireFlyNode* effect = particles->SpawnEffectInZone("", "hornAway", horn->GetZoneId(), true)) {
        effect->SetWorldPosition(horn->GetWorldPosition());
        effect->SetRemoveWhenDone(true);
      }
    }
  }
  GiveReward(hero, this, horn);
  thesquare::SetHidden(&hero, false);
  hero.PushStateScript("TaddoLeaveStore1");
  StartSecondClip(hero, "taddo_dialog_pawnShop");
  thesquare::PlaceHeroAt(settings_.locator);
}

JazzClubRegionMain::JazzClubRegionMain(TorvaSceneNode* node) : StoreRegionMain(node, kJazzClub) {}

void JazzClubRegionMain::FinishTrade(Taddo& hero) {
  PutBeretOnHero();
  // Only a horn in his hands becomes the jazz musician's.
  if (auto* horn = dynamic_cast<Horn*>(hero.carriedObject.Get())) {
    // OnEnter hid the horn while leaving it in his hands, so it is shown again here.
    thesquare::SetHidden(horn, false);
    horn->isjazzcat = true;
  }
  thesquare::SetHidden(&hero, false);
  hero.PushStateScript("TaddoLeaveStore1");
  StartSecondClip(hero, "taddo_dialog_jazzClub");
  thesquare::PlaceHeroAt(settings_.locator);
  // Ends the hiding that OnEnter began for the length of the trade.
  SetBeretVisible(thesquare::FindCritter(thesquare::kBeret), true);
  // Sent last, when the horn's flag, the beret and the hero's place are already set.
  thesquare::SendTo(thesquare::kJazzGuy, this, 21);
}
