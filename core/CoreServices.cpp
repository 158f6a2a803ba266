// The defaults of the game core's narrow interfaces, used while nothing is installed.

#include "core/CurrentLevelSource.h"
#include "core/FrameworkInterface.h"
#include "core/HeroInterface.h"
#include "core/HudInterface.h"

namespace {

// Stands in when no hero is installed: voice lines are dropped.
class NoHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
};

// Keeps no state, so a fade switched on through it still reads as inactive.
class NoHud final : public HudInterface {
 public:
  bool IsScreenFadeActive() const override { return false; }
  void SetScreenFadeActive(bool) override {}
};

class NoLevel final : public CurrentLevelSource {
 public:
  std::string GetLevelPath() const override { return {}; }
  std::string GetZoneName() const override { return {}; }
};

// These three need no bodies because their interfaces already give each method an empty default.
class NoFramework final : public FrameworkInterface {};
class NoLocators final : public FrameworkLocators {};
class NoCameras final : public FrameworkCameras {};

// Borrowed pointers: the setters take no ownership, so an installed object must stay alive until
// it is replaced or null is set. Null is a constant initializer, in place before any constructor
// of a global runs, so installing before main is not overwritten later.
HeroInterface* g_hero = nullptr;
FrameworkInterface* g_framework = nullptr;
FrameworkLocators* g_locators = nullptr;
FrameworkCameras* g_cameras = nullptr;
HudInterface* g_hud = nullptr;
const CurrentLevelSource* g_level = nullptr;

// Never destroyed: scripts torn down at exit may still call them.
template <class T>
T& Default() {
  // One object per type T, made the first time a getter finds nothing installed.
  static T* const instance = new T();
  return *instance;
}

}  // namespace

namespace CoreServices {

// The choice is made on each call, so a reference kept across SetHero still means the earlier
// object. The other getters work the same way.
HeroInterface& GetHero() { return g_hero != nullptr ? *g_hero : Default<NoHero>(); }
void SetHero(HeroInterface* hero) { g_hero = hero; }

FrameworkInterface& GetFramework() { return g_framework != nullptr ? *g_framework : Default<NoFramework>(); }
void SetFramework(FrameworkInterface* framework) { g_framework = framework; }

FrameworkLocators& GetLocators() { return g_locators != nullptr ? *g_locators : Default<NoLocators>(); }
void SetLocators(FrameworkLocators* locators) { g_locators = locators; }

FrameworkCameras& GetCameras() { return g_cameras != nullptr ? *g_cameras : Default<NoCameras>(); }
void SetCameras(FrameworkCameras* cameras) { g_cameras = cameras; }

HudInterface& GetHud() { return g_hud != nullptr ? *g_hud : Default<NoHud>(); }
void SetHud(HudInterface* hud) { g_hud = hud; }

const CurrentLevelSource& GetCurrentLevel() { return g_level != nullptr ? *g_level : Default<NoLevel>(); }
void SetCurrentLevel(const CurrentLevelSource* level) { g_level = level; }

}  // namespace CoreServices
