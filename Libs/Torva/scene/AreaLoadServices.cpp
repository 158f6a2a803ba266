#include "scene/AreaLoadServices.h"

#include <limits>

#include "foundation/LanguageText.h"
#include "foundation/ReadScheduler.h"
#include "foundation/TextData.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"

namespace {

AreaLoadServices* g_installedAreaLoad = nullptr;

}  // namespace

std::string AreaLoadServices::GetLanguageCode() { return ::GetLanguageCode(); }

std::unique_ptr<TextData> AreaLoadServices::LoadWorld(std::string_view /*areaName*/, SmartRef<BundleWrapper> /*data*/,
                                                      SmartRef<BundleWrapper> /*geometry*/) {
  return nullptr;  // no world loader yet
}

void AreaLoadServices::PumpLoadScreen(LoadScreen* /*screen*/) {
  // The bundle reads complete only through the scheduler's update.
  if (TorvaEngine* engine = TorvaEngine::Instance()) {
    if (ReadScheduler* scheduler = engine->GetReadScheduler()) scheduler->Update();
  }
}

double AreaLoadServices::GetLoadScreenFinishTime(LoadScreen* /*screen*/) {
  return -std::numeric_limits<double>::infinity();
}

double AreaLoadServices::GetMinimumDisplayTime(LoadScreen* /*screen*/) { return 0.0; }

void AreaLoadServices::FlushSoundVoices() {
  if (SoundManager* sound = SoundManager::Instance()) sound->ReleaseAllVoices();
}

AreaLoadServices& AreaLoadServices::Get() {
  static AreaLoadServices defaults;
  return g_installedAreaLoad != nullptr ? *g_installedAreaLoad : defaults;
}

void AreaLoadServices::Install(AreaLoadServices* services) { g_installedAreaLoad = services; }
