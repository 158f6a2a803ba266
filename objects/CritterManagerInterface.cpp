/*
 * Keeps the process's one pointer to the critter manager and falls back on a do-nothing manager
 * while none is set, so callers get a reference they can use without a null test.
 */
#include "objects/CritterManagerInterface.h"

namespace {

class NoCritterManager final : public CritterManagerInterface {
 public:
  Critter* GetHero() const override { return nullptr; }
  void UnregisterCritter(const std::string&, const Critter*) override {}
  Critter* SpawnCritter(const std::string&, const std::string&, const char*, const ModelHandle&, const Vector3&,
                        const Quaternion&, int32_t) override {
    return nullptr;
  }
};

CritterManagerInterface* g_manager = nullptr;

}  // namespace

CritterManagerInterface& GetCritterManagerInterface() {
  // Never destroyed: critters deleted at exit still unregister through it.
  static NoCritterManager* const none = new NoCritterManager();
  // Chosen anew at each call, so a reference kept across SetCritterManagerInterface still names
  // the old manager.
  return g_manager != nullptr ? *g_manager : *none;
}

void SetCritterManagerInterface(CritterManagerInterface* manager) { g_manager = manager; }
