#include "core/MusicRegionMain.h"

#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "core/MusicRegion.h"
#include "foundation/math/Plane.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MusicRegionMain);

namespace {

// The region and the music when `node` is the hero; else nothing to do.
MusicRegion* HeroRegion(TorvaScript& script, TorvaSceneNode* node, MusicManager*& music) {
  TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode();
  music = MusicManager::Get();
  if (hero == nullptr || node != hero || music == nullptr) return nullptr;
  return dynamic_cast<MusicRegion*>(script.GetNode());
}

}  // namespace

void MusicRegionMain::OnEnter(TorvaSceneNode* node) {
  MusicManager* music = nullptr;
  const MusicRegion* region = HeroRegion(*this, node, music);
  if (region == nullptr) return;
  const std::string& front = region->GetSongFront();
  const std::string& back = region->GetSongBack();
  if (!front.empty() && !back.empty()) {
    music->SetRegionPair(front, back, region->GetPlane(), region->GetSongFalloff() * 0.01f);
  } else if (!front.empty()) {
    music->PlaySong(front, false);
  } else {
    music->StopSong();
  }
}

void MusicRegionMain::OnExit(TorvaSceneNode* node) {
  MusicManager* music = nullptr;
  const MusicRegion* region = HeroRegion(*this, node, music);
  if (region == nullptr) return;
  const std::string& front = region->GetSongFront();
  const std::string& back = region->GetSongBack();
  if (!front.empty() && !back.empty()) {
    // The side he leaves on keeps its song.
    const bool inFront = PlaneDistance(region->GetPlane(), node->GetWorldPosition()) >= 0.0f;
    music->PlaySong(inFront ? front : back, false);
  } else if (!back.empty()) {
    // A region with only a back song is silent inside and plays it outside.
    music->PlaySong(back, false);
  } else {
    music->StopSong();
  }
}
