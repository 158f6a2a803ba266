// The defaults of the level manager's seams (LevelFramework, TravelInterface),
// used while nothing is installed.

#include "core/LevelFramework.h"
#include "core/TravelInterface.h"

namespace {

class NoLevelFramework final : public LevelFramework {};
class NoTravel final : public TravelInterface {};

LevelFramework* g_levelFramework = nullptr;
TravelInterface* g_travel = nullptr;

// Never destroyed: objects torn down at exit may still call them.
template <class T>
T& DefaultLevelService() {
  static T* const instance = new T();
  return *instance;
}

}  // namespace

namespace CoreServices {

LevelFramework& GetLevelFramework() {
  return g_levelFramework != nullptr ? *g_levelFramework : DefaultLevelService<NoLevelFramework>();
}
void SetLevelFramework(LevelFramework* framework) { g_levelFramework = framework; }

TravelInterface& GetTravel() { return g_travel != nullptr ? *g_travel : DefaultLevelService<NoTravel>(); }
void SetTravel(TravelInterface* travel) { g_travel = travel; }

}  // namespace CoreServices
