/*
 * Forwards the engine's requests about the hero to the Taddo that the critter manager holds at
 * that moment. One object at file scope hands itself to CoreServices as it is constructed. It
 * keeps no pointer to him: calls look him up again through FindHeroTaddo, so a hero replaced by a
 * level load needs no notice here. Orders given while there is no hero are dropped, and questions
 * get a neutral answer. Hits and the making of his camera carry logic of their own, because the
 * order of their steps matters.
 */
#include "player/TaddoHero.h"

#include "objects/CameraManager.h"
#include "player/CameraHelperRegionMain.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoFlat.h"
#include "player/TaddoMain.h"
#include "player/TaddoSwing.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaScript.h"
#include "scene/WaveAsset.h"

namespace {

// The hero's scripts whose message 0 is a hit; to others (a walk-out's clip name) it
// means something else.
bool TakesHits(const TorvaScript& script) {
  // The casts also accept classes derived from these three. Adding a script here means that its
  // message 0 will be sent a HitInfo.
  return dynamic_cast<const TaddoMain*>(&script) != nullptr || dynamic_cast<const TaddoSwing*>(&script) != nullptr ||
         dynamic_cast<const TaddoFlat*>(&script) != nullptr;
}

class TaddoHero final : public HeroInterface {
 public:
  TaddoHero() { CoreServices::SetHero(this); }
  ~TaddoHero() override {
    // Another service may have been put in this one's place by now; clearing without the test
    // would uninstall that one.
    if (&CoreServices::GetHero() == this) CoreServices::SetHero(nullptr);
  }

  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override {
    // Nothing is kept for later: a line asked for while no hero exists is lost.
    if (Taddo* hero = FindHeroTaddo()) hero->QueueVoiceLine(cue, hintKey);
  }
  bool CanBeDamaged() const override {
    const Taddo* hero = FindHeroTaddo();
    return hero != nullptr && hero->CanBeDamaged();
  }
  std::string GetVehicleName() const override {
    const Taddo* hero = FindHeroTaddo();
    return hero != nullptr ? hero->fields.vehicle : std::string();
  }
  void SendMessageToTopScript(int32_t number, MessageArgument argument) override {
    const Taddo* hero = FindHeroTaddo();
    // The number is passed on without asking what it means to the script on top. A hit must go
    // through ReceiveHit, which does ask.
    if (TorvaScript* top = hero != nullptr ? hero->GetTopScript() : nullptr) top->HandleMessage(nullptr, number, argument);
  }
  TorvaSceneNode* GetHeroNode() const override { return FindHeroTaddo(); }

  void TakeControlForCamera() override {
    if (Taddo* hero = FindHeroTaddo()) hero->TakeControlForCamera();
  }
  void RestoreControlAfterCamera() override {
    if (Taddo* hero = FindHeroTaddo()) hero->RestoreControlAfterCamera();
  }
  void SetControlEnabled(bool enabled) override {
    // Sets the flag alone, whereas the landing scripts give control back through EnableControl.
    // While the flag is off, TaddoMain holds him in its idle state.
    if (Taddo* hero = FindHeroTaddo()) hero->controlEnabled = enabled;
  }
  void SetFrozen(bool frozen) override {
    // TaddoMain reads this flag to refuse jumps, floating and the ambient idles.
    if (Taddo* hero = FindHeroTaddo()) hero->frozen = frozen;
  }
  void SetAnimationSpeed(float speed) override {
    if (Taddo* hero = FindHeroTaddo()) hero->SetAnimationSpeed(speed);
  }
  void SetPendingCutscene(const std::string& className) override {
    if (Taddo* hero = FindHeroTaddo()) hero->pendingCutscene = className;
  }
  void SetWalkInName(const std::string& clipName) override {
    // TaddoMain uses the name once, when it hears that he has arrived, and then clears it, so it
    // has to be set before that message.
    if (Taddo* hero = FindHeroTaddo()) hero->walkInName = clipName;
  }

  // His own record while he stands; the service's between loads.
  HeroFields& GetFields() override {
    Taddo* hero = FindHeroTaddo();
    // The reference leads into the hero himself while he exists. Fetch it again after a load,
    // since it belongs to the hero of the old level.
    return hero != nullptr ? hero->fields : HeroInterface::GetFields();
  }
  void SetHealth(int32_t health, int32_t maxHealth) override {
    if (Taddo* hero = FindHeroTaddo()) {
      // Both values are stored as given, with no clamping, and a health of zero does not start a
      // death here.
      hero->health = health;
      hero->maxHealth = maxHealth;
    }
  }
  void Respawn(bool full) override {
    if (Taddo* hero = FindHeroTaddo()) hero->Respawn(full);
  }
  void SaveProperties(std::string& text) const override {
    // Appends to the text, so what the caller has gathered already stays in front.
    if (Taddo* hero = FindHeroTaddo()) text += hero->SaveProperties();
  }
  // The node read his saved block as it was spawned from it.
  void LoadProperties(const TextData& /*section*/) override {}
  void AddPower(const std::string& name, int32_t flag) override {
    if (Taddo* hero = FindHeroTaddo()) hero->AddPower(name, flag != 0);
  }
  void SetBeadBarCount(int32_t bars) override {
    if (Taddo* hero = FindHeroTaddo()) hero->SetBeadBarCount(bars);
  }
  void LoadQuipLists(const std::string& levelPath) override {
    if (Taddo* hero = FindHeroTaddo()) hero->LoadQuipLists(levelPath);
  }
  void LoadIdleLists(const std::string& levelPath) override {
    if (Taddo* hero = FindHeroTaddo()) hero->LoadIdleLists(levelPath);
  }
  bool FindTargetLocator(LocatorPlace& place) override {
    const Taddo* hero = FindHeroTaddo();
    return hero != nullptr ? hero->FindTargetLocator(place) : HeroInterface::FindTargetLocator(place);
  }
  float GetVoiceLineLength(const std::string& cue) const override {
    SoundManager* sounds = SoundManager::Instance();
    // Without a sound manager the handle stays empty, and an empty handle gives a length of zero,
    // so a caller that waits for the line does not wait at all.
    const AssetHandle<WaveAsset> wave = sounds != nullptr ? sounds->Get(cue) : AssetHandle<WaveAsset>();
    return wave ? wave->duration : 0.0f;
  }
  bool PushStateScript(const std::string& className) override {
    Taddo* hero = FindHeroTaddo();
    // False covers both a missing hero and a script that could not be pushed.
    return hero != nullptr && hero->PushStateScript(className) != nullptr;
  }
  void RequestCelebrate() override {
    if (Taddo* hero = FindHeroTaddo()) hero->RequestCelebrate();
  }
  TorvaSceneNode* GetCarriedObject() const override {
    const Taddo* hero = FindHeroTaddo();
    return hero != nullptr ? hero->carriedObject.Get() : nullptr;
  }
  // Worn things (a hat, a mask) leave his hands free.
  bool IsCarriedObjectWornOnHead() const override {
    const Taddo* hero = FindHeroTaddo();
    const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
    // The switch flag doubles as the test for a worn thing; TaddoMain::IsHolding reads it the same
    // way when it picks the clips. Empty hands give false.
    return carried != nullptr && carried->allowsSwitchUse;
  }
  // His top script hears the hit first when its message 0 is a hit (the rope lets go of
  // him and passes it on); past any other, his main script takes it.
  void ReceiveHit(TorvaScript* sender, const HitInfo& hit) override {
    Taddo* hero = FindHeroTaddo();
    if (hero == nullptr) return;
    TorvaScript* top = hero->GetTopScript();
    if (top != nullptr && TakesHits(*top)) {
      // The script gets the address of the caller's HitInfo, so it must copy whatever it wants to
      // keep beyond the call.
      TorvaScript::Deliver(*top, sender, TaddoMain::kMessageHit, &hit);
    } else {
      hero->TakeHit(sender, &hit);
    }
  }
  void SetOnFire(float seconds, int32_t flag) override {
    if (Taddo* hero = FindHeroTaddo()) hero->SetOnFire(seconds, flag != 0);
  }
  void StartDeath() override {
    if (Taddo* hero = FindHeroTaddo()) hero->StartDeath();
  }

  // His own camera, standing behind him as it is made; the entry pose is his.
  bool CreateHeroCamera(const Vector3& /*entryPosition*/, const Quaternion& /*entryRotation*/) override {
    CameraManager* cameras = GetCameraManager();
    if (cameras == nullptr) return false;
    auto* camera = new TaddoCam();
    // Registering can be refused, so it comes before the camera enters the scene: a refused camera
    // has no other holder yet and can be deleted on the spot.
    if (!cameras->AddCamera("TADDOCAM", camera)) {
      camera->DeleteNow();
      return false;
    }
    if (SceneManager* scene = SceneServices::GetSceneManager()) scene->AddNode(camera, 0);
    // The hero touched his regions before his camera existed: the camera regions he
    // arrives in set it up now, and it starts behind him on their orbit.
    if (Taddo* hero = FindHeroTaddo()) {
      CameraHelperRegionMain::ApplyToNewHeroCamera(hero);
      camera->ResetBehindTaddo(true);
    }
    // True means that the camera is registered. A missing scene manager or hero only skips the
    // steps above.
    return true;
  }
  void ResetCameraBehindHero(bool inFront) override {
    // The two flags run opposite ways: in front here is not behind there.
    if (TaddoCam* camera = FindHeroCamera()) camera->ResetBehindTaddo(!inFront);
  }
  void RememberCameraRegion(TorvaSceneNode* camera) override {
    auto* heroCamera = dynamic_cast<TaddoCam*>(camera);
    Taddo* hero = FindHeroTaddo();
    // With another kind of camera, or without a hero, the region remembered earlier stays.
    if (heroCamera != nullptr && hero != nullptr) hero->respawnCameraRegion = heroCamera->GetHelperRegion();
  }
  void SnapCameraToNode(TorvaSceneNode* node) override {
    TaddoCam* camera = FindHeroCamera();
    // Both must be there: the hero's camera to be moved, and a node that really is a camera to be
    // matched.
    if (auto* other = dynamic_cast<TorvaCamera*>(node); camera != nullptr && other != nullptr) camera->SnapToNode(other);
  }
};

TaddoHero g_taddoHero;

}  // namespace

HeroInterface& GetTaddoHeroService() { return g_taddoHero; }

TaddoCam* FindHeroCamera() {
  const CameraManager* cameras = GetCameraManager();
  // A camera of another class under this name gives null, so callers can test the result alone.
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

Taddo* FindHeroTaddo() {
  CritterManager* critters = GetCritterManager();
  // The cast turns both a missing hero and a hero of another class into null.
  return critters != nullptr ? dynamic_cast<Taddo*>(critters->GetHero()) : nullptr;
}
